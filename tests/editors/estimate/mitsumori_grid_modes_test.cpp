// Grid modes of the estimate editor: the columns per view and input order,
// the layout file of each mode, the button and input-method rules, the
// placement of the grids, the footer height, and the switches and chooser
// on a real editor window (offscreen).
#include "editors/estimate/mitsumori_grid_modes.h"

#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/os/registry.h"
#include <QGridLayout>
#include <QLineEdit>
#include "platform/dataset/field_binding.h"
#include "editors/estimate/mitsumori_actions.h"
#include <QTest>
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include "platform/dataset/dataset.h"
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace mitsumori_modes;

namespace {

QStringList fieldsOf(const QList<grid::GridColumn> &columns)
{
    QStringList out;
    for (const grid::GridColumn &c : columns)
        out << c.fieldName;
    return out;
}

QStringList titlesOf(const QList<grid::GridColumn> &columns)
{
    QStringList out;
    for (const grid::GridColumn &c : columns)
        out << QString(c.title).remove(u';');
    return out;
}

QStringList shownFields(const TMultiTitleJvDBGrid &g)
{
    QStringList out;
    for (const grid::GridColumn &c : g.columns())
        if (c.visible)
            out << c.fieldName;
    return out;
}

}  // namespace

TEST(MitsumoriGridModes, ColumnsFollowTheViewsAndTheInputOrder)
{
    const ViewFlags costAndSupplier{false, true, true, false};
    const QList<grid::GridColumn> cols = Grid2Columns(costAndSupplier, OrderMY, 9);
    EXPECT_EQ(titlesOf(cols), QStringList({"見積数量", "実行数量", "単位", "見積単価", "実行単価", "見積金額", "実行金額",
                                           "利益率", "粗利益", "備考", "コードNo", "予定発注先", "メモ", "労務", "非税",
                                           "隠層"}));
    EXPECT_EQ(Grid2LayoutName(costAndSupplier, OrderMY), QStringLiteral("F_mitsumori_sub_GRID2_UCHWAKE_M_Y_H2"));

    struct Case {
        ViewFlags flags;
        QString order;
        QStringList fields;
    } cases[] = {
        {{false, false, false, false}, OrderMY,
         {"M_SU", "TANI", "M_TANKA", "M_KEI", "TEKIYO", "MEMO", "ROUMUHI_FLG", "TAX_FLG", "HIDE_CHILD_FLG"}},
        // The cost rate needs both the list price and the cost side.
        {{true, false, false, false}, OrderMY,
         {"M_SU", "TANI", "TEIKA", "NEBIKI_RITSU", "M_TANKA", "M_KEI", "TEKIYO", "MEMO", "ROUMUHI_FLG", "TAX_FLG",
          "HIDE_CHILD_FLG"}},
        {{true, true, false, true}, OrderYM,
         {"Y_SU", "M_SU", "TANI", "TEIKA", "SHIKIRI_RITSU", "NEBIKI_RITSU", "Y_TANKA", "M_TANKA", "Y_KEI", "M_KEI",
          "RIEKI_RITSU", "RIEKI", "TEKIYO", "MEMO", "SYUKEI_NAME", "ROUMUHI_FLG", "TAX_FLG", "HIDE_CHILD_FLG"}},
        {{true, true, true, true}, OrderMY,
         {"M_SU", "Y_SU", "TANI", "TEIKA", "NEBIKI_RITSU", "SHIKIRI_RITSU", "M_TANKA", "Y_TANKA", "M_KEI", "Y_KEI",
          "RIEKI_RITSU", "RIEKI", "TEKIYO", "HATTYUSAKI_ID", "HATTYUSAKI_NAME", "MEMO", "SYUKEI_NAME", "ROUMUHI_FLG",
          "TAX_FLG", "HIDE_CHILD_FLG"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fieldsOf(Grid2Columns(c.flags, c.order, 9)), c.fields) << c.order.toStdString();

    // Cell settings of a few columns.
    const QList<grid::GridColumn> all = Grid2Columns({true, true, true, true}, OrderMY, 11);
    auto col = [&](const char *f) { return all.value(fieldsOf(all).indexOf(QString::fromLatin1(f))); };
    EXPECT_TRUE(col("M_KEI").readOnly);
    EXPECT_FALSE(col("HATTYUSAKI_ID").readOnly);
    EXPECT_EQ(col("HATTYUSAKI_ID").buttonStyle, grid::ButtonStyle::Ellipsis);
    EXPECT_EQ(col("M_TANKA").buttonStyle, grid::ButtonStyle::Auto);
    EXPECT_EQ(col("ROUMUHI_FLG").pickList, QStringList{QStringLiteral("●")});
    EXPECT_EQ(col("TAX_FLG").pickList, QStringList{QStringLiteral("※")});
    ASSERT_TRUE(col("MEMO").font.has_value());
    EXPECT_EQ(col("MEMO").font->pointSize(), 11);
    EXPECT_FALSE(col("M_SU").font.has_value());
    EXPECT_EQ(col("M_SU").titleAlignment, Qt::AlignHCenter);
    EXPECT_EQ(fieldsOf(Grid1Columns(9)), QStringList({"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"}));
}

TEST(MitsumoriGridModes, ModeTextsNameEveryCombinationOnce)
{
    EXPECT_EQ(Grid2ModeText({true, true, false, false}, OrderMY), QStringLiteral("M_T_Y2"));
    EXPECT_EQ(Grid2ModeText({false, true, true, false}, OrderYM), QStringLiteral("M_Y_H"));
    EXPECT_EQ(Grid2ModeText({false, false, false, false}, OrderMY), QStringLiteral("M2"));
    EXPECT_EQ(Grid2ModeText({true, true, true, true}, OrderYM), QStringLiteral("M_T_Y_H_S"));
    QSet<QString> names;
    for (int bits = 0; bits < 16; ++bits)
        for (const QString &order : {OrderMY, OrderYM})
            names.insert(Grid2ModeText({bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)}, order));
    EXPECT_EQ(names.size(), 32);
}

TEST(MitsumoriGridModes, EllipsisButtonsByLineKind)
{
    struct Case {
        const char *field;
        const char *kubun;
        std::optional<bool> shown;
    } cases[] = {
        {"KOMOKU_NAME", "", true},       {"KOMOKU_NAME", "諸経費", false}, {"SHIYO", "小計", false},
        {"SHIYO", "合計", false},        {"SHIYO", "諸経費", true},        {"SHIYO", "", true},
        {"M_SU", "", true},              {"Y_TANKA", "小計", false},       {"M_TANKA", "諸経費", false},
        {"TANI", "小計", false},         {"HATTYUSAKI_ID", "合計", false}, {"SYUKEI_NAME", "小計", false},
        {"SYUKEI_NAME", "諸経費", true}, {"TEKIYO", "小計", std::nullopt}, {"MEMO", "", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EllipsisShown(QString::fromLatin1(c.field), QString::fromUtf8(c.kubun)), c.shown)
            << c.field << " " << c.kubun;
}

TEST(MitsumoriGridModes, InputMethodModesPerColumn)
{
    struct Case {
        int grid;
        const char *field;
        bool control;
        TImeMode mode;
    } cases[] = {
        {1, "KOMOKU_NO", true, imClose},  {1, "KOMOKU_NAME", true, imOpen}, {1, "SHIYO", true, imOpen},
        {2, "TEKIYO", true, imOpen},      {2, "TANI", true, imOpen},        {2, "MEMO", true, imOpen},
        {2, "SYUKEI_NAME", true, imOpen}, {2, "M_SU", true, imClose},       {2, "HATTYUSAKI_ID", true, imClose},
        {1, "KOMOKU_NO", false, imDontCare}, {2, "TEKIYO", false, imDontCare},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColumnImeMode(c.grid, QString::fromLatin1(c.field), c.control), c.mode) << c.field;
}

TEST(MitsumoriGridModes, GridPlacementAndFooterHeight)
{
    // 3 fixed columns: (35+1)+(170+1)+(150+1) = 358.
    GridPlacement p = PlaceGrids({35, 170, 150}, {100, 100}, 800, 17);
    EXPECT_EQ(p.left, 358);
    EXPECT_EQ(p.width, 442);
    EXPECT_EQ(p.grid1Bottom, 0);
    // 442 - 17 + 1 = 426 < 4 * 108 = 432: the right grid scrolls sideways.
    p = PlaceGrids({35, 170, 150}, {107, 107, 107, 107}, 800, 17);
    EXPECT_EQ(p.grid1Bottom, 17);
    p = PlaceGrids({35, 170, 150}, {105, 105, 105, 105}, 800, 17);  // 424 fits in 426
    EXPECT_EQ(p.grid1Bottom, 0);

    EXPECT_EQ(TreeWidthOnShow(0), 174);
    EXPECT_EQ(TreeWidthOnShow(230), 230);

    FooterLayout f = ComputeFooter(true, QStringLiteral("税抜"), 40, 60, 100);
    EXPECT_FALSE(f.taxIncluded);
    EXPECT_TRUE(f.welfare);
    EXPECT_EQ(f.height, 208);
    f = ComputeFooter(false, QStringLiteral("税込"), 40, 60, 100);
    EXPECT_TRUE(f.taxIncluded);
    EXPECT_EQ(f.height, 148);
}

namespace {

class MitsumoriGridModesWindowTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        ASSERT_TRUE(grids.isValid());
        TMainSettings &s = settings::Current();
        s.GRIDPass = grids.path();
        s.GridSave = QStringLiteral("True");
        defaultAnswer = MessageBox::Result::No;
        oneLineEstimate();
    }
    void TearDown() override
    {
        TF_mitsumori_view_column::Answer = {};
        EditorWindowFixture::TearDown();
    }
    QString gridFile(const QString &name) const { return grids.path() + u'/' + name + QStringLiteral(".grd"); }
    QTemporaryDir grids;
};

}  // namespace

