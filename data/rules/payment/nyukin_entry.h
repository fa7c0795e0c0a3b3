#pragma once
// One payment received against an invoice, entered, copied or corrected
// without any widget: the row of CDS_NYUKIN opened or started (today's date,
// the invoice taken from what is open, the unpaid rest proposed), the input
// checks in their order, and the save that stores the row and re-sums the
// paid totals of the former and the new invoice and project in one
// transaction. The payment dialog maps its fields and keys onto this.

#include <QString>
#include <QStringList>

#include <functional>

class TDM_db_m;
namespace ds {
class ClientDataSet;
}

namespace nyukin {

inline const QString kAdvanceMark = QStringLiteral("内金");
inline const QString kNoDateText = QStringLiteral("入金日を入力して下さい。");
inline const QString kNoAmountText = QStringLiteral("入金額を入力してください。");
inline const QString kNoInvoiceText = QStringLiteral("請求書を選択してください。");
inline const QString kConflictText = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。\r\n"
    "編集を中止して再度開き直してください。");

// Where a new payment can take its invoice from.
struct InvoiceSources {
    QString openInvoiceId;        // the invoice open in the invoice editor
    QString listFilterId;         // the payment list's invoice filter
    int projectInvoiceCount = 0;  // rows of the open project's invoice list
    QString projectInvoiceId;     // its current row's invoice
};
struct ChosenInvoice {
    QString sId;           // empty: none
    bool advance = false;  // the advance mark starts ticked
};
// The first source that applies: the open invoice (with the advance mark),
// the list's filter, the project's only invoice; else none.
ChosenInvoice ChooseInvoice(const InvoiceSources &sources);

// The payment list's invoice filter (its conditions dialog sets it while it
// exists); empty when there is none.
inline std::function<QString()> ListFilterSId;

// The sources as they stand: CDS_SEIKYU active, ListFilterSId,
// CDS_KOJI_SEIKYU open.
InvoiceSources CurrentSources(TDM_db_m &m);

class TNyukinEntry {
public:
    explicit TNyukinEntry(TDM_db_m &m);
    ~TNyukinEntry();

    // ---- Set by the opener ----
    QString OPEN_NYUKIN_ID;  // the payment to edit; empty for a new one and a copy
    bool IsNew = true;       // "新規" (new or copy) or "修正"
    bool INS_COPY_MODE = false;
    QString INS_COPY_NYUKIN_ID;

    // ---- Kept by the entry ----
    QString OLD_S_ID, OLD_KOJI_ID;  // as opened
    bool COMMIT_FLG = false;
    // The advance mark as the dialog's check box holds it.
    bool UCHIKIN = false;

    ds::ClientDataSet &DataSet() const;

    // Opens the payment (or starts a new one / the copy), takes the work
    // name and proposes the amount, and posts the row into the client
    // dataset. False when the payment cannot be read (message shown).
    bool Open();
    // Starts the copy of INS_COPY_NYUKIN_ID: every stored value but the id
    // and the times. False when the source is gone.
    bool A_INS_COPY();

    // The checks in their order; the first failure is shown and named.
    enum class Check { Ok, Date, Amount, Invoice };
    Check InputCheck();
    // Checks, the connection, the invoice's project, then the save with the
    // old and new invoice and project. On a refused save the conflict
    // message is shown and the row stays as typed. `failed`: the check
    // that refused (Ok when the save itself failed).
    bool A_COMMIT(Check *failed = nullptr);
    // Something typed or started and not saved.
    bool Pending() const;
    // Discards everything not saved.
    void Cancel();

private:
    TDM_db_m &m_;
};

}  // namespace nyukin
