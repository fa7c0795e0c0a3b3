/*
 * Builds a two-page editor window, a cover and a breakdown with a line tree beside two grids, and
 * moves the user between pages, levels and lines. SetLineDocument has to come before AfterOpen,
 * because it sets the document pointer and the tree model the other methods use. The document
 * holds the focused line and the expanded flags: ShowLinesChanged copies them into the view, while
 * clicks in the tree travel back through onTreeFocus and the expanded and collapsed signals. The
 * flag syncingView_ keeps the first direction from setting off a focus change in the second. Tree
 * width, visible panels and colour mode are kept in the registry under the form's key.
 */
#include "editors/window/line_editor_window.h"

#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace window {

namespace {

// The other page's name as a link: blue, red while the mouse is over it.
class PageLink : public QLabel {
public:
    // The "#" target leads nowhere; it only makes the text a link, so that linkActivated is
    // emitted on a click.
    PageLink(const QString &text, const QString &hint, QWidget *parent)
        : QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text), parent)
    {
        setToolTip(hint);
        paint(Qt::blue);
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        paint(Qt::red);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        paint(Qt::blue);
        QLabel::leaveEvent(event);
    }

private:
    void paint(const QColor &c)
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        // Link text has a palette role of its own, so both roles get the colour.
        p.setColor(QPalette::Link, c);
        setPalette(p);
        update();
    }
};

}  // namespace

// The strip above a page: "表紙" and "内訳", the page shown as plain text and
// the other as the link that switches to it.
QWidget *TLineEditorWindow::pageStrip(bool cover, const QString &caption, QWidget *parent)
{
    auto *strip = new QWidget(parent);
    auto *hl = new QHBoxLayout(strip);
    hl->setContentsMargins(2, 0, 2, 0);
    const QString hyoshi = QStringLiteral("表紙"), uchiwake = QStringLiteral("内訳");
    QLabel *link = cover ? new PageLink(uchiwake, caption + QStringLiteral("の内訳を表示します。"), strip)
                         : new PageLink(hyoshi, caption + QStringLiteral("の表紙を表示します。"), strip);
    link->setObjectName(cover ? QStringLiteral("Label12") : QStringLiteral("Label20"));
    // A_PAGE_CHANGEExecute toggles the page, so the same handler serves the strips of both pages.
    connect(link, &QLabel::linkActivated, this, [this] { A_PAGE_CHANGEExecute(); });
    auto *plain = new QLabel(cover ? hyoshi : uchiwake, strip);
    if (cover) {
        hl->addWidget(plain);
        hl->addWidget(link);
    } else {
        hl->addWidget(link);
        hl->addWidget(plain);
    }
    hl->addStretch(1);
    return strip;
}

