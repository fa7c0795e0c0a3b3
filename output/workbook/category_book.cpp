/*
 * Writes quantities by category into a workbook built from a template sheet. Each job action
 * passes a CategoryBook to RunAction: Prepare fits the template to the category count, then
 * PerHeading writes block by block or FromTop writes the whole tree on one sheet. For each line
 * both call newRow, lineRow and categoryCells, and only then advance job_.Y, so DSR + Y is the
 * current 0-based row throughout. Both end in finish, which removes the template, so no sheet can
 * be added afterwards.
 */
#include "output/workbook/category_book.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/template_book.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <algorithm>
#include <vector>

namespace catbook {

namespace {

using tree::NodeId;
using tree::NoNode;
using tplprint::Guarded;

// 0-based columns of the fixed part: A takes the link id or kMarker, B the name, D and E the
// quantities, F the unit.
enum Col { A, B, C, D, E, F };

const QString kTemplateSheet = QStringLiteral("内訳");
const QString kMarker = QStringLiteral("9999999999");

}  // namespace

// Pads a block to full pages: at 34 lines a page, 30 lines need 4 rows, 40 need 28, exactly 34 or
// 68 need none, and no lines give a whole blank page. With continuousTop it returns one row fewer,
// because PerHeading puts a marker row before the next block and that row completes the page.
int BlankRows(int lines, bool continuousTop)
{
    int p = 0;
    if (lines < kLinesPerPage)
        p = kLinesPerPage - lines;
    else if (lines % kLinesPerPage != 0)
        p = kLinesPerPage - lines % kLinesPerPage;
    if (continuousTop)
        return p > 1 ? p - 1 : 0;
    return p;
}

CategoryBook::CategoryBook(TF_xls_m &job, const tplprint::CategoryTable &table, bool continuous)
    : job_(job), table_(table), tree_(*table.tree), continuous_(continuous)
{
    const TMainSettings &s = settings::Current();
    linkColor_ = qint64(quint32(s.LINK_COLOR));
    suFormat_ = s.SU_FORMAT;
    suDecimalFormat_ = s.SU_DECIMAL_FORMAT;
}

void CategoryBook::Prepare()
{
    xlsx::TXlsx &b = job_.Xls1;
    const int tpl = b.SheetNo2(kTemplateSheet);
    if (tpl < 0)
        throw xlsx::XlsxError(QStringLiteral("テンプレートに内訳シートがありません。"));
    b.SetSheetNo(tpl);
    // The window keeps at most as many categories as the record has slots.
    n_ = std::min<int>(int(table_.categories.size()), kTemplateCategories);
    job_.DSC = 0;
    job_.DSR = kFirstRow;
    job_.Y = 0;
    // Surplus category columns are cut from the template itself, before any sheet is made from it.
    if (n_ < kTemplateCategories)
        b.ColumnDelete(kFirstCategoryCol + n_, kTemplateCategories - n_);
}

// A page break every 34 rows of the sheet below its header; on a sheet of
// its own a heading's row rides on the first page, above its 34 lines (the
// template's page holds one row more than 34).
void CategoryBook::pageBreaks()
{
    xlsx::TXlsx &b = job_.Xls1;
    // Works on the current sheet with the Y it ended on. With a heading and Y = 70, breaks fall at
    // rows DSR + 35 and DSR + 69; 34 rows without a heading get none, since a break is set only at
    // a row already written.
    const int first = job_.DSR + (headingFirst_ ? 1 : 0) + kLinesPerPage;
    for (int row = first; row < job_.DSR + job_.Y; row += kLinesPerPage)
        b.Cell(QString::number(row + 1)).PutBreak(true);
}

void CategoryBook::UCHIWAKE_SHEET_ADD(NodeId parent)
{
    xlsx::TXlsx &b = job_.Xls1;
    QString name = tplbook::kListSheet;
    if (parent != NoNode && !continuous_) {
        const TSyukeiNameSyukeiTreeData &p = tree_.Data(parent);
        name = tplbook::HeadingSheetName(p.R_KOMOKU_NO, p.R_KOMOKU_NAME, p.R_SHIYO);
    }
    // Breaks for the sheet being left must be set while it is still current and job_.Y and
    // headingFirst_ still describe it, so callers reset Y only after this method. A continuous
    // sheet that already exists is not being left; its breaks wait for finish.
    const bool leaving = !sheet_.isEmpty();
    const bool reuse = continuous_ && b.SheetNo2(name) >= 0;
    if (leaving && !reuse)
        pageBreaks();
    sheetAdded_ = tplbook::AddBlockSheet(b, b.SheetNo2(kTemplateSheet), name, continuous_);
    sheet_ = b.SheetName();
    if (sheetAdded_)
        headingFirst_ = parent != NoNode;

    Guarded([&] { b.Cell(QStringLiteral("**KOJI_NAME")).PutStr(table_.kojiName); });
    Guarded([&] { b.Cell(QStringLiteral("**KUBUN")).PutStr(table_.kubunText); });
    Guarded([&] { b.Cell(QStringLiteral("**SU_NAME_M")).PutStr(tplprint::CategoryQuantityName(table_.viewKubun)); });
    for (int i = 0; i < n_; ++i)
        Guarded([&] { b.Cell(QStringLiteral("**TITLE%1").arg(i + 1)).PutStr(table_.categories[i]); });
}

// A fresh row at DSR + Y: the first detail row copied there, then cleared.
void CategoryBook::newRow()
{
    xlsx::TXlsx &b = job_.Xls1;
    const int row = job_.DSR + job_.Y;
    if (job_.Y > 0)
        b.RowCopy(job_.DSR, row);
    // The first detail row may be a bold heading, so the copy's font is reset.
    b.Pos(B, row).Attr().PutFontStyle(0);
    b.Pos(C, row).Attr().PutFontStyle(0);
    for (int c : {B, C, F})
        b.Pos(c, row).PutValue(QString());
    // putQuantity writes nothing for a zero quantity, so these zeros then stand.
    for (int c : {D, E})
        b.Pos(c, row).PutValue(0);
    for (int i = 0; i < n_; ++i)
        b.Pos(kFirstCategoryCol + i, row).PutValue(0);
}

void CategoryBook::putQuantity(int col, const Money &value)
{
    if (value.isZero())
        return;
    xlsx::XlsCell cell = job_.Xls1.Pos(col, job_.DSR + job_.Y);
    const QString &format = value.isWhole() ? suFormat_ : suDecimalFormat_;
    // An empty format setting keeps the format the row already has.
    if (!format.isEmpty())
        cell.Attr().PutFormat(format);
    cell.PutDouble(value.toDouble());
}

void CategoryBook::lineRow(NodeId n, bool fromTop)
{
    xlsx::TXlsx &b = job_.Xls1;
    const TSyukeiNameSyukeiTreeData &d = tree_.Data(n);
    const int row = job_.DSR + job_.Y;
    b.Pos(A, row).PutStr(d.R_M_LINK_ID);
    // Bold marks headings only in the whole-tree walk; PerHeading writes a bold heading row of its
    // own above the block.
    if (fromTop && tree_.HasChildren(n)) {
        b.Pos(B, row).Attr().PutFontStyle(1);
        b.Pos(C, row).Attr().PutFontStyle(1);
    }
    // A top-level row sets its indent as well: the row it was copied from
    // may be an indented subtotal.
    b.Pos(B, row).Attr().PutIndent(d.IsClosingLine() ? report::kTotalLabelIndent : tree_.Level(n));
    b.Pos(B, row).PutStr(d.R_KOMOKU_NAME);
    b.Pos(C, row).PutStr(d.R_SHIYO);
    const bool budget = tplprint::CategoryBudgetSide(table_.viewKubun);
    putQuantity(D, budget ? d.R_Y_SU_M : d.R_M_SU_M);
    putQuantity(E, budget ? d.R_Y_SU : d.R_M_SU);
    b.Pos(F, row).PutStr(d.R_TANI);
}

// The category cells of the current row; with `formulas` a subtotal or
// total row sums the rows above it. I is the row above (0-based).
void CategoryBook::categoryCells(const TSyukeiNameSyukeiTreeData &d, bool formulas, int I)
{
    namespace fx = tplbook::fx;
    xlsx::TXlsx &b = job_.Xls1;
    const int row = job_.DSR + job_.Y;
    // A mode text none of the five leaves the cells empty.
    if (!tplprint::CategoryValue(d, 0, table_.viewKubun))
        return;
    const bool ratio = table_.viewKubun == u"見積構成比" || table_.viewKubun == u"実行構成比";
    const bool subtotal = d.R_KUBUN_FLG == u"小計";
    const bool total = d.R_KUBUN_FLG == u"合計";
    const int from = subtotal ? job_.SYOKEI_S_ROW : job_.GOKEI_S_ROW;
    // With no row between the start and this one, as for a subtotal right after another, there is
    // nothing to sum and the stored figure is written.
    const bool formula = formulas && !ratio && (subtotal || total) && I >= from;
    for (int i = 0; i < n_; ++i) {
        const int col = kFirstCategoryCol + i;
        const Money v = tplprint::CategoryValue(d, i, table_.viewKubun).value_or(Money());
        xlsx::XlsCell cell = b.Pos(col, row);
        if (!formula) {
            cell.Attr().PutFontColor(tplbook::kResetColor);
            cell.PutDouble(v.toDouble());
            continue;
        }
        const QString letters = xlsx::ColumnName(col);
        const QString text = subtotal ? fx::Sum(QString(), letters, from + 1, I + 1)
                                      : fx::SumLessSubtotals(QString(), letters, QStringLiteral("B"), from + 1, I + 1);
        cell.Attr().PutFontColor(linkColor_);
        cell.PutFunc(text, v.toDouble());
    }
}

void CategoryBook::PerHeading()
{
    xlsx::TXlsx &b = job_.Xls1;
    for (const NodeId first : tplprint::CategoryBlockList(tree_)) {
        const NodeId parent = tree_.Level(first) != 0 ? tree_.Parent(first) : NoNode;
        UCHIWAKE_SHEET_ADD(parent);
        if (continuous_ && !sheetAdded_) {
            newRow();
            b.Pos(A, job_.DSR + job_.Y).PutStr(kMarker);
            ++job_.Y;
        } else {
            job_.Y = 0;
        }
        if (parent != NoNode) {
            const TSyukeiNameSyukeiTreeData &p = tree_.Data(parent);
            newRow();
            const int row = job_.DSR + job_.Y;
            b.Pos(A, row).PutStr(kMarker);
            b.Pos(B, row).Attr().PutFontStyle(1);
            b.Pos(C, row).Attr().PutFontStyle(1);
            if (const int level = tree_.Level(parent); level != 0)
                b.Pos(B, row).Attr().PutIndent(level);
            b.Pos(B, row).PutStr(p.R_KOMOKU_NAME);
            ++job_.Y;
        }
        // Set after the heading row, so that no sum takes it in.
        job_.SYOKEI_S_ROW = job_.GOKEI_S_ROW = job_.DSR + job_.Y;
        int lines = 0;
        for (NodeId n = first; n != NoNode; n = tree_.NextSibling(n)) {
            newRow();
            const int I = job_.DSR + job_.Y - 1;
            lineRow(n, false);
            const TSyukeiNameSyukeiTreeData &d = tree_.Data(n);
            categoryCells(d, true, I);
            // I + 1 is this subtotal's row, so the next one sums from the row below it.
            // GOKEI_S_ROW stays at the block's start.
            if (d.R_KUBUN_FLG == u"小計")
                job_.SYOKEI_S_ROW = I + 2;
            ++lines;
            ++job_.Y;
        }
        // On the shared sheet only the top block is padded. The heading is not counted in lines,
        // which matches pageBreaks: on a sheet of its own, a heading, 40 lines and 28 blanks make
        // 69 rows with one break, two pages of 34 lines.
        if (!continuous_ || parent == NoNode) {
            const int blank = BlankRows(lines, continuous_);
            for (int i = 0; i < blank; ++i) {
                newRow();
                ++job_.Y;
            }
        }
    }
    finish();
}

void CategoryBook::FromTop()
{
    continuous_ = false;
    job_.Y = 0;
    UCHIWAKE_SHEET_ADD(NoNode);
    for (NodeId n = tree_.First(); n != NoNode; n = tree_.Next(n)) {
        newRow();
        lineRow(n, true);
        // No formulas here: headings share the sheet with the lines under them, so a range above a
        // subtotal could mix levels and count quantities twice.
        categoryCells(tree_.Data(n), false, 0);
        ++job_.Y;
    }
    finish();
}

void CategoryBook::finish()
{
    xlsx::TXlsx &b = job_.Xls1;
    // A tree without rows still leaves a sheet with its header: a book
    // without any sheet is no workbook a spreadsheet program opens.
    if (sheet_.isEmpty()) {
        job_.Y = 0;
        UCHIWAKE_SHEET_ADD(NoNode);
    }
    // The last sheet has no successor to set its breaks. The template goes last because
    // UCHIWAKE_SHEET_ADD looks it up by name, even in the empty case above.
    pageBreaks();
    b.DelSheet(b.SheetNo2(kTemplateSheet), 1);
}

}  // namespace catbook

