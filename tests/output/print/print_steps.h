#pragma once
// Steps the document print tests share: the lines frozen to what a test
// sets, a line edited by its id, and the block list shown as line names.

#include "output/print/tree_document.h"
#include "tests/data/dm_fixture.h"

#include "platform/dataset/dataset.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace print_steps {

// The lines keep what a test sets (no roll-up, no line rules).
inline void freezeLines(ds::ClientDataSet &lines)
{
    lines.BeforePost = nullptr;
    lines.AfterPost = nullptr;
    for (ds::Field *fld : lines.Fields())
        fld->OnChange = nullptr;
}

// Sets fields of the line whose `idField` is `id`, filter or not.
inline void editLine(ds::ClientDataSet &lines, const char *idField, const QString &id,
                     const std::map<QString, QVariant> &values)
{
    lines.SetFiltered(false);
    ASSERT_TRUE(lines.Locate(idField, id)) << idField << ' ' << id.toStdString();
    testdm::setFields(lines, values);
}

// The item names of the block list's lines (indexes in pre-order).
template <class Tree>
QStringList blockNames(const Tree &tree, const std::vector<int> &blocks)
{
    const std::vector<tree::NodeId> order = tplprint::PreOrder(tree);
    QStringList names;
    for (int i : blocks)
        names << tree.Data(order[size_t(i)]).R_KOMOKU_NAME;
    return names;
}

}  // namespace print_steps
