// The execution budget on the fixed template, recorded instead of filling a
// report: the cell rules, the variant choice, the cover, the blocks and pages
// per heading in both break modes, the print as displayed with its paging,
// the detail and closing lines.
#include "output/print/budget_print.h"
#include "output/print/template_vars.h"

#include "tests/output/print/budget_fixture.h"
#include "tests/output/print/recording_sink.h"
#include "tests/support/qt_printers.h"

#include "platform/dataset/dataset.h"

#include <QImage>

#include <memory>
#include <QTemporaryDir>

using tplprint::BudgetPrint;
using tplprint::BudgetVariant;
using tplprint_test::RecordingSink;

namespace {

TEST(BudgetCellRules, QuantityRateFormatAndVariant)
{
    struct Qty {
        const char *su;
        const char *tani;
        const char *text;
    };
    for (const Qty &q : {Qty{"2.5", "m2", "2.5m2"}, Qty{"1000", "式", "1,000式"}, Qty{"0", "式", "式"},
                         Qty{"0", "", ""}, Qty{"1.2345", "kg", "1.2345kg"}, Qty{"-3", "本", "-3本"}})
        EXPECT_EQ(BudgetPrint::QuantityText(*Money::parse(QString::fromUtf8(q.su)), QString::fromUtf8(q.tani)),
                  QString::fromUtf8(q.text));

    EXPECT_EQ(tplvars::BudgetRateFormat(QStringLiteral(",0.0")), QStringLiteral("###,##0.0\" \""));
    EXPECT_EQ(tplvars::BudgetRateFormat(QStringLiteral("#,0.00")), QStringLiteral("####,##0.00\" \""));

    struct Var {
        const char *kubun;
        const char *dfOut;
        BudgetVariant v;
    };
    for (const Var &c : {Var{"既定", "", BudgetVariant::PerHeading}, Var{"既定", "階層ごと", BudgetVariant::PerHeading},
                         Var{"既定", "先頭から", BudgetVariant::AsDisplayed},
                         Var{"オリジナル", "先頭から", BudgetVariant::UserTemplate},
                         Var{"", "", BudgetVariant::UserTemplate}})
        EXPECT_EQ(tplprint::BudgetVariantOf(QString::fromUtf8(c.kubun), QString::fromUtf8(c.dfOut)), c.v)
            << c.kubun << "/" << c.dfOut;
}

class BudgetPrintTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        options.summaryDate = QStringLiteral("2024/03/10");
        options.tankaDecimalFormat = QStringLiteral("T2");
    }
    void perHeading()
    {
        BudgetPrint p(sink, dm, model, *lookup.CDS_T_KAISYA, *lookup.CDS_T_YOSAN_PRINT, options, Y, sheet, 2, 17);
        p.PerHeading();
    }
    void asDisplayed()
    {
        BudgetPrint p(sink, dm, model, *lookup.CDS_T_KAISYA, *lookup.CDS_T_YOSAN_PRINT, options, Y, sheet, 2, 17);
        p.AsDisplayed();
    }
    void cover()
    {
        BudgetPrint p(sink, dm, model, *lookup.CDS_T_KAISYA, *lookup.CDS_T_YOSAN_PRINT, options, Y, sheet, 2, 17);
        p.Cover();
    }
    // "line:name" of every "**KOMOKU_NAME" text of each page, pages from 0.
    std::vector<QStringList> pages() const
    {
        std::vector<QStringList> out(size_t(sink.pages.size()));
        for (const auto &w : sink.of(QStringLiteral("**KOMOKU_NAME")))
            out[size_t(w.page)] << QStringLiteral("%1:%2").arg(w.dRow / 2).arg(w.value.toString());
        return out;
    }

    RecordingSink sink;
    BudgetPrint::Options options;
    int Y = 0;
    QString sheet;
};

// A{A1{A1a}, A2}, B{B1}, C
const std::vector<BudgetFixture::Line> kOutline = {{"A", 0}, {"A1", 1}, {"A1a", 2}, {"A2", 1},
                                                   {"B", 0}, {"B1", 1}, {"C", 0}};

TEST_F(BudgetPrintTest, PerHeadingPrintsTheTopLevelWithClosingLinesThenEveryHeadingBlock)
{
    lines(kOutline);
    const QStringList top{"0:A", "1:B", "2:C", "3:[合　　　計]", "4:[消　費　税]", "5:[税込み合計]"};
    struct Case {
        const char *flag;
        std::vector<QStringList> detail;  // the detail pages after the cover
    };
    for (const Case &c :
         {Case{"NULL", {top, {"0:A", "1:A1", "2:A2", "4:A1", "5:A1a", "7:B", "8:B1"}}},
          Case{"'○'", {top, {"0:A", "1:A1", "2:A2"}, {"0:A1", "1:A1a"}, {"0:B", "1:B1"}}}}) {
        SCOPED_TRACE(c.flag);
        settingsRow(QStringLiteral("DF_KAI_PAGE_FLG = %1").arg(QString::fromUtf8(c.flag)));
        sink = RecordingSink();
        Y = 0;
        load();
        data(QStringLiteral("A")).R_TAX_FLG = QStringLiteral("※");
        perHeading();
        std::vector<QStringList> got = pages();
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(got.front().isEmpty());  // the cover
        got.erase(got.begin());
        EXPECT_EQ(got, c.detail);
        EXPECT_EQ(sink.pages.count(QStringLiteral("実行予算書")), int(c.detail.size()));
        EXPECT_EQ(sink.ended, sink.pages.size());
        EXPECT_FALSE(sink.open);
        // a heading is bold; its specification carries the tax mark
        EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 2, 0, QStringLiteral("style")), QVariant(1));
        EXPECT_EQ(sink.at(QStringLiteral("**SHIYO"), 2, 0, QStringLiteral("str")), QVariant(QStringLiteral("　※")));
        EXPECT_EQ(sink.at(QStringLiteral("**SHIYO"), 1, 0, QStringLiteral("str")), QVariant(QString()));
        // every detail page has its header
        EXPECT_EQ(sink.texts(QStringLiteral("**SYUKEI_DATE")),
                  QStringList(int(c.detail.size()), QStringLiteral("集計日：2024/03/10")));
    }
}