TLineEditorWindow::TLineEditorWindow(TDM_db_m &m, const QString &formName, const QString &caption, QWidget *owner)
    : TEditorFrame(m, formName, caption, owner)
{
    Pages = new QStackedWidget(this);
    auto *cover = new QWidget(Pages);
    cover->setObjectName(QStringLiteral("P_HYOSHI"));
    auto *cl = new QVBoxLayout(cover);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(pageStrip(true, caption, cover));
    // The cover's own contents go in this widget, below the strip; CoverPage hands it out.
    coverBody_ = new QWidget(cover);
    coverBody_->setObjectName(QStringLiteral("P_HYOSHI_BODY"));
    cl->addWidget(coverBody_, 1);
    auto *breakdown = new QWidget(Pages);
    breakdown->setObjectName(QStringLiteral("P_UCHIWAKE"));
    // The order fixes the page numbers: 0 is the cover and 1 the breakdown, as IsCoverShown and
    // A_PAGE_CHANGEExecute expect.
    Pages->addWidget(cover);
    Pages->addWidget(breakdown);
    Body()->addWidget(Pages);

    auto *bl = new QVBoxLayout(breakdown);
    L_KOMOKU_NAME = new QLabel(breakdown);
    L_KOMOKU_NAME->setObjectName(QStringLiteral("L_KOMOKU_NAME"));
    QFont bold = L_KOMOKU_NAME->font();
    bold.setBold(true);
    L_KOMOKU_NAME->setFont(bold);
    bl->addWidget(L_KOMOKU_NAME);
    auto *split = new QSplitter(breakdown);
    split->setObjectName(QStringLiteral("Splitter1"));
    // The tree panel has to be the splitter's first child, because the size lists set later name
    // its width first. ReadViewSettings and placeTree also reach the splitter as the parent of
    // this panel.
    P_VST = new QWidget(split);
    P_VST->setObjectName(QStringLiteral("P_VST"));
    auto *vl = new QVBoxLayout(P_VST);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);
    vl->addWidget(pageStrip(false, caption, P_VST));
    VST = new QTreeView(P_VST);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setHeaderHidden(true);
    VST->setIndentation(15);
    // Lets Qt measure one row and use its height for the others, which speeds up long trees but
    // requires all rows to be equally high.
    VST->setUniformRowHeights(true);
    // Several lines can be marked at once, which the copy, cut and delete commands read from the
    // selection model.
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vl->addWidget(VST);
    auto *grids = new QWidget(split);
    auto *gl = new QVBoxLayout(grids);
    gl->setContentsMargins(0, 0, 0, 0);
    auto *gridSplit = new QSplitter(grids);
    DBGrid1 = new grid::TMultiTitleJvDBGrid(gridSplit);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid2 = new grid::TMultiTitleJvDBGrid(gridSplit);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    gl->addWidget(gridSplit, 1);
    P_FOOTER = new QWidget(grids);
    P_FOOTER->setObjectName(QStringLiteral("P_FOOTER"));
    gl->addWidget(P_FOOTER);
    bl->addWidget(split, 1);

    auto action = [this](QAction *&slot, const char *name, const QString &caption) {
        slot = new QAction(caption, this);
        slot->setObjectName(QString::fromLatin1(name));
        // An action must be added to a widget for its shortcut to work without a menu or a
        // toolbar.
        addAction(slot);
        return slot;
    };
    connect(action(A_PAGE_CHANGE, "A_PAGE_CHANGE", QStringLiteral("頁切替(&P)")), &QAction::triggered, this,
            [this] { A_PAGE_CHANGEExecute(); });
    connect(action(A_HYOSHI, "A_HYOSHI", QStringLiteral("表紙(&H)")), &QAction::triggered, this, [this] {
        // The handler toggles, so without this test choosing the cover while it is shown would
        // leave it.
        if (!IsCoverShown())
            A_PAGE_CHANGEExecute();
    });
    connect(action(A_UCHIWAKE, "A_UCHIWAKE", QStringLiteral("内訳(&U)")), &QAction::triggered, this, [this] {
        if (IsCoverShown())
            A_PAGE_CHANGEExecute();
    });
    action(A_TREE_VISIBLE, "A_TREE_VISIBLE", QStringLiteral("ツリー"))->setCheckable(true);
    A_TREE_VISIBLE->setChecked(true);
    // Unchecking the action is what hides the panel, so ReadViewSettings only has to set the check
    // mark. The same holds for the footer below.
    connect(A_TREE_VISIBLE, &QAction::toggled, P_VST, &QWidget::setVisible);
    action(A_TOTAL_VISIBLE, "A_TOTAL_VISIBLE", QStringLiteral("値引・合計"))->setCheckable(true);
    A_TOTAL_VISIBLE->setChecked(true);
    connect(A_TOTAL_VISIBLE, &QAction::toggled, P_FOOTER, &QWidget::setVisible);
    auto keyed = [&](QAction *&slot, const char *name, const QString &caption, const QKeySequence &key) {
        action(slot, name, caption)->setShortcut(key);
        slot->setShortcutContext(Qt::WindowShortcut);
        return slot;
    };
    connect(keyed(A_VST_UP, "A_VST_UP", QStringLiteral("上位の階層"), QKeySequence(Qt::SHIFT | Qt::Key_Left)),
            &QAction::triggered, this, [this] { A_VST_UPExecute(); });
    connect(keyed(A_VST_DOWN, "A_VST_DOWN", QStringLiteral("下位の階層"), QKeySequence(Qt::SHIFT | Qt::Key_Right)),
            &QAction::triggered, this, [this] { A_VST_DOWNExecute(); });
    connect(keyed(A_UCHIWAKE_PRIOR, "A_UCHIWAKE_PRIOR", QStringLiteral("前の内訳"), QKeySequence(Qt::SHIFT | Qt::Key_Up)),
            &QAction::triggered, this, [this] { A_UCHIWAKE_MOVE(false); });
    connect(keyed(A_UCHIWAKE_NEXT, "A_UCHIWAKE_NEXT", QStringLiteral("次の内訳"), QKeySequence(Qt::SHIFT | Qt::Key_Down)),
            &QAction::triggered, this, [this] { A_UCHIWAKE_MOVE(true); });
    connect(action(A_FULLEXPAND, "A_FULLEXPAND", QStringLiteral("ツリーをすべて展開")), &QAction::triggered, this,
            [this] { A_FULL_EXPAND(true); });
    connect(action(A_FULLCOLLAPSE, "A_FULLCOLLAPSE", QStringLiteral("ツリーを折りたたむ")), &QAction::triggered, this,
            [this] { A_FULL_EXPAND(false); });
    connect(keyed(A_MAKE_VST_ACTION, "A_MAKE_VST", QString(), QKeySequence(Qt::CTRL | Qt::Key_F1)), &QAction::triggered,
            this, [this] { A_MAKE_VST(); });
}

