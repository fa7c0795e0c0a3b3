// Saving and deleting documents, the totals other records keep about them
// (roll-ups), the delete checks and the document lock.
//
// Convention: a save or delete runs inside RunRoutine (one numbered
// transaction). Its steps throw on failure, which rolls the whole routine
// back. Roll-ups never start a transaction; they run inside the caller's and
// report failure as false, which the caller turns into a throw. Change logs
// are merged only after the commit.

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "data/routines/subtree_join.h"
#include "platform/dataset/dataset.h"
#include "platform/prompt/message_box.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

const QString TDM_db_m::LOCK_MARK = QStringLiteral("ロック");

namespace {

// Writes a dataset's pending changes; an apply error ends the routine. A
// closed dataset has nothing to write.
void apply(ds::ClientDataSet *d, fb::Connection &c)
{
    if (d)
        TDM_db_m::ApplyOrThrow(*d, c);
}

void merge(std::initializer_list<ds::ClientDataSet *> sets)
{
    for (ds::ClientDataSet *d : sets)
        if (d && d->Active())
            d->MergeChangeLog();
}

// After a failed save the database still holds the header's old update
// stamp; the record goes back to it so that the next save-time check
// compares like with like.
void restoreUpdateDate(ds::ClientDataSet *d)
{
    if (!d || !d->Active() || d->IsEmpty() || d->State() == ds::DataSetState::Insert)
        return;
    ds::Field *f = d->FindField(QStringLiteral("UPDATE_DATE"));
    if (!f)
        return;
    const QVariant stored = f->OldValue();
    const QVariant current = f->Value();
    if (stored.isNull() == current.isNull() && (stored.isNull() || stored == current))
        return;
    try {
        const bool browsing = d->State() == ds::DataSetState::Browse;
        if (browsing)
            d->Edit();
        f->SetValue(stored);
        if (browsing)
            d->Post();
    } catch (const std::exception &) {
        if (d->State() != ds::DataSetState::Browse)
            d->Cancel();
    }
}

// A text id as a parameter: an empty id stands for none (NULL).
void setId(fb::Statement &st, const QString &name, const QString &id)
{
    if (id.isEmpty())
        st.setNull(name);
    else
        st.set(name, id);
}

int64_t run(fb::Connection &c, const QString &sql, const QString &param, const QString &value)
{
    return routine_sql::exec(c, sql, {{param, value}});
}

// The text values of one row read by key; empty texts when there is no row.
template <size_t N>
std::array<QString, N> readRow(fb::Connection &c, const QString &sql, const QString &param, const QString &value)
{
    std::array<QString, N> out;
    fb::Statement st(c, sql);
    st.set(param, value);
    st.open();
    if (st.fetch())
        for (size_t i = 0; i < N; ++i)
            out[i] = st.asString(static_cast<int>(i));
    return out;
}

// After a save the header shows what its row holds in columns other routines
// change without opening the document (its project, its contract mark): a
// value another workstation set there while the editor was open, and which
// this save left alone, replaces the one read at opening. Nothing is left
// pending by it.
void followStored(ds::ClientDataSet *d, std::initializer_list<std::pair<const char *, QString>> values)
{
    if (!d || !d->Active() || d->IsEmpty() || d->State() != ds::DataSetState::Browse)
        return;
    bool changed = false;
    for (const auto &[name, stored] : values) {
        ds::Field &f = d->FieldByName(QString::fromLatin1(name));
        if (f.AsString() == stored)
            continue;
        if (!changed)
            d->Edit();
        changed = true;
        if (stored.isEmpty())
            f.Clear();
        else
            f.SetAsString(stored);
    }
    if (changed) {
        d->Post();
        d->MergeChangeLog();
    }
}

}  // namespace

// ---------------------------------------------------------------- roll-ups

