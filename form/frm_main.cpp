#include "frm_main.h"

#include "app_activation.h"
#include "diagnostics_log.h"
#include "display_modes_null.h"
#include "game_settings.h"
#include "guard_client.h"
#include "host_platform.h"
#include "idle_inhibition.h"
#include "main_window_focus.h"
#include "mod_change_res.h"
#include "player_input_filter.h"
#include "presentation.h"
#include "qt_host_window.h"
#include "screen_saver_null.h"
#include "setting_guard.h"
#include "single_instance.h"
#include "storage/file_handler.h"
#include "web_player.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWebEngineView>
#include <cmath>
#include <cstdio>

#ifdef Q_OS_WIN
#include "screen_saver_win32.h"
#else
#include "display_modes_xrandr.h"
#include "guard_settings.h"
#include "idle_inhibition_dbus.h"
#include "screen_saver_x11.h"
#include "xrandr_screen.h"

#include <QtGui/qguiapplication_platform.h>
#endif

Q_LOGGING_CATEGORY(lcForm, "quillmoor.form")

namespace {

// The size a display must offer to be switched for the game: the game's own, known before the
// settings are assigned, since the display is checked first.
constexpr int SwitchWidth = 1024;
constexpr int SwitchHeight = 768;

/// Trace fields may hold any text: keep one record per line and fields split by tabs.
QByteArray escapeTraceField(const QString& field)
{
    QByteArray out;
    const QByteArray utf8 = field.toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QElapsedTimer& processClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock;
}

void showFatalMessage(const QString& text)
{
    qCCritical(lcForm).noquote() << QString(text).replace(u'\n', u' ');
    // Before the settings are assigned (a broken installation found at start) the caption is
    // the application's own name, which is the same title.
    const QString caption = GameSettings::GameTitle.isEmpty()
                                ? QGuiApplication::applicationDisplayName()
                                : GameSettings::GameTitle;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    box.exec();
}

frmMain::frmMain(HostOptions options, SingleInstance& instance, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_instance(instance)
{
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    setAutoFillBackground(true);

    m_focusHost = std::make_unique<MainWindowFocus>(
        *this,
        MainWindowFocus::Operations{
            [this] { return fullScreen; }, [this] { GoFullScreen(); },
            [this](bool isExitting) { GoWindowMode(isExitting); }, [this] { ToggleFullScreen(); },
            [this] { return m_presentation && m_presentation->goingFullScreen(); },
            [this](const std::string& fnName, const std::string& fnArg) {
                FlashCallFunction(QString::fromStdString(fnName), QString::fromStdString(fnArg));
            }});
    m_focus = std::make_unique<FocusControls>(*m_focusHost);
    m_rightClick = std::make_unique<RightClickModule2>(*m_focusHost, *m_focus);
    m_activation = std::make_unique<AppActivation>(*m_focus);
    tmrDisableSleep = new QTimer(this);
    tmrDisableSleep->setInterval(ScreenSaverControls::DisableSleepIntervalMs);
    connect(tmrDisableSleep, &QTimer::timeout, this, &frmMain::tmrDisableSleep_Timer);
    closeOnTerminationSignals();

    m_hostWindow = std::make_unique<QtHostWindow>(*this, [this](const QRect& area) {
        if (flashPlayer)
            flashPlayer->place(area.x(), area.y(), area.width(), area.height());
    });

    // The backends of this desktop; choosing them reads the screen saver and the display and
    // changes nothing.
    m_screenSaver = chooseScreenSaver();
    m_screenSaverControls = std::make_unique<ScreenSaverControls>(*m_screenSaver);
    // It ticks from here on; a tick does something only while the game is in front.
    tmrDisableSleep->start();
    m_display = chooseDisplayModes();
    const auto showPresentationMessage = [this](const std::string& text,
                                                const std::string& caption) {
        showMessage(QString::fromStdString(text), QString::fromStdString(caption));
    };
    m_modChangeRes =
        std::make_unique<modChangeRes>(*m_display, presentationState, showPresentationMessage);
    m_presentation = std::make_unique<Presentation>(
        presentationState, *m_modChangeRes, *m_hostWindow,
        [this](const std::string& fnName, const std::string& fnArg) {
            FlashCallFunction(QString::fromStdString(fnName), QString::fromStdString(fnArg));
            return true;
        },
        showPresentationMessage);

    GameIdentity game{GameSettings::GameWidth, GameSettings::GameHeight,
                      GameSettings::GameTitle.toStdString(), ::SurveyAddress.toStdString()};
    m_lifecycle = std::make_unique<HostLifecycle>(
        static_cast<LifecycleShell&>(*this), std::move(game),
        HostLifecycle::Layers{presentationState, *m_screenSaverControls, *m_modChangeRes,
                              *m_presentation, *m_hostWindow, *m_focus, *m_rightClick});
}

frmMain::~frmMain() = default;

void frmMain::createPlayer()
{
    flashPlayer = new WebPlayerControl(QCoreApplication::applicationDirPath(), this);
    // The input filter before the view makes its input window: it watches the view for it.
    m_inputFilter = std::make_unique<PlayerInputFilter>(flashPlayer->view(), *m_rightClick);
    flashPlayer->setMovieParameters(m_options.movieParameters);
    m_channel = std::make_unique<GameCommandChannel>(*flashPlayer, *this);
    m_channel->setSaveFolder(SaveFolder);
    if (m_options.trace) {
        m_channel->setTrace([](const char* kind, const QStringList& fields) {
            QByteArray line =
                "trace\t" + QByteArray::number(processClock().nsecsElapsed() / 1000) + '\t' + kind;
            for (const QString& field : fields)
                line += '\t' + escapeTraceField(field);
            line += '\n';
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
            std::fflush(stdout);
        });
    }
    flashPlayer->setFSCommandHandler([this](const QString& command, const QString& args) {
        flashPlayer_FSCommand(command, args);
    });
    connect(flashPlayer, &WebPlayerControl::failed, this,
            [this](WebPlayerControl::Failure failure, const QString& detail) {
                // Out of whatever the player was doing: the message box runs its own loop.
                QMetaObject::invokeMethod(
                    this, [this, failure, detail] { flashPlayer_Failed(failure, detail); },
                    Qt::QueuedConnection);
            });
    connect(flashPlayer, &WebPlayerControl::loadFinished, this, [this](bool ok) {
        if (!ok)
            return;
        // Without a window manager the window is not active until the first click, and keys
        // reach the movie only once the player has the focus.
        activateWindow();
        flashPlayer->view()->setFocus();
    });
}

HostLifecycle::LoadResult frmMain::Form_Load()
{
    const HostLifecycle::LoadResult result = m_lifecycle->Form_Load();
    if (result != HostLifecycle::LoadResult::Running)
        return result;
    // The session's idle inhibition follows the focus from here: a start that ends early
    // (another game runs) asks the session bus for nothing.
    m_focus->setFocusObserver(
        [this](bool appHasFocus) { m_screenSaverControls->appFocusChanged(appHasFocus); });
    m_screenSaverControls->appFocusChanged(m_focus->AppHasFocus);
    return result;
}

bool frmMain::previousInstanceRunning()
{
    return m_instance.previousInstanceRunning();
}

void frmMain::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

std::string frmMain::dataFolderPath(const std::string& gameTitle)
{
    return ::dataFolderPath(QString::fromStdString(gameTitle)).toStdString();
}

int frmMain::systemCaptionHeight()
{
    return style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

bool frmMain::makeSureDirectoryPathExists(const std::string& path)
{
    return makeSureFolderExists(QString::fromStdString(path));
}

void frmMain::useSaveFolder(const std::string& path)
{
    SaveFolder = QString::fromStdString(path);
    DiagnosticsLog::install(SaveFolder);
    FileHandler::RemoveStaleTemporaries(SaveFolder);
    if (m_channel)
        m_channel->setSaveFolder(SaveFolder);
}

std::string frmMain::applicationFolder()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

void frmMain::setMovie(const std::string& path)
{
    if (!flashPlayer)
        createPlayer();
    flashPlayer->Movie(QString::fromStdString(path));
}

void frmMain::setAllowFullScreen(const std::string& value)
{
    flashPlayer->AllowFullScreen(QString::fromStdString(value));
}

PlayerWindows& frmMain::playerWindows()
{
    return *m_inputFilter;
}

void frmMain::warn(const std::string& text)
{
    qCWarning(lcForm).noquote() << text.c_str();
}

void frmMain::endAtOnce(int status)
{
    qCDebug(lcForm) << "the game ends now with status" << status;
    endProcessAtOnce(status);
}

std::unique_ptr<DisplayModes> frmMain::chooseDisplayModes()
{
#ifndef Q_OS_WIN
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const std::string displayName = x11 ? XrandrScreen::displayNameOf(x11->display()) : "";
        std::string reason;
        auto modes = DisplayModesXrandr::create(
            displayName, winId(), SwitchWidth, SwitchHeight, *guard(),
            [](DisplayModesXrandr::Severity severity, const std::string& line) {
                if (severity == DisplayModesXrandr::Severity::Warning)
                    qCWarning(lcForm).noquote() << line.c_str();
                else
                    qCDebug(lcForm).noquote() << line.c_str();
            },
            reason);
        if (modes)
            return modes;
        qCDebug(lcForm).noquote() << "the game is scaled to the screen:" << reason.c_str();
    } else {
        qCDebug(lcForm).noquote() << "the game is scaled to the screen: the platform"
                                  << QGuiApplication::platformName()
                                  << "cannot switch display modes";
    }
#else
    qCDebug(lcForm) << "the game is scaled to the screen";
#endif
    return std::make_unique<DisplayModesNull>([this] {
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!shown)
            return DisplayModesNull::Screen{};
        return DisplayModesNull::Screen{shown->geometry().width(), shown->geometry().height(),
                                        shown->depth(),
                                        static_cast<int>(std::lround(shown->refreshRate()))};
    });
}

GuardClient* frmMain::guard()
{
#ifndef Q_OS_WIN
    if (!m_guard && QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const std::string displayName = x11 ? XrandrScreen::displayNameOf(x11->display()) : "";
        m_guard = std::make_unique<GuardClient>(
            (QCoreApplication::applicationDirPath() + QStringLiteral("/quillmoor-guard"))
                .toStdString(),
            std::vector<std::string>{"--display", displayName},
            [](const std::string& line) { qCWarning(lcForm).noquote() << line.c_str(); });
    }
#endif
    return m_guard.get();
}

std::unique_ptr<ScreenSaver> frmMain::chooseScreenSaver()
{
#ifdef Q_OS_WIN
    return std::make_unique<ScreenSaverWin32>();
#else
    m_idleInhibition = std::make_unique<IdleInhibitionDBus>();
    if (GuardClient* client = guard()) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const std::string displayName = x11 ? XrandrScreen::displayNameOf(x11->display()) : "";
        m_guardSettings = std::make_unique<GuardSettings>(*client);
        std::string reason;
        if (auto saver = ScreenSaverX11::open(displayName, m_guardSettings.get(),
                                              m_idleInhibition.get(), reason))
            return saver;
        qCDebug(lcForm).noquote() << "the screen saver is left alone:" << reason.c_str();
    } else {
        qCDebug(lcForm).noquote() << "the screen saver is left alone: the platform"
                                  << QGuiApplication::platformName() << "has none the host can set";
    }
    return std::make_unique<ScreenSaverNull>(m_idleInhibition.get());
#endif
}

