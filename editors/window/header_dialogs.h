#pragma once
// Small dialogs over the open document's header, for every kind of
// document: "プロパティ" (dates, number, id, the number of lines and the
// document's folder), "住所入力" (postal code and address) and "項目タイトルの
// 編集" (the captions of the free items of the cover). What is typed goes
// straight into the header; the editor saves or undoes it like any other
// edit. A HeaderDialogKind names what differs between the kinds: the
// prefix of the header's fields and the form names.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace ui {
class ButtonEdit;
}
namespace ds {
class ClientDataSet;
}

namespace window {

struct HeaderDialogKind {
    // Prefix of the header's own fields: "M" for M_NO, M_ID, M_FOLDER_ID,
    // M_KOMOKU1_STR; the folders carry <prefix>_FOLDER_ID and _FOLDER_NAME.
    QString prefix;
    // Middle of the form names: "mitsumori" for F_mitsumori_kanri.
    QString form;
    // How many free items the cover has (captions <prefix>_KOMOKU<n>_STR).
    int titleCount = 8;

    // The address dialog's caption and its honorific row (KEISYO).
    QString addressCaption = QStringLiteral("住所入力");
    bool honorific = false;
    // The number and id fields when they are not <prefix>_NO and <prefix>_ID.
    QString noField = {};
    QString idField = {};
    // The properties show the dates and the number of lines (a document
    // with lines); without, only the number, the id and the folder.
    bool documentFacts = true;

    QString Field(const char *rest) const { return prefix + QLatin1String(rest); }
    QString NoField() const { return noField.isEmpty() ? Field("_NO") : noField; }
    QString IdField() const { return idField.isEmpty() ? Field("_ID") : idField; }
    QString FormName(const char *rest) const { return QStringLiteral("F_") + form + QLatin1String(rest); }
};

// "プロパティ": read-only facts of the document and its folder.
class TPropertiesDialog : public QDialog {
    Q_OBJECT

public:
    // `lines`: every line of the document; `folders`: the kind's folders
    // (<prefix>_FOLDER_ID, <prefix>_FOLDER_NAME, LINK_ID, P_LINK_ID).
    TPropertiesDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, ds::ClientDataSet &lines,
                      ds::ClientDataSet &folders, QWidget *owner = nullptr);
    // A record without lines (a project); `folders` may be none.
    TPropertiesDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, ds::ClientDataSet *folders,
                      QWidget *owner = nullptr);
    ~TPropertiesDialog() override;

    QLabel *L_INSERT_DATE = nullptr;
    QLabel *L_UPDATE_DATE = nullptr;
    QLabel *L_NO = nullptr;         // L_M_NO, L_S_NO, L_KOJI_CD
    QLabel *L_ID = nullptr;         // L_M_ID, L_S_ID, L_KOJI_ID
    QLabel *L_REC_COUNT = nullptr;  // every line of the document, not only the page
    QComboBox *E_FOLDER_ID = nullptr;  // a drop-down of the folder tree
    QPushButton *B_CLOSE = nullptr;

    // Writes the folder into the header (the drop-down's choice).
    void SelectFolder(const QString &folderId);
    // The folder id the drop-down shows.
    QString ShownFolder() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    // Fills the facts and the folder tree from the record.
    void refresh();
    void buildTree();
    void showFolder(const QString &folderId);

    HeaderDialogKind kind_;
    ds::ClientDataSet &header_;
    ds::ClientDataSet *lines_ = nullptr;
    ds::ClientDataSet *folders_ = nullptr;
    QStandardItemModel *model_ = nullptr;
};

// "住所入力": the postal code and the five address lines of the header.
// A postal code chosen in the postal-code search fills the prefecture, city
// and town from the dictionary. "閉じる", Escape and the close box close it;
// closing posts the header.
class TAddressDialog : public QDialog {
    Q_OBJECT

public:
    TAddressDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, QWidget *owner = nullptr);
    ~TAddressDialog() override;

    ui::ButtonEdit *DBE_YUBIN = nullptr;
    QLineEdit *DBE_AD1 = nullptr;
    QLineEdit *DBE_AD2 = nullptr;
    QLineEdit *DBE_AD3 = nullptr;
    QLineEdit *DBE_AD4 = nullptr;
    QLineEdit *DBE_AD5 = nullptr;
    QComboBox *DBE_KEISYO = nullptr;  // only with the kind's honorific row
    QPushButton *B_CLOSE = nullptr;

    // The postal-code search (F4 or the button of DBE_YUBIN).
    void A_YUBINExecute();
    // The postal-code search window of every address dialog: the ZIPCODE
    // chosen, nothing when the search was left without a choice. The
    // program sets it at start; while none is set the search does nothing.
    static inline std::function<std::optional<QString>(QWidget *owner)> ZipSearch;
    // The longest postal code the field takes, and what it says to a longer one.
    static constexpr int kYubinLength = 8;
    static const QString YubinTooLongText;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ds::ClientDataSet &header_;
};

// "項目タイトルの編集": the captions <prefix>_KOMOKU1_STR and on. Esc closes;
// closing posts the header.
class TItemTitleDialog : public QDialog {
    Q_OBJECT

public:
    TItemTitleDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, QWidget *owner = nullptr);
    ~TItemTitleDialog() override;

    // DBE_<prefix>_KOMOKU<n>_STR by item number 1..titleCount.
    QLineEdit *Edit(int item) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    HeaderDialogKind kind_;
    ds::ClientDataSet &header_;
};

}  // namespace window
