#include "presentation/display_modes_xrandr.h"

#include "guard/setting_guard.h"
#include "x11/xrandr_screen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A mode without timings is still a mode the output shows. Reported at 0 Hz it would read as
// "keep the last rate" to the mode switch, so it reads as the usual 60.
constexpr int NominalRefresh = 60;

int reportedRefresh(double refresh)
{
    const long rounded = std::lround(refresh);
    return rounded > 0 ? static_cast<int>(rounded) : NominalRefresh;
}

std::string describe(const ScreenOutputs::Mode& mode)
{
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@" +
           std::to_string(reportedRefresh(mode.refresh)) + "Hz";
}

std::string settingFor(const std::string& output)
{
    return "mode:" + output;
}

} // namespace

std::unique_ptr<DisplayModesXrandr> DisplayModesXrandr::create(const std::string& displayName,
                                                               std::uint64_t window, int gameWidth,
                                                               int gameHeight, SettingGuard& guard,
                                                               Log log, std::string& reason)
{
    std::unique_ptr<XrandrScreen> screen = XrandrScreen::open(displayName, reason);
    if (!screen)
        return nullptr;
    return create(std::move(screen), window, gameWidth, gameHeight, guard, std::move(log), reason);
}

std::unique_ptr<DisplayModesXrandr>
DisplayModesXrandr::create(std::unique_ptr<ScreenOutputs> screen, std::uint64_t window,
                           int gameWidth, int gameHeight, SettingGuard& guard, Log log,
                           std::string& reason)
{
    // Xwayland takes a mode only as a picture of one client's fullscreen window, which the
    // compositor scales to the output, and refuses the screen's size: the game is scaled to the
    // output by the host instead, the same picture without a mode to hand back.
    if (screen->emulatesModes()) {
        reason = "the X server is Xwayland, which emulates modes for one program's window "
                 "instead of switching the display";
        return nullptr;
    }
    auto modes = std::unique_ptr<DisplayModesXrandr>(
        new DisplayModesXrandr(std::move(screen), window, guard, std::move(log)));
    const std::optional<ScreenOutputs::Output> output =
        modes->m_screen->output(modes->chooseOutput());
    if (!output) {
        reason = "no connected output shows a mode";
        return nullptr;
    }
    // A server that offers one mode only (Xvfb) cannot switch, and one without the game's size
    // would leave the game in a corner of a larger screen.
    const bool hasGameSize =
        std::any_of(output->modes.begin(), output->modes.end(), [&](const auto& mode) {
            return mode.width == gameWidth && mode.height == gameHeight;
        });
    if (output->modes.size() < 2 || !hasGameSize) {
        reason = "the output " + output->name + " has no " + std::to_string(gameWidth) + "x" +
                 std::to_string(gameHeight) + " mode to switch to";
        return nullptr;
    }
    return modes;
}

DisplayModesXrandr::DisplayModesXrandr(std::unique_ptr<ScreenOutputs> screen, std::uint64_t window,
                                       SettingGuard& guard, Log log)
    : m_screen(std::move(screen)), m_window(window), m_guard(guard), m_log(std::move(log))
{}

DisplayModesXrandr::~DisplayModesXrandr() = default;

std::string DisplayModesXrandr::chooseOutput()
{
    const std::vector<ScreenOutputs::Output> outputs = m_screen->outputs();
    if (outputs.empty())
        return {};
    if (m_window != 0) {
        if (const auto centre = m_screen->windowCentre(m_window)) {
            for (const auto& output : outputs) {
                if (centre->first >= output.x && centre->second >= output.y &&
                    centre->first < output.x + output.current.width &&
                    centre->second < output.y + output.current.height)
                    return output.name;
            }
        }
    }
    for (const auto& output : outputs) {
        if (output.primary)
            return output.name;
    }
    return outputs.front().name;
}

std::optional<DisplayMode> DisplayModesXrandr::currentMode()
{
    const std::optional<ScreenOutputs::Output> output = m_screen->output(chooseOutput());
    if (!output) {
        m_log(Severity::Warning,
              "the display's mode cannot be read: no connected output shows one");
        return std::nullopt;
    }
    return DisplayMode{output->name, output->current.width, output->current.height,
                       std::max(m_screen->depth(), 1), reportedRefresh(output->current.refresh)};
}

void DisplayModesXrandr::requestMode(const DisplayMode& mode)
{
    // The output the last reading named; a mode that names none goes to the output that would.
    const std::string name = mode.output.empty() ? chooseOutput() : mode.output;
    const std::optional<ScreenOutputs::Output> output = m_screen->output(name);
    if (!output) {
        m_log(Severity::Warning,
              "display mode not changed: the output " + name + " is gone or shows nothing");
        return;
    }
    const ScreenOutputs::Mode* chosen = nullptr;
    double distance = 0;
    for (const auto& candidate : output->modes) {
        if (candidate.width != mode.width || candidate.height != mode.height)
            continue;
        const double off = std::abs(candidate.refresh - mode.refresh);
        if (!chosen || off < distance) {
            chosen = &candidate;
            distance = off;
        }
    }
    if (!chosen) {
        m_log(Severity::Warning, "display mode not changed: " + output->name + " has no " +
                                     std::to_string(mode.width) + "x" +
                                     std::to_string(mode.height) + " mode");
        return;
    }

    const std::string setting = settingFor(output->name);
    const auto claimed = m_claimed.find(output->name);
    const bool givesBack = claimed != m_claimed.end() && claimed->second == chosen->id;
    if (chosen->id != output->current.id) {
        // The guard hears of a change before it is made: a host that dies between the two
        // still has its change undone.
        if (!givesBack) {
            const std::uint64_t user =
                claimed != m_claimed.end() ? claimed->second : output->current.id;
            m_guard.claim(setting, std::to_string(user), std::to_string(chosen->id));
            m_claimed[output->name] = user;
        }
        std::string reason;
        if (!m_screen->setMode(output->name, chosen->id, reason)) {
            m_log(Severity::Warning, "display mode not changed: " + reason);
            return;
        }
        m_log(Severity::Note, "display mode of " + output->name + ": " + describe(output->current) +
                                  " to " + describe(*chosen));
    }
    if (givesBack) {
        m_guard.release(setting);
        m_claimed.erase(output->name);
    }
}
