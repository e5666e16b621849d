// One game per session: a second process finds the first and brings its window forward; once
// the first has gone, a start is the first again.

#include "shell/previous_instance_win32.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace {

bool g_raiseRequested = false;

LRESULT CALLBACK mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (PreviousInstanceWin32::isRaiseRequest(message)) {
        g_raiseRequested = true;
        PreviousInstanceWin32::bringToFront(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

/// The probe beside this program, run to its end; its exit code, or -1.
int runProbe(const std::wstring& name)
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring probe(self);
    probe = probe.substr(0, probe.find_last_of(L"\\/") + 1) + L"previous_instance_probe.exe";
    std::wstring commandLine = L"\"" + probe + L"\" \"" + name + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, 60'000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

/// Handles the window's messages until the raise request came, for at most ten seconds.
bool raiseArrives()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_raiseRequested && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return g_raiseRequested;
}

TEST(PreviousInstanceWin32, TheSecondStartSeesTheFirstAndRaisesItsWindow)
{
    // A name of this run's own, so that nothing else in the prefix's session interferes.
    const std::wstring name = L"Quillmoor test " + std::to_wstring(GetCurrentProcessId());
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = mainProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QuillmoorInstanceTest";
    RegisterClassW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"QuillmoorInstanceTest", L"Quillmoor", WS_OVERLAPPEDWINDOW, 0, 0, 320,
                        240, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWMINIMIZED);

    {
        PreviousInstanceWin32 first(name);
        ASSERT_FALSE(first.previousInstanceRunning()) << "nothing else holds this name";
        EXPECT_FALSE(first.previousInstanceRunning()) << "asking again does not find itself";
        first.setMainWindow(window);

        EXPECT_EQ(runProbe(name), 10) << "the second start did not see the first";
        EXPECT_TRUE(raiseArrives()) << "the first game's window was not asked to come forward";
        EXPECT_FALSE(IsIconic(window)) << "a minimized window is restored";

        // Another game's name is another game.
        EXPECT_EQ(runProbe(name + L" other"), 20);
    }
    g_raiseRequested = false;
    EXPECT_EQ(runProbe(name), 20) << "once the first has gone, a start is the first";
    DestroyWindow(window);
}

TEST(PreviousInstanceWin32, ASecondStartBeforeTheWindowIsPublishedStillEnds)
{
    const std::wstring name = L"Quillmoor early " + std::to_wstring(GetCurrentProcessId());
    PreviousInstanceWin32 first(name);
    ASSERT_FALSE(first.previousInstanceRunning());
    EXPECT_EQ(runProbe(name), 10);
}

} // namespace