void frmMain::closeOnTerminationSignals()
{
    HostPlatform::onTerminationRequest(this, [this] {
        qCDebug(lcForm) << "asked to end by the system: the window closes";
        // A window not shown yet (a message box of the start open) has no close to run; the
        // application ends all the same.
        close();
        QCoreApplication::quit();
    });
}

void frmMain::showMessage(const QString& text, const QString& caption)
{
    qCWarning(lcForm).noquote() << "message to the player:" << text;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.exec();
}

void frmMain::FlashCallFunction(const QString& fnName, const QString& fnArg)
{
    // Before the movie is assigned there is nobody to hear it.
    if (m_channel)
        m_channel->FlashCallFunction(fnName, fnArg);
}

void frmMain::flashPlayer_FSCommand(const QString& command, const QString& args)
{
    m_channel->flashPlayer_FSCommand(command, args);
}

void frmMain::flashPlayer_Failed(WebPlayerControl::Failure failure, const QString& detail)
{
    qCCritical(lcForm).noquote() << "the player cannot go on:" << detail;
    // The game is over: hiding the window is no focus change for it, and nothing may show the
    // window again behind the message.
    m_focus->UnhookMainWindow();
    hide();
    QString text;
    switch (failure) {
    case WebPlayerControl::Failure::Player:
        text = QStringLiteral("The game cannot start: its player could not be started.\n"
                              "Please install the game again.");
        break;
    case WebPlayerControl::Failure::Movie:
        text = QStringLiteral("The game cannot start: its file QLMR.swf could not be played.\n"
                              "Please install the game again.");
        break;
    case WebPlayerControl::Failure::Page:
        text = QStringLiteral("The game cannot start: the page that holds its player did not "
                              "load.\nPlease install the game again.");
        break;
    case WebPlayerControl::Failure::Renderer:
        text = QStringLiteral("The game had to stop: its player kept ending unexpectedly.\n"
                              "Your saved games are safe. Please start the game again.");
        break;
    }
    // The game is over while the box is up: the user's screen saver is back before it.
    tmrDisableSleep->stop();
    OpenBrowser(QString::fromStdString(m_lifecycle->SurveyAddress()));
    showFatalMessage(text);
    QCoreApplication::exit(1);
}

