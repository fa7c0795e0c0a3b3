/*
 * Runs the life of a modal form that edits one row of a client dataset. The window is built first
 * and the edits are bound to fields. The first show then opens the dataset on OPEN_KEY and, in new
 * mode, appends a row. Saving passes the edits' text to the row, checks it, posts it and applies
 * it to the database, while cancelling drops both the open edit and the change log. Both ways end
 * in finish(), which sets CLOSE_FLG and COMMIT_FLG for the close event and the caller. SetMode and
 * OPEN_KEY must therefore be set before the dialog is shown.
 */
#include "masters/record_dialog.h"

#include "masters/code_update.h"
#include "masters/zip_search.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masters {

namespace {

// Null for a missing or closed dataset as well as for an unknown field, so callers test one
// pointer.
ds::Field *fieldOf(ds::ClientDataSet *d, const QString &name)
{
    return d && d->Active() ? d->FindField(name) : nullptr;
}

}  // namespace

TRecordDialog::TRecordDialog(RecordDialogSpec spec, QWidget *owner) : QDialog(owner), spec_(std::move(spec))
{
    setObjectName(spec_.formName);
    setWindowTitle(spec_.caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *outer = new QVBoxLayout(this);
    // AddTitlePanel and AddTextEdit append to body_ later, yet their widgets stay above the
    // buttons because the button row goes into the outer layout.
    body_ = new QVBoxLayout;
    outer->addLayout(body_);
    outer->addStretch();

    const MainHelpers::RecordActions actions = MainHelpers::AddRecordActions(this);
    A_COMMIT = actions.A_COMMIT;
    A_CANCEL = actions.A_CANCEL;
    connect(A_COMMIT, &QAction::triggered, this, [this] { A_COMMITExecute(); });
    connect(A_CANCEL, &QAction::triggered, this, [this] { A_CANCELExecute(); });

    BB_COMMIT = MainHelpers::DialogButton(this, QStringLiteral("登録 ［F11］"), "BB_COMMIT");
    BB_COMMIT->setToolTip(QStringLiteral("内容を登録して画面を閉じます。"));
    BB_CANCEL = MainHelpers::DialogButton(this, QStringLiteral("中止 ［F12］"), "BB_CANCEL");
    BB_CANCEL->setToolTip(QStringLiteral("編集を中止して画面を閉じます。"));
    // QDialog turns its push buttons into auto-default ones; left so, Enter in an edit could press
    // one of these two.
    BB_COMMIT->setAutoDefault(false);
    BB_CANCEL->setAutoDefault(false);
    // The buttons trigger the actions instead of calling the methods, so button and action share
    // one path.
    connect(BB_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);
    connect(BB_CANCEL, &QPushButton::clicked, A_CANCEL, &QAction::trigger);
    outer->addLayout(MainHelpers::ButtonRow({BB_COMMIT, BB_CANCEL}));

    // Never made visible here: the label's text is where the mode is stored, written by SetMode
    // and read by IsNew.
    P_KUBUN = new QLabel(this);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    P_KUBUN->setVisible(false);

    MainHelpers::InstallDialogKeys(this);
}

// The bindings are owned here as raw pointers and hold on to an edit and the dataset, so they go
// first, while both still exist. The dataset itself comes from the spec's function and is only
// closed, not deleted.
TRecordDialog::~TRecordDialog()
{
    // Whatever was not saved is dropped with the dataset.
    for (ds::FieldBinding *b : bindings_)
        delete b;
    bindings_.clear();
    if (ds::ClientDataSet *d = DataSet(); d && d->Active())
        d->Close();
}

ds::ClientDataSet *TRecordDialog::DataSet() const { return spec_.dataSet ? spec_.dataSet() : nullptr; }

void TRecordDialog::SetMode(bool isNew)
{
    P_KUBUN->setText(isNew ? kModeNew : kModeEdit);
    P_KUBUN->setStyleSheet(isNew ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

// False until SetMode has run, so a dialog without a mode opens as an edit.
bool TRecordDialog::IsNew() const { return P_KUBUN->text() == kModeNew; }

QLabel *TRecordDialog::CaptionPanel(const QString &title)
{
    auto *panel = new QLabel(title, this);
    panel->setObjectName(QStringLiteral("JvPanel%1").arg(++panels_));
    MainHelpers::PaintCaptionPanel(panel);
    return panel;
}

QLabel *TRecordDialog::AddTitlePanel(const QString &title)
{
    QLabel *panel = CaptionPanel(title);
    body_->addWidget(panel);
    return panel;
}

QLineEdit *TRecordDialog::AddTextEdit(const QString &name, const QString &field, const QString &title,
                                      const QString &hint)
{
    if (!title.isEmpty())
        AddTitlePanel(title);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    body_->addWidget(edit);
    Bind(edit, field);
    return edit;
}

// The edit is registered before the dataset is looked up, so EditOf finds it even when this
// returns null for want of a dataset.
ds::FieldBinding *TRecordDialog::Bind(QWidget *edit, const QString &field)
{
    edits_.insert(field, edit);
    ds::ClientDataSet *d = DataSet();
    if (!d)
        return nullptr;
    auto *b = new ds::FieldBinding(*d, field, edit, nullptr);
    bindings_.push_back(b);
    return b;
}

ds::FieldBinding *TRecordDialog::BindingOf(const QWidget *edit) const
{
    for (ds::FieldBinding *b : bindings_)
        if (b->widget() == edit)
            return b;
    return nullptr;
}

QWidget *TRecordDialog::EditOf(const QString &field) const { return edits_.value(field); }

bool TRecordDialog::editing() const
{
    ds::ClientDataSet *d = DataSet();
    return d && (d->Editing());
}

bool TRecordDialog::connectionCheck() const { return DM_db_m && DM_db_m->DB_CONNECT_CHK(); }

// Unsaved work can sit in three places: text typed but not yet written to its field, an open row
// that was modified, and posted rows still waiting in the change log.
bool TRecordDialog::HasChanges()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return false;
    for (ds::FieldBinding *b : bindings_)
        if (b->hasPendingText())
            return true;
    // An appended row nobody touched is no change.
    return (editing() && d->Modified()) || d->ChangeCount() > 0;
}

// CLOSE_FLG is true from the first show until finish(), so a dialog that is already ending reports
// nothing.
bool TRecordDialog::HasUnsavedWork() const
{
    return CLOSE_FLG && isVisible() && const_cast<TRecordDialog *>(this)->HasChanges();
}

// ---------------------------------------------------------------- showing

void TRecordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show, such as after being hidden, must not reopen the dataset, which would drop the
    // edit in progress.
    if (shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::InstallFieldBehaviours(this);
    CLOSE_FLG = true;
    COMMIT_FLG = false;
    A_DATASET_OPENExecute();
    if (!spec_.required.empty())
        if (QWidget *first = EditOf(spec_.required.front().field))
            first->setFocus();
}

void TRecordDialog::A_DATASET_OPENExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m)
        return;
    d->Close();
    // The key goes in between Close and Open because the query reads its parameter when it opens.
    d->Params()[spec_.keyParam] = OPEN_KEY;
    d->Open(DM_db_m->SQLC_DB);
    if (IsNew()) {
        d->Append();
        const QVariantMap start = StartValues();
        for (auto it = start.begin(); it != start.end(); ++it) {
            // Empty start values are skipped, so the appended row's field keeps what Append gave
            // it instead of being written with an empty text.
            if (it.value().isNull() || it.value().toString().isEmpty())
                continue;
            if (ds::Field *f = d->FindField(it.key()))
                f->SetText(it.value().toString());
        }
    }
    for (ds::FieldBinding *b : bindings_)
        b->refresh();
    DataSetOpened();
}

