#pragma once

#include <QString>

/// Where the game's files live: APPDATA + sep + the publisher's folder + sep + title, joined
/// unchanged. Where APPDATA is unset or empty (as on most Linux desktops) the base is
/// $XDG_DATA_HOME, or ~/.local/share when that is unset or not absolute.
QString dataFolderPath(const QString& gameTitle);

/// Creates every missing folder of the path; the folder itself included. False on failure,
/// with the cause logged.
bool makeSureFolderExists(const QString& path);
