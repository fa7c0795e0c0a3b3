/*
 * Keeps one open document, a header, an optional cover and its lines, whose datasets, tables and
 * routines come from a DocumentKind, so the same steps serve different kinds. OpenWalk loads the
 * datasets and readies the document; edits then stay in the datasets' change logs until Commit
 * hands them to the kind's commit routine or CancelDocument drops them. Undo jumps between save
 * points of those logs, and the shared recording flag is off while an open, undo, import or save
 * moves data. Lines carrying the exclude mark wait in held_ and join the lines only while a save
 * runs. SaveSequence must run the time check before Commit, which takes over the stamp that check
 * leaves.
 */
#include "editors/document/open_document.h"
#include "editors/document/save_report.h"
#include "editors/document/whole_or_nothing.h"
#include "platform/text/cut_report.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/text/cp932.h"

#include <QDateTime>

namespace doc {

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// The fixed width lets RecordPoint join numbers and A_UNDO cut them apart by position: 42 becomes
// "0000000042". The largest 32-bit int has ten digits, so it still fits.
QString tenDigits(int n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }

}  // namespace

const QString TOpenDocument::SaveErrorText = QStringLiteral("登録エラーが発生しました。");
const QString TOpenDocument::DeleteErrorText = QStringLiteral("削除エラーが発生しました。");
const QString TOpenDocument::UndoQuestionText =
    QStringLiteral("直前の操作を行単位で元に戻しますか？\r\n\r\n※やり直し（リドゥ）はできません。");
const QString TOpenDocument::LockDisabledText =
    QStringLiteral("ロック機能は無効です。\r\n\r\nロック機能を使用する場合は「保守・環境」タブの「ロック設定」で有効にしてください。");
const QString TOpenDocument::UnlockQuestionText = QStringLiteral("ロックを解除します。よろしいですか？");
const QString TOpenDocument::ExportOfferText = QStringLiteral("入力した内容をテキストファイルにエクスポートしますか？");
const QString TOpenDocument::CancelQuestionText =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");

// Needs only the kind, so the text can be had without an open document; the member LockedMessage
// passes its own kind_.
QString LockedMessageOf(const DocumentKind &kind)
{
    return QStringLiteral("この") + QString::fromUtf8(kind.name) + QStringLiteral("はロックされています。");
}

QString LockQuestionOf(const DocumentKind &kind, bool withPassword)
{
    QString text = QStringLiteral("この") + QString::fromUtf8(kind.name) +
                   QStringLiteral("をロックして保存します。よろしいですか？");
    if (withPassword)
        text += QStringLiteral("\r\n\r\n※　ロックの解除にはパスワードが必要になります。");
    return text;
}

QString SaveTimeMessageOf(const DocumentKind &kind, const QString &storedText)
{
    return QStringLiteral("他のクライアントでこの") + QString::fromUtf8(kind.name) +
           QStringLiteral("のデータが更新されました。\r\n"
                          "このまま保存するとデータに不整合が起こり、計算がおかしくなる可能性があります。\r\n\r\n"
                          "他のクライアントの更新時刻： ") +
           storedText + QStringLiteral("\r\n\r\n") + QStringLiteral("このまま保存しますか？") +
           QStringLiteral("\r\n\r\n") + QString::fromUtf8(kind.exportHint);
}

QString MissingMessageOf(const DocumentKind &kind)
{
    return QStringLiteral("この") + QString::fromUtf8(kind.name) +
           QStringLiteral("は見つかりません。\r\n他のクライアントで削除された可能性があります。");
}

TOpenDocument::TOpenDocument(const DocumentKind &kind, TDM_db_m &m, TDM_db_lookup &lookup)
    : kind_(kind), m_(m), lookup_(lookup)
{
}

TOpenDocument::~TOpenDocument() = default;

ds::ClientDataSet &TOpenDocument::Header() const { return *(m_.*kind_.header); }
// Dereferences the kind's member pointer as it is, so ask HasCover() before calling it, as the
// callers here do.
ds::ClientDataSet &TOpenDocument::Cover() const { return *(m_.*kind_.cover); }
ds::ClientDataSet &TOpenDocument::Lines() const { return *(m_.*kind_.lines); }

std::vector<ds::ClientDataSet *> TOpenDocument::datasets() const
{
    // The order matters to PostAll, which posts in this sequence: with the header last, anything a
    // line's post writes into the header is still posted in the same pass.
    std::vector<ds::ClientDataSet *> out{&Lines()};
    if (HasCover())
        out.push_back(&Cover());
    out.push_back(&Header());
    return out;
}

QString TOpenDocument::LockedMessage() const { return LockedMessageOf(kind_); }

QString TOpenDocument::LockQuestion(bool withPassword) const { return LockQuestionOf(kind_, withPassword); }

QString TOpenDocument::SaveTimeMessage(const QString &storedText) const
{
    return SaveTimeMessageOf(kind_, storedText);
}

