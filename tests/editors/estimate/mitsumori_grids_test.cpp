// The estimate editor's line grids: the edit permission and colour rules as
// tables, the cell colours of a three-level estimate in both views through
// the recorded cell drawing, and the real editor's grids under the
// keyboard hook.
#include "editors/estimate/mitsumori_grid_kind.h"
#include "editors/estimate/mitsumori_actions.h"

#include "app/grid/multi_title_grid.h"
#include "app/frame/keyhook.h"
#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/format_float.h"
#include "platform/os/registry.h"
#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/painted_texts.h"
#include "platform/dataset/dataset_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

using namespace mitsumori_grid;

namespace {

// Turns a map into the row reader the rules take. The lambda holds its own copy of the map,
// because many callers pass a temporary that is gone once the call returns. A field missing from
// the map reads as an invalid QVariant, so a table row need only name the fields its case depends
// on.
RowValue rowOf(const QVariantMap &m)
{
    return [m](const QString &name) { return m.value(name); };
}

LineKind kindOf(const QVariantMap &m) { return KindOf(rowOf(m)); }

// The empty map reads as a line with every field unset: no children, no kind mark, no amounts.
const QVariantMap kOrdinary{};
const QVariantMap kParent{{"CHILD_COUNT", 2}};
const QVariantMap kSubtotal{{"KUBUN_FLG", QStringLiteral("小計")}};
const QVariantMap kTotal{{"KUBUN_FLG", QStringLiteral("合計")}};
// The mark contains 小計 as well, yet the tables below expect this line to behave as an expense,
// with its supplier cell open. A rule that merely searched the text for 小計 would confuse it with
// kSubtotal.
const QVariantMap kExpense{{"KUBUN_FLG", QStringLiteral("経費(小計)")}, {"KEIHI_RITSU", 5.0}};

// Each row changes as little as it can, so that pairs show which condition decides. KOMOKU_NAME on
// an ordinary line is editable until the estimate is locked, and the expense supplier, open by
// exception, is shut by the same lock. A parent keeps its quantity open while its prices, discount
// and rate stay shut. The two mark columns refuse an editor even on an ordinary line; the Space
// test further down covers how TAX_FLG is changed instead.
TEST(MitsumoriGridRules, EditPermissionPerLineKindAndColumn)
{
    struct Case {
        const char *what;
        QVariantMap line;
        const char *field;
        bool readOnly;
        bool locked;
        bool editable;
    };
    const Case cases[] = {
        {"ordinary name", kOrdinary, "KOMOKU_NAME", false, false, true},
        {"locked estimate", kOrdinary, "KOMOKU_NAME", false, true, false},
        {"locked expense supplier", kExpense, "HATTYUSAKI_ID", false, true, false},
        {"expense supplier", kExpense, "HATTYUSAKI_ID", false, false, true},
        {"expense quantity", kExpense, "M_SU", false, false, false},
        {"parent category", kParent, "SYUKEI_NAME", false, false, false},
        {"parent quantity", kParent, "M_SU", false, false, true},
        {"parent unit price", kParent, "M_TANKA", false, false, false},
        {"parent discount", kParent, "NEBIKI_RITSU", false, false, false},
        {"parent rate", kParent, "SHIKIRI_RITSU", false, false, false},
        {"parent cost price", kParent, "Y_TANKA", false, false, false},
        {"subtotal remark", kSubtotal, "TEKIYO", false, false, true},
        {"subtotal name", kSubtotal, "KOMOKU_NAME", false, false, false},
        {"total remark", kTotal, "TEKIYO", false, false, true},
        {"total quantity", kTotal, "M_SU", false, false, false},
        {"tax mark", kOrdinary, "TAX_FLG", false, false, false},
        {"labour mark", kOrdinary, "ROUMUHI_FLG", false, false, false},
        {"read-only column", kOrdinary, "RIEKI", true, false, false},
        {"ordinary unit price", kOrdinary, "M_TANKA", false, false, true},
    };
    // EXPECT_EQ lets the loop go on after a failure, so one run reports each failing row, and the
    // streamed text tells which row it was.
    for (const Case &c : cases)
        EXPECT_EQ(MayEditCell(kindOf(c.line), QString::fromLatin1(c.field), c.readOnly, c.locked), c.editable)
            << c.what;
}

// Typing and clearing are separate questions. An expense line's supplier takes typing but may not
// be cleared, while a subtotal's remark allows both.
TEST(MitsumoriGridRules, TypingAndClearingFollowTheLineKind)
{
    EXPECT_TRUE(TakesTyping(kindOf(kExpense), QStringLiteral("HATTYUSAKI_ID")));
    EXPECT_FALSE(TakesTyping(kindOf(kExpense), QStringLiteral("KOMOKU_NAME")));
    EXPECT_TRUE(TakesTyping(kindOf(kTotal), QStringLiteral("TEKIYO")));
    EXPECT_FALSE(TakesTyping(kindOf(kSubtotal), QStringLiteral("M_SU")));
    EXPECT_FALSE(TakesTyping(kindOf(kParent), QStringLiteral("Y_TANKA")));
    EXPECT_TRUE(TakesTyping(kindOf(kParent), QStringLiteral("KOMOKU_NAME")));

    EXPECT_TRUE(MayClearCell(kindOf(kOrdinary), QStringLiteral("M_TANKA"), false, false));
    // The same field is clearable on the ordinary line just above, so the children alone make the
    // difference here.
    EXPECT_FALSE(MayClearCell(kindOf(kParent), QStringLiteral("M_TANKA"), false, false));
    EXPECT_FALSE(MayClearCell(kindOf(kParent), QStringLiteral("M_KEI"), false, false));
    EXPECT_TRUE(MayClearCell(kindOf(kSubtotal), QStringLiteral("TEKIYO"), false, false));
    EXPECT_FALSE(MayClearCell(kindOf(kSubtotal), QStringLiteral("KOMOKU_NAME"), false, false));
    EXPECT_FALSE(MayClearCell(kindOf(kExpense), QStringLiteral("HATTYUSAKI_ID"), false, false));
    EXPECT_FALSE(MayClearCell(kindOf(kOrdinary), QStringLiteral("HATTYUSAKI_NAME"), false, true));
}

// Gives each rule its own colour, differing only in the red part, so a failed comparison shows
// which rule answered instead. The values also stay apart from the pure red and blue that the font
// rules return. window and windowText keep the defaults of Colors. The target rate of 20 is the
// threshold for the profit cases: 10 lies below it, 20 meets it.
Colors testColors()
{
    Colors c;
    c.enter = QColor(1, 0, 0);
    c.grid = QColor(2, 0, 0);
    c.insRec = QColor(3, 0, 0);
    c.recSum = QColor(4, 0, 0);
    c.checkRec = QColor(5, 0, 0);
    c.su = QColor(6, 0, 0);
    c.selectGrid = QColor(7, 0, 0);
    c.selectGridBorder = QColor(8, 0, 0);
    c.riekiUp = QColor(9, 0, 0);
    c.riekiDown = QColor(10, 0, 0);
    c.targetProfitRate = 20;
    return c;
}

// The cases fix an order of precedence. A negative number is red even where blue would otherwise
// apply: a parent's M_TANKA of 5 is blue, but -5 is red. Profit equal to the target counts as
// reached, so 20 against 20 gives riekiUp. Cells that stay open on special lines, such as the
// subtotal remark and the expense supplier, keep the normal text colour, while their closed
// neighbours are blue.
TEST(MitsumoriGridRules, FontColours)
{
    const Colors c = testColors();
    const QColor blue = Qt::blue;
    struct Case {
        const char *what;
        QVariantMap line;
        const char *field;
        bool numeric;
        bool readOnly;
        QColor expected;
    };
    const Case cases[] = {
        {"negative amount", {{"M_KEI", -1.0}}, "M_KEI", true, false, Qt::red},
        {"negative on a parent price", {{"CHILD_COUNT", 1}, {"M_TANKA", -5.0}}, "M_TANKA", true, false, Qt::red},
        {"profit below target", {{"RIEKI_RITSU", 10.0}}, "RIEKI_RITSU", true, true, c.riekiDown},
        {"profit at target", {{"RIEKI_RITSU", 20.0}}, "RIEKI_RITSU", true, true, c.riekiUp},
        {"parent unit price", {{"CHILD_COUNT", 1}, {"M_TANKA", 5.0}}, "M_TANKA", true, false, blue},
        {"subtotal quantity", {{"KUBUN_FLG", QStringLiteral("小計")}}, "M_SU", true, false, blue},
        {"ordinary quantity", {{"M_SU", 3.0}}, "M_SU", true, false, c.windowText},
        {"read-only number", {{"RIEKI", 3.0}}, "RIEKI", true, true, blue},
        {"subtotal remark", {{"KUBUN_FLG", QStringLiteral("小計")}}, "TEKIYO", false, false, c.windowText},
        {"subtotal unit", {{"KUBUN_FLG", QStringLiteral("小計")}}, "TANI", false, false, blue},
        {"expense supplier", kExpense, "HATTYUSAKI_ID", false, false, c.windowText},
        {"expense name", kExpense, "KOMOKU_NAME", false, false, blue},
        {"ordinary name", kOrdinary, "KOMOKU_NAME", false, false, c.windowText},
    };
    for (const Case &k : cases)
        EXPECT_EQ(FontColor(c, rowOf(k.line), kindOf(k.line), QString::fromLatin1(k.field), k.numeric, k.readOnly),
                  k.expected)
            << k.what;
    // With the optional last colour given, a plain cell takes that colour in place of windowText.
    EXPECT_EQ(FontColor(c, rowOf({}), kindOf({}), QStringLiteral("SYUKEI_NAME"), false, false, QColor(Qt::green)),
              QColor(Qt::green));
}

// In this view c.grid greys a cell out and c.window leaves it plain. The outcome depends on the
// line's own values and on what PrintContext says about its parent, its ancestors and the report
// flags.
TEST(MitsumoriGridRules, PrintViewBackgrounds)
{
    const Colors c = testColors();
    struct Case {
        const char *what;
        QVariantMap line;
        PrintContext print;
        QColor expected;
    };
    // The contexts are built by copying, so a change to this one reaches all the others, and a
    // change to pricedParent reaches hiddenUnder and onlyHidden.
    PrintContext zeroParent;
    zeroParent.hasParent = true;
    PrintContext pricedParent = zeroParent;
    pricedParent.parentRMKei = 100;
    // Differs from zeroParent by Y_FLG alone. The first two cases use the same line, M_SU of 1,
    // and the flag turns the result from c.grid to c.window.
    PrintContext costPrinted = zeroParent;
    costPrinted.Y_FLG = QStringLiteral("○");
    // This context and onlyHidden are mirror cases. With the format flag unset, a line below a
    // hiding ancestor is greyed; with the flag at ●, a line without such an ancestor is greyed.
    // The last case repeats the second half for a line that has no parent at all.
    PrintContext hiddenUnder = pricedParent;
    hiddenUnder.ancestorHidesChildren = true;
    PrintContext onlyHidden = pricedParent;
    onlyHidden.HIDE_CHILD_PRINT_FLG = QStringLiteral("●");
    const Case cases[] = {
        {"parent without quantity and amount", {{"M_SU", 1.0}}, zeroParent, c.grid},
        {"cost lines printed", {{"M_SU", 1.0}}, costPrinted, c.window},
        {"with quantity", {{"M_SU", 1.0}}, pricedParent, c.window},
        {"empty leaf", {}, pricedParent, c.window},
        {"cost quantity only", {{"Y_SU", 2.0}}, pricedParent, c.grid},
        {"amount without quantity", {{"Y_SU", 2.0}, {"M_KEI", 5.0}}, pricedParent, c.window},
        {"subtotal of estimate amounts", {{"KUBUN_FLG", QStringLiteral("小計")}, {"M_SYOKEI", 9.0}}, pricedParent,
         c.window},
        {"subtotal of cost amounts only",
         {{"KUBUN_FLG", QStringLiteral("小計")}, {"M_SYOKEI", 0.0}, {"Y_SYOKEI", 9.0}}, pricedParent, c.grid},
        {"under a hidden branch, format NULL", {{"M_SU", 1.0}}, hiddenUnder, c.grid},
        {"no hidden ancestor, format ●", {{"M_SU", 1.0}}, onlyHidden, c.grid},
        {"top-level line, format ●", {{"M_SU", 1.0}}, [] { PrintContext p; p.HIDE_CHILD_PRINT_FLG = QStringLiteral("●"); return p; }(), c.grid},
    };
    // The empty CellPlace keeps focus and copy state out of these cases, so the print rules alone
    // decide.
    for (const Case &k : cases)
        EXPECT_EQ(PrintBackground(c, rowOf(k.line), kindOf(k.line), {}, k.print), k.expected) << k.what;
    // Focus outranks the print rules: the entry colour is expected even in zeroParent, the context
    // that greys the first case.
    CellPlace focused;
    focused.focusedCell = true;
    EXPECT_EQ(PrintBackground(c, rowOf({}), kindOf({}), focused, zeroParent), c.enter);
}

// Covers the ordinary view, where transfer direction, line kind and cell state compete for one
// background.
TEST(MitsumoriGridRules, StandardBackgrounds)
{
    const Colors c = testColors();
    const QString mFirst = QStringLiteral("見積→実行");
    const QString yFirst = QStringLiteral("実行→見積");
    // Quantities 2 and 3 differ, and the direction text picks the cell that is marked: Y_SU when
    // the estimate comes first, M_SU when the budget does. The other cell of the pair stays plain.
    const QVariantMap differ{{"M_SU", 2.0}, {"Y_SU", 3.0}};
    EXPECT_EQ(StandardBackground(c, rowOf(differ), kindOf(differ), "Y_SU", mFirst, {}), c.su);
    EXPECT_EQ(StandardBackground(c, rowOf(differ), kindOf(differ), "M_SU", mFirst, {}), c.window);
    EXPECT_EQ(StandardBackground(c, rowOf(differ), kindOf(differ), "M_SU", yFirst, {}), c.su);
    // A parent transferring per unit, with no quantity set. Its M_SU gets the quantity colour
    // although there are no two differing numbers to compare, and its other cells get insRec.
    const QVariantMap perUnit{{"CHILD_COUNT", 1}, {"TENKI_KUBUN", QStringLiteral("単価")}};
    EXPECT_EQ(StandardBackground(c, rowOf(perUnit), kindOf(perUnit), "M_SU", yFirst, {}), c.su);
    EXPECT_EQ(StandardBackground(c, rowOf(perUnit), kindOf(perUnit), "M_KEI", mFirst, {}), c.insRec);
    EXPECT_EQ(StandardBackground(c, rowOf(kSubtotal), kindOf(kSubtotal), "TEKIYO", mFirst, {}), c.recSum);
    const QVariantMap taxFree{{"TAX_FLG", QStringLiteral("※")}};
    EXPECT_EQ(StandardBackground(c, rowOf(taxFree), kindOf(taxFree), "TEKIYO", mFirst, {}), c.checkRec);
    // Both flags are set on a tax-free line, so three colours are possible. The copy source must
    // win over the focus and over checkRec.
    CellPlace copy;
    copy.copySource = true;
    copy.focusedCell = true;
    EXPECT_EQ(StandardBackground(c, rowOf(taxFree), kindOf(taxFree), "TEKIYO", mFirst, copy), c.selectGrid);
}

// The flags switch on, in order, number with name, specification, quantity with unit, and amount.
// A full-width space joins the parts, and it appears only between parts that are present: without
// the name, the caption starts directly with the bracket or the specification.
TEST(MitsumoriGridRules, TreeCaptions)
{
    TMitsumoriTreeData d;
    d.R_KOMOKU_NO = QStringLiteral("A1");
    d.R_KOMOKU_NAME = QStringLiteral("足場");
    d.R_SHIYO = QStringLiteral("枠組");
    // Has a fraction on purpose: the caption must keep the half and add the thousands separator,
    // giving 1,234.5.
    d.R_M_SU = Money::fromDouble(1234.5);
    d.R_TANI = QStringLiteral("㎡");
    d.R_M_KEI = Money::fromInt(1500000);
    struct Case {
        CaptionFlags flags;
        const char *expected;
    };
    const Case cases[] = {
        {{true, false, false, false}, "A1.足場"},
        {{true, true, false, false}, "A1.足場　枠組"},
        {{true, true, true, true}, "A1.足場　枠組　[1,234.5㎡]　[1,500,000円]"},
        {{false, false, true, false}, "[1,234.5㎡]"},
        {{false, true, false, true}, "枠組　[1,500,000円]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NodeCaption(d, c.flags), QString::fromUtf8(c.expected)) << c.expected;
    // No number is set, so the dot that follows it must go too. The specification is a single
    // full-width space, which has to count as blank, and quantity and amount are left at their
    // defaults.
    TMitsumoriTreeData bare;
    bare.R_KOMOKU_NAME = QStringLiteral("仮設");
    bare.R_SHIYO = QStringLiteral("　");
    EXPECT_EQ(NodeCaption(bare, {true, true, true, true}), QStringLiteral("仮設")) << "blank and zero parts are left out";

    // A subtotal node is blue whatever colour is passed in; a node without a kind mark returns the
    // passed colour unchanged.
    TMitsumoriTreeData sum;
    sum.R_KUBUN_FLG = QStringLiteral("小計");
    EXPECT_EQ(NodeFontColor(sum, Qt::black), QColor(Qt::blue));
    EXPECT_EQ(NodeFontColor(bare, Qt::black), QColor(Qt::black));
}

// The result is the name of the action to run, and TANI, which has no picker here, yields an empty
// name. The first flag selects the grid's set of columns.
TEST(MitsumoriGridRules, EllipsisButtonsOpenTheirPickers)
{
    EXPECT_EQ(EditButtonAction(true, QStringLiteral("KOMOKU_NO"), false), QStringLiteral("A_BUZAI_LIST"));
    EXPECT_EQ(EditButtonAction(true, QStringLiteral("TANI"), false), QString());
    EXPECT_EQ(EditButtonAction(false, QStringLiteral("HATTYUSAKI_ID"), false), QStringLiteral("A_HATTYUSAKI_LIST"));
    EXPECT_EQ(EditButtonAction(false, QStringLiteral("M_TANKA"), true), QStringLiteral("A_MATH"));
    EXPECT_EQ(EditButtonAction(false, QStringLiteral("Y_SU"), false), QStringLiteral("A_CALCULATOR"));
}

// ---------------------------------------------------------------- the real editor

class MitsumoriGridsTest : public EditorWindowFixture {
protected:
    // Runs the base set-up first, since the inserts below go through its database. The settings
    // are taken by reference, so these writes are in force before a test builds its editor. The
    // tests compare through settings::ToQColor, which spares them from knowing the byte order of
    // the numbers.
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        TMainSettings &s = settings::Current();
        s.InsRecColor = 0x000003;
        s.RecSumColor = 0x000004;
        s.CheckRecColor = 0x000005;
        s.SuColor = 0x000006;
        s.GridColor = 0x000002;
        s.EnterColor = 0x000001;
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000090001', '三階層', "
             "'切捨て', '切捨て')");
        // 工事 > 仮設 (per-unit transfer, no quantity) > 足場 (tax-free), 養生 (cost quantity only), 小計.
        line("'0000090101', '0000091101', '0000000000', 0, 1, NULL, '工事', 1, NULL, 1000, NULL, NULL, NULL, NULL, NULL");
        // Has no quantity but transfers per unit, the combination that earns the quantity colour
        // on M_SU and insRec on M_KEI once the test goes up to this level.
        line("'0000090102', '0000091102', '0000091101', 1, 3, NULL, '仮設', NULL, NULL, 1000, NULL, '単価', NULL, NULL, NULL");
        // Tax-free and with quantities 2 and 3, so two background rules meet on this line.
        line("'0000090103', '0000091103', '0000091102', 2, 0, NULL, '足場', 2, 3, 1000, '※', NULL, NULL, NULL, NULL");
        line("'0000090104', '0000091104', '0000091102', 2, 0, NULL, '養生', NULL, 5, NULL, NULL, NULL, NULL, NULL, NULL");
        // M_KEI is NULL and the sum sits in M_SYOKEI, so a painted 1000 proves that the grid takes
        // it from there. The cost sum of -50 is negative to show that the red rule does not reach
        // it.
        line("'0000090105', '0000091105', '0000091102', 2, 0, '小計', '小計', NULL, NULL, NULL, NULL, NULL, 1000, -50, NULL");
    }
    // Takes fifteen SQL literals in the order of the column list below; M_ID is added at the end.
    // P_M_LINK_ID names the parent's M_LINK_ID, so the tree hangs on these values agreeing:
    // 0000091101 holds 0000091102, which holds the three leaves.
    void line(const char *values)
    {
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
                           "KUBUN_FLG, KOMOKU_NAME, M_SU, Y_SU, M_KEI, TAX_FLG, TENKI_KUBUN, M_SYOKEI, Y_SYOKEI, "
                           "TEKIYO, M_ID) VALUES (") +
            QString::fromUtf8(values) + QStringLiteral(", '0000090001')"));
    }
    // Tests address cells by position in these lists: in DBGrid2, 1 is Y_SU, 4 is TAX_FLG and 5 is
    // TEKIYO. Inserting or moving a column shifts those numbers. The width of 60 is what makes the
    // long amounts overflow in the hover test.
    static void columns(TF_mitsumori_sub &w)
    {
        auto cols = [](std::initializer_list<const char *> names) {
            QList<grid::GridColumn> list;
            for (const char *n : names) {
                grid::GridColumn c;
                c.fieldName = QString::fromLatin1(n);
                c.width = 60;
                list << c;
            }
            return list;
        };
        w.DBGrid1->setColumns(cols({"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"}));
        w.DBGrid2->setColumns(cols({"M_SU", "Y_SU", "M_KEI", "Y_KEI", "TAX_FLG", "TEKIYO"}));
    }
    // Opens the editor on the page of 仮設's lines, 足場 current.
    void open(TF_mitsumori_sub &w)
    {
        // The estimate and the line to land on are set before show(), while the columns are
        // replaced after it, since the editor brings in its own.
        w.SetOpenId(QStringLiteral("0000090001"));
        w.Document().LOCATE_M_SUB_ID = QStringLiteral("0000090103");
        w.show();
        columns(w);  // in place of the mode's columns
        w.resize(1600, 900);  // every column in sight
        // Key events and focus changes in the tests need an active window. The ASSERT macros
        // return from the enclosing function, which is why this helper returns void.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_FALSE(w.IsCoverShown());
    }
    struct Drawn {
        QColor background;
        QColor text;
        QString shown;
    };
    // Paints both grids and records every cell by line name and field.
    QMap<QString, Drawn> paint(TF_mitsumori_sub &w)
    {
        // Cells are keyed as "足場.M_SU", so two lines sharing a name would overwrite each other;
        // the fixture's names on one page are distinct.
        QMap<QString, Drawn> cells;
        // Lets pending layout and data updates finish, so that the grab shows the state the test
        // has just set.
        QApplication::processEvents();
        w.Grids->OnCellDrawn = [&](const grid::CellDraw &c) {
            if (c.gridColumn)
                cells[c.value(QStringLiteral("KOMOKU_NAME")).toString() + QLatin1Char('.') + c.gridColumn->fieldName] =
                    {c.background, c.textColor, c.text};
        };
        // grab() renders at once, calling the handler for the cells it draws. A cell outside the
        // visible area would not be recorded, hence the large window set in open().
        w.DBGrid1->grab();
        w.DBGrid2->grab();
        // The handler refers to the local map, so it has to be removed before this function
        // returns; a later repaint would otherwise write into a dead object.
        w.Grids->OnCellDrawn = {};
        return cells;
    }
};

