#pragma once
// The workbook job: one per Excel output, never shown. It chooses the
// template of the workbook kind named by CALL, opens a new book on a copy of
// it and writes the finished book to OUT_FILE. Every workbook action follows
// one skeleton (RunAction): set-up outside any protection, the book filled,
// the caller's state restored however the filling ended, and the book
// written only when it is complete.

#include "platform/office/office.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"

#include <QString>

#include <functional>

class QWidget;
class TMitsumoriDocument;
class TSeikyuDocument;
class TTyumonDocument;
class TYosanModel;
namespace fb {
struct Timestamp;
}
namespace mobile {
struct ShownColumns;
}
namespace tplprint {
struct SupplierSummary;
struct CategoryTable;
}

class TF_xls_m {
public:
    TF_xls_m();
    ~TF_xls_m();
    TF_xls_m(const TF_xls_m &) = delete;
    TF_xls_m &operator=(const TF_xls_m &) = delete;

    // Set by the caller.
    QString CALL;
    QString OUT_FILE;
    bool HATTYUSAKI_OUT_FLG = false;
    // Set by A_PRE_SYORI: the template chosen for CALL.
    QString FORMAT_FILE;
    // Working registers of the running action: the first detail column and
    // row of the current sheet, the offsets of the cell being written, the
    // first rows of the subtotal and total sums.
    int DSC = 0;
    int DSR = 0;
    int X = 0;
    int Y = 0;
    int SYOKEI_S_ROW = 0;
    int GOKEI_S_ROW = 0;

    // The one book of the job.
    xlsx::TXlsx Xls1;

    // The template by CALL (the first key of the table that matches; none
    // keeps FORMAT_FILE) and the new book on a copy of it. Throws
    // xlsx::XlsxError when the template cannot be opened.
    void A_PRE_SYORI();
    // Writes the book to OUT_FILE.
    void A_AFTER_SYORI();

    // The A1 name of the cell at 0-based column X and row Y.
    static QString CalcCellName(int X, int Y);

    // The workbook skeleton: A_PRE_SYORI; `setUp` (still outside the
    // protection: a failure there writes nothing); `fill`; then `restore`,
    // run however `fill` ended, followed on success by A_AFTER_SYORI. When
    // `fill` fails the book is dropped, so that no half-filled workbook
    // takes the place of the file at OUT_FILE, and the failure goes on to
    // the caller.
    void RunAction(const std::function<void()> &setUp, const std::function<void()> &fill,
                   const std::function<void()> &restore);

    // The open estimate written into the template of its report format
    // (the current row of CDS_T_FORMAT): the template with the tax when
    // TAX_PRINT is "消費税出力", else the other one. The lines' filter and
    // current row are as before afterwards. Throws (nothing written) when
    // the template cannot be opened, lacks "表紙" or "内訳" or the detail
    // variables, with the text the user is shown.
    void A_MITSUMORI(TMitsumoriDocument &doc);

    // The open invoice written into the template XLS_PATH1 of its report
    // format (the current row of CDS_T_FORMAT), as A_MITSUMORI does: the
    // lines' filter and current row as before afterwards; throws (nothing
    // written) with the text the user is shown when the template cannot be
    // opened, lacks "表紙" or "内訳" or the detail variables. The invoice
    // editor's workbook commands run it.
    void A_SEIKYU(TSeikyuDocument &doc);

    // The open order written into the template XLS_PATH1 of its report
    // format: the format row H_FORMAT_ID of the order, or U_FORMAT_ID for
    // the acknowledgement, located in CDS_T_FORMAT (which stays on it). The
    // lines' current row as before afterwards; throws (nothing written) with
    // the text the user is shown when the order has no such format, the
    // template cannot be opened, lacks "表紙" or "内訳" or the detail
    // variables, or already holds a sheet "内訳一覧". The order editor's
    // workbook commands run it.
    void A_TYUMON(TTyumonDocument &doc, bool acknowledgement = false);

    // The default execution-budget workbook of the loaded budget on the
    // fixed template (CALL "実行予算書", print/yosan_x.xlsx; output/workbook/
    // yosan_book.h): per heading (A_YOSAN) or the tree as displayed
    // (A_YOSAN2). `summaryDate` is the summary date as the budget view shows
    // it (null: the model's date). Throws (nothing written) when the
    // template cannot be opened or filled.
    void A_YOSAN(TYosanModel &model, const QString &summaryDate = QString());
    void A_YOSAN2(TYosanModel &model, const QString &summaryDate = QString());

