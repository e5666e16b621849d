#include "presentation/display_modes_win32.h"

#include <cstring>
#include <windows.h>

namespace {

void toSystem(const ModeRecord& record, DEVMODEA& mode)
{
    std::memcpy(mode.dmDeviceName, record.dmDeviceName.data(), sizeof mode.dmDeviceName);
    mode.dmSize = record.dmSize;
    mode.dmDriverExtra = record.dmDriverExtra;
    mode.dmFields = record.dmFields;
    mode.dmBitsPerPel = record.dmBitsPerPel;
    mode.dmPelsWidth = record.dmPelsWidth;
    mode.dmPelsHeight = record.dmPelsHeight;
    mode.dmDisplayFlags = record.dmDisplayFlags;
    mode.dmDisplayFrequency = record.dmDisplayFrequency;
}

void fromSystem(const DEVMODEA& mode, ModeRecord& record)
{
    std::memcpy(record.dmDeviceName.data(), mode.dmDeviceName, sizeof mode.dmDeviceName);
    record.dmSize = mode.dmSize;
    record.dmDriverExtra = mode.dmDriverExtra;
    record.dmFields = mode.dmFields;
    record.dmBitsPerPel = mode.dmBitsPerPel;
    record.dmPelsWidth = mode.dmPelsWidth;
    record.dmPelsHeight = mode.dmPelsHeight;
    record.dmDisplayFlags = mode.dmDisplayFlags;
    record.dmDisplayFrequency = mode.dmDisplayFrequency;
}

} // namespace

void DisplayModesWin32::currentMode(ModeRecord& record)
{
    DEVMODEA mode{};
    toSystem(record, mode);
    // The system reads the record's size to know which version it was handed.
    mode.dmSize = sizeof mode;
    mode.dmDriverExtra = 0;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
        fromSystem(mode, record);
}

void DisplayModesWin32::requestMode(const ModeRecord& record)
{
    DEVMODEA mode{};
    toSystem(record, mode);
    ChangeDisplaySettingsExA(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
}
