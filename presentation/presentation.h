#pragma once

#include "presentation/host_window.h"
#include "presentation/message_box.h"
#include "presentation/mod_change_res.h"
#include "presentation/presentation_state.h"

#include <functional>
#include <string>

/// Calls one function of the movie with one string argument; false when the call failed.
using CallMovie = std::function<bool(const std::string& fnName, const std::string& fnArg)>;

/// The main window's two presentations, fullscreen at the game's resolution and windowed with a
/// title bar, and the switches between them. Each operation returns false when a step failed
/// and the rest of it was abandoned (the main window decides what becomes of that), true when
/// it ran to its end.
class Presentation
{
public:
    Presentation(PresentationState& state, modChangeRes& resolution, HostWindow& window,
                 CallMovie callMovie, ShowMessage showMessage);

    /// Game resolution, no title bar, the window at 0,0 in the fullscreen state, the player
    /// placed, the game told "true". The first refusal from the geometry on is lived with (the
    /// rest of the geometry skipped, the player and the notice done again); a second is not.
    bool GoFullScreen();
    /// Leaving fullscreen hands the display back first; on a desktop too small for windowed
    /// play the game stays fullscreen, with a message unless the host is on its way out. With
    /// isExitting only the display is handed back.
    bool GoWindowMode(bool isExitting);
    /// The game's "game_fullscrn" command: "true" or "false" for the presentation it wants;
    /// the one already in force, or any other argument, is ignored.
    bool gameFullscreen(const std::string& argument);
    /// Ctrl+Enter: the other presentation.
    bool ToggleFullScreen();
    /// Puts the title bar on or takes it off, no other style bit changing, and redraws the
    /// frame in place.
    static void Form_RemoveTitleBar(HostWindow& f, bool ShowTitle);
    /// The player over the game area at the top-left corner of the client area.
    bool SizePlayerToGame();
    /// True while GoFullScreen runs; any other road back to fullscreen waits it out too.
    bool goingFullScreen() const { return m_goingFullScreen; }

private:
    bool fullScreenSteps();
    bool outerSizeSteps();

    PresentationState& m_state;
    modChangeRes& m_resolution;
    HostWindow& m_window;
    CallMovie m_callMovie;
    ShowMessage m_showMessage;
    bool m_goingFullScreen = false;
};
