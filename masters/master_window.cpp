#include "masters/master_window.h"

#include "app/common/main_helpers.h"
#include "app/export/list_export.h"
#include "app/grid/grid_selection.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/pick_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace masters {

namespace {

constexpr int kDelayMs = 250;
constexpr int kWordCap = 20;
const QString kExtracting = QStringLiteral("抽出中");
const QString kAscending = QStringLiteral("昇順");
const QString kDesc = QStringLiteral(" DESC");
const QString kDeleteFailedText = QStringLiteral("エラーが発生しました。");

struct Openers {
    TMasterWindow::ImportOpener import;
    TMasterWindow::LabelOpener labels;
    TMasterWindow::ListOutput listPrint, listBook;
};
Openers &openers()
{
    static Openers o;
    return o;
}

QString registryKey(const QString &formName) { return u'\\' + formName; }

}  // namespace

void TMasterWindow::RegisterImport(ImportOpener opener) { openers().import = std::move(opener); }
void TMasterWindow::RegisterLabels(LabelOpener opener) { openers().labels = std::move(opener); }
void TMasterWindow::RegisterListPrint(ListOutput opener) { openers().listPrint = std::move(opener); }
void TMasterWindow::RegisterListBook(ListOutput opener) { openers().listBook = std::move(opener); }
bool TMasterWindow::HasImport() { return static_cast<bool>(openers().import); }
bool TMasterWindow::HasLabels() { return static_cast<bool>(openers().labels); }

TMasterWindow::TMasterWindow(MasterWindowSpec spec, QWidget *owner) : QWidget(owner), spec_(std::move(spec))
{
    setObjectName(spec_.formName);
    setWindowTitle(spec_.caption);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (ds::ClientDataSet *d = DataSet())
        for (const MasterWindowSpec::FieldLabel &l : spec_.labels)
            if (ds::Field *f = d->FindField(l.field)) {
                f->DisplayLabel = l.label;
                f->Tag = l.exported ? 1 : 0;
            }
    buildWindow();
    buildActions();

    // Sort order at creation.
    SORT_DIRECTION = spec_.initialDirection;
    if (settings::Current().SortOrder == QStringLiteral("登録順")) {
        ORDER_COLUMN = spec_.idField;
        markTitles(QString());
    } else {
        ORDER_COLUMN = spec_.codeField;
        markTitles(QString());
        const int c = RxDBGrid1->indexOfField(spec_.codeField);
        if (c >= 0)
            RxDBGrid1->setColumnTitle(c, baseTitle(c) + QStringLiteral(";△"));
    }

    if (F_main && F_main->MdiArea)
        connect(F_main->MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
            const bool mine = w && w->widget() == this;
            mergeMenu(mine);
            if (mine)
                Activated();
        });
}

TMasterWindow::~TMasterWindow()
{
    mergeMenu(false);
    if (ds::ClientDataSet *d = DataSet()) {
        d->Close();
        // The labels and export marks belong to this window.
        for (const MasterWindowSpec::FieldLabel &l : spec_.labels)
            if (ds::Field *f = d->FindField(l.field))
                f->Tag = 0;
    }
}

ds::ClientDataSet *TMasterWindow::DataSet() const { return spec_.dataSet ? spec_.dataSet() : nullptr; }

// ---------------------------------------------------------------- window

void TMasterWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    outer->addWidget(ToolBar);
    P_TITLE = new QLabel(spec_.title, this);
    P_TITLE->setObjectName(QStringLiteral("P_TITLE"));
    MainHelpers::PaintCaptionPanel(P_TITLE);
    outer->addWidget(P_TITLE);

    auto *search = new QHBoxLayout;
    TC_KANA = new QTabBar(this);
    TC_KANA->setObjectName(QStringLiteral("TC_KANA"));
    TC_KANA->setDrawBase(false);
    TC_KANA->setExpanding(false);
    TC_KANA->setFocusPolicy(Qt::NoFocus);
    TC_KANA->setToolTip(QStringLiteral("ふりがなで一覧を絞り込みます。"));
    for (const QString &t : KanaTabs())
        TC_KANA->addTab(t);
    search->addWidget(TC_KANA);
    if (!spec_.searchColumns.isEmpty()) {
        CB_WORD = PickSearchBox(this, "CB_WORD");
        CB_WORD->setToolTip(spec_.wordHint);
        CB_WORD->setMinimumWidth(200);
        search->addWidget(CB_WORD, 1);
    } else {
        search->addStretch();
    }
    outer->addLayout(search);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setToolTip(spec_.gridHint);
    RxDBGrid1->SetTitleHeight(30);
    RxDBGrid1->setDataSet(DataSet());
    RxDBGrid1->setColumns(spec_.columns);
    RxDBGrid1->LoadLayout(spec_.formName);
    // Titles are the fields' labels also after a stored layout.
    for (int i = 0; i < RxDBGrid1->columnCount(); ++i)
        RxDBGrid1->setColumnTitle(i, baseTitle(i));
    const TMainSettings &s = settings::Current();
    RxDBGrid1->TitleBackColor = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleBackColorTo = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleFontColor = settings::ToQColor(s.TitleFontColor);
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    outer->addWidget(RxDBGrid1, 1);

    auto *status = new QHBoxLayout;
    SB_SHITA0 = new QLabel(this);
    SB_SHITA0->setObjectName(QStringLiteral("SB_SHITA0"));
    SB_SHITA1 = new QLabel(this);
    SB_SHITA1->setObjectName(QStringLiteral("SB_SHITA1"));
    SB_SHITA2 = new QLabel(QStringLiteral("行ダブルクリックで編集"), this);
    status->addWidget(SB_SHITA0);
    status->addWidget(SB_SHITA1);
    status->addWidget(SB_SHITA2, 1);
    outer->addLayout(status);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kDelayMs);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { A_EXECSQLExecute(); });
    if (CB_WORD) {
        connect(CB_WORD, &QComboBox::editTextChanged, Timer1, qOverload<>(&QTimer::start));
        os::Registry reg;
        QStringList words;
        if (reg.OpenKey(registryKey(spec_.formName), true))
            for (int i = 1; i <= kWordCap; ++i) {
                const QString w = reg.ReadStr(QStringLiteral("WORD") + QString::number(i), QString());
                if (!w.isEmpty())
                    words << w;
            }
        const QSignalBlocker block(CB_WORD);
        CB_WORD->addItems(words);
        CB_WORD->setEditText(QString());
        if (s.CB_AUTO_COMP_FLG != QStringLiteral("True"))
            CB_WORD->setCompleter(nullptr);
        CB_WORD->installEventFilter(this);
    }
    connect(TC_KANA, &QTabBar::currentChanged, this, [this] {
        if (spec_.allKeepsKanaRow || !CB_WORD)
            A_ALLExecute();
        else
            A_EXECSQLExecute();
    });
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, &TMasterWindow::TitleClick);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (A_LOAD->isEnabled())
            A_LOADExecute();
    });
    RxDBGrid1->installEventFilter(this);
    RxDBGrid1->viewport()->installEventFilter(this);
    if (ds::ClientDataSet *d = DataSet())
        connect(d, &ds::ClientDataSet::currentChanged, this, [this] {
            // A keyboard move without Ctrl or Shift moves the selection.
            if (ON_KEY_DOWN && !ON_CTRL && !ON_SHIFT) {
                selectCurrentAlone();
                if (REPAINT_FLG)
                    RxDBGrid1->viewport()->update();
            }
        });
}

