#include "shell/start/windows.h"

#include "app/dialogs/kaisya_dialog.h"
#include "app/import/import_window.h"
#include "app/dialogs/kankyo_dialog.h"
#include "app/dialogs/lock_dialog.h"
#include "app/dialogs/password_dialogs.h"
#include "shell/main/f_main.h"
#include "app/maintenance/backup_dialog.h"
#include "app/maintenance/restore_dialog.h"
#include "app/maintenance/zip_update_dialog.h"
#include "shell/start/list_outputs.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "lists/commands/estimate_commands.h"
#include "lists/commands/seikyu_commands.h"
#include "lists/commands/koji_commands.h"
#include "lists/commands/tyumon_commands.h"
#include "lists/conditions/column_dialog.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/folders/folder_tree.h"
#include "lists/picks/document_pick_lists.h"
#include "lists/window/list_window.h"
#include "masters/master_pick_lists.h"
#include "masters/b_kubun_commands.h"
#include "masters/master_window.h"
#include "masters/buzai.h"
#include "masters/customers.h"
#include "masters/format_sub.h"
#include "masters/format_window.h"
#include "masters/hattyusaki.h"
#include "masters/syain.h"
#include "masters/zip_search.h"
#include "editors/estimate/header_dialogs.h"
#include "editors/estimate/mitsumori_output_commands.h"
#include "editors/project/f_koji_sub.h"
#include "editors/payment/open_nyukin.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/f_seikyu_gokei_insert.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/tyumon_output_commands.h"
#include "editors/purchasing/yosan_outputs.h"
#include "editors/purchasing/yosan_syukei.h"
#include "editors/purchasing/syukei_name_print.h"
#include "editors/purchasing/syukei_name_syukei.h"
#include "output/print/category_print.h"
#include "output/workbook/category_book.h"
#include "output/print/document_prints.h"
#include "output/workbook/xls_m.h"
#include "output/workbook/yosan_book.h"
#include "output/print/supplier_print.h"
#include "output/workbook/supplier_book.h"
#include "editors/window/output_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QToolBar>

