/*
 * Runs a pick list dialog with a master page and an optional usage history page, driven by a
 * PickListSpec. Typing in a search box starts a timer, whose timeout builds a statement and
 * reopens that page's data set; choosing a row stores its text in RESULT and accepts the dialog.
 * Master rows can also be inserted, edited, deleted and moved, with cached changes applied through
 * DM_db_m. Bounds, page, order and search words are kept in the registry. The caller must set CALL
 * and RESTRICT before the first show, when showEvent reads them.
 */
#include "masters/pick_list.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/lookup_colours.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QValidator>
#include <QVBoxLayout>

namespace masters {

namespace {

// Wait after the last change to a search text before the query runs.
constexpr int kDelayMs = 250;
// Also the number of registry values read for each search box, so reading and saving share one
// limit.
constexpr int kWordCap = 20;
const QString kTyumon = QStringLiteral("注文");

// Typed letters are taken as capitals.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Never rejects input; it rewrites the text in place, so abc becomes ABC while typing.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

QComboBox *searchBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // Must come before lineEdit() is used below, because a combo box that is not editable has
    // none.
    box->setEditable(true);
    // Enter must not add items by itself; LeaveSearchBox maintains the list, with its order and
    // limit.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    box->lineEdit()->setValidator(new UpperCaseValidator(box));
    box->setToolTip(QStringLiteral("文字列を入力してリストを絞り込みます。(Ctrl+F)"));
    MainHelpers::SetImeMode(box, imOpen);
    return box;
}

grid::TMultiTitleJvDBGrid *pickGrid(QWidget *parent, const char *name)
{
    auto *g = new grid::TMultiTitleJvDBGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setReadOnly(true);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setToolTip(QStringLiteral("行ダブルクリックで書き込みます。"));
    // The title colours are taken once, when the grid is created, so a later change of the
    // settings shows in the next dialog.
    const TMainSettings &s = settings::Current();
    g->TitleBackColor = settings::ToQColor(s.TitleColor);
    g->TitleBackColorTo = settings::ToQColor(s.TitleColor);
    g->TitleFontColor = settings::ToQColor(s.TitleFontColor);
    return g;
}

// The page in view is bold and plain, the other one underlined and blue like a link.
void setLinkLook(QLabel *label, bool current)
{
    QFont f = label->font();
    f.setBold(current);
    f.setUnderline(!current);
    label->setFont(f);
    label->setStyleSheet(current ? QString() : QStringLiteral("color: blue;"));
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList r;
    for (int i = 0; i < box->count(); ++i)
        r << box->itemText(i);
    return r;
}

}  // namespace

TPickList::TPickList(PickListSpec spec, QWidget *owner) : QDialog(owner), spec_(std::move(spec))
{
    setObjectName(spec_.formName);
    setWindowTitle(spec_.caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);
    setMinimumSize(spec_.minimumSize);
    // The order matters: buildActions puts menus on the grids and fills the tool bar, and
    // readBounds measures the first grid, so the widgets have to exist by then.
    buildWindow();
    buildActions();
    readBounds();
    // Filtering at the application lets the dialog see keys before the widget that has the focus,
    // including the grids' viewports and the line edits inside the combo boxes.
    qApp->installEventFilter(this);
}

TPickList::~TPickList()
{
    // Removed first, so that no event of the teardown reaches this half-destroyed object.
    qApp->removeEventFilter(this);
    // Still possible here, since the child widgets are deleted only after this body, in the base
    // class destructors.
    writeSettings();
    // The data sets are not owned by the dialog. They are left closed and without index fields, so
    // the next dialog to use them starts afresh.
    if (ds::ClientDataSet *m = MasterDataSet()) {
        m->Close();
        m->SetIndexFieldNames(QString());
    }
    if (ds::ClientDataSet *h = HistoryDataSet()) {
        h->Close();
        h->SetIndexFieldNames(QString());
    }
}

// Asks the spec each time instead of keeping the pointer; callers must expect null.
ds::ClientDataSet *TPickList::MasterDataSet() const { return spec_.masterDataSet ? spec_.masterDataSet() : nullptr; }
ds::ClientDataSet *TPickList::HistoryDataSet() const
{
    return spec_.historyDataSet ? spec_.historyDataSet() : nullptr;
}

// ---------------------------------------------------------------- window

