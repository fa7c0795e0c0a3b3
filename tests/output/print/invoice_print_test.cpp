// The invoice printed into a template, recorded instead of filling a
// report: the cover and its amounts, the block list in the three level
// modes, pages per block and continuous pages, the line rows, and the
// closing tables with the welfare rows and the advance payments.
#include "output/print/invoice_print.h"

#include "tests/output/print/invoice_fixture.h"
#include "tests/output/print/print_steps.h"
#include "tests/output/print/recording_sink.h"
#include "tests/support/qt_printers.h"

#include <QImage>
#include <QTemporaryDir>

using tplprint::InvoicePrint;
using tplprint_test::RecordingSink;

namespace {

class InvoicePrintTest : public InvoiceFixture {
protected:
    // The shared outline, A{A1{A1a}, A2}, B{B1}.
    void SetUpLines() override
    {
        invoice();
        for (const print_steps::OutlineLine &l : print_steps::kOutline)
            line(l.id, l.parent, l.level, QString::fromUtf8(l.name), l.kei);
    }
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        // a plain format, every level printed
        std::map<QString, QVariant> plain = print_steps::plainFormat();
        plain["HIDE_CHILD_PRINT_FLG"] = QStringLiteral("○");
        setFormat(plain);
        // prices without tax; a total, its tax and the total with tax
        setHeader({{"TANKA_KUBUN", "税抜"}, {"S_KEI", 1050}, {"S_KEI_TAX", 105}, {"S_TAX", 105}, {"S_KEI_KOMI", 1155}});
    }
    PVirtualNode node(int id) { return d->VST().Find(sid(id)); }
    void hide(int id) { d->VST().Data(node(id)).R_HIDE_CHILD_FLG = QStringLiteral("○"); }

    // The whole print after the job's set-up: cover, blocks, closing lines.
    void print()
    {
        sink = RecordingSink();
        Y = 0;
        sheet.clear();
        InvoicePrint p(sink, *d, *lookup.CDS_T_FORMAT, *lookup.CDS_T_KAISYA,
                       [](const QString &id) { return QStringLiteral("K-") + id.right(2); }, Y, sheet, 1);
        p.Run();
    }
    QStringList blockNames()
    {
        InvoicePrint p(sink, *d, *lookup.CDS_T_FORMAT, *lookup.CDS_T_KAISYA, {}, Y, sheet, 1);
        return print_steps::blockNames(d->VST(), p.BlockList());
    }
    // "**KOMOKU" texts of one page.
    QStringList komoku(int page) const { return sink.texts(QStringLiteral("**KOMOKU"), page); }
    // The labels after the two top-level lines A and B.
    QStringList closing() const { return komoku(1).mid(2); }
    void freezeLines() { print_steps::freezeLines(d->Lines()); }
    void editLine(int id, const std::map<QString, QVariant> &values)
    {
        print_steps::editLine(d->Lines(), "S_SUB_ID", sid(id), values);
    }

    RecordingSink sink;
    int Y = 0;
    QString sheet;
};

const QString kNebiki = QStringLiteral("[値　　　引]");