namespace {

// The row a roll-up writes: its table and key, and its name in messages.
struct TotalRow {
    const char *table;
    const char *key;
    const char *kind;
};
constexpr TotalRow kProjectRow{"T_KOJI", "KOJI_ID", "工事"};
constexpr TotalRow kEstimateRow{"T_MITSUMORI", "M_ID", "見積書"};
constexpr TotalRow kInvoiceRow{"T_SEIKYU", "S_ID", "請求書"};

// One total of a roll-up: the column summed, the column of the total row it
// is written to, and the total's name in messages.
struct TotalColumn {
    const char *source;
    const char *target;
    const char *caption;
};

// Sums `columns` of the rows of `sourceSql` (a FROM ... WHERE ... with :ID)
// and writes them into `row` whose key is :ID. A sum over no rows is 0. The
// sums are exact in four decimals; a total beyond the range of amounts
// refuses the routine, naming the total, and nothing is written. The row is
// locked before the sum is read: a workstation that stored its rows and
// wrote the same total meanwhile either has committed, so the sum counts its
// rows, or holds the row, so this save waits and fails as a conflict (and is
// tried again) instead of writing a sum without them.
bool rollUp(TDM_db_m &m, const QString &id, const TotalRow &row, const char *sourceSql,
            std::initializer_list<TotalColumn> columns)
{
    if (id.isEmpty())
        return true;
    const QString table = QString::fromLatin1(row.table);
    const QString where = QStringLiteral("WHERE %1 = :ID").arg(QLatin1String(row.key));
    try {
        fb::Statement lock(m.SQLC_DB, QStringLiteral("SELECT 1 FROM %1 %2 WITH LOCK").arg(table, where));
        lock.set(QStringLiteral("ID"), id);
        lock.open();
        lock.fetch();
        lock.close();
        QStringList read, assignments;
        for (const TotalColumn &c : columns) {
            read << QString::fromLatin1(c.source);
            assignments << QStringLiteral("%1 = :V%2").arg(QLatin1String(c.target)).arg(assignments.size());
        }
        fb::Statement rows(m.SQLC_DB, QStringLiteral("SELECT %1 %2").arg(read.join(QStringLiteral(", ")),
                                                                          QString::fromUtf8(sourceSql)));
        rows.set(QStringLiteral("ID"), id);
        const std::vector<Money> sums = routine_sql::sumColumns(rows, [&](int i) {
            return QStringLiteral("%1の%2").arg(QString::fromUtf8(row.kind),
                                                QString::fromUtf8(columns.begin()[i].caption));
        });
        fb::Statement update(m.SQLC_DB, QStringLiteral("UPDATE %1 SET %2 %3").arg(table, assignments.join(QStringLiteral(", ")), where));
        update.set(QStringLiteral("ID"), id);
        for (size_t i = 0; i < sums.size(); ++i)
            update.set(QStringLiteral("V%1").arg(i), sums[i].toDouble());
        update.execute();
        return true;
    } catch (const std::exception &e) {
        m.LastErrorText = QString::fromUtf8(e.what());
        m.NoteRowBusy(e);
        return false;
    }
}

// What is left to bill on invoice `id` as stored, its total less its advance
// payments, must be held as well as each of them: the write that would
// carry it past the range of amounts is refused, naming it. The invoice row
// is to be held by the caller.
bool balanceHeld(TDM_db_m &m, const QString &id)
{
    if (id.isEmpty())
        return true;
    const QString kind = QString::fromUtf8(kInvoiceRow.kind);
    try {
        fb::Statement total(m.SQLC_DB, QStringLiteral("SELECT S_KEI_KOMI FROM T_SEIKYU WHERE S_ID = :ID"));
        total.set(QStringLiteral("ID"), id);
        fb::Statement advances(m.SQLC_DB, QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN "
                                                         "WHERE S_ID = :ID AND UCHIKIN_FLG = '内金'"));
        advances.set(QStringLiteral("ID"), id);
        const Money kei = routine_sql::sumColumns(total, [&](int) { return kind + QStringLiteral("の請求金額"); })[0];
        const Money paid = routine_sql::sumColumns(advances, [&](int) { return kind + QStringLiteral("の内金"); })[0];
        try {
            (void)(kei - paid);
        } catch (const ds::DataSetError &e) {
            throw ds::DataSetError(kind + QStringLiteral("の差引請求額：") + e.text());
        }
        return true;
    } catch (const std::exception &e) {
        m.LastErrorText = QString::fromUtf8(e.what());
        m.NoteRowBusy(e);
        return false;
    }
}

}  // namespace

bool TDM_db_m::KOJI_MITSUMORI_UPDATE(const QString &KOJI_ID)
{
    return rollUp(*this, KOJI_ID, kProjectRow, "FROM T_MITSUMORI WHERE KOJI_ID = :ID AND KEIYAKU_FLG = '契約'",
                  {{"M_KEI_KOMI", "M_KEI_KOMI", "契約金額"}, {"Y_KEI_KOMI", "Y_KEI_KOMI", "実行予算"}});
}

bool TDM_db_m::KOJI_KEIYAKU_UPDATE(const QString &KOJI_ID)
{
    return rollUp(*this, KOJI_ID, kProjectRow, "FROM T_KEIYAKU WHERE KOJI_ID = :ID",
                  {{"K_KEI_KOMI", "K_KEI_KOMI", "契約書の金額"}});
}

bool TDM_db_m::KOJI_SEIKYU_UPDATE(const QString &KOJI_ID)
{
    return rollUp(*this, KOJI_ID, kProjectRow, "FROM T_SEIKYU WHERE KOJI_ID = :ID",
                  {{"S_KEI_KOMI", "S_KEI_KOMI", "請求金額"}});
}

bool TDM_db_m::KOJI_NYUKIN_UPDATE(const QString &KOJI_ID)
{
    return rollUp(*this, KOJI_ID, kProjectRow, "FROM T_NYUKIN WHERE KOJI_ID = :ID",
                  {{"N_KEI_KOMI", "N_KEI_KOMI", "入金額"}});
}

bool TDM_db_m::KOJI_TYUMON_UPDATE(const QString &KOJI_ID)
{
    return rollUp(*this, KOJI_ID, kProjectRow, "FROM T_TYUMON WHERE KOJI_ID = :ID",
                  {{"T_KEI_KOMI", "T_KEI_KOMI", "注文金額"}});
}

bool TDM_db_m::MITSUMORI_TYUMON_UPDATE(const QString &M_ID)
{
    return rollUp(*this, M_ID, kEstimateRow, "FROM T_TYUMON WHERE M_ID = :ID",
                  {{"T_KEI", "T_KEI", "注文金額（税抜）"},
                   {"T_TAX", "T_TAX", "注文の消費税"},
                   {"T_KEI_KOMI", "T_KEI_KOMI", "注文金額"}});
}

bool TDM_db_m::SEIKYU_NYUKIN_UPDATE(const QString &S_ID)
{
    return rollUp(*this, S_ID, kInvoiceRow, "FROM T_NYUKIN WHERE S_ID = :ID", {{"N_KEI_KOMI", "NYUKIN", "入金額"}}) &&
           balanceHeld(*this, S_ID);
}

// ---------------------------------------------------------------- saves

