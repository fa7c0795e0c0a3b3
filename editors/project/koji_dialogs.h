#pragma once
// The small dialogs of the project editor, each bound straight to the open
// project row: "住所等の入力" (postal code, address, honorific), "プロパティ"
// (number, id and folder) and "タイトルの編集" (the titles of the five
// attached files). None saves: what is typed is stored with the project.

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

namespace ds {
class ClientDataSet;
}
namespace ui {
class ButtonEdit;
}

namespace project {

// "住所等の入力".
class TF_koji_address : public QDialog {
    Q_OBJECT
public:
    explicit TF_koji_address(ds::ClientDataSet &koji, QWidget *owner = nullptr);
    ~TF_koji_address() override;

    ui::ButtonEdit *DBE_YUBIN = nullptr;
    QLineEdit *DBE_ADDRESS1 = nullptr;
    QLineEdit *DBE_ADDRESS2 = nullptr;
    QLineEdit *DBE_ADDRESS3 = nullptr;
    QLineEdit *DBE_ADDRESS4 = nullptr;
    QLineEdit *DBE_ADDRESS5 = nullptr;
    QComboBox *DBE_KEISYO = nullptr;

    // 〒検索: the chosen postal code into YUBIN (the dictionary fills the
    // prefecture, city and town), the focus to the block number.
    void A_YUBINExecute();
    // The postal-code search: the chosen ZIPCODE, nothing without a choice.
    static inline std::function<std::optional<QString>(QWidget *owner)> ZipSearch;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ds::ClientDataSet &koji_;
};

// "プロパティ".
class TF_koji_property : public QDialog {
    Q_OBJECT
public:
    // `folders`: the project folders (K_FOLDER_ID, K_FOLDER_NAME, LINK_ID, P_LINK_ID).
    TF_koji_property(ds::ClientDataSet &koji, ds::ClientDataSet *folders, QWidget *owner = nullptr);
    ~TF_koji_property() override;

    QLabel *L_KOJI_CD = nullptr;
    QLabel *L_KOJI_ID = nullptr;
    QComboBox *E_K_FOLDER_ID = nullptr;
    QPushButton *B_CLOSE = nullptr;

    // The folder chosen in the tree, written into the row at once.
    void SelectFolder(const QString &folderId);
    QString ShownFolder() const;

private:
    void buildTree(ds::ClientDataSet *folders);
    void showFolder(const QString &folderId);

    ds::ClientDataSet &koji_;
    QStandardItemModel *model_ = nullptr;
};

// "タイトルの編集".
class TF_koji_str_title : public QDialog {
    Q_OBJECT
public:
    explicit TF_koji_str_title(ds::ClientDataSet &koji, QWidget *owner = nullptr);
    ~TF_koji_str_title() override;

    QLineEdit *DBE_FILE_STR[5] = {};

    void done(int result) override;

private:
    ds::ClientDataSet &koji_;
};

// Posts a pending edit of the row (typed text first); false when refused.
bool PostRow(ds::ClientDataSet &d, QWidget *owner);

}  // namespace project