void TPickList::buildWindow()
{
    // The history page is built even for a list without a history, so its widgets can be used
    // elsewhere without null tests. Only its link and its data set are left out.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    outer->addWidget(ToolBar);

    auto *tabs = new QHBoxLayout;
    L_MASTER = new QLabel(kPageMaster, this);
    L_MASTER->setObjectName(QStringLiteral("L_MASTER"));
    L_RIREKI = new QLabel(kPageHistory, this);
    L_RIREKI->setObjectName(QStringLiteral("L_RIREKI"));
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    for (QLabel *l : {L_MASTER, L_RIREKI})
        l->setToolTip(QStringLiteral("Shift + ←→ で切り替えます。"));
    tabs->addWidget(L_MASTER);
    tabs->addWidget(line);
    tabs->addWidget(L_RIREKI);
    tabs->addStretch();
    outer->addLayout(tabs);
    // Tests whether the spec has a history function at all, not whether the data set can be had at
    // this moment.
    const bool withHistory = static_cast<bool>(spec_.historyDataSet);
    L_RIREKI->setVisible(withHistory);
    line->setVisible(withHistory);

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setToolTip(QStringLiteral("Shift+矢印で切り替え"));
    outer->addWidget(PageControl1, 1);

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *m = new QVBoxLayout(TabSheet1);
    m->setContentsMargins(0, 0, 0, 0);
    E_ID = searchBox(TabSheet1, "E_ID");
    RxDBGrid1 = pickGrid(TabSheet1, "RxDBGrid1");
    m->addWidget(E_ID);
    m->addWidget(RxDBGrid1, 1);
    PageControl1->addWidget(TabSheet1);

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *h = new QVBoxLayout(TabSheet2);
    h->setContentsMargins(0, 0, 0, 0);
    E_P_KOMOKU = new QLineEdit(TabSheet2);
    E_P_KOMOKU->setObjectName(QStringLiteral("E_P_KOMOKU"));
    E_P_KOMOKU->setValidator(new UpperCaseValidator(E_P_KOMOKU));
    E_P_KOMOKU->setToolTip(spec_.restrictHint);
    MainHelpers::SetImeMode(E_P_KOMOKU, imOpen);
    CB_FILTER = searchBox(TabSheet2, "CB_FILTER");
    RxDBGrid2 = pickGrid(TabSheet2, "RxDBGrid2");
    h->addWidget(E_P_KOMOKU);
    h->addWidget(CB_FILTER);
    h->addWidget(RxDBGrid2, 1);
    PageControl1->addWidget(TabSheet2);

    auto *status = new QHBoxLayout;
    SB_COUNT = new QLabel(this);
    SB_COUNT->setObjectName(QStringLiteral("SB_COUNT"));
    SB_COUNT->setAlignment(Qt::AlignCenter);
    SB_HINT = new QLabel(QStringLiteral("行ダブルクリックで書込み"), this);
    status->addWidget(SB_COUNT, 1);
    status->addWidget(SB_HINT, 2);
    outer->addLayout(status);

    RxDBGrid1->setDataSet(MasterDataSet());
    RxDBGrid1->setColumns(spec_.masterColumns);
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    if (withHistory) {
        RxDBGrid2->setDataSet(HistoryDataSet());
        RxDBGrid2->setColumns(spec_.historyColumns);
        RxDBGrid2->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    }

    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
    for (QTimer *t : {Timer1, Timer2}) {
        t->setInterval(kDelayMs);
        t->setSingleShot(true);
    }
    // A timeout that falls while another window is active, such as a record dialog, is dropped and
    // not repeated; the next change of the text starts the timer again.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (isActiveWindow())
            A_DATASET_OPENExecute();
    });
    connect(Timer2, &QTimer::timeout, this, [this] {
        if (isActiveWindow())
            A_RIREKI_OPENExecute();
    });
    // start() on a running timer begins the wait anew: A, B and C typed 100 ms apart give one
    // query, 250 ms after the C. The overload without arguments is named because the signal
    // carries a text that is no interval.
    connect(E_ID, &QComboBox::editTextChanged, Timer1, qOverload<>(&QTimer::start));
    connect(CB_FILTER, &QComboBox::editTextChanged, Timer2, qOverload<>(&QTimer::start));
    // Shares Timer2 with the search box, since one history statement takes both texts.
    connect(E_P_KOMOKU, &QLineEdit::textChanged, Timer2, qOverload<>(&QTimer::start));

    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Choose(RxDBGrid1); });
    connect(RxDBGrid2, &QAbstractItemView::doubleClicked, this, [this] { Choose(RxDBGrid2); });
    // A handler in the spec takes precedence over the built-in switch to ascending order.
    connect(RxDBGrid2, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this] {
        if (spec_.historyTitleClick)
            spec_.historyTitleClick(*this);
        else if (spec_.historyTitleClickAsc)
            SetHistoryOrder(kOrderAsc);
    });

    // The test keeps a click on the link of the current page from running ShowPage again.
    MainHelpers::MakeLinkLabel(L_MASTER, [this] {
        if (HistoryShown())
            ShowPage(false);
    });
    MainHelpers::MakeLinkLabel(L_RIREKI, [this] {
        if (!HistoryShown())
            ShowPage(true);
    });
    RxDBGrid1->installEventFilter(this);
    E_ID->installEventFilter(this);
    CB_FILTER->installEventFilter(this);
}

