// The estimate, invoice and project pick lists on a real database: the lock
// checks of each caller mode, continuous linking to a project, the kept sort
// (a bogus one is ignored), literal filter words, what the invoice and
// project lists do differently, and the openers behind the program's pick
// lists. The folder tree is a small stand-in that records what it is asked.

#include "lists/picks/document_pick_lists.h"
#include "masters/master_pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace lists;

namespace {

// The folder tree: the clause it was given, the folders it was built on.
struct FakePane : IFolderPane {
    QLabel widget;
    Clause clause;
    QStringList builtOn;
    QString focused;
    QWidget *Widget() override { return &widget; }
    // Logs a marker instead of an id, so builtOn tells the two ways of building apart.
    void Build() override { builtOn << QStringLiteral("<remembered>"); }
    void BuildOn(const QString &id) override
    {
        builtOn << id;
        // Building on a folder also focuses it. A list that saves the focused folder when it
        // closes then writes this id unless the test moves the focus.
        focused = id;
    }
    Clause FolderClause() const override { return clause; }
    QString FocusedFolderId() const override { return focused; }
};

class DocumentPickListTest : public MastersFixture {
protected:
    // Not owned: the list holds the pane, and each new list replaces the pointer. Use it only
    // while that list is alive.
    FakePane *pane = nullptr;  // the last list's tree
    FolderPaneFactory folders()
    {
        return [this](TDocPickList &) {
            auto p = std::make_unique<FakePane>();
            // The raw pointer is taken first, because returning the pane hands its ownership to
            // the list.
            pane = p.get();
            return p;
        };
    }
    // Inserts one estimate. An empty project or folder and an open lock are stored as NULL, not as
    // empty text, which matters to the lists that offer only estimates without a project.
    void estimate(const QString &id, const QString &no, const QString &cust = QStringLiteral("顧客"),
                  const QString &koji = QString(), bool locked = false, const QString &folder = QString())
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME, KOJI_ID, LOCK_FLG, "
                                                   "M_FOLDER_ID, M_KEI, M_KEI_KOMI) VALUES (:ID, :NO, :C, :K, :L, :F, "
                                                   "1000, 1100)"));
        s.set(QStringLiteral("ID"), id);
        s.set(QStringLiteral("NO"), no);
        s.set(QStringLiteral("C"), cust);
        koji.isEmpty() ? s.setNull(QStringLiteral("K")) : s.set(QStringLiteral("K"), koji);
        locked ? s.set(QStringLiteral("L"), QStringLiteral("●")) : s.setNull(QStringLiteral("L"));
        folder.isEmpty() ? s.setNull(QStringLiteral("F")) : s.set(QStringLiteral("F"), folder);
        s.execute();
    }
    // The default folder is the id that the estimate list uses as the root of its tree. The name
    // is built from the code: K9 gives 工事K9.
    void project(const QString &id, const QString &cd, const QString &folder = QStringLiteral("0000000000"),
                 bool locked = false)
    {
        // The lock value carries its own quotes, so that the same place can take either the mark
        // or a bare NULL.
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, K_FOLDER_ID, LOCK_FLG) "
                            "VALUES ('%1', '%2', '工事%2', '%3', %4)")
                 .arg(id, cd, folder, locked ? QStringLiteral("'●'") : QStringLiteral("NULL")));
    }
    void lockSettings(int use, int uchiwakeRead)
    {
        exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = %1, UCHIWAKE_READ_FLG = %2").arg(use).arg(uchiwakeRead));
        // The update goes past the lookup dataset, so it is closed and opened again; otherwise the
        // lists would go on using the settings read earlier.
        lookup.CDS_T_LOCK->Close();
        lookup.CDS_T_LOCK->Open(dm.SQLC_DB);
    }
    // Creates a list with the recording tree, lets the caller fill its fields and only then shows
    // it. The order matters, since the mode, the caller's project and the row to locate are read
    // when the window is shown.
    template <class L>
    std::unique_ptr<L> open(const std::function<void(L &)> &prepare = {})
    {
        auto l = std::make_unique<L>(nullptr, folders());
        if (prepare)
            prepare(*l);
        l->show();
        // An EXPECT, because a googletest ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(l.get()));
        return l;
    }
    // Collects one field over the visible rows in their current order, so a comparison checks the
    // filter and the sort together.
    static QStringList column(ds::ClientDataSet &d, const char *field)
    {
        QStringList r;
        const int f = d.FieldByName(QLatin1String(field)).Index();
        for (int i = 0; i < d.VisibleRowCount(); ++i)
            r << d.VisibleText(i, f);
        return r;
    }
    // Gives the first column of the first row. NULL and a missing row both read as <null>, which
    // keeps them apart from an empty string.
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() && !s.isNull(0) ? s.asString(0) : QStringLiteral("<null>");
    }
    static void writeSetting(const QString &form, const QString &name, const QString &value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(PickRegistryKey(form), true));
        reg.WriteString(name, value);
    }
    static QString setting(const QString &form, const QString &name)
    {
        os::Registry reg;
        return reg.OpenKey(PickRegistryKey(form), true) ? reg.ReadStr(name, QStringLiteral("<none>")) : QString();
    }
};

