// The line history window over the open estimate editor on the offscreen
// platform: the editor's Ctrl+H with the line's words, the delayed search,
// the cell transfer and its overwrite question, the line transfer, the
// refusal on a line with lower levels, and the second process's command line.
#include "editors/estimate/komoku_rireki.h"

#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_history_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

using mitsumori::TMitsumoriHistoryCommands;

TEST(EstimateStartArguments, SixWordsFromIdsAndMainWindow)
{
    // The window is placed relative to the given rectangle: x is 50+80 = 130 and y is 100-20 = 80,
    // while width and height pass through unchanged. The estimate id comes first and the line id
    // last.
    EXPECT_EQ(EstimateStartArguments(QStringLiteral("0000000123"), QRect(50, 100, 1200, 800),
                                     QStringLiteral("0000004567"))
                  .join(u' '),
              QStringLiteral("0000000123 130 80 1200 800 0000004567"));
}

// Sets up an open estimate and an older one that share an item name, so that a search for it finds
// a line in each. withWindow focuses an editor line and opens the history window on the older
// match, cell transfers one column from there, and lv reads back what arrived in the editor's
// lines. Questions raised on the way are collected in shown and answered from answers.
class KomokuRirekiTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // The open estimate: "工事" over "材料" (2, no unit, remark "今"), and a subtotal.
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000090001', 'E-9', "
             "'元', '切捨て', '切捨て')");
        // The tree hangs on the link ids: the next line names 0000091101 as its parent, which
        // makes this the line with a lower level that must refuse transfers. Its amount, 1×2000,
        // is the child's 2×1000.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', "
             "'0000000000', 0, 1, '工事', 1, 2000, 2000)");
        // Compared with the older line, this one has no unit, the same remark and a different
        // quantity (2 against 5). These are the three cases a cell transfer has to tell apart:
        // empty, equal and different.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI, TEKIYO) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, '材料', 2, "
             "1000, 2000, '今')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, "
             "KUBUN_FLG) VALUES ('0000090103', '0000090001', '0000091103', '0000000000', 0, '小計', '小計')");
        // An older estimate with a line like it, bought from a supplier.
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000077', "
             "'H77', '山田商店')");
        // This estimate has a date and the open one has none, which decides the order of the rows
        // found.
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000080001', "
             "'E-8', '2023-05-01', '旧', '切捨て', '切捨て')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "TANI, M_TANKA, M_KEI, TEKIYO, HATTYUSAKI_ID) VALUES ('0000080101', '0000080001', '0000081101', "
             "'0000000000', 0, '材料', 5, 'm', 1000, 5000, '今', '0000000077')");
    }
    void TearDown() override
    {
        // Both hooks are static and outlive the test, while the lambdas put into them capture the
        // test's local variables by reference. Left in place, they would be called by a later test
        // with references to variables that are gone.
        TMitsumoriHistoryCommands::ShowDialog = nullptr;
        TF_komoku_rireki::StartDetached = nullptr;
        EditorWindowFixture::TearDown();
    }
    // Reads the current record of the document's lines, so the editor has to be on the wanted line
    // already. Null comes back as a visible word to keep it apart from an empty text.
    QString lv(TF_mitsumori_sub &w, const char *field)
    {
        const ds::Field &f = w.Document().Lines().FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
    // The history window over the editor focused on `line`, searched for
    // "材料", active with the grid focused on column `field`.
    void withWindow(TF_mitsumori_sub &w, const char *line, const std::function<void(TF_komoku_rireki &)> &body)
    {
        focus(w, line);
        TF_komoku_rireki dlg(w, list);
        // Set before show(), because showing the window searches at once with the words already in
        // it.
        dlg.E_KOMOKU_NAME->setText(QStringLiteral("材料"));
        dlg.setModal(true);  // as exec() shows it: the editor stays behind
        dlg.show();
        dlg.activateWindow();
        // A failed ASSERT returns from this helper only. The body is then skipped, but the calling
        // test goes on with the checks after the call.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QTRY_VERIFY(QApplication::activeWindow() == &dlg);
        ASSERT_EQ(dlg.Result().RecordCount(), 2);
        // The two rows are the focused estimate's own line and the older one. Transfers take the
        // current row, so it is moved to the older line, whose values differ.
        dlg.Result().Locate(QStringLiteral("M_SUB_ID"), QStringLiteral("0000080101"));
        dlg.RxDBGrid1->setFocus();
        body(dlg);
    }
    static void cell(TF_komoku_rireki &dlg, const char *field)
    {
        // The column is looked up by field name, so the tests do not depend on the column order of
        // the grid. A_TENKI then transfers the selected column.
        dlg.RxDBGrid1->SetSelectedIndex(dlg.RxDBGrid1->indexOfField(QString::fromLatin1(field)));
        dlg.A_TENKI->trigger();
    }
};