void TMasterWindow::buildActions()
{
    auto make = [this](QAction *&slot, const char *name, const QString &caption, const QString &hint,
                       const QKeySequence &key, bool enabled) {
        slot = new QAction(caption, this);
        slot->setObjectName(QLatin1String(name));
        slot->setToolTip(hint);
        slot->setStatusTip(hint);
        if (!key.isEmpty()) {
            slot->setShortcut(key);
            slot->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        slot->setEnabled(enabled);
        addAction(slot);
        return slot;
    };
    make(A_INSERT, "A_INSERT", QStringLiteral("新規"), spec_.insertHint, Qt::Key_F1, false);
    make(A_LOAD, "A_LOAD", QStringLiteral("編集"), spec_.loadHint, Qt::Key_F2, false);
    make(A_DELETE, "A_DELETE", QStringLiteral("削除"), spec_.deleteHint, Qt::Key_F3, false);
    make(A_ALL, "A_ALL", QStringLiteral("全件"), spec_.allHint, Qt::Key_F6, true);
    make(A_EXCEL, "A_EXCEL", QStringLiteral("Excel出力"), QStringLiteral("表示している一覧をExcelに書き出します。"),
         Qt::Key_F9, false);
    make(A_P_LABEL, "A_P_LABEL", QStringLiteral("宛名ラベル"), QStringLiteral("宛名ラベルを印刷します。"), Qt::Key_F11,
         false);
    make(A_CLOSE, "A_CLOSE", QStringLiteral("閉じる"), QStringLiteral("この画面を閉じます。"), Qt::Key_F12, true);
    make(A_ALL_SELECT, "A_ALL_SELECT", QStringLiteral("すべて選択"), QString(), QKeySequence(Qt::CTRL | Qt::Key_A),
         false);
    make(A_CB_WORD_SETFOCUS, "A_CB_WORD_SETFOCUS", QString(), QString(), QKeySequence(Qt::CTRL | Qt::Key_F), true);
    make(A_FILE, "A_FILE", QStringLiteral("ファイル(&F)"),
         QStringLiteral("CSVファイルのインポート・エクスポートを行います。"), {}, true);
    make(A_IMPORT, "A_IMPORT", QStringLiteral("インポート"), QStringLiteral("CSVファイルからデータをインポートします。"),
         {}, HasImport());
    make(A_CSV_OUT, "A_CSV_OUT", QStringLiteral("エクスポート"), QString(), {}, true);
    make(A_CD_FORMAT, "A_CD_FORMAT", QStringLiteral("コードNoの桁数変更"), QString(), {}, true);
    make(A_DATASET_REFRESH, "A_DATASET_REFRESH", QString(), QString(), {}, true);
    A_P_LABEL->setVisible(!spec_.labelCall.isEmpty());
    if (!spec_.printCall.isEmpty()) {
        make(A_P_ICHIRAN, "A_P_ICHIRAN", spec_.printCaption, spec_.printHint, {}, false);
        connect(A_P_ICHIRAN, &QAction::triggered, this, [this] { A_P_ICHIRANExecute(); });
    }
    if (!spec_.bookCall.isEmpty()) {
        make(A_P_ICHIRAN_XLS, "A_P_ICHIRAN_XLS", QStringLiteral("一覧表（Excel）"),
             spec_.title.mid(1, spec_.title.size() - 2) + QStringLiteral("一覧表をExcelに書き出します。"), {}, false);
        connect(A_P_ICHIRAN_XLS, &QAction::triggered, this, [this] { A_P_ICHIRAN_XLSExecute(); });
    }
    // the list outputs follow the grid export: usable once the list is loaded
    connect(A_EXCEL, &QAction::enabledChanged, this, [this](bool on) {
        if (A_P_ICHIRAN)
            A_P_ICHIRAN->setEnabled(on && openers().listPrint);
        if (A_P_ICHIRAN_XLS)
            A_P_ICHIRAN_XLS->setEnabled(on && openers().listBook);
    });
    A_CB_WORD_SETFOCUS->setEnabled(CB_WORD != nullptr);

    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_ALL, &QAction::triggered, this, [this] { A_ALLExecute(); });
    connect(A_EXCEL, &QAction::triggered, this, [this] { A_EXCELExecute(); });
    connect(A_P_LABEL, &QAction::triggered, this, [this] { A_P_LABELExecute(); });
    connect(A_CLOSE, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(A_ALL_SELECT, &QAction::triggered, this, [this] { A_ALL_SELECTExecute(); });
    connect(A_CB_WORD_SETFOCUS, &QAction::triggered, this, [this] {
        if (CB_WORD)
            CB_WORD->setFocus();
    });
    connect(A_IMPORT, &QAction::triggered, this, [this] { A_IMPORTExecute(); });
    connect(A_CSV_OUT, &QAction::triggered, this, [this] { A_CSV_OUTExecute(); });
    connect(A_CD_FORMAT, &QAction::triggered, this, [this] { A_CD_FORMATExecute(); });
    connect(A_DATASET_REFRESH, &QAction::triggered, this, [this] { A_DATASET_REFRESHExecute(); });

    auto *fileMenu = new QMenu(this);
    fileMenu->addActions({A_IMPORT, A_CSV_OUT});
    A_FILE->setMenu(fileMenu);
    connect(A_FILE, &QAction::triggered, this, [this, fileMenu] {
        QWidget *button = ToolBar->widgetForAction(A_FILE);
        fileMenu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    });

    auto label = [](QAction *a, const QString &text) {
        a->setIconText(text);
    };
    label(A_INSERT, QStringLiteral("新規 ［F1］"));
    label(A_LOAD, QStringLiteral("編集 ［F2］"));
    label(A_DELETE, QStringLiteral("削除 ［F3］"));
    label(A_EXCEL, QStringLiteral("Excel [F9]"));
    label(A_P_LABEL, QStringLiteral("ラベル ［F11］"));
    label(A_CLOSE, QStringLiteral("閉じる ［F12］"));
    ToolBar->addActions({A_INSERT, A_LOAD, A_DELETE});
    ToolBar->addSeparator();
    ToolBar->addAction(A_FILE);
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(A_FILE)))
        b->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addSeparator();
    ToolBar->addAction(A_EXCEL);
    if (A_P_ICHIRAN)
        ToolBar->addAction(A_P_ICHIRAN);
    if (!spec_.labelCall.isEmpty())
        ToolBar->addAction(A_P_LABEL);
    ToolBar->addSeparator();
    ToolBar->addAction(A_CLOSE);

    MainMenu = new QMenu(spec_.menuTitle, this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->addActions({A_INSERT, A_LOAD, A_DELETE});
    MainMenu->addSeparator();
    MainMenu->addAction(A_ALL_SELECT);
    MainMenu->addSeparator();
    MainMenu->addAction(A_EXCEL);
    if (A_P_ICHIRAN)
        MainMenu->addAction(A_P_ICHIRAN);
    if (A_P_ICHIRAN_XLS)
        MainMenu->addAction(A_P_ICHIRAN_XLS);
    if (!spec_.labelCall.isEmpty())
        MainMenu->addAction(A_P_LABEL);
    MainMenu->addSeparator();
    MainMenu->addActions({A_IMPORT, A_CSV_OUT});
    MainMenu->addSeparator();
    MainMenu->addAction(A_CD_FORMAT);
    MainMenu->addSeparator();
    MainMenu->addAction(A_CLOSE);

    auto *popup = new QMenu(this);
    popup->addActions({A_INSERT, A_LOAD, A_DELETE});
    popup->addSeparator();
    popup->addAction(A_ALL_SELECT);
    RxDBGrid1->setPopupMenu(popup);
}

