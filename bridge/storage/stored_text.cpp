#include "storage/stored_text.h"

#include <QStringDecoder>

#include <array>

namespace StoredText {

namespace {

// Bytes 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1. The undefined
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map to themselves, as Windows' own converter does.
constexpr std::array<char16_t, 32> kWindows1252High{
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

} // namespace

QByteArray encode(QStringView text)
{
    return text.toUtf8();
}

QString decode(const QByteArray& bytes)
{
    // Stateless: a sequence cut off at the end is an error, not something to finish later.
    // ConvertInitialBom: a leading BOM is part of what the game stored and is handed back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                  | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar((byte >= 0x80 && byte <= 0x9F) ? kWindows1252High[byte - 0x80]
                                                      : char16_t{byte});
    }
    return text;
}

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A well-formed surrogate pair is one character; a lone surrogate counts as one too.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace StoredText
