/*
 * Connects the actions of the budget view to the work behind them: orders are opened, deleted or
 * listed, the estimate is edited, and the budget is printed or written as a workbook or PDF.
 * Wire() attaches the handlers and sets the starting state; AfterLoad() and FocusChanged() then
 * keep the order actions in step with the focused line. Handlers that change orders or the
 * estimate reload the view only when a change is reported. Excel and PDF output share one path:
 * lock check, choice of format, file name, then writing through the book hook.
 */
#include "editors/purchasing/yosan_commands.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/document_core.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/tyumon_list.h"
#include "editors/purchasing/yosan_info.h"
#include "editors/purchasing/yosan_outputs.h"
#include "editors/purchasing/yosan_print_dialog.h"
#include "editors/window/output_commands.h"
#include "lists/commands/openers.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/office/office.h"
#include "platform/prompt/message_box.h"
#include "platform/ui/file_prompt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>

// One shared set of writers, created on first use and returned by reference so that it can be
// filled from elsewhere. Wire() reads it once to enable the output actions, so writers set after
// that don't enable them.
BudgetOutputs &BudgetOutputHooks()
{
    static BudgetOutputs hooks;
    return hooks;
}

namespace yosan {

const QString TYosanCommands::DeleteQuestion = QStringLiteral("選択している注文書を削除してよろしいですか？");
const QString TYosanCommands::DeleteFailText = QStringLiteral("削除に失敗しました。");
const QString TYosanCommands::EstimateOpenText = QStringLiteral("すでに見積書編集画面が開かれています。");
const QString TYosanCommands::PdfWorkName = QStringLiteral("tarnwicks");

// Dialogs opened through here can be answered by the ExecDialog hook in place of a real modal
// loop.
int Exec(QDialog &dlg) { return ExecDialog ? ExecDialog(dlg) : dlg.exec(); }

namespace {

using tree::NoNode;

// Gives an empty text when the header is closed, has no record or lacks the field, so callers need
// no checks of their own.
QString headerText(TF_yosan_sub &v, const char *f)
{
    ds::ClientDataSet &h = v.Model().Header();
    const ds::Field *field = h.Active() && !h.IsEmpty() ? h.FindField(QString::fromLatin1(f)) : nullptr;
    return field ? field->AsString() : QString();
}

// Null when no line has the focus. The pointer leads into the tree's own data, so values needed
// after a reload or a nested dialog should be copied first.
const TJikkoTreeData *focused(TF_yosan_sub &v)
{
    const tree::NodeId n = v.Focused();
    return n == NoNode ? nullptr : &v.VST().Data(n);
}

// The wait cursor for a scope.
struct Busy {
    // Override cursors stack, so the destructor's restore matches this set on every way out of the
    // scope, exceptions included.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

// The OpenFile hook replaces the real opening when it is set; `made` is used only by the real one.
bool openFile(const QString &path, QWidget *owner, const QString &made)
{
    if (TYosanCommands::OpenFile)
        return TYosanCommands::OpenFile(path, owner);
    return xls_job::OpenBook(path, owner, made);
}

QString viewKey() { return QStringLiteral("\\") + TF_yosan_sub::FormName; }

}  // namespace

// Being a child of the view, this object is deleted with it, so v_ stays valid for as long as the
// handlers can be called.
TYosanCommands::TYosanCommands(TF_yosan_sub &view) : QObject(&view), v_(view) {}

void TYosanCommands::Wire()
{
    // Connects one action and enables it. The action isn't tested for null, so each name listed
    // below must exist in the view.
    auto on = [this](const char *name, void (TYosanCommands::*fn)()) {
        QAction *a = v_.Action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { (this->*fn)(); });
        a->setEnabled(true);
    };
    on("A_INSERT", &TYosanCommands::A_INSERTExecute);
    on("A_LOAD", &TYosanCommands::A_LOADExecute);
    on("A_DELETE", &TYosanCommands::A_DELETEExecute);
    on("A_TYUMON_LIST", &TYosanCommands::A_TYUMON_LISTExecute);
    on("A_MITSUMORI_SUB", &TYosanCommands::A_MITSUMORI_SUBExecute);
    on("A_PRINT", &TYosanCommands::A_PRINTExecute);
    on("A_EXCEL", &TYosanCommands::A_EXCELExecute);
    on("A_EXCEL_TO_PDF", &TYosanCommands::A_EXCEL_TO_PDFExecute);
    on("A_INFO", &TYosanCommands::A_INFOExecute);
    // The outputs stand ready only with their writers.
    const BudgetOutputs &hooks = BudgetOutputHooks();
    // Must follow the calls of on(), which enable every action they connect; here those without a
    // writer are switched off again. PDF depends on the book writer, as it is made from a
    // workbook.
    v_.Action(QStringLiteral("A_PRINT"))->setEnabled(bool(hooks.print));
    v_.Action(QStringLiteral("A_EXCEL"))->setEnabled(bool(hooks.book));
    v_.Action(QStringLiteral("A_EXCEL_TO_PDF"))->setEnabled(bool(hooks.book));
    // Until the first load, no line to work on.
    v_.Action(QStringLiteral("A_LOAD"))->setEnabled(false);
    v_.Action(QStringLiteral("A_DELETE"))->setEnabled(false);
}

// Sets the actions by whether there are lines at all, then lets FocusChanged() narrow that down.
// With lines but no focused one, opening and deleting stay enabled, and their handlers test the
// focus again.
void TYosanCommands::AfterLoad()
{
    const bool lines = v_.Model().Lines().Active() && !v_.Model().Lines().IsEmpty();
    v_.Action(QStringLiteral("A_INSERT"))->setEnabled(true);
    v_.Action(QStringLiteral("A_LOAD"))->setEnabled(lines);
    v_.Action(QStringLiteral("A_DELETE"))->setEnabled(lines);
    FocusChanged();
}

// Only a line that carries an order id can be opened or deleted as an order. Without a focused
// line the state is left as it was.
void TYosanCommands::FocusChanged()
{
    const TJikkoTreeData *d = focused(v_);
    if (!d)
        return;
    const bool order = !d->R_T_ID.isEmpty();
    v_.Action(QStringLiteral("A_LOAD"))->setEnabled(order);
    v_.Action(QStringLiteral("A_DELETE"))->setEnabled(order);
}

// The lock is checked only if the given flag is switched on; with the flag off, or without the
// lookup module, the command counts as not locked.
bool TYosanCommands::lockedFor(const char *flag)
{
    return DM_db_lookup && DM_db_lookup->LockFlagOn(flag) && v_.LockCheck(true);
}

// ---- Orders ----

void TYosanCommands::A_INSERTExecute()
{
    TDM_db_m *m = DM_db_m;
    if (!m || !m->DB_CONNECT_CHK())
        return;
    const auto &open = lists::EstimateOpeners().order;
    if (!open)
        return;
    // May be null: the new order then starts without a supplier, while the estimate's number, name
    // and place still come from the header.
    const TJikkoTreeData *d = focused(v_);
    lists::OrderOpenRequest r;
    r.isNew = true;
    r.M_ID = headerText(v_, "M_ID");
    r.M_NO = headerText(v_, "M_NO");
    r.INS_KOJI_NAME = headerText(v_, "KOJI_NAME");
    r.INS_KOJI_BASYO = headerText(v_, "KOJI_BASYO");
    r.INS_HATTYUSAKI_ID = d ? d->R_HATTYUSAKI_ID : QString();
    r.INS_TANKA_KUBUN = headerText(v_, "TANKA_KUBUN");
    std::optional<lists::OrderOpenResult> done;
    {
        // The inner scope ends the wait cursor before the view is repainted and reloaded.
        Busy busy;
        done = open(&v_, r);  // a failed reservation has been told
    }
    v_.update();
    // An empty result means that no order was opened; one closed without a commit changes nothing
    // either, so neither reloads the view.
    if (done && done->COMMIT_FLG)
        v_.A_DATA_OPEN();
}

void TYosanCommands::A_LOADExecute()
{
    TDM_db_m *m = DM_db_m;
    if (!m || !m->DB_CONNECT_CHK())
        return;
    const TJikkoTreeData *d = focused(v_);
    const auto &open = lists::EstimateOpeners().order;
    // Tests the order id again, since the action can be enabled while no line is focused.
    if (!d || d->R_T_ID.isEmpty() || !open)
        return;
    lists::OrderOpenRequest r;
    r.OPEN_T_ID = d->R_T_ID;
    // Lets the order open at the very line that is focused here.
    r.LOCATE_T_SUB_ID = d->R_T_SUB_ID;
    std::optional<lists::OrderOpenResult> done;
    {
        Busy busy;
        done = open(&v_, r);
    }
    v_.update();
    if (done && done->COMMIT_FLG)
        v_.A_DATA_OPEN();
}

void TYosanCommands::A_DELETEExecute()
{
    TDM_db_m *m = DM_db_m;
    if (!m || !m->DB_CONNECT_CHK())
        return;
    const TJikkoTreeData *d = focused(v_);
    if (!v_.Model().Header().Active() || !d || d->R_T_ID.isEmpty())
        return;
    // Copied, since the id is needed again after the permission check and the question, which may
    // both show dialogs.
    const QString tId = d->R_T_ID;
    // Comes before the question, so the user isn't asked to confirm a deletion that will be
    // refused.
    if (!tyumon::OrderDeleteAllowed(*m, tId, &v_))
        return;
    if (MessageBox::confirm(DeleteQuestion, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, &v_) !=
        MessageBox::Result::Yes)
        return;
    v_.update();
    bool ok = false;
    {
        // Limits the wait cursor to the deletion itself, so that a failure message appears with
        // the normal cursor.
        Busy busy;
        ok = m->TYUMON_DELETE(tId);
    }
    if (ok)
        v_.A_DATA_OPEN();
    else
        MessageBox::error(m->FailureText(DeleteFailText, QStringLiteral("注文書"), QStringLiteral("削除")), &v_);
}

void TYosanCommands::A_TYUMON_LISTExecute()
{
    TDM_db_m *m = DM_db_m;
    if (!m || !m->DB_CONNECT_CHK() || v_.Focused() == NoNode)
        return;
    // The focused line only decides whether the command runs; the list is opened for the whole
    // estimate. Its return value tells whether the view needs reloading.
    const bool refresh = TF_tyumon_list::RunModal(&v_, v_.OPEN_M_ID);
    v_.update();
    if (refresh)
        v_.A_DATA_OPEN();
}

// ---- The estimate ----

void TYosanCommands::A_MITSUMORI_SUBExecute()
{
    TDM_db_m *m = DM_db_m;
    if (!m || !m->DB_CONNECT_CHK())
        return;
    if (lockedFor("LOAD_FLG"))
        return;
    // Only one estimate editor may be open at a time, so an existing one leads to a warning
    // instead of a second window.
    if (F_mitsumori_sub) {
        MessageBox::warning(EstimateOpenText, &v_);
        return;
    }
    const TJikkoTreeData *d = focused(v_);
    if (!d)
        return;
    // Copied before the editor runs, to open it at the line focused here.
    const QString locate = d->R_M_SUB_ID;
    bool committed = false;
    // The EstimateEditor hook takes precedence over the real editor. With neither the hook nor the
    // lookup module nothing opens, and committed stays false.
    if (EstimateEditor) {
        committed = EstimateEditor(&v_, v_.OPEN_M_ID, locate);
    } else if (DM_db_lookup) {
        TF_mitsumori_sub::OpenRequest r;
        r.OPEN_M_ID = v_.OPEN_M_ID;
        r.LOCATE_M_SUB_ID = locate;
        // An empty result counts as not committed.
        committed = TF_mitsumori_sub::RunModal(&v_, *m, *DM_db_lookup, r).value_or(false);
    }
    if (committed)
        v_.A_DATA_OPEN();
    v_.update();
}

// ---- Outputs ----

bool TYosanCommands::TEMPLATE_EXIST_CHK()
{
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    // Read afresh at each call because the format editor below can change the path. A missing,
    // closed or empty dataset gives an empty path, which exists() treats as no template.
    auto path = [l] {
        return l && l->Active() && !l->IsEmpty() ? l->FieldByName(QStringLiteral("XLS_PATH")).AsString().trimmed()
                                                 : QString();
    };
    auto exists = [&path] { return !path().isEmpty() && QFileInfo(path()).isFile(); };
    if (exists())
        return true;
    MessageBox::error(QStringLiteral("テンプレートファイルが見つかりません。\r\n\r\n") + path(), &v_);
    TF_yosan_print_sub editor(&v_);
    // A missing template isn't final: the user can choose another in the editor, and the output
    // continues if that was saved.
    Exec(editor);
    v_.update();
    // The saved format goes on only with a template that is there now.
    return editor.COMMIT_FLG && exists();
}

bool TYosanCommands::chooseFormat()
{
    TF_yosan_print_select choice(&v_);
    Exec(choice);
    v_.update();
    if (!choice.OK_FLG)
        return false;
    // Only the template format depends on a file; the other formats pass without a check.
    return CurrentBudgetFormat() != BudgetFormat::Template || TEMPLATE_EXIST_CHK();
}

void TYosanCommands::A_PRINTExecute()
{
    const BudgetOutputs &hooks = BudgetOutputHooks();
    // The order matters: the format dialog opens only once a writer is there and the lock check
    // has passed.
    if (!hooks.print || lockedFor("PRINT_FLG") || !chooseFormat())
        return;
    hooks.print(&v_, v_.Model(), CurrentBudgetFormat());
}

struct TYosanCommands::OutputFile {
    window::SaveDialogFn dialog;
    QString folder;  // registry value under the view's key
    QString suffix;
};

// Returns nothing when there is no writer, the view is locked, or the format or file choice is
// given up; callers then just stop.
std::optional<TYosanCommands::OutputTarget> TYosanCommands::askOutputFile(const char *lockFlag,
                                                                         const OutputFile &file)
{
    if (!BudgetOutputHooks().book || lockedFor(lockFlag) || !chooseFormat())
        return std::nullopt;
    // Leaving the summary date applies a changed date first.
    OutputTarget t;
    // Remembered before the focus moves to the tool bar, so that it can be given back on cancel
    // here or after writing in writeBook().
    t.focus = QApplication::focusWidget();
    if (v_.ToolBar1)
        v_.ToolBar1->setFocus();
    // For estimate number 123 and suffix ".xlsx" the proposed name is 実行予算書No123.xlsx.
    t.path = window::AskOutputFile(v_, viewKey(), file.folder, file.dialog,
                                   QStringLiteral("実行予算書No") + headerText(v_, "M_NO") + file.suffix);
    if (t.path.isEmpty()) {
        if (t.focus)
            t.focus->setFocus();
        return std::nullopt;
    }
    return t;
}

// t.path is the file the user chose, `book` the workbook actually written. They are the same for
// Excel, while PDF passes a temporary workbook.
bool TYosanCommands::writeBook(const OutputTarget &t, const QString &folder, const QString &book)
{
    const bool written = window::WriteOutputFile(viewKey(), folder, t.path, book, [&] {
        return BudgetOutputHooks().book(&v_, v_.Model(), CurrentBudgetFormat(), book);
    });
    // The focus goes back whether or not the writing succeeded.
    if (t.focus)
        t.focus->setFocus();
    return written;
}

void TYosanCommands::A_EXCELExecute()
{
    const OutputFile file{&TF_xls_m::SaveDialog1, QStringLiteral("XlsPath"), QStringLiteral(".xlsx")};
    const std::optional<OutputTarget> t = askOutputFile("EXCEL_FLG", file);
    if (t && writeBook(*t, file.folder, t->path))
        openFile(t->path, &v_, QStringLiteral("Excelファイル"));
}

void TYosanCommands::A_EXCEL_TO_PDFExecute()
{
    const OutputFile file{&TF_xls_m::SD_PDF, QStringLiteral("PDFPath"), QStringLiteral(".pdf")};
    const std::optional<OutputTarget> t = askOutputFile("PDF_FLG", file);
    if (!t)
        return;
    // The work book lives in a private folder of its own, gone with it.
    QTemporaryDir work(QDir(MainHelpers::GetTmpFolderPath()).filePath(PdfWorkName + QStringLiteral("-XXXXXX")));
    // Without the folder there is nowhere to write the workbook, so the command ends with the
    // system's reason in the message.
    if (!work.isValid()) {
        MessageBox::error(window::TOutputCommands::PdfFailedText + QStringLiteral("\r\n\r\n") + work.errorString(),
                          &v_);
        return;
    }
    const QString book = work.filePath(PdfWorkName + QStringLiteral(".xlsx"));
    // Returning here also removes the temporary folder, as `work` goes out of scope.
    if (!writeBook(*t, file.folder, book))
        return;
    // The conversion reads the workbook while `work` is still alive. The PDF is opened only if the
    // conversion reports success and the file is really there.
    if (xls_job::MakePdf(book, t->path, &v_, window::TOutputCommands::PdfOptions) && QFileInfo::exists(t->path))
        openFile(t->path, &v_, QStringLiteral("PDFファイル"));
}

// ---- Information ----

void TYosanCommands::A_INFOExecute()
{
    TDM_db_m *m = DM_db_m;
    // The dialog works on the loaded header, so without an open header record it isn't shown.
    if (!m || !v_.Model().Header().Active() || v_.Model().Header().IsEmpty())
        return;
    TF_yosan_sub_edit info(v_.Model(), *m, &v_);
    Exec(info);
    v_.update();
}

}  // namespace yosan
