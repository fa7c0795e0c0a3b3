// The record dialog on the phrase members: the order number of a new row,
// the save error of an existing text, the questions of cancel and close, a
// key-changing edit, and the checks of an empty text.

#include "masters/phrase_dialogs.h"
#include "platform/dataset/field.h"
#include "tests/masters/masters_fixture.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QPushButton>

using namespace masters;

namespace {

using R = MessageBox::Result;

// Both phrase tables are emptied before a test runs, so the order numbers and row counts it
// expects come from the rows it inserts itself. Dialogs are shown without a modal loop: the test
// body keeps control and can trigger an action, read the widgets and trigger again.
class RecordDialogTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_KOMOKU"));
        exec(QStringLiteral("DELETE FROM T_SHIYO"));
    }
    // A dialog shown (not modally) in the mode asked.
    template <class D>
    std::unique_ptr<D> open(bool isNew, const QString &key = {})
    {
        // No Qt parent, so the returned unique_ptr is the sole owner. Tests read COMMIT_FLG and
        // isVisible() after the dialog has closed, and it must still exist then.
        auto d = std::make_unique<D>(nullptr);
        d->SetMode(isNew);
        d->OPEN_KEY = key;
        d->show();
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function that returns the dialog.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    int rows(const QString &table, const QString &where)
    {
        // The two-argument arg() fills both places in one pass, so a percent sign inside the
        // condition is left alone. The condition goes into the SQL as written; quotes in its
        // values must already be doubled.
        return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
    }
};