TEST_F(InvoicePrintTest, BlockListInTheThreeModesAndTheirPages)
{
    const struct {
        const char *name;
        std::vector<int> hidden;
        QVariant mode;
        QStringList blocks;
    } cases[] = {
        {"all levels", {2}, QStringLiteral("○"), {"A", "A1", "A1a", "B1"}},
        {"all but hidden: A1 hidden", {2}, QVariant(), {"A", "A1", "B1"}},
        {"all but hidden: A hidden, however deep", {1}, QVariant(), {"A", "B1"}},
        {"hidden only: below A1", {2}, QStringLiteral("●"), {"A1a"}},
        {"hidden only: below A, every depth", {1}, QStringLiteral("●"), {"A1", "A1a"}},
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

    // The last mode prints neither cover nor closing lines: its blocks alone,
    // each on a page headed by its breadcrumb.
    print();
    EXPECT_EQ(sink.pages, (QStringList{"内訳", "内訳"}));
    EXPECT_EQ(sink.texts("**MIDASHI"), (QStringList{"A", "A - A1"}));
    EXPECT_EQ(komoku(0), (QStringList{"A1", "A2"}));
    EXPECT_TRUE(sink.of("**S_TOTAL", "value").empty());
    EXPECT_TRUE(sink.of("**IMAGE1", "image").empty());
    EXPECT_FALSE(sink.writes.empty());
    for (const auto &w : sink.writes)
        EXPECT_FALSE(w.value.toString().startsWith(u'[')) << w.value.toString().toStdString();

    // The same on the cover sheet: no cover page, so the first block still
    // begins a page and no line goes to none.
    setFormat({{"DTL_ON_HYOSHI_FLG", "○"}, {"DTL_NOT_KAIPAGE_FLG", "○"}});
    print();
    EXPECT_EQ(sink.pages, QStringList{"内訳"});
    EXPECT_EQ(komoku(0), (QStringList{"A", "A1", "A2", "A1", "A1a"}));  // headings A and A1, their lines
    EXPECT_EQ(sink.ended, 1);
}

TEST_F(InvoicePrintTest, PagePerBlockWithBreadcrumbsAndClosingLinesAfterTheTop)
{
    setFormat({{"HIDE_CHILD_PRINT_FLG", QVariant()}});
    d->VST().Data(node(2)).R_KOMOKU_NO = QStringLiteral("1");
    d->VST().Data(node(2)).R_SHIYO = QStringLiteral("仕様");
    print();
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳", "内訳", "内訳"}));
    EXPECT_EQ(sink.ended, 5);
    EXPECT_FALSE(sink.open);
    EXPECT_EQ(komoku(1), (QStringList{"A", "B", "[合　　　計]", "[消　費　税]", "[税込み合計]"}));
    EXPECT_EQ(komoku(2), (QStringList{"A1", "A2"}));
    EXPECT_EQ(komoku(3), (QStringList{"A1a"}));
    EXPECT_EQ(komoku(4), (QStringList{"B1"}));
    // the top block's pages carry an empty breadcrumb
    EXPECT_EQ(sink.texts("**MIDASHI"), (QStringList{"", "A", "A - 1. A1　仕様", "B"}));
    EXPECT_EQ(sink.of("**S_NO").size(), 5u);  // the cover's and each page header's
    EXPECT_EQ(sink.at("**KOKYAKU", 2, 0, "str"), QVariant("甲　様"));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 1), QVariant(50.0));
    EXPECT_TRUE(sink.of("**NO", "style").empty());  // no heading rows in this mode
    EXPECT_TRUE(d->Lines().Filtered());
    EXPECT_EQ(d->Lines().Filter(), QStringLiteral("S_PRINT_FLG IS NULL AND P_S_LINK_ID = '0000001005'"));
    // an id is quoted with its quotes doubled
    EXPECT_EQ(InvoicePrint::BlockFilter(false, QStringLiteral("1'2")),
              QStringLiteral("S_PRINT_FLG IS NULL AND P_S_LINK_ID = '1''2'"));
}

TEST_F(InvoicePrintTest, ContinuousBlocksWithHeadingsOnTheCoverAndBreakdownSheets)
{
    d->VST().Data(node(1)).R_TEKIYO = QStringLiteral("別紙");
    setFormat({{"DTL_NOT_KAIPAGE_FLG", "○"}, {"RECORD_SU2", 5}, {"MIDASHI_B_FLG", "○"}, {"MIDASHI_I_FLG", "○"},
               {"MIDASHI_U_FLG", "○"}});
    print();
    // five rows a page: the top block with its closing lines | heading A,
    // A1, A2, empty, heading A1 | A1a, empty, heading B, B1
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳", "内訳"}));
    EXPECT_EQ(komoku(1), (QStringList{"A", "B", "[合　　　計]", "[消　費　税]", "[税込み合計]"}));
    EXPECT_EQ(komoku(2), (QStringList{"A", "A1", "A2", "A1"}));
    EXPECT_EQ(komoku(3), (QStringList{"A1a", "B", "B1"}));
    EXPECT_EQ(sink.at("**KIKAKU", 2, 0, "str"), QVariant("別紙"));  // the parent's remark
    EXPECT_EQ(sink.at("**NO", 2, 0, "style"), QVariant(3));
    EXPECT_EQ(sink.at("**KIKAKU", 2, 0, "uline"), QVariant(1));
    EXPECT_EQ(sink.at("**KOMOKU", 2, 3, "str"), QVariant());      // one empty row between blocks
    EXPECT_EQ(sink.at("**KOMOKU", 2, 4, "str"), QVariant("A1"));  // a heading may close a page
    EXPECT_EQ(sink.at("**KOMOKU", 3, 2, "str"), QVariant("B"));
    EXPECT_TRUE(sink.texts("**MIDASHI").isEmpty());

    // A short top block stops the page: the next block begins a new one.
    setFormat({{"RECORD_SU2", 8}});
    print();
    EXPECT_EQ(komoku(1).size(), 5);
    EXPECT_EQ(komoku(2).mid(0, 3), (QStringList{"A", "A1", "A2"}));

    // On the cover sheet: the top lines and closing lines follow the cover;
    // the blocks of the headings go to breakdown pages.
    setFormat({{"DTL_ON_HYOSHI_FLG", "○"}, {"DTL_NOT_KAIPAGE_FLG", QVariant()}, {"RECORD_SU1", 6}});
    print();
    EXPECT_EQ(sink.pages, (QStringList{"表紙", "内訳", "内訳", "内訳"}));
    EXPECT_EQ(komoku(0), (QStringList{"A", "B", "[合　　　計]", "[消　費　税]", "[税込み合計]"}));
    EXPECT_EQ(komoku(1), (QStringList{"A1", "A2"}));
    EXPECT_EQ(sink.texts("**MIDASHI"), (QStringList{"A", "A - A1", "B"}));
}

