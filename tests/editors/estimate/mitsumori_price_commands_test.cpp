// The estimate editor's price commands on the offscreen platform: the bulk
// price command through its dialog (one undo step), the discount goal-seek
// through its dialog, and the rounding of the default price with its
// caption.
#include "editors/estimate/mitsumori_price_commands.h"

#include "app/dialogs/welfare_dialogs.h"
#include "editors/estimate/bulk_dialogs.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/nebiki_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/edit_widgets.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using mitsumori::TMitsumoriPriceCommands;

class PriceCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // A top line "工事" over two leaves: 2 × 1000 and 1 × 500 (cost 800, 400).
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, "
             "MARUME_KETA, MARUME_HASU) VALUES ('0000090001', '元', '切捨て', '切捨て', 10, '税抜', 1, '切上げ')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, "
             "2, '工事', 1, 2500, 2500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', "
             "1, '材料', 2, 1000, 2000, 2, 800, 1600)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000091101', "
             "1, '手間', 1, 500, 500, 1, 400, 400)");
    }
    void TearDown() override
    {
        TMitsumoriPriceCommands::ShowDialog = nullptr;
        EditorWindowFixture::TearDown();
    }
    // Shows the breakdown page of the top line's children.
    static void toChildren(TF_mitsumori_sub &w)
    {
        TMitsumoriDocument &d = w.Document();
        d.FocusLine(d.LocateNode(QStringLiteral("0000090102")));
        if (w.IsCoverShown())
            w.A_PAGE_CHANGEExecute();
        w.showFocus();
    }
};

TEST_F(PriceCommandsTest, BulkPriceRunsTheDialogsChoiceAsOneUndoStep)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    toChildren(w);
    int shows = 0;
    TMitsumoriPriceCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        auto *t = qobject_cast<TF_mitsumori_tanka *>(&dlg);
        ASSERT_NE(t, nullptr);
        // Estimate price from the cost price at a 20 % margin, 10 yen up, the page.
        t->RB_TANKA->setChecked(true);
        t->RB_TANKAClick();
        t->E_RITSU1->setText(QStringLiteral("20"));
        t->RB_10->setChecked(true);
        t->CB_TAX_KUBUN->setCurrentText(QStringLiteral("切上げ"));
        t->RB_KAISOU->setChecked(true);
        t->Button1Click();
    };
    const int points = static_cast<int>(w.Document().SL_SV_LIST().size());
    trigger(w, "A_TANKA_CHANGE");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(money(w, "0000090102", "M_TANKA"), Money::fromInt(1000));  // 800 ÷ 0.8
    EXPECT_EQ(money(w, "0000090103", "M_TANKA"), Money::fromInt(500));   // 400 ÷ 0.8
    // A cost of 810 → 1012.5 → 1020 by 10 yen up.
    w.Document().FocusLine(w.Document().LocateNode(QStringLiteral("0000090103")));
    w.Document().Lines().Edit();
    w.Document().Lines().FieldByName(QStringLiteral("Y_TANKA")).SetAsString(QStringLiteral("810"));
    w.Document().Lines().FieldByName(QStringLiteral("M_TANKA")).SetAsString(QStringLiteral("1"));
    w.Document().Lines().Post();
    trigger(w, "A_TANKA_CHANGE");
    EXPECT_EQ(money(w, "0000090103", "M_TANKA"), Money::fromInt(1020));
    EXPECT_EQ(money(w, "0000090103", "M_KEI"), Money::fromInt(1020));
    EXPECT_EQ(money(w, "0000090101", "M_KEI"), Money::fromInt(3020));
    EXPECT_GT(static_cast<int>(w.Document().SL_SV_LIST().size()), points);

    // Cancelled: nothing changes.
    TMitsumoriPriceCommands::ShowDialog = [&](QDialog &dlg) { static_cast<TF_mitsumori_tanka &>(dlg).Button2Click(); };
    trigger(w, "A_TANKA_CHANGE");
    EXPECT_EQ(money(w, "0000090103", "M_TANKA"), Money::fromInt(1020));

    // One undo step takes the bulk change back.
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.Document().A_UNDO());
    EXPECT_EQ(money(w, "0000090103", "M_TANKA"), Money::fromInt(1));
}

