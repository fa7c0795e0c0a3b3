// The execution budget without a window: order totals up to the summary
// date, the attachment of order lines to budget lines, the roll-ups of
// ordered amounts and suppliers, the expanded quantities, the header's
// profit fields, labels and a reload.

#include "editors/purchasing/yosan_model.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/qt_printers.h"

#include "tests/support/money_printer.h"

namespace {

const QString kEst = QStringLiteral("0000070001");
const QDate kDate(2024, 3, 10);

Money M(const char *text) { return *Money::parse(QString::fromUtf8(text)); }

// An estimate line; its link id is its line id.
struct Line {
    const char *id;
    const char *parent = "";
    int level = 0;
    int children = 0;
    const char *name = "";
    const char *kubun = "";
    const char *tenki = "";
    const char *tani = "";
    const char *su = nullptr;  // both sides
    const char *kei = nullptr;  // the estimate side, and the budget side unless ykei
    const char *ykei = nullptr;
};

// An order line of order `order` (T_ID) on the line with link `link`.
struct OrderLine {
    const char *order;
    const char *sub;
    const char *link;
    const char *name;
    const char *kei;
    const char *kubun = "";
};

class YosanModelTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
                            "('%1', 'A-1', '工事', 390000, 300000, '税抜')")
                 .arg(kEst));
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    static QString val(const char *v) { return v && *v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : "NULL"; }
    void lines(const std::vector<Line> &ls)
    {
        for (const Line &l : ls)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, TENKI_KUBUN, TANI, M_SU, Y_SU, M_KEI, Y_KEI) "
                                "VALUES (%1, '%2', %1, %3, %4, %5, %6, %7, %8, %9, %10, %10, %11, %12)")
                     .arg(val(l.id), kEst, val(l.parent))
                     .arg(l.level)
                     .arg(l.children)
                     .arg(val(l.name), val(l.kubun), val(l.tenki), val(l.tani))
                     .arg(l.su ? l.su : "NULL", l.kei ? l.kei : "NULL")
                     .arg(l.ykei ? l.ykei : (l.kei ? l.kei : "NULL")));
    }
    // An order with its header total, issued at `date` ("yyyy-mm-dd[ hh:mm]").
    void order(const char *id, const char *no, const char *date, const char *supplier, const char *total)
    {
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI, JYOKYO_FLG) "
                            "VALUES ('%1', '%2', '%3', '%4', '%5', %6, '発注済')")
                 .arg(QString::fromUtf8(id), kEst, QString::fromUtf8(no), QString::fromUtf8(date),
                      QString::fromUtf8(supplier), QString::fromUtf8(total)));
    }
    void orderLines(const std::vector<OrderLine> &ls)
    {
        for (const OrderLine &l : ls)
            exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI, "
                                "KUBUN_FLG) VALUES ('%1', '%2', '%3', %4, %5, %6, %7)")
                     .arg(QString::fromUtf8(l.sub), QString::fromUtf8(l.order), kEst, val(l.link), val(l.name),
                          QString::fromUtf8(l.kei), val(l.kubun)));
    }
    void load(const QDate &date = kDate) { model.Load(kEst, date); }
    const TJikkoTreeData &node(const char *id)
    {
        const tree::NodeId n = model.FindNode(QString::fromUtf8(id));
        EXPECT_NE(n, tree::NoNode) << id;
        static const TJikkoTreeData none;
        return n == tree::NoNode ? none : model.VST().Data(n);
    }
    // "name/amount" of the children of line `id`, in order.
    QStringList children(const char *id)
    {
        QStringList out;
        const tree::Tree<TJikkoTreeData> &t = model.VST();
        for (tree::NodeId c = t.FirstChild(model.FindNode(QString::fromUtf8(id))); c != tree::NoNode;
             c = t.NextSibling(c))
            out << t.Data(c).R_KOMOKU_NAME + u'/' + t.Data(c).R_T_KEI.toShortString();
        return out;
    }
    Money header(const char *name) { return model.Header().FieldByName(QString::fromLatin1(name)).AsMoney(); }
    bool headerNull(const char *name) { return model.Header().FieldByName(QString::fromLatin1(name)).IsNull(); }

    TYosanModel model{dm};
};

