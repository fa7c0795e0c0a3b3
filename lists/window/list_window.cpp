#include "lists/window/list_window.h"

#include "app/common/main_helpers.h"
#include "app/export/list_export.h"
#include "app/grid/fitting_line_edit.h"
#include "app/grid/grid_selection.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/lookup_colours.h"
#include "data/routines/reservation.h"
#include "masters/phrase_history.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace lists {

TListWindow *F_mitsumori = nullptr;

namespace {

// The dataset layer's refusal of a figure beyond the range of amounts.
const QString kRangeText = QStringLiteral("金額が扱える範囲を超えています。");

}  // namespace

namespace {

constexpr int kDelayMs = 250;
constexpr int kWordCap = 20;
constexpr int kTreeWidth = 154;
const QString kAscending = QStringLiteral("昇順");
const QString kDescending = QStringLiteral("降順");
const QString kWithTax = QStringLiteral("【税込】");
const QString kWithoutTax = QStringLiteral("【税抜】");
const QString kKomi = QStringLiteral("_KOMI");

QHash<QString, ListWindowParts> &registeredParts()
{
    static QHash<QString, ListWindowParts> parts;
    return parts;
}

bool isNumeric(const ds::Field &f)
{
    switch (f.DataType()) {
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
    case ds::FieldType::Integer:
    case ds::FieldType::SmallInt:
    case ds::FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

QColor settingColour(int tcolor) { return settings::ToQColor(tcolor); }

}  // namespace

void TListWindow::RegisterParts(const QString &formName, ListWindowParts parts)
{
    registeredParts().insert(formName, std::move(parts));
}

ListWindowParts TListWindow::Parts(const QString &formName) { return registeredParts().value(formName); }

TListWindow::TListWindow(const ListDescriptor &descriptor, QWidget *owner)
    : QWidget(owner), d_(descriptor), parts_(Parts(descriptor.formName))
{
    setObjectName(d_.regName);
    setWindowTitle(d_.caption);
    if (ds::ClientDataSet *d = DataSet()) {
        for (ds::Field *f : d->Fields())
            f->Tag = 0;
        for (const auto &[field, label] : d_.labels)
            if (ds::Field *f = d->FindField(field)) {
                f->DisplayLabel = label;
                f->Tag = d_.exportedFields.contains(field) ? 1 : 0;
            }
        auto format = [d](const QString &field, const QString &aggregate, const QString &fmt) {
            if (ds::Field *f = d->FindField(field))
                f->DisplayFormat = fmt;
            try {
                d->SetAggregateDisplayFormat(aggregate, fmt);
            } catch (const std::exception &) {
                // a field without a sum
            }
        };
        const QString amount = QStringLiteral(",0");
        for (const QString &f : d_.amountFields)
            format(f, d_.SumOf(f), amount);
        QString rate = settings::Current().RIEKI_RITSU_FORMAT;
        if (rate.isEmpty())
            rate = amount;
        for (const QString &f : d_.rateColumns)
            format(f, d_.SumOf(f), rate);
    }
    buildWindow();
    buildActions();
    if (d_.hasConditions && parts_.conditions)
        conditions_ = parts_.conditions(*this);
    A_SQL->setEnabled(conditions_ != nullptr);
    if (d_.hasFolderTree && parts_.folderPane)
        SetFolderPane(parts_.folderPane(*this));
    readSettings();
    A_KIN_CHANGEExecute();
    A_GRID_COLOR_CHANGEExecute();
    A_RIGHT_END_COL_SETExecute();
    if (parts_.commands)
        parts_.commands(*this);
    RecordCountCheck();
    Record_Count();
    if (folder_)
        folder_->Build();
    if (F_main && F_main->MdiArea)
        connect(F_main->MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
            mergeMenu(w && w->widget() == this);
            // A closed window is not queried again by its activation.
            const bool mine = w && w->widget() == this && isVisible();
            if (mine && parts_.activated && parts_.activated(*this))
                return;
            ds::ClientDataSet *d = DataSet();
            if (mine && d && d->Active() &&
                settings::Current().AutoRefresh == QStringLiteral("True"))
                A_DATASET_REFRESHExecute();
        });
}

TListWindow::~TListWindow()
{
    mergeMenu(false);
    writeSettings();
    // The tree goes first, unwatched: while it is torn down its widget still
    // sends events, and this window's filter must not ask a half-destroyed
    // pane for its widget.
    if (folder_ && folder_->Widget())
        folder_->Widget()->removeEventFilter(this);
    folder_.reset();
    if (ds::ClientDataSet *d = DataSet()) {
        d->Close();
        d->AggregatesActive = false;
    }
    if (F_mitsumori == this)
        F_mitsumori = nullptr;
    if (d_.instance && *d_.instance == this)
        *d_.instance = nullptr;
}

ds::ClientDataSet *TListWindow::DataSet() const { return d_.dataSet ? d_.dataSet() : nullptr; }

void TListWindow::SetConditions(std::unique_ptr<IListConditions> conditions)
{
    conditions_ = std::move(conditions);
    A_SQL->setEnabled(conditions_ != nullptr);
}

void TListWindow::SetFolderPane(std::unique_ptr<IFolderPane> pane)
{
    if (paneShow_)
        disconnect(paneShow_, nullptr, this, nullptr);
    paneShow_ = nullptr;
    if (folder_ && folder_->Widget()) {
        folder_->Widget()->hide();
        folder_->Widget()->removeEventFilter(this);
    }
    folder_ = std::move(pane);
    if (!folder_)
        return;
    // The tree reports its focused folder 250 ms late, its first focusing
    // at the window's creation too: only a report while this list is the
    // active window queries. Another window's or a dialog's turn (the
    // conditions dialog half filled in) is left alone.
    folder_->Changed = [this] {
        if (IsActiveList())
            A_EXECSQLExecute();
    };
    folder_->DraggedIds = [this] { return selection_; };
    if (QWidget *w = folder_->Widget()) {
        SP_VST->insertWidget(0, w);
        w->installEventFilter(this);
        // A tree with a "表示" of its own shares it with the list's
        // A_FOLDER: one state, whichever of the two the user toggles.
        paneShow_ = w->findChild<QAction *>(QStringLiteral("A_FOLDER"), Qt::FindDirectChildrenOnly);
        if (paneShow_) {
            paneShow_->setChecked(folderShown_);
            connect(paneShow_, &QAction::toggled, this, &TListWindow::setFolderShown);
        }
        w->setVisible(folderShown_);
        SP_VST->setSizes({kTreeWidth, std::max(100, width() - kTreeWidth)});
    }
}

void TListWindow::setFolderShown(bool on)
{
    folderShown_ = on;
    if (A_FOLDER->isChecked() != on)
        A_FOLDER->setChecked(on);
    if (paneShow_ && paneShow_->isChecked() != on)
        paneShow_->setChecked(on);
    if (folder_ && folder_->Widget())
        folder_->Widget()->setVisible(on);
}

// ---------------------------------------------------------------- window

void TListWindow::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    JvPanel1 = new QLabel(d_.title, this);
    JvPanel1->setObjectName(QStringLiteral("JvPanel1"));
    MainHelpers::PaintCaptionPanel(JvPanel1);
    outer->addWidget(JvPanel1);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    outer->addWidget(ToolBar);

