/*
 * Runs the header side of the invoice window and keeps its look and commands in step with the
 * document. A header change arrives in onHeaderField, which refreshes what hangs on that field, or
 * everything through Loaded when no field is named. Moves of the focus, the current line or the
 * tree lead to A_ACTION_CONTROL, which takes a snapshot with Context and applies the answer of
 * DecideActions. Widgets are found by object name, so the tables here must match the names on the
 * cover and in the footer. The footer must stand before the commands object is made, since its
 * constructor installs the field keys.
 */
#include "editors/window/seal_image.h"
#include "editors/invoice/seikyu_header_commands.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/lookup_colours.h"
#include "data/modules/pick_lists.h"
#include "editors/document/seikyu_document.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_actions.h"
#include "editors/invoice/seikyu_enabling.h"
#include "editors/window/customer_pick.h"
#include "editors/window/totals_footer.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QPalette>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

// ---------------------------------------------------------------- address dialog

namespace {

const window::HeaderDialogKind &addressKind()
{
    // A static, so the reference handed to the base class stays good for as long as any dialog
    // lives.
    static const window::HeaderDialogKind kind{QStringLiteral("S"), QStringLiteral("seikyu"), 10};
    return kind;
}

}  // namespace

TF_seikyu_address::TF_seikyu_address(TSeikyuDocument &doc, QWidget *owner)
    : TAddressDialog(addressKind(), doc.Header(), owner)
{
    setObjectName(QStringLiteral("F_seikyu_address"));
}

void TF_seikyu_address::keyPressEvent(QKeyEvent *event)
{
    // The invoice's address dialog has no buttons: Esc closes it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event keeps it from travelling on to the owner, and the return keeps the
        // base class from handling the same key again.
        event->accept();
        reject();
        return;
    }
    TAddressDialog::keyPressEvent(event);
}

