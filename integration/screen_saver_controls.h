#pragma once

#include "integration/screen_saver.h"

#include <cstdint>
#include <string>

/// The screen saver kept off and the system kept from idling while the game runs, and the
/// user's setting handed back on the way out.
class ScreenSaverControls
{
public:
    /// The period of the idle prevention, and the delay before its first tick.
    static constexpr int DisableSleepIntervalMs = 10000;

    explicit ScreenSaverControls(ScreenSaver& saver) : m_saver(saver) {}

    /// Whether the user's screen saver is enabled; a failing query reads as disabled.
    bool GetScreenSaverActive();
    /// 0 disables the screen saver, anything else enables it as the user had it.
    bool SetScreenSaverActive(std::int16_t flag);
    /// First thing at start: note the user's setting and switch an enabled saver off.
    void disableAtStart();
    /// Puts the user's screen saver back if it was on at start; opens nothing and always
    /// answers false. Harmless to call again.
    bool OpenBrowser(const std::string& URL);
    /// The idle-prevention tick: while the game is in front, the system's idle timer starts
    /// again; otherwise nothing happens.
    void tmrDisableSleep_Timer(bool AppHasFocus);
    /// The game came to the front or left it: the idle inhibition is held only meanwhile.
    void appFocusChanged(bool AppHasFocus);

    /// The screen saver was enabled when the host started.
    bool ScreenSaverWasActive = false;

private:
    ScreenSaver& m_saver;
};
