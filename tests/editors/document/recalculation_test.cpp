// The recalculation and bulk commands of the open estimate without a window:
// the full re-sum against the walk that rolls up line by line, the ranges of
// the bulk commands, the price and quantity rules with their rounding, the
// amount recalculation, the default price of one line and the discount
// goal-seek through the header's own events.
#include "editors/document/document_core.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "tests/editors/document/open_document_fixture.h"

#include <QMap>

#include <optional>

namespace {

// The tests run the recalculation commands of an open estimate and compare the stored figures with
// known results. RecalcTest turns rows_ and headerSql into SQL before the document opens; its
// subclasses supply the lines. Results are read mostly through val(), hnum() and dump(), which go
// to the datasets and not to the tree. Where no fixed number is given, a slow and simple method
// serves as the measure: a walk line by line for the sums and one-yen steps for the discount.
// Several tests write through a clone on purpose, so that the line rules and the tree do not
// notice.
Money M(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// One line row: values given as SQL literals ("NULL" for none).
struct Row {
    // The link id is not given here; it is derived from the row id when the row is written.
    Row(int i, int p, int lv) : id(i), parent(p), level(lv) {}
    int id, parent, level;
    QString kubun = QStringLiteral("NULL");
    QString name;
    // The word NULL goes into the statement unquoted. For kubun and tenki it also serves as a
    // marker: SetUpLines puts quotes around other texts but not around this one.
    QString mSu = QStringLiteral("NULL"), mTanka = QStringLiteral("NULL"), mKei = QStringLiteral("NULL");
    QString ySu = QStringLiteral("NULL"), yTanka = QStringLiteral("NULL"), yKei = QStringLiteral("NULL");
    QString tenki = QStringLiteral("NULL"), keihi = QStringLiteral("NULL"), teika = QStringLiteral("NULL");
};

class RecalcTest : public OpenDocumentFixture {
protected:
    // Subclasses fill rows_ and the header before the document opens.
    QString headerSql = QStringLiteral(
        "INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) VALUES ('%1', '1', "
        "'切捨て', '四捨五入', 10, '税抜')");
    // Has to be complete before RecalcTest::SetUpLines runs, so the subclasses call that last.
    std::vector<Row> rows_;

    // Writes the header, then one INSERT for each row. A row without a name is called L and its
    // id, such as L101.
    void SetUpLines() override
    {
        exec(headerSql.arg(sid(1)));
        for (const Row &r : rows_) {
            const QString q = r.kubun == u"NULL" ? r.kubun : QStringLiteral("'%1'").arg(r.kubun);
            // Expense lines get a rate, a rounding unit and a rounding mode of their own; other
            // lines get NULL in these three columns. The text brings its leading comma and fills
            // the last marker.
            const QString expense = r.kubun.startsWith(u"経費") ? QStringLiteral(", 60, 1, '四捨五入'")
                                                                 : QStringLiteral(", NULL, NULL, NULL");
            // The markers are filled from the lowest up over several arg() calls: %1 to %4, %5, %6
            // to %13, then %14 to %17. A new column means renumbering the later markers and
            // keeping the calls in step.
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KUBUN_FLG, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI, "
                                "TENKI_KUBUN, KEIHI_RITSU, TEIKA, KEIHI_RIEKI_RITSU, KEIHI_MARUME, KEIHI_HASU_SYORI) "
                                "VALUES ('%1', '%2', '%3', '%4', %5, 0, %6, '%7', %8, %9, %10, %11, %12, %13, %14, "
                                "%15, %16%17)")
                     .arg(sid(r.id), sid(1), sid(r.id + 1000), r.parent ? sid(r.parent + 1000) : TDM_db_m::NO_ID)
                     .arg(r.level)
                     .arg(q, r.name.isEmpty() ? QStringLiteral("L%1").arg(r.id) : r.name, r.mSu, r.mTanka, r.mKei,
                          r.ySu, r.yTanka, r.yKei)
                     .arg(r.tenki == u"NULL" ? r.tenki : QStringLiteral("'%1'").arg(r.tenki), r.keihi, r.teika,
                          expense));
        }
    }
    TMitsumoriTree &t() { return d->VST(); }
    ds::ClientDataSet &lines() { return *dm.CDS_MITSUMORI_SUB; }
    ds::ClientDataSet &header() { return d->Header(); }
    PVirtualNode node(int id) { return t().Find(sid(id)); }
    // The bulk ranges and the single-line commands start from the focused line, so tests call this
    // first.
    void go(int id) { d->FocusLine(node(id)); }
    // A field of a line as text ("" for NULL).
    QString val(int id, const char *field)
    {
        // A clone without the filter finds the line wherever the focus is. An unknown id gives a
        // question mark, which cannot be mistaken for the empty text of a NULL.
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        if (!c.Locate(QStringLiteral("M_SUB_ID"), sid(id)))
            return QStringLiteral("?");
        const ds::Field &f = c.FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QString() : f.AsMoney().toShortString();
    }
    // NULL reads as zero here. Tests that care about the difference ask the field with IsNull().
    Money hnum(const char *field)
    {
        const ds::Field &f = header().FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? Money() : f.AsMoney();
    }
    // Every figure of every line and of the header, for comparisons.
    QStringList dump()
    {
        // Sorted by id, so two dumps compare equal whatever order the rows have in the dataset.
        QMap<QString, QString> byId;
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        for (c.First(); !c.Eof(); c.Next()) {
            QStringList v;
            for (const char *f : {"M_SU", "M_TANKA", "M_KEI", "M_SYOKEI", "Y_SU", "Y_TANKA", "Y_KEI", "Y_SYOKEI",
                                  "NEBIKI_RITSU", "SHIKIRI_RITSU", "CHILD_COUNT", "HATTYUSAKI_ID"})
                v << c.FieldByName(QString::fromLatin1(f)).AsString();
            byId.insert(c.FieldByName(QStringLiteral("M_SUB_ID")).AsString(), v.join(u'|'));
        }
        QStringList out;
        for (auto it = byId.begin(); it != byId.end(); ++it)
            out << it.key() + u' ' + it.value();
        for (const char *f : {"M_SUM_UCHIWAKE", "Y_SUM_UCHIWAKE", "M_KOJI_KEI", "M_H_FUKURIHI", "M_KEI", "M_TAX",
                              "M_KEI_KOMI", "Y_KEI_KOMI"})
            out << QString::fromLatin1(f) + u' ' + header().FieldByName(QString::fromLatin1(f)).AsString();
        return out;
    }
};

