// The estimate's breakdown printed into a template: the block list over the
// tree in the three level modes, the pages of continuous and page-per-block
// printing, the line rows with their formats and fonts, and the closing
// lines, recorded instead of filling a report.
#include "output/print/estimate_print.h"

#include "tests/editors/document/open_document_fixture.h"
#include "tests/output/print/print_steps.h"
#include "tests/output/print/recording_sink.h"
#include "tests/support/qt_printers.h"

#include "platform/dataset/dataset.h"

#include <map>

using tplprint::EstimatePrint;
using tplprint_test::RecordingSink;

namespace {

class EstimatePrintTest : public OpenDocumentFixture {
protected:
    // The shared outline, A{A1{A1a}, A2}, B{B1}.
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_HASU, KEI_HASU) "
                            "VALUES ('%1', 'M-7', '改修', '甲', '様', '切捨て', '切捨て')")
                 .arg(sid(1)));
        for (const print_steps::OutlineLine &l : print_steps::kOutline)
            line(l.id, l.parent, l.level, QString::fromUtf8(l.name), l.kei);
    }
    void SetUp() override
    {
        OpenDocumentFixture::SetUp();
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        ASSERT_FALSE(f.IsEmpty());
        // a plain format, every line printed, the budget side on
        std::map<QString, QVariant> plain = print_steps::plainFormat();
        plain["Y_FLG"] = QStringLiteral("○");
        plain["HIDE_CHILD_PRINT_FLG"] = QVariant();
        setFormat(plain);
        // the header's figures stay as the tests set them
        for (ds::Field *fld : d->Header().Fields())
            fld->OnChange = nullptr;
    }
    void setFormat(const std::map<QString, QVariant> &values) { testdm::setFields(*lookup.CDS_T_FORMAT, values); }
    void setHeader(const std::map<QString, QVariant> &values) { testdm::setFields(d->Header(), values); }
    void freezeLines() { print_steps::freezeLines(d->Lines()); }
    void editLine(int id, const std::map<QString, QVariant> &values)
    {
        print_steps::editLine(d->Lines(), "M_SUB_ID", sid(id), values);
    }
    PVirtualNode node(int id) { return d->VST().Find(sid(id)); }
    void hide(int id) { d->VST().Data(node(id)).R_HIDE_CHILD_FLG = QStringLiteral("○"); }

    // The print with a cover page open, as the cover leaves it.
    void print(bool withCover = true)
    {
        EstimatePrint p(sink, *d, *lookup.CDS_T_FORMAT, *lookup.CDS_T_KAISYA, [](const QString &) { return QString(); },
                        Y, sheet, 1);
        p.Opening();
        if (withCover)
            sink.BeginPage(QStringLiteral("表紙"), QStringLiteral("1"));
        p.Breakdown();
    }
    QStringList blockNames()
    {
        EstimatePrint p(sink, *d, *lookup.CDS_T_FORMAT, *lookup.CDS_T_KAISYA, {}, Y, sheet, 1);
        return print_steps::blockNames(d->VST(), p.BlockList());
    }
    // "**KOMOKU" texts of one page.
    QStringList komoku(int page) const { return sink.texts(QStringLiteral("**KOMOKU"), page); }

    RecordingSink sink;
    int Y = 0;
    QString sheet;
};