TEST_F(KomokuRirekiTest, CtrlHOpensOnOrdinaryLinesWithTheLinesWords)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QStringList opened;
    QString count;
    // The hook stands in for the modal call, which would otherwise wait for a user. The cast is
    // unchecked and relies on the history command passing a TF_komoku_rireki.
    TMitsumoriHistoryCommands::ShowDialog = [&](QDialog &d) {
        auto &dlg = static_cast<TF_komoku_rireki &>(d);
        opened << dlg.E_KOMOKU_NAME->text() + u'/' + dlg.E_SHIYO->text();
        dlg.show();
        count = dlg.SB_COUNT->text();
    };
    focus(w, "0000090102");
    trigger(w, "A_RIREKI_LIST");
    focus(w, "0000090103");  // a subtotal: refused
    trigger(w, "A_RIREKI_LIST");
    // One entry for two triggers: the subtotal opened nothing. Nothing follows the slash because
    // the line has no specification.
    EXPECT_EQ(opened, QStringList{QStringLiteral("材料/")});
    EXPECT_EQ(count, QStringLiteral("2 件"));
}

TEST_F(KomokuRirekiTest, TypingSearchesOnceAfterTheDelay)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    TF_komoku_rireki dlg(w, list);
    dlg.show();
    EXPECT_EQ(dlg.SB_COUNT->text(), QStringLiteral("0 件"));  // no item name, no specification
    // Each change leaves the timer running and the count untouched, so the first two texts are
    // never searched.
    for (const char *typed : {"材", "材料", "工"}) {
        dlg.E_KOMOKU_NAME->setText(QString::fromUtf8(typed));
        EXPECT_TRUE(dlg.T_SEARCH->isActive());
        EXPECT_EQ(dlg.SB_COUNT->text(), QStringLiteral("0 件"));
    }
    EXPECT_EQ(dlg.T_SEARCH->interval(), 250);
    // The count also tells which text was used: the last one matches a single line, while either
    // of the first two would have found two.
    QTRY_COMPARE(dlg.SB_COUNT->text(), QStringLiteral("1 件"));  // "工事"
    // Exact match: the number fields count, a blank unit requires none.
    dlg.E_KOMOKU_NAME->setText(QStringLiteral("材料"));
    dlg.findChild<QLineEdit *>(QStringLiteral("E_M_SU"))->setText(QStringLiteral("5"));
    dlg.RB_KANZEN->click();
    // Read right after the click, without waiting: switching the kind of match searches at once.
    // The open estimate's line has no unit but a quantity of 2, so neither line fits.
    EXPECT_EQ(dlg.SB_COUNT->text(), QStringLiteral("0 件"));  // its unit is "m"
    dlg.findChild<QLineEdit *>(QStringLiteral("E_TANI"))->setText(QStringLiteral("m"));
    dlg.findChild<QLineEdit *>(QStringLiteral("E_TEKIYO"))->setText(QStringLiteral("今"));
    dlg.findChild<QLineEdit *>(QStringLiteral("E_HATTYUSAKI_NAME"))->setText(QStringLiteral("山田商店"));
    // The fields now hold what the older line holds, and the action searches without the delay.
    dlg.A_EXEC_SQL->trigger();
    EXPECT_EQ(dlg.SB_COUNT->text(), QStringLiteral("1 件"));
    EXPECT_TRUE(dlg.findChild<QLineEdit *>(QStringLiteral("E_M_SU"))->isEnabled());
    dlg.RB_BUBUN->click();
    EXPECT_FALSE(dlg.findChild<QLineEdit *>(QStringLiteral("E_M_SU"))->isEnabled());
}