// ---------------------------------------------------------------- datasets

namespace {

}  // namespace

// False means that nothing is left open and ErrorText says why: missingText when the header has no
// row, the exception's text otherwise. The recording flag is switched on again on each way out,
// whatever it was before.
bool TOpenDocument::OpenWalk(const QString &id, const QString &missingText)
{
    ErrorText.clear();
    // A reference into the data module, so each assignment to record switches the flag that
    // Recording() reports. It is off here so that values filled in while loading do not count as
    // the user's edits.
    bool &record = m_.*kind_.svPointWriteFlag;
    record = false;
    try {
        beforeOpenDatasets();
        openDatasets(id);
        ds::ClientDataSet &h = Header();
        if (h.IsEmpty()) {
            ErrorText = missingText;
            record = true;
            closeDatasets();
            return false;
        }
        // The project the document belonged to when opened. Commit passes it along with the
        // present one, so the commit routine can tell a document that moved to another project.
        OLD_KOJI_ID = h.FieldByName(QStringLiteral("KOJI_ID")).AsString();
        if (IS_NEW)
            newDocumentValues();
        // The company's roundings where the row has none. The totals they
        // set off are worked out again once the line tree stands: before, no
        // line is seen (a non-taxable line would be taxed).
        ds::Field *roundingSet = takeCompanyRoundings();
        openedValues();
        if (Lines().IsEmpty())
            Lines().Append();  // stays unposted: the document counts as changed
        const ds::Field &lock = h.FieldByName(QString::fromLatin1(kind_.lockColumn));
        // Whatever text stands in the lock column counts as a lock; null and empty text both mean
        // unlocked, which is why A_UNLOCK can write an empty mark.
        LOCK_FLG = !lock.IsNull() && !lock.AsString().isEmpty();
        buildView();
        // Both roundings have their values by now, so a single run of one field's handler works
        // with the two of them. The header goes into edit first because the handler changes totals
        // held there.
        if (roundingSet) {
            if (!h.Editing())
                h.Edit();
            roundingSet->OnChange(*roundingSet);
        }
        m_.CHANGE_POST_FLG = true;
    } catch (const std::exception &e) {
        record = true;
        ErrorText = QString::fromStdString(e.what());
        closeDatasets();
        return false;
    }
    record = true;
    // Set last, after everything above has succeeded: A_UNDO, SaveSequence and importText refuse
    // to work while it is false.
    open_ = true;
    return true;
}

// Fills only the roundings that are null and returns the first filled field that has a change
// handler, or null when there is none. With both null and both having handlers, TAX_HASU is
// returned; with only KEI_HASU null, KEI_HASU is. A missing company row leaves the header as it
// is.
ds::Field *TOpenDocument::takeCompanyRoundings()
{
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    if (!kaisya || !kaisya->Active() || kaisya->IsEmpty())
        return nullptr;
    ds::ClientDataSet &h = Header();
    ds::Field *set = nullptr;
    for (const QString name : {QStringLiteral("TAX_HASU"), QStringLiteral("KEI_HASU")}) {
        ds::Field &f = h.FieldByName(name);
        if (!f.IsNull())
            continue;
        if (!h.Editing())
            h.Edit();
        f.SetValue(kaisya->FieldByName(name).Value());
        if (!set && f.OnChange)
            set = &f;
    }
    return set;
}

void TOpenDocument::openDatasets(const QString &id)
{
    const QString key = QString::fromLatin1(kind_.idField);
    // Rows held for a document opened earlier would otherwise be added to this one at its next
    // save.
    held_.clear();
    // The header opens first and the lines last; the null entry stands for a kind without a cover.
    // Filters are taken off before opening, since one left from earlier use would hide rows of the
    // new document.
    for (ds::ClientDataSet *d : {&Header(), HasCover() ? &Cover() : nullptr, &Lines()}) {
        if (!d)
            continue;
        d->Close();
        d->SetFiltered(false);
        d->SetFilter(QString());
        d->Params()[key] = id;
        d->Open(m_.SQLC_DB);
    }
}

void TOpenDocument::closeDatasets()
{
    // The views go first, while the datasets they were built from are still open. The undo lists
    // are emptied below because their save points mean nothing once the change logs are gone.
    clearViews();
    for (ds::ClientDataSet *d : datasets()) {
        d->Close();
        d->SetFiltered(false);
        d->SetFilter(QString());
    }
    svList_.clear();
    coverPoints_.clear();
    held_.clear();
}

// Takes a row as name and value pairs. Any value but null in the exclude field holds the row, even
// 0, and true tells the caller to keep it out of the lines dataset.
bool TOpenDocument::holdIfExcluded(const std::vector<std::pair<QString, QVariant>> &values)
{
    const QString mark = QString::fromLatin1(kind_.excludeField);
    for (const auto &[name, value] : values)
        if (name == mark && !value.isNull()) {
            held_.push_back(values);
            return true;
        }
    return false;
}

