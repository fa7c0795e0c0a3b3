// Budget lines read into an order without a window: the picker's tree with
// its first selection and check propagation, the quantities expanded
// through "単価" parents, and the reading with the duplicate answers.

#include "editors/purchasing/tyumon_read.h"

#include "editors/purchasing/tyumon_document.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/editors/purchasing/yosan_syukei_fixture.h"
#include "tests/support/qt_printers.h"

using namespace syukeitest;

namespace {

class TyumonReadTest : public SyukeiFixture {
protected:
    void SetUp() override
    {
        SyukeiFixture::SetUp();
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Ok; });
    }
    tree::NodeId node(const char *id) { return picker.Tree().Find(QString::fromLatin1(id)); }
    // "name:state" of every line in tree order (x checked, - unchecked, ~ mixed).
    QString states()
    {
        QStringList out;
        auto &t = picker.Tree();
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
            const Qt::CheckState s = t.CheckState(n);
            out << picker.Data(n).R_KOMOKU_NAME + u':' + (s == Qt::Checked ? u'x' : s == Qt::Unchecked ? u'-' : u'~');
        }
        return out.join(u' ');
    }
    TTyumonReadModel picker{dm};
};

TEST_F(TyumonReadTest, FirstSelectionIsTheSuppliersOpenLinesAndChecksPropagate)
{
    picker.OPEN_M_ID = kEst;
    picker.OPEN_HATTYUSAKI_ID = QStringLiteral("S1");
    ASSERT_TRUE(picker.Load());
    // b is planned for S2 and held by S1's order; c is held; d is S2's.
    EXPECT_EQ(states(), u"躯体:~ 型枠:x 鉄筋:- 塗装:- 足場:- 小計:-");
    EXPECT_EQ(picker.Data(node("0000080012")).R_TYUMON_HATTYUSAKI_NAME, u"一建");
    EXPECT_EQ(picker.CheckedCount(), 1);

    // Every line no order holds, whatever its supplier.
    picker.A_ALL_ON();
    EXPECT_EQ(states(), u"躯体:~ 型枠:x 鉄筋:- 塗装:- 足場:x 小計:x");
    // Checking a parent checks the held line below it too.
    picker.Tree().SetChecked(node("0000080001"), true);
    EXPECT_EQ(picker.Tree().CheckState(node("0000080012")), Qt::Checked);
    picker.A_ALL_OFF();
    EXPECT_EQ(picker.CheckedCount(), 0);
}

TEST_F(TyumonReadTest, QuantitiesExpandThroughUnitPriceParents)
{
    lines(kEst2, {{.id = "0000090001", .children = 1, .name = "単価親", .ySu = "3"},
                  {.id = "0000090002", .parent = "0000090001", .level = 1, .name = "子", .ySu = "2", .yTanka = "1000",
                   .yKei = "2000"},
                  {.id = "0000090003", .children = 1, .name = "率親", .tani = "%", .ySu = "50"},
                  {.id = "0000090004", .parent = "0000090003", .level = 1, .name = "率子", .ySu = "4", .yKei = "800"},
                  {.id = "0000090005", .children = 1, .name = "金額親", .ySu = "3"},
                  {.id = "0000090006", .parent = "0000090005", .level = 1, .name = "金子", .ySu = "2", .yKei = "2000"}});
    exec("UPDATE T_MITSUMORI_SUB SET TENKI_KUBUN = '単価' WHERE M_SUB_ID IN ('0000090001', '0000090003')");
    exec("UPDATE T_MITSUMORI_SUB SET TENKI_KUBUN = '金額' WHERE M_SUB_ID = '0000090005'");
    picker.OPEN_M_ID = kEst2;
    ASSERT_TRUE(picker.Load());
    struct Case {
        const char *id, *su, *kei;
    } cases[] = {{"0000090002", "6", "6000"}, {"0000090004", "2", "400"}, {"0000090006", "2", "2000"}};
    for (const Case &c : cases) {
        const TYosanTreeData &r = picker.Data(node(c.id));
        EXPECT_EQ(r.R_Y_SU.toShortString(), QString::fromLatin1(c.su)) << c.id;
        EXPECT_EQ(r.R_Y_KEI.toShortString(), QString::fromLatin1(c.kei)) << c.id;
        EXPECT_EQ(r.R_Y_SU_M.toShortString(), r.R_KOMOKU_NAME == u"率子" ? u"4" : u"2") << c.id;
    }

    // A fully checked parent comes in as a heading; its child with the expanded values.
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, KEI_HASU, TANKA_KUBUN) VALUES "
         "('0000060009', '0000070002', 'A-2-001', '2024-03-01', '四捨五入', '税抜')");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID) VALUES ('0000069001', '0000060009', '0000070002')");
    TTyumonDocument order(dm, lookup);
    order.MakeCurrent();
    order.OPEN_T_ID = QStringLiteral("0000060009");
    ASSERT_TRUE(order.Open()) << order.ErrorText.toStdString();
    picker.Tree().SetChecked(node("0000090001"), true);
    ASSERT_TRUE(order.ReadLines(picker.CheckedLines()));
    auto read = [&] {
        QStringList out;
        ds::ClientDataSet &l = order.Lines();
        for (l.First(); !l.Eof(); l.Next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(l.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(),
                            l.FieldByName(QStringLiteral("SU")).AsMoney().toShortString(),
                            l.FieldByName(QStringLiteral("T_TANKA")).AsMoney().toShortString(),
                            l.FieldByName(QStringLiteral("T_KEI")).AsMoney().toShortString());
        return out;
    };
    // The blank line of the new order is gone.
    EXPECT_EQ(read(), (QStringList{"単価親 3 0 0", "子 6 1000 6000"}));

    // Reading the child again asks; the answers decide.
    picker.A_ALL_OFF();
    picker.Tree().SetChecked(node("0000090002"), true);
    picker.Tree().SetChecked(node("0000090006"), true);
    // Their one-child parents are checked with them; only the two lines are read here.
    std::vector<tyumonread::Line> leaves;
    for (const tyumonread::Line &l : picker.CheckedLines())
        if (!l.kei.isZero())
            leaves.push_back(l);
    ASSERT_EQ(leaves.size(), 2u);
    struct Answer {
        tyumonread::Duplicate answer;
        int added;
        int asked;
    } answers[] = {{tyumonread::Duplicate::No, 1, 1},
                   {tyumonread::Duplicate::Yes, 2, 2},
                   {tyumonread::Duplicate::Cancel, 0, 1},
                   {tyumonread::Duplicate::All, 2, 1}};
    for (const Answer &a : answers) {
        const int before = order.Lines().RecordCount();
        int asked = 0;
        order.ReadLines(leaves, [&](const tyumonread::Line &l) {
            ++asked;
            EXPECT_EQ(TTyumonDocument::DuplicateQuestion(l),
                      l.komokuName + QStringLiteral("　　は既に読み込まれています。追加しますか？"));
            return a.answer;
        });
        // "金子" comes in without a question in the first round only; All
        // takes both after one question.
        EXPECT_EQ(order.Lines().RecordCount() - before, a.added) << static_cast<int>(a.answer);
        EXPECT_EQ(asked, a.asked) << static_cast<int>(a.answer);
    }
    order.Close();
}

}  // namespace
