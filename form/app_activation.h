#pragma once

#include "focus_controls.h"

#include <QObject>

/// Feeds the application's activation and deactivation, as Qt reports them, to the focus rules.
class AppActivation : public QObject
{
    Q_OBJECT
public:
    /// Listens from now on; the application's state at this moment is the starting point.
    AppActivation(FocusControls& focus, QObject* parent = nullptr);

private:
    void stateChanged(Qt::ApplicationState state);

    FocusControls& m_focus;
    bool m_active = false;
};