    SP_VST = new QSplitter(Qt::Horizontal, this);
    SP_VST->setObjectName(QStringLiteral("SP_VST"));
    SP_VST->setChildrenCollapsible(false);
    auto *right = new QWidget(SP_VST);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    auto *strip = new QHBoxLayout;
    L_JOKEN = new QLabel(right);
    L_JOKEN->setObjectName(QStringLiteral("L_JOKEN"));
    strip->addWidget(L_JOKEN, 1);
    CB_WORD = new QComboBox(right);
    CB_WORD->setObjectName(QStringLiteral("CB_WORD"));
    CB_WORD->setEditable(true);
    CB_WORD->setInsertPolicy(QComboBox::NoInsert);
    CB_WORD->setMaxVisibleItems(kWordCap);
    CB_WORD->setFixedWidth(190);
    CB_WORD->setToolTip(d_.wordHint);
    CB_WORD->setAttribute(Qt::WA_InputMethodEnabled, true);
    if (settings::Current().CB_AUTO_COMP_FLG != QStringLiteral("True"))
        CB_WORD->setCompleter(nullptr);
    CB_WORD->installEventFilter(this);
    strip->addWidget(CB_WORD);
    rightLayout->addLayout(strip);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(right);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setToolTip(d_.gridHint);
    RxDBGrid1->SetTitleHeight(30);
    RxDBGrid1->setDefaultRowHeight(20);
    RxDBGrid1->setDataSet(DataSet());
    RxDBGrid1->setColumns(d_.columns);
    RxDBGrid1->LoadLayout(d_.regName);  // a missing or damaged file leaves the designed columns
    RxDBGrid1->TitlesFromFields();
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    RxDBGrid1->installEventFilter(this);
    RxDBGrid1->viewport()->installEventFilter(this);
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, &TListWindow::TitleClick);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (A_LOAD && A_LOAD->isEnabled())
            A_LOAD->trigger();
    });
    PM_EDIT = new QMenu(this);
    PM_EDIT->setObjectName(QStringLiteral("PM_EDIT"));
    MainMenu = new QMenu(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    RxDBGrid1->setPopupMenu(PM_EDIT);
    rightLayout->addWidget(RxDBGrid1, 1);

    P_TOTAL = new QWidget(right);
    P_TOTAL->setObjectName(QStringLiteral("P_TOTAL"));
    P_TOTAL->setFixedHeight(60);
    auto *totals = new QHBoxLayout(P_TOTAL);
    if (d_.totalsUnderField.isEmpty())
        totals->addStretch(1);
    for (const TotalItem &t : d_.totals) {
        auto *box = new QVBoxLayout;
        auto *caption = new QLabel(t.caption, P_TOTAL);
        // A total too wide for its box shows as "#", whole on hover.
        auto *edit = new grid::FittingLineEdit(P_TOTAL);
        edit->setObjectName(t.aggregate);
        edit->setAlignment(Qt::AlignRight);
        edit->setFixedWidth(t.width > 0 ? t.width : t.narrow ? 60 : 100);
        box->addWidget(caption);
        box->addWidget(edit);
        totals->addLayout(box);
        TotalEdits << edit;
    }
    if (!d_.totalsUnderField.isEmpty()) {
        totals->addStretch(1);
        QHeaderView *header = RxDBGrid1->horizontalHeader();
        connect(header, &QHeaderView::sectionResized, this, [this] { A_TOTAL_POSITIONExecute(); });
        connect(header, &QHeaderView::sectionMoved, this, [this] { A_TOTAL_POSITIONExecute(); });
        // The panel's own width decides too: it has none while hidden, and
        // gets it when shown again.
        P_TOTAL->installEventFilter(this);
    }
    rightLayout->addWidget(P_TOTAL);
    SP_VST->addWidget(right);
    SP_VST->setStretchFactor(SP_VST->indexOf(right), 1);
    outer->addWidget(SP_VST, 1);

    auto *status = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        SB_SHITA[i] = new QLabel(this);
        SB_SHITA[i]->setObjectName(QStringLiteral("SB_SHITA%1").arg(i));
        status->addWidget(SB_SHITA[i], i == 2 ? 1 : 0);
    }
    SB_SHITA[2]->setText(QStringLiteral("行ダブルクリックで編集"));
    outer->addLayout(status);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kDelayMs);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        A_EXECSQLExecute();
    });
    connect(CB_WORD, &QComboBox::editTextChanged, Timer1, qOverload<>(&QTimer::start));

    // The first query, kDelayMs after the first showing, and the next step
    // of reading a query's rest: kept as the window's own timers so that the
    // close stops them.
    firstQueryTimer_ = new QTimer(this);
    firstQueryTimer_->setInterval(kDelayMs);
    firstQueryTimer_->setSingleShot(true);
    connect(firstQueryTimer_, &QTimer::timeout, this, [this] { firstQuery(); });
    stepTimer_ = new QTimer(this);
    stepTimer_->setInterval(1);
    stepTimer_->setTimerType(Qt::PreciseTimer);
    stepTimer_->setSingleShot(true);
    connect(stepTimer_, &QTimer::timeout, this, [this] {
        if (const auto step = std::exchange(nextStep_, {}))
            step();
    });

    if (ds::ClientDataSet *d = DataSet()) {
        connect(d, &ds::ClientDataSet::currentChanged, this, [this] {
            // Moving with the keys (no Ctrl or Shift) selects the new row alone.
            if (!REPAINT_FLG || !ON_KEY_DOWN || ON_CTRL || ON_SHIFT)
                return;
            selectCurrentAlone();
            RxDBGrid1->viewport()->update();
        });
        connect(d, &ds::ClientDataSet::dataSetChanged, this, [this] {
            if (REPAINT_FLG)
                updateTotals();
        });
    }
}