// Each view combination and input order keeps its own layout file; a switch
// rebuilds the right grid at once, from the new mode's file when it exists.
TEST_F(MitsumoriGridModesWindowTest, LayoutFilesRoundTripPerMode)
{
    const QString my = QStringLiteral("F_mitsumori_sub_GRID2_UCHWAKE_M_Y_H2");
    const QString ym = QStringLiteral("F_mitsumori_sub_GRID2_UCHWAKE_M_Y_H");
    {
        TF_mitsumori_sub w(dm, lookup);
        open(w);
        TMitsumoriGridModes &modes = *w.GridModes;
        EXPECT_EQ(modes.GRID2_NAME_SET(), my);
        EXPECT_EQ(shownFields(*w.DBGrid2).mid(0, 5), QStringList({"M_SU", "Y_SU", "TANI", "M_TANKA", "Y_TANKA"}));
        EXPECT_EQ(w.DBGrid1->columnCount(), 3);
        w.DBGrid2->setColumnWidthAt(0, 77);  // M_SU in this order

        modes.A_INPUT_ORDER_Y_M->trigger();
        EXPECT_EQ(modes.GRID2_NAME_SET(), ym);
        EXPECT_TRUE(modes.A_INPUT_ORDER_Y_M->isChecked());
        EXPECT_FALSE(modes.A_INPUT_ORDER_M_Y->isChecked());
        EXPECT_EQ(shownFields(*w.DBGrid2).value(0), QStringLiteral("Y_SU"));
        EXPECT_EQ(w.DBGrid2->column(1).width, 45);  // the other order's width is not carried over
        w.DBGrid2->setColumnWidthAt(0, 66);         // Y_SU
        EXPECT_TRUE(w.close());
    }
    EXPECT_FALSE(QFile::exists(gridFile(my)));  // the mode left is not saved
    ASSERT_TRUE(QFile::exists(gridFile(ym)));
    EXPECT_TRUE(QFile::exists(gridFile(QStringLiteral("F_mitsumori_sub_GRID1"))));

    // Files are still read when saving is off, but nothing is written.
    settings::Current().GridSave = QStringLiteral("False");
    {
        TF_mitsumori_sub w(dm, lookup);
        open(w);
        EXPECT_EQ(w.Document().M_Y_INPUT_ORDER(), OrderYM);
        EXPECT_EQ(w.DBGrid2->column(w.DBGrid2->indexOfField(QStringLiteral("Y_SU"))).width, 66);
        w.GridModes->A_INPUT_ORDER_M_Y->trigger();
        EXPECT_EQ(w.DBGrid2->column(w.DBGrid2->indexOfField(QStringLiteral("M_SU"))).width, 45);
        EXPECT_TRUE(w.close());
    }
    EXPECT_FALSE(QFile::exists(gridFile(my)));

    // A damaged file leaves the built layout.
    QFile bad(gridFile(my));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x01\x02garbage");
    bad.close();
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    EXPECT_EQ(shownFields(*w.DBGrid2), fieldsOf(Grid2Columns({false, true, true, false}, OrderMY, 9)));
}