// The last case tells the rules apart: with 3, 12 and 7 stored, the largest plus one is 13, the
// count plus one would be 4 and the last inserted plus one would be 8.
TEST_F(RecordDialogTest, NewRowTakesOneAboveTheLargestOrderNumber)
{
    struct Case {
        std::vector<std::pair<const char *, int>> existing;
        double expected;
    };
    const Case cases[] = {
        {{}, 1},                                   // empty table
        {{{"A", 12}}, 13},                         // the largest, not the count
        {{{"A", 3}, {"B", 12}, {"C", 7}}, 13},
    };
    for (const Case &c : cases) {
        // Without this the row saved in the round before would raise the largest number, and its
        // text 内装工事 would be refused as already existing.
        exec(QStringLiteral("DELETE FROM T_KOMOKU"));
        for (const auto &[text, sort] : c.existing)
            exec(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('%1', %2)")
                     .arg(QLatin1String(text))
                     .arg(sort));
        auto d = open<TF_komoku_sub>(true);
        type(d->DBE_KOMOKU_NAME, QStringLiteral("内装工事"));
        d->A_COMMIT->trigger();
        EXPECT_TRUE(d->COMMIT_FLG);
        EXPECT_EQ(real(QStringLiteral("SELECT SORT_ID FROM T_KOMOKU WHERE KOMOKU_NAME = '内装工事'")), c.expected);
    }
    // The message texts of all three rounds gather in one list, so a single check at the end
    // covers every save; the joined texts show which message came up.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// The refused save must leave no trace: the dialog keeps its text and can save again, and the
// corrected row gets order number 2, one above the single stored row.
TEST_F(RecordDialogTest, AnExistingTextIsRefusedAndTheEditStays)
{
    exec(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('解体工事', 1)"));
    auto d = open<TF_komoku_sub>(true);
    type(d->DBE_KOMOKU_NAME, QStringLiteral("解体工事"));
    d->A_COMMIT->trigger();
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_TRUE(d->isVisible());
    // value(0) gives an empty string when no message came up, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(shown.value(0), kRegisterErrorText);
    EXPECT_EQ(d->DBE_KOMOKU_NAME->text(), QStringLiteral("解体工事"));
    // Corrected, the same dialog saves.
    type(d->DBE_KOMOKU_NAME, QStringLiteral("解体工事２"));
    d->A_COMMIT->trigger();
    EXPECT_TRUE(d->COMMIT_FLG);
    EXPECT_EQ(rows(QStringLiteral("T_KOMOKU"), QStringLiteral("KOMOKU_NAME = '解体工事２' AND SORT_ID = 2")), 1);
}

// The blank text mixes an ideographic space with two ordinary ones, and both kinds must count as
// blank. The second half shows that the check does not trim what is stored: ' 足場 ' is found with
// its blanks.
TEST_F(RecordDialogTest, BlankTextIsRefusedButSurroundingBlanksAreKept)
{
    auto d = open<TF_komoku_sub>(true);
    type(d->DBE_KOMOKU_NAME, QStringLiteral("　  "));
    d->A_COMMIT->trigger();
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_EQ(shown, QStringList{QStringLiteral("項目を入力してください。")});
    EXPECT_EQ(QApplication::focusWidget(), d->DBE_KOMOKU_NAME);
    type(d->DBE_KOMOKU_NAME, QStringLiteral(" 足場 "));
    d->A_COMMIT->trigger();
    EXPECT_TRUE(d->COMMIT_FLG);
    EXPECT_EQ(rows(QStringLiteral("T_KOMOKU"), QStringLiteral("KOMOKU_NAME = ' 足場 '")), 1);
}

// The text is itself the key, so the save changes the very value it has to find the row by. It
// must look for W900, the text the dialog was opened with, and not for the W1200 now in the field.
TEST_F(RecordDialogTest, EditFindsTheRowByItsOldText)
{
    exec(QStringLiteral("INSERT INTO T_SHIYO (SHIYO, SORT_ID) VALUES ('W900', 4)"));
    auto d = open<TF_shiyo_sub>(false, QStringLiteral("W900"));
    EXPECT_EQ(d->DBE_SHIYO->text(), QStringLiteral("W900"));
    type(d->DBE_SHIYO, QStringLiteral("W1200"));
    d->A_COMMIT->trigger();
    EXPECT_TRUE(d->COMMIT_FLG);
    // Order number 4 carried over shows that the row itself was changed; no row left under W900
    // shows that it was not copied.
    EXPECT_EQ(rows(QStringLiteral("T_SHIYO"), QStringLiteral("SHIYO = 'W1200' AND SORT_ID = 4")), 1);
    EXPECT_EQ(rows(QStringLiteral("T_SHIYO"), QStringLiteral("SHIYO = 'W900'")), 0);
}

// Another workstation's save holds the row and does not end: the save gives
// up within its limit, says the row is being saved elsewhere, and the dialog
// stays open with what was typed; once the holder is gone it saves.
TEST_F(RecordDialogTest, ARowHeldElsewhereIsRefusedInTimeAndTheEditStays)
{
    exec(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('解体工事', 1)"));
    // A second connection to the same data, so that its transaction competes with the dialog's
    // save as another client's would.
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(5);
    // Setting SORT_ID to itself leaves the value as it was, but the uncommitted update holds the
    // row until this transaction ends.
    other.execute(QStringLiteral("UPDATE T_KOMOKU SET SORT_ID = SORT_ID WHERE KOMOKU_NAME = '解体工事'"));

    auto d = open<TF_komoku_sub>(false, QStringLiteral("解体工事"));
    type(d->DBE_KOMOKU_NAME, QStringLiteral("解体工事（内装）"));
    // Lowered before the save that runs into the held row, so that the wait ends within the two
    // seconds checked below.
    dm.SAVE_LOCK_TIMEOUT = 1;
    QElapsedTimer clock;
    // Started right before the save, so the time taken to open the dialog and type does not count
    // against the limit.
    clock.start();
    d->A_COMMIT->trigger();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shown, QStringList{QStringLiteral("この項目は他のクライアントで保存中です。\r\n"
                                                "しばらくしてから再度登録してください。")});
    EXPECT_EQ(d->DBE_KOMOKU_NAME->text(), QStringLiteral("解体工事（内装）"));

    // Ending the transaction releases the row. The next save is triggered without retyping, so the
    // refused one must have kept both the edit and the old key.
    other.rollback();
    other.disconnect();
    d->A_COMMIT->trigger();
    EXPECT_TRUE(d->COMMIT_FLG);
    EXPECT_EQ(rows(QStringLiteral("T_KOMOKU"), QStringLiteral("KOMOKU_NAME = '解体工事（内装）'")), 1);
}

TEST_F(RecordDialogTest, CancelAsksOnlyWithChanges)
{
    exec(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('塗装', 1)"));
    // Untouched, new or edited: closes at once.
    for (bool isNew : {true, false}) {
        auto d = open<TF_komoku_sub>(isNew, isNew ? QString() : QStringLiteral("塗装"));
        d->A_CANCEL->trigger();
        EXPECT_FALSE(d->isVisible());
        EXPECT_FALSE(d->COMMIT_FLG);
    }
    EXPECT_TRUE(requests.empty());
    // After typing: asks with No focused; No keeps the dialog and the text.
    auto d = open<TF_komoku_sub>(false, QStringLiteral("塗装"));
    type(d->DBE_KOMOKU_NAME, QStringLiteral("塗装工事"));
    answers = {R::No};
    d->A_CANCEL->trigger();
    // ASSERT, because the next lines index requests[0] and would read past the end if no question
    // had been asked.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, kCancelQuestionText);
    EXPECT_EQ(requests[0].defaultButton, R::No);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->DBE_KOMOKU_NAME->text(), QStringLiteral("塗装工事"));
    answers = {R::Yes};
    d->A_CANCEL->trigger();
    EXPECT_FALSE(d->isVisible());
    // The typed 塗装工事 was dropped: the stored text is still the old one.
    EXPECT_EQ(rows(QStringLiteral("T_KOMOKU"), QStringLiteral("KOMOKU_NAME = '塗装'")), 1);
}

TEST_F(RecordDialogTest, CloseBoxAsksAndAFailedSaveKeepsTheDialogOpen)
{
    exec(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('電気', 1)"));
    auto d = open<TF_komoku_sub>(true);
    type(d->DBE_KOMOKU_NAME, QStringLiteral("電気"));
    // Cancel: stays with the text.
    answers = {R::Cancel};
    // close() sends the same close event as the window's close box. The dialog can ignore that
    // event, and then stays visible.
    d->close();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shown.value(0), kSaveQuestionText);
    // Yes, but the text exists: the error, and still open with the edit.
    answers = {R::Yes};
    d->close();
    EXPECT_TRUE(d->isVisible());
    // Index 2, since the list keeps growing: 0 is the save question answered with Cancel, 1 the
    // same question answered with Yes, 2 the error of the failed save.
    EXPECT_EQ(shown.value(2), kRegisterErrorText);
    EXPECT_EQ(d->DBE_KOMOKU_NAME->text(), QStringLiteral("電気"));
    EXPECT_FALSE(d->COMMIT_FLG);
    // Yes after a correction: saved and closed.
    type(d->DBE_KOMOKU_NAME, QStringLiteral("電気設備"));
    answers = {R::Yes};
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->COMMIT_FLG);
    EXPECT_EQ(rows(QStringLiteral("T_KOMOKU"), QStringLiteral("KOMOKU_NAME = '電気設備'")), 1);
}

// The two dialogs differ on purpose here: this one asks even when nothing was typed. Yes then
// saves H2400 over itself, which must not be refused as an existing text.
TEST_F(RecordDialogTest, SpecificationDialogAsksAtTheCloseBoxEvenUntouched)
{
    exec(QStringLiteral("INSERT INTO T_SHIYO (SHIYO, SORT_ID) VALUES ('H2400', 1)"));
    auto d = open<TF_shiyo_sub>(false, QStringLiteral("H2400"));
    answers = {R::Yes};
    d->close();
    EXPECT_EQ(shown, QStringList{kSaveQuestionText});
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->COMMIT_FLG);
    // The item-name dialog closes an untouched edit without a question.
    shown.clear();
    auto k = open<TF_komoku_sub>(true);
    k->close();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(k->isVisible());
}

