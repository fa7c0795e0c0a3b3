/*
 * Connects the order editor's print, workbook, PDF and text file actions to the shared output
 * commands. Install makes two command sets for one window, one for the order form and one for the
 * acknowledgement, each with its own static profile of formats, folders and fields. The profiles
 * do not hold the writers but look them up through outputs() at the moment of use. Writers should
 * be set with SetOrderOutputs before Install, which enables the actions by those present.
 */
#include "editors/purchasing/tyumon_output_commands.h"

#include "app/print/preview_vb.h"
#include "data/modules/report_formats.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/tyumon_actions.h"
#include "editors/purchasing/tyumon_document.h"
#include "editors/window/command_table.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <optional>

namespace tyumon {

namespace {

// A function-local static exists from the first call, so writers can be set at start-up whatever
// the order in which other static objects are built.
OrderOutputs &outputs()
{
    static OrderOutputs o;
    return o;
}

// The cast is unchecked, so the profiles may be used with order documents alone.
TTyumonDocument &order(doc::TOpenDocument &d) { return static_cast<TTyumonDocument &>(d); }

// Names for which the window has no action are skipped.
void setEnabled(TF_tyumon_sub &w, std::initializer_list<const char *> names, bool on)
{
    for (const char *name : names)
        if (QAction *a = w.Action(QString::fromLatin1(name)))
            a->setEnabled(on);
}

}  // namespace

// Reaches editors already open too, because their profiles look the writers up at each use; the
// enabled state of their actions changes only with a new call of Enable.
void SetOrderOutputs(OrderOutputs o) { outputs() = std::move(o); }

const OrderOutputs &Outputs() { return outputs(); }

const window::OutputProfile &OrderOutputProfile(OrderDocument which)
{
    // `form` picks the format fields and also the last argument given to the writers, which is its
    // opposite: false for the order form, true for the acknowledgement.
    auto make = [](bool form) {
        window::OutputProfile p;
        p.call = form ? report_formats::kOrder : report_formats::kAcknowledgement;
        // Both documents are the order's to the print and workbook jobs;
        // only the format (and so the template) differs.
        p.jobCall = report_formats::kOrder;
        p.formatKind = p.call;
        p.xlsFolder = QStringLiteral("XlsPath");
        p.pdfFolder = QStringLiteral("PDFPath");
        p.workName = QStringLiteral("tyumon");
        p.dateField = "HAKKO_DATE";
        p.numberField = "T_NO";
        p.exportPrefix = QStringLiteral("注文No");
        p.formatIdField = form ? "H_FORMAT_ID" : "U_FORMAT_ID";
        p.formatNameField = form ? "H_FORMAT_NAME" : "U_FORMAT_NAME";
        p.templateByTaxPrint = false;
        p.nameBySetting = false;
        // The print and the text export recompute before their checks, the
        // workbook and the PDF after them.
        p.printRecalc = window::RecalcAt::BeforeChecks;
        p.fileRecalc = window::RecalcAt::AfterChecks;
        p.printOn = [] { return static_cast<bool>(outputs().print); };
        p.bookOn = [] { return static_cast<bool>(outputs().book); };
        if (form) {
            p.print = [](TF_ap_m &job, doc::TOpenDocument &d) { outputs().print(job, order(d), false); };
            p.writeBook = [](TF_xls_m &job, doc::TOpenDocument &d) { outputs().book(job, order(d), false); };
        } else {
            p.print = [](TF_ap_m &job, doc::TOpenDocument &d) { outputs().print(job, order(d), true); };
            p.writeBook = [](TF_xls_m &job, doc::TOpenDocument &d) { outputs().book(job, order(d), true); };
        }
        p.recalc = [](doc::TOpenDocument &d) {
            // A locked order keeps the amounts it was locked with (and its
            // recalculation would only say that it is locked).
            if (!d.LockCheck(false))
                order(d).A_KINGAKU_RECALC();
        };
        p.readText = &window::ReadTextOf<TTyumonDocument>;
        return p;
    };
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const window::OutputProfile form = make(true);
    static const window::OutputProfile acknowledgement = make(false);
    return which == OrderDocument::Form ? form : acknowledgement;
}

TTyumonOutputCommands::TTyumonOutputCommands(TF_tyumon_sub &w, OrderDocument which)
    : window::TOutputCommands(w, w.Lookup(), w.Document(), OrderOutputProfile(which)), win_(w)
{
    setObjectName(which == OrderDocument::Form ? QStringLiteral("TyumonFormOutputs")
                                               : QStringLiteral("TyumonUkeOutputs"));
}

// No value from ImportText ends the command with the window untouched. With a value the window is
// told of the replacement even if that value is false, and the value is returned.
bool TTyumonOutputCommands::A_IMPORTExecute()
{
    const std::optional<bool> read = ImportText();
    if (!read)
        return false;
    win_.ShowReplaced();
    return *read;
}

// The PDF actions hang on the workbook writer, as there is no PDF writer of its own: with a print
// writer alone, printing works while Excel and PDF stay disabled. The text file needs neither.
void TTyumonOutputCommands::Enable(TF_tyumon_sub &w)
{
    const bool print = static_cast<bool>(outputs().print);
    const bool book = static_cast<bool>(outputs().book);
    setEnabled(w, {"A_PRINT", "A_P_TYUMONSYO", "A_P_UKESYO"}, print);
    setEnabled(w, {"A_EXCEL", "A_EXCEL_TYUMONSYO", "A_EXCEL_UKESYO", "A_EXCEL_TO_PDF", "A_PDF_TYUMONSYO",
                   "A_PDF_UKESYO"},
               book);
    setEnabled(w, {"A_EXPORT", "A_IMPORT"}, true);
}

void TTyumonOutputCommands::Install(TF_tyumon_sub &w)
{
    auto *form = new TTyumonOutputCommands(w, OrderDocument::Form);
    auto *uke = new TTyumonOutputCommands(w, OrderDocument::Acknowledgement);
    w.OutputCommands = form;
    w.UkeOutputCommands = uke;
    // With the command set as receiver, the connection ends when the set is destroyed, so its
    // captured pointer is not used afterwards. The window is captured by reference in the
    // drop-downs below and has to outlive the set.
    auto on = [&w](const char *name, QObject *receiver, std::function<void()> run) {
        if (QAction *a = w.Action(QString::fromLatin1(name)))
            QObject::connect(a, &QAction::triggered, receiver, [run = std::move(run)] { run(); });
    };
    on("A_P_TYUMONSYO", form, [form] { form->A_PRINTExecute(); });
    on("A_P_UKESYO", uke, [uke] { uke->A_PRINTExecute(); });
    on("A_EXCEL_TYUMONSYO", form, [form] { form->A_EXCELExecute(); });
    on("A_EXCEL_UKESYO", uke, [uke] { uke->A_EXCELExecute(); });
    on("A_PDF_TYUMONSYO", form, [form] { form->A_EXCEL_TO_PDFExecute(); });
    on("A_PDF_UKESYO", uke, [uke] { uke->A_EXCEL_TO_PDFExecute(); });
    // The text file holds the order and not one of its two documents, so a single set serves it.
    on("A_EXPORT", form, [form] { form->A_EXPORTExecute(); });
    on("A_IMPORT", form, [form] { form->A_IMPORTExecute(); });

    // The drop-downs: under their tool bar button, only while the editor is
    // the active window and no menu is open (opening "印刷" or
    // "Excelファイル" of "ファイル" runs the action too). A preview still
    // open is brought forward instead of the print's drop-down.
    struct DropDown {
        const char *action;
        const char *menu;
        const char *button;
        // Marks the drop-down that gives way to an open preview.
        bool print;
    };
    static const DropDown drops[] = {{"A_PRINT", "PM_PRINT", "TB_PRINT", true},
                                     {"A_EXCEL", "PM_EXCEL", "TB_EXCEL", false},
                                     {"A_EXCEL_TO_PDF", "PM_PDF", "TB_PDF", false}};
    for (const DropDown &drop : drops)
        on(drop.action, form, [&w, drop] {
            if (drop.print && F_preview_vb) {
                F_preview_vb->raise();
                F_preview_vb->activateWindow();
                return;
            }
            if (!w.isActiveWindow() || QApplication::activePopupWidget())
                return;
            if (QMenu *m = w.COMMANDS->Popups.value(QString::fromLatin1(drop.menu)))
                window::DropDownUnder(*m, w.findChild<QWidget *>(QString::fromLatin1(drop.button)));
        });

    // A save that failed offers the text export.
    w.Document().OnExport = [form] { form->A_EXPORTExecute(); };
    Enable(w);
}

}  // namespace tyumon
