#pragma once

#include "presentation/game_window.h"

#include <string>

class PlayerControl;
class PlayerWindows;

/// The one port from a running game to the program around it, which the main window
/// implements: its window (what the presentation drives, a message to the player), the
/// caption, the player control, the data folder, the one-game-per-user check, the log and the
/// end. Standard library types only, so that a session runs wherever its backends do.
///
/// The window hands its changes to the session (GameSession::windowChanged and the like) from
/// its event loop, never from inside one of these calls: a switch that the session is making
/// finishes before the session hears what it did to the window.
class SessionHost
{
public:
    enum class Severity
    {
        /// A step taken, for whoever traces the game.
        Note,
        /// Something that did not go as it should; the game goes on.
        Warning
    };

    virtual ~SessionHost() = default;

    /// The game's window, as the presentation and the focus rules drive it; it outlives the
    /// session.
    virtual GameWindow& window() = 0;
    /// The window's caption.
    virtual void setCaption(const std::string& caption) = 0;
    /// The height of a title bar on this desktop, in pixels.
    virtual int titleBarHeight() = 0;
    /// True when another game of this user already runs; it has been asked to come to the
    /// front. False makes this game the one that runs.
    virtual bool anotherGameRuns() = 0;
    /// The folder that holds the saves of the game with this title.
    virtual std::string dataFolderFor(const std::string& gameTitle) = 0;
    /// Creates the folder and every missing folder above it; false, with the cause logged, when
    /// it could not.
    virtual bool makeFolder(const std::string& path) = 0;
    /// The game's log goes to this folder from now on.
    virtual void logInto(const std::string& folder) = 0;
    /// The player control, made on first need: the player's engine starts then.
    virtual PlayerControl& player() = 0;
    /// The player's windows as the input rules see them; asked once the movie is assigned.
    virtual PlayerWindows& playerWindows() = 0;
    /// One line of the log; area names the part that speaks ("session", "channel").
    virtual void log(Severity severity, const char* area, const std::string& line) = 0;
    /// Ends the program with this status now: no closing step runs, and nothing the game sent
    /// after the current command. Does not return, but for a test.
    virtual void endAtOnce(int status) = 0;
    /// Shows the player this line over the game, in fullscreen and windowed play alike, in
    /// place of any shown before: no pile of notices. It takes no focus, no key and no click
    /// from the movie; a dismiss control on it calls GameSession::dismissSaveNotice.
    virtual void showSaveNotice(const std::string& text) = 0;
    /// Takes the notice away, if one is shown.
    virtual void hideSaveNotice() = 0;
    /// The game cannot go on: once control is back in the event loop, the window goes, the
    /// player reads text in a message (OK only, the game's title as its caption) and the
    /// program ends with status 1. Returns at once.
    virtual void endWithMessage(const std::string& text) = 0;
};

/// Ends the process with this status at once, after the standard streams are flushed: no
/// destructor, no exit handler and no event of the window system runs.
[[noreturn]] void endProcessAtOnce(int status);
