#include "storage/stored_text.h"
#include "tests/storage/gtest_qt.h"

#include <QSet>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace {

struct DecodeCase
{
    const char* label;
    QByteArray bytes;
    QString expected;
};

class StoredTextDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(StoredTextDecodeTest, DecodesUtf8OrElseWindows1252)
{
    EXPECT_EQ(StoredText::decode(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredTextDecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", "", ""}, DecodeCase{"Ascii", "<level/>\r\n", "<level/>\r\n"},
        DecodeCase{"Utf8OtherScripts", "名前 Ωμέγα 😀", "名前 Ωμέγα 😀"},
        DecodeCase{"ByteOrderMarkIsKept", "\xEF\xBB\xBF<a/>", QChar(0xFEFF) + QString("<a/>")},
        DecodeCase{"Windows1252Letters", "Caf\xE9 \x80", "Café €"},
        DecodeCase{"Windows1252Quotes", "\x93hi\x94 \x85", "\u201Chi\u201D \u2026"},
        // Undefined bytes of the code page come back as the code point of the same value.
        DecodeCase{"UndefinedBytes", "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        DecodeCase{"LatinOneUpperHalf", "\xA0\xFF", "\u00A0\u00FF"},
        // Not UTF-8, so the whole file is read in the old code page, not just the bad bytes.
        DecodeCase{"OverlongSlash", "a\xC0\xAF", "a\u00C0\u00AF"},
        DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", "\u00ED\u00A0\u20AC"},
        DecodeCase{"CutOffSequence", "ok \xC3", "ok \u00C3"},
        DecodeCase{"LargestCodePoint", "\xF4\x8F\xBF\xBF", QString::fromUcs4(U"\U0010FFFF", 1)},
        DecodeCase{"AboveTheLargestCodePoint", "\xF4\x90\x80\x80", "\u00F4\u0090\u20AC\u20AC"},
        DecodeCase{"LastBeforeSurrogates", "\xED\x9F\xBF", "\uD7FF"},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", "\u00E0\u20AC\u00AF"},
        DecodeCase{"OverlongFourBytes", "\xF0\x80\x80\xAF", "\u00F0\u20AC\u20AC\u00AF"},
        DecodeCase{"CutOffFourBytes", "ok\xF0\x9F\x98", "ok\u00F0\u0178\u02DC"},
        DecodeCase{"LongAsciiRunThenAccent", "0123456789abcdefghijklmnopqrstuvwxyz é",
                   "0123456789abcdefghijklmnopqrstuvwxyz é"},
        DecodeCase{"LongAsciiRunThenLatinByte", "0123456789abcdefghijklmnopqrstuvwxyz \xE9",
                   "0123456789abcdefghijklmnopqrstuvwxyz \u00E9"},
        DecodeCase{"ValidUtf8ThenALoneLatinByte", "é \xE9", "\u00C3\u00A9 \u00E9"}),
    ByLabel());

// Against Qt's own strict UTF-8 decoder: the same text for valid input, the old code page
// for the rest. The inputs mix well-formed and ill-formed sequences at every position.
TEST(StoredTextTest, AgreesWithQtsStrictUtf8DecoderOnMixedInput)
{
    const QByteArray pieces[] = {
        "a",
        "<level x=\"1\"/>",
        "0123456789abcdef0123",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xEF\xBB\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5",
        "\xFF",
        "\xE9",
        "\x00",
    };
    std::mt19937 random(20240611); // fixed: the same inputs on every run
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 8);
    for (int round = 0; round < 20'000; ++round) {
        QByteArray bytes;
        for (int n = count(random); n > 0; --n)
            bytes += pieces[pick(random)];
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                        QStringDecoder::Flag::ConvertInitialBom);
        const QString utf8 = strict(bytes);
        const QString expected = strict.hasError() ? StoredText::decodeWindows1252(bytes) : utf8;
        ASSERT_EQ(StoredText::decode(bytes), expected) << bytes.toHex(' ').toStdString();
    }
}

TEST(StoredTextTest, Windows1252GivesOneDistinctCharacterPerByte)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = StoredText::decodeWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    QSet<char16_t> seen;
    for (int i = 0; i < 256; ++i) {
        seen.insert(text[i].unicode());
        if (i < 0x80 || i >= 0xA0) {
            EXPECT_EQ(text[i].unicode(), i) << "byte " << i;
        }
    }
    EXPECT_EQ(seen.size(), 256);
}

TEST(StoredTextTest, EncodesUtf8WithoutAByteOrderMarkAndRoundTrips)
{
    const QString text = "Zoë 名前 😀 <a>&amp;\r\n";
    const QByteArray bytes = StoredText::encode(text);
    EXPECT_EQ(bytes, QByteArray("Zoë 名前 😀 <a>&amp;\r\n"));
    EXPECT_EQ(StoredText::decode(bytes), text);
    // Text that looks like Windows-1252 output is written as UTF-8 and reads back unchanged.
    EXPECT_EQ(StoredText::decode(StoredText::encode(QString("Ã©"))), QString("Ã©"));
}

TEST(StoredTextTest, CountsCharactersNotCodeUnitsOrBytes)
{
    const struct
    {
        QString text;
        qsizetype count;
    } cases[] = {
        {"", 0},
        {"abc\r\n", 5},
        {"é€", 2},
        {"😀😀", 2},
        {QString(QChar(0xD800)) + u'a', 2}, // a lone surrogate still counts as one
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoredText::characterCount(c.text), c.count) << c.text.toStdString();
}

} // namespace
