#include "masters/buzai.h"

#include "app/main/f_main.h"
#include "app/settings/main_settings.h"
#include "data/dm_db_m.h"
#include "masters/buzai_sub.h"
#include "masters/pick_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QVBoxLayout>

namespace masters {

TF_buzai *F_buzai = nullptr;

namespace {

const QString kSelect = QStringLiteral(
    "SELECT  B. *,  H. HATTYUSAKI_CD,  H. HATTYUSAKI_NAME,  K. B_KUBUN_NAME,  CASE   WHEN B. M_TANKA IS NULL THEN "
    "NULL   WHEN B. M_TANKA = 0 THEN NULL   WHEN B. Y_TANKA IS NULL THEN 100   ELSE (B. M_TANKA - B. Y_TANKA) / B. "
    "M_TANKA * 100  END AS RIEKI_RITSU FROM  T_BUZAI B LEFT OUTER JOIN T_HATTYUSAKI H ON  B. HATTYUSAKI_ID = H. "
    "HATTYUSAKI_ID LEFT OUTER JOIN T_B_KUBUN K ON  B. B_KUBUN_ID = K. B_KUBUN_ID WHERE  B. BUZAI_ID IS NOT NULL ");

QString likeLiteral(const QString &word)
{
    QString w = word;
    w.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + w + u'%';
}

QString fullWidth(const QString &s)
{
    QString r = s;
    for (QChar &c : r) {
        if (c == u' ')
            c = QChar(0x3000);
        else if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
            c = QChar(c.unicode() + 0xFEE0);
    }
    return r;
}

QString halfWidth(const QString &s)
{
    QString r = s;
    for (QChar &c : r) {
        if (c.unicode() == 0x3000)
            c = u' ';
        else if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
    }
    return r;
}

grid::GridColumn column(const char *field, int width, Qt::Alignment a = {})
{
    grid::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.width = width;
    c.alignment = a;
    return c;
}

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
    s.listStatement = [] { return F_buzai ? F_buzai->BuzaiStatement() : SearchStatement{kSelect, {}}; };
    s.columns = {column("BUZAI_CD", 80, Qt::AlignCenter), column("B_KUBUN_NAME", 160), column("KOMOKU_NAME", 160),
                 column("SHIYO", 160),      column("M_SU", 60),          column("Y_SU", 60),
                 column("TANI", 40, Qt::AlignCenter), column("TEIKA", 60), column("NEBIKI_RITSU", 45),
                 column("SHIKIRI_RITSU", 45), column("M_TANKA", 60),     column("Y_TANKA", 60),
                 column("RIEKI_RITSU", 45), column("HATTYUSAKI_NAME", 100), column("SYUKEI_NAME", 80),
                 column("TEKIYO", 200)};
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
        if (id.isEmpty() && F_buzai) {
            o.categoryId = F_buzai->KubunTree->NewMaterialCategory();
        }
        return RunBuzaiEditor(&w, o);
    };
    s.deleteQuestion = QStringLiteral("選択している部材を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->BUZAI_DELETE(id); };
    s.importCall = QStringLiteral("部材");
    s.gridHint = QStringLiteral("ダブルクリックで選択している部材を編集します。");
    s.insertHint = QStringLiteral("部材を新規登録します。");
    s.loadHint = QStringLiteral("選択している部材を編集します。");
    s.deleteHint = QStringLiteral("選択している部材を削除します。");
    s.drawCell = [](grid::CellDraw &c) {
        if (!c.gridColumn || !c.field || c.gridColumn->fieldName != QLatin1String("RIEKI_RITSU"))
            return;
        const TMainSettings &st = settings::Current();
        const double rate = c.field->IsNull() ? 0.0 : c.field->AsFloat();
        c.textColor = settings::ToQColor(rate < st.MOKUHYO_RIEKI_RITSU ? st.RiekiDownColor : st.RiekiUpColor);
    };
    return s;
}

QComboBox *historyBox(QWidget *parent, const char *name, const QString &hint)
{
    QComboBox *b = PickSearchBox(parent, name);
    b->setToolTip(hint);
    b->setMaxVisibleItems(20);
    if (b->lineEdit())
        b->lineEdit()->setMaxLength(398);
    return b;
}

}  // namespace

