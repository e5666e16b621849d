#pragma once

#include "presentation/game_window.h"

#include <functional>
#include <string>
#include <vector>

/// A main window that notes every step in a shared log, in order.
class FakeGameWindow : public GameWindow
{
public:
    explicit FakeGameWindow(std::vector<std::string>& log) : m_log(log) {}

    void showTitleBar(bool shown) override
    {
        titleBar = shown;
        note("titleBar", shown ? "on" : "off");
    }
    void setOuterWidth(int width) override
    {
        outerWidth = width;
        note("outerWidth", std::to_string(width));
    }
    void setOuterHeight(int height) override
    {
        outerHeight = height;
        note("outerHeight", std::to_string(height));
    }
    void move(int left, int top) override
    {
        at = std::to_string(left) + "," + std::to_string(top);
        note("move", at);
    }
    void setFullScreenState(bool on) override
    {
        fullScreenState = on;
        note("fullScreenState", on ? "on" : "off");
    }
    void placePlayer(int left, int top, int width, int height) override
    {
        player = std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) +
                 "x" + std::to_string(height);
        note("placePlayer", player);
    }
    State state() const override { return windowState; }
    void setState(State state) override
    {
        if (state == windowState)
            return;
        windowState = state;
        note("state", state == State::Minimized   ? "minimized"
                      : state == State::Maximized ? "maximized"
                                                  : "normal");
    }
    void showMessage(const std::string& text, const std::string& caption) override
    {
        m_log.push_back("message " + text + " | " + caption);
    }

    bool titleBar = true;
    State windowState = State::Normal;
    /// What the steps asked last: the outer size, the top-left corner ("" until a move), the
    /// fullscreen state and the player's place ("left,top widthxheight").
    int outerWidth = 0;
    int outerHeight = 0;
    std::string at;
    bool fullScreenState = false;
    std::string player;
    /// Runs after a step has been noted, as an event the window system delivers at once would.
    std::function<void(const std::string& step)> duringStep;

private:
    void note(const std::string& name, const std::string& detail)
    {
        m_log.push_back(detail.empty() ? name : name + " " + detail);
        if (duringStep)
            duringStep(name);
    }

    std::vector<std::string>& m_log;
};
