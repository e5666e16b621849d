#include "player/prompt_frames.h"

#include "player/opaque_frame.h"

#include <QAbstractEventDispatcher>
#include <QChildEvent>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimerEvent>

PromptFrames::PromptFrames(QWidget* view, QObject* parent) : QObject(parent), m_view(view)
{
    m_view->installEventFilter(this);
    for (QWidget* child : m_view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        follow(child);
}

bool PromptFrames::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        // A child is only whole once it is polished (a renderer that restarts brings a new
        // one); when it is merely added, its constructor has not run yet.
        if (event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child && child->isWidgetType())
                follow(static_cast<QWidget*>(child));
        }
        return false;
    }
    // The engine tells the view's item of a new frame by a call queued to it, and the item
    // asks its widget to draw, which starts the widget's wait. Once that call has run, the
    // wait is cut short.
    if (event->type() == QEvent::MetaCall) {
        QPointer<QQuickWidget> widget = m_items.value(watched);
        QMetaObject::invokeMethod(
            this,
            [this, widget] {
                if (widget)
                    drawNow(widget);
            },
            Qt::QueuedConnection);
    }
    return false;
}

void PromptFrames::follow(QWidget* child)
{
    auto* widget = qobject_cast<QQuickWidget*>(child);
    if (!widget || !widget->rootObject())
        return;
    watchSynchronizing(widget);
    const QList<QQuickItem*> items = widget->rootObject()->childItems();
    for (QQuickItem* item : items) {
        // An item the view showed before in another widget is now this widget's.
        const bool known = m_items.contains(item);
        m_items.insert(item, widget);
        if (known)
            continue;
        item->installEventFilter(this);
        connect(item, &QObject::destroyed, this, [this, item] { m_items.remove(item); });
    }
}

void PromptFrames::watchSynchronizing(QQuickWidget* widget)
{
    QQuickWindow* window = widget->quickWindow();
    if (!window || m_windows.contains(window))
        return;
    m_windows.insert(window);
    connect(window, &QObject::destroyed, this, [this, window] { m_windows.remove(window); });
    // Without a GPU the widget synchronizes and draws on this thread, one right after the other.
    connect(
        window, &QQuickWindow::afterSynchronizing, this,
        [this, widget = QPointer<QQuickWidget>(widget)] {
            if (!m_framesOpaque || !widget || !widget->rootObject())
                return;
            for (QQuickItem* item : widget->rootObject()->childItems()) {
                if (showFrameOpaque(item))
                    ++m_shownOpaque;
            }
        },
        Qt::DirectConnection);
}

void PromptFrames::drawNow(QQuickWidget* widget)
{
    if (!widget->isVisible())
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(widget->thread());
    if (!dispatcher)
        return;
    // The widget's wait is its only timer with an interval: its other, for a resize, runs at
    // 0 ms and is left alone.
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(widget)) {
        if (timer.interval <= 0)
            continue;
        QTimerEvent expired(timer.timerId);
        QCoreApplication::sendEvent(widget, &expired);
        ++m_broughtForward;
        return;
    }
}
