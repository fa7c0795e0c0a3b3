#pragma once
// What the document print tests share: the outline they print, a plain
// format, the lines frozen to what a test sets, a line edited by its id,
// and the block list shown as line names.

#include "output/print/tree_document.h"
#include "tests/data/dm_fixture.h"

#include "platform/dataset/dataset.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace print_steps {

// The outline the prints are tested on, A{A1{A1a}, A2}, B{B1}: row id,
// parent (0: the top), level, item name and amount.
struct OutlineLine {
    int id, parent, level;
    const char *name;
    int kei;
};
inline constexpr OutlineLine kOutline[] = {{1, 0, 0, "A", 1000}, {2, 1, 1, "A1", 600}, {3, 2, 2, "A1a", 600},
                                           {4, 1, 1, "A2", 400},  {5, 0, 0, "B", 50},    {6, 5, 1, "B1", 50}};

// A plain format: page per block, nothing on the cover sheet, 10 lines a
// page, no total fonts, the usual number formats; the printed levels are
// the caller's.
inline std::map<QString, QVariant> plainFormat()
{
    return {{"DTL_ON_HYOSHI_FLG", QVariant()},
            {"DTL_NOT_KAIPAGE_FLG", QVariant()},
            {"TANKA_FLG", QVariant()},
            {"KEI_FLG", QVariant()},
            {"H_FUKURIHI_DTL_FLG", QVariant()},
            {"RECORD_SU1", 10},
            {"RECORD_SU2", 10},
            {"SU_FORMAT", "#,##0"},
            {"SU_DECIMAL_FORMAT", "#,##0.00"},
            {"TANKA_FORMAT", "T0"},
            {"TANKA_DECIMAL_FORMAT", "T2"}};
}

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
