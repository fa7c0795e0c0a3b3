/*
 * Carries out the invoice's commands on its lines: adding a line, reading lines from an estimate
 * or another invoice, printing, and switching the copy buffer's commands. The decision about the
 * buffer is a plain function of a small state; ActionControl fills that state from the document
 * and applies the result. Reading and printing run as chains of checks that end at the first
 * refusal, before the dialog or the print job starts. Both work on the window's document, so they
 * share its copy list, its lock and its focused node.
 */
#include "editors/invoice/seikyu_line_commands.h"

#include "app/grid/multi_title_grid.h"
#include "app/common/main_helpers.h"
#include "output/print/document_prints.h"
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "data/modules/report_formats.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_actions.h"
#include "editors/window/output_steps.h"
#include "editors/window/read_dialogs.h"
#include "platform/dataset/dataset.h"
#include "editors/window/line_commands.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

namespace seikyu {

namespace {

const QString kTotal = QStringLiteral("合計");

// A missing field and a null one both give an empty text, so the caller needs no test of its own.
QString text(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

}  // namespace

const QString TSeikyuLineCommands::NoHiddenLevelText =
    QStringLiteral("隠し階層が存在しません。書式の設定を見直してください");
const QString TSeikyuLineCommands::NoFormatText = QStringLiteral("帳票書式が選ばれていません。");

// Without a usable focused line the defaults stand. The total line can be neither copied nor cut,
// but lines can still be inserted at it. With two copied entries on the total line, only insert is
// on; with one copied entry on an ordinary line without children, all four are.
BufferEnabled DecideBuffer(const BufferState &s)
{
    BufferEnabled e;
    if (!s.lines)
        return e;
    e.copy = e.cut = !s.total;
    e.insert = s.entries > 0;
    // Pasting needs exactly one copied entry, not a cut one, and an ordinary line without
    // children. After a cut the same entry can only be inserted.
    e.paste = !s.cut && s.entries == 1 && s.ordinary && !s.hasChildren;
    return e;
}

QString CopyInsertCaption(bool cut) { return cut ? QStringLiteral("切り取った行の挿入") : QStringLiteral("コピーした行の挿入"); }

TSeikyuLineCommands::TSeikyuLineCommands(TF_seikyu_sub &w) : QObject(&w), w_(w)
{
    TSeikyuDocument &d = w_.Document();
    // The new line opens in the left grid for typing.
    if (QAction *a = w_.Action(QStringLiteral("A_APPEND")))
        connect(a, &QAction::triggered, this, [this, &d] {
            if (!d.IsOpen() || w_.IsCoverShown())
                return;
            w_.DBGrid1->setFocus();
            // NoNode means that no line was added; the views are then not refreshed and no cell is
            // chosen.
            if (d.AppendLine() == tree::NoNode)
                return;
            w_.ShowLinesChanged();
            w_.DBGrid1->setFocus();
            w_.DBGrid1->SetSelectedIndex(0);
            ActionControl();
        });
    if (QAction *a = w_.Action(QStringLiteral("A_MITSUMORI_READ")))
        connect(a, &QAction::triggered, this, &TSeikyuLineCommands::A_MITSUMORI_READExecute);
    if (QAction *a = w_.Action(QStringLiteral("A_SEIKYU_READ")))
        connect(a, &QAction::triggered, this, &TSeikyuLineCommands::A_SEIKYU_READExecute);
    if (QAction *a = w_.Action(QStringLiteral("A_PRINT")))
        connect(a, &QAction::triggered, this, [this] { A_PRINTExecute(); });

    // The buffer commands follow the focused line, the page and the buffer.
    d.OnActionControl = [this] { ActionControl(); };
    connect(w_.VST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ActionControl(); });
    for (const char *menu : {"PM_VST", "PM_GRID"})
        if (QMenu *m = w_.COMMANDS->Popups.value(QString::fromLatin1(menu)))
            connect(m, &QMenu::aboutToShow, this, &TSeikyuLineCommands::ActionControl);
    ActionControl();
}

// Reads everything afresh on each call, so it may run after any change. The caption of the insert
// command follows the cut flag even while the command is disabled.
void TSeikyuLineCommands::ActionControl()
{
    TSeikyuDocument &d = w_.Document();
    TSeikyuTree &t = d.VST();
    BufferState s;
    const tree::NodeId n = t.FocusedNode;
    // The node is tested before its data is read; while the cover is shown no line counts as
    // focused.
    s.lines = d.IsOpen() && !w_.IsCoverShown() && n != tree::NoNode && t.IsValid(n);
    if (s.lines) {
        const auto &data = t.Data(n);
        s.total = data.R_KUBUN_FLG == kTotal;
        s.ordinary = data.R_KUBUN_FLG.isEmpty() && data.R_KEIHI_RITSU.isZero();
        s.hasChildren = t.HasChildren(n);
    }
    s.cut = d.CUT_FLG;
    s.entries = static_cast<int>(d.SL_COPY_LIST.size());
    const BufferEnabled e = DecideBuffer(s);
    auto set = [this](const char *name, bool on) {
        if (QAction *a = w_.Action(QString::fromLatin1(name)))
            a->setEnabled(on);
    };
    set("A_REC_COPY", e.copy);
    set("A_REC_CUT", e.cut);
    set("A_REC_COPY_INSERT", e.insert);
    set("A_REC_PASTE", e.paste);
    // The line settings of a parent only on a line with children.
    set("A_TENKI_KUBUN_EDIT", s.lines && s.hasChildren);
    if (QAction *a = w_.Action(QStringLiteral("A_REC_COPY_INSERT")))
        a->setText(CopyInsertCaption(s.cut));
}

// ---------------------------------------------------------------- reads

void TSeikyuLineCommands::A_MITSUMORI_READExecute() { readLines(true); }
void TSeikyuLineCommands::A_SEIKYU_READExecute() { readLines(false); }

// One path for both sources: the flag picks the dialog and, later, the matching pair of document
// calls. Leaving the dialog without OK_FLG changes no line.
void TSeikyuLineCommands::readLines(bool estimate)
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || w_.IsCoverShown() || d.LockCheck(true) || !d.Module().DB_CONNECT_CHK())
        return;
    std::unique_ptr<TReadLinesDialog> dlg;
    if (estimate)
        dlg = std::make_unique<TF_mitsumori_read>(d.Module(), w_.Lookup(), QString(), &w_);
    else
        dlg = std::make_unique<TF_seikyu_read>(d.Module(), w_.Lookup(), d.Header().Active() ? d.OPEN_S_ID : QString(),
                                               &w_);
    if (ShowDialog)
        ShowDialog(*dlg);
    else
        dlg->exec();
    w_.update();
    if (!dlg->OK_FLG)
        return;
    // The read dataset stays open until the dialog goes. The lines read are
    // no copy to insert again, however the read ended.
    window::RunOnLines(
        w_, d.Lines(), d.LineTree(),
        [&] {
            // The insert runs only when the copy succeeded; a failed step makes the whole read
            // report false.
            if (estimate)
                return d.A_REC_COPY_FROM_LIST(dlg->Tree()) && d.A_REC_COPY_INSERT_FROM_LIST(dlg->Tree(), dlg->Lines());
            return d.A_REC_COPY_FROM_LIST_S(dlg->Tree()) &&
                   d.A_REC_COPY_INSERT_FROM_LIST_S(dlg->Tree(), dlg->Lines());
        },
        [&] {
            // With the list empty, ActionControl finds 0 entries and turns insert and paste off.
            d.SL_COPY_LIST.clear();
            ActionControl();
        });
}

