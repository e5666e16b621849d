#pragma once

#include "bridge/save_outcome.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>

/// The host's small file-system toolkit. No call throws: a refusal of the file system gives a
/// neutral result and a reason logged under lcStorage; a change answers with its SaveOutcome,
/// whose cause, folder and volume say why and where a failed one could not be stored.
///
/// A stored file is the entry of its name in its folder. When that entry is a link, the file it
/// finally leads to stands in for it only while it lies inside that folder (its subfolders
/// included): a link leading out of it, or leading nowhere, reads as unreadable and is neither
/// written through nor replaced.
namespace FileHandler {

/// The largest document, in bytes on disk, that the host reads for the movie or stores for it.
/// A document crosses the page in several copies (UTF-16, JSON, the player's own): on a 2-core
/// machine with 24 GiB, 200 MiB went through intact at a peak of 2.4 GiB and 250 MB killed the
/// player's process. A third of that leaves room for smaller machines (64 MiB peaked at 1 GiB),
/// far above anything the game writes.
inline constexpr qint64 MaxDocumentBytes = qint64{64} * 1024 * 1024;

/// Bare names of the entries of a folder that match a pattern "folder/file-pattern", in the
/// order the folder delivers them. "*" is any run of characters, "?" one character; letter
/// case is ignored; a pattern ending in "/" (or "*.*") takes every entry. Folders are never
/// listed. Never empty: [""] when nothing matches or the folder cannot be read.
QStringList GetFileList(const QString& pattern);

/// The file's last-write time in 100-ns intervals since 1601-01-01 UTC; 0 when unknown or when
/// it is a link leading out of its folder.
quint64 GetFileWriteTime(const QString& path);

/// The whole file as text (see StoredText); "" when the file is absent, hidden (leading dot),
/// not a regular file, a link leading out of its folder, unreadable or unreasonably large.
QString ReadWholeFile(const QString& path);

/// What follows the text in a stored file.
enum class LineEnd
{
    None,
    CrLf
};

/// Whether a change keeps the content it replaces or deletes in the history of the file's
/// folder (FileHistory, SaveHistory), for a player to get back. Keeping is never allowed to fail
/// or hold up the change: what goes wrong with it is logged, and the change goes on.
enum class History
{
    Off,
    Keep
};

/// Replaces the file's whole content with text (and the line end), atomically and durably:
/// after a crash or a failure the file holds either its old content or the new one. A link that
/// stays inside the folder is kept and the file it leads to replaced. The replacement keeps
/// the old file's permission bits (never set-id or sticky bits). Logged, and nothing changed,
/// when not written: refused for a link leading out or nowhere and for content too large to be
/// read back; failed when the system would not (a full disk, say) and for a file without the
/// owner's write permission.
SaveOutcome WriteWholeFile(const QString& path, QStringView text, LineEnd lineEnd = LineEnd::None,
                           History history = History::Off);

/// As WriteWholeFile, with bytes stored as they are: a kept version goes back unchanged, in
/// whatever encoding it was written.
SaveOutcome WriteWholeBytes(const QString& path, QByteArrayView bytes,
                            History history = History::Off);

/// Deletes the file durably; a link is removed, never the file it leads to. Logged when not
/// deleted: refused when there was none, failed when it is read-only (no write permission for
/// its owner) or the system would not delete it.
SaveOutcome DeleteFile(const QString& path, History history = History::Off);

/// The name of the entry of folder (not a folder itself) that is fileName regardless of letter
/// case: fileName itself when it exists, else the lowest in byte order of those whose
/// CapitalsOf are the same; empty when there is none.
QString FindFileIgnoringCase(const QString& folder, const QString& fileName);

/// The name in capitals by simple case mapping, character for character, as Windows compares
/// file names: the same number of UTF-16 units, and equal capitals are what "regardless of
/// letter case" means for every name this toolkit matches.
QString CapitalsOf(QStringView name);

/// A path or name as the platform's file operations (FileSystem, FileHistory) take it: the
/// file-name encoding's bytes, UTF-8 on Windows.
std::string NativePath(const QString& path);
/// The text of a path or name those operations give back.
QString FromNativePath(const std::string& path);

/// Removes the temporaries that saves cut off by a crash left in folder (those of processes that
/// no longer run); the number removed.
int RemoveStaleTemporaries(const QString& folder);

} // namespace FileHandler
