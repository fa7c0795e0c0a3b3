/*
 * Turns a window's request, named by a text, into a print job, a workbook or address labels.
 * Prints and labels go through RunPrintJob with a preview factory; workbooks share one path that
 * asks for a file, checks it, writes it and opens it, remembering the folder per window. A request
 * text that matches no entry returns false before any dialog or job starts. Tests can replace the
 * preview and the opening of the book through one shared set of hooks.
 */
#include "shell/start/list_outputs.h"

#include "app/dialogs/label_dialog.h"
#include "lists/commands/estimate_commands.h"
#include "masters/buzai_list.h"
#include "masters/master_window.h"
#include "output/workbook/xls_m.h"
#include "platform/os/registry.h"

#include <QFileInfo>
#include <QRadioButton>
#include <QStandardPaths>

namespace list_outputs {

namespace {

const QString kXlsPath = QStringLiteral("XlsPath");

// The hook is looked up at each call, so a test may set or clear it between two jobs.
PreviewFactory previewFactory()
{
    return TestHooks().preview ? TestHooks().preview : PreviewFactory(&MakePreviewWindow);
}

bool openBook(const QString &book, QWidget *owner)
{
    return TestHooks().openBook ? TestHooks().openBook(book, owner) : xls_job::OpenBook(book, owner);
}

QString rememberedFolder(const QString &key)
{
    QString folder;
    os::Registry reg;
    if (!key.isEmpty() && reg.OpenKey(key, false))
        folder = reg.ReadStr(kXlsPath, QString());
    // Covers an empty key, a key that does not open and a missing or empty value alike.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

void rememberFolder(const QString &key, const QString &file)
{
    os::Registry reg;
    if (key.isEmpty() || !reg.OpenKey(key, true))
        return;
    // Only the folder is kept, with a closing slash: "/home/u/a.xlsx" is stored as "/home/u/".
    reg.WriteString(kXlsPath, QFileInfo(file).absolutePath() + QLatin1Char('/'));
    reg.CloseKey();
    reg.Flush();
}

// Asks for the file, writes the book with `action` and opens it.
bool writeBook(QWidget *owner, const QString &registryKey, const QString &call, const QString &proposed,
               const std::function<void(TF_xls_m &)> &action)
{
    const QString path = FilePrompt::ask(TF_xls_m::SaveDialog1(rememberedFolder(registryKey), proposed), owner);
    if (path.isEmpty() || !xls_job::CheckOutFile(path, owner))
        return false;
    // Remembered before the book is written, so the next prompt starts in the chosen folder even
    // if the job fails.
    rememberFolder(registryKey, path);
    if (!xls_job::Run(owner, call, path, action))
        return false;
    // The result of opening is ignored: the book is already written, and that is what true
    // reports.
    openBook(path, owner);
    return true;
}

// A window named "F_x" gives "\F_x". Without an owner or a name the key is empty, and the folder
// is then neither read nor stored.
QString keyOf(const QWidget *owner)
{
    return owner && !owner->objectName().isEmpty() ? u'\\' + owner->objectName() : QString();
}

}  // namespace

Hooks &TestHooks()
{
    static Hooks hooks;
    return hooks;
}

bool PrintList(QWidget *owner, const QString &call)
{
    static const std::pair<const char *, void (TF_ap_m::*)()> actions[] = {
        {"社員一覧表", &TF_ap_m::A_SYAIN},
        {"顧客一覧表", &TF_ap_m::A_CUSTMOR},
        {"発注先一覧表", &TF_ap_m::A_HATTYUSAKI},
        {"見積一覧表", &TF_ap_m::A_MITSUMORI_ICHIRAN},
        {"注文一覧表", &TF_ap_m::A_TYUMON_ICHIRAN},
    };
    for (const auto &[name, action] : actions)
        if (call == QString::fromUtf8(name))
            return RunPrintJob(owner, previewFactory(), call, [action](TF_ap_m &form) { (form.*action)(); });
    return false;
}

bool WriteListBook(QWidget *owner, const QString &call)
{
    static const std::pair<const char *, void (TF_xls_m::*)()> actions[] = {
        {"社員", &TF_xls_m::A_SYAIN},
        {"顧客", &TF_xls_m::A_CUSTMOR},
        {"発注先", &TF_xls_m::A_HATTYUSAKI},
        {"見積一覧", &TF_xls_m::A_M_ICHIRAN},
        {"注文一覧", &TF_xls_m::A_T_ICHIRAN},
    };
    for (const auto &[name, action] : actions)
        if (call == QString::fromUtf8(name)) {
            // The proposed name ends in "一覧表" either way: "見積一覧" only gains "表", while "社員"
            // becomes "社員一覧表".
            const QString title = call.endsWith(QStringLiteral("一覧")) ? call + QStringLiteral("表")
                                                                        : call + QStringLiteral("一覧表");
            return writeBook(owner, keyOf(owner), call, title + QStringLiteral(".xlsx"),
                             [action](TF_xls_m &job) { (job.*action)(); });
        }
    return false;
}

bool PrintLabels(QWidget *owner, const masters::LabelRequest &request)
{
    const bool customer = request.call == QStringLiteral("顧客一覧");
    if (!customer && request.call != QStringLiteral("発注先一覧"))
        return false;
    TF_label dialog(owner);
    F_label = &dialog;
    // Two or more selected entries only preset the choice; the user may still change it in the
    // dialog.
    if (request.selection.size() > 1)
        dialog.RB_ALL->setChecked(true);
    dialog.exec();
    if (!dialog.PRINT_OK)
        return false;
    // Read after the dialog closes, to get the user's final choice. The job below captures this
    // and the request by reference, so it has to finish before this function returns.
    const bool all = dialog.RB_ALL->isChecked();
    // the dialog stays alive (its label row open) until the labels are done
    return RunPrintJob(owner, previewFactory(), request.call, [&](TF_ap_m &form) {
        if (customer)
            form.A_CUST_LABEL(all, request.selection);
        else
            form.A_HATTYUSAKI_LABEL(all, request.selection);
    });
}

// The key is fixed rather than taken from the window's object name, so the remembered folder does
// not depend on that name.
bool WriteMaterialsBook(masters::TF_buzai_list &list)
{
    return writeBook(&list, QStringLiteral("\\F_buzai_list"), QStringLiteral("部材リスト"),
                     QStringLiteral("部材リスト.xlsx"), [](TF_xls_m &job) { job.A_BUZAI(); });
}

// Master windows and the estimate list get the same print and book functions; the call text alone
// tells their lists apart.
void Register()
{
    masters::TMasterWindow::RegisterListPrint(&PrintList);
    masters::TMasterWindow::RegisterListBook(&WriteListBook);
    masters::TMasterWindow::RegisterLabels(&PrintLabels);
    lists::EstimateOpeners().listPrint = &PrintList;
    lists::EstimateOpeners().listBook = &WriteListBook;
    masters::TF_buzai_list::RegisterBook(&WriteMaterialsBook);
}

}  // namespace list_outputs
