// A start finds the instance lock held. A game that holds it answers, and the start gives way;
// a lock held only for a moment (the saves window looks whether a game runs by taking it) does
// not keep the game from starting.
#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString lockIn(const QString& folder)
{
    return folder + QStringLiteral("/instance.lock");
}

/// Lets the lock the holder took go 300 ms from now, well inside a start's wait for an answer.
std::thread releaseSoon(SingleInstance& holder)
{
    return std::thread([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.release();
    });
}

TEST(SingleInstance, ALockHeldForAMomentDoesNotKeepTheGameFromStarting)
{
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/instance");
    SingleInstance probe(folder);
    ASSERT_TRUE(probe.holdWhileNoGameRuns());

    // The holder lets go while the start waits for an answer that never comes: the launcher's
    // look, then the game's own check.
    std::thread letGo = releaseSoon(probe);
    SingleInstance launcher(folder);
    const bool launcherGaveWay = launcher.askRunningGameToRaise();
    letGo.join();
    EXPECT_FALSE(launcherGaveWay);

    ASSERT_TRUE(probe.holdWhileNoGameRuns());
    std::thread letGoAgain = releaseSoon(probe);
    SingleInstance game(folder);
    const bool gaveWay = game.previousInstanceRunning();
    letGoAgain.join();
    EXPECT_FALSE(gaveWay);

    // The game now holds the lock: the next start finds it, and the game answers.
    QLockFile other(lockIn(folder));
    EXPECT_FALSE(other.tryLock(0));
}

TEST(SingleInstance, ALockStillHeldWithoutAnAnswerMakesTheStartGiveWay)
{
    // A game that hangs answers nothing and keeps its lock: the start gives way, as before.
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/instance");
    SingleInstance hung(folder);
    ASSERT_TRUE(hung.holdWhileNoGameRuns());
    SingleInstance launcher(folder);
    EXPECT_TRUE(launcher.askRunningGameToRaise());
    SingleInstance game(folder);
    EXPECT_TRUE(game.previousInstanceRunning());
    // ... and took nothing from it.
    QLockFile other(lockIn(folder));
    EXPECT_FALSE(other.tryLock(0));
    hung.release();
    EXPECT_TRUE(other.tryLock(0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
