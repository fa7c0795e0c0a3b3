// The order window's line commands: each checks what the window knows (the
// grid has the focus, the window is active, the column) and hands the rest
// to the order document; the grid's cell rules, drawing and page marks; the
// pickers of a line cell and the find dialog.

#include "editors/purchasing/f_tyumon_sub.h"

#include "app/common/main_helpers.h"
#include "editors/window/calc_dialogs.h"
#include "app/dialogs/option_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/buzai_list_owner.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "editors/window/serch_dialog.h"
#include "editors/purchasing/tyumon_actions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");

// Compares the stored KUBUN_FLG text; any other value, blank included, is treated as an ordinary
// line.
bool isSum(const QString &kubun) { return kubun == kSyokei || kubun == kGokei; }

// Red sits in the low byte: 0x00C0FF becomes red 255, green 192, blue 0.
QColor colorOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// A material record dialog is open (one at a time).
bool buzaiSubOpen_ = false;

// TF_serch_tyumon::Field() indexes this with the dialog's chosen column, so the order here must
// follow the dialog's columns.
const char *const kFindFields[] = {"KOMOKU_NAME", "SHIYO", "TANI", "TEKIYO"};

}  // namespace


// The materials list writes into the order through these.
class TF_tyumon_sub::BuzaiOwner : public IBuzaiListOwner {
public:
    // Passes the materials list's calls on to the window's document. It holds only a reference, so
    // the window must outlive it.
    explicit BuzaiOwner(TF_tyumon_sub &w) : w_(w) {}
    QString BuzaiKind() const override { return QStringLiteral("注文"); }
    ds::ClientDataSet &BuzaiLines() override { return w_.doc_.Lines(); }
    bool LockCheck(bool dlg) override { return w_.doc_.LockCheck(dlg); }
    bool A_APPEND() override { return w_.doc_.AppendLine(); }
    bool A_INSERT() override { return w_.doc_.A_INSERT(); }

private:
    TF_tyumon_sub &w_;
};

// The order's find dialog: the shared find dialog over the order's lines,
// its pick lists called for the order.
static const window::FindDialogKind &OrderFindDialog()
{
    // Created on first use and kept until the program ends, so the reference handed to the dialog
    // stays valid.
    static const window::FindDialogKind kind{QStringLiteral("F_serch_tyumon"), QStringLiteral("注文")};
    return kind;
}

TF_serch_tyumon::TF_serch_tyumon(QWidget *owner) : TFindDialog(OrderFindDialog(), owner) {}

QString TF_serch_tyumon::Field() const
{
    return QString::fromLatin1(kFindFields[static_cast<int>(ChosenColumn())]);
}

// ---------------------------------------------------------------- wiring

