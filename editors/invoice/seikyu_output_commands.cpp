#include "editors/invoice/seikyu_output_commands.h"

#include "data/modules/report_formats.h"
#include "editors/document/seikyu_document.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_header_commands.h"
#include "editors/invoice/seikyu_enabling.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QLineEdit>

#include <QAction>

#include <mutex>
#include <stdexcept>

namespace seikyu {

namespace {

TSeikyuOutputCommands::BookWriter &writer()
{
    static TSeikyuOutputCommands::BookWriter w = TSeikyuOutputCommands::ShippedBookWriter();
    return w;
}

// The workbook and PDF are offered only with a writer; the export always.
void addRules()
{
    static std::once_flag once;
    std::call_once(once, [] {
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
    : window::TOutputCommands(w, w.Lookup(), InvoiceOutputProfile()), win_(w)
{
    setObjectName(QStringLiteral("SeikyuOutputs"));
    addRules();
    const struct {
        const char *name;
        bool (TSeikyuOutputCommands::*run)();
    } commands[] = {
        {"A_EXCEL", &TSeikyuOutputCommands::A_EXCELExecute},
        {"A_EXCEL_TO_PDF", &TSeikyuOutputCommands::A_EXCEL_TO_PDFExecute},
        {"A_EXPORT", &TSeikyuOutputCommands::A_EXPORTExecute},
    };
    if (QAction *a = win_.Action(QStringLiteral("A_IMPORT")))
        connect(a, &QAction::triggered, this, [this] { win_.A_IMPORT(); });
    for (const auto &c : commands)
        if (QAction *a = win_.Action(QString::fromLatin1(c.name)))
            connect(a, &QAction::triggered, this, [this, run = c.run] { (this->*run)(); });
    // A save that failed offers the text export.
    win_.Document().OnExport = [this] { A_EXPORTExecute(); };
    for (const char *name : {"A_EXCEL", "A_EXCEL_TO_PDF"})
        if (QAction *a = win_.Action(QString::fromLatin1(name)))
            a->setEnabled(BookOutputsOn());
}

bool TSeikyuOutputCommands::HIDE_CHILD_EXIST_CHK() const { return window::HiddenLevelExists(win_.Document().VST()); }

bool TSeikyuOutputCommands::DocumentReady() const
{
    TSeikyuDocument &d = win_.Document();
    return d.IsOpen() && d.Header().Active() && d.Lines().Active();
}

bool TSeikyuOutputCommands::LockedFor(const char *flag)
{
    TSeikyuDocument &d = win_.Document();
    return d.LockSettingOn(flag) && d.LockCheck(true);
}

void TSeikyuOutputCommands::PostAll() { win_.Document().PostAll(); }

void TSeikyuOutputCommands::Recalc() { win_.Document().A_ALL_RECALC(); }

bool TSeikyuOutputCommands::Changed() const { return win_.Document().DATA_CHANGE_CHECK(); }

ds::ClientDataSet &TSeikyuOutputCommands::Header() const { return win_.Document().Header(); }

tree::NodeId TSeikyuOutputCommands::FocusedNode() const { return win_.Document().VST().FocusedNode; }

void TSeikyuOutputCommands::ShowNode(tree::NodeId node)
{
    TSeikyuDocument &d = win_.Document();
    if (!d.VST().IsValid(node))
        return;
    d.DataSetFilter(node);
    d.DataSetLocate(node);
    win_.showFocus();
}

void TSeikyuOutputCommands::WriteBook(TF_xls_m &job)
{
    // The commands are disabled without a writer; a run that gets here
    // anyway writes nothing.
    if (!writer())
        throw std::runtime_error("請求書のExcelファイルを作成できません。");
    ds::ControlsOff controls(win_.Document().Lines());
    writer()(job, win_.Document());
}

bool TSeikyuOutputCommands::WriteText(const QString &path, const QString &encoding)
{
    QString error;
    if (win_.Document().WriteDocumentText(path, encoding, &error))
        return true;
    if (!error.isEmpty())  // empty: the user chose to write nothing
        MessageBox::error(error, &win_);
    return false;
}

}  // namespace seikyu

// ---- The invoice window's text export ----

bool TF_seikyu_sub::A_EXPORT() { return OutputCommands && OutputCommands->A_EXPORTExecute(); }

bool TF_seikyu_sub::WriteRecoveryText(const QString &folder, QString *path)
{
    if (!OutputCommands)
        return false;
    *path = OutputCommands->WriteRecoveryCopy(folder);
    return !path->isEmpty();
}

bool TF_seikyu_sub::A_IMPORT()
{
    TSeikyuDocument &d = doc_;
    if (!d.IsOpen() || !d.Header().Active() || !d.Lines().Active() || d.LockCheck(true))
        return false;
    if (MessageBox::confirm(window::TOutputCommands::ImportQuestionText, MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return false;
    update();
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Open;
    r.title = QStringLiteral("ファイルを開く");
    r.filter = QStringLiteral("テキストファイル (*.txt)");
    r.folder = window::RememberedFolder(FormKey(), QStringLiteral("ImportPath"));
    const QString path = FilePrompt::ask(r, this);
    if (path.isEmpty())
        return false;
    window::RememberFolder(FormKey(), QStringLiteral("ImportPath"), path);
    bool ok = false;
    {
        WaitCursor wait;
        ok = d.CSV_IMPORT_SUB(path);
    }
    if (!ok)
        return false;
    ShowLinesChanged();
    // Caption, colours, the labour-cost edits, the seal and the enabling.
    if (HeaderCommands)
        HeaderCommands->Loaded();
    OBJECT_LOCK();
    if (IsCoverShown())
        if (QLineEdit *cust = CoverFocusField()) {
            cust->setFocus();
            cust->end(false);
        }
    A_ACTION_CONTROL();
    if (d.TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        update();
    }
    if (QAction *a = Action(QStringLiteral("A_NEBIKI_CALC_NUKI")))
        a->setEnabled(d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != u"税込");
    return true;
}
