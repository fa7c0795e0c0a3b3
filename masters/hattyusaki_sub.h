#pragma once
// The supplier editor (TF_hattyusaki_sub, "発注先登録"): adds or edits one
// row of T_HATTYUSAKI. Beyond the customer editor's fields it holds the
// supplier's category (a code typed or picked from the category list, the
// name shown beside it), the switch that keeps the supplier in the supplier
// pick list, and the supplier's defaults for the header items of purchase
// orders: items 1 to 8 are the supplier's own unless the company settings
// take the item from the estimate settings (then shown read-only), item 9
// is always the supplier's, item 10 is carried without a field.

#include "masters/party_master.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;

namespace ui {
class ButtonEdit;
}

namespace masters {

inline const QString kTyumonIniQuestion = QStringLiteral("注文書情報を初期化します。よろしいですか？");
inline const QString kSupplierBusyText = QStringLiteral("すでに登録画面が開かれています。");

class TF_hattyusaki_sub : public TPartyDialog {
    Q_OBJECT
public:
    explicit TF_hattyusaki_sub(QWidget *owner);

    QString &OPEN_HATTYUSAKI_ID = OPEN_KEY;

    ui::ButtonEdit *&DBE_HATTYUSAKI_CD = CodeEdit;
    QCheckBox *CB_LIST_FLG = nullptr;
    QLineEdit *&DBE_HATTYUSAKI_NAME = NameEdit;
    ui::ButtonEdit *DBE_SYOZOKU_ID = nullptr;
    QLineEdit *DBE_SYOZOKU_NAME = nullptr;
    QGroupBox *GB_TYUMON = nullptr;
    // Order defaults, index 0 = item 1: the title edits and the value fields
    // (QLineEdit for items 1-6, QPlainTextEdit for 7-9).
    QLineEdit *TitleEdit[9] = {};
    QWidget *ValueEdit[9] = {};
    QPushButton *BB_TYUMON_INI = nullptr;

    QAction *A_H_SYOZOKU_LIST = nullptr;
    QAction *A_TYUMON_INI = nullptr;

    void A_H_SYOZOKU_LISTExecute();
    void A_TYUMON_INIExecute();
    // Binds the rows of the order defaults as the company switches say.
    void A_TYUMON_TENKI_VIEWExecute();
    // Item n (1..8) is shown from the company's estimate settings.
    bool CompanyItem(int n) const;

protected:
    QVariantMap StartValues() const override;
    void DataSetOpened() override;
    void BeforePost(ds::ClientDataSet &d) override;
    void FirstShown() override { A_TYUMON_TENKI_VIEWExecute(); }

private:
    bool tenkiBound_ = false;
};

extern TF_hattyusaki_sub *F_hattyusaki_sub;

// The openers' call: refuses while an editor is open, else edits `id`
// (empty: a new supplier) with `oldCode`; the saved id and code.
std::optional<SavedRow> RunSupplierEditor(QWidget *owner, const QString &id, const QString &oldCode);

}  // namespace masters
