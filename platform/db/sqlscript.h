#pragma once
// Runs SQL script files written for isql: statements end with the current
// terminator (";" until "SET TERM x ;" changes it), "--" comments are skipped.

#include <QString>
#include <QStringList>

namespace fb {

class Connection;

// Splits a script into statements, honouring SET TERM, quotes and comments.
QStringList splitSqlScript(const QString &script);

// Executes every statement of the script on `conn`: inside the caller's
// transaction when one is open, else each statement committed on its own
// (metadata must be committed before later statements use it). Throws
// fb::Error naming the failing statement.
void runSqlScript(Connection &conn, const QString &script);
void runSqlFile(Connection &conn, const QString &path);

}  // namespace fb