// The four-order fixture: a "単価" parent with two ordered lines (one
// with the order's item texts, one with another name), a parent with
// nothing ordered, subtotal and total lines; an order line without a
// budget line; an order after the summary date.
class YosanFixtureTest : public YosanModelTest {
protected:
    void SetUp() override
    {
        YosanModelTest::SetUp();
        lines({{.id = "0000080001", .children = 2, .name = "躯体", .tenki = "単価", .su = "3"},
               {.id = "0000080002", .parent = "0000080001", .level = 1, .name = "型枠", .su = "1", .kei = "50000"},
               {.id = "0000080003", .parent = "0000080001", .level = 1, .name = "鉄筋", .su = "1", .kei = "60000"},
               {.id = "0000080004", .children = 1, .name = "仕上"},
               {.id = "0000080005", .parent = "0000080004", .level = 1, .name = "塗装", .kei = "90000"},
               {.id = "0000080006", .name = "小計", .kubun = "小計"},
               {.id = "0000080007", .name = "合計", .kubun = "合計"}});
        order("0000060001", "A-1-001", "2024-03-01", "H1", "50000");
        order("0000060002", "A-1-002", "2024-03-05", "H1", "57000");
        order("0000060003", "A-1-003", "2024-03-10 15:30", "H2", "8000");  // on the date, in the afternoon
        order("0000060004", "A-1-004", "2024-03-11", "H3", "99999");        // after the date
        orderLines({{"0000060001", "0000061001", "0000080002", "型枠", "50000"},
                    {"0000060002", "0000061002", "0000080003", "鉄筋D13", "57000"},
                    {"0000060003", "0000061003", nullptr, "追加工事", "8000"},
                    {"0000060004", "0000061004", "0000080005", "塗装", "99999"}});
        load();
    }
};

TEST_F(YosanFixtureTest, OrderedAmountsRollUpThroughTheTree)
{
    EXPECT_EQ(node("0000080001").R_T_KEI, M("107000"));
    EXPECT_EQ(node("0000080006").R_T_SYOKEI, M("107000"));
    EXPECT_EQ(node("0000080007").R_T_SYOKEI, M("107000"));
    // Nothing ordered below: empty, not 0; the order after the date is not there.
    const int rec = model.Lines().RecNo();
    ASSERT_TRUE(model.Lines().Locate(QStringLiteral("M_SUB_ID"), QStringLiteral("0000080004")));
    EXPECT_TRUE(model.Lines().FieldByName(QStringLiteral("T_KEI")).IsNull());
    model.Lines().SetRecNo(rec);
    EXPECT_TRUE(node("0000080005").R_T_ID.isEmpty());
    // The budget line whose order has another name keeps its budget and
    // shows the order's texts; the order row below carries both.
    const TJikkoTreeData &b = node("0000080003");
    EXPECT_EQ(b.R_T_KOMOKU_NAME, u"鉄筋D13");
    EXPECT_EQ(b.R_HIDE_CHILD_FLG, u"○");
    EXPECT_EQ(children("0000080003"), QStringList{"鉄筋D13/57000"});
    const TJikkoTreeData &row = node("0410065408");
    EXPECT_EQ(row.R_Y_KEI_M, M("60000"));
    EXPECT_EQ(row.R_P_M_LINK_ID, u"0000080003");
    // Expanded through the "単価" parent of quantity 3.
    EXPECT_EQ(row.R_Y_KEI, M("180000"));
    EXPECT_EQ(row.R_YOSAN_ZAN, M("123000"));
}

// Two subtotals: each sums what was ordered since the one before, the total
// everything. A parent takes its supplier and order number from its lines
// with an ordered amount, not from a line ordered at 0 yen. The estimate and
// budget sides keep their own figures, and the remaining budget is the
// budget side's.
TEST_F(YosanModelTest, SubtotalsRestartAndZeroOrdersNameNoSupplier)
{
    lines({{.id = "0000080101", .children = 2, .name = "外構"},
           {.id = "0000080102", .parent = "0000080101", .level = 1, .name = "撤去", .kei = "900", .ykei = "700"},
           {.id = "0000080103", .parent = "0000080101", .level = 1, .name = "舗装", .kei = "500", .ykei = "400"},
           {.id = "0000080104", .name = "小計", .kubun = "小計"},
           {.id = "0000080105", .name = "植栽", .kei = "300", .ykei = "250"},
           {.id = "0000080106", .name = "小計", .kubun = "小計"},
           {.id = "0000080107", .name = "合計", .kubun = "合計"}});
    order("0000060101", "A-1-101", "2024-03-01", "H9", "0");
    order("0000060102", "A-1-102", "2024-03-02", "H1", "100");
    order("0000060103", "A-1-103", "2024-03-03", "H2", "200");
    orderLines({{"0000060101", "0000061101", "0000080102", "撤去", "0"},
                {"0000060102", "0000061102", "0000080103", "舗装", "100"},
                {"0000060103", "0000061103", "0000080105", "植栽", "200"}});
    load();
    EXPECT_EQ(node("0000080104").R_T_SYOKEI, M("100"));
    EXPECT_EQ(node("0000080106").R_T_SYOKEI, M("200"));
    EXPECT_EQ(node("0000080107").R_T_SYOKEI, M("300"));
    const TJikkoTreeData &p = node("0000080101");
    EXPECT_EQ(p.R_TYUMON_HATTYUSAKI_ID, u"H1");
    EXPECT_EQ(p.R_T_NO, u"A-1-102");
    const TJikkoTreeData &l = node("0000080105");
    EXPECT_EQ(l.R_M_KEI, M("300"));
    EXPECT_EQ(l.R_Y_KEI, M("250"));
    EXPECT_EQ(l.R_YOSAN_ZAN, M("50"));
}

