#pragma once

#include "integration/focus_rules.h"
#include "integration/player_windows.h"
#include "presentation/presentation.h"

/// The first of the main window's descendants, in their order, that is the player's input
/// window; null when there is none. Later ones are not looked at.
PlayerWindows::Handle findPlayerInputWindow(const PlayerWindows& windows);

/// The rules in front of the player's input window: they keep the player's context menu away
/// (right button and menu key), keep Ctrl's own key events from the game, toggle the
/// presentation on Ctrl+Enter (once a press: not on the key-downs a held Enter repeats) and
/// treat the Super key as leaving the game.
class PlayerInputRules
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

    PlayerInputRules(Presentation& presentation, FocusRules& focus)
        : m_presentation(presentation), m_focus(focus)
    {}

    /// Finds the player's input window and puts the rules in front of it, once: later calls do
    /// nothing. A player that has not made its input window yet gets them on the first window
    /// it adds.
    void install(PlayerWindows& windows);
    /// A window the player added after install (its input window made late, or made again
    /// after its renderer restarted): the rules go in front of it before any input can reach
    /// it.
    void windowAdded(PlayerWindows::Handle window);
    /// Handles one input event; a swallowed one must not reach the player, a passed one goes
    /// on unchanged after the handling.
    Verdict filter(const Event& event);

    /// The window the rules went in front of first; null until then.
    PlayerWindows::Handle inputWindow() const { return m_inputWindow; }
    /// A Ctrl key-down reached the player's window and no Ctrl key-up since.
    bool ctrlHeld() const { return m_ctrlHeld; }

private:
    void hookFirst(PlayerWindows::Handle window);

    Presentation& m_presentation;
    FocusRules& m_focus;
    PlayerWindows* m_windows = nullptr;
    PlayerWindows::Handle m_inputWindow = nullptr;
    bool m_ctrlHeld = false;
};
