// The item-name pick list on a real database: moving rows and what a failed
// move leaves behind, a history text taken into the master, the delayed
// search, the search words kept, choosing, and the program's pick lists.

#include "masters/master_pick_lists.h"
#include "masters/phrase_dialogs.h"
#include "masters/phrase_lists.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "tests/masters/masters_fixture.h"

#include <QComboBox>

using namespace masters;

namespace {

using R = MessageBox::Result;

// Starts each test with the master rows A, B, C at SORT_ID 1, 2, 3. The tests drive the dialog's
// actions and then compare three places: the rows of the shared datasets in `list`, the table
// itself, and the messages collected in `shown`.
class PickListTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_KOMOKU"));
        for (auto [text, sort] : {std::pair{"A", 1}, {"B", 2}, {"C", 3}})
            exec(QStringLiteral("INSERT INTO T_KOMOKU (KOMOKU_NAME, SORT_ID) VALUES ('%1', %2)")
                     .arg(QLatin1String(text))
                     .arg(sort));
    }
    // CALL is set before show(), so the dialog already has it when it appears. The wait for
    // activation matters to the tests that type keys or move the focus.
    std::unique_ptr<TF_komoku_list> open(const QString &call = QStringLiteral("見積"))
    {
        auto l = std::make_unique<TF_komoku_list>(nullptr);
        l->CALL = call;
        l->show();
        l->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(l.get()));
        return l;
    }
    // Reads the rows by position, in the order shown, instead of stepping through the records,
    // since tests ask for the current record right afterwards.
    QStringList shownRows(ds::ClientDataSet &d, const char *field = "KOMOKU_NAME")
    {
        QStringList r;
        const int f = d.FieldByName(QLatin1String(field)).Index();
        for (int i = 0; i < d.VisibleRowCount(); ++i)
            r << d.VisibleText(i, f);
        return r;
    }
    QString current(ds::ClientDataSet &d) { return d.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(); }
    // Asks the table, not the dataset, so it shows what was really saved; the tests take −1 to
    // mean that the row is gone.
    double sortOf(const char *text)
    {
        return real(QStringLiteral("SELECT SORT_ID FROM T_KOMOKU WHERE KOMOKU_NAME = '%1'").arg(QLatin1String(text)));
    }
};

TEST_F(PickListTest, MovedRowTakesItsPlaceAtOnceAndAfterAReRead)
{
    auto l = open();
    ds::ClientDataSet &m = *list.CDS_KOMOKU_LIST;
    ASSERT_EQ(shownRows(m), (QStringList{"A", "B", "C"}));
    m.First();
    l->A_UP->trigger();  // the first row up: nothing
    m.Last();
    l->A_DOWN->trigger();  // the last row down: nothing
    EXPECT_EQ(m.ChangeCount(), 0);
    // C is current after Last() and changes places with B: their SORT_ID values 3 and 2 are
    // swapped. No change stays pending, because the move is saved at once.
    l->A_UP->trigger();
    EXPECT_EQ(shownRows(m), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(current(m), QStringLiteral("C"));
    EXPECT_EQ(m.ChangeCount(), 0);
    EXPECT_EQ(sortOf("C"), 2);
    EXPECT_EQ(sortOf("B"), 3);
    m.First();
    l->A_DOWN->trigger();
    EXPECT_EQ(shownRows(m), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(current(m), QStringLiteral("A"));
    EXPECT_TRUE(shown.isEmpty());
    // The first dialog is closed before the next one opens, as both work on the same dataset in
    // `list`.
    l.reset();
    auto again = open();
    EXPECT_EQ(shownRows(*list.CDS_KOMOKU_LIST), (QStringList{"C", "A", "B"}));
}

TEST_F(PickListTest, FailedMoveLeavesNothingForALaterSave)
{
    auto l = open();
    ds::ClientDataSet &m = *list.CDS_KOMOKU_LIST;
    // Deleted behind the dialog's back: the dataset still shows B, so the move is tried and fails
    // in the database.
    exec(QStringLiteral("DELETE FROM T_KOMOKU WHERE KOMOKU_NAME = 'B'"));  // another workstation
    m.Last();
    l->A_UP->trigger();  // C with B, which is gone
    EXPECT_EQ(shown, QStringList{kMoveErrorText});
    EXPECT_EQ(m.ChangeCount(), 0);
    EXPECT_EQ(shownRows(m), (QStringList{"A", "C"}));  // read again
    EXPECT_EQ(current(m), QStringLiteral("C"));
    // A later delete sends the delete alone.
    m.First();
    // Queues the reply to the delete question, which would otherwise have none prepared.
    answers = {R::Yes};
    l->A_DELETE->setEnabled(true);
    l->A_DELETEExecute();
    // C still has 3, not the 2 the failed move would have given it, so this save carried nothing
    // over from that move.
    EXPECT_EQ(sortOf("C"), 3);
    EXPECT_EQ(sortOf("A"), -1);
    EXPECT_EQ(shownRows(m), QStringList{"C"});
}

TEST_F(PickListTest, HistoryTextTakenIntoTheMasterIsCutToItsWidth)
{
    const QString longText = QString(300, u'長');
    fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) "
                                               "VALUES ('0000000001', '0000000001', :K)"));
    s.set(QStringLiteral("K"), longText);
    s.execute();
    auto l = open();
    l->ShowPage(true);
    ds::ClientDataSet &h = *list.CDS_KOMOKU_RIREKI;
    ASSERT_EQ(h.RecordCount(), 1);
    // Stays −1 if the record dialog does not open, so the check below fails for that case too.
    int startLength = -1;
    // Registered before the trigger, because the action does not return until the modal dialog is
    // closed; the handler commits it from inside.
    onModal([&](QWidget *w) {
        auto *d = qobject_cast<TF_komoku_sub *>(w);
        ASSERT_TRUE(d);
        startLength = d->DBE_KOMOKU_NAME->text().size();
        d->A_COMMIT->trigger();
    });
    l->A_RIREKI_INSERT->trigger();
    EXPECT_EQ(startLength, 200);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(sortOf("A") , 1);
    // The new row is placed after C, at 3 + 1 = 4. Looking it up by length also proves that 200 of
    // the 300 characters were stored.
    EXPECT_EQ(real(QStringLiteral("SELECT SORT_ID FROM T_KOMOKU WHERE CHAR_LENGTH(KOMOKU_NAME) = 200")), 4);
    ds::ClientDataSet &m = *list.CDS_KOMOKU_LIST;
    EXPECT_EQ(current(m), longText.left(200));
}