namespace seikyu {

// ---------------------------------------------------------------- footer

namespace {

using totals_footer::Cell;
using totals_footer::Panel;
using totals_footer::Row;
using enum totals_footer::Column;

// The two discount hints ask for a minus sign, so an entered discount is a negative amount and
// AmountColor shows it red.
const char *const kBeforeHint = "税前値引の金額をマイナスをつけて入力します。";
const char *const kAfterHint = "税後値引の金額をマイナスをつけて入力します。";
const char *const kNoteHint = "値引の備考欄です。";
const char *const kTaxHint = "消費税率を入力します。";
const char *const kRoumuhiHint = "労務費の金額を入力します。";

const totals_footer::Layout &invoiceLayout()
{
    // The rows both tabs share are written once and copied into the layout, so they must be
    // declared before it. A change to one of them shows on both tabs.
    static const std::vector<Row> welfare = {
        {"[工　事　計]", {{"S_KOJI_KEI", Amount}}},
        {"[うち労務費]", {{"S_ROUMUHI", Amount, kRoumuhiHint}}},
        {"[法定福利費]", {{"S_H_FUKURIHI", Amount}}},
    };
    static const Row kisei = {"[既請求金額]", {{"S_KISEIKYU", Amount}, {"S_KISEIKYU_TEKIYO", Note}}};
    static const Row komi = {"[税込み合計]", {{"S_KEI_KOMI", Amount}}};
    static const Row uchikin = {"[内　　　金]", {{"UCHIKIN", Amount}}};
    static const Row hikazei = {"[うち非課税]", {{"S_HIKAZEI", Amount}}};
    static const Row afterTax = {"[値　　　引]",
                                 {{"S_AF_NEBIKI", Amount, kAfterHint}, {"S_AF_NEBIKI_TEKIYO", Note, kNoteHint}}};
    // The "2" of the second tab is the suffix of its edits' names: UCHIKIN is shown by DBE_UCHIKIN
    // on the first tab and by DBE_UCHIKIN2 on the second. The tax row differs too: S_KEI_TAX on
    // the first tab, S_TAX on the second.
    static const totals_footer::Layout layout{
        {QStringLiteral("金額"), QString(), QString(), QString(), QStringLiteral("備考"), QStringLiteral("税率")},
        {
            {"TabSheet1", "税抜", QString(),
             {Panel{"P_H_FUKURIHI_NUKI", welfare, true},
              Panel{"P_BE_NEBIKI_NUKI",
                    {{"[値　　　引]",
                      {{"S_BE_NEBIKI", Amount, kBeforeHint}, {"S_BE_NEBIKI_TEKIYO", Note, kNoteHint}}}}},
              Panel{"P_AF_NEBIKI_NUKI",
                    {{"[合　　　計]", {{"S_KEI", Amount}}},
                     hikazei,
                     {"[消　費　税]", {{"S_KEI_TAX", Amount}, {"TAX_RITSU", TaxRate, kTaxHint}}},
                     afterTax,
                     kisei,
                     komi,
                     uchikin,
                     {"[ご請求金額]", {{"SASHIHIKI", Amount}}}}}}},
            {"TabSheet2", "税込", QStringLiteral("2"),
             {Panel{"P_H_FUKURIHI_KOMI", welfare, true},
              Panel{"P_AF_NEBIKI_KOMI",
                    {afterTax,
                     kisei,
                     komi,
                     hikazei,
                     {"[消　費　税]", {{"S_TAX", Amount}, {"TAX_RITSU", TaxRate, kTaxHint}}},
                     uchikin,
                     {"[御請求金額]", {{"SASHIHIKI", Amount}}}}}}},
        }};
    return layout;
}

// The buttons beside the totals: (the total's edit, the command, caption).
struct FooterButton {
    const char *edit;
    const char *action;
    const char *caption;
};
// A total on both tabs needs two rows here, one for each edit name. S_KEI stands on the first tab
// only, so its button has no partner ending in 2.
const FooterButton kFooterButtons[] = {
    {"DBE_UCHIKIN", "A_UCHIKIN_LIST", "内金"},        {"DBE_UCHIKIN2", "A_UCHIKIN_LIST", "内金"},
    {"DBE_S_KEI_KOMI", "A_NEBIKI_CALC", "値引調整"},  {"DBE_S_KEI_KOMI2", "A_NEBIKI_CALC", "値引調整"},
    {"DBE_S_KISEIKYU", "A_KISEIKYU", "既請求"},       {"DBE_S_KISEIKYU2", "A_KISEIKYU", "既請求"},
    {"DBE_S_KEI", "A_NEBIKI_CALC_NUKI", "値引調整"},  {"DBE_S_H_FUKURIHI", "A_H_FUKURIHI", "設定"},
    {"DBE_S_H_FUKURIHI2", "A_H_FUKURIHI", "設定"},
};

}  // namespace

// Build makes the tabs and edits first; the loop then finds each edit by name and sets its button
// on the same row. Called in the other order, the lookups would find nothing and no button would
// appear.
void BuildFooter(QWidget *footer, ds::ClientDataSet &header, const std::function<void(const char *)> &run)
{
    totals_footer::Build(footer, header, invoiceLayout(), nullptr);
    for (const FooterButton &b : kFooterButtons) {
        auto *edit = footer->findChild<QLineEdit *>(QString::fromLatin1(b.edit));
        // An edit that is not found, or whose parent has no grid layout, simply gets no button.
        auto *grid = edit ? qobject_cast<QGridLayout *>(edit->parentWidget()->layout()) : nullptr;
        if (!grid)
            continue;
        int row = 0, col = 0, rs = 0, cs = 0;
        // Only the row is used. The column is fixed as the one after the tax rate, so the buttons
        // line up and cover neither a note nor a rate.
        grid->getItemPosition(grid->indexOf(edit), &row, &col, &rs, &cs);
        auto *button = new QToolButton(edit->parentWidget());
        // Drops the four characters "DBE_": DBE_UCHIKIN2 gives SB_UCHIKIN2.
        button->setObjectName(QStringLiteral("SB_") + QString::fromLatin1(b.edit).mid(4));
        button->setText(QString::fromUtf8(b.caption));
        // A click leaves the focus where it was instead of taking it to the button.
        button->setFocusPolicy(Qt::NoFocus);
        const char *action = b.action;
        // Holds its own copy of run, so the caller's function object may go; action points to a
        // literal, which lives as long as the program. An empty run makes the click do nothing.
        QObject::connect(button, &QToolButton::clicked, footer, [run, action] {
            if (run)
                run(action);
        });
        grid->addWidget(button, row, TaxRate + 1);
    }
}

// Plain field names, without "DBE_" or the tab's suffix, which A_EDIT_FONT_COLOR_CHANGE adds.
// S_KEI_TAX is not among them because its edit takes the colour of S_TAX.
const QStringList &NegativeRedFields()
{
    static const QStringList fields = {
        QStringLiteral("S_BE_NEBIKI"), QStringLiteral("S_KOJI_KEI"),  QStringLiteral("S_ROUMUHI"),
        QStringLiteral("S_H_FUKURIHI"), QStringLiteral("S_KEI"),      QStringLiteral("S_HIKAZEI"),
        QStringLiteral("S_TAX"),        QStringLiteral("S_KEI_KOMI"), QStringLiteral("S_AF_NEBIKI"),
        QStringLiteral("UCHIKIN"),      QStringLiteral("S_KISEIKYU"), QStringLiteral("SASHIHIKI")};
    return fields;
}

// Zero counts as not negative. The palette is read on each call, so a changed application palette
// shows at the next colouring.
QColor AmountColor(double value)
{
    return value < 0 ? QColor(Qt::red) : QApplication::palette().color(QPalette::WindowText);
}

// ---------------------------------------------------------------- commands

const QString TSeikyuHeaderCommands::ImageErrorText = QStringLiteral("印鑑画像を読み込めませんでした。");

// The window is the parent and so deletes this object. The constructor looks up actions, fields,
// grids and pop-ups by what the window holds at this moment, so all of them must be built before
// it runs.
TSeikyuHeaderCommands::TSeikyuHeaderCommands(TF_seikyu_sub &w) : QObject(&w), w_(w)
{
    setObjectName(QStringLiteral("SeikyuHeaderCommands"));
    auto on = [this](const char *name, void (TSeikyuHeaderCommands::*run)()) {
        // An action the window does not have is passed over, and its command is then not wired.
        if (QAction *a = w_.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, run);
    };
    on("A_CUST_LIST", &TSeikyuHeaderCommands::A_CUST_LISTExecute);
    on("A_ADDRESS", &TSeikyuHeaderCommands::A_ADDRESSExecute);
    on("A_ACTION_CONTROL", &TSeikyuHeaderCommands::A_ACTION_CONTROL);
    on("A_EDIT_FONT_COLOR_CHANGE", &TSeikyuHeaderCommands::A_EDIT_FONT_COLOR_CHANGE);
    on("A_JYOKYO_FLG_FONT_COLOR", &TSeikyuHeaderCommands::A_JYOKYO_FLG_FONT_COLOR);
    on("A_IMAGE_LOAD", &TSeikyuHeaderCommands::A_IMAGE_LOAD);
    on("A_ROUMUHI_EDIT_CHANGE", &TSeikyuHeaderCommands::A_ROUMUHI_EDIT_CHANGE);
    on("A_BRING_TO_FRONT", &TSeikyuHeaderCommands::A_BRING_TO_FRONT);
    // A_DUMMY and A_DUMMY2 only hold their keys, so that Ctrl+Tab does not
    // switch the page controls.

    // The seal image beside the staff.
    if (auto *staff = w_.findChild<QWidget *>(QStringLiteral("DBE_SYAIN_ID"))) {
        // Made only where the staff field exists; otherwise Image1 stays null, which A_IMAGE_LOAD
        // tests for.
        Image1 = new QLabel(staff->parentWidget());
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setToolTip(QStringLiteral("担当者の印鑑画像"));
        Image1->setAlignment(Qt::AlignCenter);
        Image1->setFixedSize(64, 64);
        if (auto *box = staff->parentWidget()->layout())
            box->addWidget(Image1);
    }

    installFieldKeys();

    TSeikyuDocument &d = w_.Document();
    d.OnActionControl = [this] { A_ACTION_CONTROL(); };
    // A signal without a field becomes an empty name, which onHeaderField takes as a change of the
    // whole header.
    connect(&d.Header(), &ds::ClientDataSet::fieldChanged, this,
            [this](ds::Field *f) { onHeaderField(f ? f->FieldName() : QString()); });
    connect(w_.A_TREE_VISIBLE, &QAction::toggled, this, [this] { A_ACTION_CONTROL(); });
    connect(w_.VST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { A_ACTION_CONTROL(); });
    for (grid::TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2})
        if (g->selectionModel())
            connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { A_ACTION_CONTROL(); });
    // The pop-ups offer what the rules allow at the moment they open.
    for (const char *menu : {"PM_VST", "PM_GRID"})
        if (QMenu *m = w_.COMMANDS->Popups.value(QString::fromLatin1(menu)))
            connect(m, &QMenu::aboutToShow, this, &TSeikyuHeaderCommands::A_ACTION_CONTROL);
    // A command that moved or changed the lines: once the events settle.
    auto *later = new QTimer(this);
    // With interval 0 the timer fires when control is back in the event loop, and a start while it
    // is pending only restarts it. A command that moves through 50 lines thus leads to one pass
    // over the rules, not 50, and the pass sees the finished state.
    later->setSingleShot(true);
    later->setInterval(0);
    connect(later, &QTimer::timeout, this, &TSeikyuHeaderCommands::A_ACTION_CONTROL);
    // QTimer::start has several overloads; qOverload<> picks the one without arguments.
    for (auto signal : {&ds::ClientDataSet::currentChanged, &ds::ClientDataSet::dataSetChanged})
        connect(&d.Lines(), signal, later, qOverload<>(&QTimer::start));
    // The new focus is null when the application loses it. That case and focus in other windows
    // are ignored, so the commands keep their last state until the focus comes back into this
    // window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == &w_ || w_.isAncestorOf(now)))
            A_ACTION_CONTROL();
    });
}

