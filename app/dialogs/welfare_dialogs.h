#pragma once
// The two small dialogs of the company record: the welfare-cost defaults
// (edited straight in the company row) and the unit-price rounding choice
// (also used by the estimate editor).

#include "app/common/main_helpers.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ds {
class ClientDataSet;
}

// Caption panels take the title colours of the settings.
using MainHelpers::PaintCaptionPanel;

// Shows a dialog modally. Tests replace it to drive the dialog instead of a
// user; the default runs exec().
using ModalRunner = std::function<int(QDialog &)>;
int RunModal(QDialog &dialog);
void SetModalRunner(ModalRunner runner);

// ---- The six insurance rows shared by the welfare-cost windows ----

// Field stems of the six insurances, in their order.
const QStringList &WelfareInsurances();
// A caption panel in the title colours.
QLabel *WelfareCaptionPanel(const QString &text, const QString &name, QWidget *parent);
// The column heads "名称", "加入比率（％）", "料率（％）" in row 0 of `rows` and
// one row per insurance from `firstRow` on: the name, share and rate edits
// "DBE_<field>" of `parent`, bound to the fields <stem>_STR, <stem>_K_RITSU
// and <stem>_RITSU of `data`. `caption` makes each head panel.
void BuildInsuranceRows(QGridLayout &rows, int firstRow, ds::ClientDataSet &data, QWidget &parent,
                        const std::function<QLabel *(const QString &)> &caption);
// Names the share and rate edits of `parent` in refusal messages by the
// insurance names of the current record ("<name>の加入比率"), the shipped
// names for empty ones.
void UpdateInsuranceCaptions(QWidget &parent, ds::ClientDataSet &data);

// "法定福利費の初期設定": how labour cost is obtained, the labour-cost rate,
// whether welfare cost is calculated and the six insurances, all fields of
// the company row `company` (saved with the company record). No buttons: it
// is closed with the window's close box.
class TF_kaisya_h_fukurihi : public QDialog {
    Q_OBJECT

public:
    explicit TF_kaisya_h_fukurihi(ds::ClientDataSet &company, QWidget *owner = nullptr);
    ~TF_kaisya_h_fukurihi() override;

    QComboBox *CB_ROUMUHI_HOU = nullptr;
    QLineEdit *E_ROUMUHI_RITSU = nullptr;
    QCheckBox *CHK_H_FUKURIHI_CALC_FLG = nullptr;

    // The edit of a field of the six insurance rows (e.g. "KENPO_K_RITSU").
    QLineEdit *Edit(const QString &fieldName) const;

    // Field stems of the six insurances, in their order.
    static const QStringList &Insurances();

protected:
    void showEvent(QShowEvent *event) override;
    // Closing (close box, Esc) is refused while a typed value is refused.
    void reject() override;

private:
    void calcFlagClicked(bool checked);
    void updateCaptions();

    ds::ClientDataSet &company_;
};

// "見積単価の丸め処理": a rounding unit (1, 10, 100, 1,000, 10,000 yen) and a
// rounding mode. The caller preselects, shows it modally and reads OK_FLG,
// MARUME_KETA and CB_TAX_KUBUN's text.
class TF_m_tanka_marume : public QDialog {
    Q_OBJECT

public:
    explicit TF_m_tanka_marume(QWidget *owner = nullptr);
    ~TF_m_tanka_marume() override;

    QRadioButton *RB_1 = nullptr;
    QRadioButton *RB_10 = nullptr;
    QRadioButton *RB_100 = nullptr;
    QRadioButton *RB_1000 = nullptr;
    QRadioButton *RB_10000 = nullptr;
    QComboBox *CB_TAX_KUBUN = nullptr;  // "切上げ", "四捨五入", "切捨て"

    int MARUME_KETA = 1;
    bool OK_FLG = false;

    // Selects the radio button of `keta` (any value but 10, 100, 1000 and
    // 10000 selects 1 yen).
    void SelectKeta(int keta);
    // The unit of the selected radio button.
    int SelectedKeta() const;

    void B_OKClick();
    void B_CANCELClick();

protected:
    void showEvent(QShowEvent *event) override;
};