namespace start {

namespace {

// What the supplier summary window shows, as its outputs read it.
tplprint::SupplierSummary supplierSummaryOf(TF_yosan_syukei &w)
{
    tplprint::SupplierSummary s;
    s.tree = &w.Model().VST();
    s.header = &w.Model().Budget().Header();
    s.totals = &w.Model().Totals();
    s.supplierText = w.CB_HATTYUSAKI ? w.CB_HATTYUSAKI->currentText() : QString();
    s.summaryDate = w.L_SYUKEI_DATE ? w.L_SYUKEI_DATE->text() : QString();
    QAction *shown = w.Action(QStringLiteral("A_M_VISIBLE"));
    s.estimateShown = !shown || shown->isChecked();
    return s;
}

// The supplier summary's Excel command: the save dialog in the remembered
// folder, the book of the view shown, then the book opened.
void supplierSummaryBook(TF_yosan_syukei &w, const QString &call)
{
    const QString key = QStringLiteral("\\") + TF_yosan_syukei::FormName;
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (w.ToolBar1)
        w.ToolBar1->setFocus();
    auto refocus = [&] {
        if (focus)
            focus->setFocus();
    };
    const ds::Field *no = w.Model().Budget().Header().FindField(QStringLiteral("M_NO"));
    const QString name = call + QStringLiteral("No") + (no && !no->IsNull() ? no->AsString() : QString()) +
                         QStringLiteral(".xlsx");
    const QString path = window::AskOutputFile(w, key, QStringLiteral("XlsPath"), &TF_xls_m::SaveDialog1, name);
    if (path.isEmpty()) {
        refocus();
        return;
    }
    const bool written = window::WriteOutputFile(key, QStringLiteral("XlsPath"), path, path, [&] {
        return supplierbook::WriteSupplierBook(&w, call, supplierSummaryOf(w), path);
    });
    refocus();
    if (written) {
        if (supplierbook::OpenBook)
            supplierbook::OpenBook(path, &w);
        else
            xls_job::OpenBook(path, &w);
    }
}

}  // namespace

// The supplier summary's print and workbook of the view it shows.
void RegisterSupplierSummaryOutputs()
{
    TF_yosan_syukei::PrintHook = [](TF_yosan_syukei &w, const QString &call) {
        tplprint::PrintSupplierSummary(&w, PreviewFactory(&MakePreviewWindow), call, supplierSummaryOf(w));
    };
    TF_yosan_syukei::ExcelHook = &supplierSummaryBook;
}

// The order editor's print and workbook of the order form and the
// acknowledgement; the budget view's print and its workbook on the fixed
// template or in the user's template; the supplier and category summaries'
// prints and workbooks.
void RegisterDocumentOutputs()
{
    tyumon::SetOrderOutputs(
        {[](TF_ap_m &job, TTyumonDocument &doc, bool) { tplprint::A_TYUMON(job, doc); },
         [](TF_xls_m &job, TTyumonDocument &doc, bool acknowledgement) { job.A_TYUMON(doc, acknowledgement); }});
    BudgetOutputs &budget = BudgetOutputHooks();
    budget.print = [](QWidget *owner, TYosanModel &model, BudgetFormat) {
        return tplprint::PrintBudget(owner, PreviewFactory(&MakePreviewWindow), model,
                           model.SummaryDate().toString(u"yyyy/MM/dd"));
    };
    budget.book = [](QWidget *owner, TYosanModel &model, BudgetFormat format, const QString &outFile) {
        const QString date = model.SummaryDate().toString(u"yyyy/MM/dd");
        if (format == BudgetFormat::Template)
            return xls_job::Run(owner, QStringLiteral("実行予算書・オリジナル"), outFile,
                                [&](TF_xls_m &job) { job.A_YOSAN3(model, date); });
        return yosanbook::WriteDefaultBudgetBook(owner, model, date, outFile);
    };
    RegisterSupplierSummaryOutputs();

    // The category summary's print and workbook, as its window shows it.
    TF_syukei_name_syukei::OutputHooks.print = [](TF_syukei_name_syukei &w, bool fromTop) {
        tplprint::PrintCategorySummary(&w, PreviewFactory(&MakePreviewWindow), SyukeiNameTable(w), fromTop);
    };
    TF_syukei_name_syukei::OutputHooks.book = [](TF_syukei_name_syukei &w, bool fromTop) {
        SyukeiNameExcel(w, [&w, fromTop](QWidget *owner, const QString &outFile) {
            return catbook::WriteCategoryBook(owner, SyukeiNameTable(w), fromTop, outFile);
        });
    };
}

namespace {

// The estimate list with its conditions dialog, folder tree, document
// commands and column dialog; the document pick lists with their folder trees.
void RegisterListParts()
{
    lists::ListWindowParts parts = lists::TListWindow::Parts(QStringLiteral("TF_mitsumori"));
    parts.conditions = [](lists::TListWindow &w) -> std::unique_ptr<lists::IListConditions> {
        return std::make_unique<lists::conditions::TF_mitsumori_sql>(&w);
    };
    parts.folderPane = [](lists::TListWindow &w) -> std::unique_ptr<lists::IFolderPane> {
        return std::make_unique<lists::TFolderTree>(lists::MitsumoriFolders(), u'\\' + w.Descriptor().regName, &w);
    };
    parts.commands = &lists::AddEstimateListCommands;
    parts.columnDialog = [](lists::TListWindow &w, bool taxIncluded) {
        lists::conditions::TF_mitsumori_column dialog(w.RxDBGrid1, &w);
        (taxIncluded ? dialog.RB_KOMI : dialog.RB_NUKI)->setChecked(true);
        dialog.exec();
        return dialog.OK_FLG;
    };
    lists::TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), std::move(parts));

    lists::RegisterDocumentPickLists([](lists::TDocPickList &l) -> std::unique_ptr<lists::IFolderPane> {
        const QString &table = l.Spec().table;
        const lists::FolderKind &kind = table == QLatin1String("T_SEIKYU") ? lists::SeikyuFolders()
                                        : table == QLatin1String("T_KOJI") ? lists::KojiFolders()
                                                                           : lists::MitsumoriFolders();
        return std::make_unique<lists::TFolderTree>(kind, lists::PickRegistryKey(l.Spec().formName), &l);
    });
}

}  // namespace

void RegisterZipSearch()
{
    TF_mitsumori_address::ZipSearch = [](QWidget *owner) -> std::optional<QString> {
        if (const std::optional<masters::ZipChoice> chosen = masters::RunZipSearch(owner))
            return chosen->ZIPCODE;
        return std::nullopt;
    };
}

