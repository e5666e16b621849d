#include "presentation/display_modes_null.h"

#include <utility>

DisplayModesNull::DisplayModesNull(std::function<Screen()> screen) : m_screen(std::move(screen))
{}

void DisplayModesNull::currentMode(ModeRecord& record)
{
    const Screen screen = m_screen();
    if (screen.width <= 0 || screen.height <= 0)
        return;
    record.dmFields = ModeFields::BitsPerPel | ModeFields::PelsWidth | ModeFields::PelsHeight |
                      ModeFields::DisplayFrequency;
    record.dmPelsWidth = static_cast<std::uint32_t>(screen.width);
    record.dmPelsHeight = static_cast<std::uint32_t>(screen.height);
    record.dmBitsPerPel = static_cast<std::uint32_t>(screen.depth > 0 ? screen.depth : 32);
    record.dmDisplayFrequency =
        static_cast<std::uint32_t>(screen.refresh > 0 ? screen.refresh : 60);
}

void DisplayModesNull::requestMode(const ModeRecord&)
{}
