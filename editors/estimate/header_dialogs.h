#pragma once
// Small dialogs over the open estimate's header: "プロパティ" (dates, number,
// id, the number of lines and the estimate's folder), "住所入力" (postal code
// and address) and "項目タイトルの編集" (the captions of the eight free items
// of the cover). What is typed goes straight into the header; the editor
// saves or undoes it like any other edit.

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class TMitsumoriDocument;

namespace ui {
class ButtonEdit;
}
namespace ds {
class ClientDataSet;
}

// "プロパティ": read-only facts of the estimate and its folder.
class TF_mitsumori_kanri : public QDialog {
    Q_OBJECT

public:
    // `folders`: the estimate folders (M_FOLDER_ID, M_FOLDER_NAME, LINK_ID,
    // P_LINK_ID).
    TF_mitsumori_kanri(TMitsumoriDocument &doc, ds::ClientDataSet &folders, QWidget *owner = nullptr);
    ~TF_mitsumori_kanri() override;

    QLabel *L_INSERT_DATE = nullptr;
    QLabel *L_UPDATE_DATE = nullptr;
    QLabel *L_M_NO = nullptr;
    QLabel *L_M_ID = nullptr;
    QLabel *L_REC_COUNT = nullptr;  // every line of the estimate, not only the page
    QComboBox *E_M_FOLDER_ID = nullptr;  // a drop-down of the folder tree
    QPushButton *B_CLOSE = nullptr;

    // Writes the folder into the header (the drop-down's choice).
    void SelectFolder(const QString &folderId);
    // The folder id the drop-down shows.
    QString ShownFolder() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTree();
    void showFolder(const QString &folderId);

    TMitsumoriDocument &doc_;
    ds::ClientDataSet &folders_;
    QStandardItemModel *model_ = nullptr;
};

// "住所入力": the postal code and the five address lines of the header.
// A postal code chosen in the postal-code search fills the prefecture, city
// and town from the dictionary. Closing posts the header.
class TF_mitsumori_address : public QDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_address(TMitsumoriDocument &doc, QWidget *owner = nullptr);
    ~TF_mitsumori_address() override;

    ui::ButtonEdit *DBE_YUBIN = nullptr;
    QLineEdit *DBE_AD1 = nullptr;
    QLineEdit *DBE_AD2 = nullptr;
    QLineEdit *DBE_AD3 = nullptr;
    QLineEdit *DBE_AD4 = nullptr;
    QLineEdit *DBE_AD5 = nullptr;

    // The postal-code search (F4 or the button of DBE_YUBIN).
    void A_YUBINExecute();
    // The postal-code search window: the ZIPCODE chosen, nothing when the
    // search was left without a choice. While none is set the search does
    // nothing.
    static inline std::function<std::optional<QString>(QWidget *owner)> ZipSearch;
    // The longest postal code the field takes, and what it says to a longer one.
    static constexpr int kYubinLength = 8;
    static const QString YubinTooLongText;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMitsumoriDocument &doc_;
};

// "項目タイトルの編集": the captions M_KOMOKU1_STR .. M_KOMOKU8_STR. Esc
// closes; closing posts the header.
class TF_mitsumori_str_title : public QDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_str_title(TMitsumoriDocument &doc, QWidget *owner = nullptr);
    ~TF_mitsumori_str_title() override;

    // DBE_M_KOMOKU1_STR .. DBE_M_KOMOKU8_STR by item number 1..8.
    QLineEdit *Edit(int item) const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TMitsumoriDocument &doc_;
};
