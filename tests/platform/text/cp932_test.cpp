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

// Look-alikes take the bytes of another character and are read back as
// that one: they count as characters CP932 cannot hold (the conversion is
// not lossless and FirstNonCp932 finds them), while the character they turn
// into is held.
TEST(Cp932, LookAlikesThatComeBackAsAnotherCharacterAreNotHeld)
{
    const struct {
        const char16_t *lookAlike;
        const char *bytes;
        const char16_t *readBack;
    } cases[] = {
        {u"¥", "\\", u"\\"},
        {u"〜", "\x81\x60", u"～"},
        {u"−", "\x81\x7C", u"－"},
        {u"¢", "\x81\x91", u"￠"},
        {u"£", "\x81\x92", u"￡"},
        {u"¬", "\x81\xCA", u"￢"},
        {u"‖", "\x81\x61", u"∥"},
        {u"—", "\x81\x5C", u"―"},
        {u"‾", "~", u"~"},
    };
    for (const auto &c : cases) {
        const QString lookAlike = QString::fromUtf16(c.lookAlike);
        const QString readBack = QString::fromUtf16(c.readBack);
        SCOPED_TRACE(lookAlike.toStdString());
        const QString value = QStringLiteral("備考") + lookAlike + QStringLiteral("1,000");
        bool lossless = true;
        EXPECT_EQ(text::ToCp932(value, &lossless), text::ToCp932(QStringLiteral("備考")) + c.bytes + "1,000");
        EXPECT_FALSE(lossless);
        EXPECT_EQ(text::FromCp932(c.bytes), readBack);
        EXPECT_EQ(text::FirstNonCp932(value), 2);
        EXPECT_EQ(text::FirstNonCp932(QStringLiteral("ab") + lookAlike), 2);  // after a run of ASCII

        const QString held = QStringLiteral("備考") + readBack;
        EXPECT_EQ(text::FirstNonCp932(held), -1);
        text::ToCp932(held, &lossless);
        EXPECT_TRUE(lossless);

        // The question shows what the file would give back.
        text::Cp932Check check;
        EXPECT_FALSE(check.add(1, QStringLiteral("備考"), value));
        EXPECT_TRUE(text::Cp932Question(check).contains(
            QStringLiteral("文字「%1」(U+%2 →「%3」)")
                .arg(lookAlike, QString::number(lookAlike[0].unicode(), 16).toUpper().rightJustified(4, u'0'),
                     readBack)))
            << text::Cp932Question(check).toStdString();
    }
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

// The place of the first character CP932 lacks, ASCII and long runs too.
TEST(Cp932, FirstNonCp932FindsTheFirstCharacterWithoutAForm)
{
    const QString longRun = QString(3000, QChar(u'見')) + QString::fromUtf16(u"😀");
    const struct {
        QString text;
        qsizetype at;
    } cases[] = {
        {QString(), -1},
        {QStringLiteral("plain ascii ~\\"), -1},
        {QString::fromUtf16(u"髙﨑①～－∥ｶﾅ"), -1},
        {QString::fromUtf16(u"髙﨑①～〜ｶﾅ"), 4},    // a look-alike
        {QString::fromUtf16(u"見積〜𠮷"), 2},         // a character without a form
        {QString::fromUtf16(u"見積𠮷〜"), 2},
        {QString::fromUtf16(u"𠮷野家工務店"), 0},
        {QString::fromUtf16(u"ab€c𠮷"), 2},
        {QString::fromUtf16(u"見積\xD800"), 2},     // lone surrogate
        {QString::fromUtf16(u"見積\xD83D"), 2},     // cut-off pair at the end
        {longRun, 3000},                              // past the first converter buffer
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        EXPECT_EQ(text::FirstNonCp932(c.text), c.at);
        bool lossless = false;
        text::ToCp932(c.text, &lossless);
        EXPECT_EQ(lossless, c.at < 0);
    }
}

// The check keeps the first five values with their place and character and
// counts the rest; the question names them all.
TEST(Cp932, CheckKeepsTheFirstFiveAndCountsAll)
{
    text::Cp932Check check;
    EXPECT_TRUE(check.add(1, QStringLiteral("名称"), QStringLiteral("髙橋工務店")));
    EXPECT_TRUE(check.isEmpty());
    EXPECT_FALSE(check.add(2, QStringLiteral("名称"), QString::fromUtf16(u"𠮷野家工務店")));
    for (int r = 3; r <= 9; ++r)
        check.add(QStringLiteral("内訳"), r, QStringLiteral("備考"), QStringLiteral("x€") + QString(40, u'あ'));
    EXPECT_EQ(check.count(), 8);
    ASSERT_EQ(check.first().size(), 5);
    const text::Cp932Check::Miss &m = check.first()[0];
    EXPECT_EQ(m.row, 2);
    EXPECT_EQ(m.column, QStringLiteral("名称"));
    EXPECT_EQ(m.character, QString::fromUtf16(u"𠮷"));
    EXPECT_EQ(m.value, QString::fromUtf16(u"𠮷野家工務店"));
    EXPECT_EQ(check.first()[4].row, 6);

    const QString q = text::Cp932Question(check);
    EXPECT_TRUE(q.contains(QStringLiteral("8 件"))) << q.toStdString();
    EXPECT_TRUE(q.contains(QString::fromUtf16(u"2行目「名称」　文字「𠮷」(U+20BB7)　𠮷野家工務店"))) << q.toStdString();
    EXPECT_TRUE(q.contains(QStringLiteral("内訳6行目「備考」　文字「€」(U+20AC)　x€"))) << q.toStdString();
    EXPECT_FALSE(q.contains(QStringLiteral("内訳7行目")));
    EXPECT_TRUE(q.contains(QStringLiteral("ほか 3 件")));
    EXPECT_TRUE(q.contains(QStringLiteral("UTF-8で書き込みますか？")));
    EXPECT_TRUE(q.contains(u'…'));  // a long value is cut short
}

}  // namespace
