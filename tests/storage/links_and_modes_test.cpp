// Links in the data folder and the modes of stored files: a link may lead to a file inside the
// folder, never out of it, and a save never makes a file more than its old permission bits.

#include "storage/file_handler.h"
#include "storage/game_documents.h"
#include "storage/profile_store.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/temp_folder.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

/// Where the link at path leads, as written; null when it is no link.
QByteArray linkText(const QString& path)
{
    char buffer[PATH_MAX];
    const ssize_t size = ::readlink(native(path).constData(), buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, size);
}

/// The mode bits of the entry itself; -1 when it does not exist.
int modeOf(const QString& path)
{
    struct stat status = {};
    return ::lstat(native(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

/// The versions the history of the data folder "a/save" holds of one stored file, taken out of a
/// snapshot with the history's folders: their contents, oldest first, and whether the names
/// say deleted.
QList<std::pair<QByteArray, bool>> takeHistory(QMap<QString, QByteArray>& snapshot,
                                               const QString& fileName)
{
    const QString folder = "a/save/.history/" + fileName;
    QList<std::pair<QByteArray, bool>> versions;
    for (const QString& key : snapshot.keys()) {
        if (key.startsWith(folder + u'/'))
            versions.append(
                {snapshot.take(key), key.endsWith("-deleted.xml") || key.endsWith("-deleted.dat")});
    }
    snapshot.remove(folder);
    const QStringList rest = snapshot.keys();
    if (std::none_of(rest.begin(), rest.end(),
                     [](const QString& key) { return key.startsWith("a/save/.history/"); }))
        snapshot.remove("a/save/.history");
    return versions;
}

bool holdsTemporaries(const QStringList& entries)
{
    return std::any_of(entries.begin(), entries.end(),
                       [](const QString& name) { return name.startsWith(".qlmr-save-"); });
}

/// The three stored files, each through the store that serves it.
enum class Stored
{
    Profile,
    HighScores,
    ConfigData
};

const char* storedLabel(Stored stored)
{
    switch (stored) {
    case Stored::Profile:
        return "Profile";
    case Stored::HighScores:
        return "HighScores";
    case Stored::ConfigData:
        return "ConfigData";
    }
    return "";
}

/// Names a case of a combined table after its parts.
struct CombinedLabel
{
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<std::tuple<Case, Stored>>& test) const
    {
        return std::string(std::get<0>(test.param).label) + storedLabel(std::get<1>(test.param));
    }
    template <class Case>
    std::string
    operator()(const ::testing::TestParamInfo<std::tuple<Case, Stored, bool>>& test) const
    {
        return std::string(std::get<0>(test.param).label) + storedLabel(std::get<1>(test.param)) +
               (std::get<2>(test.param) ? "ThroughALink" : "");
    }
};

/// A data folder two levels below a root, with text outside it and inside it for links to
/// lead to.
class StoredFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(m_root.makeFolder("a/save/kept"));
        ASSERT_TRUE(m_root.makeFolder("elsewhere"));
        ASSERT_TRUE(m_root.writeBytes("outside.txt", "outside text, not for the movie\r\n"));
        ASSERT_TRUE(m_root.writeBytes("a/save/kept/inner.dat", "inside text, for the movie\r\n"));
        ASSERT_TRUE(m_root.writeBytes("elsewhere/notes.txt", "a folder outside\r\n"));
        // A link inside that leads out, and one that leads to itself, for links to take.
        ASSERT_EQ(::symlink("../../../outside.txt", native(save("kept/hop")).constData()), 0);
        ASSERT_EQ(::symlink("loop", native(save("kept/loop")).constData()), 0);
    }

    QString save(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_root.path("a/save") : m_root.path("a/save/" + name);
    }

    static QString fileNameOf(Stored stored)
    {
        switch (stored) {
        case Stored::Profile:
            return "alice.xml";
        case Stored::HighScores:
            return "hs.dat";
        case Stored::ConfigData:
            return "config.dat";
        }
        return {};
    }

    /// What the game hears when it reads the stored file.
    QString read(Stored stored) const
    {
        switch (stored) {
        case Stored::Profile:
            return m_profiles.LoadLevelData("alice");
        case Stored::HighScores:
            return m_documents.ReadHighScores();
        case Stored::ConfigData:
            return m_documents.ReadConfigData();
        }
        return {};
    }

    /// What the game hears when the file cannot be read.
    static QString neutralAnswer(Stored stored)
    {
        switch (stored) {
        case Stored::Profile:
            return {};
        case Stored::HighScores:
            return GameDocuments::DefaultHighScores;
        case Stored::ConfigData:
            return GameDocuments::DefaultConfigData;
        }
        return {};
    }

    SaveOutcome write(Stored stored, const QString& text)
    {
        switch (stored) {
        case Stored::Profile:
            return m_profiles.SaveLevelData("alice", text);
        case Stored::HighScores:
            return m_documents.SaveHighScores(text);
        case Stored::ConfigData:
            return m_documents.WriteConfigData(text);
        }
        return SaveOutcome::refused();
    }

    TempFolder m_root;
    ProfileStore m_profiles{m_root.path("a/save")};
    GameDocuments m_documents{m_root.path("a/save")};
};

