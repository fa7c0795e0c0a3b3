#pragma once
// The estimate's two "値引額の調整" dialogs:
//   TF_mitsumori_nebiki_calc       the tax-inclusive grand total (M_KEI_KOMI)
//   TF_mitsumori_nebiki_calc_nuki  the total before tax (M_KEI)

#include "editors/window/nebiki_dialogs.h"

class TF_mitsumori_nebiki_calc : public TNebikiCalcDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_nebiki_calc(NebikiHooks hooks, QWidget *owner = nullptr);

    ui::CalcEdit *E_M_KEI_KOMI = nullptr;
    QLabel *L_M_KEI_KOMI = nullptr;
};

class TF_mitsumori_nebiki_calc_nuki : public TNebikiCalcDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_nebiki_calc_nuki(NebikiHooks hooks, QWidget *owner = nullptr);

    ui::CalcEdit *E_M_KEI = nullptr;
    QLabel *L_M_KEI = nullptr;
};
