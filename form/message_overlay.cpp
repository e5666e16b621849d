#include "form/message_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

bool g_insideWindow = false;

/// The keys that press OK: Enter and Space as on a button, Escape as on a message box; a pad's
/// A, X, Start and B arrive as these in the default layout.
bool pressesOk(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
           key == Qt::Key_Escape;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

/// The message over the whole of its window: the game dimmed behind a panel with the caption,
/// the text and OK.
class Overlay : public QWidget
{
public:
    Overlay(QWidget& host, const QString& caption, const QString& text, std::function<void()> done)
        : QWidget(&host), m_host(host), m_done(std::move(done)),
          m_focusBefore(QApplication::focusWidget())
    {
        setObjectName(QStringLiteral("messageOverlay"));
        // Large enough to read from a sofa on a small screen: a fortieth of the window's height.
        const int unit = std::max(14, host.height() / 40);
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("messagePanel"));
        panel->setStyleSheet(
            QStringLiteral("#messagePanel { background: #1d2430; border: 2px solid #9fb4d6;"
                           " border-radius: %1px; }"
                           "QLabel { color: #f2f4f8; background: transparent; }"
                           "QPushButton { color: #10151d; background: #e8edf5;"
                           " border: 3px solid #e8edf5; border-radius: %2px;"
                           " padding: %2px %3px; }"
                           "QPushButton:focus { border-color: #f0b429; }")
                .arg(unit / 2)
                .arg(unit / 3)
                .arg(unit * 2));
        auto* title = new QLabel(caption, panel);
        QFont titleFont = title->font();
        titleFont.setPixelSize(unit + unit / 4);
        titleFont.setBold(true);
        title->setFont(titleFont);
        auto* body = new QLabel(text, panel);
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        QFont bodyFont = body->font();
        bodyFont.setPixelSize(unit);
        body->setFont(bodyFont);
        m_ok = new QPushButton(QStringLiteral("OK"), panel);
        m_ok->setFont(bodyFont);
        connect(m_ok, &QPushButton::clicked, this, [this] { finish(); });

        auto* inner = new QVBoxLayout(panel);
        inner->setContentsMargins(unit * 3 / 2, unit, unit * 3 / 2, unit);
        inner->setSpacing(unit);
        inner->addWidget(title);
        inner->addWidget(body);
        inner->addWidget(m_ok, 0, Qt::AlignHCenter);
        panel->setFixedWidth(std::min(host.width() * 3 / 5, unit * 40));
        auto* outer = new QVBoxLayout(this);
        outer->addWidget(panel, 0, Qt::AlignCenter);

        setGeometry(host.rect());
        host.installEventFilter(this);
        qApp->installEventFilter(this);
        show();
        raise();
        m_ok->setFocus(Qt::OtherFocusReason);
    }

    ~Overlay() override
    {
        qApp->removeEventFilter(this);
        // Keys go back where they went: the player's input, usually.
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 170));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_host && event->type() == QEvent::Resize) {
            setGeometry(m_host.rect());
            return false;
        }
        if (!isInput(event->type()) || !watched->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // Whoever the key was meant for: the OK is the only thing that may hear it. It is
            // pressed on the way up of a key that went down while it showed, so that the key
            // which brought the message (a held Enter) does not dismiss it at once.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (pressesOk(key->key()) && !key->isAutoRepeat()) {
                if (event->type() == QEvent::KeyPress)
                    m_pressed.insert(key->key());
                else if (m_pressed.remove(key->key()))
                    finish();
            }
            event->accept();
            return true;
        }
        case QEvent::ShortcutOverride:
            return true;
        default:
            // The pointer and touch reach the panel's button; nothing else of the program.
            if (widget == this || isAncestorOf(widget))
                return false;
            event->accept();
            return true;
        }
    }

private:
    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        hide();
        m_done();
    }

    QWidget& m_host;
    std::function<void()> m_done;
    QPointer<QWidget> m_focusBefore;
    QPushButton* m_ok = nullptr;
    QSet<int> m_pressed;
    bool m_finished = false;
};

} // namespace

namespace MessageOverlay {

void setInsideWindow(bool inside)
{
    g_insideWindow = inside;
}

bool insideWindow()
{
    return g_insideWindow;
}

void exec(QWidget* window, const QString& caption, const QString& text)
{
    // Before the game's window exists, a window of the message's own: the one window the
    // player then has, which is the one gamescope shows.
    std::unique_ptr<QWidget> own;
    if (!window) {
        own = std::make_unique<QWidget>();
        QPalette black = own->palette();
        black.setColor(QPalette::Window, Qt::black);
        own->setPalette(black);
        own->setAutoFillBackground(true);
        own->setWindowTitle(caption);
        window = own.get();
    }
    if (!window->isVisible())
        window->showFullScreen();
    QEventLoop loop;
    QPointer<Overlay> overlay = new Overlay(*window, caption, text, [&loop] { loop.quit(); });
    loop.exec();
    delete overlay.data();
}

} // namespace MessageOverlay
