#include "editors/window/option_commands.h"

#include "app/dialogs/option_dialogs.h"
#include "editors/window/line_editor_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QRadioButton>

namespace window {

namespace {

const QString kHikazeiMark = QStringLiteral("※");

ds::Field &F(ds::ClientDataSet &d, const char *name)
{
    return d.FieldByName(QString::fromLatin1(name));
}

}  // namespace

TOptionCommands::TOptionCommands(TLineEditorWindow &w, ILineOperations &d, const QString &nukiAction)
    : QObject(&w), w_(w), d_(d), nukiAction_(nukiAction)
{
    connectAction("A_HASU_SYORI", &TOptionCommands::A_HASU_SYORIExecute);
    connectAction("A_HIKAZEI_EDIT", &TOptionCommands::A_HIKAZEI_EDITExecute);
    if (!TEditorFrame::AutoSaveSelect)
        TEditorFrame::AutoSaveSelect = &TOptionCommands::AutoSaveSelect;
}

TOptionCommands::~TOptionCommands() = default;

void TOptionCommands::connectAction(const char *name, void (TOptionCommands::*handler)())
{
    if (QAction *a = w_.CommandAction(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TOptionCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TOptionCommands::AutoSaveSelect(QWidget *owner)
{
    TF_auto_save_select dlg(owner);
    show(dlg);
    return true;
}

void TOptionCommands::A_HASU_SYORIExecute()
{
    if (!d_.IsOpen() || d_.LockCheck(true))
        return;
    ds::ClientDataSet &h = d_.Header();
    // A value still being typed into the header counts before the dialog reads it.
    if (!ds::FieldBinding::CommitPending(h))
        return;
    TF_hasu_syori dlg(&w_);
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
        set = d_.SetRounding(dlg.TANKA_KUBUN, dlg.KEI_HASU, dlg.TAX_HASU);
    }
    if (!set)
        return;
    if (QAction *a = w_.CommandAction(nukiAction_))
        a->setEnabled(dlg.TANKA_KUBUN != u"税込");
    if (AfterRounding)
        AfterRounding();
    w_.ShowLinesChanged();
    w_.RefreshActions();
}

void TOptionCommands::A_HIKAZEI_EDITExecute()
{
    if (!d_.IsOpen() || d_.LockCheck(true))
        return;
    ds::ClientDataSet &l = d_.Lines();
    if (!ds::FieldBinding::CommitPending(l))
        return;
    d_.PostAll();
    const tree::NodeId n = d_.Focused();
    if (l.IsEmpty() || !d_.IsValid(n) || d_.HasChildren(n))
        return;
    const QString kubun = d_.Kubun(n);
    if (kubun == u"小計" || kubun == u"合計")
        return;
    // The row the command writes is the focused line's.
    if (!d_.DataSetLocate(n))
        return;
    TF_tax_flg dlg(&w_);
    (F(l, "TAX_FLG").AsString() == kHikazeiMark ? dlg.RB_HIKAZEI : dlg.RB_KAZEI)->setChecked(true);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    // Posting rolls the line up into its parents and the header's sums.
    if (!d_.A_HIKAZEI_EDIT(dlg.RB_HIKAZEI->isChecked()))
        return;
    w_.ShowLinesChanged();
    w_.RefreshActions();
}

}  // namespace window
