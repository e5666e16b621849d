// A full disk and a read-only folder, on a small tmpfs of their own, and a history of the saves
// that cannot be written. Mounting needs root (as in CI); elsewhere these tests are skipped with
// the reason.

#include "storage/game_documents.h"
#include "storage/profile_store.h"
#include "storage/save_history.h"
#include "tests/storage/gtest_qt.h"
#include "tests/storage/log_capture.h"
#include "tests/storage/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

class MountedFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        if (::mount("tmpfs", native().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0755") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno)
                         << "); a full or read-only disk needs root to arrange";
        }
        m_mounted = true;
        ASSERT_TRUE(m_profiles.SaveLevelData("bob", "old level"));
        ASSERT_TRUE(m_documents.SaveHighScores("old scores table"));
        ASSERT_TRUE(m_documents.WriteConfigData("old config"));
    }

    void TearDown() override
    {
        if (m_mounted && ::umount2(native().constData(), 0) != 0)
            ::umount2(native().constData(), MNT_DETACH);
    }

    QByteArray native() const { return QFile::encodeName(m_folder.path()); }

    /// A write that failed on this tmpfs, for this cause: its folder and volume are the
    /// mount point itself.
    void expectFailed(const SaveOutcome& outcome, SaveCause cause) const
    {
        EXPECT_TRUE(outcome.failed());
        EXPECT_EQ(outcome.cause, cause);
        const std::string mountPoint = QDir(m_folder.path()).canonicalPath().toStdString();
        EXPECT_EQ(QDir(QString::fromStdString(outcome.folder)).canonicalPath().toStdString(),
                  mountPoint);
        EXPECT_EQ(outcome.volume, mountPoint);
    }

    void expectOldContentReadable() const
    {
        EXPECT_EQ(m_profiles.GetPlayerList(), QString("BOB"));
        EXPECT_EQ(m_profiles.LoadLevelData("BOB"), QString("old level\r\n"));
        EXPECT_EQ(m_documents.ReadHighScores(), QString("old scores table\r\n"));
        EXPECT_EQ(m_documents.ReadConfigData(), QString("old config\r\n"));
    }

    TempFolder m_folder;
    bool m_mounted = false;
    ProfileStore m_profiles{m_folder.path()};
    GameDocuments m_documents{m_folder.path()};
};

using FullDiskTest = MountedFolderTest;

