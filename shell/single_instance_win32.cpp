// Where one game per user keeps its lock and socket on Windows. The lock and the local server
// (a named pipe there) work as on POSIX; the folder is the user's own local application data,
// which no other user can write.

#include "game/game_identity.h"
#include "shell/single_instance.h"

#include <QDir>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

QString SingleInstance::defaultFolder()
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty() && QDir::isAbsolutePath(local))
        return QDir::fromNativeSeparators(local) + u'/' + QLatin1StringView(Game::Publisher) +
               u'/' + QLatin1StringView(Game::Title);
    return QDir::tempPath() + QStringLiteral("/quillmoor-") +
           qEnvironmentVariable("USERNAME", QStringLiteral("user"));
}

bool SingleInstance::claimFolder()
{
    if (!QDir().mkpath(m_folder)) {
        qCWarning(lcInstance) << "cannot make" << m_folder
                              << "; a second game would not be noticed";
        return false;
    }
    return true;
}