QString TMasterWindow::baseTitle(int column) const
{
    const QString field = RxDBGrid1->column(column).fieldName;
    for (const grid::GridColumn &c : spec_.columns)
        if (c.fieldName == field && !c.title.isEmpty())
            return c.title;
    if (ds::ClientDataSet *d = DataSet())
        if (ds::Field *f = d->FindField(field))
            return f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel;
    return field;
}

void TMasterWindow::markTitles(const QString &clickedField)
{
    for (int i = 0; i < RxDBGrid1->columnCount(); ++i) {
        QString t = baseTitle(i);
        if (!clickedField.isEmpty() && RxDBGrid1->column(i).fieldName == clickedField)
            t += SORT_DIRECTION == kDesc ? QStringLiteral(";▽") : QStringLiteral(";△");
        RxDBGrid1->setColumnTitle(i, t);
    }
}

void TMasterWindow::mergeMenu(bool on)
{
    if (!F_main)
        return;
    QMenuBar *bar = F_main->menuBar();
    if (on && !menuAction_) {
        QAction *before = nullptr;
        for (QAction *a : bar->actions())
            if (a->text() == QStringLiteral("ウインドウ(&W)"))
                before = a;
        menuAction_ = MainMenu->menuAction();
        bar->insertAction(before, menuAction_);
        if (ExtraMenu)
            bar->insertAction(before, ExtraMenu->menuAction());
    } else if (!on && menuAction_) {
        bar->removeAction(menuAction_);
        if (ExtraMenu)
            bar->removeAction(ExtraMenu->menuAction());
        menuAction_ = nullptr;
    }
}

// ---------------------------------------------------------------- life

bool TMasterWindow::event(QEvent *event)
{
    // Shown on its own (not inside the main window's area).
    if (event->type() == QEvent::WindowActivate && isWindow())
        Activated();
    return QWidget::event(event);
}

