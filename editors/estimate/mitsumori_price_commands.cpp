/*
 * Runs the estimate window's price commands. Each handler first checks that the document can take
 * the command, then shows a dialog or asks the document directly, and refreshes the window if
 * something was applied; the arithmetic itself stays in the document. The bulk commands read the
 * choices back from their dialog, while the discount and price recalculation dialogs get callbacks
 * into the document and work through those. Lookup data, the action set and the document must
 * exist before the constructor runs. The rounding dialog is made anew for each use; the others
 * live as long as this object.
 */
#include "editors/estimate/mitsumori_price_commands.h"

#include "app/common/main_helpers.h"
#include "app/dialogs/welfare_dialogs.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "editors/estimate/bulk_dialogs.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_footer.h"
#include "editors/estimate/nebiki_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/prompt/wait_cursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>

namespace mitsumori {

namespace {

QString headerText(TF_mitsumori_sub &w, const char *name)
{
    return w.Document().Header().FieldByName(QString::fromLatin1(name)).AsString();
}

// Gives an empty string when the company table is missing, closed or without a row, so the dialogs
// can be built in those cases too.
QString companyText(TF_mitsumori_sub &w, const char *name)
{
    ds::ClientDataSet *k = w.Lookup().CDS_T_KAISYA;
    return k && k->Active() && !k->IsEmpty() ? k->FieldByName(QString::fromLatin1(name)).AsString() : QString();
}

}  // namespace

// A label or button that the window lacks is passed over, so a form without it still gets its
// actions.
TMitsumoriPriceCommands::TMitsumoriPriceCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    connectAction("A_TANKA_CHANGE", &TMitsumoriPriceCommands::A_TANKA_CHANGEExecute);
    connectAction("A_SU_CHANGE", &TMitsumoriPriceCommands::A_SU_CHANGEExecute);
    connectAction("A_M_TANKA_RECALC", &TMitsumoriPriceCommands::A_M_TANKA_RECALCExecute);
    connectAction("A_M_TANKA_RECALC_NEW", &TMitsumoriPriceCommands::A_M_TANKA_RECALC_NEWExecute);
    connectAction("A_M_TANKA_MARUME", &TMitsumoriPriceCommands::A_M_TANKA_MARUMEExecute);
    connectAction("A_MARUME_CAPTION", &TMitsumoriPriceCommands::A_MARUME_CAPTIONExecute);
    // The two discount actions share one handler that takes a flag, so they cannot go through
    // connectAction, which accepts only handlers without arguments.
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC")))
        connect(a, &QAction::triggered, this, [this] { A_BE_NEBIKI_CALCExecute(true); });
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")))
        connect(a, &QAction::triggered, this, [this] { A_BE_NEBIKI_CALCExecute(false); });
    if (auto *label = w_.findChild<QLabel *>(QStringLiteral("L_MARUME")))
        MainHelpers::MakeLinkLabel(label, [this] { A_M_TANKA_MARUMEExecute(); });
    if (auto *button = w_.findChild<QAbstractButton *>(QStringLiteral("SpeedButton3")))
        connect(button, &QAbstractButton::clicked, this, [this] { A_M_TANKA_RECALCExecute(); });
    // The dialogs, made once with the editor: they keep the user's choices.
    const QString companyKeiHasu = companyText(w_, "KEI_HASU");
    F_mitsumori_tanka = new TF_mitsumori_tanka(companyKeiHasu, &w_);
    F_mitsumori_su = new TF_mitsumori_su(companyKeiHasu, &w_);
    TMitsumoriDocument &d = w_.Document();
    F_m_tanka_recalc = new TF_m_tanka_recalc(
        d.Header(), d.Lines(),
        [&d](bool markup, Money rate, Money unit, RoundMode mode) { return d.RecalcLinePrice(markup, rate, unit, mode); },
        &w_);
    // Binds one discount dialog to one goal. The goal and the total field must be a matching pair,
    // as the dialog shows the one and seeks the other. The closures refer to the window's own
    // document, not to a local, so they stay valid after the constructor returns; totalField must
    // be a string that lives as long, which the literals passed below do.
    auto hooks = [&d](doc::GoalTotal goal, const char *totalField) {
        NebikiHooks h;
        h.TotalWithoutDiscount = [&d, goal] { return d.TotalWithoutDiscount(goal); };
        h.CurrentTotal = [&d, totalField] { return d.Header().FieldByName(QString::fromLatin1(totalField)).AsMoney(); };
        h.Seek = [&d, goal](Money target, bool noDiscount) { return d.SeekDiscount(goal, target, noDiscount); };
        return h;
    };
    F_mitsumori_nebiki_calc = new TF_mitsumori_nebiki_calc(hooks(doc::GoalTotal::WithTax, "M_KEI_KOMI"), &w_);
    F_mitsumori_nebiki_calc_nuki =
        new TF_mitsumori_nebiki_calc_nuki(hooks(doc::GoalTotal::WithoutTax, "M_KEI"), &w_);
}

// The dialogs are also children of the window. Deleting a child takes it off its parent's list, so
// the window does not delete it a second time.
TMitsumoriPriceCommands::~TMitsumoriPriceCommands()
{
    // Before the window's widgets: the dialogs write their settings as they go.
    delete F_mitsumori_tanka;
    delete F_mitsumori_su;
    delete F_m_tanka_recalc;
    delete F_mitsumori_nebiki_calc;
    delete F_mitsumori_nebiki_calc_nuki;
}

