// The expense-line dialog "諸経費行" on the offscreen platform: its five
// checks in order, the values handed to the line, the values kept for the
// next new expense line, the width, typing and the pickers.
#include "editors/estimate/keihi_dialog.h"

#include "data/modules/pick_lists.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "tests/support/dialog_boxes_fixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Answers every pick list with `value`, or closes it without a choice.
class FakePickLists : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &request, QWidget *owner) override
    {
        // The call is recorded before the answer is decided, so a pick closed without a choice is
        // logged too. The three vectors grow together, and one index describes one call in all of
        // them.
        kinds.push_back(kind);
        requests.push_back(request);
        owners.push_back(owner);
        if (!value)
            return std::nullopt;
        return PickResult{*value, {}, {}};
    }
    // Unset stands for a list closed without a choice. Tests change it between picks on the same
    // fake.
    std::optional<QString> value;
    std::vector<PickKind> kinds;
    std::vector<PickRequest> requests;
    std::vector<QWidget *> owners;
};

class KeihiDialogTest : public DialogBoxesFixture {
protected:
    void TearDown() override
    {
        // The fake is a local of the test body and is already destroyed here, so the global
        // pointer must not outlive it into the next test. TearDown also runs when an ASSERT has
        // left the body early.
        PickLists = nullptr;
        DialogBoxesFixture::TearDown();
    }
    // Sets the four fields that the checks look at. An empty string clears its field, so a row
    // does not depend on what the dialog put there.
    static void fill(TF_mitsumori_keihi &dlg, const char *name, const char *su, const char *ritsu, const char *rieki)
    {
        dlg.E_KOMOKU_NAME->setText(QString::fromUtf8(name));
        dlg.E_SU->setText(QString::fromUtf8(su));
        dlg.E_RITSU->setText(QString::fromUtf8(ritsu));
        dlg.E_KEIHI_RIEKI_RITSU->setText(QString::fromUtf8(rieki));
    }
    QString kept(const char *name)
    {
        os::Registry reg;
        return reg.OpenKey(TF_mitsumori_keihi::RegistryKey(), false)
                   ? reg.ReadStr(QString::fromLatin1(name), QStringLiteral("<none>"))
                   : QStringLiteral("<none>");
    }
};

TEST_F(KeihiDialogTest, ChecksInOrderWithTheFocusOnTheFieldAtFault)
{
    struct Case {
        const char *name, *su, *ritsu, *rieki;
        QString message;  // empty: accepted
        const char *focus;
    };
    // Several rows hold more than one fault, which is what pins the order. The first has a bad
    // quantity "x" and empty rates besides the empty name, yet only the name is reported. Rate "0"
    // with "x" reports the second rate, so that check comes before the one for zero. "0.00" shows
    // that zero is judged by value and not by text.
    const std::vector<Case> cases{
        {"", "x", "", "", TF_mitsumori_keihi::KomokuNameText, "E_KOMOKU_NAME"},
        {"諸経費", "1.2.3", "", "", TF_mitsumori_keihi::SuText, "E_SU"},
        {"諸経費", "", "", "", TF_mitsumori_keihi::RitsuText, "E_RITSU"},
        {"諸経費", "1", "abc", "", TF_mitsumori_keihi::RitsuText, "E_RITSU"},
        {"諸経費", "1", "10", "", TF_mitsumori_keihi::RiekiRitsuText, "E_KEIHI_RIEKI_RITSU"},
        {"諸経費", "1", "0", "x", TF_mitsumori_keihi::RiekiRitsuText, "E_KEIHI_RIEKI_RITSU"},
        {"諸経費", "1", "0", "80", TF_mitsumori_keihi::RitsuZeroText, "E_RITSU"},
        {"諸経費", "1", "0.00", "80", TF_mitsumori_keihi::RitsuZeroText, "E_RITSU"},
        // an empty quantity and a cost rate of 0 are accepted
        {"諸経費", "", "5", "0", QString(), nullptr},
        {"諸経費", "1.5", "7.5", "80", QString(), nullptr},
    };
    for (const Case &c : cases) {
        // The fixture's list is shared by all rows; without this, a message from an earlier row
        // would fail the comparison below.
        shown.clear();
        TF_mitsumori_keihi dlg;
        // Set before show() so that the dialog comes up as a change of a line, and the accepted
        // rows leave the kept values alone.
        dlg.INS_FLG = false;
        dlg.show();
        // Qt reports a focus widget only while a window of the application is active, so the focus
        // check below depends on this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        fill(dlg, c.name, c.su, c.ritsu, c.rieki);
        dlg.Button1->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.ritsu;
            EXPECT_TRUE(dlg.OK_FLG);
            EXPECT_FALSE(dlg.isVisible());
        } else {
            // Comparing with a list of one also proves that checking stops at the first fault: a
            // second message would make the lists differ.
            EXPECT_EQ(shown, QStringList{c.message}) << c.ritsu;
            EXPECT_FALSE(dlg.OK_FLG);
            EXPECT_TRUE(dlg.isVisible());
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus)) << c.ritsu;
        }
    }
}