// Creates the actions, connects them to the Execute methods and places them in the tool bar and
// the two grid menus.
void TPickList::buildActions()
{
    auto make = [this](const char *name, const QString &caption, const QString &hint, const QKeySequence &key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        // A shortcut works only for an action that belongs to a widget, so each one is added to
        // the dialog itself. The find action relies on this, as no menu or tool bar holds it.
        addAction(a);
        return a;
    };
    A_INSERT = make("A_INSERT", QStringLiteral("新規"), spec_.insertHint, QKeySequence(Qt::Key_F1));
    A_LOAD = make("A_LOAD", QStringLiteral("編集"), spec_.loadHint, QKeySequence(Qt::Key_F2));
    A_DELETE = make("A_DELETE", QStringLiteral("削除"), spec_.deleteHint, QKeySequence(Qt::Key_F3));
    A_UP = make("A_UP", QStringLiteral("上へ移動"), QStringLiteral("並び順を変更します。"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up));
    A_DOWN = make("A_DOWN", QStringLiteral("下へ移動"), QStringLiteral("並び順を変更します。"),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down));
    // The object name comes from the spec, so the same action is called differently in different
    // lists. The temporary byte array lives until make returns, which is long enough for the name
    // to be taken over.
    A_ID_SETFOCUS = make(spec_.findAction.toLatin1().constData(), QString(), QString(),
                         QKeySequence(Qt::CTRL | Qt::Key_F));
    A_ASC = make("A_ASC", QStringLiteral("昇順に並び替え"), QString(), {});
    A_HINDO = make("A_HINDO", QStringLiteral("使用頻度順に並び替え"), QString(), {});
    A_RIREKI_INSERT = make(spec_.fromHistoryAction.toLatin1().constData(), QStringLiteral("マスタに登録"), QString(), {});
    // The two are not in an exclusive group. SetHistoryOrder sets both check marks, which also
    // restores the mark when the user clicks the order already in force.
    A_ASC->setCheckable(true);
    A_HINDO->setCheckable(true);
    // Off until RecordCountCheck has seen an open master with rows.
    A_LOAD->setEnabled(false);
    A_DELETE->setEnabled(false);
    // Without an order column there is nothing to move by; moveRow returns early in that case as
    // well.
    const bool canMove = !spec_.orderField.isEmpty();
    A_UP->setVisible(canMove);
    A_DOWN->setVisible(canMove);
    A_ASC->setVisible(spec_.historyOrder);
    A_HINDO->setVisible(spec_.historyOrder);

    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_UP, &QAction::triggered, this, [this] { A_UPExecute(); });
    connect(A_DOWN, &QAction::triggered, this, [this] { A_DOWNExecute(); });
    connect(A_ID_SETFOCUS, &QAction::triggered, this, [this] { A_ID_SETFOCUSExecute(); });
    connect(A_ASC, &QAction::triggered, this, [this] { SetHistoryOrder(kOrderAsc); });
    connect(A_HINDO, &QAction::triggered, this, [this] { SetHistoryOrder(kOrderFrequency); });
    connect(A_RIREKI_INSERT, &QAction::triggered, this, [this] { A_RIREKI_INSERTExecute(); });

    ToolBar->addAction(A_INSERT);
    ToolBar->addAction(A_LOAD);
    ToolBar->addAction(A_DELETE);
    auto *masterMenu = new QMenu(this);
    masterMenu->addActions({A_INSERT, A_LOAD, A_DELETE});
    masterMenu->addSeparator();
    masterMenu->addActions({A_UP, A_DOWN});
    RxDBGrid1->setPopupMenu(masterMenu);
    auto *historyMenu = new QMenu(this);
    historyMenu->addActions({A_ASC, A_HINDO});
    historyMenu->addSeparator();
    historyMenu->addAction(A_RIREKI_INSERT);
    RxDBGrid2->setPopupMenu(historyMenu);
}

void TPickList::readBounds()
{
    // Never narrower than the list's columns with the grid's frame and
    // scroll bar: the name column is what the user picks by.
    int columns = 0;
    for (const grid::GridColumn &c : spec_.masterColumns)
        if (c.visible)
            columns += c.width;
    // With columns of 240, a frame of 1, a row header of 20 and a scroll bar of 17 this gives 240
    // + 2 + 20 + 17 + 32 = 311, which then wins over a client width of 262.
    const int wide = columns + 2 * RxDBGrid1->frameWidth() + RxDBGrid1->verticalHeader()->sizeHint().width() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 32;
    resize(std::max(spec_.clientSize.width(), wide), spec_.clientSize.height());
    os::Registry reg;
    if (reg.OpenKey(RegistryKeyOf(spec_.formName), true)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        // The four values count only together. If one is missing, the size set above stays and the
        // dialog is centred on its owner.
        if (b.top && b.left && b.width && b.height) {
            // Saved sizes are raised to the minimum, so bounds stored under a narrower column
            // layout cannot hide part of the list.
            setGeometry(*b.left, *b.top, std::max({*b.width, minimumWidth(), wide}),
                        std::max(*b.height, minimumHeight()));
            return;
        }
    }
    if (QWidget *owner = parentWidget())
        move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TPickList::writeSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(RegistryKeyOf(spec_.formName), true))
        return;
    // geometry() leaves out the window frame, as does setGeometry() in readBounds, so the window
    // does not creep with each opening.
    const QRect g = geometry();
    reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
    // The page and the order mean nothing for a list without a history, and so are not written.
    if (!spec_.historyDataSet)
        return;
    reg.WriteString(QStringLiteral("PAGE"), HistoryShown() ? kPageHistory : kPageMaster);
    if (spec_.historyOrder)
        reg.WriteString(QStringLiteral("RIREKI_ORDER"), RIREKI_ORDER);
}

