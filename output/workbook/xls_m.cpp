/*
 * Produces Excel workbooks from the application's datasets and offers callers the steps around
 * that: checking the target, running the job, opening the result and turning it into a PDF.
 * xls_job::Run creates the job, sets OUT_FILE and CALL, and hands it to an action that calls one
 * of the A_ methods. Those go through RunAction, which opens the template chosen by CALL, fills
 * it, puts the caller's dataset back and closes the book. Documents are filled by their own book
 * classes, plain lists by runList from a table of columns. Errors travel as exceptions up to Run,
 * which shows them.
 */
#include "output/workbook/xls_m.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/report_formats.h"
#include "editors/document/document_core.h"
#include "editors/document/seikyu_document.h"
#include "output/workbook/budget_user_book.h"
#include "output/workbook/estimate_book.h"
#include "output/workbook/invoice_book.h"
#include "output/workbook/order_book.h"
#include "editors/purchasing/tyumon_document.h"
#include "editors/purchasing/yosan_model.h"
#include "platform/dataset/dataset.h"
#include "platform/office/office.h"
#include "platform/report/report.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <vector>

TF_xls_m *F_xls_m = nullptr;

namespace {

// A text of the current row, empty when the dataset is missing, closed or
// empty, or the field is null.
QString currentText(ds::ClientDataSet *set, const char *field)
{
    if (!set || !set->Active() || set->IsEmpty())
        return {};
    const ds::Field *f = set->FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Taking a pointer to member lets a missing DM_db_m turn into a null dataset; currentText and
// runList both test for that.
ds::ClientDataSet *mainSet(ds::ClientDataSet *TDM_db_m::*member)
{
    return DM_db_m ? DM_db_m->*member : nullptr;
}

}  // namespace

TF_xls_m::TF_xls_m() = default;
// The global is cleared only if it still points at this job, so destroying another job leaves it
// alone. It also covers an exception that leaves Run before its own reset.
TF_xls_m::~TF_xls_m()
{
    if (F_xls_m == this)
        F_xls_m = nullptr;
}

// Finds the template for CALL and opens it for OUT_FILE, so both must be set before. Throws
// XlsxError when no template is known or its file does not exist.
void TF_xls_m::A_PRE_SYORI()
{
    const QString folder = settings::PrintFolder();
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
    ds::ClientDataSet *estimate = mainSet(&TDM_db_m::CDS_MITSUMORI);
    // The path is a function rather than a string, so only the entry that matches CALL reads its
    // dataset or asks for a template path.
    struct Key {
        const char *call;
        std::function<QString()> file;
    };
    // The name is appended to the folder as it stands, so PrintFolder has to end with a separator.
    // The lambdas hold folder by reference and must not outlive this call.
    auto fixed = [&folder](const char *name) { return [&folder, name] { return folder + QString::fromLatin1(name); }; };
    const std::vector<Key> table = {
        {"見積書", [&] { return report_formats::TemplatePath(CALL, currentText(estimate, "TAX_PRINT"), format); }},
        {"請求書", [&] { return report_formats::TemplatePath(CALL, QString(), format); }},
        {"注文書", [&] { return report_formats::TemplatePath(CALL, QString(), format); }},
        {"顧客", fixed("custmor.xlsx")},
        {"社員", fixed("syain.xlsx")},
        {"発注先", fixed("hattyusaki.xlsx")},
        {"見積一覧", fixed("m_ichiran.xlsx")},
        {"部材リスト", fixed("buzai.xlsx")},
        {"実行予算書", fixed("yosan_x.xlsx")},
        {"実行予算書・オリジナル",
         [&] { return currentText(DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr, "XLS_PATH"); }},
        {"注文書リスト", fixed("tyumon.xlsx")},
        {"注文一覧", fixed("t_ichiran.xlsx")},
        {"発注先別内訳集計表", fixed("yosan_syukei_x.xlsx")},
        {"発注先別集計表", fixed("yosan_syukei_total.xlsx")},
        {"モバイル見積書",
         [&] {
             // Only the exact text 税込 selects the _komi template. Any other value, a null or no
             // current estimate selects _nuki.
             return folder + (currentText(estimate, "TANKA_KUBUN") == QStringLiteral("税込")
                                  ? QStringLiteral("m_mobile_h_fukurihi_komi.xlsx")
                                  : QStringLiteral("m_mobile_h_fukurihi_nuki.xlsx"));
         }},
        {"分類別集計表", fixed("syukei_name_syukei_x.xlsx")},
    };
    // A CALL that matches no entry leaves FORMAT_FILE as it was, so the test below throws only
    // when no path was set earlier. An entry may also yield an empty path, for example an empty
    // XLS_PATH, and ends there too.
    for (const Key &k : table)
        if (CALL == QString::fromUtf8(k.call)) {
            FORMAT_FILE = k.file();
            break;
        }
    if (FORMAT_FILE.isEmpty())
        throw xlsx::XlsxError(QStringLiteral("「%1」のテンプレートが決まっていません。").arg(CALL));
    if (!QFileInfo(FORMAT_FILE).isFile())
        throw xlsx::XlsxError(QStringLiteral("テンプレート %1 が見つかりません。").arg(FORMAT_FILE));
    Xls1.OpenBook(OUT_FILE, FORMAT_FILE);
}

void TF_xls_m::A_AFTER_SYORI()
{
    Xls1.CloseBook();
}

QString TF_xls_m::CalcCellName(int X, int Y)
{
    return xlsx::CellName(X, Y);
}

// Frame for every workbook: open, setUp, fill, restore, close. setUp and restore may be empty
// functions; fill is required. An exception in setUp or fill discards the book and reaches the
// caller unchanged.
void TF_xls_m::RunAction(const std::function<void()> &setUp, const std::function<void()> &fill,
                         const std::function<void()> &restore)
{
    // Outside the try blocks: if the template cannot be found, neither setUp nor restore has run
    // and the exception goes straight to the caller.
    A_PRE_SYORI();
    try {
        if (setUp)
            setUp();
    } catch (...) {
        // restore is not called after a failed setUp, so setUp should change the caller's state as
        // late as possible or hold it in objects that undo it themselves.
        Xls1.Discard();
        throw;
    }
    try {
        fill();
    } catch (...) {
        // the caller's state first, then the half-filled book goes
        try {
            // An exception from restore is swallowed here so that the throw below still passes on
            // the one from fill, which tells the user the real cause.
            if (restore)
                restore();
        } catch (...) {
        }
        Xls1.Discard();
        throw;
    }
    // Runs before the book is closed, so the caller's dataset is already back in place if closing
    // throws.
    if (restore)
        restore();
    A_AFTER_SYORI();
}

// ---- Documents in the user's templates ----

namespace {

// A document of a line tree (estimate, invoice) written into the template
// of its report format (the current row of CDS_T_FORMAT) by its book; the
// lines' filter and current row (by `subIdField`) as before afterwards.
template <class Book, class Document>
void runTreeBook(TF_xls_m &job, Document &doc, const char *subIdField)
{
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
    ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
    // The format is not searched for here: the caller must already have made the wanted row
    // current. Passing this test also proves DM_db_lookup is not null, which the setUp lambda
    // relies on.
    if (!format || !kaisya || !format->Active() || format->IsEmpty())
        throw xlsx::XlsxError(QStringLiteral("帳票書式が選ばれていません。"));
    ds::ClientDataSet &lines = doc.Lines();
    // book and controls live outside the lambdas because setUp creates what fill and restore use
    // later.
    std::unique_ptr<Book> book;
    std::optional<ds::ControlsOff> controls;
    // Filter and row are read before RunAction, so they hold the caller's state and not what
    // Prepare or Fill leave behind.
    const QString filter = lines.Filter();
    const bool filtered = lines.Filtered();
    const QString current = currentText(&lines, subIdField);
    job.RunAction(
        [&] {
            book = std::make_unique<Book>(job, doc, *format, *kaisya, DM_db_lookup->CDS_T_XLS_COL);
            book->Prepare();
            controls.emplace(lines);
        },
        [&] { book->Fill(); },
        [&] {
            // The filter goes back before Locate, since a row hidden by the filling's filter could
            // not be found. The controls are released last, when filter and row are both in place.
            lines.SetFilter(filter);
            lines.SetFiltered(filtered);
            if (!current.isEmpty())
                lines.Locate(QString::fromLatin1(subIdField), current);
            controls.reset();
        });
}

}  // namespace

void TF_xls_m::A_MITSUMORI(TMitsumoriDocument &doc)
{
    runTreeBook<tplbook::EstimateBook>(*this, doc, "M_SUB_ID");
}

void TF_xls_m::A_SEIKYU(TSeikyuDocument &doc)
{
    runTreeBook<tplbook::InvoiceBook>(*this, doc, "S_SUB_ID");
}

// Unlike the tree documents, the order names its own format: U_FORMAT_ID for an acknowledgement,
// H_FORMAT_ID otherwise. Locate must come before RunAction, because A_PRE_SYORI hands the same
// dataset to TemplatePath. It moves the current row of CDS_T_FORMAT, which is not moved back.
void TF_xls_m::A_TYUMON(TTyumonDocument &doc, bool acknowledgement)
{
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
    ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
    const QString formatId = currentText(&doc.Header(), acknowledgement ? "U_FORMAT_ID" : "H_FORMAT_ID");
    if (!format || !kaisya || !format->Active() || formatId.isEmpty() ||
        !format->Locate(QStringLiteral("FORMAT_ID"), formatId))
        throw xlsx::XlsxError(QStringLiteral("帳票書式が選ばれていません。"));
    ds::ClientDataSet &lines = doc.Lines();
    std::unique_ptr<tplbook::OrderBook> book;
    std::optional<ds::ControlsOff> controls;
    // Only the current line is remembered; the filter of the lines is neither saved nor set again
    // here.
    const QString current = currentText(&lines, "T_SUB_ID");
    RunAction(
        [&] {
            book = std::make_unique<tplbook::OrderBook>(*this, doc, *format, *kaisya, DM_db_lookup->CDS_T_XLS_COL);
            book->Prepare();
            // the lines' sheet would be the template's own
            if (Xls1.SheetNo2(tplbook::kListSheet) >= 0)
                throw xlsx::XlsxError(tplbook::OrderBook::ListSheetTakenText);
            controls.emplace(lines);
        },
        [&] { book->Fill(); },
        [&] {
            if (!current.isEmpty())
                lines.Locate(QStringLiteral("T_SUB_ID"), current);
            controls.reset();
        });
}

void TF_xls_m::A_YOSAN3(TYosanModel &model, const QString &summaryDate)
{
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
    if (!DM_db_m || !format || !kaisya || !format->Active() || format->IsEmpty())
        throw xlsx::XlsxError(QStringLiteral("帳票書式が選ばれていません。"));
    // A_PRE_SYORI chooses by CALL, so the default has to be set before RunAction. Its entry takes
    // XLS_PATH from the current row of CDS_T_YOSAN_PRINT, the same row checked above. A CALL set
    // by the caller is kept.
    if (CALL.isEmpty())
        CALL = QStringLiteral("実行予算書・オリジナル");
    // Only a null string means "use the model's date"; an empty but non-null one is passed on as
    // an empty date.
    const QString date =
        summaryDate.isNull() ? model.SummaryDate().toString(QStringLiteral("yyyy/MM/dd")) : summaryDate;
    std::unique_ptr<tplbook::BudgetBook> book;
    // No lines dataset is moved by this method itself, so restore is left empty and RunAction
    // skips it.
    RunAction(
        [&] {
            book = std::make_unique<tplbook::BudgetBook>(*this, *DM_db_m, model, *format, *kaisya,
                                                         DM_db_lookup->CDS_T_XLS_COL, date);
            book->Prepare();
        },
        [&] { book->Fill(); }, {});
}

// ---- Lists on the fixed templates ----

namespace {

// Tells writeCell how to treat a column. Each list row starts as a copy of the template row, so a
// kind that writes nothing on null shows whatever the template has in that cell.
enum class Kind {
    Text,     // the text; null writes an empty text
    Number,   // a number; null leaves the template row's cell
    Amount,   // a number; null writes 0
    Date,     // a date as a day number; null leaves the template row's cell
    OneLine,  // a text with its CR LF pairs removed
    Keep,     // nothing written: the template row's cell stays
    Content,  // the order's content, when the rows carry one
};

// field may be null only together with Kind::Keep, the one kind for which runList does not look it
// up.
struct Column {
    const char *field;
    Kind kind;
};

// The position in columns is the cell's position in the row, so the order must match the template.
// key names the field by which the current record is found again.
struct ListSpec {
    ds::ClientDataSet *set;
    const char *key;
    std::vector<Column> columns;
};

double dayNumber(const fb::Timestamp &ts) { return xls_job::DayNumber(ts); }

// f can be null for Keep and for Content, as runList refuses other missing fields. Content then
// leaves the cell alone, whereas a field that exists but is null writes an empty text.
void writeCell(xlsx::XlsCell cell, const ds::Field *f, Kind kind)
{
    switch (kind) {
    case Kind::Keep:
        return;
    case Kind::Text:
        cell.PutStr(f && !f->IsNull() ? f->AsString() : QString());
        return;
    case Kind::OneLine: {
        QString t = f && !f->IsNull() ? f->AsString() : QString();
        // Nothing replaces the pair, so "A\r\nB" becomes "AB"; a lone line feed stays.
        t.remove(QStringLiteral("\r\n"));
        cell.PutStr(t);
        return;
    }
    case Kind::Content:
        if (f)
            cell.PutStr(f->IsNull() ? QString() : f->AsString());
        return;
    case Kind::Number:
        if (f && !f->IsNull())
            cell.PutDouble(f->AsMoney().toDouble());
        return;
    case Kind::Amount:
        cell.PutDouble(f && !f->IsNull() ? f->AsMoney().toDouble() : 0.0);
        return;
    case Kind::Date:
        if (f && !f->IsNull())
            cell.PutDouble(dayNumber(f->AsTimestamp()));
        return;
    }
}

constexpr int kThin = 1;
constexpr qint64 kAutomatic = 0x80000000;

}  // namespace

namespace {

// Writes one row per record below the template row, then deletes that row. With three records, row
// 1 is copied to rows 2, 3 and 4; removing row 1 moves them up to 1, 2 and 3.
void runList(TF_xls_m &job, const ListSpec &spec)
{
    ds::ClientDataSet *d = spec.set;
    std::optional<ds::ControlsOff> controls;
    std::optional<WaitCursor> wait;
    QString key;
    const QString keyField = QString::fromLatin1(spec.key);
    job.RunAction(
        [&] {
            job.DSC = 0;
            job.DSR = 1;
            // Tested within setUp, when the template is already open; RunAction discards the book
            // on the throw.
            if (!d || !d->Active())
                throw xlsx::XlsxError(QStringLiteral("一覧のデータが開かれていません。"));
            // Must be read before the loop moves the dataset. It is empty when there are no
            // records, and restore then skips Locate.
            key = currentText(d, spec.key);
            controls.emplace(*d);
            wait.emplace();
        },
        [&] {
            const int n = int(spec.columns.size());
            std::vector<const ds::Field *> fields;
            // Fields are looked up once and the pointers used for all records. A Keep column gets
            // a null entry so that the indexes still agree with spec.columns.
            for (const Column &c : spec.columns)
                fields.push_back(c.kind == Kind::Keep ? nullptr : d->FindField(QString::fromLatin1(c.field)));
            // A missing field stops the job before any row is copied. Keep and Content are exempt
            // because writeCell accepts null for them.
            for (size_t i = 0; i < fields.size(); ++i)
                if (!fields[i] && spec.columns[i].kind != Kind::Keep && spec.columns[i].kind != Kind::Content)
                    throw xlsx::XlsxError(QStringLiteral("項目 %1 がありません。").arg(QLatin1String(spec.columns[i].field)));
            // Y is the distance from the template row. It starts at 1 so that the template row
            // itself is never overwritten while it is still being copied.
            job.Y = 1;
            d->First();
            while (!d->Eof()) {
                // The copy has to come before the cells are written, or it would overwrite them;
                // it also supplies the contents of cells that writeCell leaves alone.
                job.Xls1.RowCopy(job.DSR, job.DSR + job.Y);
                job.X = 0;
                for (size_t i = 0; i < fields.size(); ++i) {
                    writeCell(job.Xls1.Pos(job.DSC + job.X, job.DSR + job.Y), fields[i], spec.columns[i].kind);
                    ++job.X;
                }
                d->Next();
                ++job.Y;
            }
            // The loop leaves Y one past the last record: after three records it is 4 and becomes
            // 3, so DSR + Y is row 4. Without records it becomes 0 and the line below falls on the
            // template row, which is deleted next.
            --job.Y;
            job.Xls1.Pos(job.DSC, job.DSR + job.Y, job.DSC + n - 1).Attr().PutLineBottom(kThin, kAutomatic);
            job.Xls1.RowDelete(job.DSR, 1);
        },
        [&] {
            // The record is searched for while the controls are still off; they are released only
            // after the dataset is back on it.
            if (d && !key.isEmpty())
                d->Locate(keyField, key);
            controls.reset();
            wait.reset();
        });
}

}  // namespace

// As with the other lists, CALL is not set here: the caller must have set the one whose template
// has these columns in this order. Quantities and prices that are null keep the template's cell.
void TF_xls_m::A_BUZAI()
{
    runList(*this, {DM_db_list ? DM_db_list->CDS_BUZAI_LIST : nullptr,
                    "BUZAI_ID",
                    {{"BUZAI_CD", Kind::Text},
                     {"KOMOKU_NAME", Kind::Text},
                     {"SHIYO", Kind::Text},
                     {"M_SU", Kind::Number},
                     {"Y_SU", Kind::Number},
                     {"TANI", Kind::Text},
                     {"M_TANKA", Kind::Number},
                     {"Y_TANKA", Kind::Number},
                     {"TEKIYO", Kind::Text}}});
}

void TF_xls_m::A_CUSTMOR()
{
    runList(*this, {mainSet(&TDM_db_m::CDS_Q_CUSTMOR),
                    "CUST_ID",
                    {{"CUST_CD", Kind::Text},
                     {"CUST_NAME", Kind::Text},
                     {"TEL", Kind::Text},
                     {"FAX", Kind::Text},
                     {"ADDRESS", Kind::Text},
                     {"CUST_BIKOU", Kind::Text}}});
}

void TF_xls_m::A_HATTYUSAKI()
{
    runList(*this, {mainSet(&TDM_db_m::CDS_Q_HATTYUSAKI),
                    "HATTYUSAKI_ID",
                    {{"HATTYUSAKI_CD", Kind::Text},
                     {"HATTYUSAKI_NAME", Kind::Text},
                     {"SYOZOKU_NAME", Kind::Text},
                     {"TEL", Kind::Text},
                     {"FAX", Kind::Text},
                     {"ADDRESS", Kind::Text},
                     {"HATTYUSAKI_BIKOU", Kind::Text}}});
}

void TF_xls_m::A_SYAIN()
{
    runList(*this, {mainSet(&TDM_db_m::CDS_Q_SYAIN),
                    "SYAIN_ID",
                    {{"SYAIN_CD", Kind::Text},
                     {"SYAIN_NAME", Kind::Text},
                     {"TAISYOKU", Kind::Text},
                     {"TEL", Kind::Text},
                     {"FAX", Kind::Text},
                     {"ADDRESS", Kind::Text},
                     {"SYAIN_BIKOU", Kind::Text}}});
}

// Rows without a TYUMON_NAIYO field are accepted: that cell keeps the template's content and the
// later columns do not shift. A null total is written as 0.
void TF_xls_m::A_TYUMON_LIST()
{
    runList(*this, {DM_db_list ? DM_db_list->CDS_TYUMON_LIST : nullptr,
                    "T_ID",
                    {{"T_NO", Kind::Text},
                     {"HAKKO_DATE", Kind::Date},
                     {"HATTYUSAKI_NAME", Kind::Text},
                     {"TYUMON_NAIYO", Kind::Content},
                     {"T_KEI_KOMI", Kind::Amount},
                     {"T_BIKOU", Kind::Text}}});
}

void TF_xls_m::A_T_ICHIRAN()
{
    runList(*this, {mainSet(&TDM_db_m::CDS_Q_TYUMON),
                    "T_ID",
                    {{"T_NO", Kind::Text},
                     {"HAKKO_DATE", Kind::Date},
                     {"HATTYUSAKI_NAME", Kind::Text},
                     {"KOJI_NAME", Kind::Text},
                     {"TYUMON_NAIYO", Kind::Content},
                     {"SYAIN_NAME", Kind::Text},
                     {"T_KEI_KOMI", Kind::Amount},
                     {"T_BIKOU", Kind::Text}}});
}

// The Keep entry holds the place of the eighth cell, X = 7, which stays as in the template, so
// M_BIKOU lands in the ninth. Its line breaks are removed to keep the remark on one line.
void TF_xls_m::A_M_ICHIRAN()
{
    runList(*this, {mainSet(&TDM_db_m::CDS_Q_MITSUMORI),
                    "M_ID",
                    {{"JYOKYO_FLG", Kind::Text},
                     {"M_NO", Kind::Text},
                     {"M_DATE", Kind::Date},
                     {"CUST_NAME", Kind::Text},
                     {"M_SAKI", Kind::Text},
                     {"KOJI_NAME", Kind::Text},
                     {"SYAIN_NAME", Kind::Text},
                     {nullptr, Kind::Keep},
                     {"M_BIKOU", Kind::OneLine}}});
}

// ---- Dialogs ----

namespace {

// Only fills in the request; showing the dialog is up to the caller. An empty folder is replaced
// by the one from GetMyDocFolderPath.
FilePrompt::Request saveRequest(const QString &title, const QString &filter, const QString &suffix,
                                const QString &folder, const QString &fileName)
{
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Save;
    req.title = title;
    req.filter = filter;
    req.folder = folder.isEmpty() ? MainHelpers::GetMyDocFolderPath() : folder;
    req.fileName = fileName;
    req.defaultSuffix = suffix;
    return req;
}

}  // namespace

FilePrompt::Request TF_xls_m::SaveDialog1(const QString &folder, const QString &fileName)
{
    return saveRequest(QStringLiteral("Excelファイルの作成"), QStringLiteral("Excel ブック (*.xlsx)"),
                       QStringLiteral("xlsx"), folder, fileName);
}

FilePrompt::Request TF_xls_m::SD_PDF(const QString &folder, const QString &fileName)
{
    return saveRequest(QStringLiteral("PDFファイルの作成"), QStringLiteral("PDF文書 (*.pdf)"), QStringLiteral("pdf"),
                       folder, fileName);
}

// ---- The callers' side ----

namespace xls_job {

// Whole days plus the fraction of a day. Time counts ten-thousandths of a second, 86400 × 10000 =
// 864000000 a day, so date 15019 with time 432000000 gives 1.5. Dates before day 0 come out
// negative.
double DayNumber(const fb::Timestamp &ts)
{
    constexpr int kDay0 = 15018;  // 1899-12-30 in the engine's day count (from 1858-11-17)
    return double(ts.date - kDay0) + double(ts.time) / 864000000.0;
}

// Shows the reason itself when it returns false, so callers need not report again. A path that
// does not exist yet passes the first test and depends on its folder alone.
bool CheckOutFile(const QString &path, QWidget *owner)
{
    const QFileInfo fi(path);
    // A folder with this name is refused as well, with the same message as a workbook that is in
    // use.
    if (fi.exists() && (!fi.isFile() || MainHelpers::XLS_OPENED_CHK(path))) {
        MessageBox::error(path + QStringLiteral("は使用されているので作成できません。"), owner);
        return false;
    }
    const QFileInfo dir(fi.absolutePath());
    if (!dir.isDir() || !dir.isWritable()) {
        MessageBox::error(dir.absoluteFilePath() + QStringLiteral("にはファイルを作成できないので作成できません。"),
                          owner);
        return false;
    }
    return true;
}

// Returns true only if the action ended without an exception. Otherwise the user has already been
// told, either by CheckOutFile or by the message at the end.
bool Run(QWidget *owner, const QString &call, const QString &outFile, const std::function<void(TF_xls_m &)> &action,
         const std::function<void(TF_xls_m &)> &prepare)
{
    if (!CheckOutFile(outFile, owner))
        return false;
    // Declared outside the block so that the message appears after the job is destroyed and the
    // wait cursor has ended.
    QString failure;
    {
        WaitCursor wait;
        auto job = std::make_unique<TF_xls_m>();
        F_xls_m = job.get();
        job->OUT_FILE.clear();
        try {
            job->OUT_FILE = outFile;
            job->CALL = call;
            // Runs after OUT_FILE and CALL are set, so prepare may still change them, and inside
            // the try, so its errors are reported like those of the action.
            if (prepare)
                prepare(*job);
            action(*job);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            // An empty failure means success further down, so an exception without text needs a
            // message of its own.
            if (failure.isEmpty())
                failure = QStringLiteral("Excelファイルを作成できませんでした。");
        }
        job.reset();
        F_xls_m = nullptr;
    }
    if (!failure.isEmpty()) {
        MessageBox::error(failure, owner);
        return false;
    }
    return true;
}

// Returns true when the opener gives no reason for failure; otherwise shows a warning and returns
// false. The workbook itself stays where it was made.
bool OpenBook(const QString &book, QWidget *owner, const QString &made)
{
    QString said;
    const QString why = office::OpenWithDesktopHandler(book, 4000, &said);
    if (why.isEmpty())
        return true;
    // What the desktop's opener said is in English and often many lines:
    // kept behind the box's details.
    MessageBox::Request r;
    r.icon = MessageBox::Icon::Warning;
    r.text = NotOpenedText(made, book);
    // The reason comes first, followed by the opener's own output after a blank line if there was
    // any.
    r.detail = said.isEmpty() ? why : why + QStringLiteral("\n\n") + said;
    MessageBox::show(r, owner);
    return false;
}

// made becomes the subject of the sentence, so it should be a noun such as the document's name.
QString NotOpenedText(const QString &made, const QString &path)
{
    return made + QStringLiteral("は「") + QDir::toNativeSeparators(path) +
           QStringLiteral("」に作成しましたが、このファイルを開くことのできるプログラムが見つかりませんでした。");
}

// book is deleted after success, after cancelling and after a ReportError, so pass a workbook that
// is not needed afterwards. Cancelling returns false without a message.
bool MakePdf(const QString &book, const QString &pdfPath, QWidget *owner, const office::PdfOptions &options)
{
    bool ok = false;
    try {
        report::ConvertToPdfWithProgress(book, pdfPath, options);
        // Reached only when the conversion returned normally; both handlers leave ok false.
        ok = true;
    } catch (const report::Cancelled &) {
        // stopped by the user: nothing more to say
    } catch (const report::ReportError &e) {
        MessageBox::error(QStringLiteral("PDFファイルの作成ができません。\r\n\r\n") + e.message(), owner);
    }
    QFile::remove(book);
    return ok;
}

}  // namespace xls_job
