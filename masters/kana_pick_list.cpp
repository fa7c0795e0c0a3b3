/*
 * Adds kana-row tabs, a composed search statement and checked new, edit and delete actions to the
 * shared pick list, with a KanaPickListSpec supplying the parts that differ. Statement is the
 * single source of the SQL, used by the base list's callback and by LIST_OPEN. Saves and
 * successful deletes also refresh the lookup data when the spec has a hook for it. The call
 * wrapper owns a list for typed codes: open it, then read the first row or show it for a choice.
 * ShowForPick runs a list and returns the choice with its row.
 */
#include "masters/kana_pick_list.h"

#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabBar>
#include <QVBoxLayout>

namespace masters {

namespace {

// The pick list's spec with the kana list's statement and record dialog.
PickListSpec listSpecOf(const KanaPickListSpec &k, TKanaPickList *self)
{
    // Works on a copy, so the caller's spec stays whole. This runs before the base class is
    // constructed, so self may only be captured here; its members belong inside the callbacks.
    PickListSpec s = k.list;
    s.orderField.clear();  // the order is the statement's; a title click sorts in memory
    s.masterStatement = [self](const QString &search) {
        return self->Statement(search, self->TC_KANA ? self->TC_KANA->currentIndex() : 0);
    };
    s.recordDialog = [self](TPickList &, const RecordRequest &rq) -> std::optional<QString> {
        const KanaPickListSpec &ks = self->KanaSpec();
        if (!ks.recordDialog)
            return std::nullopt;
        const std::optional<SavedRow> saved = ks.recordDialog(*self, rq);
        // Nothing saved means nothing to refresh, and the word box keeps its text.
        if (!saved)
            return std::nullopt;
        if (ks.refreshLookup)
            ks.refreshLookup();
        if (ks.savedCodeToWordBox && rq.kind == RecordRequest::New) {
            // Signals are blocked so that putting the new code into the box does not set off the
            // handlers that react to the user's typing.
            const QSignalBlocker block(self->E_ID);
            self->E_ID->setEditText(saved->code);
        }
        return saved->id;
    };
    return s;
}

}  // namespace

// The base is initialised before kspec_, so listSpecOf still reads the full spec and the move
// empties it only afterwards.
TKanaPickList::TKanaPickList(KanaPickListSpec spec, QWidget *owner)
    : TPickList(listSpecOf(spec, this), owner), kspec_(std::move(spec))
{
    L_MASTER->setVisible(false);
    E_ID->setToolTip(kspec_.wordHint);

    TC_KANA = new QTabBar(TabSheet1);
    TC_KANA->setObjectName(QStringLiteral("TC_KANA"));
    TC_KANA->setShape(QTabBar::RoundedSouth);
    TC_KANA->setDrawBase(false);
    TC_KANA->setExpanding(false);
    TC_KANA->setFocusPolicy(Qt::NoFocus);
    TC_KANA->setToolTip(kspec_.kanaHint);
    for (const QString &t : KanaTabs())
        TC_KANA->addTab(t);
    if (auto *box = qobject_cast<QVBoxLayout *>(TabSheet1->layout()))
        box->addWidget(TC_KANA);
    // Connected after the tabs are added, since a QTabBar reports a current change when its first
    // tab goes in and that would start a query during construction.
    connect(TC_KANA, &QTabBar::currentChanged, this, [this] { A_DATASET_OPENExecute(); });

    // Title clicks sort the fetched rows, ascending.
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this](const QString &field) {
        ds::ClientDataSet *d = MasterDataSet();
        const auto it = kspec_.titleSort.constFind(field);
        if (d && d->Active() && it != kspec_.titleSort.cend())
            d->SetIndexFieldNames(*it);
    });

    // New, edit and delete pass the busy and rights checks first.
    for (QAction *a : {A_INSERT, A_LOAD, A_DELETE})
        disconnect(a, &QAction::triggered, nullptr, nullptr);
    // The loop above removed every receiver of these actions' triggered signals, so the new
    // connections have to come after it. The base's own steps are still reached, as direct calls
    // from insertOrLoad and deleteRow.
    connect(A_INSERT, &QAction::triggered, this, [this] { insertOrLoad(false); });
    connect(A_LOAD, &QAction::triggered, this, [this] { insertOrLoad(true); });
    connect(A_DELETE, &QAction::triggered, this, [this] { deleteRow(); });

    RxDBGrid1->LoadLayout(Spec().formName);
}

