#pragma once
// The record of the rows reserved for new estimates, invoices and orders:
// which attachment of the engine reserved each one, so that a reserved row
// whose workstation is gone (killed, cut off) can be told from one still
// being edited and removed. A workstation that reconnects carries its
// records over to its new attachment. A trigger on each document table
// drops the record in the same transaction as the row's save (the update
// that gives it its update stamp) or its deletion; any other update, by
// whichever workstation (a status, a folder, a lock, a project attached
// from a list, the orders moved with their estimate's project), leaves it,
// so a stored document never has one and a row still reserved always has.
// A reserved row removed as abandoned leaves its record with no attachment:
// the number it had stays given.

#include <QList>
#include <QString>

namespace reserved_rows {

inline const QString kTableSql = QStringLiteral(
    "CREATE TABLE T_RESERVED_ROW ( R_TABLE VARCHAR(31) NOT NULL, R_ID VARCHAR(10) NOT NULL, "
    "R_ATTACHMENT BIGINT, R_USER VARCHAR(63), R_NO VARCHAR(50), R_OWNER VARCHAR(10), R_SEQ INTEGER, "
    "CONSTRAINT PK_T_RESERVED_ROW PRIMARY KEY (R_TABLE, R_ID) );");

// A document table whose new rows are reserved, and its key.
struct Kind {
    QString table;
    QString key;
    QString trigger;
};

inline const QList<Kind> &Kinds()
{
    static const QList<Kind> kinds{
        {QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), QStringLiteral("T_MITSUMORI_RESERVED")},
        {QStringLiteral("T_SEIKYU"), QStringLiteral("S_ID"), QStringLiteral("T_SEIKYU_RESERVED")},
        {QStringLiteral("T_TYUMON"), QStringLiteral("T_ID"), QStringLiteral("T_TYUMON_RESERVED")},
    };
    return kinds;
}

// The text every trigger of the current form holds, and no earlier form
// (the first dropped the record on any update of the row, the second on
// any update by the reserving attachment).
inline const QString kTriggerMark = QStringLiteral("NEW.UPDATE_DATE IS NOT NULL");

inline QString TriggerSql(const Kind &k)
{
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER UPDATE OR DELETE POSITION 20 AS\n"
                          "BEGIN\n"
                          "  IF (DELETING OR NEW.UPDATE_DATE IS NOT NULL) THEN\n"
                          "    DELETE FROM T_RESERVED_ROW WHERE R_TABLE = '%2' AND R_ID = OLD.%3 AND R_ATTACHMENT IS NOT NULL;\n"
                          "END")
        .arg(k.trigger, k.table, k.key);
}

}  // namespace reserved_rows
