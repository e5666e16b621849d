#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

/// One game per user: the first start holds a lock in the user's runtime folder and listens on
/// a local socket beside it; a later start finds the lock held, asks the first to bring its
/// window to the front and ends. A lock left by a game that crashed is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    /// The lock and the socket live in folder, which is made private to the user if missing.
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The folder of the user's runtime files: $XDG_RUNTIME_DIR/quillmoor, else one in the
    /// temporary folder named for the user.
    static QString defaultFolder();

    /// True when another game already runs; it has been asked to come to the front. False when
    /// this one is the first: it holds the lock from now on and hears later starts. A folder
    /// that cannot be made safe is logged and counts as no other game running.
    bool previousInstanceRunning();

    /// Whether another game already runs, asked before anything of this one starts: true when
    /// it does; it has been asked to come to the front. Takes nothing: a free lock is left to
    /// the game that starts next, whose own test settles a start at the same moment.
    bool askRunningGameToRaise();

    /// Whether a game of this user runs, asked without touching its lock: a running game listens
    /// for later starts. It is not asked to do anything. A game in its first moment, before it
    /// listens, reads as not running yet.
    bool gameRuns();

    /// Takes the game's lock while no game runs, so that none starts meanwhile (a save being
    /// brought back): true while it is held, false when a game runs or the lock cannot be used.
    /// Nothing listens for later starts: a game started meanwhile ends as a second one does.
    bool holdWhileNoGameRuns();
    /// Lets a lock taken by holdWhileNoGameRuns go.
    void release();

signals:
    /// A later start asked this game to bring its window to the front.
    void raiseRequested();

private:
    bool claimFolder();
    void listen();
    bool askToRaise() const;
    bool gameHolds(QLockFile& lock) const;

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
