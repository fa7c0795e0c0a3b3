#pragma once
// The rows filed in a node of a linked tree (folders, material categories)
// or in any node below it. The nodes are found by a recursive query joined
// to the rows: the engine runs it once. Tested against IN (subquery), which
// it runs again for every row (minutes on a large table), and against the
// node ids bound one by one, whose statement grows with the tree.

#include "data/modules/dm_db_m.h"

#include <QString>
#include <QStringList>

namespace data {

// " JOIN (<the node whose id is :param and every node below it>) <alias> ON
// <alias>.ID = <column> ": keeps the rows whose `column` names one of them.
QString SubtreeJoin(const TDM_db_m::NodeTable &t, const QString &column, const QString &param,
                    const QString &alias = QStringLiteral("SUB_NODES"));

// `statement`, a SELECT whose text ends in its WHERE part, with `join` put
// right before that WHERE.
QString InsertJoin(const QString &statement, const QString &join);

// Claims (routine_sql::claimRows), for the routine's transaction, the
// document rows filed in the folders `nodeIds` of `t` (an estimate folder's
// estimates, an invoice folder's invoices, a project folder's projects with
// every row of theirs, as ClaimProjects), each table's rows in the order of
// their ids. A folder delete claims them before it deletes
// anything, so that it takes a document before its lines, its orders or
// payments and its project, as the document's save does: of a save and a
// delete of the same document, the second one waits for the first instead
// of each holding a row the other waits for, and a delete that comes second
// is refused as busy. Other trees file no documents and take nothing.
void LockFiledDocuments(fb::Connection &c, const TDM_db_m::NodeTable &t, const QStringList &nodeIds);

// Claims (routine_sql::claimRows) every row a delete of the projects
// `projectIds` removes, for the routine's transaction, in the order the
// saves take them: their estimates, their orders (those whose estimate is
// gone as well), their invoices, their payments, their contracts, then the
// projects themselves, each table's rows in the order of their ids. The
// lines go with their documents, which every save of them claims first. A
// save committed while the delete waited for one of them refuses the
// delete as busy; one that comes later waits and finds the rows gone.
void ClaimProjects(fb::Connection &c, const QStringList &projectIds);

}  // namespace data
