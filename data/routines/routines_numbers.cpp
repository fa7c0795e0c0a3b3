// Identifiers, document numbers and the reservation of new document rows.

#include "data/modules/dm_db_m.h"
#include "data/routines/reservation.h"
#include "data/routines/routine_sql.h"
#include "data/schema/search_indexes.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <firebird/Interface.h>

#include <algorithm>
#include <limits>

const QString TDM_db_m::NO_ID = QStringLiteral("0000000000");
const QString TDM_db_m::RESERVED_KOJI_NAME = QStringLiteral("他のクライアントが編集中...");

namespace {

// The next number of a document kind: one above the numerically greatest,
// with at least as many digits as the greatest number in text order. Blank
// numbers are ignored. A number that is not an integer makes the cast fail,
// and the result is then empty.
//
// Both maxima come from indexes (number_index.h), so the cost does not grow
// with the table: the greatest digit-only number is the first entry of the
// value index, the other numbers (normally none) are cast one by one as
// before, and the text maximum is the first entry of the text index.
QString nextNumber(fb::Connection &c, const QString &table, const QString &column)
{
    const QString blanks = QStringLiteral("%1 IS NOT NULL AND  %1 <> '' AND  %1 <> ' ' AND  %1 <> '　'").arg(column);
    const QString key = number_index::ValueKey(column);
    try {
        int64_t greatest = 0;
        {
            fb::Statement q(c, QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 < 'X' ORDER BY %3 DESC")
                                   .arg(column, table, key));
            q.open();
            if (q.fetch() && !q.isNull(0)) {
                greatest = q.asString(0).toLongLong();
                // The cast to INTEGER of the full scan overflows here.
                if (greatest > std::numeric_limits<int32_t>::max())
                    return {};
            }
        }
        {
            fb::Statement q(c, QStringLiteral("SELECT MAX(CAST(%1 AS INTEGER)) FROM %2 WHERE %3 = 'X' AND %4")
                                   .arg(column, table, key, blanks));
            q.open();
            if (q.fetch() && !q.isNull(0))
                greatest = std::max<int64_t>(greatest, q.asInt64(0));
        }
        QString textMax;
        {
            fb::Statement q(c, QStringLiteral("SELECT  MAX(%1) AS %1 FROM  %2 WHERE  %3").arg(column, table, blanks));
            q.open();
            if (q.fetch() && !q.isNull(0))
                textMax = q.asString(0);
        }
        // The numbers of reserved rows removed as abandoned stay given.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
        for (const QString &given : reserved_rows::GivenNumbers(c, table)) {
            if (!digits.match(given).hasMatch())
                continue;
            greatest = std::max<int64_t>(greatest, given.toLongLong());
            if (given > textMax)
                textMax = given;
        }
        return QString::number(greatest + 1).rightJustified(textMax.size(), QLatin1Char('0'));
    } catch (const std::exception &) {
        return {};
    }
}

fb::Timestamp now()
{
    return fb::Timestamp::fromDateTime(QDateTime::currentDateTime());
}

// Takes the number lock of a document kind: the kind's row of T_NO_LOCK is
// updated (made on first use) and stays held by this transaction until it
// ends, so a second reservation of the kind waits here and reads the
// greatest number only after the first one committed its row.
void takeNumberLock(fb::Connection &c, const char *kind)
{
    routine_sql::exec(c,
                      QStringLiteral("UPDATE OR INSERT INTO T_NO_LOCK (NO_KIND, LOCK_COUNT) VALUES (:NO_KIND, 1) "
                                     "MATCHING (NO_KIND)"),
                      {{QStringLiteral("NO_KIND"), QString::fromLatin1(kind)}});
}

// A lock step that may succeed when run again: the holder committed while
// we waited (an update conflict), or two first uses made the row at once.
bool worthRetrying(const fb::Error &e)
{
    return e.isLockConflict() || e.has(isc_unique_key_violation) || e.has(isc_no_dup);
}

}  // namespace

const QString TDM_db_m::NumberLockTimeoutText =
    QStringLiteral("他のクライアントが番号を取得中のため、時間内に番号を取得できませんでした。\r\n"
                   "しばらくしてから再度実行してください。");

bool TDM_db_m::RunReservation(int number, const char *kind, const std::function<void(fb::Connection &)> &work)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool busy = false;
        const bool ok = RunRoutine(
            number,
            [&](fb::Connection &c) {
                try {
                    takeNumberLock(c, kind);
                } catch (const fb::Error &e) {
                    busy = worthRetrying(e);
                    throw;
                }
                work(c);
            },
            {}, NUMBER_LOCK_TIMEOUT);
        if (ok || !busy)
            return ok;
        if (clock.elapsed() >= qint64(NUMBER_LOCK_TIMEOUT) * 1000) {
            LastErrorText = NumberLockTimeoutText;
            return false;
        }
    }
}

QString TDM_db_m::GET_MAX_M_NO()
{
    if (!DB_CONNECT_CHK())
        return {};
    return nextNumber(SQLC_DB, QStringLiteral("T_MITSUMORI"), QStringLiteral("M_NO"));
}

QString TDM_db_m::GET_MAX_S_NO()
{
    if (!DB_CONNECT_CHK())
        return {};
    return nextNumber(SQLC_DB, QStringLiteral("T_SEIKYU"), QStringLiteral("S_NO"));
}