TEST_F(InvoicePrintTest, LineRowsFormatsUnitPricesAndTotals)
{
    const struct {
        const char *name;
        QVariant su;
        QVariant tankaFlg;
        const char *suFormat;  // null: no quantity written
        bool unitPrice;
    } cases[] = {
        {"whole", 3, QVariant(), "#,##0", true},
        {"fraction", 2.5, QVariant(), "#,##0.00", true},
        {"negative whole", -2, QVariant(), "#,##0", true},
        {"one without the switch", 1, QVariant(), "#,##0", false},
        {"one with the switch", 1, QStringLiteral("○"), "#,##0", true},
        {"no quantity", QVariant(), QVariant(), nullptr, true},
    };
    freezeLines();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editLine(1, {{"S_SU", c.su}, {"S_TANKA", 1234.5}, {"TEIKA", QVariant()}, {"TANI", "式"}, {"MEMO", "メモ"}});
        setFormat({{"TANKA_FLG", c.tankaFlg}});
        print();
        if (c.suFormat) {
            EXPECT_EQ(sink.at("**S_SU", 1, 0, "format"), QVariant(QString::fromUtf8(c.suFormat)));
            EXPECT_DOUBLE_EQ(sink.at("**S_SU", 1, 0).toDouble(), c.su.toDouble());
        } else {
            EXPECT_FALSE(sink.at("**S_SU", 1, 0, "format").isValid());
            EXPECT_FALSE(sink.at("**S_SU", 1, 0).isValid());
        }
        EXPECT_EQ(sink.at("**S_TANKA", 1, 0).isValid(), c.unitPrice);
        if (c.unitPrice) {
            EXPECT_EQ(sink.at("**S_TANKA", 1, 0, "format"), QVariant("T2"));
        }
        // an empty list price: whole, written as NULL
        EXPECT_EQ(sink.at("**TEIKA", 1, 0, "format"), QVariant("T0"));
        EXPECT_TRUE(sink.at("**TEIKA", 1, 0).isNull());
        EXPECT_EQ(sink.at("**TANI", 1, 0, "str"), QVariant("式"));
        EXPECT_EQ(sink.at("**UCHIWAKE_MEMO", 1, 0, "str"), QVariant("メモ"));
    }

    // a subtotal: label centred, the subtotal as its amount, the total font
    // by the switches; an expense line prints as an ordinary one
    editLine(5, {{"KUBUN_FLG", "小計"}, {"S_SYOKEI", 777}});
    editLine(4, {{"KUBUN_FLG", "経費(小計)"}, {"S_SYOKEI", 999}});
    setFormat({{"KEI_FLG", "○"}, {"KEI_B_FLG", "○"}, {"KEI_FONT", "游明朝"}});
    print();
    EXPECT_EQ(sink.at("**KOMOKU", 1, 1, "indent"), QVariant(22));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 1), QVariant(777.0));
    EXPECT_EQ(sink.at("**UCHIWAKE_MEMO", 1, 1, "style"), QVariant(1));
    EXPECT_EQ(sink.at("**BIKOU", 1, 1, "font"), QVariant("游明朝"));
    EXPECT_FALSE(sink.at("**S_KINGAKU", 1, 0, "style").isValid());
    EXPECT_EQ(sink.at("**S_KINGAKU", 2, 1), QVariant(400.0));  // A2: its line amount
    EXPECT_FALSE(sink.at("**KOMOKU", 2, 1, "indent").isValid());
}