TEST_F(EstimatePrintTest, BlockListOverTheTreeInTheThreeModes)
{
    const struct {
        const char *name;
        std::vector<int> hidden;
        QVariant mode;
        QStringList blocks;
    } cases[] = {
        {"nothing hidden", {}, QVariant(), {"A", "A1", "A1a", "B1"}},
        {"A1 hidden, all but hidden", {2}, QVariant(), {"A", "A1", "B1"}},
        {"A1 hidden, all levels", {2}, QStringLiteral("○"), {"A", "A1", "A1a", "B1"}},
        {"A1 hidden, hidden only", {2}, QStringLiteral("●"), {"A1a"}},
        {"A and A1 hidden, all but hidden", {1, 2}, QVariant(), {"A", "B1"}},
        {"A hidden, hidden only", {1}, QStringLiteral("●"), {"A1", "A1a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int id : {1, 2, 3, 4, 5, 6})
            d->VST().Data(node(id)).R_HIDE_CHILD_FLG.clear();
        for (int id : c.hidden)
            hide(id);
        setFormat({{"HIDE_CHILD_PRINT_FLG", c.mode}});
        EXPECT_EQ(blockNames(), c.blocks);
    }

    // Without the budget-only switch a parent with neither selling quantity
    // nor amount carries no block; a grandchild list below a priced child does.
    for (int id : {1, 2, 3, 4, 5, 6})
        d->VST().Data(node(id)).R_HIDE_CHILD_FLG.clear();
    setFormat({{"HIDE_CHILD_PRINT_FLG", QVariant()}, {"Y_FLG", QVariant()}});
    d->VST().Data(node(1)).R_M_SU = Money();
    d->VST().Data(node(1)).R_M_KEI = Money();
    EXPECT_EQ(blockNames(), (QStringList{"A", "A1a", "B1"}));
    setFormat({{"Y_FLG", "×"}});  // any other value: no block below the top
    EXPECT_EQ(blockNames(), (QStringList{"A"}));
}

TEST_F(EstimatePrintTest, PagePerBlockWithBreadcrumbsAndClosingLinesAfterTheTop)
{
    setHeader({{"M_KEI", 1050}, {"Y_KEI", 900}, {"TAX_PRINT", "消費税別途"}, {"TANKA_KUBUN", "税抜"}});
    print();
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳", "内訳", "内訳"}));
    EXPECT_EQ(sink.ended, 5);
    EXPECT_FALSE(sink.open);
    EXPECT_EQ(komoku(1), (QStringList{"A", "B", "[合　　　計]"}));
    EXPECT_EQ(komoku(2), (QStringList{"A1", "A2"}));
    EXPECT_EQ(komoku(3), (QStringList{"A1a"}));
    EXPECT_EQ(komoku(4), (QStringList{"B1"}));
    EXPECT_EQ(sink.texts("**MIDASHI"), (QStringList{"", "A", "A - A1", "B"}));
    EXPECT_EQ(sink.texts("**M_NO"), QStringList(4, "M-7"));
    EXPECT_EQ(sink.texts("**KOKYAKU").value(0), QStringLiteral("甲　様"));
    // rows follow the line counter
    EXPECT_EQ(sink.at("**M_KINGAKU", 1, 0), QVariant(1000.0));
    EXPECT_EQ(sink.at("**M_KINGAKU", 1, 1), QVariant(50.0));
    EXPECT_EQ(sink.at("**M_KINGAKU", 1, 2), QVariant(1050.0));
    EXPECT_EQ(sink.at("**Y_KINGAKU", 1, 2), QVariant(900.0));
    // no heading rows in this mode
    EXPECT_TRUE(sink.of("**NO", "style").empty());
    // the lines are left filtered on the last block
    EXPECT_TRUE(d->Lines().Filtered());
}

TEST_F(EstimatePrintTest, ContinuousBlocksWithHeadingsAndPageBreaks)
{
    setHeader({{"M_KEI", 1050}, {"TAX_PRINT", "消費税別途"}, {"TANKA_KUBUN", "税抜"}});
    setFormat({{"DTL_NOT_KAIPAGE_FLG", "○"}, {"RECORD_SU2", 4}, {"MIDASHI_B_FLG", "○"}, {"MIDASHI_FONT", "游ゴシック"}});
    print();
    // the top block and its closing line alone on the first breakdown page;
    // then four rows a page: heading A, A1, A2 | (the empty row would be the
    // fourth) heading A1, A1a, empty, heading B | B1
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳", "内訳", "内訳"}));
    EXPECT_EQ(komoku(1), (QStringList{"A", "B", "[合　　　計]"}));
    EXPECT_EQ(komoku(2), (QStringList{"A", "A1", "A2"}));
    EXPECT_EQ(komoku(3), (QStringList{"A1", "A1a", "B"}));
    EXPECT_EQ(komoku(4), (QStringList{"B1"}));
    EXPECT_EQ(sink.at("**KOMOKU", 2, 0, "str"), QVariant("A"));  // heading in the first row
    EXPECT_EQ(sink.at("**KOMOKU", 3, 2, "str"), QVariant());     // one empty row between blocks
    EXPECT_EQ(sink.at("**KOMOKU", 3, 3, "str"), QVariant("B"));  // a heading may close a page
    // heading rows: bold in the heading font, the parent's remark under **KIKAKU
    EXPECT_EQ(sink.at("**NO", 2, 0, "style"), QVariant(1));
    EXPECT_EQ(sink.at("**KIKAKU", 2, 0, "font"), QVariant("游ゴシック"));
    EXPECT_TRUE(sink.texts("**MIDASHI").isEmpty());  // no breadcrumb in this mode

    // an italic flag holding an empty text rather than NULL: regular, as in the workbook
    sink = RecordingSink();
    setFormat({{"MIDASHI_I_FLG", QStringLiteral("")}});
    ASSERT_FALSE(lookup.CDS_T_FORMAT->FieldByName(QStringLiteral("MIDASHI_I_FLG")).IsNull());
    print();
    EXPECT_EQ(sink.at("**NO", 2, 0, "style"), QVariant(0));
    EXPECT_EQ(sink.at("**KOMOKU", 2, 0, "style"), QVariant(0));
}

TEST_F(EstimatePrintTest, BreakdownOnTheCoverContinuesOnBreakdownPages)
{
    for (int i = 0; i < 5; ++i)
        line(20 + i, 0, 0, QStringLiteral("T%1").arg(i), 1);
    d->Close();
    ASSERT_TRUE(d->Open());
    for (ds::Field *fld : d->Header().Fields())
        fld->OnChange = nullptr;
    setHeader({{"TANKA_M_FLG", "単価見積"}});  // no closing lines
    setFormat({{"DTL_ON_HYOSHI_FLG", "○"}, {"RECORD_SU1", 3}, {"RECORD_SU2", 2}});
    print();
    // 7 top lines: 3 on the cover, then 2 a page
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳", "内訳", "内訳", "内訳"}));
    EXPECT_EQ(komoku(0).size(), 3);
    EXPECT_EQ(komoku(1).size(), 2);
    EXPECT_EQ(komoku(2).size(), 2);
    EXPECT_EQ(komoku(3), (QStringList{"A1", "A2"}));
    EXPECT_FALSE(komoku(0).contains(QStringLiteral("[合　　　計]")));
    EXPECT_EQ(sink.texts("**KAISYA").size(), sink.pages.size() - 1);  // a header on every breakdown page
}

TEST_F(EstimatePrintTest, HiddenLevelsOnlyOnTheCoverSheetStillBeginsAPage)
{
    hide(2);
    setFormat({{"HIDE_CHILD_PRINT_FLG", "●"}, {"DTL_ON_HYOSHI_FLG", "○"}, {"DTL_NOT_KAIPAGE_FLG", "○"}});
    print(false);  // no cover page in this mode
    EXPECT_EQ(sink.pages, QStringList{"内訳"});
    EXPECT_EQ(komoku(0), (QStringList{"A1", "A1a"}));  // heading and line, none lost
    EXPECT_EQ(sink.ended, 1);
}

TEST_F(EstimatePrintTest, LineRowsFormatsUnitPricesAndTotalFonts)
{
    const struct {
        const char *name;
        QVariant su;
        QVariant tankaFlg;
        const char *suFormat;  // null: no quantity written
        bool unitPrice;
    } cases[] = {
        {"whole", 2, QVariant(), "#,##0", true},
        {"fraction", 2.5, QVariant(), "#,##0.00", true},
        {"negative fraction", -0.25, QVariant(), "#,##0.00", true},
        {"one without the switch", 1, QVariant(), "#,##0", false},
        {"one with the switch", 1, QStringLiteral("○"), "#,##0", true},
        {"no quantity", QVariant(), QVariant(), nullptr, true},
    };
    freezeLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sink = RecordingSink();
        editLine(1, {{"M_SU", c.su}, {"M_TANKA", 1234.5}});
        setFormat({{"TANKA_FLG", c.tankaFlg}});
        print();
        if (c.suFormat) {
            EXPECT_EQ(sink.at("**M_SU", 1, 0, "format"), QVariant(QString::fromUtf8(c.suFormat)));
        } else {
            EXPECT_FALSE(sink.at("**M_SU", 1, 0, "format").isValid());
            EXPECT_FALSE(sink.at("**M_SU", 1, 0).isValid());
        }
        EXPECT_EQ(sink.at("**M_TANKA", 1, 0).isValid(), c.unitPrice);
        if (c.unitPrice) {
            EXPECT_EQ(sink.at("**M_TANKA", 1, 0, "format"), QVariant("T2"));
        }
    }

    // a subtotal row: its label centred, its amount the subtotal, its font
    // by the switches
    editLine(5, {{"KUBUN_FLG", "小計"}, {"M_SYOKEI", 777}});
    const struct {
        QVariant kei, bold, italic;
        QVariant style;  // invalid: no font set
    } fonts[] = {
        {QStringLiteral("○"), QStringLiteral("○"), QVariant(), 1},
        {QStringLiteral("○"), QStringLiteral("○"), QStringLiteral("○"), 3},
        {QStringLiteral("○"), QVariant(), QVariant(), 0},
        {QVariant(), QStringLiteral("○"), QVariant(), QVariant()},
    };
    for (const auto &f : fonts) {
        sink = RecordingSink();
        setFormat({{"KEI_FLG", f.kei}, {"KEI_B_FLG", f.bold}, {"KEI_I_FLG", f.italic}});
        print();
        EXPECT_EQ(sink.at("**KOMOKU", 1, 1, "indent"), QVariant(22));
        EXPECT_EQ(sink.at("**M_KINGAKU", 1, 1), QVariant(777.0));
        EXPECT_EQ(sink.at("**UCHIWAKE_MEMO", 1, 1, "style"), f.style);
        EXPECT_FALSE(sink.at("**M_KINGAKU", 1, 0, "style").isValid());  // ordinary rows keep the template's font
    }
}

TEST_F(EstimatePrintTest, ClosingLinesByTaxModeAndAmounts)
{
    const QString nebiki = QStringLiteral("[値　　　引]");
    const struct {
        const char *name;
        std::map<QString, QVariant> header;
        QStringList labels;  // after the two top lines
    } cases[] = {
        {"tax apart: the total alone, even with a non-taxable part",
         {{"TANKA_KUBUN", "税抜"}, {"TAX_PRINT", "消費税別途"}, {"M_KEI", 1050}, {"M_HIKAZEI", 50}, {"M_TAX", 105}},
         {"[合　　　計]"}},
        {"tax printed, both discounts, non-taxable",
         {{"TANKA_KUBUN", "税抜"}, {"TAX_PRINT", "消費税出力"}, {"M_BE_NEBIKI", -5000}, {"M_AF_NEBIKI", -100},
          {"M_KEI", 1050}, {"M_HIKAZEI", 50}, {"M_TAX", 100}, {"M_KEI_KOMI", 1050}},
         {nebiki, "[合　　　計]", "[うち非課税]", "[消　費　税]", nebiki, "[税込み合計]"}},
        {"tax printed, no non-taxable part",
         {{"TANKA_KUBUN", "税抜"}, {"TAX_PRINT", "消費税出力"}, {"M_KEI", 1050}, {"M_TAX", 100}, {"M_KEI_KOMI", 1150}},
         {"[合　　　計]", "[消　費　税]", "[税込み合計]"}},
        {"prices with tax, tax apart", {{"TANKA_KUBUN", "税込"}, {"TAX_PRINT", "消費税別途"}},
         {"[税込み合計]", "[消　費　税]"}},
        {"prices with tax, discount and non-taxable",
         {{"TANKA_KUBUN", "税込"}, {"M_AF_NEBIKI", -300}, {"M_HIKAZEI", 20}},
         {nebiki, "[税込み合計]", "[うち非課税]", "[消　費　税]"}},
        {"unit-price estimate", {{"TANKA_M_FLG", "単価見積"}, {"M_KEI", 1050}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *f : {"TANKA_KUBUN", "TAX_PRINT", "TANKA_M_FLG", "M_BE_NEBIKI", "M_AF_NEBIKI", "M_KEI",
                              "M_HIKAZEI", "M_TAX", "M_KEI_KOMI", "M_H_FUKURIHI"})
            setHeader({{f, QVariant()}});
        setHeader(c.header);
        sink = RecordingSink();
        Y = 0;
        print();
        EXPECT_EQ(komoku(1).mid(2), c.labels);
    }
    // an empty tax of a tax-inclusive estimate prints 0; a discount keeps its remark
    setHeader({{"TANKA_M_FLG", QVariant()}, {"TANKA_KUBUN", "税込"}, {"M_TAX", QVariant()}, {"M_AF_NEBIKI", -300},
               {"M_AF_NEBIKI_TEKIYO", "端数値引"}});
    sink = RecordingSink();
    print();
    EXPECT_EQ(sink.at("**KOMOKU", 1, 4, "str"), QVariant("[消　費　税]"));
    EXPECT_EQ(sink.at("**M_KINGAKU", 1, 4), QVariant(0.0));
    EXPECT_EQ(sink.at("**BIKOU", 1, 2), QVariant("端数値引"));
    EXPECT_EQ(sink.at("**M_KINGAKU", 1, 2), QVariant(-300.0));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 2, "indent"), QVariant(22));
}

