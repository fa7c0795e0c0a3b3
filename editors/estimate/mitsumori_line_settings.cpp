/*
 * Handles the settings of a line and a few header fields of the estimate editor: transfer
 * settings, item numbers, the estimate date, the duplicate-number mark and the locking of the
 * labour-cost edits. Actions reach the handlers through connectAction; changes of two header
 * fields and the showing of the window call some of them directly. Handlers that alter lines first
 * post pending edits through postedFocus, ask their dialog, pass the answer to the document and
 * then refresh the views. The editors share one counter and one static hook for the settings of a
 * new level.
 */
#include "editors/estimate/mitsumori_line_settings.h"

#include "app/common/calendar_dialog.h"
#include "app/dialogs/tenki_dialog.h"
#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/komoku_no_dialog.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_line_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace mitsumori {

namespace {

// Editors open: the first sets the first-child hook, the last clears it.
int editors_ = 0;

// Gives a reference into the header dataset, so setting a value through it changes the current
// header record; A_M_DATEExecute relies on this.
ds::Field &H(TF_mitsumori_sub &w, const char *name)
{
    return w.Document().Header().FieldByName(QString::fromLatin1(name));
}

// The footer's labour-cost edits (tabs "税抜" and "税込").
const char *const kRoumuhiEdits[] = {"DBE_M_ROUMUHI", "DBE_Y_ROUMUHI", "DBE_M_ROUMUHI2", "DBE_Y_ROUMUHI2"};

// The line settings of a new lower level, asked through TF_tenki as it is
// made: the remembered transfer target, no decimals, no hidden level.
std::optional<TMitsumoriDocument::TenkiSettings> askNewLevel(QWidget *owner)
{
    TF_tenki dlg(owner);
    if (TMitsumoriLineSettings::ShowDialog)
        TMitsumoriLineSettings::ShowDialog(dlg);
    else
        dlg.exec();
    // An empty result tells TMitsumoriLineCommands::CreateFirstChild to stop before any line is
    // made.
    if (!dlg.OK_FLG)
        return std::nullopt;
    TMitsumoriDocument::TenkiSettings s;
    s.tanka = dlg.RB_TANKA->isChecked();
    s.hideChild = dlg.CB_HIDE_CHILD_FLG->isChecked();
    s.tankaMarume = dlg.CB_TANKA_MARUME->currentText();
    return s;
}

}  // namespace

TMitsumoriLineSettings::TMitsumoriLineSettings(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    connectAction("A_EDIT", &TMitsumoriLineSettings::A_EDITExecute);
    connectAction("A_TENKI_KUBUN_EDIT", &TMitsumoriLineSettings::A_TENKI_KUBUN_EDITExecute);
    connectAction("A_KOMOKU_NO", &TMitsumoriLineSettings::A_KOMOKU_NOExecute);
    connectAction("A_ROUMUHI_EDIT_CHANGE", &TMitsumoriLineSettings::A_ROUMUHI_EDIT_CHANGEExecute);
    connectAction("A_M_DATE", &TMitsumoriLineSettings::A_M_DATEExecute);
    connectAction("A_NO_CHECK", &TMitsumoriLineSettings::A_NO_CHECKExecute);
    // The first child of a line asks TF_tenki while any editor is open
    // (unless the hook was set otherwise).
    if (editors_++ == 0 && !TMitsumoriLineCommands::AskTenki)
        TMitsumoriLineCommands::AskTenki = &askNewLevel;

    // Made once and shown again by each A_KOMOKU_NOExecute; the destructor deletes it.
    F_mitsumori_komoku_no = new TF_mitsumori_komoku_no(&w_);

    // "重複" beside the estimate number.
    P_NO = new QLabel(QStringLiteral("重複"));
    P_NO->setObjectName(QStringLiteral("P_NO"));
    P_NO->setStyleSheet(QStringLiteral("QLabel { color: red; background: white; font-weight: bold; }"));
    P_NO->hide();
    // The number edit sits alone in its form cell, so a box holding the edit and the mark takes
    // its place. When the parent has no form layout or the edit is not in it, row stays -1 and the
    // layout is left alone.
    if (auto *no = w_.findChild<QLineEdit *>(QStringLiteral("DBE_M_NO"))) {
        auto *form = qobject_cast<QFormLayout *>(no->parentWidget() ? no->parentWidget()->layout() : nullptr);
        int row = -1;
        QFormLayout::ItemRole role;
        if (form)
            form->getWidgetPosition(no, &row, &role);
        if (row >= 0) {
            auto *box = new QWidget(no->parentWidget());
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            // The edit must leave the form before it joins the box, and that frees the cell which
            // setWidget fills below.
            form->removeWidget(no);
            h->addWidget(no);
            h->addWidget(P_NO);
            form->setWidget(row, QFormLayout::FieldRole, box);
        }
    }
    // Adding the label to the box's layout gave it a parent. If that did not happen, the window
    // becomes its owner, so the label is still destroyed with it.
    if (!P_NO->parent())
        P_NO->setParent(&w_);

    // F4 on the date field reaches the calendar through "マスタリスト・電卓".
    if (auto *date = w_.findChild<QLineEdit *>(QStringLiteral("DBE_M_DATE")))
        date->setToolTip(QStringLiteral("見積日を入力します。　[F4]キーでカレンダーを表示します。"));
    // Reacts to a change of the header however it was made, by typing or by code. A null field
    // gives an empty name, which matches neither case.
    connect(&w_.Document().Header(), &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        const QString name = f ? f->FieldName() : QString();
        if (name == QLatin1String("M_NO"))
            A_NO_CHECKExecute();
        else if (name == QLatin1String("ROUMUHI_HOU"))
            A_ROUMUHI_EDIT_CHANGEExecute();
    });
    w_.installEventFilter(this);
}

