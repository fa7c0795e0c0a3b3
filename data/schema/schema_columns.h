#pragma once
// The columns of every table of the two databases, read once from the shipped
// schema scripts, in the order the tables declare them. The datasets take their
// persistent fields from here.

#include "platform/dataset/field.h"

#include <QString>

#include <vector>

namespace SchemaColumns {

struct Column {
    QString name;
    ds::FieldType type = ds::FieldType::WideString;
    int chars = 0;  // width in characters of a text column, 0 otherwise
    bool notNull = false;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    const Column *find(const QString &column) const;
};

// The tables of a schema script (CREATE TABLE statements only).
std::vector<Table> Parse(const QString &script);

// The tables of the business database and of the postal-code database
// (read from the embedded scripts on first use).
const std::vector<Table> &Tables();
// nullptr when no such table is declared.
const Table *FindTable(const QString &name);

}  // namespace SchemaColumns