TEST_F(EstimatePrintTest, WelfareBreakdownRows)
{
    setHeader({{"TANKA_KUBUN", "税抜"}, {"TAX_PRINT", "消費税別途"}, {"M_KEI", 1050}, {"M_H_FUKURIHI", 90},
               {"Y_H_FUKURIHI", 80}, {"M_KOJI_KEI", 960}, {"M_ROUMUHI", 1000}, {"Y_ROUMUHI", 900},
               {"KENPO_STR", "健康保険"}, {"KENPO_RITSU", 5}, {"KENPO_K_RITSU", 100}, {"M_H_FUKURIHI_KENPO", 50},
               {"Y_H_FUKURIHI_KENPO", 45}, {"KAIGO_STR", "介護保険"}, {"KAIGO_RITSU", 0.45}, {"KAIGO_K_RITSU", 50},
               {"M_H_FUKURIHI_KAIGO", 0}, {"Y_H_FUKURIHI_KAIGO", 0}, {"KOSEI_STR", "厚生年金"}, {"KOSEI_RITSU", 9},
               {"KOSEI_K_RITSU", 87.5}, {"M_H_FUKURIHI_KOSEI", 0}, {"Y_H_FUKURIHI_KOSEI", 300}});
    setFormat({{"H_FUKURIHI_DTL_FLG", "○"}});
    print();
    // A, B, [工事計], empty, 健康保険, 厚生年金, [法定福利費], empty, [合計]
    EXPECT_EQ(komoku(1), (QStringList{"A", "B", "[工　事　計]", "健康保険", "厚生年金", "[法定福利費]", "[合　　　計]"}));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 4, "str"), QVariant("健康保険"));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 6, "str"), QVariant("[法定福利費]"));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 8, "str"), QVariant("[合　　　計]"));
    EXPECT_FALSE(sink.at("**KIKAKU", 1, 4, "str").isValid());  // ratio 100: nothing
    EXPECT_EQ(sink.at("**KIKAKU", 1, 5, "str"), QVariant("加入比率（87.5%）"));
    EXPECT_EQ(sink.at("**M_SU", 1, 4, "format"), QVariant("#,##0"));
    EXPECT_EQ(sink.at("**M_SU", 1, 5, "format"), QVariant("#,##0"));
    EXPECT_EQ(sink.at("**TANI", 1, 5, "str"), QVariant("%"));
    EXPECT_EQ(sink.at("**Y_TANKA", 1, 5), QVariant(900.0));
    EXPECT_EQ(sink.at("**Y_KINGAKU", 1, 5), QVariant(300.0));
    EXPECT_FALSE(sink.at("**KOMOKU", 1, 4, "indent").isValid());  // detail rows are no total rows

    // ratio 50 and a fractional rate
    setHeader({{"M_H_FUKURIHI_KAIGO", 10}});
    sink = RecordingSink();
    print();
    EXPECT_EQ(sink.at("**KIKAKU", 1, 5, "str"), QVariant("加入比率（50%）"));
    EXPECT_EQ(sink.at("**Y_SU", 1, 5, "format"), QVariant("#,##0.00"));
    EXPECT_DOUBLE_EQ(sink.at("**Y_SU", 1, 5).toDouble(), 0.45);

    // no welfare cost: no work total, welfare lines or details
    setHeader({{"M_H_FUKURIHI", 0}});
    sink = RecordingSink();
    print();
    EXPECT_EQ(komoku(1), (QStringList{"A", "B", "[合　　　計]"}));
}

