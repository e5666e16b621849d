#pragma once

#include "integration/player_windows.h"

#include <deque>
#include <string>
#include <vector>

/// Named windows under the main window; notes each question about a window and each hook.
class FakePlayerWindows : public PlayerWindows
{
public:
    explicit FakePlayerWindows(std::vector<std::string>& log) : m_log(log) {}

    /// Adds a window under the main window, in enumeration order; returns its handle.
    Handle add(const std::string& name, bool isInputWindow)
    {
        m_windows.push_back({name, isInputWindow});
        return &m_windows.back();
    }
    /// A window that is not under the main window (yet): for windows added later.
    Handle detached(const std::string& name)
    {
        m_detached.push_back({name, true});
        return &m_detached.back();
    }

    std::vector<Handle> descendants() const override
    {
        std::vector<Handle> handles;
        for (const Window& window : m_windows)
            handles.push_back(&window);
        return handles;
    }
    bool isPlayerInputWindow(Handle window) const override
    {
        const Window& w = *static_cast<const Window*>(window);
        m_log.push_back("ask " + w.name);
        return w.isInputWindow;
    }
    void hookPlayerWindow(Handle window) override
    {
        m_log.push_back("hook " + static_cast<const Window*>(window)->name);
    }

private:
    struct Window
    {
        std::string name;
        bool isInputWindow;
    };
    // deque: handles stay valid as windows are added.
    std::deque<Window> m_windows;
    std::deque<Window> m_detached;
    std::vector<std::string>& m_log;
};