TEST_F(MitsumoriGridModesWindowTest, SwitchesAndTheChooserRebuildTheGrid)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    TMitsumoriGridModes &modes = *w.GridModes;
    EXPECT_FALSE(modes.A_TEIKA_VISIBLE->isChecked());
    EXPECT_TRUE(modes.A_Y_VISIBLE->isChecked());
    EXPECT_EQ(modes.A_TEIKA_VISIBLE->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));

    modes.A_TEIKA_VISIBLE->trigger();
    EXPECT_TRUE(w.TEIKA_VISIBLE_FLG);
    EXPECT_TRUE(shownFields(*w.DBGrid2).contains(QStringLiteral("SHIKIRI_RITSU")));
    modes.A_Y_VISIBLE->trigger();
    EXPECT_FALSE(w.Y_VISIBLE_FLG);
    EXPECT_FALSE(shownFields(*w.DBGrid2).contains(QStringLiteral("SHIKIRI_RITSU")));
    EXPECT_TRUE(shownFields(*w.DBGrid2).contains(QStringLiteral("TEIKA")));
    EXPECT_EQ(modes.GRID2_NAME_SET(), QStringLiteral("F_mitsumori_sub_GRID2_UCHWAKE_M_T_H2"));
    EXPECT_FALSE(w.DBGrid2->isHidden());

    // The chooser starts from the flags and applies all of them on OK.
    bool asked = false;
    TF_mitsumori_view_column::Answer = [&](TF_mitsumori_view_column &d) {
        asked = true;
        EXPECT_TRUE(d.CB_TEIKA->isChecked());
        EXPECT_FALSE(d.CB_YOSAN->isChecked());
        EXPECT_FALSE(d.CB_AMOUNT->isEnabled());
        EXPECT_EQ(d.CB_JYUN->currentText(), OrderMY);
        d.CB_TEIKA->setChecked(false);
        d.CB_HATTYUSAKI->setChecked(false);
        d.CB_SYUKEI_NAME->setChecked(true);
        d.CB_V_M_KEI_FLG->setChecked(true);
        d.CB_JYUN->setCurrentIndex(1);
        return true;
    };
    modes.A_VIEW_COLUMN->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(w.TEIKA_VISIBLE_FLG);
    EXPECT_FALSE(modes.A_TEIKA_VISIBLE->isChecked());
    EXPECT_TRUE(modes.A_SYUKEI_NAME_VISIBLE->isChecked());
    EXPECT_TRUE(w.V_M_KEI_FLG);
    EXPECT_EQ(w.Document().M_Y_INPUT_ORDER(), OrderYM);
    EXPECT_TRUE(modes.A_INPUT_ORDER_Y_M->isChecked());
    EXPECT_EQ(modes.GRID2_NAME_SET(), QStringLiteral("F_mitsumori_sub_GRID2_UCHWAKE_M_S"));
    EXPECT_EQ(shownFields(*w.DBGrid2), fieldsOf(Grid2Columns({false, false, false, true}, OrderYM, 9)));

    // Cancel changes nothing.
    TF_mitsumori_view_column::Answer = [](TF_mitsumori_view_column &d) {
        d.CB_TEIKA->setChecked(true);
        return false;
    };
    modes.A_VIEW_COLUMN->trigger();
    EXPECT_FALSE(w.TEIKA_VISIBLE_FLG);
    EXPECT_TRUE(w.close());
}

