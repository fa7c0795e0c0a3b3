/*
 * Runs a modal dialog in which the user filters a table of documents and picks one row. The
 * constructor builds the widgets from a DocPickSpec, and each showing refills the status box, runs
 * one query and then waits for input. A filter change goes through RestartTimer and Timer1 to
 * A_DATA_OPENExecute, which has BuildStatement turn the boxes and the focused folder into a
 * statement with bound parameters; the sort methods call it directly. The rows live in a data set
 * the dialog borrows through DataSet(), and SELECT_FLG tells a choice from a cancel. Sort, size
 * and folder are kept in the registry when the dialog is destroyed, the grid layout each time it
 * closes.
 */
#include "lists/picks/doc_pick_list.h"

#include "app/common/calendar_dialog.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/lookup_colours.h"
#include "data/modules/pick_lists.h"
#include "data/routines/subtree_join.h"
#include "platform/dataset/dataset.h"
#include "masters/customers.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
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
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace lists {

namespace {

constexpr int kDelayMs = 250;
// Width of the folder tree until the registry holds a VST_WIDTH for this form.
constexpr int kTreeWidth = 154;
const QString kRootFolder = QStringLiteral("0000000000");

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

ui::ButtonEdit *filterBox(QWidget *parent, const char *name, int maxLength, bool centred, const QString &hint,
                          TImeMode ime)
{
    auto *e = new ui::ButtonEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    if (centred)
        e->setAlignment(Qt::AlignCenter);
    e->setToolTip(hint);
    MainHelpers::SetImeMode(e, ime);
    return e;
}

// A date box's text as a date; invalid when it reads as none.
QDate boxDate(const QString &text)
{
    // GetDateStr first brings the typed text into shape; only its first ten characters are then
    // parsed, so the result must start like 2024/05/01 to count as a date.
    const QString s = MainHelpers::GetDateStr(text.trimmed());
    return QDate::fromString(s.left(10), QStringLiteral("yyyy/MM/dd"));
}

// The lock mark: a small padlock, 16 by 16.
void drawPadlock(QPainter &p, const QPoint &topLeft)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(topLeft.x() + 3, topLeft.y() + 7, 10, 8);
    QPen shackle(QColor(120, 120, 120), 1.6);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so 0
    // and 180 * 16 draw the upper half of the ellipse. The body drawn afterwards covers the lower
    // ends of the shackle.
    p.drawArc(QRectF(topLeft.x() + 5, topLeft.y() + 2, 6, 9), 0, 180 * 16);
    p.setPen(QColor(150, 110, 0));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(body, 1.5, 1.5);
    p.setPen(QColor(90, 60, 0));
    p.drawLine(QPointF(body.center().x(), body.top() + 2.5), QPointF(body.center().x(), body.bottom() - 2));
    p.restore();
}

}  // namespace