// ---------------------------------------------------------------- full re-sum

// Three levels with every kind of closing line, parents taking their sum as
// unit price or as amount, and every parent's stored sums wrong.
class AllRecalcTest : public RecalcTest {
protected:
    // Builds 50 lines, 101 to 150: 8 at the top, of which two are parents with 7 lines each, and
    // two of each 7 are parents again with 7 lines each (8 + 14 + 28). The ids count up in tree
    // order.
    void SetUpLines() override
    {
        int id = 100;
        const QStringList expenses{"経費(直前)", "経費(小計)", "経費(階層)"};
        // A std::function because the lambda calls itself for the lines below a parent.
        std::function<void(int, int)> level = [&](int parent, int lv) {
            const int count = lv == 0 ? 8 : 7;
            for (int i = 0; i < count; ++i) {
                // Counted up before use, so the first line is 101. The recursion moves `id` on;
                // the row's own formulas are evaluated before that happens.
                Row r{++id, parent, lv};
                const bool parentLine = lv < 2 && (i == 0 || i == 3);
                if (i == 2)
                    r.kubun = QStringLiteral("小計");
                else if (i == 5)
                    r.kubun = expenses[(id + lv) % 3];
                else if (i == 7)
                    r.kubun = QStringLiteral("合計");
                if (r.kubun.startsWith(u"経費")) {
                    r.keihi = QStringLiteral("7.5");
                } else if (r.kubun == u"NULL") {
                    // Quantities run from 1 to 3 and estimate prices end in .5, so that amounts
                    // with half a yen occur.
                    r.mSu = r.ySu = QStringLiteral("%1").arg(1 + id % 3);
                    r.mTanka = QStringLiteral("%1.5").arg(100 + id);
                    r.yTanka = QStringLiteral("%1").arg(60 + id);
                    r.mKei = r.yKei = QStringLiteral("1");  // wrong on purpose for parents
                    if (!parentLine) {
                        r.mKei = QStringLiteral("%1").arg((1 + id % 3) * (100 + id) + (1 + id % 3) / 2);
                        r.yKei = QStringLiteral("%1").arg((1 + id % 3) * (60 + id));
                    } else {
                        // Odd ids take the children's sum as unit price, even ids as amount. That
                        // gives 単価 to 101 and 125 at the top and 金額 to the four parents below them
                        // (102, 112, 126, 136).
                        r.tenki = (id % 2) ? QStringLiteral("単価") : QStringLiteral("金額");
                    }
                }
                // Added before the recursion, so a parent's row is inserted ahead of its children.
                rows_.push_back(r);
                if (parentLine)
                    level(id, lv + 1);
            }
        };
        level(0, 0);
        RecalcTest::SetUpLines();
    }
};

// The walk of "再集計" as first written: a roll-up at every line deeper than
// the one before it, then one from the last line, then the header chain.
void rollUpLineByLine(TMitsumoriDocument &doc, TDM_db_m &dm)
{
    // Starts from a tree built anew from the dataset, so the nodes hold the stored values. At
    // least one line is assumed: the level of the first node is read without a check.
    doc.A_RE_MAKE_VST();
    TMitsumoriTree &t = doc.VST();
    PVirtualNode last = tree::NoNode;
    int current = t.Level(t.First());
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        // The first line of a deeper page starts a roll-up. A step back up just lowers the level,
        // so that the next branch triggers again.
        if (t.Level(n) > current) {
            current = t.Level(n);
            dm.CalcMitsumoriSumKin(n);
        } else if (t.Level(n) < current) {
            current = t.Level(n);
        }
        last = n;
    }
    // Takes in what no step down has reached, such as an estimate whose lines are all at the top.
    dm.CalcMitsumoriSumKin(last);
    ds::ClientDataSet &h = doc.Header();
    // The roll-ups may have left the header in edit already; Edit is called only when they have
    // not.
    if (h.State() == ds::DataSetState::Browse)
        h.Edit();
    // The header chain starts from the sum of the lines, as if that field had just changed.
    dm.CALC_M_KOJI_KEI(h.FieldByName(QStringLiteral("M_SUM_UCHIWAKE")));
    h.Post();
}