TLineEditorWindow::~TLineEditorWindow() = default;

QWidget *TLineEditorWindow::CoverPage() const { return coverBody_; }

void TLineEditorWindow::SetLineDocument(ILineDocument &d)
{
    SetEditorDocument(d);
    // Set before the model is made, because the model's text callback reads through this pointer.
    ldoc_ = &d;
    VST_MODEL = new tree::NodeTreeModel(d.Tree(), [this](tree::NodeId n) { return ldoc_->NodeText(n); }, VST);
    VST->setModel(VST_MODEL);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onTreeFocus(current); });
    // The expanded flags live in the document's tree, so a rebuild keeps them.
    connect(VST, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        // Expansions made by syncExpansion arrive here as well and write back the flag that was
        // just read.
        if (const tree::NodeId n = VST_MODEL->NodeOf(i); n != tree::NoNode)
            ldoc_->Tree().SetExpanded(n, true);
    });
    connect(VST, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (const tree::NodeId n = VST_MODEL->NodeOf(i); n != tree::NoNode)
            ldoc_->Tree().SetExpanded(n, false);
    });
    // The node of the line being edited shows each text as it is typed in
    // (the data module writes it into the node's record), not only once the
    // line is posted.
    connect(&d.Lines(), &ds::ClientDataSet::fieldChanged, VST_MODEL,
            [this] { VST_MODEL->NodeChanged(ldoc_->Tree().FocusedNode); });
}

// ---------------------------------------------------------------- settings

void TLineEditorWindow::ReadViewSettings()
{
    TEditorFrame::ReadViewSettings();
    os::Registry reg;
    const bool open = reg.OpenKey(FormKey(), false);
    auto text = [&](const char *name) { return open ? reg.ReadStr(QString::fromLatin1(name), QString()) : QString(); };
    // Only a stored "False" hides a panel. A missing key or value reads as an empty string and
    // leaves both panels visible.
    if (text("Tree") == QLatin1String("False"))
        A_TREE_VISIBLE->setChecked(false);
    if (text("Total") == QLatin1String("False"))
        A_TOTAL_VISIBLE->setChecked(false);
    const std::optional<int> vstWidth = open ? reg.ReadInteger(QStringLiteral("P_VST_WIDTH")) : std::nullopt;
    // A missing, zero or negative width gives 196.
    P_VST_WIDTH = vstWidth && *vstWidth > 0 ? *vstWidth : 196;
    P_VST->resize(P_VST_WIDTH, P_VST->height());
    if (auto *split = qobject_cast<QSplitter *>(P_VST->parentWidget())) {
        // The tree keeps its width when the window is resized (the grids
        // take the difference), and only a move of the splitter changes it.
        split->setStretchFactor(0, 0);
        split->setStretchFactor(1, 1);
        // The grids are given at least 100: in a window 250 wide with a tree of 196, the remaining
        // 54 is raised to 100, and the splitter scales both sizes to the room it has.
        split->setSizes({P_VST_WIDTH, std::max(width() - P_VST_WIDTH, 100)});
        connect(split, &QSplitter::splitterMoved, this, [this, split] {
            // A size of 0 means the panel is collapsed or hidden; ignoring it keeps the last real
            // width for the next time.
            if (const int w = split->sizes().value(0); w > 0)
                P_VST_WIDTH = w;
        });
    }
    const QString color = text("COLOR_MODE");
    COLOR_MODE = color.isEmpty() ? QStringLiteral("標準") : color;
}

