#pragma once

#include "player/web_player.h"
#include "session/desktop_backends.h"
#include "session/game_session.h"
#include "session/session_host.h"
#include "storage/data_folder_storage.h"

#include <QString>
#include <QWidget>
#include <memory>

class AppActivation;
class GamepadInput;
class PlayerInputFilter;
class QElapsedTimer;
class SaveNoticeBar;
class QTimer;
class SingleInstance;
class WindowFrame;

/// The clock of the trace; main() starts it first thing, so that it counts from process start.
QElapsedTimer& processClock();

/// Tells the player why the game cannot go on: the text goes to the log and into a message
/// box (OK only, the game's title as caption), which returns once it is closed. Where messages
/// go inside the window (MessageOverlay), it is drawn inside window, or inside a window of its
/// own when there is none yet.
void showFatalMessage(const QString& text, QWidget* window = nullptr);

/// How this run was asked to behave from the command line.
struct HostOptions
{
    /// Print every command received and every document sent on standard output.
    bool trace = false;
    /// FlashVars for the movie, as a query string.
    QString movieParameters;
};

/// The main window: Qt's events in, and the player control. The game itself runs in the session
/// it holds, which reaches the program through SessionHost and drives the window's frame
/// (WindowFrame) through the window it is handed.
/// The player's engine starts only when the start assigns the movie, so that a second game
/// ends before it.
class MainWindow : public QWidget, private SessionHost
{
    Q_OBJECT
public:
    /// The game's settings are assigned already; instance tells whether another game runs
    /// where the platform has no check of its own.
    MainWindow(HostOptions options, SingleInstance& instance, QWidget* parent = nullptr);
    ~MainWindow() override;

    /// The start of the game (GameSession::start). Anything but Running means the program ends
    /// without showing the window.
    [[nodiscard]] GameSession::StartResult start();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    GameWindow& window() override;
    void setCaption(const std::string& caption) override;
    int titleBarHeight() override;
    bool anotherGameRuns() override;
    std::string dataFolderFor(const std::string& gameTitle) override;
    bool makeFolder(const std::string& path) override;
    void logInto(const std::string& folder) override;
    PlayerControl& player() override;
    PlayerWindows& playerWindows() override;
    void log(Severity severity, const char* area, const std::string& line) override;
    void showSaveNotice(const std::string& text) override;
    void hideSaveNotice() override;
    void endAtOnce(int status) override;
    void endWithMessage(const std::string& text) override;

    /// The backends of this desktop; choosing them reads the screen saver and the display and
    /// changes nothing.
    std::unique_ptr<DesktopBackends> chooseBackends();
    /// Hands a change of the window to the session once control is back in the event loop:
    /// the session may be in the middle of the switch that caused it.
    void reportWindowChange();
    /// The player cannot go on: the window goes, the player is told why, the program ends.
    void playerFailed(WebPlayerControl::Failure failure, const QString& detail);
    /// The game is over: the window goes, the player reads text, the program ends with 1.
    void endGame(const QString& text);
    /// SIGTERM and SIGINT (a logout, Ctrl+C) close the window as a close request does, so that
    /// the closing steps run; the guard covers what cannot be caught.
    void closeOnTerminationSignals();

    HostOptions m_options;
    SingleInstance& m_instance;
    WebPlayerControl* m_player = nullptr;
    std::unique_ptr<PlayerInputFilter> m_inputFilter;
    std::unique_ptr<WindowFrame> m_frame;
    std::unique_ptr<DesktopBackends> m_backends;
    DataFolderStorage m_storage;
    std::unique_ptr<GameSession> m_session;
    std::unique_ptr<AppActivation> m_activation;
    std::unique_ptr<GamepadInput> m_pads;
    QTimer* m_keepAwakeTimer = nullptr;
    SaveNoticeBar* m_saveNotice = nullptr;
    /// Where the game is shown in the window, as last placed.
    QRect m_gameArea;
    bool m_windowChangePending = false;
};