void TF_tyumon_sub::wireLineCommands()
{
    // Looks the action up by name. Giving the window as context ends the connection when the
    // window is destroyed.
    auto on = [this](const char *name, std::function<void()> handler) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, std::move(handler));
    };
    on("A_INSERT", [this] { A_INSERTExecute(); });
    on("A_DELETE", [this] { A_DELETEExecute(); });
    on("A_SYOKEI", [this] { A_KEIExecute(false); });
    on("A_GOKEI", [this] { A_KEIExecute(true); });
    on("A_MOVE_UP", [this] { A_MOVEExecute(true); });
    on("A_MOVE_DOWN", [this] { A_MOVEExecute(false); });
    // The actions are refreshed even when the copy was refused for lack of focus.
    on("A_REC_COPY", [this] {
        if (isActiveWindow() && gridFocused())
            doc_.A_REC_COPY();
        A_ACTION_CONTROL();
    });
    on("A_REC_PASTE", [this] {
        if (isActiveWindow() && gridFocused())
            doc_.A_REC_PASTE();
        afterLines();
    });
    // The connection check stands last, so it runs only once window and focus have passed.
    on("A_REC_COPY_INSERT", [this] {
        if (isActiveWindow() && gridFocused() && m_.DB_CONNECT_CHK())
            doc_.A_REC_COPY_INSERT();
        afterLines();
    });
    on("A_CLIPBRD_COPY", [this] {
        // Text still in an open cell is written first, so it is part of the copied line. An empty
        // result leaves the clipboard as it was.
        commitCell();
        const QString text = doc_.ClipboardText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    });
    on("A_CLIPBRD_PASTE", [this] { A_CLIPBRD_PASTEExecute(); });
    on("A_COPY", [this] { A_COPYExecute(); });
    on("A_EDIT", [this] { A_EDITExecute(); });
    on("A_HASU_SYORI", [this] { A_HASU_SYORIExecute(); });
    on("A_SERCH", [this] { A_SERCHExecute(); });
    on("A_CALCULATOR", [this] { A_CALCULATORExecute(); });
    on("A_BUZAI_LIST", [this] { A_BUZAI_LISTExecute(); });
    on("A_BUZAI_APPEND", [this] { A_BUZAI_APPENDExecute(); });
    on("A_MITSUMORI_READ", [this] { A_MITSUMORI_READExecute(); });

    // The cell rules: no editor on a locked order, on the taxable mark, on a
    // subtotal or total line, or on an amount computed from quantity and
    // price. An editor that opens takes the function keys and the pop-up.
    DBGrid1->CanEditShow = [this](int row, const QString &field) {
        // More than a question: when the answer is yes it also hands the function keys and the
        // pop-up to the editor, so it should be asked only when an editor is about to open.
        ds::ClientDataSet &lines = doc_.Lines();
        if (doc_.LockCheck(false) || field == QLatin1String("TAX_FLG") || !lines.Active())
            return false;
        auto value = [&](const char *name) {
            ds::Field *f = lines.FindField(QString::fromLatin1(name));
            // Reads the row being asked about without moving the cursor, which may stand on
            // another line. A field that doesn't exist reads as null.
            return f ? lines.VisibleValue(row, f->Index()) : QVariant();
        };
        if (isSum(value("KUBUN_FLG").toString()))
            return false;
        // With quantity 3 and no price the amount may be typed; once both are filled it is the
        // product and stays closed.
        if (field == QLatin1String("T_KEI") && !value("SU").isNull() && !value("T_TANKA").isNull())
            return false;
        COMMANDS->SetEditKeys(false);
        DBGrid1->setPopupMenu(nullptr);
        return true;
    };
    // The view closes its editor before this runs; the keys come back at once.
    auto editorClosed = [this] {
        // False means an editor is still open, and keys and pop-up must then stay with it.
        if (DBGrid1->IsEditing())
            return false;
        DBGrid1->setPopupMenu(COMMANDS->Popups.value(QStringLiteral("PM_GRID")));
        A_ACTION_CONTROL();
        return true;
    };
    connect(DBGrid1->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this, editorClosed] {
        // If the grid still reports editing during the signal, the test is repeated once on the
        // next turn of the event loop.
        if (!editorClosed())
            QTimer::singleShot(0, this, [editorClosed] { editorClosed(); });
    });
    connect(DBGrid1, &grid::TMultiTitleJvDBGrid::editButtonClicked, this,
            [this](const QString &field) { cellButton(field); });
    DBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) { drawCell(c); };
    // A double-click on any cell but the taxable mark opens the line's settings.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &at) {
        // Goes through the action rather than calling the method, so a disabled action also blocks
        // the double-click.
        if (at.isValid() && DBGrid1->column(at.column()).fieldName != QLatin1String("TAX_FLG"))
            if (QAction *a = Action(QStringLiteral("A_EDIT")); a && a->isEnabled())
                a->trigger();
    });
}

void TF_tyumon_sub::A_GRID_IME_MODE()
{
    // With the setting off the input mode is left alone in all columns. With it on, the four text
    // columns open the IME and the others close it.
    const bool on = settings::Current().GRID_IME_CNTRL_FLG == QLatin1String("True");
    static const QSet<QString> japanese{QStringLiteral("KOMOKU_NAME"), QStringLiteral("SHIYO"),
                                        QStringLiteral("TEKIYO"), QStringLiteral("TANI")};
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        DBGrid1->setColumnImeMode(i, !on ? imDontCare
                                         : japanese.contains(DBGrid1->column(i).fieldName) ? imOpen : imClose);
}

