/*
 * Shows the rows of T_BUZAI in a grid beside a category tree, on top of TMasterWindow, which gets
 * its names, texts and callbacks from one spec. Typing in a search box restarts a timer, while a
 * new focus in the tree queries at once; both lead to a statement built from the focused category
 * and the four boxes. New, copied and repriced rows go through dialogs, after which the list is
 * refreshed to a row. The spec's callbacks reach the window through the global F_buzai, so they
 * test it for null. The tree width and the search words are kept under one registry key.
 */
#include "masters/buzai.h"

#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/subtree_join.h"
#include "masters/buzai_sub.h"
#include "masters/phrase_history.h"
#include "masters/pick_list.h"
#include "platform/os/registry.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace masters {

// Null while no window exists. The constructor sets it before building anything else, and the
// destructor clears it.
TF_buzai *F_buzai = nullptr;

namespace {

const QString kRegistryKey = QStringLiteral("\\F_buzai");
constexpr int kTreeWidth = 182;
// Caps the words kept for each box; the constructor reads value names numbered 1 to 20, so a
// higher cap in leaveHistoryBox alone would store words that are not read back.
constexpr int kHistoryCap = 20;

// The registry value prefix of a search box's history.
QString historyPrefix(const QComboBox *box)
{
    // The prefix is chosen by object name, and any name not matched here gets KIKAKU, as E_SHIYO
    // does. The third word of E_KOMOKU_NAME is therefore stored as KOMOKU3. A renamed box would
    // lose its words and share those of E_SHIYO.
    const QString name = box->objectName();
    if (name == QLatin1String("E_B_KUBUN_NAME"))
        return QStringLiteral("B_KUBUN");
    if (name == QLatin1String("E_KOMOKU_NAME"))
        return QStringLiteral("KOMOKU");
    return QStringLiteral("KIKAKU");
}

// RIEKI_RITSU is the margin in percent of M_TANKA: by the formula, 200 against a Y_TANKA of 150
// gives 25. A null or zero M_TANKA gives NULL, which also avoids a division by zero, and a null
// Y_TANKA gives 100. The closing WHERE lets every further condition begin with AND.
const QString kSelect = QStringLiteral(
    "SELECT  B. *,  H. HATTYUSAKI_CD,  H. HATTYUSAKI_NAME,  K. B_KUBUN_NAME,  CASE   WHEN B. M_TANKA IS NULL THEN "
    "NULL   WHEN B. M_TANKA = 0 THEN NULL   WHEN B. Y_TANKA IS NULL THEN 100   ELSE (B. M_TANKA - B. Y_TANKA) / B. "
    "M_TANKA * 100  END AS RIEKI_RITSU FROM  T_BUZAI B LEFT OUTER JOIN T_HATTYUSAKI H ON  B. HATTYUSAKI_ID = H. "
    "HATTYUSAKI_ID LEFT OUTER JOIN T_B_KUBUN K ON  B. B_KUBUN_ID = K. B_KUBUN_ID WHERE  B. BUZAI_ID IS NOT NULL ");

// A LIKE pattern is typed as the column it is compared with, so a whole
// code ("%" + ten characters + "%") or a long word with escapes would not
// fit; the patterns get a width of their own: twice the longest box (every
// character escaped) and the two "%".
constexpr int kPatternWidth = 2 * 398 + 2;

// Makes a pattern that finds the word anywhere in the column. The statement that uses it must name
// the backslash in an ESCAPE clause, as BuzaiStatement does, or the escapes would be compared as
// plain characters.
QString likeLiteral(const QString &word)
{
    QString w = word;
    // The backslash has to be doubled first; done later, it would also double the backslashes put
    // before % and _. The word 5% becomes %5\%%, where only the outer two signs are wildcards.
    w.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + w + u'%';
}

grid::GridColumn column(const char *field, int width, Qt::Alignment a = {})
{
    grid::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.width = width;
    c.alignment = a;
    return c;
}

// Runs in the constructor's initialiser list, before F_buzai is set and before any member widget
// exists. Whatever depends on the window or the data module is therefore a lambda that looks it up
// when called.
MasterWindowSpec windowSpec()
{
    MasterWindowSpec s;
    s.formName = QStringLiteral("F_buzai");
    s.caption = QStringLiteral("部材");
    s.title = QStringLiteral("【部材】");
    s.menuTitle = QStringLiteral("部材(&A)");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_BUZAI : nullptr; };
    s.table = QStringLiteral("T_BUZAI");
    s.idField = QStringLiteral("BUZAI_ID");
    s.codeField = QStringLiteral("BUZAI_CD");
    s.searchHead = kSelect;
    // Falls back on the bare select without parameters while F_buzai is null, so that the base
    // gets a valid statement even then.
    s.listStatement = [] { return F_buzai ? F_buzai->BuzaiStatement() : SearchStatement{kSelect, {}}; };
    s.columns = {column("BUZAI_CD", 80, Qt::AlignCenter), column("B_KUBUN_NAME", 160), column("KOMOKU_NAME", 160),
                 column("SHIYO", 160),      column("M_SU", 60),          column("Y_SU", 60),
                 column("TANI", 40, Qt::AlignCenter), column("TEIKA", 60), column("NEBIKI_RITSU", 45),
                 column("SHIKIRI_RITSU", 45), column("M_TANKA", 60),     column("Y_TANKA", 60),
                 column("RIEKI_RITSU", 45), column("HATTYUSAKI_NAME", 100), column("SYUKEI_NAME", 80),
                 column("TEKIYO", 200)};
    // Labels also cover fields without a grid column. The three ids and the amounts M_KEI and
    // Y_KEI carry false as a third value; HATTYUSAKI_CD has no column either but does not carry
    // it.
    s.labels = {{QStringLiteral("BUZAI_ID"), QStringLiteral("BUZAI_ID"), false},
                {QStringLiteral("B_KUBUN_ID"), QStringLiteral("B_KUBUN_ID"), false},
                {QStringLiteral("BUZAI_CD"), QStringLiteral("コードNo")},
                {QStringLiteral("B_KUBUN_NAME"), QStringLiteral("分類")},
                {QStringLiteral("KOMOKU_NAME"), QStringLiteral("項目")},
                {QStringLiteral("SHIYO"), QStringLiteral("規格・摘要")},
                {QStringLiteral("M_SU"), QStringLiteral("見積数量")},
                {QStringLiteral("Y_SU"), QStringLiteral("実行数量")},
                {QStringLiteral("TANI"), QStringLiteral("単位")},
                {QStringLiteral("TEIKA"), QStringLiteral("定価")},
                {QStringLiteral("NEBIKI_RITSU"), QStringLiteral("値引率")},
                {QStringLiteral("SHIKIRI_RITSU"), QStringLiteral("仕切率")},
                {QStringLiteral("M_TANKA"), QStringLiteral("見積単価")},
                {QStringLiteral("Y_TANKA"), QStringLiteral("実行単価")},
                {QStringLiteral("M_KEI"), QStringLiteral("見積金額"), false},
                {QStringLiteral("Y_KEI"), QStringLiteral("実行金額"), false},
                {QStringLiteral("RIEKI_RITSU"), QStringLiteral("利益率")},
                {QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("HATTYUSAKI_ID"), false},
                {QStringLiteral("HATTYUSAKI_CD"), QStringLiteral("予定発注先コードNo")},
                {QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("予定発注先名")},
                {QStringLiteral("SYUKEI_NAME"), QStringLiteral("集計分類")},
                {QStringLiteral("TEKIYO"), QStringLiteral("備考")}};
    s.recordDialog = [](TMasterWindow &w, const QString &id, const QString &code) -> std::optional<QString> {
        BuzaiOpen o;
        o.id = id;
        o.oldCode = code;
        // An empty id stands for a new material, which starts in the category the tree proposes.
        // For an existing one the category is left unset here.
        if (id.isEmpty() && F_buzai) {
            o.categoryId = F_buzai->KubunTree->NewMaterialCategory();
        }
        return RunBuzaiEditor(&w, o);
    };
    s.deleteQuestion = QStringLiteral("選択している部材を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
    // Without a data module the row counts as not deleted.
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->BUZAI_DELETE(id); };
    s.importCall = QStringLiteral("部材");
    s.gridHint = QStringLiteral("ダブルクリックで選択している部材を編集します。");
    s.insertHint = QStringLiteral("部材を新規登録します。");
    s.loadHint = QStringLiteral("選択している部材を編集します。");
    s.deleteHint = QStringLiteral("選択している部材を削除します。");
    s.drawCell = [](grid::CellDraw &c) {
        // Cells of other columns, or without a field, keep the colour they came with.
        if (!c.gridColumn || !c.field || c.gridColumn->fieldName != QLatin1String("RIEKI_RITSU"))
            return;
        const TMainSettings &st = settings::Current();
        // A null rate, as for a material without M_TANKA, is coloured as 0. With a target of 20,
        // both null and 19.9 get the down colour, and exactly 20 gets the up colour.
        const double rate = c.field->IsNull() ? 0.0 : c.field->AsFloat();
        c.textColor = settings::ToQColor(rate < st.MOKUHYO_RIEKI_RITSU ? st.RiekiDownColor : st.RiekiUpColor);
    };
    return s;
}

