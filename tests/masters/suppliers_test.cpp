// The suppliers and their categories end to end on a fresh database: the
// category code prefix and a typed category code, the category editor's
// checks and close question, the in-use delete policies of the pick lists
// and the master window, the supplier editor's order defaults and list mark.

#include "masters/h_syozoku.h"
#include "masters/hattyusaki.h"
#include "masters/hattyusaki_sub.h"
#include "masters/master_pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <tuple>

using namespace masters;

namespace {

using R = MessageBox::Result;

// Starts from empty supplier and category tables. Tests insert rows straight into the database
// with category() and supplier(), then call refreshLookups() where the code under test works from
// the lookup datasets, which know nothing of such inserts until they are read again.
class SuppliersTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        // Suppliers go first because they point to categories through SYOZOKU_ID; in this order no
        // supplier is left naming a deleted category.
        exec(QStringLiteral("DELETE FROM T_HATTYUSAKI"));
        exec(QStringLiteral("DELETE FROM T_H_SYOZOKU"));
    }
    void TearDown() override
    {
        // A test may have pointed this global at a local object of its own, which is gone by the
        // time TearDown runs. Left set, it would dangle into the next test.
        PickLists = nullptr;
        MastersFixture::TearDown();
    }
    void category(const QString &id, const QString &cd, const QString &name)
    {
        // Values are bound and not pasted into the SQL, so tests can store codes such as A'1
        // without doubling quotes.
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_H_SYOZOKU (SYOZOKU_ID, SYOZOKU_CD, SYOZOKU_NAME) "
                                                   "VALUES (:I, :C, :N)"));
        s.set(QStringLiteral("I"), id);
        s.set(QStringLiteral("C"), cd);
        s.set(QStringLiteral("N"), name);
        s.execute();
    }
    // The name is bound to both the name and the kana column, so the kana tabs of the pick list
    // sort by the first letter of the name given here. An empty category or list mark is stored as
    // NULL, not as an empty string; by default the supplier carries the mark.
    void supplier(const QString &id, const QString &cd, const QString &name, const QString &syozoku = {},
                  const QString &listFlg = QStringLiteral("●"))
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, "
                                                   "HATTYUSAKI_NAME, HATTYUSAKI_NAME_KANA, SYOZOKU_ID, LIST_FLG) "
                                                   "VALUES (:I, :C, :N, :N, :S, :L)"));
        s.set(QStringLiteral("I"), id);
        s.set(QStringLiteral("C"), cd);
        s.set(QStringLiteral("N"), name);
        s.set(QStringLiteral("S"), syozoku.isEmpty() ? QVariant() : QVariant(syozoku));
        s.set(QStringLiteral("L"), listFlg.isEmpty() ? QVariant() : QVariant(listFlg));
        s.execute();
    }
    void refreshLookups()
    {
        // These datasets keep the rows they read last, so rows written with plain SQL stay unknown
        // to them until this refresh.
        for (ds::ClientDataSet *d : {lookup.CDS_T_H_SYOZOKU, lookup.CDS_T_HATTYUSAKI, lookup.CDS_T_KAISYA,
                                     lookup.CDS_T_KAISYA_M, lookup.CDS_T_KAISYA_T})
            d->Refresh();
    }
    // Rows come back in the dataset's current order, so comparing the result checks the sorting as
    // well as the content.
    static QStringList column(ds::ClientDataSet &d, const QString &field)
    {
        QStringList r;
        const int i = d.FieldByName(field).Index();
        for (int row = 0; row < d.RecordCount(); ++row)
            r << d.VisibleValue(row, i).toString();
        return r;
    }
    double count(const QString &sql) { return real(sql); }
    // An empty id opens the editor for a new row. For an existing row oldCode is the code it had
    // when opened, which lets the editor tell its own code from one taken by another row.
    template <class D>
    std::unique_ptr<D> dialog(const QString &id, const QString &oldCode)
    {
        auto d = std::make_unique<D>(nullptr);
        d->SetMode(id.isEmpty());
        d->OPEN_KEY = id;
        d->OLD_CD = oldCode;
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

// The five codes are chosen so that a wildcard would show: if the percent sign or the underscore
// acted as in LIKE, the prefixes A% and A_ would each return all five codes instead of one. The
// prefix made of quotes must match nothing rather than become part of the condition.
TEST_F(SuppliersTest, CategoryPrefixTakesQuotesPercentAndUnderscoreLiterally)
{
    category("9000000001", "A'1", "引用符");
    category("9000000002", "A%1", "百分率");
    category("9000000003", "A_1", "下線");
    category("9000000004", "AB1", "英字");
    category("9000000005", "A1", "数字");
    TF_h_syozoku_list list(nullptr);
    ds::ClientDataSet &d = *list.MasterDataSet();
    const std::pair<const char *, QStringList> cases[] = {
        {"", {"A%1", "A'1", "A1", "AB1", "A_1"}},
        {"A'", {"A'1"}},
        {"A%", {"A%1"}},
        {"A_", {"A_1"}},
        {"A", {"A%1", "A'1", "A1", "AB1", "A_1"}},
        {"' OR ''='", {}},
    };
    for (const auto &[prefix, codes] : cases) {
        // The same list object is opened again for each case, so every call has to replace the
        // filter of the one before.
        list.H_SYOZOKU_LIST_OPEN(QString::fromUtf8(prefix));
        EXPECT_EQ(column(d, QStringLiteral("SYOZOKU_CD")), codes) << prefix;
    }
}

// SetText() on the category field takes a code and stores the matching id. When the code is not an
// exact one it opens the category list through PickLists and blocks until that window closes, so
// the test needs a timer to operate the list from inside.
TEST_F(SuppliersTest, TypedCategoryCodeIsStoredWhenExactElseTheListDecides)
{
    category("9000000001", "1", "一");
    category("9000000002", "10", "十");
    category("9000000003", "11", "十一");
    refreshLookups();
    TMasterPickLists picks;
    // The field's conversion reaches the list through this global, so it must be set before the
    // first SetText().
    PickLists = &picks;
    ds::ClientDataSet &h = *dm.CDS_HATTYUSAKI;
    h.Params()[QStringLiteral("HATTYUSAKI_ID")] = QString();
    h.Open(dm.SQLC_DB);
    // An appended record is enough to work on; it is cancelled at the end, so no supplier reaches
    // the database.
    h.Append();
    ds::Field &f = h.FieldByName(QStringLiteral("SYOZOKU_ID"));

    // Every list shown while the test runs is handed to `act`.
    int shownLists = 0;
    // What to do with a list that appears. It starts as a cancel and is replaced later in the test
    // by a choice; the timer looks it up at each call.
    std::function<void(TF_h_syozoku_list &)> act = [](TF_h_syozoku_list &l) { l.reject(); };
    // Context object of the timer: when it is destroyed at the end of the test, a pending shot is
    // dropped instead of running with references to dead locals.
    QObject guard;
    std::function<void()> poll = [&] {
        // The shot also fires inside the list's own modal loop, which is how the test gets hold of
        // a window that SetText() is waiting for.
        QTimer::singleShot(10, &guard, [&] {
            if (auto *l = qobject_cast<TF_h_syozoku_list *>(QApplication::activeModalWidget()); l && l->isVisible()) {
                ++shownLists;
                act(*l);
            }
            // Armed again after act() has returned, so the action is not entered twice for one
            // list. Both actions close the list, so the next shot does not count it again.
            poll();
        });
    };
    poll();

    // Exact codes: no window.
    for (const auto &[code, id, name] : {std::tuple{"1", "9000000001", "一"}, std::tuple{"10", "9000000002", "十"}}) {
        // Code 1 is also the beginning of 10 and 11; the exact match wins and no choice is
        // offered.
        f.SetText(QLatin1String(code));
        EXPECT_EQ(f.AsString(), QLatin1String(id));
        EXPECT_EQ(h.FieldByName(QStringLiteral("SYOZOKU_NAME")).AsString(), QString::fromUtf8(name));
    }
    EXPECT_EQ(shownLists, 0);
    // An unknown code shows the list; a cancel clears the field.
    f.SetText(QStringLiteral("9"));
    // No stored code begins with 9, so there is nothing to take without asking.
    EXPECT_EQ(shownLists, 1);
    EXPECT_TRUE(f.IsNull());
    // A prefix shared by several codes shows those rows; the chosen one is taken.
    exec(QStringLiteral("DELETE FROM T_H_SYOZOKU WHERE SYOZOKU_CD = '1'"));
    // Needed after the delete: the lookup would otherwise still hold code 1 and take it as an
    // exact match. With it gone, 1 is a mere prefix of 10 and 11.
    lookup.CDS_T_H_SYOZOKU->Refresh();
    QStringList offered;
    // Records the codes offered, then takes the last of them: code 11, whose id is 9000000003.
    act = [&offered](TF_h_syozoku_list &l) {
        offered = column(*l.MasterDataSet(), QStringLiteral("SYOZOKU_CD"));
        l.MasterDataSet()->Last();
        l.Choose(l.RxDBGrid1);
    };
    f.SetText(QStringLiteral("1"));
    EXPECT_EQ(offered, (QStringList{"10", "11"}));
    EXPECT_EQ(f.AsString(), QStringLiteral("9000000003"));
    // An empty text clears without a window.
    f.SetText(QString());
    EXPECT_TRUE(f.IsNull());
    // One list for the unknown 9 and one for the prefix 1; the empty text added none.
    EXPECT_EQ(shownLists, 2);
    h.Cancel();
    h.Close();
}

TEST_F(SuppliersTest, CategoryEditorRefusesUsedCodesAndNamesAndBindsQuotes)
{
    category("9000000001", "01", "協力業者");
    // One dialog goes through all four refusals and then saves, so a refusal must leave it fully
    // usable.
    auto d = dialog<TF_h_syozoku_sub>({}, {});
    struct Case {
        const char *code, *name, *message, *focus;
    };
    // Each case breaks one rule and passes the ones checked before it: the second and fourth use
    // the free code 02 so that the name is what gets refused. The third shows that the code is
    // trimmed before it is compared, since ' 01 ' is reported as 01.
    const Case cases[] = {
        {"", "x", "コードNoを入力して下さい。", "DBE_SYOZOKU_CD"},
        {"02", " ", "発注先区分を入力してください。", "DBE_SYOZOKU_NAME"},
        {" 01 ", "新区分", "No： 01 はすでに登録されています。", "DBE_SYOZOKU_CD"},
        {"02", "協力業者", "協力業者 はすでに登録されています。", "DBE_SYOZOKU_NAME"},
    };
    for (const Case &c : cases) {
        shown.clear();
        type(d->DBE_SYOZOKU_CD, QString::fromUtf8(c.code));
        type(d->DBE_SYOZOKU_NAME, QString::fromUtf8(c.name));
        EXPECT_FALSE(d->A_COMMITExecute()) << c.message;
        EXPECT_EQ(shown.value(0), QString::fromUtf8(c.message));
        // With no widget focused this yields an empty name, so the check fails with a readable
        // message instead of following a null pointer.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  QLatin1String(c.focus));
    }
    shown.clear();
    // The blanks around the code are dropped and the quotes kept: ' O'1 ' is stored as O'1. The
    // query below doubles the quotes because it writes them as SQL literals.
    type(d->DBE_SYOZOKU_CD, QStringLiteral(" O'1 "));
    type(d->DBE_SYOZOKU_NAME, QStringLiteral("業者'さん"));
    EXPECT_TRUE(d->A_COMMITExecute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_H_SYOZOKU WHERE SYOZOKU_CD = 'O''1' "
                                   "AND SYOZOKU_NAME = '業者''さん'")),
              1);
    d.reset();

    // Keeping one's own code and name passes.
    auto e = dialog<TF_h_syozoku_sub>(QStringLiteral("9000000001"), QStringLiteral("01"));
    // The check for used codes and names must leave out the row being edited, or no existing
    // category could be saved unchanged.
    EXPECT_TRUE(e->A_COMMITExecute()) << shown.join(u'|').toStdString();
}