// Paints the same estimate three times, on the leaf page, one level up and in the print view, and
// compares the recorded cells.
TEST_F(MitsumoriGridsTest, CellColoursOfAThreeLevelEstimateInBothViews)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor su = settings::ToQColor(0x000006);
    const QColor grid = settings::ToQColor(0x000002);

    auto cells = paint(w);
    // operator[] on a QMap quietly adds an empty entry for a missing key, so the presence check
    // comes first to tell an unpainted cell from a wrongly coloured one.
    ASSERT_TRUE(cells.contains(QStringLiteral("足場.M_SU")));
    EXPECT_EQ(cells[QStringLiteral("足場.M_SU")].background, settings::ToQColor(0x000005));  // tax-free
    // The quantity colour wins over the tax-free colour that the cell beside it shows.
    EXPECT_EQ(cells[QStringLiteral("足場.Y_SU")].background, su);  // budget quantity differs
    EXPECT_EQ(cells[QStringLiteral("養生.M_SU")].background, window);
    EXPECT_EQ(cells[QStringLiteral("小計.TEKIYO")].background, settings::ToQColor(0x000004));
    const ds::Field &mKei = w.Document().Lines().FieldByName(QStringLiteral("M_KEI"));
    const Drawn sum = cells[QStringLiteral("小計.M_KEI")];
    EXPECT_EQ(sum.shown, ds::FormatFloat(mKei.DisplayFormat, 1000));
    EXPECT_EQ(sum.text, QColor(Qt::blue));
    const Drawn costSum = cells[QStringLiteral("小計.Y_KEI")];
    EXPECT_EQ(costSum.text, QColor(Qt::blue)) << "editor-drawn sums are blue whatever their sign";
    EXPECT_EQ(cells[QStringLiteral("小計.KOMOKU_NAME")].text, QColor(Qt::blue));

    // Up one level: 仮設 is a parent transferring per unit without a quantity.
    w.A_VST_UPExecute();
    // Replaces the map wholesale, so nothing from the leaf page can satisfy the checks for this
    // level.
    cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("仮設.M_SU")));
    EXPECT_EQ(cells[QStringLiteral("仮設.M_SU")].background, su);
    EXPECT_EQ(cells[QStringLiteral("仮設.M_KEI")].background, settings::ToQColor(0x000003));

    // The print view, no report format: a cost-only line is greyed out.
    w.A_VST_DOWNExecute();
    w.COLOR_MODE = QStringLiteral("印刷");
    cells = paint(w);
    ASSERT_TRUE(cells.contains(QStringLiteral("養生.M_SU")));
    // 養生 has only Y_SU of 5, hence the grey. 足場 has an estimate quantity and stays plain, and the
    // ordinary view's quantity and subtotal colours no longer apply.
    EXPECT_EQ(cells[QStringLiteral("養生.M_SU")].background, grid);
    EXPECT_EQ(cells[QStringLiteral("足場.Y_SU")].background, window);
    EXPECT_EQ(cells[QStringLiteral("小計.TEKIYO")].background, window);
}

