#include "form/main_window.h"

#include "form/app_activation.h"
#include "form/host_platform.h"
#include "form/message_overlay.h"
#include "form/player_input_filter.h"
#include "form/save_notice_bar.h"
#include "form/window_frame.h"
#include "game/game_identity.h"
#include "shell/data_folder.h"
#include "shell/diagnostics_log.h"
#include "shell/single_instance.h"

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

#ifndef Q_OS_WIN
#include "form/gamepad_input.h"
#include "form/x11_display.h"
#endif

Q_LOGGING_CATEGORY(lcForm, "quillmoor.form")
Q_LOGGING_CATEGORY(lcSession, "quillmoor.session")
Q_LOGGING_CATEGORY(lcChannel, "quillmoor.channel")

QElapsedTimer& processClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock;
}

void showFatalMessage(const QString& text, QWidget* window)
{
    qCCritical(lcForm).noquote() << QString(text).replace(u'\n', u' ');
    if (MessageOverlay::insideWindow()) {
        MessageOverlay::exec(window, QString::fromUtf8(Game::Title), text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(Game::Title), text, QMessageBox::Ok);
    box.exec();
}

MainWindow::MainWindow(HostOptions options, SingleInstance& instance, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_instance(instance)
{
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    setAutoFillBackground(true);

    m_keepAwakeTimer = new QTimer(this);
    m_keepAwakeTimer->setInterval(ScreenSaverControls::KeepAwakeIntervalMs);
    closeOnTerminationSignals();

    m_saveNotice = new SaveNoticeBar(this, [this] {
        if (m_session)
            m_session->dismissSaveNotice();
    });
    m_frame = std::make_unique<WindowFrame>(*this, [this](const QRect& area) {
        m_gameArea = area;
        if (m_player)
            m_player->place(area.x(), area.y(), area.width(), area.height());
        if (m_saveNotice->isVisible())
            m_saveNotice->placeIn(area);
    });
    m_backends = chooseBackends();
    m_session = std::make_unique<GameSession>(
        static_cast<SessionHost&>(*this),
        GameSession::Backends{m_backends->display(), m_backends->screenSaver(), m_storage},
        QCoreApplication::applicationDirPath().toStdString());
    if (m_options.trace) {
        m_session->setTrace([] { return processClock().nsecsElapsed() / 1000; },
                            [](const std::string& line) {
                                std::fwrite(line.data(), 1, line.size(), stdout);
                                std::fflush(stdout);
                            });
    }
    m_activation = std::make_unique<AppActivation>(*m_session);
    // It ticks from here on; a tick does something only while the game is in front.
    connect(m_keepAwakeTimer, &QTimer::timeout, this, [this] { m_session->keepAwakeTick(); });
    m_keepAwakeTimer->start();
}

MainWindow::~MainWindow() = default;

std::unique_ptr<DesktopBackends> MainWindow::chooseBackends()
{
    DesktopBackends::Desktop desktop;
    desktop.platform = QGuiApplication::platformName().toStdString();
#ifndef Q_OS_WIN
    desktop.xDisplayName = x11DisplayName();
#endif
    desktop.mainWindow = static_cast<std::uint64_t>(winId());
    desktop.programFolder = QCoreApplication::applicationDirPath().toStdString();
    desktop.gameWidth = Game::Width;
    desktop.gameHeight = Game::Height;
    desktop.gamingMode = GamingMode::fromEnvironment();
    desktop.screen = [this] {
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!shown)
            return DisplayModesNull::Screen{};
        return DisplayModesNull::Screen{shown->geometry().width(), shown->geometry().height(),
                                        shown->depth(),
                                        static_cast<int>(std::lround(shown->refreshRate()))};
    };
    desktop.log = [](bool warning, const std::string& line) {
        if (warning)
            qCWarning(lcForm).noquote() << line.c_str();
        else
            qCDebug(lcForm).noquote() << line.c_str();
    };
    return DesktopBackends::choose(desktop);
}

GameSession::StartResult MainWindow::start()
{
    const GameSession::StartResult result = m_session->start();
#ifndef Q_OS_WIN
    // The pads, once the game runs: the layout file is in its data folder.
    if (result == GameSession::StartResult::Running && m_player) {
        GamepadInput::Hooks hooks;
        hooks.inFront = [this] { return m_session->inFront(); };
        hooks.switchPresentation = [this] { m_session->switchPresentation(); };
        m_pads = std::make_unique<GamepadInput>(
            m_player->view(), dataFolderPath(QString::fromUtf8(Game::Title)), std::move(hooks));
        connect(m_player, &WebPlayerControl::textWantedChanged, m_pads.get(),
                &GamepadInput::setTextWanted);
        m_pads->setTextWanted(m_player->textWanted());
    }
#endif
    return result;
}

GameWindow& MainWindow::window()
{
    return *m_frame;
}

void MainWindow::setCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

int MainWindow::titleBarHeight()
{
    return style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

bool MainWindow::anotherGameRuns()
{
    if (const std::optional<bool> platform = m_backends->anotherGameRuns())
        return *platform;
    return m_instance.previousInstanceRunning();
}

std::string MainWindow::dataFolderFor(const std::string& gameTitle)
{
    return dataFolderPath(QString::fromStdString(gameTitle)).toStdString();
}

bool MainWindow::makeFolder(const std::string& path)
{
    return makeSureFolderExists(QString::fromStdString(path));
}

void MainWindow::logInto(const std::string& folder)
{
    DiagnosticsLog::install(QString::fromStdString(folder));
}

PlayerControl& MainWindow::player()
{
    if (m_player)
        return *m_player;
    m_player = new WebPlayerControl(QCoreApplication::applicationDirPath(), this);
    // The input filter before the view makes its input window: it watches the view for it.
    m_inputFilter = std::make_unique<PlayerInputFilter>(m_player->view(), m_session->inputRules());
    m_player->setMovieParameters(m_options.movieParameters);
    connect(m_player, &WebPlayerControl::failed, this,
            [this](WebPlayerControl::Failure failure, const QString& detail) {
                // Out of whatever the player was doing: the message box runs its own loop.
                QMetaObject::invokeMethod(
                    this, [this, failure, detail] { playerFailed(failure, detail); },
                    Qt::QueuedConnection);
            });
    connect(m_player, &WebPlayerControl::loadFinished, this, [this](bool ok) {
        if (!ok)
            return;
        // Without a window manager the window is not active until the first click, and keys
        // reach the movie only once the player has the focus.
        activateWindow();
        m_player->view()->setFocus();
    });
    return *m_player;
}

PlayerWindows& MainWindow::playerWindows()
{
    player();
    return *m_inputFilter;
}

void MainWindow::log(Severity severity, const char* area, const std::string& line)
{
    const QLoggingCategory& category =
        std::string_view(area) == "channel" ? lcChannel() : lcSession();
    if (severity == Severity::Warning)
        qCWarning(category).noquote() << line.c_str();
    else
        qCDebug(category).noquote() << line.c_str();
}

void MainWindow::showSaveNotice(const std::string& text)
{
    m_saveNotice->showText(QString::fromStdString(text),
                           m_gameArea.isEmpty() ? rect() : m_gameArea);
}

void MainWindow::hideSaveNotice()
{
    m_saveNotice->hide();
}

void MainWindow::endAtOnce(int status)
{
    DiagnosticsLog::flushRepeats();
    endProcessAtOnce(status);
}

void MainWindow::endWithMessage(const std::string& text)
{
    // Out of whatever the session was doing: the message box runs its own loop.
    QMetaObject::invokeMethod(
        this, [this, message = QString::fromStdString(text)] { endGame(message); },
        Qt::QueuedConnection);
}

void MainWindow::closeOnTerminationSignals()
{
    HostPlatform::onTerminationRequest(this, [this] {
        qCDebug(lcForm) << "asked to end by the system: the window closes";
        // A window not shown yet (a message box of the start open) has no close to run; the
        // application ends all the same.
        close();
        QCoreApplication::quit();
    });
}

void MainWindow::playerFailed(WebPlayerControl::Failure failure, const QString& detail)
{
    qCCritical(lcForm).noquote() << "the player cannot go on:" << detail;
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
    }
    endGame(text);
}

void MainWindow::endGame(const QString& text)
{
    // The game is over while the box is up: the focus rules let go, so that hiding the window
    // is no focus change, and the user's screen saver is back before the box.
    m_keepAwakeTimer->stop();
    m_session->playerFailed();
    // Nothing may show the window again behind the message. Where the window system shows one
    // window at a time, the message goes over the game's window instead, the player gone.
    if (MessageOverlay::insideWindow()) {
        if (m_player)
            m_player->view()->hide();
        showFatalMessage(text, this);
    } else {
        hide();
        showFatalMessage(text);
    }
    QCoreApplication::exit(1);
}

void MainWindow::reportWindowChange()
{
    if (m_windowChangePending)
        return;
    m_windowChangePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_windowChangePending = false;
            m_session->windowChanged();
        },
        Qt::QueuedConnection);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_session)
        return;
    m_frame->settle();
    reportWindowChange();
    // The game area follows the window: a window that grows to cover the screen after the
    // player was placed (coming back from minimized, say) shows the game scaled to it. Once
    // more after the events of the same change have all arrived.
    m_frame->placeAgain();
    QTimer::singleShot(0, this, [this] { m_frame->placeAgain(); });
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_frame && !event->spontaneous())
        m_frame->shown();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_frame)
        m_frame->settle();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_session) {
        m_frame->statesChanged();
        reportWindowChange();
        // Entering or leaving the fullscreen state changes how the game area is fitted.
        m_frame->placeAgain();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing is never refused, whoever asks.
    m_session->closeRequested();
    event->accept();
}