TEST_F(AllRecalcTest, OnePassGivesTheSumsOfTheLineByLineWalkAndTellsWhenTheTotalChanged)
{
    const QStringList opened = dump();
    rollUpLineByLine(*d, dm);
    const QStringList walked = dump();
    // Without this the test would prove nothing: the stored sums must really have been wrong.
    ASSERT_NE(walked, opened);

    // Puts the wrong sums back, so that the re-sum starts from the same data as the walk did.
    ASSERT_TRUE(d->RestoreOpeningState());
    ASSERT_EQ(dump(), opened);
    shown.clear();
    EXPECT_TRUE(d->A_ALL_RECALC());
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::RecalcChangedText});
    EXPECT_EQ(dump(), walked);

    // Already right: no message.
    shown.clear();
    EXPECT_FALSE(d->A_ALL_RECALC());
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(dump(), walked);

    // The tree a re-sum keeps still follows a line written behind it (the
    // node not told): the next re-sum reads the line anew.
    PVirtualNode leaf = tree::NoNode;
    // Looks for the first ordinary line without children below the top level, so a changed amount
    // has parents to pass through.
    for (PVirtualNode n = t().First(); n != tree::NoNode && leaf == tree::NoNode; n = t().Next(n))
        if (!t().HasChildren(n) && t().Data(n).R_KUBUN_FLG.isEmpty() && t().Level(n) > 0)
            leaf = n;
    ASSERT_NE(leaf, tree::NoNode);
    const QString leafId = t().Data(leaf).R_M_SUB_ID;
    const Money before = hnum("M_SUM_UCHIWAKE");
    {
        // Posting through a clone leaves the document's node with the old amount. The block ends
        // the clone before the re-sum runs.
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        ASSERT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), leafId));
        c.Edit();
        c.FieldByName(QStringLiteral("M_KEI")).SetAsMoney(c.FieldByName(QStringLiteral("M_KEI")).AsMoney() + M("1000"));
        c.Post();
    }
    shown.clear();
    EXPECT_TRUE(d->A_ALL_RECALC());
    // The node must now show the amount of the record, not the one it had before.
    EXPECT_EQ(t().Data(t().Find(leafId)).R_M_KEI.toShortString(), val(leafId.toInt(), "M_KEI"));
    EXPECT_NE(hnum("M_SUM_UCHIWAKE"), before);

    // A parent's unit price is its children's sum.
    const PVirtualNode p = t().First();
    Money sum;
    for (PVirtualNode c = t().FirstChild(p); c != tree::NoNode; c = t().NextSibling(c)) {
        sum += t().Data(c).R_M_KEI;
    }
    if (t().Data(p).R_TENKI_KUBUN == u"単価")
        EXPECT_EQ(t().Data(p).R_M_TANKA, sum);
    else
        EXPECT_EQ(t().Data(p).R_M_KEI, sum);
}

// ---------------------------------------------------------------- ranges

// Page of the top: a, b, 小計, c, P (child x), d, 経費, 小計, e
// Page under P: 小計, x1, x2, 小計, x3     (P2 below x3 holds one line y)
class RangeTest : public RecalcTest {
protected:
    // Ordinary lines are 1 × 100 on both sides. The rows are stored page by page, so the lines
    // under 105 come after 109 in the table; a result in stored order would differ from one in
    // tree order.
    void SetUpLines() override
    {
        auto plain = [](int id, int parent, int lv) {
            Row r{id, parent, lv};
            r.mSu = r.ySu = QStringLiteral("1");
            r.mTanka = r.yTanka = r.mKei = r.yKei = QStringLiteral("100");
            return r;
        };
        auto kind = [](int id, int parent, int lv, const char *k) {
            Row r{id, parent, lv};
            r.kubun = QString::fromUtf8(k);
            if (r.kubun.startsWith(u"経費"))
                r.keihi = QStringLiteral("10");
            return r;
        };
        rows_ = {plain(101, 0, 0),          plain(102, 0, 0),          kind(103, 0, 0, "小計"),
                 plain(104, 0, 0),          plain(105, 0, 0),          plain(106, 0, 0),
                 kind(107, 0, 0, "経費(小計)"), kind(108, 0, 0, "小計"),      plain(109, 0, 0),
                 kind(201, 105, 1, "小計"),  plain(202, 105, 1),        plain(203, 105, 1),
                 kind(204, 105, 1, "小計"),  plain(205, 105, 1),        plain(301, 205, 2)};
        RecalcTest::SetUpLines();
    }
    // Returns the row ids as numbers, in the order BulkLines gives them. The result depends on the
    // line focused by go().
    QList<int> ids(doc::BulkRange range)
    {
        QList<int> out;
        for (PVirtualNode n : d->BulkLines(range))
            out << t().Data(n).R_M_SUB_ID.toInt();
        return out;
    }
};

TEST_F(RangeTest, EachRangeTakesItsEligibleLinesInTreeOrder)
{
    using R = doc::BulkRange;
    struct Case {
        int focus;
        R range;
        QList<int> expected;
    } cases[] = {
        {104, R::Line, {104}},
        {105, R::Line, {}},                  // a parent line
        {107, R::Line, {}},                  // an expense line
        {101, R::Subtotal, {101, 102}},      // from the top of the page
        {104, R::Subtotal, {104, 106}},      // parent and expense lines left out
        {108, R::Subtotal, {104, 106}},      // on a subtotal: the block ending at it
        {109, R::Subtotal, {109}},           // after the last subtotal
        {201, R::Subtotal, {202, 203}},      // a subtotal first on its page: the block after it
        {205, R::Subtotal, {}},              // x3 has a child now (301)
        {301, R::Subtotal, {301}},           // a page of one line
        {301, R::Page, {301}},
        {104, R::Page, {101, 102, 104, 106, 109}},
        {202, R::Page, {202, 203}},
        {202, R::All, {101, 102, 104, 202, 203, 301, 106, 109}},  // collapsed branches too
    };
    for (const Case &c : cases) {
        // Each case sets its own focus, so the cases do not depend on their order.
        go(c.focus);
        EXPECT_EQ(ids(c.range), c.expected) << "focus " << c.focus << " range " << int(c.range);
    }
    // No subtotal on the page: the whole page.
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KUBUN_FLG = NULL WHERE KUBUN_FLG = '小計'"));
}

// A fixture of its own because the lines have to be changed in the database before the document
// reads them.
class NoSubtotalRangeTest : public RangeTest {
protected:
    void SetUpLines() override
    {
        RangeTest::SetUpLines();
        // The former subtotals become ordinary lines, which makes 201 and 204 eligible.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KUBUN_FLG = NULL, M_SU = 1 WHERE KUBUN_FLG = '小計'"));
    }
};

