#pragma once
// The masters of the people and firms the documents name: customers,
// suppliers and employees. Each is a table T_<...> whose rows carry an id,
// a code, a name with its reading, the contact fields and a memo, all named
// after one prefix (CUST_ID, CUST_CD, CUST_NAME, CUST_NAME_KANA, CUST_BIKOU).
// A kind's descriptor (PartyKind) gives what differs; from it come the
// record dialog's rows and checks, the pick list's and the master window's
// common settings, which each kind then completes with its own.

#include "masters/kana_pick_list.h"
#include "masters/master_window.h"
#include "masters/record_dialog.h"

#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"

class QComboBox;
class TDM_db_list;
class TDM_db_lookup;
class TDM_db_m;
class QGridLayout;
class QHBoxLayout;
class QPlainTextEdit;

namespace ui {
class ButtonEdit;
}

namespace masters {

struct PartyKind {
    QString noun;         // "顧客": captions, hints and questions
    QString prefix;       // "CUST": the fields' common prefix
    QString table;        // "T_CUSTMOR"
    QString nameCaption;  // "顧客名"
    QString busyText;     // the refusal while the record dialog is open
    QString windowForm;   // "F_custmor"; its record dialog is "F_custmor_sub"
    QString listForm;     // "F_cust_list"
    // The record dialog's row, the master window's rows, the pick list's
    // rows and the lookup refreshed after a change.
    ds::ClientDataSet *TDM_db_m::*recordSet = nullptr;
    ds::ClientDataSet *TDM_db_m::*windowSet = nullptr;
    ds::ClientDataSet *TDM_db_list::*listSet = nullptr;
    ds::ClientDataSet *TDM_db_lookup::*lookupSet = nullptr;
    std::function<bool()> editorOpen;  // the record dialog is open
    // The record dialog on `id` (empty: a new row) whose code was `oldCode`.
    std::function<std::optional<SavedRow>(QWidget *owner, const QString &id, const QString &oldCode)> runEditor;
    bool upperCaseCode = true;  // letters typed into the code become capitals
    CloseQuestion closeQuestion = CloseQuestion::WithChanges;

    // The field "<prefix>_<suffix>": Field("CD") is "CUST_CD".
    QString Field(const char *suffix) const { return prefix + u'_' + QLatin1String(suffix); }
};

// The kinds, each defined beside its record dialog.
const PartyKind &CustomerKind();
const PartyKind &SupplierKind();
const PartyKind &EmployeeKind();

// The kind's lookup dataset refreshed (when it is open).
void RefreshPartyLookup(const PartyKind &kind);
// "選択している顧客を削除してよろしいですか？ ..."
QString PartyDeleteQuestion(const PartyKind &kind);

// The pick list's settings every kind shares; `nameWidth` is the name
// column's width.
KanaPickListSpec PartyListSpec(const PartyKind &kind, int nameWidth);

// The master window's settings every kind shares. Its labels are
// `extraHead` after code, name and reading, then the contact fields and the
// memo, then `extraTail` and the joined address (not exported).
MasterWindowSpec PartyWindowSpec(const PartyKind &kind, const QList<MasterWindowSpec::FieldLabel> &extraHead,
                                 const QList<MasterWindowSpec::FieldLabel> &extraTail);
// The columns TEL, FAX, E-mail and the joined address of the master window.
QList<grid::GridColumn> PartyContactColumns();

// The main window's opener of a kind's master window W, kept in `global`.
template <class W>
void RegisterPartyWindow(const QString &className, W *&global)
{
    TMainFrame::RegisterChildWindow(className, [&global](TMainFrame &m) -> QWidget * {
        global = new W(&m);
        return global;
    });
}

// The record dialog of a kind: its rows stand as caption and field side by
// side (each caption names its field), so the dialog stays low; Enter moves
// through them in the order they read. Members add their rows in order with
// AddCodeRow, AddNameRows, AddRow, AddContactRows and AddMemoRow.
class TPartyDialog : public TRecordDialog {
    Q_OBJECT
public:
    TPartyDialog(const PartyKind &kind, QWidget *owner);

    const PartyKind &Kind() const { return kind_; }

    QString OLD_CD;  // the code before editing; empty for a new row

    ui::ButtonEdit *CodeEdit = nullptr;
    QLineEdit *KanaEdit = nullptr;
    QLineEdit *NameEdit = nullptr;
    QComboBox *DBC_KEISYO = nullptr;  // the honorific, where the kind has one
    QLineEdit *DBE_TEL = nullptr;
    QLineEdit *DBE_FAX = nullptr;
    QLineEdit *DBE_MAIL = nullptr;
    ui::ButtonEdit *DBE_YUBIN = nullptr;
    QLineEdit *DBE_ADDRESS1 = nullptr;
    QLineEdit *DBE_ADDRESS2 = nullptr;
    QLineEdit *DBE_ADDRESS3 = nullptr;
    QLineEdit *DBE_ADDRESS4 = nullptr;
    QLineEdit *DBE_ADDRESS5 = nullptr;
    QPlainTextEdit *MemoEdit = nullptr;

    QAction *A_MAX_CODENO = nullptr;
    QAction *A_YUBIN = nullptr;

    // The next free code proposed into the code field.
    void A_MAX_CODENOExecute();
    // The address of a postal code chosen in the postal search.
    void A_YUBINExecute();

protected:
    // The rows' grid (caption, field) and the row of columns it stands in
    // (a member may add a column at its right).
    QGridLayout *Rows() const { return rows_; }
    QHBoxLayout *Columns() const { return columns_; }
    // A row: its caption panel, the field and what stands beside it; the
    // caption names the field (its buddy). Returns the caption.
    QLabel *AddRow(const QString &caption, QWidget *field, QWidget *beside = nullptr);
    QLineEdit *Line(const char *name, const QString &field, const QString &hint, TImeMode ime);
    ui::ButtonEdit *ButtonLine(const char *name, const QString &field, const QString &hint, TImeMode ime);
    // The honorific box ("御中", "様") bound to KEISYO, kept in DBC_KEISYO.
    QComboBox *KeisyoBox();
    // コードNo (with a check box beside it), ふりがな and the name (with the
    // honorific beside it), in the order of entry.
    void AddCodeRow(QWidget *beside = nullptr);
    void AddNameRows(QWidget *besideName = nullptr);
    // TEL, FAX, E-mail, 〒 and the five address fields.
    void AddContactRows();
    // 備考.
    void AddMemoRow();

    // The code is free (else refused at the code field); code and name
    // trimmed.
    bool ExtraChecks() override;
    // Once, when the dialog first shows with its row open (the focus then
    // goes to the code).
    virtual void FirstShown() {}
    void showEvent(QShowEvent *event) override;

private:
    PartyKind kind_;
    QHBoxLayout *columns_ = nullptr;
    QGridLayout *rows_ = nullptr;
    QWidget *codeBeside_ = nullptr;
    bool focused_ = false;
};

// The record dialog of `kind` run behind its single-instance guard `global`.
template <class D>
std::optional<SavedRow> RunPartyEditor(D *&global, const PartyKind &kind, QWidget *owner, const QString &id,
                                       const QString &oldCode)
{
    return RunCodedEditor<D>(global, owner, kind.busyText, id, oldCode, kind.Field("ID"), kind.Field("CD"));
}

}  // namespace masters