TEST_F(BudgetPrintTest, ContinuousBlockAtTheLastLineStartsAtTheTopOfTheNextPage)
{
    // 1 top line + closing (3) fill page 1; block of A: heading + 14 lines
    // reach Y = 15; the empty line 16, A14's block heading on 16, then its
    // child starts the next page; B's block follows after an empty line.
    std::vector<Line> ls{{"A", 0}};
    for (int i = 1; i <= 14; ++i)
        ls.push_back({QStringLiteral("A%1").arg(i), 1});
    ls.push_back({"x", 2});
    lines(ls);
    settingsRow(QStringLiteral("DF_KAI_PAGE_FLG = NULL"));
    load();
    perHeading();
    const std::vector<QStringList> got = pages();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].first(), QStringLiteral("0:A"));
    EXPECT_EQ(got[2].last(), QStringLiteral("16:A14"));  // the heading on the last line
    EXPECT_EQ(got[3], QStringList{"0:x"});
}

// A line whose orders hang below it as order rows (an order with other
// texts, or several orders) is one line of its parent's block: no page of
// its own, the ordered amount once, on the line. Orders that name no line
// still make the additional-items block.
TEST_F(BudgetPrintTest, OrderRowsBelowALinePrintOnTheLineInItsParentsBlock)
{
    struct OrderLine {
        int line;  // of A{A1, A2}, B; 0 none
        const char *name, *su, *tanka, *kei;
    };
    struct Case {
        const char *what;
        std::vector<OrderLine> orders;
        std::vector<QStringList> detail;  // pages after the cover
        const char *tSu;                  // A1's ordered quantity as printed
        double tKei;                      // A1's ordered amount
    };
    const QStringList top{"0:A", "1:B", "2:[合　　　計]", "3:[消　費　税]", "4:[税込み合計]"};
    const QStringList blockA{"0:A", "1:A1", "2:A2"};
    const Case cases[] = {
        {"same texts", {{2, "A1", "2", "450", "900"}}, {top, blockA}, "2m2", 900},
        {"other texts", {{2, "A1 塗料", "2", "450", "900"}}, {top, blockA}, "2m2", 900},
        {"two orders", {{2, "A1", "1", "300", "300"}, {2, "A1 追加", "1", "600", "600"}}, {top, blockA}, "", 900},
        {"no line",
         {{0, "追加工事", "1", "500", "500"}},
         {{"0:A", "1:B", "2:積算および追加項目", "3:[合　　　計]", "4:[消　費　税]", "5:[税込み合計]"},
          blockA,
          {"0:積算および追加項目", "1:追加工事"}},
         "",
         0},
    };
    lines({{"A", 0}, {"A1", 1}, {"A2", 1}, {"B", 0}});
    settingsRow(QStringLiteral("DF_KAI_PAGE_FLG = '○'"));
    order(QStringLiteral("0000060001"), QStringLiteral("T-001"), QStringLiteral("H1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM T_TYUMON_SUB"));
        int sub = 61001;
        for (const OrderLine &o : c.orders)
            orderLine(QStringLiteral("0000060001"), sub++, o.line, QString::fromUtf8(o.name), o.su, o.tanka, o.kei);
        sink = RecordingSink();
        Y = 0;
        load();
        perHeading();
        std::vector<QStringList> got = pages();
        ASSERT_FALSE(got.empty());
        got.erase(got.begin());
        EXPECT_EQ(got, c.detail);
        if (c.orders.front().line == 0)
            continue;
        // on A's page: the ordered amount once, on A1's line, with the order
        std::vector<double> amounts;
        for (const auto &w : sink.of(QStringLiteral("**T_KEI"), QStringLiteral("value")))
            if (w.page == 2)
                amounts.push_back(w.value.toDouble());
        EXPECT_EQ(amounts, std::vector<double>{c.tKei});
        auto a1 = [&](const char *var, const char *op) {
            return sink.at(QString::fromLatin1(var), 2, 2, QString::fromLatin1(op));
        };
        EXPECT_EQ(a1("**T_KEI", "value"), QVariant(c.tKei));
        EXPECT_EQ(a1("**YOSAN_ZAN", "value"), QVariant(1000 - c.tKei));
        EXPECT_EQ(a1("**T_SU", "str"), QVariant(QString::fromUtf8(c.tSu)));
        EXPECT_EQ(a1("**T_NO", "str"), QVariant(QStringLiteral("T-001")));
        EXPECT_EQ(a1("**HAKKO_DATE", "value"), QVariant(QStringLiteral("2024/03/01")));
        EXPECT_EQ(a1("**KOMOKU_NAME", "str"), QVariant(QStringLiteral("A1")));
    }
}