TEST_F(InvoicePrintTest, ClosingLinesByPriceKindAndAmounts)
{
    const struct {
        const char *name;
        std::map<QString, QVariant> header;
        QStringList labels;
    } cases[] = {
        {"without tax: total, tax, total with tax", {}, {"[合　　　計]", "[消　費　税]", "[税込み合計]"}},
        {"an after-tax discount stored as 0",
         {{"S_AF_NEBIKI", 0}},
         {"[合　　　計]", "[消　費　税]", kNebiki, "[税込み合計]"}},
        {"price kind NULL: without tax", {{"TANKA_KUBUN", QVariant()}}, {"[合　　　計]", "[消　費　税]", "[税込み合計]"}},
        {"without tax, everything",
         {{"S_BE_NEBIKI", -500}, {"S_HIKAZEI", 50}, {"S_AF_NEBIKI", -100}, {"S_KISEIKYU", -300}},
         {kNebiki, "[合　　　計]", "[うち非課税]", "[消　費　税]", kNebiki, "[既請求金額]", "[税込み合計]"}},
        {"no tax and no total: nothing but the total with tax",
         {{"S_KEI", QVariant()}, {"S_TAX", QVariant()}},
         {"[税込み合計]"}},
        {"with tax", {{"TANKA_KUBUN", "税込"}, {"S_AF_NEBIKI", 0}}, {"[税込み合計]", "[消　費　税]"}},
        {"with tax, everything",
         {{"TANKA_KUBUN", "税込"}, {"S_BE_NEBIKI", -500}, {"S_AF_NEBIKI", -100}, {"S_HIKAZEI", 50}, {"S_KISEIKYU", -300}},
         {kNebiki, "[既請求金額]", "[税込み合計]", "[うち非課税]", "[消　費　税]"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setHeader({{"TANKA_KUBUN", "税抜"}, {"S_KEI", 1050}, {"S_TAX", 105}, {"S_BE_NEBIKI", QVariant()},
                   {"S_AF_NEBIKI", QVariant()}, {"S_HIKAZEI", QVariant()}, {"S_KISEIKYU", QVariant()}});
        setHeader(c.header);
        print();
        EXPECT_EQ(closing(), c.labels);
    }

    // The tax line: this invoice's own tax without tax, the tax with the
    // earlier invoices' with tax; remarks and the centred label.
    setHeader({{"TANKA_KUBUN", "税抜"}, {"S_KEI_TAX", 105}, {"S_TAX", 135}, {"S_AF_NEBIKI", -100},
               {"S_AF_NEBIKI_TEKIYO", "端数値引"}, {"S_BE_NEBIKI", QVariant()}, {"S_HIKAZEI", QVariant()},
               {"S_KISEIKYU", QVariant()}});
    print();
    EXPECT_EQ(sink.at("**KOMOKU", 1, 3, "str"), QVariant("[消　費　税]"));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 3), QVariant(105.0));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 4), QVariant(-100.0));
    EXPECT_EQ(sink.at("**BIKOU", 1, 4), QVariant("端数値引"));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 4, "indent"), QVariant(22));
    EXPECT_FALSE(sink.at("**BIKOU", 1, 2).isValid());  // the total has no remark
    setHeader({{"TANKA_KUBUN", "税込"}, {"S_TAX", QVariant()}});
    print();
    EXPECT_EQ(closing().last(), QStringLiteral("[消　費　税]"));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 2 + closing().size() - 1), QVariant(0.0));  // an empty tax prints 0
}

