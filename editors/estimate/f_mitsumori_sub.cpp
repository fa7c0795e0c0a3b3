#include "editors/estimate/f_mitsumori_sub.h"

#include "data/routines/reservation.h"

#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_clipboard.h"
#include "editors/estimate/mitsumori_cover.h"
#include "editors/estimate/mitsumori_footer.h"
#include "editors/estimate/mitsumori_grid_modes.h"
#include "editors/estimate/mitsumori_grids.h"
#include "editors/estimate/mitsumori_line_commands.h"
#include "editors/estimate/mitsumori_option_commands.h"
#include "editors/estimate/mitsumori_recalc_commands.h"
#include "editors/estimate/mitsumori_line_settings.h"
#include "editors/estimate/mitsumori_calc_commands.h"
#include "editors/estimate/mitsumori_find_commands.h"
#include "editors/estimate/mitsumori_pick_commands.h"
#include "editors/estimate/mitsumori_header_commands.h"
#include "editors/estimate/mitsumori_history_commands.h"
#include "editors/estimate/mitsumori_read_commands.h"
#include "editors/estimate/mitsumori_mobile_commands.h"
#include "editors/estimate/mitsumori_output_commands.h"

#include "app/common/main_helpers.h"
#include "app/dialogs/password_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "app/main/f_main.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QVBoxLayout>

const QString TF_mitsumori_sub::ChangeQuestionText = QStringLiteral("変更を保存しますか？");
const QString TF_mitsumori_sub::CancelQuestionText =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString TF_mitsumori_sub::ExportQuestionText =
    QStringLiteral("入力した内容をテキストファイルにエクスポートしますか？");
const QString TF_mitsumori_sub::TaxRateWarningText =
    QStringLiteral("消費税率が現在の税率と異なります。\r\n確認してください。");
const QString TF_mitsumori_sub::ConnectedText = QStringLiteral("サーバと正常に接続しています。");
const QString TF_mitsumori_sub::ReOpenQuestionText = QStringLiteral(
    "変更を保存する前の見積書データを復元します。\r\n※見積書を開いたときの状態に戻します。\r\n\r\nよろしいですか？");
const QString TF_mitsumori_sub::ReOpenDoneText = QStringLiteral("データを復元しました。");

QString TF_mitsumori_sub::AutoSaveQuestionText(int seconds)
{
    return QStringLiteral("自動保存を行いますか？\r\n\r\n自動保存の間隔　") + QLocale(QLocale::Japanese).toString(seconds) +
           QStringLiteral(" 秒");
}

namespace {

bool modalFlag() { return F_main && F_main->F_MITSUMORI_SUB_MODAL_FLG; }

// "AUTO_SAVE_INI" of "\Kankyo": empty until the auto-save question was answered.
QString autoSaveIni()
{
    os::Registry reg;
    if (!reg.OpenKey(QStringLiteral("\\Kankyo"), false))
        return {};
    return reg.ReadStr(QStringLiteral("AUTO_SAVE_INI"), QString());
}

}  // namespace