void TMasterWindow::Activated()
{
    if (F_main)
        F_main->update();
    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::BusyWindowScope busy(this);
    ds::ClientDataSet *d = DataSet();
    if (OPEN_FLG)
        A_ALLExecute();
    else if (d && d->Active() && settings::Current().AutoRefresh == QStringLiteral("True"))
        A_DATASET_REFRESHExecute();
    OPEN_FLG = false;
}

void TMasterWindow::closeEvent(QCloseEvent *event)
{
    if (CB_WORD && CB_WORD->hasFocus())
        leaveWordBox();
    RxDBGrid1->SaveLayout(spec_.formName);
    if (ds::ClientDataSet *d = DataSet())
        d->Close();
    mergeMenu(false);
    QWidget::closeEvent(event);
}

bool TMasterWindow::connectionCheck() { return DM_db_m && DM_db_m->DB_CONNECT_CHK(); }

// ---------------------------------------------------------------- queries

QString TMasterWindow::SearchSql(QVariantMap *params) const
{
    QString sql = spec_.searchHead;
    if (CB_WORD) {
        const SearchStatement w = WordCondition(spec_.searchColumns, CB_WORD->currentText());
        sql += w.sql;
        if (params)
            *params = w.params;
    }
    const QString kana = KanaRowWhere(spec_.kanaField, TC_KANA->currentIndex());
    if (!kana.isEmpty())
        sql += QStringLiteral("AND ") + kana;
    return sql + QStringLiteral("ORDER BY ") + ORDER_COLUMN;
}

void TMasterWindow::openWith(const QString &sql, const QVariantMap &params)
{
    ds::ClientDataSet *d = DataSet();
    d->Close();
    d->CommandText = sql;
    d->Params() = params;
    d->Open(DM_db_m->SQLC_DB);
}

void TMasterWindow::A_EXECSQLExecute()
{
    if (!DataSet() || !connectionCheck())
        return;
    if (!CB_WORD) {
        A_ALLExecute();
        return;
    }
    REPAINT_FLG = false;
    QVariantMap params;
    const QString sql = SearchSql(&params);
    openWith(sql, params);
    afterQuery(TC_KANA->currentIndex() != 0);
}

void TMasterWindow::A_ALLExecute()
{
    if (!DataSet() || !connectionCheck())
        return;
    WaitCursor wait;
    REPAINT_FLG = false;
    QString sql;
    QVariantMap params;
    if (spec_.listStatement) {
        const SearchStatement st = spec_.listStatement();
        sql = st.sql + QStringLiteral("ORDER BY ") + ORDER_COLUMN;
        params = st.params;
    } else if (spec_.allKeepsKanaRow || spec_.allHead.isEmpty()) {
        sql = spec_.searchHead;
        const QString kana = spec_.allKeepsKanaRow ? KanaRowWhere(spec_.kanaField, TC_KANA->currentIndex()) : QString();
        if (!kana.isEmpty())
            sql += QStringLiteral("AND ") + kana;
        sql += QStringLiteral("ORDER BY ") + ORDER_COLUMN;
    } else {
        sql = spec_.allHead + QStringLiteral("ORDER BY ") + ORDER_COLUMN;
    }
    if (!spec_.allKeepsKanaRow) {
        const QSignalBlocker block(TC_KANA);
        TC_KANA->setCurrentIndex(0);
    }
    openWith(sql, params);
    afterQuery(false);
    A_EXCEL->setEnabled(true);
    A_P_LABEL->setEnabled(!spec_.labelCall.isEmpty() && HasLabels());
}

void TMasterWindow::afterQuery(bool extracting)
{
    SB_SHITA0->setText(extracting ? kExtracting : QString());
    countAndStates();
    selectCurrentAlone();
    REPAINT_FLG = true;
    RxDBGrid1->viewport()->update();
}

bool TMasterWindow::IsExtracting() const { return SB_SHITA0->text() == kExtracting; }

void TMasterWindow::countAndStates()
{
    ds::ClientDataSet *d = DataSet();
    const int n = d && d->Active() ? d->RecordCount() : 0;
    SB_SHITA1->setText(QLocale(QLocale::English).toString(n) + QStringLiteral(" 件"));
    RxDBGrid1->setVerticalScrollBarPolicy(n > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    A_INSERT->setEnabled(true);
    A_LOAD->setEnabled(n > 0);
    A_DELETE->setEnabled(n > 0);
    A_ALL_SELECT->setEnabled(n > 0);
    A_IMPORT->setEnabled(HasImport());
    RowStates(n);
}

QString TMasterWindow::currentId() const
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return {};
    return d->FieldByName(spec_.idField).AsString();
}

