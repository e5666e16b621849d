#include "qt_host_window.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

constexpr std::uint32_t TitleBar = HostWindow::TitleBarBits;

} // namespace

QtHostWindow::QtHostWindow(QWidget& window, std::function<void(const QRect&)> place)
    : m_window(window), m_place(std::move(place)),
      m_style(window.windowFlags().testFlag(Qt::FramelessWindowHint) ? 0 : TitleBar)
{}

std::uint32_t QtHostWindow::style() const
{
    return m_style;
}

void QtHostWindow::setStyle(std::uint32_t style)
{
    m_style = style;
}

bool QtHostWindow::hasTitleBar() const
{
    return (m_style & TitleBar) == TitleBar;
}

void QtHostWindow::redrawFrame()
{
    Qt::WindowFlags flags = m_window.windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, !hasTitleBar());
    if (flags == m_window.windowFlags())
        return;
    // QWidget::setWindowFlags would hide a shown window and leave it to be shown again (an
    // unmap, a focus change and a new placement by the window manager); the platform window
    // takes the new decoration in place.
    if (QWindow* handle = m_window.windowHandle()) {
        // The frame keeps its place: X window managers otherwise keep the client where it was
        // and grow the new frame outwards, off the top of the screen at 0,0.
        const QPoint outer = m_window.pos();
        m_keepFrameAt.reset();
        if (m_settleTimer)
            m_settleTimer->stop();
        m_window.overrideWindowFlags(flags);
        handle->setFlags(flags);
        if (m_window.isVisible() && !m_window.isFullScreen()) {
            m_keepFrameAt = outer;
            // The frame arrives later, from the window manager, and no event says so: look
            // for it a few times a second, for a while.
            m_settleTries = 0;
            if (!m_settleTimer) {
                m_settleTimer = new QTimer(&m_window);
                m_settleTimer->setInterval(100);
                QObject::connect(m_settleTimer, &QTimer::timeout, &m_window, [this] {
                    settle();
                    if (!m_keepFrameAt || ++m_settleTries >= 50) {
                        m_keepFrameAt.reset();
                        m_settleTimer->stop();
                    }
                });
            }
            m_settleTimer->start();
        }
    } else {
        m_window.setWindowFlags(flags);
    }
}

bool QtHostWindow::setOuterWidth(int width)
{
    // A window in the fullscreen state has the screen's size; asking for another one only
    // leaves Qt believing in a size the window manager never gives.
    if (m_window.windowState() & Qt::WindowFullScreen)
        return true;
    const int frame = m_window.frameGeometry().width() - m_window.width();
    const int client = width - frame;
    if (client <= 0)
        return false;
    m_window.resize(client, m_window.height());
    return true;
}

bool QtHostWindow::setOuterHeight(int height)
{
    if (m_window.windowState() & Qt::WindowFullScreen)
        return true;
    const int frame = m_window.frameGeometry().height() - m_window.height();
    const int client = height - frame;
    if (client <= 0)
        return false;
    m_window.resize(m_window.width(), client);
    return true;
}

bool QtHostWindow::move(int left, int top)
{
    // A top-level widget's position is its frame's.
    m_window.move(left, top);
    return true;
}

bool QtHostWindow::setFullScreenState(bool on)
{
    const Qt::WindowStates states = m_window.windowState();
    const Qt::WindowStates wanted = on ? (states | Qt::WindowFullScreen) & ~Qt::WindowMaximized
                                       : states & ~Qt::WindowFullScreen;
    if (wanted != states)
        m_window.setWindowState(wanted);
    return true;
}

bool QtHostWindow::placePlayer(int left, int top, int width, int height)
{
    m_game = QRect(left, top, width, height);
    placeAgain();
    return true;
}

void QtHostWindow::placeAgain()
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

QRect QtHostWindow::fitted(const QRect& game, const QSize& client, bool fullScreen)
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

void QtHostWindow::settle()
{
    // For a few seconds after the frame comes back: the window manager may still be undoing
    // fullscreen when the frame first appears.
    if (!m_keepFrameAt || !m_window.isVisible() || m_window.isMinimized() ||
        m_window.isFullScreen())
        return;
    const QRect frame = m_window.frameGeometry();
    const QRect client = m_window.geometry();
    if (frame == client)
        return; // the frame has not come back yet
    // The client is placed, not the frame: window managers take a frame position as the
    // client's when the window had no frame a moment ago.
    const QPoint wanted = *m_keepFrameAt + (client.topLeft() - frame.topLeft());
    // Kept up for the whole watch, not only until the first success: the window manager may
    // put the window back where it was before fullscreen a while after the frame came.
    if (client.topLeft() == wanted)
        return;
    if (QWindow* handle = m_window.windowHandle())
        handle->setPosition(wanted);
}

HostWindow::State QtHostWindow::state() const
{
    if (m_window.isMinimized())
        return State::Minimized;
    if (m_window.isMaximized())
        return State::Maximized;
    return State::Normal;
}