TF_mitsumori_sub::TF_mitsumori_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner)
    : QDialog(owner), doc_(m, lookup), m_(m), lookup_(lookup)
{
    setObjectName(QStringLiteral("F_mitsumori_sub"));
    setWindowTitle(QStringLiteral("見積書"));
    // A window of its own with the usual buttons, not a dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    m_.ON_CALC_FLG = false;
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    P_KUBUN = new QLabel(this);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    top->addWidget(P_KUBUN);
    L_LOCK = new QLabel(QStringLiteral("【ロック】"), this);
    L_LOCK->setObjectName(QStringLiteral("L_LOCK"));
    L_LOCK->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    L_LOCK->hide();
    top->addWidget(L_LOCK);
    top->addStretch();
    layout->addLayout(top);

    Pages = new QStackedWidget(this);
    auto *cover = new QWidget(Pages);
    cover->setObjectName(QStringLiteral("P_HYOSHI"));
    auto *breakdown = new QWidget(Pages);
    breakdown->setObjectName(QStringLiteral("P_UCHIWAKE"));
    Pages->addWidget(cover);
    Pages->addWidget(breakdown);
    layout->addWidget(Pages);
    buildCover(cover);

    auto *bl = new QVBoxLayout(breakdown);
    L_KOMOKU_NAME = new QLabel(breakdown);
    L_KOMOKU_NAME->setObjectName(QStringLiteral("L_KOMOKU_NAME"));
    QFont bold = L_KOMOKU_NAME->font();
    bold.setBold(true);
    L_KOMOKU_NAME->setFont(bold);
    bl->addWidget(L_KOMOKU_NAME);
    auto *split = new QSplitter(breakdown);
    split->setObjectName(QStringLiteral("Splitter1"));
    P_VST = new QWidget(split);
    P_VST->setObjectName(QStringLiteral("P_VST"));
    auto *vl = new QVBoxLayout(P_VST);
    vl->setContentsMargins(0, 0, 0, 0);
    VST = new QTreeView(P_VST);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setHeaderHidden(true);
    VST->setIndentation(15);
    VST->setUniformRowHeights(true);
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST_MODEL = new tree::NodeTreeModel(
        doc_.VST(), [this](tree::NodeId n) { return TMitsumoriDocument::GetKomokuName(doc_.VST().Data(n)); }, VST);
    VST->setModel(VST_MODEL);
    vl->addWidget(VST);
    auto *grids = new QWidget(split);
    auto *gl = new QVBoxLayout(grids);
    gl->setContentsMargins(0, 0, 0, 0);
    auto *gridSplit = new QSplitter(grids);
    DBGrid1 = new TMultiTitleJvDBGrid(gridSplit);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid2 = new TMultiTitleJvDBGrid(gridSplit);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    gl->addWidget(gridSplit, 1);
    P_FOOTER = new QWidget(grids);
    P_FOOTER->setObjectName(QStringLiteral("P_FOOTER"));
    gl->addWidget(P_FOOTER);
    bl->addWidget(split, 1);
    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onTreeFocus(current); });
    // The expanded flags live in the document's tree, so a rebuild keeps them.
    connect(VST, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (const tree::NodeId n = VST_MODEL->NodeOf(i); n != tree::NoNode)
            doc_.VST().SetExpanded(n, true);
    });
    connect(VST, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (const tree::NodeId n = VST_MODEL->NodeOf(i); n != tree::NoNode)
            doc_.VST().SetExpanded(n, false);
    });

    SB_SHITA = new QStatusBar(this);
    SB_SHITA->setObjectName(QStringLiteral("SB_SHITA"));
    SB_SHITA->setSizeGripEnabled(false);
    for (QLabel *&panel : SB_PANELS) {
        panel = new QLabel(SB_SHITA);
        SB_SHITA->addWidget(panel, 1);
    }
    layout->addWidget(SB_SHITA);

    auto action = [this](QAction *&slot, const char *name, const QString &caption) {
        slot = new QAction(caption, this);
        slot->setObjectName(QString::fromLatin1(name));
        addAction(slot);
        return slot;
    };
    connect(action(A_COMMIT_ACTION, "A_COMMIT", QStringLiteral("登録")), &QAction::triggered, this, [this] { A_COMMIT(); });
    connect(action(A_CANCEL_ACTION, "A_CANCEL", QStringLiteral("中止")), &QAction::triggered, this, [this] { A_CANCEL(); });
    connect(action(A_CLOSE_ACTION, "A_CLOSE", QStringLiteral("閉じる")), &QAction::triggered, this, [this] { close(); });
    A_CLOSE_ACTION->setToolTip(QStringLiteral("見積書の編集を終了します。"));
    connect(action(A_SAVE_ACTION, "A_SAVE", QStringLiteral("保存")), &QAction::triggered, this, [this] { A_SAVE(); });
    A_SAVE_ACTION->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(action(A_PAGE_CHANGE, "A_PAGE_CHANGE", QStringLiteral("頁切替(&P)")), &QAction::triggered, this,
            [this] { A_PAGE_CHANGEExecute(); });
    connect(action(A_HYOSHI, "A_HYOSHI", QStringLiteral("表紙(&H)")), &QAction::triggered, this, [this] {
        if (!IsCoverShown())
            A_PAGE_CHANGEExecute();
    });
    connect(action(A_UCHIWAKE, "A_UCHIWAKE", QStringLiteral("内訳(&U)")), &QAction::triggered, this, [this] {
        if (IsCoverShown())
            A_PAGE_CHANGEExecute();
    });
    action(A_TREE_VISIBLE, "A_TREE_VISIBLE", QStringLiteral("ツリー"))->setCheckable(true);
    A_TREE_VISIBLE->setChecked(true);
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
    connect(keyed(A_UNDO, "A_UNDO", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z)),
            &QAction::triggered, this, [this] { A_UNDOExecute(); });
    A_UNDO->setToolTip(QStringLiteral("直前の操作を行単位で元に戻します。"));
    connect(action(A_LOCK, "A_LOCK", QStringLiteral("ロック")), &QAction::triggered, this, [this] {
        doc_.PostAll();
        doc_.A_LOCK();
    });
    connect(action(A_UNLOCK, "A_UNLOCK", QStringLiteral("解除")), &QAction::triggered, this, [this] {
        doc_.A_UNLOCK([this] { return UnlockPassword ? UnlockPassword(this) : TF_lock_password::Run(this); });
    });
    connect(action(A_RE_OPEN, "A_RE_OPEN", QStringLiteral("起動時のデータに戻す")), &QAction::triggered, this,
            [this] { A_RE_OPENExecute(); });
    A_RE_OPEN->setToolTip(QStringLiteral("起動時のデータに戻します。"));
    A_RE_OPEN->setEnabled(false);
    A_SAVE_ACTION->setToolTip(QStringLiteral("保存します。"));
    connect(action(A_DB_CON_CHK, "A_DB_CON_CHK", QStringLiteral("サーバ接続確認")), &QAction::triggered, this,
            [this] { A_DB_CON_CHKExecute(); });
    action(A_AUTO_SAVE, "A_AUTO_SAVE", QStringLiteral("自動保存"));
    A_AUTO_SAVE->setToolTip(QStringLiteral("自動保存機能を有効にします。"));
    A_AUTO_SAVE->setCheckable(true);
    T_AUTO_SAVE = new QTimer(this);
    T_AUTO_SAVE->setInterval(10000);
    connect(A_AUTO_SAVE, &QAction::toggled, this, [this](bool on) {
        SB_PANELS[4]->setText(on ? QStringLiteral("自動保存モード") : QString());
        if (on)
            T_AUTO_SAVE->start();
        else
            T_AUTO_SAVE->stop();
    });
    connect(T_AUTO_SAVE, &QTimer::timeout, this, [this] { T_AUTO_SAVETimer(); });
    T_ON_SHOW = new QTimer(this);
    T_ON_SHOW->setSingleShot(true);
    T_ON_SHOW->setInterval(1000);
    connect(T_ON_SHOW, &QTimer::timeout, this, [this] { T_ON_SHOWTimer(); });

    doc_.OnPageChanged = [this] { L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME); };
    // The grids moved to another line: the tree, the page label and the
    // status bar show it.
    doc_.OnFocusFollowed = [this] {
        if (opened_)
            showFocus();
    };
    doc_.OnLockChanged = [this] {
        COMMIT_FLG = COMMIT_FLG || doc_.COMMIT_FLG;
        OBJECT_LOCK();
    };
    SetKubun(false);
    ReadViewSettings();
    mitsumori_footer::Build(P_FOOTER, doc_.Header(), doc_.M_Y_INPUT_ORDER() == QStringLiteral("実行→見積"));
    // The view actions first: the action set takes over every action the
    // window already has, by name.
    GridModes = new TMitsumoriGridModes(*this);
    ACTIONS = new mitsumori::TMitsumoriActions(*this);
    LineCommands = new mitsumori::TMitsumoriLineCommands(*this);
    Grids = new TMitsumoriGrids(*this);
    Clipboard = new mitsumori::TMitsumoriClipboard(*this);
    RecalcCommands = new mitsumori::TMitsumoriRecalcCommands(*this);
    OptionCommands = new mitsumori::TMitsumoriOptionCommands(*this);
    LineSettings = new mitsumori::TMitsumoriLineSettings(*this);
    CalcCommands = new mitsumori::TMitsumoriCalcCommands(*this);
    FindCommands = new mitsumori::TMitsumoriFindCommands(*this);
    PickCommands = new mitsumori::TMitsumoriPickCommands(*this);
    HeaderCommands = new mitsumori::TMitsumoriHeaderCommands(*this);
    HistoryCommands = new mitsumori::TMitsumoriHistoryCommands(*this);
    ReadCommands = new mitsumori::TMitsumoriReadCommands(*this);
    MobileCommands = new mitsumori::TMitsumoriMobileCommands(*this);
    OutputCommands = new mitsumori::TMitsumoriOutputCommands(*this);
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_EXPORT")))
        connect(a, &QAction::triggered, this, [this] { A_EXPORT(); });
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_IMPORT")))
        connect(a, &QAction::triggered, this, [this] { A_IMPORT(); });
    // Menu bar, tool bar and pop-ups, once every command exists.
    ACTIONS->BuildCommandBars();
}

