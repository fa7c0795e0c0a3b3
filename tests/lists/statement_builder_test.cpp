// The list statement without a window: where the clauses of the conditions
// and of the folder go, the search word's tests and parameters (three
// forms, one form, the size check counted in characters, "%" and "_" taken
// literally) and the sort column, which only a number within the select
// list or a field name of the list may set.

#include "lists/window/statement_builder.h"
#include "platform/text/unicode_str_utils.h"

#include <gtest/gtest.h>

using namespace lists;

namespace {

// A list of three fields, one searched column of each kind.
ListDescriptor small()
{
    ListDescriptor d;
    d.select = {{"M_ID", "M.M_ID"}, {"M_NO", "M.M_NO"}, {"T_KEI", "COALESCE(M.T_KEI, 0)"}};
    d.from = QStringLiteral("FROM  T_MITSUMORI M ");
    d.joins = QStringLiteral("LEFT OUTER JOIN T_KOJI K ON  M. KOJI_ID = K. KOJI_ID ");
    d.where = QStringLiteral("WHERE  M. M_ID IS NOT NULL ");
    WordColumn one{QStringLiteral("M.KEISYO"), QStringLiteral("KEISYO"), 20};
    one.threeForms = false;
    d.wordColumns = {{QStringLiteral("M.M_NO"), QStringLiteral("M_NO"), 40}, one};
    LineWordSearch lines{QStringLiteral(" M. M_ID"), QStringLiteral("SELECT M_ID FROM T_MITSUMORI_SUB WHERE "), {}};
    WordColumn memo{QStringLiteral("MEMO"), QStringLiteral("MEMO"), 0};
    memo.sizeChecked = false;
    lines.columns = {memo};
    d.lineWordSearch = lines;
    d.defaultOrderColumn = QStringLiteral("2");
    return d;
}

// What a conditions dialog hands over for one ticked condition.
ConditionClauses condition(const QString &lineJoin, const QString &headerWhere, const QVariantMap &params)
{
    return {lineJoin, headerWhere, params, {}};
}

const QString kHead = QStringLiteral(
    "SELECT M.M_ID, M.M_NO, COALESCE(M.T_KEI, 0) AS T_KEI FROM  T_MITSUMORI M ");
const QString kTail =
    QStringLiteral("LEFT OUTER JOIN T_KOJI K ON  M. KOJI_ID = K. KOJI_ID WHERE  M. M_ID IS NOT NULL ");

TEST(ListStatement, ClausesGoInTheirPlacesAndParametersFollowThePlaceholders)
{
    const QString join = QStringLiteral(
        "INNER JOIN (  SELECT    DISTINCT M_ID   FROM    T_MITSUMORI_SUB   WHERE    M_ID IS NOT NULL "
        "AND (KOMOKU_NAME LIKE :KOMOKU_NAME OR KOMOKU_NAME LIKE :KOMOKU_NAME_F OR KOMOKU_NAME LIKE :KOMOKU_NAME_H) "
        ") MS_TMP ON  MS_TMP. M_ID = M. M_ID ");
    struct Case {
        const char *name;
        ConditionClauses conditions;
        Clause folder;
        QString word;
        QString order;
        bool desc;
        QString sql;
        QStringList order_;
    } cases[] = {
        {"nothing", {}, {}, {}, {}, false, kHead + kTail + "ORDER BY 2 ", {}},
        {"descending by a number", {}, {}, {}, "3", true, kHead + kTail + "ORDER BY 3 DESC ", {}},
        {"a line condition 'contains'",
         condition(join, {}, {{"KOMOKU_NAME", "%釘%"}, {"KOMOKU_NAME_F", "%釘%"}, {"KOMOKU_NAME_H", "%釘%"}}),
         {}, {}, "2", false, kHead + join + kTail + "ORDER BY 2 ",
         {"KOMOKU_NAME", "KOMOKU_NAME_F", "KOMOKU_NAME_H"}},
        {"a header condition 'is not' with the folder",
         condition({}, "AND ((M. M_SAKI <> :M_SAKI AND M. M_SAKI <> :M_SAKI_F AND M. M_SAKI <> :M_SAKI_H) OR "
                       "M. M_SAKI IS NULL) ",
                   {{"M_SAKI", "甲"}, {"M_SAKI_F", "甲"}, {"M_SAKI_H", "甲"}}),
         {"AND M. M_FOLDER_ID IN (:F0, :F1) ", {{"F0", "0000000001"}, {"F1", "0000000002"}}}, {}, "2", false,
         kHead + kTail +
             "AND M. M_FOLDER_ID IN (:F0, :F1) AND ((M. M_SAKI <> :M_SAKI AND M. M_SAKI <> :M_SAKI_F AND "
             "M. M_SAKI <> :M_SAKI_H) OR M. M_SAKI IS NULL) ORDER BY 2 ",
         {"F0", "F1", "M_SAKI", "M_SAKI_F", "M_SAKI_H"}},
        {"an empty value 'is': no parameters", condition({}, "AND (M. KOJI_NAME IS NULL OR M. KOJI_NAME = '') ", {}),
         {}, {}, "2", false, kHead + kTail + "AND (M. KOJI_NAME IS NULL OR M. KOJI_NAME = '') ORDER BY 2 ", {}},
        {"the word before the header conditions",
         condition({}, "AND M. SYAIN_ID = :SYAIN_ID ", {{"SYAIN_ID", "0000000003"}}), {}, " A1 ", "2", false,
         kHead + kTail +
             "AND ( M.M_NO LIKE :W_M_NO ESCAPE '\\' OR M.M_NO LIKE :W_M_NO_F ESCAPE '\\' OR M.KEISYO LIKE "
             ":W_KEISYO ESCAPE '\\' ) AND M. SYAIN_ID = :SYAIN_ID ORDER BY 2 ",
         {"W_M_NO", "W_M_NO_F", "W_KEISYO", "SYAIN_ID"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ListStatement st = BuildListStatement(small(), {c.conditions, c.folder, c.word, c.order, c.desc, false});
        EXPECT_EQ(st.sql, c.sql);
        EXPECT_EQ(st.paramOrder, c.order_);
        for (const QString &p : st.paramOrder)
            EXPECT_TRUE(st.params.contains(p)) << p.toStdString();
        EXPECT_TRUE(st.error.isEmpty());
    }
}

TEST(ListStatement, WordFormsAndTheLinesWhenAsked)
{
    const ListStatement st =
        BuildListStatement(small(), {{}, {}, QStringLiteral("Ａb1"), QStringLiteral("2"), false, true});
    EXPECT_EQ(st.params.value("W_M_NO").toString(), QStringLiteral("%Ａb1%"));
    EXPECT_EQ(st.params.value("W_M_NO_F").toString(), QStringLiteral("%Ａｂ１%"));
    EXPECT_EQ(st.params.value("W_M_NO_H").toString(), QStringLiteral("%Ab1%"));
    EXPECT_EQ(st.params.value("W_KEISYO").toString(), QStringLiteral("%Ａb1%"));
    EXPECT_FALSE(st.params.contains("W_KEISYO_F"));
    EXPECT_TRUE(st.sql.contains(QStringLiteral(
        "OR M. M_ID IN (SELECT M_ID FROM T_MITSUMORI_SUB WHERE  MEMO LIKE :W_MEMO ESCAPE '\\' OR MEMO LIKE "
        ":W_MEMO_F ESCAPE '\\' OR MEMO LIKE :W_MEMO_H ESCAPE '\\' ) ) ")))
        << st.sql.toStdString();
    EXPECT_EQ(st.paramOrder.mid(4), (QStringList{"W_MEMO", "W_MEMO_F", "W_MEMO_H"}));

    // A form equal to one before it is not tested again: a word with no
    // width variant gives one test a column, a half-width word two.
    const ListStatement kanji = BuildListStatement(small(), {{}, {}, QStringLiteral("山田"), {}, false, false});
    EXPECT_EQ(kanji.paramOrder, (QStringList{"W_M_NO", "W_KEISYO"}));
    EXPECT_EQ(kanji.sql.count(QStringLiteral(" LIKE ")), 2);
    const ListStatement half = BuildListStatement(small(), {{}, {}, QStringLiteral("ab"), {}, false, false});
    EXPECT_EQ(half.paramOrder, (QStringList{"W_M_NO", "W_M_NO_F", "W_KEISYO"}));
    EXPECT_EQ(half.params.value("W_M_NO_F").toString(), QStringLiteral("%ａｂ%"));

    const ListStatement without = BuildListStatement(small(), {{}, {}, QStringLiteral("x"), {}, false, false});
    EXPECT_FALSE(without.sql.contains(QStringLiteral("T_MITSUMORI_SUB")));
    const ListStatement blank = BuildListStatement(small(), {{}, {}, QStringLiteral("   "), {}, false, true});
    EXPECT_FALSE(blank.sql.contains(QStringLiteral("LIKE")));
    EXPECT_TRUE(blank.params.isEmpty());
}

TEST(ListStatement, WildcardsTypedMatchThemselvesAndTheSizeCheckCountsTheEscapedWord)
{
    EXPECT_EQ(EscapeLike(QStringLiteral("50%_a\\b")), QStringLiteral("50\\%\\_a\\\\b"));
    const ListStatement st = BuildListStatement(small(), {{}, {}, QStringLiteral("5%"), {}, false, false});
    EXPECT_EQ(st.params.value("W_M_NO").toString(), QStringLiteral("%5\\%%"));
    EXPECT_EQ(st.params.value("W_M_NO_F").toString(), QStringLiteral("%５％%"));  // full width: no wildcard
    EXPECT_FALSE(st.params.contains("W_M_NO_H"));  // half width: the word as typed

    // KEISYO is 20 characters wide: 18 characters fit, a 19th does not; an
    // escaped "%" counts two.
    const QString pair = QString::fromUtf8("\xF0\xA0\x80\x8B");  // one character, two code units
    struct Case {
        QString word;
        bool bound;
    } cases[] = {
        {pair.repeated(18), true},
        {pair.repeated(19), false},
        {QStringLiteral("a").repeated(18), true},
        {QStringLiteral("a").repeated(17) + u'%', false},
        {QStringLiteral("a").repeated(16) + u'%', true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        const QVariant v = LIKE_SIZE_CHK(EscapeLike(c.word), 20);
        EXPECT_EQ(!v.isNull(), c.bound);
        if (c.bound) {
            EXPECT_LE(UnicodeStrUtils::CountChars(v.toString()), 20);  // never beyond the column
        }
        const ListStatement s = BuildListStatement(small(), {{}, {}, c.word, {}, false, false});
        EXPECT_EQ(!s.params.value("W_KEISYO").isNull(), c.bound);
    }
}

TEST(ListStatement, OnlyAColumnOfTheListSortsIt)
{
    ListDescriptor d = small();
    struct Case {
        const char *stored;
        const char *number;  // Number form
        const char *named;   // FieldNameOrNumber form
    } cases[] = {
        {"3", "3", "3"},
        {"M_NO", "2", "M_NO"},
        {"m_no", "2", "M_NO"},
        {"4", "2", "2"},
        {"0", "2", "2"},
        {"-1", "2", "2"},
        {"", "2", "2"},
        {"1; DELETE FROM T_MITSUMORI", "2", "2"},
        {"M_NO DESC", "2", "2"},
        {"(SELECT 1 FROM RDB$DATABASE)", "2", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        d.orderForm = OrderColumnForm::Number;
        EXPECT_EQ(ResolveOrderColumn(d, QString::fromUtf8(c.stored)), QString::fromUtf8(c.number));
        d.orderForm = OrderColumnForm::FieldNameOrNumber;
        EXPECT_EQ(ResolveOrderColumn(d, QString::fromUtf8(c.stored)), QString::fromUtf8(c.named));
    }
    d.orderForm = OrderColumnForm::Number;
    const ListStatement st =
        BuildListStatement(d, {{}, {}, {}, QStringLiteral("1; DELETE FROM T_MITSUMORI"), true, false});
    EXPECT_TRUE(st.sql.endsWith(QStringLiteral("ORDER BY 2 DESC ")));
}

TEST(ListStatement, AConditionThatCannotRunGivesItsMessageAndNoStatement)
{
    ConditionClauses bad;
    bad.error = QStringLiteral("集計する期間が不正です。");
    const ListStatement st = BuildListStatement(small(), {bad, {}, {}, {}, false, false});
    EXPECT_EQ(st.error, bad.error);
    EXPECT_TRUE(st.sql.isEmpty());
}

TEST(ListStatement, TheEstimateListSortsByItsNumberColumnFirst)
{
    const ListDescriptor &d = EstimateListDescriptor();
    EXPECT_EQ(d.select.size(), 55);
    EXPECT_EQ(FieldPosition(d, QStringLiteral("M_NO")), 9);
    EXPECT_EQ(FieldPosition(d, QStringLiteral("SYAIN_NAME_KANA")), 53);
    EXPECT_EQ(ResolveOrderColumn(d, QStringLiteral("M_NO")), QStringLiteral("9"));
    EXPECT_EQ(ResolveOrderColumn(d, QStringLiteral("56")), QStringLiteral("9"));
}

// The key statement sorts only the key and the sort value, and the key and
// count statements join only the tables something refers to (the list's
// joins each find at most one row, so the rows stay the same).
TEST(ListStatement, KeyAndCountStatementsJoinOnlyWhatTheyUse)
{
    const ListDescriptor &d = EstimateListDescriptor();
    auto joined = [](const QString &sql) {
        QStringList tables;
        for (const char *t : {"T_MITSUMORI_Y ", "T_SYAIN ", "T_M_FOLDER ", "T_KOJI "})
            tables << QString::number(sql.count(QLatin1String(t)));
        return tables.join(u',');
    };
    StatementInput in;
    in.orderColumn = QStringLiteral("10");  // the date: no index orders it
    ListStatement keyed = BuildKeyedListStatement(d, in);
    EXPECT_TRUE(keyed.sql.contains(QStringLiteral("FROM (SELECT M.M_ID AS LIST_KEY, M.M_DATE AS LIST_ORDER FROM  "
                                                  "T_MITSUMORI M WHERE  M. M_ID IS NOT NULL ORDER BY 2, 1 ) LIST_KEYS "
                                                  "LEFT OUTER JOIN T_MITSUMORI M ON M.M_ID = LIST_KEYS.LIST_KEY ")))
        << keyed.sql.toStdString();
    EXPECT_EQ(joined(keyed.sql), QStringLiteral("1,1,1,1"));  // the outer select's joins only
    EXPECT_EQ(joined(BuildCountStatement(d, in).sql), QStringLiteral("0,0,0,0"));

    // Sorted by the staff's reading: the staff joined before the sort.
    in.orderColumn = QStringLiteral("53");
    in.descending = true;
    keyed = BuildKeyedListStatement(d, in);
    EXPECT_TRUE(keyed.sql.contains(QStringLiteral("S.SYAIN_NAME_KANA AS LIST_ORDER")));
    EXPECT_TRUE(keyed.sql.contains(QStringLiteral("ORDER BY 2 DESC, 1 DESC ")));
    EXPECT_EQ(joined(keyed.sql), QStringLiteral("1,2,1,1"));

    // A search word looks at the budget memo and the staff name; a condition
    // naming the project keeps that join.
    in.word = QStringLiteral("山田");
    in.conditions = condition({}, QStringLiteral("AND K. KOJI_CD = :KOJI_CD "), {{"KOJI_CD", "12"}});
    const ListStatement count = BuildCountStatement(d, in);
    EXPECT_EQ(joined(count.sql), QStringLiteral("1,1,0,1"));
    EXPECT_EQ(count.params.value("KOJI_CD").toString(), QStringLiteral("12"));
    EXPECT_TRUE(count.params.contains("W_SYAIN_NAME"));
}

// Sorted by the number, which an index orders with the id, and narrowed by
// the base table's own columns only, the list is read from its table alone
// in the index's order, each joined column by a subquery on its key; a
// search word or condition that looks into a joined table, or another sort,
// gives the keyed statement.
TEST(ListStatement, TheNumberOrderWalksItsIndex)
{
    const ListDescriptor &d = EstimateListDescriptor();
    StatementInput in;
    in.orderColumn = QStringLiteral("M_NO");
    ListStatement st = BuildKeyedListStatement(d, in);
    EXPECT_TRUE(st.sql.contains(QStringLiteral(
        "(SELECT F.M_FOLDER_NAME FROM T_M_FOLDER F WHERE M. M_FOLDER_ID = F. M_FOLDER_ID) AS M_FOLDER_NAME, ")))
        << st.sql.toStdString();
    EXPECT_TRUE(st.sql.contains(QStringLiteral("(SELECT Y.Y_BIKOU FROM T_MITSUMORI_Y Y WHERE M. M_ID = Y. M_ID) AS Y_BIKOU")));
    // The staff, named by four columns, stays joined; the others are read
    // by subqueries.
    EXPECT_TRUE(st.sql.endsWith(QStringLiteral("FROM T_MITSUMORI M LEFT OUTER JOIN T_SYAIN S ON  M. SYAIN_ID = S. "
                                               "SYAIN_ID WHERE  M. M_ID IS NOT NULL ORDER BY M.M_NO, M.M_ID ")));
    EXPECT_EQ(st.sql.count(QStringLiteral("JOIN")), 1);
    EXPECT_TRUE(st.sql.contains(QStringLiteral(" S.SYAIN_NAME, ")));
    in.descending = true;
    EXPECT_TRUE(BuildKeyedListStatement(d, in).sql.endsWith(QStringLiteral("ORDER BY M.M_NO DESC, M.M_ID DESC ")));

    // A condition on the estimate itself keeps the form, with its parameter.
    in.conditions = condition({}, QStringLiteral("AND M. M_SAKI = :M_SAKI "), {{"M_SAKI", "山田"}});
    st = BuildKeyedListStatement(d, in);
    EXPECT_TRUE(st.sql.contains(QStringLiteral("AND M. M_SAKI = :M_SAKI ORDER BY M.M_NO DESC")));
    EXPECT_EQ(st.params.value("M_SAKI").toString(), QStringLiteral("山田"));
    EXPECT_EQ(st.paramOrder, QStringList{QStringLiteral("M_SAKI")});

    // The search word looks into the budget cover through the same
    // subquery, and into the staff through the join.
    in.conditions = {};
    in.word = QStringLiteral("山田");
    st = BuildKeyedListStatement(d, in);
    EXPECT_TRUE(st.sql.contains(QStringLiteral(
        "(SELECT Y.Y_BIKOU FROM T_MITSUMORI_Y Y WHERE M. M_ID = Y. M_ID) LIKE :W_Y_BIKOU ESCAPE '\\' ")))
        << st.sql.toStdString();
    EXPECT_TRUE(st.sql.contains(QStringLiteral(" M.CUST_NAME LIKE :W_CUST_NAME ESCAPE")));
    EXPECT_TRUE(st.sql.contains(QStringLiteral(" S.SYAIN_NAME LIKE :W_SYAIN_NAME ESCAPE")));
    EXPECT_EQ(st.sql.count(QStringLiteral("JOIN")), 1);
    EXPECT_EQ(st.params.value("W_Y_BIKOU").toString(), QStringLiteral("%山田%"));
    // A condition naming the project: keyed.
    in.word.clear();
    in.conditions = condition({}, QStringLiteral("AND K. KOJI_CD = :KOJI_CD "), {{"KOJI_CD", "12"}});
    EXPECT_TRUE(BuildKeyedListStatement(d, in).sql.contains(QStringLiteral("LIST_KEYS")));
}

}  // namespace