void TListWindow::buildActions()
{
    auto make = [this](const char *name, const QString &caption, const QKeySequence &key = {},
                       const QString &hint = {}) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!hint.isEmpty()) {
            a->setToolTip(hint);
            a->setStatusTip(hint);
        }
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(a);
        return a;
    };
    A_SQL = make("A_SQL", QStringLiteral("抽出"), Qt::Key_F5);
    connect(A_SQL, &QAction::triggered, this, &TListWindow::A_SQLExecute);
    A_DATASET_REFRESH = make("A_DATASET_REFRESH", QString());
    connect(A_DATASET_REFRESH, &QAction::triggered, this, &TListWindow::A_DATASET_REFRESHExecute);
    A_ALL_SELECT = make("A_ALL_SELECT", QStringLiteral("すべて選択"), QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(A_ALL_SELECT, &QAction::triggered, this, &TListWindow::A_ALL_SELECTExecute);
    A_SORT_ASC = make("A_SORT_ASC", kAscending);
    connect(A_SORT_ASC, &QAction::triggered, this, [this] { A_SORTExecute(true); });
    A_SORT_DESC = make("A_SORT_DESC", kDescending);
    connect(A_SORT_DESC, &QAction::triggered, this, [this] { A_SORTExecute(false); });
    A_P_TOTAL = make("A_P_TOTAL", QStringLiteral("合計の表示"));
    A_P_TOTAL->setCheckable(true);
    A_P_TOTAL->setVisible(!d_.totals.isEmpty());
    connect(A_P_TOTAL, &QAction::triggered, this, &TListWindow::A_P_TOTALExecute);
    A_FOLDER = make("A_FOLDER", QStringLiteral("フォルダの表示"), {},
                    QStringLiteral("フォルダの表示・非表示を切り替えます。"));
    A_FOLDER->setCheckable(true);
    A_FOLDER->setChecked(true);
    A_FOLDER->setVisible(d_.hasFolderTree);
    connect(A_FOLDER, &QAction::triggered, this, &TListWindow::setFolderShown);
    A_COLUMN = make("A_COLUMN", QStringLiteral("表示する列(&V)"), {}, QStringLiteral("列の表示を切り替えます"));
    connect(A_COLUMN, &QAction::triggered, this, &TListWindow::A_COLUMNExecute);
    A_CSV_OUT = make("A_CSV_OUT", QStringLiteral("エクスポート"));
    connect(A_CSV_OUT, &QAction::triggered, this, &TListWindow::A_CSV_OUTExecute);
    A_EXCEL = make("A_EXCEL", QStringLiteral("Excel出力"), Qt::Key_F9,
                   QStringLiteral("表示している一覧をExcelに書き出します。"));
    connect(A_EXCEL, &QAction::triggered, this, [this] { A_EXCELExecute(); });
    A_CB_WORD_SETFOCUS = make("A_CB_WORD_SETFOCUS", QString(), QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(A_CB_WORD_SETFOCUS, &QAction::triggered, this, [this] { CB_WORD->setFocus(); });
    A_CLOSE = make("A_CLOSE", QStringLiteral("閉じる"), Qt::Key_F12, QStringLiteral("この画面を閉じます。"));
    connect(A_CLOSE, &QAction::triggered, this, [this] {
        if (QWidget *w = parentWidget(); w && w->inherits("QMdiSubWindow"))
            w->close();
        else
            close();
    });

    // The slots of the document commands: named, without captions or handlers
    // until the commands are added.
    QStringList names{QStringLiteral("A_INSERT"), QStringLiteral("A_LOAD")};
    for (const QString &n : d_.rowActions)
        if (!names.contains(n))
            names << n;
    for (const QString &n : names) {
        auto *a = new QAction(this);
        a->setObjectName(n);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        commandSlots_.insert(n, a);
    }
    A_INSERT = commandSlots_.value(QStringLiteral("A_INSERT"));
    A_LOAD = commandSlots_.value(QStringLiteral("A_LOAD"));

    ToolBar->addAction(A_SQL);
    ToolBar->addSeparator();
    ToolBar->addAction(A_CSV_OUT);
    ToolBar->addAction(A_EXCEL);
    ToolBar->addSeparator();
    ToolBar->addAction(A_CLOSE);

    auto *sort = PM_EDIT->addMenu(QStringLiteral("登録順に並び替え"));
    sort->addAction(A_SORT_ASC);
    sort->addAction(A_SORT_DESC);
    PM_EDIT->addAction(A_ALL_SELECT);
    PM_EDIT->addSeparator();
    PM_EDIT->addAction(A_P_TOTAL);
    PM_EDIT->addAction(A_FOLDER);
    PM_EDIT->addAction(A_COLUMN);
    PM_EDIT->addSeparator();
    PM_EDIT->addAction(A_CSV_OUT);
    PM_EDIT->addAction(A_EXCEL);
}

QAction *TListWindow::CommandAction(const QString &name) const { return commandSlots_.value(name); }

void TListWindow::SetCommandCondition(const QString &name, std::function<bool()> available)
{
    commandConditions_.insert(name, std::move(available));
    RecordCountCheck();
}

void TListWindow::mergeMenu(bool on)
{
    if (!F_main)
        return;
    QMenuBar *bar = F_main->menuBar();
    if (on && !mergedMenu_ && !MainMenu->isEmpty()) {
        QAction *before = nullptr;
        for (QAction *a : bar->actions())
            if (a->text() == QStringLiteral("ウインドウ(&W)"))
                before = a;
        mergedMenu_ = MainMenu->menuAction();
        bar->insertAction(before, mergedMenu_);
    } else if (!on && mergedMenu_) {
        bar->removeAction(mergedMenu_);
        mergedMenu_ = nullptr;
    }
}

// ---------------------------------------------------------------- settings

void TListWindow::readSettings()
{
    const TMainSettings &s = settings::Current();
    os::Registry reg;
    const bool open = reg.OpenKey(u'\\' + d_.regName, true);
    auto str = [&](const char *name, const QString &def) {
        return open ? reg.ReadStr(QLatin1String(name), def) : def;
    };
    SORT_DIRECTION = str("SORT_DIRECTION", kAscending);
    ORDER_COLUMN = str("ORDER_COLUMN", d_.defaultOrderColumn);
    if (s.SortOrder == QStringLiteral("登録順"))
        ORDER_COLUMN = d_.orderForm == OrderColumnForm::Number ? QStringLiteral("1") : d_.select.value(0).field;
    ORDER_COLUMN = ResolveOrderColumn(d_, ORDER_COLUMN);

    const bool totals = str("P_TOTAL", QString()) == QStringLiteral("True") && !d_.totals.isEmpty();
    A_P_TOTAL->setChecked(totals);
    P_TOTAL->setVisible(totals);
    if (ds::ClientDataSet *d = DataSet())
        d->AggregatesActive = totals;

    setFolderShown(d_.hasFolderTree && str("FOLDER", QString()) != QStringLiteral("False"));
    if (folder_ && folder_->Widget()) {
        if (folderShown_) {
            const int w = open ? reg.ReadInt(QStringLiteral("VST_WIDTH"), kTreeWidth) : kTreeWidth;
            SP_VST->setSizes({w > 0 ? w : kTreeWidth, std::max(100, width() - w)});
        }
    }

    QStringList words;
    if (open)
        for (int i = 1; i <= kWordCap; ++i) {
            const QString w = reg.ReadStr(QStringLiteral("WORD") + QString::number(i), QString());
            if (!w.isEmpty())
                words << w;
        }
    const QSignalBlocker block(CB_WORD);
    CB_WORD->addItems(words);
    CB_WORD->setEditText(QString());
}

void TListWindow::writeSettings()
{
    if (settingsWritten_)
        return;
    settingsWritten_ = true;
    os::Registry reg;
    if (!reg.OpenKey(u'\\' + d_.regName, true))
        return;
    if (d_.hasFolderTree) {
        reg.WriteString(QStringLiteral("FOLDER"), folderShown_ ? QStringLiteral("True") : QStringLiteral("False"));
        if (folderShown_ && folder_ && folder_->Widget())
            reg.WriteInteger(QStringLiteral("VST_WIDTH"), folder_->Widget()->width());
        if (!d_.folderIdValue.isEmpty())
            reg.WriteString(d_.folderIdValue, folder_ ? folder_->FocusedFolderId() : QString());
    }
    reg.WriteString(QStringLiteral("SORT_DIRECTION"), SORT_DIRECTION);
    reg.WriteString(QStringLiteral("ORDER_COLUMN"), ORDER_COLUMN);
    if (!d_.totals.isEmpty())
        reg.WriteString(QStringLiteral("P_TOTAL"),
                        A_P_TOTAL->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

// ---------------------------------------------------------------- showing and closing

void TListWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ds::ClientDataSet *d = DataSet();
    const bool pending = OPEN_FLG;
    OPEN_FLG = d && !d->Active() && !(parts_.skipFirstQuery && parts_.skipFirstQuery());
    if (OPEN_FLG && !pending)
        firstQueryTimer_->start();
}

void TListWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    A_TOTAL_POSITIONExecute();
}

void TListWindow::A_TOTAL_POSITIONExecute()
{
    if (d_.totalsUnderField.isEmpty() || TotalEdits.isEmpty())
        return;
    // The columns left of the amount column, in their shown order; a hidden
    // one adds nothing. The grid's horizontal scroll is not followed.
    int x = 1;
    bool found = false;
    for (const grid::GridColumn &c : RxDBGrid1->columns()) {
        if (c.fieldName.compare(d_.totalsUnderField, Qt::CaseInsensitive) == 0) {
            found = true;
            break;
        }
        if (c.visible)
            x += c.width + 1;
    }
    if (!found)
        return;
    if (RxDBGrid1->verticalHeader()->isVisible())
        x += RxDBGrid1->verticalHeader()->width();
    const int editWidth = TotalEdits.front()->width();
    const int limit = P_TOTAL->width() - 17;
    if (x + editWidth >= limit)
        x = std::max(0, limit - editWidth);
    QMargins m = P_TOTAL->layout()->contentsMargins();
    m.setLeft(x);
    P_TOTAL->layout()->setContentsMargins(m);
}

void TListWindow::firstQuery()
{
    ds::ClientDataSet *d = DataSet();
    if (OPEN_FLG && d && !d->Active()) {
        if (conditions_ && conditions_->ShowAtStart())
            A_SQLExecute();
        else
            A_EXECSQLExecute();
        RxDBGrid1->setFocus();
    }
    OPEN_FLG = false;
}

void TListWindow::closeEvent(QCloseEvent *event)
{
    if (CB_WORD->hasFocus())
        leaveWordBox();
    RxDBGrid1->SaveLayout(d_.regName);  // only when GridSave is "True"; failures ignored
    writeSettings();
    // Nothing pending may open the list again once it is closed: the first
    // query, the search word's query, the next reading step.
    OPEN_FLG = false;
    firstQueryTimer_->stop();
    Timer1->stop();
    stopReading();
    if (ds::ClientDataSet *d = DataSet())
        d->Close();
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- queries

bool TListWindow::connectionCheck() const { return DM_db_m && DM_db_m->DB_CONNECT_CHK(); }

QString TListWindow::WordText() const { return CB_WORD->currentText().trimmed(); }

StatementInput TListWindow::statementInput() const
{
    StatementInput in;
    if (conditions_)
        in.conditions = conditions_->Clauses();
    // The focused folder narrows the list whether the tree is shown or not.
    if (folder_)
        in.folder = folder_->FolderClause();
    in.word = WordText();
    in.orderColumn = ORDER_COLUMN;
    in.descending = SORT_DIRECTION != kAscending;
    in.searchLines = settings::Current().SEARCH_WORD_UCHIWAKE_FLG == QStringLiteral("True");
    return in;
}

ListStatement TListWindow::CurrentStatement() const { return BuildKeyedListStatement(d_, statementInput()); }

ListStatement TListWindow::PlainStatement() const { return BuildListStatement(d_, statementInput()); }

QString TListWindow::rememberedId() const
{
    if (!returnTo_.isEmpty())
        return returnTo_;
    if (parts_.committedId)
        if (std::optional<QString> id = parts_.committedId())
            return *id;
    return CurrentId();
}

QString TListWindow::CurrentId() const
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return {};
    return d->FieldByName(d_.keyField).AsString();
}

void TListWindow::A_SQLExecute()
{
    if (!conditions_)
        return;
    if (conditions_->ShowModal(this))
        A_EXECSQLExecute();
}

void TListWindow::A_EXECSQLExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !connectionCheck())
        return;
    // New documents of workstations that are gone are not listed as edited.
    reserved_rows::RemoveAbandoned(DM_db_m->SQLC_DB);
    Timer1->stop();
    L_JOKEN->clear();
    const QString returnTo = rememberedId();
    const StatementInput input = statementInput();
    const ListStatement st = BuildKeyedListStatement(d_, input);
    ++readGeneration_;
    positionPending_ = false;
    listCount_ = -1;
    REPAINT_FLG = false;
    // The window is disabled while the statement runs; the control that
    // had the focus has it again after.
    MainHelpers::BusyWindowScope busy(this);
    bool opened = false;
    {
        ds::ControlsOff frozen(*d);
        if (!st.error.isEmpty()) {
            d->Close();
        } else {
            try {
                d->Close();
                d->CommandText = st.sql;
                d->Params() = st.params;
                d->PacketRecords = FirstPacketRows;
                d->KeepCursor = true;
                d->Open(DM_db_m->SQLC_DB);
                countStatement_ = BuildCountStatement(d_, input);
                opened = true;
            } catch (const std::exception &e) {
                d->Close();
                busy.release();
                REPAINT_FLG = true;
                MessageBox::error(QString::fromUtf8(e.what()), this);
            }
        }
    }
    busy.release();
    if (!st.error.isEmpty()) {
        REPAINT_FLG = true;
        selectCurrentAlone();
        Record_Count();
        RecordCountCheck();
        updateTotals();
        MessageBox::error(st.error, this);
        return;
    }
    if (!opened) {
        selectCurrentAlone();
        Record_Count();
        RecordCountCheck();
        return;
    }
    {
        ds::ControlsOff frozen(*d);
        if (SORT_CHANGE_FLG) {
            d->First();
        } else if (d->AllFetched()) {
            if (!locateId(returnTo)) {
                if (SORT_DIRECTION == kAscending)
                    d->Last();
                else
                    d->First();
            }
        } else if (!locateHeld(returnTo)) {
            // Decided when every row is in: the remembered row further on,
            // or the last row of an ascending list.
            d->First();
            positionPending_ = !returnTo.isEmpty() || SORT_DIRECTION == kAscending;
            pendingReturnTo_ = returnTo;
        }
    }
    markTitles();
    afterRows(QString());
    if (conditions_)
        L_JOKEN->setText(conditions_->Summary());
    A_EXCEL->setEnabled(true);
    REPAINT_FLG = true;
    updateTotals();
    heldId_ = CurrentId();
    scheduleReading();
    emit Queried();
}

