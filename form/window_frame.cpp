#include "form/window_frame.h"

#include "form/message_overlay.h"
#include "game/game_identity.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <utility>

Q_LOGGING_CATEGORY(lcFrame, "quillmoor.frame")
// What the player is told is the window's word, logged as the rest of the window's.
Q_LOGGING_CATEGORY(lcMessages, "quillmoor.form")

namespace {

/// A compositor owes an answer to every fullscreen request; one that has not answered in this
/// time is not waited for any longer.
constexpr qint64 AnswerWaitMs = 2000;

/// A window manager that drops the fullscreen state of a window it maps does so at once; a
/// change of the state after this long is somebody's choice, not the request lost.
constexpr qint64 DroppedStateWaitMs = 3000;

/// Hears the window system report the window's states (as opposed to Qt echoing a request).
class StateReports : public QObject
{
public:
    StateReports(QObject* parent, std::function<void()> reported)
        : QObject(parent), m_reported(std::move(reported))
    {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous())
            m_reported();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_reported;
};

} // namespace

WindowFrame::WindowFrame(QWidget& window, std::function<void(const QRect&)> place)
    : m_window(window), m_place(std::move(place)),
      m_titleBar(!window.windowFlags().testFlag(Qt::FramelessWindowHint))
{}

void WindowFrame::showTitleBar(bool shown)
{
    m_titleBar = shown;
    redrawFrame();
}

void WindowFrame::redrawFrame()
{
    Qt::WindowFlags flags = m_window.windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, !m_titleBar);
    if (flags == m_window.windowFlags())
        return;
    // QWidget::setWindowFlags would hide a shown window and leave it to be shown again (an
    // unmap, a focus change and a new placement by the window manager); the platform window
    // takes the new decoration in place.
    QWindow* handle = m_window.windowHandle();
    if (!handle) {
        m_window.setWindowFlags(flags);
        return;
    }
    // A window without a title bar is its own frame: the frame that comes goes where the
    // client's corner is. (Qt's idea of the frame may still be the one from before fullscreen.)
    const QPoint outer = m_window.geometry().topLeft();
    m_window.overrideWindowFlags(flags);
    handle->setFlags(flags);
    m_frameAt.reset();
    if (m_titleBar && m_window.isVisible() && !m_window.isFullScreen()) {
        m_frameAt = outer;
        keepFrame();
    }
}

void WindowFrame::keepFrame()
{
    // An X window manager reads a client's requested position by the client's gravity, and Qt
    // asks for static gravity (the client's own corner) with every resize, at the position it
    // last heard of: right after fullscreen that is the screen's corner, and the frame then
    // grows outwards, its title bar above the screen. A frame position asks for north-west
    // gravity, under which the frame's corner is the reference point whatever frame the
    // window manager draws, and whenever it draws it. Asked again after every resize, as the
    // last request of the switch.
    QWindow* handle = m_window.windowHandle();
    if (!m_frameAt || !handle || !m_window.isVisible() ||
        (m_window.windowState() & Qt::WindowFullScreen))
        return;
    handle->setFramePosition(*m_frameAt);
}

int WindowFrame::frameAllowance() const
{
    // The frame the host counts in an outer height: the title-bar allowance above the game.
    // The window manager draws its own frame around the client area, whatever its size.
    return m_titleBar
               ? Game::titleBarAllowance(m_window.style()->pixelMetric(QStyle::PM_TitleBarHeight))
               : 0;
}

void WindowFrame::setOuterWidth(int width)
{
    if (width <= 0)
        return;
    // A window in the fullscreen state has the screen's size; asking for another one only
    // leaves Qt believing in a size the window manager never gives. The size is kept for
    // the way out that waits for the compositor.
    if (m_window.windowState() & Qt::WindowFullScreen) {
        if (m_deferred == false)
            m_deferredSize.setWidth(width);
        return;
    }
    m_window.resize(width, m_window.height());
    keepFrame();
}

