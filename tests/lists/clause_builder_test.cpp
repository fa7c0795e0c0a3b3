// The clauses of the search conditions: their text and parameters, and the
// estimate, order and payment statements run on a real database.

#include "lists/conditions/clause_builder.h"

#include "tests/data/dm_fixture.h"

#include <gtest/gtest.h>

using namespace lists::conditions;

namespace {

// One call of TextClause and its exact outcome. The SQL is compared to the character, including
// the blank at its end, which lets clauses be joined without a separator.
struct TextCase {
    const char *value;
    QString op;
    const char *sql;
    QVariantMap params;
};

}  // namespace

TEST(ClauseBuilder, TextConditionForms)
{
    // The column goes into the SQL as given, blank included, while the second name is the stem of
    // the parameters. The suffix _F carries the full-width form of the value and _H the half-width
    // one.
    const QString col = QStringLiteral("M. M_SAKI");
    const QString p = QStringLiteral("M_SAKI");
    // A value is tried as typed, in full width and in half width, so "ｱｲ1" also looks for "アイ１".
    // The negated form joins the three with AND and adds IS NULL, since a comparison with NULL is
    // never true in SQL and such rows would drop out. An empty value asks for a missing text, NULL
    // or '', and binds nothing. The quote in the second value stays in the parameters and never
    // enters the SQL.
    const std::vector<TextCase> cases = {
        {"ｱｲ1", kContains, "(M. M_SAKI LIKE :M_SAKI OR M. M_SAKI LIKE :M_SAKI_F OR M. M_SAKI LIKE :M_SAKI_H) ",
         {{"M_SAKI", "%ｱｲ1%"}, {"M_SAKI_F", "%アイ１%"}, {"M_SAKI_H", "%ｱｲ1%"}}},
        {"Ａ'b", kIs, "(M. M_SAKI = :M_SAKI OR M. M_SAKI = :M_SAKI_F OR M. M_SAKI = :M_SAKI_H) ",
         {{"M_SAKI", "Ａ'b"}, {"M_SAKI_F", "Ａ＇ｂ"}, {"M_SAKI_H", "A'b"}}},
        {"x", kIsNot,
         "((M. M_SAKI <> :M_SAKI AND M. M_SAKI <> :M_SAKI_F AND M. M_SAKI <> :M_SAKI_H) OR M. M_SAKI IS NULL) ",
         {{"M_SAKI", "x"}, {"M_SAKI_F", "ｘ"}, {"M_SAKI_H", "x"}}},
        {"", kContains, "(M. M_SAKI IS NULL OR M. M_SAKI = '') ", {}},
        {"", kIs, "(M. M_SAKI IS NULL OR M. M_SAKI = '') ", {}},
        {"", kIsNot, "M. M_SAKI IS NOT NULL AND M. M_SAKI <> '' ", {}},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.op.toStdString());
        const lists::Clause r = TextClause(col, p, QString::fromUtf8(c.value), c.op);
        EXPECT_EQ(r.sql, QString::fromUtf8(c.sql));
        EXPECT_EQ(r.params, c.params);
    }
}

TEST(ClauseBuilder, IdConditionForms)
{
    const QString col = QStringLiteral("M. SYAIN_ID");
    EXPECT_EQ(IdClause(col, "SYAIN_ID", "0000000003", kIs).sql, "M. SYAIN_ID = :SYAIN_ID ");
    EXPECT_EQ(IdClause(col, "SYAIN_ID", "0000000003", kIs).params.value("SYAIN_ID"), "0000000003");
    // As with texts, rows without an id count as different and have to be let in explicitly.
    EXPECT_EQ(IdClause(col, "SYAIN_ID", "0000000003", kIsNot).sql, "(M. SYAIN_ID <> :SYAIN_ID OR M. SYAIN_ID IS NULL) ");
    // An id made only of zeros means no id. Trimming the leading zeros turns "0000000000" into an
    // empty text, so both ways of storing "none" meet the same test.
    EXPECT_EQ(IdClause(col, "SYAIN_ID", "", kIs).sql, "(M. SYAIN_ID IS NULL OR TRIM(LEADING '0' FROM M. SYAIN_ID) = '') ");
    EXPECT_EQ(IdClause(col, "SYAIN_ID", "", kIsNot).sql, "M. SYAIN_ID IS NOT NULL AND TRIM(LEADING '0' FROM M. SYAIN_ID) <> '' ");
    // The clause for an empty id has no placeholder, so a parameter left in the map would have
    // nothing to bind to.
    EXPECT_TRUE(IdClause(col, "SYAIN_ID", "", kIs).params.isEmpty());
}