void TOpenDocument::copyLines(const QString &sql, const QString &sourceId)
{
    // The rows are added through a clone that shares the lines' data, so the cursor of Lines()
    // itself is not moved by the copying.
    ds::ClientDataSet clone;
    clone.CloneCursor(Lines(), true);
    fb::Statement q(m_.SQLC_DB, sql);
    q.set(QStringLiteral("ID"), sourceId);
    q.open();
    const QString docId = QString::fromLatin1(kind_.idField);
    const QString lineId = QString::fromLatin1(kind_.lineIdField);
    // Fields and query columns are matched by name once, before the rows are read. The document
    // and line ids are left out, as a copied line must not keep those of its source, and a field
    // the query does not return is skipped.
    std::vector<std::pair<ds::Field *, int>> columns;
    for (ds::Field *f : clone.Fields()) {
        if (f->Kind() != ds::FieldKind::Data || f->FieldName() == docId || f->FieldName() == lineId)
            continue;
        const int col = q.columnIndex(f->FieldName());
        if (col >= 0)
            columns.emplace_back(f, col);
    }
    // Below zero when the query does not return the exclude field; then no row is held and each
    // one goes into the lines.
    const int excluded = q.columnIndex(QString::fromLatin1(kind_.excludeField));
    // Held rows bypass newLine, so they need their document id from the header here; the header
    // must have its id before lines are copied.
    const QVariant ownId = F(Header(), kind_.idField).Value();
    // Ids drawn in bulk share one short transaction.
    const bool own = !m_.SQLC_DB.inTransaction();
    // A transaction that is already running belongs to the caller and is neither committed nor
    // rolled back here.
    if (own)
        m_.SQLC_DB.startTransaction(1);
    try {
        while (q.fetch()) {
            if (excluded >= 0 && !q.isNull(excluded)) {
                std::vector<std::pair<QString, QVariant>> row;
                row.emplace_back(docId, ownId);
                row.emplace_back(lineId, routine_sql::newId(m_.SQLC_DB, kind_.lineIdProcedure));
                for (const auto &[f, col] : columns)
                    row.emplace_back(f->FieldName(), q.value(col));
                holdIfExcluded(row);
                continue;
            }
            // newLine runs before the copied values are set, so these win over what it fills in.
            // There is no test for null, so an empty source column replaces such a value too.
            clone.Append();
            (m_.*kind_.newLine)(clone);
            for (const auto &[f, col] : columns)
                f->SetValue(q.value(col));
            clone.Post();
        }
    } catch (...) {
        // Takes back the database side only; the exception goes on to the caller, and lines posted
        // so far are still in the dataset.
        if (own)
            m_.SQLC_DB.rollback();
        throw;
    }
    if (own)
        m_.SQLC_DB.commit();
}

// ---------------------------------------------------------------- undo

bool TOpenDocument::Recording() const { return m_.*kind_.svPointWriteFlag; }

// kept_ copies the flag's value before the body clears it; flag_ refers to the data module's own
// flag, so the change is seen wherever Recording() is asked.
TOpenDocument::RecordingOff::RecordingOff(TOpenDocument &d)
    : flag_(d.m_.*d.kind_.svPointWriteFlag), kept_(flag_)
{
    flag_ = false;
}

void TOpenDocument::TellFailure(const std::exception &e)
{
    // EAbort is the silent exception: it ends an action without a message to the user.
    if (dynamic_cast<const ds::EAbort *>(&e))
        return;
    const QString known = m_.KnownErrorText(e);
    Prompts().error(known.isEmpty() ? QString::fromStdString(e.what()) : known);
}

void TOpenDocument::RecordPoint()
{
    ds::ClientDataSet &lines = Lines();
    const QString current = lines.Active() && !lines.IsEmpty()
                                ? F(lines, kind_.lineIdField).AsString()
                                : QString();
    // Save points are read without posting the row in edit; a closed dataset counts as point 0.
    const QString linesPoint = tenDigits(lines.Active() ? lines.SavePoint() : 0);
    // Nothing changed in the lines since the top point: it takes the
    // present line and header point instead of a second entry.
    if (!svList_.isEmpty() && svList_.last().left(10) == linesPoint)
        popPoint();
    // One entry is the line point, the header point and the current line's id in a row. Line point
    // 42, header point 7 and id "A1" give "00000000420000000007A1". The id may be empty and has no
    // fixed width, so it must stay last.
    svList_ << linesPoint + tenDigits(Header().Active() ? Header().SavePoint() : 0) + current;
    // Pushed for kinds without a cover as well, with 0, so that coverPoints_ stays as long as
    // svList_ and the two last entries belong together.
    coverPoints_.push_back(HasCover() && Cover().Active() ? Cover().SavePoint() : 0);
}