TEST_F(NoSubtotalRangeTest, SubtotalRangeWithoutSubtotalsIsThePage)
{
    go(202);
    // 205 stays out because it is the parent of 301.
    EXPECT_EQ(ids(doc::BulkRange::Subtotal), (QList<int>{201, 202, 203, 204}));
}

// ---------------------------------------------------------------- rules

// One ordinary line under a parent, alone on its page.
class RuleTest : public RecalcTest {
protected:
    // The quantities differ, 2 for the estimate and 3 for the cost, so a rule that mixed up the
    // two sides would give a visibly wrong amount. The parent has quantity 1 and takes the sum as
    // unit price, so the line's amount passes up unchanged.
    void SetUpLines() override
    {
        Row p{100, 0, 0};
        p.mSu = p.ySu = QStringLiteral("1");
        p.tenki = QStringLiteral("単価");
        Row r{101, 100, 1};
        r.mSu = QStringLiteral("2");
        r.ySu = QStringLiteral("3");
        rows_ = {p, r};
        RecalcTest::SetUpLines();
    }
    // Sets the line's fields (text; empty = NULL) without events.
    void setLine(const QMap<QString, QString> &values)
    {
        // Written through a clone so that setting up a price does not already recompute rates and
        // amounts.
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        ASSERT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), sid(101)));
        c.Edit();
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Tested before M() is called, because M() dereferences the parsed value without
            // checking that there is one.
            if (it.value().isEmpty())
                c.FieldByName(it.key()).Clear();
            else
                c.FieldByName(it.key()).SetAsMoney(M(it.value().toLatin1().constData()));
        }
        c.Post();
        // The clone does not tell the tree, so the node is given the new values by hand; then the
        // line gets the focus that the Line range needs.
        dm.Mitsumori_TreeData_Set(node(101), c);
        go(101);
    }
};

// By margin, the price is cost / (1 − rate): 1234 / 0.8 = 1542.5, which gives 1543 rounded up and
// 1540 to the nearest 10. For −1542.5, Ceil goes towards zero to −1542 and Roundoff away from it
// to −1543. With a unit of 100, 8100 / 0.8 = 10125 becomes 10200 or 10100.
TEST_F(RuleTest, PriceRulesRoundExactlyToTheirUnitAndRecomputeRateAndAmount)
{
    using P = doc::PriceRule;
    const auto C = RoundMode::Ceil, H = RoundMode::Roundoff, T = RoundMode::Truncate;
    struct Case {
        P rule;
        // Kept as text and read by M(), so a rate such as 33.3333 reaches the rule without passing
        // through a double.
        const char *rate;
        int unit;
        RoundMode mode;
        QMap<QString, QString> line;  // before
        const char *field;
        // Two outcomes are easily confused. An empty cost price empties the estimate price derived
        // from it, but an empty list price leaves the old price. A margin of 100, which would
        // divide by zero, and a rate of 0 leave it as well.
        QString expected;  // empty: NULL
    } cases[] = {
        {P::EstimateByMargin, "20", 1, C, {{"Y_TANKA", "1234"}}, "M_TANKA", "1543"},
        {P::EstimateByMargin, "20", 10, H, {{"Y_TANKA", "1234"}}, "M_TANKA", "1540"},
        {P::EstimateByMargin, "20", 1, C, {{"Y_TANKA", "-1234"}}, "M_TANKA", "-1542"},
        {P::EstimateByMargin, "20", 1, H, {{"Y_TANKA", "-1234"}}, "M_TANKA", "-1543"},
        {P::EstimateByMargin, "20", 1, T, {{"Y_TANKA", "-1234"}}, "M_TANKA", "-1542"},
        {P::EstimateByMargin, "20", 100, C, {{"Y_TANKA", "8100"}}, "M_TANKA", "10200"},
        {P::EstimateByMargin, "20", 100, H, {{"Y_TANKA", "8100"}}, "M_TANKA", "10100"},
        {P::EstimateByMargin, "20", 100, T, {{"Y_TANKA", "8100"}}, "M_TANKA", "10100"},
        {P::EstimateByMargin, "100", 1, C, {{"Y_TANKA", "8100"}, {"M_TANKA", "5"}}, "M_TANKA", "5"},
        {P::EstimateByMargin, "20", 1, C, {{"Y_TANKA", ""}, {"M_TANKA", "5"}}, "M_TANKA", ""},
        {P::CostByMargin, "20", 1, C, {{"M_TANKA", "1000"}}, "Y_TANKA", "800"},
        {P::EstimateOfCost, "80", 1, C, {{"Y_TANKA", "1000"}}, "M_TANKA", "800"},
        {P::EstimateOfCost, "0", 1, C, {{"Y_TANKA", "1000"}, {"M_TANKA", "7"}}, "M_TANKA", "7"},
        {P::EstimateOfCost, "80", 1, C, {{"Y_TANKA", ""}, {"M_TANKA", "7"}}, "M_TANKA", ""},
        {P::EstimateOfEstimate, "33.3333", 10, C, {{"M_TANKA", "1000"}}, "M_TANKA", "340"},
        {P::EstimateOfEstimate, "50", 1, C, {{"M_TANKA", ""}}, "M_TANKA", ""},
        {P::CostOfCost, "150", 1, T, {{"Y_TANKA", "333"}}, "Y_TANKA", "499"},
        {P::EstimateOfList, "75", 1, H, {{"TEIKA", "1000"}}, "M_TANKA", "750"},
        {P::EstimateOfList, "75", 1, H, {{"TEIKA", ""}, {"M_TANKA", "9"}}, "M_TANKA", "9"},
        {P::CostOfList, "60", 1, H, {{"TEIKA", "1000"}}, "Y_TANKA", "600"},
    };
    for (const Case &c : cases) {
        // Empties the three prices first, so that a result cannot be left over from the previous
        // case.
        setLine({{"M_TANKA", ""}, {"Y_TANKA", ""}, {"TEIKA", ""}});
        setLine(c.line);
        doc::PriceChange ch;
        ch.rule = c.rule;
        ch.rate = M(c.rate);
        ch.unit = Money::fromInt(c.unit);
        ch.mode = c.mode;
        ch.range = doc::BulkRange::Line;
        // The command also reports success in the cases that leave the price as it was, so its
        // result does not tell whether a price changed.
        ASSERT_TRUE(d->A_TANKA_CHANGE(ch));
        const QString at = QStringLiteral("rule %1 rate %2 unit %3").arg(int(c.rule)).arg(c.rate).arg(c.unit);
        EXPECT_EQ(val(101, c.field), c.expected) << at.toStdString();
    }
    // The rate and the amount follow the price; the parent is rolled up.
    EXPECT_EQ(val(101, "SHIKIRI_RITSU"), QStringLiteral("60"));
    // Left by the last case, 60 % of the list price 1000: cost price 600, times quantity 3, is
    // 1800. The parent takes that as its cost price.
    EXPECT_EQ(val(101, "Y_KEI"), QStringLiteral("1800"));
    EXPECT_EQ(val(100, "Y_TANKA"), QStringLiteral("1800"));
    setLine({{"TEIKA", "1000"}});
    doc::PriceChange ch{P::EstimateOfList, M("75"), Money::fromInt(1), H, doc::BulkRange::Line};
    ASSERT_TRUE(d->A_TANKA_CHANGE(ch));
    EXPECT_EQ(val(101, "NEBIKI_RITSU"), QStringLiteral("75"));
    // 75 % of 1000 is 750, times quantity 2. The parent has quantity 1, so the header's sum is
    // 1500 too.
    EXPECT_EQ(val(101, "M_KEI"), QStringLiteral("1500"));
    EXPECT_EQ(hnum("M_SUM_UCHIWAKE"), Money::fromInt(1500));
}

