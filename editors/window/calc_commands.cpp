/*
 * Runs the two calculators on the selected cell of the right-hand grid and writes the confirmed
 * number into the current line. Both commands first ask cellAllowed for the column, then show
 * their dialogs, and touch the dataset only after OK_FLG is set. The formula calculator hands back
 * text and can add the formula to the memo, while the pop-up calculator hands back an amount that
 * passes through the rounding dialog. Both end in moveOn, which may step to the next cell.
 */
#include "editors/window/calc_commands.h"

#include "editors/window/calc_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "data/modules/dm_db_lookup.h"
#include "editors/window/line_editor_window.h"
#include "editors/window/line_operations.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace window {

namespace {

// Edit() is called only from another state, so a line already being edited or inserted carries on
// as it is.
void editLine(ds::ClientDataSet &lines)
{
    if (lines.State() != ds::DataSetState::Edit && lines.State() != ds::DataSetState::Insert)
        lines.Edit();
}

}  // namespace

TCalcCommands::TCalcCommands(TLineEditorWindow &w, ILineOperations &d, TDM_db_lookup &lookup,
                             std::vector<CalcColumn> columns, std::function<bool()> moveMode)
    : QObject(&w), w_(w), d_(d), lookup_(lookup), columns_(std::move(columns)), moveMode_(std::move(moveMode))
{
    if (QAction *a = w_.CommandAction(QStringLiteral("A_MATH")))
        connect(a, &QAction::triggered, this, [this] { A_MATHExecute(); });
    if (QAction *a = w_.CommandAction(QStringLiteral("A_CALCULATOR")))
        connect(a, &QAction::triggered, this, [this] { A_CALCULATORExecute(); });
}

TCalcCommands::~TCalcCommands() = default;

void TCalcCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

// Gives the column of the selected cell, or null when a calculator must not run. On a line with
// CHILD_COUNT 2 a price column gives null but a quantity column is served. The pointer leads into
// columns_, so that vector must not change while a command holds it.
const CalcColumn *TCalcCommands::cellAllowed()
{
    if (!d_.IsOpen() || d_.LockCheck(true))
        return nullptr;
    grid::TMultiTitleJvDBGrid *g = w_.DBGrid2;
    QWidget *focus = QApplication::focusWidget();
    if (!g || !g->isVisible() || !(g->hasFocus() || (focus && g->isAncestorOf(focus))))
        return nullptr;
    ds::ClientDataSet &lines = d_.Lines();
    if (!lines.Active() || lines.IsEmpty())
        return nullptr;
    // Subtotal, total and expense lines take no numbers; a parent's prices
    // come from its children.
    if (!lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString().isEmpty())
        return nullptr;
    const QString field = g->SelectedFieldName();
    // The calculators serve the quantity and unit-price cells only.
    for (const CalcColumn &c : columns_)
        if (field == QLatin1String(c.field))
            return lines.FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger() > 0 && c.price ? nullptr : &c;
    return nullptr;
}

void TCalcCommands::moveOn()
{
    if (!moveMode_ || !moveMode_())
        return;
    // sendEvent delivers the key before it returns, so the event can live on the stack.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w_.DBGrid2, &tab);
}

void TCalcCommands::A_MATHExecute()
{
    const CalcColumn *column = cellAllowed();
    if (!column)
        return;
    const QString field = QString::fromLatin1(column->field);
    ds::ClientDataSet &lines = d_.Lines();
    const QString caption = column->caption;
    TF_math dlg(&w_);
    // Must be set before the dialog is shown, because its show handler builds the unit texts and
    // picks the stored settings from TANI.
    dlg.TANI = !column->price ? lines.FieldByName(QStringLiteral("TANI")).AsString() : QStringLiteral("円");
    dlg.setWindowTitle(caption);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    editLine(lines);
    const QString result = dlg.E_VAL->text();
    // An empty result, as from an empty formula, leaves the number and the memo as they were,
    // though the grid still moves on.
    if (!result.isEmpty()) {
        lines.FieldByName(field).SetAsString(result);
        if (dlg.CB_MEMO->isChecked()) {
            ds::Field &memo = lines.FieldByName(QStringLiteral("MEMO"));
            // Appends to the memo: caption "見積数量" and formula "2*3" add "見積数量:2*3 ", with a
            // trailing space that separates the next entry.
            memo.SetAsString(memo.AsString() + caption + u':' + dlg.E_SHIKI->currentText() + u' ');
        }
    }
    moveOn();
}

void TCalcCommands::A_CALCULATORExecute()
{
    const CalcColumn *column = cellAllowed();
    if (!column)
        return;
    const QString field = QString::fromLatin1(column->field);
    ds::ClientDataSet &lines = d_.Lines();
    const ds::Field &cell = lines.FieldByName(field);
    // A null cell starts the calculator empty rather than at 0.
    const std::optional<Money> start = cell.IsNull() ? std::nullopt : std::optional<Money>(cell.AsMoney());
    const std::optional<Money> value = Calculator ? Calculator(&w_, start) : calc::AskCalculatorValue(&w_, start);
    if (!value)
        return;
    QString companyKeiHasu;
    if (ds::ClientDataSet *k = lookup_.CDS_T_KAISYA; k && k->Active() && !k->IsEmpty())
        companyKeiHasu = k->FieldByName(QStringLiteral("KEI_HASU")).AsString();
    TF_marume dlg(companyKeiHasu, &w_);
    dlg.OPEN_VAL = *value;
    // setChecked does not emit clicked, so nothing is computed here; the dialog rounds when it is
    // shown, by which time OPEN_VAL is set.
    if (column->price)
        dlg.RB_1->setChecked(true);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    editLine(lines);
    lines.FieldByName(field).SetAsMoney(dlg.CALC_VAL);
    moveOn();
}

}  // namespace window
