#pragma once

/// The main window as the presentation logic sees it; sizes and positions in pixels.
class HostWindow
{
public:
    enum class State
    {
        Normal,
        Minimized,
        Maximized
    };

    virtual ~HostWindow() = default;

    /// Shows or removes the title bar without moving or resizing the window.
    virtual void setTitleBar(bool shown) = 0;
    virtual void setOuterSize(int width, int height) = 0;
    virtual void move(int left, int top) = 0;
    virtual State state() const = 0;
    virtual void setState(State state) = 0;
    /// A modal message with an OK button only; returns once it is dismissed.
    virtual void showMessage(const char* text, const char* caption) = 0;
};