const QString kLockedM = QStringLiteral("この見積書はロックされています。");
const QString kLockedS = QStringLiteral("この請求書はロックされています。");

TEST_F(DocumentPickListTest, LockChecksFollowTheCallerModeAndTheLockSettings)
{
    // One choice under one pair of lock settings. The flag locked picks the document, and chosen
    // says whether the list accepts it.
    struct Case {
        const char *kind;  // "M" estimates, "S" invoices
        const char *call;
        int use, uchiwakeRead;
        bool locked, chosen;
    };
    // For the invoice editor the read flag decides: with the lock feature on, 0 lets a locked
    // estimate through and 1 refuses it. Project registration refuses a locked document even with
    // that flag at 0. Switching the lock feature off lifts the check in both modes, and an empty
    // mode checks nothing.
    const Case cases[] = {
        {"M", "", 1, 1, true, true},          // a plain choice takes a locked estimate
        {"M", "請求書", 1, 0, true, true},    // the invoice editor only when reading lines is free
        {"M", "請求書", 1, 1, true, false},
        {"M", "請求書", 0, 1, true, true},    // lock feature off: nothing is locked
        {"M", "工事登録", 1, 0, true, false},
        {"M", "工事登録", 0, 0, true, true},
        {"M", "工事登録", 1, 0, false, true},
        {"S", "工事登録", 1, 0, true, false},
        {"S", "工事登録", 0, 0, true, true},
        {"S", "", 1, 1, true, true},
    };
    // Both tables get the locked document under id 1 and the open one under id 2, so one choice of
    // id serves estimates and invoices alike.
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, LOCK_FLG) VALUES ('0000000001', '1', '●')"));
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO) VALUES ('0000000002', '2')"));
    estimate(QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("a"), {}, true);
    estimate(QStringLiteral("0000000002"), QStringLiteral("2"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.call + " use " + std::to_string(c.use) + " read " +
                     std::to_string(c.uchiwakeRead) + (c.locked ? " locked" : " open"));
        // Done before the list is opened, so that it works with the settings of this case.
        lockSettings(c.use, c.uchiwakeRead);
        shown.clear();
        const QString id = c.locked ? QStringLiteral("0000000001") : QStringLiteral("0000000002");
        // Held by the common base, so the checks below are the same for both lists. The window is
        // destroyed at the end of each round, before the next case changes the settings.
        std::unique_ptr<TDocPickList> l;
        if (*c.kind == 'M')
            l = open<TF_mitsumori_list>([&](TF_mitsumori_list &w) { w.CALL = QString::fromUtf8(c.call); });
        else
            l = open<TF_seikyu_list>([&](TF_seikyu_list &w) { w.CALL = QString::fromUtf8(c.call); });
        // The key differs by list, M_ID or S_ID, so it is taken from the list's own description.
        ASSERT_TRUE(l->DataSet()->Locate(l->Spec().idField, id));
        l->Choose();
        // Acceptance shows in three places at once: the flag is set, the window closes and no
        // message appears. A refusal reverses all three.
        EXPECT_EQ(l->SELECT_FLG, c.chosen);
        EXPECT_EQ(l->isVisible(), !c.chosen);  // a refused document keeps the window open
        EXPECT_EQ(shown, c.chosen ? QStringList() : QStringList{*c.kind == 'M' ? kLockedM : kLockedS});
    }
}

