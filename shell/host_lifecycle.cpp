#include "shell/host_lifecycle.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

HostLifecycle::HostLifecycle(LifecycleShell& shell, GameIdentity game, Layers layers)
    : m_shell(shell), m_game(std::move(game)), m_layers(layers)
{}

HostLifecycle::LoadResult HostLifecycle::Form_Load()
{
    PresentationState& state = m_layers.state;
    HostWindow& window = m_layers.window;

    // The screen saver first: off while the game runs, when the user had it on.
    m_layers.screenSaver.disableAtStart();

    // A portrait display ends the game before any size is set or any window laid out. The
    // user's screen saver goes back on the way out.
    if (!m_layers.resolution.CheckPortraitMode()) {
        m_layers.screenSaver.OpenBrowser(m_game.surveyAddress);
        return LoadResult::PortraitDisplay;
    }

    m_surveyAddress = m_game.surveyAddress;
    // From here on the game may hear of focus changes.
    m_layers.focus.HookMainWindow();

    state.GameWidth = m_game.width;
    state.GameHeight = m_game.height;
    state.GameTitle = m_game.title;
    m_shell.setCaption(state.GameTitle);

    // A second game ends here: no window, no data folder, no movie. It leaves the screen saver
    // as the running game keeps it.
    if (m_shell.previousInstanceRunning()) {
        m_layers.screenSaver.OpenBrowser(m_surveyAddress);
        return LoadResult::AnotherInstance;
    }

    // Every command of the game finds these set: they come before the movie.
    state.fullScreen = true;
    m_saveFolder = m_shell.dataFolderPath(state.GameTitle);
    state.CaptionHeight = static_cast<std::int16_t>(m_shell.systemCaptionHeight() + 7);
    // A folder that cannot be made shows later, as saves that fail with their reason.
    if (!m_shell.makeSureDirectoryPathExists(m_saveFolder))
        m_shell.warn("the data folder " + m_saveFolder + " could not be made");
    m_shell.useSaveFolder(m_saveFolder);
    window.setOuterWidth(state.GameWidth);
    window.setOuterHeight(state.GameHeight);

    m_shell.setMovie(m_shell.applicationFolder() + "/QLMR.swf");
    m_shell.setAllowFullScreen("False");

    window.setOuterWidth(state.GameWidth);
    window.setOuterHeight(state.GameHeight);
    // Only a "game_fullscrn" handled since the movie was assigned can have changed this.
    if (state.fullScreen) {
        if (!m_layers.presentation.GoFullScreen())
            m_shell.warn("fullscreen play was abandoned: the window system refused a step");
    } else if (!m_layers.presentation.GoWindowMode(false)) {
        m_shell.warn("windowed play was abandoned: the window system refused a step");
    }
    window.setOuterWidth(state.GameWidth);
    window.setOuterHeight(static_cast<std::int16_t>(state.CaptionHeight + state.GameHeight));
    window.move(0, 0);
    m_layers.presentation.SizePlayerToGame();
    m_layers.rightClick.DisableRightClick(m_shell.playerWindows());
    return LoadResult::Running;
}

void HostLifecycle::Form_QueryUnload()
{
    if (!m_layers.presentation.GoWindowMode(true))
        m_shell.warn("the display could not be handed back on closing");
    m_layers.screenSaver.OpenBrowser(m_surveyAddress);
}

void HostLifecycle::Form_Unload()
{
    m_layers.focus.UnhookMainWindow();
    m_layers.screenSaver.OpenBrowser(m_surveyAddress);
}

void HostLifecycle::quit()
{
    if (!m_layers.presentation.GoWindowMode(true))
        m_shell.warn("the display could not be handed back on quitting");
    m_layers.screenSaver.OpenBrowser(m_surveyAddress);
    m_shell.endAtOnce(0);
}

void HostLifecycle::showSurvey()
{
    m_layers.screenSaver.OpenBrowser(m_surveyAddress);
    m_shell.endAtOnce(0);
}

void endProcessAtOnce(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
