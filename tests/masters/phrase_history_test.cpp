// The searches' pure pieces and the usage-history statements run against
// real lines: the kinds, the restriction, the search word, both orders, and
// which lines count.

#include "masters/phrase_history.h"
#include "tests/masters/masters_fixture.h"

#include <QVariantMap>

using namespace masters;

namespace {

// The two enclosing "%" take two places of the width, so a word may have at most width − 2
// characters; one more gives a null value, not a shortened word.
TEST(LikeParam, CountsCodePointsAndEmptiesPastTheWidth)
{
    const QString pair = QString::fromUtf8("𠮷");  // one character, two UTF-16 units
    struct Case {
        QString text;
        int width;
        bool null;
    };
    // Apart from the last, the rows stand in pairs around the limit: with width 200, 198
    // characters pass and 199 do not. The empty text is no error; it gives "%%", a pattern that
    // matches any text.
    const Case cases[] = {
        {QStringLiteral("abc"), 5, false},      // 3 = 5 − 2
        {QStringLiteral("abcd"), 5, true},      // 4 > 3
        {pair.repeated(3), 5, false},           // 3 characters, 6 units
        {pair.repeated(4), 5, true},
        {QString(198, u'あ'), 200, false},
        {QString(199, u'あ'), 200, true},
        {QString(), 200, false},
    };
    for (const Case &c : cases) {
        const QVariant v = LikeParam(c.text, c.width);
        // size() counts UTF-16 units, so a failure in the rows of pairs prints 6 or 8, not 3 or 4.
        EXPECT_EQ(v.isNull(), c.null) << c.text.size();
        if (!c.null) {
            EXPECT_EQ(v.toString(), u'%' + c.text + u'%');
        }
    }
    // "%", "_" and "\\" are escaped; the width counts the typed characters.
    EXPECT_EQ(LikeParam(QStringLiteral("1%_\\"), 6).toString(), QStringLiteral("%1\\%\\_\\\\%"));
    // Five typed characters exceed 6 − 2 = 4. The four of the check before pass, although their
    // escaped pattern is 9 characters long.
    EXPECT_TRUE(LikeParam(QStringLiteral("1%_\\x"), 6).isNull());
}

// The new word goes to the front, an equal one further back is removed, and the rest keep their
// order.
TEST(WordHistory, NewestFirstWithoutRepeatsAndAtMostTwenty)
{
    const QStringList yxz{QStringLiteral("Y"), QStringLiteral("X"), QStringLiteral("Z")};
    EXPECT_EQ(WordHistory(yxz, QStringLiteral("X")), (QStringList{"X", "Y", "Z"}));
    EXPECT_EQ(WordHistory(yxz, QString()), yxz);                                       // nothing added
    EXPECT_EQ(WordHistory(yxz, QStringLiteral("x")), (QStringList{"x", "Y", "X", "Z"}));  // case-sensitive
    // Both old "A" entries give way to the one put in front, so repeats already in the list do not
    // survive.
    EXPECT_EQ(WordHistory({"A", "B", "A"}, QStringLiteral("A")), (QStringList{"A", "B"}));
    QStringList twenty;
    for (int i = 1; i <= 20; ++i)
        twenty << QString::number(i);
    // 21 words are cut to 20 from the end: "20" falls out and "19" becomes the last.
    const QStringList r = WordHistory(twenty, QStringLiteral("new"));
    ASSERT_EQ(r.size(), 20);
    EXPECT_EQ(r.first(), QStringLiteral("new"));
    EXPECT_EQ(r.last(), QStringLiteral("19"));  // the oldest dropped
}

TEST(PhraseHistoryStatement, UnknownCallGivesNothing)
{
    // An unknown call yields an empty optional, so a caller has to test the result before using
    // its sql or params, as run() does below.
    EXPECT_FALSE(PhraseHistoryStatement(PhraseKind::Komoku, QStringLiteral("工事"), {}, {}, {}));
}

// Stores the same estimate, invoice and order lines before each test. run() then builds a
// statement, binds its parameters and executes it, so a test checks the SQL and its counts
// together, not the wording of the SQL.
class PhraseHistoryDb : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        // Estimate: heading "内装" (node 1) with two "クロス" lines, a "床" line and
        // its subtotal; a top-level "外構" heading with a "床" line.
        // Invoice and order lines have texts of their own.
        line("T_MITSUMORI_SUB", "M", 1, "1", "", "内装工事", "", "", "");
        // This line and the next share item and specification but not the remark: "クロス" and "W900"
        // count 2, while "壁" and "天井" count 1 each.
        line("T_MITSUMORI_SUB", "M", 2, "2", "1", "クロス", "W900", "壁", "");
        line("T_MITSUMORI_SUB", "M", 3, "3", "1", "クロス", "W900", "天井", "");
        line("T_MITSUMORI_SUB", "M", 4, "4", "1", "床", "H1200", "", "");
        // The filled KUBUN_FLG keeps "小計" out of the item names, yet its specification is still
        // counted. The two kinds of search are told apart by this line.
        line("T_MITSUMORI_SUB", "M", 5, "5", "1", "小計", "小計の規格", "", "小計");
        line("T_MITSUMORI_SUB", "M", 6, "6", "", "外構", "", "", "");
        line("T_MITSUMORI_SUB", "M", 7, "7", "6", "床", "H1200", "", "");
        line("T_SEIKYU_SUB", "S", 1, "1", "", "請求見出し", "", "", "");
        line("T_SEIKYU_SUB", "S", 2, "2", "1", "請求明細", "S規格", "S備考", "");
        line("T_TYUMON_SUB", "T", 1, "", "", "注文明細", "T規格", "T備考", "");
        line("T_TYUMON_SUB", "T", 2, "", "", "注文明細", "T規格", "", "");
    }
    // Inserts one line. `link` is the line's own node and `parent` the node of its heading; for
    // T_TYUMON_SUB, which is written without link columns, `kind`, `link` and `parent` are
    // ignored.
    void line(const char *table, const char *kind, int n, const char *link, const char *parent, const QString &komoku,
              const QString &shiyo, const QString &tekiyo, const QString &kubun)
    {
        // Pads the number to ten digits, so 1 becomes "0000000001", the same form as the fixed
        // document number in both inserts.
        const QString id = QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0'));
        const QString t = QLatin1String(table);
        fb::Statement s(dm.SQLC_DB);
        if (t == QStringLiteral("T_TYUMON_SUB")) {
            s.prepare(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_ID, T_SUB_ID, KOMOKU_NAME, SHIYO, TEKIYO, KUBUN_FLG) "
                                     "VALUES ('0000000001', :ID, :K, :S, :T, :F)"));
        } else {
            // `kind` is the prefix of the column names: "M" gives M_SUB_ID, M_ID, M_LINK_ID and
            // P_M_LINK_ID.
            const QString p = QLatin1String(kind);
            s.prepare(QStringLiteral("INSERT INTO %1 (%2_SUB_ID, %2_ID, %2_LINK_ID, P_%2_LINK_ID, KOMOKU_NAME, SHIYO, "
                                     "TEKIYO, KUBUN_FLG) VALUES (:ID, '0000000001', :L, :P, :K, :S, :T, :F)")
                          .arg(t, p));
            s.set(QStringLiteral("L"), QString::fromLatin1(link));
            s.set(QStringLiteral("P"), QString::fromLatin1(parent));
        }
        s.set(QStringLiteral("ID"), id);
        // Empty texts are stored as NULL; the lists expected below have no row for them. The links
        // above are bound as they come, without this step.
        auto orNull = [&](const char *name, const QString &v) {
            if (v.isEmpty())
                s.setNull(QLatin1String(name));
            else
                s.set(QLatin1String(name), v);
        };
        orNull("K", komoku);
        orNull("S", shiyo);
        orNull("T", tekiyo);
        orNull("F", kubun);
        s.execute();
    }
    // "text:count" per row, in the statement's order.
    QStringList run(PhraseKind kind, const QString &call, const QString &restriction, const QString &search,
                    const QString &order = kOrderFrequency)
    {
        const auto st = PhraseHistoryStatement(kind, call, restriction, search, order);
        EXPECT_TRUE(st);
        // EXPECT_TRUE records the failure but goes on, so this return keeps the empty optional
        // from being dereferenced.
        if (!st)
            return {};
        fb::Statement s(dm.SQLC_DB, st->sql);
        // Binds whatever names the statement brings along, so run() needs no knowledge of which
        // parameters a kind or call uses.
        for (auto it = st->params.begin(); it != st->params.end(); ++it)
            s.set(it.key(), it.value());
        s.open();
        QStringList r;
        while (s.fetch())
            r << s.asString(0) + u':' + QString::number(s.asInt64(1));
        return r;
    }
};

