#pragma once
// The folder dialogs: create a folder under the focused one, or rename a
// folder and change its icon. One dialog per folder table (estimates,
// invoices, projects), alike but for the table. The opener sets the mode
// (SetMode), the folder to edit (OPEN_<X>_FOLDER_ID; "-999" for a new one),
// and for a new folder its parent link and level (INS_P_LINK_ID,
// INS_NODE_LEVEL), shows it modally and reads COMMIT_FLG.

#include "masters/record_dialog.h"

class QLineEdit;
class QListWidget;

namespace lists {

// The id a new folder is opened with: no row has it.
inline const QString kNewFolderId = QStringLiteral("-999");
// The root folder of every tree.
inline const QString kRootFolderId = QStringLiteral("0000000000");

class TFolderDialog : public masters::TRecordDialog {
    Q_OBJECT
public:
    // `letter`: "M", "S" or "K".
    TFolderDialog(const QString &letter, QWidget *owner);

    QString INS_P_LINK_ID;
    int INS_NODE_LEVEL = 0;

    QLineEdit *DBE_NAME = nullptr;
    // The icon picker: one cell per picture of the folder icon set.
    QListWidget *JvImageListViewer1 = nullptr;

    // The folder the dialog holds (the new one after its id was drawn).
    QString FolderId() const;

protected:
    void DataSetOpened() override;
    void BeforePost(ds::ClientDataSet &d) override;
    void showEvent(QShowEvent *event) override;

private:
    QString letter_;
    bool root_ = false;
};

class TF_m_folder_sub : public TFolderDialog {
    Q_OBJECT
public:
    explicit TF_m_folder_sub(QWidget *owner = nullptr) : TFolderDialog(QStringLiteral("M"), owner) {}
    QString &OPEN_M_FOLDER_ID = OPEN_KEY;
};

class TF_s_folder_sub : public TFolderDialog {
    Q_OBJECT
public:
    explicit TF_s_folder_sub(QWidget *owner = nullptr) : TFolderDialog(QStringLiteral("S"), owner) {}
    QString &OPEN_S_FOLDER_ID = OPEN_KEY;
};

class TF_k_folder_sub : public TFolderDialog {
    Q_OBJECT
public:
    explicit TF_k_folder_sub(QWidget *owner = nullptr) : TFolderDialog(QStringLiteral("K"), owner) {}
    QString &OPEN_K_FOLDER_ID = OPEN_KEY;
};

}  // namespace lists
