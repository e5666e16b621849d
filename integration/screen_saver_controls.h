#pragma once

#include "integration/screen_saver.h"

/// The screen saver kept off and the system kept from idling while the game runs, and the
/// user's setting handed back on the way out.
class ScreenSaverControls
{
public:
    /// The period of the keep-awake tick, and the delay before its first one.
    static constexpr int KeepAwakeIntervalMs = 10000;

    explicit ScreenSaverControls(ScreenSaver& saver) : m_saver(saver) {}

    /// First thing at start: note the user's setting and switch an enabled saver off.
    void disableAtStart();
    /// Puts the user's screen saver back if it was on at start. Harmless to call again.
    void restoreUserSetting();
    /// While the game is in front, the system's idle timer starts again; otherwise nothing
    /// happens.
    void keepAwakeTick(bool gameHasFocus);
    /// The game came to the front or left it: the idle inhibition is held only meanwhile.
    void gameFocusChanged(bool gameHasFocus);

    /// The screen saver was enabled when the game started.
    bool wasActiveAtStart() const { return m_wasActive; }

private:
    ScreenSaver& m_saver;
    bool m_wasActive = false;
};
