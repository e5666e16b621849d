// A start finds the instance lock held. A game that holds it answers, and the start gives way;
// a lock held only for a moment (the saves window holds it while it brings a save back) does not
// keep the game from starting. Whether a game runs can be asked without touching the lock.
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

TEST(SingleInstance, WhetherAGameRunsIsAskedWithoutTouchingTheLockOrRaisingTheGame)
{
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/instance");
    SingleInstance look(folder);
    EXPECT_FALSE(look.gameRuns());
    // A lock held by something that is no game (a save being brought back) is no game.
    SingleInstance restoring(folder);
    ASSERT_TRUE(restoring.holdWhileNoGameRuns());
    EXPECT_FALSE(look.gameRuns());
    restoring.release();

    SingleInstance game(folder);
    int raised = 0;
    QObject::connect(&game, &SingleInstance::raiseRequested, [&] { ++raised; });
    ASSERT_FALSE(game.previousInstanceRunning());
    EXPECT_TRUE(look.gameRuns());
    EXPECT_TRUE(look.gameRuns());
    // The game heard nothing it would act on, and the lock is still its own.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(raised, 0);
    QLockFile other(lockIn(folder));
    EXPECT_FALSE(other.tryLock(0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