// The pane has to exist before buildWindow, which puts its widget into the splitter, and the
// registry is read after it, because the kept tree width is applied to that splitter.
TDocPickList::TDocPickList(DocPickSpec spec, QWidget *owner, const FolderPaneFactory &folders)
    : QDialog(owner), spec_(std::move(spec))
{
    setObjectName(spec_.formName);
    setWindowTitle(spec_.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(862, 200);
    if (folders)
        pane_ = folders(*this);
    buildWindow();

    // The kept sort and sizes.
    resize(spec_.clientSize);
    os::Registry reg;
    if (reg.OpenKey(PickRegistryKey(spec_.formName), true)) {
        SORT_DIRECTION = reg.ReadStr(QStringLiteral("SORT_DIRECTION"), QString());
        ORDER_COLUMN = reg.ReadStr(QStringLiteral("ORDER_COLUMN"), spec_.defaultOrder);
        const os::Registry::Bounds b = reg.ReadBounds();
        // Only the size comes back from the registry, and only when both numbers are there; the
        // position is worked out from the owner below. A kept width of 500 is raised to the
        // minimum of 862.
        if (b.width && b.height)
            resize(std::max(*b.width, minimumWidth()), std::max(*b.height, minimumHeight()));
        if (pane_ && pane_->Widget())
            Splitter1->setSizes({reg.ReadInt(QStringLiteral("VST_WIDTH"), kTreeWidth), width()});
    }
    if (owner)
        move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
    RxDBGrid1->LoadLayout(spec_.formName);
}

// writeSettings reads the window geometry and the pane, so it must run in the destructor body,
// while the child widgets still exist. The data set is not the dialog's own: it is closed, not
// deleted.
TDocPickList::~TDocPickList()
{
    writeSettings();
    if (ds::ClientDataSet *d = DataSet())
        d->Close();
}

// Gives null when the spec has no data set function or the function returns null, so callers test
// the result before using it.
ds::ClientDataSet *TDocPickList::DataSet() const { return spec_.dataSet ? spec_.dataSet() : nullptr; }

void TDocPickList::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FilterPanel = new QWidget(this);
    FilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    auto *filters = new QHBoxLayout(FilterPanel);
    filters->setContentsMargins(6, 4, 6, 4);
    filterRow_ = FilterPanel;
    // The project box and the two date boxes are built only when the spec asks for them. Code that
    // touches them therefore tests the pointer first, as BuildStatement and the connecting loop at
    // the end do.
    if (spec_.projectFilter) {
        E_KOJI_CD = filterBox(FilterPanel, "E_KOJI_CD", 10, true, QStringLiteral("工事Noを入力します。"), imClose);
        filters->addWidget(fieldLabel(QStringLiteral("工事No"), FilterPanel));
        filters->addWidget(E_KOJI_CD);
        E_KOJI_CD->setFixedWidth(90);
        connect(E_KOJI_CD, &ui::ButtonEdit::buttonClicked, this, [this] { openProjectList(); });
    }
    E_CUST_NAME = filterBox(FilterPanel, "E_CUST_NAME", 398, false, QStringLiteral("顧客名を入力します。"), imOpen);
    filters->addWidget(fieldLabel(QStringLiteral("顧客名"), FilterPanel));
    filters->addWidget(E_CUST_NAME, 1);
    connect(E_CUST_NAME, &ui::ButtonEdit::buttonClicked, this, [this] { openCustomerList(); });
    if (!spec_.dateField.isEmpty()) {
        E_S_DATE = filterBox(FilterPanel, "E_S_DATE", 10, true, QStringLiteral("日付を入力します。"), imClose);
        E_E_DATE = filterBox(FilterPanel, "E_E_DATE", 10, true, QStringLiteral("日付を入力します。"), imClose);
        for (ui::ButtonEdit *e : {E_S_DATE, E_E_DATE}) {
            e->setGlyph(ui::ButtonEdit::Glyph::Calendar);
            e->setFixedWidth(100);
        }
        filters->addWidget(fieldLabel(spec_.dateLabel, FilterPanel));
        filters->addWidget(E_S_DATE);
        filters->addWidget(new QLabel(QStringLiteral("～"), FilterPanel));
        filters->addWidget(E_E_DATE);
        connect(E_S_DATE, &ui::ButtonEdit::buttonClicked, this, [this] { openCalendar(E_S_DATE, QStringLiteral("開始日")); });
        connect(E_E_DATE, &ui::ButtonEdit::buttonClicked, this, [this] { openCalendar(E_E_DATE, QStringLiteral("終了日")); });
    }
    CB_JYOKYO_FLG = new QComboBox(FilterPanel);
    CB_JYOKYO_FLG->setObjectName(QStringLiteral("CB_JYOKYO_FLG"));
    CB_JYOKYO_FLG->setMaxVisibleItems(20);
    CB_JYOKYO_FLG->setToolTip(QStringLiteral("状況を選択します。"));
    // Entry 0 stands for no status condition; BuildStatement adds one only for a later entry.
    CB_JYOKYO_FLG->addItem(kAll);
    filters->addWidget(fieldLabel(QStringLiteral("状況"), FilterPanel));
    filters->addWidget(CB_JYOKYO_FLG);
    outer->addWidget(FilterPanel);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setChildrenCollapsible(false);
    if (pane_ && pane_->Widget()) {
        Splitter1->addWidget(pane_->Widget());
        // A folder change that arrives while another window is active runs no query.
        pane_->Changed = [this] {
            if (isActiveWindow())
                A_DATA_OPENExecute();
        };
        // Only the grid's current row is dragged, so the list holds one id at most; it is empty
        // when there is no row, and startRowDrag then starts nothing.
        pane_->DraggedIds = [this]() -> QStringList {
            ds::ClientDataSet *d = DataSet();
            if (!d || !d->Active() || d->IsEmpty())
                return {};
            return {d->FieldByName(spec_.idField).AsString()};
        };
    }
    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(Splitter1);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    Splitter1->addWidget(RxDBGrid1);
    // The grid is the last widget in the splitter and alone gets a stretch factor, so a wider
    // window widens the grid and leaves the tree's width.
    Splitter1->setStretchFactor(Splitter1->count() - 1, 1);
    outer->addWidget(Splitter1, 1);
    // The grid is bound once, here, while the other methods ask DataSet() anew each time. The
    // spec's function must therefore keep returning the same object as long as the dialog lives.
    RxDBGrid1->setDataSet(DataSet());
    RxDBGrid1->setColumns(spec_.columns);
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setDefaultRowHeight(18);
    RxDBGrid1->SetTitleHeight(20);
    RxDBGrid1->setToolTip(spec_.gridHint);
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this](const QString &f) { SortByTitle(f); });

    A_SORT_ASC = new QAction(QStringLiteral("昇順"), this);
    A_SORT_ASC->setObjectName(QStringLiteral("A_SORT_ASC"));
    A_SORT_DESC = new QAction(QStringLiteral("降順"), this);
    A_SORT_DESC->setObjectName(QStringLiteral("A_SORT_DESC"));
    connect(A_SORT_ASC, &QAction::triggered, this, [this] { SortByRegistration(false); });
    connect(A_SORT_DESC, &QAction::triggered, this, [this] { SortByRegistration(true); });
    auto *menu = new QMenu(this);
    QMenu *order = menu->addMenu(QStringLiteral("登録順に並び替え"));
    order->addActions({A_SORT_ASC, A_SORT_DESC});
    RxDBGrid1->setPopupMenu(menu);

    A_ID_SET_FOCUS = new QAction(this);
    A_ID_SET_FOCUS->setObjectName(QStringLiteral("A_ID_SET_FOCUS"));
    A_ID_SET_FOCUS->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    A_ID_SET_FOCUS->setShortcutContext(Qt::WindowShortcut);
    addAction(A_ID_SET_FOCUS);
    connect(A_ID_SET_FOCUS, &QAction::triggered, this, [this] { E_CUST_NAME->setFocus(); });

    auto *status = new QWidget(this);
    auto *sb = new QHBoxLayout(status);
    sb->setContentsMargins(4, 1, 4, 1);
    sb->addWidget(new QLabel(status), 1);
    SB_PANEL1 = new QLabel(QStringLiteral("【税込】"), status);
    SB_PANEL2 = new QLabel(QStringLiteral("行ダブルクリックで選択"), status);
    sb->addWidget(SB_PANEL1);
    sb->addWidget(SB_PANEL2, 2);
    outer->addWidget(status);

    // Filter changes query again 250 ms later, once the window is active.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kDelayMs);
    // The timer repeats until it is stopped. When it fires while the window is inactive it is left
    // running, so the query is tried again every 250 ms and runs once the window is active again.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (!isActiveWindow())
            return;
        Timer1->stop();
        A_DATA_OPENExecute();
    });
    // Connected only now, after the boxes and the first status entry are in place, so building the
    // window starts no query. The event filter gives these boxes their Up and Down keys.
    for (ui::ButtonEdit *e : {E_KOJI_CD, E_CUST_NAME, E_S_DATE, E_E_DATE})
        if (e) {
            connect(e, &QLineEdit::textChanged, this, [this] { RestartTimer(); });
            e->installEventFilter(this);
        }
    connect(CB_JYOKYO_FLG, &QComboBox::currentIndexChanged, this, [this] { RestartTimer(); });
    CB_JYOKYO_FLG->installEventFilter(this);
    RxDBGrid1->installEventFilter(this);
    // Mouse events of a Qt item view go to its viewport and key events to the view itself, so both
    // need the filter: the viewport for dragging rows, the grid for its keys.
    RxDBGrid1->viewport()->installEventFilter(this);
}

