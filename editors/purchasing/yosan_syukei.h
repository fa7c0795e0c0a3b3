#pragma once
// The supplier summary window over an open budget view: the totals per
// supplier and the breakdown of one supplier's (or every) line grouped by
// item, orders made, edited and deleted from it, the estimate editor on a
// line. Its figures are TYosanSyukeiModel's; the window maps the keys,
// menus and views onto it.

#include "editors/purchasing/yosan_syukei_model.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QTreeView;
class TDM_db_m;
class TDM_db_lookup;
class TF_yosan_sub;
namespace grid {
class TMultiTitleJvDBGrid;
}
namespace tree {
class NodeTreeModel;
}

class TF_yosan_syukei : public QDialog {
    Q_OBJECT
public:
    static const QString FormName;  // "F_yosan_syukei"

    TF_yosan_syukei(TF_yosan_sub &view, TDM_db_m &dm, TDM_db_lookup &lookup);
    ~TF_yosan_syukei() override;

    // Opened by the budget view: modal, freed afterwards.
    static void Open(TF_yosan_sub &view);

    // ---- Hooks of commands built elsewhere; a command without its hook
    // stays disabled ----
    // Find in the breakdown (A_SERCH).
    static inline std::function<void(TF_yosan_syukei &)> FindHook;
    // The printed summary (A_PRINT) and the workbook (A_EXCEL), by CALL:
    // "発注先別集計表" (totals view) or "発注先別内訳集計表" (breakdown view).
    static inline std::function<void(TF_yosan_syukei &, const QString &call)> PrintHook;
    static inline std::function<void(TF_yosan_syukei &, const QString &call)> ExcelHook;
    // Called with every summary Open created, before it is shown (tests).
    static inline std::function<void(TF_yosan_syukei &)> OnCreated;
    // The grouping options dialog (tests answer it): true on "OK".
    static inline std::function<bool(QDialog &)> ExecDialog;

    QString OPEN_M_ID;
    bool OPEN_FLG = true;
    TYosanSyukeiModel &Model() { return model_; }
    TF_yosan_sub &View() { return view_; }
    QAction *Action(const QString &name) const { return actions_.value(name); }
    bool TotalsShown() const;
    // The CALL of the outputs in the current view.
    QString OutputCall() const;
    // The rows an order made from here reads (the breakdown's level-0 nodes).
    std::vector<tyumonread::SummaryRow> OrderRows() const;

    void A_GOKEI_VISIBLE();
    void A_UCHIWAKE_VISIBLE();
    void A_INSERT();
    void A_LOAD();
    void A_DELETE();
    void A_MITSUMORI_SUB();
    void A_SYUKEI_OPTION();
    void A_ACTION_CONTROL();
    void A_RECORD_COUNT();
    tree::NodeId Focused() const;
    void FocusNode(tree::NodeId n);

    // Components other windows and the tests reach.
    QLabel *L_GOKEI = nullptr;
    QLabel *L_UCHIWAKE = nullptr;
    QLabel *L_SYUKEI_DATE = nullptr;
    QComboBox *CB_HATTYUSAKI = nullptr;
    QTreeView *VST = nullptr;
    tree::NodeTreeModel *VSTModel = nullptr;
    grid::TMultiTitleJvDBGrid *DBGrid1 = nullptr;
    QLineEdit *E_M_KEI = nullptr, *E_Y_KEI = nullptr, *E_T_KEI = nullptr, *E_ZAN = nullptr;
    QStatusBar *SB_SHITA = nullptr;
    QLabel *SB_PANEL1 = nullptr;
    QMenu *PM_VST = nullptr;
    QMenu *PM_GRID = nullptr;
    QToolBar *ToolBar1 = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildActions();
    void buildLayout();
    QVariant cell(tree::NodeId n, int column, int role) const;
    void showTree();
    void showBreakdownView();
    void showFooter();
    void fillBox();
    void makeTree();
    void afterOrderChange(const QString &budgetSubId, const QString &summarySubId, bool keepTotalsRow,
                          const QString &totalsId);
    void openOrder(const QString &tId, const QString &tSubId);
    bool outputLocked(const char *flag);
    void writeSettings();

    TF_yosan_sub &view_;
    TDM_db_m &dm_;
    TDM_db_lookup &lookup_;
    TYosanSyukeiModel model_;
    QHash<QString, QAction *> actions_;
    QStackedWidget *area_ = nullptr;
    bool filling_ = false;
};

// The grouping options: the item name always, the five options as boxes.
class TF_yosan_syukei_option : public QDialog {
    Q_OBJECT
public:
    explicit TF_yosan_syukei_option(QWidget *owner);
    bool OK_FLG = false;
    class QCheckBox *CB_KOMOKU, *CB_SHIYO, *CB_TANI, *CB_M_TANKA, *CB_Y_TANKA, *CB_TEKIYO;
};

namespace yosan {
// Fills the budget view's opener of the supplier summary.
void RegisterSupplierSummary();
}  // namespace yosan