// Place n keeps n − 1 decimals. 3 × 110 % = 3.3 gives 4 rounded up at place 1 and stays 3.3 at
// place 2; 2.5 × 110 % = 2.75 gives 3 at place 1 and stays whole at place 3.
TEST_F(RuleTest, QuantityRulesKeepOneDecimalLessThanTheirPlace)
{
    using Q = doc::QuantityRule;
    const auto C = RoundMode::Ceil, H = RoundMode::Roundoff, T = RoundMode::Truncate;
    struct Case {
        Q rule;
        const char *rate;
        int place;
        RoundMode mode;
        QMap<QString, QString> line;
        const char *field;
        // Empty stands for NULL again: an empty source quantity empties the target. A rate of 0
        // changes nothing, so 2.5 stays.
        QString expected;
    } cases[] = {
        {Q::EstimateOfEstimate, "110", 1, C, {{"M_SU", "3"}}, "M_SU", "4"},
        {Q::EstimateOfEstimate, "110", 1, H, {{"M_SU", "3"}}, "M_SU", "3"},
        {Q::EstimateOfEstimate, "110", 1, T, {{"M_SU", "3"}}, "M_SU", "3"},
        {Q::EstimateOfEstimate, "110", 2, H, {{"M_SU", "3"}}, "M_SU", "3.3"},
        {Q::EstimateOfCost, "110", 1, C, {{"Y_SU", "2.5"}}, "M_SU", "3"},
        {Q::EstimateOfCost, "110", 3, C, {{"Y_SU", "2.5"}}, "M_SU", "2.75"},
        {Q::EstimateOfCost, "110", 3, C, {{"Y_SU", ""}, {"M_SU", "4"}}, "M_SU", ""},
        {Q::EstimateOfEstimate, "110", 3, C, {{"M_SU", ""}}, "M_SU", ""},
        {Q::CostOfEstimate, "50", 5, H, {{"M_SU", "-2.00005"}}, "Y_SU", "-1"},
        {Q::CostOfCost, "0", 1, C, {{"Y_SU", "2.5"}}, "Y_SU", "2.5"},
        {Q::CostOfCost, "33.3333", 5, T, {{"Y_SU", "10"}}, "Y_SU", "3.3333"},
    };
    for (const Case &c : cases) {
        // The prices are set too, so that an amount can be computed from the new quantity.
        setLine({{"M_SU", "1"}, {"Y_SU", "1"}, {"M_TANKA", "100"}, {"Y_TANKA", "10"}});
        setLine(c.line);
        // The line is alone on its page, so the Page range reaches just this one.
        doc::QuantityChange ch{c.rule, M(c.rate), c.place, c.mode, doc::BulkRange::Page};
        ASSERT_TRUE(d->A_SU_CHANGE(ch));
        EXPECT_EQ(val(101, c.field), c.expected) << "rule " << int(c.rule) << " place " << c.place;
    }
    // The amount follows: 3.3333 × 10 = 33.333 → 33.
    EXPECT_EQ(val(101, "Y_KEI"), QStringLiteral("33"));
}

// ---------------------------------------------------------------- over the tree

TEST_F(AllRecalcTest, AllLinesIsOneUndoStepAndLeavesTheSumsAReSumWouldGive)
{
    // The fixture's sums are wrong at first. They are put right here so that the re-sum further
    // down can report no change.
    d->A_ALL_RECALC();
    const QStringList before = dump();
    go(t().Data(t().First()).R_M_SUB_ID.toInt());
    // The nodes are gathered before the command and used after it, which relies on the price
    // change keeping the tree's nodes.
    const QList<PVirtualNode> touched = d->BulkLines(doc::BulkRange::All);
    // The fixture has 29 ordinary lines without children: 3 at the top, 3 under each of 2 parents
    // and 5 under each of 4.
    ASSERT_GT(touched.size(), 20);
    doc::PriceChange ch{doc::PriceRule::EstimateOfCost, M("125"), Money::fromInt(10), RoundMode::Ceil,
                        doc::BulkRange::All};
    ASSERT_TRUE(d->A_TANKA_CHANGE(ch));
    for (PVirtualNode n : touched) {
        EXPECT_EQ(t().Data(n).R_M_TANKA,
                  RoundToUnit(t().Data(n).R_Y_TANKA * M("1.25"), Money::fromInt(10), RoundMode::Ceil));
    }
    const QStringList after = dump();
    EXPECT_NE(after, before);
    shown.clear();
    EXPECT_FALSE(d->A_ALL_RECALC());  // every branch was rolled up
    EXPECT_EQ(dump(), after);

    answer = MessageBox::Result::Yes;
    // A single undo has to take back the prices of the whole range along with the sums above them.
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(dump(), before);
}

