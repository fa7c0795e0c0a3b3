// The category summary without a window: the category columns from the
// database, the slots of lines, parents, subtotal, total and grand-total
// rows, the display modes, and the find over its rows.

#include "editors/purchasing/syukei_name_model.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/line_find.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/qt_printers.h"

namespace {

using View = TSyukeiNameModel::View;
using tree::NodeId;
using tree::NoNode;

// The first test repeats this id as plain text in its order inserts, so the two must change
// together.
const QString kEst = QStringLiteral("0000070001");

// The parse result is dereferenced unchecked, so pass only text that parses as an amount.
Money M(const char *text) { return *Money::parse(QString::fromUtf8(text)); }

// Tests on this fixture first store lines and orders, then call build(), then read the summary.
// SetUp supplies only the budget header and two category master rows.
class SyukeiNameDbTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
                            "('%1', 'A-1', '工事', 390000, 300000, '税抜')")
                 .arg(kEst));
        // The sort ids fix the column order the tests rely on: -2 before -1 makes 仮設 slot 0 and 運搬
        // slot 1.
        exec("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, SORT_ID) VALUES ('仮設', -2)");
        exec("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, SORT_ID) VALUES ('運搬', -1)");
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // A stored line; its link id is its line id.
    void line(const char *id, const char *parent, int level, int children, const char *name, const char *kubun,
              const char *category, const char *mKei, const char *yKei)
    {
        // Both null and "" become SQL NULL, so a "" parent makes a top-level line and a ""
        // category is stored as no category at all. Amounts do not pass through here: nullptr
        // stores NULL, while "0" would store a real zero.
        auto val = [](const char *v) { return v && *v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : "NULL"; };
        // %1 appears twice, which makes the line id and link id equal. Each chained arg() fills
        // the lowest markers still open, so the calls below must keep the order of the VALUES
        // list: id, budget and parent, then level, child count, and the rest.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, SYUKEI_NAME, M_SU, Y_SU, M_KEI, Y_KEI) "
                            "VALUES (%1, '%2', %1, %3, %4, %5, %6, %7, %8, 1, 1, %9, %10)")
                 .arg(val(id), kEst, val(parent))
                 .arg(level)
                 .arg(children)
                 .arg(val(name), val(kubun), val(category), mKei ? mKei : "NULL", yKei ? yKei : "NULL"));
    }
    // Call this after all inserts, since both inputs are read here: the amounts come through the
    // loaded budget tree, the category columns straight from the database.
    void build()
    {
        budget.Load(kEst, QDate(2024, 3, 10));
        summary.Build(budget.VST(), TSyukeiNameModel::ReadCategories(dm.SQLC_DB, kEst), false);
    }
    // The grand total is the last top-level row. A summary built from no rows has none.
    NodeId grandTotal() const { return summary.VST().LastChild(NoNode); }
    NodeId row(const char *id) const { return summary.LocateNode(QString::fromLatin1(id)); }

    TYosanModel budget{dm};
    TSyukeiNameModel summary;
};

