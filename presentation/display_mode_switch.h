#pragma once

#include "presentation/display_modes.h"
#include "presentation/game_window.h"

/// The display mode of the screen the game runs on: the mode the user had, the switch to the
/// game's size at the user's colour depth and refresh rate, and the way back. One instance
/// lives for the whole process, on the user-interface thread.
class DisplayModeSwitch
{
public:
    /// window shows the refusal of a portrait display.
    DisplayModeSwitch(DisplayModes& display, GameWindow& window);

    /// Reads the current mode as the user's. On a display taller than wide, shows the refusal
    /// and returns false: the caller then ends the program at once.
    [[nodiscard]] bool checkLandscape();
    /// Reads the current mode as the user's and asks for the game's size in it.
    void switchToGame(int width, int height);
    /// Asks for the user's mode when it is larger than the game both ways; true when it did.
    bool restoreUserMode();
    /// False where the window system shows the game only fullscreen (DisplayModes).
    bool windowedPlay() { return m_display.windowedPlay(); }

    /// The mode to return to: the one read last.
    const DisplayMode& userMode() const { return m_user; }
    /// What the requests so far applied: the size of the latest, the depth and rate of the
    /// latest that knew them.
    const DisplayMode& lastApplied() const { return m_applied; }

private:
    void readCurrentMode();
    /// A depth and rate of 0 stand for "as last applied"; with only one of them known, the
    /// output is asked again for the mode it showed last.
    void request(const DisplayMode& wanted);

    DisplayModes& m_display;
    GameWindow& m_window;
    /// What the output showed at the last reading, as the requests since have changed it.
    DisplayMode m_shown;
    DisplayMode m_user;
    DisplayMode m_applied;
};