TF_mitsumori_sub::~TF_mitsumori_sub()
{
    // The helpers watch the window's widgets: they stop before the widgets
    // go (the dialog's own teardown still hides and unfocuses them), and
    // the document no longer calls back into the window.
    doc_.OnActionControl = nullptr;
    doc_.OnPageRowsChanged = nullptr;
    doc_.OnFocusGridsAfterInsert = nullptr;
    doc_.OnPageChanged = nullptr;
    doc_.OnFocusFollowed = nullptr;
    doc_.OnLockChanged = nullptr;
    // A window that goes without a close request (the program ends) does
    // not leave a new estimate's reserved row behind.
    dropReservedRow();
    delete OptionCommands;
    OptionCommands = nullptr;
    delete LineSettings;
    LineSettings = nullptr;
    delete RecalcCommands;
    RecalcCommands = nullptr;
    delete CalcCommands;
    CalcCommands = nullptr;
    delete FindCommands;
    FindCommands = nullptr;
    delete PickCommands;
    PickCommands = nullptr;
    delete HeaderCommands;
    HeaderCommands = nullptr;
    delete HistoryCommands;
    HistoryCommands = nullptr;
    delete ReadCommands;
    ReadCommands = nullptr;
    delete MobileCommands;
    MobileCommands = nullptr;
    delete OutputCommands;
    OutputCommands = nullptr;
    delete Clipboard;
    Clipboard = nullptr;
    delete LineCommands;
    LineCommands = nullptr;
    delete Grids;
    Grids = nullptr;
    delete GridModes;
    GridModes = nullptr;
    delete ACTIONS;
    ACTIONS = nullptr;
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
    doc_.Close();  // deletes the opening snapshot
    if (STAND_ALONE)
        return;
    // A non-modal editor hid its owner at its first activation.
    if (parentWidget() && !parentWidget()->isVisible() && !modal_)
        parentWidget()->setVisible(true);
    WriteViewSettings();
}

// ---------------------------------------------------------------- view settings

QString TF_mitsumori_sub::RegistryKey() { return QStringLiteral("\\F_mitsumori_sub"); }

