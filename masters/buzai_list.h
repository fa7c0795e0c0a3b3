#pragma once
// The materials list TF_buzai_list ("部材リスト") of a document editor: the
// material-category tree beside the materials of the focused category,
// narrowed by the code, item and specification boxes, read in packets with
// the number of matches counted by the database. A double click (or Enter)
// chooses: a single material goes back to the editor, which copies it into
// its current line; with "連続書込み" ticked, or several materials selected,
// the list writes each one into the editor's lines itself, the first into
// the current line and every later one into a new line after it. The list
// also keeps the master: materials new, edit, copy, delete, categories new
// and rename, materials dragged onto a category.
//
// Each editor creates its own list, hidden, with itself as owner, shows it
// with "部材リスト" (F6) and frees it with itself.

#include "data/modules/pick_lists.h"
#include "masters/buzai_transfer.h"
#include "masters/phrase_history.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace grid {
class TMultiTitleJvDBGrid;
}
namespace tree {
class NodeTreeView;
}
namespace ui {
class CalcEdit;
}

namespace masters {

class BKubunTree;
class BKubunCommands;

// The quantity dialog ("数量の入力") of one material in continuous writing:
// the transfer quantities TENKI_M_SU / TENKI_Y_SU of the current material row.
class TF_buzai_list_su : public QDialog {
    Q_OBJECT
public:
    // `CALL`: "見積書" both quantities, "請求書" the estimate one, "注文書"
    // the execution one.
    TF_buzai_list_su(const QString &CALL, QWidget *parent);
    ~TF_buzai_list_su() override;

    ui::CalcEdit *DBE_M_SU = nullptr;
    ui::CalcEdit *DBE_Y_SU = nullptr;
    bool OK_FLG = false;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The transfer settings ("転記の設定").
class TF_buzai_list_setting : public QDialog {
    Q_OBJECT
public:
    explicit TF_buzai_list_setting(QWidget *parent);
    QCheckBox *CB_DIALOG_FLG = nullptr;
    // CB_<column> per material column of TransferColumns().
    QCheckBox *Box(const QString &column) const;
    bool OK_FLG = false;
    void Put(TBuzaiTransferFlags &flags);
    void Take(TBuzaiTransferFlags &flags) const;
};

class TF_buzai_list : public QDialog, public IBuzaiList, public TBuzaiTransferFlags {
    Q_OBJECT
public:
    TF_buzai_list(IBuzaiListOwner &owner, QWidget *parent);
    ~TF_buzai_list() override;

    std::optional<PickResult> ShowModal() override;

    BKubunTree *KubunTree = nullptr;
    tree::NodeTreeView *VST = nullptr;
    QLineEdit *E_BUZAI_CD = nullptr;
    QComboBox *E_KOMOKU_NAME = nullptr;
    QComboBox *E_SHIYO = nullptr;
    QCheckBox *CB_RENZOKU = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *SB_COUNT = nullptr;  // status panel 0: "<n> 件"
    QTimer *Timer1 = nullptr;

    bool SELECT_FLG = false;
    bool RENZOKU_KAISHI_FLG = false;
    QStringList SL_SELECT_LIST;
    int LAST_REC_NO = 0;
    bool ON_NODE_LOCATE_FLG = false;
    int PacketRecords = 100;
    int RecordCountValue = 0;  // the last count

    QAction *A_INSERT = nullptr, *A_LOAD = nullptr, *A_DELETE = nullptr, *A_INS_COPY = nullptr,
            *A_SETTEI = nullptr, *ALL_SELECT = nullptr, *A_NODE_LOCATE = nullptr, *A_KUBUN_INSERT = nullptr,
            *A_KUBUN_LOAD = nullptr, *A_KUBUN_DELETE = nullptr, *A_UP = nullptr, *A_DOWN = nullptr,
            *A_B_KUBUN_SERCH = nullptr, *A_FULLEXPAND = nullptr, *A_FULLCOLLAPSE = nullptr, *A_CLEAR = nullptr,
            *A_ID_SETFOCUS = nullptr, *A_EXCEL = nullptr;

    // "Excel": the listed materials as the materials-list workbook, through
    // the workbook opener registered by the program (disabled without one);
    // true when a workbook was written.
    bool A_EXCELExecute();
    using BookOpener = std::function<bool(TF_buzai_list &list)>;
    static void RegisterBook(BookOpener opener);

    // The category commands, shared with the materials master window (the
    // A_KUBUN_*, A_UP, A_DOWN, A_B_KUBUN_SERCH and A_FULL* actions are its).
    BKubunCommands *KubunCommands = nullptr;

    // The material query (with count = the COUNT of the same conditions).
    SearchStatement Statement(bool count) const;
    void A_DATA_OPENExecute();
    void Record_Count();
    void A_DATASET_REFRESHExecute(const QString &locateId = QString());
    void A_CLEARExecute();
    void ALL_SELECTExecute();
    void A_NODE_LOCATEExecute();
    void A_SETTEIExecute();
    // Material maintenance through the material editor, and deletion.
    void A_INSERTExecute();
    void A_LOADExecute();
    void A_INS_COPYExecute();
    void A_DELETEExecute();
    // A row clicked with the keyboard modifiers (selection rules).
    void ClickRow(int recNo, Qt::KeyboardModifiers modifiers);
    // Double click / Enter in the grid.
    void Choose();

    enum class WriteResult { Written, Skipped, Stopped };
    // Writes the current material into the owner's lines (continuous).
    WriteResult BUZAI_RENZOKU_WRITE();

    static const QString NoLineText;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void rowStates();
    void readSettings();
    void writeSettings();
    void leaveHistory(QComboBox *box, const QString &prefix);
    QString currentId() const;
    ds::ClientDataSet *data() const;

    IBuzaiListOwner &owner_;
    QPoint dragFrom_;
    bool dragArmed_ = false;
};

}  // namespace masters
