#pragma once
// "出力設定" of the category summary: rows from the top as displayed, or
// level by level with or without a page break per breakdown; stored at once
// in the one row of T_SYUKEI_NAME_PRINT (made by the first OK).

#include <QDialog>

#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class TDM_db_m;
class TF_syukei_name_syukei;
namespace tplprint {
struct CategoryTable;
}

class TF_syukei_name_print : public QDialog {
    Q_OBJECT
public:
    static const QString FromTop;     // "先頭から"
    static const QString ByLevel;     // "階層ごと"
    static const QString SaveErrorText;  // "登録エラーが発生しました。"

    explicit TF_syukei_name_print(TDM_db_m &dm, QWidget *owner = nullptr);

    bool OK_FLG = false;
    QRadioButton *RB_LIST = nullptr;
    QRadioButton *RB_NODE = nullptr;
    QCheckBox *CB_DTL_NOT_KAIPAGE_FLG = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // The stored DF_OUT as the lookup copy holds it (read by the outputs).
    static QString StoredOrder();

    void B_OKClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    TDM_db_m &dm_;
};

// The summary window as its print and workbook read it: the tree, the
// category columns, the display mode and its caption, the works name.
tplprint::CategoryTable SyukeiNameTable(TF_syukei_name_syukei &w);

// The summary's Excel command once its output settings were confirmed: the
// save dialog ("分類別集計表No" + M_NO + ".xlsx", in the folder used last),
// `write` into the chosen file, and the written book opened. True when the
// book was written.
bool SyukeiNameExcel(TF_syukei_name_syukei &w,
                     const std::function<bool(QWidget *owner, const QString &outFile)> &write);
// Opens a written book; tests set it. By default the desktop's program.
inline std::function<bool(const QString &path, QWidget *owner)> SyukeiNameOpenFile;
