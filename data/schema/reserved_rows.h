#pragma once
// The record of the rows reserved for new estimates, invoices and orders:
// which attachment of the engine reserved each one, so that a reserved row
// whose workstation is gone (killed, cut off) can be told from one still
// being edited and removed. A workstation that reconnects carries its
// records over to its new attachment. A trigger on each document table
// drops the record in the same transaction as the reserving attachment's
// first update of the row (the editor's save) or the row's deletion; another
// workstation's update (a status, a folder, a project attached from a list)
// leaves it, so a stored document never has one and a row still reserved
// always has. A reserved row removed as abandoned leaves its record with no
// attachment: the number it had stays given.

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

// The text every trigger of the current form holds (an older form dropped
// the record on any update of the row, whoever made it).
inline const QString kTriggerMark = QStringLiteral("CURRENT_CONNECTION");

inline QString TriggerSql(const Kind &k)
{
    return QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER UPDATE OR DELETE POSITION 20 AS\n"
                          "BEGIN\n"
                          "  DELETE FROM T_RESERVED_ROW WHERE R_TABLE = '%2' AND R_ID = OLD.%3 AND R_ATTACHMENT IS NOT NULL\n"
                          "    AND (DELETING OR R_ATTACHMENT = CURRENT_CONNECTION);\n"
                          "END")
        .arg(k.trigger, k.table, k.key);
}

}  // namespace reserved_rows
