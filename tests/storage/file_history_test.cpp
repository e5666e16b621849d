// The history of the saves over the file operations, against a real folder, on every platform
// (natively on Linux, cross-built under wine for Windows): the versions' names, what a
// replacement or a deletion keeps, the bounds, and a history that is damaged or hostile. Links,
// pipes and mounts are POSIX's and Linux's cases.

#include "storage/file_history.h"
#include "storage/file_system.h"
#include "tests/storage/plain_folder.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#endif

namespace {

using FileHistory::Limits;
using FileHistory::Stamp;

// ---- Names ----------------------------------------------------------------------------------

TEST(VersionName, SaysWhenAndInWhatOrderAVersionWasKept)
{
    struct Case
    {
        Stamp stamp;
        const char* fileName;
        const char* name; // "" when no name can say it
    };
    const Case cases[] = {
        {{0, 1, false}, "Alice.xml", "19700101T000000.000Z-0001.xml"},
        {{1797202740123, 1, false}, "Alice.xml", "20261213T225900.123Z-0001.xml"},
        {{1797202740123, 42, true}, "Alice.xml", "20261213T225900.123Z-0042-deleted.xml"},
        {{1835481599999, 9999, false}, "hs.dat", "20280229T235959.999Z-9999.dat"},
        {{FileHistory::LatestMs, 1, false}, "config.dat", "99991231T235959.999Z-0001.dat"},
        {{5, 1, false}, "noextension", "19700101T000000.005Z-0001"},
        {{-1, 1, false}, "Alice.xml", ""},
        {{FileHistory::LatestMs + 1, 1, false}, "Alice.xml", ""},
        {{0, 0, false}, "Alice.xml", ""},
        {{0, 10000, false}, "Alice.xml", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = FileHistory::versionName(c.stamp, c.fileName);
        EXPECT_EQ(name, c.name);
        if (name.empty())
            continue;
        const std::optional<Stamp> read = FileHistory::parseVersionName(name, c.fileName);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->keptAtMs, c.stamp.keptAtMs);
        EXPECT_EQ(read->sequence, c.stamp.sequence);
        EXPECT_EQ(read->deleted, c.stamp.deleted);
    }
}

TEST(VersionName, NothingElseIsTakenForAVersion)
{
    struct Case
    {
        const char* name;
        bool version;
    };
    const Case cases[] = {
        {"20261213T225900.123Z-0001.xml", true},
        {"20261213T225900.123Z-0001-deleted.xml", true},
        {"20261213T225900.123Z-0001.XML", true}, // Windows compares without letter case
        {"20261213T225900.123Z-0001.dat", false},
        {"20261213T225900.123Z-0001", false},
        {"20261213T225900.123Z-0001.xml.bak", false},
        {"20261213T225900.123Z-0001-removed.xml", false},
        {"20261213T225900.123Z-0001-deleted-deleted.xml", false},
        {"20261213T225900.123Z-0000.xml", false},
        {"20261213T225900.123Z-00a1.xml", false},
        {"20261213T225900.123-0001.xml", false},
        {"20261213T245900.123Z-0001.xml", false},
        {"20261213T226000.123Z-0001.xml", false},
        {"20260230T225900.123Z-0001.xml", false},
        {"20261313T225900.123Z-0001.xml", false},
        {"19691231T235959.999Z-0001.xml", false},
        {"2026-12-13T22:59:00.123Z-0001.xml", false},
        {"+0261213T225900.123Z-0001.xml", false},
        {".qlmr-save-1-0123456789abcdef.tmp", false},
        {"notes.txt", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileHistory::parseVersionName(c.name, "Alice.xml").has_value(), c.version);
    }
}

// ---- Keeping --------------------------------------------------------------------------------

/// A data folder with a file the tests replace and delete through the history's keeper.
class HistoryFolder : public Folder
{
protected:
    /// Replaces the file and says what the keeper noted; done unless the change failed.
    Outcome replaceKeeping(const std::string& name, const std::string& bytes,
                           const Limits& limits = {})
    {
        FileHistory::Keeper keeper(path(), name, false, limits);
        const Outcome outcome = FileSystem::replaceFile(path(name), bytes, &keeper);
        m_problems = keeper.problems();
        m_notes = keeper.notes();
        return outcome;
    }
    Outcome deleteKeeping(const std::string& name, const Limits& limits = {})
    {
        FileHistory::Keeper keeper(path(), name, true, limits);
        const Outcome outcome = FileSystem::deleteFile(path(name), &keeper);
        m_problems = keeper.problems();
        m_notes = keeper.notes();
        return outcome;
    }

