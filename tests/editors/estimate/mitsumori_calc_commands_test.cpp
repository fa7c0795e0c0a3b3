// The estimate editor's calculators of a numeric cell on the offscreen
// platform: the formula calculator writes its result and, when asked, the
// formula into the memo; the pop-up calculator's value goes through the
// rounding dialog; neither opens where a line takes no typed number.
#include "editors/window/calc_commands.h"

#include "editors/window/calc_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/dataset/dataset.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using TMitsumoriCalcCommands = window::TCalcCommands;

class CalcCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // A top line "工事" over two leaves: 2 m2 × 1000 and 1 × 500.
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) VALUES "
             "('0000090001', '元', '切捨て', '切捨て', 10, '税抜')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, "
             "2, '工事', 1, 2500, 2500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, TANI, "
             "M_SU, M_TANKA, M_KEI, MEMO) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, '材料', "
             "'m2', 2, 1000, 2000, '寸法 ')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000091101', 1, '手間', 1, 500, "
             "500)");
    }
    void TearDown() override
    {
        TMitsumoriCalcCommands::ShowDialog = nullptr;
        TMitsumoriCalcCommands::Calculator = nullptr;
        EditorWindowFixture::TearDown();
    }
    // The window on line `id`, the right-hand grid focused on `field`.
    static void cell(TF_mitsumori_sub &w, const char *id, const char *field)
    {
        if (!w.isVisible()) {
            w.SetOpenId(QStringLiteral("0000090001"));
            w.show();
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        TMitsumoriDocument &d = w.Document();
        d.FocusLine(d.LocateNode(QString::fromLatin1(id)));
        if (w.IsCoverShown())
            w.A_PAGE_CHANGEExecute();
        w.showFocus();
        w.DBGrid2->setFocus();
        w.DBGrid2->SetSelectedIndex(w.DBGrid2->indexOfField(QString::fromLatin1(field)));
        ASSERT_EQ(w.DBGrid2->SelectedFieldName(), QString::fromLatin1(field));
        ASSERT_TRUE(w.DBGrid2->hasFocus());
    }
    static void trigger(TF_mitsumori_sub &w, const char *name) { w.ACTIONS->Action(QString::fromLatin1(name))->trigger(); }
    static QString text(TF_mitsumori_sub &w, const char *id, const char *field)
    {
        TMitsumoriDocument &d = w.Document();
        if (d.Lines().State() != ds::DataSetState::Browse)
            d.Lines().Post();
        ds::ClientDataSet c;
        c.CloneCursor(d.Lines(), true);
        EXPECT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QString::fromLatin1(id)));
        return c.FieldByName(QString::fromLatin1(field)).AsString();
    }
};

TEST_F(CalcCommandsTest, FormulaGoesIntoTheCellAndTheMemo)
{
    TF_mitsumori_sub w(dm, lookup);
    cell(w, "0000090102", "M_SU");
    QStringList seen;
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = qobject_cast<TF_math *>(&dlg);
        ASSERT_NE(m, nullptr);
        seen << m->windowTitle() + u'/' + m->TANI;
        m->show();
        m->E_SHIKI->setEditText(QStringLiteral("2.5*4"));
        m->CB_MEMO->setChecked(true);
        m->Button1Click();
    };
    trigger(w, "A_MATH");
    EXPECT_EQ(text(w, "0000090102", "M_SU"), QStringLiteral("10"));
    EXPECT_EQ(text(w, "0000090102", "MEMO"), QStringLiteral("寸法 見積数量:2.5*4 "));
    EXPECT_EQ(text(w, "0000090102", "M_KEI"), QStringLiteral("10000"));
    EXPECT_EQ(text(w, "0000090101", "M_KEI"), QStringLiteral("10500"));  // rolled up

    // A unit price is computed in yen: two decimals, no memo when not asked.
    cell(w, "0000090102", "M_TANKA");
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = static_cast<TF_math *>(&dlg);
        seen << m->windowTitle() + u'/' + m->TANI;
        m->show();
        m->CB_MEMO->setChecked(false);
        m->E_SHIKI->setEditText(QStringLiteral("1000/3"));
        m->Button1Click();
    };
    trigger(w, "A_MATH");
    EXPECT_EQ(text(w, "0000090102", "M_TANKA"), QStringLiteral("333.33"));
    EXPECT_EQ(text(w, "0000090102", "MEMO"), QStringLiteral("寸法 見積数量:2.5*4 "));
    EXPECT_EQ(seen, QStringList({QStringLiteral("見積数量/m2"), QStringLiteral("見積単価/円")}));

    // Cancelled: the cell keeps its value.
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = static_cast<TF_math *>(&dlg);
        m->show();
        m->E_SHIKI->setEditText(QStringLiteral("7"));
        m->Button2Click();
    };
    trigger(w, "A_MATH");
    EXPECT_EQ(text(w, "0000090102", "M_TANKA"), QStringLiteral("333.33"));
}