void WindowFrame::setOuterHeight(int height)
{
    const int client = height - frameAllowance();
    if (client <= 0)
        return;
    if (m_window.windowState() & Qt::WindowFullScreen) {
        if (m_deferred == false)
            m_deferredSize.setHeight(client);
        return;
    }
    m_window.resize(m_window.width(), client);
    keepFrame();
}

void WindowFrame::move(int left, int top)
{
    // A window in the fullscreen state is placed as Qt places any window. The request reaches
    // the window manager after a change of the display mode, too, which has it fit the window
    // to the screen's new size.
    if (m_window.windowState() & Qt::WindowFullScreen) {
        m_window.move(left, top);
        return;
    }
    // A shown window is placed by its frame's corner (see keepFrame); a hidden one keeps the
    // position for its first showing, where Qt takes it as the frame's too.
    QWindow* handle = m_window.windowHandle();
    if (handle && m_window.isVisible())
        handle->setFramePosition(QPoint(left, top));
    else
        m_window.move(left, top);
}

void WindowFrame::setFullScreenState(bool on)
{
    if (m_unanswered && m_askedAt.elapsed() < AnswerWaitMs) {
        // Qt's Wayland client sends a state only when it differs from the one the compositor
        // last configured: asked for back while the way out is still unanswered, it would
        // send nothing, and the answer would then leave the window as it was asked before.
        if (*m_unanswered == on) {
            m_deferred.reset();
        } else {
            m_deferred = on;
            m_deferredSize = m_window.size();
        }
        return;
    }
    m_unanswered.reset();
    m_deferred.reset();
    requestFullScreen(on);
}

