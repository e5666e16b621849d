// The file operations under the storage, against a real folder: one table of cases for every
// platform (natively on Linux, cross-built under wine for Windows, in a folder of the wine
// prefix), the crash storm included. Where the platforms differ by design (letter case, the
// names Windows reserves), the table says what each one does.

#include "storage/file_system.h"
#include "tests/storage/child_process.h"
#include "tests/storage/file_versions.h"
#include "tests/storage/plain_folder.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winerror.h>
#endif

namespace {

// ---- Replacing and reading -----------------------------------------------------------------

TEST_F(Folder, ReplacesWholeContentsAndReadsThemBackByteForByte)
{
    const std::string cases[] = {
        "abc\r\n", "", std::string("nul\0inside", 10), "Zoë 名前 😀", std::string(300000, 'x'),
        "short",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(is(FileSystem::replaceFile(path("a.xml"), bytes), Kind::Done));
        std::string read = "stale";
        ASSERT_TRUE(is(FileSystem::readFile(path("a.xml"), 1 << 20, read), Kind::Done));
        EXPECT_EQ(read, bytes);
        EXPECT_EQ(names(), std::set<std::string>{"a.xml"}) << "a temporary was left behind";
    }
}

TEST_F(Folder, RefusalsChangeNothingStored)
{
    put("kept.xml", "old");
    fs::create_directory(pathOf(path("taken.xml")));
    put("locked.xml", "locked");
    fs::permissions(pathOf(path("locked.xml")),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The cause tells a state of the disk that the player can put right from a request that
    // was bad in itself, which is no fault of the disk (None).
    struct Case
    {
        const char* label;
        std::string name;
        Kind kind;
        SaveCause cause;
    };
    const Case cases[] = {
        {"a folder in its place", "taken.xml", Kind::Refused, SaveCause::FolderMissing},
        {"read-only", "locked.xml", Kind::Refused, SaveCause::ReadOnly},
        {"a folder that does not exist", "missing/a.xml", Kind::Missing, SaveCause::FolderMissing},
        {"a device name", "CON.xml", kWindows ? Kind::Refused : Kind::Done, SaveCause::None},
        {"a trailing dot", "kept.xml.", kWindows ? Kind::Refused : Kind::Done, SaveCause::None},
        {"a trailing space", "kept.xml ", kWindows ? Kind::Refused : Kind::Done, SaveCause::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::set<std::string> before = names();
        const FileSystem::Outcome outcome = FileSystem::replaceFile(path(c.name), "new");
        EXPECT_TRUE(is(outcome, c.kind));
        EXPECT_EQ(outcome.cause, c.cause);
        if (c.kind != Kind::Done) {
            EXPECT_EQ(names(), before);
        }
    }
    EXPECT_EQ(contentOf("kept.xml"), "old") << "nothing reached the file through another name";
    EXPECT_EQ(contentOf("locked.xml"), "locked");
}

TEST_F(Folder, ReadsNothingButWholeRegularFilesWithinTheLimit)
{
    put("big.xml", std::string(1001, 'b'));
    put("limit.xml", std::string(1000, 'l'));
    fs::create_directory(pathOf(path("folder.xml")));
    struct Case
    {
        const char* label;
        std::string name;
        Kind kind;
    };
    const Case cases[] = {
        {"at the limit", "limit.xml", Kind::Done},
        {"above the limit", "big.xml", Kind::Refused},
        {"a folder", "folder.xml", Kind::Refused},
        {"missing", "none.xml", Kind::Missing},
        {"in a missing folder", "none/none.xml", Kind::Missing},
        {"a device name", "NUL", kWindows ? Kind::Refused : Kind::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes;
        EXPECT_TRUE(is(FileSystem::readFile(path(c.name), 1000, bytes), c.kind));
    }
}

#ifdef __linux__
// The size the system reports is only where reading starts: a file that has more by the time it
// is read (one still being written, say) is read to its end, and the limit holds for what it
// turned out to be. Linux's /proc reports no size at all for files that hold text.
TEST(ReadFile, ReadsPastTheReportedSizeUpToTheLimit)
{
    const std::string path = "/proc/self/cmdline";
    std::ifstream in(path, std::ios::binary);
    const std::string content(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(content.size(), 2u);
    ASSERT_EQ(fs::file_size(path), 0u);
    const auto limit = std::int64_t(content.size());

    std::string bytes;
    ASSERT_TRUE(is(FileSystem::readFile(path, limit, bytes), Kind::Done));
    EXPECT_EQ(bytes, content);
    EXPECT_TRUE(is(FileSystem::readFile(path, limit - 1, bytes), Kind::Refused));
}
#endif

// ---- Letter case ------------------------------------------------------------------------------

TEST_F(Folder, LetterCaseIsOneFileWhereThePlatformIgnoresIt)
{
    ASSERT_TRUE(is(FileSystem::replaceFile(path("Bob.xml"), "first"), Kind::Done));
    ASSERT_TRUE(is(FileSystem::replaceFile(path("BOB.XML"), "second"), Kind::Done));
    EXPECT_EQ(FileSystem::isFile(path("bob.xml")), FileSystem::NamesIgnoreCase);
    if (FileSystem::NamesIgnoreCase) {
        // The spelling on disk stays the one the file was made with.
        EXPECT_EQ(names(), std::set<std::string>{"Bob.xml"});
        EXPECT_EQ(contentOf("Bob.xml"), "second");
    } else {
        EXPECT_EQ(names(), (std::set<std::string>{"BOB.XML", "Bob.xml"}));
        EXPECT_EQ(contentOf("Bob.xml"), "first");
    }
    EXPECT_EQ(FileSystem::NamesIgnoreCase, kWindows);
}

// ---- Listing, times, deleting ---------------------------------------------------------------

TEST_F(Folder, ListsEveryEntryAndTellsFoldersApart)
{
    put("a.xml", "a");
    put("Zoë.xml", "z");
    fs::create_directory(pathOf(path("old.xml")));
    std::vector<FileSystem::FolderEntry> entries;
    ASSERT_TRUE(is(FileSystem::listFolder(path(), entries), Kind::Done));
    std::set<std::pair<std::string, bool>> listed;
    for (const auto& entry : entries)
        listed.insert({entry.name, entry.folder});
    EXPECT_EQ(listed, (std::set<std::pair<std::string, bool>>{
                          {"a.xml", false}, {"Zoë.xml", false}, {"old.xml", true}}));

    std::vector<FileSystem::FolderEntry> none;
    EXPECT_TRUE(is(FileSystem::listFolder(path("missing"), none), Kind::Missing));
    EXPECT_TRUE(none.empty());
    fs::create_directory(pathOf(path("empty")));
    EXPECT_TRUE(is(FileSystem::listFolder(path("empty"), none), Kind::Done));
    EXPECT_TRUE(none.empty());
}

TEST_F(Folder, WriteTimesCountFrom1601AndOrderWrites)
{
    put("old.xml", "o");
    put("new.xml", "n");
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(pathOf(path("old.xml")), now - std::chrono::hours(2));
    fs::last_write_time(pathOf(path("new.xml")), now - std::chrono::hours(1));
    std::uint64_t older = 0;
    std::uint64_t newer = 0;
    ASSERT_TRUE(is(FileSystem::writeTime(path("old.xml"), older), Kind::Done));
    ASSERT_TRUE(is(FileSystem::writeTime(path("new.xml"), newer), Kind::Done));
    EXPECT_GT(newer, older);
    // An hour apart, in 100-ns intervals, to the second.
    EXPECT_NEAR(double(newer - older), 36'000'000'000.0, 10'000'000.0);
    // Two hours ago counted from 1601, to within a minute.
    const auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const double expected = (double(unixSeconds) + 11644473600.0 - 7200.0) * 1e7;
    EXPECT_NEAR(double(older), expected, 600'000'000.0);

    std::uint64_t untouched = 42;
    fs::create_directory(pathOf(path("folder")));
    EXPECT_TRUE(is(FileSystem::writeTime(path("none.xml"), untouched), Kind::Missing));
    EXPECT_TRUE(is(FileSystem::writeTime(path("folder"), untouched), Kind::Refused));
    EXPECT_EQ(untouched, 42u);
}

TEST_F(Folder, DeletesOnlyAnExistingWritableFile)
{
    put("a.xml", "a");
    put("b.xml", "b");
    put("locked.xml", "l");
    fs::permissions(pathOf(path("locked.xml")),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    fs::create_directory(pathOf(path("c.xml")));
    struct Case
    {
        const char* label;
        std::string name;
        Kind kind;
    };
    const Case cases[] = {
        {"a file", "a.xml", Kind::Done},
        {"the same again", "a.xml", Kind::Missing},
        {"read-only", "locked.xml", Kind::Refused},
        {"a folder", "c.xml", Kind::Refused},
        {"a device name", "AUX", kWindows ? Kind::Refused : Kind::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(is(FileSystem::deleteFile(path(c.name)), c.kind));
    }
    EXPECT_EQ(names(), (std::set<std::string>{"b.xml", "c.xml", "locked.xml"}));
}

// ---- Why the system would not ----------------------------------------------------------------

// The platform's own error codes, as the storage reads them into the cause a player is told.
TEST(CauseOfSystemError, TellsAFullDiskAReadOnlyOneAPermissionAndADeviceError)
{
    struct Case
    {
        long code;
        SaveCause cause;
    };
#ifdef _WIN32
    const Case cases[] = {
        {ERROR_DISK_FULL, SaveCause::DiskFull},
        {ERROR_HANDLE_DISK_FULL, SaveCause::DiskFull},
        {1295 /* ERROR_DISK_QUOTA_EXCEEDED */, SaveCause::DiskFull},
        {ERROR_WRITE_PROTECT, SaveCause::ReadOnly},
        {ERROR_ACCESS_DENIED, SaveCause::NoPermission},
        {ERROR_SHARING_VIOLATION, SaveCause::NoPermission},
        {ERROR_CRC, SaveCause::DeviceError},
        {ERROR_IO_DEVICE, SaveCause::DeviceError},
        {ERROR_NOT_READY, SaveCause::DeviceError},
        {ERROR_PATH_NOT_FOUND, SaveCause::FolderMissing},
        {ERROR_INVALID_NAME, SaveCause::Other},
        {0, SaveCause::Other},
    };
#else
    const Case cases[] = {
        {ENOSPC, SaveCause::DiskFull},      {EDQUOT, SaveCause::DiskFull},
        {EFBIG, SaveCause::DiskFull},       {EROFS, SaveCause::ReadOnly},
        {EACCES, SaveCause::NoPermission},  {EPERM, SaveCause::NoPermission},
        {EIO, SaveCause::DeviceError},      {ENXIO, SaveCause::DeviceError},
        {ENOENT, SaveCause::FolderMissing}, {ENOTDIR, SaveCause::FolderMissing},
        {EINVAL, SaveCause::Other},         {0, SaveCause::Other},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FileSystem::causeOfSystemError(c.code), c.cause);
    }
}

TEST_F(Folder, TheVolumeOfAFolderHoldsIt)
{
    // The folder itself or one above it: a mount point, or a drive such as "C:\\". The exact
    // mount point is checked on a tmpfs of its own (storage_faults_test).
    const std::string volume = FileSystem::volumeOf(path());
    ASSERT_FALSE(volume.empty());
    const std::string folder = utf8(fs::canonical(pathOf(path())));
    const std::string above = utf8(fs::canonical(pathOf(volume)));
    EXPECT_EQ(folder.compare(0, above.size(), above), 0) << folder << " is not on " << volume;
    // A data folder that is gone is still somewhere.
    EXPECT_EQ(FileSystem::volumeOf(path("no-such-folder/below")), volume);
}

// ---- Names Windows would take for something else -------------------------------------------

TEST(WindowsNameRefusal, RefusesDevicesTrailingDotsAndSpacesAndForbiddenCharacters)
{
    struct Case
    {
        const char* name;
        bool refused;
    };
    const Case cases[] = {
        {"CON", true},
        {"con.xml", true},
        {"Nul .txt", true},
        {"COM1.xml", true},
        {"lpt9", true},
        {"COM0", true},
        {"COM\xC2\xB9.xml", true},
        {"CONIN$", true},
        {"conout$.xml", true},
        {"AUX.tar.gz", true},
        {"bob.", true},
        {"bob ", true},
        {"a:b", true},
        {"a<b", true},
        {"a\"b", true},
        {"a|b", true},
        {"a?b", true},
        {"a*b", true},
        {"a\\b", true},
        {"tab\tname", true},
        {"", true},
        {"bob", false},
        {"CONSOLE.xml", false},
        {"COM10", false},
        {"NULL", false},
        {"AUXILIARY.xml", false},
        {".bob", false},
        {"Zoë 名前 😀.xml", false},
        {"a..b", false},
        {"LPT", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!FileSystem::windowsNameRefusal(c.name).empty(), c.refused);
    }
}

// ---- Temporaries and crashes ----------------------------------------------------------------

TEST_F(Folder, LeftoversOfInterruptedSavesGoButThoseOfRunningSavesStay)
{
    ChildProcess ended;
    ASSERT_TRUE(ended.start("file_storm", {"exit"}));
    ASSERT_EQ(ended.wait(), 0);

    const std::string own = FileSystem::temporaryName();
    ASSERT_EQ(FileSystem::temporaryOwner(own), FileSystem::currentProcessId());
    const std::string stale = ".qlmr-save-" + std::to_string(ended.id()) + "-00ff00ff00ff00ff.tmp";
    const std::set<std::string> kept{"alice.xml", "hs.dat", ".qlmr-save-notes.txt", own};
    for (const std::string& name : kept)
        put(name, "x");
    put(stale, "x");
    put(".qlmr-save-x-1.tmp", "x");

    std::vector<std::string> problems;
    const std::vector<std::string> removed = FileSystem::removeStaleTemporaries(path(), problems);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(names(), kept);
    EXPECT_TRUE(FileSystem::removeStaleTemporaries(path("missing"), problems).empty());
}

// A process killed at random moments while it replaces one file after another must leave every
// file holding one complete version: never empty, cut off or mixed, and never older than a
// version a finished replacement wrote.
TEST_F(Folder, EveryFileHoldsOneCompleteVersionAfterEachKill)
{
    constexpr int kFiles = 4;
    constexpr int kKills = 20;
    std::vector<std::uint64_t> last(kFiles);
    for (int f = 0; f < kFiles; ++f)
        ASSERT_TRUE(is(
            FileSystem::replaceFile(path("p" + std::to_string(f) + ".xml"), FileVersions::make(0)),
            Kind::Done));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);
    int versionsSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        ChildProcess storm;
        ASSERT_TRUE(storm.start("file_storm", {path(), std::to_string(kFiles),
                                               std::to_string((kill + 1) * 1'000'000'000ull)}));
        char ready = 0;
        ASSERT_TRUE(storm.readByte(ready)) << "the storm ended before its first round";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        storm.kill();
        ASSERT_EQ(storm.wait(), -1) << "the storm ended by itself: a replacement failed";

        for (int f = 0; f < kFiles; ++f) {
            const std::string name = "p" + std::to_string(f) + ".xml";
            std::string stored;
            ASSERT_TRUE(is(FileSystem::readFile(path(name), 1 << 20, stored), Kind::Done));
            const std::optional<std::uint64_t> sequence = FileVersions::check(stored);
            ASSERT_TRUE(sequence) << "after kill " << kill << " " << name << " holds "
                                  << stored.size() << " bytes that are no complete version";
            EXPECT_GE(*sequence, last[f]) << name << " after kill " << kill;
            versionsSeen += *sequence != last[f];
            last[f] = *sequence;
        }
    }
    EXPECT_GE(versionsSeen, kKills) << "the kills did not land in the middle of the storm";

    // What the kills cut off is cleaned up; the files stay.
    std::vector<std::string> problems;
    FileSystem::removeStaleTemporaries(path(), problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(names(), (std::set<std::string>{"p0.xml", "p1.xml", "p2.xml", "p3.xml"}));
}

} // namespace
