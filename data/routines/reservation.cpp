#include "data/routines/reservation.h"

#include "data/modules/dm_db_m.h"
#include "data/schema/reserved_rows.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/message_box.h"

#include <QSet>
#include <QThread>
#include <QtDebug>

#include <functional>
#include <vector>

std::optional<QString> ReserveWithRetry(const std::function<QString()> &reserve, const QString &failText,
                                        QWidget *owner)
{
    QString id = reserve();
    if (id.isEmpty() || id == TDM_db_m::NO_ID) {
        if (ReserveRetryWait)
            ReserveRetryWait(kReserveRetryMs);
        else
            QThread::msleep(kReserveRetryMs);
        id = reserve();
    }
    if (id.isEmpty() || id == TDM_db_m::NO_ID) {
        MessageBox::error(failText, owner);
        return std::nullopt;
    }
    return id;
}

// ---------------------------------------------------------------- the record of reserved rows

namespace reserved_rows {

namespace {

// A record read for judging; a reserved row without a record has
// attachment 0 and carries what its record will note.
struct Held {
    QString table;
    QString key;
    QString id;
    qint64 attachment = 0;
    QString user;
    QString number;
    QString owner;
    int sequence = 0;
};

// The key of a document table the record may name; empty for any other
// text, which is never put into a statement.
QString keyOf(const QString &table)
{
    for (const Kind &k : Kinds())
        if (k.table == table)
            return k.key;
    return {};
}

// The records of reserved rows still held by an attachment.
std::vector<Held> heldRecords(fb::Connection &c)
{
    std::vector<Held> out;
    fb::Statement q(c, QStringLiteral("SELECT R_TABLE, R_ID, R_ATTACHMENT, R_USER FROM T_RESERVED_ROW "
                                      "WHERE R_ATTACHMENT IS NOT NULL"));
    q.open();
    while (q.fetch()) {
        Held h;
        h.table = q.asString(0);
        h.key = keyOf(h.table);
        h.id = q.asString(1);
        h.attachment = q.asInt64(2);
        h.user = q.isNull(3) ? QString() : q.asString(3);
        if (!h.key.isEmpty())
            out.push_back(h);
    }
    return out;
}

// Turns the record into the note of a given number and deletes the row
// (the trigger leaves a record without attachment alone). False when
// another workstation dealt with it first.
bool removeReserved(fb::Connection &c, const Held &h)
{
    if (h.attachment != 0) {
        fb::Statement mark(c, QStringLiteral("UPDATE T_RESERVED_ROW SET R_ATTACHMENT = NULL WHERE R_TABLE = :R_TABLE "
                                             "AND R_ID = :R_ID AND R_ATTACHMENT = :R_ATTACHMENT"));
        mark.set(QStringLiteral("R_TABLE"), h.table);
        mark.set(QStringLiteral("R_ID"), h.id);
        mark.set(QStringLiteral("R_ATTACHMENT"), int64_t(h.attachment));
        if (mark.execute() != 1)
            return false;
    } else {
        // A row of a release that kept no record: its number is noted as
        // given (a second workstation noting it first makes this fail).
        fb::Statement note(c, QStringLiteral("INSERT INTO T_RESERVED_ROW (R_TABLE, R_ID, R_NO, R_OWNER, R_SEQ) "
                                             "VALUES (:R_TABLE, :R_ID, :R_NO, :R_OWNER, :R_SEQ)"));
        note.set(QStringLiteral("R_TABLE"), h.table);
        note.set(QStringLiteral("R_ID"), h.id);
        note.set(QStringLiteral("R_NO"), h.number.isEmpty() ? QVariant() : QVariant(h.number));
        note.set(QStringLiteral("R_OWNER"), h.owner.isEmpty() ? QVariant() : QVariant(h.owner));
        note.set(QStringLiteral("R_SEQ"), h.sequence > 0 ? QVariant(h.sequence) : QVariant());
        note.execute();
    }
    // `table` and `key` come from the fixed list of kinds. A row stored
    // meanwhile carries its update stamp and stays.
    fb::Statement del(c, QStringLiteral("DELETE FROM %1 WHERE %2 = :ID AND UPDATE_DATE IS NULL").arg(h.table, h.key));
    del.set(QStringLiteral("ID"), h.id);
    del.execute();
    return true;
}

// The reserved rows that no record names: never stored (no update stamp),
// still holding the reservation's project name.
std::vector<Held> unrecordedRows(fb::Connection &c)
{
    std::vector<Held> out;
    for (const Kind &k : Kinds()) {
        const bool order = k.table == QLatin1String("T_TYUMON");
        const QString number = k.table == QLatin1String("T_MITSUMORI") ? QStringLiteral("M_NO")
                               : order                                 ? QStringLiteral("T_NO")
                                                                       : QStringLiteral("S_NO");
        // The names come from the fixed list of kinds.
        fb::Statement q(c, QStringLiteral("SELECT d.%1, d.%2, %3 FROM %4 d WHERE d.KOJI_NAME = :KOJI_NAME "
                                          "AND d.UPDATE_DATE IS NULL AND NOT EXISTS (SELECT 1 FROM T_RESERVED_ROW r "
                                          "WHERE r.R_TABLE = :R_TABLE AND r.R_ID = d.%1)")
                               .arg(k.key, number, order ? QStringLiteral("d.M_ID, d.M_ID_NO") : QStringLiteral("NULL, NULL"),
                                    k.table));
        q.set(QStringLiteral("KOJI_NAME"), TDM_db_m::RESERVED_KOJI_NAME);
        q.set(QStringLiteral("R_TABLE"), k.table);
        q.open();
        while (q.fetch()) {
            Held h;
            h.table = k.table;
            h.key = k.key;
            h.id = q.asString(0);
            h.number = q.isNull(1) ? QString() : q.asString(1);
            h.owner = q.isNull(2) ? QString() : q.asString(2);
            h.sequence = q.isNull(3) ? 0 : q.asInt(3);
            out.push_back(h);
        }
    }
    return out;
}

// Removes the rows of `chosen` one transaction each; the number removed.
int removeEach(fb::Connection &c, const std::vector<Held> &chosen)
{
    int removed = 0;
    for (const Held &h : chosen) {
        try {
            c.startTransaction(0, 1);
            const bool done = removeReserved(c, h);
            c.commit();
            if (done) {
                ++removed;
                qInfo().noquote() << QStringLiteral("reserved row %1 %2 of attachment %3 removed")
                                         .arg(h.table, h.id)
                                         .arg(h.attachment);
            }
        } catch (const std::exception &e) {
            c.rollback();
            qWarning().noquote() << QStringLiteral("reserved row %1 %2 left for now:").arg(h.table, h.id) << e.what();
        }
    }
    return removed;
}

bool usable(fb::Connection &c)
{
    return c.connected() && !c.inTransaction();
}

}  // namespace

void Record(fb::Connection &c, const QString &table, const QString &id, const QString &number, const QString &owner,
            int sequence)
{
    try {
        fb::Statement ins(c, QStringLiteral("INSERT INTO T_RESERVED_ROW (R_TABLE, R_ID, R_ATTACHMENT, R_USER, R_NO, "
                                            "R_OWNER, R_SEQ) VALUES (:R_TABLE, :R_ID, CURRENT_CONNECTION, "
                                            "CURRENT_USER, :R_NO, :R_OWNER, :R_SEQ)"));
        ins.set(QStringLiteral("R_TABLE"), table);
        ins.set(QStringLiteral("R_ID"), id);
        ins.set(QStringLiteral("R_NO"), number);
        ins.set(QStringLiteral("R_OWNER"), owner.isEmpty() ? QVariant() : QVariant(owner));
        ins.set(QStringLiteral("R_SEQ"), sequence > 0 ? QVariant(sequence) : QVariant());
        ins.execute();
    } catch (const fb::Error &e) {
        // A database not upgraded yet: the row is reserved all the same,
        // only not removable should this workstation die.
        qWarning().noquote() << QStringLiteral("reserved row %1 %2 not recorded:").arg(table, id) << e.text();
    }
}

namespace {

// Reads the records in a transaction of their own, lets `choose` pick the
// rows to remove (`choose` may read more in the same transaction), then
// removes them. `what` names the step in the log should the reading fail.
int removeChosen(fb::Connection &c, const char *what,
                 const std::function<std::vector<Held>(const std::vector<Held> &)> &choose, bool evenWithoutRecords = false)
{
    if (!usable(c))
        return 0;
    std::vector<Held> chosen;
    try {
        c.startTransaction();
        const std::vector<Held> held = heldRecords(c);
        if (!held.empty() || evenWithoutRecords)
            chosen = choose(held);
        c.commit();
    } catch (const std::exception &e) {
        c.rollback();
        qWarning().noquote() << "the reserved rows could not be" << what << e.what();
        return 0;
    }
    return removeEach(c, chosen);
}

}  // namespace

namespace {

// Who this attachment is and which attachments live, as the engine lets it see them.
struct Observer {
    QString user;
    bool seesAll = false;  // SYSDBA, the database's owner or RDB$ADMIN
    QSet<qint64> live;
    bool alone = true;  // no workstation's attachment but this one
};

Observer observe(fb::Connection &c)
{
    Observer o;
    fb::Statement me(c, QStringLiteral("SELECT CURRENT_USER, CASE WHEN CURRENT_USER = 'SYSDBA' OR "
                                       "CURRENT_ROLE = 'RDB$ADMIN' OR CURRENT_USER = (SELECT MON$OWNER FROM "
                                       "MON$DATABASE) THEN 1 ELSE 0 END FROM RDB$DATABASE"));
    me.open();
    me.fetch();
    o.user = me.asString(0).trimmed();
    o.seesAll = me.asInt(1) == 1;
    fb::Statement a(c, QStringLiteral("SELECT MON$ATTACHMENT_ID, CASE WHEN MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                                      "OR MON$SYSTEM_FLAG = 1 THEN 0 ELSE 1 END FROM MON$ATTACHMENTS"));
    a.open();
    while (a.fetch()) {
        o.live.insert(a.asInt64(0));
        if (a.asInt(1) == 1)
            o.alone = false;
    }
    return o;
}

}  // namespace

int RemoveAbandoned(fb::Connection &c)
{
    // The records first, the engine's attachments after: every attachment
    // that wrote a record read here and still lives is in the list, which
    // the engine takes at its first reading in the transaction.
    return removeChosen(c, "checked:", [&c](const std::vector<Held> &held) {
        const Observer o = observe(c);
        std::vector<Held> chosen;
        for (const Held &h : held)
            if (!o.live.contains(h.attachment) && (o.seesAll || h.user.trimmed() == o.user))
                chosen.push_back(h);
        return chosen;
    });
}

int RemoveUnrecorded(fb::Connection &c)
{
    return removeChosen(
        c, "looked for:",
        [&c](const std::vector<Held> &) {
            const Observer o = observe(c);
            return o.seesAll && o.alone ? unrecordedRows(c) : std::vector<Held>{};
        },
        true);
}

std::optional<int> CarryOver(fb::Connection &c, int64_t previous)
{
    if (previous == 0 || previous == c.attachmentId())
        return 0;
    if (!usable(c))
        return std::nullopt;
    try {
        c.startTransaction();
        fb::Statement q(c, QStringLiteral("UPDATE T_RESERVED_ROW SET R_ATTACHMENT = CURRENT_CONNECTION "
                                          "WHERE R_ATTACHMENT = :PREVIOUS"));
        q.set(QStringLiteral("PREVIOUS"), previous);
        const int carried = int(q.execute());
        c.commit();
        if (carried > 0)
            qInfo().noquote() << QStringLiteral("%1 reserved rows carried over from attachment %2")
                                     .arg(carried)
                                     .arg(previous);
        return carried;
    } catch (const fb::Error &e) {
        c.rollback();
        qWarning().noquote() << "the reserved rows could not be carried over:" << e.text();
        // A database without the record (not upgraded) has nothing to carry;
        // a lost line or a record another workstation holds (its sweep) is
        // tried again at the next reconnect.
        if (e.isConnectionLost() || e.isLockConflict())
            return std::nullopt;
        return 0;
    }
}

int RemoveOwn(fb::Connection &c)
{
    return removeChosen(c, "read:", [&c](const std::vector<Held> &held) {
        fb::Statement me(c, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        me.open();
        me.fetch();
        const qint64 self = me.asInt64(0);
        std::vector<Held> chosen;
        for (const Held &h : held)
            if (h.attachment == self)
                chosen.push_back(h);
        return chosen;
    });
}

QStringList GivenNumbers(fb::Connection &c, const QString &table)
{
    QStringList numbers;
    try {
        fb::Statement q(c, QStringLiteral("SELECT R_NO FROM T_RESERVED_ROW WHERE R_TABLE = :R_TABLE "
                                          "AND R_ATTACHMENT IS NULL AND R_NO IS NOT NULL"));
        q.set(QStringLiteral("R_TABLE"), table);
        q.open();
        while (q.fetch())
            numbers << q.asString(0);
    } catch (const fb::Error &) {
        // no record table yet: nothing was removed
    }
    return numbers;
}

int GivenSequence(fb::Connection &c, const QString &mId)
{
    try {
        fb::Statement q(c, QStringLiteral("SELECT MAX(R_SEQ) FROM T_RESERVED_ROW WHERE R_TABLE = 'T_TYUMON' "
                                          "AND R_OWNER = :R_OWNER AND R_ATTACHMENT IS NULL"));
        q.set(QStringLiteral("R_OWNER"), mId);
        q.open();
        return q.fetch() && !q.isNull(0) ? q.asInt(0) : 0;
    } catch (const fb::Error &) {
        return 0;
    }
}

}  // namespace reserved_rows
