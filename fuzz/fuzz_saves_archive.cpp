// An archive of saves from anywhere, read and, when taken, brought into a data folder: whatever
// the bytes, the reader never takes what the storage would not keep, and what it takes lands in
// the data folder and its history only, by the storage's own names.

#include "storage/file_handler.h"
#include "storage/file_history.h"
#include "storage/player_names.h"
#include "storage/saves_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qUtf8Printable(detail));
    std::abort();
}

void checkTaken(const SavesArchive::Contents& contents)
{
    if (contents.saves.isEmpty() || contents.saves.size() > SavesArchive::MaxSaves)
        fail("taken with a number of saves out of bounds", QString::number(contents.saves.size()));
    QSet<QString> names;
    qint64 total = 0;
    for (const SavesArchive::ArchivedSave& save : contents.saves) {
        if (SaveHistory::kindOf(save.fileName) != save.kind)
            fail("taken under a name of another kind", save.fileName);
        if (save.kind == SaveHistory::Kind::Profile &&
            !PlayerNames::refusalReason(save.fileName.chopped(4)).isEmpty())
            fail("taken a profile the game's commands refuse", save.fileName);
        if (names.contains(FileHandler::CapitalsOf(save.fileName)))
            fail("taken the same save twice", save.fileName);
        names.insert(FileHandler::CapitalsOf(save.fileName));
        if (!save.current && save.versions.isEmpty())
            fail("taken a save with nothing in it", save.fileName);
        if (save.versions.size() > SaveHistory::MaxVersions)
            fail("taken more versions than the history keeps", save.fileName);
        QList<QByteArray> contentsOfSave;
        if (save.current)
            contentsOfSave.append(*save.current);
        for (const SavesArchive::ArchivedVersion& version : save.versions) {
            if (!FileHistory::parseVersionName(version.name.toStdString(),
                                               save.fileName.toStdString()))
                fail("taken a version under a foreign name", version.name);
            contentsOfSave.append(version.bytes);
        }
        for (const QByteArray& bytes : contentsOfSave) {
            if (bytes.size() > SavesArchive::MaxEntryBytes)
                fail("taken a file larger than the storage keeps", save.fileName);
            if (!SavesArchive::textRefusal(bytes).isEmpty())
                fail("taken a file that is no text", save.fileName);
            total += bytes.size();
        }
    }
    if (total > SavesArchive::MaxTotalBytes)
        fail("taken more bytes than a data folder holds", QString::number(total));
}

/// Everything below root, but the data folder itself, must be a save or a version of one.
void checkLanded(const QString& root, const QString& dataFolder)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == dataFolder)
            continue;
        if (!path.startsWith(dataFolder + u'/'))
            fail("written outside the data folder", path);
        const QStringList parts = path.mid(dataFolder.size() + 1).split(u'/');
        const bool landed =
            (parts.size() == 1 && (SaveHistory::kindOf(parts[0]) || parts[0] == u".history")) ||
            (parts.size() >= 2 && parts.size() <= 3 && parts[0] == u".history" &&
             SaveHistory::kindOf(parts[1]) &&
             (parts.size() == 2 ||
              FileHistory::parseVersionName(parts[2].toStdString(), parts[1].toStdString())));
        if (!landed)
            fail("written where no save belongs", path);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // What the storage says of each refusal and write is for a player's log, not for this run.
    QLoggingCategory::setFilterRules(QStringLiteral("quillmoor.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const SavesArchive::Contents contents =
        SavesArchive::read(QByteArrayView(reinterpret_cast<const char*>(bytes), qsizetype(size)));
    if (!contents.taken()) {
        if (!contents.saves.isEmpty())
            fail("refused with saves left in it", contents.refusal);
        return 0;
    }
    checkTaken(contents);

    static QTemporaryDir root;
    const QString dataFolder = root.path() + QStringLiteral("/data");
    QDir(dataFolder).removeRecursively();
    QDir().mkpath(dataFolder);
    const SavesArchive archive(dataFolder);
    QStringList all;
    for (const SavesArchive::ArchivedSave& save : contents.saves)
        all.append(save.fileName);
    archive.bringIn(contents, all);
    checkLanded(root.path(), dataFolder);
    // Brought in once, the same archive changes nothing more.
    for (const SavesArchive::PlannedSave& save : archive.plan(contents))
        if (save.changes)
            fail("still changes after it came in", save.fileName);
    return 0;
}