void TF_tyumon_sub::ShowLinePosition()
{
    ds::ClientDataSet &lines = doc_.Lines();
    if (!lines.Active() || !SB_PANELS[1])
        return;
    const QLocale c(QLocale::English);
    SB_PANELS[1]->setText(QStringLiteral("行:  ") + c.toString(lines.IsEmpty() ? 0 : lines.RecNo()) +
                          QStringLiteral(" / ") + c.toString(lines.RecordCount()));
}

bool TF_tyumon_sub::COPY_SUB(bool up)
{
    if (settings::Current().UPKEY_COPY != QLatin1String("True") || !DBGrid1->IsEditing() || doc_.IsSumLine())
        return false;
    const int col = DBGrid1->SelectedIndex();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (col < 0 || DBGrid1->column(col).readOnly || !editor)
        return false;
    if (up)
        ++COPY_LINE;
    else if (COPY_LINE > 0)
        --COPY_LINE;
    QVariant value;
    // COPY_LINE goes in by reference and comes back cut at the first line, so further Up presses
    // don't have to be undone by as many Down presses.
    const int source = doc_.LineAbove(currentField(), COPY_LINE, value);
    if (source <= 0)
        return true;
    QString text;
    // Fifteen significant digits keep 1234567.5 whole, where the default six would turn it into
    // exponent form.
    if (!value.isNull())
        text = value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    editor->setText(text);
    // The source mark is drawn for another line only; at distance 0 it is removed.
    COPY_RECNO = COPY_LINE > 0 ? source : 0;
    DBGrid1->viewport()->update();
    return true;
}

void TF_tyumon_sub::EnterCopy()
{
    // Fills a blank cell from the line above. Both the editor's text and the stored field must be
    // empty, so neither typed nor saved content is replaced.
    if (settings::Current().EnterKeyCopyFlg != QLatin1String("True") || !DBGrid1->IsEditing() || doc_.IsSumLine())
        return;
    const int col = DBGrid1->SelectedIndex();
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (col < 0 || DBGrid1->column(col).readOnly || !editor || !editor->text().isEmpty())
        return;
    ds::Field *f = doc_.Lines().FindField(currentField());
    if (!f || !f->IsNull() || !doc_.A_COPY(currentField()))
        return;
    // The open cell shows the copied value, which the move on writes back.
    editor->setText(f->EditText());
    DBGrid1->viewport()->update();
}

void TF_tyumon_sub::EndCopy()
{
    // Remembered before the reset, so a repaint happens only if a source mark was on screen.
    const bool shown = COPY_RECNO > 0;
    COPY_LINE = 0;
    COPY_RECNO = 0;
    if (shown)
        DBGrid1->viewport()->update();
}

bool TF_tyumon_sub::ToggleTaxMark()
{
    ds::ClientDataSet &lines = doc_.Lines();
    // The lock test comes last because it shows a message, which should appear only where the mark
    // could otherwise be changed.
    if (currentField() != QLatin1String("TAX_FLG") || !lines.Active() || lines.IsEmpty() || doc_.IsSumLine() ||
        doc_.LockCheck(true))
        return false;
    ds::Field &f = lines.FieldByName(QStringLiteral("TAX_FLG"));
    // A line already being edited or inserted keeps that state.
    if (lines.State() == ds::DataSetState::Browse)
        lines.Edit();
    // The mark stands for non-taxable. Turning it off stores null rather than an empty text.
    if (f.AsString() == QStringLiteral("※"))
        f.Clear();
    else
        f.SetAsString(QStringLiteral("※"));
    DBGrid1->viewport()->update();
    return true;
}

bool TF_tyumon_sub::gridFocused() const
{
    QWidget *focus = keysOwner(QApplication::focusWidget());
    // A cell editor is a child of the grid and counts as the grid having the focus.
    return focus && (focus == DBGrid1 || DBGrid1->isAncestorOf(focus));
}

// While a menu is open it holds the focus itself. Answering with keysAt_ lets a command chosen
// from the menu still pass gridFocused().
QWidget *TF_tyumon_sub::keysOwner(QWidget *focus) const
{
    // A drop-down is a window of its own; the menu bar is this window's.
    if (qobject_cast<QMenu *>(focus) || (qobject_cast<QMenuBar *>(focus) && focus->window() == this))
        return keysAt_;
    return focus;
}

