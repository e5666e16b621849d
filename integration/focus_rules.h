#pragma once

#include "bridge/movie_calls.h"
#include "presentation/game_window.h"
#include "presentation/presentation.h"

#include <functional>

/// The application's activation as the game hears of it (MovieCalls::tellFocus), and in
/// fullscreen the display handed back and the window minimized while another application is in
/// front, fullscreen taken up again on the way back. One instance, for the one main window.
class FocusRules
{
public:
    /// Hears whether the game has the focus each time the rules set it, after they have run.
    using FocusObserver = std::function<void(bool hasFocus)>;

    FocusRules(Presentation& presentation, GameWindow& window, MovieCalls& movie)
        : m_presentation(presentation), m_window(window), m_movie(movie)
    {}

    /// From here on activation changes are handled; the application counts as active.
    void start();
    /// Activation changes are ignored from here on; the state stays as it is.
    void stop();
    /// The application became the active one, or stopped being it.
    void applicationActivated(bool active);
    /// The application stopped being the one in front (a deactivation, or the Super key at the
    /// player): the flag, the notice to the game, and out of fullscreen into a minimized window.
    void lostFocus();

    /// The one road back to fullscreen after a minimize out of it: when the window is in the
    /// normal state again, the application has the focus again and fullscreen is due, it is
    /// taken up.
    void restoreFullScreenIfDue();

    /// Tells the movie whether the game is in front, as the last activation did: for a movie
    /// that starts again and has heard nothing yet.
    void tellMovie();

    /// Told hasFocus() each time it is set; may be empty.
    void setFocusObserver(FocusObserver observer) { m_observer = std::move(observer); }

    /// The application is the active one; gates the idle prevention.
    bool hasFocus() const { return m_hasFocus; }
    /// The window was minimized out of fullscreen on a focus loss and has not taken it up again.
    bool fullScreenDue() const { return m_fullScreenDue; }

private:
    void gainedFocus();
    void setFocus(bool hasFocus);

    Presentation& m_presentation;
    GameWindow& m_window;
    MovieCalls& m_movie;
    FocusObserver m_observer;
    bool m_started = false;
    bool m_hasFocus = false;
    bool m_fullScreenDue = false;
};
