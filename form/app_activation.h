#pragma once

#include "session/game_session.h"

#include <QObject>

/// Feeds the application's activation and deactivation, as Qt reports them, to the game.
class AppActivation : public QObject
{
    Q_OBJECT
public:
    /// Listens from now on; the application's state at this moment is the starting point.
    explicit AppActivation(GameSession& session, QObject* parent = nullptr);

private:
    void stateChanged(Qt::ApplicationState state);

    GameSession& m_session;
    bool m_active = false;
};
