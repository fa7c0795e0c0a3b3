#include "platform/text/cp932.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char16_t *text;
    const char *bytes;
};

// Characters whose CP932 bytes are fixed by the code page.
TEST(Cp932, KnownCharactersRoundTrip)
{
    const Case cases[] = {
        {u"ABC 123", "ABC 123"},
        {u"見積書", "\x8C\xA9\x90\xCF\x8F\x91"},
        {u"ｱｲｳｰﾞ", "\xB1\xB2\xB3\xB0\xDE"},           // half-width kana
        {u"①㈱", "\x87\x40\x87\x8A"},                   // NEC row 13
        {u"髙", "\xFB\xFC"},                              // IBM extension
        {u"～", "\x81\x60"},                              // full-width tilde
        {u"＼－", "\x81\x5F\x81\x7C"},
        {u"", ""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        bool lossless = false;
        EXPECT_EQ(text::ToCp932(text, &lossless), QByteArray(c.bytes)) << text.toStdString();
        EXPECT_TRUE(lossless);
        bool ok = false;
        EXPECT_EQ(text::FromCp932(QByteArray(c.bytes), &ok), text);
        EXPECT_TRUE(ok);
    }
}

// The JIS-style code points that Windows writes with the same bytes.
TEST(Cp932, JisStyleCodePointsTakeTheCp932Bytes)
{
    bool lossless = false;
    EXPECT_EQ(text::ToCp932(QString::fromUtf16(u"〜−‖"), &lossless),
              QByteArray("\x81\x60\x81\x7C\x81\x61"));
    EXPECT_TRUE(lossless);
    EXPECT_EQ(text::FromCp932("\x81\x60"), QString::fromUtf16(u"～"));
}

TEST(Cp932, CharacterWithoutCp932FormBecomesOneQuestionMark)
{
    const struct {
        const char16_t *text;
        const char *bytes;
    } cases[] = {
        {u"a𠮷b", "a?b"},                      // surrogate pair: one "?"
        {u"😀見", "?\x8C\xA9"},
        {u"x€", "x?"},
        {u"\xD800z", "?z"},                     // lone surrogate
        {u"end\xD83D", "end?"},                 // cut-off pair at the end
    };
    for (const auto &c : cases) {
        bool lossless = true;
        EXPECT_EQ(text::ToCp932(QString::fromUtf16(c.text), &lossless), QByteArray(c.bytes));
        EXPECT_FALSE(lossless);
    }
}

TEST(Cp932, InvalidBytesBecomeReplacementCharacter)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a\x80z", QString::fromUtf16(u"a\xFFFDz")},
        {"\xFF\xFD", QString::fromUtf16(u"\xFFFD\xFFFD")},
        {"\x8C\xA9\x8C", QString::fromUtf16(u"見\xFFFD")},  // lead byte cut off
        {"\x81\x20x", QString::fromUtf16(u"\xFFFD x")},     // bad trail byte kept
    };
    for (const auto &c : cases) {
        bool ok = true;
        EXPECT_EQ(text::FromCp932(c.bytes, &ok), c.text) << c.bytes.toHex().toStdString();
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    EXPECT_EQ(text::FromCp932(QByteArray("a\0b", 3), &ok), QString::fromUtf16(u"a\0b", 3));
    EXPECT_TRUE(ok);
}

TEST(Cp932, LargeTextWithScatteredFailures)
{
    QString text;
    QByteArray expected;
    for (int i = 0; i < 200000; ++i) {
        text += QString::fromUtf16(u"ｶﾅ漢字①,");
        expected += QByteArray("\xB6\xC5\x8A\xBF\x8E\x9A\x87\x40,");
        if (i % 1000 == 0) {
            text += QString::fromUtf16(u"𠮷");
            expected += '?';
        }
    }
    bool lossless = true;
    const QByteArray bytes = text::ToCp932(text, &lossless);
    EXPECT_FALSE(lossless);
    ASSERT_EQ(bytes, expected);

    QByteArray broken = bytes;
    broken[100] = '\x80';
    bool ok = true;
    const QString back = text::FromCp932(broken, &ok);
    EXPECT_FALSE(ok);
    // Byte 100 starts repetition 11 (9 bytes each after the first and its
    // "?"), character 6 + 1 + 10 x 6.
    QString want = text::FromCp932(bytes);
    want[67] = QChar(0xFFFD);
    EXPECT_EQ(back, want);
}

}  // namespace
