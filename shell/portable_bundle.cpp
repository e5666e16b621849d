/*
 * Finds the folder of the running program and reads a bundle's name from the marker file there.
 * Once the application object exists, programFolder asks Qt; before that, on Linux, it resolves
 * /proc/self/exe.
 */
#include "shell/portable_bundle.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace PortableBundle {

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    // Before the application object: the program as the kernel knows it, links resolved.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    if (program.exists())
        return QFileInfo(program.symLinkTarget()).absolutePath();
#endif
    return QString();
}

std::optional<QString> name(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    QFile marker(folder + u'/' + QLatin1StringView(MarkerFile));
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(marker.readLine(256)).trimmed();
    // A marker with only blank text on its first line counts as no bundle.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace PortableBundle