// ---- Links --------------------------------------------------------------------------------

struct LinkCase
{
    const char* label;
    QByteArray target;      // as the link is written; "<root>" stands for the root's path
    QString insideFile;     // the file it leads to inside the data folder; empty when none
    QByteArray readsInside; // what reading gives when it leads inside
};

class LinkTest : public StoredFileTest,
                 public ::testing::WithParamInterface<std::tuple<LinkCase, Stored>>
{
};

TEST_P(LinkTest, IsFollowedOnlyToAFileInsideTheFolder)
{
    const auto& [c, stored] = GetParam();
    const QString link = save(fileNameOf(stored));
    QByteArray target = c.target;
    target.replace("<root>", native(m_root.path()));
    ASSERT_EQ(::symlink(target.constData(), native(link).constData()), 0);
    const bool inside = !c.insideFile.isEmpty();
    const auto before = m_root.snapshot();

    EXPECT_EQ(read(stored), inside ? QString::fromUtf8(c.readsInside) : neutralAnswer(stored));
    // A link leading out is the request's fault, not the disk's: refused, and no player is told.
    const SaveOutcome written = write(stored, "the movie's text");
    EXPECT_EQ(written.result, inside ? SaveOutcome::Result::Written : SaveOutcome::Result::Refused);

    // The link stays as it was made, whichever way it leads.
    EXPECT_EQ(linkText(link), target);
    if (inside) {
        EXPECT_EQ(m_root.readBytes("a/save/" + c.insideFile), QByteArray("the movie's text\r\n"));
        EXPECT_EQ(read(stored), QString("the movie's text\r\n"));
        auto expected = before;
        expected["a/save/" + c.insideFile] = "the movie's text\r\n";
        expected["a/save/" + fileNameOf(stored)] = "the movie's text\r\n";
        // What it replaced is kept under the link's name, the name the game knows.
        auto actual = m_root.snapshot();
        EXPECT_EQ(takeHistory(actual, fileNameOf(stored)),
                  (QList<std::pair<QByteArray, bool>>{{c.readsInside, false}}));
        EXPECT_EQ(actual, expected);
    } else {
        EXPECT_EQ(m_root.snapshot(), before);
        // Creating a profile would empty whatever the link leads to.
        if (stored == Stored::Profile) {
            EXPECT_FALSE(m_profiles.CreatePlayer("alice"));
            EXPECT_EQ(m_root.snapshot(), before);
        }
    }
    EXPECT_FALSE(holdsTemporaries(m_root.entries("a/save")));
    EXPECT_FALSE(holdsTemporaries(m_root.entries("a/save/kept")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkTest,
    ::testing::Combine(
        ::testing::Values(LinkCase{"OutToAFile", "../../outside.txt", {}, {}},
                          LinkCase{"OutByAbsolutePath", "<root>/outside.txt", {}, {}},
                          LinkCase{"OutThroughAnotherLink", "kept/hop", {}, {}},
                          LinkCase{"OutToTheKernelsProcessFiles", "/proc/self/environ", {}, {}},
                          LinkCase{"OutToAFolder", "../../elsewhere", {}, {}},
                          LinkCase{"NowhereOutside", "../../missing.txt", {}, {}},
                          LinkCase{"NowhereInside", "kept/missing.dat", {}, {}},
                          LinkCase{"InALoop", "kept/loop", {}, {}},
                          LinkCase{"InsideToASubfolder", "kept/inner.dat", "kept/inner.dat",
                                   "inside text, for the movie\r\n"},
                          LinkCase{"InsideByAbsolutePath", "<root>/a/save/kept/inner.dat",
                                   "kept/inner.dat", "inside text, for the movie\r\n"},
                          LinkCase{"InsideByWayOfItsParent", "../save/kept/inner.dat",
                                   "kept/inner.dat", "inside text, for the movie\r\n"}),
        ::testing::Values(Stored::Profile, Stored::HighScores, Stored::ConfigData)),
    CombinedLabel());

TEST_F(StoredFileTest, DeletingALinkRemovesTheLinkAndNeverWhatItLeadsTo)
{
    ASSERT_EQ(::symlink("../../outside.txt", native(save("alice.xml")).constData()), 0);
    ASSERT_EQ(::symlink("kept/inner.dat", native(save("bob.xml")).constData()), 0);
    const auto before = m_root.snapshot();

    EXPECT_TRUE(m_profiles.DeletePlayer("ALICE"));
    EXPECT_TRUE(m_profiles.DeletePlayer("BOB"));
    auto expected = before;
    expected.remove("a/save/alice.xml");
    expected.remove("a/save/bob.xml");
    // The player no longer sees bob's level, so it is kept; nothing is kept from outside.
    auto actual = m_root.snapshot();
    EXPECT_EQ(takeHistory(actual, "bob.xml"),
              (QList<std::pair<QByteArray, bool>>{{"inside text, for the movie\r\n", true}}));
    EXPECT_EQ(takeHistory(actual, "alice.xml"), (QList<std::pair<QByteArray, bool>>{}));
    EXPECT_EQ(actual, expected);
}

TEST_F(StoredFileTest, TheListNamesALinkLeadingOutButTakesNoTimeFromWhatItLeadsTo)
{
    ASSERT_TRUE(m_root.writeBytes("a/save/bob.xml", "b\r\n"));
    ASSERT_EQ(::symlink("../../outside.txt", native(save("alice.xml")).constData()), 0);
    ASSERT_EQ(::symlink("kept/inner.dat", native(save("carol.xml")).constData()), 0);
    ASSERT_TRUE(m_root.setWriteTime("a/save/bob.xml", 1000));
    ASSERT_TRUE(m_root.setWriteTime("a/save/kept/inner.dat", 2000));
    ASSERT_TRUE(m_root.setWriteTime("outside.txt", 3000));

    EXPECT_EQ(FileHandler::GetFileWriteTime(save("alice.xml")), 0u);
    EXPECT_EQ(FileHandler::GetFileWriteTime(save("carol.xml")),
              FileHandler::GetFileWriteTime(save("kept/inner.dat")));
    QStringList listed = m_profiles.GetPlayerList().split(u',');
    EXPECT_EQ(listed.front(), QString("CAROL"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"ALICE", "BOB", "CAROL"}));
}

// ---- Modes --------------------------------------------------------------------------------

struct ModeCase
{
    const char* label;
    int before;
    int after; // -1: the save is refused and the file left as it was
};

class ModeTest : public StoredFileTest,
                 public ::testing::WithParamInterface<std::tuple<ModeCase, Stored, bool>>
{
};

TEST_P(ModeTest, KeepsOnlyThePermissionBitsAndLeavesAReadOnlyFileAlone)
{
    const auto& [c, stored, throughLink] = GetParam();
    // Through a link the file replaced is the one it leads to, and its mode is the one kept.
    const QString file = throughLink ? save("kept/inner.dat") : save(fileNameOf(stored));
    if (throughLink)
        ASSERT_EQ(::symlink("kept/inner.dat", native(save(fileNameOf(stored))).constData()), 0);
    else
        ASSERT_TRUE(m_root.writeBytes("a/save/" + fileNameOf(stored), "old text, long enough\r\n"));
    ASSERT_EQ(::chmod(native(file).constData(), mode_t(c.before)), 0);
    ASSERT_EQ(modeOf(file), c.before) << "the file system did not take the mode";
    const auto before = m_root.snapshot();

    const SaveOutcome written = write(stored, "new text, long enough");
    if (c.after < 0) {
        // The user made the file read-only: a save that fails, and the player hears why.
        EXPECT_TRUE(written.failed());
        EXPECT_EQ(written.cause, SaveCause::ReadOnly);
        EXPECT_EQ(m_root.snapshot(), before);
        EXPECT_EQ(modeOf(file), c.before);
    } else {
        EXPECT_TRUE(written);
        QFile reader(file);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        EXPECT_EQ(reader.readAll(), QByteArray("new text, long enough\r\n"));
        EXPECT_EQ(modeOf(file), c.after);
    }
    EXPECT_FALSE(holdsTemporaries(m_root.entries("a/save")));
    EXPECT_FALSE(holdsTemporaries(m_root.entries("a/save/kept")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModeTest,
    ::testing::Combine(
        ::testing::Values(
            ModeCase{"Plain", 0640, 0640}, ModeCase{"OwnerOnly", 0600, 0600},
            ModeCase{"OwnerWriteOnly", 0200, 0200}, ModeCase{"EveryoneEverything", 0777, 0777},
            ModeCase{"SetUid", 04755, 0755}, ModeCase{"SetGid", 02775, 0775},
            ModeCase{"Sticky", 01666, 0666}, ModeCase{"AllSpecialBits", 07777, 0777},
            ModeCase{"ReadOnly", 0444, -1}, ModeCase{"ReadOnlyForTheOwnerOnly", 0466, -1},
            ModeCase{"NoPermissionsAtAll", 0, -1}, ModeCase{"ReadOnlySetUid", 04555, -1}),
        ::testing::Values(Stored::Profile, Stored::HighScores, Stored::ConfigData),
        ::testing::Bool()),
    CombinedLabel());

TEST_F(StoredFileTest, AReadOnlyProfileIsNeitherEmptiedNorDeleted)
{
    ASSERT_TRUE(m_root.writeBytes("a/save/alice.xml", "level\r\n"));
    ASSERT_EQ(::chmod(native(save("alice.xml")).constData(), 0444), 0);
    const auto before = m_root.snapshot();

    EXPECT_FALSE(m_profiles.CreatePlayer("ALICE"));
    EXPECT_FALSE(m_profiles.DeletePlayer("ALICE"));
    EXPECT_EQ(m_root.snapshot(), before);
    EXPECT_EQ(m_profiles.LoadLevelData("ALICE"), QString("level\r\n"));
}

} // namespace
