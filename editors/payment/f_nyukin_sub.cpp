/*
 * Runs the modal entry of one payment: the edits are bound to the dataset of `entry_`, which
 * opens, checks and stores the record. OpenNyukin creates the dialog, gives the entry what to open
 * and runs exec(); the first show opens the record. Save, cancel and a close that still has to ask
 * first push typed text into the dataset with postTyped(), and then decide. CLOSE_FLG says that
 * closing must still ask, `closing_` that this is settled. While `F_nyukin_sub` is set, OpenNyukin
 * refuses a second dialog.
 */
#include "editors/payment/f_nyukin_sub.h"

#include "app/common/calendar_dialog.h"
#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "editors/payment/open_nyukin.h"
#include "lists/conditions/condition_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

// Set and cleared by OpenNyukin, not by the constructor, so a dialog built directly is not
// registered here.
TF_nyukin_sub *F_nyukin_sub = nullptr;

namespace {

// `n` goes into the object name alone: 1 gives LMDSimplePanel1, which the constructor then places
// in grid row 0.
QLabel *titlePanel(QWidget *parent, const QString &text, int n)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("LMDSimplePanel%1").arg(n));
    l->setAlignment(Qt::AlignCenter);
    MainHelpers::PaintCaptionPanel(l);
    return l;
}

}  // namespace

