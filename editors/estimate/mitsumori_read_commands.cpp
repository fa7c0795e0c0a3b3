/*
 * Inserts lines picked from another estimate into the open one. The command checks the document,
 * lets the read dialog collect the checked lines, and then has the document copy them to its list
 * and insert them from there, all inside the shared line runner.
 */
#include "editors/estimate/mitsumori_read_commands.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/document_core.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/window/read_dialogs.h"
#include "platform/dataset/dataset.h"
#include "editors/window/line_commands.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>

namespace mitsumori {

TMitsumoriReadCommands::TMitsumoriReadCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_MITSUMORI_READ")))
        connect(a, &QAction::triggered, this, &TMitsumoriReadCommands::A_MITSUMORI_READExecute);
}

void TMitsumoriReadCommands::A_MITSUMORI_READExecute()
{
    TMitsumoriDocument &d = w_.Document();
    // The connection is tested last, so it is not tried when the document could not take lines
    // anyway.
    if (!d.IsOpen() || w_.IsCoverShown() || d.LockCheck(true) || !d.Module().DB_CONNECT_CHK())
        return;
    // The dialog must outlive the insert below, which reads its tree and lines.
    TF_mitsumori_read dlg(d.Module(), w_.Lookup(), d.Header().Active() ? d.OPEN_M_ID : QString(), &w_);
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
    w_.update();
    if (!dlg.OK_FLG)
        return;
    // The read dataset stays open until the dialog goes. The lines read are
    // no copy to insert again, however the read ended.
    window::RunOnLines(
        w_, d.Lines(), d.LineTree(),
        [&] { return d.A_REC_COPY_FROM_LIST(dlg.Tree()) && d.A_REC_COPY_INSERT_FROM_LIST(dlg.Tree(), dlg.Lines()); },
        [&] {
            // Emptied here so that a later paste does not find these lines, and before the action
            // states are worked out again.
            d.SL_COPY_LIST.clear();
            w_.ACTIONS->A_ACTION_CONTROL();
        });
}

}  // namespace mitsumori