// The first screen is painted before the count: the count comes next from
// the event loop, then the rest of the rows in steps. Each step runs from a
// timer, which fires once the pending paints and input have been handled
// (a zero-time call would run before them), so the screen shows each step's
// result before the next begins.
void TListWindow::scheduleReading()
{
    if (!Reading())
        return;
    const int generation = readGeneration_;
    scheduleStep([this, generation] { countStep(generation); });
}

void TListWindow::scheduleStep(std::function<void()> step)
{
    nextStep_ = std::move(step);
    stepTimer_->start();
}

void TListWindow::stopReading()
{
    ++readGeneration_;
    stepTimer_->stop();
    nextStep_ = {};
}

bool TListWindow::IsActiveList() const
{
    if (!isActiveWindow())
        return false;
    const auto *sub = qobject_cast<const QMdiSubWindow *>(parentWidget());
    return !sub || !sub->mdiArea() || sub->mdiArea()->activeSubWindow() == sub;
}

bool TListWindow::WorkPending() const
{
    return firstQueryTimer_->isActive() || Timer1->isActive() || stepTimer_->isActive();
}

void TListWindow::countStep(int generation)
{
    if (generation != readGeneration_ || !Reading())
        return;
    listCount_ = countRows(countStatement_);
    Record_Count();
    scheduleStep([this, generation] { readStep(generation); });
}