TEST_F(FullDiskTest, ASaveThatDoesNotFitLeavesTheOldContentAndNoTemporary)
{
    // Fill the disk in pieces, then free one piece: the next save starts writing and runs out
    // of space midway.
    const QByteArray piece(16 * 1024, 'f');
    int pieces = 0;
    while (pieces < 100 && m_folder.writeBytes(QStringLiteral("filler%1").arg(pieces), piece))
        ++pieces;
    ASSERT_GT(pieces, 2);
    ASSERT_LT(pieces, 100) << "the disk did not fill up";
    ASSERT_TRUE(QFile::remove(m_folder.path("filler0")));
    const auto before = m_folder.snapshot();

    const QString big(100'000, u'n');
    expectFailed(m_profiles.SaveLevelData("bob", big), SaveCause::DiskFull);
    expectFailed(m_profiles.SaveLevelData("carol", big), SaveCause::DiskFull);
    expectFailed(m_documents.SaveHighScores(big), SaveCause::DiskFull);
    expectFailed(m_documents.WriteConfigData(big), SaveCause::DiskFull);
    // A name the storage refuses is bad input, whatever the disk: nothing was tried.
    EXPECT_EQ(m_profiles.SaveLevelData("../bob", big).result, SaveOutcome::Result::Refused);
    EXPECT_EQ(m_folder.snapshot(), before);
    expectOldContentReadable();

    // With room again the very same save goes through.
    for (int i = 1; i < pieces; ++i)
        QFile::remove(m_folder.path(QStringLiteral("filler%1").arg(i)));
    QFile::remove(m_folder.path(QStringLiteral("filler%1").arg(pieces)));
    EXPECT_TRUE(m_profiles.SaveLevelData("bob", big).written());
    EXPECT_EQ(m_profiles.LoadLevelData("bob"), big + "\r\n");
}

using ReadOnlyFolderTest = MountedFolderTest;

TEST_F(ReadOnlyFolderTest, ChangesFailAndReadsGoOn)
{
    ASSERT_EQ(::mount(nullptr, native().constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const auto before = m_folder.snapshot();

    expectFailed(m_profiles.SaveLevelData("bob", "new level"), SaveCause::ReadOnly);
    expectFailed(m_profiles.CreatePlayer("bob"), SaveCause::ReadOnly);
    expectFailed(m_profiles.CreatePlayer("carol"), SaveCause::ReadOnly);
    expectFailed(m_profiles.DeletePlayer("bob"), SaveCause::ReadOnly);
    expectFailed(m_documents.SaveHighScores("new scores table"), SaveCause::ReadOnly);
    expectFailed(m_documents.WriteConfigData("new config"), SaveCause::ReadOnly);
    EXPECT_EQ(m_folder.snapshot(), before);
    expectOldContentReadable();
}

// ---- A history that cannot be kept ---------------------------------------------------------

struct BrokenHistoryCase
{
    const char* label;
    const char* options; // of the tmpfs mounted on .history
    bool readOnly;
    const char* reason; // as logged
    int notKept;        // of the five changes
};

class BrokenHistoryTest : public MountedFolderTest,
                          public ::testing::WithParamInterface<BrokenHistoryCase>
{
protected:
    void TearDown() override
    {
        if (m_historyMounted)
            ::umount2(QFile::encodeName(m_folder.path(".history")).constData(), MNT_DETACH);
        MountedFolderTest::TearDown();
    }

    bool m_historyMounted = false;
};

TEST_P(BrokenHistoryTest, NeverStopsTheSaveAndSaysWhy)
{
    const BrokenHistoryCase& c = GetParam();
    if (!m_mounted)
        GTEST_SKIP();
    const QByteArray history = QFile::encodeName(m_folder.path(".history"));
    ASSERT_TRUE(m_folder.makeFolder(".history"));
    // Another file system: no version is linked there, every one is copied.
    ASSERT_EQ(::mount("tmpfs", history.constData(), "tmpfs", MS_NOSUID | MS_NODEV, c.options), 0)
        << std::strerror(errno);
    m_historyMounted = true;
    if (c.readOnly) {
        ASSERT_EQ(::mount(nullptr, history.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                  0)
            << std::strerror(errno);
    }
    // The full history has room for this first version alone.
    const QString level(8000, u'l');
    ASSERT_TRUE(m_profiles.SaveLevelData("bob", level));
    LogCapture log;

    EXPECT_TRUE(m_profiles.SaveLevelData("bob", "new level"));
    EXPECT_TRUE(m_profiles.CreatePlayer("bob"));
    EXPECT_TRUE(m_documents.SaveHighScores("new scores table"));
    EXPECT_TRUE(m_documents.WriteConfigData("new config"));
    EXPECT_TRUE(m_profiles.DeletePlayer("bob"));

    EXPECT_EQ(m_profiles.GetPlayerList(), QString());
    EXPECT_EQ(m_documents.ReadHighScores(), QString("new scores table\r\n"));
    EXPECT_EQ(m_documents.ReadConfigData(), QString("new config\r\n"));
    // One warning for each version not kept, with the reason and the save going on.
    QStringList warned = log.warnings().filter(c.reason);
    EXPECT_EQ(warned.filter("the change itself went ahead").size(), c.notKept)
        << log.warnings().join(u'\n').toStdString();
    // Whatever fit in the full history is whole, and nothing is left of what did not.
    for (const SaveHistory::SavedFile& file : SaveHistory(m_folder.path()).savedFiles()) {
        for (const SaveHistory::Version& version : file.versions) {
            EXPECT_TRUE(SaveHistory(m_folder.path()).readVersion(file.fileName, version.name))
                << version.name.toStdString();
        }
    }
    for (const QString& folder : m_folder.entries(".history")) {
        for (const QString& entry : m_folder.entries(".history/" + folder))
            EXPECT_FALSE(entry.startsWith(".qlmr-save-")) << entry.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenHistoryTest,
    ::testing::Values(BrokenHistoryCase{"ReadOnly", "size=64k", true, "Read-only file system", 5},
                      // The emptied profile, deleted last, takes no room to keep.
                      BrokenHistoryCase{"Full", "size=4k", false, "No space left on device", 4}),
    ByLabel());

} // namespace
