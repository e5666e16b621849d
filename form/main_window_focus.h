#pragma once

#include "focus_host.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

/// The main window as the focus rules and the player's input filter see it: its window state
/// from Qt, everything else forwarded to the main window's own operations.
class MainWindowFocus : public FocusHost
{
public:
    /// The main window's operations this forwards to; each must be set.
    struct Operations
    {
        std::function<bool()> fullScreen;
        std::function<void()> goFullScreen;
        std::function<void(bool isExitting)> goWindowMode;
        std::function<void()> toggleFullScreen;
        std::function<bool()> goingFullScreen;
        std::function<void(const std::string& fnName, const std::string& fnArg)> callMovie;
    };

    MainWindowFocus(QWidget& window, Operations operations);

    bool fullScreen() const override { return m_operations.fullScreen(); }
    WindowState windowState() const override;
    /// A window already in the state asked for is left alone: no state change, no resize.
    void setWindowState(WindowState state) override;
    void GoFullScreen() override { m_operations.goFullScreen(); }
    void GoWindowMode(bool isExitting) override { m_operations.goWindowMode(isExitting); }
    void ToggleFullScreen() override { m_operations.toggleFullScreen(); }
    bool goingFullScreen() const override { return m_operations.goingFullScreen(); }
    void FlashCallFunction(const std::string& fnName, const std::string& fnArg) override
    {
        m_operations.callMovie(fnName, fnArg);
    }

private:
    QPointer<QWidget> m_window;
    Operations m_operations;
};