TEST_F(PhraseHistoryDb, ItemNamesCountOrdinaryLinesUnderTheParent)
{
    const QString m = QStringLiteral("見積");
    // Top level: every ordinary line, most used first, ties by text.
    EXPECT_EQ(run(PhraseKind::Komoku, m, {}, {}),
              (QStringList{"クロス:2", "床:2", "内装工事:1", "外構:1"}));
    EXPECT_EQ(run(PhraseKind::Komoku, m, {}, {}, kOrderAsc),
              (QStringList{"クロス:2", "内装工事:1", "外構:1", "床:2"}));
    // Under a heading whose name contains "内装": its ordinary children only.
    EXPECT_EQ(run(PhraseKind::Komoku, m, QStringLiteral(" 内装 "), {}), (QStringList{"クロス:2", "床:1"}));
    // Restriction and search word apply together: of the two "床" lines only the one under "内装工事"
    // counts, the other belonging to "外構".
    EXPECT_EQ(run(PhraseKind::Komoku, m, QStringLiteral("内装"), QStringLiteral("床")), (QStringList{"床:1"}));
    // The heading itself is not listed, just the line whose parent it is.
    EXPECT_EQ(run(PhraseKind::Komoku, QStringLiteral("請求"), QStringLiteral("請求見出し"), {}),
              (QStringList{"請求明細:1"}));
    // Orders ignore the restriction.
    EXPECT_EQ(run(PhraseKind::Komoku, QStringLiteral("注文"), QStringLiteral("何か"), {}), (QStringList{"注文明細:2"}));
}