TEST_F(BudgetPrintTest, DetailLineCellRules)
{
    lines({{"expense", 0}, {"subtotal", 0, "1000", "小計"}, {"parent", 0}, {"child", 1}});
    load();
    TJikkoTreeData &e = data(QStringLiteral("expense"));
    e.R_M_SU = *Money::parse("2.5");
    e.R_TANI = QStringLiteral("m2");
    e.R_M_TANKA = *Money::parse("1234.5");
    e.R_Y_TANKA = *Money::parse("1234");
    e.R_T_TANKA = *Money::parse("0.25");
    e.R_T_SU = Money();
    e.R_T_TANI = QString();
    e.R_M_KEI = *Money::parse("3086.25");
    e.R_Y_KEI = Money();
    e.R_HAKKO_DATE = QStringLiteral("2024/03/01");
    TJikkoTreeData &s = data(QStringLiteral("subtotal"));
    s.R_M_KEI = *Money::parse("5");
    s.R_M_SYOKEI = *Money::parse("7000");
    s.R_Y_SYOKEI = *Money::parse("6000");
    s.R_YOSAN_ZAN_SYOKEI = *Money::parse("6000");

    perHeading();
    auto at = [&](const char *var, int line, const char *op = "value") {
        return sink.at(QString::fromLatin1(var), 1, line * 2, QString::fromLatin1(op));
    };
    EXPECT_EQ(at("**M_SU", 0, "str"), QVariant(QStringLiteral("2.5m2")));
    EXPECT_EQ(at("**T_SU", 0, "str"), QVariant(QString()));
    EXPECT_EQ(at("**M_TANKA", 0, "format"), QVariant(QStringLiteral("T2")));
    EXPECT_EQ(at("**M_TANKA", 0), QVariant(1234.5));
    EXPECT_FALSE(at("**Y_TANKA", 0, "format").isValid());
    EXPECT_EQ(at("**Y_TANKA", 0), QVariant(1234.0));
    EXPECT_FALSE(at("**Y_KEI", 0).isValid());  // zero: the template's cell stays
    EXPECT_EQ(at("**M_KEI", 0), QVariant(3086.25));
    EXPECT_EQ(at("**HAKKO_DATE", 0), QVariant(QStringLiteral("2024/03/01")));
    // the order's unit price takes its format after the value
    std::vector<QString> ops;
    for (const auto &w : sink.writes)
        if (w.var == QStringLiteral("**T_TANKA") && w.page == 1 && w.dRow == 0)
            ops.push_back(w.op);
    EXPECT_EQ(ops, (std::vector<QString>{"value", "format"}));
    // a subtotal line: the subtotal amounts and the centred label
    EXPECT_EQ(at("**M_KEI", 1), QVariant(7000.0));
    EXPECT_EQ(at("**Y_KEI", 1), QVariant(6000.0));
    EXPECT_EQ(at("**YOSAN_ZAN", 1), QVariant(6000.0));
    EXPECT_EQ(at("**KOMOKU_NAME", 1, "indent"), QVariant(22));
    EXPECT_FALSE(at("**KOMOKU_NAME", 0, "indent").isValid());
}

