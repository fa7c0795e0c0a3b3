#include "editors/estimate/mitsumori_calc_commands.h"

#include "app/dialogs/calc_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "data/modules/dm_db_lookup.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_kind.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

namespace mitsumori {

namespace {

bool isPriceColumn(const QString &field)
{
    return field == QLatin1String("M_TANKA") || field == QLatin1String("Y_TANKA");
}

bool isQuantityColumn(const QString &field)
{
    return field == QLatin1String("M_SU") || field == QLatin1String("Y_SU");
}

// The caption of the formula calculator: the column's title.
QString columnCaption(const QString &field)
{
    if (field == QLatin1String("M_SU"))
        return QStringLiteral("見積数量");
    if (field == QLatin1String("Y_SU"))
        return QStringLiteral("実行数量");
    if (field == QLatin1String("M_TANKA"))
        return QStringLiteral("見積単価");
    if (field == QLatin1String("Y_TANKA"))
        return QStringLiteral("実行単価");
    return {};
}

void editLine(ds::ClientDataSet &lines)
{
    if (lines.State() != ds::DataSetState::Edit && lines.State() != ds::DataSetState::Insert)
        lines.Edit();
}

}  // namespace

TMitsumoriCalcCommands::TMitsumoriCalcCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_MATH")))
        connect(a, &QAction::triggered, this, [this] { A_MATHExecute(); });
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_CALCULATOR")))
        connect(a, &QAction::triggered, this, [this] { A_CALCULATORExecute(); });
}

TMitsumoriCalcCommands::~TMitsumoriCalcCommands() = default;

void TMitsumoriCalcCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TMitsumoriCalcCommands::cellAllowed(QString &field)
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return false;
    grid::TMultiTitleJvDBGrid *g = w_.DBGrid2;
    QWidget *focus = QApplication::focusWidget();
    if (!g || !g->isVisible() || !(g->hasFocus() || (focus && g->isAncestorOf(focus))))
        return false;
    ds::ClientDataSet &lines = d.Lines();
    if (!lines.Active() || lines.IsEmpty())
        return false;
    // Subtotal, total and expense lines take no numbers; a parent's prices
    // come from its children.
    if (!lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString().isEmpty())
        return false;
    field = g->SelectedFieldName();
    if (lines.FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger() > 0 && isPriceColumn(field))
        return false;
    // The calculators serve the quantity and unit-price cells only.
    return isQuantityColumn(field) || isPriceColumn(field);
}

void TMitsumoriCalcCommands::moveOn()
{
    if (!w_.Grids || !w_.Grids->MOVE_MODE)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w_.DBGrid2, &tab);
}

void TMitsumoriCalcCommands::A_MATHExecute()
{
    QString field;
    if (!cellAllowed(field))
        return;
    ds::ClientDataSet &lines = w_.Document().Lines();
    const QString caption = columnCaption(field);
    TF_math dlg(&w_);
    dlg.TANI = isQuantityColumn(field) ? lines.FieldByName(QStringLiteral("TANI")).AsString() : QStringLiteral("円");
    dlg.setWindowTitle(caption);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    editLine(lines);
    const QString result = dlg.E_VAL->text();
    if (!result.isEmpty()) {
        lines.FieldByName(field).SetAsString(result);
        if (dlg.CB_MEMO->isChecked()) {
            ds::Field &memo = lines.FieldByName(QStringLiteral("MEMO"));
            memo.SetAsString(memo.AsString() + caption + u':' + dlg.E_SHIKI->currentText() + u' ');
        }
    }
    moveOn();
}

void TMitsumoriCalcCommands::A_CALCULATORExecute()
{
    QString field;
    if (!cellAllowed(field))
        return;
    ds::ClientDataSet &lines = w_.Document().Lines();
    const ds::Field &cell = lines.FieldByName(field);
    const std::optional<Money> start = cell.IsNull() ? std::nullopt : std::optional<Money>(cell.AsMoney());
    const std::optional<Money> value = Calculator ? Calculator(&w_, start) : calc::AskCalculatorValue(&w_, start);
    if (!value)
        return;
    QString companyKeiHasu;
    if (ds::ClientDataSet *k = w_.Lookup().CDS_T_KAISYA; k && k->Active() && !k->IsEmpty())
        companyKeiHasu = k->FieldByName(QStringLiteral("KEI_HASU")).AsString();
    TF_marume dlg(companyKeiHasu, &w_);
    dlg.OPEN_VAL = *value;
    if (isPriceColumn(field))
        dlg.RB_1->setChecked(true);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    editLine(lines);
    lines.FieldByName(field).SetAsMoney(dlg.CALC_VAL);
    moveOn();
}

}  // namespace mitsumori
