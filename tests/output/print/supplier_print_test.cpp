// The supplier summary's printed breakdown and totals, recorded write by
// write: pages and the total line, the cells of ordinary, group and
// subtotal lines, the totals list with its total row and the dataset put
// back, and the failures that end the print.
#include "output/print/supplier_print.h"

#include "tests/output/print/recording_sink.h"
#include "tests/output/print/supplier_fixture.h"

#include <gtest/gtest.h>

namespace {

using suppliertest::money;
using tplprint_test::RecordingSink;

const QString kName = QStringLiteral("**KOMOKU_NAME");

class SupplierPrintTest : public ::testing::Test {
protected:
    void breakdown()
    {
        tplprint::SupplierPrint p(sink, sum.s, QStringLiteral("#,##0.00"), Y, sheet, 2, 17);
        p.Breakdown();
    }
    void totals()
    {
        tplprint::SupplierPrint p(sink, sum.s, QString(), Y, sheet, 1, 52);
        p.Totals();
    }
    // The page and row (in template rows) of the total line.
    std::pair<int, int> totalLine() const
    {
        for (const auto &w : sink.writes)
            if (w.var == kName && w.op == QLatin1String("str") && w.value == QStringLiteral("[合　計]"))
                return {w.page, w.dRow};
        return {-1, -1};
    }

    suppliertest::Summary sum;
    RecordingSink sink;
    int Y = 0;
    QString sheet;
};

// 17 lines fill page 1 and the total line goes alone onto page 2 with its
// page header; 16 leave it the 17th line of page 1; 40 take three pages.
TEST_F(SupplierPrintTest, TheTotalLineFollowsTheLinesOntoTheirPage)
{
    const struct {
        int lines;
        int pages;
        int totalPage;
        int totalRow;
    } cases[] = {{16, 1, 0, 32}, {17, 2, 1, 0}, {40, 3, 2, 12}, {0, 1, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        sum.tree.Clear();
        sink = RecordingSink();
        sum.lines(QStringLiteral("明細"), c.lines);
        breakdown();
        EXPECT_EQ(sink.pages.size(), c.pages);
        EXPECT_EQ(sink.ended, c.pages);
        for (const QString &p : sink.pages)
            EXPECT_EQ(p, QStringLiteral("発注先別内訳集計表"));
        EXPECT_EQ(totalLine(), std::make_pair(c.totalPage, c.totalRow));
        EXPECT_EQ(sink.texts(QStringLiteral("**KOJI_NAME")),
                  QStringList(c.pages, QStringLiteral("駅前改修 / <すべて>")));
        EXPECT_EQ(sink.texts(QStringLiteral("**SYUKEI_DATE")),
                  QStringList(c.pages, QStringLiteral("集計日：2024/03/10")));
        // the sums of every line, zeros included
        EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), c.totalPage, c.totalRow), QVariant(1000.0 * c.lines));
        EXPECT_EQ(sink.at(QStringLiteral("**T_KEI"), c.totalPage, c.totalRow), QVariant(500.0 * c.lines));
        EXPECT_EQ(sink.at(QStringLiteral("**YOSAN_ZAN"), c.totalPage, c.totalRow), QVariant(300.0 * c.lines));
        EXPECT_EQ(sink.at(kName, c.totalPage, c.totalRow, QStringLiteral("indent")), QVariant(22));
    }
}