TEST_F(BudgetPrintTest, ClosingLinesByPriceKind)
{
    lines({{"A", 0}});
    struct Case {
        const char *header;
        QStringList labels;
    };
    const QStringList plain{"[合　　　計]", "[消　費　税]", "[税込み合計]"};
    for (const Case &c : {
             Case{"M_H_FUKURIHI = 0, M_KOJI_KEI = 1", plain},
             Case{"M_BE_NEBIKI = 0", QStringList{"[値　　　引]"} + plain},
             Case{"M_H_FUKURIHI = 500, M_HIKAZEI = 20",
                  {"[工　事　計]", "[法定福利費]", "[合　　　計]", "[うち非課税]", "[消　費　税]", "[税込み合計]"}},
             Case{"TANKA_KUBUN = '税込', M_AF_NEBIKI = -100, M_BE_NEBIKI = 5",
                  {"[値　　　引]", "[税込み合計]", "[消　費　税]", "[合　　　計]"}},
             Case{"M_KEI = NULL", {"[消　費　税]", "[税込み合計]"}},
         }) {
        SCOPED_TRACE(c.header);
        exec(QStringLiteral("UPDATE T_MITSUMORI SET M_H_FUKURIHI = 0, M_BE_NEBIKI = NULL, M_AF_NEBIKI = NULL, "
                            "M_HIKAZEI = 0, TANKA_KUBUN = '税抜', M_KEI = 300000 WHERE M_ID = '%1'")
                 .arg(kEst));
        header(QString::fromUtf8(c.header));
        sink = RecordingSink();
        Y = 0;
        load();
        perHeading();
        QStringList labels = pages().at(1);
        labels.removeFirst();  // the line A
        for (QString &l : labels)
            l = l.section(u':', 1);
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(BudgetPrintTest, TotalLineWithoutOrdersLeavesTheOrderCellAndShowsTheWholeBudgetRemaining)
{
    lines({{"A", 0}});
    header(QStringLiteral("M_BE_NEBIKI = -500, M_BE_NEBIKI_TEKIYO = '端数調整'"));
    load();
    perHeading();
    // rows: A, 値引, 合計
    EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), 1, 2), QVariant(-500.0));
    EXPECT_EQ(sink.at(QStringLiteral("**TEKIYO"), 1, 2, QStringLiteral("str")), QVariant(QStringLiteral("端数調整")));
    EXPECT_EQ(sink.at(QStringLiteral("**M_KEI"), 1, 4), QVariant(300000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**Y_KEI"), 1, 4), QVariant(240000.0));
    EXPECT_FALSE(sink.at(QStringLiteral("**T_KEI"), 1, 4).isValid());
    EXPECT_EQ(sink.at(QStringLiteral("**YOSAN_ZAN"), 1, 4), QVariant(240000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**KOMOKU_NAME"), 1, 4, QStringLiteral("indent")), QVariant(22));
}

TEST_F(BudgetPrintTest, AsDisplayedPrintsEveryLineOnceWithBoldParentsWithoutAmounts)
{
    lines(kOutline);
    settingsRow(QStringLiteral("DF_KAI_PAGE_FLG = '○'"));  // no effect here
    load();
    asDisplayed();
    const std::vector<QStringList> got = pages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], (QStringList{"0:A", "1:A1", "2:A1a", "3:A2", "4:B", "5:B1", "6:C", "7:[合　　　計]",
                                   "8:[消　費　税]", "9:[税込み合計]"}));
    auto at = [&](const char *var, int line, const char *op = "value") {
        return sink.at(QString::fromLatin1(var), 1, line * 2, QString::fromLatin1(op));
    };
    EXPECT_EQ(at("**KOMOKU_NAME", 0, "style"), QVariant(1));  // A
    EXPECT_EQ(at("**KOMOKU_NAME", 2, "style"), QVariant(0));  // A1a
    EXPECT_FALSE(at("**M_KEI", 0).isValid());
    EXPECT_FALSE(at("**Y_SU", 0, "str").isValid());
    EXPECT_EQ(at("**M_SU", 0, "str"), QVariant(QStringLiteral("1")));
    EXPECT_EQ(at("**M_KEI", 2), QVariant(1000.0));
    EXPECT_EQ(at("**Y_SU", 2, "str"), QVariant(QStringLiteral("1")));
    // the header's date as a value
    EXPECT_EQ(sink.at(QStringLiteral("**SYUKEI_DATE"), 1, 0), QVariant(QStringLiteral("集計日：2024/03/10")));
}

TEST_F(BudgetPrintTest, AsDisplayedPagesAfter17Lines)
{
    lines(run(QStringLiteral("L"), 20, 0));
    load();
    asDisplayed();
    const std::vector<QStringList> got = pages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].size(), 17);
    EXPECT_EQ(got[1].last(), QStringLiteral("16:L17"));
    EXPECT_EQ(got[2], (QStringList{"0:L18", "1:L19", "2:L20", "3:[合　　　計]", "4:[消　費　税]", "5:[税込み合計]"}));
}

TEST_F(BudgetPrintTest, EmptyBudget)
{
    load();
    options.summaryDate.clear();
    perHeading();
    EXPECT_EQ(sink.pages, QStringList{"表紙"});
    EXPECT_EQ(sink.texts(QStringLiteral("**SYUKEI_DATE")), QStringList());
    EXPECT_EQ(sink.at(QStringLiteral("**SYUKEI_DATE"), 0, 0), QVariant(QStringLiteral("集計日：")));

    sink = RecordingSink();
    asDisplayed();
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "実行予算書"}));
    EXPECT_EQ(pages()[1], (QStringList{"0:[合　　　計]", "1:[消　費　税]", "2:[税込み合計]"}));
    EXPECT_FALSE(sink.open);
}

TEST_F(BudgetPrintTest, DetailVariableMissingFromTheTemplateEndsThePrint)
{
    lines({{"A", 0}});
    load();
    sink.vars = QSet<QString>{"**KOMOKU_NO", "**KOMOKU_NAME", "**SHIYO", "**TAX_FLG", "**T_TAX_FLG"};
    try {
        perHeading();
        FAIL() << "the print went on";
    } catch (const report::VariableMissing &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("**M_SU"))) << e.message().toStdString();
    }
}

