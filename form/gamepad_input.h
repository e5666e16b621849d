#pragma once

#include "gamepad/onscreen_keyboard.h"
#include "gamepad/pad_source.h"
#include "gamepad/pad_translator.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class OnscreenKeyboardWidget;
class QTimer;
class QWidget;

/// The pads, read 60 times a second while the game runs, given to the player's view as key
/// presses, pointer moves and clicks: the same events the keyboard and the mouse make, sent to
/// the view's input child, so that they pass the player's input rules as those do. For text,
/// an on-screen keyboard over the game, which the pads drive alone while it is open.
class GamepadInput : public QObject, private Pad::Output, private Pad::BoardOutput
{
    Q_OBJECT
public:
    struct Hooks
    {
        /// Whether the game is in front: the pads count only then.
        std::function<bool()> inFront;
        /// Start and Back together.
        std::function<void()> switchPresentation;
    };

    /// Reads the layout from dataFolder/gamepad.txt where there is one. Where the pads cannot be
    /// read, says so once and does nothing.
    GamepadInput(QWidget* view, const QString& dataFolder, Hooks hooks, QObject* parent = nullptr);
    ~GamepadInput() override;

    /// Opens the pads, or answers null with the reason.
    using OpenSource = std::unique_ptr<Pad::Source> (*)(std::string& why);
    /// Where the pads are read from: SDL's game controller API (Pad::openSdlSource) unless a
    /// host built for the tests puts its own source in place, before the game starts.
    static void setSourceOpener(OpenSource open);

    /// Whether a text field of the movie has the keyboard (the player's page tells).
    void setTextWanted(bool wanted);

protected:
    /// Watches the application's input for the real keyboard, mouse and touch.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void poll();
    QWidget* target() const;
    /// The pads' pointer starts where the system's is, or in the middle of the game.
    void placePointer();
    /// A mouse event of the pads' pointer, given to the window as the window system would.
    void mouse(QEvent::Type type, Qt::MouseButton button);

    void key(const Pad::KeyPress& key, bool down) override;
    void click(bool down) override;
    void movePointer(double dx, double dy) override;
    void switchPresentation() override;
    void openKeyboard() override;

    void type(const Pad::Stroke& stroke) override;
    void changed() override;
    /// One key event to the view's input child, as the keyboard sends it.
    void sendKey(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode,
                 quint32 keysym, const QString& text);

    QPointer<QWidget> m_view;
    Hooks m_hooks;
    std::unique_ptr<Pad::Source> m_source;
    std::unique_ptr<Pad::Translator> m_translator;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    /// The pointer the pads move, in the input child's coordinates.
    QPointF m_pointer{-1, -1};
    bool m_clickHeld = false;
    /// A pad's click on its way through the window system, which the real mouse's filter
    /// must not count as the mouse's.
    bool m_delivering = false;
    std::unique_ptr<Pad::OnscreenKeyboard> m_board;
    OnscreenKeyboardWidget* m_boardWidget = nullptr;
    bool m_boardShown = false;
};
