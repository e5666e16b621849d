#pragma once

// One self-checking version of a level document, as the crash test saves them: a torn,
// mixed or cut-off file cannot pass the check.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace LevelVersion {

inline quint32 checksum(QStringView payload)
{
    quint32 hash = 2166136261u; // FNV-1a over the UTF-16 code units
    for (const QChar c : payload) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return hash;
}

/// The document for a sequence number: "<sequence>;<length>;<checksum>;<payload>", with a
/// payload whose length and characters vary with the number (no "|", which ends the data).
inline QString make(quint64 sequence)
{
    // One character each, from one string: ASCII, markup, Latin-1, the euro sign, a CJK
    // character, one beyond 16 bits, and the line ends.
    static const QStringList alphabet = [] {
        QStringList letters;
        for (const uint code : QStringLiteral("abcXYZ09 <>/=\"é€名😀\r\n").toUcs4()) {
            const char32_t letter = code;
            letters.append(QString::fromUcs4(&letter, 1));
        }
        return letters;
    }();
    const quint64 count = (sequence * 7919u) % 12000u;
    QString payload;
    payload.reserve(qsizetype(count) * 2);
    for (quint64 i = 0; i < count; ++i)
        payload += alphabet[qsizetype((sequence + i * 31u) % quint64(alphabet.size()))];
    return QStringLiteral("%1;%2;%3;").arg(sequence).arg(payload.size()).arg(checksum(payload)) +
           payload;
}

/// The sequence number of a stored profile: one complete version followed by "\r\n";
/// nothing when the text is anything else.
inline std::optional<quint64> check(QStringView stored)
{
    if (!stored.endsWith(u"\r\n"))
        return std::nullopt;
    const QStringView document = stored.chopped(2);
    const qsizetype first = document.indexOf(u';');
    const qsizetype second = first < 0 ? -1 : document.indexOf(u';', first + 1);
    const qsizetype third = second < 0 ? -1 : document.indexOf(u';', second + 1);
    if (third < 0)
        return std::nullopt;
    bool ok = false;
    const quint64 sequence = document.left(first).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    const qsizetype length = document.mid(first + 1, second - first - 1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const quint32 sum = document.mid(second + 1, third - second - 1).toUInt(&ok);
    const QStringView payload = document.mid(third + 1);
    if (!ok || payload.size() != length || checksum(payload) != sum)
        return std::nullopt;
    return sequence;
}

} // namespace LevelVersion