// Starting a running QTimer begins its interval again, so quick typing ends in one query: three
// letters typed 100 ms apart give a single query 250 ms after the third. Changes made while the
// window is inactive schedule nothing.
void TDocPickList::RestartTimer()
{
    if (isActiveWindow())
        Timer1->start();
}

// ---------------------------------------------------------------- query

QString TDocPickList::LiteralLike(const QString &text)
{
    QString escaped = text;
    // The backslash has to be doubled first; done later, it would also double the ones put before
    // % and _. The text 50%_a becomes 50\%\_a and is returned as %50\%\_a%, which finds it
    // anywhere in the name.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// A column name cannot be a bound parameter, so it becomes statement text, and ORDER_COLUMN may
// come from the registry. It is therefore checked against the spec, and an unknown name gives way
// to the default order.
QString TDocPickList::OrderBy() const
{
    auto termOf = [this](const QString &field) -> QString {
        if (const auto it = spec_.orderTerms.constFind(field); it != spec_.orderTerms.cend())
            return *it;
        return QStringLiteral("M. ") + field;
    };
    // Only the list's own columns, the registration order and the
    // employee's reading may be sorted by.
    bool known = ORDER_COLUMN == spec_.idField || spec_.orderTerms.contains(ORDER_COLUMN) ||
                 (!spec_.employeeSort.isEmpty() && ORDER_COLUMN == spec_.employeeSort);
    for (const grid::GridColumn &c : spec_.columns)
        known = known || c.fieldName == ORDER_COLUMN;
    // The employee sort is written without a table prefix. Other names take their term from
    // orderTerms or, lacking one there, the prefix of the document table: CUST_NAME becomes M.
    // CUST_NAME.
    QString term;
    if (!known)
        term = termOf(spec_.defaultOrder);
    else if (ORDER_COLUMN == spec_.employeeSort)
        term = ORDER_COLUMN;
    else
        term = termOf(ORDER_COLUMN);
    return term + (SORT_DIRECTION == kDesc ? kDesc : QString());
}

// The head must already hold a WHERE part, because the conditions added here begin with AND. `out`
// is written only on success; false means that a filled date box holds no date. An empty box adds
// no condition.
bool TDocPickList::BuildStatement(Statement &out) const
{
    Statement st;
    st.sql = spec_.selectHead;
    // Every id is set, so an empty one leaves nothing out.
    if (!spec_.excludeCondition.isEmpty() && !OPEN_ID.isEmpty()) {
        st.sql += spec_.excludeCondition;
        st.params.insert(QStringLiteral("OPEN_ID"), OPEN_ID);
    }
    if (pane_) {
        const Clause folder = pane_->FolderClause();
        // The folder's join belongs before WHERE and is worked into the text gathered so far,
        // while its condition goes on the end like the others.
        st.sql = data::InsertJoin(st.sql, folder.join) + folder.sql;
        st.params.insert(folder.params);
    }
    if (E_S_DATE && !E_S_DATE->text().isEmpty()) {
        const QDate d = boxDate(E_S_DATE->text());
        if (!d.isValid())
            return false;
        st.sql += QStringLiteral("AND  M. %1 >= :S_M_DATE ").arg(spec_.dateField);
        st.params.insert(QStringLiteral("S_M_DATE"), d);
    }
    if (E_E_DATE && !E_E_DATE->text().isEmpty()) {
        const QDate d = boxDate(E_E_DATE->text());
        if (!d.isValid())
            return false;
        // Both bounds are inclusive and independent: the same day in both boxes lists that day,
        // and one box alone leaves the other side open.
        st.sql += QStringLiteral("AND  M. %1 <= :E_M_DATE ").arg(spec_.dateField);
        st.params.insert(QStringLiteral("E_M_DATE"), d);
    }
    if (!E_CUST_NAME->text().isEmpty()) {
        // Every character typed is looked for as it is, % _ and \ included.
        st.sql += QStringLiteral("AND M. CUST_NAME LIKE CAST(:CUST_NAME AS VARCHAR(2000)) ESCAPE '\\' ");
        // The cast gives the parameter a length of its own, apart from the column's. The box takes
        // 398 characters; if each one needs escaping, the pattern is 2 * 398 + 2 = 798 long and
        // still fits into 2000.
        st.params.insert(QStringLiteral("CUST_NAME"), LiteralLike(E_CUST_NAME->text()));
    }
    if (E_KOJI_CD && !E_KOJI_CD->text().isEmpty()) {
        QString id = DM_db_m ? DM_db_m->GET_KOJI_ID(E_KOJI_CD->text()) : QString();
        if (id.isEmpty())
            id = QStringLiteral("不明");  // a code that names no project matches nothing
        st.sql += QStringLiteral("AND M. KOJI_ID = :KOJI_ID ");
        st.params.insert(QStringLiteral("KOJI_ID"), id);
    }
    if (CB_JYOKYO_FLG->currentIndex() > 0 && CB_JYOKYO_FLG->currentText() != kAll) {
        st.sql += QStringLiteral("AND M. JYOKYO_FLG = :JYOKYO_FLG ");
        st.params.insert(QStringLiteral("JYOKYO_FLG"), CB_JYOKYO_FLG->currentText());
    }
    // Has to come before ORDER BY, as whatever it adds still belongs to the WHERE part.
    ExtraConditions(st);
    st.sql += QStringLiteral("ORDER BY ") + OrderBy();
    out = st;
    return true;
}

// Returns true only when the data set was opened. A missing data set or connection leaves the old
// rows in place; from the Close onwards a failure leaves the list empty.
bool TDocPickList::A_DATA_OPENExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return false;
    WaitCursor wait;
    Statement st;
    const bool ok = BuildStatement(st);
    d->Close();
    if (!ok)
        return false;  // a date box that holds no date: the list stays empty
    // A client-side index left from earlier would put the rows in its own order instead of that of
    // the statement's ORDER BY.
    d->SetIndexFieldNames(QString());
    d->CommandText = st.sql;
    d->Params() = st.params;
    try {
        d->Open(DM_db_m->SQLC_DB);
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    locateAfterOpen();
    RxDBGrid1->setVerticalScrollBarPolicy(d->RecordCount() > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    firstQuery_ = false;
    return true;
}

// Sets the current row after a query. LOCATE_ID goes before LOCATE_NO, which counts only if the
// spec names a number field; a value that is not found leads to the first row. With neither, an
// ascending list opens at its last row and a descending one at its first, so in registration order
// the highest id is current either way.
void TDocPickList::locateAfterOpen()
{
    ds::ClientDataSet *d = DataSet();
    if (!LOCATE_ID.isEmpty()) {
        if (!d->Locate(spec_.idField, LOCATE_ID))
            d->First();
        return;
    }
    if (!spec_.noField.isEmpty() && !LOCATE_NO.isEmpty()) {
        if (!d->Locate(spec_.noField, LOCATE_NO))
            d->First();
        return;
    }
    if (SORT_DIRECTION.isEmpty())
        d->Last();
    else
        d->First();
}

void TDocPickList::A_CB_READExecute()
{
    // Clearing and refilling the box changes its index, which would otherwise start the query
    // timer. The choice always returns to the first entry, so callers run their query after this.
    const QSignalBlocker block(CB_JYOKYO_FLG);
    CB_JYOKYO_FLG->clear();
    CB_JYOKYO_FLG->addItem(kAll);
    if (DM_db_m) {
        try {
            fb::Statement q(DM_db_m->SQLC_DB,
                            QStringLiteral("SELECT DISTINCT JYOKYO_FLG FROM %1 WHERE  JYOKYO_FLG IS NOT NULL AND "
                                           "JYOKYO_FLG <> '' ORDER BY 1")
                                .arg(spec_.table));
            q.open();
            while (q.fetch())
                CB_JYOKYO_FLG->addItem(q.asString(0));
        } catch (const std::exception &) {
            // the list keeps "すべて" alone
        }
    }
    CB_JYOKYO_FLG->setCurrentIndex(0);
}

void TDocPickList::SortByTitle(const QString &field)
{
    // A click on the employee name sorts by the spec's employee column instead, if it has one.
    ORDER_COLUMN = field == QStringLiteral("SYAIN_NAME") && !spec_.employeeSort.isEmpty() ? spec_.employeeSort : field;
    // The direction flips on each title click, whichever column is clicked: after an ascending
    // list by one column, a click on another sorts that one descending.
    SORT_DIRECTION = SORT_DIRECTION.isEmpty() ? kDesc : QString();
    A_DATA_OPENExecute();
}

// Unlike a title click, this sets the direction outright, so choosing the same menu entry twice
// gives the same order.
void TDocPickList::SortByRegistration(bool descending)
{
    ORDER_COLUMN = spec_.idField;
    SORT_DIRECTION = descending ? kDesc : QString();
    A_DATA_OPENExecute();
}

// ---------------------------------------------------------------- choosing

void TDocPickList::Choose()
{
    // Double click and Enter in the grid both come here. Without a current row nothing happens and
    // the dialog stays open; otherwise the row's id goes to ChooseRow, which decides whether to
    // close.
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    ChooseRow(d->FieldByName(spec_.idField).AsString());
}

void TDocPickList::ChooseRow(const QString &) { ChooseAndClose(); }

void TDocPickList::ChooseAndClose()
{
    // Set before accept, so the flag is already true when the modal loop ends. showEvent clears it
    // for the next showing.
    SELECT_FLG = true;
    accept();
}

bool TDocPickList::LockSettingOn(const char *flag)
{
    // The open lookup data set is preferred because drawCell asks for this setting once per lock
    // cell with a value; the fallback below sends a statement to the database each time.
    ds::ClientDataSet *lock = DM_db_lookup ? DM_db_lookup->CDS_T_LOCK : nullptr;
    if (lock && lock->Active())
        return DM_db_lookup->LockFlagOn(flag);
    if (!DM_db_m)
        return false;
    try {
        // The flag is a column name and goes in as text, so it must be a fixed name from the code,
        // as in the calls here, and not input.
        fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT %1 FROM T_LOCK").arg(QLatin1String(flag)));
        q.open();
        return q.fetch() && !q.isNull(0) && q.asInt(0) == 1;
    } catch (const std::exception &) {
        return false;
    }
}

// A document counts as locked when its LOCK_FLG is not null, whatever the value, and only while
// the USE_FLG setting is on. drawCell applies the same rule to the padlock.
bool TDocPickList::IsLocked(const QString &id) const
{
    if (!DM_db_m || !LockSettingOn("USE_FLG"))
        return false;
    try {
        fb::Statement q(DM_db_m->SQLC_DB,
                        QStringLiteral("SELECT LOCK_FLG FROM %1 WHERE %2 = :ID").arg(spec_.table, spec_.idField));
        q.set(QStringLiteral("ID"), id);
        q.open();
        return q.fetch() && !q.isNull(0);
    } catch (const std::exception &) {
        return false;
    }
}

// ---------------------------------------------------------------- filter helpers

void TDocPickList::openCustomerList()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    std::unique_ptr<IPickList> list;
    {
        // The wait cursor lives only in this block, so it is gone before the list is shown
        // modally.
        WaitCursor wait;
        list = PickLists ? PickLists->CreateCustList(this) : masters::CreateCustList(this);
        if (!list)
            return;
        list->Open(QString());
        // Starts the customer list on the name already in the box, or on its first row when no
        // customer has exactly that name.
        if (ds::ClientDataSet *c = DM_db_list ? DM_db_list->CDS_CUST_LIST : nullptr; c && c->Active())
            if (!c->Locate(QStringLiteral("CUST_NAME"), E_CUST_NAME->text()))
                c->First();
    }
    if (!list->ShowModal())
        return;
    ds::ClientDataSet *c = DM_db_list ? DM_db_list->CDS_CUST_LIST : nullptr;
    if (c && c->Active() && !c->IsEmpty()) {
        // The chosen name is read from the current row of the shared customer data set, which the
        // list leaves on the user's choice. Setting the text raises the same change signal as
        // typing does.
        E_CUST_NAME->setText(c->FieldByName(QStringLiteral("CUST_NAME")).AsString());
        E_CUST_NAME->end(false);
    }
}

void TDocPickList::openProjectList()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK() || !E_KOJI_CD)
        return;
    PickRequest rq;
    // The box holds the project code, while the pick list locates by id, so the code is translated
    // first; an empty box locates nothing.
    rq.locate = E_KOJI_CD->text().isEmpty() ? QString() : DM_db_m->GET_KOJI_ID(E_KOJI_CD->text());
    const std::optional<PickResult> r = PickLists ? PickLists->Pick(PickKind::Koji, rq, this) : std::nullopt;
    if (!r)
        return;
    E_KOJI_CD->setText(r->row.value(QStringLiteral("KOJI_CD")).toString());
    E_KOJI_CD->end(false);
}

