#pragma once

#include <QString>

/// Player names arrive from the movie and become file names in the data folder. A name that
/// could reach outside that folder, or that is no valid file name there, is refused before
/// any file is touched.
namespace PlayerNames {

/// Why the name cannot name a new profile file; empty when it can. Both of the checks below.
QString refusalReason(const QString& name);

/// Why the name cannot name any profile file, new or existing: separators, wildcards, control
/// characters, a leading dot, more UTF-16 units than any file name has; empty when it can.
QString formRefusal(const QString& name);

/// Why a new profile file of this name would be too long in bytes; empty when it would not.
QString lengthRefusal(const QString& name);

/// The profile file's name for a name: the name followed by ".xml".
QString profileFileName(const QString& name);

} // namespace PlayerNames
