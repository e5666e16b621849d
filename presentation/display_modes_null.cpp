#include "presentation/display_modes_null.h"

#include <utility>

DisplayModesNull::DisplayModesNull(std::function<Screen()> screen, bool windowedPlay)
    : m_screen(std::move(screen)), m_windowedPlay(windowedPlay)
{}

std::optional<DisplayMode> DisplayModesNull::currentMode()
{
    const Screen screen = m_screen();
    if (screen.width <= 0 || screen.height <= 0)
        return std::nullopt;
    return DisplayMode{{},
                       screen.width,
                       screen.height,
                       screen.depth > 0 ? screen.depth : 32,
                       screen.refresh > 0 ? screen.refresh : 60};
}

void DisplayModesNull::requestMode(const DisplayMode&)
{}