// The search in memory sees what another workstation saved at the next
// keystroke: a deleted estimate's line is gone, a renamed supplier and a
// new line show; a change of the editor's own save as well.
TEST_F(KomokuRirekiTest, NextKeystrokeSeesOtherWorkstationsSaves)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    TF_komoku_rireki dlg(w, list);
    dlg.show();
    // Types the text, waits for the delayed search and returns the rows in their order as "line
    // id/supplier name", so that one comparison covers hits, order and supplier.
    const auto type = [&](const char *text) -> QStringList {
        dlg.E_KOMOKU_NAME->setFocus();
        // With the old text selected, the first key press replaces it instead of adding to it.
        dlg.E_KOMOKU_NAME->selectAll();
        for (const QChar c : QString::fromUtf8(text)) {  // typed as an input method commits it
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(dlg.E_KOMOKU_NAME, &press);
        }
        EXPECT_TRUE(dlg.T_SEARCH->isActive());
        // The condition is checked between rounds of event handling, so when the timer is seen
        // stopped its handler has already run and the rows are the new ones.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.T_SEARCH->isActive(); }));
        QStringList rows;
        ds::ClientDataSet &r = dlg.Result();
        if (r.Active())
            for (r.First(); !r.Eof(); r.Next())
                rows << r.FieldByName(QStringLiteral("M_SUB_ID")).AsString() + u'/' +
                            r.FieldByName(QStringLiteral("HATTYUSAKI_NAME")).AsString();
        return rows;
    };
    // The open estimate has no date: its lines come first.
    EXPECT_EQ(type("材"), (QStringList{QStringLiteral("0000090102/"), QStringLiteral("0000080101/山田商店")}));
    // A connection of its own plays the other workstation. Its changes become visible to the
    // editor's connection only once they are committed.
    fb::Connection other;
    other.connect(dm.DB_PARAMS);
    other.startTransaction();
    other.execute(QStringLiteral("UPDATE T_HATTYUSAKI SET HATTYUSAKI_NAME = '山田建材' WHERE HATTYUSAKI_ID = "
                                 "'0000000077'"));
    // The new item contains the one-character search text but not the two-character one. The next
    // search therefore shows just the renamed supplier, and the one after it also shows the new
    // line, placed with the undated estimate.
    other.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, HATTYUSAKI_ID) VALUES "
                                 "('0000090104', '0000090001', '材木', '0000000077')"));
    other.commit();
    EXPECT_EQ(type("材料"), (QStringList{QStringLiteral("0000090102/"), QStringLiteral("0000080101/山田建材")}));
    EXPECT_EQ(type("材"), (QStringList{QStringLiteral("0000090102/"), QStringLiteral("0000090104/山田建材"),
                                       QStringLiteral("0000080101/山田建材")}));
    other.execute(QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID = '0000080001'"));
    other.execute(QStringLiteral("DELETE FROM T_MITSUMORI WHERE M_ID = '0000080001'"));
    EXPECT_EQ(type("材料"), QStringList{QStringLiteral("0000090102/")});
    EXPECT_EQ(dlg.SB_COUNT->text(), QStringLiteral("1 件"));
    other.disconnect();
}