TEST_F(MitsumoriGridModesWindowTest, TreeComesBackAtItsWidthAndAZeroWidthBecomes174)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.resize(1000, 700);
    w.A_UCHIWAKE->trigger();
    auto *split = qobject_cast<QSplitter *>(w.P_VST->parentWidget());
    ASSERT_NE(split, nullptr);
    split->setSizes({230, 700});
    const int before = w.P_VST->width();

    w.A_TREE_VISIBLE->trigger();
    EXPECT_FALSE(w.P_VST->isVisible());
    EXPECT_EQ(w.focusWidget(), w.DBGrid1);
    w.A_TREE_VISIBLE->trigger();
    EXPECT_TRUE(w.P_VST->isVisible());
    EXPECT_EQ(w.P_VST->width(), before);

    w.A_TREE_VISIBLE->trigger();
    w.P_VST_WIDTH = 0;
    w.A_TREE_VISIBLE->trigger();
    EXPECT_EQ(w.P_VST_WIDTH, 174);
    EXPECT_EQ(split->sizes().value(0), 174);

    w.A_TOTAL_VISIBLE->trigger();
    EXPECT_FALSE(w.P_FOOTER->isVisible());
    w.A_TOTAL_VISIBLE->trigger();
    EXPECT_TRUE(w.P_FOOTER->isVisible());
    EXPECT_TRUE(w.close());
}

