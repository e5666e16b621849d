// The screen saver's switch and the idle inhibition through the real Win32 backend.

#include "integration/screen_saver_controls.h"
#include "integration/screen_saver_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

/// Puts the session's setting back however a test ends.
class SaverSettingKept : public ::testing::Test
{
protected:
    void SetUp() override { m_original = m_saver.isActive(); }
    void TearDown() override { m_saver.setActive(m_original); }

    ScreenSaverWin32 m_saver;
    bool m_original = false;
};

TEST_F(SaverSettingKept, ReadSwitchedAndPutBack)
{
    for (const bool start : {true, false}) {
        SCOPED_TRACE(start ? "enabled at start" : "disabled at start");
        ASSERT_TRUE(m_saver.setActive(start));
        ASSERT_EQ(m_saver.isActive(), start);
        ASSERT_TRUE(m_saver.setActive(!start));
        EXPECT_EQ(m_saver.isActive(), !start);
        ASSERT_TRUE(m_saver.setActive(start));
        EXPECT_EQ(m_saver.isActive(), start);
    }
}

TEST_F(SaverSettingKept, TheGameTurnsAnEnabledSaverOffAndHandsItBack)
{
    struct Case
    {
        const char* label;
        bool enabledAtStart;
    };
    for (const Case c : {Case{"enabled", true}, Case{"disabled", false}}) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(m_saver.setActive(c.enabledAtStart));
        ScreenSaverControls controls(m_saver);
        controls.disableAtStart();
        EXPECT_EQ(controls.wasActiveAtStart(), c.enabledAtStart);
        EXPECT_FALSE(m_saver.isActive()) << "the saver is off while the game runs";
        controls.restoreUserSetting();
        EXPECT_EQ(m_saver.isActive(), c.enabledAtStart);
        // A second way out changes nothing further.
        controls.restoreUserSetting();
        EXPECT_EQ(m_saver.isActive(), c.enabledAtStart);
    }
}

/// The thread's execution state as the system keeps it, read by setting it to itself.
EXECUTION_STATE executionState()
{
    const EXECUTION_STATE state = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(state);
    return state;
}

TEST(ScreenSaverWin32Inhibition, HeldWhileTakenAndGoneWhenReleasedOrDestroyed)
{
    const EXECUTION_STATE held = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
    {
        ScreenSaverWin32 saver;
        saver.takeInhibition();
        EXPECT_EQ(executionState() & held, held);
        saver.takeInhibition();
        saver.releaseInhibition();
        EXPECT_EQ(executionState() & held, ES_CONTINUOUS) << "one release undoes any takes";
        saver.takeInhibition();
    }
    EXPECT_EQ(executionState() & held, ES_CONTINUOUS) << "the backend's end releases it";
}

TEST(ScreenSaverWin32Inhibition, AResetOfTheIdleTimerHoldsNothing)
{
    ScreenSaverWin32 saver;
    saver.resetIdleTimer();
    EXPECT_EQ(executionState() & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), 0u)
        << "a reset is one tick, not a lasting request";
}

} // namespace
