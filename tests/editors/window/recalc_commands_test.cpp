// The recalculations of a line editor window on the offscreen platform, in
// the estimate editor: "再集計" with its message, and "金額の再計算" taking
// each amount from its quantity and price and rolling the parents up.
#include "editors/window/recalc_commands.h"

#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "tests/editors/estimate/editor_fixture.h"

namespace {

class RecalcCommandsWindowTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // A top line "工事" over two leaves: 2 × 1000 and 1 × 500.
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) VALUES "
             "('0000090001', '元', '切捨て', '切捨て', 10, '税抜')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, "
             "2, '工事', 1, 2500, 2500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, '材料', 2, 1000, "
             "2000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000091101', 1, '手間', 1, 500, "
             "500)");
    }
};

TEST_F(RecalcCommandsWindowTest, ReSumSaysSoOnlyWhenTheTotalChanged)
{
    // The stored parent amount is stale (2500 for 2000 + 500 it is right; make it wrong).
    exec("UPDATE T_MITSUMORI_SUB SET M_KEI = 9999, M_TANKA = 9999 WHERE M_SUB_ID = '0000090101'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    shown.clear();
    trigger(w, "A_ALL_RECALC");
    EXPECT_EQ(money(w, "0000090101", "M_KEI"), Money::fromInt(2500));
    EXPECT_EQ(header(w, "M_SUM_UCHIWAKE"), Money::fromInt(2500));
    EXPECT_EQ(shown, QStringList({TMitsumoriDocument::RecalcChangedText}));
    shown.clear();
    trigger(w, "A_ALL_RECALC");
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(RecalcCommandsWindowTest, AmountRecalculationTakesQuantityTimesPriceAndRollsUp)
{
    // A leaf's stored amount does not match its quantity and price.
    exec("UPDATE T_MITSUMORI_SUB SET M_KEI = 7 WHERE M_SUB_ID = '0000090103'");
    exec("UPDATE T_MITSUMORI_SUB SET M_KEI = 2007, M_TANKA = 2007 WHERE M_SUB_ID = '0000090101'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    trigger(w, "A_KINGAKU_RECALC");
    EXPECT_EQ(money(w, "0000090103", "M_KEI"), Money::fromInt(500));
    EXPECT_EQ(money(w, "0000090102", "M_KEI"), Money::fromInt(2000));
    EXPECT_EQ(money(w, "0000090101", "M_KEI"), Money::fromInt(2500));
}

}  // namespace
