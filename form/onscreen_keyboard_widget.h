#pragma once

#include "gamepad/onscreen_keyboard.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

/// The pad's on-screen keyboard drawn over the game, along the bottom of the player's view,
/// scaled with it. It never takes the focus from the view: the movie's field keeps the
/// keyboard. A click or a touch on a key presses it.
class OnscreenKeyboardWidget : public QWidget
{
public:
    /// Drawn over `over` (a sibling of it, in the same window); pressed(row, column) on a
    /// click.
    OnscreenKeyboardWidget(QWidget* over, const Pad::OnscreenKeyboard& board,
                           std::function<void(int row, int column)> pressed);

    /// Shown or hidden as the keyboard is open, and drawn anew.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    /// Where a key is drawn, in the widget.
    QRectF keyRect(int row, int column) const;

    QPointer<QWidget> m_over;
    const Pad::OnscreenKeyboard& m_board;
    std::function<void(int, int)> m_pressed;
};
