#pragma once

#include "integration/focus_controls.h"
#include "integration/focus_host.h"
#include "integration/player_windows.h"

namespace RightClickModule1 {

/// The first of the main window's descendants, in their order, that is the player's input
/// window; null when there is none. Later ones are not looked at.
PlayerWindows::Handle FindPlayerWindow(const PlayerWindows& windows);

} // namespace RightClickModule1

/// The filter in front of the player's input window: it keeps the player's context menu away
/// (right button and menu key), keeps Ctrl from the game, toggles the presentation on
/// Ctrl+Enter and treats the Super key as leaving the game.
class RightClickModule2
{
public:
    /// One input event at the player's window, as far as the filter tells them apart.
    enum class Input
    {
        RightButtonDown,
        RightButtonUp,
        RightButtonDoubleClick,
        /// The menu the window system would open on its own after a right click or the menu key.
        ContextMenuRequest,
        MenuKeyDown,
        MenuKeyUp,
        CtrlDown,
        CtrlUp,
        EnterDown,
        SuperDown,
        SuperUp,
        Other
    };
    struct Event
    {
        Input input = Input::Other;
        /// A key-down the keyboard repeats while the key is held.
        bool autoRepeat = false;
    };
    enum class Verdict
    {
        Swallow,
        Pass
    };

    RightClickModule2(FocusHost& host, FocusControls& focus) : m_host(host), m_focus(focus) {}

    /// Finds the player's input window and puts the filter in front of it, once: later calls do
    /// nothing. A player that has not made its input window yet gets the filter on the first
    /// window it adds.
    void DisableRightClick(PlayerWindows& windows);
    /// A window the player added after DisableRightClick (its input window made late, or made
    /// again after its renderer restarted): the filter goes in front of it before any input can
    /// reach it.
    void PlayerWindowAdded(PlayerWindows::Handle window);
    /// Handles one input event; a swallowed one must not reach the player, a passed one goes
    /// on unchanged after the handling.
    Verdict PlayerWindowProc(const Event& event);

    /// The window the filter went in front of first; null until then.
    PlayerWindows::Handle PlayerWindowHandle = nullptr;
    /// A Ctrl key-down reached the player's window and no Ctrl key-up since.
    bool CtrlKeyDown = false;

private:
    void install(PlayerWindows::Handle window);

    FocusHost& m_host;
    FocusControls& m_focus;
    PlayerWindows* m_windows = nullptr;
};
