// The customers end to end on a fresh database: the pick list behind a
// typed code and its searches, the master window's selection, sort and
// delete, the editor's checks and saves, the postal-code search and the
// renumbering of the codes.

#include "shell/main/f_main.h"
#include "masters/code_update.h"
#include "masters/custmor_sub.h"
#include "masters/customers.h"
#include "masters/zip_search.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>

using namespace masters;

namespace {

using R = MessageBox::Result;

class CustomersTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_CUSTMOR"));
    }
    void customer(const QString &id, const QString &cd, const QString &name, const QString &kana = {})
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, "
                                                   "CUST_NAME_KANA) VALUES (:I, :C, :N, :K)"));
        s.set(QStringLiteral("I"), id);
        s.set(QStringLiteral("C"), cd);
        s.set(QStringLiteral("N"), name);
        s.set(QStringLiteral("K"), kana);
        s.execute();
    }
    QString codeOf(const QString &id)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT CUST_CD FROM T_CUSTMOR WHERE CUST_ID = :I"));
        s.set(QStringLiteral("I"), id);
        s.open();
        return s.fetch() ? s.asString(0) : QStringLiteral("<none>");
    }
    QStringList column(ds::ClientDataSet &d, const QString &field)
    {
        QStringList r;
        const int i = d.FieldByName(field).Index();
        for (int row = 0; row < d.RecordCount(); ++row)
            r << d.VisibleValue(row, i).toString();
        return r;
    }
    void zip(const char *code, const char *ken, const char *city, const char *town)
    {
        fb::Statement s(dm.SQLC_ZIP, QStringLiteral("INSERT INTO T_ZIP VALUES (:Z, :K, :S, :T)"));
        s.set(QStringLiteral("Z"), code);
        s.set(QStringLiteral("K"), ken);
        s.set(QStringLiteral("S"), city);
        s.set(QStringLiteral("T"), town);
        s.execute();
    }
    std::unique_ptr<TF_custmor_sub> editor(const QString &id, const QString &oldCode)
    {
        auto d = std::make_unique<TF_custmor_sub>(nullptr);
        d->SetMode(id.isEmpty());
        d->OPEN_CUST_ID = id;
        d->OLD_CD = oldCode;
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

TEST_F(CustomersTest, ATypedCodeIsTakenOnlyWhenTheFirstRowHasExactlyIt)
{
    customer("9000000001", "0012", "山田工務店", "やまだこうむてん");
    customer("9000000002", "10012", "田中建設", "たなかけんせつ");
    struct Case {
        const char *typed;
        const char *firstCode;  // empty: the list is empty
    };
    const Case cases[] = {{"0012", "0012"}, {"0012 ", "0012"}, {"001", "0012"}, {"2", "0012"}, {"99", ""}};
    for (const Case &c : cases) {
        std::unique_ptr<IPickList> list = CreateCustList(nullptr);
        ASSERT_TRUE(F_cust_list);
        list->Open(QString::fromUtf8(c.typed));
        EXPECT_EQ(list->FirstCode(), QLatin1String(c.firstCode)) << c.typed;
        if (QLatin1String(c.firstCode) == QLatin1String(c.typed)) {
            EXPECT_EQ(list->FirstId(), QStringLiteral("9000000001"));
        }
        EXPECT_TRUE(F_cust_list->E_ID->currentText().isEmpty());  // the typed word stays out of the box
        list.reset();
        EXPECT_EQ(F_cust_list, nullptr);
    }
}

TEST_F(CustomersTest, PickListSearchesWordsAndKanaRows)
{
    customer("9000000001", "1", "太田商店", "だいいち");
    customer("9000000002", "2", "小さい店", "っこ");
    customer("9000000003", "3", "田中建設", "たなか");
    customer("9000000004", "4", "ＡＢＣ", "アビーシー");
    customer("9000000005", "5", "をの屋", "をのや");
    TF_cust_list list(nullptr);
    ds::ClientDataSet &d = *list.MasterDataSet();
    struct Case {
        int tab;
        const char *word;
        QStringList codes;
    };
    const Case cases[] = {
        {0, "", {"1", "2", "3", "4", "5"}},  // every customer, by code
        {4, "", {"1", "3"}},                 // た: だ too, not っ
        {10, "", {"5"}},                     // わ: を
        {0, "建設", {"3"}},
        {4, "商店", {"1"}},
        {0, "' OR ''='", {}},  // a word is a value, never a part of the statement
    };
    for (const Case &c : cases) {
        list.TC_KANA->setCurrentIndex(c.tab);
        list.CUST_LIST_OPEN(QString::fromUtf8(c.word));
        EXPECT_EQ(column(d, QStringLiteral("CUST_CD")), c.codes) << c.tab << " " << c.word;
    }
}

// "%", "_" and "\\" of a search word are characters, never wildcards: the
// pick list and the master window list the rows that hold them.
TEST_F(CustomersTest, SearchWordsTakePercentUnderscoreAndBackslashLiterally)
{
    customer("9000000001", "1", "AxB商店", "えーえっくすびー");
    customer("9000000002", "2", "A_B建設", "えーびー");
    customer("9000000003", "3", "100%工務店", "ひゃく");
    customer("9000000004", "4", "C\\D設備", "しーでぃー");
    customer("9000000005", "5", "A%B", "えーぱーびー");
    struct Case {
        const char *word;
        QStringList codes;
    };
    const Case cases[] = {
        {"_", {"2"}},       {"A_B", {"2"}}, {"%", {"3", "5"}}, {"100%", {"3"}},
        {"A%B", {"5"}},     {"\\", {"4"}}, {"C\\D", {"4"}},  {"%_", {}},
        {"B商", {"1"}},     {"\\%", {}},
    };
    TF_cust_list list(nullptr);
    TF_custmor window(nullptr);
    window.show();
    window.Activated();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        list.TC_KANA->setCurrentIndex(0);
        list.CUST_LIST_OPEN(QString::fromUtf8(c.word));
        EXPECT_EQ(column(*list.MasterDataSet(), QStringLiteral("CUST_CD")), c.codes);
        window.CB_WORD->setEditText(QString::fromUtf8(c.word));
        window.A_EXECSQLExecute();
        EXPECT_EQ(column(*window.DataSet(), QStringLiteral("CUST_CD")), c.codes);
    }
}

