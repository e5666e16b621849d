#pragma once

#include <string>

/// One game per user session on Windows. The first start holds a named object in the session's
/// namespace ("Local\") and publishes its main window beside it; a later start finds the object
/// taken, posts the first game's window the message that brings it to the front, and ends.
/// The objects go with the process that holds them, a crashed one included: nothing is stale.
class PreviousInstanceWin32
{
public:
    /// name tells this game's objects from any other program's in the session.
    explicit PreviousInstanceWin32(std::wstring name = L"Orvanta Games Quillmoor");
    ~PreviousInstanceWin32();
    PreviousInstanceWin32(const PreviousInstanceWin32&) = delete;
    PreviousInstanceWin32& operator=(const PreviousInstanceWin32&) = delete;

    /// True when another game of this session runs; its window, once published, has been
    /// asked to come to the front. False when this one is the first: it holds the object from
    /// now on. An object that cannot be made counts as no other game running.
    bool previousInstanceRunning();

    /// Publishes the window (an HWND) that a later start brings to the front.
    void setMainWindow(void* window);

    /// Whether a later start asked the first window to come to the front: the registered
    /// message the first game's window procedure answers with bringToFront.
    static bool isRaiseRequest(unsigned message);
    /// Restores the window if minimized and makes it the foreground window.
    static void bringToFront(void* window);

private:
    bool askToRaise() const;

    std::wstring m_name;
    void* m_instance = nullptr;
    void* m_mapping = nullptr;
    void* m_view = nullptr;
};