// A scaffolding group (足場 with two orders, 養生, a subtotal) and a
// transport line: 仮設 312,000 / 240,000 and 運搬 78,000 / 60,000.
TEST_F(SyukeiNameDbTest, BudgetFixtureByCategoryAndMode)
{
    line("0000080001", "", 0, 3, "共通仮設", "", "", nullptr, nullptr);
    line("0000080002", "0000080001", 1, 0, "足場", "", "仮設", "200000", "150000");
    line("0000080003", "0000080001", 1, 0, "養生", "", "仮設", "112000", "90000");
    // Stored without amounts, so the 312,000 expected of it below can only come from adding the
    // lines above it: 200,000 + 112,000.
    line("0000080004", "0000080001", 1, 0, "小計", "小計", "", nullptr, nullptr);
    line("0000080005", "", 0, 0, "運搬", "", "運搬", "78000", "60000");
    // Both orders point at the link id of 足場. Their 140,000 must not enter the category sums: the
    // Y side stays 150,000 + 90,000 = 240,000.
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI) VALUES "
         "('0000060001', '0000070001', 'A-1-001', '2024-03-01', 'H1', 100000)");
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI) VALUES "
         "('0000060002', '0000070001', 'A-1-002', '2024-03-02', 'H2', 40000)");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI) VALUES "
         "('0000061001', '0000060001', '0000070001', '0000080002', '足場', 100000)");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI) VALUES "
         "('0000061002', '0000060002', '0000070001', '0000080002', '足場', 40000)");
    build();

    EXPECT_EQ(summary.Categories().names, (QStringList{"仮設", "運搬"}));
    EXPECT_EQ(summary.Categories().leftOut, 0);
    // The orders went into rows below 足場, which keep its category.
    ASSERT_TRUE(summary.VST().HasChildren(row("0000080002")));
    const NodeId g = grandTotal();
    const TSyukeiNameSyukeiTreeData &t = summary.VST().Data(g);
    EXPECT_EQ(t.R_KOMOKU_NAME, TSyukeiNameModel::GrandTotalName);
    // The grand total is made by the summary and stands for no stored line, hence the empty id.
    EXPECT_TRUE(t.R_M_SUB_ID.isEmpty());
    EXPECT_EQ(t.R_M[0], M("312000"));
    EXPECT_EQ(t.R_Y[0], M("240000"));
    EXPECT_EQ(t.R_M[1], M("78000"));
    EXPECT_EQ(t.R_Y[1], M("60000"));
    // The row's own total is the sum over its slots, 312,000 + 78,000.
    EXPECT_EQ(t.R_M_KEI, M("390000"));
    EXPECT_EQ(summary.VST().Data(row("0000080004")).R_M[0], M("312000"));  // the subtotal row
    EXPECT_EQ(summary.VST().Data(row("0000080001")).R_Y[0], M("240000"));  // the parent

    // Expected texts for the grand-total row. Ratios are a slot's share of the row total, 312,000
    // / 390,000 = 80 and 240,000 / 300,000 = 80; profit is M less Y, 312,000 - 240,000 = 72,000.
    struct Case {
        View view;
        const char *first, *second, *unit;
    } cases[] = {{View::MKin, "312,000", "78,000", "単位： 円"},
                 {View::MRatio, "80", "20", "単位： %"},
                 {View::YKin, "240,000", "60,000", "単位： 円"},
                 {View::YRatio, "80", "20", "単位： %"},
                 {View::Profit, "72,000", "18,000", "単位： 円"},
                 {View::None, "", "", "単位： 円"}};
    for (const Case &c : cases) {
        // Column 5 shows slot 0 and column 6 slot 1.
        EXPECT_EQ(summary.CellText(g, 5, c.view), QString::fromUtf8(c.first)) << c.unit;
        EXPECT_EQ(summary.CellText(g, 6, c.view), QString::fromUtf8(c.second)) << c.unit;
        EXPECT_EQ(TSyukeiNameModel::UnitText(c.view), QString::fromUtf8(c.unit));
    }
    // An ordinary line's ratio in its own column is 100; other columns empty.
    EXPECT_EQ(summary.CellText(row("0000080005"), 6, View::MRatio), u"100");
    EXPECT_EQ(summary.CellText(row("0000080005"), 5, View::MRatio), QString());
    EXPECT_EQ(TSyukeiNameModel::ViewOf(QStringLiteral("粗利益")), View::Profit);
    // A text that names no mode gives None, whose category cells are blank in the table above.
    EXPECT_EQ(TSyukeiNameModel::ViewOf(QStringLiteral("x")), View::None);
}