TEST_F(DocumentPickListTest, ContinuousLinkingMovesEachEstimateToTheProjectAndOutOfTheList)
{
    lockSettings(1, 0);
    project(QStringLiteral("0000000009"), QStringLiteral("K9"));
    estimate(QStringLiteral("0000000001"), QStringLiteral("1"));
    estimate(QStringLiteral("0000000002"), QStringLiteral("2"));
    // Number 3 is locked but has no project, so it is offered and then refused. Number 4 already
    // belongs to the project and is not offered at first.
    estimate(QStringLiteral("0000000003"), QStringLiteral("3"), QStringLiteral("c"), {}, true);
    estimate(QStringLiteral("0000000004"), QStringLiteral("4"), QStringLiteral("d"), QStringLiteral("0000000009"));
    QStringList linked;
    auto l = open<TF_mitsumori_list>([&](TF_mitsumori_list &w) {
        // This mode brings up the box for continuous linking; LINK_KOJI_ID names the project that
        // the chosen estimates go to.
        w.CALL = kCallKojiToroku;
        w.LINK_KOJI_ID = QStringLiteral("0000000009");
        // Called once for each estimate that was linked, with its id.
        w.OnLinked = [&](const QString &id) { linked << id; };
    });
    EXPECT_TRUE(l->CB_RENZOKU->isVisible());
    ds::ClientDataSet &d = *list.CDS_MITSUMORI_LIST;
    // Only estimates without a project are offered.
    EXPECT_EQ(column(d, "M_NO"), (QStringList{"1", "2", "3"}));
    l->CB_RENZOKU->setChecked(true);
    // Chosen against the order of the list, so the callback is seen to follow the choices and not
    // the rows.
    for (const char *id : {"0000000002", "0000000001"}) {
        ASSERT_TRUE(d.Locate(QStringLiteral("M_ID"), QString::fromLatin1(id)));
        l->Choose();
    }
    EXPECT_EQ(linked, (QStringList{"0000000002", "0000000001"}));
    // Number 4 was there from the start, and numbers 2 and 1 were added.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE KOJI_ID = '0000000009'")), "3");
    EXPECT_EQ(column(d, "M_NO"), (QStringList{"3"}));
    EXPECT_TRUE(l->isVisible());
    // With continuous linking a choice is carried out on the spot, so the window stays open and no
    // result is handed back.
    EXPECT_FALSE(l->SELECT_FLG);
    EXPECT_TRUE(shown.isEmpty());
    // A locked estimate is refused and stays where it is.
    l->Choose();
    // No Locate is needed before this choice: number 3 is the only row left.
    EXPECT_EQ(shown, QStringList{kLockedM});
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000003'")), "<null>");
    // Linked estimates come back with the box ticked.
    l->CB_ALREADY->click();
    EXPECT_EQ(column(d, "M_NO"), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(DocumentPickListTest, ContinuousLinkingWithoutAProjectLinksNothing)
{
    estimate(QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("0000000008"));
    // The mode is set but LINK_KOJI_ID stays empty, so there is no project to link to.
    auto l = open<TF_mitsumori_list>([&](TF_mitsumori_list &w) { w.CALL = kCallKojiToroku; });
    // The estimate already has a project, so it is listed only with this box ticked.
    l->CB_ALREADY->click();
    l->CB_RENZOKU->setChecked(true);
    l->Choose();
    // The link is refused with a message instead of being written with an empty project id, which
    // would have cut the estimate from its project.
    EXPECT_EQ(shown, QStringList{QStringLiteral("登録エラーが発生しました。")});
    // The estimate keeps the project it had.
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000001'")), "0000000008");
}

TEST_F(DocumentPickListTest, AKeptSortEntersTheStatementOnlyWhenItNamesAColumnAndADirection)
{
    estimate(QStringLiteral("0000000001"), QStringLiteral("2"), QStringLiteral("b"));
    estimate(QStringLiteral("0000000002"), QStringLiteral("1"), QStringLiteral("c"));
    estimate(QStringLiteral("0000000003"), QStringLiteral("3"), QStringLiteral("a"));
    // The stored column, the stored direction and the text the statement has to end with.
    struct Case {
        const char *column, *direction, *orderBy;
    };
    // Column and direction are judged separately. An unknown column falls back to M_NO while a
    // valid DESC is kept; a direction other than DESC is dropped while a known column is kept. A
    // bare name gets its table alias: CUST_NAME becomes M. CUST_NAME and KOJI_CD becomes K.
    // KOJI_CD.
    const Case cases[] = {
        {"CUST_NAME", " DESC", "ORDER BY M. CUST_NAME DESC"},
        {"KOJI_CD", "", "ORDER BY K. KOJI_CD"},
        {"G. SYAIN_NAME_KANA", " DESC", "ORDER BY G. SYAIN_NAME_KANA DESC"},
        {"M_ID", "", "ORDER BY M. M_ID"},
        {"M_NO; DELETE FROM T_MITSUMORI", "", "ORDER BY M. M_NO"},
        {"(SELECT 1 FROM RDB$DATABASE)", " DESC", "ORDER BY M. M_NO DESC"},
        {"CUST_NAME", " DESC, 1/0", "ORDER BY M. CUST_NAME"},
        {"", "", "ORDER BY M. M_NO"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + "|" + c.direction);
        // Written before the list is opened, because it picks up the kept sort then.
        writeSetting(QStringLiteral("F_mitsumori_list"), QStringLiteral("ORDER_COLUMN"), QString::fromUtf8(c.column));
        writeSetting(QStringLiteral("F_mitsumori_list"), QStringLiteral("SORT_DIRECTION"),
                     QString::fromUtf8(c.direction));
        auto l = open<TF_mitsumori_list>();
        TDocPickList::Statement st;
        // Builds the statement again to look at its text. The dataset checks below show that the
        // one run at opening was accepted by the database.
        ASSERT_TRUE(l->BuildStatement(st));
        EXPECT_TRUE(st.sql.endsWith(QString::fromUtf8(c.orderBy))) << st.sql.toStdString();
        EXPECT_TRUE(list.CDS_MITSUMORI_LIST->Active()) << shown.join(u'|').toStdString();
        // A sort may change the order only, so all three estimates have to be listed.
        EXPECT_EQ(list.CDS_MITSUMORI_LIST->RecordCount(), 3);
    }
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")), "3");
}

TEST_F(DocumentPickListTest, TitleClicksFlipTheDirectionAndComeBackAtTheNextOpening)
{
    estimate(QStringLiteral("0000000001"), QStringLiteral("2"), QStringLiteral("b"));
    estimate(QStringLiteral("0000000002"), QStringLiteral("1"), QStringLiteral("c"));
    estimate(QStringLiteral("0000000003"), QStringLiteral("3"), QStringLiteral("a"));
    ds::ClientDataSet &d = *list.CDS_MITSUMORI_LIST;
    {
        auto l = open<TF_mitsumori_list>();
        // Without a kept sort the list is ordered by number, ascending.
        EXPECT_EQ(column(d, "M_NO"), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(d.FieldByName(QStringLiteral("M_NO")).AsString(), "3");  // ascending: on the last row
        // The direction flips even though the column is a new one: the list was ascending by
        // number and is now descending by customer.
        l->SortByTitle(QStringLiteral("CUST_NAME"));
        EXPECT_EQ(column(d, "CUST_NAME"), (QStringList{"c", "b", "a"}));
        EXPECT_EQ(d.FieldByName(QStringLiteral("CUST_NAME")).AsString(), "c");  // descending: on the first row
        // The last change before the block ends. Closing the list keeps the sort and the amount
        // choice for the next opening.
        l->CB_TAX->setCurrentText(QStringLiteral("税抜"));
    }
    auto l = open<TF_mitsumori_list>();
    EXPECT_EQ(column(d, "CUST_NAME"), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(l->CB_TAX->currentText(), "税抜");
    EXPECT_EQ(l->SB_PANEL1->text(), "【税抜】");
    // The amount choice decides which column the grid has at all: M_KEI for 税抜, M_KEI_KOMI for 税込.
    // The other one is not hidden but missing, so indexOfField gives -1.
    EXPECT_GE(l->RxDBGrid1->indexOfField(QStringLiteral("M_KEI")), 0);
    l->CB_TAX->setCurrentText(QStringLiteral("税込"));
    EXPECT_EQ(l->RxDBGrid1->indexOfField(QStringLiteral("M_KEI")), -1);
    EXPECT_GE(l->RxDBGrid1->indexOfField(QStringLiteral("M_KEI_KOMI")), 0);
    EXPECT_EQ(l->SB_PANEL1->text(), "【税込】");
}

TEST_F(DocumentPickListTest, FilterWordsAreLookedForLiterally)
{
    // Several names come with a near twin that a wildcard or a lost escape would also match: 50%引き
    // and 500引き, A_B and AxB, back\slash and backslash.
    const char *names[] = {"50%引き", "500引き", "A_B", "AxB", "O'Brien", "back\\slash", "backslash"};
    int n = 0;
    for (const char *name : names) {
        ++n;
        // Pads the counter to the ten digits of an id: 1 becomes 0000000001.
        estimate(QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')), QString::number(n), QString::fromUtf8(name));
    }
    project(QStringLiteral("0000000009"), QStringLiteral("K9"));
    // Estimate 2 alone gets a project and a status, so either filter has to find just 500引き.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_ID = '0000000009', JYOKYO_FLG = '契約' WHERE M_NO = '2'"));
    struct Case {
        const char *cust, *koji, *status;
        QStringList found;
    };
    // An empty box means no filter, so the last row lists all seven. A project code that matches
    // nothing is different: it gives an empty list and not an unfiltered one.
    const Case cases[] = {
        {"%", "", "", {"50%引き"}},
        {"_", "", "", {"A_B"}},
        {"'", "", "", {"O'Brien"}},
        {"\\", "", "", {"back\\slash"}},
        {"引き", "", "", {"50%引き", "500引き"}},
        {"", "K9", "", {"500引き"}},
        {"", "'; --", "", {}},  // a code that names no project
        {"", "", "契約", {"500引き"}},
        {"", "", "", {"50%引き", "500引き", "A_B", "AxB", "O'Brien", "back\\slash", "backslash"}},
    };
    auto l = open<TF_mitsumori_list>();
    ds::ClientDataSet &d = *list.CDS_MITSUMORI_LIST;
    // The loop uses index 0 for no status filter, so the first entry has to be the one for all.
    ASSERT_EQ(l->CB_JYOKYO_FLG->itemText(0), kAll);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cust) + "|" + c.koji + "|" + c.status);
        l->E_CUST_NAME->setText(QString::fromUtf8(c.cust));
        l->E_KOJI_CD->setText(QString::fromUtf8(c.koji));
        l->CB_JYOKYO_FLG->setCurrentIndex(*c.status ? l->CB_JYOKYO_FLG->findText(QString::fromUtf8(c.status)) : 0);
        // Queries at once instead of waiting for the typing pause, so the result belongs to this
        // case.
        ASSERT_TRUE(l->A_DATA_OPENExecute());
        EXPECT_EQ(column(d, "CUST_NAME"), c.found);
    }
    // The folder's clause and its parameters join the statement.
    pane->clause = {QStringLiteral("AND  M. M_FOLDER_ID = :FOLDER "), {{QStringLiteral("FOLDER"), QStringLiteral("x")}}};
    // Numbers 3 and 4 are A_B and AxB. The last case left the customer box empty, so after the two
    // resets below only the folder narrows the list.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_FOLDER_ID = 'x' WHERE M_NO IN ('3', '4')"));
    l->E_KOJI_CD->clear();
    l->CB_JYOKYO_FLG->setCurrentIndex(0);
    ASSERT_TRUE(l->A_DATA_OPENExecute());
    EXPECT_EQ(column(d, "CUST_NAME"), (QStringList{"A_B", "AxB"}));
    // A date box that holds no date leaves the list closed, without a message.
    l->E_S_DATE->setText(QStringLiteral("2024/13/40"));
    EXPECT_FALSE(l->A_DATA_OPENExecute());
    // The earlier result is not left standing under a date that cannot be read.
    EXPECT_FALSE(d.Active());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(DocumentPickListTest, TypingQueriesAfterThePauseWhileTheWindowIsActive)
{
    estimate(QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("山田"));
    estimate(QStringLiteral("0000000002"), QStringLiteral("2"), QStringLiteral("田中"));
    auto l = open<TF_mitsumori_list>();
    l->activateWindow();
    // The delayed query runs only while the window is active, so the test waits for that before it
    // types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.get()));
    ds::ClientDataSet &d = *list.CDS_MITSUMORI_LIST;
    l->E_CUST_NAME->setText(QStringLiteral("山"));
    EXPECT_TRUE(l->Timer1->isActive());
    // The text change has only started the timer; both estimates are still listed.
    EXPECT_EQ(d.RecordCount(), 2);  // not yet
    // Keeps the event loop running until the timer has fired and the query has left one row, or
    // the time limit is reached.
    QTRY_COMPARE(d.RecordCount(), 1);
    EXPECT_FALSE(l->Timer1->isActive());
}

TEST_F(DocumentPickListTest, EstimateListWithACallersProjectStartsAtTheRootAndKeepsTheRememberedFolder)
{
    project(QStringLiteral("0000000009"), QStringLiteral("K9"));
    estimate(QStringLiteral("0000000001"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("0000000009"));
    estimate(QStringLiteral("0000000002"), QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("0000000009"));
    estimate(QStringLiteral("0000000003"), QStringLiteral("3"));
    // A folder remembered from earlier use. The first list must neither start on it nor overwrite
    // it.
    writeSetting(QStringLiteral("F_mitsumori_list"), QStringLiteral("M_FOLDER_ID"), QStringLiteral("0000000005"));
    {
        auto l = open<TF_mitsumori_list>([](TF_mitsumori_list &w) {
            w.OPEN_KOJI_ID = QStringLiteral("0000000009");
            w.OPEN_M_ID = QStringLiteral("0000000001");
        });
        EXPECT_EQ(pane->builtOn, QStringList{QStringLiteral("0000000000")});
        // The caller gives the project's id, and the box shows its code.
        EXPECT_EQ(l->E_KOJI_CD->text(), "K9");
        // Number 3 has no project and number 1 is the estimate named by OPEN_M_ID, which leaves
        // number 2.
        EXPECT_EQ(column(*list.CDS_MITSUMORI_LIST, "M_NO"), QStringList{"2"});  // the caller's own is left out
    }
    // The tree was focused on the root when the list closed, yet 5 is still stored: a list opened
    // for a caller's project does not save its folder.
    EXPECT_EQ(setting(QStringLiteral("F_mitsumori_list"), QStringLiteral("M_FOLDER_ID")), "0000000005");
    {
        auto l = open<TF_mitsumori_list>([](TF_mitsumori_list &w) { w.LOCATE_M_NO = QStringLiteral("2"); });
        EXPECT_EQ(pane->builtOn, QStringList{QStringLiteral("0000000005")});
        // Located by number. Left alone, an ascending list would stand on its last row, number 3.
        EXPECT_EQ(list.CDS_MITSUMORI_LIST->FieldByName(QStringLiteral("M_NO")).AsString(), "2");
        // Acts as the user's click on another folder. This list was opened without a project, so
        // the focused folder is saved when it closes.
        pane->focused = QStringLiteral("0000000007");
    }
    EXPECT_EQ(setting(QStringLiteral("F_mitsumori_list"), QStringLiteral("M_FOLDER_ID")), "0000000007");
}

TEST_F(DocumentPickListTest, InvoiceListBuildsItsTreeOnceAndHasNoAmountChoice)
{
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, CUST_NAME, S_KEI_KOMI) VALUES ('0000000001', '10', 'a', -5)"));
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, CUST_NAME) VALUES ('0000000002', '11', 'b')"));
    writeSetting(QStringLiteral("F_seikyu_list"), QStringLiteral("S_FOLDER_ID"), QStringLiteral("0000000004"));
    // Built by hand and not through open, because the tree has to be checked before the first
    // showing. The estimate list differs here: it builds its tree when shown, after the caller's
    // fields are set.
    TF_seikyu_list l(nullptr, folders());
    EXPECT_EQ(pane->builtOn, QStringList{QStringLiteral("0000000004")});  // at creation
    l.LOCATE_S_NO = QStringLiteral("10");
    l.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&l));
    // Without the number to locate, the cursor would be on the last row, invoice 11.
    EXPECT_EQ(list.CDS_SEIKYU_LIST->FieldByName(QStringLiteral("S_ID")).AsString(), "0000000001");
    // The boxes for the amount and for continuous linking do not exist here, so the amount panel
    // stays on 税込.
    EXPECT_EQ(l.findChild<QComboBox *>(QStringLiteral("CB_TAX")), nullptr);
    EXPECT_EQ(l.findChild<QCheckBox *>(QStringLiteral("CB_RENZOKU")), nullptr);
    EXPECT_EQ(l.SB_PANEL1->text(), "【税込】");
    // A second showing keeps the tree as it was left; the status filter starts at "すべて".
    l.CB_JYOKYO_FLG->addItem(QStringLiteral("x"));
    // Leaves the filter on another entry, so that the second showing has something to reset.
    l.CB_JYOKYO_FLG->setCurrentIndex(1);
    l.hide();
    l.show();
    EXPECT_EQ(pane->builtOn.size(), 1);
    EXPECT_EQ(l.CB_JYOKYO_FLG->currentIndex(), 0);
    // The title click on the employee column sorts by the column's own name.
    l.SortByTitle(QStringLiteral("SYAIN_NAME"));
    // The column is kept without a table alias; the alias S is added only when the statement is
    // built. The first click turns the ascending start into DESC.
    EXPECT_EQ(l.ORDER_COLUMN, "SYAIN_NAME");
    TDocPickList::Statement st;
    ASSERT_TRUE(l.BuildStatement(st));
    EXPECT_TRUE(st.sql.endsWith(QStringLiteral("ORDER BY S. SYAIN_NAME DESC"))) << st.sql.toStdString();
}