void RegisterWindows()
{
    // The editors' pick lists.
    static masters::TMasterPickLists pickLists;
    PickLists = &pickLists;
    // A missing template opens the editor of the format's kind.
    mitsumori::TMitsumoriOutputCommands::EditFormat = &masters::EditFormatById;
    // The document editors' address dialogs search the postal codes.
    RegisterZipSearch();
    // The estimate list and the invoice list open the invoice editor.
    seikyu::RegisterEditor();
    // The combined-invoice dialog of the estimate list and the project
    // editor, and the invoice editor's build of a combined invoice.
    seikyu::RegisterCombinedInvoice();
    // The order editor, for every opener of an order.
    tyumon::RegisterEditor();
    // The execution budget view, opened from the estimate list.
    yosan::RegisterBudgetView();
    // The budget view's supplier summary.
    yosan::RegisterSupplierSummary();
    // The order's and the budget's printed and written forms.
    RegisterDocumentOutputs();
    // The list prints, list workbooks and address labels of the lists.
    list_outputs::Register();

    // Settings.
    TMainFrame::RegisterDialog(QStringLiteral("TF_kankyo"), [](TMainFrame &m) { return TF_kankyo::Run(m); });
    TMainFrame::RegisterDialog(QStringLiteral("TF_kaisya"), [](TMainFrame &m) { return TF_kaisya::Run(m); });
    TMainFrame::RegisterDialog(QStringLiteral("TF_password"), [](TMainFrame &m) { return TF_password::Run(m); });
    TMainFrame::RegisterDialog(QStringLiteral("TF_lock_password"),
                            [](TMainFrame &m) { return TF_lock_password::Run(m); });
    TMainFrame::RegisterDialog(QStringLiteral("TF_lock_sub"), [](TMainFrame &m) { return TF_lock_sub::Run(m); });

    // Maintenance.
    TMainFrame::RegisterDialog(QStringLiteral("TF_backup"), [](TMainFrame &owner) {
        TF_backup dlg(&owner);
        dlg.exec();
        return true;
    });
    TMainFrame::RegisterDialog(QStringLiteral("TF_restore"), [](TMainFrame &owner) {
        TF_restore dlg(&owner);
        dlg.exec();
        return true;
    });
    TMainFrame::RegisterDialog(QStringLiteral("A_AUTO_BACKUP"), [](TMainFrame &owner) {
        RunAutoBackup(&owner);
        return true;
    });
    // Masters.
    masters::RegisterCustomerWindow();
    masters::RegisterSupplierWindow();
    masters::RegisterEmployeeWindow();
    masters::RegisterMaterialWindow();
    masters::RegisterFormatWindow();
    // Their CSV import: the master windows (customers, suppliers,
    // employees, materials) and the material-category commands.
    masters::TMasterWindow::RegisterImport([](QWidget *owner, const masters::ImportRequest &r) {
        csvimport::Request request;
        request.CALL = r.CALL;
        request.INS_B_KUBUN_ID = r.INS_B_KUBUN_ID;
        request.INS_K_FOLDER_ID = r.INS_K_FOLDER_ID;
        return csvimport::RunImport(owner, request);
    });
    masters::BKubunCommands::RegisterImport([](QWidget *owner, const masters::BKubunImport &r) {
        csvimport::Request request;
        request.CALL = r.CALL;
        request.INS_P_B_LINK_ID = r.INS_P_B_LINK_ID;
        request.INS_NODE_LEVEL = r.INS_NODE_LEVEL;
        request.INS_B_KUBUN_ID = r.INS_B_KUBUN_ID;
        return csvimport::RunImport(owner, request);
    });
    // Document lists.
    lists::RegisterEstimateListWindow();
    RegisterListParts();
    // The invoice and payment lists, with the payment entry they open (the
    // invoice editor registered above).
    lists::RegisterSeikyuListWindows();
    lists::InvoiceOpeners().payment = [](QWidget *owner, const lists::PaymentEditRequest &r) {
        payment::NyukinOpenRequest req;
        req.OPEN_NYUKIN_ID = r.OPEN_NYUKIN_ID;
        req.isNew = r.OPEN_NYUKIN_ID.isEmpty();
        req.INS_COPY_MODE = r.INS_COPY_MODE;
        req.INS_COPY_NYUKIN_ID = r.INS_COPY_NYUKIN_ID;
        lists::PaymentEditResult result;
        result.COMMIT_FLG = payment::OpenNyukin(owner, req, &result.NYUKIN_ID);
        return result;
    };
    // The project editor, opened by the lists' project commands.
    project::RegisterProjectEditor();
    // The project list, with the CSV import of projects it opens.
    lists::RegisterKojiListWindow();
    lists::TKojiListCommands::Import = [](QWidget *owner, const QString &folderId) {
        csvimport::Request r;
        r.CALL = QStringLiteral("工事");
        r.INS_K_FOLDER_ID = folderId;
        return csvimport::RunImport(owner, r);
    };
    // The order list: the order editor and the list outputs it opens are
    // the ones registered above.
    lists::RegisterTyumonListWindow();

    TMainFrame::RegisterWindow(QStringLiteral("TF_zip_update"),
                            [](TMainFrame &owner) -> QWidget * { return new TF_zip_update(&owner); });
}

}  // namespace start
