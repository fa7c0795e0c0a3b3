#pragma once
// "分類別集計": the open budget view's tree with one column per summary
// category, in one of five display modes; the estimate editor on a line,
// find, and the print and workbook outputs behind the output settings.
// Modal over the budget view, which it reads (tree, options, reload, lock).

#include "editors/purchasing/syukei_name_model.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QTreeView;
class TDM_db_m;
class TF_yosan_sub;
namespace tree {
class NodeTreeModel;
}
namespace window {
class TFindDialog;
}

class TF_syukei_name_syukei : public QDialog {
    Q_OBJECT
public:
    static const QString FormName;  // "F_syukei_name_syukei"

    TF_syukei_name_syukei(TF_yosan_sub &view, TDM_db_m &dm);
    ~TF_syukei_name_syukei() override;

    // Shows the summary of the view's estimate modally.
    static void Open(TF_yosan_sub &view);

    // The estimate editor on one line of estimate `mId`, modal; true when it
    // saved (the summary then reloads). Tests set it; by default the
    // estimate editor itself.
    static inline std::function<bool(QWidget *owner, const QString &mId, const QString &locateMSubId)> OpenEstimateEditor;
    // The outputs of the summary (print "分類別集計表" through the preview,
    // or the workbook): `fromTop` when the stored order is "先頭から".
    // A_PRINT and A_EXCEL stay disabled until they are set.
    struct Outputs {
        std::function<void(TF_syukei_name_syukei &, bool fromTop)> print;
        std::function<void(TF_syukei_name_syukei &, bool fromTop)> book;
    };
    static inline Outputs OutputHooks;

    QString OPEN_M_ID;
    QString VIEW_KUBUN;
    int FOCUS_LEVEL = 0;
    tree::NodeId FOCUS_NODE_PARENT = -2;  // none yet
    bool OPEN_FLG = true;

    TSyukeiNameModel &Model() { return model_; }
    TSyukeiNameTree &VST() { return model_.VST(); }
    const QStringList &SL_SYUKEI_NAME_LIST() const { return model_.Categories().names; }
    TSyukeiNameModel::View View() const { return TSyukeiNameModel::ViewOf(VIEW_KUBUN); }
    TF_yosan_sub &BudgetView() const { return view_; }
    QAction *Action(const QString &name) const { return actions_.value(name); }
    tree::NodeId Focused() const;
    // The cell as painted: text colour and background.
    QColor CellColor(tree::NodeId n, int column) const;
    QColor CellBackground(tree::NodeId n, int column) const;
    // True when column 0 of the row carries the level mark.
    bool HasLevelMark(tree::NodeId n) const;

    // Builds the rows and the category columns again; false when the
    // category query failed (shown).
    bool A_MAKE_VST();
    bool LocateNode(const QString &TMP_M_SUB_ID);
    bool LockCheck(bool dlg);

    QComboBox *CB_M_Y = nullptr;
    QLabel *L_TANI = nullptr;
    QTreeView *VST_ = nullptr;
    tree::NodeTreeModel *VSTModel = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QMenu *PM_VST = nullptr;
    QTimer *T_REPAINT = nullptr;
    window::TFindDialog *F_serch_syukei_name_syukei = nullptr;

    static const QString LockedText;  // "この見積書はロックされています。"
    // "集計分類が50件を超えています。…" for `leftOut` categories.
    static QString TooManyText(int leftOut);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildActions();
    void buildLayout();
    QVariant cell(tree::NodeId n, int column, int role) const;
    // The fixed columns, then one a category up to count.
    void setColumns(int count);
    void showRows();
    void focusNode(tree::NodeId n);
    void focusChanged(tree::NodeId n);
    void A_TANI_CHANGE();
    void A_MITSUMORI_SUBExecute();
    void output(bool book);

    TF_yosan_sub &view_;
    TDM_db_m &dm_;
    TSyukeiNameModel model_;
    QHash<QString, QAction *> actions_;
    bool tooManyTold_ = false;
};