// Open for fields that take Japanese text, closed for numbers, dates, telephone and id fields. The
// modes are held as int and cast back to TImeMode in installFieldKeys.
const std::vector<std::pair<const char *, int>> &TSeikyuHeaderCommands::CoverImeModes()
{
    static const std::vector<std::pair<const char *, int>> modes = {
        {"DBE_S_TITLE", imOpen},      {"DBE_S_NO", imClose},        {"DBE_CUST_NAME", imOpen},
        {"DBE_KEISYO", imOpen},       {"DBE_S_SAKI", imOpen},       {"DBE_TEL", imClose},
        {"DBE_FAX", imClose},         {"DBE_KOJI_NAME", imOpen},    {"DBE_KOJI_BASYO", imOpen},
        {"DBE_S_KOMOKU1", imOpen},    {"DBE_S_KOMOKU2", imOpen},    {"DBE_S_KOMOKU3", imOpen},
        {"DBE_S_KOMOKU4", imOpen},    {"DBE_S_KOMOKU5", imOpen},    {"DBE_S_KOMOKU6", imOpen},
        {"DBE_S_DATE", imClose},      {"DBE_JYOKYO_FLG", imClose},  {"DBE_KOJI_ID", imClose},
        {"DBE_SYAIN_ID", imClose},    {"DBE_FORMAT_ID", imClose},   {"DBM_S_KOMOKU7", imOpen},
        {"DBM_S_KOMOKU8", imOpen},    {"DBE_S_KOMOKU8", imOpen},    {"DBE_TAX_RITSU3", imClose},
        {"DBM_S_BIKOU", imOpen},
    };
    return modes;
}