TEST_F(KomokuRirekiTest, CellTransferAsksOnlyBeforeOverwritingADifferentValue)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    withWindow(w, "0000090102", [&](TF_komoku_rireki &dlg) {
        cell(dlg, "TANI");  // empty: written without a question
        EXPECT_EQ(lv(w, "TANI"), QStringLiteral("m"));
        cell(dlg, "TEKIYO");  // equal: no question
        EXPECT_TRUE(shown.isEmpty());
        // The answer must be queued before the transfer, since the question comes up and is
        // answered inside that call. With No the quantity stays 2.
        answers = {MessageBox::Result::No};
        cell(dlg, "M_SU");
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], QStringLiteral("見積書の　見積;数量　を上書きしてよろしいですか？\r\n\r\n現在の値：　2\r\n"
                                           "新しい値：　5"));
        EXPECT_EQ(lv(w, "M_SU"), QStringLiteral("2"));
        answers = {MessageBox::Result::Yes};
        cell(dlg, "M_SU");
        EXPECT_EQ(lv(w, "M_SU"), QStringLiteral("5"));
        // 5×1000; only the quantity was transferred, so the new amount comes from the editor's own
        // calculation.
        EXPECT_EQ(lv(w, "M_KEI"), QStringLiteral("5000"));  // the line was recalculated
        cell(dlg, "HATTYUSAKI_NAME");  // the supplier goes by id
        EXPECT_EQ(lv(w, "HATTYUSAKI_ID"), QStringLiteral("0000000077"));
        // The two questions about the quantity are still in the list and would hide whether the
        // next transfer asks.
        shown.clear();
        cell(dlg, "KOJI_NAME");  // an estimate column: nothing
        EXPECT_TRUE(shown.isEmpty());
        // Cell transfers leave the window open for further cells; the line transfer closes it.
        EXPECT_TRUE(dlg.isVisible());
    });
}

TEST_F(KomokuRirekiTest, LineTransferCopiesTheLineAndCloses)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    withWindow(w, "0000090102", [&](TF_komoku_rireki &dlg) {
        dlg.A_TENKI_ALL->trigger();
        // No question comes up although the quantity differs (2 against 5): the overwrite question
        // belongs to the cell transfer alone.
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_EQ(lv(w, "M_SU"), QStringLiteral("5"));
    EXPECT_EQ(lv(w, "TANI"), QStringLiteral("m"));
    EXPECT_EQ(lv(w, "HATTYUSAKI_ID"), QStringLiteral("0000000077"));
    EXPECT_EQ(lv(w, "KOMOKU_NAME"), QStringLiteral("材料"));
    // The transfer copies contents, not identity. Taking over the id as well would make the line
    // pass for the older estimate's record.
    EXPECT_EQ(lv(w, "M_SUB_ID"), QStringLiteral("0000090102"));  // still the editor's own line
}

TEST_F(KomokuRirekiTest, NoTransferIntoALineWithLowerLevels)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    withWindow(w, "0000090101", [&](TF_komoku_rireki &dlg) {
        cell(dlg, "M_SU");
        dlg.A_TENKI_ALL->trigger();
        // One refusal for the cell and one for the whole line, so both ways in check for lower
        // levels. The checks after the window confirm that quantity and unit kept their values.
        EXPECT_EQ(shown, QStringList({TF_komoku_rireki::ParentText, TF_komoku_rireki::ParentText}));
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_EQ(lv(w, "M_SU"), QStringLiteral("1"));
    EXPECT_EQ(lv(w, "TANI"), QStringLiteral("<null>"));
}

TEST_F(KomokuRirekiTest, StartsTheProgramItselfOnTheFoundLine)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    QString program;
    QStringList args;
    // Records the call instead of starting a second process, and returns true as a successful
    // start would.
    TF_komoku_rireki::StartDetached = [&](const QString &p, const QStringList &a) {
        program = p;
        args = a;
        return true;
    };
    TF_komoku_rireki dlg(w, list);
    dlg.show();
    dlg.A_SHELLEXECUTE->trigger();  // nothing found yet: nothing started
    EXPECT_TRUE(program.isEmpty());
    dlg.E_KOMOKU_NAME->setText(QStringLiteral("材料"));
    dlg.A_EXEC_SQL->trigger();
    dlg.Result().Locate(QStringLiteral("M_SUB_ID"), QStringLiteral("0000080101"));
    dlg.A_SHELLEXECUTE->trigger();
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    // Has to hold before first() and last(), which must not be called on an empty list. The four
    // words between them depend on the window's position and size and are not compared.
    ASSERT_EQ(args.size(), 6);
    // The id of the estimate that owns the found line, not of the one open in the editor.
    EXPECT_EQ(args.first(), QStringLiteral("0000080001"));
    EXPECT_EQ(args.last(), QStringLiteral("0000080101"));
}

}  // namespace
