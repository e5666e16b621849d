#include "frm_main.h"

#include "game_settings.h"
#include "storage/file_handler.h"
#include "web_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStyle>
#include <QWebEngineView>
#include <cstdio>

Q_LOGGING_CATEGORY(lcForm, "quillmoor.form")

namespace {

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

frmMain::frmMain(HostOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    setAutoFillBackground(true);

    flashPlayer = new WebPlayerControl(QCoreApplication::applicationDirPath(), this);
    flashPlayer->setMovieParameters(m_options.movieParameters);
    m_channel = std::make_unique<GameCommandChannel>(*flashPlayer, *this);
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

frmMain::~frmMain() = default;

void frmMain::Form_Load()
{
    SurveyAddress = ::SurveyAddress;
    GameSettings::assign();
    setWindowTitle(GameSettings::GameTitle);
    fullScreen = true;
    SaveFolder = dataFolderPath(GameSettings::GameTitle);
    CaptionHeight = captionHeightFor(style()->pixelMetric(QStyle::PM_TitleBarHeight));
    makeSureFolderExists(SaveFolder);
    FileHandler::RemoveStaleTemporaries(SaveFolder);
    m_channel->setSaveFolder(SaveFolder);
    setFixedSize(GameSettings::GameWidth, GameSettings::GameHeight);

    flashPlayer->Movie(QCoreApplication::applicationDirPath() + QStringLiteral("/QLMR.swf"));
    flashPlayer->AllowFullScreen(QStringLiteral("False"));

    move(0, 0);
    SizePlayerToGame();
}

void frmMain::FlashCallFunction(const QString& fnName, const QString& fnArg)
{
    m_channel->FlashCallFunction(fnName, fnArg);
}

void frmMain::flashPlayer_FSCommand(const QString& command, const QString& args)
{
    m_channel->flashPlayer_FSCommand(command, args);
}

void frmMain::flashPlayer_Failed(WebPlayerControl::Failure failure, const QString& detail)
{
    qCCritical(lcForm).noquote() << "the player cannot go on:" << detail;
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
    showFatalMessage(text);
    QCoreApplication::exit(1);
}

void frmMain::SizePlayerToGame()
{
    flashPlayer->place(0, 0, GameSettings::GameWidth, GameSettings::GameHeight);
}

void frmMain::quit()
{
    qCDebug(lcForm) << "the game asked to quit";
    QCoreApplication::exit(0);
}

void frmMain::gameFullscreen(const QString& argument)
{
    qCInfo(lcForm) << "presentation change to" << argument << "is not handled yet";
}

void frmMain::showSurvey()
{
    qCDebug(lcForm) << "the game ended with the survey";
    QCoreApplication::exit(0);
}