// Builds and binds the widgets while no record is open yet; showEvent() opens it, after the caller
// has filled in Entry().
TF_nyukin_sub::TF_nyukin_sub(TDM_db_m &m, QWidget *owner) : QDialog(owner), m_(m), entry_(m)
{
    setObjectName(QStringLiteral("F_nyukin_sub"));
    setWindowTitle(QStringLiteral("入金"));
    ds::ClientDataSet &d = entry_.DataSet();

    auto *layout = new QVBoxLayout(this);
    P_KUBUN = new QLabel(this);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    P_KUBUN->hide();
    layout->addWidget(P_KUBUN);

    auto *grid = new QGridLayout;
    DBE_NYUKIN_DATE = new ui::ButtonEdit(this);
    DBE_NYUKIN_DATE->setObjectName(QStringLiteral("DBE_NYUKIN_DATE"));
    DBE_NYUKIN_DATE->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    DBE_NYUKIN_DATE->setToolTip(QStringLiteral("入金日を入力します。　[F4]キーでカレンダーを表示します。"));
    new ds::FieldBinding(d, QStringLiteral("NYUKIN_DATE"), DBE_NYUKIN_DATE);
    grid->addWidget(titlePanel(this, QStringLiteral("入金日"), 1), 0, 0);
    grid->addWidget(DBE_NYUKIN_DATE, 0, 1);

    DBE_S_ID = new ui::ButtonEdit(this);
    DBE_S_ID->setObjectName(QStringLiteral("DBE_S_ID"));
    DBE_S_ID->setToolTip(QStringLiteral("請求Noを入力します。　[F4]キーでリストを表示します。"));
    new ds::FieldBinding(d, QStringLiteral("S_ID"), DBE_S_ID);
    DBE_KOJI_NAME = new QLineEdit(this);
    DBE_KOJI_NAME->setObjectName(QStringLiteral("DBE_KOJI_NAME"));
    DBE_KOJI_NAME->setReadOnly(true);
    DBE_KOJI_NAME->setFocusPolicy(Qt::NoFocus);
    (new ds::FieldBinding(d, QStringLiteral("KOJI_NAME"), DBE_KOJI_NAME))->setReadOnly(true);
    grid->addWidget(titlePanel(this, QStringLiteral("請求No"), 2), 1, 0);
    auto *invoiceRow = new QHBoxLayout;
    invoiceRow->addWidget(DBE_S_ID);
    invoiceRow->addWidget(DBE_KOJI_NAME, 1);
    grid->addLayout(invoiceRow, 1, 1);

    DBE_N_KEI_KOMI = new QLineEdit(this);
    DBE_N_KEI_KOMI->setObjectName(QStringLiteral("DBE_N_KEI_KOMI"));
    DBE_N_KEI_KOMI->setAlignment(Qt::AlignRight);
    DBE_N_KEI_KOMI->setToolTip(QStringLiteral("入金額を入力します。"));
    MainHelpers::SetImeMode(DBE_N_KEI_KOMI, imClose);
    (new ds::FieldBinding(d, QStringLiteral("N_KEI_KOMI"), DBE_N_KEI_KOMI))->setCaption(QStringLiteral("入金額"));
    grid->addWidget(titlePanel(this, QStringLiteral("入金額"), 3), 2, 0);
    grid->addWidget(DBE_N_KEI_KOMI, 2, 1);

    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setToolTip(QStringLiteral("備考欄です。"));
    // Without this, Tab would type a tab character into the remark instead of moving on to the
    // save button.
    DBMemo1->setTabChangesFocus(true);
    MainHelpers::SetImeMode(DBMemo1, imOpen);
    new ds::FieldBinding(d, QStringLiteral("BIKOU"), DBMemo1);
    grid->addWidget(titlePanel(this, QStringLiteral("備考"), 4), 3, 0);
    grid->addWidget(DBMemo1, 3, 1);
    layout->addLayout(grid);

    BB_COMMIT = MainHelpers::DialogButton(this, QStringLiteral("登録 ［F11］"), "BB_COMMIT");
    BB_COMMIT->setToolTip(QStringLiteral("内容を登録して画面を閉じます。"));
    BB_CANCEL = MainHelpers::DialogButton(this, QStringLiteral("中止 ［F12］"), "BB_CANCEL");
    // Not bound to a field: showEvent() sets it from `entry_.UCHIKIN` and postTyped() writes it
    // back.
    CB_UCHIKIN_FLG = new QCheckBox(QStringLiteral("内金(&U)"), this);
    CB_UCHIKIN_FLG->setObjectName(QStringLiteral("CB_UCHIKIN_FLG"));
    QHBoxLayout *row = MainHelpers::ButtonRow({BB_COMMIT, BB_CANCEL});
    row->insertWidget(0, CB_UCHIKIN_FLG);
    layout->addLayout(row);
    setTabOrder(DBE_NYUKIN_DATE, DBE_S_ID);
    setTabOrder(DBE_S_ID, DBE_N_KEI_KOMI);
    setTabOrder(DBE_N_KEI_KOMI, DBMemo1);
    setTabOrder(DBMemo1, BB_COMMIT);
    setTabOrder(BB_COMMIT, BB_CANCEL);
    setTabOrder(BB_CANCEL, CB_UCHIKIN_FLG);

    const MainHelpers::RecordActions actions = MainHelpers::AddRecordActions(this, true);
    A_COMMIT = actions.A_COMMIT;
    A_CANCEL = actions.A_CANCEL;
    A_LIST = actions.A_LIST;
    A_LIST->setText(QStringLiteral("リスト"));
    connect(A_COMMIT, &QAction::triggered, this, [this] { A_COMMITExecute(); });
    connect(A_CANCEL, &QAction::triggered, this, &TF_nyukin_sub::A_CANCELExecute);
    connect(A_LIST, &QAction::triggered, this, &TF_nyukin_sub::A_LISTExecute);
    connect(BB_COMMIT, &QPushButton::clicked, this, [this] { A_COMMITExecute(); });
    connect(BB_CANCEL, &QPushButton::clicked, this, &TF_nyukin_sub::A_CANCELExecute);
    connect(DBE_NYUKIN_DATE, &ui::ButtonEdit::buttonClicked, this, [this] {
        // A_CALENDERExecute() returns at once unless the date has the focus, so the focus must
        // move before the call.
        DBE_NYUKIN_DATE->setFocus();
        A_CALENDERExecute();
    });
    connect(DBE_S_ID, &ui::ButtonEdit::buttonClicked, this, [this] {
        DBE_S_ID->setFocus();
        A_SEIKYU_LISTExecute();
    });

    // The date and the amount come filled in (today, the invoice's open
    // balance): what the user types replaces them.
    ui::SelectAllOnEntry(DBE_NYUKIN_DATE);
    ui::SelectAllOnEntry(DBE_N_KEI_KOMI);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
    resize(480, 260);
}

TF_nyukin_sub::~TF_nyukin_sub() = default;