void TOpenDocument::popPoint()
{
    // Both lists shrink together, and neither may be empty when this is called.
    svList_.removeLast();
    coverPoints_.pop_back();
}

void TOpenDocument::RestartUndo()
{
    // Leaves a single entry for the present state. An undo straight afterwards finds it equal to
    // the present, drops it and returns false, so there is no way back behind a save or an import.
    svList_.clear();
    coverPoints_.clear();
    RecordPoint();
}

bool TOpenDocument::A_UNDO()
{
    if (svList_.isEmpty() || !open_)
        return false;
    RecordingOff off(*this);
    ds::ClientDataSet &lines = Lines();
    // A line being typed is part of the present state.
    if (lines.Editing())
        lines.Cancel();
    // The top entry may just describe the present state and would undo nothing. With line points 3
    // and 5 recorded and the lines now at 5, the 5 is dropped and 3 becomes the target. Only the
    // line part is compared, so a difference in the header alone does not count.
    if (svList_.last().left(10) == tenDigits(lines.SavePoint()))
        popPoint();
    if (svList_.isEmpty())
        return false;
    if (!Prompts().yes(UndoQuestionText))
        return false;
    const QString top = svList_.last();
    // Rows in edit are outside the change log, so they are cancelled before the log is set back;
    // otherwise they would outlive the jump. This waits until the user has agreed.
    if (Header().Editing())
        Header().Cancel();
    if (HasCover() && Cover().Active() && Cover().Editing())
        Cover().Cancel();
    // Cuts the entry as RecordPoint built it: characters 0 to 9 for the lines, 10 to 19 for the
    // header, and from 20 the line id, which afterUndo receives. The cover's point comes from the
    // parallel list.
    lines.SetSavePoint(top.left(10).toInt());
    Header().SetSavePoint(top.mid(10, 10).toInt());
    if (HasCover() && Cover().Active())
        Cover().SetSavePoint(coverPoints_.back());
    afterUndo(top.mid(20));
    popPoint();
    // Undoing the oldest entry would leave the list empty, so the restored state is recorded as
    // the new starting point.
    if (svList_.isEmpty())
        RecordPoint();
    return true;
}

// ---------------------------------------------------------------- changes and lock

bool TOpenDocument::DATA_CHANGE_CHECK() const
{
    for (ds::ClientDataSet *d : datasets())
        if (d->Active() && (d->Editing() || d->ChangeCount() > 0))
            return true;
    return false;
}

// Counts posted changes only. A blank line that OpenWalk appended and nobody posted makes
// DATA_CHANGE_CHECK true but does not count here.
bool TOpenDocument::HasLoggedChanges() const
{
    for (ds::ClientDataSet *d : datasets())
        if (d->Active() && d->ChangeCount() > 0)
            return true;
    return false;
}

bool TOpenDocument::LockFeatureOn() const { return LockSettingOn("USE_FLG"); }

bool TOpenDocument::HasUnlockPassword() const
{
    ds::ClientDataSet *lock = lookup_.CDS_T_LOCK;
    return lock && lock->Active() && !lock->IsEmpty() && !F(*lock, "UNLOCK_PASSWORD").AsString().isEmpty();
}

// A lock settings table that is closed or has no row means the setting is off; only the value 1
// switches it on.
bool TOpenDocument::LockSettingOn(const char *flag) const
{
    ds::ClientDataSet *lock = lookup_.CDS_T_LOCK;
    return lock && lock->Active() && !lock->IsEmpty() && F(*lock, flag).AsInteger() == 1;
}

bool TOpenDocument::LockCheck(bool dlg) const
{
    // The document's own mark is not enough: with the lock feature switched off, a marked document
    // is treated as unlocked and can be saved. dlg decides only whether the message appears.
    const bool on = LOCK_FLG && LockFeatureOn();
    if (on && dlg)
        Prompts().warning(LockedMessage());
    return on;
}

// Writes the lock mark through DATA_LOCK and does not call Commit. A caller that also wants the
// edits stored must save first, because SaveSequence refuses once LOCK_FLG is set.
bool TOpenDocument::A_LOCK()
{
    if (!LockFeatureOn()) {
        Prompts().information(LockDisabledText);
        return false;
    }
    if (LOCK_FLG)
        return false;
    if (!Prompts().yes(LockQuestion(HasUnlockPassword())))
        return false;
    if (!m_.DATA_LOCK(QLatin1String(kind_.headerTable), QLatin1String(kind_.idField),
                      F(Header(), kind_.idField).AsString(), TDM_db_m::LOCK_MARK)) {
        Prompts().error(m_.FailureText(SaveErrorText, QString::fromUtf8(kind_.name), QStringLiteral("実行")));
        return false;
    }
    // Changed only after the database has taken the mark, so a failed call leaves the document
    // unlocked here as well.
    LOCK_FLG = true;
    COMMIT_FLG = true;
    if (OnLockChanged)
        OnLockChanged();
    return true;
}

