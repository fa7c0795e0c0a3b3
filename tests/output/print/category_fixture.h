#pragma once
// A category summary built by hand, as the summary window holds it: the
// rows of its tree with their per-category amounts, and the category list.

#include "output/print/category_print.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace category_test {

struct Summary {
    TSyukeiNameTree tree;
    QStringList names;
    QString view = QStringLiteral("見積金額");

    // A row: its estimate amounts by slot (`m`) and budget amounts (`y`);
    // R_M_KEI / R_Y_KEI (and on a subtotal or total row R_M_SYOKEI /
    // R_Y_SYOKEI) are their sums. Quantities 1 and 2.5 on both sides.
    tree::NodeId add(tree::NodeId parent, const QString &name, const std::vector<qint64> &m = {},
                     const std::vector<qint64> &y = {}, const QString &kubun = QString())
    {
        const tree::NodeId n = tree.AddChild(parent);
        TSyukeiNameSyukeiTreeData &d = tree.Data(n);
        d.R_M_LINK_ID = QStringLiteral("L%1").arg(n);
        d.R_KOMOKU_NAME = name;
        d.R_SHIYO = name + QStringLiteral("仕様");
        d.R_TANI = QStringLiteral("式");
        d.R_KUBUN_FLG = kubun;
        d.R_M_SU = d.R_Y_SU = Money::fromInt(1);
        d.R_M_SU_M = d.R_Y_SU_M = *Money::parse(QStringLiteral("2.5"));
        Money mk, yk;
        for (size_t i = 0; i < m.size(); ++i) {
            d.R_M[i] = Money::fromInt(m[i]);
            mk += d.R_M[i];
        }
        for (size_t i = 0; i < y.size(); ++i) {
            d.R_Y[i] = Money::fromInt(y[i]);
            yk += d.R_Y[i];
        }
        d.R_M_KEI = d.R_M_SYOKEI = mk;
        d.R_Y_KEI = d.R_Y_SYOKEI = yk;
        return n;
    }
    // `count` top-level rows "行1" ... with 100 in every one of `columns` slots.
    void flat(int count, int columns)
    {
        for (int i = 1; i <= count; ++i)
            add(tree::NoNode, QStringLiteral("行%1").arg(i), std::vector<qint64>(size_t(columns), 100));
    }
    void categories(int count)
    {
        names.clear();
        for (int i = 1; i <= count; ++i)
            names << QStringLiteral("分類%1").arg(i);
    }
    tplprint::CategoryTable table() const
    {
        tplprint::CategoryTable t;
        t.tree = &tree;
        t.categories = names;
        t.viewKubun = view;
        t.kubunText = view;
        t.kojiName = QStringLiteral("駅前改修");
        return t;
    }
};

}  // namespace category_test