QString TF_tyumon_sub::currentField() const { return DBGrid1->SelectedFieldName(); }

// Ends the open cell editor, found through the focus. With keepText the text is written before the
// editor closes; without it the typed text is dropped, for callers about to put their own value
// into the cell.
void TF_tyumon_sub::commitCell(bool keepText)
{
    if (!DBGrid1->IsEditing())
        return;
    QWidget *e = QApplication::focusWidget();
    if (!e || !DBGrid1->viewport()->isAncestorOf(e))
        return;
    if (keepText)
        emit DBGrid1->itemDelegate()->commitData(e);
    emit DBGrid1->itemDelegate()->closeEditor(e, QAbstractItemDelegate::NoHint);
    // Puts the focus back on the grid, so later focus tests and keys still apply to it.
    DBGrid1->setFocus();
}

void TF_tyumon_sub::afterLines()
{
    DBGrid1->viewport()->update();
    A_ACTION_CONTROL();
}

int TF_tyumon_sub::execDialog(QDialog &dlg)
{
    // A set hook replaces the modal loop. Callers here read the dialog's OK_FLG afterwards and
    // ignore the return value.
    if (ExecDialog)
        return ExecDialog(dlg);
    return dlg.exec();
}

// ---------------------------------------------------------------- lines

void TF_tyumon_sub::A_INSERTExecute()
{
    if (!gridFocused() || !m_.DB_CONNECT_CHK())
        return;
    // Has to come before the insert, which moves contents down a line: typed text belongs to the
    // line it was typed on.
    commitCell();
    if (doc_.A_INSERT()) {
        // Typing starts on the emptied line.
        ds::ClientDataSet &lines = doc_.Lines();
        if (lines.State() == ds::DataSetState::Browse)
            lines.Edit();
    }
    afterLines();
}

void TF_tyumon_sub::A_DELETEExecute()
{
    if (!gridFocused() || !isActiveWindow())
        return;
    DBGrid1->setFocus();
    // The setting decides whether the document asks before deleting.
    doc_.A_DELETE(settings::Current().DELETE_KAKUNIN == QLatin1String("True"));
    afterLines();
}

void TF_tyumon_sub::A_KEIExecute(bool gokei)
{
    if (!gridFocused() || !m_.DB_CONNECT_CHK())
        return;
    // The document moves the cursor to the new line, so the open cell is written to its own line
    // first.
    commitCell();
    doc_.A_KEI(gokei);
    DBGrid1->setFocus();
    afterLines();
}

void TF_tyumon_sub::A_MOVEExecute(bool up)
{
    // Needs only the active window, not grid focus, since it gives the grid the focus itself.
    if (!isActiveWindow())
        return;
    DBGrid1->setFocus();
    commitCell();
    doc_.A_MOVE(up);
    afterLines();
}

void TF_tyumon_sub::A_CLIPBRD_PASTEExecute()
{
    if (!gridFocused())
        return;
    commitCell();
    QStringList fields;
    QSet<QString> readOnly;
    const QList<grid::GridColumn> cols = DBGrid1->columns();
    // The list follows the display order, so an index into it equals the grid's column index that
    // is passed as the start column.
    for (const grid::GridColumn &c : cols) {
        fields << c.fieldName;
        if (c.readOnly)
            readOnly.insert(c.fieldName);
    }
    const int start = DBGrid1->SelectedIndex();
    // No selected column gives a negative index, and the paste then starts in the first column.
    doc_.PasteText(QApplication::clipboard()->text(), fields, readOnly, start < 0 ? 0 : start);
    afterLines();
}