TEST_F(YosanFixtureTest, HeaderTotalsCountOrdersUpToTheDate)
{
    EXPECT_EQ(header("T_KEI_KIKAN"), M("115000"));
    EXPECT_EQ(header("KEI_RIEKI"), M("90000"));
    EXPECT_EQ(header("KEI_RIEKI_RITSU"), M("23.0769"));
    EXPECT_EQ(header("T_KEI_RIEKI"), M("275000"));
    EXPECT_EQ(header("T_KEI_RIEKI_RITSU"), M("70.5128"));
    EXPECT_EQ(header("ZAN"), M("185000"));
    EXPECT_TRUE(headerNull("KOJI_KEI_RIEKI_RITSU"));  // zero base

    // A day later the fourth order counts; an invalid date counts none.
    load(kDate.addDays(1));
    EXPECT_EQ(header("T_KEI_KIKAN"), M("214999"));
    EXPECT_EQ(node("0000080005").R_T_KEI, M("99999"));
    load(QDate());
    EXPECT_EQ(header("T_KEI_KIKAN"), M("0"));
    EXPECT_EQ(node("0000080001").R_T_KEI, M("0"));
    EXPECT_EQ(model.FindNode(TYosanModel::GroupId), tree::NoNode);
}

TEST_F(YosanFixtureTest, UnlinkedOrderLineGoesToTheGroupAfterTheTotal)
{
    const tree::Tree<TJikkoTreeData> &t = model.VST();
    const tree::NodeId g = t.LastChild(tree::NoNode);
    EXPECT_EQ(t.Data(g).R_M_SUB_ID, TYosanModel::GroupId);
    EXPECT_EQ(t.Data(g).R_KOMOKU_NO, u"※");
    EXPECT_EQ(t.Data(g).R_KOMOKU_NAME, u"積算および追加項目");
    EXPECT_EQ(t.Data(t.PrevSibling(g)).R_M_SUB_ID, u"0000080007");
    EXPECT_EQ(children(TYosanModel::GroupId.toLatin1().constData()), QStringList{"追加工事/8000"});
    EXPECT_EQ(t.Data(g).R_T_KEI, M("8000"));
}

TEST_F(YosanFixtureTest, ParentShowsTheOneSupplierOfItsLines)
{
    const TJikkoTreeData &p = node("0000080001");
    EXPECT_EQ(p.R_TYUMON_HATTYUSAKI_ID, u"H1");
    EXPECT_TRUE(p.R_T_NO.isEmpty());  // two order numbers
    const TJikkoTreeData &b = node("0000080003");  // from its one order row
    EXPECT_EQ(b.R_T_NO, u"A-1-002");
    EXPECT_EQ(b.R_HAKKO_DATE, u"2024/03/05");
}

TEST_F(YosanFixtureTest, ReloadKeepsExpansionAndRowIds)
{
    tree::Tree<TJikkoTreeData> &t = model.VST();
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        EXPECT_FALSE(t.Expanded(n));
    t.SetExpanded(model.FindNode(QStringLiteral("0000080003")), true);
    load();
    EXPECT_TRUE(t.Expanded(model.FindNode(QStringLiteral("0000080003"))));
    EXPECT_FALSE(t.Expanded(model.FindNode(QStringLiteral("0000080001"))));
    EXPECT_NE(model.FindNode(QStringLiteral("0410065408")), tree::NoNode);
    EXPECT_EQ(model.VST().Count(), 10);
}

