#pragma once
// The summary categories (T_SYUKEI_NAME): the pick list "集計分類リスト" and
// the record dialog "集計分類登録". Both grids show each category in its
// colour; the history counts the categories of estimate lines or of
// materials; a saved change or a deletion reads the categories' lookup
// dataset again.

#include "masters/colours.h"
#include "masters/pick_list.h"

class QLineEdit;

namespace masters {

class TF_syukei_name_sub : public TColourRecordDialog {
    Q_OBJECT
public:
    explicit TF_syukei_name_sub(QWidget *owner);
    QString &OPEN_SYUKEI_NAME = OPEN_KEY;
    QString INS_SYUKEI_NAME;  // the name a new category starts with
    QLineEdit *DBE_SYUKEI_NAME = nullptr;

protected:
    QVariantMap StartValues() const override;
};

class TF_syukei_name_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_syukei_name_list(QWidget *owner);
    QString &KOMOKU_NAME = RESTRICT;  // the item name of the line or material
    QString &SYUKEI_NAME = RESULT;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool checked_ = false;
};

// The usage history of categories for `call` ("見積": estimate lines, "部材":
// materials) with each category's colour in the master: `komokuName`
// filters the item names, `search` the category names (both trimmed here;
// empty: left out). Nothing for another call.
std::optional<SearchStatement> SyukeiHistoryStatement(const QString &call, const QString &komokuName,
                                                      const QString &search, const QString &order);

extern TF_syukei_name_sub *F_syukei_name_sub;
extern TF_syukei_name_list *F_syukei_name_list;

}  // namespace masters