bool TListWindow::CountKnown() const
{
    return !Reading() || listCount_ >= 0;
}

int TListWindow::countRows(const ListStatement &count) const
{
    if (!count.error.isEmpty())
        return -1;
    try {
        fb::Statement q(DM_db_m->SQLC_DB, count.sql);
        for (auto it = count.params.cbegin(); it != count.params.cend(); ++it) {
            if (!q.hasParam(it.key()))
                continue;
            if (it.value().isNull())
                q.setNull(it.key());
            else
                q.set(it.key(), it.value());
        }
        q.open();
        return q.fetch() ? q.asInt(0) : -1;
    } catch (const std::exception &) {
        return -1;
    }
}

bool TListWindow::locateHeld(const QString &id)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || id.isEmpty())
        return false;
    const int idIndex = d->FieldByName(d_.keyField).Index();
    for (int r = 0; r < d->VisibleRowCount(); ++r)
        if (d->VisibleValue(r, idIndex).toString() == id) {
            d->SetRecNo(r + 1);
            return true;
        }
    return false;
}

bool TListWindow::Reading() const
{
    ds::ClientDataSet *d = DataSet();
    return d && d->Active() && !d->AllFetched();
}

void TListWindow::readStep(int generation)
{
    ds::ClientDataSet *d = DataSet();
    if (generation != readGeneration_ || !d || !d->Active())
        return;
    if (!d->AllFetched()) {
        try {
            d->FetchRows(ReadStepRows);
        } catch (const std::exception &e) {
            ++readGeneration_;
            MessageBox::error(QString::fromUtf8(e.what()), this);
            return;
        }
    }
    if (!d->AllFetched()) {
        scheduleStep([this, generation] { readStep(generation); });
        return;
    }
    finishReading();
}

void TListWindow::ReadAll()
{
    ds::ClientDataSet *d = DataSet();
    if (!Reading())
        return;
    WaitCursor wait;
    d->FetchAll();
    finishReading();
}

// Every row is in: the cursor goes where the query would have put it, unless
// the user has moved it meanwhile; the count and the totals become final.
void TListWindow::finishReading()
{
    ++readGeneration_;
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    if (positionPending_ && CurrentId() == heldId_ && selection_ == QStringList{heldId_}) {
        ds::ControlsOff frozen(*d);
        if (!locateId(pendingReturnTo_)) {
            if (SORT_DIRECTION == kAscending)
                d->Last();
            else
                d->First();
        }
        selectCurrentAlone();
    }
    positionPending_ = false;
    listCount_ = -1;
    Record_Count();
    RecordCountCheck();
    updateTotals();
    RxDBGrid1->viewport()->update();
}

int TListWindow::ListCount() const
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return 0;
    return listCount_ >= 0 && !d->AllFetched() ? listCount_ : d->RecordCount();
}

void TListWindow::afterRows(const QString &)
{
    lockOn_ = lockFeatureOn();
    selectCurrentAlone();
    Record_Count();
    RecordCountCheck();
    RxDBGrid1->viewport()->update();
}

bool TListWindow::locateId(const QString &id)
{
    ds::ClientDataSet *d = DataSet();
    return d && d->Active() && !id.isEmpty() && d->Locate(d_.keyField, id);
}

void TListWindow::RefreshReturningTo(const QString &id)
{
    returnTo_ = id;
    A_DATASET_REFRESHExecute();
    returnTo_.clear();
}

void TListWindow::A_DATASET_REFRESHExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !connectionCheck())
        return;
    reserved_rows::RemoveAbandoned(DM_db_m->SQLC_DB);
    const QString returnTo = rememberedId();
    ++readGeneration_;
    positionPending_ = false;
    listCount_ = -1;
    REPAINT_FLG = false;
    A_SV_TOPROWExecute();
    try {
        ds::ControlsOff frozen(*d);
        d->Refresh();
        if (d->AllFetched() || locateHeld(returnTo)) {
            if (!locateId(returnTo)) {
                if (SORT_DIRECTION == kAscending)
                    d->Last();
                else
                    d->First();
            }
        } else {
            d->First();
            positionPending_ = !returnTo.isEmpty() || SORT_DIRECTION == kAscending;
            pendingReturnTo_ = returnTo;
        }
    } catch (const std::exception &e) {
        REPAINT_FLG = true;
        MessageBox::error(QString::fromUtf8(e.what()), this);
    }
    afterRows(QString());
    REPAINT_FLG = true;
    updateTotals();
    heldId_ = CurrentId();
    scheduleReading();
}