TEST(ClauseBuilder, DatesAndTheirErrors)
{
    struct Case {
        const char *start, *end;
        bool ok;
    };
    // A ticked date needs both ends, each a real day: month 13, plain words or an empty end make
    // the whole period invalid. Months and days may be written with one digit.
    const Case cases[] = {
        {"2024/1/5", "2024/01/31", true},
        {"2024/01/31", "2024/1/31", true},  // one day, both ends kept
        {"", "2024/01/31", false},
        {"2024/01/01", "", false},
        {"2024/13/01", "2024/01/31", false},
        {"abc", "2024/01/31", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "~" + c.end);
        EstimateConditions e;
        e.date = {true, c.start, c.end};
        const lists::ConditionClauses r = EstimateClauses(e);
        if (c.ok) {
            EXPECT_TRUE(r.error.isEmpty());
            // Both ends are inclusive, so a period that starts and ends on the same day still
            // finds that day.
            EXPECT_EQ(r.headerWhere, "AND M. M_DATE >= :S_M_DATE AND M. M_DATE <= :E_M_DATE ");
            // Dereferencing the parsed day is allowed here because this branch runs only for the
            // cases with valid dates.
            EXPECT_EQ(r.params.value("S_M_DATE").toDate(), *ParseDay(c.start));
        } else {
            // The problem is reported through the error text of the result, not by an exception,
            // so callers have to look at it before using the clauses.
            EXPECT_EQ(r.error, "集計する期間が不正です。");
        }
    }
    EXPECT_EQ(ParseDay("2024/1/5"), QDate(2024, 1, 5));
}

TEST(ClauseBuilder, EstimateOrderAndLineJoin)
{
    EstimateConditions e;
    EXPECT_TRUE(EstimateClauses(e).headerWhere.isEmpty());
    EXPECT_TRUE(EstimateClauses(e).lineJoin.isEmpty());
    EXPECT_EQ(EstimateSummary(e), "");
    // Unticked conditions count for nothing whatever they hold.
    e.saki.value = "x";
    // Only a value is set here and the tick stays off, which is what decides whether a condition
    // takes part.
    e.memo.value = "y";
    EXPECT_TRUE(EstimateClauses(e).headerWhere.isEmpty());

    // Two of the five conditions, the item name and the supplier, concern the lines and go into
    // the join. The other three concern the estimate itself and go into the header part.
    e.jyokyo = {true, "受注", kIs};
    e.saki = {true, "", kContains};
    e.komokuName = {true, "足場", kContains};
    e.hattyusaki = {true, "", "", "", kIs};
    e.syain = {true, "0000000002", "2", "山田", kIsNot};
    const lists::ConditionClauses r = EstimateClauses(e);
    // DISTINCT keeps an estimate with several matching lines from appearing several times. Both
    // line conditions stand in the same subselect, so one single line has to satisfy them
    // together.
    EXPECT_EQ(r.lineJoin,
              "INNER JOIN ( SELECT DISTINCT M_ID FROM T_MITSUMORI_SUB WHERE M_ID IS NOT NULL "
              "AND (KOMOKU_NAME LIKE :KOMOKU_NAME OR KOMOKU_NAME LIKE :KOMOKU_NAME_F OR KOMOKU_NAME LIKE "
              ":KOMOKU_NAME_H) AND (HATTYUSAKI_ID IS NULL OR TRIM(LEADING '0' FROM HATTYUSAKI_ID) = '') ) MS_TMP ON MS_TMP. M_ID = M. M_ID ");
    // The clauses come in a fixed order of their own, client, employee, status, and not in the
    // order in which the conditions were set above.
    EXPECT_EQ(r.headerWhere,
              "AND (M. M_SAKI IS NULL OR M. M_SAKI = '') "
              "AND (M. SYAIN_ID <> :SYAIN_ID OR M. SYAIN_ID IS NULL) "
              "AND (M. JYOKYO_FLG = :JYOKYO_FLG OR M. JYOKYO_FLG = :JYOKYO_FLG_F OR M. JYOKYO_FLG = :JYOKYO_FLG_H) ");
    // The summary has its own order, starting with the status, and shows the employee by name
    // where the SQL binds the id.
    EXPECT_EQ(EstimateSummary(e), "状況： 受注 「である」　　見積先：  「を含む」　　担当者： 山田 「でない」　　項目： 足場 「を含む」　　");
}