    std::vector<FileHistory::Version> versionsOf(const std::string& name, const Limits& limits = {})
    {
        std::vector<FileHistory::Version> versions;
        m_passedOver.clear();
        EXPECT_TRUE(is(FileHistory::listVersions(path(), name, limits, versions, m_passedOver),
                       Kind::Done));
        return versions;
    }

    /// The versions' contents, newest first, each marked when it is a deleted file's.
    std::vector<std::string> contentsOf(const std::string& name, const Limits& limits = {})
    {
        std::vector<std::string> contents;
        for (const FileHistory::Version& version : versionsOf(name, limits)) {
            std::string bytes;
            EXPECT_TRUE(is(FileHistory::readVersion(path(), name, version.name, limits, bytes),
                           Kind::Done));
            contents.push_back(version.stamp.deleted ? bytes + " (deleted)" : bytes);
        }
        return contents;
    }

    /// Whether a line noted holds the fragment.
    static bool mentions(const FileHistory::Notes& notes, const std::string& fragment)
    {
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& note) {
            return note.find(fragment) != std::string::npos;
        });
    }

    FileHistory::Notes m_problems;
    FileHistory::Notes m_notes;
    FileHistory::Notes m_passedOver;
};

TEST_F(HistoryFolder, KeepsWhatEachReplacementAndTheDeletionDidAwayWith)
{
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v0"), Kind::Done));
    EXPECT_EQ(names(), std::set<std::string>{"Alice.xml"}) << "a new file replaces nothing";
    for (const char* content : {"v1", "v2", "v3"}) {
        ASSERT_TRUE(is(replaceKeeping("Alice.xml", content), Kind::Done));
        EXPECT_TRUE(m_problems.empty()) << m_problems.front();
    }
    ASSERT_TRUE(is(deleteKeeping("Alice.xml"), Kind::Done));
    EXPECT_TRUE(m_problems.empty()) << m_problems.front();

    EXPECT_EQ(names(), std::set<std::string>{".history"});
    EXPECT_EQ(names(".history"), std::set<std::string>{"Alice.xml"});
    EXPECT_EQ(contentsOf("Alice.xml"),
              (std::vector<std::string>{"v3 (deleted)", "v2", "v1", "v0"}));
    EXPECT_TRUE(m_passedOver.empty());
    // Newest first is the names' reverse order: they sort by time.
    std::vector<std::string> listed;
    for (const FileHistory::Version& version : versionsOf("Alice.xml"))
        listed.push_back(version.name);
    const std::set<std::string> onDisk = names(".history/Alice.xml");
    EXPECT_EQ(listed, std::vector<std::string>(onDisk.rbegin(), onDisk.rend()));
    // Kept just now, by this clock.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    for (const FileHistory::Version& version : versionsOf("Alice.xml")) {
        EXPECT_NEAR(double(version.stamp.keptAtMs), double(now), 60'000.0) << version.name;
        EXPECT_EQ(version.size, 2);
    }
}

