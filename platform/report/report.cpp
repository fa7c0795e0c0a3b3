/*
 * Builds a workbook whose pages are copies of template sheets and turns it into a PDF with one
 * page for each of them. Begin or BeginNew opens the book in a fresh temporary folder, BeginPage
 * copies a sheet, and the objects returned by Cell, Pos and Setup write to that copy. Finish drops
 * the template sheets and closes the book; RenderPdf calls Finish, converts on a worker thread and
 * compares page counts. Private holds the shared state, and a page setup object points into its
 * book, so it must not outlive the report.
 */
#include "platform/report/report.h"

#include "platform/office/office.h"
#include "platform/ui/progress_window.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QPdfDocument>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace report {

ReportError::ReportError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// Runs a workbook operation, reporting its failure as a ReportError.
template <typename F>
auto guarded(F&& f) -> decltype(f())
{
    // Only xlsx::XlsxError is translated. Other exceptions, including a ReportError thrown inside
    // f, pass through unchanged.
    try {
        return f();
    } catch (const xlsx::XlsxError& e) {
        throw ReportError(e.message());
    }
}

}  // namespace

// ---------------------------------------------------------------- cells

void XlsAttr::PutFormat(const QString& format)
{
    // The loop stops at the first cell that throws, and cells already handled keep the new format.
    // The setters below work the same way.
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutFormat(format);
    });
}

void XlsAttr::PutFontName(const QString& name)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutFontName(name);
    });
}

void XlsAttr::PutFontColor(qint64 colour)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutFontColor(colour);
    });
}

void XlsAttr::PutFontStyle(int style)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutFontStyle(style);
    });
}

void XlsAttr::PutFontULine(int underline)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutFontULine(underline);
    });
}

void XlsAttr::PutLineTop(int style, qint64 colour)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutLineTop(style, colour);
    });
}

void XlsAttr::PutLineBottom(int style, qint64 colour)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutLineBottom(style, colour);
    });
}

void XlsAttr::PutLineLeft(int style, qint64 colour)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutLineLeft(style, colour);
    });
}

void XlsAttr::PutLineRight(int style, qint64 colour)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Attr().PutLineRight(style, colour);
    });
}

void XlsAttr::PutIndent(int level)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_) {
            xlsx::XlsAttr a = c.Attr();
            // The marker takes one value out of the ordinary indents: level 2 is passed on as an
            // indent of 2, but level 22 becomes indent 0 with horizontal position 22.
            if (level == kTotalLabelIndent) {
                a.PutIndent(0);
                a.PutPosHorz(22);  // centred: the workbook layer's total-label position
            } else {
                a.PutIndent(level);
            }
        }
    });
}

void XlsPicture::AddImage(const QString& file, const QVariant& xOffsetMm, const QVariant& yOffsetMm,
                          const QVariant& widthMm, const QVariant& heightMm)
{
    guarded([&] {
        for (const xlsx::XlsCell& c : *cells_)
            c.Picture().AddImage(file, xOffsetMm, yOffsetMm, widthMm, heightMm);
    });
}

void XlsShape::SetFrame(double x, double y, double width, double height, int kind, int anchor, int zoom, int clip)
{
    // Checked before the workbook is touched, so a rejected frame leaves nothing behind on the
    // page.
    if (kind != 21 || anchor != 1 || zoom != 100 || clip != 1)
        throw ReportError(QStringLiteral("枠の指定 (%1, %2, %3, %4) には対応していません。")
                              .arg(kind)
                              .arg(anchor)
                              .arg(zoom)
                              .arg(clip));
    // A frame belongs to the page, not to a cell. Only the first cell is used, since looping as
    // the attribute setters do would add the same frame once for each cell holding the variable.
    guarded([&] { cells_->front().Shape().AddTextFrame(x, y, width, height); });
}

