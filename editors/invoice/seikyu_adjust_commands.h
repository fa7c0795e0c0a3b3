#pragma once
// The invoice editor's balance commands: "内金の編集" (the advance-payment
// list), "既請求金額の入力" and the two goal-seek dialogs "税込み合計" and
// "税抜合計", the latter made once with the editor so that they keep the
// target and the adjustment method between showings.

#include <QObject>

#include <functional>

class QDialog;
class TF_seikyu_sub;
class TF_seikyu_kiseikyu;
class TF_seikyu_nebiki_calc;
class TF_seikyu_nebiki_calc_nuki;

namespace seikyu {

class TSeikyuAdjustCommands : public QObject {
    Q_OBJECT
public:
    explicit TSeikyuAdjustCommands(TF_seikyu_sub &w);
    ~TSeikyuAdjustCommands() override;

    void A_UCHIKIN_LISTExecute();
    void A_KISEIKYUExecute();
    void A_NEBIKI_CALCExecute();
    void A_NEBIKI_CALC_NUKIExecute();

    TF_seikyu_nebiki_calc *F_seikyu_nebiki_calc = nullptr;
    TF_seikyu_nebiki_calc_nuki *F_seikyu_nebiki_calc_nuki = nullptr;

private:
    void show(QDialog &dlg);
    void changed();
    TF_seikyu_sub &w_;
};

}  // namespace seikyu

// The previous-billing dialog while it is shown, else null.
extern TF_seikyu_kiseikyu *F_seikyu_kiseikyu;