TMitsumoriLineSettings::~TMitsumoriLineSettings()
{
    // The count keeps the hook alive while another editor needs it: with two editors open, closing
    // one takes editors_ from 2 to 1 and the hook stays; closing the second gives 0 and clears it.
    // target_type compares the type of the stored callable, so a hook holding a lambda is left in
    // place.
    if (--editors_ == 0 && TMitsumoriLineCommands::AskTenki &&
        TMitsumoriLineCommands::AskTenki.target_type() == typeid(&askNewLevel))
        TMitsumoriLineCommands::AskTenki = nullptr;
    // Before the window's widgets: the dialog writes its choices as it goes.
    delete F_mitsumori_komoku_no;
}

void TMitsumoriLineSettings::connectAction(const char *name, void (TMitsumoriLineSettings::*handler)())
{
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TMitsumoriLineSettings::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TMitsumoriLineSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &w_) {
        // When the editor is shown (after its own show has loaded the
        // estimate): the loaded estimate's settings.
        if (event->type() == QEvent::ShowToParent && w_.Document().IsOpen()) {
            A_ROUMUHI_EDIT_CHANGEExecute();
            A_NO_CHECKExecute();
        }
        // False lets the window handle the event itself; the filter only listens.
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void TMitsumoriLineSettings::A_EDITExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    const PVirtualNode n = d.VST().FocusedNode;
    if (n == tree::NoNode || !d.VST().IsValid(n))
        return;
    // The expense rate is tested first, so an expense line goes to its own dialog through the
    // action in TMitsumoriLineCommands. A line with no rate and no children has nothing to set
    // here, and the command does nothing.
    if (!d.VST().Data(n).R_KEIHI_RITSU.isZero()) {
        if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_SYOKEIHI_LOAD")))
            a->trigger();
    } else if (d.VST().HasChildren(n)) {
        A_TENKI_KUBUN_EDITExecute();
    }
}

// Common start of the commands that change lines: writes typed text, posts it and returns the
// focused node. NoNode means stop, whether the estimate is closed or locked, a typed value was
// refused, or there are no lines.
PVirtualNode TMitsumoriLineSettings::postedFocus()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !ds::FieldBinding::CommitPending(d.Lines()))
        return tree::NoNode;
    d.PostAll();
    return d.Lines().IsEmpty() ? tree::NoNode : d.VST().FocusedNode;
}

void TMitsumoriLineSettings::A_TENKI_KUBUN_EDITExecute()
{
    TMitsumoriDocument &d = w_.Document();
    const PVirtualNode n = postedFocus();
    // These settings describe how a lower level feeds its parent line, so a line without children
    // has none.
    if (n == tree::NoNode || !d.VST().HasChildren(n))
        return;
    const std::optional<TMitsumoriDocument::TenkiSettings> now = d.ReadTenki();
    if (!now)
        return;
    TF_tenki dlg(&w_);
    (now->tanka ? dlg.RB_TANKA : dlg.RB_KINGAKU)->setChecked(true);
    dlg.CB_HIDE_CHILD_FLG->setChecked(now->hideChild);
    const int item = dlg.CB_TANKA_MARUME->findText(now->tankaMarume);
    // findText gives -1 for a stored rounding text that the list lacks; the first entry is then
    // selected instead of leaving the box blank.
    dlg.CB_TANKA_MARUME->setCurrentIndex(item < 0 ? 0 : item);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    TMitsumoriDocument::TenkiSettings s;
    s.tanka = dlg.RB_TANKA->isChecked();
    s.hideChild = dlg.CB_HIDE_CHILD_FLG->isChecked();
    s.tankaMarume = dlg.CB_TANKA_MARUME->currentText();
    // The views are rebuilt only when the document reports a change.
    if (d.A_TENKI_KUBUN_EDIT(s)) {
        w_.ShowLinesChanged();
        w_.ACTIONS->A_ACTION_CONTROL();
    }
}

