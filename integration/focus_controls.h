#pragma once

#include "integration/focus_host.h"

#include <functional>

/// The application's activation as the game hears of it: "lostFocus" and "gainedFocus", and in
/// fullscreen the display handed back and the window minimized while another application is in
/// front, fullscreen taken up again on the way back. One instance, for the one main window.
class FocusControls
{
public:
    /// What reached the main window.
    enum class MainWindowEvent
    {
        Activated,
        Deactivated,
        Other
    };
    /// The window system's own handling of an event, run after ours; its result is returned.
    using PreviousHandler = std::function<bool()>;
    /// Hears AppHasFocus each time the rules set it, after they have run.
    using FocusObserver = std::function<void(bool appHasFocus)>;

    explicit FocusControls(FocusHost& host) : m_host(host) {}

    /// From here on activation changes are handled; the application counts as active.
    void HookMainWindow();
    /// Activation changes only pass on from here; the state stays as it is.
    void UnhookMainWindow();
    /// Handles one event of the main window while hooked, then passes it on, always.
    bool MainWindowProc(MainWindowEvent event, const PreviousHandler& previous);
    /// The application stopped being the one in front (a deactivation or the Super key at the
    /// player): the flag, the notice to the game, and out of fullscreen into a minimized window.
    void lostFocus();

    /// The one road back to fullscreen after a minimize out of it: when the window is in the
    /// normal state again, the application has the focus again and RestoreFullscreen is set,
    /// fullscreen is taken up (unless it is under way already) and the flag cleared. False
    /// when that was refused; the flag then stays, so that the next change of the window tries
    /// again.
    bool RestoreFullscreenIfDue();

    /// Told AppHasFocus each time it is set; may be empty.
    void setFocusObserver(FocusObserver observer) { m_observer = std::move(observer); }
    bool hooked() const { return m_hooked; }

    /// The application is the active one; gates the idle prevention.
    bool AppHasFocus = false;
    /// The window was minimized out of fullscreen on a focus loss; cleared once
    /// RestoreFullscreenIfDue has taken fullscreen up again (on an activation here, or on a
    /// change of the window's size or state).
    bool RestoreFullscreen = false;

private:
    void gainedFocus();
    void setFocus(bool appHasFocus);

    FocusHost& m_host;
    FocusObserver m_observer;
    bool m_hooked = false;
};