void TLineEditorWindow::WriteViewSettings()
{
    TEditorFrame::WriteViewSettings();
    os::Registry reg;
    if (!reg.OpenKey(FormKey(), true))
        return;
    auto flag = [&](const char *name, bool on) {
        reg.WriteString(QString::fromLatin1(name), on ? QStringLiteral("True") : QStringLiteral("False"));
    };
    flag("Tree", A_TREE_VISIBLE->isChecked());
    flag("Total", A_TOTAL_VISIBLE->isChecked());
    // The kept width is written, not the splitter's present one, so closing the window with the
    // tree hidden does not lose it.
    reg.WriteInteger(QStringLiteral("P_VST_WIDTH"), P_VST_WIDTH);
    reg.WriteString(QStringLiteral("COLOR_MODE"), COLOR_MODE);
    reg.CloseKey();
    reg.Flush();
}

// ---------------------------------------------------------------- opening

void TLineEditorWindow::BeforeOpen() { DBGrid1->LoadLayout(FormName() + QStringLiteral("_GRID1")); }

void TLineEditorWindow::AfterOpen()
{
    // The grids get their data set before AttachGrids, and the tree is built before Reloaded and
    // before a line is located in it.
    DBGrid1->setDataSet(&ldoc_->Lines());
    DBGrid2->setDataSet(&ldoc_->Lines());
    AttachGrids();
    A_MAKE_VST();
    Reloaded();
    // The cover must be the current page here, because the page change below toggles and would
    // otherwise go the wrong way.
    Pages->setCurrentIndex(0);
    if (ldoc_->HasLocate()) {
        A_PAGE_CHANGEExecute();
        // When no line is found, the breakdown stays open with the focus the page change gave it.
        if (ldoc_->Locate() != tree::NoNode) {
            showFocus();
            DBGrid1->setFocus();
        }
    } else {
        focusCover();
    }
}

void TLineEditorWindow::focusCover()
{
    if (QLineEdit *field = CoverFocusField()) {
        field->setFocus();
        // Puts the cursor behind the text without selecting it, so typing appends instead of
        // replacing the field.
        field->end(false);
    }
}

void TLineEditorWindow::ShowTaxRate()
{
    if (!IsCoverShown())
        A_PAGE_CHANGEExecute();
}

void TLineEditorWindow::ShowLocked(bool locked)
{
    DBGrid1->setReadOnly(locked);
    DBGrid2->setReadOnly(locked);
}

bool TLineEditorWindow::CellEditing() const { return DBGrid1->IsEditing() || DBGrid2->IsEditing(); }

void TLineEditorWindow::SetLinesEnabled(bool on)
{
    // Stronger than the read-only state of ShowLocked: a disabled widget takes no focus, keys or
    // mouse clicks.
    DBGrid1->setEnabled(on);
    DBGrid2->setEnabled(on);
}

// ---------------------------------------------------------------- tree

void TLineEditorWindow::A_MAKE_VST()
{
    // The model reads the document's tree, so the tree is rebuilt before the view is reset.
    ldoc_->MakeTree();
    ShowLinesChanged();
}

