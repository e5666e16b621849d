#pragma once

#include "integration/player_windows.h"
#include "integration/right_click.h"

#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

class QEvent;
class QWidget;

/// The player's input filter on the web view: the view's input child, and every child the view
/// gets later (a renderer restart makes a new one), see each event through
/// RightClickModule2::PlayerWindowProc before the page does.
class PlayerInputFilter : public QObject, public PlayerWindows
{
    Q_OBJECT
public:
    /// Watches the view for children from now on; filters nothing until DisableRightClick.
    PlayerInputFilter(QWidget* view, RightClickModule2& filter, QObject* parent = nullptr);

    std::vector<Handle> descendants() const override;
    bool isPlayerInputWindow(Handle window) const override;
    void hookPlayerWindow(Handle window) override;

    /// The filter's view of a Qt event; nullopt for the events it has no part in.
    static std::optional<RightClickModule2::Event> translate(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_view;
    RightClickModule2& m_filter;
};
