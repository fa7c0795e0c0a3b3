/*
 * Sets up the estimate's two discount dialogs, one for the total with tax and one for the total
 * before tax. Both only hand names, texts and hooks to the shared base dialog, which holds the
 * behaviour.
 */
#include "editors/estimate/nebiki_dialogs.h"

#include "editors/document/document_core.h"

TF_mitsumori_nebiki_calc::TF_mitsumori_nebiki_calc(NebikiHooks hooks, QWidget *owner)
    : TNebikiCalcDialog({QStringLiteral("F_mitsumori_nebiki_calc"),
                         QStringLiteral("指定した税込合計金額になるように値引額を調整します。"),
                         QStringLiteral("E_M_KEI_KOMI"), QStringLiteral("L_M_KEI_KOMI"), QStringLiteral("[税込み合計]"),
                         TMitsumoriDocument::BadTargetText, TMitsumoriDocument::AboveTotalText},
                        std::move(hooks), owner)
{
    // Aliases for the base's widgets under this form's names; they own nothing and are valid once
    // the base is constructed.
    E_M_KEI_KOMI = target_;
    L_M_KEI_KOMI = total_;
}

TF_mitsumori_nebiki_calc_nuki::TF_mitsumori_nebiki_calc_nuki(NebikiHooks hooks, QWidget *owner)
    : TNebikiCalcDialog({QStringLiteral("F_mitsumori_nebiki_calc_nuki"),
                         QStringLiteral("指定した税抜合計金額になるように値引額を調整します。"),
                         QStringLiteral("E_M_KEI"), QStringLiteral("L_M_KEI"), QStringLiteral("[合　　　計]"),
                         TMitsumoriDocument::BadTargetText, TMitsumoriDocument::AboveTotalText},
                        std::move(hooks), owner)
{
    E_M_KEI = target_;
    L_M_KEI = total_;
}