void TMitsumoriLineSettings::A_KOMOKU_NOExecute()
{
    TMitsumoriDocument &d = w_.Document();
    const PVirtualNode n = postedFocus();
    if (n == tree::NoNode)
        return;
    // The dialog is reused, so the level of the focused line is written anew before each showing.
    F_mitsumori_komoku_no->L_LEVEL->setText(QString::number(d.VST().Level(n)));
    show(*F_mitsumori_komoku_no);
    w_.update();
    if (!F_mitsumori_komoku_no->OK_FLG)
        return;
    {
        WaitCursor wait;
        const TF_mitsumori_komoku_no &dlg = *F_mitsumori_komoku_no;
        // The document calls back with an index and gets that number's text from the dialog, so
        // the numbering format stays in the dialog. The dialog outlives the call, which makes the
        // captured reference valid.
        d.A_KOMOKU_NO([&dlg](int i) { return dlg.NumberText(i); }, dlg.Skip());
    }
    w_.ShowLinesChanged();
    w_.ACTIONS->A_ACTION_CONTROL();
}

void TMitsumoriLineSettings::A_ROUMUHI_EDIT_CHANGEExecute()
{
    ds::ClientDataSet &h = w_.Document().Header();
    // The method is read from the current header record, so without one the edits keep their
    // present state.
    if (!h.Active() || h.IsEmpty())
        return;
    // Only the method "入力" leaves the labour cost to the user; with any other the four edits are
    // locked.
    const bool typed = H(w_, "ROUMUHI_HOU").AsString() == QStringLiteral("入力");
    const QColor readOnly = settings::ToQColor(settings::Current().ReadOnlyColor);
    for (const char *name : kRoumuhiEdits) {
        auto *edit = w_.findChild<QLineEdit *>(QString::fromLatin1(name));
        if (!edit)
            continue;
        // The binding and the edit are switched together, so that the field's own link and the
        // widget agree on whether typing is accepted.
        if (auto *binding = edit->findChild<ds::FieldBinding *>())
            binding->setReadOnly(!typed);
        edit->setReadOnly(!typed);
        // NoFocus takes a locked edit out of the Tab order and keeps clicks from focusing it.
        edit->setFocusPolicy(typed ? Qt::StrongFocus : Qt::NoFocus);
        QPalette p = edit->palette();
        // The normal colour comes from the window's palette, not the edit's, because the edit's
        // own may still hold the read-only colour.
        p.setColor(QPalette::Base, typed ? w_.palette().color(QPalette::Base) : readOnly);
        edit->setPalette(p);
    }
}

void TMitsumoriLineSettings::A_M_DATEExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    TF_calendar dlg(&w_);
    dlg.setWindowTitle(QStringLiteral("見積日"));
    const ds::Field &date = H(w_, "M_DATE");
    // An estimate without a date opens the calendar at today. Nothing is stored unless the dialog
    // is confirmed.
    dlg.CAL_DATE = date.IsNull() ? QDate::currentDate() : date.AsTimestamp().toDate();
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    ds::ClientDataSet &h = d.Header();
    // A field can be set only while the record is being edited or inserted; an edit already under
    // way is continued rather than started again.
    if (h.State() != ds::DataSetState::Edit && h.State() != ds::DataSetState::Insert)
        h.Edit();
    H(w_, "M_DATE").SetAsTimestamp(fb::Timestamp::fromDate(dlg.CAL_DATE));
    // Puts the cursor behind the new date without selecting it.
    if (auto *edit = w_.findChild<QLineEdit *>(QStringLiteral("DBE_M_DATE")))
        edit->end(false);
}

void TMitsumoriLineSettings::A_NO_CHECKExecute()
{
    if (!w_.Document().IsOpen())
        return;
    // The document may give no answer, and then the mark keeps its last state; otherwise true
    // shows "重複" and false hides it.
    const std::optional<bool> used = w_.Document().A_NO_CHECK();
    if (used)
        P_NO->setVisible(*used);
}

}  // namespace mitsumori