// ---------------------------------------------------------------- checks and save

bool TRecordDialog::Error_Chk()
{
    // The edits write their text when they lose the focus; a refused one
    // stops the save with its text kept and the focus back in it.
    BB_COMMIT->setFocus();
    if (!ds::FieldBinding::CommitPendingIn(*this))
        return false;
    // The first field that fails ends the check, so the list's order is the order of the messages.
    // Text made only of spaces, full-width ones included, counts as empty, and so does a field the
    // dataset lacks.
    for (const RequiredField &r : spec_.required) {
        ds::Field *f = fieldOf(DataSet(), r.field);
        if (f && !f->AsString().trimmed().isEmpty())
            continue;
        MessageBox::warning(r.message, this);
        if (QWidget *e = EditOf(r.field))
            e->setFocus();
        return false;
    }
    return ExtraChecks();
}

// Returns true only once the row has been applied to the database. Errors while numbering or
// posting are caught here and shown, and the dialog stays open.
bool TRecordDialog::save()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !DM_db_m)
        return false;
    try {
        if (!spec_.sortTable.isEmpty()) {
            ds::Field *sort = d->FindField(QStringLiteral("SORT_ID"));
            // Only a row without a SORT_ID gets one, so editing a row keeps its place in the
            // order.
            if (sort && sort->IsNull() && (editing() || !d->IsEmpty())) {
                fb::Statement q(DM_db_m->SQLC_DB,
                                QStringLiteral("SELECT MAX(SORT_ID) AS MAX_ID FROM %1").arg(spec_.sortTable));
                q.open();
                // MAX over an empty table yields one NULL row, read as 0, so the first record gets
                // 1; with a highest value of 41 the new row gets 42.
                const double max = q.fetch() && !q.isNull(0) ? q.asDouble(0) : 0.0;
                q.close();
                // The row may already be posted, and a field can be written only in an editing
                // state.
                if (!editing())
                    d->Edit();
                sort->SetAsFloat(max + 1);
            }
        }
        BeforePost(*d);
        if (editing())
            d->Post();
    } catch (const std::exception &) {
        MessageBox::error(spec_.failureText, this);
        return false;
    }
    // A row another workstation holds is waited for a bounded time; then
    // the user is told so and what was typed stays for another try.
    const bool ok = DM_db_m->RunRoutine(
        5, [d](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*d, c); }, [d] { d->MergeChangeLog(); });
    // After a failure here the row is already posted and remains in the change log. HasChanges
    // therefore still reports it, and the next attempt applies it again without needing another
    // Post.
    if (!ok)
        MessageBox::error(DM_db_m->FailureText(spec_.failureText, RecordNoun(spec_.caption), QStringLiteral("登録")),
                          this);
    return ok;
}