// The right grid starts where the fixed columns end; the left grid keeps
// its rows level with a right grid that scrolls sideways.
TEST_F(MitsumoriGridModesWindowTest, GridsArePlacedAfterTheFixedColumns)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.resize(1200, 700);
    w.A_UCHIWAKE->trigger();
    TMitsumoriGridModes &modes = *w.GridModes;
    auto *panel = qobject_cast<QSplitter *>(w.DBGrid2->parentWidget());
    ASSERT_NE(panel, nullptr);
    modes.A_GRID_WIDTH_CONTROL();
    EXPECT_EQ(panel->sizes().value(0), 36 + 171 + 151);
    // Every column of every view is far wider than what is left.
    for (int i = 0; i < w.DBGrid2->columnCount(); ++i)
        w.DBGrid2->setColumnWidthAt(i, 400);
    modes.A_GRID_WIDTH_CONTROL();
    EXPECT_EQ(w.DBGrid1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    for (int i = 0; i < w.DBGrid2->columnCount(); ++i)
        w.DBGrid2->setColumnWidthAt(i, 5);
    modes.A_GRID_WIDTH_CONTROL();
    EXPECT_EQ(w.DBGrid1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(w.close());
}

TEST_F(MitsumoriGridModesWindowTest, InputMethodModesFollowTheSetting)
{
    settings::Current().GRID_IME_CNTRL_FLG = QStringLiteral("True");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    auto modeOf = [](TMultiTitleJvDBGrid *g, const char *f) {
        return g->column(g->indexOfField(QString::fromLatin1(f))).imeMode;
    };
    EXPECT_EQ(modeOf(w.DBGrid1, "KOMOKU_NO"), imClose);
    EXPECT_EQ(modeOf(w.DBGrid1, "SHIYO"), imOpen);
    EXPECT_EQ(modeOf(w.DBGrid2, "M_SU"), imClose);
    EXPECT_EQ(modeOf(w.DBGrid2, "MEMO"), imOpen);
    settings::Current().GRID_IME_CNTRL_FLG.clear();
    w.GridModes->A_GRID_IME_MODE();
    EXPECT_EQ(modeOf(w.DBGrid1, "KOMOKU_NO"), imDontCare);
    EXPECT_EQ(modeOf(w.DBGrid2, "M_SU"), imDontCare);
    EXPECT_TRUE(w.close());
}

// The footer shows the welfare panels only for a welfare-cost estimate and
// the tab of the price kind, and fits its height to the shown panels.
TEST_F(MitsumoriGridModesWindowTest, FooterFollowsWelfareAndPriceKind)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("PC_TOTAL"));
    ASSERT_NE(tabs, nullptr);
    QWidget *panels[6] = {};
    const char *names[6] = {"P_BE_NEBIKI_NUKI", "P_H_FUKURIHI_NUKI", "P_AF_NEBIKI_NUKI",
                            "P_BE_NEBIKI_KOMI", "P_H_FUKURIHI_KOMI", "P_AF_NEBIKI_KOMI"};
    int heights[6] = {};
    for (int i = 0; i < 6; ++i) {
        panels[i] = w.findChild<QWidget *>(QString::fromLatin1(names[i]));
        ASSERT_NE(panels[i], nullptr) << names[i];
        heights[i] = panels[i]->height();
    }
    auto setHeader = [&](const char *field, const QString &value) {
        ds::ClientDataSet &h = w.Document().Header();
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        h.FieldByName(QString::fromLatin1(field)).SetAsString(value);
    };
    struct Case {
        const char *welfare;
        const char *kubun;
        int height;
        int tab;
    } cases[] = {
        {"1", "税抜", heights[0] + heights[1] + heights[2] + 8, 0},
        {"", "税抜", heights[0] + heights[2] + 8, 0},
        {"1", "税込", heights[3] + heights[4] + heights[5] + 8, 1},
        {"", "税込", heights[3] + heights[5] + 8, 1},
    };
    for (const Case &c : cases) {
        setHeader("H_FUKURIHI_CALC_FLG", QString::fromUtf8(c.welfare));
        setHeader("TANKA_KUBUN", QString::fromUtf8(c.kubun));
        w.GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
        EXPECT_EQ(w.P_FOOTER->height(), c.height) << c.welfare << c.kubun;
        EXPECT_EQ(tabs->currentIndex(), c.tab);
        EXPECT_EQ(panels[1]->isHidden(), *c.welfare == 0);
        EXPECT_EQ(panels[4]->isHidden(), *c.welfare == 0);
    }
    w.Document().Header().Cancel();
    EXPECT_TRUE(w.close());
}