TEST_F(EstimatePrintTest, LineCountsBelowOneCountAsOne)
{
    setHeader({{"TANKA_M_FLG", "単価見積"}});
    setFormat({{"RECORD_SU2", 0}, {"DTL_NOT_KAIPAGE_FLG", "○"}});
    print();
    EXPECT_EQ(komoku(1), QStringList{"A"});
    EXPECT_EQ(komoku(2), QStringList{"B"});
}

TEST_F(EstimatePrintTest, BudgetOnlyLinesLeftOutWithoutTheSwitch)
{
    // top block: a budget-only line, a text line, subtotals
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_SU = NULL, Y_SU = 3, M_KEI = NULL WHERE M_SUB_ID = '%1'").arg(sid(5)));
    const struct {
        const char *name, *sql;
        bool printed;
    } rows[] = {
        {"text line", "CHILD_COUNT, KOMOKU_NAME) VALUES (0, 'テキスト')", true},
        {"subtotal 0/0", "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, M_SYOKEI, Y_SYOKEI) VALUES (0, '小計0', '小計', 0, 0)", true},
        {"subtotal 0/500", "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, M_SYOKEI, Y_SYOKEI) VALUES (0, '小計500', '小計', 0, 500)",
         false},
    };
    int id = 30;
    for (const auto &r : rows)
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, ") +
             QString::fromUtf8(r.sql)
                 .replace(QStringLiteral("VALUES ("), QStringLiteral("VALUES ('%1', '%2', '%3', '%4', 0, ")
                                                          .arg(sid(id), sid(1), sid(id + 1000), TDM_db_m::NO_ID))),
             ++id;
    d->Close();
    ASSERT_TRUE(d->Open());
    for (ds::Field *fld : d->Header().Fields())
        fld->OnChange = nullptr;
    setHeader({{"TANKA_M_FLG", "単価見積"}});
    setFormat({{"Y_FLG", QVariant()}});
    print();
    const QStringList top = komoku(1);
    EXPECT_TRUE(top.contains("A"));
    EXPECT_FALSE(top.contains("B"));  // budget quantity only
    for (const auto &r : rows)
        EXPECT_EQ(top.contains(QString::fromUtf8(r.name).contains("text") ? "テキスト"
                                                                           : QString::fromUtf8(r.sql).section('\'', 1, 1)),
                  r.printed)
            << r.name;
    EXPECT_EQ(EstimatePrint::BlockFilter(true, false, "0000001001"),
              QStringLiteral("M_PRINT_FLG IS NULL AND P_M_LINK_ID = '0000001001'"));
}

}  // namespace
