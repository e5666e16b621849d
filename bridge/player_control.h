#pragma once

#include <functional>
#include <string>

/// What the host needs of the player that runs the game movie. Text crosses it as UTF-8. The
/// real one is a web view running the Flash emulator (player/); tests use a recording fake.
class PlayerControl
{
public:
    /// Receives one command raised by the movie: its name and its argument, as raised.
    using CommandHandler = std::function<void(const std::string& command, const std::string& args)>;
    /// Hears that the movie stopped without being asked: the player's process ended, or a fault
    /// inside the player froze the movie. why says what, for the log.
    using StopHandler = std::function<void(const std::string& why)>;

    virtual ~PlayerControl() = default;

    /// Loads the movie at this full path and starts playing it. Its first command comes from
    /// the event loop, once the current event has been handled.
    virtual void loadMovie(const std::string& path) = 0;
    /// Whether the movie may switch the player to fullscreen by itself.
    virtual void setAllowFullScreen(bool allowed) = 0;
    /// Hands one invocation document to the movie. Delivery may happen after the current
    /// command returns, but always in the order of the calls. A document for a movie that has
    /// stopped is dropped with it.
    virtual void callFunction(const std::string& document) = 0;
    /// Where FSCommand events go; one handler at a time.
    virtual void setCommandHandler(CommandHandler handler) = 0;
    /// Where a stop of the movie is reported, once per stop; one handler at a time. Nothing of
    /// the movie that stopped reaches the command handler after it.
    virtual void setStopHandler(StopHandler handler) = 0;
    /// After a stop: the player and the movie start again, as at the first load. The new movie
    /// has heard nothing: calls from here on are its own.
    virtual void restartMovie() = 0;
};
