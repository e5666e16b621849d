#include "form/gamepad_input.h"

#include "form/onscreen_keyboard_widget.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

Q_LOGGING_CATEGORY(lcPads, "quillmoor.pads")

namespace {

/// 60 times a second while the game is in front; out of it the pads do nothing and are only
/// watched for coming and going, 4 times a second.
constexpr int kPollIntervalMs = 16;
constexpr int kAwayPollIntervalMs = 250;

/// Constant-initialized: a test host's source, put in place while the program's globals are
/// initialized, is never overwritten by this default, whatever the order of the files.
constinit GamepadInput::OpenSource openSource = &Pad::openSdlSource;

/// A key as the keyboard would send it: Qt's key, its text, the XKB key code (the evdev code
/// plus 8, on X11 and on Wayland alike, from which the engine tells the page the key's code)
/// and the X keysym.
struct KeyStroke
{
    int qtKey;
    QString text;
    quint32 scanCode;
    quint32 keysym;
};

KeyStroke strokeFor(const Pad::KeyPress& key)
{
    using Pad::Key;
    switch (key.key) {
    case Key::Up:
        return {Qt::Key_Up, {}, 111, 0xff52};
    case Key::Down:
        return {Qt::Key_Down, {}, 116, 0xff54};
    case Key::Left:
        return {Qt::Key_Left, {}, 113, 0xff51};
    case Key::Right:
        return {Qt::Key_Right, {}, 114, 0xff53};
    case Key::Space:
        return {Qt::Key_Space, QStringLiteral(" "), 65, 0x20};
    case Key::Enter:
        return {Qt::Key_Return, QStringLiteral("\r"), 36, 0xff0d};
    case Key::Escape:
        return {Qt::Key_Escape, QString(QChar(0x1b)), 9, 0xff1b};
    case Key::Tab:
        return {Qt::Key_Tab, QStringLiteral("\t"), 23, 0xff09};
    case Key::Backspace:
        return {Qt::Key_Backspace, QString(QChar(0x08)), 22, 0xff08};
    case Key::Delete:
        return {Qt::Key_Delete, QString(QChar(0x7f)), 119, 0xffff};
    case Key::Insert:
        return {Qt::Key_Insert, {}, 118, 0xff63};
    case Key::Home:
        return {Qt::Key_Home, {}, 110, 0xff50};
    case Key::End:
        return {Qt::Key_End, {}, 115, 0xff57};
    case Key::PageUp:
        return {Qt::Key_PageUp, {}, 112, 0xff55};
    case Key::PageDown:
        return {Qt::Key_PageDown, {}, 117, 0xff56};
    case Key::Shift:
        return {Qt::Key_Shift, {}, 50, 0xffe1};
    case Key::Control:
        return {Qt::Key_Control, {}, 37, 0xffe3};
    case Key::Alt:
        return {Qt::Key_Alt, {}, 64, 0xffe9};
    case Key::Letter: {
        // The letters' key codes in the order of the alphabet.
        static const quint32 codes[26] = {38, 56, 54, 40, 26, 41, 42, 43, 31, 44, 45, 46, 58,
                                          57, 32, 33, 24, 27, 39, 28, 30, 55, 25, 53, 29, 52};
        const int index = key.character - 'A';
        if (index < 0 || index >= 26)
            break;
        const char lower = static_cast<char>(key.character - 'A' + 'a');
        return {Qt::Key_A + index, QString(QLatin1Char(lower)), codes[index],
                static_cast<quint32>(lower)};
    }
    case Key::Digit: {
        const int digit = key.character - '0';
        if (digit < 0 || digit > 9)
            break;
        return {Qt::Key_0 + digit, QString(QLatin1Char(key.character)),
                digit == 0 ? 19u : static_cast<quint32>(9 + digit),
                static_cast<quint32>(key.character)};
    }
    default: {
        const int f = static_cast<int>(key.key) - static_cast<int>(Key::F1);
        if (f >= 0 && f < 12)
            return {Qt::Key_F1 + f,
                    {},
                    f < 10 ? 67u + f : 95u + (f - 10),
                    0xffbeu + static_cast<quint32>(f)};
        break;
    }
    }
    return {Qt::Key_unknown, {}, 0, 0};
}

} // namespace

