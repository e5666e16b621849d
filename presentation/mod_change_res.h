#pragma once

#include "presentation/display_modes.h"
#include "presentation/message_box.h"
#include "presentation/presentation_state.h"

#include <cstdint>
#include <string_view>

/// Width, height, colour depth and refresh rate as the display-mode logic keeps them.
struct ModeValues
{
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t colorBits = 0;
    std::int16_t frequency = 0;

    bool operator==(const ModeValues&) const = default;
};

/// The display mode of the screen the game runs on: the mode the user had, the switch to the
/// game's resolution at the user's colour depth and refresh rate, and the way back. One
/// instance lives for the whole process, on the user-interface thread.
class modChangeRes
{
public:
    /// Reads the game size from state at each switch, since it is assigned after construction.
    modChangeRes(DisplayModes& display, const PresentationState& state, ShowMessage showMessage);

    /// Records the current mode as the saved one. On a display taller than wide, shows the
    /// refusal and returns false: the caller then ends the program at once.
    [[nodiscard]] bool CheckPortraitMode();
    /// Records the current mode as the saved one and asks for the game's resolution.
    void SetGameResolution();
    /// Asks for the saved mode when it is larger than 1024x768 both ways; true when it did.
    bool RestoreResolution();
    /// Asks for a mode whose zero values stand for "as last applied"; false, and nothing asked,
    /// when all four are zero.
    bool ChangeResolution(std::int16_t width, std::int16_t height, std::int16_t bits,
                          std::int16_t frequency);
    /// Notes the values a request of the named kind applies, before the request is made.
    void RecordAppliedMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                           std::int16_t frequency, std::string_view modeName);

    /// The mode to return to: the one in force at the latest query.
    ModeValues savedMode() const
    {
        return {SavedWidth, SavedHeight, SavedColorBits, SavedFrequency};
    }
    /// The values the latest requests applied, for the aspects a request leaves alone.
    ModeValues lastApplied() const { return {LastWidth, LastHeight, LastColorBits, LastFrequency}; }

private:
    void queryCurrentMode();

    DisplayModes& m_display;
    const PresentationState& m_state;
    ShowMessage m_showMessage;

    // The record the query fills and the request reads.
    ::ModeRecord ModeRecord;
    std::int16_t SavedWidth = 0;
    std::int16_t SavedHeight = 0;
    std::int16_t SavedColorBits = 0;
    std::int16_t SavedFrequency = 0;
    std::int16_t LastWidth = 0;
    std::int16_t LastHeight = 0;
    std::int16_t LastColorBits = 0;
    std::int16_t LastFrequency = 0;
};