// The materials' search boxes: words of at most the column's width less two.
QComboBox *historyBox(QWidget *parent, const char *name, const QString &hint)
{
    return PickSearchBox(parent, name, hint, 398);
}
}  // namespace

TF_buzai::TF_buzai(QWidget *owner) : TMasterWindow(windowSpec(), owner)
{
    F_buzai = this;
    setObjectName(QStringLiteral("F_buzai"));
    TC_KANA->hide();

    // Stays empty when the company dataset is missing or closed; the price dialog is then made
    // with an empty value.
    QString keiHasu;
    if (DM_db_m && DM_db_m->CDS_KAISYA && DM_db_m->CDS_KAISYA->Active())
        keiHasu = DM_db_m->CDS_KAISYA->FieldByName(QStringLiteral("KEI_HASU")).AsString();
    F_buzai_tanka = new TF_buzai_tanka(keiHasu, this);
    // The default handler of the bulk change. It can be replaced from outside, and RowStates keeps
    // the action disabled while it is empty.
    TankaChange = [this](TF_buzai &, const QStringList &ids) {
        return ApplyTankaChange(*DM_db_m, *F_buzai_tanka, ids);
    };

    KubunTree = new BKubunTree(this);
    VST = KubunTree->VST;
    // Moved materials may no longer belong to the focused category, so the list is queried again.
    KubunTree->MaterialsMoved = [this] { A_ALLExecute(); };
    connect(KubunTree, &BKubunTree::Rebuilt, this, [this] { nodeStates(); });
    // The edit action follows every focus change, but the list only does so while the window is in
    // use. A change reported while an editor is active is made up for by followTree in the two
    // category commands.
    connect(VST, &tree::NodeTreeView::FocusChanged, this, [this] {
        nodeStates();
        if (windowActive())
            followTree();
    });

    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(2);
    auto *bar = new QHBoxLayout;
    E_BUZAI_CD = new QLineEdit(right);
    E_BUZAI_CD->setObjectName(QStringLiteral("E_BUZAI_CD"));
    E_BUZAI_CD->setMaxLength(10);
    E_BUZAI_CD->setAlignment(Qt::AlignCenter);
    E_BUZAI_CD->setToolTip(QStringLiteral("コードNoを入力してリストを絞り込みます。"));
    E_B_KUBUN_NAME = historyBox(right, "E_B_KUBUN_NAME", QStringLiteral("分類に含まれる文字列を入力してリストを絞り込みます。"));
    E_KOMOKU_NAME = historyBox(right, "E_KOMOKU_NAME", QStringLiteral("項目に含まれる文字列を入力してリストを絞り込みます。"));
    E_SHIYO = historyBox(right, "E_SHIYO", QStringLiteral("規格・摘要に含まれる文字列を入力してリストを絞り込みます。"));
    auto *clear = new QPushButton(QStringLiteral("クリア(&C)"), right);
    clear->setFlat(true);
    connect(clear, &QPushButton::clicked, this, [this] { A_CLEARExecute(); });
    bar->addWidget(E_BUZAI_CD);
    bar->addWidget(E_B_KUBUN_NAME);
    bar->addWidget(E_KOMOKU_NAME);
    bar->addWidget(E_SHIYO);
    bar->addWidget(clear);
    bar->addStretch();
    rl->addLayout(bar);

    // The grid moves to the right of the tree.
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    // The grid's place is noted before the grid is taken out, so that the splitter can be put in
    // at the same position.
    const int at = outer->indexOf(RxDBGrid1);
    outer->removeWidget(RxDBGrid1);
    RxDBGrid1->setParent(right);
    rl->addWidget(RxDBGrid1, 1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(VST);
    split->addWidget(right);
    split->setStretchFactor(0, 0);  // the tree keeps its width when the window is resized
    split->setStretchFactor(1, 1);
    outer->insertWidget(at, split, 1);

    os::Registry reg;
    const bool haveKey = reg.OpenKey(kRegistryKey, true);
    // A missing key or value gives the default width; the next line treats a stored zero or
    // negative width the same way, so the tree cannot open invisible.
    const int treeWidth = haveKey ? reg.ReadInteger(QStringLiteral("VST_WIDTH")).value_or(kTreeWidth) : kTreeWidth;
    split->setSizes({treeWidth > 0 ? treeWidth : kTreeWidth, 800});

    // Typing restarts the 250 ms timer while the window is the one in use;
    // the timer runs the list query. Leaving a box with a history stores it.
    auto typed = [this] {
        if (windowActive())
            Timer1->start();
    };
    connect(E_BUZAI_CD, &QLineEdit::textChanged, this, typed);
    for (QComboBox *b : {E_B_KUBUN_NAME, E_KOMOKU_NAME, E_SHIYO}) {
        if (haveKey) {
            QStringList words;
            for (int i = 1; i <= kHistoryCap; ++i) {
                // Empty or missing values are skipped, so gaps in the numbering do not produce
                // empty entries in the list.
                const QString w = reg.ReadStr(historyPrefix(b) + QString::number(i), QString());
                if (!w.isEmpty())
                    words << w;
            }
            const QSignalBlocker block(b);
            b->addItems(words);
            // Filling an empty combo box makes its first item current, so the text is emptied
            // again. Otherwise the window would open filtered by an old word.
            b->setEditText(QString());
        }
        // Only the exact text True keeps the completer; any other value switches it off.
        if (settings::Current().CB_AUTO_COMP_FLG != QLatin1String("True"))
            b->setCompleter(nullptr);
        // This filter is how leaving a box is noticed; without it the words would be stored only
        // by the destructor.
        b->installEventFilter(this);
        connect(b, &QComboBox::editTextChanged, this, typed);
    }

    buildMaterialActions();
    buildCategoryMenus();
    KubunCommands = new BKubunCommands(*KubunTree, this);
    // The mask leaves out creating, renaming and expanding, because buildCategoryMenus has already
    // put this window's own actions for them into both menus.
    for (QMenu *m : {ExtraMenu, PM_VST})
        KubunCommands->AddTo(m, BKubunCommands::All & ~(BKubunCommands::NewRename | BKubunCommands::Expand),
                             A_KUBUN_LOAD);
    // The tree is filled last. A rebuild runs nodeStates, which uses A_KUBUN_LOAD, and that action
    // exists only after buildCategoryMenus.
    KubunTree->Build(kRootBKubunId);
}

// The menu bar's category menu and the tree's pop-up share the same action objects, so enabling or
// disabling one of them once takes effect in both.
void TF_buzai::buildCategoryMenus()
{
    A_KUBUN_INSERT = new QAction(QStringLiteral("新規"), this);
    A_KUBUN_INSERT->setObjectName(QStringLiteral("A_KUBUN_INSERT"));
    A_KUBUN_INSERT->setStatusTip(QStringLiteral("分類を新規作成します。"));
    connect(A_KUBUN_INSERT, &QAction::triggered, this, [this] { A_KUBUN_INSERTExecute(); });
    A_KUBUN_LOAD = new QAction(QStringLiteral("編集"), this);
    A_KUBUN_LOAD->setObjectName(QStringLiteral("A_KUBUN_LOAD"));
    A_KUBUN_LOAD->setStatusTip(QStringLiteral("分類を編集します。"));
    connect(A_KUBUN_LOAD, &QAction::triggered, this, [this] { A_KUBUN_LOADExecute(); });

    A_FULLEXPAND = new QAction(QStringLiteral("ツリーをすべて展開"), this);
    A_FULLEXPAND->setObjectName(QStringLiteral("A_FULLEXPAND"));
    connect(A_FULLEXPAND, &QAction::triggered, KubunTree, &BKubunTree::FullExpand);
    A_FULLCOLLAPSE = new QAction(QStringLiteral("ツリーを折りたたむ"), this);
    A_FULLCOLLAPSE->setObjectName(QStringLiteral("A_FULLCOLLAPSE"));
    connect(A_FULLCOLLAPSE, &QAction::triggered, KubunTree, &BKubunTree::FullCollapse);

    ExtraMenu = new QMenu(QStringLiteral("分類(&B)"), this);
    ExtraMenu->setObjectName(QStringLiteral("M_B_KUBUN"));
    PM_VST = new QMenu(this);
    PM_VST->setObjectName(QStringLiteral("PM_VST"));
    for (QMenu *m : {ExtraMenu, PM_VST}) {
        m->addActions({A_KUBUN_INSERT, A_KUBUN_LOAD});
        m->addSeparator();
        m->addActions({A_FULLEXPAND, A_FULLCOLLAPSE});
    }
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click focuses the node under the mouse first.
        const QModelIndex at = VST->indexAt(pos);
        // A click on an empty area leaves the current node, and the menu then acts on that one.
        if (at.isValid())
            VST->setCurrentIndex(at);
        // The tree reports a new focus with a delay. Delivering it now lets nodeStates set the
        // edit action for the clicked node before the menu appears.
        VST->FlushChange();
        PM_VST->popup(VST->viewport()->mapToGlobal(pos));
    });
}