TEST_F(BudgetPrintTest, CoverWritesTheBudgetVariablesAndClosesTheCoverTexts)
{
    exec(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID, Y_KOMOKU1_STR, Y_KOMOKU1, Y_BIKOU) VALUES ('%1', '工期', "
                        "'4月', '予算メモ')")
             .arg(kEst));
    header(QStringLiteral("M_KOJI_KEI = 300000, Y_KOJI_KEI = 240000, KEISYO = NULL"));
    load();
    cover();
    EXPECT_EQ(sink.pages, QStringList{"表紙"});
    EXPECT_FALSE(sink.open);
    EXPECT_FALSE(dm.CDS_MITSUMORI_Y->Active());
    ASSERT_FALSE(sink.writes.empty());
    EXPECT_EQ(sink.writes.front().var, QStringLiteral("**SYUKEI_DATE"));
    EXPECT_EQ(sink.writes.front().value, QVariant(QStringLiteral("集計日：2024/03/10")));
    EXPECT_TRUE(sink.of(QStringLiteral("**M_DATE"), QStringLiteral("value")).empty());  // no date
    EXPECT_EQ(sink.texts(QStringLiteral("**KOKYAKU")), QStringList{"甲商事　"});
    EXPECT_EQ(sink.texts(QStringLiteral("**M_NO")), QStringList{"B-12"});
    EXPECT_EQ(sink.texts(QStringLiteral("**KAISYA")), QStringList{"乙建設"});
    EXPECT_EQ(sink.texts(QStringLiteral("**Y_TITLE1")), QStringList{"工期"});
    EXPECT_EQ(sink.texts(QStringLiteral("**Y_KOMOKU1")), QStringList{"4月"});
    EXPECT_EQ(sink.texts(QStringLiteral("**Y_BIKOU")), QStringList{"予算メモ"});
    EXPECT_EQ(sink.texts(QStringLiteral("**JYOKYO")), QStringList{"受注"});
    EXPECT_EQ(sink.at(QStringLiteral("**KOJI_KEI_RIEKI"), 0, 0), QVariant(60000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**KOJI_KEI_RIEKI_RITSU"), 0, 0), QVariant(20.0));
    EXPECT_EQ(sink.at(QStringLiteral("**Z_KEI"), 0, 0), QVariant(240000.0));
    EXPECT_EQ(sink.at(QStringLiteral("**M_H_FUKURIHI"), 0, 0), QVariant(0.0));  // NULL as 0
    // every rate with the rate format, before its value
    for (const char *rate : {"**KOJI_KEI_RIEKI_RITSU", "**T_KOJI_KEI_RIEKI_RITSU", "**KEI_RIEKI_RITSU",
                             "**T_KEI_RIEKI_RITSU", "**KEI_KOMI_RIEKI_RITSU", "**T_KEI_KOMI_RIEKI_RITSU"}) {
        const auto f = sink.of(QString::fromLatin1(rate), QStringLiteral("format"));
        ASSERT_EQ(f.size(), 1u) << rate;
        EXPECT_EQ(f[0].value, QVariant(QStringLiteral("###,##0.0\" \"")));
    }
    EXPECT_TRUE(sink.of(QStringLiteral("**TAX_RITSU"), QStringLiteral("format")).empty());

    // a template with none of the variables still gets its cover page
    sink = RecordingSink();
    sink.vars = QSet<QString>{};
    cover();
    EXPECT_EQ(sink.pages, QStringList{"表紙"});
    EXPECT_TRUE(sink.writes.empty());

    // the cover texts cannot be read: the failure goes to the print, the
    // dataset is left closed
    sink = RecordingSink();
    const QString sql = dm.CDS_MITSUMORI_Y->CommandText;
    dm.CDS_MITSUMORI_Y->CommandText = QStringLiteral("SELECT * FROM T_NO_SUCH_TABLE WHERE M_ID = :M_ID");
    EXPECT_ANY_THROW(cover());
    dm.CDS_MITSUMORI_Y->CommandText = sql;
    EXPECT_FALSE(dm.CDS_MITSUMORI_Y->Active());
}

TEST_F(BudgetPrintTest, PictureOnlyOnTheUserTemplateCover)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("stamp.png"));
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, IMAGE1) VALUES ('0000099001', 'S99', "
                        "'丙', '%1')")
             .arg(png));
    header(QStringLiteral("SYAIN_ID = '0000099001'"));
    settingsRow(QStringLiteral("IMAGE1_XOFF = 3, IMAGE1_YOFF = 4, IMAGE1_WIDTH = 0"));
    lookup.CDS_T_SYAIN->Close();
    testdm::openDesign(*lookup.CDS_T_SYAIN, dm.SQLC_DB);
    load();
    ASSERT_EQ(model.Header().FieldByName(QStringLiteral("IMAGE1")).AsString(), png);

    cover();
    EXPECT_TRUE(sink.of(QStringLiteral("**IMAGE1"), QStringLiteral("image")).empty());
    sink = RecordingSink();
    options.userTemplate = true;
    cover();
    const auto images = sink.of(QStringLiteral("**IMAGE1"), QStringLiteral("image"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].value, (QVariantList{png, 3.0, 4.0, 20.0, 10.0}));
}

// ---------------------------------------------------------------- the user's template