void TF_tyumon_sub::A_COPYExecute()
{
    if (!isActiveWindow() || !gridFocused() || doc_.LockCheck(true))
        return;
    // A cell being typed in keeps what was typed.
    if (DBGrid1->IsEditing()) {
        auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // Typed text wins over the copy. An empty editor is closed without writing, so its blank
        // doesn't overwrite the cell.
        if (e && !e->text().isEmpty())
            return;
        commitCell(false);
    }
    const int col = DBGrid1->SelectedIndex();
    if (col < 0 || DBGrid1->column(col).readOnly)
        return;
    doc_.A_COPY(currentField());
    DBGrid1->viewport()->update();
    if (settings::Current().F8_MOVE == QLatin1String("True")) {
        // sendEvent handles the key before it returns, which is why the event can live on the
        // stack.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(DBGrid1, &tab);
    }
}

void TF_tyumon_sub::A_EDITExecute()
{
    if (doc_.LockCheck(true))
        return;
    commitCell();
    ds::ClientDataSet &lines = doc_.Lines();
    // Checked after commitCell and again for the line kind, because subtotal and total lines carry
    // no taxable mark.
    if (!lines.Active() || lines.IsEmpty() || doc_.IsSumLine())
        return;
    TF_tax_flg dlg(this);
    const bool hikazei = lines.FieldByName(QStringLiteral("TAX_FLG")).AsString() == QStringLiteral("※");
    (hikazei ? dlg.RB_HIKAZEI : dlg.RB_KAZEI)->setChecked(true);
    execDialog(dlg);
    if (dlg.OK_FLG)
        doc_.SetTaxFlag(dlg.RB_HIKAZEI->isChecked());
    afterLines();
}

void TF_tyumon_sub::A_HASU_SYORIExecute()
{
    if (!doc_.IsOpen() || doc_.LockCheck(true))
        return;
    commitCell();
    ds::ClientDataSet &h = doc_.Header();
    TF_hasu_syori dlg(this);
    // The same three members carry the header's values in and the user's choice back out. Without
    // OK_FLG nothing is written.
    dlg.TANKA_KUBUN = h.FieldByName(QStringLiteral("TANKA_KUBUN")).AsString();
    dlg.KEI_HASU = h.FieldByName(QStringLiteral("KEI_HASU")).AsString();
    dlg.TAX_HASU = h.FieldByName(QStringLiteral("TAX_HASU")).AsString();
    execDialog(dlg);
    if (dlg.OK_FLG)
        doc_.SetCalcMethod(dlg.TANKA_KUBUN, dlg.KEI_HASU, dlg.TAX_HASU);
    afterLines();
}

void TF_tyumon_sub::A_SERCHExecute()
{
    if (!isActiveWindow() || !doc_.IsOpen())
        return;
    DBGrid1->setFocus();
    // Built at the first search and reused, so the hook is set once. The window is its parent and
    // destroys it.
    if (!F_serch_tyumon) {
        F_serch_tyumon = new TF_serch_tyumon(this);
        F_serch_tyumon->OnSearch = [this](bool fromTop) {
            const QString field = F_serch_tyumon->Field();
            // The grid's column of the field, wherever it stands.
            if (const int col = DBGrid1->indexOfField(field); col >= 0)
                DBGrid1->SetSelectedIndex(col);
            // The focus goes to the grid only on a hit, so after a miss the user can go on typing
            // in the dialog.
            const bool found = doc_.FindLine(field, F_serch_tyumon->E_NAME->text(), fromTop);
            if (found)
                DBGrid1->setFocus();
            return found;
        };
    }
    execDialog(*F_serch_tyumon);
    update();
}

// ---------------------------------------------------------------- pickers

void TF_tyumon_sub::cellButton(const QString &field)
{
    // Each column has its own picker. Quantity and price share one button, whose tool depends on
    // the TANKA_TOOL setting; any value other than the formula one opens the calculator.
    if (field == QLatin1String("KOMOKU_NO"))
        A_BUZAI_LISTExecute();
    else if (field == QLatin1String("KOMOKU_NAME"))
        linePick(static_cast<int>(PickKind::Komoku), field);
    else if (field == QLatin1String("SHIYO"))
        linePick(static_cast<int>(PickKind::Shiyo), field);
    else if (field == QLatin1String("TANI"))
        linePick(static_cast<int>(PickKind::Tani), field);
    else if (field == QLatin1String("TEKIYO"))
        linePick(static_cast<int>(PickKind::Tekiyo), field);
    else if (field == QLatin1String("SU") || field == QLatin1String("T_TANKA")) {
        if (settings::Current().TANKA_TOOL == QStringLiteral("計算式"))
            A_MATHExecute();
        else
            A_CALCULATORExecute();
    }
}