void TListWindow::Record_Count()
{
    const int n = ListCount();
    RxDBGrid1->setVerticalScrollBarPolicy(n > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Until the count is in, the rows read so far, as a lower bound.
    SB_SHITA[1]->setText((d_.groupedCount ? QLocale(QLocale::English).toString(n) : QString::number(n)) +
                         (CountKnown() ? QStringLiteral(" 件") : QStringLiteral(" 件以上")));
}

void TListWindow::RecordCountCheck()
{
    ds::ClientDataSet *d = DataSet();
    const bool rows = d && d->Active() && !d->IsEmpty();
    // New is there whatever the list holds, unless its window is missing.
    const auto insert = commandConditions_.constFind(QStringLiteral("A_INSERT"));
    A_INSERT->setEnabled(insert == commandConditions_.cend() || !*insert || (*insert)());
    for (const QString &n : d_.rowActions)
        if (QAction *a = CommandAction(n)) {
            const auto cond = commandConditions_.constFind(n);
            a->setEnabled(rows && (cond == commandConditions_.cend() || !*cond || (*cond)()));
        }
    A_ALL_SELECT->setEnabled(rows);
}

// ---------------------------------------------------------------- sorting

void TListWindow::markTitles()
{
    ds::ClientDataSet *d = DataSet();
    const QString order = ResolveOrderColumn(d_, ORDER_COLUMN);
    for (int i = 0; i < RxDBGrid1->columnCount(); ++i) {
        const QString field = RxDBGrid1->column(i).fieldName;
        const ds::Field *f = d ? d->FindField(field) : nullptr;
        QString title = f ? f->DisplayLabel : field;
        if (title.isEmpty())
            title = field;
        // A list that keeps a field name as its sort (registration order, a
        // stored name) marks no title: only a position marks its column.
        const int pos = FieldPosition(d_, field);
        if (pos > 0 && (QString::number(pos) == order ||
                        (d_.orderForm == OrderColumnForm::Number && field == order)))
            title += SORT_DIRECTION == kAscending ? QStringLiteral(";△") : QStringLiteral(";▽");
        RxDBGrid1->setColumnTitle(i, title);
    }
}

void TListWindow::TitleClick(const QString &field)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    const int pos = FieldPosition(d_, d_.sortFieldOf.value(field, field));
    if (pos <= 0)
        return;
    ORDER_COLUMN = QString::number(pos);
    SORT_DIRECTION = SORT_DIRECTION == kAscending ? kDescending : kAscending;
    SORT_CHANGE_FLG = true;
    A_EXECSQLExecute();
    SORT_CHANGE_FLG = false;
}

void TListWindow::A_SORTExecute(bool ascending)
{
    ORDER_COLUMN = d_.orderForm == OrderColumnForm::Number ? QStringLiteral("1") : d_.select.value(0).field;
    SORT_DIRECTION = ascending ? kAscending : kDescending;
    SORT_CHANGE_FLG = true;
    A_EXECSQLExecute();
    SORT_CHANGE_FLG = false;
}

// ---------------------------------------------------------------- selection

void TListWindow::selectOnly(const QString &id)
{
    selection_.clear();
    selected_.clear();
    if (!id.isEmpty())
        addSelected(id);
}

void TListWindow::addSelected(const QString &id)
{
    if (selected_.contains(id))
        return;
    selected_.insert(id);
    selection_ << id;
}

void TListWindow::selectCurrentAlone()
{
    ds::ClientDataSet *d = DataSet();
    selectOnly(CurrentId());
    LAST_REC_NO = d && d->Active() ? d->RecNo() : 0;
}

void TListWindow::SelectCurrentRowAlone()
{
    selectCurrentAlone();
    RxDBGrid1->viewport()->update();
}

void TListWindow::EnsureCurrentSelected()
{
    if (!IsSelected(CurrentId())) {
        selectCurrentAlone();
        RxDBGrid1->viewport()->update();
    }
}

void TListWindow::ClickRow(int recNo, Qt::KeyboardModifiers modifiers)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty() || recNo < 1 || recNo > d->RecordCount())
        return;
    ON_CTRL = modifiers & Qt::ControlModifier;
    ON_SHIFT = modifiers & Qt::ShiftModifier;
    d->SetRecNo(recNo);
    const QString id = CurrentId();
    if (ON_CTRL) {
        if (selected_.remove(id))
            selection_.removeOne(id);
        else
            addSelected(id);
    } else if (ON_SHIFT) {
        ds::ControlsOff frozen(*d);
        A_SV_TOPROWExecute();
        const int idIndex = d->FieldByName(d_.keyField).Index();
        const int from = std::clamp(LAST_REC_NO, 1, d->RecordCount());
        for (int r = std::min(from, recNo); r <= std::max(from, recNo); ++r)
            addSelected(d->VisibleValue(r - 1, idIndex).toString());
        A_LOCATE_TOPROWExecute();
    } else if (!IsSelected(id)) {
        selectOnly(id);
    }
    LAST_REC_NO = recNo;
    RxDBGrid1->viewport()->update();
}

void TListWindow::A_ALL_SELECTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    ReadAll();
    ON_CTRL = true;
    WaitCursor wait;
    {
        ds::ControlsOff frozen(*d);
        A_SV_TOPROWExecute();
        const int idIndex = d->FieldByName(d_.keyField).Index();
        const int n = d->RecordCount();
        selection_.clear();
        selected_.clear();
        selection_.reserve(n);
        selected_.reserve(n);
        for (int r = 0; r < n; ++r)
            addSelected(d->VisibleValue(r, idIndex).toString());
        A_LOCATE_TOPROWExecute();
    }
    ON_CTRL = false;
    RxDBGrid1->viewport()->update();
}

void TListWindow::A_SV_TOPROWExecute()
{
    if (ds::ClientDataSet *d = DataSet(); d && d->Active())
        grid::SaveTopRow(*RxDBGrid1, *d, CurrentRowNo, TopRowRecNo);
}

void TListWindow::A_LOCATE_TOPROWExecute()
{
    if (ds::ClientDataSet *d = DataSet(); d && d->Active() && !d->IsEmpty())
        grid::LocateTopRow(*RxDBGrid1, *d, CurrentRowNo, TopRowRecNo);
}