// A name that the action set does not know is skipped without a message.
void TMitsumoriPriceCommands::connectAction(const char *name, void (TMitsumoriPriceCommands::*handler)())
{
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

// The result of exec() is dropped because the ShowDialog replacement returns none; callers must
// read the outcome from the dialog's OK_FLG.
void TMitsumoriPriceCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

void TMitsumoriPriceCommands::changed()
{
    w_.ShowLinesChanged();
    w_.ACTIONS->A_ACTION_CONTROL();
}

// The order matters: the value still being typed is committed first, and a refused one stops the
// command; then the records are posted, and only then is the line count tested, so that the dialog
// and the document work on posted data.
bool TMitsumoriPriceCommands::bulkAllowed()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || w_.IsCoverShown() || d.LockCheck(true))
        return false;
    if (!ds::FieldBinding::CommitPending(d.Lines()))
        return false;
    d.PostAll();
    return !d.Lines().IsEmpty();
}

void TMitsumoriPriceCommands::A_TANKA_CHANGEExecute()
{
    if (!bulkAllowed())
        return;
    show(*F_mitsumori_tanka);
    w_.update();
    if (!F_mitsumori_tanka->OK_FLG)
        return;
    {
        // The block limits the wait cursor to the document's work and ends it before the window is
        // refreshed.
        WaitCursor wait;
        w_.Document().A_TANKA_CHANGE(F_mitsumori_tanka->Change());
    }
    changed();
}

void TMitsumoriPriceCommands::A_SU_CHANGEExecute()
{
    if (!bulkAllowed())
        return;
    show(*F_mitsumori_su);
    w_.update();
    if (!F_mitsumori_su->OK_FLG)
        return;
    {
        WaitCursor wait;
        w_.Document().A_SU_CHANGE(F_mitsumori_su->Change());
    }
    changed();
}

// Nothing is applied after the dialog closes, because it reads totals and seeks the discount
// through the hooks made in the constructor. The cover page does not block this command, and it is
// the header's pending edit that has to be committed, since the conditions below are read from the
// header.
void TMitsumoriPriceCommands::A_BE_NEBIKI_CALCExecute(bool withTax)
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    if (!ds::FieldBinding::CommitPending(d.Header()))
        return;
    if (headerText(w_, "TANKA_M_FLG") == u"単価見積")
        return;
    if (withTax) {
        show(*F_mitsumori_nebiki_calc);
    } else {
        // With tax-inclusive prices the goal before tax is not offered; the goal with tax still
        // is.
        if (headerText(w_, "TANKA_KUBUN") == u"税込")
            return;
        show(*F_mitsumori_nebiki_calc_nuki);
    }
    w_.update();
}

void TMitsumoriPriceCommands::A_M_TANKA_RECALCExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || w_.IsCoverShown() || !ds::FieldBinding::CommitPending(d.Header()))
        return;
    if (d.A_M_TANKA_RECALC())
        changed();
}

// Works in two stages: the document decides whether the dialog is needed at all, then the dialog
// recalculates prices through the callback it was built with. OK_FLG therefore only decides
// whether the window is refreshed.
void TMitsumoriPriceCommands::A_M_TANKA_RECALC_NEWExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || w_.IsCoverShown() || !ds::FieldBinding::CommitPending(d.Header()))
        return;
    if (!d.A_M_TANKA_RECALC_NEW())
        return;
    show(*F_m_tanka_recalc);
    w_.update();
    if (F_m_tanka_recalc->OK_FLG)
        changed();
}

void TMitsumoriPriceCommands::A_M_TANKA_MARUMEExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    TF_m_tanka_marume dlg(&w_);
    ds::ClientDataSet &h = d.Header();
    dlg.SelectKeta(h.FieldByName(QStringLiteral("MARUME_KETA")).AsInteger());
    // The estimate's own rounding mode comes first, then the mode for its totals, then the fixed
    // default. With MARUME_HASU empty and KEI_HASU filled, the box starts on the KEI_HASU text.
    QString mode = headerText(w_, "MARUME_HASU");
    if (mode.isEmpty())
        mode = headerText(w_, "KEI_HASU");
    if (mode.isEmpty())
        mode = kRoundoffText;
    // findText gives -1 for a text that is not in the list; the box then keeps its initial choice.
    const int item = dlg.CB_TAX_KUBUN->findText(mode);
    if (item >= 0)
        dlg.CB_TAX_KUBUN->setCurrentIndex(item);
    show(dlg);
    w_.update();
    if (dlg.OK_FLG) {
        // A header that is already being edited or inserted goes on in that state, so earlier
        // unposted changes are kept together with these two.
        if (h.State() != ds::DataSetState::Edit && h.State() != ds::DataSetState::Insert)
            h.Edit();
        h.FieldByName(QStringLiteral("MARUME_KETA")).SetAsInteger(dlg.MARUME_KETA);
        h.FieldByName(QStringLiteral("MARUME_HASU")).SetAsString(dlg.CB_TAX_KUBUN->currentText());
    }
    A_MARUME_CAPTIONExecute();
}

// Needs an open header with a row, as both parts of the caption are read from it; otherwise the
// old caption stays.
void TMitsumoriPriceCommands::A_MARUME_CAPTIONExecute()
{
    auto *label = w_.findChild<QLabel *>(QStringLiteral("L_MARUME"));
    ds::ClientDataSet &h = w_.Document().Header();
    if (!label || !h.Active() || h.IsEmpty())
        return;
    label->setText(mitsumori_footer::MarumeCaption(h.FieldByName(QStringLiteral("MARUME_KETA")).Value(),
                                                   headerText(w_, "MARUME_HASU")));
    label->setAlignment(Qt::AlignCenter);
}

}  // namespace mitsumori
