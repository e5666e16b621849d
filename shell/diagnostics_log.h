#pragma once

#include <QString>

/// What went wrong, kept for the player to send in: every warning and error of the host also
/// goes to a small log file in the data folder, beside standard error. The file is opened on the
/// first such message (a run that has nothing to say leaves the folder alone), never through a
/// link, and is kept under a size limit by starting afresh with the old one moved aside.
namespace DiagnosticsLog {

/// The log file's name in the data folder.
inline const QString FileName = QStringLiteral("quillmoor.log");

/// Where the file starts afresh; the previous one is kept as FileName + ".1".
constexpr qint64 MaxBytes = 256 * 1024;

/// Sends warnings and errors to folder/FileName from now on, as well as where they went before.
/// A message that repeats is written there the first few times, then counted (RepeatFolding).
void install(const QString& folder);

/// Writes the counts of repeats not written yet: before the program ends.
void flushRepeats();

} // namespace DiagnosticsLog