// The cover's and the footer's fields: the input method of each, the
// focus colour, and Up and Down moving between them.
void TSeikyuHeaderCommands::installFieldKeys()
{
    // A name with no widget on the window is passed over.
    for (const auto &[name, mode] : CoverImeModes())
        if (auto *f = w_.findChild<QWidget *>(QString::fromLatin1(name)))
            MainHelpers::SetImeMode(f, static_cast<TImeMode>(mode));
    for (const char *area : {"P_OMOTE", "P_FOOTER"}) {
        QWidget *root = w_.findChild<QWidget *>(QString::fromLatin1(area));
        if (!root)
            continue;
        MainHelpers::InstallFieldBehaviours(root);
        // An editable combo box and its inner line edit both get the filter, as the search goes
        // through all levels. Qt asks the filter installed last first, so Up and Down are seen
        // here before any filter put on the field earlier. Fields added after this run are not
        // covered.
        for (QWidget *f : root->findChildren<QWidget *>())
            if (qobject_cast<QLineEdit *>(f) || qobject_cast<QComboBox *>(f))
                f->installEventFilter(this);
    }
}

// Turns a plain Up or Down into the Tab key, so the fields follow the window's tab order and no
// second order has to be kept. Arrows with a modifier pass through, so Alt+Down still opens a
// combo box.
bool TSeikyuHeaderCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    auto *field = qobject_cast<QWidget *>(watched);
    // The line edit of a combo box speaks for its box.
    if (field && qobject_cast<QComboBox *>(field->parentWidget()))
        field = field->parentWidget();
    if (!field)
        return false;
    // Down becomes Tab and Up becomes Shift+Tab, which Qt delivers as Backtab.
    QKeyEvent tab(QEvent::KeyPress, key->key() == Qt::Key_Down ? Qt::Key_Tab : Qt::Key_Backtab,
                  key->key() == Qt::Key_Down ? Qt::NoModifier : Qt::ShiftModifier);
    // The event is handled before sendEvent returns, so it may live on the stack. It passes this
    // filter as well, but its key is neither Up nor Down, so it goes on to the field and does not
    // loop.
    QApplication::sendEvent(field, &tab);
    // The arrow itself is swallowed; otherwise a combo box would also change its choice while the
    // focus moves away.
    return true;
}