void TLineEditorWindow::ShowLinesChanged()
{
    // A reset makes the view forget its expanded rows, current row and selection. The next two
    // calls restore them from the document, which is why a reset alone is not enough after a
    // change of the lines.
    VST_MODEL->Reset();
    syncExpansion();
    showFocus();
}

void TLineEditorWindow::showFocus()
{
    // Setting the current row emits currentChanged, and without the flag onTreeFocus would send
    // the line back to the document as if the user had clicked it. The rollback restores the
    // former value, so guarded calls may nest.
    const QScopedValueRollback<bool> guard(syncingView_, true);
    const QModelIndex focused = VST_MODEL->IndexOf(ldoc_->Tree().FocusedNode);
    if (focused.isValid()) {
        VST->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::ClearAndSelect);
        // QTreeView opens closed parents to reach the row, and the expanded signal stores that in
        // the document's tree. After a full collapse the path to the focused line is therefore
        // open again.
        VST->scrollTo(focused);
    } else {
        VST->selectionModel()->clear();
    }
    L_KOMOKU_NAME->setText(ldoc_->PageCaption());
    Record_Count();
}

// The view takes the expanded flags of the document's tree (after a
// rebuild or a full expand); afterwards the view keeps them in step itself.
void TLineEditorWindow::syncExpansion()
{
    const QScopedValueRollback<bool> guard(syncingView_, true);
    tree::NodeStore &t = ldoc_->Tree();
    // Walks the whole tree but touches only rows that have children and differ from their flag,
    // which spares the view needless layout work.
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.HasChildren(n) && t.Expanded(n) != VST->isExpanded(VST_MODEL->IndexOf(n)))
            VST->setExpanded(VST_MODEL->IndexOf(n), t.Expanded(n));
}

void TLineEditorWindow::onTreeFocus(const QModelIndex &index)
{
    // Changes made by the window itself, and those during opening, must not move the document's
    // focus.
    if (syncingView_ || !opened_)
        return;
    const tree::NodeId n = VST_MODEL->NodeOf(index);
    if (n == tree::NoNode)
        return;
    ldoc_->FocusLine(n);
    // The view already stands on the clicked row, so only the caption and the counters are
    // renewed. Calling showFocus would also replace the user's multiple selection with this one
    // row.
    L_KOMOKU_NAME->setText(ldoc_->PageCaption());
    Record_Count();
}

void TLineEditorWindow::Record_Count()
{
    // Level and row have a meaning only for a focused line in the breakdown; otherwise old numbers
    // would stay in the status bar.
    if (IsCoverShown() || ldoc_->Tree().FocusedNode == tree::NoNode) {
        SB_PANELS[1]->clear();
        SB_PANELS[2]->clear();
        return;
    }
    const auto [level, row] = ldoc_->RecordCount();
    SB_PANELS[1]->setText(level);
    SB_PANELS[2]->setText(row);
}

void TLineEditorWindow::A_VST_UPExecute()
{
    if (!WorkingIn(this) || !opened_)
        return;
    // The document moves its own focus, so the returned node is not needed here. The other part of
    // the answer tells whether to turn the page instead of showing a line.
    const auto [what, node] = ldoc_->LevelUp();
    (void)node;
    if (what == LineNav::ShowCover) {
        A_PAGE_CHANGEExecute();
        return;
    }
    // Focus on the tree or a grid stays there, so the user can walk through the levels without
    // leaving the grid.
    if (!VST->hasFocus() && !DBGrid1->hasFocus() && !DBGrid2->hasFocus())
        VST->setFocus();
    showFocus();
}

void TLineEditorWindow::A_VST_DOWNExecute()
{
    if (!WorkingIn(this) || !opened_ || T_ON_SHOW->isActive())
        return;
    // From the cover the key only opens the breakdown; the level does not change until the next
    // press.
    if (IsCoverShown()) {
        A_PAGE_CHANGEExecute();
        return;
    }
    if (!VST->hasFocus() && !DBGrid1->hasFocus() && !DBGrid2->hasFocus())
        VST->setFocus();
    const auto [what, node] = ldoc_->LevelDown();
    // A level without a child is offered for creation through the hook. With no hook set, the key
    // just shows the focused line again.
    if (what == LineNav::NeedsChild && CreateFirstChild)
        CreateFirstChild(*this, node);
    showFocus();
}

