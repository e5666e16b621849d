#pragma once

#include <QString>

/// Player names arrive from the movie and become file names in the data folder. A name that
/// could reach outside that folder, or that is no valid file name there, is refused before
/// any file is touched.
namespace PlayerNames {

/// Why the name cannot name a profile file; empty when it can.
QString refusalReason(const QString& name);

/// The profile file's name for a name: the name followed by ".xml".
QString profileFileName(const QString& name);

} // namespace PlayerNames