TEST_F(YosanFixtureTest, Labels)
{
    const tree::NodeId row = model.FindNode(QStringLiteral("0410065408"));
    EXPECT_EQ(model.KomokuLabelWrite(row), u"躯体 - 鉄筋");
    EXPECT_EQ(model.KomokuLabelWrite(model.FindNode(QStringLiteral("0000080001"))), QString());
    TJikkoTreeData d;
    struct {
        const char *no, *name, *shiyo, *label;
    } cases[] = {{"1", "躯体", "RC", "1. 躯体　RC"}, {"1", "", "RC", "1　RC"}, {"", "", "RC", "RC"},
                 {"", "躯体", "", "躯体"},           {"1", "", "", "1"},     {"", "", "", ""}};
    for (const auto &c : cases) {
        d.R_KOMOKU_NO = QString::fromUtf8(c.no);
        d.R_KOMOKU_NAME = QString::fromUtf8(c.name);
        d.R_SHIYO = QString::fromUtf8(c.shiyo);
        EXPECT_EQ(TYosanModel::GetKomokuName(d), QString::fromUtf8(c.label));
    }
}

// The attachment of order lines by the count already on the line and its
// kind. Line L is a leaf "品", P a parent "親" with one child, S a leaf
// subtotal line; each case puts its order lines on one of them.
struct AttachCase {
    const char *what;
    const char *target;
    std::vector<OrderLine> orders;
    QStringList children;  // order rows below the target
    const char *onLine;       // R_T_SUB_ID left on the target
    const char *tKomokuName;  // R_T_KOMOKU_NAME of the target
};

TEST_F(YosanModelTest, AttachmentByCountAndKind)
{
    const char *L = "0000080011", *P = "0000080012", *S = "0000080014";
    const std::vector<AttachCase> cases = {
        {"one line with the line's texts", L, {{"", "S1", L, "品", "1000"}}, {}, "S1", "品"},
        {"one line of another name, amount 0", L, {{"", "S1", L, "別", "0"}}, {}, "S1", "別"},
        {"one line of another name", L, {{"", "S1", L, "別", "1000"}}, {"別/1000"}, "", "別"},
        {"one line on a parent, then one of 0", P, {{"", "S1", P, "別", "1000"}, {"", "S2", P, "別", "0"}},
         {"子/0", "別/1000"}, "", ""},
        {"two lines on a leaf", L, {{"", "S1", L, "品", "1000"}, {"", "S2", L, "別", "2000"}},
         {"品/1000", "別/2000"}, "", ""},
        {"a second line on a subtotal line", S, {{"", "S1", S, "小計", "1000"}, {"", "S2", S, "小計", "2000"}}, {},
         "", "小計"},
        {"a line of 0 on a parent, then two", P,
         {{"", "S1", P, "別", "0"}, {"", "S2", P, "甲", "1000"}, {"", "S3", P, "乙", "500"}},
         {"子/0", "甲/1000", "乙/500"}, "", ""},
        {"three lines on a leaf, the third of 0", L,
         {{"", "S1", L, "品", "1000"}, {"", "S2", L, "別", "2000"}, {"", "S3", L, "零", "0"}},
         {"品/1000", "別/2000", "零/0"}, "", ""},
        {"three lines on a parent, the third of 0", P,
         {{"", "S1", P, "甲", "1000"}, {"", "S2", P, "乙", "500"}, {"", "S3", P, "零", "0"}},
         {"子/0", "甲/1000", "乙/500"}, "", ""},
    };
    for (const AttachCase &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM T_TYUMON_SUB"));
        exec(QStringLiteral("DELETE FROM T_TYUMON"));
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
        lines({{.id = L, .name = "品", .su = "1", .kei = "3000"},
               {.id = P, .children = 1, .name = "親"},
               {.id = "0000080013", .parent = P, .level = 1, .name = "子"},
               {.id = S, .name = "小計", .kubun = "小計"}});
        order("T1", "A-1-001", "2024-03-01", "H1", "0");
        std::vector<OrderLine> ol = c.orders;
        for (OrderLine &o : ol)
            o.order = "T1";
        orderLines(ol);
        load();
        EXPECT_EQ(children(c.target), c.children);
        const TJikkoTreeData &t = node(c.target);
        EXPECT_EQ(t.R_T_SUB_ID, QString::fromUtf8(c.onLine));
        EXPECT_EQ(t.R_T_KOMOKU_NAME, QString::fromUtf8(c.tKomokuName));
        if (!c.children.isEmpty() && c.target == L) {
            // The first order row carries the line's budget.
            const tree::NodeId first = model.VST().FirstChild(model.FindNode(QString::fromUtf8(L)));
            EXPECT_EQ(model.VST().Data(first).R_Y_KEI_M, M("3000"));
            EXPECT_TRUE(t.R_T_ID.isEmpty());
        }
    }
}