// Call it before exec(): the entry needs IsNew when the first show opens the record.
void TF_nyukin_sub::SetKubun(bool isNew)
{
    entry_.IsNew = isNew;
    P_KUBUN->setText(isNew ? QStringLiteral("新規") : QStringLiteral("修正"));
    P_KUBUN->setStyleSheet(isNew ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
}

// The record is opened on the first show by the program. A show sent by the window system, as
// after minimising, is spontaneous and must not open it again over the user's input.
void TF_nyukin_sub::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    CLOSE_FLG = true;
    bool opened = false;
    try {
        opened = entry_.Open();
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
    }
    if (!opened) {
        CLOSE_FLG = false;
        // The dialog is still being shown here, so closing waits for the next turn of the event
        // loop. CLOSE_FLG is already false and no question appears.
        QTimer::singleShot(0, this, [this] { finish(false); });
        return;
    }
    CB_UCHIKIN_FLG->setChecked(entry_.UCHIKIN);
    DBE_NYUKIN_DATE->setFocus();
}

// Brings the entry up to date with the screen. False means that a field refused its text; the
// advance mark is copied even then.
bool TF_nyukin_sub::postTyped()
{
    // Text still being typed goes into its field first.
    BB_COMMIT->setFocus();
    const bool ok = ds::FieldBinding::CommitPendingIn(*this);
    entry_.UCHIKIN = CB_UCHIKIN_FLG->isChecked();
    return ok;
}

bool TF_nyukin_sub::A_COMMITExecute()
{
    // A refused field stops the save; its text stays for correction.
    if (!postTyped())
        return false;
    nyukin::TNyukinEntry::Check failed = nyukin::TNyukinEntry::Check::Ok;
    bool ok = false;
    try {
        ok = entry_.A_COMMIT(&failed);
    } catch (const std::exception &e) {
        MessageBox::error(nyukin::kConflictText, this);
    }
    if (!ok) {
        // Ok here means that the save failed without naming a field, for example through an
        // exception. The focus then stays on the save button, where postTyped() put it.
        switch (failed) {
        case nyukin::TNyukinEntry::Check::Date: DBE_NYUKIN_DATE->setFocus(); break;
        case nyukin::TNyukinEntry::Check::Amount: DBE_N_KEI_KOMI->setFocus(); break;
        case nyukin::TNyukinEntry::Check::Invoice: DBE_S_ID->setFocus(); break;
        case nyukin::TNyukinEntry::Check::Ok: break;
        }
        return false;
    }
    CLOSE_FLG = false;
    finish(true);
    return true;
}

// The result of postTyped() is not used, since the input is to be dropped anyway. The call is
// needed so that Pending() takes account of what was just typed.
void TF_nyukin_sub::A_CANCELExecute()
{
    postTyped();
    if (entry_.Pending() &&
        MessageBox::confirm(CancelQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) !=
            MessageBox::Result::Yes)
        return;
    entry_.Cancel();
    CLOSE_FLG = false;
    finish(false);
}

// Chooses the list by focus; outside the invoice number and the date it does nothing.
void TF_nyukin_sub::A_LISTExecute()
{
    QWidget *f = focusWidget();
    if (f == DBE_S_ID)
        A_SEIKYU_LISTExecute();
    else if (f == DBE_NYUKIN_DATE)
        A_CALENDERExecute();
}

void TF_nyukin_sub::A_CALENDERExecute()
{
    if (focusWidget() != DBE_NYUKIN_DATE)
        return;
    ds::ClientDataSet &d = entry_.DataSet();
    // A date still being typed goes into the field first, so the calendar opens on it and not on
    // the older value.
    ds::FieldBinding::CommitPending(d);
    ds::Field &f = d.FieldByName(QStringLiteral("NYUKIN_DATE"));
    const QDate shown = f.IsNull() ? QDate::currentDate() : f.AsTimestamp().toDate();
    std::optional<QDate> chosen;
    if (PickDate) {
        chosen = PickDate(this, shown);
    } else {
        TF_calendar cal(this);
        cal.setWindowTitle(QStringLiteral("入金日"));
        cal.CAL_DATE = shown;
        cal.exec();
        if (cal.OK_FLG)
            chosen = cal.CAL_DATE;
    }
    if (!chosen)
        return;
    // Only a record at rest is switched to editing; one already being inserted or edited keeps its
    // state.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    f.SetAsTimestamp(fb::Timestamp::fromDate(*chosen));
    DBE_NYUKIN_DATE->end(false);
}