// ---- The actions of the workbook job ----

namespace {

void runCategoryBook(TF_xls_m &job, const tplprint::CategoryTable &table, bool fromTop)
{
    if (job.CALL.isEmpty())
        job.CALL = QStringLiteral("分類別集計表");
    // Must precede the CategoryBook constructor, which dereferences the tree.
    if (!table.tree)
        throw xlsx::XlsxError(QStringLiteral("分類別集計が開かれていません。"));
    bool continuous = true;
    if (!fromTop) {
        ds::ClientDataSet *settingsRow = DM_db_lookup ? DM_db_lookup->CDS_T_SYUKEI_NAME_PRINT : nullptr;
        // Without a settings row the blocks share one sheet; only the flag text ○ gives each its
        // own.
        continuous = !settingsRow || tplprint::FieldText(*settingsRow, "DF_KAI_PAGE_FLG") != QStringLiteral("○");
    }
    catbook::CategoryBook book(job, table, continuous);
    job.RunAction([&] { book.Prepare(); },
                  [&] {
                      if (fromTop)
                          book.FromTop();
                      else
                          book.PerHeading();
                  },
                  {});
}

}  // namespace

void TF_xls_m::A_SYUKEI_NAME_SYUKEI(const tplprint::CategoryTable &table)
{
    runCategoryBook(*this, table, false);
}

void TF_xls_m::A_SYUKEI_NAME_SYUKEI2(const tplprint::CategoryTable &table)
{
    runCategoryBook(*this, table, true);
}

bool catbook::WriteCategoryBook(QWidget *owner, const tplprint::CategoryTable &table, bool fromTop,
                                const QString &outFile)
{
    return xls_job::Run(owner, QStringLiteral("分類別集計表"), outFile, [&](TF_xls_m &job) {
        if (fromTop)
            job.A_SYUKEI_NAME_SYUKEI2(table);
        else
            job.A_SYUKEI_NAME_SYUKEI(table);
    });
}
