#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QQuickWidget;
class QWidget;

/// Puts each of the engine's frames on the screen as soon as it arrives.
///
/// Without a GPU the web view draws through a Qt Quick widget, which takes a new frame from
/// the engine only 5 ms after it was told of it, to gather more changes into one picture. The
/// view holds nothing else that changes, so there is nothing to gather: the wait is only
/// delay, in front of every frame and every key the movie shows. The engine also waits for
/// that hand-over before it draws its next frame.
///
/// This watches the view's children. The engine tells the item inside its Qt Quick widget of a
/// new frame by a call queued to the item, and the item asks the widget to draw, which starts
/// the widget's wait. Once that call has run, the wait is let run out at once, from the event
/// loop, so the frame is drawn exactly as the widget's timer would have drawn it. Where a Qt
/// version has no such timer, nothing is done and the widget keeps its own pace.
///
/// Where the page's frames are known to be opaque (setFramesOpaque), each is also given to Qt
/// Quick as opaque, once the widget has taken it and before it draws it (see showFrameOpaque):
/// the widget then copies the frame once instead of filling its picture and blending the frame
/// over it.
class PromptFrames : public QObject
{
    Q_OBJECT
public:
    explicit PromptFrames(QWidget* view, QObject* parent = nullptr);

    /// Says that every pixel of the page's frames is opaque, as on a page with an opaque
    /// background. Until then the frames keep their alpha channel.
    void setFramesOpaque(bool opaque) { m_framesOpaque = opaque; }

    /// How many pictures were brought forward (for the tests).
    quint64 broughtForward() const { return m_broughtForward; }
    /// How many frames were given to Qt Quick as opaque (for the tests).
    quint64 shownOpaque() const { return m_shownOpaque; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* child);
    void drawNow(QQuickWidget* widget);
    void watchSynchronizing(QQuickWidget* widget);

    QPointer<QWidget> m_view;
    /// The items of the view's Qt Quick widgets, each with its widget.
    QHash<QObject*, QPointer<QQuickWidget>> m_items;
    /// The Qt Quick windows of the widgets followed.
    QSet<QObject*> m_windows;
    bool m_framesOpaque = false;
    quint64 m_broughtForward = 0;
    quint64 m_shownOpaque = 0;
};