bool TMasterWindow::locateId(const QString &id)
{
    ds::ClientDataSet *d = DataSet();
    return d && !id.isEmpty() && d->Locate(spec_.idField, id);
}

void TMasterWindow::selectCurrentAlone()
{
    ds::ClientDataSet *d = DataSet();
    SL_SELECT_LIST.clear();
    const QString id = currentId();
    if (!id.isEmpty())
        SL_SELECT_LIST << id;
    LAST_REC_NO = d && d->Active() ? d->RecNo() : 0;
}

// ---------------------------------------------------------------- sorting

void TMasterWindow::TitleClick(const QString &field)
{
    if (!DataSet())
        return;
    const QString column = spec_.sortColumnOf.value(field, field);
    SORT_DIRECTION = SORT_DIRECTION.isEmpty() ? kDesc : QString();
    ORDER_COLUMN = column + SORT_DIRECTION;
    if (IsExtracting())
        A_EXECSQLExecute();
    else
        A_ALLExecute();
    markTitles(field);
}

// ---------------------------------------------------------------- selection

void TMasterWindow::ClickRow(int recNo, Qt::KeyboardModifiers modifiers)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty() || recNo < 1 || recNo > d->RecordCount())
        return;
    d->SetRecNo(recNo);
    const bool range = (modifiers & Qt::ShiftModifier) && !(modifiers & Qt::ControlModifier);
    if (range)
        A_SV_TOPROWExecute();
    grid::ClickSelection(SL_SELECT_LIST, *d, d->FieldByName(spec_.idField).Index(), LAST_REC_NO, recNo, modifiers);
    if (range)
        A_LOCATE_TOPROWExecute();
    LAST_REC_NO = d->RecNo();
    RxDBGrid1->viewport()->update();
}

void TMasterWindow::A_ALL_SELECTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    WaitCursor wait;
    A_SV_TOPROWExecute();
    const int idIndex = d->FieldByName(spec_.idField).Index();
    SL_SELECT_LIST.clear();
    for (int r = 0; r < d->RecordCount(); ++r)
        SL_SELECT_LIST << d->VisibleValue(r, idIndex).toString();
    A_LOCATE_TOPROWExecute();
    RxDBGrid1->viewport()->update();
}

void TMasterWindow::A_SV_TOPROWExecute()
{
    if (ds::ClientDataSet *d = DataSet(); d && d->Active())
        grid::SaveTopRow(*RxDBGrid1, *d, CurrentRowNo, TopRowRecNo);
}

void TMasterWindow::A_LOCATE_TOPROWExecute()
{
    if (ds::ClientDataSet *d = DataSet(); d && d->Active() && !d->IsEmpty())
        grid::LocateTopRow(*RxDBGrid1, *d, CurrentRowNo, TopRowRecNo);
}

// ---------------------------------------------------------------- refresh

void TMasterWindow::refreshTo(const QString &id)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    REPAINT_FLG = false;
    {
        ds::ControlsOff frozen(*d);
        d->Refresh();
        if (!locateId(id)) {
            if (SORT_DIRECTION == kAscending)
                d->Last();
            else
                d->First();
        }
    }
    selectCurrentAlone();
    countAndStates();
    REPAINT_FLG = true;
    RxDBGrid1->viewport()->update();
}

void TMasterWindow::A_DATASET_REFRESHExecute() { refreshTo(currentId()); }

// ---------------------------------------------------------------- rows

void TMasterWindow::A_INSERTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !spec_.recordDialog || !connectionCheck())
        return;
    if (spec_.dialogOpen && spec_.dialogOpen()) {
        MessageBox::warning(spec_.busyText, this);
        return;
    }
    REPAINT_FLG = false;
    std::optional<QString> saved;
    {
        WaitCursor wait;
        saved = spec_.recordDialog(*this, QString(), QString());
    }
    if (saved) {
        if (spec_.refreshLookup)
            spec_.refreshLookup();
        refreshTo(*saved);
    }
    countAndStates();
    REPAINT_FLG = true;
}

