#pragma once
// What the budget and summary output benchmarks share: the PDF conversion
// of a written book timed on its own, and the floor of the budget
// workbooks, the rows of a budget written straight through the workbook
// layer into a copy of the template's breakdown sheet.

#include "editors/purchasing/yosan_model.h"
#include "platform/office/office.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

// `book` converted to the PDF `pdfName` in the temporary folder by the warm
// converter (its start, done once per session in the background, before
// the timing); the PDF's pages and the seconds a page as counters, the PDF
// removed after.
inline void BenchPdfConvert(benchmark::State &state, const QString &book, const QString &pdfName)
{
    const QString pdf = QDir::temp().filePath(pdfName);
    office::ConvertToPdf(book, pdf);
    for (auto _ : state) {
        const office::PdfResult res = office::ConvertToPdf(book, pdf);
        if (!res.ok())
            state.SkipWithError(res.error.toStdString().c_str());
    }
    const int pages = report::PdfPageCount(pdf);
    state.counters["pdf pages"] = pages;
    if (pages > 0)
        state.counters["s a page"] =
            benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    QFile::remove(pdf);
}

// Where a template's breakdown sheet holds a budget line (0-based columns):
// the text cells (the item name in `nameCol`, the line's id in the others),
// the number cells, and the four amounts (estimate, budget, ordered,
// remaining budget) as formulas, "%1" standing for the 1-based row.
struct BudgetRowLayout {
    std::vector<int> texts;
    int nameCol;
    std::vector<int> numbers;
    int amountCols[4];
    const char *amountFormulas[4];
};

// The floor: the template `tpl` opened, its breakdown sheet "内訳" copied,
// one row a line and two more a block (separator, heading), each a row copy
// and the line's cells written by `layout`, saved to `out`.
inline void BenchBudgetBareWrite(benchmark::State &state, const TYosanModel &model, int lines, const QString &tpl,
                                 const QString &out, const BudgetRowLayout &layout)
{
    const tree::Tree<TJikkoTreeData> &t = model.VST();
    int blocks = 0;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.HasChildren(n))
            ++blocks;
    const int rows = lines + 2 * blocks;
    for (auto _ : state) {
        xlsx::TXlsx book;
        book.OpenBook(out, tpl);
        book.CopySheet(book.SheetNo2(QStringLiteral("内訳")), book.SheetCount(), QStringLiteral("内訳一覧"));
        book.SetSheetNo(book.SheetCount() - 1);
        tree::NodeId n = t.First();
        for (int y = 0; y < rows; ++y) {
            const TJikkoTreeData &d = t.Data(n);
            const int row = 3 + y, r = row + 1;
            if (y > 0)
                book.RowCopy(3, row);
            for (int c : layout.texts)
                book.Pos(c, row).PutStr(c == layout.nameCol ? d.R_KOMOKU_NAME : d.R_M_LINK_ID);
            for (int c : layout.numbers)
                book.Pos(c, row).PutDouble(d.R_M_SU.toDouble());
            const double amounts[4] = {d.R_M_KEI.toDouble(), d.R_Y_KEI.toDouble(), d.R_T_KEI.toDouble(),
                                       d.R_YOSAN_ZAN.toDouble()};
            for (int i = 0; i < 4; ++i)
                book.Pos(layout.amountCols[i], row)
                    .PutFunc(QString::fromLatin1(layout.amountFormulas[i]).arg(r), amounts[i]);
            n = t.Next(n);
            if (n == tree::NoNode)
                n = t.First();
        }
        book.DelSheet(book.SheetNo2(QStringLiteral("内訳")), 1);
        book.CloseBook();
    }
    state.counters["rows"] = rows;
}