TEST_F(PickListTest, SearchRunsOnceAfterTheLastKeyAndKeepsItsWords)
{
    auto l = open();
    ds::ClientDataSet &m = *list.CDS_KOMOKU_LIST;
    int opens = 0;
    // Hooked in after open(), so the read made while the dialog opens is not counted.
    m.AfterOpen = [&](ds::ClientDataSet &) { ++opens; };
    l->E_ID->setFocus();
    // The keys come 20 ms apart, and each must put the search off again: three letters end in one
    // read, not three.
    QTest::keyClicks(l->E_ID, QStringLiteral("abc"), Qt::NoModifier, 20);
    EXPECT_EQ(opens, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens > 0; }, 5000));
    EXPECT_FALSE(l->Timer1->isActive());  // nothing more to come
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(l->E_ID->currentText(), QStringLiteral("ABC"));  // typed as capitals
    EXPECT_EQ(m.RecordCount(), 0);
    // Quotes, "%" and a character outside the basic plane are only parameters.
    for (const QString &word : {QStringLiteral("'"), QStringLiteral("%"), QString::fromUtf8("𠮷")}) {
        // Calling the action directly searches at once, without waiting for the timer.
        l->E_ID->setEditText(word);
        l->A_DATASET_OPENExecute();
    }
    EXPECT_EQ(m.RecordCount(), 0);
    l->E_ID->setEditText(QStringLiteral("B"));
    l->A_DATASET_OPENExecute();
    EXPECT_EQ(m.RecordCount(), 1);
    // Leaving the box keeps the word first.
    l->E_ID->setEditText(QStringLiteral("B"));
    // Moving the focus to the grid is what stores the word, in the box's list and in the registry
    // as WORD1.
    l->RxDBGrid1->setFocus();
    EXPECT_EQ(l->E_ID->itemText(0), QStringLiteral("B"));
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_komoku_list"), false));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("WORD1"), {}), QStringLiteral("B"));
    // The hook refers to the local `opens`, while the dataset outlives this test body, so it has
    // to be removed here.
    m.AfterOpen = nullptr;
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PickListTest, ChoosingAnEmptyListGivesAnEmptyText)
{
    exec(QStringLiteral("DELETE FROM T_KOMOKU"));
    auto l = open();
    // Choosing with no row still counts as a choice: SELECT_FLG is set and the text is empty.
    l->Choose(l->RxDBGrid1);
    EXPECT_TRUE(l->SELECT_FLG);
    EXPECT_TRUE(l->KOMOKU_NAME.isEmpty());
}

TEST_F(PickListTest, OrdersMakeTheParentBoxReadOnlyAndPageAndOrderAreKept)
{
    {
        // The inner block destroys this dialog before the second opens, so page and order can
        // reach the second only through what was kept.
        auto l = open(QStringLiteral("注文"));
        EXPECT_TRUE(l->E_P_KOMOKU->isReadOnly());
        l->ShowPage(true);
        l->SetHistoryOrder(kOrderAsc);
    }
    auto l = open();
    EXPECT_FALSE(l->E_P_KOMOKU->isReadOnly());
    EXPECT_TRUE(l->HistoryShown());
    EXPECT_TRUE(l->A_ASC->isChecked());
    EXPECT_EQ(l->RIREKI_ORDER, kOrderAsc);
}

TEST_F(PickListTest, ProgramPickListsReturnTheChosenPhrase)
{
    TMasterPickLists lists;
    // Pick() blocks while its dialog is open, so the choice is prepared beforehand and made from
    // inside the handler.
    onModal([&](QWidget *w) {
        auto *l = qobject_cast<TF_komoku_list *>(w);
        ASSERT_TRUE(l);
        EXPECT_EQ(F_komoku_list, l);
        EXPECT_EQ(l->CB_FILTER->currentText(), QStringLiteral("B"));
        list.CDS_KOMOKU_LIST->Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("B"));
        l->Choose(l->RxDBGrid1);
    });
    PickRequest rq;
    rq.call = QStringLiteral("見積");
    rq.filter = QStringLiteral("B");
    const std::optional<PickResult> r = lists.Pick(PickKind::Komoku, rq, nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->value, QStringLiteral("B"));
    // The global pointer is set while the dialog is open, as the handler checks, and must be null
    // again afterwards.
    EXPECT_EQ(F_komoku_list, nullptr);
    // A list closed without a choice gives nothing.
    onModal([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    // The empty optional means closed without a choice, which differs from a chosen empty text.
    EXPECT_FALSE(lists.Pick(PickKind::Tani, rq, nullptr));
}

}  // namespace
