#pragma once
// The record dialog: adds one row to a master table or edits one existing
// row, shown modally by a pick list, a master window or an editor.
//
// A member is a subclass that passes its descriptor (RecordDialogSpec) and
// lays out its fields with AddTextEdit / Bind. The opener writes the mode
// into the hidden panel P_KUBUN (SetMode), names the row in OPEN_KEY (the
// members give it their own name, OPEN_KOMOKU_NAME ...) and optional start
// values, shows the dialog modally and reads COMMIT_FLG afterwards;
// RunRecordDialog does all of that with the single-instance guard.
//
// The dialog edits the data module's record dataset of the member, opened
// when shown and closed when the dialog is destroyed. 登録 (F11) checks and
// saves in one transaction, 中止 (F12) asks and discards, the close box asks
// "変更を保存しますか？". A refused save keeps the dialog open with the
// change pending, also when it was the close box's "Yes". When the program
// is told to stop, such a dialog keeps the stop's time running and its
// fields go to a recovery copy at the end.

#include "app/frame/stop_request.h"
#include "platform/ui/message_box.h"

#include <QDialog>
#include <QHash>
#include <QScopeGuard>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ds {
class ClientDataSet;
class FieldBinding;
}

namespace masters {

// The save error of the record dialogs.
inline const QString kRegisterErrorText =
    QStringLiteral("登録エラーが発生しました。\r\n\r\n※既に登録されていないか確認してください。");
inline const QString kRegisterConflictText = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。\r\n"
    "編集を中止して再度開き直してください。");
inline const QString kCancelQuestionText =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
inline const QString kSaveQuestionText = QStringLiteral("変更を保存しますか？");
inline const QString kModeNew = QStringLiteral("新規");
inline const QString kModeEdit = QStringLiteral("修正");

// What a master window's caption names ("顧客登録", "顧客リスト": "顧客");
// "データ" when it names nothing else.
inline QString RecordNoun(const QString &caption)
{
    for (const QString &suffix : {QStringLiteral("登録"), QStringLiteral("リスト")})
        if (caption.endsWith(suffix) && caption.size() > suffix.size())
            return caption.chopped(suffix.size());
    return QStringLiteral("データ");
}

enum class CheckOrder {
    RequiredFirst,    // required fields, then the connection
    ConnectionFirst,  // the connection, then the required fields
};

enum class CloseQuestion {
    WithChanges,  // the close box asks only when something was changed
    Always,       // it asks whenever the dialog was neither saved nor cancelled
    NewOrChanges, // it asks for a new row always, for an edited one only with changes
};

// A field that must hold a text other than blanks, with its message.
struct RequiredField {
    QString field;
    QString message;  // "項目を入力してください。"
};

struct RecordDialogSpec {
    QString formName;  // "F_komoku_sub"
    QString caption;   // "項目登録"
    // The record dataset of the data module (CDS_KOMOKU ...).
    std::function<ds::ClientDataSet *()> dataSet;
    // The parameter of the dataset's statement that names the row.
    QString keyParam;
    // A new row takes MAX(SORT_ID) + 1 of this table at its save; empty: the
    // member has no order column.
    QString sortTable;
    std::vector<RequiredField> required;  // checked in this order
    CheckOrder checkOrder = CheckOrder::RequiredFirst;
    CloseQuestion closeQuestion = CloseQuestion::WithChanges;
    QString failureText = kRegisterErrorText;  // a refused save
    QString closeQuestionText = kSaveQuestionText;  // the close box's question
    // The close box's "No" goes through Cancel_Chk (asked only with changes)
    // and keeps the dialog open when that is refused.
    bool closeNoAsksCancel = false;
};

struct CodeTable;

class TRecordDialog : public QDialog, public stop::TFieldsRecoverable {
    Q_OBJECT
public:
    TRecordDialog(RecordDialogSpec spec, QWidget *owner);
    ~TRecordDialog() override;

    const RecordDialogSpec &Spec() const { return spec_; }
    ds::ClientDataSet *DataSet() const;

    // ---- Opener's side ----
    // The row to edit (the key's text or id); empty for a new row.
    QString OPEN_KEY;
    // "新規" in green or "修正" in red on the hidden panel.
    void SetMode(bool isNew);
    bool IsNew() const;
    QLabel *P_KUBUN = nullptr;
    // True after a successful save (read after the modal call).
    bool COMMIT_FLG = false;
    // True while a close must ask about unsaved changes.
    bool CLOSE_FLG = false;

