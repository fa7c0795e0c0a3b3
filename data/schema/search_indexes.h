#pragma once
// Indexes and lists that keep two searches from reading whole tables.
//
// The indexes that find the next estimate and invoice number without reading
// every number: one on the number text (its greatest value in text order
// gives the width) and one on a key that orders the digit-only numbers by
// value. The key of a blank number is NULL; a number that is not made of
// 1 to 18 ASCII digits has the key 'X', above every digit key, so those few
// rows are found through the index as well. The statements reading the key
// must write it exactly as the index does, or the index is not used.

#include <QList>
#include <QString>

#include <tuple>
#include <utility>

namespace number_index {

// The value-ordering key of a number column.
inline QString ValueKey(const QString &column)
{
    return QStringLiteral("(CASE WHEN %1 SIMILAR TO '[0-9]{1,18}' THEN LPAD(%1, 18, '0') "
                          "WHEN %1 IS NULL OR %1 = '' OR %1 = '　' THEN NULL ELSE 'X' END)")
        .arg(column);
}

struct NumberIndex {
    QString name;
    QString sql;
};

// Every index of the numbers, as the schema creates it.
inline QList<NumberIndex> Indexes()
{
    QList<NumberIndex> out;
    for (const auto &[table, column] : {std::pair{"T_MITSUMORI", "M_NO"}, std::pair{"T_SEIKYU", "S_NO"}}) {
        const QString t = QString::fromLatin1(table), c = QString::fromLatin1(column);
        const QString text = QStringLiteral("%1_%2_TEXT").arg(t, c);
        const QString value = QStringLiteral("%1_%2_VALUE").arg(t, c);
        out.append({text, QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3)").arg(text, t, c)});
        out.append({value, QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 COMPUTED BY %3").arg(value, t, ValueKey(c))});
    }
    return out;
}

}  // namespace number_index

// The line history's list of item names: every item name written to an
// estimate line, kept by a trigger of the lines (a name is added once; a
// name of two workstations at the same moment may stand twice, and names no
// line uses any more stay, both harmless to the search), and the index of
// the lines' item names the search reads the lines through.
namespace rireki_names {

inline const QString kTableSql = QStringLiteral("CREATE TABLE T_RIREKI_KOMOKU ( KOMOKU_NAME VARCHAR(400) )");
inline const QString kTriggerSql = QStringLiteral(
    "CREATE TRIGGER T_MITSUMORI_SUB_RIREKI FOR T_MITSUMORI_SUB ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS\n"
    "BEGIN\n"
    "  IF (NEW.KOMOKU_NAME IS NOT NULL AND NOT EXISTS (SELECT 1 FROM T_RIREKI_KOMOKU R\n"
    "      WHERE R.KOMOKU_NAME = NEW.KOMOKU_NAME AND OCTET_LENGTH(R.KOMOKU_NAME) = OCTET_LENGTH(NEW.KOMOKU_NAME))) THEN\n"
    "    INSERT INTO T_RIREKI_KOMOKU (KOMOKU_NAME) VALUES (NEW.KOMOKU_NAME);\n"
    "END");
// The names of the lines already there, each exact text once (names that
// differ in trailing blanks only are kept apart by their length).
inline const QString kFillSql = QStringLiteral(
    "INSERT INTO T_RIREKI_KOMOKU (KOMOKU_NAME) SELECT KOMOKU_NAME FROM T_MITSUMORI_SUB "
    "WHERE KOMOKU_NAME IS NOT NULL GROUP BY KOMOKU_NAME, OCTET_LENGTH(KOMOKU_NAME)");
inline const QString kNameIndexSql =
    QStringLiteral("CREATE INDEX T_RIREKI_KOMOKU_NAME ON T_RIREKI_KOMOKU (KOMOKU_NAME)");
inline const QString kLineIndexSql =
    QStringLiteral("CREATE INDEX T_MITSUMORI_SUB_KOMOKU_NAME ON T_MITSUMORI_SUB (KOMOKU_NAME)");

}  // namespace rireki_names

// The change stamps the line history's index in memory is kept current by
// (editors/document/history_index.h): a row per estimate ("M") and per
// supplier ("H") holding a number from GEN_RIREKI_STAMP, renewed by triggers
// whenever a line or the head of the estimate, or the supplier, is written
// or deleted, on any workstation. A transaction renews each row once (TX is
// the transaction that did), so a save of many lines writes it once; rows
// are never removed, so any change shows in the count and sum of the stamps.
namespace rireki_stamps {

inline const QString kSequenceSql = QStringLiteral("CREATE SEQUENCE GEN_RIREKI_STAMP");
inline const QString kTableSql = QStringLiteral(
    "CREATE TABLE T_RIREKI_STAMP ( KIND VARCHAR(1) NOT NULL, ID VARCHAR(10) NOT NULL, STAMP BIGINT NOT NULL, "
    "TX BIGINT, CONSTRAINT PK_T_RIREKI_STAMP PRIMARY KEY (KIND, ID) )");

// The statement renewing the stamp of `id` (a column of NEW or OLD).
inline QString StampSql(const char *kind, const QString &id)
{
    return QStringLiteral(
               "    IF (NOT EXISTS (SELECT 1 FROM T_RIREKI_STAMP S WHERE S.KIND = '%1' AND S.ID = %2 AND "
               "S.TX = CURRENT_TRANSACTION)) THEN\n"
               "      UPDATE OR INSERT INTO T_RIREKI_STAMP (KIND, ID, STAMP, TX) VALUES ('%1', %2, "
               "NEXT VALUE FOR GEN_RIREKI_STAMP, CURRENT_TRANSACTION) MATCHING (KIND, ID);\n")
        .arg(QLatin1String(kind), id);
}

struct Trigger {
    QString name;
    QString sql;
};

// The triggers: the lines and the heads stamp their estimate (both when a
// line moves to another one), the suppliers themselves.
inline QList<Trigger> Triggers()
{
    QList<Trigger> out;
    for (const auto &[table, kind, id] : {std::tuple{"T_MITSUMORI_SUB", "M", "M_ID"},
                                          std::tuple{"T_MITSUMORI", "M", "M_ID"},
                                          std::tuple{"T_HATTYUSAKI", "H", "HATTYUSAKI_ID"}}) {
        const QString name = QStringLiteral("%1_STAMP").arg(QLatin1String(table));
        const QString column = QLatin1String(id);
        out.append({name, QStringLiteral("CREATE TRIGGER %1 FOR %2 ACTIVE AFTER INSERT OR UPDATE OR DELETE "
                                         "POSITION 10 AS\nBEGIN\n  IF (NOT DELETING) THEN\n")
                                  .arg(name, QLatin1String(table)) +
                              StampSql(kind, QStringLiteral("NEW.") + column) +
                              QStringLiteral("  IF (DELETING OR (UPDATING AND NEW.%1 IS DISTINCT FROM OLD.%1)) THEN\n")
                                  .arg(column) +
                              StampSql(kind, QStringLiteral("OLD.") + column) + QStringLiteral("END")});
    }
    return out;
}

// 4 when the table and the three triggers are there and active.
inline const QString kAvailableSql = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_RIREKI_STAMP') + "
    "(SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('T_MITSUMORI_SUB_STAMP', 'T_MITSUMORI_STAMP', "
    "'T_HATTYUSAKI_STAMP') AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0) FROM RDB$DATABASE");
inline constexpr int kObjectCount = 4;

}  // namespace rireki_stamps