// An ordinary line, a group with its lines (never printed on their own) and
// a subtotal line: the cells each writes, and the group's amounts counted
// in the total all the same.
TEST_F(SupplierPrintTest, LineCellsByKind)
{
    TJikkoTreeData &plain = sum.line(QStringLiteral("塗装"), 0, 1250.5, 1250, 2, 900);
    plain.R_TANI = QStringLiteral("m2");
    plain.R_T_TANI = QStringLiteral("m2");
    plain.R_M_KEI = money(0);  // an empty amount stays empty
    plain.R_T_NO = QStringLiteral("A-1-003");
    plain.R_HAKKO_DATE = QStringLiteral("2024/03/01");
    TJikkoTreeData &group = sum.line(QStringLiteral("型枠"), 3, 1300, 1000);
    group.R_TANI = QStringLiteral("式");
    group.R_SHIYO = QStringLiteral("合板");
    const tree::NodeId g = sum.last;
    sum.line(QStringLiteral("型枠1"), 1, 1300, 1000, 0, 0, g);
    sum.line(QStringLiteral("型枠2"), 2, 1300, 1000, 0, 0, g);
    TJikkoTreeData &sub = sum.line(QStringLiteral("[小　　　計]"));
    sub.R_KUBUN_FLG = QStringLiteral("小計");
    sub.R_M_SYOKEI = money(7000);
    breakdown();

    EXPECT_EQ(sink.texts(kName), (QStringList{QStringLiteral("塗装"), QStringLiteral("型枠"),
                                              QStringLiteral("[小　　　計]"), QStringLiteral("[合　計]")}));
    const QString mSu = QStringLiteral("**M_SU");
    EXPECT_EQ(sink.at(mSu, 0, 0, QStringLiteral("str")), QVariant(QStringLiteral("m2")));  // 0: the unit alone
    EXPECT_EQ(sink.at(mSu, 0, 2, QStringLiteral("str")), QVariant(QStringLiteral("3式")));
    EXPECT_EQ(sink.at(QStringLiteral("**T_SU"), 0, 0, QStringLiteral("str")), QVariant(QStringLiteral("2m2")));
    // a unit price with a fraction gets the decimal format first
    EXPECT_EQ(sink.at(QStringLiteral("**M_TANKA"), 0, 0, QStringLiteral("format")), QVariant(QStringLiteral("#,##0.00")));
    EXPECT_EQ(sink.at(QStringLiteral("**M_TANKA"), 0, 0), QVariant(1250.5));
    EXPECT_FALSE(sink.at(QStringLiteral("**Y_TANKA"), 0, 0, QStringLiteral("format")).isValid());
    EXPECT_EQ(sink.at(QStringLiteral("**Y_TANKA"), 0, 0), QVariant(1250.0));
    EXPECT_FALSE(sink.at(QStringLiteral("**M_KEI"), 0, 0).isValid());
    EXPECT_EQ(sink.at(QStringLiteral("**T_KEI"), 0, 0), QVariant(1800.0));
    EXPECT_EQ(sink.at(QStringLiteral("**T_NO"), 0, 0, QStringLiteral("str")), QVariant(QStringLiteral("A-1-003")));
    EXPECT_EQ(sink.at(QStringLiteral("**HAKKO_DATE"), 0, 0, QStringLiteral("str")),
              QVariant(QStringLiteral("2024/03/01")));
    // the group: texts, estimate quantity and unit price, and the amounts
    // the total counts (an empty one stays empty); no budget or ordered
    // quantity or unit price
    EXPECT_EQ(sink.at(QStringLiteral("**SHIYO"), 0, 2, QStringLiteral("str")), QVariant(QStringLiteral("合板")));
    EXPECT_EQ(sink.at(QStringLiteral("**M_TANKA"), 0, 2), QVariant(1300.0));
    EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), 0, 2), QVariant(3900.0));
    EXPECT_EQ(sink.at(QStringLiteral("**Y_KEI"), 0, 2), QVariant(3000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**YOSAN_ZAN"), 0, 2), QVariant(3000.0));
    for (const char *v : {"**T_KEI", "**Y_TANKA", "**T_TANKA"})
        EXPECT_FALSE(sink.at(QString::fromLatin1(v), 0, 2).isValid()) << v;
    for (const char *v : {"**Y_SU", "**T_SU"})
        EXPECT_FALSE(sink.at(QString::fromLatin1(v), 0, 2, QStringLiteral("str")).isValid()) << v;
    // the subtotal: indented, its subtotal amount
    EXPECT_EQ(sink.at(kName, 0, 4, QStringLiteral("indent")), QVariant(22));
    EXPECT_FALSE(sink.at(kName, 0, 0, QStringLiteral("indent")).isValid());
    EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), 0, 4), QVariant(7000.0));
    // the total: every top-level line's own amounts, the group's included,
    // never a subtotal's
    EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), 0, 6), QVariant(3900.0));
    EXPECT_EQ(sink.at(QStringLiteral("**Y_KEI"), 0, 6), QVariant(3000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**T_KEI"), 0, 6), QVariant(1800.0));
}

// 53 rows take two pages of 52, each with the work name alone; the total
// row is indented, zeros are written, and the dataset is back on its row.
TEST_F(SupplierPrintTest, TotalsListOnPagesOf52)
{
    sum.suppliers(52);
    sum.totals().Locate(QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("S7"));
    sum.totals().First();
    sum.totals().Edit();
    sum.totals().FieldByName(QStringLiteral("HATTYUSAKI_CD")).SetAsString(QString());
    sum.totals().FieldByName(QStringLiteral("T_KEI")).SetAsMoney(money(0));
    sum.totals().Post();
    sum.totals().Locate(QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("S7"));
    totals();
    EXPECT_EQ(sink.pages, QStringList(2, QStringLiteral("発注先別集計表")));
    EXPECT_EQ(sink.texts(QStringLiteral("**KOJI_NAME")), QStringList(2, QStringLiteral("駅前改修")));
    const QString name = QStringLiteral("**HATTYUSAKI_NAME");
    EXPECT_EQ(sink.at(name, 1, 0, QStringLiteral("str")), QVariant(QStringLiteral("合　　　　計")));
    EXPECT_EQ(sink.at(name, 1, 0, QStringLiteral("indent")), QVariant(22));
    EXPECT_EQ(sink.of(name, QStringLiteral("indent")).size(), 1u);
    EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), 1, 0), QVariant(52000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**HATTYUSAKI_CD"), 0, 0, QStringLiteral("str")), QVariant(QString()));
    EXPECT_EQ(sink.at(QStringLiteral("**T_KEI"), 0, 0), QVariant(0.0));
    EXPECT_EQ(sink.at(name, 0, 51, QStringLiteral("str")), QVariant(QStringLiteral("発注先52")));
    EXPECT_EQ(sum.currentSupplier(), QStringLiteral("S7"));
}

// A page header the template lacks is left out; a line variable it lacks
// ends the print, and the totals dataset still goes back to its row.
TEST_F(SupplierPrintTest, MissingVariables)
{
    sum.lines(QStringLiteral("明細"), 2);
    sink.vars = QSet<QString>{kName, QStringLiteral("**SHIYO"), QStringLiteral("**M_SU"), QStringLiteral("**M_TANKA"),
                              QStringLiteral("**M_KEI")};
    EXPECT_THROW(breakdown(), report::VariableMissing);
    EXPECT_EQ(sink.texts(kName), QStringList{QStringLiteral("明細1")});

    sum.suppliers(3);
    sum.totals().Locate(QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("S2"));
    sink = RecordingSink();
    sink.vars = QSet<QString>{QStringLiteral("**HATTYUSAKI_CD")};
    EXPECT_THROW(totals(), report::VariableMissing);
    EXPECT_EQ(sum.currentSupplier(), QStringLiteral("S2"));
}

}  // namespace