TEST_F(InvoicePrintTest, WelfareBlockWithInsuranceRows)
{
    setFormat({{"RECORD_SU2", 20}});
    setHeader({{"S_H_FUKURIHI", 90}, {"S_KOJI_KEI", 960}, {"S_ROUMUHI", 1000},
               {"KENPO_STR", "健康保険"}, {"KENPO_RITSU", 3}, {"KENPO_K_RITSU", 100}, {"S_H_FUKURIHI_KENPO", 30},
               {"KAIGO_STR", "介護保険"}, {"KAIGO_RITSU", 1}, {"KAIGO_K_RITSU", 100}, {"S_H_FUKURIHI_KAIGO", 0},
               {"KOSEI_STR", "厚生年金"}, {"KOSEI_RITSU", 9.15}, {"KOSEI_K_RITSU", 80}, {"S_H_FUKURIHI_KOSEI", 60}});
    setFormat({{"H_FUKURIHI_DTL_FLG", "○"}});
    print();
    // A, B, [工事計], empty, 健康保険, 厚生年金, [法定福利費], empty, [合計] ...
    EXPECT_EQ(closing(), (QStringList{"[工　事　計]", "健康保険", "厚生年金", "[法定福利費]", "[合　　　計]",
                                      "[消　費　税]", "[税込み合計]"}));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 2), QVariant(960.0));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 4, "str"), QVariant("健康保険"));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 6, "str"), QVariant("[法定福利費]"));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 8, "str"), QVariant("[合　　　計]"));
    EXPECT_FALSE(sink.at("**KIKAKU", 1, 4, "str").isValid());  // ratio 100: nothing
    EXPECT_EQ(sink.at("**KIKAKU", 1, 5, "str"), QVariant("加入比率（80%）"));
    EXPECT_EQ(sink.at("**S_SU", 1, 4, "format"), QVariant("#,##0"));
    EXPECT_EQ(sink.at("**S_SU", 1, 5, "format"), QVariant("#,##0.00"));
    EXPECT_DOUBLE_EQ(sink.at("**S_SU", 1, 5).toDouble(), 9.15);
    EXPECT_EQ(sink.at("**TANI", 1, 5, "str"), QVariant("%"));
    EXPECT_EQ(sink.at("**S_TANKA", 1, 5), QVariant(1000.0));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 5), QVariant(60.0));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 6), QVariant(90.0));
    EXPECT_FALSE(sink.at("**KOMOKU", 1, 4, "indent").isValid());  // insurance rows are no total rows

    // without the detail switch: the two welfare lines alone, no empty rows
    setFormat({{"H_FUKURIHI_DTL_FLG", QVariant()}});
    print();
    EXPECT_EQ(komoku(1).mid(2, 3), (QStringList{"[工　事　計]", "[法定福利費]", "[合　　　計]"}));
    EXPECT_EQ(sink.at("**KOMOKU", 1, 4, "str"), QVariant("[合　　　計]"));

    // The empty row after the welfare cost fills the page: the total starts
    // the next page on its first row, under its header.
    setFormat({{"H_FUKURIHI_DTL_FLG", "○"}, {"RECORD_SU2", 8}});
    print();
    EXPECT_EQ(sink.pages.mid(1, 2), (QStringList{"内訳", "内訳"}));
    EXPECT_EQ(sink.at("**KOMOKU", 2, 0, "str"), QVariant("[合　　　計]"));
    EXPECT_EQ(sink.at("**S_NO", 2, 0, "str"), QVariant("S-7"));

    // no welfare cost: no work total either
    setHeader({{"S_H_FUKURIHI", 0}});
    print();
    EXPECT_EQ(closing(), (QStringList{"[合　　　計]", "[消　費　税]", "[税込み合計]"}));
}

TEST_F(InvoicePrintTest, AdvancePaymentsOnTheClosingLinesAndTheCover)
{
    setHeader({{"S_KEI", 100000}, {"S_KEI_TAX", 10000}, {"S_TAX", 10000}, {"S_KEI_KOMI", 110000},
               {"UCHIKIN", -30000}, {"SASHIHIKI", 80000}});
    print();
    EXPECT_EQ(closing(), (QStringList{"[合　　　計]", "[消　費　税]", "[税込み合計]", "[内　　　金]", "[御請求金額]"}));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 5), QVariant(-30000.0));
    EXPECT_EQ(sink.at("**S_KINGAKU", 1, 6), QVariant(80000.0));
    EXPECT_EQ(sink.at("**UCHIKIN", 0, 0), QVariant(-30000.0));
    EXPECT_EQ(sink.at("**S_TOTAL", 0, 0), QVariant(80000.0));

    // none: neither line, "**UCHIKIN" unwritten, the amount billed still written
    setHeader({{"UCHIKIN", 0}, {"SASHIHIKI", 110000}});
    print();
    EXPECT_EQ(closing(), (QStringList{"[合　　　計]", "[消　費　税]", "[税込み合計]"}));
    EXPECT_TRUE(sink.of("**UCHIKIN", "value").empty());
    EXPECT_EQ(sink.at("**S_TOTAL", 0, 0), QVariant(110000.0));
}