void frmMain::GoFullScreen()
{
    if (m_presentation && !m_presentation->GoFullScreen())
        qCWarning(lcForm) << "fullscreen play was abandoned: the window system refused a step";
}

void frmMain::GoWindowMode(bool isExitting)
{
    if (m_presentation && !m_presentation->GoWindowMode(isExitting))
        qCWarning(lcForm) << "windowed play was abandoned: the window system refused a step";
}

void frmMain::ToggleFullScreen()
{
    if (m_presentation && !m_presentation->ToggleFullScreen())
        qCWarning(lcForm) << "the switch of presentation was abandoned";
}

void frmMain::SizePlayerToGame()
{
    if (m_presentation)
        m_presentation->SizePlayerToGame();
}

void frmMain::DisableRightClick()
{
    if (m_inputFilter)
        m_rightClick->DisableRightClick(*m_inputFilter);
}

bool frmMain::OpenBrowser(const QString& URL)
{
    return m_screenSaverControls && m_screenSaverControls->OpenBrowser(URL.toStdString());
}

void frmMain::tmrDisableSleep_Timer()
{
    m_screenSaverControls->tmrDisableSleep_Timer(m_focus->AppHasFocus);
}

void frmMain::Form_Resize()
{
    if (m_presentation && !m_presentation->Form_Resize(m_focus->RestoreFullscreen))
        qCWarning(lcForm) << "fullscreen could not be taken up again";
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_hostWindow)
        m_hostWindow->settle();
    Form_Resize();
    // The game area follows the window: a window that grows to cover the screen after the
    // player was placed (coming back from minimized, say) shows the game scaled to it. Once
    // more after the events of the same change have all arrived.
    if (m_hostWindow) {
        m_hostWindow->placeAgain();
        QTimer::singleShot(0, this, [this] {
            if (m_hostWindow)
                m_hostWindow->placeAgain();
        });
    }
}

void frmMain::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_hostWindow)
        m_hostWindow->settle();
}

void frmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        Form_Resize();
        // Entering or leaving the fullscreen state changes how the game area is fitted.
        if (m_hostWindow)
            m_hostWindow->placeAgain();
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Closing is never refused, whoever asks.
    m_lifecycle->Form_QueryUnload();
    m_lifecycle->Form_Unload();
    event->accept();
}

void frmMain::quit()
{
    qCDebug(lcForm) << "the game asked to quit";
    m_lifecycle->quit();
}

void frmMain::gameFullscreen(const QString& argument)
{
    if (!m_presentation) {
        qCWarning(lcForm) << "game_fullscrn arrived before the window was set up; ignored";
        return;
    }
    if (!m_presentation->gameFullscreen(argument.toStdString()))
        qCWarning(lcForm) << "the presentation asked for by game_fullscrn" << argument
                          << "was abandoned: the window system refused a step";
}

void frmMain::showSurvey()
{
    qCDebug(lcForm) << "the game ended with the survey";
    m_lifecycle->showSurvey();
}
