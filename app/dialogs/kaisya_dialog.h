#pragma once
// The company record: the firm's own row of T_KAISYA and the default cover
// items of estimates, invoices, execution budgets and orders (T_KAISYA_M,
// _S, _Y, _T), edited in the main data module's CDS_KAISYA datasets and
// saved together in one transaction.

#include "app/frame/stop_request.h"
#include "platform/dataset/money.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TF_kaisya_h_fukurihi;
class TMainFrame;

namespace ds {
class ClientDataSet;
class Field;
class FieldBinding;
}

// A small pick list: rows of (key, text), an optional filter edit, OK and
// "キャンセル". A double click or OK picks the current row.
class TF_kaisya_pick : public QDialog {
    Q_OBJECT

public:
    struct Row {
        QString key;
        QString text;
    };
    TF_kaisya_pick(const QString &caption, std::vector<Row> rows, bool withFilter, QWidget *owner = nullptr);

    QLineEdit *CB_FILTER = nullptr;  // only with a filter
    QListWidget *LB_LIST = nullptr;

    bool SELECT_FLG = false;
    QString SelectedKey;
    QString SelectedText;

    // Places the list on the row of `key` (nothing when it is not shown).
    void LocateKey(const QString &key);
    // Picks the current row; false when there is none.
    bool PickCurrent();

private:
    void fill();

    std::vector<Row> rows_;
};

class TF_kaisya : public QDialog, public stop::TFieldsRecoverable {
    Q_OBJECT

public:
    explicit TF_kaisya(QWidget *owner = nullptr);
    ~TF_kaisya() override;

    // Opens the dialog modally for the main window; true when it saved.
    static bool Run(TMainFrame &owner);

    // True while the dialog is open unsaved; False once saved or cancelled.
    bool CLOSE_FLG = false;
    // True while a folder list is dropped down.
    bool D_DOWN_FLG = false;
    QString OLD_TANKA_KUBUN;
    Money OLD_TAX_RITSU;
    // True once the record was saved.
    bool OK_FLG = false;

    QAction *A_COMMIT = nullptr;  // F11
    QAction *A_CANCEL = nullptr;  // F12
    QAction *A_LIST = nullptr;    // F4

    QTabWidget *PageControl = nullptr;
    QPushButton *B_COMMIT = nullptr;
    QPushButton *B_CANCEL = nullptr;
    QPushButton *B_H_FUKURIHI = nullptr;
    QPushButton *B_HATTYUSAKI_UPDATE = nullptr;
    QLabel *L_MARUME = nullptr;
    // The start-up password: typed masked, stored as a salted hash. Empty
    // keeps the stored password; CHK_NO_PASSWORD removes it.
    QLineEdit *E_L_PASSWORD = nullptr;
    QCheckBox *CHK_NO_PASSWORD = nullptr;

    TF_kaisya_h_fukurihi *F_kaisya_h_fukurihi = nullptr;

    // The widget showing `fieldName` (of any of the five datasets).
    QWidget *FieldWidget(const QString &fieldName) const;

    void A_COMMITExecute();
    void A_CANCELExecute();
    void A_LISTExecute();
    void B_H_FUKURIHIClick();
    void B_HATTYUSAKI_UPDATEClick();
    void L_MARUMEClick();
    // Pickers of a format code edit (the program's format list of the
    // edit's kind, through PickLists) and of an item text edit.
    void FormatPick(QWidget *edit);
    void MidashiPick(QWidget *edit);

    // "<unit with thousands separators>円未満<mode>".
    QString MarumeText() const;

    // True when any of the five datasets holds an edit or unsaved changes,
    // or a password was typed or removed.
    bool HasChanges() const;
    bool HasUnsavedWork() const override { return CLOSE_FLG && isVisible() && HasChanges(); }

    static const QString SaveErrorText;       // "登録エラーが発生しました。"
    static const QString HasuRequiredText;    // "端数処理の方法を選択してください。"
    static const QString TankaRequiredText;   // "単価が税抜か税込か選択してください。"
    static const QString CancelQuestionText;  // "中止してよろしいですか？..."
    static const QString PasswordSetText;     // placeholder of a stored password
    static QString TankaChangedText(const QString &oldKubun, const QString &newKubun);
    static QString TaxChangedText(const QString &oldRate, const QString &newRate);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    enum class SaveResult { Saved, Refused, Failed };

    struct ItemRow {
        QWidget *title = nullptr;
        QWidget *text = nullptr;
        ds::FieldBinding *titleBinding = nullptr;
        ds::FieldBinding *textBinding = nullptr;
    };

    void buildHeader(QWidget *area);
    QWidget *buildMitsumoriTab();
    QWidget *buildSeikyuTab();
    QWidget *buildYosanTab();
    QWidget *buildTyumonTab();
    QWidget *buildKojiTab();
    QWidget *itemsBox(const QString &prefix, int count, bool withTenki, std::vector<ItemRow> &rows);
    QWidget *folderRow(const QString &kind);
    QWidget *formatRow(const QString &caption, const QString &prefix);

    QWidget *bindEdit(const QString &dataSetName, const QString &field, QWidget *w, int imeMode);
    ds::ClientDataSet *dataSet(const QString &name) const;
    std::vector<ds::ClientDataSet *> dataSets() const;

    void reload();
    void updateTenkiView(const QString &prefix);
    void rebindItem(ItemRow &row, ds::ClientDataSet &ds, const QString &prefix, int item, bool readOnly);
    void fillFolders();
    void showFolder(const QString &kind);
    void updateFolderEnabled(const QString &kind);
    void updateMarumeLabel();
    void companyFieldChanged(ds::Field *field);
    void showPasswordState();

    bool commitPending();
    bool requiredCheck();
    SaveResult save();
    bool askConfirm(const QString &text);
    // The value L_PASSWORD must take at the save, or nothing when it stays.
    bool passwordChange(QVariant &newValue) const;
    void cancelAll();

    std::vector<ItemRow> mItems_, sItems_, yItems_, tItems_;
    QHash<QString, QWidget *> fieldWidgets_;
    QHash<QString, QString> formatKinds_;  // format edit name -> document kind
    bool closing_ = false;
};