TEST(ClauseBuilder, PaymentInvoiceIsBound)
{
    PaymentConditions p;
    EXPECT_EQ(PaymentSummary(p), "<すべて>");
    p.sNo = {true, "S-1", kIs};
    // With the invoice resolved to an id, the clause compares the payment's own S_ID and the typed
    // number serves only the summary.
    p.sId = "0000000007";
    p.sKojiName = "外壁";
    lists::ConditionClauses r = PaymentClauses(p);
    EXPECT_EQ(r.headerWhere, "AND M. S_ID = :S_ID ");
    EXPECT_EQ(r.params.value("S_ID"), "0000000007");
    EXPECT_EQ(PaymentSummary(p), "請求No： S-1　外壁 「である」　　");
    p.sNo.op = kIsNot;
    EXPECT_EQ(PaymentClauses(p).headerWhere, "AND (M. S_ID <> :S_ID OR M. S_ID IS NULL) ");
    // Not resolved to one invoice: the typed number as a text.
    p.sId.clear();
    // Without the id the clause turns to S. S_NO, a column of the invoice table, so the statement
    // it is added to must join that table under the alias S.
    r = PaymentClauses(p);
    EXPECT_EQ(r.headerWhere, "AND ((S. S_NO <> :S_NO AND S. S_NO <> :S_NO_F AND S. S_NO <> :S_NO_H) OR S. S_NO IS NULL) ");
    EXPECT_EQ(PaymentSummary(p), "請求No： S-1 「でない」　　");
    p.sNo.ticked = false;
    // This condition has no text to compare: the operator alone decides, and "is not" asks for
    // payments whose flag is NULL.
    p.uchikin = {true, "", kIsNot};
    EXPECT_EQ(PaymentClauses(p).headerWhere, "AND M. UCHIKIN_FLG IS NULL ");
}

// The statements on a database with three estimates and their lines.
class ClauseBuilderDb : public ModulesFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, as the inserts below run on the database
        // connection in dm.
        ModulesFixture::SetUp();
        // The estimates differ where the cases need it: the first has a quote and a percent sign
        // in its client, an employee and a status, the second a half-width client, and the third
        // an empty client and a date in February.
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_SAKI, M_DATE, SYAIN_ID, JYOKYO_FLG) VALUES "
             "('9000000001', 'A-1', 'O''Hara %', '2024-01-05', '0000000002', '受注')");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_SAKI, M_DATE, SYAIN_ID) VALUES "
             "('9000000002', 'A-2', 'ﾀﾅｶ', '2024-01-31', NULL)");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_SAKI, M_DATE) VALUES ('9000000003', 'B-3', '', '2024-02-01')");
        // Two equal lines in the first estimate would show up as a repeated row. The last two
        // lines have no supplier, stored once as an empty text and once as zeros.
        line("9100000001", "9000000001", "足場", "0000000005");
        line("9100000002", "9000000001", "足場", "0000000005");
        line("9100000003", "9000000002", "足場", "");
        line("9100000004", "9000000003", "塗装", "0000000000");
    }
    void line(const char *sub, const char *m, const char *komoku, const char *supplier)
    {
        fb::Statement s(dm.SQLC_DB, "INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, HATTYUSAKI_ID) "
                                    "VALUES (:S, :M, :K, :H)");
        s.set("S", sub);
        s.set("M", m);
        s.set("K", QString::fromUtf8(komoku));
        // A null pointer is stored as NULL, while "" is stored as an empty text; the two are
        // different to the database.
        s.set("H", supplier ? QVariant(QString::fromUtf8(supplier)) : QVariant());
        s.execute();
    }
    void exec(const char *sql)
    {
        fb::Statement s(dm.SQLC_DB, QString::fromUtf8(sql));
        s.execute();
    }
    // Runs the clauses in a complete statement and returns the last digit of each id found, in
    // ascending order, so "1" stands for 9000000001.
    QStringList ids(const EstimateConditions &c)
    {
        const lists::ConditionClauses r = EstimateClauses(c);
        EXPECT_TRUE(r.error.isEmpty());
        // The header clauses begin with AND, so the statement opens its WHERE with a condition
        // that is true for every estimate. The join text ends in a blank and can be followed
        // directly by WHERE.
        fb::Statement s(dm.SQLC_DB, "SELECT M.M_ID FROM T_MITSUMORI M " + r.lineJoin +
                                        "WHERE M. M_ID IS NOT NULL " + r.headerWhere + "ORDER BY 1");
        for (auto it = r.params.cbegin(); it != r.params.cend(); ++it)
            s.set(it.key(), it.value());
        s.open();
        QStringList out;
        while (s.fetch())
            out << s.asString(0).right(1);
        return out;
    }
};