TEST_F(AllRecalcTest, AmountRecalculationFollowsListPricesAndReSums)
{
    d->A_ALL_RECALC();
    // A leaf on list price with a rate, the amounts rounded up.
    PVirtualNode leaf = t().First();
    // Skips parents and lines with a kind. The loop has no end check; it relies on the fixture
    // having an ordinary leaf.
    while (t().HasChildren(leaf) || !t().Data(leaf).R_KUBUN_FLG.isEmpty())
        leaf = t().Next(leaf);
    const int id = t().Data(leaf).R_M_SUB_ID.toInt();
    // The rounding mode is changed in the database and in the open header, so that the two agree.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KEI_HASU = '切上げ' WHERE M_ID = '%1'").arg(sid(1)));
    header().Edit();
    header().FieldByName(QStringLiteral("KEI_HASU")).SetAsString(QStringLiteral("切上げ"));
    header().Post();
    {
        // Through a clone again, so the new list price and rate have no effect on the unit price
        // until the command runs.
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        ASSERT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), sid(id)));
        c.Edit();
        c.FieldByName(QStringLiteral("TEIKA")).SetAsMoney(Money::fromInt(1000));
        c.FieldByName(QStringLiteral("NEBIKI_RITSU")).SetAsMoney(M("33.3333"));
        c.Post();
    }
    d->A_KINGAKU_RECALC();
    // 1000 × 33.3333 % = 333.333, rounded up to 334.
    EXPECT_EQ(val(id, "M_TANKA"), QStringLiteral("334"));
    const QStringList after = dump();
    // The command has re-summed the estimate itself, so a further re-sum finds nothing to change.
    EXPECT_FALSE(d->A_ALL_RECALC());
    EXPECT_EQ(dump(), after);
}

// ---------------------------------------------------------------- one line's price

TEST_F(RuleTest, DefaultPriceOfTheLineAndItsRefusals)
{
    // Sets the header's four pricing settings in one edit. A null rate clears the field, which one
    // of the refusals below needs.
    auto headerSet = [&](const char *tankaHou, const char *rate, int keta, const char *hasu) {
        header().Edit();
        header().FieldByName(QStringLiteral("TANKA_HOU")).SetAsString(QString::fromUtf8(tankaHou));
        if (rate)
            header().FieldByName(QStringLiteral("INI_RIEKI_RITSU")).SetAsMoney(M(rate));
        else
            header().FieldByName(QStringLiteral("INI_RIEKI_RITSU")).Clear();
        header().FieldByName(QStringLiteral("MARUME_KETA")).SetAsInteger(keta);
        header().FieldByName(QStringLiteral("MARUME_HASU")).SetAsString(QString::fromUtf8(hasu));
        header().Post();
    };
    answer = MessageBox::Result::Yes;
    setLine({{"Y_TANKA", "1234"}, {"M_TANKA", "1"}});
    headerSet("利益率", "20", 10, "四捨五入");
    shown.clear();
    ASSERT_TRUE(d->A_M_TANKA_RECALC());
    // The whole text is compared, as it names the method and rate about to be used; the answer Yes
    // set above lets the command go on.
    EXPECT_EQ(shown, QStringList{QStringLiteral("選択している行の見積単価を再計算します。よろしいですか？\r\n\r\n設定"
                                                "利益率　20 %")});
    // 1234 / 0.8 = 1542.5, to the nearest 10 is 1540; times quantity 2 is 3080.
    EXPECT_EQ(val(101, "M_TANKA"), QStringLiteral("1540"));
    EXPECT_EQ(val(101, "M_KEI"), QStringLiteral("3080"));
    headerSet("上乗せ率", "20", 10, "四捨五入");
    ASSERT_TRUE(d->A_M_TANKA_RECALC());
    // A markup multiplies instead: 1234 × 1.2 = 1480.8, to the nearest 10 is 1480.
    EXPECT_EQ(val(101, "M_TANKA"), QStringLiteral("1480"));
    headerSet("利益率", "100", 1, "四捨五入");
    ASSERT_TRUE(d->A_M_TANKA_RECALC());
    // A margin of 100 empties the price here, whereas the bulk rule leaves the old one.
    EXPECT_EQ(val(101, "M_TANKA"), QString());

    // Refusals: no rate, no cost price, a parent line.
    headerSet("利益率", nullptr, 1, "四捨五入");
    shown.clear();
    EXPECT_FALSE(d->A_M_TANKA_RECALC());
    // The messages pile up from here on, so the later checks look at the last one.
    EXPECT_EQ(shown.last(), QStringLiteral("利益率 を設定してください。"));
    headerSet("利益率", "20", 1, "四捨五入");
    setLine({{"Y_TANKA", ""}, {"M_TANKA", "5"}});
    EXPECT_FALSE(d->A_M_TANKA_RECALC());
    EXPECT_EQ(shown.last(), TMitsumoriDocument::NoCostPriceText);
    EXPECT_FALSE(d->A_M_TANKA_RECALC_NEW());
    go(100);
    EXPECT_FALSE(d->A_M_TANKA_RECALC_NEW());
    EXPECT_EQ(shown.last(), TMitsumoriDocument::SummaryLinePriceText);
    // The price of 5 set above has survived the refusals.
    EXPECT_EQ(val(101, "M_TANKA"), QStringLiteral("5"));

    // The dialog's own rate and rounding.
    setLine({{"Y_TANKA", "1234"}});
    ASSERT_TRUE(d->A_M_TANKA_RECALC_NEW());
    // With false the rate is a margin: 1234 / 0.8 = 1542.5, rounded up to 1543. As a markup it
    // would be 1480.8.
    ASSERT_TRUE(d->RecalcLinePrice(false, M("20"), Money::fromInt(1), RoundMode::Ceil));
    // Read from the current record and not through val(), so a value not yet posted counts as
    // well.
    EXPECT_EQ(lines().FieldByName(QStringLiteral("M_TANKA")).AsMoney(), Money::fromInt(1543));
    ASSERT_TRUE(d->RecalcLinePrice(false, M("100"), Money::fromInt(1), RoundMode::Ceil));
    EXPECT_EQ(lines().FieldByName(QStringLiteral("M_TANKA")).AsMoney(), Money());
    // With true the rate is a markup: 0 % leaves 1234, which is 1200 to the nearest 100.
    ASSERT_TRUE(d->RecalcLinePrice(true, M("0"), Money::fromInt(100), RoundMode::Roundoff));
    EXPECT_EQ(lines().FieldByName(QStringLiteral("M_TANKA")).AsMoney(), Money::fromInt(1200));
}

