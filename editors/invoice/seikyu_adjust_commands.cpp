/*
 * Runs four commands of the invoice editor that work through dialogs: the deposit list, the
 * amounts already billed, and two that work a discount back from a wanted total. Each handler
 * first checks that an invoice is open, commits pending header edits, shows its dialog and then
 * has the window show the changed lines. The two discount dialogs live as long as this object,
 * while the other two are made anew for each run.
 */
#include "editors/invoice/seikyu_adjust_commands.h"

#include "data/modules/dm_db_m.h"
#include "data/rules/invoice/seikyu_adjust.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_adjust_dialogs.h"
#include "editors/invoice/uchikin_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"

#include <QAction>
#include <QLabel>
#include <QScopeGuard>

// Set only while that dialog is on screen; the handler also reads it to refuse a second one.
TF_seikyu_kiseikyu *F_seikyu_kiseikyu = nullptr;

namespace seikyu {

namespace {

const QString kZeikomi = QStringLiteral("税込");

// Ties one goal to the three calculations a discount dialog asks for. The lambdas refer to the
// module itself, not to the local name `m`, so they outlive this call but not the module.
NebikiHooks hooksFor(TSeikyuDocument &d, seikyu_adjust::Goal goal)
{
    NebikiHooks h;
    TDM_db_m &m = d.Module();
    h.TotalWithoutDiscount = [&m, goal] { return seikyu_adjust::TotalWithoutDiscount(m, goal); };
    h.CurrentTotal = [&m, goal] { return seikyu_adjust::CurrentTotal(m, goal); };
    h.Seek = [&m, goal](Money target, bool noDiscount) {
        return seikyu_adjust::SeekDiscount(m, goal, target, noDiscount);
    };
    return h;
}

}  // namespace

TSeikyuAdjustCommands::TSeikyuAdjustCommands(TF_seikyu_sub &w) : QObject(&w), w_(w)
{
    setObjectName(QStringLiteral("SeikyuAdjustCommands"));
    // A name without an action is skipped silently, so the window's actions must exist before this
    // object is made.
    auto on = [this](const char *name, void (TSeikyuAdjustCommands::*handler)()) {
        if (QAction *a = w_.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on("A_UCHIKIN_LIST", &TSeikyuAdjustCommands::A_UCHIKIN_LISTExecute);
    on("A_KISEIKYU", &TSeikyuAdjustCommands::A_KISEIKYUExecute);
    on("A_NEBIKI_CALC", &TSeikyuAdjustCommands::A_NEBIKI_CALCExecute);
    on("A_NEBIKI_CALC_NUKI", &TSeikyuAdjustCommands::A_NEBIKI_CALC_NUKIExecute);
    // Made with the editor: they keep the target and the method.
    TSeikyuDocument &d = w_.Document();
    F_seikyu_nebiki_calc = new TF_seikyu_nebiki_calc(hooksFor(d, seikyu_adjust::Goal::WithTax), &w_);
    F_seikyu_nebiki_calc_nuki = new TF_seikyu_nebiki_calc_nuki(hooksFor(d, seikyu_adjust::Goal::WithoutTax), &w_);
}

TSeikyuAdjustCommands::~TSeikyuAdjustCommands()
{
    delete F_seikyu_nebiki_calc;
    delete F_seikyu_nebiki_calc_nuki;
}

// Blocks until the dialog closes, which lets callers keep dialogs on the stack and refresh
// afterwards. The result is dropped, so the refresh also follows a cancel.
void TSeikyuAdjustCommands::show(QDialog &dlg) { dlg.exec(); }

void TSeikyuAdjustCommands::changed()
{
    w_.ShowLinesChanged();
}

void TSeikyuAdjustCommands::A_UCHIKIN_LISTExecute()
{
    TSeikyuDocument &d = w_.Document();
    TDM_db_m &m = d.Module();
    if (!d.IsOpen() || !m.DB_CONNECT_CHK())
        return;
    ds::FieldBinding::CommitPending(d.Header());
    TF_uchikin_list list(m, &w_);
    // A lock does not stop this command; the list opens and is told about it.
    list.SEIKYU_LOCK_FLG = d.LockCheck(false);
    list.L_KOJI_NAME->setText(d.Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString());
    list.OPEN_S_ID = d.Header().FieldByName(QStringLiteral("S_ID")).AsString();
    show(list);
    changed();
}

void TSeikyuAdjustCommands::A_KISEIKYUExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || F_seikyu_kiseikyu)
        return;
    ds::FieldBinding::CommitPending(d.Header());
    TF_seikyu_kiseikyu dlg(d.Module(), [&d](bool dlg) { return d.LockCheck(dlg); }, &w_);
    F_seikyu_kiseikyu = &dlg;
    // Declared after the dialog, so it clears the pointer before the dialog is destroyed, on every
    // way out.
    auto clear = qScopeGuard([] { F_seikyu_kiseikyu = nullptr; });
    show(dlg);
    changed();
}

void TSeikyuAdjustCommands::A_NEBIKI_CALCExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    ds::FieldBinding::CommitPending(d.Header());
    show(*F_seikyu_nebiki_calc);
    changed();
}

void TSeikyuAdjustCommands::A_NEBIKI_CALC_NUKIExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    // With tax-included unit prices this command does nothing, and shows no message here.
    if (d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() == kZeikomi)
        return;
    ds::FieldBinding::CommitPending(d.Header());
    show(*F_seikyu_nebiki_calc_nuki);
    changed();
}

}  // namespace seikyu