bool TOpenDocument::A_UNLOCK(const std::function<bool()> &askPassword)
{
    if (!LockFeatureOn() || !LOCK_FLG)
        return false;
    // A password takes the place of the yes/no question. When one is set but no askPassword was
    // given, the document stays locked.
    if (HasUnlockPassword()) {
        if (!askPassword || !askPassword())
            return false;
    } else if (!Prompts().yes(UnlockQuestionText)) {
        return false;
    }
    if (!m_.DATA_LOCK(QLatin1String(kind_.headerTable), QLatin1String(kind_.idField),
                      F(Header(), kind_.idField).AsString(), QString())) {
        Prompts().error(m_.FailureText(SaveErrorText, QString::fromUtf8(kind_.name), QStringLiteral("実行")));
        return false;
    }
    LOCK_FLG = false;
    COMMIT_FLG = true;
    if (OnLockChanged)
        OnLockChanged();
    return true;
}

// ---------------------------------------------------------------- save and cancel

void TOpenDocument::PostAll()
{
    for (ds::ClientDataSet *d : datasets())
        if (d->Active() && d->Editing())
            d->Post();
}

// Yes lets the save go ahead; No and Cancel both stop it, and Cancel is returned only when
// CANCEL_FLG is set.
Answer TOpenDocument::SAVE_TIME_CHECK(bool CANCEL_FLG)
{
    // An agreement from an earlier check must not cover a newer change by another client, so each
    // check starts without one.
    overwriteStamp_.reset();
    std::optional<fb::Timestamp> read;
    try {
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT UPDATE_DATE FROM %1 WHERE %2 = :ID")
                                        .arg(QLatin1String(kind_.headerTable), QLatin1String(kind_.idField)));
        q.set(QStringLiteral("ID"), F(Header(), kind_.idField).AsString());
        q.open();
        if (q.fetch() && !q.isNull(0))
            read = q.asTimestamp(0);
    } catch (const fb::Error &e) {
        if (!e.isConnectionLost())
            throw;
        // The line to the server is gone: nothing is stored and nothing is
        // given up; the edits stay open until the connection is back.
        Prompts().warning(m_.ConnectionLostText());
        return CANCEL_FLG ? Answer::Cancel : Answer::No;
    }
    // The row is not in the table or has no stamp: there is nothing to compare with, so the save
    // goes on without a question.
    if (!read)
        return Answer::Yes;
    const fb::Timestamp stored = *read;
    const ds::Field &held = F(Header(), "UPDATE_DATE");
    // Both sides are compared as the text the message would show. A header without a stamp gives
    // an empty text, which differs from a stored time and so leads to the question.
    const QString heldText = held.IsNull() ? QString() : held.AsTimestamp().toSecondsText();
    const QString storedText = stored.toSecondsText();
    if (heldText == storedText)
        return Answer::Yes;
    const PromptReply reply =
        Prompts().ask(SaveTimeMessage(storedText), CANCEL_FLG ? PromptButtons::YesNoCancel : PromptButtons::YesNo,
                      CANCEL_FLG ? PromptReply::Cancel : PromptReply::No, PromptIcon::Warning);
    switch (reply) {
    case PromptReply::Yes:
        // Keeps the very stamp the user agreed to overwrite; Commit passes it to the commit
        // routine.
        overwriteStamp_ = QVariant::fromValue(stored);
        return Answer::Yes;
    case PromptReply::Cancel:
        return CANCEL_FLG ? Answer::Cancel : Answer::No;
    default:
        return Answer::No;
    }
}

namespace {

// The held lines stand in the lines for as long as the save runs; a failed
// save takes them out again with every other change it did not keep.
class HeldLines {
public:
    // The save point is taken in the initializer list, before a row is added, so that the
    // destructor can return to the lines without the held rows.
    HeldLines(ds::ClientDataSet &lines, const std::vector<std::vector<std::pair<QString, QVariant>>> &held)
        : lines_(lines), point_(lines.SavePoint())
    {
        if (held.empty())
            return;
        ds::ClientDataSet clone;
        clone.CloneCursor(lines_, true);
        for (const auto &row : held) {
            clone.Append();
            // A name that the lines dataset does not have is passed over, as FindField then gives
            // null.
            for (const auto &[name, value] : row)
                if (ds::Field *f = clone.FindField(name))
                    f->SetValue(value);
            clone.Post();
            ids_.push_back(row);
        }
        added_ = true;
    }
    // After the save: the lines show what a reopened document shows.
    void saved(const char *lineId)
    {
        // The rows are stored by now, so they are looked up by line id and deleted from the lines
        // again. Merging the change log afterwards makes the deletions part of the data; left in
        // the log, they would be sent at the next save and remove the stored rows.
        if (!added_)
            return;
        ds::ClientDataSet clone;
        clone.CloneCursor(lines_, true);
        const QString key = QString::fromLatin1(lineId);
        for (const auto &row : ids_)
            for (const auto &[name, value] : row)
                if (name == key && clone.Locate(key, value))
                    clone.Delete();
        lines_.MergeChangeLog();
        added_ = false;
    }
    ~HeldLines()
    {
        // Reached with added_ still true when saved() was not called, which means the commit
        // failed or threw. Going back to the point also removes line changes logged since then.
        if (added_)
            lines_.SetSavePoint(point_);
    }
    HeldLines(const HeldLines &) = delete;
    HeldLines &operator=(const HeldLines &) = delete;

private:
    ds::ClientDataSet &lines_;
    int point_;
    bool added_ = false;
    std::vector<std::vector<std::pair<QString, QVariant>>> ids_;
};

}  // namespace

