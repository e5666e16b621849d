#include "shell/menu_entry.h"

#include "game/game_identity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace MenuEntry {

namespace {

/// The icon's name in the menu, the package's too.
const QString kIconName = QStringLiteral("quillmoor");

/// Characters that make an Exec argument need quotes.
bool needsQuotes(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString entryPath(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/applications/") + QLatin1StringView(FileName);
}

/// The value of a key in an entry's main group, or nothing.
std::optional<QString> valueOf(const QString& text, const QString& key)
{
    bool inMainGroup = false;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(u'[')) {
            inMainGroup = line.trimmed() == u"[Desktop Entry]";
            continue;
        }
        if (inMainGroup && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return std::nullopt;
}

/// Whether the entry at path was written by a bundle (any bundle's: an old copy of the game
/// that was moved or deleted is replaced and removed too).
bool writtenByBundle(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return valueOf(QString::fromUtf8(file.read(64 * 1024)), QLatin1StringView(BundleKey))
        .has_value();
}

/// The bundle's icons, as paths relative to its hicolor folder ("48x48/apps/quillmoor.png").
QStringList bundleIcons(const QString& bundleFolder)
{
    const QString hicolor = bundleFolder + QStringLiteral("/share/icons/hicolor");
    QStringList icons;
    QDirIterator it(hicolor,
                    {kIconName + QStringLiteral(".png"), kIconName + QStringLiteral(".svg")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        icons.append(QDir(hicolor).relativeFilePath(it.next()));
    icons.sort();
    return icons;
}

} // namespace

std::optional<QString> execArgument(const QString& argument)
{
    bool quote = argument.isEmpty();
    QString quoted;
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
        if (needsQuotes(c))
            quote = true;
        // Inside quotes these four take a backslash; '%' is a field code unless doubled.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    // The four that take a backslash are reserved characters too: an argument without quotes
    // has none of them.
    if (quote)
        quoted = u'"' + quoted + u'"';
    // The value is a string of the desktop file too, where a backslash is written twice.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

std::optional<QString> entryText(const QString& launcherPath, const QString& bundleFolder)
{
    const std::optional<QString> program = execArgument(launcherPath);
    if (!program || bundleFolder.contains(u'\n') || bundleFolder.contains(u'\r'))
        return std::nullopt;
    const QString title = QString::fromUtf8(Game::Title);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Play %1\n"
                          "Exec=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "Categories=Game;\n"
                          "StartupWMClass=quillmoor\n"
                          "Actions=saves;\n"
                          "%4=%5\n"
                          "\n"
                          "[Desktop Action saves]\n"
                          "Name=Saves\n"
                          "Exec=%2 --saves\n")
        .arg(title, *program, kIconName, QLatin1StringView(BundleKey),
             QString(bundleFolder).replace(u'\\', QStringLiteral("\\\\")));
}

QString userDataFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

Outcome add(const QString& bundleFolder, const QString& launcherPath, const QString& dataFolder)
{
    const std::optional<QString> text = entryText(launcherPath, bundleFolder);
    if (!text)
        return {false, QStringLiteral("The game's folder has a name a menu entry cannot hold (a "
                                      "line break or a control character): %1")
                           .arg(bundleFolder)};
    const QString path = entryPath(dataFolder);
    if (QFileInfo::exists(path) && !writtenByBundle(path))
        return {false, QStringLiteral("A menu entry of your own is already there and was left as "
                                      "it is: %1")
                           .arg(path)};

    // The icons first: an entry never names an icon that is not there yet.
    const QString bundleHicolor = bundleFolder + QStringLiteral("/share/icons/hicolor/");
    const QString userHicolor = dataFolder + QStringLiteral("/icons/hicolor/");
    for (const QString& icon : bundleIcons(bundleFolder)) {
        const QString target = userHicolor + icon;
        if (!QDir().mkpath(QFileInfo(target).path()))
            return {false,
                    QStringLiteral("Could not make the folder %1").arg(QFileInfo(target).path())};
        QFile::remove(target);
        if (!QFile::copy(bundleHicolor + icon, target))
            return {false, QStringLiteral("Could not copy the icon to %1").arg(target)};
    }

    if (!QDir().mkpath(QFileInfo(path).path()))
        return {false, QStringLiteral("Could not make the folder %1").arg(QFileInfo(path).path())};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text->toUtf8()) < 0 || !file.commit())
        return {false, QStringLiteral("Could not write %1: %2").arg(path, file.errorString())};
    return {true,
            QStringLiteral("%1 is in the menu: %2").arg(QString::fromUtf8(Game::Title), path)};
}

Outcome remove(const QString& dataFolder)
{
    const QString path = entryPath(dataFolder);
    if (!QFileInfo::exists(path))
        return {true,
                QStringLiteral("%1 was not in your menu.").arg(QString::fromUtf8(Game::Title))};
    if (!writtenByBundle(path))
        return {false, QStringLiteral("The menu entry %1 was not written by the game and was left "
                                      "as it is.")
                           .arg(path)};
    if (!QFile::remove(path))
        return {false, QStringLiteral("Could not remove %1").arg(path)};
    // The icons that came with it; a package's own are in the system's folders, not here.
    QDirIterator it(dataFolder + QStringLiteral("/icons/hicolor"),
                    {kIconName + QStringLiteral(".png"), kIconName + QStringLiteral(".svg")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
    return {true, QStringLiteral("%1 is out of the menu.").arg(QString::fromUtf8(Game::Title))};
}

} // namespace MenuEntry
