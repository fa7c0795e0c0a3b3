/*
 * Provides the shared machinery of the dialogs in which a user ticks search conditions for a list.
 * The building code adds numbered rows, registers pickers and calls FinishBuilding last, which
 * adds the buttons and loads the saved state. The row number ties a row's check box, operator box
 * and registry names together, and Text, Id and Date read a row's state by it. A run goes through
 * A_COMMITExecute, which checks the ticked date ranges and sets SQL_FLG, the flag that ShowModal
 * returns.
 */
#include "lists/conditions/condition_dialog.h"

#include "app/common/calendar_dialog.h"
#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lists::conditions {

namespace {

const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

QVBoxLayout *mainLayout(QDialog *d) { return static_cast<QVBoxLayout *>(d->layout()); }

// Disabled boxes take the button face colour; enabled ones the colour
// their state asks for.
void paintBox(QWidget *w, bool on)
{
    if (on) {
        MainHelpers::RefreshFieldColor(w);
        return;
    }
    QPalette p = w->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Button));
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    w->setPalette(p);
}

}  // namespace

TConditionDialog::TConditionDialog(const QString &formName, const QString &listKey, const QString &caption,
                                   const QString &instruction, QWidget *owner)
    : QDialog(owner), formName_(formName), listKey_(listKey)
{
    setObjectName(formName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(instruction, this), 1);
    CB_SQL_FLG = new QCheckBox(QStringLiteral("起動時に表示(&I)"), this);
    CB_SQL_FLG->setObjectName(QStringLiteral("CB_SQL_FLG"));
    CB_SQL_FLG->setToolTip(QStringLiteral("起動時にこの条件を表示するか選択します。"));
    top->addWidget(CB_SQL_FLG);
    layout->addLayout(top);
    grid_ = new QGridLayout;
    layout->addLayout(grid_);

    A_COMMIT = new QAction(QStringLiteral("抽出実行(&E)"), this);
    A_COMMIT->setShortcut(Qt::Key_F8);
    A_SAVE = new QAction(QStringLiteral("条件保存(&S)"), this);
    A_SAVE->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    A_LIST = new QAction(this);
    A_LIST->setShortcut(Qt::Key_F4);
    for (QAction *a : {A_COMMIT, A_SAVE, A_LIST}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(A_COMMIT, &QAction::triggered, this, [this] { A_COMMITExecute(); });
    connect(A_SAVE, &QAction::triggered, this, [this] { A_SAVEExecute(); });
    connect(A_LIST, &QAction::triggered, this, [this] { A_LISTExecute(); });

    // The start-up switch lives under the list window's key.
    os::Registry reg;
    if (reg.OpenKey(settings::Current().REGISTRY_BASE_KEY + QLatin1Char('\\') + listKey_, true))
        CB_SQL_FLG->setChecked(reg.ReadStr(QStringLiteral("SQL_FLG"), QString()) == QLatin1String("True"));
}

// Writes the start-up switch however the dialog was closed, cancel included; the conditions are
// stored separately, under formName_. The check box still exists here, because Qt deletes child
// widgets only after this body has run.
TConditionDialog::~TConditionDialog()
{
    os::Registry reg;
    if (reg.OpenKey(settings::Current().REGISTRY_BASE_KEY + QLatin1Char('\\') + listKey_, true))
        reg.WriteString(QStringLiteral("SQL_FLG"),
                        CB_SQL_FLG->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

// The returned grid is passed to the row methods to place a row in this group. Groups stack in
// call order, so add them before FinishBuilding puts the button line at the bottom.
QGridLayout *TConditionDialog::AddGroup(const QString &title)
{
    auto *box = new QGroupBox(title, this);
    auto *g = new QGridLayout(box);
    mainLayout(this)->addWidget(box);
    return g;
}

QLineEdit *TConditionDialog::MakeEdit(const QString &name, int maxLength, const QString &hint, bool imeOpen)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    MainHelpers::SetImeMode(e, imeOpen ? imOpen : imClose);
    return e;
}

ui::ButtonEdit *TConditionDialog::MakeButtonEdit(const QString &name, int maxLength, const QString &hint,
                                                 bool imeOpen, bool centred)
{
    auto *e = new ui::ButtonEdit(this);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    e->setToolTip(hint);
    if (centred)
        e->setAlignment(Qt::AlignCenter);
    MainHelpers::SetImeMode(e, imeOpen ? imOpen : imClose);
    return e;
}

QLineEdit *TConditionDialog::MakeNameBox(const QString &name)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// The registry keeps the index of the chosen item, so the order here is part of the saved format:
// 0 is kContains with three operators but kIs with two. The item's text is what Text and Id return
// as op.
static QComboBox *makeOps(QWidget *owner, int n, Ops ops)
{
    auto *cb = new QComboBox(owner);
    cb->setObjectName(QStringLiteral("CB%1").arg(n));
    cb->setToolTip(QStringLiteral("条件の適用方法を選択します。"));
    if (ops == Ops::Three)
        cb->addItem(kContains);
    cb->addItems({kIs, kIsNot});
    cb->setCurrentIndex(0);
    return cb;
}

TConditionDialog::Row &TConditionDialog::AddTextRow(int n, const QString &title, QLineEdit *edit, Ops ops,
                                                     QGridLayout *grid)
{
    grid = grid ? grid : grid_;
    // Taken before anything is added, so the whole row lands on one new line: check box in column
    // 0, caption in 1, value in 2 to 4, operator in 5.
    const int line = grid->rowCount();
    Row row;
    row.n = n;
    row.check = new QCheckBox(this);
    row.check->setObjectName(QStringLiteral("CheckBox%1").arg(n));
    row.check->setToolTip(QStringLiteral("使用する条件を選択します。"));
    row.title = new QLabel(title, this);
    MainHelpers::PaintCaptionPanel(row.title);
    grid->addWidget(row.check, line, 0);
    grid->addWidget(row.title, line, 1);
    if (edit) {
        row.values.push_back(edit);
        grid->addWidget(edit, line, 2, 1, 3);
    }
    if (ops != Ops::None) {
        row.op = makeOps(this, n, ops);
        grid->addWidget(row.op, line, 5);
    }
    // clicked fires for the user's clicks but not for setChecked, so JOKEN_ON_SUB and
    // JOKEN_OFF_SUB can set the box without coming back here. The lambda holds the number, and the
    // row is looked up anew each time.
    connect(row.check, &QCheckBox::clicked, this, [this, n] { JOKEN_ONOFF(n); });
    rows_.push_back(row);
    paintRow(rows_.back(), false);
    return rows_.back();
}

TConditionDialog::Row &TConditionDialog::AddCodeRow(int n, const QString &title, QLineEdit *code, QLineEdit *name,
                                                     QGridLayout *grid)
{
    grid = grid ? grid : grid_;
    Row &row = AddTextRow(n, title, nullptr, Ops::Two, grid);
    // AddTextRow has just appended the line, so it is the last one: with 4 lines before, the row
    // sits at index 4 and rowCount is now 5.
    const int line = grid->rowCount() - 1;
    if (code) {
        row.values.push_back(code);
        grid->addWidget(code, line, 2);
    }
    row.nameBox = name;
    grid->addWidget(name, line, 3, 1, code ? 2 : 3);
    // Repeated because AddTextRow painted the row before these boxes belonged to it; they would
    // otherwise start enabled.
    paintRow(row, false);
    return row;
}

TConditionDialog::Row &TConditionDialog::AddDateRow(int n, const QString &title, const QString &calendarCaption,
                                                     const QString &hint, QGridLayout *grid, const QString &startName,
                                                     const QString &endName)
{
    grid = grid ? grid : grid_;
    Row &row = AddTextRow(n, title, nullptr, Ops::None, grid);
    const int line = grid->rowCount() - 1;
    ui::ButtonEdit *start = MakeButtonEdit(startName, 10, hint, false, true);
    ui::ButtonEdit *end = MakeButtonEdit(endName, 10, hint, false, true);
    if (!E_S_DATE) {
        E_S_DATE = start;
        E_E_DATE = end;
    }
    dateRows_.push_back(n);
    // Start goes in before end: A_COMMITExecute and Date read values[0] and values[1] as the two
    // ends of the range.
    for (ui::ButtonEdit *e : {start, end}) {
        e->setGlyph(ui::ButtonEdit::Glyph::Calendar);
        // Digits and "/" only.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]*")), e));
        e->installEventFilter(this);
        dateBoxes_.push_back(e);
        row.values.push_back(e);
        SetPicker(e, [this, e, calendarCaption] { pickDate(e, calendarCaption); });
    }
    grid->addWidget(start, line, 2);
    grid->addWidget(new QLabel(QStringLiteral("～"), this), line, 3, Qt::AlignCenter);
    grid->addWidget(end, line, 4);
    // The current month.
    const QDate today = QDate::currentDate();
    // The range starts as the whole current month, for a leap year's February the 1st to the 29th.
    // LoadRow replaces it only when the row was saved ticked.
    start->setText(QDate(today.year(), today.month(), 1).toString(kDateFormat));
    end->setText(QDate(today.year(), today.month(), today.daysInMonth()).toString(kDateFormat));
    paintRow(row, false);
    return row;
}

// F4 and the box's button both find the picker through this map. Call it once for a ButtonEdit,
// since every call adds a connection and one click would then run the picker once per connection.
void TConditionDialog::SetPicker(QLineEdit *edit, std::function<void()> picker)
{
    pickers_[edit] = picker;
    if (auto *b = qobject_cast<ui::ButtonEdit *>(edit))
        connect(b, &ui::ButtonEdit::buttonClicked, this, [this, edit] {
            if (auto it = pickers_.find(edit); it != pickers_.end() && edit->isEnabled())
                it->second();
        });
}

// eventFilter uses the pair: Enter in the code box while the name box is empty runs the code box's
// picker. Register it before FinishBuilding, which installs the application-wide filter only if
// there is such a pair.
void TConditionDialog::PickOnEnterWhenUnknown(QLineEdit *code, QLineEdit *name)
{
    enterPicks_[code] = name;
}

void TConditionDialog::FinishBuilding()
{
    auto *buttons = new QHBoxLayout;
    BB_SAVE = new QPushButton(QStringLiteral("条件保存(&S)"), this);
    BB_SAVE->setToolTip(QStringLiteral("条件を保存して次回から利用します。"));
    BB_COMMIT = new QPushButton(QStringLiteral("抽出実行(&E)"), this);
    BB_COMMIT->setToolTip(QStringLiteral("設定した条件で抽出を実行します。"));
    BB_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    BB_CANCEL->setToolTip(QStringLiteral("キャンセルして画面を閉じます。"));
    for (QPushButton *b : {BB_SAVE, BB_COMMIT, BB_CANCEL}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->insertStretch(1);
    mainLayout(this)->addLayout(buttons);
    connect(BB_SAVE, &QPushButton::clicked, A_SAVE, &QAction::trigger);
    connect(BB_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);
    connect(BB_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
    MainHelpers::InstallFieldBehaviours(this);
    // Qt calls the filter installed last first, so the filter below has to be installed after this
    // call to see Enter before the dialog's key rule does.
    MainHelpers::InstallDialogKeys(this);
    // Enter in a code box is seen here before the dialog's own key rule,
    // which watches the whole application.
    if (!enterPicks_.empty())
        qApp->installEventFilter(this);
    // All rows go off first and loading then switches the saved ones on; the other order would
    // disable the loaded rows again.
    for (const Row &r : rows_)
        paintRow(r, false);
    A_LOADExecute();
}

QCheckBox *TConditionDialog::CheckBox(int n) const
{
    const Row *r = RowOf(n);
    return r ? r->check : nullptr;
}

QComboBox *TConditionDialog::CB(int n) const
{
    const Row *r = RowOf(n);
    return r ? r->op : nullptr;
}

const TConditionDialog::Row *TConditionDialog::RowOf(int n) const
{
    for (const Row &r : rows_)
        if (r.n == n)
            return &r;
    return nullptr;
}

void TConditionDialog::paintRow(const Row &row, bool on)
{
    for (QLineEdit *e : row.values) {
        e->setEnabled(on);
        paintBox(e, on);
    }
    if (row.nameBox) {
        row.nameBox->setEnabled(on);
        paintBox(row.nameBox, on);
    }
    if (row.op) {
        row.op->setEnabled(on);
        paintBox(row.op, on);
    }
}

void TConditionDialog::JOKEN_ONOFF(int n)
{
    const Row *r = RowOf(n);
    if (!r)
        return;
    if (r->check->isChecked())
        JOKEN_ON_SUB(n);
    else
        JOKEN_OFF_SUB(n);
}

void TConditionDialog::JOKEN_ON_SUB(int n)
{
    const Row *r = RowOf(n);
    if (!r)
        return;
    r->check->setChecked(true);
    paintRow(*r, true);
    // A dialog that is still being built and loaded is not the active window, so the saved rows do
    // not pull the focus from one to the next.
    if (isActiveWindow()) {
        if (!r->values.empty())
            r->values.front()->setFocus();
        else if (r->op)
            r->op->setFocus();
    }
}

void TConditionDialog::JOKEN_OFF_SUB(int n)
{
    const Row *r = RowOf(n);
    if (!r)
        return;
    r->check->setChecked(false);
    paintRow(*r, false);
}

// Shows a text longer than what may be typed, which QLineEdit would otherwise cut at maxLength.
// The original limit is remembered in typedMax on the first call. With a limit of 20 and a text of
// 35 the limit becomes 35; deleting one character makes it 34, and so on until it rests at 20.
void TConditionDialog::SetTextWhole(QLineEdit *edit, const QString &text)
{
    if (edit->property("typedMax").isNull())
        edit->setProperty("typedMax", edit->maxLength());
    const int typed = edit->property("typedMax").toInt();
    edit->setMaxLength(std::max<int>(typed, text.size()));
    edit->setText(text);
    edit->setCursorPosition(text.size());
    // Typing shrinks the limit back towards what may be typed.
    if (!edit->property("wholeHooked").toBool()) {
        // The property marks the box as connected, so setting a text again does not add a second
        // handler.
        edit->setProperty("wholeHooked", true);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &t) {
            edit->setMaxLength(std::max<int>(edit->property("typedMax").toInt(), t.size()));
        });
    }
}

bool TConditionDialog::A_COMMITExecute()
{
    // Only ticked date rows are checked, and the first bad one stops the run with the focus on the
    // box concerned. Equal days pass, as a range of one day.
    for (const int n : dateRows_) {
        const Row *r = RowOf(n);
        if (!r || !r->check->isChecked() || r->values.size() < 2)
            continue;
        QLineEdit *from = r->values[0];
        QLineEdit *to = r->values[1];
        const auto s = ParseDay(from->text());
        if (!s) {
            from->setFocus();
            MessageBox::warning(QStringLiteral("日付として認識できません。"), this);
            return false;
        }
        const auto e = ParseDay(to->text());
        if (!e) {
            to->setFocus();
            MessageBox::warning(QStringLiteral("日付として認識できません。"), this);
            return false;
        }
        if (*s > *e) {
            from->setFocus();
            MessageBox::warning(QStringLiteral("集計期間として正しくありません。"), this);
            return false;
        }
    }
    SQL_FLG = true;
    accept();
    return true;
}

// Values are stored under the box's objectName, so these names have to be unique within the
// dialog. An unticked row is written too, which is how an earlier saved tick gets cleared. The
// name box is not stored.
void TConditionDialog::SaveRow(const Row &row, os::Registry &reg)
{
    reg.WriteInteger(QStringLiteral("CheckBox%1").arg(row.n), row.check->isChecked() ? 1 : 0);
    for (QLineEdit *e : row.values)
        reg.WriteString(e->objectName(), e->text());
    if (row.op)
        reg.WriteInteger(QStringLiteral("CB%1").arg(row.n), row.op->currentIndex());
}

void TConditionDialog::LoadRow(const Row &row, const os::Registry &reg)
{
    // Only a stored 1 counts; with 0 or no value the row keeps its initial texts and is not
    // switched on.
    if (reg.ReadInteger(QStringLiteral("CheckBox%1").arg(row.n)) != std::optional<int>(1))
        return;
    JOKEN_ON_SUB(row.n);
    for (QLineEdit *e : row.values)
        SetTextWhole(e, reg.ReadString(e->objectName()).value_or(QString()));
    if (!row.op)
        return;
    const std::optional<int> op = reg.ReadInteger(QStringLiteral("CB%1").arg(row.n));
    // An index outside the list, such as 2 for a row with two operators, is ignored and the
    // current operator stays.
    if (op && *op >= 0 && *op < row.op->count())
        row.op->setCurrentIndex(*op);
}

void TConditionDialog::A_SAVEExecute()
{
    os::Registry reg;
    if (!reg.OpenKey(settings::Current().REGISTRY_BASE_KEY + QLatin1Char('\\') + formName_, true))
        return;
    for (const Row &r : rows_)
        SaveRow(r, reg);
}

void TConditionDialog::A_LOADExecute()
{
    os::Registry reg;
    if (!reg.OpenKey(settings::Current().REGISTRY_BASE_KEY + QLatin1Char('\\') + formName_, true))
        return;
    for (const Row &r : rows_)
        LoadRow(r, reg);
}

void TConditionDialog::A_LISTExecute()
{
    auto *focused = qobject_cast<QLineEdit *>(focusWidget());
    if (auto it = pickers_.find(focused); it != pickers_.end() && focused->isEnabled())
        it->second();
}

void TConditionDialog::pickDate(ui::ButtonEdit *edit, const QString &caption)
{
    TF_calendar cal(this);
    cal.setWindowTitle(caption);
    const auto day = ParseDay(edit->text());
    // CAL_DATE carries the day both ways: the calendar opens on the typed day, or on today if the
    // text is no date, and hands back the chosen one. Without OK the box keeps its text.
    cal.CAL_DATE = day ? *day : QDate::currentDate();
    cal.exec();
    if (cal.OK_FLG) {
        edit->setText(cal.CAL_DATE.toString(kDateFormat));
        edit->setCursorPosition(edit->text().size());
    }
}

bool TConditionDialog::ShowModal(QWidget *parent)
{
    (void)parent;  // the dialog keeps the owner it was created with
    SQL_FLG = false;
    exec();
    return SQL_FLG;
}

bool TConditionDialog::ShowAtStart() const { return CB_SQL_FLG->isChecked(); }

void TConditionDialog::showEvent(QShowEvent *event)
{
    SQL_FLG = false;
    setToolTipDuration(settings::Current().Show_Hint == QLatin1String("True") ? -1 : 0);
    QDialog::showEvent(event);
}

bool TConditionDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::FocusOut &&
        std::find(dateBoxes_.begin(), dateBoxes_.end(), edit) != dateBoxes_.end()) {
        const QString s = MainHelpers::GetDateStr(edit->text());
        if (s != edit->text())
            edit->setText(s);
    }
    if (edit && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier) {
            // The application-wide filter sees other windows' keys too, so the map lookup limits
            // this to the registered code boxes. An empty name box is taken to mean that the typed
            // code matched nothing. Returning true hides the key from the dialog's own Enter rule;
            // with an empty code or a filled name the key goes on to it.
            if (auto it = enterPicks_.find(edit);
                it != enterPicks_.end() && !edit->text().isEmpty() && it->second->text().isEmpty()) {
                if (auto p = pickers_.find(edit); p != pickers_.end())
                    p->second();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

TextCondition TConditionDialog::Text(int n) const
{
    const Row *r = RowOf(n);
    TextCondition t;
    if (!r)
        return t;
    t.ticked = r->check->isChecked();
    t.value = r->values.empty() ? QString() : r->values.front()->text();
    t.op = r->op ? r->op->currentText() : QString();
    return t;
}

// The row holds only the code and the name, so the caller passes in the id that the code resolved
// to.
IdCondition TConditionDialog::Id(int n, const QString &id) const
{
    const Row *r = RowOf(n);
    IdCondition c;
    if (!r)
        return c;
    c.ticked = r->check->isChecked();
    c.id = id;
    c.code = r->values.empty() ? QString() : r->values.front()->text();
    c.name = r->nameBox ? r->nameBox->text() : QString();
    c.op = r->op ? r->op->currentText() : QString();
    return c;
}

DateCondition TConditionDialog::Date(int n) const
{
    const Row *r = RowOf(n);
    DateCondition d;
    // A row with fewer than two boxes is no date row and yields an unticked range. The texts are
    // handed on unparsed.
    if (!r || r->values.size() < 2)
        return d;
    d.ticked = r->check->isChecked();
    d.start = r->values[0]->text();
    d.end = r->values[1]->text();
    return d;
}

}  // namespace lists::conditions