bool TOpenDocument::Commit()
{
    ErrorText.clear();
    // Stays set until the method ends; SaveSequence refuses to start a second save during that
    // time.
    FlagScope saving(ON_SAVE_FLG, true);
    // The stamp is moved out and cleared at once, so the user's consent serves one attempt only,
    // even if that attempt fails.
    std::optional<QVariant> held = overwriteStamp_;
    overwriteStamp_.reset();
    try {
        PostAll();
        // The routine stamps with the server's clock; the header carries a
        // stamp before that so that a row never posted still counts as new.
        if (!Header().Editing())
            Header().Edit();
        F(Header(), "UPDATE_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
        Header().Post();
    } catch (const std::exception &e) {
        ErrorText = QString::fromStdString(e.what());
        return false;
    }
    const QString newKoji = F(Header(), "KOJI_ID").AsString();
    {
        // Declared before extra and therefore destroyed after it: when the held lines are taken
        // out again, recording is still off and no undo point is made.
        RecordingOff off(*this);
        HeldLines extra(Lines(), held_);
        if (!(m_.*kind_.commit)(OLD_KOJI_ID, newKoji, held)) {
            ErrorText = m_.LastErrorText;
            return false;
        }
        extra.saved(kind_.lineIdField);
    }
    // Emptied only after success. On the failed path above the rows stay held, so a second try
    // stores them too.
    held_.clear();
    // The header shows the project as stored now: another workstation may
    // have moved the document while it was open here.
    OLD_KOJI_ID = F(Header(), "KOJI_ID").AsString();
    // From here CancelDocument drops the edits instead of removing the document's row.
    IS_NEW = false;
    COMMIT_FLG = true;
    RestartUndo();
    return true;
}

// refusedByUser becomes true when the time check gives anything but Yes, a lost connection
// included. A lock, SaveAllowed or a failed Commit leave it false. Only a failed Commit is
// reported from here, and only when report is set; the lock and time checks show their own
// messages.
bool TOpenDocument::SaveSequence(bool *refusedByUser, bool report)
{
    if (refusedByUser)
        *refusedByUser = false;
    if (ON_SAVE_FLG || !open_)
        return false;
    if (LockCheck(true))
        return false;
    if (SAVE_TIME_CHECK(false) != Answer::Yes) {
        if (refusedByUser)
            *refusedByUser = true;
        return false;
    }
    if (!SaveAllowed())
        return false;
    if (Commit())
        return true;
    if (report)
        ReportSaveFailure(Prompts(), ErrorText, ExportOfferText, OnExport);
    return false;
}

bool TOpenDocument::Cancel_Chk()
{
    // Without changes the user is asked only if the document is new and its kind wants that. A new
    // document with newAsksCancel off and no changes closes without a question; an older one with
    // an edit is asked about.
    if ((!IS_NEW || !kind_.newAsksCancel) && !DATA_CHANGE_CHECK())
        return true;
    return Prompts().yes(CancelQuestionText, PromptReply::No, PromptIcon::Warning);
}

void TOpenDocument::CANCEL_SUB()
{
    const bool wasNew = IS_NEW;
    if (!CancelDocument())
        Prompts().error(m_.FailureText(DeleteErrorText, QString::fromUtf8(kind_.name), QStringLiteral("削除")));
    else if (wasNew)
        IS_NEW = false;  // the reserved row is gone
    CLOSE_FLG = false;
    COMMIT_FLG = false;
}

// True means that no reserved row remains to be removed, which also holds for a closed or an
// already saved document. After a failure IS_NEW stays set, so the call can be repeated, and
// ErrorText holds the reason; no message is shown.
bool TOpenDocument::DropReservedRow()
{
    if (!open_ || !IS_NEW)
        return true;
    if (!CancelDocument())
        return false;
    IS_NEW = false;
    return true;
}

// Copies the first row the query returns and gives false, with the target untouched, when there is
// none. It neither puts the target into edit nor posts it; both are up to the caller.
bool TOpenDocument::copyRow(const QString &sql, const QString &sourceId, ds::ClientDataSet &target,
                            const QStringList &skip)
{
    fb::Statement q(m_.SQLC_DB, sql);
    q.set(QStringLiteral("ID"), sourceId);
    q.open();
    if (!q.fetch())
        return false;
    for (ds::Field *f : target.Fields()) {
        if (f->Kind() != ds::FieldKind::Data || skip.contains(f->FieldName()))
            continue;
        const int col = q.columnIndex(f->FieldName());
        if (col >= 0)
            f->SetValue(q.value(col));
    }
    return true;
}

QString TOpenDocument::checkFolderId() const
{
    try {
        // The table and field names are the kind's own, never input.
        const QString field = QString::fromLatin1(kind_.folderField);
        // The same field name is used in the company row and in the folder table. The company's
        // default is returned only if that folder still exists; a count of 0 or a failing query
        // ends in NO_ID.
        const QString id = F(*lookup_.CDS_T_KAISYA, kind_.folderField).AsString();
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM %1 WHERE %2 = :ID")
                                        .arg(QString::fromLatin1(kind_.folderTable), field));
        q.set(QStringLiteral("ID"), id);
        q.open();
        if (q.fetch() && q.asInt(0) != 0)
            return id;
    } catch (const std::exception &) {
    }
    return TDM_db_m::NO_ID;
}

