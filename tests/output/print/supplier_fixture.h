#pragma once
// The supplier summary as its outputs read it, without the window or the
// database: a breakdown tree built line by line, the budget header with the
// work name and rounding mode, and the totals per supplier in memory.

#include "editors/purchasing/yosan_model.h"
#include "output/print/supplier_print.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QString>

#include <memory>

namespace suppliertest {

inline Money money(double v)
{
    return Money::fromDouble(v);
}

class Summary {
public:
    Summary()
    {
        header_.AddDataField(QStringLiteral("KOJI_NAME"), ds::FieldType::WideString, 400);
        header_.AddDataField(QStringLiteral("KEI_HASU"), ds::FieldType::WideString, 40);
        header_.CreateDataSet();
        header_.Append();
        header_.FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("駅前改修"));
        header_.Post();
        for (const char *f : {"HATTYUSAKI_ID", "HATTYUSAKI_CD", "HATTYUSAKI_NAME"})
            totals_.AddDataField(QString::fromLatin1(f), ds::FieldType::WideString, 400);
        for (const char *f : {"M_KEI", "Y_KEI", "T_KEI", "YOSAN_ZAN"})
            totals_.AddDataField(QString::fromLatin1(f), ds::FieldType::Currency);
        totals_.CreateDataSet();
        s.tree = &tree;
        s.header = &header_;
        s.totals = &totals_;
        s.supplierText = QStringLiteral("<すべて>");
        s.summaryDate = QStringLiteral("2024/03/10");
    }

    void hasu(const QString &mode)
    {
        header_.Edit();
        header_.FieldByName(QStringLiteral("KEI_HASU")).SetAsString(mode);
        header_.Post();
    }

    // A top-level line: quantity and unit price per side, the amounts their
    // products, the remaining budget the budget less the order.
    TJikkoTreeData &line(const QString &name, double su = 1, double mTanka = 0, double yTanka = 0,
                         double tSu = 0, double tTanka = 0, tree::NodeId parent = tree::NoNode)
    {
        const tree::NodeId n = tree.AddChild(parent);
        last = n;
        TJikkoTreeData &d = tree.Data(n);
        d.R_KOMOKU_NAME = name;
        d.R_M_SU = d.R_M_SU_M = d.R_Y_SU = d.R_Y_SU_M = money(su);
        d.R_M_TANKA = money(mTanka);
        d.R_Y_TANKA = money(yTanka);
        d.R_M_KEI = money(su * mTanka);
        d.R_Y_KEI = money(su * yTanka);
        d.R_T_SU = money(tSu);
        d.R_T_TANKA = money(tTanka);
        d.R_T_KEI = money(tSu * tTanka);
        d.R_YOSAN_ZAN = d.R_Y_KEI - d.R_T_KEI;
        return d;
    }
    // `n` lines "<prefix>1".. of 1 × 1,000 / 800, ordered 1 × 500.
    void lines(const QString &prefix, int n)
    {
        for (int i = 1; i <= n; ++i)
            line(prefix + QString::number(i), 1, 1000, 800, 1, 500);
    }

    void supplier(const QString &id, const QString &cd, const QString &name, double m, double y, double t)
    {
        totals_.Append();
        totals_.FieldByName(QStringLiteral("HATTYUSAKI_ID")).SetAsString(id);
        totals_.FieldByName(QStringLiteral("HATTYUSAKI_CD")).SetAsString(cd);
        totals_.FieldByName(QStringLiteral("HATTYUSAKI_NAME")).SetAsString(name);
        totals_.FieldByName(QStringLiteral("M_KEI")).SetAsMoney(money(m));
        totals_.FieldByName(QStringLiteral("Y_KEI")).SetAsMoney(money(y));
        totals_.FieldByName(QStringLiteral("T_KEI")).SetAsMoney(money(t));
        totals_.FieldByName(QStringLiteral("YOSAN_ZAN")).SetAsMoney(money(y - t));
        totals_.Post();
    }
    // `n` suppliers "発注先1".. then the total row "-2".
    void suppliers(int n)
    {
        for (int i = 1; i <= n; ++i)
            supplier(QStringLiteral("S%1").arg(i), QString::number(100 + i), QStringLiteral("発注先%1").arg(i), 1000,
                     800, 300);
        supplier(QStringLiteral("-2"), QString(), QStringLiteral("合　　　　計"), 1000.0 * n, 800.0 * n, 300.0 * n);
    }
    QString currentSupplier() const { return totals_.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString(); }

    tree::Tree<TJikkoTreeData> tree;
    tree::NodeId last = tree::NoNode;
    tplprint::SupplierSummary s;
    ds::ClientDataSet &totals() { return totals_; }

private:
    ds::ClientDataSet header_;
    ds::ClientDataSet totals_;
};

}  // namespace suppliertest