TF_buzai::TF_buzai(QWidget *owner) : TMasterWindow(windowSpec(), owner)
{
    F_buzai = this;
    setObjectName(QStringLiteral("F_buzai"));
    TC_KANA->hide();

    KubunTree = new BKubunTree(this);
    VST = KubunTree->VST;
    KubunTree->MaterialsMoved = [this] { A_ALLExecute(); };
    connect(KubunTree, &BKubunTree::Rebuilt, this, [this] { nodeStates(); });
    connect(VST, &tree::NodeTreeView::FocusChanged, this, [this] {
        nodeStates();
        A_ALLExecute();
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
    const int at = outer->indexOf(RxDBGrid1);
    outer->removeWidget(RxDBGrid1);
    RxDBGrid1->setParent(right);
    rl->addWidget(RxDBGrid1, 1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(VST);
    split->addWidget(right);
    split->setSizes({182, 800});
    outer->insertWidget(at, split, 1);

    // Typing restarts the 250 ms timer; the timer runs the list query.
    connect(E_BUZAI_CD, &QLineEdit::textChanged, Timer1, qOverload<>(&QTimer::start));
    for (QComboBox *b : {E_B_KUBUN_NAME, E_KOMOKU_NAME, E_SHIYO})
        connect(b, &QComboBox::editTextChanged, Timer1, qOverload<>(&QTimer::start));

    buildCategoryMenus();
    KubunCommands = new BKubunCommands(*KubunTree, this);
    for (QMenu *m : {ExtraMenu, PM_VST})
        KubunCommands->AddTo(m, BKubunCommands::All & ~(BKubunCommands::NewRename | BKubunCommands::Expand),
                             A_KUBUN_LOAD);
    KubunTree->Build(kRootBKubunId);
}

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

    ExtraMenu = new QMenu(QStringLiteral("分類(&B)"), this);
    ExtraMenu->setObjectName(QStringLiteral("M_B_KUBUN"));
    ExtraMenu->addActions({A_KUBUN_INSERT, A_KUBUN_LOAD});

    PM_VST = new QMenu(this);
    PM_VST->setObjectName(QStringLiteral("PM_VST"));
    PM_VST->addActions({A_KUBUN_INSERT, A_KUBUN_LOAD});
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click focuses the node under the mouse first.
        const QModelIndex at = VST->indexAt(pos);
        if (at.isValid())
            VST->setCurrentIndex(at);
        VST->FlushChange();
        PM_VST->popup(VST->viewport()->mapToGlobal(pos));
    });
}

void TF_buzai::nodeStates()
{
    A_KUBUN_LOAD->setEnabled(KubunTree->CategoryFocused());
}

void TF_buzai::A_KUBUN_INSERTExecute()
{
    KubunTree->NewCategory();
}

void TF_buzai::A_KUBUN_LOADExecute()
{
    KubunTree->RenameFocused();
}

TF_buzai::~TF_buzai()
{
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
    if (E_BUZAI_CD && !E_BUZAI_CD->text().isEmpty()) {
        where += QStringLiteral("AND  B. BUZAI_CD LIKE :P_BUZAI_CD ESCAPE '\\' ");
        st.params.insert(QStringLiteral("P_BUZAI_CD"), likeLiteral(E_BUZAI_CD->text()));
    }
    const std::pair<QComboBox *, QString> boxes[] = {{E_B_KUBUN_NAME, QStringLiteral("K. B_KUBUN_NAME")},
                                                     {E_KOMOKU_NAME, QStringLiteral("B. KOMOKU_NAME")},
                                                     {E_SHIYO, QStringLiteral("B. SHIYO")}};
    int n = 0;
    for (const auto &[box, col] : boxes) {
        ++n;
        const QString text = box ? box->currentText() : QString();
        if (text.isEmpty())
            continue;
        QStringList parts;
        const QString forms[] = {text, fullWidth(text), halfWidth(text)};
        for (int i = 0; i < 3; ++i) {
            const QString p = QStringLiteral("P_W%1_%2").arg(n).arg(i);
            parts << QStringLiteral("%1 LIKE :%2 ESCAPE '\\'").arg(col, p);
            st.params.insert(p, likeLiteral(forms[i]));
        }
        where += QStringLiteral("AND  (") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
    }
    st.sql = category.with + kSelect + where;
    return st;
}

void TF_buzai::DropOnNode(tree::NodeId target)
{
    KubunTree->MoveMaterials(SL_SELECT_LIST, target);
}

void TF_buzai::A_CLEARExecute()
{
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
    QMimeData *mime = DragData();
    if (!mime)
        return;
    auto *drag = new QDrag(RxDBGrid1);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TF_buzai::eventFilter(QObject *watched, QEvent *event)
{
    // A left press on a row arms a drag of the selection; moving the mouse
    // far enough with the button held starts it (the base has handled the
    // press, so the selection already includes the pressed row).
    if (RxDBGrid1 && watched == RxDBGrid1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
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
            if (!(m->buttons() & Qt::LeftButton)) {
                dragArmed_ = false;
            } else if ((m->position().toPoint() - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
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
    TF_main::RegisterChildWindow(QStringLiteral("TF_buzai"), [](TF_main &m) -> QWidget * {
        return new TF_buzai(&m);
    });
}

}  // namespace masters