TEST_F(SuppliersTest, CategoryEditorCloseBoxAlwaysAsksToSave)
{
    category("9000000001", "01", "協力業者");
    auto d = dialog<TF_h_syozoku_sub>(QStringLiteral("9000000001"), QStringLiteral("01"));
    // Nothing was typed and the question still comes. For an existing category a No settles it:
    // one question, then the dialog closes.
    answers = {R::No};
    d->close();
    EXPECT_EQ(shown, QStringList{QStringLiteral("内容を保存しますか？")});
    EXPECT_FALSE(d->isVisible());
    d.reset();

    // A new one: No asks the cancel question too, and its No keeps the dialog.
    auto n = dialog<TF_h_syozoku_sub>({}, {});
    type(n->DBE_SYOZOKU_CD, QStringLiteral("05"));
    shown.clear();
    // The answers are used up in order: the first No declines to save, the second declines to
    // cancel.
    answers = {R::No, R::No};
    n->close();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("内容を保存しますか？"), kCancelQuestionText}));
    EXPECT_TRUE(n->isVisible());
}

// Sets up one row of each kind: category 01 has a supplier and 02 has none; supplier 1 is named on
// an order, supplier 2 on an estimate line, 3 and 4 nowhere. The pick lists must refuse what is in
// use with a message, while the master window passes over it.
TEST_F(SuppliersTest, DeletesRefuseOrSkipSuppliersInUse)
{
    category("9000000001", "01", "使用中");
    category("9000000002", "02", "未使用");
    supplier("9000000001", "1", "注文先", QStringLiteral("9000000001"));
    supplier("9000000002", "2", "見積先");
    supplier("9000000003", "3", "未使用A");
    supplier("9000000004", "4", "未使用B");
    exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, HATTYUSAKI_ID) VALUES ('9000000001', '9000000001')"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, HATTYUSAKI_ID) "
                        "VALUES ('9000000001', '9000000001', '9000000002')"));
    refreshLookups();

    // Categories: one in use is refused, the other goes after the question.
    {
        TF_h_syozoku_list list(nullptr);
        list.H_SYOZOKU_LIST_OPEN(QString());
        ds::ClientDataSet &d = *list.MasterDataSet();
        // Rows are ordered by code, so the first is 01, which is in use, and the last is 02.
        d.First();
        // QAction::trigger() does nothing on a disabled action, and this list is not shown, so the
        // action is enabled by hand.
        list.A_DELETE->setEnabled(true);
        list.A_DELETE->trigger();
        EXPECT_EQ(shown, QStringList{kHSyozokuInUseText});
        shown.clear();
        d.Last();
        answers = {R::Yes};
        list.A_DELETE->trigger();
        // The question puts No first, so a stray Return does not delete.
        EXPECT_EQ(requests.back().defaultButton, R::No);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_H_SYOZOKU")), 1);
    }
    // The supplier pick list refuses suppliers named on orders and on lines.
    {
        TF_hattyusaki_list list(nullptr);
        list.HATTYUSAKI_LIST_OPEN();
        ds::ClientDataSet &d = *list.MasterDataSet();
        list.A_DELETE->setEnabled(true);
        for (const char *id : {"9000000001", "9000000002"}) {
            shown.clear();
            // ASSERT, because the delete acts on the current row: after a failed search it would
            // run on some other supplier.
            ASSERT_TRUE(d.Locate(QStringLiteral("HATTYUSAKI_ID"), QLatin1String(id)));
            list.A_DELETE->trigger();
            // The whole list is compared, so the refusal must come without a delete question
            // before it.
            EXPECT_EQ(shown, QStringList{kSupplierInUseText}) << id;
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_HATTYUSAKI")), 4);
    }
    // The master window skips them silently and deletes the others.
    TF_hattyusaki w(nullptr);
    w.show();
    w.Activated();
    w.A_ALL_SELECTExecute();
    shown.clear();
    answers = {R::Yes};
    w.A_DELETEExecute();
    EXPECT_EQ(shown.size(), 1);  // the question only
    // The window's rows and the table are checked apart, since a deleted supplier has to leave
    // both. Suppliers 1 and 2 are the ones in use.
    EXPECT_EQ(column(*w.DataSet(), QStringLiteral("HATTYUSAKI_CD")), (QStringList{"1", "2"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_HATTYUSAKI")), 2);
}

// Three sets of values are in play: the company's order values (社…), the estimate settings (見積…)
// and the supplier's own. The switches decide which set the editor shows for a row, not what is
// stored for the supplier.
TEST_F(SuppliersTest, OrderDefaultsFollowTheCompanySwitches)
{
    // Turns the switch on for rows 3 and 7; the other rows stay with the supplier's own values.
    exec(QStringLiteral("UPDATE T_KAISYA SET T_TENKI_FLG3 = '1', T_TENKI_FLG7 = '1'"));
    exec(QStringLiteral("UPDATE T_KAISYA_M SET M_KOMOKU3_STR = '見積題3', M_KOMOKU3 = '見積値3', "
                        "M_KOMOKU7_STR = '見積題7', M_KOMOKU7 = '見積値7'"));
    QStringList sets;
    // arg() replaces every %1 in the string, so n = 3 gives T_KOMOKU3_STR = '社題3', T_KOMOKU3 =
    // '社値3'.
    for (int n = 1; n <= 10; ++n)
        sets << QStringLiteral("T_KOMOKU%1_STR = '社題%1', T_KOMOKU%1 = '社値%1'").arg(n);
    exec(QStringLiteral("UPDATE T_KAISYA_T SET ") + sets.join(QStringLiteral(", ")));
    refreshLookups();

    // A new supplier starts from the company's twenty values.
    auto d = dialog<TF_hattyusaki_sub>({}, {});
    ds::ClientDataSet &h = *d->DataSet();
    // Rows 3 and 7 are included: the record holds the company's order values there too, even
    // though the widgets show the estimate settings.
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(h.FieldByName(QStringLiteral("T_KOMOKU%1_STR").arg(n)).AsString(), QStringLiteral("社題%1").arg(n));
        EXPECT_EQ(h.FieldByName(QStringLiteral("T_KOMOKU%1").arg(n)).AsString(), QStringLiteral("社値%1").arg(n));
    }
    EXPECT_TRUE(d->CB_LIST_FLG->isChecked());
    // Switched rows show the estimate settings read-only, the others the supplier's.
    for (int n = 1; n <= 9; ++n) {
        // TitleEdit counts from 0 and the columns from 1, hence n - 1.
        const bool company = n == 3 || n == 7;
        EXPECT_EQ(d->TitleEdit[n - 1]->isReadOnly(), company) << n;
        EXPECT_EQ(d->TitleEdit[n - 1]->text(), company ? QStringLiteral("見積題%1").arg(n) : QStringLiteral("社題%1").arg(n));
    }
    // Index 6 is row 7, one of the switched ones. The cast relies on that row's value editor being
    // a QPlainTextEdit.
    EXPECT_EQ(static_cast<QPlainTextEdit *>(d->ValueEdit[6])->toPlainText(), QStringLiteral("見積値7"));
    EXPECT_TRUE(static_cast<QPlainTextEdit *>(d->ValueEdit[6])->isReadOnly());

    type(d->TitleEdit[0], QStringLiteral("自前題1"));
    type(d->DBE_HATTYUSAKI_CD, QStringLiteral("S1"));
    type(d->DBE_HATTYUSAKI_NAME, QStringLiteral("発注先一"));
    d->CB_LIST_FLG->setChecked(false);
    ASSERT_TRUE(d->A_COMMITExecute()) << shown.join(u'|').toStdString();
    // Read before the dialog is released; the second half of the test opens the saved row by this
    // id.
    const QString id = h.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString();
    d.reset();
    // Title 3 is stored as 社題3 although the editor showed 見積題3, so the read-only display is not
    // written back. The unticked box is stored as NULL.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_HATTYUSAKI WHERE LIST_FLG IS NULL AND "
                                   "T_KOMOKU1_STR = '自前題1' AND T_KOMOKU3_STR = '社題3'")),
              1);

    // Changes, then 初期化: No keeps them, Yes restores all twenty.
    exec(QStringLiteral("UPDATE T_HATTYUSAKI SET T_KOMOKU10 = '独自10', T_KOMOKU3 = '独自3'"));
    auto e = dialog<TF_hattyusaki_sub>(id, QStringLiteral("S1"));
    ds::ClientDataSet &r = *e->DataSet();
    EXPECT_FALSE(e->CB_LIST_FLG->isChecked());
    answers = {R::No};
    e->A_TYUMON_INIExecute();
    EXPECT_EQ(r.FieldByName(QStringLiteral("T_KOMOKU10")).AsString(), QStringLiteral("独自10"));
    answers = {R::Yes};
    e->A_TYUMON_INIExecute();
    // Covers the three kinds of change made before: title 1 typed in the editor, values 3 and 10
    // altered by SQL. Row 10 matters because the widget loop above ends at 9.
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(r.FieldByName(QStringLiteral("T_KOMOKU%1_STR").arg(n)).AsString(), QStringLiteral("社題%1").arg(n));
        EXPECT_EQ(r.FieldByName(QStringLiteral("T_KOMOKU%1").arg(n)).AsString(), QStringLiteral("社値%1").arg(n));
    }
    EXPECT_EQ(e->TitleEdit[0]->text(), QStringLiteral("社題1"));
    // The reset has changed the open record; it takes this save to bring the values into the
    // table.
    ASSERT_TRUE(e->A_COMMITExecute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_HATTYUSAKI WHERE T_KOMOKU10 = '社値10' "
                                   "AND T_KOMOKU1_STR = '社題1'")),
              1);
}

