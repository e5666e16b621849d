// Where one game per user keeps its lock and socket on POSIX systems.

#include "shell/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

QString SingleInstance::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return runtime + QStringLiteral("/quillmoor");
    return QDir::tempPath() + QStringLiteral("/quillmoor-") + QString::number(geteuid());
}

bool SingleInstance::claimFolder()
{
    const QByteArray path = QFile::encodeName(m_folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(lcInstance).nospace()
            << "cannot make " << m_folder << ": " << std::strerror(errno)
            << "; a second game would not be noticed";
        return false;
    }
    // Another user could have made the folder first (in a shared temporary folder, say) and
    // would then see, or answer for, this user's game.
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        qCWarning(lcInstance) << m_folder
                              << "is not a folder private to this user; a second game would not "
                                 "be noticed";
        return false;
    }
    return true;
}
