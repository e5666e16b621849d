#include "form/player_input_filter.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

PlayerWindows::Handle handleOf(QObject* object)
{
    return object;
}

QObject* objectOf(PlayerWindows::Handle handle)
{
    return static_cast<QObject*>(const_cast<void*>(handle));
}

} // namespace

PlayerInputFilter::PlayerInputFilter(QWidget* view, PlayerInputRules& rules, QObject* parent)
    : QObject(parent), m_view(view), m_rules(rules)
{
    // Children are hooked as they are added, before any input can reach them.
    m_view->installEventFilter(this);
}

std::vector<PlayerWindows::Handle> PlayerInputFilter::descendants() const
{
    std::vector<Handle> handles;
    if (!m_view)
        return handles;
    for (QWidget* widget : m_view->findChildren<QWidget*>())
        handles.push_back(handleOf(widget));
    return handles;
}

bool PlayerInputFilter::isPlayerInputWindow(Handle window) const
{
    // The web view hands all of its mouse and keyboard input to one child, its focus proxy, a
    // QQuickWidget in Qt 6.4.
    QObject* object = objectOf(window);
    return m_view && (object == m_view->focusProxy() || object->inherits("QQuickWidget"));
}

void PlayerInputFilter::hookPlayerWindow(Handle window)
{
    // Qt keeps one entry per filter object: installing again only moves it to the front.
    objectOf(window)->installEventFilter(this);
}

std::optional<PlayerInputRules::Event> PlayerInputFilter::translate(const QEvent& event)
{
    using Input = PlayerInputRules::Input;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (static_cast<const QMouseEvent&>(event).button() != Qt::RightButton)
            return PlayerInputRules::Event{Input::Other, false};
        const Input input = event.type() == QEvent::MouseButtonPress ? Input::RightButtonDown
                            : event.type() == QEvent::MouseButtonRelease
                                ? Input::RightButtonUp
                                : Input::RightButtonDoubleClick;
        return PlayerInputRules::Event{input, false};
    }
    case QEvent::ContextMenu:
        return PlayerInputRules::Event{Input::ContextMenuRequest, false};
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        const bool down = event.type() == QEvent::KeyPress;
        Input input = Input::Other;
        switch (key.key()) {
        case Qt::Key_Menu:
            input = down ? Input::MenuKeyDown : Input::MenuKeyUp;
            break;
        case Qt::Key_Control:
            input = down ? Input::CtrlDown : Input::CtrlUp;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            input = down ? Input::EnterDown : Input::Other;
            break;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            input = down ? Input::SuperDown : Input::SuperUp;
            break;
        default:
            break;
        }
        return PlayerInputRules::Event{input, key.isAutoRepeat()};
    }
    default:
        return std::nullopt;
    }
}

bool PlayerInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        // Only widgets take input; the view's other children (its page) are left alone.
        QObject* child = event->type() == QEvent::ChildAdded
                             ? static_cast<QChildEvent*>(event)->child()
                             : nullptr;
        if (child && child->isWidgetType())
            m_rules.windowAdded(handleOf(child));
        return false;
    }
    const std::optional<PlayerInputRules::Event> input = translate(*event);
    if (!input)
        return false;
    return m_rules.filter(*input) == PlayerInputRules::Verdict::Swallow;
}