    // ---- Operations ----
    void A_DATASET_OPENExecute();
    // Checks and saves, then closes; false when it did not save.
    bool A_COMMITExecute();
    void A_CANCELExecute();
    bool Cancel_Chk();
    void CANCEL_SUB();
    // The required fields in order: the first blank one is reported, gets
    // the focus, and false comes back. Then ExtraChecks.
    bool Error_Chk();
    // The field's text was changed since the dialog opened (also text typed
    // into an edit and not yet written).
    virtual bool HasChanges();
    // Open with changes a close would ask about.
    bool HasUnsavedWork() const override;

    QAction *A_COMMIT = nullptr;
    QAction *A_CANCEL = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;

    // The edit bound to `field`; null when none is.
    QWidget *EditOf(const QString &field) const;

protected:
    // ---- For the members ----
    // Values a new row starts with (field → value), set through the field's
    // typed-input handler so that they are cut like typed text; empty
    // values are skipped.
    virtual QVariantMap StartValues() const { return {}; }
    // Values the dialog holds outside the dataset (check boxes), written
    // into the record before the checks of a save and before 中止 asks.
    virtual void ControlsToRecord() {}
    // Checks after the required fields; report and return false to refuse.
    virtual bool ExtraChecks() { return true; }
    // After the dataset was opened (and a new row appended): values the
    // dataset does not hold for the dialog.
    virtual void DataSetOpened() {}
    // At the save, after the order number and before the post: values the
    // dialog holds outside the dataset.
    virtual void BeforePost(ds::ClientDataSet &d) { (void)d; }
    // After a successful save, before the dialog closes (lookup refreshes).
    virtual void Saved() {}
    // The layout the members add their fields to (above the buttons).
    QVBoxLayout *Body() const { return body_; }
    // A caption panel "JvPanel<n>" with `title` in the title colours.
    QLabel *AddTitlePanel(const QString &title);
    // The same panel, not yet placed.
    QLabel *CaptionPanel(const QString &title);
    // A titled line edit `name` bound to `field`, with its hint.
    QLineEdit *AddTextEdit(const QString &name, const QString &field, const QString &title, const QString &hint);
    // Binds any edit widget to `field` of the dataset.
    ds::FieldBinding *Bind(QWidget *edit, const QString &field);
    // The binding of `edit`; null when it has none.
    ds::FieldBinding *BindingOf(const QWidget *edit) const;
    // 最大コード: the next free code of `t` for this row, once the user
    // agreed, written into its code field (the record put into editing);
    // the focus then on `box` with the caret at its end.
    void ProposeCodeInto(const CodeTable &t, QLineEdit *box);
    // 郵便番号: the address chosen in the postal search written into the
    // record; the focus then on `next`.
    void FillAddressFromZip(QWidget *next);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool editing() const;
    bool connectionCheck() const;
    bool save();
    void finish(bool committed);

    RecordDialogSpec spec_;
    QVBoxLayout *body_ = nullptr;
    QHash<QString, QWidget *> edits_;
    std::vector<ds::FieldBinding *> bindings_;
    int panels_ = 0;
    bool shown_ = false;
};

// The opener's protocol: refuses with `busyText` (a warning) while `global`
// holds a dialog; otherwise creates a D owned by `owner`, stores it in
// `global`, lets `setup` name the row and the mode, shows it modally, hands
// it to `after` (the saved row is still in its dataset) and frees it,
// clearing `global` also when an error ends the call. Returns COMMIT_FLG.
template <class D>
bool RunRecordDialog(D *&global, QWidget *owner, const QString &busyText, const std::function<void(D &)> &setup,
                     const std::function<void(D &)> &after = {})
{
    if (global) {
        MessageBox::warning(busyText, owner);
        return false;
    }
    D *d = new D(owner);
    global = d;
    auto cleanup = qScopeGuard([&] {
        global = nullptr;
        delete d;
    });
    setup(*d);
    d->exec();
    const bool committed = d->COMMIT_FLG;
    if (after)
        after(*d);
    return committed;
}

}  // namespace masters