void XlsShape::AddText(const QString& text, const QString& fontName, double points, int style, qint64 colour,
                       int underline)
{
    if (style != 0 || colour != 0 || underline != 0)
        throw ReportError(QStringLiteral("文字の書式 (%1, %2, %3) には対応していません。")
                              .arg(style)
                              .arg(colour)
                              .arg(underline));
    guarded([&] { cells_->front().Shape().AddFrameText(text, fontName, points); });
}

void XlsPageSetup::PutSwitch(int flags)
{
    // a page of the report prints its cells alone already
    if (flags != 0)
        throw ReportError(QStringLiteral("ページ設定 %1 には対応していません。").arg(flags));
}

void XlsPageSetup::PutPageMode(int mode, int scale, int paper)
{
    if (mode != 2)
        throw ReportError(QStringLiteral("ページの印刷方法 %1 には対応していません。").arg(mode));
    guarded([&] {
        book_->SetScale(scale);
        book_->SetPaperSize(paper);
    });
    // PutMargin reads these two from this same object, so call PutPageMode first and on the same
    // one. Setup() returns a new object each time with both at 0, and PutMargin on such an object
    // sets the margins and nothing else.
    paper_ = paper;
    scale_ = scale;
}

void XlsPageSetup::PutMargin(double left, double right, double top, double bottom, double header, double footer)
{
    guarded([&] { book_->SetMargins(left, right, top, bottom, header, footer); });
    // The scale test also protects the division below. Returning here leaves the margins set but
    // adds no filler rows or print area.
    if (!blank_ || paper_ != 9 || scale_ <= 0)
        return;
    // The printable area of A4 in points at the page's scale. A spreadsheet
    // converter breaks pages between whole columns and rows: one column
    // wider than the paper (cut at the page's edge, never split) and rows
    // that fill the printable height, as the print area, keep the page on
    // one sheet of paper.
    constexpr double ptPerMm = 72 / 25.4;
    // Dividing by the scale gives the height before shrinking: at 50 % twice as many points fit on
    // the paper. The half point taken off is slack against spilling onto a second sheet. With 10
    // mm margins above and below at 100 %, this is 277 mm, or about 784.7 points.
    const double height = (297 - top - bottom) * ptPerMm * 100 / scale_ - 0.5;
    // Margins that use up the paper give a zero or negative height, which would make the row count
    // zero or negative and break the division below.
    if (height <= 1)
        return;
    // A spreadsheet row can be at most 409 points high, so the height is split into rows of 400 or
    // less. The 784.7 points above need 2 rows.
    const int rows = int(std::ceil(height / 400));
    // Rounded down to a twentieth of a point so that the rows together never exceed the height:
    // 784.7 over 2 rows gives 392.30 each.
    const double each = std::floor(height / rows * 20) / 20;
    guarded([&] {
        book_->SetColWidth(0, 255);
        for (int r = 0; r < rows; ++r)
            book_->SetRowHeight(r, each);
        book_->SetPrintArea(QStringLiteral("A1:A%1").arg(rows));
        book_->Pos(0, 0).PutStr(QStringLiteral(" "));  // an empty page is still a page
    });
}

void XlsCell::PutStr(const QString& text)
{
    guarded([&] {
        for (xlsx::XlsCell& c : *cells_)
            c.PutStr(text);
    });
}

void XlsCell::PutValue(const QVariant& value)
{
    guarded([&] {
        for (xlsx::XlsCell& c : *cells_)
            c.PutValue(value);
    });
}

QVariant XlsCell::GetValue() const
{
    return guarded([&] { return cells_->front().GetValue(); });
}

XlsAttr XlsCell::Attr() const
{
    // The vector is shared, not copied, so the returned object stays usable after this XlsCell,
    // often a temporary, is gone.
    return XlsAttr(cells_);
}

XlsPicture XlsCell::Picture() const
{
    return XlsPicture(cells_);
}

XlsShape XlsCell::Shape() const
{
    return XlsShape(cells_);
}

int XlsCell::col() const
{
    return cells_->front().col();
}

int XlsCell::row() const
{
    return cells_->front().row();
}

// ---------------------------------------------------------------- report