GamepadInput::GamepadInput(QWidget* view, const QString& dataFolder, Hooks hooks, QObject* parent)
    : QObject(parent), m_view(view), m_hooks(std::move(hooks))
{
    std::string why;
    m_source = openSource(why);
    if (!m_source) {
        qCWarning(lcPads).noquote() << "pads are not read:" << QString::fromStdString(why);
        return;
    }
    Pad::Layout layout = Pad::defaultLayout();
    QFile file(dataFolder + QStringLiteral("/gamepad.txt"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.read(64 * 1024);
        const Pad::ReadLayout read =
            Pad::readLayout(std::string_view(text.constData(), text.size()));
        layout = read.layout;
        for (const std::string& skipped : read.skipped)
            qCWarning(lcPads).noquote()
                << "gamepad.txt:" << QString::fromStdString(skipped) << "(skipped)";
        qCDebug(lcPads).noquote() << "the pads' layout is read from" << file.fileName();
    }
    m_translator = std::make_unique<Pad::Translator>(layout, static_cast<Pad::Output&>(*this));
    m_board =
        std::make_unique<Pad::OnscreenKeyboard>(layout, static_cast<Pad::BoardOutput&>(*this));
    if (m_view && m_view->parentWidget())
        m_boardWidget = new OnscreenKeyboardWidget(
            m_view, *m_board, [this](int row, int column) { m_board->pressAt(row, column); });
    // The real keyboard closes the on-screen one, and the real mouse tells that the pad was not
    // the last to be used.
    qApp->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(kPollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &GamepadInput::poll);
    // Back in front, the pads are read at full pace at once, not at the next slow reading.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive && m_timer->interval() != kPollIntervalMs) {
                    m_timer->start(kPollIntervalMs);
                    poll();
                }
            });
    m_clock.start();
    m_timer->start();
}

GamepadInput::~GamepadInput()
{
    // The widget belongs to the window, and draws the keyboard that goes with this.
    delete m_boardWidget;
}

QWidget* GamepadInput::target() const
{
    if (!m_view)
        return nullptr;
    QWidget* input = m_view->focusProxy();
    return input ? input : m_view.data();
}

void GamepadInput::setSourceOpener(OpenSource open)
{
    openSource = open;
}

void GamepadInput::poll()
{
    const bool inFront = m_hooks.inFront && m_hooks.inFront();
    m_board->setInFront(inFront);
    // While the on-screen keyboard is open the pads drive it alone: the translation lets go of
    // what it held and only follows where the sticks are, to pick up from there once it closes.
    const auto suspendWhileOpen = [&] { m_translator->setInFront(inFront && !m_board->isOpen()); };
    suspendWhileOpen();
    const int interval = inFront ? kPollIntervalMs : kAwayPollIntervalMs;
    if (m_timer->interval() != interval)
        m_timer->setInterval(interval);
    for (const Pad::Event& event : m_source->poll()) {
        if (event.kind == Pad::Event::Kind::Added)
            qCDebug(lcPads).noquote() << "a pad is here:" << QString::fromStdString(event.name);
        else if (event.kind == Pad::Event::Kind::Removed)
            qCDebug(lcPads).noquote() << "a pad went away:" << QString::fromStdString(event.name);
        // An event the keyboard takes (the one that closes it too) is not the translation's.
        const bool boardTakes = m_board->isOpen();
        if (boardTakes || event.kind == Pad::Event::Kind::Removed) {
            switch (event.kind) {
            case Pad::Event::Kind::Button:
                m_board->button(event.pad, event.control, event.down);
                break;
            case Pad::Event::Kind::Axis:
                m_board->axis(event.pad, event.axis, event.value);
                break;
            case Pad::Event::Kind::Removed:
                m_board->padRemoved(event.pad);
                break;
            case Pad::Event::Kind::Added:
                break;
            }
        }
        Pad::feed(*m_translator, event);
        // The keyboard may have closed, or a control of the translation opened it.
        suspendWhileOpen();
    }
    const qint64 now = m_clock.elapsed();
    const double seconds = static_cast<double>(now - m_lastTick) / 1000.0;
    m_translator->advance(seconds);
    m_board->advance(seconds);
    m_lastTick = now;
}

void GamepadInput::sendKey(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers,
                           quint32 scanCode, quint32 keysym, const QString& text)
{
    QWidget* input = target();
    if (!input || qtKey == Qt::Key_unknown)
        return;
    QKeyEvent event(type, qtKey, modifiers, scanCode, keysym, 0, text);
    QCoreApplication::sendEvent(input, &event);
}

void GamepadInput::key(const Pad::KeyPress& key, bool down)
{
    m_board->padUsed();
    const KeyStroke stroke = strokeFor(key);
    sendKey(down ? QEvent::KeyPress : QEvent::KeyRelease, stroke.qtKey, Qt::NoModifier,
            stroke.scanCode, stroke.keysym, stroke.text);
}

