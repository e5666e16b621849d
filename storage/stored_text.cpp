#include "storage/stored_text.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

/// Strict UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off
/// sequence) into UTF-16, a BOM kept as U+FEFF. False at the first ill-formed byte.
bool decodeUtf8(const QByteArray& bytes, QString* text)
{
    // UTF-16 never takes more code units than UTF-8 takes bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    auto* const first = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = first;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = in + bytes.size();
    const auto continuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (in < end) {
#ifdef __SSE2__
        // Level documents are mostly ASCII: widen 16 bytes at a time while no high bit is set.
        const __m128i zero = _mm_setzero_si128();
        while (end - in >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            if (_mm_movemask_epi8(chunk) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(chunk, zero));
            in += 16;
            dst += 16;
        }
        if (in == end)
            break;
#endif
        const unsigned char lead = *in;
        if (lead < 0x80) {
            *dst++ = lead;
            ++in;
            continue;
        }
        const std::ptrdiff_t left = end - in;
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !continuation(in[1]))
                return false;
            *dst++ = char16_t(((lead & 0x1Fu) << 6) | (in[1] & 0x3Fu));
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // E0 needs A0-BF next (no overlong form), ED needs 80-9F (no surrogate).
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            if (left < 3 || in[1] < low || in[1] > high || !continuation(in[2]))
                return false;
            *dst++ = char16_t(((lead & 0x0Fu) << 12) | ((in[1] & 0x3Fu) << 6) | (in[2] & 0x3Fu));
            in += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // F0 needs 90-BF next (no overlong form), F4 needs 80-8F (nothing above U+10FFFF).
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || in[1] < low || in[1] > high || !continuation(in[2]) ||
                !continuation(in[3]))
                return false;
            const char32_t codePoint = ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) |
                                       ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
            *dst++ = QChar::highSurrogate(codePoint);
            *dst++ = QChar::lowSurrogate(codePoint);
            in += 4;
        } else {
            return false; // a continuation byte first, C0/C1 (overlong) or F5-FF
        }
    }
    out.truncate(dst - first);
    *text = std::move(out);
    return true;
}

} // namespace

QByteArray encode(QStringView text)
{
    return text.toUtf8();
}

QString decode(const QByteArray& bytes)
{
    QString text;
    if (decodeUtf8(bytes, &text))
        return text;
    return decodeWindows1252(bytes);
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ =
            QChar((byte >= 0x80 && byte <= 0x9F) ? kWindows1252High[byte - 0x80] : char16_t{byte});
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