void TF_mitsumori_sub::ReadViewSettings()
{
    os::Registry reg;
    const bool open = reg.OpenKey(RegistryKey(), false);
    auto text = [&](const char *name) { return open ? reg.ReadStr(QString::fromLatin1(name), QString()) : QString(); };
    auto onlyTrue = [&](const char *name) { return text(name) == QLatin1String("True"); };
    auto unlessFalse = [&](const char *name) { return text(name) != QLatin1String("False"); };

    std::optional<int> top, left, width, height;
    if (open) {
        const os::Registry::Bounds b = reg.ReadBounds();
        top = b.top;
        left = b.left;
        width = b.width;
        height = b.height;
    }
    if (width && height && *width > 0 && *height > 0)
        resize(*width, *height);
    else if (F_main)
        resize(F_main->width(), F_main->height());
    if (top && left)
        move(*left, *top);

    if (text("Tree") == QLatin1String("False"))
        A_TREE_VISIBLE->setChecked(false);
    if (text("Total") == QLatin1String("False"))
        A_TOTAL_VISIBLE->setChecked(false);
    const std::optional<int> vstWidth = open ? reg.ReadInteger(QStringLiteral("P_VST_WIDTH")) : std::nullopt;
    P_VST_WIDTH = vstWidth && *vstWidth > 0 ? *vstWidth : 196;
    P_VST->resize(P_VST_WIDTH, P_VST->height());
    if (auto *split = qobject_cast<QSplitter *>(P_VST->parentWidget())) {
        // The tree keeps its width when the window is resized (the grids
        // take the difference), and only a move of the splitter changes it.
        split->setStretchFactor(0, 0);
        split->setStretchFactor(1, 1);
        split->setSizes({P_VST_WIDTH, std::max(width.value_or(800) - P_VST_WIDTH, 100)});
        connect(split, &QSplitter::splitterMoved, this, [this, split] {
            if (const int w = split->sizes().value(0); w > 0)
                P_VST_WIDTH = w;
        });
    }
    const QString color = text("COLOR_MODE");
    COLOR_MODE = color.isEmpty() ? QStringLiteral("標準") : color;
    TEIKA_VISIBLE_FLG = onlyTrue("TEIKA_VISIBLE_FLG");
    Y_VISIBLE_FLG = unlessFalse("Y_VISIBLE_FLG");
    HATTYUSAKI_VISIBLE_FLG = unlessFalse("HATTYUSAKI_VISIBLE_FLG");
    SYUKEI_NAME_VISIBLE_FLG = onlyTrue("SYUKEI_NAME_VISIBLE_FLG");
    V_KOMOKU_NAME_FLG = unlessFalse("V_KOMOKU_NAME_FLG");
    V_SHIYO_FLG = onlyTrue("V_SHIYO_FLG");
    V_M_SU_FLG = onlyTrue("V_M_SU_FLG");
    V_M_KEI_FLG = onlyTrue("V_M_KEI_FLG");
    const QString order = text("M_Y_INPUT_ORDER");
    doc_.SetInputOrder(order == QStringLiteral("実行→見積") ? order : QStringLiteral("見積→実行"));
}

void TF_mitsumori_sub::WriteViewSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    auto flag = [&](const char *name, bool on) {
        reg.WriteString(QString::fromLatin1(name), on ? QStringLiteral("True") : QStringLiteral("False"));
    };
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    reg.WriteBounds(bounds.top(), bounds.left(), bounds.width(), bounds.height());
    flag("Tree", A_TREE_VISIBLE->isChecked());
    flag("Total", A_TOTAL_VISIBLE->isChecked());
    reg.WriteInteger(QStringLiteral("P_VST_WIDTH"), P_VST_WIDTH);
    flag("TEIKA_VISIBLE_FLG", TEIKA_VISIBLE_FLG);
    flag("Y_VISIBLE_FLG", Y_VISIBLE_FLG);
    flag("HATTYUSAKI_VISIBLE_FLG", HATTYUSAKI_VISIBLE_FLG);
    flag("SYUKEI_NAME_VISIBLE_FLG", SYUKEI_NAME_VISIBLE_FLG);
    reg.WriteString(QStringLiteral("M_Y_INPUT_ORDER"), doc_.M_Y_INPUT_ORDER());
    flag("V_KOMOKU_NAME_FLG", V_KOMOKU_NAME_FLG);
    flag("V_SHIYO_FLG", V_SHIYO_FLG);
    flag("V_M_SU_FLG", V_M_SU_FLG);
    flag("V_M_KEI_FLG", V_M_KEI_FLG);
    reg.WriteString(QStringLiteral("COLOR_MODE"), COLOR_MODE);
    reg.CloseKey();
    reg.Flush();
}

// ---------------------------------------------------------------- cover

void TF_mitsumori_sub::buildCover(QWidget *cover)
{
    auto *outer = new QVBoxLayout(cover);
    auto *scroll = new QScrollArea(cover);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    auto *sheet = new QWidget(scroll);
    sheet->setObjectName(QStringLiteral("P_OMOTE"));
    scroll->setWidget(sheet);
    outer->addWidget(scroll);
    auto *toBreakdown = new QLabel(QStringLiteral("<a href=\"#\">内訳</a>"), cover);
    toBreakdown->setObjectName(QStringLiteral("Label12"));
    toBreakdown->setToolTip(QStringLiteral("見積書の内訳を表示します。"));
    connect(toBreakdown, &QLabel::linkActivated, this, [this] { A_PAGE_CHANGEExecute(); });
    outer->addWidget(toBreakdown);

    // The header's edits, the address, the names beside the codes and the
    // folder.
    const mitsumori_cover::Cover built = mitsumori_cover::Build(*this, sheet);
    DBE_CUST_NAME = built.custName;
    DBE_TAX_RITSU = built.taxRitsu;
    coverBindings_ << built.bindings;
    connect(&doc_.Header(), &ds::ClientDataSet::fieldChanged, this,
            [this](ds::Field *f) { onHeaderChanged(f ? f->FieldName() : QString()); });
}

void TF_mitsumori_sub::onHeaderChanged(const QString &field)
{
    if (field == QLatin1String("KOJI_NAME") || field == QLatin1String("M_NO"))
        A_TITLE_WRITE();
    else if (field == QLatin1String("H_FUKURIHI_CALC_FLG") && GridModes)
        GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
}