void TMasterWindow::A_LOADExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty() || !spec_.recordDialog || !connectionCheck())
        return;
    if (spec_.dialogOpen && spec_.dialogOpen()) {
        MessageBox::warning(spec_.busyText, this);
        return;
    }
    selectCurrentAlone();
    RxDBGrid1->viewport()->update();
    REPAINT_FLG = false;
    const QString id = currentId();
    const QString code = d->FieldByName(spec_.codeField).AsString();
    const std::optional<QString> saved = spec_.recordDialog(*this, id, code);
    if (saved) {
        if (spec_.refreshLookup)
            spec_.refreshLookup();
        refreshTo(*saved);
    }
    REPAINT_FLG = true;
}

void TMasterWindow::A_DELETEExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!connectionCheck() || !d || !d->Active() || d->IsEmpty() || SL_SELECT_LIST.isEmpty() || !spec_.deleteRow)
        return;
    if (!SL_SELECT_LIST.contains(currentId())) {
        selectCurrentAlone();
        RxDBGrid1->viewport()->update();
    }
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, spec_.deleteQuestion, {}},
        this);
    if (r != MessageBox::Result::Yes)
        return;
    {
        WaitCursor wait;
        for (const QString &id : std::as_const(SL_SELECT_LIST)) {
            if (spec_.inUse && spec_.inUse(id))
                continue;
            if (!spec_.deleteRow(id))
                MessageBox::error(DM_db_m->FailureText(kDeleteFailedText, spec_.caption, QStringLiteral("削除")),
                                  this);
        }
    }
    if (spec_.refreshLookup)
        spec_.refreshLookup();
    A_DATASET_REFRESHExecute();
}

// ---------------------------------------------------------------- output

void TMasterWindow::A_CSV_OUTExecute() { ListExport::CSV_EXPORT3(this, spec_.caption, DataSet(), spec_.exportOrder); }

QString TMasterWindow::A_EXCELExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return {};
    return ListExport::EXCEL_EXPORT(this, RxDBGrid1, spec_.title, QString(), spec_.idField);
}

void TMasterWindow::A_P_LABELExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (spec_.labelCall.isEmpty() || !HasLabels() || !d || !d->Active() || d->IsEmpty())
        return;
    const QString current = currentId();
    {
        WaitCursor wait;
        ds::ControlsOff frozen(*d);
        openers().labels(this, {spec_.labelCall, d, spec_.idField, SL_SELECT_LIST});
        locateId(current);
    }
    RxDBGrid1->viewport()->update();
}

namespace {

// A list output over the window's list: the current row kept, the list
// frozen while the output walks it, and the row found again afterwards,
// however the output ended.
template <typename Locate>
bool runListOutput(ds::ClientDataSet *d, const TMasterWindow::ListOutput &output, QWidget *owner,
                   const QString &call, const QString &current, Locate locate)
{
    bool done = false;
    WaitCursor wait;
    ds::ControlsOff frozen(*d);
    try {
        done = output(owner, call);
    } catch (...) {
        locate(current);
        throw;
    }
    locate(current);
    return done;
}

}  // namespace

bool TMasterWindow::A_P_ICHIRANExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (spec_.printCall.isEmpty() || !openers().listPrint || !d || !d->Active())
        return false;
    const bool done = runListOutput(d, openers().listPrint, this, spec_.printCall, currentId(),
                                    [this](const QString &id) { locateId(id); });
    RxDBGrid1->viewport()->update();
    return done;
}

bool TMasterWindow::A_P_ICHIRAN_XLSExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (spec_.bookCall.isEmpty() || !openers().listBook || !d || !d->Active())
        return false;
    const bool done = runListOutput(d, openers().listBook, this, spec_.bookCall, currentId(),
                                    [this](const QString &id) { locateId(id); });
    RxDBGrid1->viewport()->update();
    return done;
}

void TMasterWindow::A_IMPORTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!HasImport() || !d)
        return;
    ImportRequest request;
    request.CALL = spec_.importCall;
    FillImportRequest(request);
    if (!openers().import(this, request))
        return;
    if (spec_.refreshLookup)
        spec_.refreshLookup();
    if (d->Active())
        d->Refresh();
    countAndStates();
    selectCurrentAlone();
    RxDBGrid1->viewport()->update();
    RxDBGrid1->setFocus();
}