TEST_F(HistoryFolder, BoundsHoldAfterEveryChangeAndTheNewestAlwaysStays)
{
    struct Case
    {
        const char* label;
        Limits limits;
        std::vector<std::size_t> sizes; // of the contents written one after the other
        bool deleteAtTheEnd;
        std::vector<std::string> kept; // contents "c<n>", newest first
    };
    const Case cases[] = {
        {"ByCount",
         {3, 1 << 20, 1 << 20},
         std::vector<std::size_t>(10, 10),
         false,
         {"c8", "c7", "c6"}},
        {"ByBytes",
         {20, 1000, 1 << 20},
         std::vector<std::size_t>(10, 300),
         false,
         {"c8", "c7", "c6"}},
        {"ALargeNewestStaysAlone", {20, 1000, 1 << 20}, {100, 100, 2000}, false, {"c1", "c0"}},
        {"ALargeNewestGoesOnceItIsNotTheNewest",
         {20, 1000, 1 << 20},
         {100, 2000, 100, 100},
         false,
         {"c2"}},
        {"ADeletedFileKeepsItsVersions",
         {3, 1 << 20, 1 << 20},
         std::vector<std::size_t>(5, 10),
         true,
         {"c4 (deleted)", "c3", "c2"}},
        {"OneVersionAtLeast", {0, 0, 1 << 20}, {10, 10, 10}, true, {"c2 (deleted)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = std::string(c.label) + ".xml";
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const std::string label = "c" + std::to_string(i);
            std::string content = label;
            content.resize(std::max(c.sizes[i], label.size()), ' ');
            ASSERT_TRUE(is(replaceKeeping(name, content, c.limits), Kind::Done));
            ASSERT_TRUE(m_problems.empty()) << m_problems.front();
            if (i == 0)
                continue; // made, nothing replaced
            // Within the bounds after every change, the newest whatever its size.
            const std::vector<FileHistory::Version> versions = versionsOf(name, c.limits);
            std::int64_t bytes = 0;
            for (const FileHistory::Version& version : versions)
                bytes += version.size;
            EXPECT_LE(versions.size(), std::size_t(std::max(1, c.limits.versions)));
            EXPECT_TRUE(versions.size() <= 1 || bytes <= c.limits.bytes) << bytes;
        }
        if (c.deleteAtTheEnd) {
            ASSERT_TRUE(is(deleteKeeping(name, c.limits), Kind::Done));
        }
        std::vector<std::string> kept;
        for (std::string content : contentsOf(name, c.limits)) {
            // "c3      (deleted)" -> "c3 (deleted)"
            const std::size_t blank = content.find(' ');
            const bool deleted =
                content.size() > 10 && content.compare(content.size() - 10, 10, " (deleted)") == 0;
            kept.push_back(content.substr(0, blank) + (deleted ? " (deleted)" : ""));
        }
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(HistoryFolder, NamesFollowTheNewestVersionWhenTheClockWentBack)
{
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v0"), Kind::Done));
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v1"), Kind::Done));
    // A version kept an hour ahead of this clock: one kept before the clock was put back.
    const std::string ahead = FileHistory::versionName(
        {std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch() + std::chrono::hours(1))
             .count(),
         7, false},
        "Alice.xml");
    put(".history/Alice.xml/" + ahead, "ahead");
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v2"), Kind::Done));

    const std::vector<FileHistory::Version> versions = versionsOf("Alice.xml");
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_GT(versions[0].name, ahead);
    EXPECT_EQ(versions[0].stamp.sequence, 8);
    EXPECT_EQ(contentsOf("Alice.xml"), (std::vector<std::string>{"v1", "ahead", "v0"}));
}

TEST_F(HistoryFolder, OnlyPlainFoldersOfTheHistoryNameStoredFiles)
{
    fs::create_directories(pathOf(path(".history/Alice.xml")));
    fs::create_directories(pathOf(path(".history/.hidden.xml")));
    fs::create_directories(pathOf(path(".history/config.dat")));
    put(".history/stray.txt", "stray");
    std::vector<std::string> files;
    FileHistory::Notes passedOver;
    ASSERT_TRUE(is(FileHistory::listFiles(path(), files, passedOver), Kind::Done));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Alice.xml", "config.dat"}));
    EXPECT_EQ(passedOver.size(), 2u);
    EXPECT_TRUE(mentions(passedOver, "stray.txt"));
    EXPECT_TRUE(mentions(passedOver, ".hidden.xml"));

    std::vector<std::string> none;
    EXPECT_TRUE(is(FileHistory::listFiles(path("missing"), none, passedOver), Kind::Missing));
    EXPECT_TRUE(none.empty());
}

// ---- A damaged or hostile history -------------------------------------------------------------

/// An entry put into the history folder of Alice.xml before the saves.
struct PlacedEntry
{
    const char* label;
    std::string name;
    enum
    {
        File,
        LargeFile,
        Folder
    } what;
};

TEST_F(HistoryFolder, WhatIsNotAVersionIsPassedOverAndNeverPruned)
{
    const Limits limits{2, 1 << 20, 1000};
    const PlacedEntry placed[] = {
        {"a name that is not a version's", "notes.txt", PlacedEntry::File},
        {"another file's extension", "20000101T000000.000Z-0001.dat", PlacedEntry::File},
        {"a folder in a version's place", "20000101T000000.000Z-0002.xml", PlacedEntry::Folder},
        {"a file above the limit", "20000101T000000.000Z-0003.xml", PlacedEntry::LargeFile},
    };
    fs::create_directories(pathOf(path(".history/Alice.xml")));
    for (const PlacedEntry& entry : placed) {
        const std::string where = ".history/Alice.xml/" + entry.name;
        if (entry.what == PlacedEntry::Folder)
            fs::create_directory(pathOf(path(where)));
        else
            put(where, std::string(entry.what == PlacedEntry::LargeFile ? 1001 : 10, 'p'));
    }
    for (const char* content : {"v0", "v1", "v2", "v3", "v4"}) {
        ASSERT_TRUE(is(replaceKeeping("Alice.xml", content, limits), Kind::Done));
        EXPECT_TRUE(m_problems.empty()) << m_problems.front();
    }
    EXPECT_EQ(contentsOf("Alice.xml", limits), (std::vector<std::string>{"v3", "v2"}));
    EXPECT_EQ(m_passedOver.size(), std::size(placed));
    for (const PlacedEntry& entry : placed) {
        SCOPED_TRACE(entry.label);
        EXPECT_TRUE(mentions(m_passedOver, entry.name));
        EXPECT_TRUE(fs::exists(pathOf(path(".history/Alice.xml/" + entry.name))));
        std::string bytes;
        EXPECT_FALSE(
            FileHistory::readVersion(path(), "Alice.xml", entry.name, limits, bytes).done());
    }
    EXPECT_EQ(contentOf("Alice.xml"), "v4");
}

TEST_F(HistoryFolder, AHistoryThatIsNoFolderBlocksOnlyTheHistory)
{
    const char* const blockers[] = {".history", ".history/Alice.xml"};
    for (const char* blocker : blockers) {
        SCOPED_TRACE(blocker);
        std::error_code ignored;
        fs::remove_all(pathOf(path(".history")), ignored);
        fs::create_directories(pathOf(path(blocker)).parent_path());
        put(blocker, "not a folder");
        put("Alice.xml", "old");

        ASSERT_TRUE(is(replaceKeeping("Alice.xml", "new"), Kind::Done));
        EXPECT_EQ(contentOf("Alice.xml"), "new");
        EXPECT_TRUE(mentions(m_problems, "a file stands in its place"));
        EXPECT_EQ(contentOf(blocker), "not a folder");
        ASSERT_TRUE(is(deleteKeeping("Alice.xml"), Kind::Done));
        EXPECT_FALSE(fs::exists(pathOf(path("Alice.xml"))));
        EXPECT_TRUE(mentions(m_problems, "a file stands in its place"));
        EXPECT_EQ(contentOf(blocker), "not a folder");

        std::vector<FileHistory::Version> versions;
        FileHistory::Notes passedOver;
        EXPECT_TRUE(is(FileHistory::listVersions(path(), "Alice.xml", {}, versions, passedOver),
                       Kind::Refused));
        EXPECT_TRUE(versions.empty());
    }
}

TEST_F(HistoryFolder, ReadingRefusesNamesThatLeadAnywhereElse)
{
    put("Alice.xml", "v0");
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v1"), Kind::Done));
    const std::string version = versionsOf("Alice.xml").front().name;
    put("secret.xml", "secret");
    struct Case
    {
        std::string fileName;
        std::string versionName;
    };
    const Case cases[] = {
        {"../Alice.xml", version},
        {"Alice.xml/..", version},
        {".history", version},
        {"", version},
        {"Alice.xml", "../../secret.xml"},
        {"Alice.xml", version + "/../x"},
        {"Alice.xml", "missing.xml"},
        {"hs.dat", version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + " " + c.versionName);
        std::string bytes = "untouched";
        EXPECT_FALSE(FileHistory::readVersion(path(), c.fileName, c.versionName, {}, bytes).done());
        EXPECT_EQ(bytes, "untouched");
    }
    std::string bytes;
    EXPECT_TRUE(is(FileHistory::readVersion(path(), "Alice.xml", version, {}, bytes), Kind::Done));
    EXPECT_EQ(bytes, "v0");
}

TEST_F(HistoryFolder, AVersionIsTheSameFileAsTheContentItKeeps)
{
    put("Alice.xml", "v0");
#ifndef _WIN32
    struct stat before = {};
    ASSERT_EQ(::lstat(path("Alice.xml").c_str(), &before), 0);
#endif
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v1"), Kind::Done));
    // Nothing was copied: a save with history costs a link.
    EXPECT_TRUE(m_notes.empty()) << m_notes.front();
    EXPECT_EQ(contentsOf("Alice.xml"), std::vector<std::string>{"v0"});
#ifndef _WIN32
    struct stat kept = {};
    ASSERT_EQ(
        ::lstat(path(".history/Alice.xml/" + versionsOf("Alice.xml").front().name).c_str(), &kept),
        0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(kept.st_nlink, 1u);
#endif
}

#ifndef _WIN32

TEST_F(HistoryFolder, LinksInTheHistoryAreNeverFollowed)
{
    fs::create_directories(pathOf(path("outside")));
    put("outside/secret.xml", "secret");
    fs::create_directories(pathOf(path("save")));
    struct Case
    {
        const char* label;
        std::string link;   // in the data folder "save"
        std::string target; // as the link is written
        bool blocksKeeping;
    };
    const Case cases[] = {
        {"HistoryLeadsOut", ".history", "../outside", true},
        {"HistoryLeadsInside", ".history", "elsewhere", true},
        {"FileFolderLeadsOut", ".history/Alice.xml", "../../outside", true},
        {"VersionLeadsOut", ".history/Alice.xml/99990101T000000.000Z-0001.xml",
         "../../../outside/secret.xml", false},
        {"VersionLeadsToAVersion", ".history/Alice.xml/20000101T000000.000Z-0001.xml",
         "99990101T000000.000Z-0001.xml", false},
    };
    const std::string data = path("save");
    const Limits limits{2, 1 << 20, 1 << 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ignored;
        fs::remove_all(pathOf(data), ignored);
        fs::create_directories(pathOf(data + "/elsewhere"));
        fs::create_directories(pathOf(data + "/" + c.link).parent_path());
        fs::create_symlink(pathOf(c.target), pathOf(data + "/" + c.link));
        std::ofstream(pathOf(data + "/Alice.xml")) << "v0";

        for (const char* content : {"v1", "v2", "v3"}) {
            FileHistory::Keeper keeper(data, "Alice.xml", false, limits);
            ASSERT_TRUE(
                is(FileSystem::replaceFile(data + "/Alice.xml", content, &keeper), Kind::Done));
            EXPECT_EQ(mentions(keeper.problems(), "it is a link, which is not followed"),
                      c.blocksKeeping);
        }
        EXPECT_EQ(contentOf("outside/secret.xml"), "secret");
        EXPECT_EQ(names("outside"), std::set<std::string>{"secret.xml"});
        EXPECT_TRUE(names("save/elsewhere").empty());
        EXPECT_TRUE(fs::is_symlink(pathOf(data + "/" + c.link))) << "the link was pruned";

        std::vector<FileHistory::Version> versions;
        FileHistory::Notes passedOver;
        const Outcome listed =
            FileHistory::listVersions(data, "Alice.xml", limits, versions, passedOver);
        EXPECT_TRUE(is(listed, c.blocksKeeping ? Kind::Refused : Kind::Done));
        EXPECT_EQ(versions.size(), c.blocksKeeping ? 0u : 2u);
        const std::string linkName = fs::path(c.link).filename().string();
        std::string bytes;
        EXPECT_FALSE(FileHistory::readVersion(data, "Alice.xml", linkName, limits, bytes).done());
        if (!c.blocksKeeping) {
            EXPECT_TRUE(mentions(passedOver, "it is a link, which is not followed"));
        }
    }
}

TEST_F(HistoryFolder, APipeInAVersionsPlaceIsNeitherReadNorWaitedFor)
{
    fs::create_directories(pathOf(path(".history/Alice.xml")));
    const std::string pipe = ".history/Alice.xml/20000101T000000.000Z-0001.xml";
    ASSERT_EQ(::mkfifo(path(pipe).c_str(), 0600), 0);
    put("Alice.xml", "v0");
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v1"), Kind::Done));
    EXPECT_EQ(contentsOf("Alice.xml"), std::vector<std::string>{"v0"});
    EXPECT_TRUE(mentions(m_passedOver, "neither a file nor a folder"));
    std::string bytes;
    EXPECT_TRUE(is(
        FileHistory::readVersion(path(), "Alice.xml", "20000101T000000.000Z-0001.xml", {}, bytes),
        Kind::Refused));
}

TEST_F(HistoryFolder, AVersionLeavesSetIdAndStickyBitsBehind)
{
    put("Alice.xml", "v0");
    ASSERT_EQ(::chmod(path("Alice.xml").c_str(), 06755), 0);
    ASSERT_TRUE(is(replaceKeeping("Alice.xml", "v1"), Kind::Done));
    const std::vector<FileHistory::Version> versions = versionsOf("Alice.xml");
    ASSERT_EQ(versions.size(), 1u);
    struct stat status = {};
    ASSERT_EQ(::lstat(path(".history/Alice.xml/" + versions[0].name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_TRUE(mentions(m_notes, "set-id or sticky"));
    EXPECT_EQ(contentsOf("Alice.xml"), std::vector<std::string>{"v0"});
}

#endif

#ifdef __linux__

// A history on another file system than the data folder: no link reaches it, so a version is a
// copy; and a history that cannot be written at all, which never stops the save.
TEST_F(HistoryFolder, WithoutLinksAVersionIsACopyAndWithoutRoomTheSaveGoesOnAlone)
{
    struct Case
    {
        const char* label;
        const char* options; // of the tmpfs mounted on .history
        bool kept;
    };
    const Case cases[] = {
        {"AnotherFileSystem", "size=64k", true},
        {"AReadOnlyFileSystem", "size=64k", false},
        {"AFullFileSystem", "size=4k", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::create_directories(pathOf(path(".history")));
        const std::string history = path(".history");
        if (::mount("tmpfs", history.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, c.options) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs (" << std::strerror(errno)
                         << "); another file system under the data folder needs root";
        const bool readOnly = std::string(c.label) == "AReadOnlyFileSystem";
        if (readOnly) {
            ASSERT_EQ(::mount(nullptr, history.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
                      0);
        }
        // Larger than the full file system's one page.
        const std::string old = "v0" + std::string(c.kept ? 0 : 8192, ' ');
        put("Alice.xml", old);
        fs::last_write_time(pathOf(path("Alice.xml")),
                            fs::file_time_type::clock::now() - std::chrono::hours(5));
        std::uint64_t written = 0;
        ASSERT_TRUE(is(FileSystem::writeTime(path("Alice.xml"), written), Kind::Done));

        const Outcome saved = replaceKeeping("Alice.xml", "v1");
        const auto problems = m_problems;
        const auto notes = m_notes;
        std::vector<std::string> contents;
        std::vector<FileHistory::Version> versions;
        std::set<std::string> entries;
        if (c.kept) {
            contents = contentsOf("Alice.xml");
            versions = versionsOf("Alice.xml");
        }
        entries = names(".history/Alice.xml");
        ::umount2(history.c_str(), MNT_DETACH);
        fs::remove_all(pathOf(history));

        EXPECT_TRUE(is(saved, Kind::Done));
        EXPECT_EQ(contentOf("Alice.xml"), "v1");
        if (c.kept) {
            EXPECT_TRUE(problems.empty()) << problems.front();
            EXPECT_TRUE(mentions(notes, "copied, as no hard link could be made"));
            EXPECT_EQ(contents, std::vector<std::string>{"v0"});
            EXPECT_EQ(entries.size(), 1u) << "a temporary was left behind";
            // The copy keeps when the game wrote it.
            ASSERT_EQ(versions.size(), 1u);
            EXPECT_EQ(versions[0].writeTicks, written);
        } else {
            EXPECT_FALSE(problems.empty());
            for (const std::string& entry : entries)
                EXPECT_NE(entry.rfind(".qlmr-save-", 0), 0u) << "a temporary was left behind";
        }
    }
}

#endif

} // namespace