// True means saved and closed; closeEvent relies on this to decide whether the window may go.
bool TRecordDialog::A_COMMITExecute()
{
    // The order decides which message comes first: with RequiredFirst an empty field is reported
    // before the connection is tested, otherwise a lost connection stops the save before any field
    // is checked.
    if (spec_.checkOrder == CheckOrder::RequiredFirst) {
        ControlsToRecord();
        if (!Error_Chk() || !connectionCheck())
            return false;
    } else {
        if (!connectionCheck())
            return false;
        ControlsToRecord();
        if (!Error_Chk())
            return false;
    }
    if (!save())
        return false;
    // Runs while the dataset is still open and the dialog not yet ended, so an override can still
    // read the saved row.
    Saved();
    finish(true);
    return true;
}

// ---------------------------------------------------------------- cancel and close

bool TRecordDialog::Cancel_Chk()
{
    // Brings the controls' contents into the record first, so the last input counts in HasChanges.
    // Without changes the answer is yes and no question appears.
    ControlsToRecord();
    if (!HasChanges())
        return true;
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, kCancelQuestionText, {}},
        this);
    update();
    return r == MessageBox::Result::Yes;
}

void TRecordDialog::A_CANCELExecute()
{
    if (Cancel_Chk())
        CANCEL_SUB();
}

void TRecordDialog::CANCEL_SUB()
{
    try {
        if (ds::ClientDataSet *d = DataSet(); d && d->Active()) {
            // Cancel drops the row being edited, CancelUpdates the rows already posted but not
            // applied, as a failed save leaves them.
            d->Cancel();
            d->CancelUpdates();
        }
    } catch (const std::exception &) {
        // Closing goes ahead: the dataset is closed with the dialog.
    }
    finish(false);
}

void TRecordDialog::finish(bool committed)
{
    // Cleared before done(), so a close event arriving from here on passes without a question.
    CLOSE_FLG = false;
    COMMIT_FLG = committed;
    done(committed ? QDialog::Accepted : QDialog::Rejected);
}

void TRecordDialog::closeEvent(QCloseEvent *event)
{
    // With NewOrChanges, an untouched existing row closes silently while an untouched new row
    // still asks; under the remaining setting only changes count.
    const bool ask = CLOSE_FLG && (spec_.closeQuestion == CloseQuestion::Always ||
                                   (spec_.closeQuestion == CloseQuestion::NewOrChanges && IsNew()) || HasChanges());
    if (!ask) {
        QDialog::closeEvent(event);
        return;
    }
    // Noted before the question, so it stands when the user backs out; a failed save takes it
    // back, since the user did agree to close.
    NoteCloseDeclined(true);
    const MessageBox::Result r = MessageBox::show({MessageBox::Icon::Question, MessageBox::Buttons::YesNoCancel,
                                                   MessageBox::Result::Yes, spec_.closeQuestionText, {}},
                                                  this);
    switch (r) {
    case MessageBox::Result::Yes:
        // A save that fails keeps the dialog open with the edit, unsaved.
        if (A_COMMITExecute()) {
            event->accept();
            return;
        }
        NoteCloseDeclined(false);
        break;
    case MessageBox::Result::No:
        // With closeNoAsksCancel, No leads to the cancel question when there are changes, and
        // declining that keeps the dialog open.
        if (spec_.closeNoAsksCancel && !Cancel_Chk())
            break;
        CANCEL_SUB();
        event->accept();
        return;
    default:
        break;
    }
    event->ignore();
}

// QDialog answers a plain Esc with reject(), which would end the dialog outside CANCEL_SUB, so the
// key is consumed here. With a modifier it goes on to QDialog.
void TRecordDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc has no meaning in a record dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}


// The current row's id goes along with the request for a code. Without a proposal neither the row
// nor the focus changes.
void TRecordDialog::ProposeCodeInto(const CodeTable &t, QLineEdit *box)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    const std::optional<QString> next =
        ProposeNextCode(t, d->FieldByName(QString::fromLatin1(t.idField)).AsString(), this);
    if (!next)
        return;
    // A row only being browsed must be put into edit before its field can be written; one already
    // in edit or insert keeps its state.
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    d->FieldByName(QString::fromLatin1(t.cdField)).SetText(*next);
    box->setFocus();
    box->end(false);
}

// The row is written and the focus moved to the given widget only after a choice; a closed
// dataset, a failed connection check or a search left without one changes nothing.
void TRecordDialog::FillAddressFromZip(QWidget *next)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    const std::optional<ZipChoice> chosen = RunZipSearch(this);
    if (!chosen)
        return;
    ApplyZipChoice(*d, *chosen);
    next->setFocus();
}

}  // namespace masters