// The prefix is followed by a number from 1, giving WORD1, WORD2 for the master box and RIREKI1,
// RIREKI2 for the other. Callers take an empty prefix to mean that the words are not stored.
QString TPickList::WordValuePrefix(const QComboBox *box) const
{
    return box == E_ID ? QStringLiteral("WORD") : QStringLiteral("RIREKI");
}

void TPickList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The rest runs at the first show only; a later show must not reset the user's page, words or
    // choice.
    if (shown_)
        return;
    shown_ = true;
    // Stays false until Choose sets it, so the caller can tell a pick from a closed dialog.
    SELECT_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::InstallFieldBehaviours(this);
    // Has to precede ShowPage, whose history query reads this box. A change of the text also
    // starts Timer2, even when the master page is the one shown.
    E_P_KOMOKU->setText(RESTRICT);

    bool history = false;
    os::Registry reg;
    if (reg.OpenKey(RegistryKeyOf(spec_.formName), true)) {
        history = reg.ReadStr(QStringLiteral("PAGE"), QString()) == kPageHistory;
        for (QComboBox *box : {E_ID, CB_FILTER}) {
            const QString prefix = WordValuePrefix(box);
            if (prefix.isEmpty())
                continue;
            QStringList words;
            for (int i = 1; i <= kWordCap; ++i) {
                const QString w = reg.ReadStr(prefix + QString::number(i), QString());
                if (!w.isEmpty())
                    words << w;
            }
            // Filling an empty editable box puts its first item into the edit line, so the text is
            // saved here and set again afterwards. The signals are blocked meanwhile, or the
            // refill would start a search.
            const QString text = box->currentText();
            const QSignalBlocker block(box);
            box->clear();
            box->addItems(words);
            box->setEditText(text);
        }
        if (spec_.historyOrder)
            RIREKI_ORDER = reg.ReadStr(QStringLiteral("RIREKI_ORDER"), kOrderFrequency);
    }
    // Outside the registry block, so the marks agree with RIREKI_ORDER even when the key could not
    // be opened.
    A_ASC->setChecked(RIREKI_ORDER == kOrderAsc);
    A_HINDO->setChecked(RIREKI_ORDER != kOrderAsc);
    // Comes after the order has been read, because opening the history page builds its statement
    // from it. A saved history page is ignored when there is no history data set.
    ShowPage(history && HistoryDataSet());

    // A null completer switches auto-completion off. The spec can exempt the history box.
    if (settings::Current().CB_AUTO_COMP_FLG != QStringLiteral("True")) {
        E_ID->setCompleter(nullptr);
        if (spec_.historyAutoCompleteOff)
            CB_FILTER->setCompleter(nullptr);
    }
    MainHelpers::FORM_POSITION_CHK(this);
    fitColumns();
    // CALL is compared here and not in the constructor, as the caller sets it in between.
    if (spec_.restrictReadOnlyForOrders && CALL == kTyumon) {
        E_P_KOMOKU->setReadOnly(true);
        MainHelpers::RefreshFieldColor(E_P_KOMOKU);
    }
    // Takes the box out of the Tab chain but still lets a mouse click enter it.
    if (!spec_.restrictTabStop)
        E_P_KOMOKU->setFocusPolicy(Qt::ClickFocus);
}

void TPickList::fitColumns()
{
    for (grid::TMultiTitleJvDBGrid *g : {RxDBGrid1, RxDBGrid2}) {
        if (g->columnCount() == 0)
            continue;
        // Room for a vertical scroll bar is set aside whether or not it shows, so the column need
        // not change when rows are added.
        const int w = g->viewport()->width() > 0 ? g->width() - g->verticalScrollBar()->sizeHint().width() - 4 : 0;
        if (w <= 0)
            continue;
        // The last column (the name of a code-and-name list, the only one of
        // a phrase list) takes what the others leave; the others keep theirs.
        const int last = g->columnCount() - 1;
        int others = 0;
        for (int c = 0; c < last; ++c)
            if (!g->isColumnHidden(c))
                others += g->columnWidth(c);
        // With 300 available and 80 used by the others, the last column gets 220. If 40 or less
        // would be left, it keeps its own width.
        if (w - others > 40)
            g->setColumnWidthAt(last, w - others);
    }
}

// ---------------------------------------------------------------- pages and queries

bool TPickList::HistoryShown() const { return PageControl1->currentWidget() == TabSheet2; }