void TDocPickList::openCalendar(ui::ButtonEdit *box, const QString &caption)
{
    TF_calendar cal(this);
    cal.setWindowTitle(caption);
    const QDate d = boxDate(box->text());
    // Text that is no date opens the calendar on today. The date is written back as yyyy/MM/dd,
    // the form boxDate parses.
    cal.CAL_DATE = d.isValid() ? d : QDate::currentDate();
    cal.exec();
    if (!cal.OK_FLG)
        return;
    box->setText(cal.CAL_DATE.toString(QStringLiteral("yyyy/MM/dd")));
    box->end(false);
}

// ---------------------------------------------------------------- drawing

void TDocPickList::drawCell(grid::CellDraw &c)
{
    // Settles the colours first, then draws the cell through DrawDefault and puts marks and the
    // frame on top; a colour set after DrawDefault would not show in that cell.
    const TMainSettings &s = settings::Current();
    const QPalette pal = QApplication::palette();
    c.background = c.selected ? settings::ToQColor(s.SelectGridColor) : pal.color(QPalette::Base);
    c.textColor = pal.color(QPalette::WindowText);
    const QString field = c.gridColumn ? c.gridColumn->fieldName : QString();
    if (c.field) {
        const ds::FieldType t = c.field->DataType();
        const bool number = t == ds::FieldType::Float || t == ds::FieldType::Currency || t == ds::FieldType::Integer ||
                            t == ds::FieldType::SmallInt || t == ds::FieldType::LargeInt;
        const QVariant v = c.value(field);
        if (number && !v.isNull() && v.toDouble() < 0)
            c.textColor = Qt::red;
    }
    if (field == QStringLiteral("JYOKYO_FLG"))
        c.textColor = StatusColour(c.value(field).toString());
    if (spec_.drawLockAndTick && field == QStringLiteral("KEIYAKU_FLG")) {
        const bool tick = c.value(field).toString() == QStringLiteral("契約");
        // With the text emptied, DrawDefault paints just the background, and the tick replaces the
        // word.
        c.text.clear();
        c.DrawDefault();
        if (tick) {
            c.painter->save();
            c.painter->setRenderHint(QPainter::Antialiasing);
            c.painter->setPen(QPen(QColor(0, 0, 128), 2));
            const int x = c.rect.center().x(), y = c.rect.top();
            // Offsets from the middle of the cell and its top edge: with x = 50 and y = 20 the
            // tick runs (45, 29), (48, 32), (55, 25).
            const QPoint pts[] = {{x - 5, y + 9}, {x - 2, y + 12}, {x + 5, y + 5}};
            c.painter->drawPolyline(pts, 3);
            c.painter->restore();
        }
    } else if (spec_.drawLockAndTick && field == QStringLiteral("LOCK_FLG")) {
        const bool locked = !c.value(field).isNull() && LockSettingOn("USE_FLG");
        c.text.clear();
        c.DrawDefault();
        // The mark is 16 wide, so starting 8 left of the middle centres it; one pixel down, it
        // fits the 18-pixel row with a pixel left below.
        if (locked)
            drawPadlock(*c.painter, QPoint(c.rect.center().x() - 8, c.rect.top() + 1));
    } else {
        c.DrawDefault();
    }
    // The selected row is framed while the grid has the focus.
    if (c.selected && RxDBGrid1->hasFocus()) {
        c.painter->save();
        c.painter->setPen(settings::ToQColor(s.SelectGridBorderColor));
        const QRect r = c.rect.adjusted(0, 0, -1, -1);
        c.painter->drawLine(r.topLeft(), r.topRight());
        c.painter->drawLine(r.bottomLeft(), r.bottomRight());
        const QHeaderView *h = RxDBGrid1->horizontalHeader();
        if (c.column == h->visualIndex(h->logicalIndexAt(0)) || c.column == 0)
            c.painter->drawLine(r.topLeft(), r.bottomLeft());
        if (c.column == RxDBGrid1->model()->columnCount() - 1)
            c.painter->drawLine(r.topRight(), r.bottomRight());
        c.painter->restore();
    }
    // The cell is already painted, and drawing it again would cover the marks and the frame.
    c.skipDefault = true;
}

