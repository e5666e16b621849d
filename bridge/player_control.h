#pragma once

#include <functional>
#include <string>

/// What the host needs of the player that runs the game movie. Text crosses it as UTF-8. The
/// real one is a web view running the Flash emulator (form/); tests use a recording fake.
class PlayerControl
{
public:
    /// Receives one command raised by the movie: its name and its argument, as raised.
    using CommandHandler = std::function<void(const std::string& command, const std::string& args)>;

    virtual ~PlayerControl() = default;

    /// Loads the movie at this full path and starts playing it.
    virtual void loadMovie(const std::string& path) = 0;
    /// "False" keeps the movie from switching the player to fullscreen by itself.
    virtual void setAllowFullScreen(const std::string& value) = 0;
    /// Hands one invocation document to the movie. Delivery may happen after the current
    /// command returns, but always in the order of the calls. False when it was refused.
    virtual bool callFunction(const std::string& document) = 0;
    /// Where FSCommand events go; one handler at a time.
    virtual void setCommandHandler(CommandHandler handler) = 0;
};
