#pragma once

#include "host_window.h"

#include <QPoint>
#include <QRect>
#include <functional>
#include <optional>

class QTimer;
class QWidget;

/// The main window as the presentation drives it: the title bar is the frameless flag, the
/// fullscreen state is Qt's. In that state the game area is scaled to fit the window with its
/// aspect kept and centred, which is exactly the area itself when the display took the game's
/// mode, and letterboxing on a screen whose mode could not be switched.
class QtHostWindow : public HostWindow
{
public:
    /// place puts the player at a rectangle of the window's client area.
    QtHostWindow(QWidget& window, std::function<void(const QRect&)> place);

    std::uint32_t style() const override;
    void setStyle(std::uint32_t style) override;
    void redrawFrame() override;
    bool setOuterWidth(int width) override;
    bool setOuterHeight(int height) override;
    bool move(int left, int top) override;
    bool setFullScreenState(bool on) override;
    bool placePlayer(int left, int top, int width, int height) override;
    State state() const override;

    /// Places the player again for the window's present size, as last asked.
    void placeAgain();
    /// A move or resize arrived: a frame that came back with the title bar is put back where
    /// the window was.
    void settle();
    /// Where the game area goes in a client area of this size.
    static QRect fitted(const QRect& game, const QSize& client, bool fullScreen);

private:
    bool hasTitleBar() const;

    QWidget& m_window;
    std::function<void(const QRect&)> m_place;
    std::uint32_t m_style;
    QRect m_game;
    std::optional<QPoint> m_keepFrameAt;
    QTimer* m_settleTimer = nullptr;
    int m_settleTries = 0;
};
