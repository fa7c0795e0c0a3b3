#pragma once
// The seven targets of the CSV import as one table: per target the table,
// the insert statement's named parameters in the order they are filled, the
// id procedure, the required column, the code that may not be empty, the
// name lookups, the values that come from the caller or from the new id,
// and whether values are trimmed. One procedure (csv_import.h) runs them all.

#include "data/modules/dm_db_lookup.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ds {
class ClientDataSet;
}

namespace csvimport {

enum class ParamKind { Text, Money, Integer, Timestamp };

struct Param {
    QString name;
    ParamKind kind = ParamKind::Text;
};

// A parameter filled with the id of the row whose name the file holds: the
// first row of the lookup list, in the list's order, whose `searched`
// column equals the value.
struct Lookup {
    QString param;
    ds::ClientDataSet *TDM_db_lookup::*list;
    QString searched;
    QString result;
    bool untrimmed = false;  // searched with the value as read
};

struct Target {
    QString call;   // CALL of the import window, TABLE_NAME of T_COLUMN
    QString table;  // T_CUSTMOR
    QString idParam;
    QString idProcedure;  // STR_GET_CUST_ID
    QString required;     // a column that must be mapped; empty: none
    QString requiredMessage;
    QString codeParam;    // may not be empty in any record; empty: none
    // The record's code, which a cut may not make equal to another code of
    // the file or to a stored one: the code parameter, or the materials'
    // BUZAI_CD (an ordinary text otherwise); empty: none.
    QString cutCode;
    bool trim = true;     // values lose their surrounding blanks and controls
    QString callerDefault;  // B_KUBUN_ID / K_FOLDER_ID: the caller's value when not mapped
    QStringList idCopies;   // parameters that take the record's new id
    QString parentParam;    // the caller's INS_P_B_LINK_ID
    QString levelParam;     // the caller's INS_NODE_LEVEL
    QList<Param> params;    // the statement's order; the id first
    QList<Lookup> lookups;
    // Columns the statement fills with a constant (column, SQL literal).
    QList<QPair<QString, QString>> constants;

    const Lookup *lookupOf(const QString &param) const;
};

// The seven targets, in the order of the import window's table.
const QList<Target> &Targets();
// The target of a CALL value; null for any other text.
const Target *FindTarget(const QString &call);
// "INSERT INTO <table> (<columns>) VALUES (:<param>, ...)": every parameter
// into the column of its name, then the constants.
QString InsertSql(const Target &target);

}  // namespace csvimport