void GamepadInput::type(const Pad::Stroke& typed)
{
    if (typed.kind == Pad::Stroke::Kind::Text) {
        // A character no key of the keyboard has comes as a keyboard's compose key gives it:
        // a key event carrying the text, with the character's own key and keysym and no
        // physical key. The engine makes it the page's keydown, whose key the player types.
        const char32_t c = typed.text;
        const QString text = QString::fromUcs4(&c, 1);
        const int qtKey = static_cast<int>(QChar::toUpper(c));
        const quint32 keysym = c < 0x100 ? c : 0x01000000u + c;
        sendKey(QEvent::KeyPress, qtKey, Qt::NoModifier, 0, keysym, text);
        sendKey(QEvent::KeyRelease, qtKey, Qt::NoModifier, 0, keysym, text);
        return;
    }
    KeyStroke stroke = strokeFor(typed.key);
    if (!typed.shift) {
        sendKey(QEvent::KeyPress, stroke.qtKey, Qt::NoModifier, stroke.scanCode, stroke.keysym,
                stroke.text);
        sendKey(QEvent::KeyRelease, stroke.qtKey, Qt::NoModifier, stroke.scanCode, stroke.keysym,
                stroke.text);
        return;
    }
    // A capital as the keyboard types it: Shift held around the letter.
    const KeyStroke shift = strokeFor({Pad::Key::Shift, 0});
    stroke.text = stroke.text.toUpper();
    stroke.keysym = stroke.text.isEmpty() ? stroke.keysym : stroke.text.front().unicode();
    sendKey(QEvent::KeyPress, shift.qtKey, Qt::NoModifier, shift.scanCode, shift.keysym, {});
    sendKey(QEvent::KeyPress, stroke.qtKey, Qt::ShiftModifier, stroke.scanCode, stroke.keysym,
            stroke.text);
    sendKey(QEvent::KeyRelease, stroke.qtKey, Qt::ShiftModifier, stroke.scanCode, stroke.keysym,
            stroke.text);
    sendKey(QEvent::KeyRelease, shift.qtKey, Qt::ShiftModifier, shift.scanCode, shift.keysym, {});
}

void GamepadInput::changed()
{
    if (m_board->isOpen() != m_boardShown) {
        m_boardShown = m_board->isOpen();
        qCDebug(lcPads) << (m_boardShown ? "the on-screen keyboard opens"
                                         : "the on-screen keyboard closes");
        // The compositor's own keyboard (a Wayland desktop's, shown for the field) would cover
        // the one the pad drives.
        if (m_boardShown)
            QGuiApplication::inputMethod()->hide();
    }
    if (m_boardWidget)
        m_boardWidget->refresh();
}

void GamepadInput::openKeyboard()
{
    m_board->padAsked();
}

void GamepadInput::setTextWanted(bool wanted)
{
    qCDebug(lcPads) << (wanted ? "a text field of the movie wants text"
                               : "no text field of the movie wants text");
    if (m_board)
        m_board->setTextWanted(wanted);
}

bool GamepadInput::eventFilter(QObject* watched, QEvent* event)
{
    // Only what the window system delivers: the pads' keys are sent, never delivered; their
    // clicks are, and are told apart while on their way.
    if (m_board && event->spontaneous()) {
        switch (event->type()) {
        case QEvent::KeyPress:
            m_board->realKeyUsed();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            if (!m_delivering)
                m_board->realPointerUsed();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void GamepadInput::placePointer()
{
    QWidget* input = target();
    if (!input || m_pointer.x() >= 0)
        return;
    // From where the system's pointer is, when it is over the game; else the middle.
    const QPoint there = input->mapFromGlobal(QCursor::pos());
    m_pointer = input->rect().contains(there) ? QPointF(there) : QPointF(input->rect().center());
}

void GamepadInput::mouse(QEvent::Type type, Qt::MouseButton button)
{
    QWidget* input = target();
    QWidget* top = input ? input->window() : nullptr;
    QWindow* window = top ? top->windowHandle() : nullptr;
    if (!window)
        return;
    // Through the window system's door, as the mouse's own events come: Qt then keeps the
    // buttons' state and the grab of a press, and the input rules see it on the way.
    const QPointF local = input->mapTo(top, m_pointer.toPoint());
    m_delivering = true;
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, local, input->mapToGlobal(m_pointer), m_clickHeld ? Qt::LeftButton : Qt::NoButton,
        button, type);
    m_delivering = false;
}

void GamepadInput::movePointer(double dx, double dy)
{
    QWidget* input = target();
    if (!input)
        return;
    m_board->padUsed();
    placePointer();
    const QRectF area(input->rect());
    m_pointer.setX(std::clamp(m_pointer.x() + dx, area.left(), area.right()));
    m_pointer.setY(std::clamp(m_pointer.y() + dy, area.top(), area.bottom()));
    // The system's pointer follows where the window system lets a program move it (X11).
    QCursor::setPos(input->mapToGlobal(m_pointer).toPoint());
    mouse(QEvent::MouseMove, Qt::NoButton);
}

void GamepadInput::click(bool down)
{
    m_board->padUsed();
    if (!target())
        return;
    placePointer();
    m_clickHeld = down;
    mouse(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::LeftButton);
}

void GamepadInput::switchPresentation()
{
    if (m_hooks.switchPresentation)
        m_hooks.switchPresentation();
}
