/*
 * Changes the open estimate's calculation method or one line's tax flag through a dialog, and
 * supplies the window's auto-save question. Both editing commands take the same path: refuse a
 * closed or locked estimate, commit what is still being typed, fill a dialog from the record and
 * leave unless OK_FLG is set. Only then is the document written, and the lines' views and the
 * action states are refreshed last.
 */
#include "editors/estimate/mitsumori_option_commands.h"

#include "app/dialogs/option_dialogs.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_modes.h"
#include "editors/estimate/mitsumori_recalc_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QRadioButton>

namespace mitsumori {

namespace {

// TAX_FLG is compared with this one mark, so an empty or any other value reads as taxable.
const QString kHikazeiMark = QStringLiteral("※");

bool editing(const ds::ClientDataSet &d)
{
    return d.State() == ds::DataSetState::Edit || d.State() == ds::DataSetState::Insert;
}

ds::Field &F(ds::ClientDataSet &d, const char *name)
{
    return d.FieldByName(QString::fromLatin1(name));
}

}  // namespace

TMitsumoriOptionCommands::TMitsumoriOptionCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    connectAction("A_HASU_SYORI", &TMitsumoriOptionCommands::A_HASU_SYORIExecute);
    connectAction("A_HIKAZEI_EDIT", &TMitsumoriOptionCommands::A_HIKAZEI_EDITExecute);
    // The hook is static and outlives this object. It can do so because it points to a static
    // method and keeps no reference to the window that set it.
    if (!TF_mitsumori_sub::AutoSaveSelect)
        TF_mitsumori_sub::AutoSaveSelect = &TMitsumoriOptionCommands::AutoSaveSelect;
}

TMitsumoriOptionCommands::~TMitsumoriOptionCommands() = default;

void TMitsumoriOptionCommands::connectAction(const char *name, void (TMitsumoriOptionCommands::*handler)())
{
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TMitsumoriOptionCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TMitsumoriOptionCommands::AutoSaveSelect(QWidget *owner)
{
    TF_auto_save_select dlg(owner);
    show(dlg);
    return true;
}

void TMitsumoriOptionCommands::A_HASU_SYORIExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    ds::ClientDataSet &h = d.Header();
    // A value still being typed into the header counts before the dialog reads it.
    if (!ds::FieldBinding::CommitPending(h))
        return;
    TF_hasu_syori dlg(&w_);
    // The dialog works on copies of the three strings, so leaving without OK changes nothing in
    // the header beyond the typed value committed above.
    dlg.TANKA_KUBUN = F(h, "TANKA_KUBUN").AsString();
    dlg.KEI_HASU = F(h, "KEI_HASU").AsString();
    dlg.TAX_HASU = F(h, "TAX_HASU").AsString();
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    bool set = false;
    {
        WaitCursor wait;
        set = d.SetRounding(dlg.TANKA_KUBUN, dlg.KEI_HASU, dlg.TAX_HASU);
    }
    if (!set)
        return;
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")))
        a->setEnabled(dlg.TANKA_KUBUN != u"税込");
    w_.GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
    w_.ShowLinesChanged();
    w_.ACTIONS->A_ACTION_CONTROL();
}

void TMitsumoriOptionCommands::A_HIKAZEI_EDITExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    ds::ClientDataSet &l = d.Lines();
    if (!ds::FieldBinding::CommitPending(l))
        return;
    // An edit left open is posted before the focused line is judged and before A_SV_POINT, so it
    // does not become part of this command's own step.
    if (editing(l))
        l.Post();
    TMitsumoriTree &t = d.VST();
    const PVirtualNode n = t.FocusedNode;
    // The order of the tests matters: the node is found valid before ChildCount here and Data
    // below read it.
    if (l.IsEmpty() || n == tree::NoNode || !t.IsValid(n) || t.ChildCount(n) > 0)
        return;
    const QString kubun = t.Data(n).R_KUBUN_FLG;
    if (kubun == u"小計" || kubun == u"合計")
        return;
    // The row the command writes is the focused line's.
    if (!d.DataSetLocate(n))
        return;
    TF_tax_flg dlg(&w_);
    (F(l, "TAX_FLG").AsString() == kHikazeiMark ? dlg.RB_HIKAZEI : dlg.RB_KAZEI)->setChecked(true);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    const bool hikazei = dlg.RB_HIKAZEI->isChecked();
    // An OK that changes nothing ends here. With "※" stored and RB_HIKAZEI still checked both
    // sides are true, so no undo point is made and nothing is posted.
    if ((F(l, "TAX_FLG").AsString() == kHikazeiMark) == hikazei)
        return;
    {
        // Recording is off for this block and A_SV_POINT is called once by hand before the edit,
        // so the flag and the sums that follow from posting form a single undo step.
        TMitsumoriDocument::RecordingOff off(d);
        d.A_SV_POINT();
        l.Edit();
        if (hikazei)
            F(l, "TAX_FLG").SetAsString(kHikazeiMark);
        else
            F(l, "TAX_FLG").Clear();
        // Posting rolls the line up into its parents and the header's sums.
        l.Post();
    }
    w_.ShowLinesChanged();
    w_.ACTIONS->A_ACTION_CONTROL();
}

}  // namespace mitsumori