class BudgetTemplateTest : public BudgetPrintTest {
protected:
    void SetUp() override
    {
        BudgetPrintTest::SetUp();
        settingsRow(QStringLiteral("PRINT_KUBUN = 'オリジナル', DTL_ON_HYOSHI_FLG = NULL, HIDE_CHILD_PRINT_FLG = NULL, "
                                   "DTL_NOT_KAIPAGE_FLG = NULL, TANKA_FLG = NULL, KEI_FLG = NULL, RECORD_SU1 = 10, "
                                   "RECORD_SU2 = 10, SU_FORMAT = 'S0', SU_DECIMAL_FORMAT = 'S2', TANKA_FORMAT = 'T0', "
                                   "TANKA_DECIMAL_FORMAT = 'T2', MIDASHI_B_FLG = NULL, MIDASHI_I_FLG = NULL, "
                                   "MIDASHI_U_FLG = NULL, MIDASHI_FONT = NULL"));
    }
    tplprint::BudgetTemplatePrint *make()
    {
        print_ = std::make_unique<tplprint::BudgetTemplatePrint>(
            sink, dm, model, *lookup.CDS_T_KAISYA, *lookup.CDS_T_YOSAN_PRINT, options,
            [](const QString &id) { return id.isEmpty() ? QString() : QStringLiteral("CD-") + id; }, Y, sheet, 1);
        return print_.get();
    }
    void run()
    {
        sink = RecordingSink();
        Y = 0;
        sheet.clear();
        make()->Run();
    }
    QStringList blockNames()
    {
        QStringList names;
        std::vector<tree::NodeId> order;
        for (tree::NodeId n = model.VST().First(); n != tree::NoNode; n = model.VST().Next(n))
            order.push_back(n);
        for (int i : make()->BlockList())
            names << model.VST().Data(order[size_t(i)]).R_KOMOKU_NAME;
        return names;
    }
    // "line:name" of each page's "**KOMOKU" texts.
    std::vector<QStringList> komoku() const
    {
        std::vector<QStringList> out(size_t(sink.pages.size()));
        for (const auto &w : sink.of(QStringLiteral("**KOMOKU")))
            out[size_t(w.page)] << QStringLiteral("%1:%2").arg(w.dRow).arg(w.value.toString());
        return out;
    }

    std::unique_ptr<tplprint::BudgetTemplatePrint> print_;
};

TEST_F(BudgetTemplateTest, PrePassByHiddenLevels)
{
    lines({{"A", 0}, {"A1", 1}, {"A2", 1}, {"A2a", 2}, {"A2a1", 3}, {"A3", 1}, {"B", 0}, {"B1", 1}});
    load();
    struct Case {
        const char *mode;
        bool hidden;  // A2 hides its children
        QStringList blocks;
    };
    for (const Case &c : {Case{"NULL", false, {"A", "A1", "A2a", "A2a1", "B1"}},
                          Case{"NULL", true, {"A", "A1", "A2a", "B1"}},
                          Case{"'○'", true, {"A", "A1", "A2a", "A2a1", "B1"}},
                          Case{"'●'", false, {}}, Case{"'●'", true, {"A2a", "A2a1"}}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.hidden ? " hidden" : ""));
        settingsRow(QStringLiteral("HIDE_CHILD_PRINT_FLG = %1").arg(QString::fromUtf8(c.mode)));
        data(QStringLiteral("A2")).R_HIDE_CHILD_FLG = c.hidden ? QStringLiteral("○") : QString();
        EXPECT_EQ(blockNames(), c.blocks);
    }
    // only the hidden levels: no top-level block, so no closing lines, and
    // the first block begins a page of its own
    settingsRow(QStringLiteral("HIDE_CHILD_PRINT_FLG = '●', DTL_ON_HYOSHI_FLG = '○'"));
    run();
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳"}));
    EXPECT_EQ(komoku()[1], (QStringList{"0:A2a"}));
    EXPECT_EQ(komoku()[2], (QStringList{"0:A2a1"}));
    EXPECT_FALSE(sink.open);
}

// The order rows below a line make no block in any mode; the line shows
// its single order's quantity and price with the amount once.
TEST_F(BudgetTemplateTest, OrderRowsBelowALineMakeNoBlock)
{
    lines({{"A", 0}, {"A1", 1}, {"A2", 1}, {"A2a", 2}, {"B", 0}});
    order(QStringLiteral("0000060001"), QStringLiteral("T-001"), QStringLiteral("H1"));
    orderLine(QStringLiteral("0000060001"), 61001, 2, QStringLiteral("A1 塗料"), "2", "450", "900");
    load();
    data(QStringLiteral("A2")).R_HIDE_CHILD_FLG = QStringLiteral("○");
    for (const auto &[mode, blocks] : {std::pair{"NULL", QStringList{"A", "A1", "A2a"}},
                                       std::pair{"'○'", QStringList{"A", "A1", "A2a"}},
                                       std::pair{"'●'", QStringList{"A2a"}}}) {
        SCOPED_TRACE(mode);
        settingsRow(QStringLiteral("HIDE_CHILD_PRINT_FLG = %1").arg(QString::fromUtf8(mode)));
        EXPECT_EQ(blockNames(), blocks);
    }
    settingsRow(QStringLiteral("HIDE_CHILD_PRINT_FLG = NULL"));
    run();
    const std::vector<QStringList> got = komoku();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2], (QStringList{"0:A1", "1:A2"}));
    EXPECT_EQ(sink.at(QStringLiteral("**T_SU"), 2, 0), QVariant(2.0));
    EXPECT_EQ(sink.at(QStringLiteral("**T_TANKA"), 2, 0), QVariant(450.0));
    EXPECT_EQ(sink.at(QStringLiteral("**T_KINGAKU"), 2, 0), QVariant(900.0));
    EXPECT_EQ(sink.at(QStringLiteral("**T_TANI"), 2, 0, QStringLiteral("str")), QVariant(QStringLiteral("m2")));
    EXPECT_EQ(sink.at(QStringLiteral("**T_NO"), 2, 0, QStringLiteral("str")), QVariant(QStringLiteral("T-001")));
    EXPECT_EQ(sink.texts(QStringLiteral("**KOMOKU")).count(QStringLiteral("A1 塗料")), 0);
}