// The conditions add up: category, kana tab and word must all hold, and a supplier without the
// list mark stays out. Supplier 12 has category 01 and 電気 would not explain its absence; it is
// missing from every result for want of the mark.
TEST_F(SuppliersTest, PickListOffersListedSuppliersByCategoryWordAndKana)
{
    category("9000000001", "01", "電気");
    category("9000000002", "02", "設備");
    supplier("9000000001", "10", "あ電気'店", QStringLiteral("9000000001"));
    supplier("9000000002", "9", "か設備", QStringLiteral("9000000002"));
    supplier("9000000003", "11", "さ電気%", QStringLiteral("9000000001"));
    supplier("9000000004", "12", "た非表示", QStringLiteral("9000000001"), QString());
    refreshLookups();
    TF_hattyusaki_list list(nullptr);
    ds::ClientDataSet &d = *list.MasterDataSet();
    // The two categories and one more entry at index 0, which the cases below use for no category
    // filter.
    EXPECT_EQ(list.E_H_SYOZOKU->count(), 3);
    struct Case {
        int category, tab;
        const char *word;
        QStringList codes;
    };
    // Codes are sorted as text, so 9 comes after 10 and 11. The quote and the percent sign are
    // searched as plain characters and find the one name holding each. The last case pairs
    // category 02 with a word found in names of category 01, which leaves nothing.
    const Case cases[] = {
        {0, 0, "", {"10", "11", "9"}},  // marked only, by the code's text
        {1, 0, "", {"10", "11"}},
        {1, 3, "", {"11"}},             // さ
        {0, 0, "'", {"10"}},
        {0, 0, "%", {"11"}},
        {2, 0, "電気", {}},
    };
    for (const Case &c : cases) {
        list.E_H_SYOZOKU->setCurrentIndex(c.category);
        list.TC_KANA->setCurrentIndex(c.tab);
        list.E_ID->setEditText(QString::fromUtf8(c.word));
        list.HATTYUSAKI_LIST_OPEN();
        // On a failure the output names the case and the SQL the dataset ran.
        EXPECT_EQ(column(d, QStringLiteral("HATTYUSAKI_CD")), c.codes)
            << c.category << " " << c.tab << " " << c.word << " " << d.CommandText.toStdString();
    }
}

