#pragma once
// The supplier categories (T_H_SYOZOKU): the pick list TF_h_syozoku_list
// ("発注者区分リスト"), opened by the supplier editor and by a category code
// typed into a supplier, where categories are also added, edited and
// deleted; and the category editor TF_h_syozoku_sub ("発注先区分登録").

#include "masters/kana_pick_list.h"
#include "masters/record_dialog.h"

namespace ui {
class ButtonEdit;
}

namespace masters {

inline const QString kHSyozokuInUseText = QStringLiteral("発注先で使用されているので削除できません。");

class TF_h_syozoku_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_h_syozoku_sub(QWidget *owner);

    QString &OPEN_SYOZOKU_ID = OPEN_KEY;
    QString OLD_CD;  // the code at opening; empty for a new category

    ui::ButtonEdit *DBE_SYOZOKU_CD = nullptr;
    QLineEdit *DBE_SYOZOKU_NAME = nullptr;
    QAction *A_MAX_CODENO = nullptr;

    void A_MAX_CODENOExecute();

protected:
    bool ExtraChecks() override;
    void showEvent(QShowEvent *event) override;
};

extern TF_h_syozoku_sub *F_h_syozoku_sub;

// A code prefix over T_H_SYOZOKU: " AND SYOZOKU_CD STARTING WITH :P " for a
// non-empty prefix taken as typed (blanks, quotes, % and _ are characters).
SearchStatement HSyozokuPrefixCondition(const QString &prefix);

class TF_h_syozoku_list : public TKanaPickList {
    Q_OBJECT
public:
    explicit TF_h_syozoku_list(QWidget *owner);
    ~TF_h_syozoku_list() override;
    QString &SYOZOKU_ID = RESULT;
    // (Re)queries with OPEN_CD as the code prefix (empty: every category).
    void H_SYOZOKU_LIST_OPEN(const QString &OPEN_CD) { LIST_OPEN(OPEN_CD); }

protected:
    QString WordValuePrefix(const QComboBox *) const override { return {}; }
};

extern TF_h_syozoku_list *F_h_syozoku_list;

// The pick list behind a category code typed into a supplier.
std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *owner);

// The supplier editor's button: every category, positioned on `currentCode`
// (else narrowed to it as a prefix); the chosen SYOZOKU_ID or nothing.
std::optional<QString> PickHSyozoku(QWidget *owner, const QString &currentCode);

}  // namespace masters