// ---------------------------------------------------------------- goal-seek

// Labour cost by rate with six insurances: every yen of discount moves the
// welfare cost, so the first trial falls short.
class GoalSeekTest : public RecalcTest {
protected:
    void SetUpLines() override
    {
        // Replaces the plain header of RecalcTest. This has to happen before the base SetUpLines,
        // which writes headerSql.
        headerSql = QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, ROUMUHI_HOU, "
            "ROUMUHI_RITSU, H_FUKURIHI_CALC_FLG, KENPO_K_RITSU, KENPO_RITSU, KAIGO_K_RITSU, KAIGO_RITSU, "
            "KOSEI_K_RITSU, KOSEI_RITSU, JIDO_K_RITSU, JIDO_RITSU, KOYO_K_RITSU, KOYO_RITSU, ROSAI_K_RITSU, "
            "ROSAI_RITSU) VALUES ('%1', '1', '切捨て', '四捨五入', 10, '税抜', '労務費率', 27.5, '1', 100, 5.125, "
            "80, 0.9, 100, 9.15, 100, 0.18, 70, 0.95, 100, 0.45)");
        Row a{101, 0, 0};
        a.mSu = QStringLiteral("1");
        a.mTanka = a.mKei = QStringLiteral("1234567");
        Row b{102, 0, 0};
        b.mSu = QStringLiteral("3");
        // 3 × 33333.3 = 99999.9, which the header's rounding makes 100000. The two lines add up to
        // 1334567.
        b.mTanka = QStringLiteral("33333.3");
        b.mKei = QStringLiteral("100000");
        rows_ = {a, b};
        RecalcTest::SetUpLines();
    }
    // The totals are computed only once the document is open, so the mode is set after the base
    // SetUp.
    void SetUp() override
    {
        RecalcTest::SetUp();
        setMode(QStringLiteral("税抜"));
    }
    // Gives each round the same start: tax mode set, both discounts empty, totals computed afresh,
    // and the messages of the re-sum thrown away.
    void setMode(const QString &kubun)
    {
        header().Edit();
        header().FieldByName(QStringLiteral("TANKA_KUBUN")).SetAsString(kubun);
        header().FieldByName(QStringLiteral("M_BE_NEBIKI")).Clear();
        header().FieldByName(QStringLiteral("M_AF_NEBIKI")).Clear();
        header().Post();
        d->A_ALL_RECALC();
        shown.clear();
    }
    // The search as first written, over the header's events: from target −
    // total, one yen less discount per step until the total reaches the
    // target. The discount found, the header left as it was.
    Money stepByYen(const char *discount, const char *total, Money target)
    {
        ds::Field &dis = header().FieldByName(QString::fromLatin1(discount));
        ds::Field &tot = header().FieldByName(QString::fromLatin1(total));
        // The gap between target and total is the first trial. This works only if the discount is
        // empty when the function is called; otherwise the total would already contain one.
        Money dd = target - hnum(total);
        header().Edit();
        // The upper bound keeps a total that does not reach the target from looping for ever.
        for (int steps = 0; steps < 1000000; ++steps) {
            if (dd < Money())
                dis.SetAsMoney(dd);
            else
                dis.Clear();
            // Setting the discount has already recomputed the total through the header's events,
            // so it can be compared right away.
            if (tot.AsMoney() >= target)
                break;
            dd += Money::fromInt(1);
        }
        // The trials were made within one unposted edit, so Cancel removes them together.
        header().Cancel();
        return dd < Money() ? dd : Money();
    }
};

