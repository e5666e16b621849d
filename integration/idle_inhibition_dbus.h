#pragma once

#include "integration/idle_inhibition.h"

#include <QDBusUnixFileDescriptor>
#include <optional>

/// The idle hold of a freedesktop session: org.freedesktop.ScreenSaver on the session bus,
/// else logind's "idle" inhibitor on the system bus. Either ends with the host's process, so
/// nothing is left behind after a crash.
class IdleInhibitionDBus : public IdleInhibition
{
public:
    ~IdleInhibitionDBus() override;

    bool take() override;
    void release() override;

private:
    bool takeFromSession();
    bool takeFromLogind();

    /// The session service's cookie while it holds the host's inhibition.
    std::optional<unsigned> m_cookie;
    /// logind's inhibitor lasts as long as this descriptor stays open.
    QDBusUnixFileDescriptor m_logindHold;
    // Said once: a session without any such service is not worth a line every focus change.
    bool m_toldNone = false;
};
