#pragma once

#include <QString>
#include <cstdint>

/// The game's fixed values, assigned once during startup and never changed afterwards.
namespace GameSettings {

inline std::int16_t GameWidth = 0;
inline std::int16_t GameHeight = 0;
inline QString GameTitle;

/// Assigns the game's size (1024x768) and title ("Quillmoor").
void assign();

} // namespace GameSettings

/// Where the game's files live: APPDATA + sep + "Orvanta Games" + sep + title, joined unchanged.
/// Where APPDATA is unset or empty (as on most Linux desktops) the base is $XDG_DATA_HOME, or
/// ~/.local/share when that is unset or not absolute.
QString dataFolderPath(const QString& gameTitle);

/// Creates every missing folder of the path; the folder itself included. False on failure,
/// with the cause logged.
bool makeSureFolderExists(const QString& path);

/// Title-bar allowance added to the game height for the main window's outer height.
inline std::int16_t captionHeightFor(int systemCaptionHeight)
{
    return static_cast<std::int16_t>(systemCaptionHeight + 7);
}
