#include "platform/text/unicode_str_utils.h"

#include <gtest/gtest.h>

using namespace UnicodeStrUtils;

namespace {
const QString kPair = QString::fromUtf16(u"\U00020BB7");  // 𠮷, one character in two units
}

TEST(UnicodeStrUtils, CountsCodePoints)
{
    QString lone;
    lone.append(QChar(char16_t(0xDC00)));
    QString withZero = QStringLiteral("ab");
    withZero.append(QChar(u'\0'));
    withZero.append(QStringLiteral("cd"));
    struct Case {
        QString s;
        int n;
    } cases[] = {{QString(), 0}, {kPair, 1}, {lone, 0}, {QStringLiteral("ab") + kPair + QStringLiteral("c"), 4},
                 {withZero, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(CountChars(c.s), c.n);
}

TEST(UnicodeStrUtils, CharRangesAndDeletion)
{
    // 10 characters with two pairs: a 𠮷 b c 𠮷 d e f g h
    const QString s = QStringLiteral("a") + kPair + QStringLiteral("bc") + kPair + QStringLiteral("defgh");
    QString cut = s;
    DeleteChars(cut, 6, static_cast<int>(cut.size()));
    EXPECT_EQ(cut, QStringLiteral("a") + kPair + QStringLiteral("bc") + kPair);
    EXPECT_EQ(CutToChars(s, 5), cut);
    EXPECT_EQ(CutToChars(s, 10), s);  // exactly the width: unchanged
    EXPECT_EQ(CutToChars(s, 4), QStringLiteral("a") + kPair + QStringLiteral("bc"));

    for (int index : {0, -1, 11}) {
        QString same = s;
        DeleteChars(same, index, 3);
        EXPECT_EQ(same, s) << index;
    }
    TCharRange empty = GetCharRange(QString(), 3, 2);
    EXPECT_EQ(empty.StartIndex, 3);
    EXPECT_EQ(empty.EndIndex, 4);
    EXPECT_EQ(empty.UnitCount, 2);

    TCharRange r = GetCharRange(s, 2, 1);  // the pair: both units
    EXPECT_EQ(r.StartIndex, 2);
    EXPECT_EQ(r.EndIndex, 3);

    QString dangling = QStringLiteral("ab");
    dangling.append(QChar(char16_t(0xD842)));  // a high surrogate as last unit
    TCharRange d = GetCharRange(dangling, 3, 1);
    EXPECT_EQ(d.EndIndex, 4);  // one past the text
    DeleteChars(dangling, 3, 1);
    EXPECT_EQ(dangling, QStringLiteral("ab"));
}

TEST(UnicodeStrUtils, NormalizesToComposedForm)
{
    QString out = QStringLiteral("x");
    EXPECT_TRUE(NormalizeText(QString(), out, 1));
    EXPECT_TRUE(out.isEmpty());
    const QString decomposed = QString::fromUtf16(u"\u304B\u3099");  // か + combining voiced mark
    ASSERT_TRUE(NormalizeText(decomposed, out, 1));
    EXPECT_EQ(out, QString::fromUtf16(u"\u304C"));  // が
    EXPECT_FALSE(NormalizeText(decomposed, out, 9));
}

TEST(UnicodeStrUtils, MapsBetweenHalfAndFullWidth)
{
    using namespace UnicodeStrUtils;
    struct Case {
        const char16_t *full;
        const char16_t *half;
    };
    const Case cases[] = {
        {u"ガ", u"ｶﾞ"},
        {u"パピプペポ", u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {u"ヴァイオリン", u"ｳﾞｧｲｵﾘﾝ"},
        {u"ＡＢＣ　１２３！", u"ABC 123!"},
        {u"「ドア」、ー。・", u"｢ﾄﾞｱ｣､ｰ｡･"},
        {u"￥", u"\u00A5"},
        {u"見積ヂヅ", u"見積ﾁﾞﾂﾞ"},
    };
    for (const Case &c : cases) {
        const QString full = QString::fromUtf16(c.full);
        const QString half = QString::fromUtf16(c.half);
        EXPECT_EQ(MapText(full, LCMAP_HALFWIDTH), half) << full.toStdString();
        EXPECT_EQ(MapText(half, LCMAP_FULLWIDTH), full) << half.toStdString();
    }
    // A mark that cannot combine becomes the full-width mark of its own.
    EXPECT_EQ(MapText(QStringLiteral(u"ｱﾞ"), LCMAP_FULLWIDTH), QStringLiteral(u"ア゛"));
    // Kana without a half-width form and pairs pass through.
    EXPECT_EQ(MapText(QStringLiteral(u"ヵひ𠮷"), LCMAP_HALFWIDTH), QStringLiteral(u"ヵひ𠮷"));
    // Flags the mapping does not know leave the text as it is.
    EXPECT_EQ(MapText(QStringLiteral(u"ｶﾞ"), LCMAP_HALFWIDTH | LCMAP_FULLWIDTH), QStringLiteral(u"ｶﾞ"));
    EXPECT_EQ(MapText(QStringLiteral(u"ｶﾞ"), 0), QStringLiteral(u"ｶﾞ"));
}