// A line amount and a subtotal wider than their 60-pixel column are painted
// as a fill of "#", never as their last digits, and show their whole value
// on hover; an amount that fits is painted as it is.
TEST_F(MitsumoriGridsTest, AmountsWiderThanTheirColumnArePaintedAsAFillAndShownWholeOnHover)
{
    // The rows are changed before the editor is built, so it loads the new amounts. The subtotal's
    // goes into M_SYOKEI, the column its painted sum comes from.
    exec("UPDATE T_MITSUMORI_SUB SET M_KEI = 879999991200 WHERE M_SUB_ID = '0000090103'");
    exec("UPDATE T_MITSUMORI_SUB SET M_SYOKEI = 879999991200 WHERE M_SUB_ID = '0000090105'");
    exec("UPDATE T_MITSUMORI_SUB SET M_KEI = 1200 WHERE M_SUB_ID = '0000090104'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    grid::TMultiTitleJvDBGrid *g = w.DBGrid2;
    const int mKei = g->dataSetModel()->columnOf(QStringLiteral("M_KEI"));
    const QString whole = ds::FormatFloat(w.Document().Lines().FieldByName(QStringLiteral("M_KEI")).DisplayFormat,
                                          879999991200.0);
    ASSERT_EQ(whole, QStringLiteral("879,999,991,200"));
    struct Row {
        int row;
        QString whole;
        // Rows 0 and 2 are 足場 and 小計, which overflow; row 1 is 養生, whose 1,200 fits and proves
        // that the fill is not applied to every amount.
        bool fits;
    } rows[] = {{0, whole, false}, {2, whole, false}, {1, QStringLiteral("1,200"), true}};
    QApplication::processEvents();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.row);
        const QModelIndex at = g->dataSetModel()->index(r.row, mKei);
        const QRect rect = g->visualRect(at);
        const QStringList texts = painted::TextsIn(*g->viewport(), rect);
        if (r.fits) {
            EXPECT_EQ(texts, QStringList{r.whole});
            continue;
        }
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        // The number of signs depends on the font, so the expected text is built to the painted
        // length. A text of "####" matches, "1200" does not, and an empty text fails because at
        // least one sign is demanded.
        EXPECT_EQ(texts[0], QString(std::max<qsizetype>(1, texts[0].size()), QLatin1Char('#')));
        // Clears any tip left from the previous row, which shows the same text and would let this
        // row pass unearned.
        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, rect.center(), g->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(g->viewport(), &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), r.whole);
        QToolTip::hideText();
    }
}