TEST_F(PhraseHistoryDb, SpecificationsAndRemarksCountEveryLineRestrictedByItsOwnItem)
{
    const QString m = QStringLiteral("見積");
    EXPECT_EQ(run(PhraseKind::Shiyo, m, {}, {}), (QStringList{"H1200:2", "W900:2", "小計の規格:1"}));
    // The restriction is matched with the line's own item name, not its heading, so both "床" lines
    // count although they stand under different headings.
    EXPECT_EQ(run(PhraseKind::Shiyo, m, QStringLiteral("床"), {}), (QStringList{"H1200:2"}));
    EXPECT_EQ(run(PhraseKind::Tekiyo, m, QStringLiteral("クロス"), QStringLiteral("天")), (QStringList{"天井:1"}));
    EXPECT_EQ(run(PhraseKind::Tekiyo, QStringLiteral("請求"), {}, {}), (QStringList{"S備考:1"}));
    // For specifications the restriction does hold on orders: "注文" is contained in "注文明細", the
    // item of both lines.
    EXPECT_EQ(run(PhraseKind::Shiyo, QStringLiteral("注文"), QStringLiteral("注文"), {}), (QStringList{"T規格:2"}));
}

TEST_F(PhraseHistoryDb, TypedQuotesPercentAndLongWordsStayParameters)
{
    const QString m = QStringLiteral("見積");
    // The quote would end a literal if the word were pasted into the SQL; as a parameter it is
    // merely a text that no item contains.
    EXPECT_TRUE(run(PhraseKind::Komoku, m, {}, QStringLiteral("'; DROP TABLE T_KOMOKU; --")).isEmpty());
    EXPECT_TRUE(run(PhraseKind::Komoku, m, {}, QStringLiteral("%")).isEmpty());  // a character, in no item
    EXPECT_EQ(run(PhraseKind::Komoku, m, {}, QString::fromUtf8("𠮷")), QStringList{});
    // Past the width the parameter is NULL: an empty list, no error.
    EXPECT_TRUE(run(PhraseKind::Komoku, m, {}, QString(199, u'床')).isEmpty());
    // Here the overlong word is the restriction instead of the search word, and it too ends in an
    // empty list.
    EXPECT_TRUE(run(PhraseKind::Shiyo, m, QString(399, u'床'), {}).isEmpty());
    // The table named in the typed DROP must still exist and hold rows.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_KOMOKU")) > 0, true);
}

}  // namespace
