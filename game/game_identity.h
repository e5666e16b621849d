#pragma once

#include <string_view>

/// What makes this host Quillmoor's: the game's fixed values, known when the program is built.
/// Everything that names, sizes or stores the game takes them from here.
namespace Game {

/// The game's title: the window's caption, the caption of its messages, the last folder of its
/// data folder.
inline constexpr std::string_view Title = "Quillmoor";
/// The folder above the game's own in the user's data folder.
inline constexpr std::string_view Publisher = "Orvanta Games";
/// The movie, in the program's folder.
inline constexpr std::string_view MovieFile = "QLMR.swf";

/// The game's own resolution: its stage, the display mode fullscreen play asks for, and the
/// client area of windowed play.
inline constexpr int Width = 1024;
inline constexpr int Height = 768;

/// What a windowed window's outer height allows above the game: the desktop's title bar and
/// this much more.
inline constexpr int TitleBarExtra = 7;
constexpr int titleBarAllowance(int titleBarHeight)
{
    return titleBarHeight + TitleBarExtra;
}

/// A player's profile is the file of the player's name followed by this, in the data folder.
inline constexpr std::string_view ProfileSuffix = ".xml";

} // namespace Game
