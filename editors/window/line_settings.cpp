/*
 * Runs the settings, numbering and date commands of one line editor window against its document.
 * The constructor wires the window's actions and two header fields to the handlers, and the event
 * filter runs the handlers that mirror header state when the window is shown with an open
 * document. Commands that change lines here start at postedFocus, which refuses a locked document
 * and posts pending edits, and end by refreshing the window. The TF_tenki and calendar dialogs go
 * through Show, so one hook can answer them. The first-child hook in TLineCommands is shared by
 * the open editors and counted in editors_.
 */
#include "editors/window/line_settings.h"

#include "app/common/calendar_dialog.h"
#include "app/dialogs/tenki_dialog.h"
#include "app/settings/main_settings.h"
#include "editors/window/line_commands.h"
#include "editors/window/line_editor_window.h"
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

namespace window {

namespace {

// Editors open: the first sets the first-child hook, the last clears it.
int editors_ = 0;

ds::Field &H(ILineOperations &d, const char *name)
{
    return d.Header().FieldByName(QString::fromLatin1(name));
}

// The line settings of a new lower level, asked through TF_tenki as it is
// made: the remembered transfer target, no decimals, no hidden level.
std::optional<doc::TenkiSettings> askNewLevel(QWidget *owner)
{
    TF_tenki dlg(owner);
    TLineSettings::Show(dlg);
    // OK_FLG alone decides, not the result of exec, so a ShowDialog hook has to set it as well or
    // the answer counts as cancelled.
    if (!dlg.OK_FLG)
        return std::nullopt;
    doc::TenkiSettings s;
    s.tanka = dlg.RB_TANKA->isChecked();
    s.hideChild = dlg.CB_HIDE_CHILD_FLG->isChecked();
    s.tankaMarume = dlg.CB_TANKA_MARUME->currentText();
    return s;
}

}  // namespace

// The window is the QObject parent and deletes this object. The profile is copied, but its const
// char pointers are not deep copies, so the names must outlive the object, as string literals do.
// The document is held by reference and must stay alive as long as the handlers can run.
TLineSettings::TLineSettings(TLineEditorWindow &w, ILineOperations &d, LineSettingsProfile profile)
    : QObject(&w), w_(w), d_(d), p_(std::move(profile))
{
    connectAction("A_EDIT", &TLineSettings::A_EDITExecute);
    connectAction("A_TENKI_KUBUN_EDIT", &TLineSettings::A_TENKI_KUBUN_EDITExecute);
    connectAction("A_KOMOKU_NO", &TLineSettings::A_KOMOKU_NOExecute);
    connectAction("A_ROUMUHI_EDIT_CHANGE", &TLineSettings::A_ROUMUHI_EDIT_CHANGEExecute);
    if (p_.dateAction)
        connectAction(p_.dateAction, &TLineSettings::A_DATEExecute);
    connectAction("A_NO_CHECK", &TLineSettings::A_NO_CHECKExecute);
    // The first child of a line asks TF_tenki while any editor is open
    // (unless the hook was set otherwise).
    if (editors_++ == 0 && !TLineCommands::AskTenki)
        TLineCommands::AskTenki = &askNewLevel;

    // "重複" beside the document number.
    P_NO = new QLabel(QStringLiteral("重複"));
    P_NO->setObjectName(QStringLiteral("P_NO"));
    P_NO->setStyleSheet(QStringLiteral("QLabel { color: red; background: white; font-weight: bold; }"));
    P_NO->hide();
    if (auto *no = w_.findChild<QLineEdit *>(QString::fromLatin1(p_.numberEdit))) {
        auto *form = qobject_cast<QFormLayout *>(no->parentWidget() ? no->parentWidget()->layout() : nullptr);
        // Stays -1 when the edit is not placed directly in a form layout. The layout is then left
        // alone and the marker only gets the window as its parent below.
        int row = -1;
        QFormLayout::ItemRole role;
        if (form)
            form->getWidgetPosition(no, &row, &role);
        if (row >= 0) {
            auto *box = new QWidget(no->parentWidget());
            auto *h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            // Taking the edit out empties its cell but keeps the row and its label, so the box can
            // go back into the same row.
            form->removeWidget(no);
            h->addWidget(no);
            h->addWidget(P_NO);
            form->setWidget(row, QFormLayout::FieldRole, box);
        }
    }
    // Without a box nothing owns the marker yet; the window takes it so that it is freed.
    if (!P_NO->parent())
        P_NO->setParent(&w_);

    // F4 on the date field reaches the calendar through "マスタリスト・電卓".
    if (p_.dateEdit)
        if (auto *date = w_.findChild<QLineEdit *>(QString::fromLatin1(p_.dateEdit)))
            date->setToolTip(p_.dateTip);
    // With this object as the context the connection ends with it, even if the header dataset
    // lives on.
    connect(&d_.Header(), &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        const QString name = f ? f->FieldName() : QString();
        if (name == QLatin1String(p_.numberField))
            A_NO_CHECKExecute();
        else if (name == QLatin1String("ROUMUHI_HOU"))
            A_ROUMUHI_EDIT_CHANGEExecute();
    });
    w_.installEventFilter(this);
}