void TF_tyumon_sub::linePick(int kind, const QString &field)
{
    ds::ClientDataSet &lines = doc_.Lines();
    if (!lines.Active() || lines.IsEmpty() || doc_.IsSumLine() || !pickerAllowed(true) || !PickLists)
        return;
    // Taken before the picker opens, while the editor still has the focus and can be found.
    QString typed;
    if (DBGrid1->IsEditing())
        if (auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
            typed = e->text();
    PickRequest rq;
    rq.call = QStringLiteral("注文");
    const QString name = lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
    // Units are listed unfiltered. During editing the typed text is the filter even when it is
    // blank, so a cleared cell does not fall back to its stored value.
    if (field != QLatin1String("TANI"))
        rq.filter = DBGrid1->IsEditing() ? typed : lines.FieldByName(field).AsString();
    // The item name narrows the lists of the other columns; for the name column itself it would
    // merely repeat the filter.
    if (field != QLatin1String("KOMOKU_NAME"))
        rq.komokuName = name;
    const std::optional<PickResult> chosen = PickLists->Pick(static_cast<PickKind>(kind), rq, this);
    if (!chosen)
        return;
    // The half-typed text is dropped, or it could be written over the chosen value.
    commitCell(false);
    if (lines.State() == ds::DataSetState::Browse)
        lines.Edit();
    lines.FieldByName(field).SetAsString(chosen->value);
    DBGrid1->viewport()->update();
    // After a unit the cursor moves on as if Tab had been pressed; the other columns stay put.
    if (field == QLatin1String("TANI")) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(DBGrid1, &tab);
    }
}

bool TF_tyumon_sub::numberCellAllowed(QString &field)
{
    // Set before the checks, so the caller gets the column name even on a refusal.
    field = currentField();
    ds::ClientDataSet &lines = doc_.Lines();
    if (!gridFocused() || !lines.Active() || lines.IsEmpty() || doc_.IsSumLine() || doc_.LockCheck(true))
        return false;
    return field == QLatin1String("SU") || field == QLatin1String("T_TANKA");
}

void TF_tyumon_sub::A_CALCULATORExecute()
{
    QString field;
    if (!numberCellAllowed(field))
        return;
    ds::ClientDataSet &lines = doc_.Lines();
    const ds::Field &cell = lines.FieldByName(field);
    // An empty cell starts the calculator without a value, which is not the same as starting at 0.
    const std::optional<Money> start = cell.IsNull() ? std::nullopt : std::optional<Money>(cell.AsMoney());
    const std::optional<Money> value = Calculator ? Calculator(this, start) : calc::AskCalculatorValue(this, start);
    if (!value)
        return;
    QString companyKeiHasu;
    if (ds::ClientDataSet *k = lookup_.CDS_T_KAISYA; k && k->Active() && !k->IsEmpty())
        companyKeiHasu = k->FieldByName(QStringLiteral("KEI_HASU")).AsString();
    // The calculator's result goes through the rounding dialog, and CALC_VAL from there is what
    // reaches the cell. Cancelling either dialog leaves the line untouched.
    TF_marume dlg(companyKeiHasu, this);
    dlg.OPEN_VAL = *value;
    if (field == QLatin1String("T_TANKA"))
        dlg.RB_1->setChecked(true);
    execDialog(dlg);
    if (!dlg.OK_FLG)
        return;
    commitCell(false);
    if (lines.State() == ds::DataSetState::Browse)
        lines.Edit();
    lines.FieldByName(field).SetAsMoney(dlg.CALC_VAL);
    DBGrid1->viewport()->update();
}