// ---------------------------------------------------------------- totals and tax mode

bool TListWindow::TaxIncluded() const { return SB_SHITA[3]->text() == kWithTax; }

void TListWindow::A_P_TOTALExecute(bool shown)
{
    A_P_TOTAL->setChecked(shown);
    P_TOTAL->setVisible(shown);
    if (ds::ClientDataSet *d = DataSet())
        d->AggregatesActive = shown;
    updateTotals();
}

void TListWindow::A_KIN_CHANGEExecute()
{
    bool komi = !d_.taxSwitch;
    if (d_.taxSwitch)
        for (const grid::GridColumn &c : RxDBGrid1->columns())
            if (c.visible && d_.taxIncludedColumns.contains(c.fieldName))
                komi = true;
    SB_SHITA[3]->setText(komi ? kWithTax : kWithoutTax);
    updateTotals();
}

void TListWindow::updateTotals()
{
    ds::ClientDataSet *d = DataSet();
    // Totals of every row: none while rows are still being read.
    const bool on = d && d->Active() && d->AggregatesActive && d->AllFetched();
    const QString suffix = d_.taxSwitch && TaxIncluded() ? kKomi : QString();
    for (int i = 0; i < TotalEdits.size(); ++i) {
        QString text, tip;
        if (on) {
            try {
                text = d->AggregateText(d_.totals.at(i).aggregate + suffix);
            } catch (const ds::DataSetError &e) {
                // A total beyond the range of amounts shows no figure, as a
                // number too wide for its cell; a list without that total
                // shows nothing.
                if (e.text() == kRangeText) {
                    text = QString(8, QLatin1Char('#'));
                    tip = e.text();
                }
            }
        }
        TotalEdits.at(i)->setText(text);
        TotalEdits.at(i)->setToolTip(tip);
    }
    A_EDIT_FONT_COLOR_CHANGEExecute();
}

void TListWindow::A_EDIT_FONT_COLOR_CHANGEExecute()
{
    ds::ClientDataSet *d = DataSet();
    const TMainSettings &s = settings::Current();
    const QString suffix = d_.taxSwitch && TaxIncluded() ? kKomi : QString();
    for (int i = 0; i < TotalEdits.size(); ++i) {
        if (!d_.rateTotals.contains(d_.totals.at(i).aggregate))
            continue;
        QVariant v;
        if (d && d->Active() && d->AggregatesActive) {
            try {
                v = d->AggregateValue(d_.totals.at(i).aggregate + suffix);
            } catch (const std::exception &) {
            }
        }
        QPalette p = TotalEdits.at(i)->palette();
        p.setColor(QPalette::Text, v.isNull() ? palette().color(QPalette::Text)
                                   : v.toDouble() >= s.MOKUHYO_RIEKI_RITSU ? settingColour(s.RiekiUpColor)
                                                                           : settingColour(s.RiekiDownColor));
        TotalEdits.at(i)->setPalette(p);
    }
}

void TListWindow::A_GRID_COLOR_CHANGEExecute()
{
    const TMainSettings &s = settings::Current();
    RxDBGrid1->TitleBackColor = settingColour(s.TitleColor);
    RxDBGrid1->TitleBackColorTo = settingColour(s.TitleColor);
    RxDBGrid1->TitleFontColor = settingColour(s.TitleFontColor);
    RxDBGrid1->Invalidate();
}

void TListWindow::A_RIGHT_END_COL_SETExecute()
{
    RIGHT_END_COL = -1;
    for (int i = 0; i < RxDBGrid1->columnCount(); ++i)
        if (RxDBGrid1->column(i).visible)
            RIGHT_END_COL = i;
}

void TListWindow::A_COLUMNExecute()
{
    if (!parts_.columnDialog)
        return;
    if (!parts_.columnDialog(*this, SB_SHITA[3]->text() != kWithoutTax))
        return;
    A_RIGHT_END_COL_SETExecute();
    A_KIN_CHANGEExecute();
    RxDBGrid1->viewport()->update();
}

// ---------------------------------------------------------------- exports

void TListWindow::A_CSV_OUTExecute()
{
    ReadAll();
    ListExport::CSV_EXPORT3(this, d_.caption, DataSet());
}

QString TListWindow::A_EXCELExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return {};
    ReadAll();
    const QString joken =
        L_JOKEN->text() + QStringLiteral("　") + CB_WORD->currentText() + QStringLiteral("　") + SB_SHITA[3]->text();
    return ListExport::EXCEL_EXPORT(this, RxDBGrid1, JvPanel1->text(), joken, d_.keyField);
}

// ---------------------------------------------------------------- painting

bool TListWindow::lockFeatureOn() const
{
    return DM_db_lookup && DM_db_lookup->LockFlagOn("USE_FLG");
}