TEST_F(CustomersTest, MasterWindowSelectionFollowsTheClickRules)
{
    for (int i = 1; i <= 8; ++i)
        customer(QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0')), QString::number(i), QStringLiteral("顧客%1").arg(i));
    TF_custmor w(nullptr);
    w.show();
    w.Activated();
    ds::ClientDataSet &d = *w.DataSet();
    ASSERT_EQ(d.RecordCount(), 8);
    auto ids = [](std::initializer_list<int> n) {
        QStringList r;
        for (int i : n)
            r << QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0'));
        return r;
    };
    EXPECT_EQ(w.SL_SELECT_LIST, ids({1}));
    w.ClickRow(3, Qt::NoModifier);
    EXPECT_EQ(w.SL_SELECT_LIST, ids({3}));
    w.ClickRow(7, Qt::ShiftModifier);  // 3 .. 7 from the anchor
    EXPECT_EQ(w.SL_SELECT_LIST, ids({3, 4, 5, 6, 7}));
    w.ClickRow(5, Qt::NoModifier);  // a selected row keeps the selection
    EXPECT_EQ(w.SL_SELECT_LIST.size(), 5);
    w.ClickRow(4, Qt::ControlModifier);  // Ctrl takes it out
    EXPECT_EQ(w.SL_SELECT_LIST, ids({3, 5, 6, 7}));
    w.ClickRow(1, Qt::NoModifier);  // an unselected row alone
    EXPECT_EQ(w.SL_SELECT_LIST, ids({1}));
    w.A_ALL_SELECTExecute();
    EXPECT_EQ(w.SL_SELECT_LIST.size(), 8);
    EXPECT_EQ(d.RecNo(), 1);

    // Three selected, the current row a fourth: only the fourth goes.
    w.ClickRow(2, Qt::ControlModifier);
    w.ClickRow(2, Qt::NoModifier);
    w.ClickRow(3, Qt::ControlModifier);
    w.ClickRow(4, Qt::ControlModifier);
    EXPECT_EQ(w.SL_SELECT_LIST, ids({2, 3, 4}));
    d.SetRecNo(6);
    answers = {R::Yes};
    w.A_DELETEExecute();
    EXPECT_EQ(real(QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_ID = '9000000006'")), 0);
    EXPECT_EQ(real(QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR")), 7);
    EXPECT_EQ(d.RecordCount(), 7);
}

TEST_F(CustomersTest, TitleClicksFlipTheOrderAndMarkTheTitle)
{
    customer("9000000001", "1", "い", "い");
    customer("9000000002", "2", "あ", "う");
    customer("9000000003", "3", "う", "あ");
    TF_custmor w(nullptr);
    w.show();
    w.Activated();
    ds::ClientDataSet &d = *w.DataSet();
    EXPECT_EQ(w.RxDBGrid1->column(0).title, QStringLiteral("コードNo;△"));
    w.TitleClick(QStringLiteral("CUST_NAME"));  // the first click sorts descending by reading
    EXPECT_EQ(column(d, QStringLiteral("CUST_CD")), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(w.RxDBGrid1->column(1).title, QStringLiteral("顧客名;▽"));
    EXPECT_EQ(w.RxDBGrid1->column(0).title, QStringLiteral("コードNo"));
    w.TitleClick(QStringLiteral("CUST_CD"));
    EXPECT_EQ(column(d, QStringLiteral("CUST_CD")), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(w.RxDBGrid1->column(0).title, QStringLiteral("コードNo;△"));
    // With a word and tab 全 a title click lists everything again.
    w.CB_WORD->setEditText(QStringLiteral("い"));
    w.A_EXECSQLExecute();
    EXPECT_EQ(d.RecordCount(), 1);
    w.TitleClick(QStringLiteral("CUST_CD"));
    EXPECT_EQ(d.RecordCount(), 3);
    EXPECT_FALSE(w.IsExtracting());
}

TEST_F(CustomersTest, EditorRefusesAUsedCodeAndSavesTrimmedValues)
{
    customer("9000000001", "0001", "既存", "きそん");
    customer("9000000002", "0002", "編集", "へんしゅう");
    auto d = editor({}, {});
    type(d->DBE_CUST_CD, QStringLiteral("0001"));
    type(d->DBE_CUST_NAME, QStringLiteral("新規顧客"));
    EXPECT_FALSE(d->A_COMMITExecute());
    EXPECT_EQ(shown.value(0), QStringLiteral("No： 0001 はすでに登録されています。")) << dm.LastErrorText.toStdString();
    // A quote in the code is a value like any other.
    type(d->DBE_CUST_CD, QStringLiteral(" 00'1 "));
    EXPECT_TRUE(d->A_COMMITExecute()) << shown.join(u'|').toStdString() << dm.LastErrorText.toStdString();
    EXPECT_EQ(real(QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD = '00''1' AND LIST_FLG = '●'")), 1);
    d.reset();

    // The own code passes, even when another row has it too.
    exec(QStringLiteral("UPDATE T_CUSTMOR SET CUST_CD = '0002' WHERE CUST_ID = '9000000001'"));
    auto e = editor(QStringLiteral("9000000002"), QStringLiteral("0002"));
    type(e->DBE_CUST_NAME, QStringLiteral("  編集後  "));
    EXPECT_TRUE(e->A_COMMITExecute());
    EXPECT_EQ(real(QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_NAME = '編集後'")), 1);
}

TEST_F(CustomersTest, ASaveAfterAnotherWorkstationsChangeIsAConflict)
{
    customer("9000000001", "0001", "元の名前", "もと");
    auto d = editor(QStringLiteral("9000000001"), QStringLiteral("0001"));
    exec(QStringLiteral("UPDATE T_CUSTMOR SET TEL = '03-0000-0000' WHERE CUST_ID = '9000000001'"));
    type(d->DBE_CUST_NAME, QStringLiteral("変更"));
    EXPECT_FALSE(d->A_COMMITExecute());
    EXPECT_EQ(shown.value(0), kRegisterConflictText);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->DBE_CUST_NAME->text(), QStringLiteral("変更"));
    EXPECT_EQ(real(QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_NAME = '元の名前'")), 1);
}

TEST_F(CustomersTest, NextCodeIgnoresTheOwnRowAndRefusesTextCodes)
{
    customer("9000000001", "0001", "a");
    customer("9000000002", "0099", "b");
    auto d = editor(QStringLiteral("9000000002"), QStringLiteral("0099"));
    answers = {R::Yes};
    d->A_MAX_CODENOExecute();
    EXPECT_EQ(d->DataSet()->FieldByName(QStringLiteral("CUST_CD")).AsString(), QStringLiteral("0002"));
    d.reset();
    customer("9000000003", "ABC", "c");
    auto n = editor({}, {});
    shown.clear();
    n->A_MAX_CODENOExecute();
    EXPECT_EQ(shown.value(0), kNextCodeNotNumericText);
    EXPECT_TRUE(n->DataSet()->FieldByName(QStringLiteral("CUST_CD")).IsNull());
}

TEST_F(CustomersTest, PostalSearchChoosesOneHitAtOnceAndWritesTheChosenTown)
{
    zip("100-0001", "東京都", "千代田区", "千代田");
    zip("060-0001", "北海道", "札幌市中央区", "北一条西");
    zip("060-0001", "北海道", "札幌市中央区", "北一条東");

    // Empty conditions and no hit leave the window open with the inputs.
    onModal([this](QWidget *w) {
        auto *z = qobject_cast<TF_zip *>(w);
        z->SearchExecute();
        z->E_AZA->setText(QStringLiteral("存在しない町"));
        z->SearchExecute();
        EXPECT_EQ(z->E_AZA->text(), QStringLiteral("存在しない町"));
        z->E_AZA->clear();
        z->E_ZIP->setText(QStringLiteral("100"));
        z->SearchExecute();  // one row: chosen and closed
    });
    const std::optional<ZipChoice> one = RunZipSearch(nullptr);
    EXPECT_EQ((QStringList{shown.value(0), shown.value(1)}), (QStringList{kZipNoConditionText, kZipNothingText}));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->ZIPCODE, QStringLiteral("100-0001"));

    // The second of two towns of one code is the one written.
    auto d = editor({}, {});
    shown.clear();
    onModal([this](QWidget *w) {
        auto *z = qobject_cast<TF_zip *>(w);
        z->E_ZIP->setText(QStringLiteral("060-0001"));
        z->SearchExecute();
        EXPECT_TRUE(z->isVisible());
        ds::ClientDataSet *rows = TF_zip::DataSet();
        EXPECT_EQ(rows->Active() ? rows->RecordCount() : -1, 2) << shown.join(u'|').toStdString();
        if (rows->Active() && rows->Locate(QStringLiteral("TYOUIKI"), QStringLiteral("北一条東")))
            z->Choose();
        else
            z->reject();
    });
    d->A_YUBINExecute();
    ds::ClientDataSet &c = *d->DataSet();
    EXPECT_EQ(c.FieldByName(QStringLiteral("YUBIN")).AsString(), QStringLiteral("060-0001"));
    EXPECT_EQ(c.FieldByName(QStringLiteral("ADDRESS2")).AsString(), QStringLiteral("札幌市中央区"));
    EXPECT_EQ(c.FieldByName(QStringLiteral("ADDRESS3")).AsString(), QStringLiteral("北一条東"));
}

TEST_F(CustomersTest, RenumberingRewritesAllCodesOrNone)
{
    customer("9000000001", "1", "a");
    customer("9000000002", "23", "b");
    customer("9000000003", "0456", "c");
    customer("9000000004", "12345", "d");
    auto run = [&](int digits) {
        TF_code_update d(nullptr);
        d.TABLE = QStringLiteral("T_CUSTMOR");
        d.CD_FIELD = QStringLiteral("CUST_CD");
        d.ID_FIELD = QStringLiteral("CUST_ID");
        d.E_KETA->setValue(digits);
        d.OKExecute();
        return d.OK_FLG;
    };
    // Widths outside 1 .. 10 change nothing.
    for (int bad : {0, 11}) {
        shown.clear();
        EXPECT_FALSE(run(bad));
        EXPECT_EQ(shown.value(0), kBadWidthText);
    }
    EXPECT_TRUE(run(4));
    EXPECT_EQ((QStringList{codeOf("9000000001"), codeOf("9000000002"), codeOf("9000000003"), codeOf("9000000004")}),
              (QStringList{"0001", "0023", "0456", "12345"}));

    // 1 and 01 would both become 001: nothing changes.
    customer("9000000005", "01", "e");
    shown.clear();
    EXPECT_FALSE(run(3));
    EXPECT_EQ(shown.value(0), kRenumberCollisionText);
    EXPECT_EQ(codeOf("9000000002"), QStringLiteral("0023"));

    // A code that is no number stops it before anything is written.
    exec(QStringLiteral("UPDATE T_CUSTMOR SET CUST_CD = 'A-01' WHERE CUST_ID = '9000000005'"));
    shown.clear();
    EXPECT_FALSE(run(2));
    EXPECT_EQ(shown.value(0), kNotNumericWidthText);
    EXPECT_EQ(codeOf("9000000001"), QStringLiteral("0001"));
    // A table outside the six is refused without a statement.
    TF_code_update other(nullptr);
    other.TABLE = QStringLiteral("T_CUSTMOR; DROP TABLE T_CUSTMOR");
    other.CD_FIELD = QStringLiteral("CUST_CD");
    other.ID_FIELD = QStringLiteral("CUST_ID");
    other.OKExecute();
    EXPECT_FALSE(other.OK_FLG);
}

// Another workstation's save holds one customer and does not end: the
// renumbering and the master window's delete give up within the limit, say
// the row is being saved elsewhere, change nothing and keep what was chosen;
// once the holder is gone both go through.
TEST_F(CustomersTest, RenumberingAndDeleteBehindAHeldRowSayItIsSavedElsewhere)
{
    customer("9000000001", "1", "a");
    customer("9000000002", "2", "b");
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(5);
    other.execute(QStringLiteral("UPDATE T_CUSTMOR SET CUST_NAME = CUST_NAME WHERE CUST_ID = '9000000002'"));
    dm.SAVE_LOCK_TIMEOUT = 1;

    TF_code_update renumber(nullptr);
    renumber.TABLE = QStringLiteral("T_CUSTMOR");
    renumber.CD_FIELD = QStringLiteral("CUST_CD");
    renumber.ID_FIELD = QStringLiteral("CUST_ID");
    renumber.E_KETA->setValue(3);
    QElapsedTimer clock;
    clock.start();
    renumber.OKExecute();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(renumber.OK_FLG);
    EXPECT_EQ(shown, QStringList{TDM_db_m::RowBusyText(QStringLiteral("顧客"), QStringLiteral("実行"))});
    EXPECT_EQ(renumber.E_KETA->value(), 3);
    EXPECT_EQ(codeOf("9000000001"), QStringLiteral("1"));

    TF_custmor w(nullptr);
    w.show();
    w.Activated();
    ds::ClientDataSet &d = *w.DataSet();
    ASSERT_TRUE(d.Locate(QStringLiteral("CUST_ID"), QStringLiteral("9000000002")));
    shown.clear();
    answers = {R::Yes};
    w.A_DELETEExecute();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], TDM_db_m::RowBusyText(QStringLiteral("顧客"), QStringLiteral("削除")));
    EXPECT_EQ(codeOf("9000000002"), QStringLiteral("2"));

    other.rollback();  // the holder's process died
    other.disconnect();
    shown.clear();
    renumber.OKExecute();
    EXPECT_TRUE(renumber.OK_FLG) << shown.join(u'|').toStdString();
    EXPECT_EQ(codeOf("9000000002"), QStringLiteral("002"));
}

}  // namespace

// Opened as the main window opens it: the rows are there on the first
// activation, with nobody calling Activated() by hand.
TEST_F(CustomersTest, TheMasterWindowListsItsRowsWhenTheMainWindowOpensIt)
{
    customer(QStringLiteral("9000000001"), QStringLiteral("1"), QStringLiteral("顧客1"));
    customer(QStringLiteral("9000000002"), QStringLiteral("2"), QStringLiteral("顧客2"));
    RegisterCustomerWindow();
    // The main window over the fixture's modules, without its own
    // connection to the database of its settings.
    TDM_db_m *modules = DM_db_m;
    DM_db_m = nullptr;
    TF_main main(QStringList{});
    DM_db_m = modules;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(main.OpenForm(QStringLiteral("TF_custmor")));
    auto *w = qobject_cast<TF_custmor *>(main.ChildWindow(QStringLiteral("TF_custmor")));
    ASSERT_NE(w, nullptr);
    ds::ClientDataSet &d = *w->DataSet();
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.Active() && d.RecordCount() == 2; }, 2000));
    EXPECT_FALSE(w->OPEN_FLG);
    TF_main::RegisterChildWindow(QStringLiteral("TF_custmor"), {});
}