struct TXlsxReport::Private {
    // Declared before the book so that on destruction the book goes first and the folder holding
    // its file afterwards.
    std::unique_ptr<QTemporaryDir> work;
    xlsx::TXlsx book;
    int templateSheets = 0;  // the first sheets of the book; pages follow them
    bool blank = false;      // begun on a blank book
    int pages = 0;
    int openPage = -1;  // sheet index of the open page
    QString openTemplate;  // template sheet of the open page
    // These indexes count the template sheets too, so they hold only until Finish() deletes those
    // sheets.
    std::vector<std::pair<int, QString>> pageSheets;  // each page's sheet index and template
    QString bookPath;  // set once the book is written
    QString pdfPath;

    void require() const
    {
        // Accepts a book still being built as well as a finished one. A finished one still fails
        // requirePage(), because Finish() ends the open page.
        if (!book.IsOpen() && bookPath.isEmpty())
            throw ReportError(QStringLiteral("帳票が開始されていません。"));
    }
    void requirePage() const
    {
        require();
        if (openPage < 0)
            throw ReportError(QStringLiteral("帳票のページが開始されていません。"));
    }
    void start()
    {
        // The close has to come before work is reassigned, as that assignment deletes the old
        // folder and the book file in it.
        if (book.IsOpen())
            book.CloseBook();  // dropped with its folder below
        work = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qv-report-XXXXXX"));
        if (!work->isValid())
            throw ReportError(QStringLiteral("帳票の作業フォルダーを作成できません (%1)。").arg(work->errorString()));
        QFile::setPermissions(work->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        templateSheets = 0;
        blank = false;
        pages = 0;
        pageSheets.clear();
        openPage = -1;
        openTemplate.clear();
        bookPath.clear();
        pdfPath.clear();
    }
    QString outPath() const { return QDir(work->path()).filePath(QStringLiteral("report.xlsx")); }

    // Every page of one template sheet prints the same area: from A1 to
    // the last cell any of them holds, unless the template sets its own.
    // A text running past its cell then widens no page, and the pages of
    // one template come out at one scale.
    void alikePrintAreas()
    {
        // The first pass collects the largest column and row per template, the second applies
        // them. Two pages of one template ending at (4, 10) and (6, 8) both get an area ending at
        // column 6, row 10, a corner that neither page needs to fill. Both passes change the
        // selected sheet and do not restore it.
        QHash<QString, std::pair<int, int>> last;
        for (const auto &[sheet, name] : pageSheets) {
            book.SetSheetNo(sheet);
            int col = -1, row = -1;
            if (book.HasPrintArea() || !book.LastCell(col, row))
                continue;
            auto &l = last[name];
            l = {std::max(l.first, col), std::max(l.second, row)};
        }
        for (const auto &[sheet, name] : pageSheets) {
            book.SetSheetNo(sheet);
            const auto l = last.constFind(name);
            // A template is absent from the map when no page of it gave a last cell, and its pages
            // then stay without a print area. An empty page whose siblings hold cells still gets
            // their area.
            if (l != last.constEnd() && !book.HasPrintArea())
                book.SetPrintArea(QStringLiteral("A1:") + xlsx::CellName(l->first, l->second));
        }
    }
};

TXlsxReport::TXlsxReport() : d(std::make_unique<Private>()) {}

TXlsxReport::~TXlsxReport()
{
    // An exception leaving a destructor would end the program, so a failure to close is swallowed
    // here.
    try {
        if (d->book.IsOpen())
            d->book.CloseBook();
    } catch (...) {
    }
}

void TXlsxReport::Begin()
{
    // The path checks come before start(), so a bad path leaves an earlier report as it was. Once
    // start() has run, that report is gone even if opening the template then fails.
    const QString path = FileName.trimmed();
    if (path.isEmpty())
        throw ReportError(QStringLiteral("帳票のテンプレートが指定されていません。"));
    const QFileInfo info(path);
    if (!info.isFile())
        throw ReportError(QStringLiteral("テンプレート「%1」が見つかりません。").arg(path));
    if (!info.isReadable())
        throw ReportError(QStringLiteral("テンプレート「%1」を読み込めません。").arg(path));
    d->start();
    try {
        d->book.OpenBook(d->outPath(), path);
    } catch (const xlsx::XlsxError& e) {
        throw ReportError(QStringLiteral("テンプレート「%1」を開けません。\n%2").arg(path, e.message()));
    }
    // Counted before any page is added: from here on an index below this number is a template, and
    // one at or above it is a page.
    d->templateSheets = d->book.SheetCount();
}

void TXlsxReport::BeginNew()
{
    d->start();
    guarded([&] { d->book.NewBook(d->outPath()); });
    d->blank = true;
    d->templateSheets = d->book.SheetCount();
}

bool TXlsxReport::IsBegun() const
{
    return d->book.IsOpen();
}

void TXlsxReport::RequireSheets(const QStringList& sheets) const
{
    if (!d->book.IsOpen())
        throw ReportError(QStringLiteral("帳票が開始されていません。"));
    for (const QString& sheet : sheets) {
        int src = -1;
        guarded([&] { src = d->book.SheetNo2(sheet); });
        // Pages are named by number, so a lookup can hit one. With 2 templates and a first page
        // named "1" at index 2, asking for "1" finds index 2 and still counts as missing.
        if (src < 0 || src >= d->templateSheets)
            throw ReportError(QStringLiteral("テンプレート「%1」にシート「%2」がありません。")
                                  .arg(QFileInfo(FileName).fileName(), sheet));
    }
}

bool TXlsxReport::SheetHolds(const QString& sheet, const QString& var) const
{
    if (!d->book.IsOpen())
        return false;
    return guarded([&] {
        const int src = d->book.SheetNo2(sheet);
        if (src < 0 || src >= d->templateSheets)
            return false;
        // Cell() and Pos() work on the selected sheet, so the open page has to be selected again
        // after looking into the template.
        const int keep = d->book.SheetNo();
        d->book.SetSheetNo(src);
        const bool holds = !d->book.Cells(var.trimmed()).empty();
        d->book.SetSheetNo(keep);
        return holds;
    });
}

void TXlsxReport::BeginPage(const QString& sheet, const QString& pageName)
{
    Q_UNUSED(pageName);  // every page gets a name of its own below
    if (!d->book.IsOpen())
        throw ReportError(QStringLiteral("帳票が開始されていません。"));
    // Done before the sheet is looked up, so when the name turns out to be missing, no page is
    // left open.
    EndPage();
    int src = -1;
    guarded([&] {
        src = d->book.SheetNo2(sheet);
        if (src >= d->templateSheets)
            src = -1;  // an output page is no template
    });
    if (src < 0)
        throw ReportError(QStringLiteral("テンプレート「%1」にシート「%2」がありません。")
                              .arg(QFileInfo(FileName).fileName(), sheet));
    guarded([&] {
        QString name = QString::number(d->pages + 1);
        // A template sheet may already have a number as its name. If one is called "1", the first
        // page becomes "1_".
        while (d->book.SheetNo2(name) >= 0)
            name += QLatin1Char('_');
        // Appending at the end keeps the indexes already stored in pageSheets valid. The copy is
        // selected for the cell calls that follow, and its one-page fit is the default until
        // PutPageMode sets a fixed scale.
        const int at = d->book.CopySheet(src, d->book.SheetCount(), name);
        d->book.SetSheetNo(at);
        d->book.SetFitToPage(1, 1);
        d->openPage = at;
        d->pageSheets.emplace_back(at, sheet);
    });
    d->openTemplate = sheet;
    ++d->pages;
}

void TXlsxReport::EndPage()
{
    // The variables a page still shows are emptied (keeping their format)
    // when the book is written.
    d->openPage = -1;
    d->openTemplate.clear();
}

XlsPageSetup TXlsxReport::Setup()
{
    d->requirePage();
    return XlsPageSetup(&d->book, d->blank);
}

int TXlsxReport::Count() const
{
    return d->pages;
}

XlsCell TXlsxReport::Cell(const QString& var, int colOffset, int rowOffset)
{
    d->requirePage();
    auto cells = std::make_shared<std::vector<xlsx::XlsCell>>();
    guarded([&] { *cells = d->book.Cells(var.trimmed(), colOffset, rowOffset); });
    // Throwing here, together with Pos() always supplying one element, keeps the vector inside an
    // XlsCell non-empty, which the front() calls in GetValue, col and row rely on.
    if (cells->empty())
        throw VariableMissing(QStringLiteral("テンプレートのシート「%1」に変数 %2 がありません。")
                                  .arg(d->openTemplate, var.trimmed()));
    guarded([&] {
        // For a variable in row 5 with a row offset of 3, a missing cell in row 8 takes the style
        // of row 5 in its own column, which already includes the column offset. Moves by column
        // alone skip this, and so does a model cell that does not exist.
        for (xlsx::XlsCell& cell : *cells)
            if (rowOffset != 0 && !cell.Exists()) {
                // beyond the template's cells: formatted like the variable's row
                const xlsx::XlsCell model = d->book.Pos(cell.col(), cell.row() - rowOffset);
                if (model.Exists())
                    cell.PutStyleOf(model);
            }
    });
    return XlsCell(cells);
}

XlsCell TXlsxReport::Pos(int col, int row, int endCol, int endRow)
{
    d->requirePage();
    return guarded([&] {
        return XlsCell(std::make_shared<std::vector<xlsx::XlsCell>>(1, d->book.Pos(col, row, endCol, endRow)));
    });
}

QString TXlsxReport::Finish()
{
    // A second call returns the same path without touching the closed book, which lets RenderPdf
    // run again on a finished report.
    if (!d->bookPath.isEmpty())
        return d->bookPath;
    d->require();
    EndPage();
    if (d->pages == 0)
        throw ReportError(QStringLiteral("印刷するページがありません。"));
    // Must run before the template sheets go, because it selects pages by their recorded indexes.
    // Pages of a blank book are left out; PutMargin can give them a print area of their own.
    if (!d->blank)
        guarded([&] { d->alikePrintAreas(); });
    guarded([&] {
        // With 2 templates and 3 pages, the pages move from indexes 2 to 4 down to 0 to 2. The
        // check for zero pages above matters here too, as a workbook needs at least one sheet.
        d->book.DelSheet(0, d->templateSheets);
        d->book.SetSheetNo(0);
        d->book.CloseBook();
    });
    // Set only after the book has closed without error. A non-empty path marks the report as
    // finished, so setting it earlier would make a retry return an incomplete file.
    d->bookPath = d->outPath();
    return d->bookPath;
}

QString TXlsxReport::WorkFolder() const
{
    return d->work ? d->work->path() : QString();
}

void ShowPdfProgress(TF_progress& window, int stage, int value, int range)
{
    using Stage = office::PdfProgress::Stage;
    QString title = QStringLiteral("PDF 作成中...");
    if (stage == int(Stage::Starting)) {
        title += QStringLiteral(" LibreOffice を起動しています");
        // A range of 0 to 0 makes QProgressBar show a moving busy bar instead of a share.
        window.PB_NOW->setRange(0, 0);
    } else if (stage >= 0 && range > 0) {
        // With stage -1 or a range of 0 this branch is skipped and the bar keeps its last state.
        // The clamp turns a value of 12 in a range of 10 into 10.
        window.PB_NOW->setRange(0, range);
        window.PB_NOW->setValue(std::clamp(value, 0, range));
        if (stage == int(Stage::Writing)) {
            title += QStringLiteral(" %1 / %2 ページ").arg(std::clamp(value, 0, range)).arg(range);
        } else {
            title += QStringLiteral(" 読み込み中");
        }
    }
    window.setWindowTitle(title);
}

void ConvertToPdfWithProgress(const QString& bookPath, const QString& pdf, const office::PdfOptions& given)
{
    // Joins the caller's cancel flag and the window's abort flag into the single flag the
    // converter is given. It lives on this stack frame, so the function must not return while the
    // worker is running.
    std::atomic<bool> stop(false);
    const std::atomic<bool>* cancel = given.cancel;
    office::PdfOptions options = given;
    options.cancel = &stop;
    // How far it is, from the converting thread to the window's timer.
    struct Told {
        std::atomic<int> stage{-1}, value{0}, range{0};
    };
    auto told = std::make_shared<Told>();
    // Called from the conversion, so it only stores atomics and leaves widgets alone; the caller's
    // own callback is run from here too. The three values are stored separately, and a timer tick
    // may see a mix of old and new ones.
    options.progress = [told, also = given.progress](const office::PdfProgress& p) {
        told->value = p.value;
        told->range = p.range;
        told->stage = int(p.stage);
        if (also)
            also(p);
    };

    // Becomes null if the window is destroyed while the event loop runs, for instance along with
    // its parent, hence the repeated tests before each use.
    QPointer<TF_progress> progress;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progress = new TF_progress(QApplication::activeWindow());
        progress->setWindowTitle(QStringLiteral("PDF 作成中..."));
        progress->PB_NOW->setRange(0, 0);  // busy: the conversion tells no progress
        progress->CentreOnMainWindow();
        progress->show();
    }
    QFutureWatcher<office::PdfResult> watcher;
    QEventLoop loop;
    // Connected before the future is set, so that the finished signal cannot be missed and leave
    // the loop waiting.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(50);
    // Neither flag sends a signal, so both are polled every 50 ms. The same tick copies the
    // worker's progress into the window on the GUI thread.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((cancel && cancel->load()) || (progress && progress->ABORT_FLG))
            stop = true;
        if (progress)
            ShowPdfProgress(*progress, told->stage, told->value, told->range);
    });
    watcher.setFuture(QtConcurrent::run([bookPath, pdf, options] { return office::ConvertToPdf(bookPath, pdf, options); }));
    poll.start();
    if (!watcher.isFinished())
        loop.exec();
    poll.stop();
    const office::PdfResult result = watcher.result();
    // Reads the abort flag once more, since the button may have been pressed after the last tick.
    const bool aborted = stop.load() || (progress && progress->ABORT_FLG);
    if (progress) {
        progress->hide();
        delete progress.data();
    }

    // A finished PDF wins over a late stop request. A failure after a stop request is reported as
    // Cancelled, whatever status the converter gave.
    if (!result.ok()) {
        if (result.status == office::PdfResult::Status::Cancelled || aborted)
            throw Cancelled(QStringLiteral("PDF の作成を中止しました。"));
        throw ReportError(result.error);
    }
}

