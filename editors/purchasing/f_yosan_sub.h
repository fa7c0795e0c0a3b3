#pragma once
// The execution budget view of one estimate: the budget tree of TYosanModel
// in 28 columns (estimate, budget, order, remaining budget), a footer with
// the header totals, a summary date that reloads the view, navigation over
// levels, breakdowns, lines not yet ordered and a focus history, and the
// view options. The summaries, prints and workbooks use an open view
// through its public calls (the tree, the summary date, reload, lock check,
// LocateNode, the labels and the highlight options).

#include "editors/purchasing/yosan_model.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QWidget;
class TDM_db_m;
namespace tree {
class NodeTreeModel;
}
namespace ui {
class ButtonEdit;
}
namespace yosan {
class TYosanCommands;
}
namespace window {
class TFindDialog;
}

namespace budget_tree {
class TreeView;
}

class TF_yosan_sub : public QDialog {
    Q_OBJECT
public:
    static const QString FormName;  // "F_yosan_sub"
    static const QString DateErrorText;

    explicit TF_yosan_sub(TDM_db_m &dm, QWidget *parent = nullptr);
    ~TF_yosan_sub() override;

    // Shows the view of estimate `mId` modally.
    static void Open(QWidget *owner, const QString &mId);

    // ---- Set by the opener, read by the other windows ----
    QString OPEN_M_ID;
    bool DATE_CHANGE_FLG = false;
    int FOCUS_LEVEL = 0;
    tree::NodeId FOCUS_NODE_PARENT = -2;  // none yet
    bool KAISO_KYOTYO_FLG = true, OYA_KYOTYO_FLG = true, KEI_KYOTYO_FLG = true, MI_KYOTYO_FLG = false;
    QColor KAISO_KYOTYO_COLOR, OYA_KYOTYO_COLOR, KEI_KYOTYO_COLOR, MI_KYOTYO_COLOR;
    int NODE_LIST_INDEX = 0;
    bool NODE_LIST_ADD_FLG = false;
    bool OPEN_FLG = true;
    bool TREE_EXPAND = false;

    // ---- Calls of the other windows ----
    TYosanModel &Model() { return model_; }
    tree::Tree<TJikkoTreeData> &VST() { return model_.VST(); }
    QTreeView *TreeView() const;
    // The summary date box's text ("yyyy/mm/dd").
    QString SummaryDateText() const;
    // Reloads the view for OPEN_M_ID and the summary date; false when it
    // failed (the error was shown, the last load stays on screen).
    bool A_DATA_OPEN();
    bool LockCheck(bool dlg);
    bool LocateNode(const QString &TMP_M_SUB_ID);
    QString KomokuLabelWrite(tree::NodeId Node) const { return model_.KomokuLabelWrite(Node); }
    static QString GetKomokuName(const TJikkoTreeData &Data) { return TYosanModel::GetKomokuName(Data); }
    // Focuses and selects a node (the focus change handling follows).
    void FocusNode(tree::NodeId n);
    tree::NodeId Focused() const;

    QAction *Action(const QString &name) const { return actions_.value(name); }
    // The text of status panel 0..3.
    QString StatusText(int panel) const;
    // The background of a cell as painted (the selected-level band not included).
    QColor CellBackground(tree::NodeId n, int column) const;
    // True when the node's cell in column 0 carries the selected-level band.
    bool HasBand(tree::NodeId n) const;
    // The history of focused nodes (absolute indexes).
    const QStringList &History() const { return SL_NODE_LIST; }

    // Applies the view options of the registry (also after the dialog).
    void ReadViewOptions();

    // The supplier summary over this view (発注先別集計); set at start.
    static inline std::function<void(TF_yosan_sub &)> SupplierSummary;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void buildActions();
    void buildLayout();
    void buildFooter();
    QVariant cell(tree::NodeId n, int column, int role) const;
    void showTree();
    void VSTFocusChanged(tree::NodeId n);
    void refreshFooter();
    void dateLeft();
    void moveTo(tree::NodeId n, bool unselectOld = false);
    int absoluteIndex(tree::NodeId n) const;
    tree::NodeId nodeAtAbsoluteIndex(int index) const;
    // Actions.
    void A_BACKExecute();
    void A_FORWARDExecute();
    void A_VST_UPExecute();
    void A_VST_DOWNExecute();
    void uchiwake(bool next);
    void notTyumon(bool next);
    void A_M_VISIBLEExecute();
    void A_TOTAL_VISIBLEExecute();
    void A_VIEW_OPTIONExecute();
    void A_SYUKEI_DATEExecute();
    void writeSettings();

    TDM_db_m &dm_;
    TYosanModel model_;
    QHash<QString, QAction *> actions_;
    QStringList SL_NODE_LIST;
    QDate loadedDate_;

public:
    // Components other windows and the tests reach.
    QLabel *L_KOMOKU_NAME = nullptr;
    ui::ButtonEdit *E_DATE = nullptr;
    budget_tree::TreeView *VST_ = nullptr;
    tree::NodeTreeModel *VSTModel = nullptr;
    QStatusBar *SB_SHITA = nullptr;
    QLabel *SB_PANEL[4] = {};
    QWidget *P_FOOTER = nullptr;
    QTabWidget *PC_TOTAL = nullptr;
    QTimer *T_REPAINT = nullptr;
    QMenu *PM_VST = nullptr;
    QMenu *PM_EXCEL = nullptr;
    QToolBar *ToolBar1 = nullptr;
    // The commands on orders, the estimate, the outputs and the information.
    yosan::TYosanCommands *COMMANDS = nullptr;
    // Footer boxes by "NUKI:"/"KOMI:" and the field name.
    QHash<QString, QLineEdit *> FooterBoxes;
    QHash<QString, QWidget *> FooterBlocks;
    // The find dialog over the tree (made with the view, kept until it closes).
    window::TFindDialog *F_serch_yosan = nullptr;

private:
    // The find and the category summary.
    void buildFindAndCategorySummary();
};

// The view options dialog: grid and tree lines, the four highlights with
// their colours, the tree expanded at first show.
class TF_yosan_view_option : public QDialog {
    Q_OBJECT
public:
    explicit TF_yosan_view_option(TF_yosan_sub &view);
    bool OK_FLG = false;

    class QCheckBox *CB_V_LINE, *CB_H_LINE, *CB_T_LINE, *CB_K, *CB_P, *CB_S, *CB_M, *CB_EXPAND;
    class QPushButton *P_K_COLOR, *P_P_COLOR, *P_S_COLOR, *P_M_COLOR, *B_INIT, *B_OK, *B_CANCEL;
    // The colour a panel shows.
    static QColor PanelColor(const QPushButton *panel);
    static void SetPanelColor(QPushButton *panel, const QColor &c);
    // The four default colours.
    static QColor DefaultColor(int which);

private:
    void ok();
    TF_yosan_sub &view_;
};

namespace yosan {
// Fills the estimate list's and the estimate editor's opener of the view.
void RegisterBudgetView();
}  // namespace yosan