// The selected column's ellipsis button follows the current line's kind.
TEST_F(MitsumoriGridModesWindowTest, ButtonOfTheSelectedColumnFollowsTheLineKind)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.A_UCHIWAKE->trigger();
    ds::ClientDataSet &lines = w.Document().Lines();
    ASSERT_FALSE(lines.IsEmpty());
    auto setKubun = [&](const QString &kubun) {
        lines.Edit();
        lines.FieldByName(QStringLiteral("KUBUN_FLG")).SetAsString(kubun);
        lines.Post();
    };
    w.DBGrid1->setFocus();
    ASSERT_EQ(w.focusWidget(), w.DBGrid1);
    const int shiyo = w.DBGrid1->indexOfField(QStringLiteral("SHIYO"));
    const int name = w.DBGrid1->indexOfField(QStringLiteral("KOMOKU_NAME"));
    struct Case {
        const char *kubun;
        int column;
        grid::ButtonStyle style;
    } cases[] = {
        {"小計", shiyo, grid::ButtonStyle::Auto},
        {"", shiyo, grid::ButtonStyle::Ellipsis},
        {"諸経費", name, grid::ButtonStyle::Auto},
        {"諸経費", shiyo, grid::ButtonStyle::Ellipsis},
        {"", name, grid::ButtonStyle::Ellipsis},
    };
    for (const Case &c : cases) {
        setKubun(QString::fromUtf8(c.kubun));
        w.DBGrid1->SetSelectedIndex(c.column);
        w.GridModes->A_BUTTONSTYLE_CONTROL();
        EXPECT_EQ(w.DBGrid1->column(c.column).buttonStyle, c.style) << c.kubun << " " << c.column;
    }
    w.Document().Lines().Cancel();
    EXPECT_TRUE(w.close());
}

