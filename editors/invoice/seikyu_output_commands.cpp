/*
 * Ties the invoice window to the shared sequence for workbook, PDF and text output. One
 * process-wide book writer both fills the workbook and, by being set or empty, decides whether the
 * workbook and PDF commands are offered; the profile reaches it through writer(). The window's own
 * methods at the end pass export and recovery to OutputCommands, and after an import bring the
 * window up to date with the document.
 */
#include "editors/invoice/seikyu_output_commands.h"

#include "data/modules/report_formats.h"
#include "editors/document/seikyu_document.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_header_commands.h"
#include "editors/invoice/seikyu_enabling.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QLineEdit>

#include <mutex>

namespace seikyu {

namespace {

// The function-local static is built on first use, so it does not depend on the order in which
// other statics start. An empty function stored here turns the book outputs off.
TSeikyuOutputCommands::BookWriter &writer()
{
    static TSeikyuOutputCommands::BookWriter w = TSeikyuOutputCommands::ShippedBookWriter();
    return w;
}

// The workbook and PDF are offered only with a writer; the export always.
void addRules()
{
    static std::once_flag once;
    // Each new TSeikyuOutputCommands runs addRules; call_once keeps the two rules from being added
    // again.
    std::call_once(once, [] {
        // Asks for the writer at each evaluation, so a later SetBookWriter changes the answer
        // without new rules.
        const window::ActionState books = [](const window::ActionContext &) {
            return std::optional<bool>(TSeikyuOutputCommands::BookOutputsOn());
        };
        AddRules({{QStringLiteral("A_EXCEL"), books, books, {}},
                  {QStringLiteral("A_EXCEL_TO_PDF"), books, books, {}}});
    });
}

}  // namespace

const window::OutputProfile &InvoiceOutputProfile()
{
    static const window::OutputProfile profile = [] {
        window::OutputProfile p;
        p.call = report_formats::kInvoice;
        p.formatKind = report_formats::kInvoice;
        p.xlsFolder = QStringLiteral("Seikyu_XlsPath");
        p.pdfFolder = QStringLiteral("Seikyu_PDFPath");
        p.workName = QStringLiteral("seikyu");
        p.dateField = "S_DATE";
        p.numberField = "S_NO";
        p.exportPrefix = QStringLiteral("請求No");
        p.taxOnlyWhenPrinted = false;
        // Calls writer() when a book is written instead of keeping a copy, so SetBookWriter still
        // takes effect after this static profile is built. The cast requires a TSeikyuDocument,
        // which is what the constructor below hands to the base.
        p.writeBook = [](TF_xls_m &job, doc::TOpenDocument &d) { writer()(job, static_cast<TSeikyuDocument &>(d)); };
        p.bookOn = &TSeikyuOutputCommands::BookOutputsOn;
        window::SetLineTreeHooks<TSeikyuDocument>(p);
        return p;
    }();
    return profile;
}

void TSeikyuOutputCommands::SetBookWriter(BookWriter w) { writer() = std::move(w); }

TSeikyuOutputCommands::BookWriter TSeikyuOutputCommands::ShippedBookWriter()
{
    return [](TF_xls_m &job, TSeikyuDocument &doc) { job.A_SEIKYU(doc); };
}

const TSeikyuOutputCommands::BookWriter &TSeikyuOutputCommands::InvoiceBookWriter() { return writer(); }

bool TSeikyuOutputCommands::BookOutputsOn() { return static_cast<bool>(writer()); }

TSeikyuOutputCommands::TSeikyuOutputCommands(TF_seikyu_sub &w)
    : window::TOutputCommands(w, w.Lookup(), w.Document(), InvoiceOutputProfile())
{
    setObjectName(QStringLiteral("SeikyuOutputs"));
    addRules();
    if (QAction *a = w.Action(QStringLiteral("A_IMPORT")))
        connect(a, &QAction::triggered, this, [&w] { w.A_IMPORT(); });
    Connect(w.Action(QStringLiteral("A_EXCEL")), &TOutputCommands::A_EXCELExecute);
    Connect(w.Action(QStringLiteral("A_EXCEL_TO_PDF")), &TOutputCommands::A_EXCEL_TO_PDFExecute);
    Connect(w.Action(QStringLiteral("A_EXPORT")), &TOutputCommands::A_EXPORTExecute);
    // A save that failed offers the text export.
    w.Document().OnExport = [this] { A_EXPORTExecute(); };
    for (const char *name : {"A_EXCEL", "A_EXCEL_TO_PDF"})
        if (QAction *a = w.Action(QString::fromLatin1(name)))
            a->setEnabled(BookOutputsOn());
}

}  // namespace seikyu

// ---- The invoice window's text export ----

bool TF_seikyu_sub::A_EXPORT() { return OutputCommands && OutputCommands->A_EXPORTExecute(); }

// Without OutputCommands the path is left as it was; otherwise it is overwritten, and an empty one
// counts as failure.
bool TF_seikyu_sub::WriteRecoveryText(const QString &folder, QString *path)
{
    if (!OutputCommands)
        return false;
    *path = OutputCommands->WriteRecoveryCopy(folder);
    return !path->isEmpty();
}

bool TF_seikyu_sub::A_IMPORT()
{
    // No value and false both end the import here, before the window is refreshed.
    if (!OutputCommands || !OutputCommands->ImportText().value_or(false))
        return false;
    TSeikyuDocument &d = doc_;
    ShowLinesChanged();
    // Caption, colours, the labour-cost edits, the seal and the enabling.
    if (HeaderCommands)
        HeaderCommands->Loaded();
    OBJECT_LOCK();
    if (IsCoverShown())
        if (QLineEdit *cust = CoverFocusField()) {
            // The cursor goes to the end with nothing selected, so typing adds to the text instead
            // of replacing it.
            cust->setFocus();
            cust->end(false);
        }
    A_ACTION_CONTROL();
    if (d.TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        update();
    }
    // Any TANKA_KUBUN other than 税込 enables the command, an empty one included.
    if (QAction *a = Action(QStringLiteral("A_NEBIKI_CALC_NUKI")))
        a->setEnabled(d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != u"税込");
    return true;
}