TEST_F(MitsumoriGridsTest, CellEditorsOpenOnlyWherePermittedAndLiftTheFunctionKeys)
{
    TF_mitsumori_sub w(dm, lookup);
    QAction *insert = w.ACTIONS->Action(QStringLiteral("A_INSERT"));
    // Confirms the starting shortcut, so that finding it empty later means that the open cell
    // editor took it away.
    ASSERT_EQ(insert->shortcut(), QKeySequence(Qt::Key_F1));
    open(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    ASSERT_EQ(lines.VisibleRowCount(), 3);
    grid::TMultiTitleJvDBGrid *g = w.DBGrid2;
    g->setFocus();
    // 小計 (row 2): only the remark opens.
    g->setCurrentIndex(g->model()->index(2, 0));
    g->edit(g->currentIndex());
    EXPECT_FALSE(g->EditorMode());
    g->setCurrentIndex(g->model()->index(2, 5));
    g->edit(g->currentIndex());
    EXPECT_TRUE(g->EditorMode());
    EXPECT_TRUE(insert->shortcut().isEmpty()) << "F1 must reach the cell editor";
    g->setFocus();
    g->closePersistentEditor(g->currentIndex());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(g->EditorMode());
    // The shortcut must return once the editor closes, or F1 would stay dead after the first edit.
    EXPECT_EQ(insert->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MitsumoriGridsTest, DeleteClearsToNullAndTypingIsFilteredByLineKind)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    grid::TMultiTitleJvDBGrid *g = w.DBGrid2;
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 1));  // 足場.Y_SU
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("Y_SU")).IsNull());
    // Clearing can leave the record in edit state. Posting it here means the Browse check at the
    // end judges only the keys pressed on 小計.
    if (lines.State() != ds::DataSetState::Browse)
        lines.Post();

    g->setCurrentIndex(g->model()->index(2, 0));  // 小計.M_SU
    // The field is closed on a subtotal, so a digit must neither open the editor nor reach the
    // data.
    QTest::keyClick(g, Qt::Key_5);
    EXPECT_FALSE(g->EditorMode());
    QTest::keyClick(g, Qt::Key_Delete);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("M_SU")).IsNull());
    EXPECT_EQ(lines.State(), ds::DataSetState::Browse) << "nothing to clear, nothing changed";
}