// Dereferences A_KUBUN_LOAD without a check, so it must not be reached before buildCategoryMenus
// has run.
void TF_buzai::nodeStates()
{
    A_KUBUN_LOAD->setEnabled(KubunTree->CategoryFocused());
}

void TF_buzai::A_KUBUN_INSERTExecute()
{
    // The tree reports the saved category while the editor is still the
    // active window; the list follows once it is closed.
    if (KubunTree->NewCategory())
        followTree();
}

void TF_buzai::A_KUBUN_LOADExecute()
{
    // A cancelled rename leaves the list as it is. After a saved one the query runs here, since
    // the editor was the active window when the tree reported the change.
    if (KubunTree->RenameFocused())
        followTree();
}

void TF_buzai::buildMaterialActions()
{
    auto make = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        // Actions start disabled and are switched on by RowStates once the list has rows.
        a->setEnabled(false);
        addAction(a);
        return a;
    };
    A_INS_COPY = make("A_INS_COPY", QStringLiteral("コピー"), QStringLiteral("選択している部材をコピーして新規登録します。"));
    A_INS_COPY->setShortcut(Qt::Key_F4);
    // F4 works only while the focus is inside this window. With a wider context, a second child
    // window using F4 would make the key ambiguous and Qt would trigger neither.
    A_INS_COPY->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    A_INS_COPY->setIconText(QStringLiteral("コピー ［F4］"));
    A_NODE_LOCATE = make("A_NODE_LOCATE", QStringLiteral("同じ分類の部材を表示"), QString());
    A_TANKA_CHANGE = make("A_TANKA_CHANGE", QStringLiteral("単価一括変更"), QStringLiteral("選択している部材の単価を一括変更します。"));
    A_TANKA_CHANGE->setIconText(QStringLiteral("単価一括(&T)"));
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_NODE_LOCATE, &QAction::triggered, this, [this] { A_NODE_LOCATEExecute(); });
    connect(A_TANKA_CHANGE, &QAction::triggered, this, [this] { A_TANKA_CHANGEExecute(); });

    // Tool bar: the copy after 削除, the bulk prices after ファイル.
    auto insertAfter = [this](QAction *after, QAction *a) {
        const QList<QAction *> all = ToolBar->actions();
        // The action goes before the successor of the given one: after index 1 of three, it is
        // inserted before index 2. When the given action is missing (index -1) or last, there is
        // no successor and it is appended.
        const qsizetype i = all.indexOf(after);
        if (i >= 0 && i + 1 < all.size())
            ToolBar->insertAction(all.at(i + 1), a);
        else
            ToolBar->addAction(a);
    };
    insertAfter(A_DELETE, A_INS_COPY);
    insertAfter(A_FILE, A_TANKA_CHANGE);

    // Both calls insert before A_EXCEL, so the menu reads locate, bulk prices, separator, Excel.
    MainMenu->insertActions(A_EXCEL, {A_NODE_LOCATE, A_TANKA_CHANGE});
    MainMenu->insertSeparator(A_EXCEL);

    PM_EDIT = new QMenu(this);
    PM_EDIT->setObjectName(QStringLiteral("PM_EDIT"));
    PM_EDIT->addActions({A_INSERT, A_LOAD, A_DELETE, A_INS_COPY});
    PM_EDIT->addSeparator();
    PM_EDIT->addAction(A_ALL_SELECT);
    PM_EDIT->addSeparator();
    PM_EDIT->addActions({A_NODE_LOCATE, A_TANKA_CHANGE});
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PM_EDIT->popup(RxDBGrid1->viewport()->mapToGlobal(pos)); });
}