// ---------------------------------------------------------------- lifecycle

void TDocPickList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they must not reset the choice, the status box or the query.
    if (event->spontaneous())
        return;
    SELECT_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    // The dialog can be shown several times, and the field behaviours are to be installed once
    // only.
    if (!shown_)
        MainHelpers::InstallFieldBehaviours(this);
    shown_ = true;
    firstQuery_ = true;
    A_CB_READExecute();
    {
        // Filling in the project must not start the timer, as the query follows directly.
        // QSignalBlocker accepts a null pointer, so this also holds without a project box.
        const QSignalBlocker block(E_KOJI_CD);
        if (E_KOJI_CD && !OPEN_KOJI_ID.isEmpty() && DM_db_m)
            E_KOJI_CD->setText(DM_db_m->GET_KOJI_CD(OPEN_KOJI_ID));
    }
    PrepareShow();
    A_DATA_OPENExecute();
    LOCATE_ID.clear();  // later queries no longer jump back to it
    RxDBGrid1->setFocus();
    MainHelpers::FORM_POSITION_CHK(this);
}

// Accepting, rejecting and closing the window all pass through here. Stopping the timer keeps a
// pending filter change from querying after the dialog has closed.
void TDocPickList::done(int r)
{
    Timer1->stop();
    RxDBGrid1->SaveLayout(spec_.formName);
    QDialog::done(r);
}

