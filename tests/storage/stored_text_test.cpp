#include "storage/stored_text.h"

#include "table_label.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

struct DecodeCase
{
    const char* label;
    QByteArray bytes;
    QString expected;
};

class StoredTextDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StoredTextDecodeTest, DecodesUtf8OrElseWindows1252)
{
    EXPECT_EQ(StoredText::decode(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredTextDecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", "", ""},
        DecodeCase{"Ascii", "<level/>\r\n", "<level/>\r\n"},
        DecodeCase{"Utf8OtherScripts", "名前 Ωμέγα 😀", "名前 Ωμέγα 😀"},
        DecodeCase{"ByteOrderMarkIsKept", "\xEF\xBB\xBF<a/>", "\uFEFF<a/>"},
        DecodeCase{"Windows1252Letters", "Caf\xE9 \x80", "Café €"},
        DecodeCase{"Windows1252Quotes", "\x93hi\x94 \x85", "\u201Chi\u201D \u2026"},
        // Undefined bytes of the code page come back as the code point of the same value.
        DecodeCase{"UndefinedBytes", "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        DecodeCase{"LatinOneUpperHalf", "\xA0\xFF", "\u00A0\u00FF"},
        // Not UTF-8, so the whole file is read in the old code page, not just the bad bytes.
        DecodeCase{"OverlongSlash", "a\xC0\xAF", "a\u00C0\u00AF"},
        DecodeCase{"EncodedSurrogate", "\xED\xA0\x80", "\u00ED\u00A0\u20AC"},
        DecodeCase{"CutOffSequence", "ok \xC3", "ok \u00C3"},
        DecodeCase{"ValidUtf8ThenALoneLatinByte", "é \xE9", "\u00C3\u00A9 \u00E9"}),
    ByLabel());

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