void TF_buzai::FillImportRequest(ImportRequest &request) const
{
    // Imported materials without a category column go into the focused one.
    request.INS_B_KUBUN_ID = KubunTree ? KubunTree->NewMaterialCategory() : QString();
}

void TF_buzai::RowStates(int rows)
{
    // Copying and locating need a row to start from; the bulk change also needs a handler to call.
    A_INS_COPY->setEnabled(rows > 0);
    A_NODE_LOCATE->setEnabled(rows > 0);
    A_TANKA_CHANGE->setEnabled(rows > 0 && TankaChange);
}

// Two checks are needed, because isActiveWindow is true for every child inside the active main
// window. Only the sub-window that the MDI area names as active passes; a window without an MDI
// parent passes on the first check alone.
bool TF_buzai::windowActive() const
{
    if (!isActiveWindow())
        return false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (QMdiArea *area = sub->mdiArea())
            return area->activeSubWindow() == sub;
    return true;
}

void TF_buzai::followTree()
{
    ds::ClientDataSet *d = DataSet();
    // The id has to be read before the query replaces the rows.
    const QString keep = ON_NODE_LOCATE_FLG ? currentId() : QString();
    A_ALLExecute();
    // The flag serves for one query and falls even if the material is not found afterwards, so
    // later focus changes do not hold on to an old row.
    ON_NODE_LOCATE_FLG = false;
    if (!keep.isEmpty() && d && d->Active() && d->Locate(QStringLiteral("BUZAI_ID"), keep)) {
        selectCurrentAlone();
        RxDBGrid1->viewport()->update();
    }
}

