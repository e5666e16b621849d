#pragma once

#include "integration/player_input_rules.h"
#include "integration/player_windows.h"

#include <cstdint>
#include <vector>

/// What a message at the player's window is to the input filter: right-button messages, the
/// context-menu request, and key-downs and key-ups of VK_APPS, VK_CONTROL (either side),
/// VK_RETURN, VK_LWIN and VK_RWIN; everything else is Other. A key-down the keyboard repeats
/// has bit 30 of lParam set.
PlayerInputRules::Event playerInputOf(unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam);

/// The player control's windows on Windows: the main window's descendants as EnumChildWindows
/// delivers them, the player's input window told by its class name, and the filter put in
/// front of it by replacing its window procedure. Messages the filter swallows return 0;
/// every other one goes on to the procedure it replaced, whose result is returned.
class PlayerWindowsWin32 : public PlayerWindows
{
public:
    /// mainWindow is an HWND; filter must outlive every window hooked.
    PlayerWindowsWin32(void* mainWindow, PlayerInputRules& filter)
        : m_mainWindow(mainWindow), m_filter(filter)
    {}

    std::vector<Handle> descendants() const override;
    /// The class "MacromediaFlashPlayerActiveX" exactly, or a class whose name starts with
    /// "ATL:" (an ActiveX host's window), letter case counting.
    bool isPlayerInputWindow(Handle window) const override;
    void hookPlayerWindow(Handle window) override;

private:
    void* m_mainWindow;
    PlayerInputRules& m_filter;
};