QString TXlsxReport::RenderPdf(const office::PdfOptions& given)
{
    const QString bookPath = Finish();
    const QString pdf = QDir(d->work->path()).filePath(QStringLiteral("report.pdf"));
    // Removes the result of an earlier rendering, so that a failure cannot leave an old PDF
    // looking like the new one.
    QFile::remove(pdf);
    d->pdfPath.clear();
    try {
        // A long report gets the time its pages need.
        office::PdfOptions options = given;
        if (options.pages <= 0)
            options.pages = d->pages;
        ConvertToPdfWithProgress(bookPath, pdf, options);
    } catch (...) {
        // Runs for a cancelled conversion as well as a failed one, then passes the same exception
        // on.
        QFile::remove(pdf);
        throw;
    }
    const int pdfPages = PdfPageCount(pdf);
    // A sheet that spills onto a second piece of paper shows up here, for example 4 PDF pages for
    // 3 report pages. An unreadable PDF counts as -1 and fails as well, since Finish() guarantees
    // at least one page.
    if (pdfPages != d->pages) {
        QFile::remove(pdf);
        throw ReportError(QStringLiteral("PDF のページ数 (%1) が帳票のページ数 (%2) と一致しません。")
                              .arg(pdfPages)
                              .arg(d->pages));
    }
    d->pdfPath = pdf;
    return pdf;
}

int PdfPageCount(const QString& path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return -1;
    return doc.pageCount();
}

}  // namespace report
