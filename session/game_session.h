#pragma once

#include "bridge/command_channel.h"
#include "bridge/game_storage.h"
#include "integration/focus_rules.h"
#include "integration/player_input_rules.h"
#include "integration/screen_saver.h"
#include "integration/screen_saver_controls.h"
#include "presentation/display_mode_switch.h"
#include "presentation/display_modes.h"
#include "presentation/presentation.h"
#include "session/save_notice.h"
#include "session/session_host.h"
#include "session/watched_storage.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

/// One running game: the command channel and the storage behind it, the presentation and the
/// display mode, the focus rules, the player's input rules, the screen saver, and the order in
/// which the game starts and ends. It answers the movie itself, and decides whether a movie
/// that stopped starts again. The window around it hands in what happens to it (a change of
/// its size or state, an activation, the closing) and carries out the window's operations
/// through the one port, SessionHost; nothing of the game's rules lives there. Standard
/// library only, so that a whole session runs wherever its backends do.
class GameSession
{
public:
    /// The platform's services the session runs over; each outlives it.
    struct Backends
    {
        DisplayModes& display;
        ScreenSaver& screenSaver;
        GameStorage& storage;
    };

    /// How the start ended.
    enum class StartResult
    {
        /// The window is laid out and the movie playing: show the window.
        Running,
        /// A display taller than wide; the player has been told. The program ends.
        PortraitDisplay,
        /// Another game of this user runs and was asked to come to the front. The program ends.
        AnotherInstance,
    };

    /// A movie that stops more often than this within RestartWindowMs is not started again:
    /// the game ends with a message.
    static constexpr int MaxRestarts = 3;
    static constexpr std::int64_t RestartWindowMs = 60'000;

    /// applicationFolder holds the movie.
    GameSession(SessionHost& host, Backends backends, std::string applicationFolder);
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// Traces the channel's traffic (see GameCommandChannel::setTrace).
    void setTrace(std::function<std::int64_t()> clock,
                  std::function<void(const std::string& line)> write);
    /// The clock the restarts are counted by, in milliseconds; a steady clock by default.
    void setClock(std::function<std::int64_t()> milliseconds) { m_clock = std::move(milliseconds); }

    /// The start, in the order its steps rely on: the screen saver, the display check, the
    /// focus rules, the caption, the instance test, the data folder, the movie, the first
    /// presentation, the input rules. Anything but Running means the program ends without
    /// showing the window; the screen saver is then as the user had it.
    [[nodiscard]] StartResult start();

    /// The window's size or state changed: back in the normal state after a minimize out of
    /// fullscreen, fullscreen is taken up again; the player is placed again.
    void windowChanged();
    /// The application became the active one, or stopped being it.
    void applicationActivated(bool active);
    /// The keep-awake timer ticked (every ScreenSaverControls::KeepAwakeIntervalMs).
    void keepAwakeTick();
    /// A close request, from whoever: the display and the screen saver handed back, the focus
    /// rules let go. Never refuses.
    void closeRequested();
    /// The player cannot go on: the focus rules let go and the user's screen saver is back, so
    /// that a message about it can be shown before the program ends.
    void playerFailed();

    /// The rules the player's input window goes through.
    PlayerInputRules& inputRules() { return m_inputRules; }
    /// True while the fullscreen presentation is in force.
    bool fullScreen() const { return m_presentation.fullScreen(); }
    /// A pad's Start and Back together: the other presentation, as Ctrl+Enter.
    void switchPresentation() { m_presentation.toggle(); }
    /// The game has the focus (pads count only then).
    bool inFront() const { return m_focus.hasFocus(); }
    /// The player closed the notice of a failed save.
    void dismissSaveNotice();

private:
    void loadMovie();
    void commandReceived(const std::string& command, const std::string& args);
    void carryOut(SessionRequest request);
    /// The movie stopped by itself: it starts again and is told where it is, unless it has
    /// stopped too often.
    void movieStopped(const std::string& why);
    void warn(const std::string& line);
    void note(const std::string& line);
    /// A change of the saves was carried out: a failure is told on the log (and so on standard
    /// error) and in the notice over the game.
    void saveHeard(SaveKind kind, const SaveOutcome& outcome);
    /// The window shows what the notice now says.
    void showSaveNotice();

    SessionHost& m_host;
    /// The player that plays the movie, once the start has assigned it.
    PlayerControl* m_player = nullptr;
    std::string m_applicationFolder;
    SaveNotice m_saveNotice;
    WatchedStorage m_storage;
    GameCommandChannel m_channel;
    ScreenSaverControls m_screenSaver;
    DisplayModeSwitch m_modes;
    Presentation m_presentation;
    FocusRules m_focus;
    PlayerInputRules m_inputRules;
    std::function<std::int64_t()> m_clock;
    /// When the movie stopped within the last RestartWindowMs, oldest first.
    std::deque<std::int64_t> m_stops;
    /// The game is ending: a movie that stops now is not started again.
    bool m_ending = false;
};
