#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

/// The notice of a save that failed, laid over the game near the bottom of its area: one line
/// of plain words and a dismiss control. It is drawn opaque, light text on a dark panel with a
/// bright edge, so that it reads the same over any picture of the game. It never takes the
/// focus, so every key still goes to the movie, and it keeps the clicks that land on it: none
/// reaches the movie under it.
class SaveNoticeBar : public QWidget
{
public:
    /// dismissed runs when the player closes the notice.
    SaveNoticeBar(QWidget* parent, std::function<void()> dismissed);

    /// Shows text, in place of what was shown, placed in area (of the parent) and above the
    /// player.
    void showText(const QString& text, const QRect& area);
    /// Follows the game area when the window changes.
    void placeIn(const QRect& area);
    QString text() const;

    /// The colour of the panel's edge: the tests look for it in screenshots.
    static const QColor EdgeColor;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QLabel* m_label;
    QToolButton* m_dismiss;
};
