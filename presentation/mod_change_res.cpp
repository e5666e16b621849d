#include "presentation/mod_change_res.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::uint32_t AllModeFields = ModeFields::BitsPerPel | ModeFields::PelsWidth |
                                        ModeFields::PelsHeight | ModeFields::DisplayFrequency;

// Real displays never report sizes or rates beyond 16 bits; should one, the largest value that
// fits is kept rather than a wrapped one, which could pass for a real, smaller mode.
std::int16_t fromField(std::uint32_t value)
{
    return static_cast<std::int16_t>(std::min<std::uint32_t>(value, 32767));
}

std::uint32_t toField(std::int16_t value)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
}

// Colour depth is a 16-bit quantity: the upper half of the field is never read and never sent.
std::uint32_t toDepthField(std::int16_t bits)
{
    return static_cast<std::uint16_t>(bits);
}

} // namespace

modChangeRes::modChangeRes(DisplayModes& display, const PresentationState& state,
                           ShowMessage showMessage)
    : m_display(display), m_state(state), m_showMessage(std::move(showMessage))
{}

void modChangeRes::queryCurrentMode()
{
    m_display.currentMode(ModeRecord);
    SavedWidth = fromField(ModeRecord.dmPelsWidth);
    SavedHeight = fromField(ModeRecord.dmPelsHeight);
    SavedColorBits = static_cast<std::int16_t>(ModeRecord.dmBitsPerPel & 0xFFFF);
    SavedFrequency = fromField(ModeRecord.dmDisplayFrequency);
}

bool modChangeRes::CheckPortraitMode()
{
    queryCurrentMode();
    if (SavedWidth < SavedHeight) {
        m_showMessage("This game does not support portrait mode resolutions. Please set your "
                      "monitor to Landscape mode and restart the game.",
                      "Resolution Issue");
        return false;
    }
    return true;
}

void modChangeRes::SetGameResolution()
{
    queryCurrentMode();
    ChangeResolution(m_state.GameWidth, m_state.GameHeight, SavedColorBits, SavedFrequency);
}

bool modChangeRes::RestoreResolution()
{
    // Fixed numbers, not the game size: windowed play needs a desktop larger than the game's
    // original 1024x768 in both directions.
    if (SavedWidth > 1024 && SavedHeight > 768) {
        ChangeResolution(SavedWidth, SavedHeight, SavedColorBits, SavedFrequency);
        return true;
    }
    return false;
}

bool modChangeRes::ChangeResolution(std::int16_t width, std::int16_t height, std::int16_t bits,
                                    std::int16_t frequency)
{
    const bool sizeGiven = width != 0 && height != 0;
    const bool sizeZero = width == 0 && height == 0;
    const char* modeName = nullptr;
    if (sizeGiven && bits == 0 && frequency == 0) {
        modeName = "ChangeResol";
        ModeRecord.dmPelsWidth = toField(width);
        ModeRecord.dmPelsHeight = toField(height);
        ModeRecord.dmBitsPerPel = toDepthField(LastColorBits);
        ModeRecord.dmDisplayFrequency = toField(LastFrequency);
    } else if (sizeZero && bits != 0 && frequency == 0) {
        modeName = "ChangeColor";
        ModeRecord.dmPelsWidth = toField(LastWidth);
        ModeRecord.dmPelsHeight = toField(LastHeight);
        ModeRecord.dmBitsPerPel = toDepthField(bits);
        ModeRecord.dmDisplayFrequency = toField(LastFrequency);
    } else if (sizeZero && bits == 0 && frequency != 0) {
        modeName = "ChangeFreq";
        ModeRecord.dmPelsWidth = toField(LastWidth);
        ModeRecord.dmPelsHeight = toField(LastHeight);
        ModeRecord.dmBitsPerPel = toDepthField(LastColorBits);
        ModeRecord.dmDisplayFrequency = toField(frequency);
    } else if (sizeGiven && bits != 0 && frequency != 0) {
        modeName = "ChangeAll";
        ModeRecord.dmPelsWidth = toField(width);
        ModeRecord.dmPelsHeight = toField(height);
        ModeRecord.dmBitsPerPel = toDepthField(bits);
        ModeRecord.dmDisplayFrequency = toField(frequency);
    } else if (sizeZero && bits == 0 && frequency == 0) {
        return false;
    }
    // Any other mix writes nothing: the display is asked for the mode it was last queried or
    // set to.
    if (modeName)
        RecordAppliedMode(width, height, bits, frequency, modeName);

    ModeRecord.dmFields = AllModeFields;
    ModeRecord.dmBitsPerPel &= 0xFFFF;
    m_display.requestMode(ModeRecord);
    return true;
}

void modChangeRes::RecordAppliedMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                                     std::int16_t frequency, std::string_view modeName)
{
    if (modeName == "ChangeResol") {
        LastWidth = width;
        LastHeight = height;
    } else if (modeName == "ChangeColor") {
        LastColorBits = bits;
    } else if (modeName == "ChangeFreq") {
        LastFrequency = frequency;
    } else if (modeName == "ChangeAll") {
        LastWidth = width;
        LastHeight = height;
        LastColorBits = bits;
        LastFrequency = frequency;
    }
}