TEST_F(MitsumoriGridsTest, SpaceTogglesTheMarkOnlyThroughTheOverlay)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    grid::TMultiTitleJvDBGrid *g = w.DBGrid2;
    g->setFocus();
    g->setCurrentIndex(g->model()->index(1, 4));  // 養生.TAX_FLG, an ordinary leaf
    // P_BOOL_C is the check box overlay laid over a mark cell. It must be up before Space is
    // pressed, as the key acts through it.
    ASSERT_TRUE(w.Grids->P_BOOL_C->isVisible());
    EXPECT_FALSE(w.Grids->CB_BOOL_C->isChecked());
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("TAX_FLG")).AsString(), QStringLiteral("※"));
    // The second press has to restore NULL, not an empty text, so that an unmarked line looks the
    // same as one never marked.
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("TAX_FLG")).IsNull());

    g->setCurrentIndex(g->model()->index(2, 4));  // 小計: no overlay, the key does nothing
    EXPECT_FALSE(w.Grids->P_BOOL_C->isVisible());
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("TAX_FLG")).IsNull());
}

TEST_F(MitsumoriGridsTest, CoverFieldsTakeTheEntryColourAndMoveOnUpDownAndEnter)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.A_PAGE_CHANGEExecute();
    ASSERT_TRUE(w.IsCoverShown());
    QLineEdit *name = w.DBE_CUST_NAME;
    name->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(name->palette().color(QPalette::Base), settings::ToQColor(0x000001));
    QTest::keyClick(name, Qt::Key_Down);
    QWidget *next = QApplication::focusWidget();
    EXPECT_NE(next, name);
    // Leaving the field must give back the normal base colour, or several fields would look
    // focused at once.
    EXPECT_EQ(name->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QTest::keyClick(next, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), name);
    // Enter must follow the same order as Down, so it is compared with the widget that Down
    // reached.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next);
}