TEST_F(CalcCommandsTest, CalculatorValueIsRoundedBeforeItIsWritten)
{
    TF_mitsumori_sub w(dm, lookup);
    cell(w, "0000090103", "M_TANKA");
    std::optional<Money> started;
    TMitsumoriCalcCommands::Calculator = [&](QWidget *, std::optional<Money> start) {
        started = start;
        return Money::parse(QStringLiteral("1234.5678"));
    };
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = qobject_cast<TF_marume *>(&dlg);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->RB_1->isChecked());  // a unit price: whole yen offered
        EXPECT_EQ(m->OPEN_VAL, *Money::parse(QStringLiteral("1234.5678")));
        m->show();
        m->CB_TAX_KUBUN->setCurrentText(QStringLiteral("切上げ"));
        m->RB_10->click();
        m->Button1Click();
    };
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(started, Money::fromInt(500));
    EXPECT_EQ(text(w, "0000090103", "M_TANKA"), QStringLiteral("1240"));
    EXPECT_EQ(text(w, "0000090103", "M_KEI"), QStringLiteral("1240"));

    // A quantity starts on "なし": the value as it came.
    cell(w, "0000090103", "M_SU");
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = static_cast<TF_marume *>(&dlg);
        EXPECT_FALSE(m->RB_1->isChecked());
        m->show();
        m->Button1Click();
    };
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(text(w, "0000090103", "M_SU"), QStringLiteral("1234.5678"));

    // The calculator cancelled, or the rounding dialog: nothing written.
    int shows = 0;
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        static_cast<TF_marume &>(dlg).Button2Click();
    };
    trigger(w, "A_CALCULATOR");
    TMitsumoriCalcCommands::Calculator = [](QWidget *, std::optional<Money>) { return std::optional<Money>(); };
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(text(w, "0000090103", "M_SU"), QStringLiteral("1234.5678"));
}

TEST_F(CalcCommandsTest, NoCalculatorWhereTheLineTakesNoTypedNumber)
{
    TF_mitsumori_sub w(dm, lookup);
    int shows = 0;
    TMitsumoriCalcCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        dlg.reject();
    };
    TMitsumoriCalcCommands::Calculator = [&](QWidget *, std::optional<Money>) {
        ++shows;
        return std::optional<Money>();
    };
    // A parent's unit price comes from its children.
    cell(w, "0000090101", "M_TANKA");
    trigger(w, "A_MATH");
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(shows, 0);
    // Its quantity may be computed.
    cell(w, "0000090101", "M_SU");
    trigger(w, "A_MATH");
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(shows, 2);
    // Not from another column, nor without the grid's focus.
    cell(w, "0000090103", "TANI");
    trigger(w, "A_MATH");
    cell(w, "0000090103", "M_SU");
    w.DBGrid1->setFocus();
    trigger(w, "A_MATH");
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(shows, 2);
    // A subtotal line takes no number.
    w.DBGrid2->setFocus();
    TMitsumoriDocument &d = w.Document();
    d.Lines().Edit();
    d.Lines().FieldByName(QStringLiteral("KUBUN_FLG")).SetAsString(QStringLiteral("小計"));
    trigger(w, "A_MATH");
    trigger(w, "A_CALCULATOR");
    EXPECT_EQ(shows, 2);
    d.Lines().Cancel();
}

}  // namespace