TEST_F(GoalSeekTest, TheDiscountWrittenIsTheFirstThatReachesTheTargetInBothTaxModes)
{
    // `discount` is the field the search writes and `other` the one it has to empty, which depends
    // on the tax mode. A null `other` skips both the preparation and the check.
    struct Mode {
        QString kubun;
        doc::GoalTotal goal;
        const char *discount, *other, *total;
    } modes[] = {
        {QStringLiteral("税抜"), doc::GoalTotal::WithTax, "M_BE_NEBIKI", "M_AF_NEBIKI", "M_KEI_KOMI"},
        {QStringLiteral("税込"), doc::GoalTotal::WithTax, "M_AF_NEBIKI", "M_BE_NEBIKI", "M_KEI_KOMI"},
        {QStringLiteral("税抜"), doc::GoalTotal::WithoutTax, "M_BE_NEBIKI", nullptr, "M_KEI"},
    };
    for (const Mode &m : modes) {
        setMode(m.kubun);
        const Money full = d->TotalWithoutDiscount(m.goal);
        // No discount is set yet, so the total without discount must equal the one shown.
        ASSERT_EQ(full, hnum(m.total));
        // 0 needs no discount, 1 the smallest one; 0.5 and 54321.75 give targets that are not
        // whole yen.
        for (const Money below : {M("0"), M("1"), M("0.5"), M("12345"), M("54321.75")}) {
            const Money target = full - below;
            // A discount of the other kind to be cleared (none before tax with 税込).
            if (m.other && m.kubun == u"税抜") {
                header().Edit();
                // Had the search kept these −777, it would start from the wrong total.
                header().FieldByName(QString::fromLatin1(m.other)).SetAsMoney(M("-777"));
                header().Post();
            }
            ASSERT_TRUE(d->SeekDiscount(m.goal, target, false)) << target.toString().toStdString();
            const Money written = hnum(m.discount);
            if (m.other) {
                EXPECT_TRUE(header().FieldByName(QString::fromLatin1(m.other)).IsNull());
            }
            // Reached, and one yen more discount falls short.
            EXPECT_GE(hnum(m.total), target);
            // Kept now, because the header is changed again for the cross-checks.
            const Money reached = hnum(m.total);
            // The first that reaches: found again by the one-yen steps.
            header().Edit();
            // stepByYen() measures its first trial from the undiscounted total. Posting the empty
            // field also prepares the next round.
            header().FieldByName(QString::fromLatin1(m.discount)).Clear();
            header().Post();
            EXPECT_EQ(stepByYen(m.discount, m.total, target), written)
                << m.kubun.toStdString() << " target " << target.toString().toStdString();
            if (!written.isZero()) {
                header().Edit();
                // One yen more discount must miss the target, which shows that the search did not
                // stop at a larger price cut than needed.
                header().FieldByName(QString::fromLatin1(m.discount)).SetAsMoney(written - Money::fromInt(1));
                EXPECT_LT(hnum(m.total), target);
                header().Cancel();
            }
            EXPECT_LE(reached - target, M("1")) << "the welfare cost moves less than a yen per yen here";
        }
    }
    // None of these searches reported anything to the user.
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(GoalSeekTest, BadTargetsChangeNothingAndAboveTheTotalClearsTheDiscounts)
{
    header().Edit();
    header().FieldByName(QStringLiteral("M_BE_NEBIKI")).SetAsMoney(M("-1000"));
    header().Post();
    const Money total = hnum("M_KEI_KOMI");
    // A target of zero is refused before the discount is touched: it stays at −1000 and the total
    // with it.
    EXPECT_FALSE(d->SeekDiscount(doc::GoalTotal::WithTax, Money(), false));
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::BadTargetText});
    EXPECT_EQ(hnum("M_BE_NEBIKI"), M("-1000"));
    EXPECT_EQ(hnum("M_KEI_KOMI"), total);

    shown.clear();
    const Money full = d->TotalWithoutDiscount(doc::GoalTotal::WithTax);
    EXPECT_EQ(hnum("M_BE_NEBIKI"), M("-1000"));  // the trial left nothing behind
    // Above the undiscounted total the call also returns false, yet it is no plain refusal: the
    // discounts have been emptied.
    EXPECT_FALSE(d->SeekDiscount(doc::GoalTotal::WithTax, full + M("0.5"), false));
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::AboveTotalText});
    EXPECT_TRUE(header().FieldByName(QStringLiteral("M_BE_NEBIKI")).IsNull());

    // "値引なし": only clears.
    header().Edit();
    header().FieldByName(QStringLiteral("M_AF_NEBIKI")).SetAsMoney(M("-10"));
    header().Post();
    // With the last argument true, nothing is searched for; emptying the discounts counts as
    // success.
    EXPECT_TRUE(d->SeekDiscount(doc::GoalTotal::WithTax, full, true));
    EXPECT_TRUE(header().FieldByName(QStringLiteral("M_AF_NEBIKI")).IsNull());
    EXPECT_EQ(hnum("M_KEI_KOMI"), full);
}

TEST_F(GoalSeekTest, ANegativeInsuranceRateEndsInBoundedSteps)
{
    // The welfare cost falls as the work total grows: the total is no longer
    // monotone in the discount.
    header().Edit();
    // These rates turn the total's movement round, so a search that expected each yen of discount
    // to lower it could go on without end.
    header().FieldByName(QStringLiteral("KENPO_RITSU")).SetAsMoney(M("-180"));
    header().FieldByName(QStringLiteral("ROUMUHI_RITSU")).SetAsMoney(M("100"));
    header().Post();
    d->A_ALL_RECALC();
    shown.clear();
    const Money full = d->TotalWithoutDiscount(doc::GoalTotal::WithTax);
    for (const Money below : {M("1"), M("5000.5"), M("300000")}) {
        header().Edit();
        header().FieldByName(QStringLiteral("M_BE_NEBIKI")).Clear();
        // Empties what the previous target may have left, so each round starts from the full
        // total.
        header().Post();
        shown.clear();
        const Money before = hnum("M_KEI_KOMI");
        // Either outcome is accepted as long as it is complete: the target is reached, or the
        // search gives up with a message and the total is as before.
        if (d->SeekDiscount(doc::GoalTotal::WithTax, full - below, false)) {
            EXPECT_GE(hnum("M_KEI_KOMI"), full - below);
        } else {
            EXPECT_EQ(shown, QStringList{TMitsumoriDocument::BadTargetText});
            EXPECT_EQ(hnum("M_KEI_KOMI"), before);
        }
    }
}

}  // namespace
