#include "form/save_notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 760;
constexpr int kEdge = 3;
constexpr int kRadius = 6;
const QColor kPanel(24, 26, 31);
const QColor kText(242, 242, 242);

} // namespace

// Amber: a warning, not an error that ended the game; rare in the game's own pictures.
const QColor SaveNoticeBar::EdgeColor(245, 166, 35);

SaveNoticeBar::SaveNoticeBar(QWidget* parent, std::function<void()> dismissed)
    : QWidget(parent), m_label(new QLabel(this)), m_dismiss(new QToolButton(this))
{
    setFocusPolicy(Qt::NoFocus);
    // Its own clicks stay with it; the parent (and the player beside it) hear nothing of them.
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("Save notice"));

    QFont font = m_label->font();
    font.setPixelSize(16);
    m_label->setFont(font);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFocusPolicy(Qt::NoFocus);
    QPalette colours = m_label->palette();
    colours.setColor(QPalette::WindowText, kText);
    m_label->setPalette(colours);

    m_dismiss->setText(QStringLiteral("\u00D7"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    m_dismiss->setFocusPolicy(Qt::NoFocus);
    m_dismiss->setAutoRaise(true);
    QFont cross = m_dismiss->font();
    cross.setPixelSize(22);
    m_dismiss->setFont(cross);
    QPalette buttonColours = m_dismiss->palette();
    buttonColours.setColor(QPalette::ButtonText, kText);
    m_dismiss->setPalette(buttonColours);
    m_dismiss->setCursor(Qt::PointingHandCursor);
    connect(m_dismiss, &QToolButton::clicked, this, [this, dismissed = std::move(dismissed)] {
        hide();
        dismissed();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin + kEdge, 10, 8, 10);
    layout->setSpacing(12);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_dismiss, 0, Qt::AlignTop);
    hide();
}

void SaveNoticeBar::showText(const QString& text, const QRect& area)
{
    m_label->setText(text);
    placeIn(area);
    show();
    raise();
}

void SaveNoticeBar::placeIn(const QRect& area)
{
    if (area.isEmpty())
        return;
    const int width = qMin(kMaxWidth, area.width() - 2 * kMargin);
    const int height = qMax(layout()->heightForWidth(width), 48);
    setGeometry(area.x() + (area.width() - width) / 2, area.bottom() + 1 - kMargin - height, width,
                height);
    // The player's view may have been put on top since.
    raise();
}

QString SaveNoticeBar::text() const
{
    return m_label->text();
}

void SaveNoticeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(EdgeColor);
    painter.drawRoundedRect(outer, kRadius, kRadius);
    // The panel leaves the edge showing all round, and broader on the left.
    painter.setBrush(kPanel);
    painter.drawRoundedRect(outer.adjusted(kEdge + 3, 2, -2, -2), kRadius - 2, kRadius - 2);
}

void SaveNoticeBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void SaveNoticeBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void SaveNoticeBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void SaveNoticeBar::wheelEvent(QWheelEvent* event)
{
    event->accept();
}
