#include "main_window_focus.h"

MainWindowFocus::MainWindowFocus(QWidget& window, Operations operations)
    : m_window(&window), m_operations(std::move(operations))
{}

FocusHost::WindowState MainWindowFocus::windowState() const
{
    if (!m_window)
        return WindowState::Normal;
    const Qt::WindowStates state = m_window->windowState();
    if (state & Qt::WindowMinimized)
        return WindowState::Minimized;
    // The window system's fullscreen state is part of the fullscreen presentation: normal.
    if ((state & Qt::WindowMaximized) && !(state & Qt::WindowFullScreen))
        return WindowState::Maximized;
    return WindowState::Normal;
}

void MainWindowFocus::setWindowState(WindowState state)
{
    if (!m_window || windowState() == state)
        return;
    switch (state) {
    case WindowState::Minimized:
        m_window->showMinimized();
        break;
    case WindowState::Normal:
        m_window->showNormal();
        break;
    case WindowState::Maximized:
        m_window->showMaximized();
        break;
    }
}