TEST_F(RecordDialogTest, OpenerRefusesASecondDialogAndFreesTheFirst)
{
    TF_komoku_sub *first = nullptr;
    // Starts as true, so that false at the end proves the nested call ran and was refused.
    bool nestedCommitted = true;
    // Runs inside the modal loop of the outer call below, so it must be registered before that
    // call. The nested opener gets the same F_komoku_sub, which is in use at that moment.
    onModal([&](QWidget *w) {
        auto *d = qobject_cast<TF_komoku_sub *>(w);
        ASSERT_TRUE(d);
        first = d;
        nestedCommitted = RunRecordDialog<TF_komoku_sub>(F_komoku_sub, nullptr, QStringLiteral("すでに項目登録画面が開かれています。"),
                                                          [](TF_komoku_sub &) {});
        type(d->DBE_KOMOKU_NAME, QStringLiteral("防水"));
        d->A_COMMIT->trigger();
    });
    QString saved;
    // The first callback prepares the dialog before it is shown. The last one reads the saved text
    // while the dataset is still open; once the call returns, the dataset is closed and
    // F_komoku_sub is null.
    const bool committed = RunRecordDialog<TF_komoku_sub>(
        F_komoku_sub, nullptr, QStringLiteral("すでに項目登録画面が開かれています。"),
        [](TF_komoku_sub &d) { d.SetMode(true); },
        [&](TF_komoku_sub &d) { saved = d.DataSet()->FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(); });
    // The pointer is compared with null and must not be followed: the dialog it named is gone by
    // now.
    EXPECT_TRUE(first);
    EXPECT_FALSE(nestedCommitted);
    EXPECT_TRUE(committed);
    EXPECT_EQ(saved, QStringLiteral("防水"));
    EXPECT_EQ(shown.value(0), QStringLiteral("すでに項目登録画面が開かれています。"));
    EXPECT_EQ(F_komoku_sub, nullptr);
    EXPECT_FALSE(dm.CDS_KOMOKU->Active());
}

}  // namespace