// Queries only when the page's data set is still closed; going back and forth keeps the rows
// already read.
void TPickList::ShowPage(bool history)
{
    if (history && !HistoryDataSet())
        return;
    PageControl1->setCurrentWidget(history ? TabSheet2 : TabSheet1);
    setLinkLook(L_MASTER, !history);
    setLinkLook(L_RIREKI, history);
    if (!history) {
        ds::ClientDataSet *m = MasterDataSet();
        if (m && !m->Active())
            A_DATASET_OPENExecute();
        RecordCountCheck();
        showCount(m && m->Active() ? m->RecordCount() : 0);
    } else {
        ds::ClientDataSet *h = HistoryDataSet();
        if (h && !h->Active())
            A_RIREKI_OPENExecute();
        // These act on the master's current row, which is out of view on this page;
        // RecordCountCheck turns them on again when the master page returns.
        A_INSERT->setEnabled(false);
        A_LOAD->setEnabled(false);
        A_DELETE->setEnabled(false);
        showCount(h && h->Active() ? h->RecordCount() : 0);
    }
}

// The English locale fixes the grouping whatever the system uses: 1234 is shown as 1,234.
void TPickList::showCount(int n)
{
    SB_COUNT->setText(QLocale(QLocale::English).toString(n) + QStringLiteral(" 件"));
}

// Used when the spec has no statement of its own. For the item names and the word ABC it selects
// from T_KOMOKU where KOMOKU_NAME is LIKE the bound %ABC%, ordered by SORT_ID. An empty word lists
// the whole table; one beyond the width binds NULL and finds no row.
SearchStatement TPickList::defaultMasterStatement(const QString &search) const
{
    SearchStatement st;
    st.sql = QStringLiteral("SELECT * FROM %1 ").arg(spec_.masterTable);
    if (!search.isEmpty()) {
        st.sql += QStringLiteral("WHERE  ") + LikeTest(spec_.keyField, QStringLiteral("PARAM"), spec_.keyWidth);
        st.params.insert(QStringLiteral("PARAM"), LikeParam(search, spec_.keyWidth));
    }
    if (!spec_.orderField.isEmpty())
        st.sql += QStringLiteral("ORDER BY %1").arg(spec_.orderField);
    return st;
}

void TPickList::openWith(ds::ClientDataSet &d, const SearchStatement &st)
{
    // Closed before the new text and parameters are set, so that Open runs the new statement.
    d.Close();
    d.CommandText = st.sql;
    d.Params() = st.params;
    d.Open(DM_db_m->SQLC_DB);
}

