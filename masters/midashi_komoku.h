#pragma once
// The prepared values of the documents' heading items (T_MIDASHI_KOMOKU),
// one list per header column (M_KOMOKU1 .. M_KOMOKU6 of the estimate,
// S_ of the invoice, T_ of the order, Y_ of the budget cover): the pick
// list "項目リスト" and the record dialog "項目登録".
//
// The header column selects the master rows, is the column the history
// counts in its document table, and names the registry values of the two
// word histories. It is only ever one of the fixed columns above: any
// other value opens nothing and says so. The master has no order column:
// a move exchanges the texts of two rows, whose ids stay.

#include "masters/pick_list.h"
#include "masters/record_dialog.h"

class QLineEdit;

namespace masters {

class TF_midashi_komoku_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_midashi_komoku_sub(QWidget *owner);
    QString &OPEN_ID = OPEN_KEY;      // MIDASHI_KOMOKU_ID; empty for a new row
    QString FIELD_NAME;               // the header column of a new row
    QString INS_MIDASHI_KOMOKU_NAME;  // the text a new row starts with
    QLineEdit *DBE_MIDASHI_KOMOKU_NAME = nullptr;

protected:
    QVariantMap StartValues() const override;
};

class TF_midashi_komoku_list : public TPickList {
    Q_OBJECT
public:
    explicit TF_midashi_komoku_list(QWidget *owner);
    QString FIELD_NAME;  // the header column being filled ("M_KOMOKU1")
    QString &MIDASHI_KOMOKU_NAME = RESULT;

protected:
    QString WordValuePrefix(const QComboBox *box) const override;
    void showEvent(QShowEvent *event) override;

private:
    bool checked_ = false;
};

// Whether `fieldName` is one of the header columns of heading items.
bool IsMidashiKomokuField(const QString &fieldName);
// The header table of `call` ("見積" → T_MITSUMORI, "請求" → T_SEIKYU,
// "予算" → T_MITSUMORI_Y, "注文" → T_TYUMON) when `fieldName` is one of its
// heading-item columns; empty otherwise.
QString MidashiKomokuTable(const QString &call, const QString &fieldName);

// The master rows of `fieldName` (bound, never spliced) matching `search`.
SearchStatement MidashiKomokuMasterStatement(const QString &fieldName, const QString &search);
// The values used in that header column of `call`'s documents with their
// count; nothing when the pair is not a known table and column.
std::optional<SearchStatement> MidashiKomokuHistoryStatement(const QString &call, const QString &fieldName,
                                                             const QString &search, const QString &order);

extern TF_midashi_komoku_sub *F_midashi_komoku_sub;
extern TF_midashi_komoku_list *F_midashi_komoku_list;

}  // namespace masters