void TListWindow::drawCell(grid::CellDraw &c)
{
    const TMainSettings &s = settings::Current();
    const int recNo = c.row + 1;
    const QString field = c.gridColumn ? c.gridColumn->fieldName : QString();
    try {
        const QString id = c.value(d_.keyField).toString();
        if (selected_.contains(id))
            c.background = settingColour(s.SelectGridColor);
        else
            c.background = recNo % 2 == 1 ? palette().color(QPalette::Base) : settingColour(s.GridColor);

        const QVariant value = c.value(field);
        if (!d_.placeholderField.isEmpty() && c.value(d_.placeholderField).toString() == d_.placeholderText)
            c.textColor = Qt::red;
        else if (d_.rateColumns.contains(field) && !value.isNull())
            c.textColor = value.toDouble() < s.MOKUHYO_RIEKI_RITSU ? settingColour(s.RiekiDownColor)
                                                                   : settingColour(s.RiekiUpColor);
        else if (c.field && isNumeric(*c.field) && !value.isNull() && value.toDouble() < 0)
            c.textColor = Qt::red;
        else if (!d_.statusField.isEmpty() && field == d_.statusField)
            c.textColor = StatusColour(value.toString());
        else if (d_.redColumns.contains(field))
            c.textColor = Qt::red;
        else
            c.textColor = palette().color(QPalette::Text);

        if (c.painter && field == d_.lockField && !field.isEmpty()) {
            c.text.clear();
            c.DrawDefault();
            if (!value.isNull() && lockOn_) {
                // A small padlock, centred at the top of the cell.
                const QRect r = c.rect.adjusted(1, 1, -1, -1);
                const int x = r.center().x() - 8;
                QPainter &p = *c.painter;
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawArc(QRect(x + 4, r.top() + 1, 8, 9), 0, 180 * 16);
                p.drawLine(x + 4, r.top() + 5, x + 4, r.top() + 8);
                p.drawLine(x + 12, r.top() + 5, x + 12, r.top() + 8);
                p.setBrush(QColor(0xE0, 0xB0, 0x20));
                p.drawRect(QRect(x + 2, r.top() + 8, 12, 8));
                p.restore();
            }
            c.skipDefault = true;
        } else if (c.painter && field == d_.folderNameField && !field.isEmpty()) {
            const QString name = c.text;
            c.text.clear();
            c.DrawDefault();
            if (!c.value(QStringLiteral("M_FOLDER_ID")).isNull() || !value.isNull()) {
                const QRect r = c.rect.adjusted(2, 2, -2, -2);
                const QIcon icon = style()->standardIcon(QStyle::SP_DirIcon);
                icon.paint(c.painter, QRect(r.left() + 2, r.top(), 16, std::min(16, r.height())));
                c.painter->save();
                c.painter->setPen(c.textColor);
                c.painter->drawText(r.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic,
                                    name);
                c.painter->restore();
            }
            c.skipDefault = true;
        } else if (c.painter && field == d_.contractField && !field.isEmpty()) {
            c.text.clear();
            c.DrawDefault();
            if (value.toString() == QStringLiteral("契約")) {
                const int cx = c.rect.center().x();
                const int top = c.rect.top();
                c.painter->save();
                c.painter->setPen(QPen(QColor(Qt::darkBlue), 2));
                const QPoint pts[] = {{cx - 5, top + 9}, {cx - 2, top + 12}, {cx + 5, top + 5}};
                c.painter->drawPolyline(pts, 3);
                c.painter->restore();
            }
            c.skipDefault = true;
        }
    } catch (const std::exception &) {
        // this cell falls back to the default drawing
    }
    if (!c.skipDefault)
        c.DrawDefault();

    ds::ClientDataSet *d = DataSet();
    if (c.painter && d && d->Active() && d->RecNo() == recNo && RxDBGrid1->hasFocus()) {
        c.painter->save();
        c.painter->setPen(settingColour(s.SelectGridBorderColor));
        const QRect r = c.rect.adjusted(0, 0, -1, -1);
        c.painter->drawLine(r.topLeft(), r.topRight());
        c.painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (c.column == 0)
            c.painter->drawLine(r.topLeft(), r.bottomLeft());
        if (c.column == RIGHT_END_COL)
            c.painter->drawLine(r.topRight(), r.bottomRight());
        c.painter->restore();
    }
}

// ---------------------------------------------------------------- keys and mouse

void TListWindow::leaveWordBox()
{
    const QString text = CB_WORD->currentText();
    QStringList items;
    for (int i = 0; i < CB_WORD->count(); ++i)
        items << CB_WORD->itemText(i);
    const QStringList words = masters::WordHistory(items, text, kWordCap);
    {
        const QSignalBlocker block(CB_WORD);
        CB_WORD->clear();
        CB_WORD->addItems(words);
        CB_WORD->setEditText(text);
    }
    os::Registry reg;
    if (!reg.OpenKey(u'\\' + d_.regName, true))
        return;
    for (int i = 0; i < words.size(); ++i)
        reg.WriteString(QStringLiteral("WORD") + QString::number(i + 1), words.at(i));
}

bool TListWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(event);
        ON_KEY_DOWN = type == QEvent::KeyPress;
        ON_CTRL = k->modifiers() & Qt::ControlModifier;
        ON_SHIFT = k->modifiers() & Qt::ShiftModifier;
        if (type == QEvent::KeyPress && (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            k->key() == Qt::Key_Delete)
            return true;
    }
    if (watched == P_TOTAL && type == QEvent::Resize)
        A_TOTAL_POSITIONExecute();
    if (watched == RxDBGrid1->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(event);
            const QModelIndex idx = RxDBGrid1->indexAt(m->position().toPoint());
            pressed_ = false;
            if (idx.isValid()) {
                ClickRow(idx.row() + 1, m->modifiers());
                pressed_ = d_.dragRows && m->button() == Qt::LeftButton && !selection_.isEmpty();
                pressPos_ = m->position().toPoint();
            }
        } else if (type == QEvent::MouseButtonRelease) {
            pressed_ = false;
        } else if (type == QEvent::MouseMove && pressed_) {
            auto *m = static_cast<QMouseEvent *>(event);
            if ((m->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                pressed_ = false;
                auto *drag = new QDrag(RxDBGrid1);
                auto *mime = new QMimeData;
                mime->setData(kDocumentIdsMime, selection_.join(u',').toUtf8());
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                return true;
            }
            return true;  // no rubber-band selection while a drag may start
        }
    }
    if (watched == RxDBGrid1 && type == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        ds::ClientDataSet *d = DataSet();
        // Ctrl+End while rows are still being read goes to the list's last
        // row, not the last one read so far: the rest is read first.
        if ((k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::ControlModifier &&
            k->key() == Qt::Key_End && Reading())
            ReadAll();
        if ((k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (A_LOAD && A_LOAD->isEnabled())
                    A_LOAD->trigger();
                return true;
            case Qt::Key_Escape:
                A_DATASET_REFRESHExecute();
                return true;
            case Qt::Key_Left:
                if (folder_ && folder_->Widget() && folder_->Widget()->isVisible()) {
                    folder_->Widget()->setFocus();
                    return true;
                }
                break;
            case Qt::Key_Up:
                if (!d || !d->Active() || d->IsEmpty() || d->RecNo() <= 1) {
                    CB_WORD->setFocus();
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }
    if (folder_ && watched == folder_->Widget() && type == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Right && k->modifiers() == Qt::NoModifier) {
            // Right on a node without children: on to the list. The tree
            // widget itself expands a node that has children.
            if (auto *view = qobject_cast<QAbstractItemView *>(folder_->Widget())) {
                const QModelIndex cur = view->currentIndex();
                if (!cur.isValid() || !view->model()->hasChildren(cur)) {
                    RxDBGrid1->setFocus();
                    return true;
                }
            }
        }
    }
    if (watched == CB_WORD) {
        if (type == QEvent::FocusIn) {
            QPalette p = CB_WORD->palette();
            p.setColor(QPalette::Base, settingColour(settings::Current().EnterColor));
            CB_WORD->setPalette(p);
        } else if (type == QEvent::FocusOut) {
            CB_WORD->setPalette(QPalette());
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                leaveWordBox();
        } else if (type == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            const bool dropped = CB_WORD->view()->isVisible();
            if (!dropped && !(k->modifiers() & Qt::AltModifier)) {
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

// ---------------------------------------------------------------- registration

void RegisterEstimateListWindow()
{
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_mitsumori"), [](TMainFrame &m) -> QWidget * {
        F_mitsumori = new TListWindow(EstimateListDescriptor(), &m);
        return F_mitsumori;
    });
}

}  // namespace lists
