#pragma once
// The estimate editor's dialogs of the bulk price and quantity commands and
// of the recalculation of one line's estimate price:
//   TF_mitsumori_tanka  "単価一括設定"  a price rule, rate, rounding, range
//   TF_mitsumori_su     "数量一括設定"  a quantity rule, rate, rounding, range
//   TF_m_tanka_recalc   "見積単価の再計算"  the focused line's price by
//                       margin or markup, with a history of rates
// The editor makes each once and shows it as often as asked, so the choices
// of one use are there at the next; the first two also keep them in the
// settings store (read when made, written when destroyed), the third keeps
// its history of rates there.

#include "data/rules/rounding.h"
#include "editors/document/bulk_change.h"
#include "platform/dataset/money.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ds {
class ClientDataSet;
}
namespace ui {
class CalcEdit;
}

namespace bulk {

// Index of the company's amount rounding (KEI_HASU) in a mode list of
// "切上げ", "四捨五入", "切捨て": "四捨五入" and "切捨て" are themselves,
// anything else (empty included) is "切上げ".
int ModeIndexOfCompany(const QString &companyKeiHasu);
// The three mode texts in their list order.
const QStringList &ModeTexts();
// The rate of a rate edit's text; nothing when it is empty or no number.
std::optional<Money> RateOfText(const QString &text);

}  // namespace bulk

// What the two bulk dialogs share: rules that each own a rate edit lying in
// their caption (only the selected rule's edit is enabled), a rounding mode
// combo, the range, OK refusing an empty rate, and the choices kept in the
// settings store under the dialog's own key. A dialog built without the
// range has no range buttons (nullptr) and keeps no range setting.
class TBulkRateDialog : public QDialog {
    Q_OBJECT

public:
    QComboBox *CB_TAX_KUBUN = nullptr;  // "切上げ", "四捨五入", "切捨て"
    // Range.
    QRadioButton *RB_REC = nullptr;
    QRadioButton *RB_SYOKEI = nullptr;
    QRadioButton *RB_KAISOU = nullptr;
    QRadioButton *RB_ALL = nullptr;
    QPushButton *Button1 = nullptr;  // "OK"
    QPushButton *Button2 = nullptr;  // "キャンセル"

    bool OK_FLG = false;

    // The rate edit of the selected rule.
    ui::CalcEdit *SelectedEdit() const;

    void RB_TANKAClick();
    // Refuses a rate that is empty or no number ("率を設定してください。",
    // the dialog stays).
    virtual void Button1Click();
    void Button2Click();

    static const QString NoRateText;  // "率を設定してください。"

protected:
    // The rules go to rulesLayout(), the rounding below them into bodyLayout(),
    // then finishLayout() adds the range (unless `withRange` is false) and
    // the buttons.
    TBulkRateDialog(const char *objectName, const QString &title, const QString &registryKey, QWidget *owner);

    QBoxLayout *rulesLayout() const { return ruleRows_; }
    QBoxLayout *bodyLayout() const { return body_; }
    // A rule with its rate edit; the first rule added is the one focused
    // when the dialog is shown.
    void addOption(QRadioButton *&rb, const char *rbName, const QString &text, ui::CalcEdit *&edit,
                   const char *editName, const char *valueName);
    void finishLayout(bool withRange = true);
    // The group " 丸め処理 " of the price dialogs: the yen units "1円未満" ..
    // "10,000円未満" and the mode list CB_TAX_KUBUN "端数処理".
    void addYenRounding(QRadioButton *&rb1, QRadioButton *&rb10, QRadioButton *&rb100, QRadioButton *&rb1000,
                        QRadioButton *&rb10000);
    // The checked yen unit (1 when none); checking a unit other than 10 ..
    // 10,000 checks "1円未満".
    int yenUnit() const;
    void setYenUnit(int unit);

    // Index of the selected rule, in the order added; -1 for none.
    int selectedOption() const;
    Money selectedRate() const;
    RoundMode mode() const;
    doc::BulkRange range() const;
    // The price change of the selected rule (`rules` in the order of the
    // options) with its rate, the yen unit and the mode; no range.
    doc::PriceChange priceChange(const std::vector<doc::PriceRule> &rules) const;

    // Reads the rates (`missingRate` where none is stored), the rounding
    // mode (the company's when none is stored) and the range; answers the
    // stored MARUME, `marumeDefault` when there is none.
    int readRegistry(const QString &companyKeiHasu, const QString &missingRate, int marumeDefault);
    void writeRegistry(int marume) const;

    // Called on each (not spontaneous) show before the focus is set.
    virtual void prepareShow() {}
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    struct Option {
        QRadioButton *radio;
        ui::CalcEdit *edit;
        const char *valueName;
    };
    std::vector<Option> options_;

private:
    void placeEdits();
    QString registryKey_;
    QBoxLayout *body_ = nullptr;
    QBoxLayout *ruleRows_ = nullptr;
    QButtonGroup *ruleGroup_ = nullptr;
    QRadioButton *yen_[5] = {};  // 1, 10, 100, 1,000, 10,000
};