TEST_F(SuppliersTest, MasterWindowListsEverySupplierAndFirstClickSortsAscending)
{
    category("9000000001", "01", "電気");
    supplier("9000000001", "1", "う", QStringLiteral("9000000001"));
    // Neither a category nor a list mark: the master window must still show this row, with an
    // empty category name, where the pick list would leave it out.
    supplier("9000000002", "2", "あ", {}, QString());
    supplier("9000000003", "3", "い", QStringLiteral("9000000001"));
    TF_hattyusaki w(nullptr);
    w.show();
    w.Activated();
    ds::ClientDataSet &d = *w.DataSet();
    EXPECT_EQ(column(d, QStringLiteral("HATTYUSAKI_CD")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(d, QStringLiteral("SYOZOKU_NAME")), (QStringList{"電気", "", "電気"}));
    w.TitleClick(QStringLiteral("HATTYUSAKI_NAME"));
    // By name the order is あ, い, う, which are codes 2, 3 and 1.
    EXPECT_EQ(column(d, QStringLiteral("HATTYUSAKI_CD")), (QStringList{"2", "3", "1"}));
    EXPECT_TRUE(w.RxDBGrid1->column(2).title.endsWith(QStringLiteral("△")));
    // A category name in the word box finds its suppliers.
    w.CB_WORD->setEditText(QStringLiteral("電気"));
    w.A_EXECSQLExecute();
    // No supplier's own name contains 電気, so the two hits, codes 1 and 3, come from the category
    // name.
    EXPECT_EQ(d.RecordCount(), 2);
}

}  // namespace
