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
    void setOuterWidth(int width) override { note("outerWidth", std::to_string(width)); }
    void setOuterHeight(int height) override { note("outerHeight", std::to_string(height)); }
    void move(int left, int top) override
    {
        note("move", std::to_string(left) + "," + std::to_string(top));
    }
    void setFullScreenState(bool on) override { note("fullScreenState", on ? "on" : "off"); }
    void placePlayer(int left, int top, int width, int height) override
    {
        note("placePlayer", std::to_string(left) + "," + std::to_string(top) + " " +
                                std::to_string(width) + "x" + std::to_string(height));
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
