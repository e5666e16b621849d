#include "form/app_activation.h"

#include <QGuiApplication>

AppActivation::AppActivation(GameSession& session, QObject* parent)
    : QObject(parent), m_session(session),
      m_active(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &AppActivation::stateChanged);
}

void AppActivation::stateChanged(Qt::ApplicationState state)
{
    // Inactive, hidden and suspended are all "another application is in front": only the
    // change between active and not active is an activation or a deactivation.
    const bool active = state == Qt::ApplicationActive;
    if (active == m_active)
        return;
    m_active = active;
    // Qt's own handling of the change runs after its signal has been delivered.
    m_session.applicationActivated(active);
}