void TF_buzai::A_INS_COPYExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty() || !connectionCheck())
        return;
    // The selection shrinks to the row being copied, so that the highlight shows the source while
    // the editor is open.
    selectCurrentAlone();
    RxDBGrid1->viewport()->update();
    // Lowered while the editor runs and raised again below after both a save and a cancel. An
    // early return added in between would leave it down.
    REPAINT_FLG = false;
    BuzaiOpen o;
    o.categoryId = d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString();
    // The editor gets the live dataset, not a copy of the row, so the material to copy must stay
    // the current record.
    o.copyFrom = d;
    // An empty result means that nothing was saved, and the list is then not queried again.
    const std::optional<QString> saved = RunBuzaiEditor(this, o);
    if (saved)
        refreshTo(*saved);
    REPAINT_FLG = true;
}

void TF_buzai::A_NODE_LOCATEExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    const QString kubun = d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString();
    // A material without a category, or with one that is not in the tree, ends the command and
    // leaves list and focus alone.
    const tree::NodeId n = kubun.isEmpty() ? tree::NoNode : KubunTree->Nodes.Find(kubun);
    if (n == tree::NoNode)
        return;
    VST->FocusNode(n);
    VST->scrollTo(VST->currentIndex(), QAbstractItemView::PositionAtTop);
    {
        // The list follows now rather than after the tree's delay.
        const QSignalBlocker block(VST);
        // With the signals blocked, the pending change is used up without running the FocusChanged
        // handler. That handler would query the list before the flag is set and lose the current
        // material; its other task, nodeStates, is done by hand below.
        VST->FlushChange();
    }
    nodeStates();
    // Must be set just before followTree, which reads it to decide whether to remember the current
    // id.
    ON_NODE_LOCATE_FLG = true;
    followTree();
}