void TPickList::A_DATASET_OPENExecute()
{
    ds::ClientDataSet *m = MasterDataSet();
    // Without a connection the rows shown so far stay as they are.
    if (!m || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    const QString search = E_ID->currentText().trimmed();
    // The rows keep the order of the order column also after a cached move.
    if (m->IndexFieldNames() != spec_.orderField)
        m->SetIndexFieldNames(spec_.orderField);
    openWith(*m, spec_.masterStatement ? spec_.masterStatement(search) : defaultMasterStatement(search));
    showCount(m->RecordCount());
    // With no row or a single one there is nothing to scroll, and the bar's width goes to the
    // column.
    RxDBGrid1->setVerticalScrollBarPolicy(m->RecordCount() > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    RecordCountCheck();
}

void TPickList::A_RIREKI_OPENExecute()
{
    ds::ClientDataSet *h = HistoryDataSet();
    if (!h || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    // Closed before the statement is asked for, so a refused one leaves an empty page and a count
    // of 0 instead of rows from an earlier search.
    h->Close();
    const std::optional<SearchStatement> st = spec_.historyStatement ? spec_.historyStatement(*this) : std::nullopt;
    if (st)
        openWith(*h, *st);
    // Timer2 can fire while the master page is in view, and the count shown there must not be
    // overwritten.
    if (HistoryShown())
        showCount(h->Active() ? h->RecordCount() : 0);
}

// The order is part of the SQL, so a change means a new query and not a local sort.
void TPickList::SetHistoryOrder(const QString &order)
{
    RIREKI_ORDER = order;
    A_ASC->setChecked(order == kOrderAsc);
    A_HINDO->setChecked(order != kOrderAsc);
    A_RIREKI_OPENExecute();
}

void TPickList::A_ID_SETFOCUSExecute()
{
    (HistoryShown() ? CB_FILTER : E_ID)->setFocus();
}

// Common precondition of editing and deleting, which both need a current row.
bool TPickList::masterOpenWithRows() const
{
    ds::ClientDataSet *m = MasterDataSet();
    return m && m->Active() && !m->IsEmpty();
}

void TPickList::RecordCountCheck()
{
    A_INSERT->setEnabled(true);
    // Where the spec asks for it, a row can be edited or deleted only while the grid has the
    // focus; this is why eventFilter calls here on focus changes.
    const bool on = masterOpenWithRows() && (!spec_.masterEditNeedsFocus || RxDBGrid1->hasFocus());
    A_LOAD->setEnabled(on);
    A_DELETE->setEnabled(on);
}

// ---------------------------------------------------------------- choosing

void TPickList::Choose(grid::TMultiTitleJvDBGrid *grid)
{
    ds::ClientDataSet *d = grid->dataSet();
    if (!d || !d->Active())
        return;
    // On an open but empty list the dialog is still accepted, with SELECT_FLG set and RESULT
    // empty. Callers have to be ready for an empty text.
    RESULT.clear();
    const QString field =
        grid == RxDBGrid2 && !spec_.historyResultField.isEmpty() ? spec_.historyResultField : spec_.keyField;
    if (!d->IsEmpty())
        if (ds::Field *f = d->FindField(field))
            RESULT = f->AsString();
    SELECT_FLG = true;
    accept();
}

// ---------------------------------------------------------------- master rows

void TPickList::afterRecordDialog(const std::optional<QString> &saved)
{
    // An empty optional means that nothing was saved, so neither the rows nor the cursor are
    // touched. Otherwise the returned value must be one of the id field, since Locate searches
    // there to put the cursor on the saved row.
    ds::ClientDataSet *m = MasterDataSet();
    if (saved && m && m->Active()) {
        m->Refresh();
        m->Locate(idField(), *saved);
        showCount(m->RecordCount());
    }
    if (saved && spec_.afterChange)
        spec_.afterChange();
    RecordCountCheck();
}

void TPickList::A_INSERTExecute()
{
    // The connection test stands last, so it is made only when the dialog could really open.
    ds::ClientDataSet *m = MasterDataSet();
    if (!m || !m->Active() || !spec_.recordDialog || !DM_db_m->DB_CONNECT_CHK())
        return;
    afterRecordDialog(spec_.recordDialog(*this, {RecordRequest::New, {}, {}}));
}

void TPickList::A_LOADExecute()
{
    if (!masterOpenWithRows() || !spec_.recordDialog || !DM_db_m->DB_CONNECT_CHK())
        return;
    // Taken before the dialog opens, as the row is identified by this value and not by the cursor.
    const QString key = MasterDataSet()->FieldByName(idField()).AsString();
    afterRecordDialog(spec_.recordDialog(*this, {RecordRequest::Edit, key, {}}));
}

void TPickList::A_RIREKI_INSERTExecute()
{
    ds::ClientDataSet *h = HistoryDataSet();
    // An empty history blocks the action only if the spec demands a row; otherwise the dialog
    // opens with an empty start text.
    if (!h || !h->Active() || (spec_.fromHistoryNeedsRow && h->IsEmpty()) || !spec_.recordDialog ||
        !DM_db_m->DB_CONNECT_CHK())
        return;
    const QString field = spec_.historyResultField.isEmpty() ? spec_.keyField : spec_.historyResultField;
    const QString text = h->IsEmpty() ? QString() : h->FieldByName(field).AsString();
    afterRecordDialog(spec_.recordDialog(*this, {RecordRequest::FromHistory, {}, text}));
}

void TPickList::A_DELETEExecute()
{
    if (!masterOpenWithRows() || !DM_db_m->DB_CONNECT_CHK())
        return;
    // No is the default answer, so a hasty Enter does not delete.
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, spec_.deleteQuestion, {}},
        this);
    update();
    if (r != MessageBox::Result::Yes)
        return;
    ds::ClientDataSet *m = MasterDataSet();
    {
        WaitCursor wait;
        // Removes the row from the cache only. The routine below applies the change to the
        // database; on failure CancelUpdates brings the row back.
        m->Delete();
        const bool ok = DM_db_m->RunRoutine(
            5, [m](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*m, c); }, [m] { m->MergeChangeLog(); });
        if (ok) {
            m->Refresh();
            if (spec_.afterChange)
                spec_.afterChange();
        } else {
            m->CancelUpdates();
            MessageBox::error(
                DM_db_m->FailureText(kDeleteErrorText, RecordNoun(spec_.caption), QStringLiteral("削除")), this);
        }
    }
    showCount(m->RecordCount());
    RecordCountCheck();
}

// Lists whose key text also identifies the row leave idField empty.
QString TPickList::idField() const { return spec_.idField.isEmpty() ? spec_.keyField : spec_.idField; }