TEST_F(BudgetTemplateTest, LayoutsBySheetAndBreakMode)
{
    lines(kOutline);  // A{A1{A1a}, A2}, B{B1}, C
    const QStringList top{"0:A", "1:B", "2:C", "3:[合　　　計]", "4:[消　費　税]", "5:[税込み合計]"};
    struct Case {
        const char *onCover;
        const char *continuous;
        std::vector<QStringList> pages;
        QStringList midashi;  // "**MIDASHI" of the breakdown pages
    };
    for (const Case &c : {
             Case{"'○'", "'○'", {top, {"0:A", "1:A1", "2:A2", "4:A1", "5:A1a", "7:B", "8:B1"}}, {}},
             Case{"'○'", "NULL", {top, {"0:A1", "1:A2"}, {"0:A1a"}, {"0:B1"}}, {"A", "A - A1", "B"}},
             Case{"NULL", "'○'", {{}, top, {"0:A", "1:A1", "2:A2", "4:A1", "5:A1a", "7:B", "8:B1"}}, {}},
             Case{"NULL", "NULL", {{}, top, {"0:A1", "1:A2"}, {"0:A1a"}, {"0:B1"}}, {"", "A", "A - A1", "B"}},
         }) {
        SCOPED_TRACE(std::string(c.onCover) + " / " + c.continuous);
        settingsRow(QStringLiteral("DTL_ON_HYOSHI_FLG = %1, DTL_NOT_KAIPAGE_FLG = %2")
                        .arg(QString::fromUtf8(c.onCover), QString::fromUtf8(c.continuous)));
        load();
        run();
        EXPECT_EQ(komoku(), c.pages);
        EXPECT_EQ(sink.pages.first(), QStringLiteral("表紙"));
        EXPECT_EQ(sink.pages.count(QStringLiteral("内訳")), int(c.pages.size()) - 1);
        EXPECT_EQ(sink.texts(QStringLiteral("**MIDASHI")), c.midashi);
        EXPECT_FALSE(sink.open);
    }
}

TEST_F(BudgetTemplateTest, RowsPerPageZeroMakesAPagePerLine)
{
    lines({{"A", 0}, {"B", 0}});
    settingsRow(QStringLiteral("RECORD_SU2 = NULL, DTL_NOT_KAIPAGE_FLG = '○'"));
    load();
    run();
    EXPECT_EQ(komoku(), (std::vector<QStringList>{
                            {}, {"0:A"}, {"0:B"}, {"0:[合　　　計]"}, {"0:[消　費　税]"}, {"0:[税込み合計]"}}));
}