void WindowFrame::requestFullScreen(bool on)
{
    m_fullScreenAsked = on;
    m_fullScreenAskedAgain = false;
    if (m_window.isVisible())
        m_fullScreenRequested.start();
    const Qt::WindowStates states = m_window.windowState();
    const Qt::WindowStates wanted = on ? (states | Qt::WindowFullScreen) & ~Qt::WindowMaximized
                                       : states & ~Qt::WindowFullScreen;
    if (wanted == states)
        return;
    // Only a shown window's request waits for an answer; a hidden one's goes with its showing.
    if (m_window.isVisible() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        watchStateReports();
    if (m_stateReports && m_window.isVisible()) {
        m_unanswered = on;
        m_askedAt.start();
    }
    m_window.setWindowState(wanted);
}

void WindowFrame::watchStateReports()
{
    QWindow* handle = m_window.windowHandle();
    if (!handle || m_watched == handle)
        return;
    if (!m_stateReports)
        m_stateReports = new StateReports(&m_window, [this] { stateReported(); });
    if (m_watched)
        m_watched->removeEventFilter(m_stateReports);
    handle->installEventFilter(m_stateReports);
    m_watched = handle;
}

void WindowFrame::stateReported()
{
    if (!m_unanswered || !m_watched)
        return;
    // Reports of other states (the window becoming active, say) are not the answer.
    if (m_watched->windowStates().testFlag(Qt::WindowFullScreen) != *m_unanswered)
        return;
    m_unanswered.reset();
    if (!m_deferred)
        return;
    const bool next = *std::exchange(m_deferred, std::nullopt);
    const QSize size = m_deferredSize;
    // Once the window has taken in the answer it is reporting.
    QMetaObject::invokeMethod(
        &m_window,
        [this, next, size] {
            setFullScreenState(next);
            if (!next && !size.isEmpty())
                m_window.resize(size);
        },
        Qt::QueuedConnection);
}

void WindowFrame::placePlayer(int left, int top, int width, int height)
{
    m_game = QRect(left, top, width, height);
    placeAgain();
}

void WindowFrame::placeAgain()
{
    if (!m_game.isValid())
        return;
    // A window that covers its screen is fullscreen for the game area, whether or not Qt has
    // heard of the state yet: on the way back from minimized the window manager hands back
    // the size before the state.
    const QScreen* screen = m_window.screen();
    const bool covering =
        m_window.isFullScreen() || (screen && m_window.geometry() == screen->geometry());
    m_place(fitted(m_game, m_window.size(), covering));
}

QRect WindowFrame::fitted(const QRect& game, const QSize& client, bool fullScreen)
{
    if (!fullScreen || client.isEmpty() || game.isEmpty() ||
        (client.width() == game.width() && client.height() >= game.height()))
        return game;
    const double scale =
        std::min(1.0 * client.width() / game.width(), 1.0 * client.height() / game.height());
    const int width = qRound(game.width() * scale);
    const int height = qRound(game.height() * scale);
    return QRect((client.width() - width) / 2, (client.height() - height) / 2, width, height);
}

void WindowFrame::settle()
{
    // The window manager has answered with a frame: from here on the window is where it put
    // it, and a window the player moves stays where the player left it.
    if (m_frameAt && m_window.frameGeometry() != m_window.geometry())
        m_frameAt.reset();
}

GameWindow::State WindowFrame::state() const
{
    const Qt::WindowStates states = m_window.windowState();
    if (states & Qt::WindowMinimized)
        return GameWindow::State::Minimized;
    // The window system's fullscreen state is part of the fullscreen presentation: normal.
    if ((states & Qt::WindowMaximized) && !(states & Qt::WindowFullScreen))
        return GameWindow::State::Maximized;
    return GameWindow::State::Normal;
}

void WindowFrame::setState(GameWindow::State state)
{
    if (this->state() == state)
        return;
    switch (state) {
    case GameWindow::State::Minimized:
        m_window.showMinimized();
        break;
    case GameWindow::State::Normal:
        m_fullScreenAsked = false;
        m_window.showNormal();
        break;
    case GameWindow::State::Maximized:
        m_fullScreenAsked = false;
        m_window.showMaximized();
        break;
    }
}

void WindowFrame::shown()
{
    if (m_fullScreenAsked)
        m_fullScreenRequested.start();
}

void WindowFrame::statesChanged()
{
    // A window manager may map a window that asked for the fullscreen state before its showing
    // and drop the state at once (weston's X window manager does, now and then, on a busy
    // machine): the window shows at its normal size while the game believes itself fullscreen.
    // Asked again now that the window is mapped, the state is taken. Only once, and only just
    // after the request: a later change is the window manager's or the user's own.
    const Qt::WindowStates states = m_window.windowState();
    if (!m_fullScreenAsked || m_fullScreenAskedAgain || m_unanswered ||
        (states & (Qt::WindowFullScreen | Qt::WindowMinimized)) || !m_window.isVisible() ||
        !m_fullScreenRequested.isValid() || m_fullScreenRequested.elapsed() > DroppedStateWaitMs)
        return;
    m_fullScreenAskedAgain = true;
    qCDebug(lcFrame) << "the window manager dropped the fullscreen state it was asked for; "
                        "asking again";
    QMetaObject::invokeMethod(
        &m_window,
        [this] {
            const Qt::WindowStates now = m_window.windowState();
            if (m_fullScreenAsked && !(now & (Qt::WindowFullScreen | Qt::WindowMinimized)))
                m_window.setWindowState((now | Qt::WindowFullScreen) & ~Qt::WindowMaximized);
        },
        Qt::QueuedConnection);
}

void WindowFrame::showMessage(const std::string& text, const std::string& caption)
{
    const QString message = QString::fromStdString(text);
    qCWarning(lcMessages).noquote() << "message to the player:" << message;
    if (MessageOverlay::insideWindow()) {
        MessageOverlay::exec(&m_window, QString::fromStdString(caption), message);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), message, QMessageBox::Ok,
                    m_window.isVisible() ? &m_window : nullptr);
    box.exec();
}