void TF_mitsumori_sub::A_TITLE_WRITE()
{
    QString no, name;
    if (doc_.Header().Active() && !doc_.Header().IsEmpty()) {
        no = doc_.Header().FieldByName(QStringLiteral("M_NO")).AsString();
        name = doc_.Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString();
    }
    setWindowTitle(mitsumori::CaptionText(no, name));
}

// ---------------------------------------------------------------- opening

std::optional<bool> TF_mitsumori_sub::RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                               const OpenRequest &request)
{
    QString id = request.OPEN_M_ID;
    if (request.isNew && id.isEmpty()) {
        const std::optional<QString> reserved =
            ReserveWithRetry([&m] { return m.INSERT_T_MITSUMORI(); }, kMitsumoriReserveFailText, owner);
        if (!reserved)
            return std::nullopt;
        id = *reserved;
    }
    if (F_main)
        F_main->F_MITSUMORI_SUB_MODAL_FLG = true;
    // The flag and the global are cleared however the showing ends.
    struct Cleared {
        ~Cleared()
        {
            F_mitsumori_sub = nullptr;
            if (F_main)
                F_main->F_MITSUMORI_SUB_MODAL_FLG = false;
        }
    } cleared;
    bool committed = false;
    {
        TF_mitsumori_sub w(m, lookup, owner);
        w.modal_ = true;
        w.SetOpenId(id);
        TMitsumoriDocument &d = w.Document();
        if (request.isNew) {
            d.KOJI_INS_MODE = request.KOJI_INS_MODE;
            d.INS_COPY_MODE = request.INS_COPY_MODE;
            d.INS_COPY_M_ID = request.INS_COPY_M_ID;
            d.INS_M_FOLDER_ID = request.INS_M_FOLDER_ID;
        }
        d.LOCATE_M_SUB_ID = request.LOCATE_M_SUB_ID;
        w.SetKubun(request.isNew);
        if (OnCreated)
            OnCreated(w);
        w.exec();
        committed = w.COMMIT_FLG;
    }
    return committed;
}

void TF_mitsumori_sub::SetKubun(bool isNew)
{
    doc_.IS_NEW = isNew;
    P_KUBUN->setText(isNew ? QStringLiteral("新規") : QStringLiteral("修正"));
    P_KUBUN->setStyleSheet(isNew ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

QString TF_mitsumori_sub::KubunCaption() const { return P_KUBUN->text(); }

void TF_mitsumori_sub::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        if (!FormShow()) {
            CLOSE_FLG = false;
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
        // Activation is not reported on every platform; the first one is
        // run once the window is up.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

// A stand-alone editor hands its bounds to the hidden main window, which
// passes them on when it starts the program again.
void TF_mitsumori_sub::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (STAND_ALONE && isActiveWindow() && parentWidget())
        parentWidget()->setGeometry(geometry());
}

void TF_mitsumori_sub::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && opened_ && OPEN_FLG)
        FormActivate();
}

bool TF_mitsumori_sub::FormShow()
{
    const TMainSettings &s = settings::Current();
    const int interval = s.AUTO_SAVE_INTERVAL * 1000;
    T_AUTO_SAVE->setInterval(interval > 0 ? interval : 10000);
    MainHelpers::ApplyHintSwitch(this);
    CLOSE_FLG = true;
    COMMIT_FLG = false;
    DBGrid1->LoadLayout(QStringLiteral("F_mitsumori_sub_GRID1"));
    // Numbers with thousands separators, as the lists and the prints show them.
    mitsumori_grid::ApplyDisplayFormats(doc_.Lines(), false);
    mitsumori_grid::ApplyDisplayFormats(doc_.Header(), true);
    if (!doc_.Open()) {
        MessageBox::error(doc_.ErrorText, this);
        return false;
    }
    opened_ = true;
    DBGrid1->setDataSet(&doc_.Lines());
    DBGrid2->setDataSet(&doc_.Lines());
    GridModes->Attach();
    GridModes->A_GRID_MODE();
    Grids->Attach();
    A_MAKE_VST();
    A_TITLE_WRITE();
    ACTIONS->Loaded();
    enableNukiGoalSeek();
    Pages->setCurrentIndex(0);
    if (!doc_.LOCATE_M_SUB_ID.isEmpty()) {
        A_PAGE_CHANGEExecute();
        if (doc_.A_LOCATE() != tree::NoNode) {
            showFocus();
            DBGrid1->setFocus();
        }
    } else {
        DBE_CUST_NAME->setFocus();
        DBE_CUST_NAME->end(false);
    }
    OBJECT_LOCK();
    RecalcCommands->A_MARUME_CAPTIONExecute();
    if (!doc_.WriteSnapshot(MainHelpers::GetAppDataFolderPath()))
        MessageBox::error(doc_.ErrorText, this);
    return true;
}

// "税抜合計" only for an estimate whose unit prices are not tax-inclusive.
void TF_mitsumori_sub::enableNukiGoalSeek()
{
    QAction *a = ACTIONS ? ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")) : nullptr;
    if (a && doc_.Header().Active())
        a->setEnabled(doc_.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != QStringLiteral("税込"));
}

void TF_mitsumori_sub::setAutoSave(bool on)
{
    if (A_AUTO_SAVE->isChecked() != on)
        A_AUTO_SAVE->setChecked(on);
}