TEST_F(YosanModelTest, ClosingLineKeepsItsFirstOrderUntilASecondComes)
{
    lines({{.id = "0000080021", .name = "品", .kei = "100"}, {.id = "0000080022", .name = "小計", .kubun = "小計"}});
    order("T1", "A-1-001", "2024-03-01", "H1", "0");
    orderLines({{"T1", "S1", "0000080022", "小計", "100", "小計"}});
    load();
    EXPECT_EQ(node("0000080022").R_T_NO, u"A-1-001");
    EXPECT_EQ(node("0000080022").R_T_SYOKEI, M("0"));  // replaced by the roll-up
    orderLines({{"T1", "S2", "0000080022", "小計", "100", "小計"}});
    load();
    EXPECT_TRUE(node("0000080022").R_T_NO.isEmpty());
    EXPECT_TRUE(node("0000080022").R_TYUMON_HATTYUSAKI_ID.isEmpty());
    EXPECT_EQ(model.VST().Count(), 2);
}

TEST_F(YosanModelTest, LineWithoutItsParentRowStaysInTheTreeAndItsRollUps)
{
    lines({{.id = "0000080031", .name = "品"},
           {.id = "0000080032", .parent = "0000089999", .level = 1, .name = "迷子"}});
    order("T1", "A-1-001", "2024-03-01", "H1", "0");
    orderLines({{"T1", "S1", "0000080032", "別", "50"}});
    load();
    const tree::NodeId lost = model.FindNode(QStringLiteral("0000080032"));
    ASSERT_NE(lost, tree::NoNode);
    EXPECT_EQ(model.VST().Parent(lost), tree::NoNode);
    EXPECT_EQ(children("0000080032"), QStringList{"別/50"});
    EXPECT_EQ(node("0000080032").R_T_KEI, M("50"));
    EXPECT_EQ(node("0000080032").R_TYUMON_HATTYUSAKI_ID, u"H1");
}

TEST_F(YosanModelTest, QuantitiesExpandThroughUnitPriceParents)
{
    struct {
        const char *what, *tenki, *tani, *su, *expSu, *expKei;
    } cases[] = {{"単価 3", "単価", "式", "3", "6", "6000"},
                 {"金額", "金額", "式", "3", "2", "2000"},
                 {"単価 50 %", "単価", "%", "50", "1", "1000"},
                 {"単価 50 ％", "単価", "％", "50", "1", "1000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
        lines({{.id = "0000080041", .children = 1, .name = "親", .tenki = c.tenki, .tani = c.tani, .su = c.su},
               {.id = "0000080042", .parent = "0000080041", .level = 1, .name = "子", .su = "2", .kei = "2000"}});
        load();
        const TJikkoTreeData &d = node("0000080042");
        EXPECT_EQ(d.R_M_SU, M(c.expSu));
        EXPECT_EQ(d.R_Y_SU, M(c.expSu));
        EXPECT_EQ(d.R_M_KEI, M(c.expKei));
        EXPECT_EQ(d.R_Y_KEI, M(c.expKei));
        EXPECT_EQ(d.R_Y_SU_M, M("2"));
        EXPECT_EQ(d.R_YOSAN_ZAN, M(c.expKei));
        EXPECT_EQ(node("0000080041").R_Y_SU, M(c.su));  // the top level keeps its own
    }
    // Two such ancestors multiply.
    exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
    lines({{.id = "0000080051", .children = 1, .name = "a", .tenki = "単価", .su = "3"},
           {.id = "0000080052", .parent = "0000080051", .level = 1, .children = 1, .name = "b", .tenki = "単価",
            .tani = "%", .su = "50"},
           {.id = "0000080053", .parent = "0000080052", .level = 2, .name = "c", .su = "2", .kei = "2000"}});
    load();
    EXPECT_EQ(node("0000080053").R_Y_KEI, M("3000"));
    EXPECT_EQ(node("0000080053").R_Y_SU, M("3"));
}

}  // namespace
