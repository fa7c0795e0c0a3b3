// The supplier summary without a window: totals per supplier and their
// order, the supplier box, the breakdown's groups and units, the tree sort,
// and deleting an order under the lock.

#include "editors/purchasing/yosan_syukei_model.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/editors/purchasing/yosan_syukei_fixture.h"
#include "tests/support/qt_printers.h"

using namespace syukeitest;

namespace {

class YosanSyukeiModelTest : public SyukeiFixture {
protected:
    void load(const QString &mId = kEst)
    {
        budget.Load(mId, kDate);
        sm().A_GOKEI();
    }
    // "id code name M/Y/T/ZAN" of every totals row in the shown order.
    QStringList rows()
    {
        QStringList out;
        ds::ClientDataSet &d = *dm.CDS_YOSAN_SYUKEI;
        for (d.First(); !d.Eof(); d.Next()) {
            auto f = [&](const char *n) -> ds::Field & { return d.FieldByName(QString::fromLatin1(n)); };
            out << QStringLiteral("%1 %2 %3 %4/%5/%6/%7")
                       .arg(f("HATTYUSAKI_ID").AsString(), f("HATTYUSAKI_CD").AsString(), f("HATTYUSAKI_NAME").AsString(),
                            f("M_KEI").AsMoney().toShortString(), f("Y_KEI").AsMoney().toShortString(),
                            f("T_KEI").AsMoney().toShortString(), f("YOSAN_ZAN").AsMoney().toShortString());
        }
        return out;
    }
    // "name su/kei/tanka" of the level-0 nodes, children in brackets.
    QStringList groups()
    {
        QStringList out;
        const auto &t = sm().VST();
        for (tree::NodeId g = t.FirstChild(tree::NoNode); g != tree::NoNode; g = t.NextSibling(g)) {
            const TYosanSyukeiTreeData &r = t.Data(g);
            QString s = QStringLiteral("%1 %2/%3/%4 %5")
                            .arg(r.R_KOMOKU_NAME, r.R_M_SU.toShortString(), r.R_M_KEI.toShortString(),
                                 r.R_M_TANKA.toShortString(), r.R_TANI);
            if (t.HasChildren(g))
                s += QStringLiteral(" [%1]").arg(t.ChildCount(g));
            out << s;
        }
        return out;
    }
    TYosanModel budget{dm};
    // Made at first use: the datasets exist once the fixture is set up.
    TYosanSyukeiModel &sm()
    {
        if (!summary)
            summary = std::make_unique<TYosanSyukeiModel>(budget, *dm.CDS_YOSAN_SYUKEI);
        return *summary;
    }
    std::unique_ptr<TYosanSyukeiModel> summary;
};

TEST_F(YosanSyukeiModelTest, TotalsPerSupplierWithTheOrdersSupplierFirst)
{
    load();
    // Ascending by code; b counts for S1 (its order) although planned for S2.
    EXPECT_EQ(rows(), (QStringList{"S2 10 二建 78000/60000/0/60000", "S3 20 三建 52000/40000/17000/23000",
                                   "S1 30 一建 260000/200000/98000/102000",
                                   "-2  合　　　　計 390000/300000/115000/185000"}));
    // The box follows the totals' order at the time it was filled.
    ASSERT_EQ(sm().Suppliers().size(), 4u);
    EXPECT_EQ(sm().Suppliers()[0].second, u"<すべて>");
    EXPECT_EQ(sm().Suppliers()[1].first, u"S2");
    EXPECT_EQ(sm().ChosenId(), u"-2");

    // A title click flips the direction: supplier rows reverse, the total stays last.
    sm().TitleClick(QStringLiteral("HATTYUSAKI_CD"));
    EXPECT_EQ(sm().SORT_DIRECTION, u"降順");
    EXPECT_EQ(sm().Title(QStringLiteral("HATTYUSAKI_CD"), QStringLiteral("コード")), u"コード;▽");
    QStringList r = rows();
    ASSERT_EQ(r.size(), 4);
    EXPECT_TRUE(r[0].startsWith(u"S1 ") && r[1].startsWith(u"S3 ") && r[2].startsWith(u"S2 ") &&
                r[3].startsWith(u"-2 "))
        << r.join(u'|').toStdString();
    // Another column, ascending again; the box keeps its order.
    sm().TitleClick(QStringLiteral("T_KEI"));
    r = rows();
    EXPECT_TRUE(r[0].startsWith(u"S2 ") && r[1].startsWith(u"S3 ") && r[2].startsWith(u"S1 "))
        << r.join(u'|').toStdString();
    EXPECT_EQ(sm().Suppliers()[1].first, u"S2");
}

TEST_F(YosanSyukeiModelTest, BlankSupplierRowAndEmptyBudget)
{
    lines(kEst2, {{.id = "0000090001", .name = "雑", .mKei = "500", .yKei = "400"},
                  {.id = "0000090002", .name = "雑", .hattyusaki = "S9", .yKei = "100"}});
    load(kEst2);
    // A supplier missing from the master keeps its id with an empty code.
    EXPECT_EQ(rows(), (QStringList{"-1  <空白> 500/400/0/400", "S9   0/100/0/100", "-2  合　　　　計 500/500/0/500"}));
    sm().SelectSupplier(QStringLiteral("-1"));
    sm().A_MAKE_VST();
    EXPECT_EQ(groups(), QStringList{"雑 0/500/0 "});

    // An estimate without lines: no rows, only "<すべて>", the footer untouched.
    budget.Load(QStringLiteral("0000079999"), kDate);
    sm().A_GOKEI();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(sm().Suppliers().size(), 1u);
    sm().A_MAKE_VST();
    ASSERT_TRUE(sm().FooterTotals().has_value());
    EXPECT_EQ(sm().FooterTotals()->M_KEI.toShortString(), u"500");
}

TEST_F(YosanSyukeiModelTest, BreakdownFiltersBySupplierAndSumsTheFooter)
{
    load();
    struct Case {
        const char *id;
        QStringList names;
        const char *footer;  // M/Y/T/ZAN
    } cases[] = {{"-2", {"型枠", "鉄筋", "塗装", "足場"}, "390000/300000/115000/185000"},
                 {"S1", {"型枠", "鉄筋"}, "260000/200000/98000/102000"},
                 {"S2", {"足場"}, "78000/60000/0/60000"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(sm().SelectSupplier(QString::fromLatin1(c.id)));
        sm().A_MAKE_VST();
        QStringList names;
        const auto &t = sm().VST();
        for (tree::NodeId g = t.First(); g != tree::NoNode; g = t.NextSibling(g))
            names << t.Data(g).R_KOMOKU_NAME;
        EXPECT_EQ(names, c.names) << c.id;
        const auto &f = *sm().FooterTotals();
        EXPECT_EQ(QStringLiteral("%1/%2/%3/%4")
                      .arg(f.M_KEI.toShortString(), f.Y_KEI.toShortString(), f.T_KEI.toShortString(),
                           f.ZAN.toShortString()),
                  QString::fromLatin1(c.footer))
            << c.id;
        EXPECT_EQ(t.FocusedNode, t.First());
    }
    // A single line keeps its order fields, so an order can be edited or deleted from it.
    sm().SelectSupplier(QStringLiteral("S1"));
    sm().A_MAKE_VST();
    const TYosanSyukeiTreeData &b = sm().VST().Data(sm().FindNode(QStringLiteral("0000080012")));
    EXPECT_EQ(b.R_T_ID, u"0000060001");
    EXPECT_EQ(b.R_YOSAN_ZAN.toShortString(), u"2000");
}

TEST_F(YosanSyukeiModelTest, GroupingOptionsDecideTheGroups)
{
    lines(kEst2, {{.id = "0000090001", .name = "配管", .hattyusaki = "S1", .tani = "m", .mSu = "2", .mTanka = "100",
                   .mKei = "200", .shiyo = "A"},
                  {.id = "0000090002", .name = " 配管　", .hattyusaki = "S1", .tani = "本", .mSu = "3", .mTanka = "200",
                   .mKei = "600", .shiyo = "B"},
                  {.id = "0000090003", .name = "配管", .hattyusaki = "S1", .tani = "m", .mSu = "1", .mTanka = "100",
                   .mKei = "100", .shiyo = "A"}});
    budget.Load(kEst2, kDate);
    sm().A_GOKEI();
    struct Case {
        bool shiyo, tani, mTanka;
        QStringList groups;
    } cases[] = {
        // Price 5 / 900 / 180 from the sums; units differ: none.
        {false, false, false, {"配管 6/900/150  [3]"}},
        {false, false, true, {"配管 3/300/100 m [2]", " 配管　 3/600/200 本"}},
        {true, false, false, {"配管 3/300/100 m [2]", " 配管　 3/600/200 本"}},
    };
    for (const Case &c : cases) {
        sm().SHIYO_USE_FLG = c.shiyo;
        sm().TANI_USE_FLG = c.tani;
        sm().M_TANKA_USE_FLG = c.mTanka;
        sm().A_MAKE_VST();
        EXPECT_EQ(groups(), c.groups) << c.shiyo << c.tani << c.mTanka;
    }
    // Two lines of 2 × 100 and 3 × 200 without the price option: 5, 800, 160.
    exec("DELETE FROM T_MITSUMORI_SUB WHERE M_SUB_ID = '0000090003'");
    budget.Load(kEst2, kDate);
    sm().A_GOKEI();
    sm().M_TANKA_USE_FLG = sm().SHIYO_USE_FLG = false;
    sm().A_MAKE_VST();
    // The group shows the name of the line that joined last.
    EXPECT_EQ(groups(), QStringList{" 配管　 5/800/160  [2]"});
    // The group's first line becomes its first child, specification gone.
    const auto &t = sm().VST();
    EXPECT_EQ(t.Data(t.First()).R_SHIYO, u"");
    EXPECT_EQ(t.Data(t.FirstChild(t.First())).R_M_SUB_ID, u"0000090001");
}

TEST_F(YosanSyukeiModelTest, TreeSortComparesNumbersExactly)
{
    lines(kEst2, {{.id = "0000090001", .name = "b", .mSu = "0.9"},
                  {.id = "0000090002", .name = "B", .mSu = "0.5"},
                  {.id = "0000090003", .name = "a", .mSu = "1.2"}});
    budget.Load(kEst2, kDate);
    sm().A_GOKEI();
    sm().A_MAKE_VST();
    auto order = [&] {
        QStringList out;
        const auto &t = sm().VST();
        for (tree::NodeId g = t.First(); g != tree::NoNode; g = t.NextSibling(g))
            out << t.Data(g).R_KOMOKU_NAME;
        return out.join(QString());
    };
    // Grouping keeps "b" and "B" apart (names compare exactly) but the sort ignores case.
    // A click flips the direction: descending first.
    sm().HeaderClick(2);  // own estimate quantity
    EXPECT_EQ(order(), u"abB");
    sm().HeaderClick(2);
    EXPECT_EQ(order(), u"Bba");
    // Descending by name: "b" and "B" are equal and keep their places.
    sm().HeaderClick(0);
    EXPECT_EQ(order(), u"Bba");
}

TEST_F(YosanSyukeiModelTest, DeletingAnOrderRespectsItsLock)
{
    load();
    exec("UPDATE T_TYUMON SET LOCK_FLG = '●' WHERE T_ID = '0000060003'");
    lockSettings(1, 1);
    EXPECT_EQ(sm().DeleteOrder(QStringLiteral("0000060003")), TYosanSyukeiModel::DeleteResult::Locked);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON_SUB WHERE T_ID = '0000060003'")), 1);
    // Without the delete switch the lock does not hold.
    lockSettings(1, 0);
    EXPECT_EQ(sm().DeleteOrder(QStringLiteral("0000060003")), TYosanSyukeiModel::DeleteResult::Deleted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE T_ID = '0000060003'")), 0);

    // The refresh reloads both views for "<すべて>" and refocuses the line.
    sm().SelectSupplier(QStringLiteral("S3"));
    sm().Refresh(QStringLiteral("0000080002"));
    EXPECT_EQ(sm().ChosenId(), u"-2");
    EXPECT_EQ(rows().last(), u"-2  合　　　　計 390000/300000/98000/202000");
    EXPECT_EQ(sm().VST().Data(sm().VST().FocusedNode).R_M_SUB_ID, u"0000080002");
}

}  // namespace
