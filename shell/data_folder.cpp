#include "shell/data_folder.h"

#include "game/game_identity.h"

#include <QDir>
#include <QLoggingCategory>
#include <QtGlobal>

Q_LOGGING_CATEGORY(lcShell, "quillmoor.shell")

QString dataFolderPath(const QString& gameTitle)
{
    // The platform's own separator, and the pieces joined as they are: a base that already ends
    // in a separator gives two in a row, which the file system takes as one.
    const QChar sep = QDir::separator();
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) {
        base = qEnvironmentVariable("XDG_DATA_HOME");
        if (!QDir::isAbsolutePath(base))
            base =
                QDir::homePath() + sep + QStringLiteral(".local") + sep + QStringLiteral("share");
    }
    return base + sep + QLatin1StringView(Game::Publisher) + sep + gameTitle;
}

bool makeSureFolderExists(const QString& path)
{
    if (QDir().mkpath(path))
        return true;
    qCWarning(lcShell) << "could not create the data folder" << path
                       << "; saving will fail until it exists";
    return false;
}
