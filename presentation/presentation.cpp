#include "presentation/presentation.h"

#include <utility>

namespace {

constexpr const char* Marker = "SwitchFullscreenMarker";

struct SetWhileInScope
{
    explicit SetWhileInScope(bool& flag) : m_flag(flag), m_before(std::exchange(flag, true)) {}
    ~SetWhileInScope() { m_flag = m_before; }
    SetWhileInScope(const SetWhileInScope&) = delete;
    SetWhileInScope& operator=(const SetWhileInScope&) = delete;

    bool& m_flag;
    bool m_before;
};

} // namespace

Presentation::Presentation(PresentationState& state, modChangeRes& resolution, HostWindow& window,
                           CallMovie callMovie, ShowMessage showMessage)
    : m_state(state), m_resolution(resolution), m_window(window), m_callMovie(std::move(callMovie)),
      m_showMessage(std::move(showMessage))
{}

bool Presentation::outerSizeSteps()
{
    // Widened rather than summed in 16 bits: an overflow could only give a nonsense height.
    return m_window.setOuterWidth(m_state.GameWidth) &&
           m_window.setOuterHeight(m_state.GameHeight + m_state.CaptionHeight);
}

bool Presentation::GoFullScreen()
{
    // A resize that the steps cause, delivered while they run, must not start a second entry
    // into fullscreen: its query would find the game mode and record it as the user's.
    const SetWhileInScope going{m_goingFullScreen};
    return fullScreenSteps();
}

bool Presentation::fullScreenSteps()
{
    m_resolution.SetGameResolution();
    Form_RemoveTitleBar(m_window, false);

    // The first refusal from here on is lived with: what is left of the geometry is skipped,
    // and the flag, the player and the notice are (re)done once. A second one is the caller's.
    bool refusedOnce =
        !(outerSizeSteps() && m_window.move(0, 0) && m_window.setFullScreenState(true));
    for (;;) {
        m_state.fullScreen = true;
        if (SizePlayerToGame() && m_callMovie(Marker, "true"))
            return true;
        if (refusedOnce)
            return false;
        refusedOnce = true;
    }
}

bool Presentation::GoWindowMode(bool isExitting)
{
    const bool restored = m_resolution.RestoreResolution();
    if (!restored && !isExitting) {
        m_showMessage("Your current screen resolution does not support windowed mode gameplay.",
                      m_state.GameTitle);
        return m_callMovie(Marker, "true");
    }
    if (isExitting)
        return true;

    if (!m_window.setFullScreenState(false))
        return false;
    Form_RemoveTitleBar(m_window, true);
    m_state.fullScreen = false;
    // Not moved: the window stays where it was, at the top-left corner coming from fullscreen.
    return outerSizeSteps() && SizePlayerToGame() && m_callMovie(Marker, "false");
}

bool Presentation::gameFullscreen(const std::string& argument)
{
    if (argument == "true" && !m_state.fullScreen)
        return GoFullScreen();
    if (argument == "false" && m_state.fullScreen)
        return GoWindowMode(false);
    return true;
}

bool Presentation::ToggleFullScreen()
{
    return m_state.fullScreen ? GoWindowMode(false) : GoFullScreen();
}

void Presentation::Form_RemoveTitleBar(HostWindow& f, bool ShowTitle)
{
    const std::uint32_t style = f.style();
    f.setStyle(ShowTitle ? style | HostWindow::TitleBarBits : style & ~HostWindow::TitleBarBits);
    f.redrawFrame();
}

bool Presentation::SizePlayerToGame()
{
    return m_window.placePlayer(0, 0, m_state.GameWidth, m_state.GameHeight);
}