TEST_F(ClauseBuilderDb, EstimateStatementsSelectTheRightRows)
{
    struct Case {
        const char *what;
        std::function<void(EstimateConditions &)> set;
        QStringList expected;
    };
    // Each case changes a fresh set of conditions. The percent sign under "is" is an ordinary
    // character, and "タナ" reaches "ﾀﾅｶ" through its half-width form. The end date of 2024/1/31
    // still includes the second estimate, dated that very day.
    const std::vector<Case> cases = {
        {"nothing", [](EstimateConditions &) {}, {"1", "2", "3"}},
        {"quote and percent bound", [](EstimateConditions &c) { c.saki = {true, "O'Hara %", kIs}; }, {"1"}},
        {"full width finds half width", [](EstimateConditions &c) { c.saki = {true, "タナ", kContains}; }, {"2"}},
        {"not: NULL passes", [](EstimateConditions &c) { c.jyokyo = {true, "受注", kIsNot}; }, {"2", "3"}},
        {"empty value", [](EstimateConditions &c) { c.saki = {true, "", kIs}; }, {"3"}},
        {"empty value, not", [](EstimateConditions &c) { c.saki = {true, "", kIsNot}; }, {"1", "2"}},
        {"employee", [](EstimateConditions &c) { c.syain = {true, "0000000002", "", "", kIs}; }, {"1"}},
        {"no employee", [](EstimateConditions &c) { c.syain = {true, "", "", "", kIs}; }, {"2", "3"}},
        {"date range", [](EstimateConditions &c) { c.date = {true, "2024/1/5", "2024/1/31"}; }, {"1", "2"}},
        {"line, once per estimate", [](EstimateConditions &c) { c.komokuName = {true, "足", kContains}; }, {"1", "2"}},
        {"lines together",
         [](EstimateConditions &c) {
             // The second estimate has this item too, but on a line without a supplier, so only
             // the first one is left.
             c.komokuName = {true, "足場", kIs};
             c.hattyusaki = {true, "0000000005", "", "", kIs};
         },
         {"1"}},
        // Empty, zeros: no supplier; the query must not fail on the empty one.
        {"line without supplier",
         [](EstimateConditions &c) { c.hattyusaki = {true, "", "", "", kIs}; },
         {"2", "3"}},
        {"line with a supplier",
         [](EstimateConditions &c) { c.hattyusaki = {true, "", "", "", kIsNot}; },
         {"1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EstimateConditions e;
        c.set(e);
        EXPECT_EQ(ids(e), c.expected);
    }
}

TEST_F(ClauseBuilderDb, OrderAndPaymentStatementsRun)
{
    // No orders are inserted, so an empty result is expected. What counts is that the database
    // accepts the combined clauses and every parameter finds its placeholder.
    OrderConditions o;
    o.jyokyo = {true, "x", kContains};
    o.hakkoDate = {true, "2024/01/01", "2024/01/31"};
    o.hattyusaki = {true, "", "", "", kIsNot};
    o.syain = {true, "0000000001", "", "", kIs};
    o.bikou = {true, "", kIsNot};
    lists::ConditionClauses r = OrderClauses(o);
    fb::Statement s(dm.SQLC_DB, "SELECT T.T_ID FROM T_TYUMON T WHERE T. T_ID IS NOT NULL " + r.headerWhere);
    for (auto it = r.params.cbegin(); it != r.params.cend(); ++it)
        s.set(it.key(), it.value());
    s.open();
    EXPECT_FALSE(s.fetch());

    // The first payment belongs to the invoice and carries the flag. The second has neither an
    // invoice nor a flag.
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('9200000001', 'S-1', '外壁')");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, UCHIKIN_FLG, NYUKIN_DATE) VALUES ('9300000001', '9200000001', '内金', "
         "'2024-01-10')");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, NYUKIN_DATE) VALUES ('9300000002', NULL, '2024-01-11')");
    const auto payments = [&](const PaymentConditions &p) {
        const lists::ConditionClauses pr = PaymentClauses(p);
        // The outer join keeps a payment without an invoice, with the invoice columns NULL. An
        // inner join would lose it before the conditions are applied.
        fb::Statement q(dm.SQLC_DB, "SELECT M.NYUKIN_ID FROM T_NYUKIN M LEFT OUTER JOIN T_SEIKYU S ON M. S_ID = S. S_ID "
                                    "WHERE M. NYUKIN_ID IS NOT NULL " + pr.headerWhere + "ORDER BY 1");
        for (auto it = pr.params.cbegin(); it != pr.params.cend(); ++it)
            q.set(it.key(), it.value());
        q.open();
        QStringList out;
        while (q.fetch())
            out << q.asString(0).right(1);
        return out;
    };
    PaymentConditions p;
    p.sNo = {true, "S-1", kIsNot};
    p.sId = "9200000001";
    // The second payment has no S_ID at all and still counts as not belonging to this invoice.
    EXPECT_EQ(payments(p), QStringList{"2"});
    // From here the invoice is found by its number as a text. The four conditions apply together
    // and all hold for the first payment: number S-1, dated on the last day of the period,
    // flagged, and "外" contained in the invoice's "外壁".
    p.sId.clear();
    p.sNo.op = kIs;
    p.nyukinDate = {true, "2024/1/1", "2024/1/10"};
    p.uchikin = {true, "", kIs};
    p.kojiName = {true, "外", kContains};
    EXPECT_EQ(payments(p), QStringList{"1"});
}
