// The estimate editor's expense-line commands on the offscreen platform:
// "諸経費" and "諸経費行の修正" through the estimate's dialog.
#include "editors/estimate/keihi_dialog.h"

#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/editors/estimate/editor_fixture.h"

namespace {

// Runs the expense commands on an estimate with one top line. A static hook stands in for the user
// in the dialog, and the result is read from the focused line, the tree and the settings kept in
// the registry.
class KeihiCommandsWindowTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES "
             "('0000090001', '元', '切捨て', '切捨て')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000000000', "
             "0, 0, '足場撤去', 1, 500, 500)");
    }
    void TearDown() override
    {
        // The hook is static, and the lambdas given to it capture a local of the test by
        // reference, so it must not stay set once the test has ended.
        TF_mitsumori_keihi::ShowDialog = nullptr;
        EditorWindowFixture::TearDown();
    }
    // Reads one of the dialog's remembered settings. A key that cannot be opened and a missing
    // value both give an empty string.
    QString kept(const char *name)
    {
        os::Registry reg;
        return reg.OpenKey(TF_mitsumori_keihi::RegistryKey(), false)
                   ? reg.ReadStr(QString::fromLatin1(name), QString())
                   : QString();
    }
};

TEST_F(KeihiCommandsWindowTest, ExpenseLineNewAndChangedThroughTheDialog)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    focus(w, "0000090103");
    // Counted among the top lines, so the checks compare with this number and do not depend on how
    // many lines the fixture has.
    const int lines = w.Document().VST().ChildCount(tree::NoNode);

    // Cancelled: no line.
    TF_mitsumori_keihi::ShowDialog = [](QDialog &dlg) {
        auto *k = qobject_cast<TF_mitsumori_keihi *>(&dlg);
        ASSERT_NE(k, nullptr);
        k->show();
        k->Button2->click();
    };
    trigger(w, "A_SYOKEIHI");
    EXPECT_EQ(w.Document().VST().ChildCount(tree::NoNode), lines);

    // Set inside the hook: if the dialog never came up, the expectations in the lambda would be
    // skipped without a failure.
    bool asked = false;
    TF_mitsumori_keihi::ShowDialog = [&asked](QDialog &dlg) {
        auto *k = qobject_cast<TF_mitsumori_keihi *>(&dlg);
        ASSERT_NE(k, nullptr);
        asked = true;
        EXPECT_TRUE(k->INS_FLG);
        k->show();
        k->E_KOMOKU_NAME->setText(QStringLiteral("諸経費"));
        k->E_SU->setText(QStringLiteral("1.5"));
        k->E_RITSU->setText(QStringLiteral("10"));
        k->E_KEIHI_RIEKI_RITSU->setText(QStringLiteral("0"));
        k->RB_KAISOU->setChecked(true);
        k->RB_100->setChecked(true);
        k->Button1->click();
    };
    trigger(w, "A_SYOKEIHI");
    ASSERT_TRUE(asked);
    EXPECT_EQ(w.Document().VST().ChildCount(tree::NoNode), lines + 1);
    EXPECT_EQ(lineValue(w, "KOMOKU_NAME").toString(), QStringLiteral("諸経費"));
    // RB_KAISOU decides the kind of the line, and RB_100 below becomes a rounding unit of 100.
    EXPECT_EQ(lineValue(w, "KUBUN_FLG").toString(), QStringLiteral("経費(階層)"));
    EXPECT_DOUBLE_EQ(lineValue(w, "M_SU").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(lineValue(w, "KEIHI_RITSU").toDouble(), 10);
    EXPECT_DOUBLE_EQ(lineValue(w, "KEIHI_MARUME").toDouble(), 100);
    EXPECT_TRUE(lineValue(w, "SHIYO").isNull());
    // The rate must also reach the data of the tree node, not just the line's record. The focused
    // node is the new line, which the change further down then works on.
    EXPECT_FALSE(w.Document().VST().Data(w.Document().VST().FocusedNode).R_KEIHI_RITSU.isZero());
    EXPECT_EQ(kept("KEIHI_RITSU"), QStringLiteral("10"));

    // The change starts from the line and keeps nothing.
    asked = false;
    TF_mitsumori_keihi::ShowDialog = [&asked](QDialog &dlg) {
        auto *k = qobject_cast<TF_mitsumori_keihi *>(&dlg);
        ASSERT_NE(k, nullptr);
        asked = true;
        k->show();
        EXPECT_FALSE(k->INS_FLG);
        EXPECT_EQ(k->E_KOMOKU_NAME->text(), QStringLiteral("諸経費"));
        EXPECT_EQ(k->E_SU->text(), QStringLiteral("1.5"));
        EXPECT_TRUE(k->RB_KAISOU->isChecked());
        EXPECT_TRUE(k->RB_100->isChecked());
        // An emptied quantity must be stored as null on both the estimate and the execution side,
        // not as 0.
        k->E_SU->clear();
        k->E_RITSU->setText(QStringLiteral("12.5"));
        k->Button1->click();
    };
    trigger(w, "A_SYOKEIHI_LOAD");
    ASSERT_TRUE(asked);
    EXPECT_TRUE(lineValue(w, "M_SU").isNull());
    EXPECT_TRUE(lineValue(w, "Y_SU").isNull());
    EXPECT_DOUBLE_EQ(lineValue(w, "KEIHI_RITSU").toDouble(), 12.5);
    // Still 10 and not 12.5: confirming a new line remembers its rate, confirming a change leaves
    // the remembered one alone.
    EXPECT_EQ(kept("KEIHI_RITSU"), QStringLiteral("10"));
}

}  // namespace
