#pragma once

#include "integration/focus_host.h"

#include <functional>
#include <string>
#include <vector>

/// A main window that notes every call the focus rules and the input filter make, in order, in
/// a shared log. `probe` may add the focus state as each call sees it.
class FakeFocusHost : public FocusHost
{
public:
    explicit FakeFocusHost(std::vector<std::string>& log) : m_log(log) {}

    bool fullScreen() const override { return isFullScreen; }
    WindowState windowState() const override { return state; }
    void setWindowState(WindowState newState) override
    {
        note(std::string("windowState ") + name(newState));
        state = newState;
        if (onWindowStateSet)
            onWindowStateSet();
    }
    bool GoFullScreen() override
    {
        note("GoFullScreen");
        if (refuseFullScreen)
            return false;
        going = true;
        if (duringGoFullScreen)
            duringGoFullScreen();
        isFullScreen = true;
        going = false;
        return true;
    }
    void GoWindowMode(bool isExitting) override
    {
        note(std::string("GoWindowMode(") + (isExitting ? "true" : "false") + ")");
        if (!isExitting)
            isFullScreen = false;
    }
    void ToggleFullScreen() override
    {
        note("ToggleFullScreen");
        isFullScreen = !isFullScreen;
    }
    bool goingFullScreen() const override { return going; }
    void FlashCallFunction(const std::string& fnName, const std::string& fnArg) override
    {
        note("call " + fnName + "(" + fnArg + ")");
    }

    static const char* name(WindowState value)
    {
        switch (value) {
        case WindowState::Normal:
            return "normal";
        case WindowState::Minimized:
            return "minimized";
        case WindowState::Maximized:
            return "maximized";
        }
        return "?";
    }

    bool isFullScreen = false;
    WindowState state = WindowState::Normal;
    bool going = false;
    /// GoFullScreen fails, as a window system that refuses a step makes it.
    bool refuseFullScreen = false;
    /// Appended to each line: the state the call sees (say, the focus flags).
    std::function<std::string()> probe;
    /// Runs after each setWindowState, as a resize event the window system delivers at once.
    std::function<void()> onWindowStateSet;
    /// Runs inside GoFullScreen, while goingFullScreen() is true.
    std::function<void()> duringGoFullScreen;

private:
    void note(const std::string& line) { m_log.push_back(probe ? line + " " + probe() : line); }

    std::vector<std::string>& m_log;
};
