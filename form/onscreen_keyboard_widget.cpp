#include "form/onscreen_keyboard_widget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

using Board = Pad::OnscreenKeyboard;

// The keyboard's proportions: its width to its height, the gap between keys and its padding
// as shares of a key's height.
constexpr double kAspect = 2.9;
constexpr double kGap = 0.14;
constexpr double kPadding = 0.3;

const QColor kPanel(0x14, 0x19, 0x24);
const QColor kEdge(0x5a, 0x6b, 0x8c);
const QColor kKey(0x2e, 0x37, 0x4a);
const QColor kSpecial(0x23, 0x2a, 0x39);
const QColor kCursor(0xff, 0xb4, 0x2e);
const QColor kText(0xe6, 0xea, 0xf0);
const QColor kCursorText(0x14, 0x19, 0x24);
const QColor kHint(0x9a, 0xa7, 0xbb);

} // namespace

OnscreenKeyboardWidget::OnscreenKeyboardWidget(QWidget* over, const Pad::OnscreenKeyboard& board,
                                               std::function<void(int, int)> pressed)
    : QWidget(over->parentWidget()), m_over(over), m_board(board), m_pressed(std::move(pressed))
{
    // The movie's field keeps the keyboard while keys are clicked here.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    over->installEventFilter(this);
    hide();
}

void OnscreenKeyboardWidget::refresh()
{
    if (!m_board.isOpen()) {
        hide();
        return;
    }
    place();
    if (isHidden()) {
        show();
        raise();
    }
    update();
}

bool OnscreenKeyboardWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_over && (event->type() == QEvent::Resize || event->type() == QEvent::Move) &&
        isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void OnscreenKeyboardWidget::place()
{
    if (!m_over)
        return;
    // Along the bottom of the game, as wide as it allows, never over more than half of it.
    const QRect game = m_over->geometry();
    double width = game.width() * 0.94;
    double height = width / kAspect;
    if (height > game.height() * 0.5) {
        height = game.height() * 0.5;
        width = height * kAspect;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int margin = std::max(2, game.height() / 50);
    setGeometry(game.x() + (game.width() - w) / 2, game.bottom() + 1 - margin - h, w, h);
}

QRectF OnscreenKeyboardWidget::keyRect(int row, int column) const
{
    const auto& rows = Board::rows(m_board.page());
    const double rowCount = static_cast<double>(rows.size());
    // A key's height in the widget: the rows, their gaps, the padding above and below and a
    // line of hints.
    const double unit = height() / (rowCount + (rowCount - 1) * kGap + 2 * kPadding + 0.45);
    const double pad = unit * kPadding;
    const double quarter = (width() - 2 * pad) / Board::RowWidth;
    double left = pad;
    for (int i = 0; i < column; ++i)
        left += rows[row][i].width * quarter;
    const double gap = unit * kGap;
    return QRectF(left + gap / 2, pad + row * unit * (1 + kGap),
                  rows[row][column].width * quarter - gap, unit);
}

void OnscreenKeyboardWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kPanel);
    painter.setPen(QPen(kEdge, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    const auto& rows = Board::rows(m_board.page());
    QFont font = painter.font();
    const double unit = keyRect(0, 0).height();
    font.setPixelSize(std::max(8, static_cast<int>(unit * 0.45)));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const Board::Key& key = rows[r][c];
            const QRectF area = keyRect(r, c);
            const bool cursor = r == m_board.row() && c == m_board.column();
            const bool lit = key.kind == Board::Key::Kind::Shift && m_board.shifted();
            const bool special = key.kind != Board::Key::Kind::Character;
            painter.setPen(lit && !cursor ? QPen(kCursor, std::max(2.0, unit / 16)) : Qt::NoPen);
            painter.setBrush(cursor ? kCursor : special ? kSpecial : kKey);
            painter.drawRoundedRect(area, unit * 0.12, unit * 0.12);
            QFont keyFont = font;
            if (special)
                keyFont.setPixelSize(std::max(8, static_cast<int>(unit * 0.32)));
            painter.setFont(keyFont);
            painter.setPen(cursor ? kCursorText : kText);
            painter.drawText(
                area, Qt::AlignCenter,
                QString::fromStdString(Board::caption(key, m_board.shifted(), m_board.page())));
        }
    }
    // What the pad's buttons do here.
    QFont hintFont = font;
    hintFont.setPixelSize(std::max(7, static_cast<int>(unit * 0.26)));
    painter.setFont(hintFont);
    painter.setPen(kHint);
    const QRectF last = keyRect(static_cast<int>(rows.size()) - 1, 0);
    const QRectF hints(last.left(), last.bottom() + unit * kGap, width() - 2 * last.left(),
                       height() - last.bottom() - unit * kGap);
    painter.drawText(hints, Qt::AlignCenter,
                     QStringLiteral("A type    X erase    Y space    B close    "
                                    "LT shift    RT/RB accents    Start enter"));
}

void OnscreenKeyboardWidget::mousePressEvent(QMouseEvent* event)
{
    const auto& rows = Board::rows(m_board.page());
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c)
            if (keyRect(r, c).contains(event->position())) {
                m_pressed(r, c);
                event->accept();
                return;
            }
    event->accept();
}