void TDocPickList::writeSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(PickRegistryKey(spec_.formName), true))
        return;
    reg.WriteString(QStringLiteral("SORT_DIRECTION"), SORT_DIRECTION);
    reg.WriteString(QStringLiteral("ORDER_COLUMN"), ORDER_COLUMN);
    const QRect g = geometry();
    reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
    if (pane_ && pane_->Widget())
        reg.WriteInteger(QStringLiteral("VST_WIDTH"), pane_->Widget()->width());
    // The folder is remembered only if the spec asks for it and the dialog was not opened for a
    // project, so a folder focused on a project's account does not replace the user's own. Without
    // a pane an empty id is stored.
    if (spec_.writesFolder && OPEN_KOJI_ID.isEmpty())
        reg.WriteString(spec_.folderValue, pane_ ? pane_->FocusedFolderId() : QString());
}

// ---------------------------------------------------------------- keys and drag

void TDocPickList::keyPressEvent(QKeyEvent *event)
{
    // Enter is not passed on to QDialog, which would press a default button with it. Outside the
    // grid it moves to the next field, as Tab does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (RxDBGrid1->hasFocus())
            Choose();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true swallows the event and false lets the widget handle it. Mouse events matter only
// with a folder pane, since a row can be dropped only there.
bool TDocPickList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RxDBGrid1->viewport() && pane_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(event);
            pressInRows_ = m->button() == Qt::LeftButton;
            pressPos_ = m->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && pressInRows_) {
            auto *m = static_cast<QMouseEvent *>(event);
            // A drag begins only after the pointer has moved the platform's drag distance with the
            // left button held, so the small movements of a click or double click do not start
            // one.
            if ((m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag, because exec runs its own event loop and the button's
                // release may never arrive here.
                pressInRows_ = false;
                startRowDrag();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            pressInRows_ = false;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Qt marks keys of the numeric pad with a modifier of their own; masking it out lets the
    // arrows there count as plain arrows.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (watched == RxDBGrid1) {
        ds::ClientDataSet *d = DataSet();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Choose();
            return true;
        }
        // Ctrl+Delete and Insert are swallowed, so the grid never gets to act on them in this
        // list, which is for choosing only.
        if ((key->key() == Qt::Key_Delete && mods == Qt::ControlModifier) || key->key() == Qt::Key_Insert)
            return true;
        // Up leaves the grid for the status box only from the first row or when there are no rows;
        // further down it reaches the grid and moves the row.
        if (key->key() == Qt::Key_Up && mods == Qt::NoModifier && (!d || !d->Active() || d->RecNo() <= 1)) {
            CB_JYOKYO_FLG->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Left && mods == Qt::NoModifier && pane_ && pane_->Widget()) {
            pane_->Widget()->setFocus();
            return true;
        }
        return false;
    }
    // The filter boxes: Down goes to the grid, Up to the previous box
    // (nothing in the customer box); Alt+Down is the control's own.
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Down) {
        RxDBGrid1->setFocus();
        return true;
    }
    if (mods == Qt::NoModifier && key->key() == Qt::Key_Up) {
        if (watched != E_CUST_NAME)
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Carries the ids as UTF-8 text joined by commas under the mime type shared with the folder tree.
// Filing the documents is left to the drop target, which then calls Changed to refresh this list.
void TDocPickList::startRowDrag()
{
    const QStringList ids = pane_ && pane_->DraggedIds ? pane_->DraggedIds() : QStringList();
    if (ids.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(kDocumentIdsMime, ids.join(u',').toUtf8());
    // The drag takes ownership of the mime data, and Qt deletes the drag object itself after exec,
    // so neither is deleted here.
    auto *drag = new QDrag(RxDBGrid1);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

}  // namespace lists