// Every footer edit is bound to a header field; only the discounts, their
// notes, the tax rate and the default price rate take input; the input
// order swaps the two amount columns.
TEST_F(MitsumoriGridModesWindowTest, FooterShowsTheHeaderTotalsInTheInputOrder)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    const QStringList editable = {"DBE_M_BE_NEBIKI", "DBE_M_BE_NEBIKI_TEKIYO", "DBE_M_AF_NEBIKI",
                                  "DBE_M_AF_NEBIKI_TEKIYO", "DBE_TAX_RITSU", "DBE_M_AF_NEBIKI2",
                                  "DBE_M_AF_NEBIKI_TEKIYO2", "DBE_TAX_RITSU2", "DBE_INI_RIEKI_RITSU"};
    const auto edits = w.P_FOOTER->findChildren<QLineEdit *>();
    ASSERT_GT(edits.size(), 30);
    for (QLineEdit *e : edits) {
        auto *b = e->findChild<ds::FieldBinding *>();
        ASSERT_NE(b, nullptr) << e->objectName().toStdString();
        EXPECT_NE(b->field(), nullptr) << e->objectName().toStdString();
        EXPECT_EQ(b->isReadOnly(), !editable.contains(e->objectName())) << e->objectName().toStdString();
    }
    auto column = [&](const char *name) {
        QWidget *e = w.P_FOOTER->findChild<QWidget *>(QString::fromLatin1(name));
        auto *grid = qobject_cast<QGridLayout *>(e->parentWidget()->layout());
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(e), &row, &col, &rs, &cs);
        return col;
    };
    EXPECT_LT(column("DBE_M_KEI"), column("DBE_Y_KEI"));
    w.ACTIONS->Action(QStringLiteral("A_INPUT_ORDER_Y_M"))->trigger();
    EXPECT_GT(column("DBE_M_KEI"), column("DBE_Y_KEI"));
    EXPECT_GT(column("DBE_M_KEI_KOMI2"), column("DBE_Y_KEI_KOMI2"));
    EXPECT_TRUE(w.close());
}

// The first switch to the breakdown ever offers the column settings, later
// ones do not.
TEST_F(MitsumoriGridModesWindowTest, ColumnSettingsAreOfferedOncePerUser)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), true));
        reg.DeleteValue(QStringLiteral("VIEW_COLUMN_INI"));
    }
    int offered = 0;
    TF_mitsumori_view_column::Answer = [&](TF_mitsumori_view_column &) {
        ++offered;
        return false;
    };
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.A_PAGE_CHANGEExecute();
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered == 1; }, 5000));
    w.A_PAGE_CHANGEExecute();
    w.A_PAGE_CHANGEExecute();
    // An offer would come 200 ms after its switch: a timer of the same delay
    // started after the switches runs after any such offer.
    bool passed = false;
    QTimer::singleShot(200, &w, [&] { passed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passed; }, 5000));
    EXPECT_EQ(offered, 1);
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), false));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("VIEW_COLUMN_INI"), QString()), QStringLiteral("True"));
    EXPECT_TRUE(w.close());
}
