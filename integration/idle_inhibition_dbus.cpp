#include "integration/idle_inhibition_dbus.h"

#include "game/game_identity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QString>

namespace {

Q_LOGGING_CATEGORY(lcIdle, "quillmoor.idle")

// The calls run on the user-interface thread: a service that hangs must not hold it long.
constexpr int CallTimeoutMs = 2000;

const QString ApplicationName =
    QString::fromUtf8(Game::Title.data(), qsizetype(Game::Title.size()));
const QString Reason = QStringLiteral("Playing the game");

} // namespace

IdleInhibitionDBus::~IdleInhibitionDBus()
{
    release();
}

bool IdleInhibitionDBus::take()
{
    if (m_cookie || m_logindHold.isValid())
        return true;
    if (takeFromSession() || takeFromLogind())
        return true;
    if (!m_toldNone) {
        qCDebug(lcIdle) << "no idle inhibitor on the session or system bus; the idle timer is "
                           "reset while the game is in front";
        m_toldNone = true;
    }
    return false;
}

bool IdleInhibitionDBus::takeFromSession()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    call << ApplicationName << Reason;
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (!reply.isValid())
        return false;
    m_cookie = reply.value();
    return true;
}

bool IdleInhibitionDBus::takeFromLogind()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << ApplicationName << Reason << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, CallTimeoutMs);
    if (!reply.isValid() || !reply.value().isValid())
        return false;
    m_logindHold = reply.value();
    return true;
}

void IdleInhibitionDBus::release()
{
    if (m_cookie) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        call << *m_cookie;
        QDBusConnection::sessionBus().call(call, QDBus::Block, CallTimeoutMs);
        m_cookie.reset();
    }
    // Closing the descriptor is what ends logind's inhibitor.
    m_logindHold = QDBusUnixFileDescriptor();
}
