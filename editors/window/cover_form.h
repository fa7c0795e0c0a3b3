#pragma once
// The form of a document's cover sheet (表紙), shared by the estimate and
// the invoice: header fields bound to edits one row a caption, narrow
// boxes standing at the left, the memos, the address shown as one text
// with its button, the button of the item titles, the tax printing with
// its rate, the folder the document lies in, and what the sheet shows of
// the header beyond its edits, kept up to date as the header changes.

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QFormLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPlainTextEdit;
class QWidget;
namespace ds {
class ClientDataSet;
class FieldBinding;
}  // namespace ds

namespace window {

class CoverForm {
public:
    // Runs a command of the editor by its action name.
    using RunCommand = std::function<void(const char *action)>;

    // Sets a QFormLayout on `sheet`; the bindings of the editable fields go
    // to `bindings`.
    CoverForm(ds::ClientDataSet &h, QWidget *sheet, RunCommand run, QList<QObject *> &bindings);

    // The sheet the cover is built on (P_OMOTE), scrolling on `page`
    // (ScrollBox1, no stop of its own between the cover's fields).
    static QWidget *ScrollingSheet(QWidget *page);

    QFormLayout *Form() const { return form_; }
    QWidget *Sheet() const { return sheet_; }
    // A click handler running `action`.
    std::function<void()> Runner(const char *action) const;

    ds::FieldBinding *Bind(QWidget *edit, const char *field, const QString &caption, bool readOnly);
    // An edit of `field`. With `pick` a button edit whose button runs that
    // command (an empty name: the button is wired by the caller).
    QLineEdit *LineEdit(const char *object, const char *field, const QString &caption, const char *pick = nullptr,
                        bool readOnly = false);
    // A four-line memo of `field`.
    QPlainTextEdit *Memo(const char *object, const char *field, const QString &caption);
    // A row of `widgets` under `caption` (its label named `labelName`).
    void Row(const QString &caption, std::initializer_list<QWidget *> widgets, const char *labelName = nullptr);
    static QWidget *Narrow(QWidget *w, int width);

    // The address as one text (DBT_ADDRESS1234), the building on a line of
    // its own (DBT_ADDRESS5) and the button SB_ADDRESS running A_ADDRESS.
    void AddressRow();
    // The button of the item titles (SpeedButton2) running `action`.
    void TitlesButton(const char *action);
    // 消費税: the tax printing and the rate (DBE_TAX_RITSU3), returned.
    QLineEdit *TaxRow();
    // フォルダ: the folder name (`object`); a click shows the properties.
    QLabel *FolderRow(const char *object);
    // Keeps the address, the folder name (<prefix>_FOLDER_NAME) and the
    // titles of the free items `firstTitle`..10 (<prefix>_KOMOKUn_STR) up to
    // date with the header; `now` shows them at once.
    void Follow(const QString &prefix, int firstTitle, bool now);

    // Read-only edits take no focus (the invoice); the estimate's do.
    bool readOnlyTakesFocus = false;

private:
    ds::ClientDataSet &h_;
    QWidget *sheet_;
    RunCommand run_;
    QList<QObject *> &bindings_;
    QFormLayout *form_;
    QLabel *address_ = nullptr;
    QLabel *address5_ = nullptr;
    QLabel *folder_ = nullptr;
};

}  // namespace window