void TF_mitsumori_sub::FormActivate()
{
    if (!OPEN_FLG || !opened_)
        return;
    OPEN_FLG = false;
    if (F_main)
        F_main->update();
    if (!modalFlag() && !STAND_ALONE && parentWidget())
        parentWidget()->hide();
    const TMainSettings &s = settings::Current();
    bool due = autoSaveIni().isEmpty();
    if (s.AUTO_SAVE_FLG == QStringLiteral("する"))
        setAutoSave(true);
    else if (s.AUTO_SAVE_FLG == QStringLiteral("毎回確認"))
        due = true;
    if (doc_.IS_NEW && doc_.TaxRateDiffers())
        due = true;
    if (due) {
        setEnabled(false);
        T_ON_SHOW->start();
    }
}

void TF_mitsumori_sub::A_MAKE_VST()
{
    doc_.A_MAKE_VST();
    ShowLinesChanged();
}

void TF_mitsumori_sub::showFocus()
{
    const QScopedValueRollback<bool> guard(syncingView_, true);
    TMitsumoriTree &t = doc_.VST();
    const QModelIndex focused = VST_MODEL->IndexOf(t.FocusedNode);
    if (focused.isValid()) {
        VST->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::ClearAndSelect);
        VST->scrollTo(focused);
    } else {
        VST->selectionModel()->clear();
    }
    L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME);
    Record_Count();
}

// The view takes the expanded flags of the document's tree (after a
// rebuild or a full expand); afterwards the view keeps them in step itself.
void TF_mitsumori_sub::syncExpansion()
{
    const QScopedValueRollback<bool> guard(syncingView_, true);
    TMitsumoriTree &t = doc_.VST();
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.HasChildren(n) && t.Expanded(n) != VST->isExpanded(VST_MODEL->IndexOf(n)))
            VST->setExpanded(VST_MODEL->IndexOf(n), t.Expanded(n));
}

void TF_mitsumori_sub::onTreeFocus(const QModelIndex &index)
{
    if (syncingView_ || !opened_)
        return;
    const PVirtualNode n = VST_MODEL->NodeOf(index);
    if (n == tree::NoNode)
        return;
    doc_.FocusLine(n);
    L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME);
    Record_Count();
}

void TF_mitsumori_sub::Record_Count()
{
    if (IsCoverShown() || doc_.VST().FocusedNode == tree::NoNode) {
        SB_PANELS[1]->clear();
        SB_PANELS[2]->clear();
        return;
    }
    const auto texts = doc_.Record_Count();
    SB_PANELS[1]->setText(texts.level);
    SB_PANELS[2]->setText(texts.row);
}

// Keys act only on the window the user works in (a test drives it offscreen).
static bool workingIn(const QWidget *w)
{
    return w->isActiveWindow() || QGuiApplication::platformName().contains(QLatin1String("offscreen"));
}

void TF_mitsumori_sub::A_VST_UPExecute()
{
    if (!workingIn(this) || !opened_)
        return;
    const doc::Navigation r = doc_.A_VST_UP();
    if (r.what == doc::Nav::ShowCover) {
        A_PAGE_CHANGEExecute();
        return;
    }
    if (!VST->hasFocus() && !DBGrid1->hasFocus() && !DBGrid2->hasFocus())
        VST->setFocus();
    showFocus();
}

void TF_mitsumori_sub::A_VST_DOWNExecute()
{
    if (!workingIn(this) || !opened_ || T_ON_SHOW->isActive())
        return;
    if (IsCoverShown()) {
        A_PAGE_CHANGEExecute();
        return;
    }
    if (!VST->hasFocus() && !DBGrid1->hasFocus() && !DBGrid2->hasFocus())
        VST->setFocus();
    const doc::Navigation r = doc_.A_VST_DOWN();
    if (r.what == doc::Nav::NeedsChild && CreateFirstChild)
        CreateFirstChild(*this, r.node);
    showFocus();
}

void TF_mitsumori_sub::A_UCHIWAKE_MOVE(bool next)
{
    if (!workingIn(this) || !opened_)
        return;
    if ((next ? doc_.A_UCHIWAKE_NEXT() : doc_.A_UCHIWAKE_PRIOR()) != tree::NoNode)
        showFocus();
}

void TF_mitsumori_sub::A_FULL_EXPAND(bool expand)
{
    if (!opened_)
        return;
    doc_.SetFullExpanded(expand);
    syncExpansion();
    showFocus();
}

// The column settings are offered once per user, the first time the
// breakdown is shown.
void TF_mitsumori_sub::offerColumnsOnce()
{
    // Asked of the settings store once per window, not at every switch.
    if (columnsOffered_)
        return;
    columnsOffered_ = true;
    os::Registry reg;
    if (!reg.OpenKey(QStringLiteral("\\Kankyo"), true) || !reg.ReadStr(QStringLiteral("VIEW_COLUMN_INI"), QString()).isEmpty())
        return;
    reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
    reg.CloseKey();
    reg.Flush();
    QTimer::singleShot(200, this, [this] {
        if (QAction *a = findChild<QAction *>(QStringLiteral("A_VIEW_COLUMN")))
            a->trigger();
    });
}

bool TF_mitsumori_sub::IsCoverShown() const { return Pages->currentIndex() == 0; }

// The breakdown laid out now, the tree panel at its kept width: while the
// page was hidden the splitter had no size of its own, and squeezing the
// tree then would make it narrower at every opening.
void TF_mitsumori_sub::placeTree()
{
    auto *split = qobject_cast<QSplitter *>(P_VST->parentWidget());
    QWidget *page = Pages->currentWidget();
    if (!split || !page || !A_TREE_VISIBLE->isChecked())
        return;
    Pages->layout()->setGeometry(Pages->contentsRect());
    if (page->layout())
        page->layout()->activate();
    const int room = split->width() - split->handleWidth();
    if (room > P_VST_WIDTH)
        split->setSizes({P_VST_WIDTH, room - P_VST_WIDTH});
}

