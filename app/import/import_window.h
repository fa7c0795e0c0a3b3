#pragma once
// The CSV import window (TF_import, "<target>のインポート"): the file chosen,
// its header fields beside the catalogue columns they are mapped to (by
// caption when the file is read, by hand through the column picker
// TF_column_list), the number of records, and OK, which imports every
// record into the target table or none (csv_import.h) behind the progress
// window with its "中止".
//
// The chosen file is copied into a private temporary folder of the window
// (uniquely named, removed with the window); every later step reads that
// copy, never the user's file.

#include "app/import/csv_import.h"

#include <QDialog>
#include <QTemporaryDir>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace grid {
class TMultiTitleJvDBGrid;
}
namespace ui {
class ButtonEdit;
}

namespace csvimport {

// The column picker "項目リスト": the importable catalogue columns of one
// target; a double click or Enter chooses the current one.
class TF_column_list : public QDialog {
    Q_OBJECT
public:
    explicit TF_column_list(QWidget *owner);
    ~TF_column_list() override;

    QString TABLE_NAME;       // in: the target
    bool SELECT_FLG = false;  // out: a column was chosen (the list's current row)

    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;

    void A_DATA_OPENExecute();
    void Choose();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TF_import : public QDialog {
    Q_OBJECT
public:
    explicit TF_import(QWidget *owner);
    ~TF_import() override;

    // ---- Properties (set before showing, read after) ----
    QString CALL;
    QString INS_B_KUBUN_ID;
    QString INS_P_B_LINK_ID;
    int INS_NODE_LEVEL = 0;
    QString INS_K_FOLDER_ID;
    bool OK_FLG = false;
    int REC_COUNT = 0;
    bool UTF8_FLG = false;
    QString IMPORT_FILE_PATH;  // the working copy

    // ---- Components ----
    ui::ButtonEdit *E_FILE = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *L_REC_COUNT = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;
    QMenu *PM_GRID = nullptr;
    QAction *A_FILE_OPEN = nullptr, *A_RE_LIST = nullptr, *A_RE_CLEAR = nullptr, *A_COMMIT = nullptr,
            *A_CLOSE = nullptr;

    // ---- Operations ----
    void A_FILE_OPENExecute();
    // Reads the header of the working copy into the mapping list; false
    // when there is no copy or it holds no header.
    bool A_CSV_CHKExecute();
    void A_AUTO_MATTINGExecute();
    void A_RE_LISTExecute();
    void A_RE_CLEARExecute();
    void A_DISP_REC_COUNTExecute();
    void A_COMMITExecute();
    void A_CLOSEExecute();

    // The file last chosen (not the working copy).
    QString ChosenFile() const { return chosenFile_; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void setRowMapping(const MappingRow *column);
    QTemporaryDir workDir_;
    QString chosenFile_;
    bool importing_ = false;
};

// Shows the import window modally for `request`; true when it imported.
bool RunImport(QWidget *owner, const Request &request);

}  // namespace csvimport
