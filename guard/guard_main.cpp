// quillmoor-guard: started by the host before its first change of a desktop setting, with the
// host's end of a pipe as standard input. It notes what the host claims; when the pipe ends
// (the host is gone, however it went) it puts back each setting that still shows what the host
// set, and ends.

#include "guard/guard_ledger.h"
#include "guard/screen_saver_value.h"
#include "guard/setting_kinds.h"
#include "x11/xrandr_screen.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

void say(const std::string& line)
{
    const std::string text = "quillmoor.guard: " + line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

/// Display modes: "mode:OUTPUT", valued by RandR mode id. The X connection opens on first use,
/// so that a guard with nothing to do never touches the server.
class ModeSettings
{
public:
    explicit ModeSettings(std::string display) : m_display(std::move(display)) {}

    std::optional<std::string> read(const std::string& output)
    {
        XrandrScreen* x = screen();
        if (!x)
            return std::nullopt;
        const std::optional<XrandrScreen::Output> found = x->output(output);
        if (!found)
            return std::nullopt;
        return std::to_string(found->current.id);
    }

    bool write(const std::string& output, const std::string& value, std::string& reason)
    {
        const std::optional<std::uint64_t> mode = parseModeId(value);
        if (!mode) {
            reason = "\"" + value + "\" is not a mode id";
            return false;
        }
        XrandrScreen* x = screen();
        if (!x) {
            reason = m_reason;
            return false;
        }
        return x->setMode(output, *mode, reason);
    }

private:
    XrandrScreen* screen()
    {
        if (!m_screen && m_reason.empty()) {
            m_screen = XrandrScreen::open(m_display, m_reason);
            if (!m_screen)
                say(m_reason);
        }
        return m_screen.get();
    }

    std::string m_display;
    std::unique_ptr<XrandrScreen> m_screen;
    std::string m_reason;
};

/// The X server's screen saver: "screensaver:DISPLAY", valued as ScreenSaverValue's token. Each
/// display named is opened on first use and kept for the guard's short rest.
class ScreenSaverSettings
{
public:
    ScreenSaverSettings() = default;
    ~ScreenSaverSettings()
    {
        for (const auto& [name, display] : m_displays)
            if (display)
                XCloseDisplay(display);
    }
    ScreenSaverSettings(const ScreenSaverSettings&) = delete;
    ScreenSaverSettings& operator=(const ScreenSaverSettings&) = delete;

    std::optional<std::string> read(const std::string& name)
    {
        Display* display = open(name);
        if (!display)
            return std::nullopt;
        ScreenSaverValue value;
        XGetScreenSaver(display, &value.timeout, &value.interval, &value.preferBlanking,
                        &value.allowExposures);
        return value.token();
    }

    bool write(const std::string& name, const std::string& token, std::string& reason)
    {
        const std::optional<ScreenSaverValue> value = ScreenSaverValue::parse(token);
        if (!value) {
            reason = "\"" + token + "\" is not a screen-saver setting";
            return false;
        }
        Display* display = open(name);
        if (!display) {
            reason = "cannot open the X display \"" + name + "\"";
            return false;
        }
        XSetScreenSaver(display, value->timeout, value->interval, value->preferBlanking,
                        value->allowExposures);
        XSync(display, False);
        return true;
    }

private:
    Display* open(const std::string& name)
    {
        const auto [entry, added] = m_displays.try_emplace(name, nullptr);
        if (added) {
            entry->second = XOpenDisplay(name.c_str());
            if (!entry->second)
                say("cannot open the X display \"" + name + "\" for its screen saver");
        }
        return entry->second;
    }

    std::map<std::string, Display*> m_displays;
};

} // namespace

int main(int argc, char* argv[])
{
    // Its own session already keeps the terminal's signals away; a hang-up sent to it anyway
    // must not end it before the host's settings are back.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    std::string display;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--display" && i + 1 < argc) {
            display = argv[++i];
        } else {
            say("unknown argument \"" + std::string(argument) +
                "\"; usage: quillmoor-guard "
                "[--display NAME] < host-pipe");
            return 2;
        }
    }

    GuardLedger ledger;
    GuardLineBuffer lines;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        lines.feed(
            std::string_view(buffer, static_cast<std::size_t>(got)),
            [&](std::string_view line) {
                std::string reason;
                if (const auto message = parseGuardLine(line, reason))
                    ledger.apply(*message);
                else
                    say("ignored a line from the host: " + reason);
            },
            [] { say("ignored an overlong line from the host"); });
    }
    if (ledger.claims().empty())
        return 0;

    ModeSettings modes(display);
    ScreenSaverSettings screenSavers;
    const SettingKinds kinds({
        {"mode:", [&](const std::string& name) { return modes.read(name); },
         [&](const std::string& name, const std::string& value, std::string& reason) {
             return modes.write(name, value, reason);
         }},
        {"screensaver:", [&](const std::string& name) { return screenSavers.read(name); },
         [&](const std::string& name, const std::string& value, std::string& reason) {
             return screenSavers.write(name, value, reason);
         }},
    });

    std::vector<std::string> skipped;
    const std::vector<Restoration> due = dueRestorations(
        ledger, [&](const std::string& setting) { return kinds.read(setting); }, &skipped);
    for (const std::string& line : skipped)
        say(line);
    int failures = 0;
    for (const Restoration& restoration : due) {
        std::string reason;
        if (kinds.write(restoration.setting, restoration.value, reason)) {
            say("the host is gone: " + restoration.setting + " is back to " + restoration.value);
        } else {
            say("the host is gone, but " + restoration.setting +
                " could not be put back: " + reason);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
