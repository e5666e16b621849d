#pragma once

#include "presentation/game_window.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

/// A main window that notes every step in a shared log, in order, and refuses the steps it is
/// told to refuse (the attempt is noted all the same, marked "refused").
class FakeGameWindow : public GameWindow
{
public:
    explicit FakeGameWindow(std::vector<std::string>& log) : m_log(log) {}

    /// Refuses the next `times` steps of this kind ("outerWidth", "placePlayer", ...).
    void refuse(const std::string& step, int times = 1) { m_refusals[step] += times; }

    void showTitleBar(bool shown) override
    {
        titleBar = shown;
        note("titleBar", shown ? "on" : "off");
    }
    bool setOuterWidth(int width) override { return step("outerWidth", std::to_string(width)); }
    bool setOuterHeight(int height) override { return step("outerHeight", std::to_string(height)); }
    bool move(int left, int top) override
    {
        return step("move", std::to_string(left) + "," + std::to_string(top));
    }
    bool setFullScreenState(bool on) override { return step("fullScreenState", on ? "on" : "off"); }
    bool placePlayer(int left, int top, int width, int height) override
    {
        return step("placePlayer", std::to_string(left) + "," + std::to_string(top) + " " +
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
    bool step(const std::string& name, const std::string& detail)
    {
        auto refusal = m_refusals.find(name);
        const bool refused = refusal != m_refusals.end() && refusal->second > 0;
        if (refused)
            --refusal->second;
        note(name, refused ? detail + " refused" : detail);
        return !refused;
    }

    void note(const std::string& name, const std::string& detail)
    {
        m_log.push_back(detail.empty() ? name : name + " " + detail);
        if (duringStep)
            duringStep(name);
    }

    std::vector<std::string>& m_log;
    std::map<std::string, int> m_refusals;
};