// A bulk quantity whose line amount leaves the range of amounts (4 × a
// price of 300,000,000,000,000) is refused as a whole: the lines changed
// before it are put back too, no sum keeps a part of it, and what is saved
// is each line's own arithmetic.
TEST_F(PriceCommandsTest, ABulkChangeOneLineCannotHoldChangesNoLine)
{
    exec("UPDATE T_MITSUMORI_SUB SET M_TANKA = 300000000000000, M_KEI = 300000000000000 WHERE M_SUB_ID = "
         "'0000090103'");
    exec("UPDATE T_MITSUMORI_SUB SET M_TANKA = 300000000002000, M_KEI = 300000000002000 WHERE M_SUB_ID = "
         "'0000090101'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    toChildren(w);
    doc::QuantityChange change;
    change.rule = doc::QuantityRule::EstimateOfEstimate;
    change.rate = Money::fromInt(400);
    change.range = doc::BulkRange::Page;
    EXPECT_THROW(w.Document().A_SU_CHANGE(change), ds::DataSetError);
    for (const auto &[id, su, kei] : {std::tuple{"0000090102", 2, 2000LL}, std::tuple{"0000090103", 1, 300000000000000LL},
                                      std::tuple{"0000090101", 1, 300000000002000LL}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(money(w, id, "M_SU"), Money::fromInt(su));
        EXPECT_EQ(money(w, id, "M_KEI"), Money::fromInt(kei));
    }
    // A rate the lines can hold still applies to every line of the page.
    change.rate = Money::fromInt(200);
    EXPECT_TRUE(w.Document().A_SU_CHANGE(change));
    EXPECT_EQ(money(w, "0000090102", "M_SU"), Money::fromInt(4));
    EXPECT_EQ(money(w, "0000090103", "M_KEI"), Money::fromInt(600000000000000LL));
    EXPECT_EQ(money(w, "0000090101", "M_KEI"), Money::fromInt(600000000004000LL));
    answers = {MessageBox::Result::No};
}

TEST_F(PriceCommandsTest, GoalSeekWritesTheDiscountThatReachesTheTarget)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    trigger(w, "A_ALL_RECALC");
    // 2500 + 10 % tax (truncated) = 2750; aim at 2200 with tax.
    ASSERT_EQ(header(w, "M_KEI_KOMI"), Money::fromInt(2750));
    TMitsumoriPriceCommands::ShowDialog = [&](QDialog &dlg) {
        auto *n = qobject_cast<TF_mitsumori_nebiki_calc *>(&dlg);
        ASSERT_NE(n, nullptr);
        n->SetTarget(Money::fromInt(2200));
        n->Button1Click();
        EXPECT_TRUE(n->OK_FLG);
    };
    trigger(w, "A_BE_NEBIKI_CALC");
    EXPECT_EQ(header(w, "M_BE_NEBIKI"), Money::fromInt(-500));
    EXPECT_EQ(header(w, "M_KEI_KOMI"), Money::fromInt(2200));

    // A unit-price estimate shows no dialog.
    w.Document().Header().Edit();
    w.Document().Header().FieldByName(QStringLiteral("TANKA_M_FLG")).SetAsString(QStringLiteral("単価見積"));
    w.Document().Header().Post();
    int shows = 0;
    TMitsumoriPriceCommands::ShowDialog = [&](QDialog &) { ++shows; };
    trigger(w, "A_BE_NEBIKI_CALC");
    EXPECT_EQ(shows, 0);
}

TEST_F(PriceCommandsTest, RoundingOfTheDefaultPriceChangesTheHeaderAndItsCaption)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    auto *label = w.findChild<QLabel *>(QStringLiteral("L_MARUME"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("1円未満切上げ"));
    TMitsumoriPriceCommands::ShowDialog = [&](QDialog &dlg) {
        auto *m = qobject_cast<TF_m_tanka_marume *>(&dlg);
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->RB_1->isChecked());
        EXPECT_EQ(m->CB_TAX_KUBUN->currentText(), QStringLiteral("切上げ"));
        m->RB_1000->setChecked(true);
        m->CB_TAX_KUBUN->setCurrentText(QStringLiteral("四捨五入"));
        m->B_OKClick();
    };
    // A click on the label opens the rounding dialog.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(label->text(), QStringLiteral("1,000円未満四捨五入"));
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("MARUME_KETA")).AsInteger(), 1000);
    // Cancelled: the header keeps its values, the caption is shown again.
    TMitsumoriPriceCommands::ShowDialog = [&](QDialog &dlg) { static_cast<TF_m_tanka_marume &>(dlg).B_CANCELClick(); };
    trigger(w, "A_M_TANKA_MARUME");
    EXPECT_EQ(label->text(), QStringLiteral("1,000円未満四捨五入"));
}

}  // namespace
