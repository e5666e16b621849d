#pragma once

#include <string>

class PlayerControl;
class PlayerWindows;

/// What a running game asks of the program around it: the window's caption, the player, the
/// messages to the player, the log and the end. The Qt window implements it on the desktop.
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

    virtual void setCaption(const std::string& caption) = 0;
    /// The height of a title bar on this desktop, in pixels.
    virtual int systemCaptionHeight() = 0;
    /// The player control, made on first need: the player's engine starts then.
    virtual PlayerControl& player() = 0;
    /// The player's windows as the input filter sees them; asked once the movie is assigned.
    virtual PlayerWindows& playerWindows() = 0;
    /// A modal message with OK only and no icon; returns once it is dismissed.
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
    /// One line of the log; area names the part that speaks ("session", "channel").
    virtual void log(Severity severity, const char* area, const std::string& line) = 0;
    /// Ends the program with this status now: no closing step runs, and nothing the game sent
    /// after the current command. Does not return, but for a test.
    virtual void endAtOnce(int status) = 0;
};