void TF_buzai::A_TANKA_CHANGEExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!TankaChange || !d || !d->Active() || d->IsEmpty() || SL_SELECT_LIST.isEmpty())
        return;
    // The row the user stands on has to be part of the change; if it is not, it replaces the whole
    // selection.
    if (!SL_SELECT_LIST.contains(currentId()))
        selectCurrentAlone();
    // With one row selected the user may widen the change to all materials. Answering no goes on
    // with that single row and does not cancel.
    if (SL_SELECT_LIST.size() == 1 &&
        MessageBox::confirm(QStringLiteral("すべての部材を選択しますか？"), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) == MessageBox::Result::Yes)
        A_ALL_SELECTExecute();
    // The selection is passed after the question, so it already holds all ids if the user agreed.
    // An empty result means the dialog was cancelled, and neither message appears.
    const std::optional<bool> done = TankaChange(*this, SL_SELECT_LIST);
    if (!done)
        return;
    if (*done) {
        // Refreshed before the message, so the new prices are already in the list when it is
        // shown.
        refreshTo(currentId());
        MessageBox::information(QStringLiteral("更新しました。"), this);
    } else {
        MessageBox::error(DM_db_m->FailureText(QStringLiteral("エラーが発生しました。"), QStringLiteral("部材"),
                                               QStringLiteral("実行")),
                          this);
    }
}