TEST_F(InvoicePrintTest, CoverWritesEachVariableOnItsOwn)
{
    QTemporaryDir dir;
    const QString seal = dir.filePath(QStringLiteral("seal.png"));
    QImage(300, 150, QImage::Format_RGB32).save(seal);
    exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, IMAGE1) VALUES ('0000000009', '9', "
                        "'佐藤', '%1')")
             .arg(seal));
    lookup.CDS_T_SYAIN->Refresh();
    exec(QStringLiteral("UPDATE T_SEIKYU SET SYAIN_ID = '0000000009', KOJI_ID = "
                        "'0000000042', S_SAKI = '乙', YUBIN = '100-0001', ADDRESS2 = '千代田区', ADDRESS3 = '丸の内'"));
    d->Close();
    ASSERT_TRUE(d->Open());
    for (ds::Field *fld : d->Header().Fields())
        fld->OnChange = nullptr;
    setHeader({{"S_KEI", QVariant()}, {"S_AF_NEBIKI", QVariant()}, {"S_KISEIKYU", -300}, {"TAX_RITSU", 10}});
    setFormat({{"IMAGE1_WIDTH", QVariant()}});
    print();
    const QStringList all = [&] {
        QStringList v;
        for (const auto &w : sink.writes)
            if (w.page == 0)
                v << w.var;
        return v;
    }();
    EXPECT_EQ(sink.at("**S_NO", 0, 0, "str"), QVariant("S-7"));
    EXPECT_EQ(sink.at("**KOJI_CD", 0, 0, "str"), QVariant("K-42"));
    EXPECT_EQ(sink.at("**K_YUBIN", 0, 0, "str"), QVariant("〒100-0001"));
    EXPECT_EQ(sink.at("**K_ADDRESS2345", 0, 0, "str"), QVariant("千代田区丸の内"));
    EXPECT_EQ(sink.at("**K_ADDRESS1", 0, 0, "str"), QVariant(""));
    EXPECT_EQ(sink.at("**KOKYAKU", 0, 0, "str"), QVariant("甲　様"));
    EXPECT_EQ(sink.at("**TANTOSYA", 0, 0, "str"), QVariant("乙"));
    EXPECT_EQ(sink.at("**SYAIN", 0, 0, "str"), QVariant("佐藤"));
    EXPECT_FALSE(all.contains("**S_DATE"));  // no date: not written
    EXPECT_EQ(sink.at("**S_KEI", 0, 0), QVariant(0.0));  // an amount: NULL as 0
    EXPECT_TRUE(all.contains("**S_AF_NEBIKI"));
    EXPECT_TRUE(sink.at("**S_AF_NEBIKI", 0, 0).isNull());  // a value: NULL stays NULL
    EXPECT_EQ(sink.at("**S_KISEIKYU", 0, 0), QVariant(-300.0));
    EXPECT_EQ(sink.at("**TAX_RITSU", 0, 0), QVariant(10.0));
    const auto image = sink.of("**IMAGE1", "image");
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image[0].value.toList().mid(3), (QVariantList{20.0, 10.0}));  // 300 x 150 px, 20 mm wide

    // Each write on its own: a template that lacks some variables loses
    // those values only.
    RecordingSink limited;
    limited.vars = QSet<QString>{"**S_NO", "**S_TOTAL", "**KAISYA", "**KOMOKU", "**S_KINGAKU"};
    Y = 0;
    InvoicePrint p(limited, *d, *lookup.CDS_T_FORMAT, *lookup.CDS_T_KAISYA, {}, Y, sheet, 1);
    p.Run();
    EXPECT_EQ(limited.of("**S_NO").size(), 5u);
    EXPECT_EQ(limited.of("**S_TOTAL", "value").size(), 1u);
    EXPECT_EQ(limited.texts("**KOMOKU").mid(0, 2), (QStringList{"A", "B"}));
}

}  // namespace
