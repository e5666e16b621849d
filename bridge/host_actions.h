#pragma once

#include <string>

/// The commands of the game whose work lives above the bridge: presentation and the
/// application's end. The bridge only routes them.
class HostActions
{
public:
    virtual ~HostActions() = default;

    /// "quit": hand the display and the screen saver back, then end the application.
    virtual void quit() = 0;
    /// "game_fullscrn": "true" or "false", anything else is the receiver's to ignore.
    virtual void gameFullscreen(const std::string& argument) = 0;
    /// "ShowSurvey": put the screen saver back and end the application.
    virtual void showSurvey() = 0;
};