void TMasterWindow::A_CD_FORMATExecute()
{
    QWidget *owner = F_main ? static_cast<QWidget *>(F_main) : this;
    if (!RunCodeUpdate(owner, spec_.table, spec_.codeField, spec_.idField))
        return;
    if (ds::ClientDataSet *d = DataSet(); d && d->Active())
        refreshTo(currentId());
    if (spec_.refreshLookup)
        spec_.refreshLookup();
}

// ---------------------------------------------------------------- drawing

void TMasterWindow::drawCell(grid::CellDraw &c)
{
    const TMainSettings &s = settings::Current();
    ds::ClientDataSet *d = DataSet();
    const int recNo = c.row + 1;
    const QString id = c.value(spec_.idField).toString();
    if (SL_SELECT_LIST.contains(id))
        c.background = settings::ToQColor(s.SelectGridColor);
    else
        c.background = recNo % 2 == 1 ? palette().color(QPalette::Base) : settings::ToQColor(s.GridColor);
    c.textColor = palette().color(QPalette::Text);
    if (spec_.drawCell)
        spec_.drawCell(c);
    if (!c.skipDefault)
        c.DrawDefault();
    if (c.painter && d && d->Active() && d->RecNo() == recNo && RxDBGrid1->hasFocus()) {
        c.painter->setPen(settings::ToQColor(s.SelectGridBorderColor));
        const QRect r = c.rect.adjusted(0, 0, -1, -1);
        c.painter->drawLine(r.topLeft(), r.topRight());
        c.painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (c.column == 0)
            c.painter->drawLine(r.topLeft(), r.bottomLeft());
        if (c.column == RxDBGrid1->columnCount() - 1)
            c.painter->drawLine(r.topRight(), r.bottomRight());
    }
}

// ---------------------------------------------------------------- keys and mouse

void TMasterWindow::leaveWordBox()
{
    if (!CB_WORD)
        return;
    const QString text = CB_WORD->currentText();
    QStringList items;
    for (int i = 0; i < CB_WORD->count(); ++i)
        items << CB_WORD->itemText(i);
    const QStringList words = WordHistory(items, text, kWordCap);
    {
        const QSignalBlocker block(CB_WORD);
        CB_WORD->clear();
        CB_WORD->addItems(words);
        CB_WORD->setEditText(text);
    }
    os::Registry reg;
    if (!reg.OpenKey(registryKey(spec_.formName), true))
        return;
    for (int i = 0; i < words.size(); ++i)
        reg.WriteString(QStringLiteral("WORD") + QString::number(i + 1), words.at(i));
}

bool TMasterWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RxDBGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(event);
        const QModelIndex idx = RxDBGrid1->indexAt(m->position().toPoint());
        if (idx.isValid())
            ClickRow(idx.row() + 1, m->modifiers());
    }
    if (watched == RxDBGrid1 && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(event);
        ON_KEY_DOWN = event->type() == QEvent::KeyPress;
        ON_CTRL = k->modifiers() & Qt::ControlModifier;
        ON_SHIFT = k->modifiers() & Qt::ShiftModifier;
        if (event->type() == QEvent::KeyPress) {
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::ControlModifier && k->key() == Qt::Key_Delete)
                return true;
            if (mods == Qt::NoModifier) {
                ds::ClientDataSet *d = DataSet();
                switch (k->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    if (A_LOAD->isEnabled())
                        A_LOADExecute();
                    return true;
                case Qt::Key_Escape:
                    A_DATASET_REFRESHExecute();
                    return true;
                case Qt::Key_Up:
                    if (CB_WORD && (!d || !d->Active() || d->IsEmpty() || d->RecNo() <= 1)) {
                        CB_WORD->setFocus();
                        return true;
                    }
                    break;
                default:
                    break;
                }
            }
        }
    }
    if (CB_WORD && watched == CB_WORD) {
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            leaveWordBox();
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            const bool dropped = CB_WORD->view()->isVisible();
            if (!dropped && k->modifiers() == Qt::NoModifier) {
                if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                    RxDBGrid1->setFocus();
                    return true;
                }
                if (k->key() == Qt::Key_Up)
                    return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace masters
