#pragma once
// Bulk unit prices of materials: the dialog "単価一括設定" of the materials
// window, the update of the chosen materials' prices and the window's whole
// command (selection, question, dialog, update, result message).
//
// The materials window makes the dialog when it is made and frees it with
// itself, so the choices stay between showings; they are kept in the
// settings store (read when the dialog is made, written when it is freed).

#include "data/rules/rounding.h"
#include "editors/document/bulk_change.h"
#include "editors/estimate/bulk_dialogs.h"
#include "platform/dataset/money.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TDM_db_m;
class QRadioButton;
class QWidget;

// "単価一括設定".
class TF_buzai_tanka : public TBulkRateDialog {
    Q_OBJECT

public:
    // `companyKeiHasu`: the company's KEI_HASU, the rounding mode of a first use.
    explicit TF_buzai_tanka(const QString &companyKeiHasu, QWidget *owner = nullptr);
    // Writes the choices to the settings store.
    ~TF_buzai_tanka() override;

    static QString RegistryKey();  // "\F_buzai_tanka"

    // The modes, each with its percentage box.
    QRadioButton *RB_TANKA3 = nullptr;         // E_RITSU7: estimate price = cost price × p %
    QRadioButton *RB_TANKA = nullptr;          // E_RITSU1: estimate price from cost by profit rate
    QRadioButton *RB_NET_TANKA = nullptr;      // E_RITSU2: cost price from estimate by profit rate
    QRadioButton *RB_TANKA2 = nullptr;         // E_RITSU3: estimate price × p %
    QRadioButton *RB_NET_TANKA2 = nullptr;     // E_RITSU4: cost price × p %
    QRadioButton *RB_NEBIKI_RITSU = nullptr;   // E_NEBIKI_RITSU: estimate price = list price × p %
    QRadioButton *RB_SHIKIRI_RITSU = nullptr;  // E_SHIKIRI_RITSU: cost price = list price × p %
    ui::CalcEdit *E_RITSU7 = nullptr;
    ui::CalcEdit *E_RITSU1 = nullptr;
    ui::CalcEdit *E_RITSU2 = nullptr;
    ui::CalcEdit *E_RITSU3 = nullptr;
    ui::CalcEdit *E_RITSU4 = nullptr;
    ui::CalcEdit *E_NEBIKI_RITSU = nullptr;
    ui::CalcEdit *E_SHIKIRI_RITSU = nullptr;
    // Rounding unit (the method is CB_TAX_KUBUN).
    QRadioButton *RB_1 = nullptr;
    QRadioButton *RB_10 = nullptr;
    QRadioButton *RB_100 = nullptr;
    QRadioButton *RB_1000 = nullptr;
    QRadioButton *RB_10000 = nullptr;

    // The choices as the update applies them (after OK; range unused).
    doc::PriceChange Change() const;

    // Refuses a box without a number with "率を設定してください。" and the
    // focus on the box; then asks before the run. A percentage that leaves
    // no factor (100 in the two profit-rate modes, 0 in the others) is
    // taken: its run changes no price.
    void Button1Click() override;

    static const QString ConfirmText;

private:
    std::vector<doc::PriceRule> rules_;  // of options_, in order
};

// The factor of `rule` as a percentage: p, or 100 − p for the two
// profit-rate rules. Zero means the rule would make every price 0 (or
// divide by 0).
Money TankaFactorPercent(doc::PriceRule rule, Money p);

// Sets the unit prices of the materials `ids` (in that order; repeated ids
// count once) by `rule` with percentage `p`, to a multiple of `unit` yen
// rounded by `method`, and the rate against the list price that goes with
// the changed price. The prices are read inside the routine's own
// transaction, so the base is what is stored now. A material without the
// rule's source price, or no longer there, is left as it is; a factor of
// zero leaves every material as it is and the run succeeds. All or
// nothing: false with every price as before when the connection check
// fails, a transaction is open or any statement fails.
bool BUZAI_TANKA_UPDATE(TDM_db_m &dm, doc::PriceRule rule, Money p, int unit, RoundMode method,
                        const QStringList &ids);

// The materials window's bulk price command on the materials `ids` (the
// window's selection): shows the dialog, then updates. Nothing when the user
// cancelled, else whether the update succeeded (the window reports it).
std::optional<bool> ApplyTankaChange(TDM_db_m &dm, TF_buzai_tanka &dialog, const QStringList &ids);

// Texts of the command.
namespace buzai_tanka {
inline const QString SelectAllText = QStringLiteral("すべての部材を選択しますか？");
inline const QString UpdatedText = QStringLiteral("更新しました。");
inline const QString ErrorText = QStringLiteral("エラーが発生しました。");
}  // namespace buzai_tanka