QString TDM_db_m::INSERT_T_MITSUMORI()
{
    QString id;
    const bool ok = RunReservation(1, "T_MITSUMORI", [&](fb::Connection &c) {
        id = routine_sql::newId(c, "STR_GET_M_ID");
        // Read under the number lock, so every committed estimate counts.
        const QString number = GET_MAX_M_NO();
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, INSERT_DATE, KOJI_NAME) "
                                            "VALUES (:M_ID, :M_NO, :INSERT_DATE, :KOJI_NAME)"));
        ins.set(QStringLiteral("M_ID"), id);
        ins.set(QStringLiteral("M_NO"), number.isNull() ? QStringLiteral("") : number);
        ins.set(QStringLiteral("INSERT_DATE"), now());
        ins.set(QStringLiteral("KOJI_NAME"), RESERVED_KOJI_NAME);
        ins.execute();
        reserved_rows::Record(c, QStringLiteral("T_MITSUMORI"), id, number);
    });
    return ok ? id : NO_ID;
}

QString TDM_db_m::INSERT_T_SEIKYU()
{
    QString id;
    const bool ok = RunReservation(1, "T_SEIKYU", [&](fb::Connection &c) {
        id = routine_sql::newId(c, "STR_GET_S_ID");
        // Read under the number lock, so every committed invoice counts.
        const QString number = GET_MAX_S_NO();
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, INSERT_DATE, KOJI_NAME) "
                                            "VALUES (:S_ID, :S_NO, :INSERT_DATE, :KOJI_NAME)"));
        ins.set(QStringLiteral("S_ID"), id);
        ins.set(QStringLiteral("S_NO"), number.isNull() ? QStringLiteral("") : number);
        ins.set(QStringLiteral("INSERT_DATE"), now());
        ins.set(QStringLiteral("KOJI_NAME"), RESERVED_KOJI_NAME);
        ins.execute();
        reserved_rows::Record(c, QStringLiteral("T_SEIKYU"), id, number);
    });
    return ok ? id : NO_ID;
}

QString TDM_db_m::INSERT_T_TYUMON(const QString &INS_M_ID, const QString &INS_M_NO)
{
    QString id;
    const bool ok = RunReservation(7, "T_TYUMON", [&](fb::Connection &c) {
        id = routine_sql::newId(c, "STR_GET_T_ID");
        const fb::Timestamp created = now();

        fb::Statement seqSp(c, QStringLiteral("EXECUTE PROCEDURE STR_GET_M_ID_NO :M_ID"));
        seqSp.set(QStringLiteral("M_ID"), INS_M_ID);
        seqSp.execute();
        int sequence = seqSp.isNull(QStringLiteral("MAXID")) ? 1 : seqSp.asInt(QStringLiteral("MAXID")) + 1;
        // A removed abandoned order's sequence stays given.
        sequence = std::max(sequence, reserved_rows::GivenSequence(c, INS_M_ID) + 1);
        const QString number =
            INS_M_NO + QLatin1Char('-') + QString::number(sequence).rightJustified(3, QLatin1Char('0'));

        // The order belongs to the estimate's project (none when it has none).
        QVariant project;
        {
            fb::Statement q(c, QStringLiteral("SELECT  KOJI_ID FROM T_MITSUMORI WHERE M_ID = :M_ID"));
            q.set(QStringLiteral("M_ID"), INS_M_ID);
            q.open();
            if (q.fetch())
                project = q.value(0);
        }

        fb::Statement ins(c, QStringLiteral(
                                 "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, KOJI_ID, T_NO, INSERT_DATE, KOJI_NAME) "
                                 "VALUES (:T_ID, :M_ID, :M_ID_NO, :KOJI_ID, :T_NO, :INSERT_DATE, :KOJI_NAME)"));
        ins.set(QStringLiteral("T_ID"), id);
        ins.set(QStringLiteral("M_ID"), INS_M_ID);
        ins.set(QStringLiteral("M_ID_NO"), sequence);
        ins.set(QStringLiteral("KOJI_ID"), project);
        ins.set(QStringLiteral("T_NO"), number);
        ins.set(QStringLiteral("INSERT_DATE"), created);
        ins.set(QStringLiteral("KOJI_NAME"), RESERVED_KOJI_NAME);
        ins.execute();
        reserved_rows::Record(c, QStringLiteral("T_TYUMON"), id, number, INS_M_ID, sequence);
    });
    return ok ? id : NO_ID;
}

// The parameters are widened so that a text longer than the column simply
// finds nothing. Database errors travel on to the caller.
QString TDM_db_m::GET_KOJI_CD(const QString &KOJI_ID)
{
    fb::Statement q(SQLC_DB,
                    QStringLiteral("SELECT KOJI_CD FROM T_KOJI WHERE KOJI_ID = CAST(:KOJI_ID AS VARCHAR(200))"));
    q.set(QStringLiteral("KOJI_ID"), KOJI_ID);
    q.open();
    return q.fetch() ? q.asString(0) : QString();
}

QString TDM_db_m::GET_KOJI_ID(const QString &KOJI_CD)
{
    fb::Statement q(SQLC_DB,
                    QStringLiteral("SELECT KOJI_ID FROM T_KOJI WHERE KOJI_CD = CAST(:KOJI_CD AS VARCHAR(200))"));
    q.set(QStringLiteral("KOJI_CD"), KOJI_CD);
    q.open();
    return q.fetch() ? q.asString(0) : QString();
}
