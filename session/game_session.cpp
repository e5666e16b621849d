#include "session/game_session.h"

#include "bridge/player_control.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

GameSession::GameSession(SessionHost& host, Backends backends, GameIdentity game,
                         std::string applicationFolder)
    : m_host(host), m_backends(backends), m_game(std::move(game)),
      m_applicationFolder(std::move(applicationFolder)),
      m_channel(backends.storage,
                [this](const std::string& line) {
                    m_host.log(SessionHost::Severity::Warning, "channel", line);
                }),
      m_screenSaver(backends.screenSaver), m_modes(backends.display, host),
      m_presentation(host, m_modes, m_channel, [this](const std::string& line) { warn(line); }),
      m_focus(m_presentation, host, m_channel), m_inputRules(m_presentation, m_focus)
{}

void GameSession::setTrace(std::function<std::int64_t()> clock,
                           std::function<void(const std::string& line)> write)
{
    m_channel.setTrace(std::move(clock), std::move(write));
}

GameSession::StartResult GameSession::start()
{
    // The screen saver first: off while the game runs, when the user had it on.
    m_screenSaver.disableAtStart();

    // A portrait display ends the game before any size is set or any window laid out. The
    // user's screen saver goes back on the way out.
    if (!m_modes.checkLandscape()) {
        m_screenSaver.restoreUserSetting();
        return StartResult::PortraitDisplay;
    }

    // From here on the game may hear of focus changes.
    m_focus.start();
    m_presentation.setGame(m_game.width, m_game.height, m_game.title);
    m_host.setCaption(m_game.title);

    // A second game ends here: no window, no data folder, no movie. It leaves the screen saver
    // as the running game keeps it.
    if (m_host.anotherGameRuns()) {
        m_screenSaver.restoreUserSetting();
        return StartResult::AnotherInstance;
    }

    // Every command of the game finds these set: they come before the movie.
    m_presentation.setFullScreen(true);
    const std::string saveFolder = m_host.dataFolderFor(m_game.title);
    m_presentation.setTitleBarAllowance(m_host.titleBarHeight() + 7);
    // A folder that cannot be made shows later, as saves that fail with their reason.
    if (!m_host.makeFolder(saveFolder))
        warn("the data folder " + saveFolder + " could not be made");
    m_host.logInto(saveFolder);
    m_channel.setSaveFolder(saveFolder);
    m_host.setOuterWidth(m_game.width);
    m_host.setOuterHeight(m_game.height);

    loadMovie();

    m_host.setOuterWidth(m_game.width);
    m_host.setOuterHeight(m_game.height);
    // Only a "game_fullscrn" handled since the movie was assigned can have changed this.
    if (m_presentation.fullScreen())
        m_presentation.goFullScreen();
    else
        m_presentation.goWindowed();
    m_host.setOuterWidth(m_game.width);
    m_host.setOuterHeight(m_presentation.windowedOuterHeight());
    m_host.move(0, 0);
    m_presentation.placePlayer();
    m_inputRules.install(m_host.playerWindows());

    // The idle inhibition follows the focus from here: a start that ends early (another game
    // runs) asks the session bus for nothing.
    m_focus.setFocusObserver([this](bool hasFocus) { m_screenSaver.gameFocusChanged(hasFocus); });
    m_screenSaver.gameFocusChanged(m_focus.hasFocus());
    return StartResult::Running;
}

void GameSession::loadMovie()
{
    PlayerControl& player = m_host.player();
    m_channel.connectPlayer(player);
    player.setCommandHandler([this](const std::string& command, const std::string& args) {
        commandReceived(command, args);
    });
    player.loadMovie(m_applicationFolder + "/QLMR.swf");
    player.setAllowFullScreen("False");
}

void GameSession::commandReceived(const std::string& command, const std::string& args)
{
    if (const std::optional<SessionRequest> request = m_channel.handle(command, args))
        carryOut(*request);
}

void GameSession::carryOut(SessionRequest request)
{
    switch (request) {
    case SessionRequest::Quit:
        note("the game asked to quit");
        m_presentation.handBackDisplay();
        m_screenSaver.restoreUserSetting();
        m_host.endAtOnce(0);
        return;
    case SessionRequest::FullScreen:
        // The presentation already in force is not taken up again.
        if (!m_presentation.fullScreen())
            m_presentation.goFullScreen();
        return;
    case SessionRequest::Windowed:
        if (m_presentation.fullScreen())
            m_presentation.goWindowed();
        return;
    case SessionRequest::ShowSurvey:
        // The display stays as it is.
        note("the game ended with the survey");
        m_screenSaver.restoreUserSetting();
        m_host.endAtOnce(0);
        return;
    }
}

void GameSession::windowChanged()
{
    if (!m_focus.restoreFullScreenIfDue()) {
        warn("fullscreen could not be taken up again");
        return;
    }
    m_presentation.placePlayer();
}

void GameSession::applicationActivated(bool active)
{
    m_focus.applicationActivated(active);
}

void GameSession::keepAwakeTick()
{
    m_screenSaver.keepAwakeTick(m_focus.hasFocus());
}

void GameSession::closeRequested()
{
    m_presentation.handBackDisplay();
    m_screenSaver.restoreUserSetting();
    m_focus.stop();
}

void GameSession::playerFailed()
{
    // The game is over: hiding the window is no focus change for it.
    m_focus.stop();
    m_screenSaver.restoreUserSetting();
}

void GameSession::warn(const std::string& line)
{
    m_host.log(SessionHost::Severity::Warning, "session", line);
}

void GameSession::note(const std::string& line)
{
    m_host.log(SessionHost::Severity::Note, "session", line);
}

void endProcessAtOnce(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