void TF_nyukin_sub::A_SEIKYU_LISTExecute()
{
    if (!PickLists || !m_.DB_CONNECT_CHK())
        return;
    PickRequest rq;
    rq.call = QStringLiteral("入金");
    // The request carries a project id only if the project dataset is open and has a record.
    if (m_.CDS_KOJI && m_.CDS_KOJI->Active() && !m_.CDS_KOJI->IsEmpty())
        rq.project = m_.CDS_KOJI->FieldByName(QStringLiteral("KOJI_ID")).AsString();
    std::optional<PickResult> r;
    {
        // The inner block ends the wait cursor before the result is used.
        WaitCursor wait;
        r = PickLists->Pick(PickKind::Seikyu, rq, this);
    }
    if (!r || r->value.isEmpty())
        return;
    ds::ClientDataSet &d = entry_.DataSet();
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    d.FieldByName(QStringLiteral("S_ID")).SetAsString(r->value);
    DBE_S_ID->end(false);
}

// Looks without touching anything: text still in an edit is asked of the bindings, not committed
// as closeQuestion() does.
bool TF_nyukin_sub::HasUnsavedWork() const
{
    const ds::ClientDataSet &d = entry_.DataSet();
    return CLOSE_FLG && !closing_ && isVisible() &&
           (entry_.Pending() || (d.Active() && ds::FieldBinding::HasPending(d)));
}

// True lets the caller close. False does not mean that the dialog is still open: after a
// successful save A_COMMITExecute() has closed it already, and the caller must not finish it
// again.
bool TF_nyukin_sub::closeQuestion()
{
    if (!CLOSE_FLG)
        return true;
    // Refused text still in a field is unsaved input too.
    const bool refused = !postTyped();
    if (!entry_.Pending() && !refused)
        return true;
    NoteCloseDeclined(true);
    switch (MessageBox::confirm(SaveQuestionText, MessageBox::Buttons::YesNoCancel, MessageBox::Result::Yes, this)) {
    case MessageBox::Result::Yes:
        // A save closes the dialog itself; one that fails keeps it open
        // with its input, unsaved.
        if (!A_COMMITExecute())
            NoteCloseDeclined(false);
        return false;
    case MessageBox::Result::No:
        entry_.Cancel();
        CLOSE_FLG = false;
        return true;
    default:
        return false;
    }
}

// `closing_` is set first so that later close calls do not ask again. QDialog::reject() is named
// in full because the override would come back here without end.
void TF_nyukin_sub::finish(bool saved)
{
    closing_ = true;
    if (saved)
        accept();
    else
        QDialog::reject();
}

void TF_nyukin_sub::reject()
{
    if (closing_ || closeQuestion())
        finish(false);
}

// QDialog::closeEvent() calls reject() on a visible dialog. With `closing_` set that call goes
// straight to finish(), so the user is asked once.
void TF_nyukin_sub::closeEvent(QCloseEvent *event)
{
    if (closing_ || closeQuestion()) {
        closing_ = true;
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

namespace payment {

bool OpenNyukin(QWidget *owner, const NyukinOpenRequest &request, QString *savedId, const QString &busyText)
{
    if (F_nyukin_sub) {
        if (!busyText.isEmpty())
            MessageBox::warning(busyText, owner);
        return false;
    }
    if (!DM_db_m)
        return false;
    // The payment list's conditions dialog names the invoice while it exists.
    if (!nyukin::ListFilterSId)
        nyukin::ListFilterSId = [] { using lists::conditions::F_nyukin_sql;
            return F_nyukin_sql ? F_nyukin_sql->SQL_S_ID : QString(); };
    auto *d = new TF_nyukin_sub(*DM_db_m, owner);
    F_nyukin_sub = d;
    // Runs on every way out from here, exceptions included, so the pointer cannot keep blocking
    // later calls.
    auto cleanup = qScopeGuard([&] {
        F_nyukin_sub = nullptr;
        delete d;
    });
    d->Entry().OPEN_NYUKIN_ID = request.OPEN_NYUKIN_ID;
    d->Entry().INS_COPY_MODE = request.INS_COPY_MODE;
    d->Entry().INS_COPY_NYUKIN_ID = request.INS_COPY_NYUKIN_ID;
    d->SetKubun(request.isNew);
    d->exec();
    const bool saved = d->COMMIT_FLG();
    // The id must be read before the guard deletes the dialog together with its dataset. Without a
    // save `savedId` is left as it was.
    if (saved && savedId)
        *savedId = d->Entry().DataSet().FieldByName(QStringLiteral("NYUKIN_ID")).AsString();
    return saved;
}

}  // namespace payment
