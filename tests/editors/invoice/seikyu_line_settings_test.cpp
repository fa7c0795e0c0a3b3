// The invoice editor's calculation settings, line settings and number check
// as a user reaches them: the menu bar of the window, with the real dialogs
// answered through the commands' dialog hook, on a small invoice with a
// priced leaf, a parent of two lines and a plain leaf.

#include "app/dialogs/option_dialogs.h"
#include "app/dialogs/tenki_dialog.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/window/line_settings.h"
#include "editors/window/option_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/editors/invoice/seikyu_window_steps.h"
#include "tests/support/menu_walker.h"

using window::TLineSettings;
using window::TOptionCommands;

namespace {

const QString kFile = QStringLiteral("menu:ファイル");
const QString kEdit = QStringLiteral("menu:編集");

class SeikyuLineSettingsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        settings::Current().RECALC_FLG = QStringLiteral("False");
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TANKA_KUBUN, TAX_HASU, KEI_HASU, TAX_PRINT) VALUES "
             "('0000070001', 'S-7', '三行', '税抜', '切捨て', '切捨て', '消費税出力')");
        // A: list price 1,000 at 33.31 % gives 333.1, truncated.
        line("'0000070101', '0000071101', '0000000000', 0, 0, 'A', 1000, 33.31, 1, 333, 333");
        // P over C1 and C2, its unit price the children's sum.
        line("'0000070102', '0000071102', '0000000000', 0, 2, 'P', NULL, NULL, 1, 500, 500");
        line("'0000070103', '0000071103', '0000071102', 1, 0, 'C1', NULL, NULL, 2, 100, 200");
        line("'0000070104', '0000071104', '0000071102', 1, 0, 'C2', NULL, NULL, 1, 300, 300");
        line("'0000070105', '0000071105', '0000000000', 0, 0, 'B', NULL, NULL, 1, 1000, 1000");
    }
    void TearDown() override
    {
        TOptionCommands::ShowDialog = nullptr;
        TLineSettings::ShowDialog = nullptr;
        EditorWindowFixture::TearDown();
    }
    void line(const char *values)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, "
                                          "CHILD_COUNT, KOMOKU_NAME, TEIKA, NEBIKI_RITSU, S_SU, S_TANKA, S_KEI, "
                                          "S_ID) VALUES (") +
                           QString::fromUtf8(values) + QStringLiteral(", '0000070001')"));
    }
    void open(TF_seikyu_sub &w)
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        r.LOCATE_S_SUB_ID = QStringLiteral("0000070101");
        w.Apply(r);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_FALSE(w.IsCoverShown());
    }
    static void focusLine(TF_seikyu_sub &w, const QString &name) { seikyu_steps::focusLine(w, name); }
    static bool choose(TF_seikyu_sub &w, const QString &where, const QString &caption)
    {
        return seikyu_steps::choose(w, where, caption);
    }
    static QString val(TF_seikyu_sub &w, const char *id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(w.Document().Lines(), true);
        EXPECT_TRUE(c.Locate(QStringLiteral("S_SUB_ID"), QString::fromLatin1(id)));
        const ds::Field &f = c.FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
    static QString head(TF_seikyu_sub &w, const char *field)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(field)).AsString();
    }
};

TEST_F(SeikyuLineSettingsTest, CalculationSettingsFromTheFileMenuRecalculateThePrices)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    QStringList handedIn;
    bool ok = false;
    int shows = 0;
    TOptionCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        auto *h = qobject_cast<TF_hasu_syori *>(&dlg);
        ASSERT_NE(h, nullptr);
        handedIn = {h->TANKA_KUBUN, h->KEI_HASU, h->TAX_HASU};
        h->show();
        h->RB_CEIL1->setChecked(true);
        if (ok)
            h->okClick();
        else
            h->reject();
    };
    // Cancelled: nothing written, nothing recalculated.
    ASSERT_TRUE(choose(w, kFile, QStringLiteral("計算方法の設定")));
    EXPECT_EQ(handedIn, QStringList({"税抜", "切捨て", "切捨て"}));
    EXPECT_EQ(head(w, "KEI_HASU"), QStringLiteral("切捨て"));
    EXPECT_EQ(val(w, "0000070101", "S_TANKA"), "333");

    // "切上げ": 333.1 becomes 334, the amount and the invoice total follow;
    // a leaf without a list price keeps its typed price.
    ok = true;
    ASSERT_TRUE(choose(w, kFile, QStringLiteral("計算方法の設定")));
    EXPECT_EQ(head(w, "KEI_HASU"), QStringLiteral("切上げ"));
    EXPECT_EQ(val(w, "0000070101", "S_TANKA"), "334");
    EXPECT_EQ(val(w, "0000070101", "S_KEI"), "334");
    EXPECT_EQ(val(w, "0000070105", "S_TANKA"), "1000");
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("S_KEI")).AsMoney(), Money::fromInt(334 + 500 + 1000));

    // One undo step takes the settings and the prices back.
    defaultAnswer = MessageBox::Result::Yes;
    ASSERT_TRUE(w.Document().A_UNDO());
    EXPECT_EQ(head(w, "KEI_HASU"), QStringLiteral("切捨て"));
    EXPECT_EQ(val(w, "0000070101", "S_TANKA"), "333");

    // Locked: the lock message, no dialog.
    w.Document().LOCK_FLG = true;
    shown.clear();
    ASSERT_TRUE(choose(w, kFile, QStringLiteral("計算方法の設定")));
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(shown, QStringList{TSeikyuDocument::LockedText});
}

