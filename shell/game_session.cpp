#include "shell/game_session.h"

#include "bridge/player_control.h"

#include <utility>

GameSession::GameSession(Parts parts, GameIdentity game, std::string applicationFolder)
    : m_parts(parts), m_applicationFolder(std::move(applicationFolder)),
      m_screenSaver(parts.screenSaver),
      m_resolution(parts.display, m_state,
                   [this](const std::string& text, const std::string& caption) {
                       m_parts.host.showMessage(text, caption);
                   }),
      m_presentation(
          m_state, m_resolution, parts.window,
          [this](const std::string& fnName, const std::string& fnArg) {
              FlashCallFunction(fnName, fnArg);
              return true;
          },
          [this](const std::string& text, const std::string& caption) {
              m_parts.host.showMessage(text, caption);
          }),
      m_focus(*this), m_inputFilter(*this, m_focus),
      m_lifecycle(*this, std::move(game),
                  HostLifecycle::Layers{m_state, m_screenSaver, m_resolution, m_presentation,
                                        parts.window, m_focus, m_inputFilter})
{}

GameSession::~GameSession() = default;

void GameSession::setTrace(std::function<std::int64_t()> clock,
                           std::function<void(const std::string& line)> write)
{
    m_traceClock = std::move(clock);
    m_traceWrite = std::move(write);
}

HostLifecycle::LoadResult GameSession::start()
{
    const HostLifecycle::LoadResult result = m_lifecycle.Form_Load();
    if (result != HostLifecycle::LoadResult::Running)
        return result;
    // The session's idle inhibition follows the focus from here: a start that ends early
    // (another game runs) asks the session bus for nothing.
    m_focus.setFocusObserver(
        [this](bool appHasFocus) { m_screenSaver.appFocusChanged(appHasFocus); });
    m_screenSaver.appFocusChanged(m_focus.AppHasFocus);
    return result;
}

void GameSession::windowResized()
{
    if (!m_focus.RestoreFullscreenIfDue()) {
        warn("fullscreen could not be taken up again");
        return;
    }
    m_presentation.SizePlayerToGame();
}

void GameSession::applicationActivated(bool active)
{
    // The window system's own handling of the change follows the rules, and has no part here.
    m_focus.MainWindowProc(active ? FocusControls::MainWindowEvent::Activated
                                  : FocusControls::MainWindowEvent::Deactivated,
                           [] { return true; });
}

void GameSession::disableSleepTick()
{
    m_screenSaver.tmrDisableSleep_Timer(m_focus.AppHasFocus);
}

void GameSession::closing()
{
    m_lifecycle.Form_QueryUnload();
    m_lifecycle.Form_Unload();
}

void GameSession::playerFailed()
{
    // The game is over: hiding the window is no focus change for it.
    m_focus.UnhookMainWindow();
    m_screenSaver.OpenBrowser(m_lifecycle.SurveyAddress());
}

bool GameSession::previousInstanceRunning()
{
    return m_parts.instance.previousInstanceRunning();
}

void GameSession::setCaption(const std::string& caption)
{
    m_parts.host.setCaption(caption);
}

std::string GameSession::dataFolderPath(const std::string& gameTitle)
{
    return m_parts.dataFolder.pathFor(gameTitle);
}

int GameSession::systemCaptionHeight()
{
    return m_parts.host.systemCaptionHeight();
}

bool GameSession::makeSureDirectoryPathExists(const std::string& path)
{
    return m_parts.dataFolder.makeSureExists(path);
}

void GameSession::useSaveFolder(const std::string& path)
{
    m_parts.dataFolder.use(path);
    m_saveFolder = path;
    if (m_channel)
        m_channel->setSaveFolder(path);
}

std::string GameSession::applicationFolder()
{
    return m_applicationFolder;
}

void GameSession::setMovie(const std::string& path)
{
    PlayerControl& player = m_parts.host.player();
    if (!m_channel) {
        m_channel = std::make_unique<GameCommandChannel>(
            player, m_parts.storage, static_cast<HostActions&>(*this),
            [this](const std::string& line) {
                m_parts.host.log(SessionHost::Severity::Warning, "channel", line);
            });
        if (m_traceWrite)
            m_channel->setTrace(m_traceClock, m_traceWrite);
        if (!m_saveFolder.empty())
            m_channel->setSaveFolder(m_saveFolder);
        player.setFSCommandHandler([this](const std::string& command, const std::string& args) {
            m_channel->flashPlayer_FSCommand(command, args);
        });
    }
    player.Movie(path);
}

void GameSession::setAllowFullScreen(const std::string& value)
{
    m_parts.host.player().AllowFullScreen(value);
}

PlayerWindows& GameSession::playerWindows()
{
    return m_parts.host.playerWindows();
}

void GameSession::warn(const std::string& text)
{
    m_parts.host.log(SessionHost::Severity::Warning, "session", text);
}

void GameSession::note(const std::string& line)
{
    m_parts.host.log(SessionHost::Severity::Note, "session", line);
}

void GameSession::endAtOnce(int status)
{
    note("the game ends now with status " + std::to_string(status));
    m_parts.host.endAtOnce(status);
}

FocusHost::WindowState GameSession::windowState() const
{
    switch (m_parts.window.state()) {
    case HostWindow::State::Minimized:
        return WindowState::Minimized;
    case HostWindow::State::Maximized:
        return WindowState::Maximized;
    case HostWindow::State::Normal:
        break;
    }
    return WindowState::Normal;
}

void GameSession::setWindowState(WindowState state)
{
    switch (state) {
    case WindowState::Minimized:
        m_parts.window.setState(HostWindow::State::Minimized);
        break;
    case WindowState::Maximized:
        m_parts.window.setState(HostWindow::State::Maximized);
        break;
    case WindowState::Normal:
        m_parts.window.setState(HostWindow::State::Normal);
        break;
    }
}

bool GameSession::GoFullScreen()
{
    if (m_presentation.GoFullScreen())
        return true;
    warn("fullscreen play was abandoned: the window system refused a step");
    return false;
}

void GameSession::GoWindowMode(bool isExitting)
{
    if (!m_presentation.GoWindowMode(isExitting))
        warn("windowed play was abandoned: the window system refused a step");
}

void GameSession::ToggleFullScreen()
{
    if (!m_presentation.ToggleFullScreen())
        warn("the switch of presentation was abandoned");
}

bool GameSession::goingFullScreen() const
{
    return m_presentation.goingFullScreen();
}

void GameSession::FlashCallFunction(const std::string& fnName, const std::string& fnArg)
{
    // Before the movie is assigned there is nobody to hear it.
    if (m_channel)
        m_channel->FlashCallFunction(fnName, fnArg);
}

void GameSession::quit()
{
    note("the game asked to quit");
    m_lifecycle.quit();
}

void GameSession::gameFullscreen(const std::string& argument)
{
    if (!m_presentation.gameFullscreen(argument))
        warn("the presentation asked for by game_fullscrn " + argument +
             " was abandoned: the window system refused a step");
}

void GameSession::showSurvey()
{
    note("the game ended with the survey");
    m_lifecycle.showSurvey();
}
