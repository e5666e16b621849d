#include "shell/previous_instance_win32.h"

#include <cstdint>
#include <windows.h>

namespace {

/// What the first game publishes for later starts.
struct Published
{
    std::uint64_t window;
    std::uint32_t processId;
};

// Where the first game publishes its window: later starts read it there.
std::wstring windowObject(const std::wstring& name)
{
    return L"Local\\" + name + L" window";
}

UINT raiseMessage()
{
    static const UINT message = RegisterWindowMessageW(L"Orvanta Games Quillmoor: raise");
    return message;
}

} // namespace

PreviousInstanceWin32::PreviousInstanceWin32(std::wstring name) : m_name(std::move(name))
{}

PreviousInstanceWin32::~PreviousInstanceWin32()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    if (m_instance)
        CloseHandle(m_instance);
}

bool PreviousInstanceWin32::previousInstanceRunning()
{
    if (m_instance)
        return false;
    // "Local\" is the user's session: another user's game, or one in another session, is
    // another game.
    const std::wstring object = L"Local\\" + m_name + L" instance";
    HANDLE instance = CreateMutexW(nullptr, FALSE, object.c_str());
    const DWORD error = GetLastError();
    if (!instance) {
        // Made by a process we may not open: a game runs, started with other rights.
        return error == ERROR_ACCESS_DENIED;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(instance);
        askToRaise();
        return true;
    }
    m_instance = instance;
    m_mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                   sizeof(Published), windowObject(m_name).c_str());
    if (m_mapping)
        m_view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, sizeof(Published));
    return false;
}

void PreviousInstanceWin32::setMainWindow(void* window)
{
    if (!m_view)
        return;
    auto* published = static_cast<Published*>(m_view);
    published->processId = GetCurrentProcessId();
    published->window = reinterpret_cast<std::uintptr_t>(window);
}

bool PreviousInstanceWin32::askToRaise() const
{
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, windowObject(m_name).c_str());
    if (!mapping)
        return false;
    Published published{};
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(Published))) {
        published = *static_cast<const Published*>(view);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    const auto window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(published.window));
    // A handle left by a game that ended may since name another program's window.
    DWORD owner = 0;
    if (!window || !GetWindowThreadProcessId(window, &owner) || owner != published.processId)
        return false;
    // The start in front may hand the foreground on; the first game takes it in its handler.
    AllowSetForegroundWindow(owner);
    return PostMessageW(window, raiseMessage(), 0, 0) != 0;
}

bool PreviousInstanceWin32::isRaiseRequest(unsigned message)
{
    return message != 0 && message == raiseMessage();
}

void PreviousInstanceWin32::bringToFront(void* window)
{
    const auto hwnd = static_cast<HWND>(window);
    if (IsIconic(hwnd))
        ShowWindow(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
}