TKanaPickList::~TKanaPickList() = default;

// Joins select head, fixed condition, word condition, kana condition and order, in that order. The
// kana part starts with AND, so a condition must already stand before it, and ORDER BY brings no
// leading blank of its own. Only the SQL text is extended; the parameters stay those of the word
// condition.
SearchStatement TKanaPickList::Statement(const QString &word, int tab) const
{
    SearchStatement st =
        kspec_.conditions ? kspec_.conditions(*this, word) : WordCondition(kspec_.searchColumns, word);
    st.sql = kspec_.selectHead + kspec_.fixedWhere + st.sql;
    const QString kana = KanaRowWhere(kspec_.kanaField, tab);
    if (!kana.isEmpty())
        st.sql += QStringLiteral(" AND ") + kana;
    st.sql += QStringLiteral("ORDER BY ") + kspec_.orderBy;
    return st;
}

void TKanaPickList::LIST_OPEN(const QString &word)
{
    ds::ClientDataSet *d = MasterDataSet();
    if (!d || !DM_db_m)
        return;
    const SearchStatement st = Statement(word, TC_KANA->currentIndex());
    d->Close();
    // Drops the sort left by a title click, so that the fresh rows appear in the statement's
    // order.
    d->SetIndexFieldNames(QString());
    d->CommandText = st.sql;
    d->Params() = st.params;
    d->Open(DM_db_m->SQLC_DB);
    // The English locale groups the digits: 1234 rows read "1,234 件".
    SB_COUNT->setText(QLocale(QLocale::English).toString(d->RecordCount()) + QStringLiteral(" 件"));
    RxDBGrid1->setVerticalScrollBarPolicy(d->RecordCount() > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    RecordCountCheck();
}

bool TKanaPickList::HasRight() { return HasRight(kspec_.rightsAction); }

// An empty action name means that no right is required, and without a main window there is nothing
// to ask; both count as allowed.
bool TKanaPickList::HasRight(const QString &action)
{
    if (action.isEmpty() || !F_main)
        return true;
    return F_main->CheckRight(F_main->ActionByName(action));
}

// The open-dialog check comes before the rights check, so a busy editor is reported first. A new
// record needs the right, an edit only if the spec says so, and an edit on an empty list does
// nothing.
void TKanaPickList::insertOrLoad(bool load)
{
    ds::ClientDataSet *d = MasterDataSet();
    if (!d || !d->Active() || (load && d->IsEmpty()))
        return;
    if (kspec_.dialogOpen && kspec_.dialogOpen()) {
        MessageBox::warning(kspec_.busyText, this);
        return;
    }
    if ((!load || kspec_.editNeedsRight) && !HasRight())
        return;
    WaitCursor wait;
    if (load)
        A_LOADExecute();
    else
        A_INSERTExecute();
}

void TKanaPickList::deleteRow()
{
    ds::ClientDataSet *d = MasterDataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    // Deletion may have a right of its own; without one the list's general right applies.
    if (!HasRight(kspec_.deleteRightsAction.isEmpty() ? kspec_.rightsAction : kspec_.deleteRightsAction))
        return;
    if (kspec_.deleteAllowed && !kspec_.deleteAllowed(*this))
        return;
    if (kspec_.deleteRow) {
        deleteThrough(*d);
        return;
    }
    // A_DELETEExecute reports no result here, so a changed row count is taken as the sign of a
    // deletion. If the user declines, the count stays the same and the lookup data is not reread.
    const int before = d->RecordCount();
    A_DELETEExecute();
    if (d->Active() && d->RecordCount() != before && kspec_.refreshLookup)
        kspec_.refreshLookup();
}

// The route for specs with their own delete function: it asks first, with No as the default, and
// touches the database only after a Yes. Success rereads the rows, failure shows the message, and
// both end by renewing the count.
void TKanaPickList::deleteThrough(ds::ClientDataSet &d)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    MessageBox::Request question;
    question.icon = MessageBox::Icon::Warning;
    question.buttons = MessageBox::Buttons::YesNo;
    question.defaultButton = MessageBox::Result::No;
    question.text = Spec().deleteQuestion;
    const MessageBox::Result r = MessageBox::show(question, this);
    if (r != MessageBox::Result::Yes)
        return;
    {
        WaitCursor wait;
        const QString id = d.FieldByName(Spec().keyField).AsString();
        if (kspec_.deleteRow(id)) {
            if (kspec_.refreshLookup)
                kspec_.refreshLookup();
            d.Refresh();
        } else {
            MessageBox::error(
                DM_db_m->FailureText(kspec_.deleteFailedText, RecordNoun(Spec().caption), QStringLiteral("削除")),
                this);
        }
    }
    SB_COUNT->setText(QLocale(QLocale::English).toString(d.RecordCount()) + QStringLiteral(" 件"));
    RecordCountCheck();
}

