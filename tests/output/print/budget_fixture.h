#pragma once
// An execution budget loaded through the budget model on rows of the test
// database: an estimate header with its totals and lines given as a small
// outline (name, level, amounts), the lookups open.

#include "editors/purchasing/yosan_model.h"
#include "tests/data/dm_fixture.h"

#include <QDate>

#include <vector>

class BudgetFixture : public ModulesFixture {
public:
    struct Line {
        QString name;
        int level = 0;
        const char *kei = "1000";  // estimate and budget amount
        const char *kubun = "";
        const char *tani = "";
        const char *su = "1";
    };

protected:
    static inline const QString kEst = QStringLiteral("0000070001");

    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_TITLE, CUST_NAME, KEISYO, TANKA_KUBUN, "
                            "M_KEI, Y_KEI, M_TAX, Y_TAX, M_KEI_KOMI, Y_KEI_KOMI, JYOKYO_FLG) VALUES ('%1', 'B-12', "
                            "'外壁改修', '改修工事', '甲商事', '御中', '税抜', 300000, 240000, 30000, 24000, 330000, "
                            "264000, '受注')")
                 .arg(kEst));
        exec(QStringLiteral("UPDATE T_KAISYA SET KAISYA_NAME = '乙建設'"));
        lookup.CDS_T_KAISYA->Close();
        testdm::openDesign(*lookup.CDS_T_KAISYA, dm.SQLC_DB);
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void header(const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_MITSUMORI SET %1 WHERE M_ID = '%2'").arg(assignments, kEst));
    }
    void settingsRow(const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_YOSAN_PRINT SET %1").arg(assignments));
        lookup.CDS_T_YOSAN_PRINT->Close();
        testdm::openDesign(*lookup.CDS_T_YOSAN_PRINT, dm.SQLC_DB);
    }
    // The lines in tree order; a line's parent is the last line above it
    // one level up.
    void lines(const std::vector<Line> &ls)
    {
        std::vector<QString> parents;
        std::vector<int> children(ls.size(), 0);
        std::vector<int> parentIdx;
        for (size_t i = 0; i < ls.size(); ++i) {
            int p = -1;
            for (int j = int(i) - 1; j >= 0; --j)
                if (ls[size_t(j)].level == ls[i].level - 1) {
                    p = j;
                    break;
                }
            parentIdx.push_back(p);
            if (p >= 0)
                ++children[size_t(p)];
        }
        for (size_t i = 0; i < ls.size(); ++i) {
            const Line &l = ls[i];
            const QString id = QStringLiteral("%1").arg(80001 + int(i), 10, 10, QLatin1Char('0'));
            const QString parent = parentIdx[i] < 0
                                       ? QStringLiteral("NULL")
                                       : QStringLiteral("'%1'").arg(80001 + parentIdx[i], 10, 10, QLatin1Char('0'));
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, TANI, M_SU, Y_SU, M_KEI, Y_KEI, M_SYOKEI, "
                                "Y_SYOKEI) VALUES ('%1', '%2', '%1', %3, %4, %5, '%6', %7, '%8', %9, %9, %10, %10, "
                                "%10, %10)")
                     .arg(id, kEst, parent)
                     .arg(l.level)
                     .arg(children[i])
                     .arg(l.name, *l.kubun ? QStringLiteral("'%1'").arg(QString::fromUtf8(l.kubun))
                                           : QStringLiteral("NULL"),
                          QString::fromUtf8(l.tani), QString::fromUtf8(l.su), QString::fromUtf8(l.kei)));
        }
    }
    // `n` lines "<prefix>1".. at `level`.
    static std::vector<Line> run(const QString &prefix, int n, int level)
    {
        std::vector<Line> out;
        for (int i = 1; i <= n; ++i)
            out.push_back({prefix + QString::number(i), level});
        return out;
    }
    // An order issued before the summary date, and one of its lines linked
    // to the fixture's line at `line` (1-based; 0 links to no line).
    void order(const QString &tId, const QString &no, const QString &supplier)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID) VALUES "
                            "('%1', '%2', '%3', '2024-03-01', '%4')")
                 .arg(tId, kEst, no, supplier));
    }
    void orderLine(const QString &tId, int sub, int line, const QString &name, const char *su, const char *tanka,
                   const char *kei)
    {
        const QString link =
            line > 0 ? QStringLiteral("'%1'").arg(80000 + line, 10, 10, QLatin1Char('0')) : QStringLiteral("NULL");
        exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, SU, TANI, "
                            "T_TANKA, T_KEI) VALUES ('%1', '%2', '%3', %4, '%5', %6, 'm2', %7, %8)")
                 .arg(sub, 10, 10, QLatin1Char('0'))
                 .arg(tId, kEst, link, name, QString::fromUtf8(su), QString::fromUtf8(tanka),
                      QString::fromUtf8(kei)));
    }
    void load() { model.Load(kEst, QDate(2024, 3, 10), true); }
    TJikkoTreeData &data(const QString &name)
    {
        tree::Tree<TJikkoTreeData> &t = model.VST();
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
            if (t.Data(n).R_KOMOKU_NAME == name)
                return t.Data(n);
        ADD_FAILURE() << "no line " << name.toStdString();
        static TJikkoTreeData none;
        return none;
    }

    TYosanModel model{dm};
};