void TF_mitsumori_sub::A_PAGE_CHANGEExecute()
{
    if (IsCoverShown()) {
        if (!ds::FieldBinding::CommitPending(doc_.Header()))
            return;
        if (doc_.Header().Active() && (doc_.Header().State() != ds::DataSetState::Browse))
            doc_.Header().Post();
        Pages->setCurrentIndex(1);
        placeTree();
        doc_.M_KAI_P_ROW_SET();
        DBGrid1->setFocus();
        Record_Count();
        offerColumnsOnce();
    } else {
        Pages->setCurrentIndex(0);
        DBE_CUST_NAME->setFocus();
        DBE_CUST_NAME->end(false);
        for (int i = 1; i <= 3; ++i)
            SB_PANELS[i]->clear();
    }
    doc_.A_ACTION_CONTROL();
}

// A save that is running may show dialogs; the wait keeps the events going.
void TF_mitsumori_sub::waitForSave()
{
    while (doc_.ON_SAVE_FLG) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

void TF_mitsumori_sub::reportSaveFailure()
{
    // The program's own reason (a Japanese sentence) is part of the message;
    // the engine's text (English, often many lines) stays behind "詳細".
    MessageBox::Request r{MessageBox::Icon::Error, MessageBox::Buttons::Ok, MessageBox::Result::Ok,
                          TMitsumoriDocument::SaveErrorText, {}, {}};
    const QString &why = doc_.ErrorText;
    if (!why.isEmpty() && why.front().unicode() >= 0x80)
        r.text += QStringLiteral("\r\n\r\n") + why;
    else
        r.detail = why;
    MessageBox::show(r, this);
    if (MessageBox::confirm(ExportQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) ==
        MessageBox::Result::Yes)
        A_EXPORT();
}

bool TF_mitsumori_sub::A_COMMIT()
{
    waitForSave();
    if (!ds::FieldBinding::CommitPending(doc_.Header()) || !Error_Chk())
        return false;
    if (!doc_.Commit()) {
        reportSaveFailure();
        return false;
    }
    COMMIT_FLG = true;
    CLOSE_FLG = false;
    close();
    return true;
}

bool TF_mitsumori_sub::A_SAVE()
{
    if (!workingIn(this))
        return false;
    waitForSave();
    // Text still being typed in the cover belongs to the save; the timer's
    // save leaves it alone.
    if (!autoSaving_ && !ds::FieldBinding::CommitPending(doc_.Header()))
        return false;
    bool refused = false;
    if (doc_.A_SAVE(&refused)) {
        COMMIT_FLG = true;
        SetKubun(false);
        SB_PANELS[6]->setText(QStringLiteral("保存時刻：　") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        A_RE_OPEN->setEnabled(true);
        autoSaveFailureShown_ = false;
        return true;
    }
    if (!refused && !doc_.LockCheck(false)) {
        // A failing auto-save says so once, not on every tick.
        if (!(autoSaving_ && autoSaveFailureShown_))
            reportSaveFailure();
        autoSaveFailureShown_ = autoSaveFailureShown_ || autoSaving_;
    }
    return false;
}

void TF_mitsumori_sub::T_AUTO_SAVETimer()
{
    // Only in the window the user works in, with no dialog over it, no cell
    // being edited, no command or import under way, and changes logged.
    const QWidget *modal = QApplication::activeModalWidget();
    if (!workingIn(this) || (modal && modal != this) || doc_.ON_SAVE_FLG)
        return;
    if (DBGrid1->IsEditing() || DBGrid2->IsEditing())
        return;
    if (!doc_.Recording() || doc_.ON_IMPORT_FLG || doc_.LockCheck(false) || !doc_.HasLoggedChanges())
        return;
    SB_PANELS[5]->setText(QStringLiteral("保存中"));
    repaint();
    const QScopedValueRollback<bool> autoSave(autoSaving_, true);
    const auto clear = qScopeGuard([this] { SB_PANELS[5]->clear(); });
    A_SAVE();
}

void TF_mitsumori_sub::ShowLinesChanged()
{
    VST_MODEL->Reset();
    syncExpansion();
    showFocus();
}

void TF_mitsumori_sub::A_UNDOExecute()
{
    if (!workingIn(this) || !opened_)
        return;
    QWidget *focused = QApplication::focusWidget();
    WaitCursor wait;
    if (doc_.A_UNDO()) {
        ShowLinesChanged();
        if (focused && isAncestorOf(focused))
            focused->setFocus();
    }
}

void TF_mitsumori_sub::OBJECT_LOCK()
{
    const bool locked = doc_.LockCheck(false);
    L_LOCK->setVisible(locked);
    DBGrid1->setReadOnly(locked);
    DBGrid2->setReadOnly(locked);
    ACTIONS->LockCover(locked);
    for (QObject *o : coverBindings_)
        static_cast<ds::FieldBinding *>(o)->setReadOnly(locked);
}

void TF_mitsumori_sub::A_RE_OPENExecute()
{
    if (!opened_ || !A_RE_OPEN->isEnabled() || doc_.LockCheck(false))
        return;
    if (MessageBox::confirm(ReOpenQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) !=
        MessageBox::Result::Yes)
        return;
    update();
    WaitCursor wait;
    if (!doc_.RestoreOpeningState()) {
        MessageBox::error(doc_.ErrorText, this);
        return;
    }
    ShowLinesChanged();
    A_TITLE_WRITE();
    ACTIONS->Loaded();
    enableNukiGoalSeek();
    MessageBox::information(ReOpenDoneText, this);
    update();
}

void TF_mitsumori_sub::T_ON_SHOWTimer()
{
    T_ON_SHOW->stop();
    setEnabled(true);
    if (autoSaveIni().isEmpty() && AutoSaveSelect && AutoSaveSelect(this)) {
        os::Registry reg;
        if (reg.OpenKey(QStringLiteral("\\Kankyo"), true)) {
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
            reg.CloseKey();
            reg.Flush();
        }
        update();
    }
    const TMainSettings &s = settings::Current();
    if (s.AUTO_SAVE_FLG == QStringLiteral("する")) {
        setAutoSave(true);
    } else if (s.AUTO_SAVE_FLG == QStringLiteral("毎回確認")) {
        if (MessageBox::confirm(AutoSaveQuestionText(s.AUTO_SAVE_INTERVAL), MessageBox::Buttons::YesNo,
                                MessageBox::Result::Yes, this) == MessageBox::Result::Yes)
            setAutoSave(true);
        update();
    }
    if (doc_.IS_NEW && doc_.TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        if (!IsCoverShown())
            A_PAGE_CHANGEExecute();
        DBE_TAX_RITSU->setFocus();
    }
}

void TF_mitsumori_sub::A_DB_CON_CHKExecute()
{
    const QString kept = m_.CONNECT_CHK_FLG;
    m_.CONNECT_CHK_FLG = QStringLiteral("True");
    const auto restore = qScopeGuard([&] { m_.CONNECT_CHK_FLG = kept; });
    if (m_.DB_CONNECT_CHK())
        MessageBox::information(ConnectedText, this);
}

bool TF_mitsumori_sub::Cancel_Chk()
{
    if (!doc_.IS_NEW && !doc_.DATA_CHANGE_CHECK())
        return true;
    return MessageBox::confirm(CancelQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) ==
           MessageBox::Result::Yes;
}

void TF_mitsumori_sub::dropReservedRow()
{
    if (!opened_ || !doc_.IsOpen() || !doc_.IS_NEW || doc_.COMMIT_FLG)
        return;
    if (!doc_.CancelDocument())
        MessageBox::error(TMitsumoriDocument::DeleteErrorText, this);
    else
        doc_.IS_NEW = false;  // deleted once
}

void TF_mitsumori_sub::CANCEL_SUB()
{
    const bool wasNew = doc_.IS_NEW;
    {
        WaitCursor wait;
        DBGrid1->setEnabled(false);
        DBGrid2->setEnabled(false);
        if (!doc_.CancelDocument() && wasNew)
            MessageBox::error(TMitsumoriDocument::DeleteErrorText, this);
        else if (wasNew)
            doc_.IS_NEW = false;  // the reserved row is gone
        DBGrid1->setEnabled(true);
        DBGrid2->setEnabled(true);
    }
    CLOSE_FLG = false;
    COMMIT_FLG = false;
    close();
}

void TF_mitsumori_sub::A_CANCEL()
{
    if (Cancel_Chk())
        CANCEL_SUB();
}

bool TF_mitsumori_sub::FormCloseQuery()
{
    if (!opened_ || doc_.LockCheck(false))
        return true;
    if (CLOSE_FLG && !ds::FieldBinding::CommitPending(doc_.Header()))
        return false;
    if (CLOSE_FLG && doc_.DATA_CHANGE_CHECK()) {
        if (!A_AUTO_SAVE->isChecked()) {
            const auto r = MessageBox::confirm(ChangeQuestionText, MessageBox::Buttons::YesNoCancel,
                                               MessageBox::Result::Yes, this);
            if (r == MessageBox::Result::Cancel)
                return false;
            if (r == MessageBox::Result::No) {
                CANCEL_SUB();
                GridModes->A_GRID_SAVE();
                return true;
            }
        }
        if (!Error_Chk() || !m_.DB_CONNECT_CHK())
            return false;
        switch (doc_.SAVE_TIME_CHECK(true)) {
        case doc::Answer::Cancel:
            return false;
        case doc::Answer::No:
            // Not stored: a new estimate's reserved row goes.
            dropReservedRow();
            break;
        case doc::Answer::Yes:
            // A save that fails keeps the window open with the edits.
            if (!A_COMMIT())
                return false;
            break;
        }
    } else if (CLOSE_FLG) {
        // Nothing to store (or auto-save on and nothing changed).
        dropReservedRow();
    }
    GridModes->A_GRID_SAVE();
    return true;
}

void TF_mitsumori_sub::reject()
{
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

void TF_mitsumori_sub::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    T_AUTO_SAVE->stop();
    T_ON_SHOW->stop();
    event->accept();
    const QScopedValueRollback<bool> closing(closing_, true);
    QDialog::closeEvent(event);
    if (STAND_ALONE)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TF_mitsumori_sub::RegisterCommandLineStart()
{
    TF_main::OpenCommandLineEditor = [](TF_main &main) {
        if (!DM_db_m || !DM_db_lookup || !DM_db_m->SQLC_DB.connected())
            return false;
        auto *w = new TF_mitsumori_sub(*DM_db_m, *DM_db_lookup, &main);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->STAND_ALONE = true;
        w->SetOpenId(main.Arguments().value(0));
        w->Document().LOCATE_M_SUB_ID = main.Arguments().value(5);
        w->SetKubun(false);
        w->show();
        return true;
    };
}
