#pragma once
// An editor window of a document with a line tree: the cover page and the
// breakdown page (the page label, the line tree, the two line grids and the
// footer below them), the moves between levels and pages, the tree's
// expanded state, the level and row of the focused line in the status bar,
// and the view values every such window keeps ("Tree", "Total",
// "P_VST_WIDTH", "COLOR_MODE"). The kind fills the cover, the grids'
// columns and the footer.

#include "editors/window/editor_frame.h"

#include <functional>

class QLineEdit;
class QModelIndex;
class QStackedWidget;
class QTreeView;
namespace tree {
class NodeTreeModel;
}
namespace grid {
class TMultiTitleJvDBGrid;
}

namespace window {

class TLineEditorWindow : public TEditorFrame {
    Q_OBJECT
public:
    TLineEditorWindow(TDM_db_m &m, const QString &formName, const QString &caption, QWidget *owner = nullptr);
    ~TLineEditorWindow() override;

    ILineDocument &LineDocument() const { return *ldoc_; }

    QAction *A_PAGE_CHANGE = nullptr;
    QAction *A_HYOSHI = nullptr;
    QAction *A_UCHIWAKE = nullptr;
    QAction *A_TREE_VISIBLE = nullptr;
    QAction *A_TOTAL_VISIBLE = nullptr;
    QAction *A_VST_UP = nullptr;
    QAction *A_VST_DOWN = nullptr;
    QAction *A_UCHIWAKE_PRIOR = nullptr;
    QAction *A_UCHIWAKE_NEXT = nullptr;
    QAction *A_FULLEXPAND = nullptr;
    QAction *A_FULLCOLLAPSE = nullptr;
    QAction *A_MAKE_VST_ACTION = nullptr;
    QLabel *L_KOMOKU_NAME = nullptr;
    QTreeView *VST = nullptr;
    tree::NodeTreeModel *VST_MODEL = nullptr;
    QWidget *P_VST = nullptr;
    QWidget *P_FOOTER = nullptr;
    grid::TMultiTitleJvDBGrid *DBGrid1 = nullptr;
    grid::TMultiTitleJvDBGrid *DBGrid2 = nullptr;
    QStackedWidget *Pages = nullptr;  // 0: cover (P_HYOSHI), 1: breakdown (P_UCHIWAKE)

    // ---- View settings (kept under the window's key) ----
    int P_VST_WIDTH = 196;
    QString COLOR_MODE = QStringLiteral("標準");

    // After a command changed the lines: the tree view rebuilt, the focused
    // line shown.
    void ShowLinesChanged();
    void A_PAGE_CHANGEExecute();
    bool IsCoverShown() const;
    void A_MAKE_VST();
    // Level and page moves of the tree and grids.
    void A_VST_UPExecute();
    void A_VST_DOWNExecute();
    void A_UCHIWAKE_MOVE(bool next);
    void A_FULL_EXPAND(bool expand);
    void Record_Count();
    // Shows the document's focused line in the tree view.
    void showFocus();
    void syncExpansion();

    // Creates the first child of a line without children (the line
    // operations provide it).
    static inline std::function<void(TLineEditorWindow &, tree::NodeId)> CreateFirstChild;

    // The kind's command of that name (its action set), for the shared
    // commands; null when it has none.
    virtual QAction *CommandAction(const QString &name) const
    {
        (void)name;
        return nullptr;
    }
    // After a shared command: the kind's action states follow the lines.
    virtual void RefreshActions() {}

protected:
    // The derived window's constructor names its document (after its own
    // members exist): the tree view shows its tree.
    void SetLineDocument(ILineDocument &d);
    // The cover page (P_HYOSHI, below its page links) for the kind to fill.
    QWidget *CoverPage() const;
    // The cover field that takes the focus when the cover is shown.
    virtual QLineEdit *CoverFocusField() const { return nullptr; }
    // After the grids got the lines, before the tree is built: the kind's
    // grid modes and column layouts.
    virtual void AttachGrids() {}

    void ReadViewSettings() override;
    void WriteViewSettings() override;
    void BeforeOpen() override;
    void AfterOpen() override;
    void LinesChanged() override { ShowLinesChanged(); }
    void ShowLocked(bool locked) override;
    bool CellEditing() const override;
    void SetLinesEnabled(bool on) override;
    void ShowTaxRate() override;

private:
    QWidget *pageStrip(bool cover, const QString &caption, QWidget *parent);
    void focusCover();
    void onTreeFocus(const QModelIndex &index);
    void placeTree();
    void offerColumnsOnce();

    ILineDocument *ldoc_ = nullptr;
    QWidget *coverBody_ = nullptr;
    bool syncingView_ = false;
    bool columnsOffered_ = false;  // the column settings were offered (or had been)
};

}  // namespace window
