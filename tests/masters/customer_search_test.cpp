// The pure pieces of the customer windows: the kana-row filter, the word
// condition, the next code and the renumbered code.

#include "masters/code_update.h"
#include "masters/kana_search.h"

#include <gtest/gtest.h>

using namespace masters;

TEST(KanaRowWhere, RowsListTheirInitialsAndNothingElse)
{
    EXPECT_EQ(KanaRowWhere(QStringLiteral("CUST_NAME_KANA"), 0), QString());
    EXPECT_EQ(KanaRowWhere(QStringLiteral("K"), 11), QString());
    EXPECT_EQ(KanaRowWhere(QStringLiteral("K"), -1), QString());
    const QString a = KanaRowWhere(QStringLiteral("CUST_NAME_KANA"), 1);
    EXPECT_TRUE(a.startsWith(QStringLiteral("(CUST_NAME_KANA LIKE 'あ%' OR "))) << a.toStdString();
    EXPECT_TRUE(a.endsWith(QStringLiteral("CUST_NAME_KANA LIKE 'お%') "))) << a.toStdString();

    struct Case {
        int tab;
        const char16_t *in;   // initials the row holds
        const char16_t *out;  // initials it must not hold
    };
    const Case cases[] = {
        {4, u"たちつてとだぢづでど", u"っア"},  // voiced under た, small kana nowhere
        {6, u"はばぱぽ", u"ゔ"},
        {10, u"わをん", u"ゎワ"},
        {2, u"かが", u"カｶa1"},  // katakana, half-width, letters and digits only under 全
    };
    for (const Case &c : cases) {
        const QString w = KanaRowWhere(QStringLiteral("K"), c.tab);
        for (QChar ch : QString::fromUtf16(c.in))
            EXPECT_TRUE(w.contains(QStringLiteral("K LIKE '%1%'").arg(ch))) << c.tab << " " << QString(ch).toStdString();
        for (QChar ch : QString::fromUtf16(c.out))
            EXPECT_FALSE(w.contains(QStringLiteral("'%1%'").arg(ch))) << c.tab << " " << QString(ch).toStdString();
    }
    EXPECT_EQ(KanaTabs().size(), 11);
    EXPECT_EQ(KanaTabs().front(), QStringLiteral("全"));
}

TEST(WordCondition, EveryColumnIsABoundParameterCutByItsWidth)
{
    const QList<SearchColumn> cols{{QStringLiteral("CUST_CD"), 10}, {QStringLiteral("YUBIN"), 16}};
    EXPECT_TRUE(WordCondition(cols, QStringLiteral("   ")).sql.isEmpty());
    const SearchStatement st = WordCondition(cols, QStringLiteral(" 12345678' OR 1=1 "));
    EXPECT_EQ(st.sql, QStringLiteral("AND ( CUST_CD LIKE CAST(:W_CUST_CD AS VARCHAR(20)) ESCAPE '\\' OR "
                                     "YUBIN LIKE CAST(:W_YUBIN AS VARCHAR(32)) ESCAPE '\\' ) "));
    // 17 characters: past both widths less two.
    EXPECT_TRUE(st.params.value(QStringLiteral("W_CUST_CD")).isNull());
    const SearchStatement nine = WordCondition(cols, QStringLiteral("123456789"));
    EXPECT_TRUE(nine.params.value(QStringLiteral("W_CUST_CD")).isNull());  // 9 > 10 - 2
    EXPECT_EQ(nine.params.value(QStringLiteral("W_YUBIN")).toString(), QStringLiteral("%123456789%"));
    // "%", "_" and "\" are characters of the word.
    const SearchStatement escaped = WordCondition(cols, QStringLiteral("1%_\\"));
    EXPECT_EQ(escaped.params.value(QStringLiteral("W_CUST_CD")).toString(), QStringLiteral("%1\\%\\_\\\\%"));
}

TEST(CodeNumbers, NextCodeAndPaddedCode)
{
    struct Next {
        std::optional<qint64> max;
        const char *maxText;
        const char *expected;
    };
    const Next next[] = {
        {99, "0099", "0100"},  // "0001" .. "0099"
        {10, "9", "11"},       // "1" .. "10": the greatest text is "9"
        {std::nullopt, "", "1"},
        {9999, "9999", "10000"},
    };
    for (const Next &n : next)
        EXPECT_EQ(NextCode(n.max, QLatin1String(n.maxText)), QLatin1String(n.expected)) << n.expected;

    struct Pad {
        qint64 value;
        int digits;
        const char *expected;
    };
    const Pad pads[] = {{1, 4, "0001"}, {23, 4, "0023"}, {456, 4, "0456"}, {12345, 4, "12345"}, {7, 2, "07"},
                        {0, 3, "000"}};
    for (const Pad &p : pads)
        EXPECT_EQ(PaddedCode(p.value, p.digits), QLatin1String(p.expected));
}