TEST_F(DocumentPickListTest, InvoiceListWithACallersProjectDoesNotOverwriteTheRememberedFolder)
{
    writeSetting(QStringLiteral("F_seikyu_list"), QStringLiteral("S_FOLDER_ID"), QStringLiteral("0000000004"));
    {
        auto l = open<TF_seikyu_list>([](TF_seikyu_list &w) { w.OPEN_KOJI_ID = QStringLiteral("0000000009"); });
        // Moves the focus to a folder other than the stored one, so that a save at closing would
        // be noticed.
        pane->focused = QStringLiteral("0000000006");
    }
    EXPECT_EQ(setting(QStringLiteral("F_seikyu_list"), QStringLiteral("S_FOLDER_ID")), "0000000004");
}

TEST_F(DocumentPickListTest, ProjectListFocusesTheLocatedProjectsFolderOnce)
{
    lockSettings(1, 0);
    project(QStringLiteral("0000000001"), QStringLiteral("K1"));
    // K2 lies in a folder of its own and is locked, which serves both the folder jump and the
    // later choice.
    project(QStringLiteral("0000000002"), QStringLiteral("K2"), QStringLiteral("0000000003"), true);
    project(QStringLiteral("0000000004"), QStringLiteral("K4"));
    ds::ClientDataSet &d = *list.CDS_KOJI_LIST;
    {
        auto l = open<TF_koji_list>([](TF_koji_list &w) { w.LOCATE_KOJI_ID = QStringLiteral("0000000002"); });
        // The tree is built twice: first without a folder, then on folder 3, where the project to
        // locate lies.
        EXPECT_EQ(pane->builtOn, (QStringList{QStringLiteral(""), QStringLiteral("0000000003")}));
        EXPECT_EQ(d.FieldByName(QStringLiteral("KOJI_ID")).AsString(), "0000000002");
        // The id is cleared once it has been used. If it stayed, each later query would pull the
        // cursor back to K2.
        EXPECT_TRUE(l->LOCATE_KOJI_ID.isEmpty());
        // A later query no longer jumps back: ascending, the last row.
        ASSERT_TRUE(l->A_DATA_OPENExecute());
        EXPECT_EQ(d.FieldByName(QStringLiteral("KOJI_ID")).AsString(), "0000000004");
        // A locked project is chosen like any other (Enter in the grid).
        ASSERT_TRUE(d.Locate(QStringLiteral("KOJI_ID"), QStringLiteral("0000000002")));
        // The key has to arrive at the grid, which takes Enter as the choice of the current row.
        l->RxDBGrid1->setFocus();
        QTest::keyClick(l->RxDBGrid1, Qt::Key_Return);
        // The lock feature is on and K2 is locked, but this list makes no lock check.
        EXPECT_TRUE(l->SELECT_FLG);
        EXPECT_TRUE(shown.isEmpty());
        // Even a changed focus is not saved: the project list keeps no folder between openings.
        pane->focused = QStringLiteral("0000000003");
    }
    EXPECT_EQ(setting(QStringLiteral("F_koji_list"), QStringLiteral("K_FOLDER_ID")), "<none>");  // never written
    // An id that no project has: the tree stays, the grid on its first row.
    auto l = open<TF_koji_list>([](TF_koji_list &w) { w.LOCATE_KOJI_ID = QStringLiteral("0000000099"); });
    // One build only, since there is no folder to jump to.
    EXPECT_EQ(pane->builtOn, QStringList{QString()});
    // After a failed search the cursor goes to the first row, not to the last one as in a plain
    // ascending query.
    EXPECT_EQ(d.FieldByName(QStringLiteral("KOJI_ID")).AsString(), "0000000001");
    // The base class has these members, but this list does not create the boxes. Shared code has
    // to expect null here.
    EXPECT_EQ(l->E_KOJI_CD, nullptr);
    EXPECT_EQ(l->E_S_DATE, nullptr);
}