// ---------------------------------------------------------------- print

bool TSeikyuLineCommands::A_PRINTExecute()
{
    TSeikyuDocument &d = w_.Document();
    // printing_ is set while the print job runs, so a second print command in that time returns at
    // once.
    if (printing_ || !d.IsOpen() || !d.Header().Active() || !d.Lines().Active())
        return false;
    // The lock stops printing only where the PRINT_FLG setting asks for it; otherwise a locked
    // invoice can be printed.
    if (d.LockSettingOn("PRINT_FLG") && d.LockCheck(true))
        return false;
    // Open edits are posted first so that the recalculation works on them, and its own results are
    // posted before the checks and the print read them. A refusal further down leaves these posts
    // in place.
    d.PostAll();
    if (settings::Current().RECALC_FLG == QLatin1String("True")) {
        d.A_ALL_RECALC();
        d.PostAll();
    }
    const TMainSettings &set = settings::Current();
    if (!d.TANKA_KUBUN_CHECK(set.TANKA_KUBUN_CHECK_FLG == QLatin1String("True")) ||
        !d.TAX_RITSU_CHECK(set.HOUTEI_TAX_RITSU_CHECK_FLG == QLatin1String("True")))
        return false;
    w_.update();
    // A preview still open is brought forward instead of a second one.
    if (F_preview_vb) {
        F_preview_vb->raise();
        // Returns false because no new print was started.
        F_preview_vb->activateWindow();
        return false;
    }
    // Never the template of another format than the invoice's.
    if (!window::ChooseFormat(w_, d.Header(), w_.Lookup(), report_formats::kInvoice) ||
        !window::LocateFormat(w_, d.Header(), w_.Lookup()) ||
        !window::TemplateExists(w_, w_.Lookup(), report_formats::kInvoice, text(d.Header(), "TAX_PRINT"), EditFormat))
        return false;
    // A format that prints only hidden levels would have nothing to print from a tree without one,
    // so the run ends here with a message.
    if (window::PrintsHiddenOnly(w_.Lookup()) && !window::HiddenLevelExists(d.VST())) {
        MessageBox::error(NoHiddenLevelText, &w_);
        return false;
    }
    // Asked only when the setting is on and something has changed. Answering No skips the saving,
    // and the print goes on.
    if (settings::Current().PRINT_BEFORE_SAVE_FLG == QLatin1String("True") && d.DATA_CHANGE_CHECK() &&
        MessageBox::confirm(QStringLiteral("保存しますか？"), MessageBox::Buttons::YesNo, MessageBox::Result::Yes,
                            &w_) == MessageBox::Result::Yes)
        w_.A_SAVE();
    w_.update();

    // The print copy of the invoice as printed, in the user's own data
    // folder under a name of its own; gone after the run. Printing goes on
    // when it cannot be written (the reason is shown).
    const QString copy = d.WritePrintCopy(MainHelpers::GetAppDataFolderPath());
    if (copy.isEmpty() && !d.ErrorText.isEmpty())
        MessageBox::error(d.ErrorText, &w_);

    printing_ = true;
    // The focused line's page, its row and the focused control come back
    // after the print.
    const tree::NodeId node = d.VST().FocusedNode;
    // A QPointer turns null when its widget is destroyed, so restore does not touch a control that
    // went away during the print.
    QPointer<QWidget> focus = QApplication::focusWidget();
    auto restore = [&] {
        if (node != tree::NoNode && d.VST().IsValid(node)) {
            // The node's page of lines is filtered in before the row is located, as the row can be
            // found only among the lines shown.
            d.DataSetFilter(node);
            d.DataSetLocate(node);
            w_.showFocus();
        }
        if (focus)
            focus->setFocus();
    };
    const bool ok = RunPrintJob(
        &w_, MakePreview ? MakePreview : PreviewFactory(&MakePreviewWindow), report_formats::kInvoice,
        [&](TF_ap_m &job) {
            // Holds the controls off the line dataset while the job walks through it, and lets
            // them back on when the lambda ends, so the grids do not follow every step.
            ds::ControlsOff controls(d.Lines());
            tplprint::A_SEIKYU(job, d);
        },
        true, restore);
    // Cleared once the job has returned, whatever its result; otherwise no later print could
    // start.
    printing_ = false;
    if (!copy.isEmpty())
        QFile::remove(copy);
    return ok;
}

}  // namespace seikyu
