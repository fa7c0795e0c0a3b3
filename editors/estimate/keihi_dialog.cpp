/*
 * Runs the estimate's expense-line dialog and turns its outcome into an optional: the entered
 * values when confirmed, otherwise nothing.
 */
#include "editors/estimate/keihi_dialog.h"

const QString TF_mitsumori_keihi::RitsuZeroText = QStringLiteral("諸経費率に0%は設定できません。");

const window::KeihiDialogKind &EstimateKeihiDialog()
{
    static const window::KeihiDialogKind kind{QStringLiteral("mitsumori"), QStringLiteral("見積"), true,
                                              TF_mitsumori_keihi::RitsuZeroText, 335};
    return kind;
}

TF_mitsumori_keihi::TF_mitsumori_keihi(QWidget *owner) : TKeihiDialog(EstimateKeihiDialog(), owner) {}

std::optional<doc::KeihiValues> TF_mitsumori_keihi::Ask(QWidget *owner, const doc::KeihiValues &values,
                                                        bool inserting)
{
    TF_mitsumori_keihi dlg(owner);
    // Set before anything is shown; when inserting, the passed values are ignored and the dialog
    // keeps what it starts with.
    dlg.INS_FLG = inserting;
    if (!inserting)
        dlg.SetValues(values);
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
    // Checks the dialog's own flag, so the result of exec() is not consulted.
    if (!dlg.OK_FLG)
        return std::nullopt;
    return dlg.Values();
}