void TKanaPickList::showEvent(QShowEvent *event)
{
    // A property on the widget marks the first showing, so a list shown again keeps its focus.
    // With a word in the box the cursor goes behind it, unselected, ready for more typing;
    // otherwise the grid gets the focus.
    const bool first = !property("qv_kana_shown").toBool();
    TPickList::showEvent(event);
    if (!first)
        return;
    setProperty("qv_kana_shown", true);
    if (!E_ID->currentText().isEmpty()) {
        E_ID->setFocus();
        E_ID->lineEdit()->end(false);
    } else {
        RxDBGrid1->setFocus();
    }
}

// Accepting and rejecting a dialog both pass through done, so the column layout is saved either
// way, under the name the constructor loads it from.
void TKanaPickList::done(int r)
{
    RxDBGrid1->SaveLayout(Spec().formName);
    TPickList::done(r);
}

// ---------------------------------------------------------------- typed codes

TKanaPickListCall::TKanaPickListCall(std::unique_ptr<TKanaPickList> list, std::function<void()> onFree)
    : list_(std::move(list)), onFree_(std::move(onFree))
{
}

// The list is destroyed before onFree_ runs, so the callback must not use it but can rely on its
// being gone.
TKanaPickListCall::~TKanaPickListCall()
{
    list_.reset();
    if (onFree_)
        onFree_();
}

void TKanaPickListCall::Open(const QString &searchText) { list_->LIST_OPEN(searchText); }

QString TKanaPickListCall::firstValue(const QString &field) const
{
    ds::ClientDataSet *d = list_->MasterDataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return {};
    // Moves the dataset to its first row as a side effect, so a list shown afterwards starts from
    // there.
    d->First();
    ds::Field *f = d->FindField(field);
    return f ? f->AsString() : QString();
}

QString TKanaPickListCall::FirstCode() const { return firstValue(list_->KanaSpec().codeField); }
QString TKanaPickListCall::FirstId() const { return firstValue(list_->Spec().keyField); }

// SELECT_FLG tells whether a choice was made; the return value of exec is not used.
bool TKanaPickListCall::ShowModal()
{
    list_->exec();
    return list_->SELECT_FLG;
}

QString TKanaPickListCall::ResultId() const { return list_->RESULT; }

std::optional<PickResult> ShowForPick(TKanaPickList &list)
{
    list.exec();
    if (!list.SELECT_FLG)
        return std::nullopt;
    // The row is read from the record the dataset stands on after the list has ended. If the
    // dataset is closed or empty by then, the result carries the id with an empty row.
    PickResult r;
    r.value = list.RESULT;
    ds::ClientDataSet *d = list.MasterDataSet();
    if (d && d->Active() && !d->IsEmpty())
        for (ds::Field *f : d->Fields())
            r.row.insert(f->FieldName(), f->Value());
    return r;
}

}  // namespace masters
