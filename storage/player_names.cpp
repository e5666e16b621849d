#include "storage/player_names.h"

#include "game/game_identity.h"

#include <QStringList>

#ifdef Q_OS_WIN
#include "storage/file_system.h"
#endif

namespace PlayerNames {

namespace {

// NAME_MAX of the file systems the host runs on counts bytes of the encoded name.
constexpr qsizetype kMaxFileNameBytes = 255;

} // namespace

QString formRefusal(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name == u"." || name == u"..")
        return QStringLiteral("the name stands for a folder");
    if (name.startsWith(u'.'))
        return QStringLiteral("a leading dot would make a hidden file, which reads as absent");
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c == u'/' || c == u'\\')
            return QStringLiteral("the name holds a folder separator");
        if (c < 0x20 || c == 0x7F)
            return QStringLiteral("the name holds a control character (U+%1)")
                .arg(int{c}, 4, 16, QChar(u'0'));
        if (c == u'*' || c == u'?')
            return QStringLiteral("the name holds a wildcard");
        // The channel's own separators: "|" ends the name in a save, "," parts the player list.
        // A profile named with one could never be saved or loaded again.
        if (c == u'|' || c == u',')
            return QStringLiteral("the name holds \"%1\", a separator of the game's commands")
                .arg(QChar(c));
#ifdef Q_OS_WIN
        if (c == u'<' || c == u'>' || c == u':' || c == u'"')
            return QStringLiteral("the name holds a character that Windows refuses in file names");
#endif
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return QStringLiteral("the name holds an unpaired surrogate");
        }
        if (QChar::isLowSurrogate(c))
            return QStringLiteral("the name holds an unpaired surrogate");
    }
#ifdef Q_OS_WIN
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return QStringLiteral("Windows drops trailing dots and spaces from file names");
    // What is left for Windows to refuse here is a device name (CON, NUL, COM1, ...), in any
    // letter case and with any extension.
    if (!FileSystem::windowsNameRefusal(name.toStdString()).empty())
        return QStringLiteral("the name is reserved for a device");
#endif
    // No file name of kMaxFileNameBytes has more UTF-16 units than bytes, and capitals keep the
    // units: a longer name cannot even match an existing profile.
    const qsizetype units = profileFileName(name).size();
    if (units > kMaxFileNameBytes)
        return QStringLiteral("the name is %1 characters long; no file name is").arg(name.size());
    return {};
}

QString lengthRefusal(const QString& name)
{
    const qsizetype bytes = profileFileName(name).toUtf8().size();
    if (bytes > kMaxFileNameBytes)
        return QStringLiteral("the file name would be %1 bytes long, more than %2")
            .arg(bytes)
            .arg(kMaxFileNameBytes);
    return {};
}

QString refusalReason(const QString& name)
{
    const QString reason = formRefusal(name);
    return reason.isEmpty() ? lengthRefusal(name) : reason;
}

QString profileFileName(const QString& name)
{
    return name + QLatin1StringView(Game::ProfileSuffix);
}

} // namespace PlayerNames