void TLineEditorWindow::A_UCHIWAKE_MOVE(bool next)
{
    if (!WorkingIn(this) || !opened_)
        return;
    // NoNode means there is no page to go to in that direction, and the view is left alone.
    if ((next ? ldoc_->NextPage() : ldoc_->PriorPage()) != tree::NoNode)
        showFocus();
}

void TLineEditorWindow::A_FULL_EXPAND(bool expand)
{
    if (!opened_)
        return;
    // The flags change in the document first and the view then copies them, so no row has to be
    // opened by hand here.
    ldoc_->SetFullExpanded(expand);
    syncExpansion();
    showFocus();
}

// ---------------------------------------------------------------- pages

// The column settings are offered once per user, the first time the
// breakdown is shown.
void TLineEditorWindow::offerColumnsOnce()
{
    // Asked of the settings store once per window, not at every switch.
    if (columnsOffered_)
        return;
    // Set before the registry is asked, so a key that cannot be opened is not tried again by this
    // window.
    columnsOffered_ = true;
    os::Registry reg;
    if (!reg.OpenKey(QStringLiteral("\\Kankyo"), true) || !reg.ReadStr(QStringLiteral("VIEW_COLUMN_INI"), QString()).isEmpty())
        return;
    // The mark is stored before the settings are triggered, so the offer is not repeated even if
    // the user cancels it.
    reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
    reg.CloseKey();
    reg.Flush();
    // The delay lets the page change finish and the breakdown be drawn first. With the window as
    // context, Qt drops the call if the window is gone by then.
    QTimer::singleShot(200, this, [this] {
        if (QAction *a = findChild<QAction *>(QStringLiteral("A_VIEW_COLUMN")))
            a->trigger();
    });
}

bool TLineEditorWindow::IsCoverShown() const { return Pages->currentIndex() == 0; }

// The breakdown laid out now, the tree panel at its kept width: while the
// page was hidden the splitter had no size of its own, and squeezing the
// tree then would make it narrower at every opening.
void TLineEditorWindow::placeTree()
{
    auto *split = qobject_cast<QSplitter *>(P_VST->parentWidget());
    QWidget *page = Pages->currentWidget();
    if (!split || !page || !A_TREE_VISIBLE->isChecked())
        return;
    // Qt would otherwise lay out the new page only when events are next processed, and the
    // splitter's width read below would be an old one.
    Pages->layout()->setGeometry(Pages->contentsRect());
    if (page->layout())
        page->layout()->activate();
    // With a splitter 1000 wide, a handle of 5 and a kept width of 196, the tree gets 196 and the
    // grids 799. When the room is no wider than the tree, the sizes are left alone.
    const int room = split->width() - split->handleWidth();
    if (room > P_VST_WIDTH)
        split->setSizes({P_VST_WIDTH, room - P_VST_WIDTH});
}

void TLineEditorWindow::A_PAGE_CHANGEExecute()
{
    if (IsCoverShown()) {
        // Header input that cannot be committed keeps the user on the cover, and nothing below
        // runs.
        if (!CommitPendingHeader())
            return;
        ds::ClientDataSet &header = EditorDocument().Header();
        // Header edits are posted before the lines are shown, so the breakdown starts with no
        // header edit left open.
        if (header.Active() && (header.State() != ds::DataSetState::Browse))
            header.Post();
        Pages->setCurrentIndex(1);
        // Needs the breakdown as the current page already, since it lays out the current widget.
        placeTree();
        ldoc_->PageRowSet();
        DBGrid1->setFocus();
        // Runs after the switch, because it clears the panels while the cover is shown.
        Record_Count();
        offerColumnsOnce();
    } else {
        Pages->setCurrentIndex(0);
        focusCover();
        for (int i = 1; i <= 3; ++i)
            SB_PANELS[i]->clear();
    }
    // Runs after a switch in either direction, so the document can adjust its actions to the page
    // now shown.
    ldoc_->ActionControl();
}

}  // namespace window
