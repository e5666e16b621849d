#pragma once

#include "storage/saves_archive.h"

#include <QString>

class QTextStream;
class SingleInstance;

/// `quillmoor --export-saves FILE` and `--import-saves FILE [--dry-run]`: the saves window's
/// Export and Import without a window, for a terminal or a script. Each answers with the
/// program's exit status and says in words what it did on out, or why not on err.
namespace SavesTransfer {

enum ExitStatus
{
    Done = 0,
    /// The archive was refused or could not be written, or a save could not be brought in.
    NotDone = 1,
    /// A game runs: nothing was brought in.
    GameRuns = 3,
};

int exportSaves(const QString& dataFolder, const QString& archivePath, QTextStream& out,
                QTextStream& err);

/// Brings in every save of the archive that changes anything here (see SavesArchive::plan),
/// under the game's lock; with dryRun only lists them.
int importSaves(const QString& dataFolder, const QString& archivePath, bool dryRun,
                SingleInstance& instance, QTextStream& out, QTextStream& err);

/// How a player knows a save: "Player ALICE", "High scores", "Game settings".
QString titleOf(SaveHistory::Kind kind, const QString& fileName);

/// One save of a plan in words: what it is, how it compares with the one here, and what its
/// kept versions add ("new; 3 kept versions to add").
QString planText(const SavesArchive::PlannedSave& save);

} // namespace SavesTransfer