TEST_F(MitsumoriGridsTest, KeysMoveAcrossTheTwoGridsAndTabAppendsAfterTheLastLine)
{
    TF_mitsumori_sub w(dm, lookup);
    QAction *append = w.ACTIONS->Action(QStringLiteral("A_APPEND"));
    ASSERT_NE(append, nullptr);
    int appended = 0;
    // Counts how often the action fires, so the test sees the append request itself and need not
    // depend on what the new line looks like.
    QObject::connect(append, &QAction::triggered, [&] { ++appended; });
    open(w);
    // Focus moves only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    grid::TMultiTitleJvDBGrid *g1 = w.DBGrid1;
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    g1->setFocus();
    // Column 2 is the last of DBGrid1, so Right has nowhere to go but the first column of the
    // other grid, and Left from there must come back to this same column.
    g1->setCurrentIndex(g1->model()->index(0, 2));
    QTest::keyClick(g1, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), g2);
    EXPECT_EQ(g2->SelectedIndex(), 0);
    QTest::keyClick(g2, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), g1);
    EXPECT_EQ(g1->SelectedIndex(), 2);

    // Tab from the mark column goes to the next line's first cell.
    g2->setFocus();
    // The mark column is number 4, and TEKIYO still follows it. Tab is therefore expected to leave
    // the line from the mark, not from the last column.
    g2->setCurrentIndex(g2->model()->index(0, 4));
    QTest::keyClick(g2, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), g1);
    EXPECT_EQ(g1->currentIndex().row(), 1);
    EXPECT_EQ(g1->SelectedIndex(), 0);
    EXPECT_EQ(appended, 0);
    // On the last line it appends one.
    g2->setFocus();
    g2->setCurrentIndex(g2->model()->index(2, 4));
    QTest::keyClick(g2, Qt::Key_Tab);
    EXPECT_EQ(appended, 1);
}