void TF_tyumon_sub::A_MATHExecute()
{
    QString field;
    if (!numberCellAllowed(field))
        return;
    ds::ClientDataSet &lines = doc_.Lines();
    TF_math dlg(this);
    const bool su = field == QLatin1String("SU");
    dlg.setWindowTitle(su ? QStringLiteral("数量") : QStringLiteral("単価"));
    // Quantity shows the line's own unit, while a price is shown in yen.
    dlg.TANI = su ? lines.FieldByName(QStringLiteral("TANI")).AsString() : QStringLiteral("円");
    if (dlg.CB_MEMO)
        dlg.CB_MEMO->hide();
    execDialog(dlg);
    // An empty result counts as a cancel, so it can't blank the cell.
    if (!dlg.OK_FLG || dlg.E_VAL->text().isEmpty())
        return;
    commitCell(false);
    if (lines.State() == ds::DataSetState::Browse)
        lines.Edit();
    lines.FieldByName(field).SetAsString(dlg.E_VAL->text());
    DBGrid1->viewport()->update();
}

void TF_tyumon_sub::A_BUZAI_LISTExecute()
{
    ds::ClientDataSet &lines = doc_.Lines();
    if (!isActiveWindow() || !lines.Active() || lines.IsEmpty() || doc_.IsSumLine() || !pickerAllowed(true) ||
        !PickLists)
        return;
    // The owner has to exist before the list, which is created with a reference to it. Both are
    // kept for the next call.
    if (!buzaiOwner_)
        buzaiOwner_ = std::make_shared<BuzaiOwner>(*this);
    if (!buzaiList_)
        buzaiList_ = std::shared_ptr<IBuzaiList>(PickLists->CreateBuzaiList(*buzaiOwner_, this));
    const std::optional<PickResult> picked = buzaiList_->ShowModal();
    update();
    if (!picked)
        return;
    commitCell(false);
    doc_.TakeMaterial(picked->row, picked->transfer);
    DBGrid1->viewport()->update();
}

void TF_tyumon_sub::A_BUZAI_APPENDExecute()
{
    ds::ClientDataSet &lines = doc_.Lines();
    if (!lines.Active() || lines.IsEmpty() || doc_.IsSumLine() || doc_.LockCheck(true))
        return;
    // The flag belongs to the source file, not to a window, so a dialog opened from one order
    // window also blocks the others.
    if (buzaiSubOpen_) {
        MessageBox::warning(BuzaiSubOpenText, this);
        return;
    }
    if (!PickLists)
        return;
    commitCell();
    buzaiSubOpen_ = true;
    // Lowers the flag on each way out, exceptions included; otherwise the command would stay
    // blocked until the program ends.
    const auto closed = qScopeGuard([] { buzaiSubOpen_ = false; });
    PickLists->RegisterMaterial(lines, this);
    update();
}

// ---------------------------------------------------------------- drawing