// Gathers all that the rules may ask into plain values and changes nothing, so DecideActions can
// work without the window. Without a valid focused node the line values keep their defaults.
window::ActionContext TSeikyuHeaderCommands::Context() const
{
    window::ActionContext c;
    TSeikyuDocument &doc = w_.Document();
    c.treeShown = w_.A_TREE_VISIBLE->isChecked();
    c.coverShown = w_.IsCoverShown();
    c.gridEditing = w_.DBGrid1->IsEditing() || w_.DBGrid2->IsEditing();
    // The shortcut of A_INSERT stands for the whole set of edit keys: when it is empty, they count
    // as switched off.
    if (QAction *insert = w_.Action(QStringLiteral("A_INSERT")))
        c.editKeysOff = insert->shortcut().isEmpty();
    TSeikyuTree &t = doc.VST();
    const tree::NodeId n = t.FocusedNode;
    // The focused node may be none or no longer in the tree, so it is tested before its data is
    // read.
    c.hasFocusedNode = doc.IsOpen() && n != tree::NoNode && t.IsValid(n);
    if (c.hasFocusedNode) {
        const TSeikyuTreeData &data = t.Data(n);
        c.kubun = data.R_KUBUN_FLG;
        c.expense = !data.R_KEIHI_RITSU.isZero();
        c.hasChildren = t.HasChildren(n);
        c.belowTop = t.Level(n) > 0;
    }
    // The current row speaks for the line being edited.
    ds::ClientDataSet &lines = doc.Lines();
    if (c.hasFocusedNode && lines.Active() && !lines.IsEmpty()) {
        c.kubun = lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString();
        c.expense = lines.FieldByName(QStringLiteral("KEIHI_RITSU")).AsFloat() != 0;
    }
    c.grid2Field = w_.DBGrid2->SelectedFieldName();
    const QWidget *focus = QApplication::focusWidget();
    // True for the widget itself and for anything inside it, so a cell editor open in a grid
    // counts as the grid. Without a focus widget it is false.
    auto within = [focus](const QWidget *v) { return focus && v && (focus == v || v->isAncestorOf(focus)); };
    c.grid2Active = within(w_.DBGrid2);
    c.cutPending = doc.CUT_FLG;
    c.copyCount = static_cast<int>(doc.SL_COPY_LIST.size());
    c.focusInLines = within(w_.DBGrid1) || within(w_.DBGrid2) || within(w_.VST);
    c.pricesWithTax = !doc.NebikiCalcNukiEnabled();
    return c;
}