void TPickList::moveRow(bool up)
{
    ds::ClientDataSet *m = MasterDataSet();
    if (spec_.orderField.isEmpty() || !m || !m->Active() || m->IsEmpty() || !DM_db_m)
        return;
    const int rec = m->RecNo();
    // RecNo counts from 1, so the first row cannot go up and the last cannot go down.
    if ((up && rec <= 1) || (!up && rec >= m->RecordCount()))
        return;
    const QString idName = idField();
    // These references follow the cursor: after SetRecNo they read the neighbour. The moved row's
    // values therefore have to be copied before the step, and the neighbour's after it.
    ds::Field &id = m->FieldByName(idName);
    ds::Field &order = m->FieldByName(spec_.orderField);
    ds::Field &text = m->FieldByName(spec_.keyField);
    bool ok = false;
    const QString movedId = id.AsString();
    // Where the cursor ends: on the moved row, found by its id.
    QString endField = idName;
    QString endValue = movedId;
    {
        // Keeps the grid from following the cursor as it jumps between the two rows; the final
        // Locate is still inside this block.
        ds::ControlsOff frozen(*m);
        const double movedOrder = order.AsFloat();
        const QString movedText = text.AsString();
        m->SetRecNo(up ? rec - 1 : rec + 1);
        const QString otherId = id.AsString();
        const double otherOrder = order.AsFloat();
        const QString otherText = text.AsString();
        // Finds the row by id before each change, because posting a new order value can shift rows
        // under the index and make a record number stale.
        auto put = [&](const QString &k, const std::function<void()> &set) {
            m->Locate(idName, k);
            m->Edit();
            set();
            m->Post();
        };
        auto putOrder = [&](const QString &k, double v) { put(k, [&] { order.SetAsFloat(v); }); };
        try {
            switch (spec_.moveKind) {
            // Moving up a row with 3 past one with 2: the moved row takes 1.5, the neighbour 3,
            // then the moved row 2. The half step keeps the values distinct throughout.
            case MoveKind::ExchangeOrder:
                // Never two rows with one value in the cache.
                putOrder(movedId, otherOrder + (up ? -0.5 : 0.5));
                putOrder(otherId, movedOrder);
                putOrder(movedId, otherOrder);
                break;
            // Each row shifts by one, so 3 moving up past 2 ends as 2 and 3. This is an exchange
            // where the two values are one apart.
            case MoveKind::StepOrder:
                putOrder(movedId, movedOrder + (up ? -1 : 1));
                putOrder(otherId, otherOrder + (up ? 1 : -1));
                break;
            // Rows, ids and order values stay in place and only the key texts change owner, so the
            // cursor has to be aimed anew.
            case MoveKind::ExchangeTexts:
                put(movedId, [&] { text.SetAsString(otherText); });
                put(otherId, [&] { text.SetAsString(movedText); });
                // The moved text now lives in the neighbour's row: going up,
                // on the first row holding it; going down, on that row.
                if (up) {
                    endField = spec_.keyField;
                    endValue = movedText;
                } else {
                    endValue = otherId;
                }
                break;
            }
            ok = DM_db_m->RunRoutine(
                5, [m](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*m, c); }, [m] { m->MergeChangeLog(); });
        } catch (const std::exception &) {
            ok = false;
            DM_db_m->LastRowBusy = false;
        }
        if (!ok) {
            // Nothing of the move stays behind for a later save: the cache
            // goes back and the rows are read again.
            if (m->State() != ds::DataSetState::Browse)
                m->Cancel();
            // Cancel ends just the row being edited; this drops the changes already posted to the
            // cache, such as the first of the two rows.
            m->CancelUpdates();
            // A failed reread is ignored because the move is reported as failed below in either
            // case.
            try {
                m->Refresh();
            } catch (const std::exception &) {
            }
            endField = idName;
            endValue = movedId;
        }
        m->Locate(endField, endValue);
    }
    // Shown after the block, when the grid is live again behind the message.
    if (!ok)
        MessageBox::error(DM_db_m->FailureText(kMoveErrorText, RecordNoun(spec_.caption), QStringLiteral("実行")),
                          this);
}

// ---------------------------------------------------------------- search words

void TPickList::LeaveSearchBox(QComboBox *box)
{
    const QString text = box->currentText();
    const QStringList words = WordHistory(itemsOf(box), text, kWordCap);
    {
        // Rebuilding the list changes the edit text for a moment, which would otherwise start a
        // search.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(words);
        // WordHistory has put the text first, so index 0 shows just what was typed. After an empty
        // text the first item is an older word, and the box must stay empty.
        if (!words.isEmpty() && !text.isEmpty())
            box->setCurrentIndex(0);
        else
            box->setEditText(text);
    }
    os::Registry reg;
    if (!reg.OpenKey(RegistryKeyOf(spec_.formName), true))
        return;
    const QString prefix = WordValuePrefix(box);
    if (prefix.isEmpty())
        return;
    // Numbers start at 1 to match the loop in showEvent, so the latest word is in WORD1 or
    // RIREKI1.
    for (int i = 0; i < words.size(); ++i)
        reg.WriteString(prefix + QString::number(i + 1), words.at(i));
}

// ---------------------------------------------------------------- drawing

void TPickList::drawCell(grid::CellDraw &c)
{
    const TMainSettings &s = settings::Current();
    // A selected row is highlighted only in the grid that has the focus; elsewhere it looks like
    // any other row.
    const bool focused = c.selected && c.painter && c.dataSet &&
                         ((c.dataSet == MasterDataSet() && RxDBGrid1->hasFocus()) ||
                          (c.dataSet == HistoryDataSet() && RxDBGrid2->hasFocus()));
    c.textColor = QColor(Qt::black);
    // The stored colour applies only if the open data set has that field; a result without it
    // falls back to the palette's text colour.
    if (!spec_.colourField.isEmpty() && c.dataSet) {
        const QColor plain = QApplication::palette().color(QPalette::WindowText);
        c.textColor = c.dataSet->FindField(spec_.colourField) ? StoredFontColor(c.value(spec_.colourField), plain)
                                                               : plain;
    }
    c.background = focused ? settings::ToQColor(s.SelectGridColor) : QColor(Qt::white);
    c.painter->fillRect(c.rect, c.background);
    c.painter->setPen(c.textColor);
    c.painter->drawText(c.rect.adjusted(6, 2, -6, -2), Qt::AlignLeft | Qt::AlignVCenter, c.text);
    // The border goes around the first column's cell alone, which in a list of one column is the
    // whole row.
    if (focused && c.column == 0) {
        c.painter->setPen(settings::ToQColor(s.SelectGridBorderColor));
        c.painter->drawRect(c.rect.adjusted(0, 0, -1, -1));
    }
    // Everything has been painted here, so the grid's own drawing must not follow.
    c.skipDefault = true;
}

