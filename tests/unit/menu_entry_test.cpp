#include "shell/menu_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

/// An Exec value read back as a desktop reads it: the file's string escapes first, then the
/// doubled '%' (anywhere, as GLib expands field codes before it splits), then the quoting.
QStringList readExec(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next;
        } else {
            unescaped += value[i];
        }
    }
    QString expanded;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] != u'%') {
            expanded += unescaped[i];
        } else if (i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            expanded += u'%';
            ++i;
        } else {
            return {QStringLiteral("<a field code: the desktop would put a file name here>")};
        }
    }
    unescaped = expanded;
    QStringList arguments;
    QString current;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = any = true;
        } else if (c == u' ') {
            if (any)
                arguments.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.append(current);
    return arguments;
}

QString valueOf(const QString& text, const QString& key)
{
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    return QString();
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(MenuEntry, TheLauncherComesBackFromTheExecLineWhereverTheGameWasUnpacked)
{
    const char* const paths[] = {
        "/opt/quillmoor/quillmoor",
        "/home/zoë/Spiele und Spaß/quillmoor-1.2/quillmoor",
        "/home/a/100% \"fun\"/it's $HOME `x` \\ here/quillmoor",
        "/home/a/%f%u/quillmoor",
        "/home/a/#1 (new) & co; ~ <b> | * ?/quillmoor",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QString launcher = QString::fromUtf8(path);
        const auto text = MenuEntry::entryText(launcher, QFileInfo(launcher).path());
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(readExec(valueOf(*text, QStringLiteral("Exec"))), QStringList{launcher});
        const QString action = text->mid(text->indexOf(u"[Desktop Action saves]"));
        EXPECT_EQ(readExec(valueOf(action, QStringLiteral("Exec"))),
                  (QStringList{launcher, QStringLiteral("--saves")}));
    }
    EXPECT_EQ(*MenuEntry::execArgument(QStringLiteral("/opt/q/quillmoor")),
              QStringLiteral("/opt/q/quillmoor"));
    EXPECT_EQ(*MenuEntry::execArgument(QStringLiteral("/a b/q")), QStringLiteral("\"/a b/q\""));
    EXPECT_FALSE(MenuEntry::execArgument(QStringLiteral("/a\nb/quillmoor")));
    EXPECT_FALSE(MenuEntry::entryText(QStringLiteral("/a\tb/quillmoor"), QStringLiteral("/a\tb")));
}

TEST(MenuEntry, AddedWithItsIconsAndTakenAwayAgainLeavingThePlayersOwnEntryAlone)
{
    QTemporaryDir bundle, data;
    ASSERT_TRUE(bundle.isValid() && data.isValid());
    writeFile(bundle.path() + "/share/icons/hicolor/48x48/apps/quillmoor.png", "png 48");
    writeFile(bundle.path() + "/share/icons/hicolor/scalable/apps/quillmoor.svg", "<svg/>");
    const QString entry = data.path() + "/applications/games.orvanta.Quillmoor.desktop";
    const QString icon = data.path() + "/icons/hicolor/48x48/apps/quillmoor.png";

    const MenuEntry::Outcome added =
        MenuEntry::add(bundle.path(), bundle.path() + "/quillmoor", data.path());
    ASSERT_TRUE(added.done) << added.message.toStdString();
    EXPECT_EQ(readExec(valueOf(readAll(entry), "Exec")), QStringList{bundle.path() + "/quillmoor"});
    EXPECT_EQ(valueOf(readAll(entry), "Icon"), "quillmoor");
    EXPECT_EQ(readAll(icon), "png 48");
    EXPECT_TRUE(QFileInfo::exists(data.path() + "/icons/hicolor/scalable/apps/quillmoor.svg"));
    // Added again (the folder moved, say): the bundle's own entry is replaced.
    EXPECT_TRUE(MenuEntry::add(bundle.path(), bundle.path() + "/quillmoor", data.path()).done);

    const MenuEntry::Outcome removed = MenuEntry::remove(data.path());
    ASSERT_TRUE(removed.done) << removed.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(QFileInfo::exists(icon));
    EXPECT_TRUE(MenuEntry::remove(data.path()).done) << "nothing to take away is no failure";

    // An entry of the player's own under the same name is neither replaced nor removed.
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
    EXPECT_FALSE(MenuEntry::add(bundle.path(), bundle.path() + "/quillmoor", data.path()).done);
    EXPECT_FALSE(MenuEntry::remove(data.path()).done);
    EXPECT_EQ(valueOf(readAll(entry), "Exec"), "mine");
    EXPECT_FALSE(QFileInfo::exists(icon));
}
