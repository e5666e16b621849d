#include "shell/single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcInstance, "quillmoor.instance")

// The runtime folder and its claim are the platform's: single_instance_posix.cpp and
// single_instance_win32.cpp.

namespace {

constexpr QByteArrayView kRaise = "raise\n";
constexpr QByteArrayView kRaised = "ok\n";

QString lockPath(const QString& folder)
{
    return folder + QStringLiteral("/instance.lock");
}

QString socketPath(const QString& folder)
{
    return folder + QStringLiteral("/instance.socket");
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder))
{}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: a start that finds the lock free finds no old socket.
    if (m_server)
        m_server->close();
}

bool SingleInstance::previousInstanceRunning()
{
    if (!claimFolder())
        return false;
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    // Only a lock whose game no longer runs is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return false;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qCWarning(lcInstance) << "cannot use the lock" << lockPath(m_folder) << ":"
                              << m_lock->error() << "; a second game would not be noticed";
        m_lock.reset();
        return false;
    }
    if (gameHolds(*m_lock)) {
        m_lock.reset();
        return true;
    }
    qCInfo(lcInstance) << "the lock was held for a moment by something other than a game";
    listen();
    return false;
}

bool SingleInstance::askRunningGameToRaise()
{
    if (!claimFolder())
        return false;
    QLockFile probe(lockPath(m_folder));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    if (probe.error() != QLockFile::LockFailedError)
        return false;
    if (gameHolds(probe))
        return true;
    probe.unlock();
    return false;
}

bool SingleInstance::gameRuns()
{
    if (!claimFolder())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_folder));
    if (!socket.waitForConnected(200))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::gameHolds(QLockFile& lock) const
{
    if (askToRaise())
        return true;
    // Not only a game takes the lock: the saves window takes it while it brings a save back.
    // Free by now, no game runs, and it is taken.
    if (lock.tryLock(0))
        return false;
    qCInfo(lcInstance) << "the game already runs but did not answer the request to come to "
                          "the front";
    return true;
}

bool SingleInstance::holdWhileNoGameRuns()
{
    if (m_lock)
        return m_lock->isLocked();
    if (!claimFolder())
        return false;
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

void SingleInstance::release()
{
    m_lock.reset();
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock: a socket file still there was left by a game that crashed.
    QLocalServer::removeServer(socketPath(m_folder));
    if (!m_server->listen(socketPath(m_folder))) {
        qCWarning(lcInstance) << "cannot listen on" << socketPath(m_folder) << ":"
                              << m_server->errorString()
                              << "; a second start cannot bring this window to the front";
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Nothing but the one request is understood, and nothing long is kept.
                if (peer->bytesAvailable() < kRaise.size())
                    return;
                const QByteArray request = peer->read(kRaise.size());
                if (request == kRaise) {
                    peer->write(kRaised.data(), kRaised.size());
                    emit raiseRequested();
                } else {
                    qCWarning(lcInstance) << "ignored a request that is not understood";
                }
                peer->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askToRaise() const
{
    // The first game may still be starting: its lock is there before its socket.
    QElapsedTimer waited;
    waited.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath(m_folder));
        if (socket.waitForConnected(200))
            break;
        if (waited.elapsed() > 2000)
            return false;
        QThread::msleep(50);
    }
    socket.write(kRaise.data(), kRaise.size());
    if (!socket.waitForBytesWritten(500))
        return false;
    QByteArray answer;
    while (answer.size() < kRaised.size() && socket.waitForReadyRead(1000))
        answer += socket.readAll();
    return answer == kRaised;
}
