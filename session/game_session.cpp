#include "session/game_session.h"

#include "bridge/player_control.h"
#include "game/game_identity.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

GameSession::GameSession(SessionHost& host, Backends backends, std::string applicationFolder)
    : m_host(host), m_applicationFolder(std::move(applicationFolder)),
      m_storage(backends.storage,
                [this](SaveKind kind, const SaveOutcome& outcome) { saveHeard(kind, outcome); }),
      m_channel(m_storage,
                [this](const std::string& line) {
                    m_host.log(SessionHost::Severity::Warning, "channel", line);
                }),
      m_screenSaver(backends.screenSaver), m_modes(backends.display, host.window()),
      m_presentation(host.window(), m_modes, m_channel.movie()),
      m_focus(m_presentation, host.window(), m_channel.movie()),
      m_inputRules(m_presentation, m_focus), m_clock(steadyMilliseconds)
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
    const std::string title(Game::Title);
    m_host.setCaption(title);

    // A second game ends here: no window, no data folder, no movie. It leaves the screen saver
    // as the running game keeps it.
    if (m_host.anotherGameRuns()) {
        m_screenSaver.restoreUserSetting();
        return StartResult::AnotherInstance;
    }

    // Every command of the game finds these set: they come before the movie.
    m_presentation.setFullScreen(true);
    const std::string saveFolder = m_host.dataFolderFor(title);
    m_presentation.setTitleBarAllowance(Game::titleBarAllowance(m_host.titleBarHeight()));
    // A folder that cannot be made shows later, as saves that fail with their reason.
    if (!m_host.makeFolder(saveFolder))
        warn("the data folder " + saveFolder + " could not be made");
    m_host.logInto(saveFolder);
    m_channel.setSaveFolder(saveFolder);

    loadMovie();

    // The movie's first command comes once the start has returned: the game starts fullscreen,
    // which sizes and places the window and the player.
    m_presentation.goFullScreen();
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
    m_player = &player;
    m_channel.connectPlayer(player);
    player.setCommandHandler([this](const std::string& command, const std::string& args) {
        commandReceived(command, args);
    });
    player.setStopHandler([this](const std::string& why) { movieStopped(why); });
    player.loadMovie(m_applicationFolder + '/' + std::string(Game::MovieFile));
    player.setAllowFullScreen(false);
}

void GameSession::movieStopped(const std::string& why)
{
    if (m_ending) {
        note(why + "; the game is ending, so the movie is not started again");
        return;
    }
    // A player that breaks again and again (out of memory, a movie that meets the same fault
    // each time) is not started again forever.
    const std::int64_t now = m_clock();
    m_stops.push_back(now);
    while (now - m_stops.front() > RestartWindowMs)
        m_stops.pop_front();
    if (m_stops.size() > MaxRestarts) {
        warn("the player broke " + std::to_string(m_stops.size()) +
             " times within a minute (last: " + why + ")");
        m_ending = true;
        m_host.endWithMessage("The game had to stop: its player kept ending unexpectedly.\n"
                              "Your saved games are safe. Please start the game again.");
        return;
    }
    warn(why + "; starting the movie again");
    m_player->restartMovie();
    // The new movie hears where it is, as the first one did: the presentation in force and
    // whether the game is in front. What the stopped movie had not received yet answered its
    // own requests and went with it; the saves are on disk for the new one to ask for.
    m_presentation.tellMovie();
    m_focus.tellMovie();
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
    m_focus.restoreFullScreenIfDue();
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
    m_ending = true;
    m_presentation.handBackDisplay();
    m_screenSaver.restoreUserSetting();
    m_focus.stop();
}

void GameSession::playerFailed()
{
    m_ending = true;
    // The game is over: hiding the window is no focus change for it.
    m_focus.stop();
    m_screenSaver.restoreUserSetting();
}

void GameSession::saveHeard(SaveKind kind, const SaveOutcome& outcome)
{
    // Every failure gets its line, shown or not: the log folds the repeats.
    if (outcome.failed())
        m_host.log(SessionHost::Severity::Warning, "saves", SaveNotice::textFor(kind, outcome));
    if (m_saveNotice.heard(kind, outcome))
        showSaveNotice();
}

void GameSession::dismissSaveNotice()
{
    if (m_saveNotice.dismissed())
        showSaveNotice();
}

void GameSession::showSaveNotice()
{
    const std::string text = m_saveNotice.text();
    if (text.empty())
        m_host.hideSaveNotice();
    else
        m_host.showSaveNotice(text);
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
