// A whole game session over the Windows backends, with a recording player in place of the web
// view and a recording window in place of the Qt one: the start, game_fullscrn both ways, the
// focus away and back, and quit. Windows made here stand for the main window and the player
// control's input window. Each step prints "QLMR-STEP <name> <width>x<height>" with the display's
// mode as Windows reports it; where QLMR_SWITCH_ACK names a file, the run waits after each step
// for "<file>.<name>", which the driver makes once it has seen the mode with xrandr. Ends with
// the game's quit, status 0; any step that went wrong ends it with status 1 and the reason.

#include "integration/player_input_win32.h"
#include "presentation/display_modes_win32.h"
#include "session/desktop_backends.h"
#include "session/game_session.h"
#include "tests/fakes/fake_session_parts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

std::vector<std::string> g_log;

[[noreturn]] void fail(const std::string& why)
{
    std::printf("QLMR-FAILED %s\n", why.c_str());
    for (const std::string& step : g_log)
        std::printf("  %s\n", step.c_str());
    std::fflush(stdout);
    std::_Exit(1);
}

void expect(bool condition, const std::string& why)
{
    if (!condition)
        fail(why);
}

/// The program around the session: the window records, the player records, the player's
/// windows are the ActiveX control's as Windows has them, the one-game check is the platform's
/// own, the end is the real one.
class RunHost : public FakeWindowHost
{
public:
    RunHost(DesktopBackends& backends, void* mainWindow, std::vector<std::string>& log)
        : FakeWindowHost(log), m_backends(backends), m_mainWindow(mainWindow), m_log(log)
    {}

    void attach(GameSession& session) { m_session = &session; }

    void setCaption(const std::string& caption) override { m_log.push_back("caption " + caption); }
    int titleBarHeight() override { return GetSystemMetrics(SM_CYCAPTION); }
    bool anotherGameRuns() override
    {
        const std::optional<bool> runs = m_backends.anotherGameRuns();
        expect(runs.has_value(), "Windows has no check of one game per user");
        return *runs;
    }
    std::string dataFolderFor(const std::string& gameTitle) override
    {
        return "C:\\users\\player\\" + gameTitle;
    }
    bool makeFolder(const std::string&) override { return true; }
    void logInto(const std::string& folder) override { m_log.push_back("log into " + folder); }
    PlayerControl& player() override { return recorder; }
    PlayerWindows& playerWindows() override
    {
        if (!m_windows)
            m_windows = std::make_unique<PlayerWindowsWin32>(m_mainWindow, m_session->inputRules());
        return *m_windows;
    }
    void log(Severity severity, const char* area, const std::string& line) override
    {
        m_log.push_back(std::string(severity == Severity::Warning ? "warn " : "note ") + area +
                        ": " + line);
    }
    void endAtOnce(int status) override
    {
        std::printf("QLMR-STEP quit %s\n", mode().c_str());
        std::fflush(stdout);
        endProcessAtOnce(status);
    }
    void endWithMessage(const std::string& text) override
    {
        m_log.push_back("end with message " + text);
    }

    static std::string mode()
    {
        const std::optional<DisplayMode> current = DisplayModesWin32().currentMode();
        return current ? std::to_string(current->width) + "x" + std::to_string(current->height)
                       : "unknown";
    }

    RecordingPlayer recorder;

private:
    DesktopBackends& m_backends;
    void* m_mainWindow;
    std::vector<std::string>& m_log;
    GameSession* m_session = nullptr;
    std::unique_ptr<PlayerWindows> m_windows;
};

void step(const char* name)
{
    std::printf("QLMR-STEP %s %s\n", name, RunHost::mode().c_str());
    std::fflush(stdout);
    const char* ack = std::getenv("QLMR_SWITCH_ACK");
    if (!ack)
        return;
    const std::string seen = std::string(ack) + "." + name;
    for (int i = 0; i < 600; ++i) {
        if (GetFileAttributesA(seen.c_str()) != INVALID_FILE_ATTRIBUTES)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    fail(std::string("the driver never saw the step ") + name);
}

HWND makeWindow(const wchar_t* className, HWND parent)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"Quillmoor",
                           parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768,
                           parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

} // namespace

int main()
{
    const HWND mainWindow = makeWindow(L"QuillmoorSessionRun", nullptr);
    const HWND playerWindow = makeWindow(L"MacromediaFlashPlayerActiveX", mainWindow);
    expect(mainWindow && playerWindow, "the windows could not be made");

    DesktopBackends::Desktop desktop;
    desktop.platform = "windows";
    desktop.mainWindow = reinterpret_cast<std::uintptr_t>(mainWindow);
    desktop.gameWidth = 1024;
    desktop.gameHeight = 768;
    desktop.log = [](bool warning, const std::string& line) {
        g_log.push_back((warning ? "warn " : "note ") + line);
    };
    const std::unique_ptr<DesktopBackends> backends = DesktopBackends::choose(desktop);

    RunHost host(*backends, mainWindow, g_log);
    MemoryStorage storage;
    GameSession session(host, {backends->display(), backends->screenSaver(), storage},
                        "C:\\Quillmoor");
    host.attach(session);
    RecordingPlayer& player = host.recorder;
    FakeGameWindow& window = host.fakeWindow;

    expect(session.start() == GameSession::StartResult::Running, "the start did not run");
    expect(player.movie == "C:\\Quillmoor/QLMR.swf", "the movie is " + player.movie);
    expect(player.lastCall() == "SwitchFullscreenMarker(true)",
           "the start told " + player.lastCall());
    expect(session.inputRules().inputWindow() == playerWindow,
           "the input rules are not in front of the player's window");
    step("started");

    player.raise("SaveLevelData", "amy|<level/>");
    player.raise("LoadLevelData", "AMY");
    expect(storage.profiles.count("amy") == 1, "the save did not reach the storage");

    player.raise("game_fullscrn", "false");
    expect(player.lastCall() == "SwitchFullscreenMarker(false)", "windowed: " + player.lastCall());
    step("windowed");

    player.raise("game_fullscrn", "true");
    expect(player.lastCall() == "SwitchFullscreenMarker(true)", "fullscreen: " + player.lastCall());
    step("fullscreen");

    session.applicationActivated(false);
    expect(player.lastCall() == "notifyGame(lostFocus)", "away: " + player.lastCall());
    expect(window.windowState == GameWindow::State::Minimized, "the window is not minimized");
    step("away");

    session.applicationActivated(true);
    window.windowState = GameWindow::State::Normal;
    session.windowChanged();
    expect(player.lastCall() == "SwitchFullscreenMarker(true)", "back: " + player.lastCall());
    step("back");

    player.raise("quit");
    fail("the game did not end on quit");
}
