#pragma once

#include "integration/focus_controls.h"
#include "integration/player_windows.h"
#include "integration/right_click.h"
#include "integration/screen_saver_controls.h"
#include "presentation/host_window.h"
#include "presentation/mod_change_res.h"
#include "presentation/presentation.h"
#include "presentation/presentation_state.h"

#include <cstdint>
#include <string>

/// What the start and the end of the game ask of the program around them that no other layer
/// provides: the instance test, the window's caption, the data folder, the player, the end.
class LifecycleShell
{
public:
    virtual ~LifecycleShell() = default;

    /// True when another game of this user already runs; it has been asked to come to the
    /// front. False makes this game the one that runs.
    virtual bool previousInstanceRunning() = 0;
    virtual void setCaption(const std::string& caption) = 0;
    /// The folder that holds the saves of the game with this title.
    virtual std::string dataFolderPath(const std::string& gameTitle) = 0;
    /// The height of a title bar on this desktop, in pixels.
    virtual int systemCaptionHeight() = 0;
    /// Creates the folder and every missing folder above it; false when it could not (the
    /// cause reported by the shell).
    virtual bool makeSureDirectoryPathExists(const std::string& path) = 0;
    /// The saves go to this folder from now on.
    virtual void useSaveFolder(const std::string& path) = 0;
    /// The folder of the program; the movie lives there.
    virtual std::string applicationFolder() = 0;
    /// The player loads this movie; the game's commands arrive from here on.
    virtual void setMovie(const std::string& path) = 0;
    virtual void setAllowFullScreen(const std::string& value) = 0;
    /// The player's windows, once the movie is assigned.
    virtual PlayerWindows& playerWindows() = 0;
    /// A step that did not go through; the start or the end goes on.
    virtual void warn(const std::string& text) = 0;
    /// Ends the program with this status now: no closing step runs, and nothing the game sent
    /// after the current command. Does not return, but for a test.
    virtual void endAtOnce(int status) = 0;
};

/// The game's fixed values, as the settings give them.
struct GameIdentity
{
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::string title;
    std::string surveyAddress;
};

/// The game's start, in the order its steps rely on, its closing, and the two commands of the
/// game that end it at once. It runs over the other layers and the shell, nothing else.
class HostLifecycle
{
public:
    /// How the start ended.
    enum class LoadResult
    {
        /// The window is laid out and the movie playing: show the window.
        Running,
        /// A display taller than wide; the player has been told. The program ends.
        PortraitDisplay,
        /// Another game of this user runs and was asked to come to the front. The program ends.
        AnotherInstance,
    };

    struct Layers
    {
        PresentationState& state;
        ScreenSaverControls& screenSaver;
        modChangeRes& resolution;
        Presentation& presentation;
        HostWindow& window;
        FocusControls& focus;
        RightClickModule2& rightClick;
    };

    HostLifecycle(LifecycleShell& shell, GameIdentity game, Layers layers);

    /// The start: the screen saver, the display check, the focus hook, the game's settings,
    /// the instance test, the data folder, the movie, the first presentation, the input filter.
    /// An early end hands back the screen saver it switched off; no later step runs.
    LoadResult Form_Load();
    /// A close request, from whoever: the display, then the screen saver handed back. Never
    /// refuses.
    void Form_QueryUnload();
    /// The window unloads: the focus rules let go; the screen saver once more (no change).
    void Form_Unload();
    /// The game's "quit": the display and the screen saver handed back, then the end at once.
    void quit();
    /// The game's "ShowSurvey": the screen saver handed back, then the end at once; the display
    /// stays as it is.
    void showSurvey();

    const std::string& SurveyAddress() const { return m_surveyAddress; }
    const std::string& SaveFolder() const { return m_saveFolder; }

private:
    LifecycleShell& m_shell;
    GameIdentity m_game;
    Layers m_layers;
    std::string m_surveyAddress;
    std::string m_saveFolder;
};

/// Ends the process with this status at once, after the standard streams are flushed: no
/// destructor, no exit handler and no event of the window system runs.
[[noreturn]] void endProcessAtOnce(int status);
