#pragma once
// The rows filed in a node of a linked tree (folders, material categories)
// or in any node below it. The nodes are found by a recursive query joined
// to the rows: the engine runs it once. Tested against IN (subquery), which
// it runs again for every row (minutes on a large table), and against the
// node ids bound one by one, whose statement grows with the tree.

#include "data/modules/dm_db_m.h"

#include <QString>

namespace data {

// " JOIN (<the node whose id is :param and every node below it>) <alias> ON
// <alias>.ID = <column> ": keeps the rows whose `column` names one of them.
QString SubtreeJoin(const TDM_db_m::NodeTable &t, const QString &column, const QString &param,
                    const QString &alias = QStringLiteral("SUB_NODES"));

// `statement`, a SELECT whose text ends in its WHERE part, with `join` put
// right before that WHERE.
QString InsertJoin(const QString &statement, const QString &join);

}  // namespace data