// When the window deletes this as a child, its own TLineEditorWindow part is already destroyed, so
// nothing here may use w_.
TLineSettings::~TLineSettings()
{
    // The count goes down whatever the hook holds. A lambda set by other code has another target
    // type and stays in place.
    if (--editors_ == 0 && TLineCommands::AskTenki &&
        TLineCommands::AskTenki.target_type() == typeid(&askNewLevel))
        TLineCommands::AskTenki = nullptr;
}

void TLineSettings::connectAction(const char *name, void (TLineSettings::*handler)())
{
    if (QAction *a = w_.CommandAction(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TLineSettings::Show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TLineSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &w_) {
        // When the editor is shown (after its own show has loaded the
        // document): the loaded document's settings.
        if (event->type() == QEvent::ShowToParent && d_.IsOpen()) {
            // Both run before OnShown, so the kind's own step finds the footer edits and the
            // marker already set.
            A_ROUMUHI_EDIT_CHANGEExecute();
            A_NO_CHECKExecute();
            if (OnShown)
                OnShown();
        }
        // False lets the window go on handling its own event.
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void TLineSettings::A_EDITExecute()
{
    if (!d_.IsOpen() || d_.LockCheck(true))
        return;
    const tree::NodeId n = d_.Focused();
    if (!d_.IsValid(n))
        return;
    // The expense test comes before the one for children, so an expense line opens its expense
    // values in either case. A leaf does nothing unless the profile sets editLeafTax.
    if (d_.IsExpense(n)) {
        // Triggering a disabled action does nothing, so the action's own state still holds here.
        if (QAction *a = w_.CommandAction(QStringLiteral("A_SYOKEIHI_LOAD")))
            a->trigger();
    } else if (d_.HasChildren(n)) {
        A_TENKI_KUBUN_EDITExecute();
    } else if (p_.editLeafTax) {
        if (QAction *a = w_.CommandAction(QStringLiteral("A_HIKAZEI_EDIT")))
            a->trigger();
    }
}

tree::NodeId TLineSettings::postedFocus()
{
    // The lock is checked before pending text is committed, so a locked document is not written
    // to. A failed commit stops the command before PostAll.
    if (!d_.IsOpen() || d_.LockCheck(true) || !ds::FieldBinding::CommitPending(d_.Lines()))
        return tree::NoNode;
    d_.PostAll();
    // Read only after the post, so the node returned belongs to the posted document.
    const tree::NodeId n = d_.Focused();
    return d_.Lines().IsEmpty() || !d_.IsValid(n) ? tree::NoNode : n;
}

void TLineSettings::A_TENKI_KUBUN_EDITExecute()
{
    const tree::NodeId n = postedFocus();
    if (n == tree::NoNode || !d_.HasChildren(n))
        return;
    const std::optional<doc::TenkiSettings> now = d_.ReadTenki();
    if (!now)
        return;
    TF_tenki dlg(&w_);
    (now->tanka ? dlg.RB_TANKA : dlg.RB_KINGAKU)->setChecked(true);
    dlg.CB_HIDE_CHILD_FLG->setChecked(now->hideChild);
    // A stored rounding text that is not in the list gives -1. The first entry is shown instead,
    // and OK then passes that entry on in place of the stored text.
    const int item = dlg.CB_TANKA_MARUME->findText(now->tankaMarume);
    dlg.CB_TANKA_MARUME->setCurrentIndex(item < 0 ? 0 : item);
    Show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    doc::TenkiSettings s;
    s.tanka = dlg.RB_TANKA->isChecked();
    s.hideChild = dlg.CB_HIDE_CHILD_FLG->isChecked();
    s.tankaMarume = dlg.CB_TANKA_MARUME->currentText();
    if (d_.A_TENKI_KUBUN_EDIT(s)) {
        w_.ShowLinesChanged();
        w_.RefreshActions();
    }
}

void TLineSettings::A_KOMOKU_NOExecute()
{
    // Tested before postedFocus, so a kind without a numbering dialog does not post edits for
    // nothing.
    if (!AskNumbering)
        return;
    const tree::NodeId n = postedFocus();
    if (n == tree::NoNode)
        return;
    // The pending edits are already posted at this point; cancelling the dialog does not take them
    // back.
    const std::optional<Numbering> answer = AskNumbering(d_.Level(n));
    w_.update();
    if (!answer)
        return;
    {
        // The inner block limits the wait cursor to the numbering itself.
        WaitCursor wait;
        d_.A_KOMOKU_NO(answer->text, answer->skip);
    }
    w_.ShowLinesChanged();
    w_.RefreshActions();
}

void TLineSettings::A_ROUMUHI_EDIT_CHANGEExecute()
{
    ds::ClientDataSet &h = d_.Header();
    if (!h.Active() || h.IsEmpty())
        return;
    // Only this one value opens the edits for typing; an empty or different one locks them.
    const bool typed = H(d_, "ROUMUHI_HOU").AsString() == QStringLiteral("入力");
    const QColor readOnly = settings::ToQColor(settings::Current().ReadOnlyColor);
    for (const QString &name : p_.roumuhiEdits) {
        auto *edit = w_.findChild<QLineEdit *>(name);
        if (!edit)
            continue;
        // The binding and the edit each keep a read-only state of their own, so both are switched
        // together.
        if (auto *binding = edit->findChild<ds::FieldBinding *>())
            binding->setReadOnly(!typed);
        edit->setReadOnly(!typed);
        edit->setFocusPolicy(typed ? Qt::StrongFocus : Qt::NoFocus);
        QPalette p = edit->palette();
        // The window's palette supplies the normal colour, because the edit's own may still hold
        // the read-only one from an earlier call.
        p.setColor(QPalette::Base, typed ? w_.palette().color(QPalette::Base) : readOnly);
        edit->setPalette(p);
    }
}

void TLineSettings::A_DATEExecute()
{
    if (!p_.dateField || !d_.IsOpen() || d_.LockCheck(true))
        return;
    TF_calendar dlg(&w_);
    dlg.setWindowTitle(p_.dateCaption);
    const ds::Field &date = H(d_, p_.dateField);
    // A null date opens the calendar on today, but the field stays null unless the dialog ends
    // with OK.
    dlg.CAL_DATE = date.IsNull() ? QDate::currentDate() : date.AsTimestamp().toDate();
    Show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return;
    ds::ClientDataSet &h = d_.Header();
    // An edit or insert already under way is continued. The date is left in the open record; no
    // post follows here.
    if (h.State() != ds::DataSetState::Edit && h.State() != ds::DataSetState::Insert)
        h.Edit();
    H(d_, p_.dateField).SetAsTimestamp(fb::Timestamp::fromDate(dlg.CAL_DATE));
    if (p_.dateEdit)
        if (auto *edit = w_.findChild<QLineEdit *>(QString::fromLatin1(p_.dateEdit)))
            edit->end(false);
}

void TLineSettings::A_NO_CHECKExecute()
{
    if (!d_.IsOpen())
        return;
    const std::optional<bool> used = d_.A_NO_CHECK();
    // Without an answer the marker keeps the state it had.
    if (used)
        P_NO->setVisible(*used);
}

}  // namespace window
