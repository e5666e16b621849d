#pragma once

#include <QString>
#include <optional>

/// The portable bundle's entry in the user's menu: a desktop entry with its "Saves" action and
/// the game's icons, under the user's XDG data folder, pointing at the bundle's own launcher.
/// A package installs its own entry system-wide; the bundle adds one only when the player asks.
namespace MenuEntry {

/// The file name of the entry, the same as the package's: a user's entry hides the system's.
inline constexpr const char* FileName = "games.orvanta.Quillmoor.desktop";
/// The key that marks an entry as one a bundle wrote, with the bundle's folder as its value.
inline constexpr const char* BundleKey = "X-Quillmoor-Bundle";

/// One argument of an Exec line: quoted where the desktop entry rules ask for it, with '%'
/// doubled and the string escapes of a desktop file applied. Nothing where the argument cannot
/// be written in an entry (a line break, a control character).
std::optional<QString> execArgument(const QString& argument);

/// The text of the entry for a launcher at this absolute path; nothing where the path cannot
/// be written in an entry.
std::optional<QString> entryText(const QString& launcherPath, const QString& bundleFolder);

/// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
QString userDataFolder();

/// What --add-to-menu and --remove-from-menu did, for the player: done, and what to say.
struct Outcome
{
    bool done = false;
    QString message;
};

/// Writes the entry and copies the bundle's icons (bundleFolder/share/icons/hicolor/...) into
/// dataFolder. An entry already there is replaced only when a bundle wrote it.
Outcome add(const QString& bundleFolder, const QString& launcherPath, const QString& dataFolder);

/// Takes away the entry a bundle wrote, and the icons that came with it. An entry that no bundle
/// wrote (the player's own) is left as it is.
Outcome remove(const QString& dataFolder);

} // namespace MenuEntry