TEST_F(MitsumoriGridsTest, KeyboardHookOpensTheRealEditorsCellEditor)
{
    // Created before the editor, so it outlives it: locals are destroyed in reverse order.
    TDM_keyhook hook;
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    grid::TMultiTitleJvDBGrid *g = w.DBGrid1;
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, 1));  // 足場.KOMOKU_NAME

    // With Shift added, the combination is not the hook's, so the grid must stay closed. This runs
    // first, while no editor is open that could hide a wrong reaction.
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(g->EditorMode());
    QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(g->EditorMode());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, g);
    // Ctrl+C opened the editor on the current cell with its value intact; the letter must not have
    // replaced it.
    EXPECT_EQ(w.Grids->GetDBGridColumnText(), QStringLiteral("足場"));
    // Already editing: the hook leaves the key to the cell editor.
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_TRUE(g->EditorMode());
    QTest::keyClick(editor, Qt::Key_Escape);

    // The focus in a header field: nothing happens to the grids.
    w.A_PAGE_CHANGEExecute();
    ASSERT_TRUE(w.IsCoverShown());
    QTest::keyClick(w.DBE_CUST_NAME, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(w.DBGrid1->EditorMode());
    EXPECT_FALSE(w.DBGrid2->EditorMode());
}

}  // namespace