    // The supplier summary window's view on its fixed templates (output/
    // workbook/supplier_book.h): the breakdown (CALL "発注先別内訳集計表",
    // print/yosan_syukei_x.xlsx) or the totals per supplier ("発注先別集計表",
    // print/yosan_syukei_total.xlsx), the totals dataset on its row again
    // afterwards. Throws (nothing written) when the template cannot be
    // opened or filled.
    void A_YOSAN_SYUKEI(const tplprint::SupplierSummary &summary);
    void A_YOSAN_SYUKEI_TOTAL(const tplprint::SupplierSummary &summary);
    // The category summary workbook as its window shows it (CALL
    // "分類別集計表", print/syukei_name_syukei_x.xlsx; output/workbook/
    // category_book.h): by heading (A_SYUKEI_NAME_SYUKEI, one sheet a
    // heading when DF_KAI_PAGE_FLG is "○") or from the top
    // (A_SYUKEI_NAME_SYUKEI2). Throws (nothing written) when the template
    // cannot be opened or filled.
    void A_SYUKEI_NAME_SYUKEI(const tplprint::CategoryTable &table);
    void A_SYUKEI_NAME_SYUKEI2(const tplprint::CategoryTable &table);
    // The execution budget of the loaded budget view written into the
    // user's template XLS_PATH of the budget format row (the current row of
    // CDS_T_YOSAN_PRINT, CALL "実行予算書・オリジナル"; output/workbook/
    // budget_user_book.h). `summaryDate` as the view shows it (null: the
    // model's date). Throws (nothing written) with the text the user is
    // shown when no format row is chosen, the template cannot be opened,
    // lacks "表紙" or "内訳" or the detail variables.
    void A_YOSAN3(TYosanModel &model, const QString &summaryDate = QString());

    // The lists on the fixed templates, one row per record of their
    // dataset in its current order; the dataset stands on its record again
    // afterwards.
    void A_BUZAI();
    void A_CUSTMOR();
    void A_HATTYUSAKI();
    void A_SYAIN();
    void A_TYUMON_LIST();
    void A_T_ICHIRAN();
    void A_M_ICHIRAN();

    // The mobile estimate workbook of the open estimate (CALL "モバイル見積書"),
    // its columns hidden as the editor hides them (output/workbook/mobile_book.h).
    void A_MOBILE_MITSUMORI2(TMitsumoriDocument &doc, const mobile::ShownColumns &shown);

    // The callers' save dialogs: "Excelファイルの作成" (*.xlsx) and
    // "PDFファイルの作成" (*.pdf), starting in the documents folder unless
    // `folder` names another.
    static FilePrompt::Request SaveDialog1(const QString &folder = QString(), const QString &fileName = QString());
    static FilePrompt::Request SD_PDF(const QString &folder = QString(), const QString &fileName = QString());
};

// The job of the running output, null between outputs.
extern TF_xls_m *F_xls_m;

namespace xls_job {

// The day number a workbook stores for a timestamp: days since 1899-12-30,
// the time of day as the fraction.
double DayNumber(const fb::Timestamp &ts);

// Whether a workbook may be written at `path`: when the file is open in
// another program the caller is told "<path>は使用されているので作成できません。",
// when its folder takes no files that it cannot be written there; false
// then, and nothing is touched.
bool CheckOutFile(const QString &path, QWidget *owner = nullptr);

// One Excel output of a window: checks OUT_FILE, creates the job (F_xls_m),
// sets OUT_FILE and CALL, lets `prepare` set the rest, runs `action` under
// the wait cursor and frees the job, also when the action fails; a failure
// is shown in one error box with its reason. True when the book was written.
bool Run(QWidget *owner, const QString &call, const QString &outFile,
         const std::function<void(TF_xls_m &)> &action, const std::function<void(TF_xls_m &)> &prepare = {});

// After a written book: opens it with the desktop's program (`made` names
// the file in the message when nothing opens it), or makes the PDF
// `pdfPath` of it (the book then being a work file, removed; `options`
// choose the office program and its time limit). A failed conversion is
// shown in an error box ("PDFファイルの作成ができません。" and the reason);
// false then, and no PDF is left at `pdfPath` by a failed conversion.
bool OpenBook(const QString &book, QWidget *owner = nullptr, const QString &made = QStringLiteral("Excelファイル"));
// Every written file that nothing on the desktop can open is told the same
// way: a warning saying what was made and where (the opener's own words
// behind the box's details); a file that opens is told nothing more.
QString NotOpenedText(const QString &made, const QString &path);
bool MakePdf(const QString &book, const QString &pdfPath, QWidget *owner = nullptr,
             const office::PdfOptions &options = {});

}  // namespace xls_job
