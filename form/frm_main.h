#pragma once

#include "command_channel.h"
#include "focus_controls.h"
#include "host_actions.h"
#include "host_lifecycle.h"
#include "presentation_state.h"
#include "right_click.h"
#include "screen_saver_controls.h"
#include "web_player.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class AppActivation;
class DisplayModes;
class GuardClient;
class IdleInhibition;
class MainWindowFocus;
class PlayerInputFilter;
class Presentation;
class QElapsedTimer;
class QTimer;
class QtHostWindow;
class ScreenSaver;
class SettingGuard;
class SingleInstance;
class modChangeRes;

/// The clock of the trace; main() starts it first thing, so that it counts from process start.
QElapsedTimer& processClock();

/// Tells the player why the game cannot go on: the text goes to the log and into a message
/// box (OK only, the game's title as caption), which returns once it is closed.
void showFatalMessage(const QString& text);

/// How this run was asked to behave from the command line.
struct HostOptions
{
    /// Print every command received and every document sent on standard output.
    bool trace = false;
    /// FlashVars for the movie, as a query string.
    QString movieParameters;
};

/// The main window: it holds the player and wires the player's events to the logic. The
/// player's engine starts only when the start assigns the movie, so that a second game ends
/// before it.
class frmMain : public QWidget, public HostActions, private LifecycleShell
{
    Q_OBJECT
public:
    /// The game's settings are assigned already; instance tells whether another game runs.
    frmMain(HostOptions options, SingleInstance& instance, QWidget* parent = nullptr);
    ~frmMain() override;

    /// The start of the game: screen saver, display check, settings, instance test, data
    /// folder, window, movie, the first presentation. Anything but Running means the program
    /// ends without showing the window (a portrait display, after its message; another game).
    [[nodiscard]] HostLifecycle::LoadResult Form_Load();

    /// Calls one function of the movie with one string argument.
    void FlashCallFunction(const QString& fnName, const QString& fnArg);

    /// Fullscreen at the game's resolution: no title bar, at 0,0, the game told "true".
    void GoFullScreen();
    /// Windowed play with the user's own mode, or on a desktop too small for it a message and
    /// fullscreen kept; on the way out (isExitting) only the display is handed back.
    void GoWindowMode(bool isExitting);
    /// The other presentation.
    void ToggleFullScreen();
    /// Puts the title bar on the window f or takes it off, and redraws its frame.
    static void Form_RemoveTitleBar(HostWindow& f, bool ShowTitle)
    {
        Presentation::Form_RemoveTitleBar(f, ShowTitle);
    }
    /// Places the player over the game area again (after a move, a resize, a new screen).
    void SizePlayerToGame();
    /// Puts the input filter in front of the player's input window: no context menu, no Ctrl
    /// for the game, Ctrl+Enter toggles the presentation, the Super key counts as leaving.
    void DisableRightClick();
    /// Puts the user's screen saver back when it was on at start; opens nothing, always false.
    bool OpenBrowser(const QString& URL);

    /// The display the game runs on, chosen at load (null before).
    DisplayModes* displayModes() const { return m_display.get(); }

    // Declared before the references into it.
    PresentationState presentationState;
    /// True while the fullscreen presentation is in force.
    bool& fullScreen = presentationState.fullScreen;

private:
    // What the start and the end ask of the window and the program.
    bool previousInstanceRunning() override;
    void setCaption(const std::string& caption) override;
    std::string dataFolderPath(const std::string& gameTitle) override;
    int systemCaptionHeight() override;
    bool makeSureDirectoryPathExists(const std::string& path) override;
    void useSaveFolder(const std::string& path) override;
    std::string applicationFolder() override;
    void setMovie(const std::string& path) override;
    void setAllowFullScreen(const std::string& value) override;
    PlayerWindows& playerWindows() override;
    void warn(const std::string& text) override;
    void endAtOnce(int status) override;

    /// The player control and what hangs on it: the channel, the input filter, the failure
    /// reports. Made when the movie is assigned.
    void createPlayer();
    void flashPlayer_FSCommand(const QString& command, const QString& args);
    /// The player cannot go on: the window goes, the player is told why, the program ends.
    void flashPlayer_Failed(WebPlayerControl::Failure failure, const QString& detail);
    /// The size or the window state changed: fullscreen comes back after a minimize out of it,
    /// and the player is placed again.
    void Form_Resize();
    /// XRandR where the X server can switch to the game's size, else the scaled fallback.
    std::unique_ptr<DisplayModes> chooseDisplayModes();
    /// The guard process of this X display, started on first need; null off X.
    GuardClient* guard();
    /// The screen saver of this platform: Win32, the X server's, else none that can be read,
    /// each with the session's idle inhibition where there is one.
    std::unique_ptr<ScreenSaver> chooseScreenSaver();
    /// Every tick keeps the system from idling while the game is in front.
    void tmrDisableSleep_Timer();
    /// SIGTERM and SIGINT (a logout, Ctrl+C) close the window as a close request does, so that
    /// the closing steps run; the guard covers what cannot be caught.
    void closeOnTerminationSignals();
    /// A message to the player: logged, then a box with OK only, no icon, and this caption.
    void showMessage(const QString& text, const QString& caption);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Commands whose work lives in the host rather than in the bridge.
    void quit() override;
    void gameFullscreen(const QString& argument) override;
    void showSurvey() override;

    HostOptions m_options;
    SingleInstance& m_instance;
    WebPlayerControl* flashPlayer = nullptr;
    std::unique_ptr<GameCommandChannel> m_channel;

    QString SaveFolder;
    std::int16_t& CaptionHeight = presentationState.CaptionHeight;

    // Outlives the display backend, which claims the user's mode with it.
    std::unique_ptr<GuardClient> m_guard;
    std::unique_ptr<DisplayModes> m_display;
    std::unique_ptr<QtHostWindow> m_hostWindow;
    std::unique_ptr<modChangeRes> m_modChangeRes;
    std::unique_ptr<Presentation> m_presentation;
    std::unique_ptr<MainWindowFocus> m_focusHost;
    std::unique_ptr<FocusControls> m_focus;
    std::unique_ptr<RightClickModule2> m_rightClick;
    std::unique_ptr<PlayerInputFilter> m_inputFilter;
    std::unique_ptr<AppActivation> m_activation;
    std::unique_ptr<SettingGuard> m_guardSettings;
    std::unique_ptr<IdleInhibition> m_idleInhibition;
    std::unique_ptr<ScreenSaver> m_screenSaver;
    std::unique_ptr<ScreenSaverControls> m_screenSaverControls;
    std::unique_ptr<HostLifecycle> m_lifecycle;
    QTimer* tmrDisableSleep = nullptr;
};
