#pragma once

#include "bridge/command_channel.h"
#include "bridge/game_storage.h"
#include "bridge/host_actions.h"
#include "integration/focus_controls.h"
#include "integration/focus_host.h"
#include "integration/right_click.h"
#include "integration/screen_saver.h"
#include "integration/screen_saver_controls.h"
#include "presentation/display_modes.h"
#include "presentation/host_window.h"
#include "presentation/mod_change_res.h"
#include "presentation/presentation.h"
#include "presentation/presentation_state.h"
#include "shell/data_folder.h"
#include "shell/host_lifecycle.h"
#include "shell/instance_check.h"
#include "shell/session_host.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

/// One running game: the command channel and the storage behind it, the presentation and the
/// display mode, the focus rules, the player's input filter, the screen saver, and the order in
/// which the game starts and ends. It answers the movie itself. The window around it hands in
/// what happens to it (a resize, an activation, the closing) and carries out the window's
/// operations; nothing of the game's rules lives there. Standard library only, so that a whole
/// session runs wherever its backends do.
class GameSession : private LifecycleShell, private FocusHost, private HostActions
{
public:
    /// What the session runs over; each outlives it.
    struct Parts
    {
        SessionHost& host;
        HostWindow& window;
        DisplayModes& display;
        ScreenSaver& screenSaver;
        InstanceCheck& instance;
        DataFolder& dataFolder;
        GameStorage& storage;
    };

    /// applicationFolder holds the movie.
    GameSession(Parts parts, GameIdentity game, std::string applicationFolder);
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// Traces the channel's traffic (see GameCommandChannel::setTrace); set before start().
    void setTrace(std::function<std::int64_t()> clock,
                  std::function<void(const std::string& line)> write);

    /// The start: screen saver, display check, settings, instance test, data folder, movie,
    /// the first presentation, the input filter. Anything but Running means the program ends
    /// without showing the window (a portrait display, after its message; another game).
    [[nodiscard]] HostLifecycle::LoadResult start();

    /// The window's size or state changed: back in the normal state after a minimize out of
    /// fullscreen, fullscreen is taken up again; the player is placed again.
    void windowResized();
    /// The application became the active one, or stopped being it.
    void applicationActivated(bool active);
    /// The idle-prevention timer ticked (every ScreenSaverControls::DisableSleepIntervalMs).
    void disableSleepTick();
    /// A close request, from whoever: the display and the screen saver handed back, the focus
    /// rules let go. Never refuses.
    void closing();
    /// The player cannot go on: the focus rules let go and the user's screen saver is back, so
    /// that a message about it can be shown before the program ends.
    void playerFailed();

    /// The filter the player's input window goes through.
    RightClickModule2& inputFilter() { return m_inputFilter; }
    /// True while the fullscreen presentation is in force.
    bool fullScreen() const override { return m_state.fullScreen; }

private:
    // The start and the end.
    bool previousInstanceRunning() override;
    void setCaption(const std::string& caption) override;
    std::string dataFolderPath(const std::string& gameTitle) override;
    int systemCaptionHeight() override;
    bool makeSureDirectoryPathExists(const std::string& path) override;
    void useSaveFolder(const std::string& path) override;
    std::string applicationFolder() override;
    void setMovie(const std::string& path) override;
    void setAllowFullScreen(const std::string& value) override;
    PlayerWindows& playerWindows() override;
    void warn(const std::string& text) override;
    void endAtOnce(int status) override;

    // The focus rules and the input filter.
    WindowState windowState() const override;
    void setWindowState(WindowState state) override;
    bool GoFullScreen() override;
    void GoWindowMode(bool isExitting) override;
    void ToggleFullScreen() override;
    bool goingFullScreen() const override;
    void FlashCallFunction(const std::string& fnName, const std::string& fnArg) override;

    // The commands whose work lives here rather than in the channel.
    void quit() override;
    void gameFullscreen(const std::string& argument) override;
    void showSurvey() override;

    void note(const std::string& line);

    Parts m_parts;
    std::string m_applicationFolder;
    PresentationState m_state;
    ScreenSaverControls m_screenSaver;
    modChangeRes m_resolution;
    Presentation m_presentation;
    FocusControls m_focus;
    RightClickModule2 m_inputFilter;
    HostLifecycle m_lifecycle;
    std::string m_saveFolder;
    /// Made with the player, when the movie is assigned: before that nobody hears a call.
    std::unique_ptr<GameCommandChannel> m_channel;
    std::function<std::int64_t()> m_traceClock;
    std::function<void(const std::string& line)> m_traceWrite;
};