TEST_F(SyukeiNameDbTest, CategoryListOrderCaseAndLimit)
{
    // Without a master row (and the empty name) first, then by SORT_ID;
    // a parent's and an amount-less line's categories do not count; a
    // name that differs only in case counts once.
    line("0000080001", "", 0, 1, "親", "", "親分類", "1", "1");
    // One amount is enough for a category to count: this line has only M, the next only Y.
    line("0000080002", "0000080001", 1, 0, "a", "", "運搬", "1", nullptr);
    line("0000080003", "", 0, 0, "b", "", "仮設", nullptr, "1");
    // Stored with a NULL category, yet it yields the empty name that heads the expected list.
    line("0000080004", "", 0, 0, "c", "", "", "1", "1");
    // This and the next line share one column, and the list shows it as "ZZ".
    line("0000080005", "", 0, 0, "d", "", "zz", "1", "1");
    line("0000080006", "", 0, 0, "e", "", "ZZ", "1", "1");
    line("0000080007", "", 0, 0, "f", "", "無額", nullptr, nullptr);
    SyukeiNameList l = TSyukeiNameModel::ReadCategories(dm.SQLC_DB, kEst);
    EXPECT_EQ(l.names, (QStringList{"", "ZZ", "仮設", "運搬"}));

    // 52 categories: 50 columns, two left out and told.
    for (int i = 0; i < 48; ++i)
        line(QStringLiteral("00000810%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), "", 0, 0, "x", "",
             QStringLiteral("分類%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData(), "1", "1");
    // The four names found above plus the 48 new ones make 52; the list stops at 50 and reports
    // the other 2 in leftOut.
    l = TSyukeiNameModel::ReadCategories(dm.SQLC_DB, kEst);
    EXPECT_EQ(l.names.size(), 50);
    EXPECT_EQ(l.leftOut, 2);
}

// Headless trees: a budget tree made by hand.
struct Src {
    // Serves as line id, link id and item name at once, so it must be unique within one build.
    const char *id;
    // Depth from 0. A row may be at most one level deeper than the row before it, because its
    // parent is looked up among the rows already added.
    int level;
    const char *kubun;
    const char *category;
    int m, y;
};

// Works without a database: each build() replaces the source tree and the summary, so one test can
// run several budgets in turn.
class SyukeiNameTreeTest : public ::testing::Test {
protected:
    void build(const std::vector<Src> &rows, QStringList categories)
    {
        src.Clear();
        // Holds the newest node of each level, so a row at level n hangs below last[n - 1]. With g
        // at 0 and a, b at 1, both a and b become children of g. Eight entries allow levels 0 to
        // 7.
        std::vector<NodeId> last(8, NoNode);
        for (const Src &r : rows) {
            const NodeId n = src.AddChild(r.level == 0 ? NoNode : last[r.level - 1]);
            last[r.level] = n;
            TJikkoTreeData &d = src.Data(n);
            d.R_M_SUB_ID = d.R_M_LINK_ID = QString::fromLatin1(r.id);
            // Top-level rows have no parent to read a link from and keep theirs empty.
            if (r.level > 0)
                d.R_P_M_LINK_ID = src.Data(src.Parent(n)).R_M_LINK_ID;
            d.R_KOMOKU_NAME = QString::fromLatin1(r.id);
            d.R_KUBUN_FLG = QString::fromUtf8(r.kubun);
            d.R_SYUKEI_NAME = QString::fromUtf8(r.category);
            d.R_M_KEI = Money::fromInt(r.m);
            d.R_Y_KEI = Money::fromInt(r.y);
        }
        // The columns are given by the test instead of being collected from the rows, so a row may
        // carry a category that has no slot.
        model.Build(src, {categories, 0}, true);
    }
    Money m(const char *id, int slot = 0) const { return model.VST().Data(model.LocateNode(QString::fromLatin1(id))).R_M[slot]; }
    // Needs a summary with rows; an empty budget has no last row to read.
    const TSyukeiNameSyukeiTreeData &total() const { return model.VST().Data(model.VST().LastChild(NoNode)); }

    tree::Tree<TJikkoTreeData> src;
    TSyukeiNameModel model;
};

TEST_F(SyukeiNameTreeTest, EmptyAndAmountlessBudgets)
{
    build({}, {});
    EXPECT_EQ(model.VST().Count(), 0);  // not even the grand-total row

    build({{"a", 0, "", "", 0, 0}, {"b", 1, "", "", 0, 0}}, {});
    // The two lines and the grand total.
    EXPECT_EQ(model.VST().Count(), 3);
    EXPECT_EQ(model.SlotsInUse(), 0);
    // The grand total carries the same mark as a stored total line.
    EXPECT_EQ(total().R_KUBUN_FLG, u"合計");
    EXPECT_TRUE(model.VST().Expanded(model.LocateNode(QStringLiteral("a"))));
}

TEST_F(SyukeiNameTreeTest, ClosingRowsCountTheirRuns)
{
    // A subtotal after a total counts the lines since the previous
    // subtotal, across the total; the top level ends with a total line, so
    // the grand total is empty.
    build({{"g", 0, "", "", 0, 0},
           {"a", 1, "", "K", 10, 1},
           {"s1", 1, "小計", "", 0, 0},
           {"b", 1, "", "K", 20, 2},
           {"t1", 1, "合計", "", 0, 0},
           {"c", 1, "", "K", 5, 0},
           {"s2", 1, "小計", "", 0, 0},
           {"top", 0, "合計", "", 0, 0}},
          {"K"});
    // Only a precedes s1. The total t1 then takes a and b, 10 + 20, without adding s1 again.
    EXPECT_EQ(m("s1"), Money::fromInt(10));
    EXPECT_EQ(m("t1"), Money::fromInt(30));
    // b and c, 20 + 5. If t1 had restarted the subtotal's run, this would be 5.
    EXPECT_EQ(m("s2"), Money::fromInt(25));
    // 10 + 20 + 5. The closing rows enter with the zero amounts they were read with; their
    // computed 10, 30 and 25 would have raised this to 100.
    EXPECT_EQ(m("g"), Money::fromInt(35));  // the parent adds every child, closing rows as read
    EXPECT_EQ(m("top"), Money::fromInt(35));
    // The top-level total line has closed the run, and no line follows it.
    EXPECT_TRUE(total().R_M[0].isZero());
    EXPECT_EQ(model.CellText(model.VST().LastChild(NoNode), 5, View::MRatio), QString());  // zero base: empty

    // A category outside the list fills no slot; negative amounts are red,
    // zero ones empty.
    build({{"a", 0, "", "K", -1500, 0}, {"b", 0, "", "other", 7, 7}}, {"K"});
    const NodeId a = model.LocateNode(QStringLiteral("a"));
    EXPECT_EQ(model.CellText(a, 5, View::MKin), u"-1,500");
    EXPECT_TRUE(model.Negative(a, 5, View::MKin));
    // A is in the listed category but has a Y amount of 0, which shows as blank, not as "0".
    EXPECT_EQ(model.CellText(a, 5, View::YKin), QString());
    // The 7 of the unlisted category is missing from the row total as well, which would otherwise
    // be -1,493.
    EXPECT_EQ(total().R_M_KEI, Money::fromInt(-1500));
}

TEST_F(SyukeiNameTreeTest, FindGoesThroughCollapsedRows)
{
    build({{"g", 0, "", "", 0, 0}, {"h", 1, "", "", 0, 0}, {"ｱ足場", 2, "", "", 0, 0}, {"x", 0, "", "", 0, 0}}, {});
    TSyukeiNameTree &t = model.VST();
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
        t.SetExpanded(n, false);
    using linefind::Field;
    const NodeId hit = linefind::FindNode(t, Field::KomokuName, QStringLiteral("足場"), true, true);
    EXPECT_EQ(hit, model.LocateNode(QStringLiteral("ｱ足場")));
    t.FocusedNode = hit;
    EXPECT_EQ(linefind::FindNode(t, Field::KomokuName, QStringLiteral("足場"), false, true), NoNode);
    EXPECT_EQ(linefind::FindNode(t, Field::KomokuName, QStringLiteral("ア"), true, true), NoNode);  // width
    t.FocusedNode = NoNode;
    // A row named x exists, but with no focused row this form of the search returns nothing.
    EXPECT_EQ(linefind::FindNode(t, Field::KomokuName, QStringLiteral("x"), false, true), NoNode);
}

}  // namespace
