#include "presentation/display_modes_win32.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

std::optional<DisplayMode> DisplayModesWin32::currentMode()
{
    DEVMODEA mode{};
    // The system reads the record's size to know which version it was handed.
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        return std::nullopt;
    const char* name = reinterpret_cast<const char*>(mode.dmDeviceName);
    return DisplayMode{std::string(name, strnlen(name, sizeof mode.dmDeviceName)),
                       static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                       static_cast<int>(mode.dmBitsPerPel),
                       static_cast<int>(mode.dmDisplayFrequency)};
}

void DisplayModesWin32::requestMode(const DisplayMode& mode)
{
    DEVMODEA request{};
    request.dmSize = sizeof request;
    std::memcpy(request.dmDeviceName, mode.output.data(),
                std::min(mode.output.size(), sizeof request.dmDeviceName - 1));
    request.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    request.dmPelsWidth = static_cast<DWORD>(mode.width);
    request.dmPelsHeight = static_cast<DWORD>(mode.height);
    request.dmBitsPerPel = static_cast<DWORD>(mode.depth);
    request.dmDisplayFrequency = static_cast<DWORD>(mode.refresh);
    ChangeDisplaySettingsExA(nullptr, &request, nullptr, CDS_FULLSCREEN, nullptr);
}