TEST_F(BudgetTemplateTest, DetailLineAndHeading)
{
    lines({{"P", 0}, {"one", 1}, {"frac", 1}, {"sub", 1, "0", "小計"}, {"none", 1}});
    settingsRow(QStringLiteral("DTL_NOT_KAIPAGE_FLG = '○', MIDASHI_B_FLG = '○', MIDASHI_FONT = '明朝'"));
    load();
    data(QStringLiteral("P")).R_TEKIYO = QStringLiteral("親の備考");
    data(QStringLiteral("P")).R_SHIYO = QStringLiteral("親の仕様");
    TJikkoTreeData &one = data(QStringLiteral("one"));
    one.R_M_SU = Money::fromInt(1);
    one.R_M_TANKA = Money::fromInt(500);
    one.R_Y_SU = *Money::parse("2");
    one.R_Y_TANKA = *Money::parse("1200.5");
    one.R_HATTYUSAKI_ID = QStringLiteral("H1");
    one.R_HATTYUSAKI_NAME = QStringLiteral("丁工業");
    TJikkoTreeData &frac = data(QStringLiteral("frac"));
    frac.R_M_SU = *Money::parse("2.5");
    frac.R_Y_KEI = Money();
    frac.R_T_KEI = Money();
    frac.R_M_KEI = Money();
    data(QStringLiteral("sub")).R_M_SYOKEI = Money();
    TJikkoTreeData &none = data(QStringLiteral("none"));
    none.R_Y_KEI = *Money::parse("100");
    none.R_T_KEI = *Money::parse("100");
    none.R_YOSAN_ZAN = Money();
    run();
    // the heading of P's block on the first breakdown page after the
    // top-level page: row 0, the parent's remarks under "**KIKAKU"
    const int page = 2;
    auto at = [&](const char *var, int row, const char *op = "value") {
        return sink.at(QString::fromLatin1(var), page, row, QString::fromLatin1(op));
    };
    EXPECT_EQ(at("**KOMOKU", 0, "str"), QVariant(QStringLiteral("P")));
    EXPECT_EQ(at("**KIKAKU", 0, "str"), QVariant(QStringLiteral("親の備考")));
    EXPECT_EQ(at("**KOMOKU", 0, "style"), QVariant(1));
    EXPECT_EQ(at("**KOMOKU", 0, "uline"), QVariant(0));
    EXPECT_EQ(at("**KIKAKU", 0, "font"), QVariant(QStringLiteral("明朝")));
    // quantity 1 without TANKA_FLG: no unit price; 1200.5 the decimal format
    EXPECT_EQ(at("**M_SU", 1), QVariant(1.0));
    EXPECT_EQ(at("**M_SU", 1, "format"), QVariant(QStringLiteral("S0")));
    EXPECT_FALSE(at("**M_TANKA", 1).isValid());
    EXPECT_EQ(at("**Y_TANKA", 1), QVariant(1200.5));
    EXPECT_EQ(at("**Y_TANKA", 1, "format"), QVariant(QStringLiteral("T2")));
    EXPECT_EQ(at("**HATTYUSAKI_CD", 1, "str"), QVariant(QStringLiteral("CD-H1")));
    EXPECT_EQ(at("**T_HATTYUSAKI_CD", 1, "str"), QVariant(QString()));
    EXPECT_EQ(at("**M_SU", 2, "format"), QVariant(QStringLiteral("S2")));
    EXPECT_FALSE(at("**M_KINGAKU", 2).isValid());  // an ordinary zero amount
    EXPECT_FALSE(at("**Y_ZANDAKA", 2).isValid());  // neither budget nor order
    EXPECT_EQ(at("**M_KINGAKU", 3), QVariant(0.0));  // a subtotal shows 0
    EXPECT_EQ(at("**KOMOKU", 3, "indent"), QVariant(22));
    EXPECT_EQ(at("**Y_ZANDAKA", 4), QVariant(0.0));  // ordered as budgeted

    // with TANKA_FLG the unit price of a quantity of 1 prints
    settingsRow(QStringLiteral("TANKA_FLG = '○'"));
    run();
    EXPECT_EQ(at("**M_TANKA", 1), QVariant(500.0));
}

TEST_F(BudgetTemplateTest, DecorationAndClosingOrder)
{
    lines({{"A", 0}, {"A1", 1}});
    struct Deco {
        const char *b;
        const char *i;
        int style;
    };
    for (const Deco &d : {Deco{"'○'", "'○'", 3}, Deco{"'○'", "NULL", 1}, Deco{"NULL", "'○'", 2}, Deco{"NULL", "NULL", 0}}) {
        settingsRow(QStringLiteral("KEI_FLG = '○', KEI_B_FLG = %1, KEI_I_FLG = %2, KEI_U_FLG = '○', KEI_FONT = NULL, "
                                   "MIDASHI_B_FLG = %1, MIDASHI_I_FLG = %2, DTL_NOT_KAIPAGE_FLG = '○'")
                        .arg(QString::fromUtf8(d.b), QString::fromUtf8(d.i)));
        load();
        run();
        // the first closing line on row 1 of the top-level page
        EXPECT_EQ(sink.at(QStringLiteral("**Y_ZANDAKA"), 1, 1, QStringLiteral("style")), QVariant(d.style));
        EXPECT_EQ(sink.at(QStringLiteral("**Y_ZANDAKA"), 1, 1, QStringLiteral("uline")), QVariant(1));
        EXPECT_FALSE(sink.at(QStringLiteral("**Y_ZANDAKA"), 1, 1, QStringLiteral("font")).isValid());
        EXPECT_EQ(sink.at(QStringLiteral("**NO"), 2, 0, QStringLiteral("style")), QVariant(d.style));
    }
    settingsRow(QStringLiteral("KEI_FLG = NULL"));
    load();
    run();
    EXPECT_FALSE(sink.at(QStringLiteral("**KOMOKU"), 1, 1, QStringLiteral("style")).isValid());

    struct Order {
        const char *header;
        QStringList labels;
    };
    for (const Order &o : {
             Order{"TANKA_KUBUN = '税抜', M_AF_NEBIKI = -10, M_H_FUKURIHI = 5",
                   {"[工　事　計]", "[法定福利費]", "[合　　　計]", "[消　費　税]", "[値　　　引]", "[税込み合計]"}},
             Order{"TANKA_KUBUN = '税込', M_BE_NEBIKI = -10, M_TAX = NULL",
                   {"[税込み合計]", "[消　費　税]"}},
         }) {
        SCOPED_TRACE(o.header);
        exec(QStringLiteral("UPDATE T_MITSUMORI SET M_AF_NEBIKI = NULL, M_BE_NEBIKI = NULL, M_H_FUKURIHI = 0, "
                            "M_TAX = 30000 WHERE M_ID = '%1'")
                 .arg(kEst));
        header(QString::fromUtf8(o.header));
        load();
        run();
        QStringList labels = komoku()[1];
        labels.removeFirst();
        for (QString &l : labels)
            l = l.section(u':', 1);
        EXPECT_EQ(labels, o.labels);
    }
}

}  // namespace
