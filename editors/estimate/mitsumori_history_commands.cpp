/*
 * Opens the line-history window for the focused line of the estimate editor. The constructor ties
 * the handler to A_RIREKI_LIST; the handler checks the window, the document, the line and the
 * database in turn, then seeds the dialog's two search edits from the line and runs it modally.
 */
#include "editors/estimate/mitsumori_history_commands.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/komoku_rireki.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAction>
#include <QLineEdit>
#include <QTimer>

namespace mitsumori {

TMitsumoriHistoryCommands::TMitsumoriHistoryCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_RIREKI_LIST")))
        connect(a, &QAction::triggered, this, &TMitsumoriHistoryCommands::A_RIREKI_LISTExecute);
}

TMitsumoriHistoryCommands::~TMitsumoriHistoryCommands() = default;

void TMitsumoriHistoryCommands::A_RIREKI_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    ds::ClientDataSet &lines = d.Lines();
    if (!w_.isActiveWindow() || !d.IsOpen() || !DM_db_list || d.LockCheck(true))
        return;
    // IsEmpty is tested before the field is read, so there is a current line to read from. A line
    // with a KUBUN_FLG, such as "小計", ends the command here.
    if (!lines.Active() || lines.IsEmpty() || !lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString().isEmpty())
        return;
    // Asked last, so the connection is not checked for a command that the earlier tests already
    // refuse.
    if (!d.Module().DB_CONNECT_CHK())
        return;
    TF_komoku_rireki dlg(w_, *DM_db_list);
    // Filled before the first search: the delayed search of typing is not wanted.
    dlg.E_KOMOKU_NAME->setText(lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString());
    dlg.E_SHIYO->setText(lines.FieldByName(QStringLiteral("SHIYO")).AsString());
    dlg.T_SEARCH->stop();
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
    w_.update();
}

}  // namespace mitsumori