// Takes a fresh snapshot each time and applies the whole decision, so it can be called from any
// signal and as often as needed. Commands the decision does not name keep the state they have.
void TSeikyuHeaderCommands::A_ACTION_CONTROL()
{
    const window::ActionDecision d = DecideActions(Context());
    if (d.restoreEditKeys)
        w_.COMMANDS->SetEditKeys(true);
    for (auto it = d.enabled.cbegin(); it != d.enabled.cend(); ++it) {
        // A command whose work has not landed stays disabled.
        const ActionSpec *spec = FindSpec(it.key());
        if (spec && spec->later)
            continue;
        if (QAction *a = w_.Action(it.key()))
            a->setEnabled(it.value());
    }
    // An empty caption means that the present one stays.
    if (!d.copyInsertCaption.isEmpty())
        if (QAction *a = w_.Action(QStringLiteral("A_REC_COPY_INSERT")))
            a->setText(d.copyInsertCaption);
}

// ---------------------------------------------------------------- customer and address

void TSeikyuHeaderCommands::A_CUST_LISTExecute()
{
    TSeikyuDocument &d = w_.Document();
    // The tests stop at the first that fails, so the lock is asked, with its warning, only for an
    // open invoice with a working connection.
    if (!d.IsOpen() || !d.Module().DB_CONNECT_CHK() || d.LockCheck(true))
        return;
    // The customer's record id stays as it was: only the texts are taken.
    window::PickCustomer(w_, d.Header(), window::CustomerFields("S_SAKI"), false);
}

void TSeikyuHeaderCommands::A_ADDRESSExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!window::WorkingIn(&w_) || !d.IsOpen() || d.LockCheck(true))
        return;
    TF_seikyu_address dlg(d, &w_);
    // The result of the dialog is not used here: Esc ends it with reject, yet the header is posted
    // on closing.
    if (ShowAddress)
        ShowAddress(dlg);
    else
        dlg.exec();
    w_.update();
}

// ---------------------------------------------------------------- look

void TSeikyuHeaderCommands::setFieldColor(const QString &name, const QColor &color)
{
    // Colours every widget of that name, and none when the name does not exist. Callers can
    // therefore try names that only one of the tabs has.
    for (QWidget *e : w_.findChildren<QWidget *>(name)) {
        // Works on a copy of the widget's own palette so that its other colours stay. Edits draw
        // with Text and labels with WindowText, so both are set.
        QPalette p = e->palette();
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::WindowText, color);
        e->setPalette(p);
    }
}

void TSeikyuHeaderCommands::A_EDIT_FONT_COLOR_CHANGE()
{
    ds::ClientDataSet &h = w_.Document().Header();
    if (!h.Active() || h.IsEmpty())
        return;
    for (const QString &field : NegativeRedFields()) {
        const ds::Field *f = h.FindField(field);
        // A header without this field is no error; the field is just not coloured.
        if (!f)
            continue;
        const QColor c = AmountColor(f->AsFloat());
        // The tax on the tab without tax shows S_KEI_TAX under the same colour.
        const QString shown = field == QLatin1String("S_TAX") ? QStringLiteral("S_KEI_TAX") : field;
        // Each total is coloured on both tabs: S_TAX at -120 turns DBE_S_TAX, DBE_S_TAX2 and
        // DBE_S_KEI_TAX red, and at 0 all three take the text colour.
        setFieldColor(QStringLiteral("DBE_") + field, c);
        setFieldColor(QStringLiteral("DBE_") + field + QLatin1Char('2'), c);
        if (shown != field)
            setFieldColor(QStringLiteral("DBE_") + shown, c);
    }
}