// An empty source means the field has the same name on both sides. Without an active row in from,
// the header keeps its value.
void TOpenDocument::takeFrom(ds::ClientDataSet *from, const QString &to, const QString &source)
{
    if (from && from->Active() && !from->IsEmpty())
        Header().FieldByName(to).SetValue(from->FieldByName(source.isEmpty() ? to : source).Value());
}

void TOpenDocument::takeWelfareDefaults()
{
    auto same = [this](const QString &name) { takeFrom(lookup_.CDS_T_KAISYA, name); };
    same(QStringLiteral("ROUMUHI_HOU"));
    same(QStringLiteral("ROUMUHI_RITSU"));
    // Field names are put together from insurance and suffix, "KENPO" and "_K_RITSU" giving
    // "KENPO_K_RITSU". Six insurances and three suffixes make 18 fields, so a new insurance needs
    // all three in both datasets.
    static const char *const kInsurances[] = {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"};
    for (const char *suffix : {"_STR", "_K_RITSU", "_RITSU"})
        for (const char *ins : kInsurances)
            same(QString::fromLatin1(ins) + QString::fromLatin1(suffix));
}

SavePoints::SavePoints(const std::vector<ds::ClientDataSet *> &sets)
{
    for (ds::ClientDataSet *d : sets) {
        if (!d || !d->Active())
            continue;
        // A row in edit is not yet in the change log; posting it first makes it part of the state
        // that putBack returns to.
        if (d->Editing())
            d->Post();
        points_.emplace_back(d, d->SavePoint());
    }
}

void SavePoints::putBack()
{
    for (const auto &[d, point] : points_) {
        // A dataset closed in the meantime has no log to set back. In the others an open edit is
        // cancelled first, so that it does not survive the jump.
        if (!d->Active())
            continue;
        if (d->Editing())
            d->Cancel();
        d->SetSavePoint(point);
    }
}

// Only an exception puts the data back. When work returns false, that is passed on with whatever
// work has changed. rebuild runs after the data is restored, so that it reads the old state, and
// the message comes last.
bool WholeOrNothing(const std::vector<ds::ClientDataSet *> &sets, const std::function<bool()> &work,
                    const std::function<void()> &rebuild, IPrompts &prompts, const QString &failText)
{
    SavePoints points(sets);
    try {
        return work();
    } catch (const std::exception &e) {
        points.putBack();
        rebuild();
        prompts.error(failText + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TOpenDocument::importText(const QString &path, const std::function<void()> &whileReading,
                               const std::function<void()> &after)
{
    if (!open_)
        return false;
    PostAll();
    FlagScope importing(ON_IMPORT_FLG, true);
    CutReport cuts;
    const bool read = WholeOrNothing(
        datasets(),
        [&] {
            {
                // The inner block ends before after() is called, so whileReading runs with
                // recording off and after runs with the flag as it was before.
                RecordingOff off(*this);
                if (!readDocumentText(path, &cuts))
                    return false;
                if (whileReading)
                    whileReading();
            }
            if (after)
                after();
            return true;
        },
        [this] { afterUndo(QString()); }, Prompts(), doctext::NotReadableText);
    if (!read)
        return false;
    // Points from before the import would lead back into replaced data, so undo starts again here.
    // The warning about cut texts comes only once the import stands.
    RestartUndo();
    if (cuts.any())
        Prompts().warning(cuts.Text());
    return true;
}

void TOpenDocument::beforeOpenDatasets()
{
    // A null member pointer means the kind has no folders. Otherwise the list is read again, so
    // that folders added elsewhere are known before the document opens.
    if (!kind_.folders)
        return;
    if (ds::ClientDataSet *folders = lookup_.*kind_.folders; folders && folders->Active())
        folders->Refresh();
}

void TOpenDocument::takeDefaultFolder()
{
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    // Applies only when the kind has such a flag and the company row holds "1" in it. The header
    // is left in edit, and a default folder that no longer exists is written as NO_ID.
    if (!kind_.folderFlagField || !kaisya || !kaisya->Active() || kaisya->IsEmpty() ||
        F(*kaisya, kind_.folderFlagField).AsString() != QLatin1String("1"))
        return;
    Header().Edit();
    F(Header(), kind_.folderField).SetAsString(checkFolderId());
}

// Returns false and leaves the header alone when there is no project row. Otherwise the header
// stays in edit, unposted, and empty project values overwrite it too, except for SYAIN_ID.
bool TOpenDocument::takeProjectValues()
{
    ds::ClientDataSet *koji = m_.CDS_KOJI;
    if (!koji || !koji->Active() || koji->IsEmpty())
        return false;
    ds::ClientDataSet &h = Header();
    h.Edit();
    auto same = [&](const char *name) { F(h, name).SetValue(F(*koji, name).Value()); };
    for (const char *name : {"KOJI_ID", "CUST_NAME", "KEISYO"})
        same(name);
    // The only value here whose name differs between the two sides: the project calls it K_SAKI,
    // the header field depends on the kind.
    F(h, kind_.sakiField).SetValue(F(*koji, "K_SAKI").Value());
    for (const char *name : {"YUBIN", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "TEL", "FAX",
                             "KOJI_NAME", "KOJI_BASYO", "JYOKYO_FLG"})
        same(name);
    // The project's person in charge, so that the lists name them; a copy
    // keeps its own when the project has none.
    if (!F(*koji, "SYAIN_ID").IsNull())
        same("SYAIN_ID");
    return true;
}

QString TOpenDocument::WritePrintCopy(const QString &folder)
{
    return doctext::WritePrintCopy(
        folder, QStringLiteral("一時保存") + QString::fromUtf8(kind_.name),
        [this](const QString &path, const QString &encoding, QString *error) {
            // Goes through the normal text export, so its question about characters an ANSI file
            // cannot hold may appear here as well.
            return WriteDocumentText(path, encoding, error);
        },
        &ErrorText);
}

bool TOpenDocument::CancelDocument()
{
    ErrorText.clear();
    held_.clear();
    // A new document already has a row in the database, so cancelling must remove it; openedId()
    // stands in when the header has no row to read the id from. For a stored document it is enough
    // to drop the open edits and the change logs.
    if (IS_NEW) {
        const QString id = Header().Active() && !Header().IsEmpty() ? F(Header(), kind_.idField).AsString() : QString();
        if (!(m_.*kind_.remove)(id.isEmpty() ? openedId() : id)) {
            ErrorText = m_.LastErrorText;
            return false;
        }
        return true;
    }
    for (ds::ClientDataSet *d : {HasCover() ? &Cover() : nullptr, &Header(), &Lines()}) {
        if (!d || !d->Active())
            continue;
        if (d->Editing())
            d->Cancel();
        d->CancelUpdates();
    }
    return true;
}

bool TOpenDocument::TaxRateDiffers() const
{
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    if (!kaisya || !kaisya->Active() || kaisya->IsEmpty() || !Header().Active() || Header().IsEmpty())
        return false;
    // Compared as money values, so 10 and 10.00 are equal. Without a row on either side the check
    // above has already answered false.
    return F(Header(), "TAX_RITSU").AsMoney() != F(*kaisya, "TAX_RITSU").AsMoney();
}

// ---------------------------------------------------------------- text file

bool TOpenDocument::WriteDocumentText(const QString &path, const QString &encoding, QString *error)
{
    doctext::Codes codes(m_);
    // Values an ANSI file cannot hold: the user chooses UTF-8 or no file.
    return doctext::WriteFile(textVariant(), textSets(), codes, path, encoding, error,
                              [this](const text::Cp932Check &check) {
                                  return Prompts().ask(text::Cp932Question(check), PromptButtons::YesNo,
                                                       PromptReply::No, PromptIcon::Warning) == PromptReply::Yes;
                              });
}

bool TOpenDocument::CSV_EXPORT_SUB(const QString &F_NAME, const QString &OUT_ENCODE)
{
    QString error;
    if (WriteDocumentText(F_NAME, OUT_ENCODE, &error))
        return true;
    if (!error.isEmpty())  // empty: the user chose to write nothing
        Prompts().error(error);
    return false;
}

bool TOpenDocument::readDocumentText(const QString &path, CutReport *cuts)
{
    doctext::Codes codes(m_);
    QString error;
    if (doctext::ReadFile(textVariant(), m_, codes, path, &error, cuts))
        return true;
    // The error is shown here, so importText returns false without a second message; exceptions
    // instead reach WholeOrNothing, which shows its own.
    Prompts().error(error);
    return false;
}

}  // namespace doc