void TF_buzai::leaveHistoryBox(QComboBox *box)
{
    // Kept aside because clear also empties the edit text.
    const QString text = box->currentText();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    const QStringList words = WordHistory(items, text, kHistoryCap);
    {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(words);
        // The text returns with the signals still blocked, so leaving a box changes its word list
        // but starts no query.
        box->setEditText(text);
    }
    os::Registry reg;
    if (!reg.OpenKey(kRegistryKey, true))
        return;
    const QString prefix = historyPrefix(box);
    // The index starts at 0 while the value names start at 1, as the constructor reads them back.
    for (int i = 0; i < words.size(); ++i)
        reg.WriteString(prefix + QString::number(i + 1), words.at(i));
}

TF_buzai::~TF_buzai()
{
    // A box that still has the focus has not stored its last word through the event filter, so
    // that is done here.
    for (QComboBox *b : {E_B_KUBUN_NAME, E_KOMOKU_NAME, E_SHIYO})
        if (b->hasFocus())
            leaveHistoryBox(b);
    os::Registry reg;
    // A width of zero, as with a tree that has been closed up, is not stored and the former value
    // stays.
    if (reg.OpenKey(kRegistryKey, true) && VST->width() > 0)
        reg.WriteInteger(QStringLiteral("VST_WIDTH"), VST->width());
    // Cleared only if it still points here, so that closing this window does not cut off a newer
    // one.
    if (F_buzai == this)
        F_buzai = nullptr;
}

SearchStatement TF_buzai::BuzaiStatement() const
{
    SearchStatement st;
    const CategoryClause category = KubunTree ? KubunTree->FocusedClause(QStringLiteral("B. B_KUBUN_ID"))
                                              : CategoryClause{};
    QString where = category.where;
    st.params = category.params;
    // The null tests let the statement be built before the widgets exist; a missing or empty box
    // adds no condition.
    if (E_BUZAI_CD && !E_BUZAI_CD->text().isEmpty()) {
        where += QStringLiteral("AND  B. BUZAI_CD LIKE CAST(:P_BUZAI_CD AS VARCHAR(%1)) ESCAPE '\\' ")
                     .arg(kPatternWidth);
        // The value is bound as a parameter, never put into the text. For A1 the parameter is
        // %A1%.
        st.params.insert(QStringLiteral("P_BUZAI_CD"), likeLiteral(E_BUZAI_CD->text()));
    }
    const std::pair<QComboBox *, QString> boxes[] = {{E_B_KUBUN_NAME, QStringLiteral("K. B_KUBUN_NAME")},
                                                     {E_KOMOKU_NAME, QStringLiteral("B. KOMOKU_NAME")},
                                                     {E_SHIYO, QStringLiteral("B. SHIYO")}};
    int n = 0;
    for (const auto &[box, col] : boxes) {
        // The counter rises even for an empty box, so the prefixes P_W1 to P_W3 stay tied to their
        // columns and the parameters of different boxes do not overwrite each other in the shared
        // map.
        const SearchStatement words =
            WidthFormsCondition(col, box ? box->currentText() : QString(), QStringLiteral("P_W%1").arg(++n));
        where += words.sql;
        st.params.insert(words.params);
    }
    // The category's join has to go inside the select text, ahead of its WHERE, while the
    // conditions are simply appended behind it.
    st.sql = data::InsertJoin(kSelect, category.join) + where;
    return st;
}

