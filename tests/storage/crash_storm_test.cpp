// A process killed at a random moment while it saves one profile after another must leave
// every profile holding one complete version: never empty, cut off or mixed; and its history
// within its bounds, each kept version a complete one.

#include "storage/profile_store.h"
#include "storage/save_history.h"
#include "tests/storage/level_version.h"
#include "tests/storage/temp_folder.h"

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kProfiles = 4;
constexpr int kKills = 30;

/// Starts the save storm and waits until every profile has been saved by it once.
pid_t startStorm(const QString& folder, quint64 firstSequence)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string helper = QLMR_SAVE_STORM;
    const std::string folderArgument = QFile::encodeName(folder).toStdString();
    const std::string profiles = std::to_string(kProfiles);
    const std::string first = std::to_string(firstSequence);
    char* const argv[] = {
        const_cast<char*>(helper.c_str()), const_cast<char*>(folderArgument.c_str()),
        const_cast<char*>(profiles.c_str()), const_cast<char*>(first.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char ready = 0;
    const bool started = spawned == 0 && ::read(fds[0], &ready, 1) == 1;
    ::close(fds[0]);
    if (spawned == 0 && !started) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return started ? pid : -1;
}

/// The profile's history after a kill: within its bounds at every moment, each version one
/// complete save, newest first in the order they were saved, none newer than the profile, and
/// nothing left of a version cut off.
void expectWholeHistory(const TempFolder& folder, const SaveHistory& history,
                        const QString& fileName, quint64 current)
{
    const std::optional<SaveHistory::SavedFile> file = history.savedFile(fileName);
    ASSERT_TRUE(file);
    ASSERT_LE(file->versions.size(), SaveHistory::MaxVersions) << fileName.toStdString();
    qint64 bytes = 0;
    quint64 newer = current;
    for (const SaveHistory::Version& version : file->versions) {
        bytes += version.size;
        const std::optional<QString> text = history.readVersion(fileName, version.name);
        ASSERT_TRUE(text) << version.name.toStdString();
        const std::optional<quint64> sequence = LevelVersion::check(*text);
        ASSERT_TRUE(sequence) << fileName.toStdString() << " keeps " << version.name.toStdString()
                              << ", which is no complete version";
        // Equal when the host died between keeping the version and replacing the file.
        EXPECT_LE(*sequence, newer) << version.name.toStdString();
        newer = *sequence;
    }
    EXPECT_TRUE(file->versions.size() <= 1 || bytes <= SaveHistory::MaxBytes) << bytes;
    EXPECT_EQ(qsizetype(folder.entries(".history/" + fileName).size()), file->versions.size())
        << "something else was left in the history";
}

TEST(CrashStormTest, EveryProfileHoldsOneCompleteVersionAfterEachKill)
{
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    ProfileStore store(folder.path());
    const SaveHistory history(folder.path());
    std::vector<quint64> last(kProfiles);
    for (int p = 0; p < kProfiles; ++p)
        ASSERT_TRUE(store.SaveLevelData(QStringLiteral("p%1").arg(p), LevelVersion::make(last[p])));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "random seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20'000);
    int versionsSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t pid = startStorm(folder.path(), quint64(kill + 1) * 1'000'000'000u);
        ASSERT_GT(pid, 0) << "the save storm did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the storm ended by itself: a save failed";

        for (int p = 0; p < kProfiles; ++p) {
            const QString stored = store.LoadLevelData(QStringLiteral("p%1").arg(p));
            const std::optional<quint64> sequence = LevelVersion::check(stored);
            ASSERT_TRUE(sequence) << "after kill " << kill << " profile p" << p << " holds "
                                  << stored.size() << " characters that are no complete version";
            // Every save is durable once it returned, so a profile never goes back in time.
            EXPECT_GE(*sequence, last[p]) << "profile p" << p << " after kill " << kill;
            versionsSeen += *sequence != last[p];
            last[p] = *sequence;
            expectWholeHistory(folder, history, QStringLiteral("p%1.xml").arg(p), *sequence);
        }
    }
    EXPECT_GE(versionsSeen, kKills) << "the kills did not land in the middle of saves";
    // How far the storms got depends on the machine's load: more saves after them, so that
    // every history has had more versions than it keeps, whatever the kills left.
    for (int p = 0; p < kProfiles; ++p) {
        for (int save = 0; save <= SaveHistory::MaxVersions; ++save)
            ASSERT_TRUE(
                store.SaveLevelData(QStringLiteral("p%1").arg(p), LevelVersion::make(++last[p])));
        expectWholeHistory(folder, history, QStringLiteral("p%1.xml").arg(p), last[p]);
    }
    for (int p = 0; p < kProfiles; ++p) {
        const std::optional<SaveHistory::SavedFile> file =
            history.savedFile(QStringLiteral("p%1.xml").arg(p));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->versions.size(), SaveHistory::MaxVersions) << "profile p" << p;
    }
    QStringList players = store.GetPlayerList().split(u',');
    players.sort();
    EXPECT_EQ(players, (QStringList{"P0", "P1", "P2", "P3"}));
}

} // namespace