void TSeikyuHeaderCommands::A_JYOKYO_FLG_FONT_COLOR()
{
    ds::ClientDataSet &h = w_.Document().Header();
    // With no open header the flag stays empty, and StatusColour still gives the colour for it, so
    // the field does not keep that of an earlier invoice.
    QString flag;
    if (h.Active() && !h.IsEmpty())
        flag = h.FieldByName(QStringLiteral("JYOKYO_FLG")).AsString();
    setFieldColor(QStringLiteral("DBE_JYOKYO_FLG"), StatusColour(flag, &w_.Lookup()));
}

void TSeikyuHeaderCommands::A_IMAGE_LOAD()
{
    if (Image1)
        window::LoadSealImage(*Image1, w_.Document().Header(), &w_, ImageErrorText);
}

void TSeikyuHeaderCommands::A_ROUMUHI_EDIT_CHANGE()
{
    // The document works out which edits are open; here the answer is put on the two labour-cost
    // totals. They can be typed in only when s.totals is set and the invoice is not locked.
    // Read-only is set on the field's binding, not on the edit, and an edit without a binding is
    // left alone.
    const TSeikyuDocument::RoumuhiEditStates s = w_.Document().A_ROUMUHI_EDIT_CHANGE();
    const bool locked = w_.Document().LOCK_FLG && w_.Document().LockFeatureOn();
    for (const char *name : {"DBE_S_ROUMUHI", "DBE_S_ROUMUHI2"})
        if (auto *e = w_.findChild<QLineEdit *>(QString::fromLatin1(name)))
            if (auto *b = e->findChild<ds::FieldBinding *>())
                b->setReadOnly(!s.totals || locked);
}

void TSeikyuHeaderCommands::A_BRING_TO_FRONT()
{
    // Each raise puts the widget above its siblings, so the order of the list is the stacking
    // order and DBE_S_KOMOKU1 ends on top.
    for (const char *name : {"DBE_JYOKYO_FLG", "DBE_CUST_NAME", "DBE_KEISYO", "DBE_KOJI_NAME", "DBM_S_KOMOKU7",
                             "DBE_S_KOMOKU5", "DBE_S_KOMOKU4", "DBE_S_KOMOKU3", "DBE_S_KOMOKU2", "DBE_S_KOMOKU1"})
        if (auto *c = w_.findChild<QWidget *>(QString::fromLatin1(name)))
            c->raise();
}

// Brings all that depends on the header up to date at once. It only reads the document and sets
// the look, so it may run again for the same invoice.
void TSeikyuHeaderCommands::Loaded()
{
    w_.setWindowTitle(w_.Document().A_TITLE_WRITE());
    A_JYOKYO_FLG_FONT_COLOR();
    A_EDIT_FONT_COLOR_CHANGE();
    A_ROUMUHI_EDIT_CHANGE();
    A_IMAGE_LOAD();
    A_BRING_TO_FRONT();
    A_ACTION_CONTROL();
}

// Refreshes only what shows the changed field, so typing in one field does not reload the seal
// image or recolour everything. A new display that depends on a header field needs its branch here
// as well as its call in Loaded.
void TSeikyuHeaderCommands::onHeaderField(const QString &field)
{
    if (field.isEmpty()) {
        Loaded();
        return;
    }
    if (field == QLatin1String("S_NO") || field == QLatin1String("KOJI_NAME"))
        w_.setWindowTitle(w_.Document().A_TITLE_WRITE());
    else if (field == QLatin1String("JYOKYO_FLG"))
        A_JYOKYO_FLG_FONT_COLOR();
    else if (field == QLatin1String("SYAIN_ID"))
        A_IMAGE_LOAD();
    else if (field == QLatin1String("ROUMUHI_HOU"))
        A_ROUMUHI_EDIT_CHANGE();
    else if (field == QLatin1String("TANKA_KUBUN"))
        A_ACTION_CONTROL();
    // S_KEI_TAX is named apart because the list does not hold it, although its edit is coloured
    // too.
    if (NegativeRedFields().contains(field) || field == QLatin1String("S_KEI_TAX"))
        A_EDIT_FONT_COLOR_CHANGE();
}

}  // namespace seikyu