namespace {

// A document whose row carries its update time: the save of one workstation
// must not silently overwrite the save of another.
struct StampedDocument {
    const char *table;
    const char *key;
    const char *number;  // the number the user knows the document by
    const char *kind;    // the document's name in messages
    bool lockable;       // its lock mark forbids saving while the lock feature is on
};
const StampedDocument kEstimate{"T_MITSUMORI", "M_ID", "M_NO", "見積書", true};
const StampedDocument kInvoice{"T_SEIKYU", "S_ID", "S_NO", "請求書", true};
const StampedDocument kOrder{"T_TYUMON", "T_ID", "T_NO", "注文書", true};
const StampedDocument kProject{"T_KOJI", "KOJI_ID", "KOJI_CD", "工事", false};

// The row's lock mark counts while the lock feature is on, read in the
// save's own transaction (an editor read both only when it opened).
const char *const kLockedCondition =
    "%1 IS NOT NULL AND %1 <> '' AND EXISTS (SELECT 1 FROM T_LOCK WHERE USE_FLG = 1)";

fb::Timestamp serverTime(fb::Connection &c)
{
    fb::Statement q(c, QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
    q.open();
    q.fetch();
    return q.asTimestamp(0);
}

TDM_db_m::SaveConflictInfo conflictOf(const StampedDocument &doc, const QString &id)
{
    TDM_db_m::SaveConflictInfo info;
    info.table = QString::fromLatin1(doc.table);
    info.id = id;
    return info;
}

// Describes why the stored row refused the save, as far as the database
// tells: gone, locked, saved at another time than `held`, or (none of these
// committed) still held by another workstation's save.
TDM_db_m::SaveConflictInfo describeConflict(fb::Connection &c, const StampedDocument &doc, const QString &id,
                                            const QVariant &held)
{
    TDM_db_m::SaveConflictInfo info = conflictOf(doc, id);
    const QString kind = QString::fromUtf8(doc.kind);
    const QString locked = doc.lockable ? QString::fromLatin1(kLockedCondition).arg(QStringLiteral("LOCK_FLG"))
                                        : QStringLiteral("1 = 0");
    fb::Statement q(c, QStringLiteral("SELECT %1, UPDATE_DATE, CASE WHEN %4 THEN 1 ELSE 0 END, "
                                      "CASE WHEN UPDATE_DATE IS NOT DISTINCT FROM CAST(:HELD AS TIMESTAMP) "
                                      "THEN 1 ELSE 0 END FROM %2 WHERE %3 = :ID")
                           .arg(QLatin1String(doc.number), QLatin1String(doc.table), QLatin1String(doc.key), locked));
    q.set(QStringLiteral("ID"), id);
    q.set(QStringLiteral("HELD"), held);
    q.open();
    if (!q.fetch()) {
        info.deleted = true;
        info.text = QStringLiteral("この%1は他のクライアントで削除されました。").arg(kind);
        return info;
    }
    info.number = q.isNull(0) ? QString() : q.asString(0);
    if (!q.isNull(1))
        info.storedStamp = QVariant::fromValue(q.asTimestamp(1));
    if (q.asInt(2) == 1) {
        info.locked = true;
        info.text = QStringLiteral("この%1はロックされています。").arg(kind);
        return info;
    }
    if (q.asInt(3) == 1) {
        info.busy = true;
        info.text = TDM_db_m::RowBusyText(kind);
        return info;
    }
    info.text = QStringLiteral("他のクライアントでこの%1のデータが更新されました。").arg(kind);
    if (!info.number.isEmpty())
        info.text += QStringLiteral("\r\n\r\nNo： ") + info.number;
    if (!q.isNull(1))
        info.text += QStringLiteral("\r\n他のクライアントの更新時刻： ") + q.asTimestamp(1).toSecondsText();
    return info;
}

// The first step of a save: claims the document's stored row for this save.
// The row must still carry the update time `held` (by default the one the
// header had when it was read or last saved) and, for a document with a
// lock mark, must not be locked; the row is then stamped with the server's
// time, which stays held until the commit, so a second save of the same
// document waits (at most the routine's lock timeout) and is refused. The
// header takes the new stamp, so that what it writes and what it holds for
// the next save match. A header row not yet in the database (a new
// document) has nothing to claim and is only stamped.
void claimDocument(TDM_db_m &m, fb::Connection &c, ds::ClientDataSet *header, const StampedDocument &doc,
                   const std::optional<QVariant> &held)
{
    if (!header || !header->Active() || header->IsEmpty())
        return;
    ds::Field &stamp = header->FieldByName(QStringLiteral("UPDATE_DATE"));
    const fb::Timestamp now = serverTime(c);
    if (header->RecordFromDatabase()) {
        const QString id = header->FieldByName(QString::fromLatin1(doc.key)).OldValue().toString();
        QString sql = QStringLiteral("UPDATE %1 SET UPDATE_DATE = :NOW WHERE %2 = :ID AND "
                                     "UPDATE_DATE IS NOT DISTINCT FROM CAST(:HELD AS TIMESTAMP)")
                          .arg(QLatin1String(doc.table), QLatin1String(doc.key));
        if (doc.lockable)
            sql += QStringLiteral(" AND NOT (") + QString::fromLatin1(kLockedCondition).arg(QStringLiteral("LOCK_FLG")) +
                   QLatin1Char(')');
        const QVariant heldStamp = held ? *held : stamp.OldValue();
        int64_t claimed = 0;
        try {
            fb::Statement claim(c, sql);
            claim.set(QStringLiteral("NOW"), now);
            claim.set(QStringLiteral("ID"), id);
            claim.set(QStringLiteral("HELD"), heldStamp);
            claimed = claim.execute();
        } catch (const fb::Error &e) {
            // Another workstation held the row past the lock timeout, or
            // changed it while this save waited: the engine says both alike,
            // the stored row tells them apart. A row deleted by the
            // workstation this save waited for is reported apart ("cannot
            // update erased record"): the stored row tells that too.
            if (!e.isLockConflict()) {
                TDM_db_m::SaveConflictInfo gone = describeConflict(c, doc, id, heldStamp);
                if (!gone.deleted)
                    throw;
                m.SaveConflict = gone;
                throw std::runtime_error(gone.text.toStdString());
            }
            m.NoteRowBusy(e);
        }
        if (claimed == 0) {
            m.SaveConflict = describeConflict(c, doc, id, heldStamp);
            throw std::runtime_error(m.SaveConflict->text.toStdString());
        }
    }
    const bool browsing = header->State() == ds::DataSetState::Browse;
    if (browsing)
        header->Edit();
    stamp.SetAsTimestamp(now);
    if (browsing)
        header->Post();
}

// A roll-up that failed ends the routine with its error text.
void need(TDM_db_m &m, bool ok)
{
    if (!ok)
        throw std::runtime_error(m.LastErrorText.toStdString());
}

// After a document's save: its dependants (the estimate's orders, the
// invoice's payments) follow the project its stored row now names when that
// changed, and the projects it named before and after are locked in the
// order of their ids and rolled up, each by every roll-up given.
void followProject(TDM_db_m &m, fb::Connection &c, const QString &dependants, const QString &key,
                   const QString &id, const QString &before, const QString &after,
                   std::initializer_list<bool (TDM_db_m::*)(const QString &)> rollUps)
{
    if (after != before) {
        fb::Statement move(c, QStringLiteral("UPDATE %1 SET KOJI_ID = :KOJI_ID WHERE %2 = :%2").arg(dependants, key));
        setId(move, QStringLiteral("KOJI_ID"), after);
        move.set(key, id);
        move.execute();
    }
    const QStringList projects = routine_sql::orderedIds({before, after});
    routine_sql::lockRows(c, kProjectRow.table, kProjectRow.key, projects);
    for (auto rollUp : rollUps)
        for (const QString &koji : projects)
            need(m, (m.*rollUp)(koji));
}

QString idOf(ds::ClientDataSet *d, const char *field)
{
    return d->FieldByName(QString::fromUtf8(field)).AsString();
}

const QString kBusyText = QStringLiteral("他のクライアントが保存中のため、時間内に保存できませんでした。\r\n"
                                         "しばらくしてから再度保存してください。");

// Runs a save or delete, waiting at most SAVE_LOCK_TIMEOUT in all for rows
// other workstations hold. When it failed only on such a row (a total many
// workstations re-sum, like an invoice's paid total, or the document's own
// row taken by another save), it runs again in a new transaction, which sees
// what the other one committed: SAVE_TRIES at most, with short pauses that
// grow. The engine's wait is given in whole seconds, so a try again waits at
// most the whole seconds left of the limit after its pause, and with less
// than one second left none is started: the save never waits past its limit.
// `beforeRetry` puts back what a failed try changed in the datasets.
bool runRetrying(TDM_db_m &m, int number, const std::function<void(fb::Connection &)> &work,
                 const std::function<void()> &afterCommit, const std::function<void()> &beforeRetry = {})
{
    const int limit = m.SAVE_LOCK_TIMEOUT;  // 0: the waits have no limit
    QElapsedTimer clock;
    clock.start();
    int wait = limit;
    for (int attempt = 1;; ++attempt) {
        m.SaveConflict.reset();
        if (m.RunRoutine(number, work, afterCommit, wait))
            return true;
        // The claim tells a held document from one saved elsewhere; any
        // other step (a payment has no claim) by the engine's error.
        const bool heldElsewhere = m.SaveConflict ? m.SaveConflict->busy : m.LastRowBusy;
        if (!heldElsewhere || attempt >= m.SAVE_TRIES)
            return false;
        const int pause = 20 * attempt + static_cast<int>(QRandomGenerator::global()->bounded(30));
        if (limit > 0) {
            const qint64 left = qint64(limit) * 1000 - clock.elapsed() - pause;
            if (left < 1000)
                return false;
            wait = static_cast<int>(left / 1000);
        }
        if (beforeRetry)
            beforeRetry();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
}

// A document's save: claim, `steps`, commit; the header's stamp back after a
// failure, and a wait that ran out said in words. `before` takes the rows
// that come before the document in the lock order (an order's estimate).
bool runSave(TDM_db_m &m, int number, ds::ClientDataSet *header, const StampedDocument &doc,
             const std::optional<QVariant> &held, const std::function<void(fb::Connection &)> &steps,
             const std::function<void()> &afterCommit, const std::function<void(fb::Connection &)> &before = {})
{
    const bool ok = runRetrying(
        m, number,
        [&](fb::Connection &c) {
            if (before)
                before(c);
            claimDocument(m, c, header, doc, held);
            steps(c);
        },
        afterCommit, [&] { restoreUpdateDate(header); });
    if (!ok) {
        restoreUpdateDate(header);
        if (!m.SaveConflict && m.LastRowBusy)
            m.LastErrorText = kBusyText;
    }
    return ok;
}

}  // namespace

const QString TDM_db_m::PaymentHeldText =
    QStringLiteral("この入金は他のクライアントで保存中のため、登録できませんでした。\r\n"
                   "入力した内容はそのままです。しばらくしてから再度登録してください。");

const QString TDM_db_m::PaymentBusyText =
    QStringLiteral("他のクライアントが同じ請求書または工事の入金を登録中のため、登録できませんでした。\r\n"
                   "入力した内容はそのままです。しばらくしてから再度登録してください。");

// The document saves work from the stored row, read after the claim: the
// project another workstation may have given the document (or taken from it)
// while the editor had it open stands unless this save changes it, and the
// totals are those of the projects the row named before and after the save.
// OLD_KOJI_ID and NEW_KOJI_ID are what the editor knew; the stored row
// decides. Rows are taken in one order: the document, its dependants, then
// its projects in the order of their ids.

bool TDM_db_m::MITSUMORI_COMMIT(const QString &, const QString &, const std::optional<QVariant> &HELD_UPDATE_DATE)
{
    std::array<QString, 2> stored;  // KOJI_ID, KEIYAKU_FLG as saved
    return runSave(
        *this, 3, CDS_MITSUMORI, kEstimate, HELD_UPDATE_DATE,
        [&](fb::Connection &c) {
            const QString M_ID = QStringLiteral("M_ID"), mId = idOf(CDS_MITSUMORI, "M_ID");
            const QString read = QStringLiteral("SELECT KOJI_ID, KEIYAKU_FLG FROM T_MITSUMORI WHERE M_ID = :M_ID");
            const QString before = readRow<2>(c, read, M_ID, mId)[0];
            apply(CDS_MITSUMORI_SUB, c);
            apply(CDS_MITSUMORI_Y, c);
            apply(CDS_MITSUMORI, c);
            stored = readRow<2>(c, read, M_ID, mId);
            followProject(*this, c, QStringLiteral("T_TYUMON"), M_ID, mId, before, stored[0],
                          {&TDM_db_m::KOJI_MITSUMORI_UPDATE, &TDM_db_m::KOJI_TYUMON_UPDATE});
        },
        [&] {
            merge({CDS_MITSUMORI_SUB, CDS_MITSUMORI_Y, CDS_MITSUMORI});
            followStored(CDS_MITSUMORI, {{"KOJI_ID", stored[0]}, {"KEIYAKU_FLG", stored[1]}});
        });
}

bool TDM_db_m::SEIKYU_COMMIT(const QString &, const QString &, const std::optional<QVariant> &HELD_UPDATE_DATE)
{
    QString stored;  // KOJI_ID as saved
    return runSave(
        *this, 3, CDS_SEIKYU, kInvoice, HELD_UPDATE_DATE,
        [&](fb::Connection &c) {
            const QString S_ID = QStringLiteral("S_ID"), sId = idOf(CDS_SEIKYU, "S_ID");
            const QString read = QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :S_ID");
            const QString before = readRow<1>(c, read, S_ID, sId)[0];
            apply(CDS_SEIKYU_SUB, c);
            apply(CDS_SEIKYU, c);
            stored = readRow<1>(c, read, S_ID, sId)[0];
            // Its advances may have been saved meanwhile from another workstation.
            need(*this, balanceHeld(*this, sId));
            followProject(*this, c, QStringLiteral("T_NYUKIN"), S_ID, sId, before, stored,
                          {&TDM_db_m::KOJI_SEIKYU_UPDATE, &TDM_db_m::KOJI_NYUKIN_UPDATE});
        },
        [&] {
            merge({CDS_SEIKYU_SUB, CDS_SEIKYU});
            followStored(CDS_SEIKYU, {{"KOJI_ID", stored}});
        });
}

// A payment takes its invoices before itself, as the invoice's save takes the
// invoice before its payments, and belongs to the project its invoice is
// stored in when it is saved.
bool TDM_db_m::NYUKIN_COMMIT(const QString &, const QString &, const QString &OLD_S_ID,
                             const QString &NEW_S_ID)
{
    QString stored;  // KOJI_ID as saved
    // The row is applied on all its columns but its project (see the
    // catalogue): another workstation that moved the invoice while the
    // payment was open moved the payment with it, which is no change to what
    // was typed here; a payment changed elsewhere is still refused.
    const bool ok = runRetrying(
        *this, 3,
        [&](fb::Connection &c) {
            const QString NYUKIN_ID = QStringLiteral("NYUKIN_ID");
            const QString id = CDS_NYUKIN->Active() && !CDS_NYUKIN->IsEmpty() ? idOf(CDS_NYUKIN, "NYUKIN_ID") : QString();
            const QString read = QStringLiteral("SELECT KOJI_ID, S_ID FROM T_NYUKIN WHERE NYUKIN_ID = :NYUKIN_ID");
            routine_sql::lockRows(c, kInvoiceRow.table, kInvoiceRow.key,
                                  {OLD_S_ID, NEW_S_ID, readRow<2>(c, read, NYUKIN_ID, id)[1]});
            // Read once the invoices are held: a move of the invoice committed
            // meanwhile has moved the payment too.
            const auto [beforeKoji, beforeInvoice] = readRow<2>(c, read, NYUKIN_ID, id);
            apply(CDS_NYUKIN, c);
            auto [afterKoji, afterInvoice] = readRow<2>(c, read, NYUKIN_ID, id);
            if (!afterInvoice.isEmpty()) {
                const QString invoiceKoji = readRow<1>(c, QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :S_ID"),
                                                       QStringLiteral("S_ID"), afterInvoice)[0];
                if (invoiceKoji != afterKoji) {
                    fb::Statement follow(c, QStringLiteral("UPDATE T_NYUKIN SET KOJI_ID = :KOJI_ID WHERE NYUKIN_ID = :NYUKIN_ID"));
                    setId(follow, QStringLiteral("KOJI_ID"), invoiceKoji);
                    follow.set(NYUKIN_ID, id);
                    follow.execute();
                    afterKoji = invoiceKoji;
                }
            }
            stored = afterKoji;
            const QStringList projects = routine_sql::orderedIds({beforeKoji, afterKoji});
            routine_sql::lockRows(c, kProjectRow.table, kProjectRow.key, projects);
            for (const QString &koji : projects)
                need(*this, KOJI_NYUKIN_UPDATE(koji));
            for (const QString &invoice : routine_sql::orderedIds({beforeInvoice, afterInvoice}))
                need(*this, SEIKYU_NYUKIN_UPDATE(invoice));
        },
        [&] {
            merge({CDS_NYUKIN});
            followStored(CDS_NYUKIN, {{"KOJI_ID", stored}});
        });
    if (!ok) {
        restoreUpdateDate(CDS_NYUKIN);
        // The payment's own row held elsewhere, or the totals it re-sums.
        if (LastRowBusy)
            LastErrorText = CDS_NYUKIN && CDS_NYUKIN->LastApplyRowBusy() ? PaymentHeldText : PaymentBusyText;
    }
    return ok;
}

// An order takes its estimate before itself, as the estimate's save takes the
// estimate before its orders.
bool TDM_db_m::TYUMON_COMMIT(const std::optional<QVariant> &HELD_UPDATE_DATE)
{
    const QString T_ID = QStringLiteral("T_ID");
    const QString read = QStringLiteral("SELECT M_ID, KOJI_ID FROM T_TYUMON WHERE T_ID = :T_ID");
    QString storedKoji;
    return runSave(
        *this, 5, CDS_TYUMON, kOrder, HELD_UPDATE_DATE,
        [&](fb::Connection &c) {
            // The claim stamps the header with the server's time as well.
            const QString tId = idOf(CDS_TYUMON, "T_ID");
            const auto [beforeEstimate, beforeKoji] = readRow<2>(c, read, T_ID, tId);
            apply(CDS_TYUMON_SUB, c);
            apply(CDS_TYUMON, c);
            const auto [mId, koji] = readRow<2>(c, read, T_ID, tId);
            // Every line carries the order's estimate.
            fb::Statement lines(c, QStringLiteral("UPDATE T_TYUMON_SUB SET M_ID = :M_ID WHERE T_ID = :T_ID"));
            setId(lines, QStringLiteral("M_ID"), mId);
            lines.set(T_ID, tId);
            lines.execute();
            for (const QString &estimate : routine_sql::orderedIds({beforeEstimate, mId}))
                need(*this, MITSUMORI_TYUMON_UPDATE(estimate));
            const QStringList projects = routine_sql::orderedIds({beforeKoji, koji});
            routine_sql::lockRows(c, kProjectRow.table, kProjectRow.key, projects);
            for (const QString &project : projects)
                need(*this, KOJI_TYUMON_UPDATE(project));
            storedKoji = koji;
        },
        [&] {
            merge({CDS_TYUMON_SUB, CDS_TYUMON});
            followStored(CDS_TYUMON, {{"KOJI_ID", storedKoji}});
        },
        [&](fb::Connection &c) {
            const QString tId = idOf(CDS_TYUMON, "T_ID");
            routine_sql::lockRows(c, kEstimateRow.table, kEstimateRow.key,
                                  {readRow<2>(c, read, T_ID, tId)[0], idOf(CDS_TYUMON, "M_ID")});
        });
}

bool TDM_db_m::KOJI_COMMIT(const std::optional<QVariant> &HELD_UPDATE_DATE)
{
    const QString kojiId = CDS_KOJI->Active() ? idOf(CDS_KOJI, "KOJI_ID") : QString();
    return runSave(
        *this, 7, CDS_KOJI, kProject, HELD_UPDATE_DATE,
        [&](fb::Connection &c) {
            apply(CDS_KOJI, c);
            need(*this, KOJI_MITSUMORI_UPDATE(kojiId));
            need(*this, KOJI_KEIYAKU_UPDATE(kojiId));
            need(*this, KOJI_SEIKYU_UPDATE(kojiId));
            need(*this, KOJI_NYUKIN_UPDATE(kojiId));
            need(*this, KOJI_TYUMON_UPDATE(kojiId));
        },
        [&] { merge({CDS_KOJI}); });
}

bool TDM_db_m::KEIYAKU_COMMIT(const QString &OLD_KOJI_ID, const QString &NEW_KOJI_ID)
{
    return runRetrying(
        *this, 7,
        [&](fb::Connection &c) {
            apply(CDS_KEIYAKU, c);
            const QStringList projects = routine_sql::orderedIds({OLD_KOJI_ID, NEW_KOJI_ID});
            routine_sql::lockRows(c, kProjectRow.table, kProjectRow.key, projects);
            for (const QString &koji : projects)
                need(*this, KOJI_KEIYAKU_UPDATE(koji));
        },
        [&] { merge({CDS_KEIYAKU}); });
}

bool TDM_db_m::KAISYA_COMMIT()
{
    return RunRoutine(
        7,
        [&](fb::Connection &c) {
            apply(CDS_KAISYA, c);
            apply(CDS_KAISYA_M, c);
            apply(CDS_KAISYA_Y, c);
            apply(CDS_KAISYA_S, c);
            apply(CDS_KAISYA_T, c);
        },
        [&] { merge({CDS_KAISYA, CDS_KAISYA_M, CDS_KAISYA_Y, CDS_KAISYA_S, CDS_KAISYA_T}); });
}

// ---------------------------------------------------------------- deletes

bool TDM_db_m::MITSUMORI_DELETE(const QString &DEL_ID)
{
    return RunRoutine(4, [&](fb::Connection &c) {
        const QString M_ID = QStringLiteral("M_ID");
        // The estimate's row before its lines and its project, as its save
        // claims them: a save under way finishes first and this delete is
        // refused as busy, or the save waits and finds the estimate gone.
        routine_sql::claimRows(c, kEstimateRow.table, kEstimateRow.key, {DEL_ID});
        const auto [kojiId] = readRow<1>(c, QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = :M_ID"), M_ID, DEL_ID);
        run(c, QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID = :M_ID"), M_ID, DEL_ID);
        run(c, QStringLiteral("DELETE FROM T_MITSUMORI_Y WHERE M_ID = :M_ID"), M_ID, DEL_ID);
        run(c, QStringLiteral("DELETE FROM T_MITSUMORI WHERE M_ID = :M_ID"), M_ID, DEL_ID);
        need(*this, KOJI_MITSUMORI_UPDATE(kojiId));
    });
}

bool TDM_db_m::SEIKYU_DELETE(const QString &DEL_ID)
{
    return RunRoutine(4, [&](fb::Connection &c) {
        const QString S_ID = QStringLiteral("S_ID");
        // The invoice's row before its lines and its project, as its save
        // claims them.
        routine_sql::claimRows(c, kInvoiceRow.table, kInvoiceRow.key, {DEL_ID});
        const auto [kojiId] = readRow<1>(c, QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :S_ID"), S_ID, DEL_ID);
        run(c, QStringLiteral("DELETE FROM T_SEIKYU_SUB WHERE S_ID = :S_ID"), S_ID, DEL_ID);
        run(c, QStringLiteral("DELETE FROM T_SEIKYU WHERE S_ID = :S_ID"), S_ID, DEL_ID);
        need(*this, KOJI_SEIKYU_UPDATE(kojiId));
    });
}

bool TDM_db_m::TYUMON_DELETE(const QString &DEL_ID)
{
    return RunRoutine(6, [&](fb::Connection &c) {
        const QString T_ID = QStringLiteral("T_ID");
        const auto [mId, kojiId] =
            readRow<2>(c, QStringLiteral("SELECT M_ID, KOJI_ID FROM T_TYUMON WHERE T_ID = :T_ID"), T_ID, DEL_ID);
        // The estimate, then the order's row, then its lines, as its save
        // takes them (the estimate's totals are rewritten below anyway).
        routine_sql::claimRows(c, kEstimateRow.table, kEstimateRow.key, {mId});
        routine_sql::claimRows(c, kOrder.table, kOrder.key, {DEL_ID});
        run(c, QStringLiteral("DELETE FROM T_TYUMON_SUB WHERE T_ID = :T_ID"), T_ID, DEL_ID);
        run(c, QStringLiteral("DELETE FROM T_TYUMON WHERE T_ID = :T_ID"), T_ID, DEL_ID);
        need(*this, MITSUMORI_TYUMON_UPDATE(mId));
        need(*this, KOJI_TYUMON_UPDATE(kojiId));
    });
}

// A payment's delete runs again when another payment's total kept its
// invoice busy; the payment itself must still be as it stood when the
// delete began. Its save takes the invoice first too, so a save that came
// first is committed by the time this delete holds the invoice: the payment
// then reads as another version, and the delete is refused as busy instead
// of a try again deleting what was just saved.
bool TDM_db_m::NYUKIN_DELETE(const QString &DEL_ID)
{
    const QString NYUKIN_ID = QStringLiteral("NYUKIN_ID");
    const QString versionSql =
        QStringLiteral("SELECT RDB$RECORD_VERSION FROM T_NYUKIN WHERE NYUKIN_ID = :NYUKIN_ID");
    std::optional<QString> asAsked;  // the payment's version when the delete began ("" gone)
    bool savedMeanwhile = false;
    const bool ok = runRetrying(*this, 2, [&](fb::Connection &c) {
        if (!asAsked)
            asAsked = readRow<1>(c, versionSql, NYUKIN_ID, DEL_ID)[0];
        const auto [kojiId, sId] = readRow<2>(
            c, QStringLiteral("SELECT KOJI_ID, S_ID FROM T_NYUKIN WHERE NYUKIN_ID = :NYUKIN_ID"), NYUKIN_ID, DEL_ID);
        // The invoice before its payment, as its save takes them.
        routine_sql::lockRows(c, kInvoiceRow.table, kInvoiceRow.key, {sId});
        const QString now = readRow<1>(c, versionSql, NYUKIN_ID, DEL_ID)[0];
        if (!now.isEmpty() && now != *asAsked) {
            savedMeanwhile = true;
            throw std::runtime_error("the payment was saved meanwhile");
        }
        routine_sql::claimRows(c, "T_NYUKIN", "NYUKIN_ID", {DEL_ID});
        run(c, QStringLiteral("DELETE FROM T_NYUKIN WHERE NYUKIN_ID = :NYUKIN_ID"), NYUKIN_ID, DEL_ID);
        need(*this, KOJI_NYUKIN_UPDATE(kojiId));
        need(*this, SEIKYU_NYUKIN_UPDATE(sId));
    }, {});
    if (!ok && savedMeanwhile) {
        LastRowBusy = true;
        LastErrorText = RowBusyText(QStringLiteral("入金"), QStringLiteral("削除"));
    }
    return ok;
}

bool TDM_db_m::KEIYAKU_DELETE(const QString &DEL_K_ID)
{
    return RunRoutine(2, [&](fb::Connection &c) {
        const QString K_ID = QStringLiteral("K_ID");
        const auto [kojiId] = readRow<1>(c, QStringLiteral("SELECT KOJI_ID FROM T_KEIYAKU WHERE K_ID = :K_ID"), K_ID, DEL_K_ID);
        run(c, QStringLiteral("DELETE FROM T_KEIYAKU WHERE K_ID = :K_ID"), K_ID, DEL_K_ID);
        need(*this, KOJI_KEIYAKU_UPDATE(kojiId));
    });
}

bool TDM_db_m::KOJI_DELETE(const QString &KOJI_ID)
{
    // An empty id would match every document saved without a project.
    if (KOJI_ID.isEmpty())
        return false;
    return RunRoutine(5, [&](fb::Connection &c) {
        // Every row it removes before anything is removed, in the order
        // their saves take them; one saved meanwhile refuses the delete.
        data::ClaimProjects(c, {KOJI_ID});
        static const char *const statements[] = {
            "DELETE FROM T_TYUMON_SUB WHERE T_ID IN (SELECT T_ID FROM T_TYUMON WHERE KOJI_ID = :KOJI_ID)",
            "DELETE FROM T_TYUMON WHERE KOJI_ID = :KOJI_ID",
            "DELETE FROM T_NYUKIN WHERE KOJI_ID = :KOJI_ID",
            "DELETE FROM T_SEIKYU_SUB WHERE S_ID IN (SELECT S_ID FROM T_SEIKYU WHERE KOJI_ID = :KOJI_ID)",
            "DELETE FROM T_SEIKYU WHERE KOJI_ID = :KOJI_ID",
            "DELETE FROM T_KEIYAKU WHERE KOJI_ID = :KOJI_ID",
            "DELETE FROM T_MITSUMORI_SUB WHERE M_ID IN (SELECT M_ID FROM T_MITSUMORI WHERE KOJI_ID = :KOJI_ID)",
            "DELETE FROM T_MITSUMORI_Y WHERE M_ID IN (SELECT M_ID FROM T_MITSUMORI WHERE KOJI_ID = :KOJI_ID)",
            "DELETE FROM T_MITSUMORI WHERE KOJI_ID = :KOJI_ID",
            "DELETE FROM T_KOJI WHERE KOJI_ID = :KOJI_ID",
        };
        for (const char *sql : statements)
            run(c, QString::fromUtf8(sql), QStringLiteral("KOJI_ID"), KOJI_ID);
    });
}

// ---------------------------------------------------------------- checks and lock

bool TDM_db_m::SEIKYU_DELETE_CHECK(const QString &S_ID)
{
    try {
        fb::Statement q(SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM T_NYUKIN WHERE S_ID = :S_ID"));
        q.set(QStringLiteral("S_ID"), S_ID);
        q.open();
        return q.fetch() && q.asInt(0) < 1;
    } catch (const std::exception &e) {
        LastErrorText = QString::fromUtf8(e.what());
        return false;  // when in doubt the invoice is not deleted
    }
}

bool TDM_db_m::KOJI_DELETE_CHECK(const QString &KOJI_ID, bool dlg)
{
    try {
        // The lock settings as the lookup module holds them; read from the
        // table when the lookup data is not open.
        QVariant useFlg, deleteFlg;
        ds::ClientDataSet *lock = DM_db_lookup ? DM_db_lookup->CDS_T_LOCK : nullptr;
        if (lock && lock->Active()) {
            if (!lock->IsEmpty()) {
                lock->First();
                useFlg = lock->FieldByName(QStringLiteral("USE_FLG")).Value();
                deleteFlg = lock->FieldByName(QStringLiteral("DELETE_FLG")).Value();
            }
        } else {
            fb::Statement q(SQLC_DB, QStringLiteral("SELECT USE_FLG, DELETE_FLG FROM T_LOCK"));
            q.open();
            if (q.fetch()) {
                useFlg = q.value(0);
                deleteFlg = q.value(1);
            }
        }
        if (useFlg.isNull() || useFlg.toInt() != 1 || deleteFlg.isNull() || deleteFlg.toInt() != 1)
            return true;

        struct Kind {
            const char *sql;
            const char *message;
        };
        static const Kind kinds[] = {
            {"SELECT COUNT(*) FROM T_MITSUMORI WHERE KOJI_ID = :KOJI_ID AND LOCK_FLG IS NOT NULL",
             "ロックされている見積書があるので削除できません。"},
            {"SELECT COUNT(*) FROM T_SEIKYU WHERE KOJI_ID = :KOJI_ID AND LOCK_FLG IS NOT NULL",
             "ロックされている請求書があるので削除できません。"},
            {"SELECT COUNT(*) FROM T_TYUMON WHERE KOJI_ID = :KOJI_ID AND LOCK_FLG IS NOT NULL",
             "ロックされている注文書があるので削除できません。"},
        };
        for (const Kind &k : kinds) {
            fb::Statement q(SQLC_DB, QString::fromUtf8(k.sql));
            q.set(QStringLiteral("KOJI_ID"), KOJI_ID);
            q.open();
            if (q.fetch() && q.asInt(0) > 0) {
                if (dlg)
                    MessageBox::warning(QString::fromUtf8(k.message), WindowOwner);
                return false;
            }
        }
        return true;
    } catch (const std::exception &e) {
        LastErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

bool TDM_db_m::DATA_LOCK(const QString &TABLE, const QString &COL, const QString &ID, const QString &LOCK_FLG)
{
    // Table and key column are spliced into the statement, so only the
    // document tables with their keys are accepted.
    static const char *const allowed[][2] = {
        {"T_MITSUMORI", "M_ID"}, {"T_SEIKYU", "S_ID"},       {"T_TYUMON", "T_ID"},
        {"T_KOJI", "KOJI_ID"},   {"T_NYUKIN", "NYUKIN_ID"},
    };
    QString sql;
    for (const auto &pair : allowed) {
        if (TABLE.compare(QLatin1String(pair[0]), Qt::CaseInsensitive) == 0 &&
            COL.compare(QLatin1String(pair[1]), Qt::CaseInsensitive) == 0)
            sql = QStringLiteral("UPDATE %1 SET LOCK_FLG = :LOCK_FLG WHERE %2 = CAST(:ID AS VARCHAR(200))")
                      .arg(QLatin1String(pair[0]), QLatin1String(pair[1]));
    }
    if (sql.isEmpty()) {
        LastErrorText = QStringLiteral("%1.%2 はロックできません。").arg(TABLE, COL);
        return false;
    }
    return RunRoutine(5, [&](fb::Connection &c) {
        fb::Statement st(c, sql);
        if (LOCK_FLG.isEmpty())
            st.setNull(QStringLiteral("LOCK_FLG"));
        else
            st.set(QStringLiteral("LOCK_FLG"), LOCK_MARK);
        st.set(QStringLiteral("ID"), ID);
        st.execute();
    });
}