void TF_buzai::DropOnNode(tree::NodeId target)
{
    // Passes the whole selection. The list is not refreshed here; the MaterialsMoved handler set
    // in the constructor does that.
    KubunTree->MoveMaterials(SL_SELECT_LIST, target);
}

void TF_buzai::A_CLEARExecute()
{
    // Each cleared box would restart the timer. With all four silent, the single query at the end
    // covers them together.
    for (QObject *o : {static_cast<QObject *>(E_BUZAI_CD), static_cast<QObject *>(E_B_KUBUN_NAME),
                       static_cast<QObject *>(E_KOMOKU_NAME), static_cast<QObject *>(E_SHIYO)})
        o->blockSignals(true);
    E_BUZAI_CD->clear();
    E_B_KUBUN_NAME->setEditText(QString());
    E_KOMOKU_NAME->setEditText(QString());
    E_SHIYO->setEditText(QString());
    for (QObject *o : {static_cast<QObject *>(E_BUZAI_CD), static_cast<QObject *>(E_B_KUBUN_NAME),
                       static_cast<QObject *>(E_KOMOKU_NAME), static_cast<QObject *>(E_SHIYO)})
        o->blockSignals(false);
    A_ALLExecute();
}

QMimeData *TF_buzai::DragData() const
{
    return BKubunTree::MaterialsData(SL_SELECT_LIST);
}

void TF_buzai::startDrag()
{
    // Null when nothing is selected, and no drag begins.
    QMimeData *mime = DragData();
    if (!mime)
        return;
    auto *drag = new QDrag(RxDBGrid1);
    // The drag takes over the mime data and Qt disposes of the drag object itself, so neither is
    // deleted here.
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TF_buzai::eventFilter(QObject *watched, QEvent *event)
{
    // Opening the box's own list also takes the focus away, with the popup reason. Storing the
    // words then would refill the box while its list is being opened.
    if ((watched == E_B_KUBUN_NAME || watched == E_KOMOKU_NAME || watched == E_SHIYO) &&
        event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        leaveHistoryBox(static_cast<QComboBox *>(watched));
    // A left press on a row arms a drag of the selection; moving the mouse
    // far enough with the button held starts it (the base has handled the
    // press, so the selection already includes the pressed row).
    if (RxDBGrid1 && watched == RxDBGrid1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The base is called before arming and its answer is returned at once, because falling
            // through to the end would make it handle the same press twice.
            const bool handled = TMasterWindow::eventFilter(watched, event);
            auto *m = static_cast<QMouseEvent *>(event);
            dragFrom_ = m->position().toPoint();
            dragArmed_ = m->button() == Qt::LeftButton && RxDBGrid1->indexAt(dragFrom_).isValid();
            return handled;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            dragArmed_ = false;
        if (event->type() == QEvent::MouseMove && dragArmed_) {
            auto *m = static_cast<QMouseEvent *>(event);
            // The button may have been let go without a release reaching this filter; the drag is
            // then called off.
            if (!(m->buttons() & Qt::LeftButton)) {
                dragArmed_ = false;
            } else if ((m->position().toPoint() - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                // Disarmed before the drag starts, because exec runs its own event loop and
                // further moves must not begin a second drag. A press at (10,10) and a move to
                // (16,14) give a length of 6 + 4 = 10, enough for a drag distance of 10.
                dragArmed_ = false;
                startDrag();
                return true;
            }
        }
    }
    return TMasterWindow::eventFilter(watched, event);
}

void RegisterMaterialWindow()
{
    // Registers a factory under the class name; a window is made only when the main frame calls
    // it, with that frame as its owner.
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_buzai"), [](TMainFrame &m) -> QWidget * {
        return new TF_buzai(&m);
    });
}

}  // namespace masters