TEST_F(SeikyuLineSettingsTest, LineSettingsOfAParentSetItsTransferAndALeafIsNotOffered)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    QStringList dialogs;
    TLineSettings::ShowDialog = [&](QDialog &dlg) {
        auto *t = qobject_cast<TF_tenki *>(&dlg);
        ASSERT_NE(t, nullptr);
        dialogs << QStringLiteral("tenki");
        dlg.show();
        t->RB_KINGAKU->click();
        t->CB_TANKA_MARUME->setCurrentText(QStringLiteral("1"));
        t->B_OK->click();
    };

    // A leaf: its taxable mark is the grid's check box; the enabling table
    // offers the line settings only on a parent or an expense line.
    focusLine(w, QStringLiteral("B"));
    EXPECT_FALSE(choose(w, kEdit, QStringLiteral("行の設定")));
    EXPECT_EQ(val(w, "0000070105", "TAX_FLG"), "<null>");

    // A parent: the children's sum becomes its amount.
    QAction *tenki = w.Action(QStringLiteral("A_TENKI_KUBUN_EDIT"));
    EXPECT_FALSE(tenki->isEnabled()) << "a leaf has no transfer";
    focusLine(w, QStringLiteral("P"));
    EXPECT_TRUE(tenki->isEnabled());
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("行の設定")));
    EXPECT_EQ(val(w, "0000070102", "TENKI_KUBUN"), "金額");
    EXPECT_EQ(val(w, "0000070102", "TANKA_MARUME"), "1");
    EXPECT_EQ(val(w, "0000070102", "S_KEI"), "500");
    EXPECT_EQ(dialogs, QStringList({"tenki"}));

    // It was one undo step.
    defaultAnswer = MessageBox::Result::Yes;
    ASSERT_TRUE(w.Document().A_UNDO());
    EXPECT_EQ(val(w, "0000070102", "TENKI_KUBUN"), "<null>");

    // A subtotal line gets no dialog.
    focusLine(w, QStringLiteral("A"));
    ASSERT_TRUE(w.Document().SYOKEI_SUB());
    TSeikyuTree &t = w.Document().VST();
    w.Document().FocusLine(t.NextSibling(t.First()));
    w.showFocus();
    ASSERT_EQ(t.Data(t.FocusedNode).R_KUBUN_FLG, QStringLiteral("小計"));
    dialogs.clear();
    choose(w, kEdit, QStringLiteral("行の設定"));
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(SeikyuLineSettingsTest, TheNumberCheckAndTheCaptionFollowTheHeader)
{
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO) VALUES ('0000070002', 'S-7')");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    auto *marker = w.findChild<QLabel *>(QStringLiteral("P_NO"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->text(), QStringLiteral("重複"));
    EXPECT_TRUE(marker->isVisibleTo(&w)) << "another invoice has S-7";
    EXPECT_EQ(w.windowTitle(), QStringLiteral("請求書 - [ S-7　三行 ]"));

    ds::ClientDataSet &h = w.Document().Header();
    h.Edit();
    // The number is bound: a quote in it is a number like any other.
    h.FieldByName(QStringLiteral("S_NO")).SetAsString(QStringLiteral("S'7"));
    EXPECT_FALSE(marker->isVisibleTo(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("請求書 - [ S'7　三行 ]"));
    h.FieldByName(QStringLiteral("S_NO")).SetAsString(QStringLiteral("S-7"));
    EXPECT_TRUE(marker->isVisibleTo(&w));
    h.FieldByName(QStringLiteral("S_NO")).SetAsString(QString());
    h.FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QString());
    EXPECT_FALSE(marker->isVisibleTo(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("請求書"));
}

}  // namespace
