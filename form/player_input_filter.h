#pragma once

#include "integration/player_input_rules.h"
#include "integration/player_windows.h"

#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

class QEvent;
class QWidget;

/// The player's input rules on the web view: the view's input child, and every child the view
/// gets later (a renderer restart makes a new one), see each event through
/// PlayerInputRules::filter before the page does.
class PlayerInputFilter : public QObject, public PlayerWindows
{
    Q_OBJECT
public:
    /// Watches the view for children from now on; filters nothing until the rules are installed.
    PlayerInputFilter(QWidget* view, PlayerInputRules& rules, QObject* parent = nullptr);

    std::vector<Handle> descendants() const override;
    bool isPlayerInputWindow(Handle window) const override;
    void hookPlayerWindow(Handle window) override;

    /// The filter's view of a Qt event; nullopt for the events it has no part in.
    static std::optional<PlayerInputRules::Event> translate(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_view;
    PlayerInputRules& m_rules;
};