void TF_tyumon_sub::drawCell(grid::CellDraw &c)
{
    if (!c.gridColumn)
        return;
    const TMainSettings &s = settings::Current();
    const QString field = c.gridColumn->fieldName;
    const QString kubun = c.value(QStringLiteral("KUBUN_FLG")).toString();
    const bool sum = isSum(kubun);
    // Negative is tested first, so a computed amount of -500 is red, not blue. Text columns are
    // left out of that test because their content is not a number.
    const bool computed = !c.value(QStringLiteral("SU")).isNull() && !c.value(QStringLiteral("T_TANKA")).isNull();
    // Text: negative numbers red, a computed amount blue.
    if (c.field && c.field->DataType() != ds::FieldType::WideString && !c.value(field).isNull() &&
        c.value(field).toDouble() < 0)
        c.textColor = Qt::red;
    else if (field == QLatin1String("T_KEI") && computed)
        c.textColor = Qt::blue;
    else
        c.textColor = Qt::black;
    // Background: the first rule that applies.
    const bool source = COPY_LINE > 0 && COPY_RECNO == c.row + 1 && c.column == DBGrid1->SelectedIndex();
    // The order sets the priority: the selected current cell of a subtotal line gets EnterColor,
    // not RecSumColor. An ordinary line with a non-zero amount and no estimate link gets SuColor,
    // even when it is marked non-taxable.
    if (source)
        c.background = colorOf(s.SelectGridColor);
    else if (c.selected && c.current)
        c.background = colorOf(s.EnterColor);
    else if (sum)
        c.background = colorOf(s.RecSumColor);
    else if (!c.value(QStringLiteral("T_KEI")).isNull() && c.value(QStringLiteral("T_KEI")).toDouble() != 0 &&
             c.value(QStringLiteral("M_LINK_ID")).toString().isEmpty())
        c.background = colorOf(s.SuColor);
    else if (c.value(QStringLiteral("TAX_FLG")).toString() == QStringLiteral("※"))
        c.background = colorOf(s.CheckRecColor);
    if (sum && field == QLatin1String("KOMOKU_NAME")) {
        c.textColor = Qt::blue;
        c.alignment = Qt::AlignCenter;
    } else if (sum && field == QLatin1String("T_KEI")) {
        // A sum line shows T_SYOKEI in the amount column, without decimals: 12345.6 appears as
        // 12,346.
        const QVariant v = c.value(QStringLiteral("T_SYOKEI"));
        c.text = v.isNull() ? QString() : QLocale(QLocale::English).toString(v.toDouble(), 'f', 0);
        c.textColor = Qt::blue;
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    }
    const bool mark = field == QLatin1String("TAX_FLG") && !sum;
    // Cleared before DrawDefault, which would otherwise print the mark under the check box.
    if (mark)
        c.text.clear();
    c.DrawDefault();
    QPainter &p = *c.painter;
    if (mark) {
        // The taxable mark as a check box (Space or a click on the current
        // cell turns it on or off).
        QStyleOptionButton box;
        box.rect = QRect(0, 0, 13, 13);
        box.rect.moveCenter(c.rect.center());
        box.state = QStyle::State_Enabled |
                    (c.value(field).toString() == QStringLiteral("※") ? QStyle::State_On : QStyle::State_Off);
        DBGrid1->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, DBGrid1);
    }
    const QColor border = colorOf(s.SelectGridBorderColor);
    // Rows count from 0 and lines from 1, hence the + 1. The dotted line runs along the bottom
    // edge of the last line of a page.
    if (PageMarkAfter(c.row + 1)) {
        p.save();
        p.setPen(QPen(border, 1, Qt::DotLine));
        p.drawLine(c.rect.bottomLeft(), c.rect.bottomRight());
        p.restore();
    }
    if (source) {
        p.save();
        p.setPen(border);
        // A one-pixel outline reaches one pixel past the given size, so the rectangle is shrunk to
        // stay inside the cell.
        p.drawRect(c.rect.adjusted(0, 0, -1, -1));
        p.restore();
    }
    ds::ClientDataSet &lines = doc_.Lines();
    // Each cell draws its part of a frame around the current line: top and bottom everywhere, the
    // sides in the first and last column. The extra pixel to the right bridges the gap between
    // columns.
    if (lines.Active() && c.row == lines.CurrentVisibleRow()) {
        p.save();
        p.setPen(border);
        p.drawLine(c.rect.topLeft(), c.rect.topRight() + QPoint(1, 0));
        p.drawLine(c.rect.bottomLeft(), c.rect.bottomRight() + QPoint(1, 0));
        if (c.column == 0)
            p.drawLine(c.rect.topLeft(), c.rect.bottomLeft());
        if (c.column == DBGrid1->columnCount() - 1)
            p.drawLine(c.rect.topRight(), c.rect.bottomRight());
        p.restore();
    }
}

bool TF_tyumon_sub::PageMarkAfter(int lineNo) const
{
    ds::ClientDataSet *formats = lookup_.CDS_T_FORMAT;
    if (!formats || !formats->Active() || formats->IsEmpty())
        return false;
    auto f = [formats](const char *name) { return formats->FindField(QString::fromLatin1(name)); };
    ds::Field *cover = f("DTL_ON_HYOSHI_FLG");
    ds::Field *su1 = f("RECORD_SU1");
    ds::Field *su2 = f("RECORD_SU2");
    // The two row counts are required, while a missing cover field simply means that the cover
    // carries no lines.
    if (!su1 || !su2)
        return false;
    // An empty row count is passed on as 0.
    return tyumon::PageMarkAfter(lineNo, cover && cover->AsString() == QStringLiteral("○"),
                                 su1->IsNull() ? 0 : su1->AsInteger(), su2->IsNull() ? 0 : su2->AsInteger());
}
