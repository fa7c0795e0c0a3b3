/*
 * Connects four header actions of the estimate editor to dialogs over the window's document. A
 * trigger reaches its handler through connectAction; the handler returns early when its conditions
 * fail, otherwise show runs the dialog modally and the window is repainted. Three dialogs are
 * built on the stack for a single use, while the welfare-cost window is made in the constructor,
 * kept in F_mitsumori_h_fukurihi and shown again on later calls.
 */
#include "editors/estimate/mitsumori_header_commands.h"

#include "data/modules/dm_db_lookup.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/fukurihi_dialog.h"
#include "editors/estimate/header_dialogs.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"

#include <QAction>

namespace mitsumori {

TMitsumoriHeaderCommands::TMitsumoriHeaderCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    connectAction("A_H_FUKURIHI", &TMitsumoriHeaderCommands::A_H_FUKURIHIExecute);
    connectAction("A_MEMO", &TMitsumoriHeaderCommands::A_MEMOExecute);
    connectAction("A_ADDRESS", &TMitsumoriHeaderCommands::A_ADDRESSExecute);
    connectAction("A_M_STR_TITLE_EDIT", &TMitsumoriHeaderCommands::A_M_STR_TITLE_EDITExecute);
    if (w_.Lookup().CDS_T_KAISYA)
        F_mitsumori_h_fukurihi = new TF_mitsumori_h_fukurihi(w_.Document(), *w_.Lookup().CDS_T_KAISYA, &w_);
    // The welfare window's labour-cost edits and rate panel follow the
    // method with the footer's.
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_ROUMUHI_EDIT_CHANGE")))
        connect(a, &QAction::triggered, this, [this] {
            // Null when the lookup had no CDS_T_KAISYA at construction; A_H_FUKURIHIExecute makes
            // the same test.
            if (F_mitsumori_h_fukurihi)
                F_mitsumori_h_fukurihi->ROUMUHI_EDIT_CHANGE();
        });
}

TMitsumoriHeaderCommands::~TMitsumoriHeaderCommands()
{
    // Before the window's widgets and the header it is bound to.
    delete F_mitsumori_h_fukurihi;
}

void TMitsumoriHeaderCommands::connectAction(const char *name, void (TMitsumoriHeaderCommands::*handler)())
{
    // A name without an action is skipped. With this as the context object, Qt drops the
    // connection when the commands are destroyed.
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TMitsumoriHeaderCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TMitsumoriHeaderCommands::postAll()
{
    TMitsumoriDocument &d = w_.Document();
    // The lines go first, and a refused value there leaves the header's typed text uncommitted.
    // PostAll is reached only when both accept, so a refused value stays in its editor and nothing
    // is posted.
    if (!ds::FieldBinding::CommitPending(d.Lines()) || !ds::FieldBinding::CommitPending(d.Header()))
        return false;
    d.PostAll();
    return true;
}

void TMitsumoriHeaderCommands::A_H_FUKURIHIExecute()
{
    TMitsumoriDocument &d = w_.Document();
    // postAll stands last because it writes: nothing is posted when no estimate is open or the
    // window was not made. It also runs before TANKA_M_FLG is read, so a value just typed in the
    // header counts.
    if (!d.IsOpen() || !F_mitsumori_h_fukurihi || !postAll())
        return;
    // A unit-price estimate has no welfare cost.
    if (d.Header().FieldByName(QStringLiteral("TANKA_M_FLG")).AsString() == QStringLiteral("単価見積"))
        return;
    show(*F_mitsumori_h_fukurihi);
    w_.update();
}

void TMitsumoriHeaderCommands::A_MEMOExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || !w_.Lookup().CDS_T_M_FOLDER)
        return;
    TF_mitsumori_kanri dlg(d, *w_.Lookup().CDS_T_M_FOLDER, &w_);
    show(dlg);
    w_.update();
}

void TMitsumoriHeaderCommands::A_ADDRESSExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || !w_.isActiveWindow() || d.LockCheck(true))
        return;
    TF_mitsumori_address dlg(d, &w_);
    show(dlg);
    w_.update();
}

void TMitsumoriHeaderCommands::A_M_STR_TITLE_EDITExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    TF_mitsumori_str_title dlg(d, &w_);
    show(dlg);
    w_.update();
}

}  // namespace mitsumori
