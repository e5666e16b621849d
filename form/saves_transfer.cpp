#include "form/saves_transfer.h"

#include "game/game_identity.h"
#include "shell/data_folder.h"
#include "shell/single_instance.h"

#include <QDir>
#include <QTextStream>

namespace SavesTransfer {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString titleOf(SaveHistory::Kind kind, const QString& fileName)
{
    switch (kind) {
    case SaveHistory::Kind::HighScores:
        return QStringLiteral("High scores");
    case SaveHistory::Kind::ConfigData:
        return QStringLiteral("Game settings");
    case SaveHistory::Kind::Profile:
        break;
    }
    return QStringLiteral("Player %1")
        .arg(fileName.left(fileName.size() - qsizetype(Game::ProfileSuffix.size())).toUpper());
}

QString planText(const SavesArchive::PlannedSave& save)
{
    QString text;
    switch (save.comparison) {
    case SavesArchive::Comparison::New:
        text = QStringLiteral("new here");
        break;
    case SavesArchive::Comparison::Same:
        text = QStringLiteral("the same as here");
        break;
    case SavesArchive::Comparison::Newer:
        text = QStringLiteral("newer than the one here");
        break;
    case SavesArchive::Comparison::Older:
        text = QStringLiteral("older than the one here");
        break;
    case SavesArchive::Comparison::Differs:
        text = QStringLiteral("differs from the one here");
        break;
    case SavesArchive::Comparison::OnlyKept:
        text = QStringLiteral("only its kept versions (deleted before the export)");
        break;
    }
    if (save.newVersions == 1)
        text += QStringLiteral("; 1 kept version to add");
    else if (save.newVersions > 1)
        text += QStringLiteral("; %1 kept versions to add").arg(save.newVersions);
    return text;
}

int exportSaves(const QString& dataFolder, const QString& archivePath, QTextStream& out,
                QTextStream& err)
{
    const SavesArchive::Exported exported = SavesArchive(dataFolder).exportTo(archivePath);
    for (const QString& left : exported.leftOut)
        err << "Left out " << left << '\n';
    if (!exported.done) {
        err << "Nothing was exported: " << exported.message << '\n';
        return NotDone;
    }
    out << exported.message << '\n';
    return Done;
}

int importSaves(const QString& dataFolder, const QString& archivePath, bool dryRun,
                SingleInstance& instance, QTextStream& out, QTextStream& err)
{
    const SavesArchive::Contents contents = SavesArchive::readFile(archivePath);
    if (!contents.taken()) {
        err << shown(archivePath) << " was not imported: " << contents.refusal
            << ". Nothing was changed.\n";
        return NotDone;
    }
    const SavesArchive archive(dataFolder);
    const QList<SavesArchive::PlannedSave> plan = archive.plan(contents);
    QStringList chosen;
    out << shown(archivePath) << " holds " << plan.size() << (plan.size() == 1 ? " save" : " saves")
        << ":\n";
    for (const SavesArchive::PlannedSave& save : plan) {
        out << (save.changes ? "  bring in  " : "  as it is  ") << titleOf(save.kind, save.fileName)
            << " (" << save.fileName << "): " << planText(save) << '\n';
        if (save.changes)
            chosen.append(save.fileName);
    }
    if (dryRun) {
        out << "Nothing was changed (--dry-run).";
        if (instance.gameRuns())
            out << " A game is running: close it before importing.";
        out << '\n';
        return Done;
    }
    if (chosen.isEmpty()) {
        out << "Nothing to bring in: every save is as it is here.\n";
        return Done;
    }
    // No game may start while the saves come in, nor run: it would write over them.
    if (!instance.holdWhileNoGameRuns()) {
        if (instance.gameRuns()) {
            err << "A game is running: close it, then import again. Nothing was changed.\n";
            return GameRuns;
        }
        err << "The game's lock could not be taken, so no game could be kept from starting "
               "meanwhile. Nothing was changed.\n";
        return NotDone;
    }
    makeSureFolderExists(dataFolder);
    const SavesArchive::Imported imported = archive.bringIn(contents, chosen);
    instance.release();
    for (const QString& failed : imported.notBroughtIn)
        err << "Not brought in: " << failed << '\n';
    out << "Brought in " << imported.broughtIn.size()
        << (imported.broughtIn.size() == 1 ? " save" : " saves");
    if (imported.versionsAdded > 0)
        out << "; " << imported.versionsAdded
            << (imported.versionsAdded == 1 ? " kept version" : " kept versions")
            << " joined the history";
    out << ". Each save replaced is kept: quillmoor --saves brings it back.\n";
    return imported.notBroughtIn.isEmpty() ? Done : NotDone;
}

} // namespace SavesTransfer