// ---------------------------------------------------------------- keys and focus

bool TPickList::keyPress(QWidget *w, QKeyEvent *key)
{
    // Keys of the numeric pad carry an extra modifier; without removing it, Enter on the pad would
    // not count as a plain key.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // The focus may be reported for a child of the grid, such as its viewport, so descendants
    // count as the grid.
    const bool inGrid = w == RxDBGrid1 || w == RxDBGrid2 || RxDBGrid1->isAncestorOf(w) || RxDBGrid2->isAncestorOf(w);
    // In an editable combo box the key arrives at the inner line edit, whose parent is the box.
    auto *box = qobject_cast<QComboBox *>(w) ? qobject_cast<QComboBox *>(w)
                                             : qobject_cast<QComboBox *>(w->parentWidget());
    // While the drop-down list is open, Enter and the arrows belong to it.
    const bool dropped = box && box->view()->isVisible();
    // Comes before the general test of modifiers below, which would let the key pass.
    if (mods == Qt::ShiftModifier && key->key() == Qt::Key_Right && !HistoryShown() && HistoryDataSet()) {
        ShowPage(true);
        return true;
    }
    if (mods == Qt::ShiftModifier && key->key() == Qt::Key_Left && HistoryShown()) {
        ShowPage(false);
        return true;
    }
    if (mods != Qt::NoModifier) {
        // Consumed so that the grid never gets a key for inserting or deleting a row; such changes
        // go through the actions.
        if (inGrid && (key->key() == Qt::Key_Insert || (mods == Qt::ControlModifier && key->key() == Qt::Key_Delete)))
            return true;
        return false;
    }
    // Sends a real Tab key, so the focus moves along the normal chain. The event passes this
    // filter again, where Tab and Backtab are left alone, so it does not loop.
    auto tab = [w](bool next) {
        QKeyEvent t(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::sendEvent(w, &t);
    };
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inGrid) {
            Choose(HistoryShown() ? RxDBGrid2 : RxDBGrid1);
            return true;
        }
        if (dropped)
            return false;
        if (box || w == E_P_KOMOKU) {
            tab(true);
            return true;
        }
        return false;
    case Qt::Key_Insert:
        return inGrid;
    case Qt::Key_Up:
        if (inGrid) {
            auto *g = HistoryShown() ? RxDBGrid2 : RxDBGrid1;
            ds::ClientDataSet *d = g->dataSet();
            // Up on the first row, or in a closed or empty list, leads to the search box above the
            // grid.
            if (!d || !d->Active() || d->IsEmpty() || d->RecNo() <= 1) {
                (HistoryShown() ? CB_FILTER : E_ID)->setFocus();
                return true;
            }
            return false;
        }
        if (dropped)
            return false;
        // Nothing lies above this box. The key is consumed, as the combo box would otherwise step
        // through its items.
        if (box == E_ID)
            return true;
        if (box == CB_FILTER) {
            tab(false);
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (dropped)
            return false;
        // Moves on to the next widget: from the item filter to the search box, from there to the
        // grid.
        if (box || w == E_P_KOMOKU) {
            tab(true);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TPickList::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // The application filter sees the events of all windows; only those of widgets in this one are
    // handled, so a record dialog opened on top keeps its keys.
    if (w && (w == this || isAncestorOf(w)) && w->window() == this) {
        if (event->type() == QEvent::KeyPress && keyPress(w, static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusIn && w == RxDBGrid1)
            RecordCountCheck();
        if (event->type() == QEvent::FocusOut) {
            // Deferred until the event loop runs again, when the focus has settled and hasFocus()
            // gives the lasting answer.
            if (w == RxDBGrid1 && spec_.masterFocusOutDisables)
                QTimer::singleShot(0, this, [this] { RecordCountCheck(); });
            if (w == E_ID || w == CB_FILTER) {
                auto *fe = static_cast<QFocusEvent *>(event);
                // Opening the drop-down list also takes the focus, but is not leaving the box;
                // rebuilding the items at that point would disturb the list being shown.
                if (fe->reason() != Qt::PopupFocusReason)
                    LeaveSearchBox(static_cast<QComboBox *>(w));
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Gives code outside this file the same box as the pick lists use, including capitals and the
// input mode.
QComboBox *PickSearchBox(QWidget *parent, const char *name) { return searchBox(parent, name); }

QComboBox *PickSearchBox(QWidget *parent, const char *name, const QString &hint, int maxLength)
{
    // The common box first, then its hint is replaced and the length of the text limited.
    QComboBox *b = searchBox(parent, name);
    b->setToolTip(hint);
    b->setMaxVisibleItems(20);
    if (b->lineEdit())
        b->lineEdit()->setMaxLength(maxLength);
    return b;
}

}  // namespace masters
