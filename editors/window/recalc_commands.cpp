#include "editors/window/recalc_commands.h"

#include "editors/window/line_editor_window.h"
#include "editors/window/line_operations.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>

namespace window {

TRecalcCommands::TRecalcCommands(TLineEditorWindow &w, ILineOperations &d) : QObject(&w), w_(w), d_(d)
{
    if (QAction *a = w_.CommandAction(QStringLiteral("A_ALL_RECALC")))
        connect(a, &QAction::triggered, this, [this] { A_ALL_RECALCExecute(); });
    if (QAction *a = w_.CommandAction(QStringLiteral("A_KINGAKU_RECALC")))
        connect(a, &QAction::triggered, this, [this] { A_KINGAKU_RECALCExecute(); });
}

TRecalcCommands::~TRecalcCommands() = default;

void TRecalcCommands::changed()
{
    w_.ShowLinesChanged();
    w_.RefreshActions();
}

void TRecalcCommands::A_ALL_RECALCExecute()
{
    if (!d_.IsOpen())
        return;
    // Refused (a total beyond the range), the lines were put back and the
    // tree built again: the view follows either way.
    try {
        WaitCursor wait;
        d_.A_ALL_RECALC();
    } catch (...) {
        changed();
        throw;
    }
    changed();
}

void TRecalcCommands::A_KINGAKU_RECALCExecute()
{
    if (!d_.IsOpen())
        return;
    {
        WaitCursor wait;
        d_.A_KINGAKU_RECALC();
    }
    changed();
}

}  // namespace window
