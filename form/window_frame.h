#pragma once

#include "presentation/game_window.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QObject;
class QWidget;
class QWindow;

/// What the presentation asks of the main window, carried out on the Qt widget: the title bar
/// is the frameless flag, the fullscreen state is Qt's. In that state the game area is scaled to
/// fit the window with its aspect kept and centred, which is exactly the area itself when the
/// display took the game's mode, and letterboxing on a screen whose mode could not be switched. The
/// window system draws the frame around the client area: the frame an outer size counts is the
/// title-bar allowance (Game::titleBarAllowance) above the client, none at its sides, so windowed
/// play gets a client area of exactly the game's size, and the window manager's frame lies outside
/// it. A message to the player is a modal box over the window while it shows, or drawn inside
/// the window where the window system shows one window at a time (MessageOverlay).
class WindowFrame : public GameWindow
{
public:
    /// place puts the player at a rectangle of the window's client area.
    WindowFrame(QWidget& window, std::function<void(const QRect&)> place);

    void showTitleBar(bool shown) override;
    void setOuterWidth(int width) override;
    void setOuterHeight(int height) override;
    void move(int left, int top) override;
    void setFullScreenState(bool on) override;
    void placePlayer(int left, int top, int width, int height) override;
    State state() const override;
    void setState(State state) override;
    void showMessage(const std::string& text, const std::string& caption) override;

    /// Places the player again for the window's present size, as last asked.
    void placeAgain();
    /// The window was shown: a fullscreen state asked while it was hidden went with its showing.
    void shown();
    /// Qt reports a change of the window's states.
    void statesChanged();
    /// A move or resize arrived from the window system.
    void settle();
    /// Where the game area goes in a client area of this size.
    static QRect fitted(const QRect& game, const QSize& client, bool fullScreen);

private:
    /// Gives the platform window the frame the title bar asks for, in place.
    void redrawFrame();
    /// Asks for the frame, title bar included, at m_frameAt.
    void keepFrame();
    /// Pixels of an outer height that are not the client area's.
    int frameAllowance() const;
    /// Asks the window system for the fullscreen state or out of it.
    void requestFullScreen(bool on);
    /// Listens for the window system's reports of the window's states.
    void watchStateReports();
    /// The window system reported the window's states.
    void stateReported();

    QWidget& m_window;
    std::function<void(const QRect&)> m_place;
    bool m_titleBar;
    QRect m_game;
    /// Where the frame goes while the title bar comes back and the window takes its size.
    std::optional<QPoint> m_frameAt;
    QObject* m_stateReports = nullptr;
    QPointer<QWindow> m_watched;
    /// The fullscreen state asked of a compositor that has not answered yet, since when, and
    /// the one asked meanwhile, to be asked once it has.
    std::optional<bool> m_unanswered;
    QElapsedTimer m_askedAt;
    std::optional<bool> m_deferred;
    /// The client size asked for the windowed play that waits.
    QSize m_deferredSize;
    /// The fullscreen state is what was asked last; since when the window system has had the
    /// request, and whether it has been asked again after dropping it.
    bool m_fullScreenAsked = false;
    QElapsedTimer m_fullScreenRequested;
    bool m_fullScreenAskedAgain = false;
};