// "単価一括設定".
class TF_mitsumori_tanka : public TBulkRateDialog {
    Q_OBJECT

public:
    // `companyKeiHasu`: the company's KEI_HASU, the rounding mode of a first use.
    explicit TF_mitsumori_tanka(const QString &companyKeiHasu, QWidget *owner = nullptr);
    // Writes the choices to the settings store.
    ~TF_mitsumori_tanka() override;

    static QString RegistryKey();  // "\F_mitsumori_tanka"

    // The rules, each with its rate edit (E_RITSU7 for RB_TANKA3, E_RITSU1
    // for RB_TANKA ... E_RITSU6 for RB_SHIKIRI).
    QRadioButton *RB_TANKA3 = nullptr;
    QRadioButton *RB_TANKA = nullptr;
    QRadioButton *RB_NET_TANKA = nullptr;
    QRadioButton *RB_TANKA2 = nullptr;
    QRadioButton *RB_NET_TANKA2 = nullptr;
    QRadioButton *RB_NEBIKI = nullptr;
    QRadioButton *RB_SHIKIRI = nullptr;
    ui::CalcEdit *E_RITSU1 = nullptr;
    ui::CalcEdit *E_RITSU2 = nullptr;
    ui::CalcEdit *E_RITSU3 = nullptr;
    ui::CalcEdit *E_RITSU4 = nullptr;
    ui::CalcEdit *E_RITSU5 = nullptr;
    ui::CalcEdit *E_RITSU6 = nullptr;
    ui::CalcEdit *E_RITSU7 = nullptr;
    // Rounding unit (the mode is CB_TAX_KUBUN).
    QRadioButton *RB_1 = nullptr;
    QRadioButton *RB_10 = nullptr;
    QRadioButton *RB_100 = nullptr;
    QRadioButton *RB_1000 = nullptr;
    QRadioButton *RB_10000 = nullptr;

    // The choices as the document applies them (after OK).
    doc::PriceChange Change() const;

private:
    std::vector<doc::PriceRule> rules_;  // of options_, in order
};

// "数量一括設定".
class TF_mitsumori_su : public TBulkRateDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_su(const QString &companyKeiHasu, QWidget *owner = nullptr);
    ~TF_mitsumori_su() override;

    static QString RegistryKey();  // "\F_mitsumori_su"

    QRadioButton *RB_TANKA = nullptr;       // E_RITSU1
    QRadioButton *RB_NET_TANKA = nullptr;   // E_RITSU2
    QRadioButton *RB_TANKA2 = nullptr;      // E_RITSU3
    QRadioButton *RB_NET_TANKA2 = nullptr;  // E_RITSU4
    ui::CalcEdit *E_RITSU1 = nullptr;
    ui::CalcEdit *E_RITSU2 = nullptr;
    ui::CalcEdit *E_RITSU3 = nullptr;
    ui::CalcEdit *E_RITSU4 = nullptr;
    QComboBox *CB_MARUME = nullptr;  // decimal place "1" .. "5"

    doc::QuantityChange Change() const;

    // A rate edit's shown text: "0.####", a zero shown empty; text that is
    // no number stays as typed.
    static QString RateDisplayText(const QString &text);

protected:
    void prepareShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<doc::QuantityRule> rules_;  // of options_, in order
};

// "見積単価の再計算": the estimate price of the focused line from its cost
// price. The header and the lines are the document's datasets (read only:
// INI_RIEKI_RITSU, TANKA_HOU, MARUME_KETA, MARUME_HASU, KEI_HASU of the
// header; RIEKI, M_KEI, Y_KEI of the current line); the price is written
// through `writePrice` (markup or margin, rate, unit, mode), which answers
// false when it wrote nothing.
class TF_m_tanka_recalc : public QDialog {
    Q_OBJECT

public:
    using PriceWriter = std::function<bool(bool markup, Money rate, Money unit, RoundMode mode)>;

    TF_m_tanka_recalc(ds::ClientDataSet &header, ds::ClientDataSet &lines, PriceWriter writePrice,
                      QWidget *owner = nullptr);
    // Writes the history to the settings store.
    ~TF_m_tanka_recalc() override;

    static QString RegistryKey();  // "\F_m_tanka_recalc"
    static constexpr int kHistoryMax = 20;

    QComboBox *CB_TANKA_HOU = nullptr;       // "利益率", "上乗せ率"
    QComboBox *E_INI_RIEKI_RITSU = nullptr;  // the rate, with the history
    QLabel *L_NOW = nullptr;                 // "( x % )" of the focused line
    QLabel *L_MARUME = nullptr;              // "1円未満切上げ"; a click changes it
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    int MARUME_KETA = 1;
    QString MARUME_HASU;
    bool FIRST_FLG = true;
    bool OK_FLG = false;
    QStringList SL;  // the history as read from the settings store

    // The history items, newest first.
    QStringList History() const;

    void CB_TANKA_HOUChange();
    // Opens "見積単価の丸め処理" on MARUME_KETA and MARUME_HASU; its OK
    // changes them (the header is not written).
    void L_MARUMEClick();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateMarumeLabel();
    ds::ClientDataSet &header_;
    ds::ClientDataSet &lines_;
    PriceWriter writePrice_;
};