TEST_F(KeihiDialogTest, ValuesForTheLineAndBackFromIt)
{
    TF_mitsumori_keihi dlg;
    dlg.INS_FLG = false;
    dlg.E_KOMOKU_NO->setText(QStringLiteral("A"));
    fill(dlg, "現場管理費", "1.5", "12.25", "0");
    dlg.E_BIKOU->setText(QStringLiteral("工事費の"));
    dlg.RB_KAISOU->setChecked(true);
    dlg.RB_1000->setChecked(true);
    dlg.CB_TAX_KUBUN->setCurrentText(QStringLiteral("四捨五入"));
    // Values() reads the fields directly; neither show() nor a confirming click is needed first.
    TMitsumoriDocument::KeihiValues v = dlg.Values();
    EXPECT_EQ(v.kubun, QStringLiteral("経費(階層)"));
    EXPECT_EQ(v.marume, 1000);
    EXPECT_EQ(v.hasuSyori, QStringLiteral("四捨五入"));
    EXPECT_EQ(v.tekiyo, QStringLiteral("工事費の"));
    EXPECT_EQ(v.komokuNo, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(v.su.toDouble(), 1.5);  // decimals kept
    EXPECT_DOUBLE_EQ(v.ritsu, 12.25);
    EXPECT_DOUBLE_EQ(v.riekiRitsu, 0);
    EXPECT_TRUE(v.shiyo.isEmpty());  // an empty text is written as NULL by the line
    dlg.E_SU->clear();
    // No quantity comes back as null and not as 0, so the line can tell the two apart.
    EXPECT_TRUE(dlg.Values().su.isNull());

    // From a line: base kind and unit by their rules (anything else: 直前行, 1円未満).
    struct Case {
        const char *kubun;
        int marume;
        QRadioButton *base, *unit;
    };
    // One dialog serves all rows, so each must replace the unit left by the row before. In the
    // last, 7 matches no button and the choice has to move from RB_100 to RB_1.
    const std::vector<Case> cases{
        {"経費(小計)", 100000, dlg.RB_SYOKEI, dlg.RB_100000},
        {"経費(階層)", 10, dlg.RB_KAISOU, dlg.RB_10},
        {"経費(直前)", 100, dlg.RB_TYOKUZEN, dlg.RB_100},
        {"", 7, dlg.RB_TYOKUZEN, dlg.RB_1},
    };
    for (const Case &c : cases) {
        TMitsumoriDocument::KeihiValues line;
        line.kubun = QString::fromUtf8(c.kubun);
        line.marume = c.marume;
        line.su = 2.5;
        line.ritsu = 10;
        line.hasuSyori = QStringLiteral("切捨て");
        dlg.SetValues(line);
        EXPECT_TRUE(c.base->isChecked()) << c.kubun;
        EXPECT_TRUE(c.unit->isChecked()) << c.marume;
    }
    // Quantity and rate are the same in every row, so one look after the loop is enough. The
    // numbers come back without padding: 2.5 and 10, not 10.00.
    EXPECT_EQ(dlg.E_SU->text(), QStringLiteral("2.5"));
    EXPECT_EQ(dlg.E_RITSU->text(), QStringLiteral("10"));
    EXPECT_EQ(dlg.CB_TAX_KUBUN->currentText(), QStringLiteral("切捨て"));
}

TEST_F(KeihiDialogTest, ANewExpenseLineOffersTheValuesLastConfirmedForOne)
{
    {
        // INS_FLG is left as constructed, which makes this a new line. Each dialog lives in its
        // own block, so the next one can get the values only from the registry.
        TF_mitsumori_keihi dlg;  // a first use: the design defaults
        dlg.show();
        EXPECT_TRUE(dlg.RB_SYOKEI->isChecked());
        EXPECT_TRUE(dlg.RB_1->isChecked());
        EXPECT_EQ(dlg.CB_TAX_KUBUN->currentText(), QStringLiteral("切上げ"));
        // Filled in so that its absence from the registry below means something.
        dlg.E_KOMOKU_NO->setText(QStringLiteral("9"));
        fill(dlg, "諸経費", "", "8", "75");
        dlg.E_TANI->setText(QStringLiteral("式"));
        dlg.RB_TYOKUZEN->setChecked(true);
        dlg.RB_100->setChecked(true);
        dlg.CB_TAX_KUBUN->setCurrentText(QStringLiteral("切捨て"));
        dlg.Button1->click();
        ASSERT_TRUE(dlg.OK_FLG);
    }
    EXPECT_EQ(kept("KEIHI_RITSU"), QStringLiteral("8"));
    // Unit and base are stored as the name of the checked button, not as the number 100 or the
    // text of the kind. Renaming a button would therefore orphan values already stored.
    EXPECT_EQ(kept("KEIHI_MARUME"), QStringLiteral("RB_100"));
    EXPECT_EQ(kept("KEIHI_HANI"), QStringLiteral("RB_TYOKUZEN"));
    EXPECT_EQ(kept("KOMOKU_NO"), QStringLiteral("<none>"));  // the number is never kept

    {
        TF_mitsumori_keihi dlg;
        dlg.show();
        EXPECT_TRUE(dlg.E_KOMOKU_NO->text().isEmpty());
        EXPECT_EQ(dlg.E_KOMOKU_NAME->text(), QStringLiteral("諸経費"));
        EXPECT_EQ(dlg.E_TANI->text(), QStringLiteral("式"));
        EXPECT_EQ(dlg.E_RITSU->text(), QStringLiteral("8"));
        EXPECT_EQ(dlg.E_KEIHI_RIEKI_RITSU->text(), QStringLiteral("75"));
        EXPECT_TRUE(dlg.RB_TYOKUZEN->isChecked());
        EXPECT_TRUE(dlg.RB_100->isChecked());
        EXPECT_EQ(dlg.CB_TAX_KUBUN->currentText(), QStringLiteral("切捨て"));
        // Cancelled: nothing kept.
        dlg.E_RITSU->setText(QStringLiteral("99"));
        dlg.Button2->click();
        EXPECT_FALSE(dlg.OK_FLG);
    }
    EXPECT_EQ(kept("KEIHI_RITSU"), QStringLiteral("8"));

    {
        // A change of a line neither reads nor writes them.
        TF_mitsumori_keihi dlg;
        dlg.INS_FLG = false;
        TMitsumoriDocument::KeihiValues line;
        line.komokuName = QStringLiteral("一般管理費");
        line.ritsu = 3;
        line.marume = 10;
        // Filled before show(), which must not replace the line's values with the kept ones.
        dlg.SetValues(line);
        dlg.show();
        EXPECT_EQ(dlg.E_KOMOKU_NAME->text(), QStringLiteral("一般管理費"));
        EXPECT_TRUE(dlg.RB_10->isChecked());
        // Confirming is the moment a new line's values are stored, so the click is needed to show
        // that the 3 of this line does not replace the kept 8.
        dlg.Button1->click();
        ASSERT_TRUE(dlg.OK_FLG);
    }
    EXPECT_EQ(kept("KEIHI_RITSU"), QStringLiteral("8"));
    EXPECT_EQ(kept("KOMOKU_NAME"), QStringLiteral("諸経費"));
}

TEST_F(KeihiDialogTest, WidthIsKeptAndHeightIsFixed)
{
    {
        TF_mitsumori_keihi dlg;
        EXPECT_EQ(dlg.minimumWidth(), 590);
        EXPECT_EQ(dlg.minimumHeight(), 335);
        EXPECT_EQ(dlg.maximumHeight(), 335);
        // Minimum and maximum height are equal, so Qt clamps the requested 500 to 335 while the
        // width of 800 goes through.
        dlg.resize(800, 500);
        EXPECT_EQ(dlg.height(), 335);
    }
    // Built after the first dialog is gone and never shown: the kept width must already be in
    // place after construction.
    TF_mitsumori_keihi again;
    EXPECT_EQ(again.width(), 800);
    EXPECT_EQ(again.height(), 335);
}

TEST_F(KeihiDialogTest, TypingIsUpperCaseAndTenCharactersButALineTextStaysWhole)
{
    TF_mitsumori_keihi dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.E_TANI->setFocus();
    // Twelve separate key presses; the last two, k and l, are dropped at the limit of ten.
    QTest::keyClicks(dlg.E_TANI, QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(dlg.E_TANI->text(), QStringLiteral("ABCDEFGHIJ"));

    TMitsumoriDocument::KeihiValues line;
    line.komokuName = QStringLiteral("共通仮設費（運搬費・準備費）");  // longer than ten
    line.tani = QStringLiteral("m");
    // Fourteen characters and a lower-case unit go in through SetValues and must come out of
    // Values() unchanged. Cutting or upper-casing them here would alter a line merely by opening
    // and confirming it.
    dlg.SetValues(line);
    EXPECT_EQ(dlg.Values().komokuName, line.komokuName);
    EXPECT_EQ(dlg.Values().tani, QStringLiteral("m"));
}

TEST_F(KeihiDialogTest, PickersGoThroughThePickLists)
{
    TF_mitsumori_keihi dlg;
    dlg.INS_FLG = false;
    dlg.show();
    dlg.E_KOMOKU_NAME->buttonAction()->trigger();  // no pick lists: nothing, no crash
    EXPECT_TRUE(dlg.E_KOMOKU_NAME->text().isEmpty());

    FakePickLists fake;
    // Installed after the dialog was built and used, so the dialog has to look at the pointer at
    // each pick and not remember it.
    PickLists = &fake;
    fake.value = QStringLiteral("諸経費");
    dlg.E_KOMOKU_NAME->setText(QStringLiteral("諸"));
    dlg.E_KOMOKU_NAME->buttonAction()->trigger();
    EXPECT_EQ(dlg.E_KOMOKU_NAME->text(), QStringLiteral("諸経費"));
    // The cursor stands behind the last of the three characters, ready for more typing.
    EXPECT_EQ(dlg.E_KOMOKU_NAME->cursorPosition(), 3);

    struct Case {
        ui::ButtonEdit *edit;
        PickKind kind;
        // Whether the text already in the field is sent along as the filter. Where it is not, the
        // request carries an empty filter although the field holds "typed".
        bool filtered;
    };
    const std::vector<Case> cases{
        {dlg.E_SHIYO, PickKind::Shiyo, true},
        {dlg.E_TANI, PickKind::Tani, false},
        {dlg.E_BIKOU, PickKind::Tekiyo, true},
        {dlg.E_SYUKEI_NAME, PickKind::SyukeiName, false},
    };
    for (const Case &c : cases) {
        c.edit->setText(QStringLiteral("typed"));
        fake.value = QStringLiteral("chosen");
        c.edit->setFocus();
        // F4 must reach the same picker as the button, which is used for the second pick of each
        // row.
        QTest::keyClick(c.edit, Qt::Key_F4);
        EXPECT_EQ(fake.kinds.back(), c.kind);
        EXPECT_EQ(fake.requests.back().call, QStringLiteral("見積"));
        EXPECT_EQ(fake.requests.back().komokuName, QStringLiteral("諸経費"));
        EXPECT_EQ(fake.requests.back().filter, c.filtered ? QStringLiteral("typed") : QString());
        EXPECT_EQ(fake.owners.back(), &dlg);
        EXPECT_EQ(c.edit->text(), QStringLiteral("chosen"));
        // closed without a choice: the text stays
        fake.value.reset();
        c.edit->buttonAction()->trigger();
        EXPECT_EQ(c.edit->text(), QStringLiteral("chosen"));
    }
    // The first entry is the item name pick made before the loop; the trigger without pick lists
    // left no trace in the fake. Its filter is the one character typed then, not the text chosen
    // afterwards.
    EXPECT_EQ(fake.kinds.front(), PickKind::Komoku);
    EXPECT_EQ(fake.requests.front().filter, QStringLiteral("諸"));
    EXPECT_TRUE(fake.requests.front().parentName.isEmpty());
    // Nine at this point: one for the item name and two for each of the four rows.
    const size_t picks = fake.kinds.size();
    dlg.E_MEMO->setFocus();
    QTest::keyClick(dlg.E_MEMO, Qt::Key_F4);  // no picker
    EXPECT_EQ(fake.kinds.size(), picks);
}

}  // namespace
