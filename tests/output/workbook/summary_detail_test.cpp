// The budget's summaries printed and written from a budget loaded off the
// database with a line ordered from two suppliers: the category summary by
// heading and the supplier breakdown and totals, each read back from the
// filled report pages or the written book, their detail summed against the
// summary they list.
#include "output/print/category_print.h"
#include "output/print/supplier_print.h"
#include "output/print/template_sink.h"
#include "output/workbook/category_book.h"
#include "output/workbook/supplier_book.h"
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "editors/purchasing/syukei_name_model.h"
#include "editors/purchasing/yosan_syukei_model.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"
#include "tests/output/print/budget_fixture.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace {

// One listed row: its item name and figures (the category summary: the
// sum of its category cells in `y`).
struct Row {
    QString name;
    double y = 0, t = 0, zan = 0;
};
// A block of rows under its heading ("" for the top-level rows), as it
// stands on its page or sheet.
struct Block {
    QString heading;
    std::vector<Row> rows;
};
using Listing = std::vector<Block>;

QString printTemplate(const char *file)
{
    return QStringLiteral(QV_PRINT_DIR "/") + QString::fromLatin1(file);
}

// Where a template sheet holds its variables (0-based column and row).
struct VarPos {
    int col = -1, row = -1;
};
std::map<QString, VarPos> varPositions(const QString &book, const QString &sheet, const QStringList &vars)
{
    xlsx::TXlsx t;
    t.ReadBook(book);
    t.SetSheetNo(t.SheetNo2(sheet));
    std::map<QString, VarPos> out;
    for (const QString &v : vars)
        t.GetVarNamePos(v, out[v].col, out[v].row);
    return out;
}

// The pages of a finished report, each one sheet of the written book.
template <class Page>
void eachPage(const QString &book, Page page)
{
    xlsx::TXlsx b;
    b.ReadBook(book);
    for (int i = 0; i < b.SheetCount(); ++i) {
        b.SetSheetNo(i);
        page(b);
    }
}

class SummaryDetailTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("False");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        s.LINK_COLOR = 0xFF0000;
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES "
                            "('H1', '10', '一建')"));
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES "
                            "('H2', '20', '二建')"));
        // 240,700 in all; 廃材処分 4 × 18,000 is ordered 3 from 一建 and 1
        // from 二建, so the budget hangs both orders below the line.
        lines({{QStringLiteral("外注費"), 0, "172000"},
               {QStringLiteral("廃材処分"), 1, "72000", "", "台", "4"},
               {QStringLiteral("足場"), 1, "100000"},
               {QStringLiteral("材料費"), 0, "68700"},
               {QStringLiteral("塗料"), 1, "68700"}});
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET SYUKEI_NAME = '外注' WHERE KOMOKU_NAME IN ('廃材処分', '足場')"));
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET SYUKEI_NAME = '材料' WHERE KOMOKU_NAME = '塗料'"));
        order(QStringLiteral("0000060001"), QStringLiteral("B-12-001"), QStringLiteral("H1"));
        orderLine(QStringLiteral("0000060001"), 61001, 2, QStringLiteral("廃材処分"), "3", "19000", "57000");
        order(QStringLiteral("0000060002"), QStringLiteral("B-12-002"), QStringLiteral("H2"));
        orderLine(QStringLiteral("0000060002"), 61002, 2, QStringLiteral("廃材処分"), "1", "15000", "15000");
        load();
        ASSERT_TRUE(model.OrdersBelowOnly(model.FindNode(QStringLiteral("0000080002"))));

        category.Build(model.VST(), TSyukeiNameModel::ReadCategories(dm.SQLC_DB, kEst), true);
        table.tree = &category.VST();
        table.categories = category.Categories().names;
        table.viewKubun = table.kubunText = QStringLiteral("実行金額");
        table.kojiName = QStringLiteral("外壁改修");
        summary = std::make_unique<TYosanSyukeiModel>(model, *dm.CDS_YOSAN_SYUKEI);
        summary->A_GOKEI();
    }
    void TearDown() override
    {
        settings::Current() = saved;
        settings::SetPrintFolder(QString());
        BudgetFixture::TearDown();
    }

    // ---- The category summary by heading, one block a page or sheet ----

    Listing categoryPrint()
    {
        ds::ClientDataSet settingsRow;
        settingsRow.AddDataField(QStringLiteral("DF_KAI_PAGE_FLG"), ds::FieldType::WideString, 2);
        settingsRow.CreateDataSet();
        settingsRow.Append();
        settingsRow.FieldByName(QStringLiteral("DF_KAI_PAGE_FLG")).SetAsString(QStringLiteral("○"));
        settingsRow.Post();
        const QString tpl = printTemplate("syukei_name_syukei.xlsx");
        report::TXlsxReport r;
        r.FileName = tpl;
        r.Begin();
        tplprint::ReportSink sink(r);
        int y = 0;
        QString sheet;
        tplprint::CategoryPrint(sink, settingsRow, table, y, sheet, 1, 34).PerLevel();
        const QString book = r.Finish();

        const auto at = varPositions(tpl, QStringLiteral("内訳"), {"**KOMOKU_NAME", "**KIN"});
        const VarPos name = at.at("**KOMOKU_NAME"), kin = at.at("**KIN");
        Listing out;
        eachPage(book, [&](xlsx::TXlsx &b) {
            Block block;
            for (int line = 0; line < 34; ++line) {
                const QString text = b.Pos(name.col, name.row + line).GetStr();
                if (text.isEmpty())
                    continue;
                Row row{text};
                for (int i = 0; i < table.categories.size(); ++i)
                    row.y += b.Pos(kin.col + i, kin.row + line).GetDouble();
                // a page of a heading's block begins with the heading
                if (!out.empty() && line == 0)
                    block.heading = text;
                else
                    block.rows.push_back(row);
            }
            out.push_back(block);
        });
        return out;
    }

    Listing categoryBook()
    {
        TF_xls_m job;
        job.CALL = QStringLiteral("分類別集計表");
        job.OUT_FILE = dir.filePath(QStringLiteral("category.xlsx"));
        catbook::CategoryBook book(job, table, false);
        job.RunAction([&] { book.Prepare(); }, [&] { book.PerHeading(); }, {});
        Listing out;
        eachPage(job.OUT_FILE, [&](xlsx::TXlsx &b) {
            Block block;
            for (int r = catbook::kFirstRow;; ++r) {
                const QString text = b.Pos(1, r).GetStr();
                if (text.isEmpty())
                    break;
                if (b.Pos(0, r).GetStr() == QStringLiteral("9999999999")) {
                    block.heading = text;
                    continue;
                }
                Row row{text};
                for (int i = 0; i < table.categories.size(); ++i)
                    row.y += b.Pos(catbook::kFirstCategoryCol + i, r).GetDouble();
                block.rows.push_back(row);
            }
            out.push_back(block);
        });
        return out;
    }

    // ---- The supplier breakdown of the supplier chosen, its total line last ----

    tplprint::SupplierSummary supplierSummary()
    {
        tplprint::SupplierSummary s;
        s.tree = &summary->VST();
        s.header = &model.Header();
        s.totals = &summary->Totals();
        s.supplierText = summary->ChosenText();
        s.summaryDate = QStringLiteral("2024/03/10");
        return s;
    }

    Listing supplierPrint()
    {
        const QString tpl = printTemplate("yosan_syukei_p.xlsx");
        report::TXlsxReport r;
        r.FileName = tpl;
        r.Begin();
        tplprint::ReportSink sink(r);
        int y = 0;
        QString sheet;
        tplprint::SupplierPrint(sink, supplierSummary(), QString(), y, sheet, 2, 17).Breakdown();
        const QString book = r.Finish();
        const auto at = varPositions(tpl, QStringLiteral("発注先別内訳集計表"),
                                     {"**KOMOKU_NAME", "**Y_KEI", "**T_KEI", "**YOSAN_ZAN"});
        Block block;
        eachPage(book, [&](xlsx::TXlsx &b) {
            for (int line = 0; line < 17; ++line) {
                auto cell = [&](const char *var) {
                    const VarPos p = at.at(QString::fromLatin1(var));
                    return b.Pos(p.col, p.row + 2 * line);
                };
                const QString text = cell("**KOMOKU_NAME").GetStr();
                if (!text.isEmpty())
                    block.rows.push_back({text, cell("**Y_KEI").GetDouble(), cell("**T_KEI").GetDouble(),
                                          cell("**YOSAN_ZAN").GetDouble()});
            }
        });
        return {block};
    }

    Listing supplierBook()
    {
        TF_xls_m job;
        job.CALL = QStringLiteral("発注先別内訳集計表");
        job.OUT_FILE = dir.filePath(QStringLiteral("supplier.xlsx"));
        job.A_YOSAN_SYUKEI(supplierSummary());
        xlsx::TXlsx b;
        b.ReadBook(job.OUT_FILE);
        Block block;
        for (int r = supplierbook::kBreakdownRow; !b.Pos(0, r).GetStr().isEmpty(); ++r)
            block.rows.push_back(
                {b.Pos(0, r).GetStr(), b.Pos(11, r).GetDouble(), b.Pos(15, r).GetDouble(), b.Pos(16, r).GetDouble()});
        return {block};
    }

    // The totals' row of supplier `id` ("-2" the total row).
    Row totalsRow(const QString &id)
    {
        ds::ClientDataSet &d = summary->Totals();
        EXPECT_TRUE(d.Locate(QStringLiteral("HATTYUSAKI_ID"), id)) << id.toStdString();
        return {d.FieldByName(QStringLiteral("HATTYUSAKI_NAME")).AsString(),
                d.FieldByName(QStringLiteral("Y_KEI")).AsMoney().toDouble(),
                d.FieldByName(QStringLiteral("T_KEI")).AsMoney().toDouble(),
                d.FieldByName(QStringLiteral("YOSAN_ZAN")).AsMoney().toDouble()};
    }

    QTemporaryDir dir;
    TMainSettings saved;
    TSyukeiNameModel category;
    tplprint::CategoryTable table;
    std::unique_ptr<TYosanSyukeiModel> summary;
};