TEST_F(DocumentPickListTest, ProgramPickListsOpenTheDocumentListsThroughTheirOpeners)
{
    // Locked on purpose: the opener sets no caller mode, so the estimate is taken and its lock
    // mark comes back in the row.
    estimate(QStringLiteral("0000000001"), QStringLiteral("7"), QStringLiteral("a"), {}, true);
    project(QStringLiteral("0000000002"), QStringLiteral("K2"));
    masters::TMasterPickLists picks;
    PickLists = &picks;
    // Registers the openers that Pick uses for the document lists.
    RegisterDocumentPickLists();
    // Has to be called before each Pick, because Pick does not return until its window is closed.
    // The handler then chooses the current row of the list.
    auto choose = [] {
        onModal([](QWidget *w) {
            if (auto *l = qobject_cast<TDocPickList *>(w))
                l->Choose();
        });
    };
    PickRequest rq;
    // The meaning depends on the kind: an estimate is located by its number, a project further
    // down by its id.
    rq.locate = QStringLiteral("7");
    choose();
    const std::optional<PickResult> m = PickLists->Pick(PickKind::Mitsumori, rq, nullptr);
    ASSERT_TRUE(m);
    // The value is the estimate's id even though the request named its number.
    EXPECT_EQ(m->value, "0000000001");
    EXPECT_EQ(m->row.value(QStringLiteral("M_NO")).toString(), "7");
    EXPECT_FALSE(m->row.value(QStringLiteral("LOCK_FLG")).isNull());
    rq.locate = QStringLiteral("0000000002");
    choose();
    const std::optional<PickResult> k = PickLists->Pick(PickKind::Koji, rq, nullptr);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->row.value(QStringLiteral("KOJI_CD")).toString(), "K2");
    // The list was freed: its dataset is closed.
    EXPECT_FALSE(list.CDS_KOJI_LIST->Active());
    // The registrations would outlive this test, so each kind is given an empty opener again.
    masters::RegisterPickOpener(PickKind::Mitsumori, {});
    masters::RegisterPickOpener(PickKind::Seikyu, {});
    masters::RegisterPickOpener(PickKind::Koji, {});
    // The object behind the pointer is local to this test and ends with it.
    PickLists = nullptr;
}

}  // namespace