// By heading, the split line is one line of its heading's block: the
// heading blocks list every line once, each block adds up to the figure its
// heading shows above, and all of them to the grand total (240,700; a block
// of the line's two orders made it 312,700).
TEST_F(SummaryDetailTest, CategoryBlocksAddUpToTheirHeadingsAndTheGrandTotal)
{
    const struct {
        const char *output;
        std::function<Listing()> run;
    } outputs[] = {{"print", [this] { return categoryPrint(); }}, {"workbook", [this] { return categoryBook(); }}};
    for (const auto &o : outputs) {
        SCOPED_TRACE(o.output);
        const Listing blocks = o.run();
        EXPECT_EQ(blocks.size(), 3u);
        ASSERT_FALSE(blocks.empty());
        std::map<QString, double> shown;  // each row's figure where it is listed
        for (const Block &b : blocks)
            for (const Row &r : b.rows)
                shown.emplace(r.name, r.y);
        EXPECT_DOUBLE_EQ(shown[TSyukeiNameModel::GrandTotalName], 240700);
        QStringList listed;
        double detail = 0;
        for (size_t b = 1; b < blocks.size(); ++b) {
            SCOPED_TRACE(blocks[b].heading.toStdString());
            double sum = 0;
            for (const Row &r : blocks[b].rows) {
                listed << r.name;
                sum += r.y;
            }
            EXPECT_DOUBLE_EQ(sum, shown[blocks[b].heading]);
            detail += sum;
        }
        EXPECT_EQ(listed, (QStringList{"廃材処分", "足場", "塗料"}));
        EXPECT_DOUBLE_EQ(detail, 240700);
    }
}

// Every supplier's breakdown, printed and written, adds up to its total
// line, and that line shows the supplier's row of the totals; the whole
// budget ("<すべて>") shows the totals' total row.
TEST_F(SummaryDetailTest, SupplierBreakdownsAddUpToTheirTotalsRow)
{
    const struct {
        const char *output;
        std::function<Listing()> run;
    } outputs[] = {{"print", [this] { return supplierPrint(); }}, {"workbook", [this] { return supplierBook(); }}};
    const std::vector<std::pair<QString, QString>> box = summary->Suppliers();
    ASSERT_EQ(box.size(), 4u);  // <すべて>, 一建, 二建, <空白>
    for (const auto &o : outputs)
        for (size_t i = 0; i < box.size(); ++i) {
            SCOPED_TRACE(std::string(o.output) + " " + box[i].second.toStdString());
            summary->CB_INDEX = int(i);
            summary->A_MAKE_VST();
            const Listing l = o.run();
            ASSERT_EQ(l.size(), 1u);
            ASSERT_GE(l[0].rows.size(), 2u);
            const Row total = l[0].rows.back();
            EXPECT_EQ(total.name, QStringLiteral("[合　計]"));
            Row sum;
            for (size_t r = 0; r + 1 < l[0].rows.size(); ++r) {
                sum.y += l[0].rows[r].y;
                sum.t += l[0].rows[r].t;
                sum.zan += l[0].rows[r].zan;
            }
            const Row row = totalsRow(box[i].first);
            for (const auto &[what, detail, line, totals] :
                 {std::tuple{"budget", sum.y, total.y, row.y}, std::tuple{"ordered", sum.t, total.t, row.t},
                  std::tuple{"remaining", sum.zan, total.zan, row.zan}}) {
                SCOPED_TRACE(what);
                EXPECT_DOUBLE_EQ(detail, line);
                EXPECT_DOUBLE_EQ(line, totals);
            }
        }
}

// The totals split the line as the budget holds it: its budget stands on
// the row of its first order, so that order's supplier holds it all and
// the other supplier only its order; the suppliers add up to the total row.
TEST_F(SummaryDetailTest, SupplierTotalsCountTheSplitLineOnce)
{
    const struct {
        const char *id;
        double y, t, zan;
    } expected[] = {{"H1", 72000, 57000, 15000},
                    {"H2", 0, 15000, -15000},
                    {"-1", 168700, 0, 168700},
                    {"-2", 240700, 72000, 168700}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        const Row r = totalsRow(QString::fromLatin1(e.id));
        EXPECT_DOUBLE_EQ(r.y, e.y);
        EXPECT_DOUBLE_EQ(r.t, e.t);
        EXPECT_DOUBLE_EQ(r.zan, e.zan);
    }
}

}  // namespace
