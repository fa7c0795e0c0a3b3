// The invoice list and the payment list on a fresh database: the invoice
// conditions as the dialog sets them, the received and outstanding amounts
// and their totals, the delete that keeps paid and locked invoices, the
// saved conditions, and both lists in the main window as a user meets them:
// their commands found in the menus, toolbar and pop-ups, the payment list
// narrowed to the invoice list's invoice and gone with the invoice list.

#include "lists/commands/seikyu_commands.h"

#include "shell/main/f_main.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "lists/commands/estimate_commands.h"
#include "lists/conditions/column_dialog.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/window/list_window.h"
#include "lists/window/seikyu_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/painted_texts.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

#include <set>

using namespace lists;
using conditions::TF_seikyu_sql;

namespace {

// Every test starts from empty invoice, line and payment tables with all locks off. The helpers
// write rows by plain SQL, so what a test reads back comes from the list's own query and not from
// another part of the program.
class InvoiceListTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(gridDir.isValid());
        // settings::Current() hands out a reference that outlives the test, so the values changed
        // below would reach the next test. The copy is taken before the first change, and TearDown
        // writes it back.
        kept = settings::Current();
        TMainSettings &s = settings::Current();
        s.GRIDPass = gridDir.path();
        s.SortOrder = QString();
        s.AutoRefresh = QStringLiteral("False");
        s.SEARCH_WORD_UCHIWAKE_FLG = QStringLiteral("False");
        // The rows that carry an S_ID go first and the invoices they point to last, so no line or
        // payment is ever left without its invoice.
        exec("DELETE FROM T_NYUKIN");
        exec("DELETE FROM T_SEIKYU_SUB");
        exec("DELETE FROM T_SEIKYU");
        // A test that needs locking has to switch it on itself, as the delete test does with
        // USE_FLG and DELETE_FLG.
        exec("UPDATE T_LOCK SET USE_FLG = 0, DELETE_FLG = 0, COPY_FLG = 0, LOAD_FLG = 0, JYOKYO_FLG = 0, "
             "UNLOCK_PASSWORD = NULL");
        RegisterSeikyuListWindows();
        // Stands in for the invoice editor: it notes which S_ID was asked for and returns false,
        // so a test can count the openings without a window coming up.
        InvoiceOpeners().invoice = [this](QWidget *, const InvoiceEditRequest &r) {
            edited << r.OPEN_S_ID;
            return false;
        };
    }
    void TearDown() override
    {
        // The opener lambda holds this fixture's address, so it must be gone before the fixture
        // is.
        InvoiceOpeners() = {};
        EstimateOpeners() = {};
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // Invoices count from 80000, lines from 70000 and payments from 60000. With the small numbers
    // used here the ranges do not meet, so an ID of one table cannot match a row of another by
    // accident.
    static QString id(int n) { return fb::formatId(80000 + n); }
    // Invoice n, numbered "S-<n>".
    struct Invoice {
        int n;
        // nullptr is stored as NULL and "" as an empty text. The two are different rows to SQL,
        // and the recipient conditions are tested against both.
        const char *saki = nullptr;
        double amount = 0;
        const char *date = "2026-04-10";
        const char *status = nullptr;
        const char *syain = nullptr;  // SYAIN_ID
    };
    void invoice(const Invoice &i)
    {
        fb::Statement st(dm.SQLC_DB, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_SAKI, KOJI_NAME, S_KEI_KOMI, "
                                                    "S_DATE, JYOKYO_FLG, SYAIN_ID) VALUES (:I, :N, :K, :W, :A, :D, :J, :Y)"));
        st.set(QStringLiteral("I"), id(i.n));
        st.set(QStringLiteral("N"), QStringLiteral("S-%1").arg(i.n));
        if (i.saki)
            st.set(QStringLiteral("K"), QString::fromUtf8(i.saki));
        else
            st.setNull(QStringLiteral("K"));
        st.set(QStringLiteral("W"), QStringLiteral("工事%1").arg(i.n));
        st.set(QStringLiteral("A"), i.amount);
        st.set(QStringLiteral("D"), QString::fromLatin1(i.date));
        if (i.status)
            st.set(QStringLiteral("J"), QString::fromUtf8(i.status));
        else
            st.setNull(QStringLiteral("J"));
        if (i.syain)
            st.set(QStringLiteral("Y"), QString::fromLatin1(i.syain));
        else
            st.setNull(QStringLiteral("Y"));
        st.execute();
    }
    // The texts go straight into quoted SQL literals, so they must not contain an apostrophe. sub
    // has to be unique over all invoices, because the line's ID is made from it alone.
    void line(int n, int sub, const char *komoku, const char *shiyo)
    {
        exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, KOMOKU_NAME, SHIYO) VALUES ('%1', '%2', '%3', '%4')")
                 .arg(fb::formatId(70000 + sub), id(n), QString::fromUtf8(komoku), QString::fromUtf8(shiyo)));
    }
    // A payment is two writes that belong together: its own row and the received sum kept on the
    // invoice. COALESCE starts an untouched invoice at 0, since NULL plus an amount would stay
    // NULL. Payments of 200 and 100 on one invoice leave NYUKIN at 300.
    void payment(int n, int invoiceNo, double amount, bool advance = false)
    {
        // The flag's value brings its own quotes, unlike the two IDs, because it must be able to
        // turn into a bare NULL.
        exec(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, N_KEI_KOMI, NYUKIN_DATE, UCHIKIN_FLG) "
                            "VALUES ('%1', '%2', %3, '2026-05-01', %4)")
                 .arg(fb::formatId(60000 + n), id(invoiceNo))
                 .arg(amount)
                 .arg(advance ? QStringLiteral("'内金'") : QStringLiteral("NULL")));
        exec(QStringLiteral("UPDATE T_SEIKYU SET NYUKIN = COALESCE(NYUKIN, 0) + %1 WHERE S_ID = '%2'")
                 .arg(amount)
                 .arg(id(invoiceNo)));
    }
    // The caller owns the window, which has no parent. As a local of the test body it is destroyed
    // before TearDown puts the settings back.
    std::unique_ptr<TListWindow> window()
    {
        auto w = std::make_unique<TListWindow>(SeikyuListDescriptor(), nullptr);
        w->resize(1100, 600);
        return w;
    }
    // The values come back as a set, so a comparison does not depend on the sort order of the
    // list. Equal values fall together into one entry.
    static std::set<QString> column(ds::ClientDataSet &d, const char *field)
    {
        std::set<QString> r;
        const int idx = d.FieldByName(QLatin1String(field)).Index();
        for (int i = 0; i < d.RecordCount(); ++i)
            r.insert(d.VisibleValue(i, idx).toString());
        return r;
    }
    // Builds the same numbers the invoice helper stores: numbers({1, 3}) is "S-1" and "S-3", ready
    // to compare with column() on S_NO.
    static std::set<QString> numbers(std::initializer_list<int> ns)
    {
        std::set<QString> r;
        for (int n : ns)
            r.insert(QStringLiteral("S-%1").arg(n));
        return r;
    }
    // Returns the record number that SetRecNo and ClickRow take, which counts from 1 while
    // VisibleValue counts rows from 0. A match in row 0 gives 1, so 0 is free to mean that no row
    // has the value.
    int recNoOf(ds::ClientDataSet &d, const char *field, const QString &value)
    {
        const int idx = d.FieldByName(QLatin1String(field)).Index();
        for (int r = 0; r < d.RecordCount(); ++r)
            if (d.VisibleValue(r, idx).toString() == value)
                return r + 1;
        return 0;
    }
    // Asks the database and not the list's dataset, so it shows whether a row is really gone. The
    // query must give one row with a number in its first column, as COUNT(*) does.
    int stored(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }

    QTemporaryDir gridDir;
    TMainSettings kept;
    // The S_IDs in the order the opener received them, one entry for each request, repeats
    // included.
    QStringList edited;
};

// The window hands out its condition dialog by a more general type. The cast reaches the boxes and
// combos that the tests fill in.
TF_seikyu_sql &dialogOf(TListWindow &w)
{
    auto *d = dynamic_cast<TF_seikyu_sql *>(w.Conditions());
    EXPECT_NE(d, nullptr);
    return *d;
}

// A condition row as the user leaves it: ticked, a value typed, an operator chosen.
void setRow(TF_seikyu_sql &d, int n, QLineEdit *box, const QString &value, const QString &op)
{
    // click() and not setChecked(), because only a click emits clicked and so runs what the dialog
    // does for a user. A row already ticked is left alone, as a second click would untick it.
    if (!d.CheckBox(n)->isChecked())
        d.CheckBox(n)->click();
    box->setText(value);
    // Where CB(n) gives no combo the operator is ignored, so the date row passes an empty one.
    // findText gives -1 for a text that is not among the entries, which would leave the combo with
    // nothing chosen.
    if (QComboBox *cb = d.CB(n))
        cb->setCurrentIndex(cb->findText(op));
}

// Takes back the ticks by clicking, again so the dialog reacts. It does not touch the typed texts
// or chosen operators, so each case sets the ones it relies on. Number 13 is not in the list.
void clearRows(TF_seikyu_sql &d)
{
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14})
        if (d.CheckBox(n) && d.CheckBox(n)->isChecked())
            d.CheckBox(n)->click();
}

}  // namespace

// ---------------------------------------------------------------- conditions

TEST_F(InvoiceListTest, ConditionsNarrowTheListAsTheDialogLeavesThem)
{
    // The employee is stored before the lookup tables are opened, so that the code T1 can be
    // turned into the name 田中 and the SYAIN_ID that invoice 1 carries.
    exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000050001', 'T1', '田中')");
    ASSERT_TRUE(lookup.Master_Open());
    // Each invoice differs where a condition looks: 3 has a NULL recipient and 4 an empty one, 1
    // and 3 are 完了, only 1 has an employee, and the four dates are all different. Invoice 4 also
    // gets no lines below.
    invoice({1, "甲社", 100, "2026-04-01", "完了", "0000050001"});
    invoice({2, "乙社", 200, "2026-04-15"});
    invoice({3, nullptr, 300, "2026-04-30", "完了"});
    invoice({4, "", 400, "2026-05-01"});
    // Invoice 1: 足場 and 鋼製 on one line; invoice 2: on two lines.
    line(1, 1, "足場工事", "鋼製");
    line(2, 2, "足場工事", "木製");
    line(2, 3, "養生", "鋼製");
    line(3, 4, "", "鋼製");

    auto w = window();
    TF_seikyu_sql &d = dialogOf(*w);
    // set puts the conditions into the dialog, listed holds the invoices that must remain, and
    // summary is the text expected in L_JOKEN. A null summary, written QString() or {}, means the
    // text is not checked.
    struct Case {
        const char *name;
        std::function<void()> set;
        std::set<QString> listed;
        QString summary;
    };
    // The lambdas only describe the cases; each runs in the loop below, against the one shared
    // dialog. In "line item empty", invoice 3 is found through its line with an empty item name,
    // while invoice 4, which has no line at all, stays out.
    const Case cases[] = {
        {"nothing ticked lists all", [] {}, numbers({1, 2, 3, 4}), QString()},
        // "でない" with a value: a different or empty recipient passes.
        {"請求先 でない", [&] { setRow(d, 1, d.E_M_SAKI, QStringLiteral("甲社"), QStringLiteral("でない")); },
         numbers({2, 3, 4}), QStringLiteral("請求先： 甲社 「でない」　　")},
        {"請求先 empty である", [&] { setRow(d, 1, d.E_M_SAKI, QString(), QStringLiteral("である")); },
         numbers({3, 4}), QStringLiteral("請求先：  「である」　　")},
        {"請求先 empty でない", [&] { setRow(d, 1, d.E_M_SAKI, QString(), QStringLiteral("でない")); },
         numbers({1, 2}), {}},
        // The full-width form of the typed number finds the half-width one.
        {"請求No full width", [&] { setRow(d, 7, d.E_M_NO, QStringLiteral("Ｓ－２"), QStringLiteral("である")); },
         numbers({2}), {}},
        {"請求日 one day", [&] {
             // Start and end are the same day, so the range must include both of its ends. Invoice
             // 2, dated 2026-04-15, is the only one left out of 04-01, 04-15, 04-30 and 05-01.
             setRow(d, 3, d.E_S_DATE, QStringLiteral("2026/04/15"), QString());
             d.E_E_DATE->setText(QStringLiteral("2026/04/15"));
         },
         numbers({2}), QStringLiteral("請求日： 2026/04/15～2026/04/15　　")},
        {"状況 である", [&] { setRow(d, 8, d.E_JYOKYO_FLG, QStringLiteral("完了"), QStringLiteral("である")); },
         numbers({1, 3}), {}},
        {"担当者 by code", [&] { setRow(d, 5, d.E_SYAIN_CD, QStringLiteral("T1"), QStringLiteral("である")); },
         numbers({1}), QStringLiteral("担当者： 田中 「である」　　")},
        // A code naming nobody: the invoices without an employee.
        {"担当者 unknown code", [&] { setRow(d, 5, d.E_SYAIN_CD, QStringLiteral("ZZ"), QStringLiteral("である")); },
         numbers({2, 3, 4}), {}},
        // Both line conditions must hold on the same line.
        {"two line conditions on one line", [&] {
             // Invoice 2 meets both conditions, but on different lines: 足場工事 is 木製 there and 鋼製
             // belongs to 養生. Only invoice 1 has the two on one line, so a query testing each
             // condition against any line would wrongly list 2 as well.
             setRow(d, 9, d.E_KOMOKU_NAME, QStringLiteral("足場"), QStringLiteral("を含む"));
             setRow(d, 10, d.E_SHIYO, QStringLiteral("鋼製"), QStringLiteral("を含む"));
         },
         numbers({1}), {}},
        {"line item empty", [&] { setRow(d, 9, d.E_KOMOKU_NAME, QString(), QStringLiteral("を含む")); },
         numbers({3}), {}},
        {"item with a header condition", [&] {
             // The item alone would find invoices 1 and 2; the project name 工事2 then leaves only
             // 2, so the line condition and the header condition are joined by AND.
             setRow(d, 9, d.E_KOMOKU_NAME, QStringLiteral("足場"), QStringLiteral("を含む"));
             setRow(d, 4, d.E_KOJI_NAME, QStringLiteral("工事2"), QStringLiteral("である"));
         },
         numbers({2}), {}},
    };
    for (const Case &c : cases) {
        // One window and one dialog serve every case, so the ticks of the case before have to go
        // first or the conditions would add up.
        clearRows(d);
        c.set();
        w->A_EXECSQLExecute();
        // If the query did not open, the messages shown so far are printed with the case's name,
        // since they are the likely reason.
        ASSERT_TRUE(dm.CDS_Q_SEIKYU->Active()) << c.name << shown.join(u'|').toStdString();
        EXPECT_EQ(column(*dm.CDS_Q_SEIKYU, "S_NO"), c.listed) << c.name;
        // isNull and not isEmpty: only a summary that was never given is skipped.
        if (!c.summary.isNull())
            EXPECT_EQ(w->L_JOKEN->text(), c.summary) << c.name;
    }
    // A stored date that is no date stops the query with its message.
    clearRows(d);
    setRow(d, 3, d.E_S_DATE, QStringLiteral("2026/13/40"), QString());
    shown.clear();
    w->A_EXECSQLExecute();
    EXPECT_EQ(shown, QStringList{QStringLiteral("集計する期間が不正です。")});
    // The last case left the dataset open with its result. That it is closed now shows that a
    // refused period does not leave the old rows standing as if they answered the new condition.
    EXPECT_FALSE(dm.CDS_Q_SEIKYU->Active());
}

TEST_F(InvoiceListTest, TheDialogKeepsItselfOpenOnBadDatesAndItsSavedConditionsComeBack)
{
    exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000050001', 'T1', '田中')");
    ASSERT_TRUE(lookup.Master_Open());
    {
        TF_seikyu_sql d;
        // First start: nothing ticked, the current month preset.
        const QDate today = QDate::currentDate();
        EXPECT_FALSE(d.CheckBox(3)->isChecked());
        // The start is the first day of the running month, so on 17 May 2026 the box would read
        // 2026/05/01.
        EXPECT_EQ(d.E_S_DATE->text(), QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy/MM/dd")));
        struct Bad {
            // An end left empty and a start that cannot be read get the same message. Two readable
            // dates in the wrong order, here a start one day after the end, get another.
            const char *start, *end, *message;
        } bad[] = {{"2026/04/01", "", "日付として認識できません。"},
                   {"x", "2026/04/01", "日付として認識できません。"},
                   {"2026/04/02", "2026/04/01", "集計期間として正しくありません。"}};
        d.CheckBox(3)->click();
        for (const Bad &b : bad) {
            shown.clear();
            d.E_S_DATE->setText(QString::fromLatin1(b.start));
            d.E_E_DATE->setText(QString::fromLatin1(b.end));
            EXPECT_FALSE(d.A_COMMITExecute()) << b.start << "~" << b.end;
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(b.message)}) << b.start << "~" << b.end;
            // A refused commit must leave SQL_FLG unset as well as return false.
            EXPECT_FALSE(d.SQL_FLG);
        }
        // The counterpart of the last bad pair: 04/02 to 04/01 is refused but 04/01 to 04/01 is
        // accepted, so the order check has to let equal dates through.
        d.E_S_DATE->setText(QStringLiteral("2026/04/01"));
        d.E_E_DATE->setText(QStringLiteral("2026/04/01"));
        EXPECT_TRUE(d.A_COMMITExecute());  // one day

        // These rows are filled in after the commit, so their return below shows that saving takes
        // the dialog as it stands, not as last committed. Both operators are used, so a combo that
        // merely falls back to one entry is noticed.
        setRow(d, 5, d.E_SYAIN_CD, QStringLiteral("T1"), QStringLiteral("でない"));
        setRow(d, 12, d.E_KOJI_BASYO, QStringLiteral("東京"), QStringLiteral("である"));
        setRow(d, 14, d.E_MEMO, QStringLiteral("至急"), QStringLiteral("でない"));
        d.A_SAVEExecute();
    }
    // The first dialog was destroyed at the end of its block, so whatever this one shows can only
    // come from what A_SAVEExecute stored.
    TF_seikyu_sql again;
    for (int n : {1, 2, 4, 6, 7, 8, 9, 10, 11})
        EXPECT_FALSE(again.CheckBox(n)->isChecked()) << n;
    for (int n : {3, 5, 12, 14})
        EXPECT_TRUE(again.CheckBox(n)->isChecked()) << n;
    EXPECT_EQ(again.E_S_DATE->text(), QStringLiteral("2026/04/01"));
    // Only the code T1 was typed. The name and the SYAIN_ID have to be there again too, since the
    // employee condition works with the ID.
    EXPECT_EQ(again.E_SYAIN_NAME->text(), QStringLiteral("田中"));
    EXPECT_EQ(again.SQL_SYAIN_ID, QStringLiteral("0000050001"));
    EXPECT_EQ(again.CB(5)->currentText(), QStringLiteral("でない"));
    EXPECT_EQ(again.E_KOJI_BASYO->text(), QStringLiteral("東京"));
    EXPECT_EQ(again.CB(12)->currentText(), QStringLiteral("である"));
    EXPECT_EQ(again.CB(14)->currentText(), QStringLiteral("でない"));
    // A ticked row that comes back must also take input again, while the box of a condition that
    // was not set stays disabled.
    EXPECT_TRUE(again.E_MEMO->isEnabled());
    EXPECT_FALSE(again.E_BIKOU->isEnabled());
}

// ---------------------------------------------------------------- amounts

TEST_F(InvoiceListTest, ReceivedOutstandingTheirTotalsAndAThousandRows)
{
    invoice({1, "甲社", 1000});
    invoice({2, "乙社", 500});
    payment(1, 2, 200);
    payment(2, 2, 100, true);
    auto w = window();
    // The totals are switched on before the query, so the sums read below belong to the rows that
    // this query brings.
    w->A_P_TOTALExecute(true);
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_SEIKYU;
    ASSERT_EQ(d.RecordCount(), 2);
    // Invoice 1 has no payment, so it reads 0 received and all 1,000 outstanding. Invoice 2
    // received 200 and an advance of 100, which counts like any payment: 300 received, and 500 -
    // 300 = 200 outstanding.
    struct Row {
        int n;
        double nyukin, misyu;
    } rows[] = {{1, 0, 1000}, {2, 300, 200}};
    for (const Row &r : rows) {
        // FieldByName reads the current record, so the dataset is moved to the invoice first.
        d.SetRecNo(recNoOf(d, "S_ID", id(r.n)));
        EXPECT_EQ(d.FieldByName(QStringLiteral("NYUKIN")).AsFloat(), r.nyukin) << r.n;
        EXPECT_EQ(d.FieldByName(QStringLiteral("MISYU")).AsFloat(), r.misyu) << r.n;
    }
    auto total = [&](const char *name) { return w->P_TOTAL->findChild<QLineEdit *>(QLatin1String(name))->text(); };
    // 1,000 + 500 billed, 0 + 300 received, 1,000 + 200 outstanding.
    EXPECT_EQ(total("SUM_S_KEI_KOMI"), QStringLiteral("1,500"));
    EXPECT_EQ(total("SUM_NYUKIN"), QStringLiteral("300"));
    EXPECT_EQ(total("SUM_MISYU"), QStringLiteral("1,200"));
    EXPECT_EQ(w->SB_SHITA[3]->text(), QStringLiteral("【税込】"));

    fb::Statement more(dm.SQLC_DB, QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_KEI_KOMI) VALUES (:I, :N, 1)"));
    // From 100 up to 1097 makes 998 rows, which with the two above gives exactly 1,000, the first
    // count that needs a thousands separator. Each adds an unpaid amount of 1, so the outstanding
    // total grows from 1,200 to 2,198.
    for (int i = 100; i < 1098; ++i) {
        more.set(QStringLiteral("I"), fb::formatId(i));
        more.set(QStringLiteral("N"), QStringLiteral("B-%1").arg(i));
        more.execute();
    }
    w->A_EXECSQLExecute();
    // The count and the sum are checked only after ReadAll, so that they stand for all rows of the
    // query.
    w->ReadAll();
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("1,000 件"));
    EXPECT_EQ(total("SUM_MISYU"), QStringLiteral("2,198"));
}

// An outstanding amount wider than its column is painted as a fill of "#",
// never as its last digits, and shows its whole value on hover; the
// amount that fits is painted as it is.
TEST_F(InvoiceListTest, AnAmountWiderThanItsColumnIsPaintedAsAFillAndShownWholeOnHover)
{
    invoice({1, "甲社", 879999991200.0});
    invoice({2, "乙社", 1000});
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_SEIKYU;
    grid::TMultiTitleJvDBGrid &g = *w->RxDBGrid1;
    const int column = g.indexOfField(QStringLiteral("MISYU"));
    ASSERT_GE(column, 0);
    // Visibility and width are set here, so the outcome does not hang on the column's default
    // layout. At 80 pixels the twelve-digit amount does not fit and 1,000 does.
    g.setColumnVisible(column, true);
    g.setColumnWidthAt(column, 80);
    struct Row {
        int n;
        const char *whole;
        bool fits;
    } rows[] = {{1, "879,999,991,200", false}, {2, "1,000", true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.whole);
        const int recNo = recNoOf(d, "S_ID", id(r.n));
        ASSERT_GT(recNo, 0);
        // Record numbers count from 1 and model rows from 0, hence the minus one.
        const QModelIndex at = g.dataSetModel()->index(recNo - 1, g.dataSetModel()->columnOf(QStringLiteral("MISYU")));
        // The model still gives the whole amount; only the painting replaces it. Without this
        // check a fill coming from the data itself would look the same.
        ASSERT_EQ(at.data(Qt::DisplayRole).toString(), QString::fromLatin1(r.whole));
        // Scrolling comes before visualRect, because the rectangle of a cell outside the view
        // would not lie on the painted viewport.
        g.scrollTo(at);
        const QRect rect = g.visualRect(at);
        const QStringList texts = painted::TextsIn(*g.viewport(), rect);
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        // The number of "#" depends on the font, so the expected fill is made as long as the
        // painted text. The minimum of 1 keeps an empty text from passing as a fill.
        if (r.fits)
            EXPECT_EQ(texts[0], QString::fromLatin1(r.whole));
        else
            EXPECT_EQ(texts[0], QString(std::max<qsizetype>(1, texts[0].size()), QLatin1Char('#')));

        QToolTip::hideText();
        // The tooltip event is sent straight to the viewport, so the test needs neither a real
        // pointer nor the hover delay. It carries the point twice, in viewport and in screen
        // coordinates.
        QHelpEvent hover(QEvent::ToolTip, rect.center(), g.viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(g.viewport(), &hover);
        // The tip must show the whole amount exactly when the cell could not. The text is compared
        // too, so a tip still standing from the row before does not count for this one.
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == QString::fromLatin1(r.whole), !r.fits);
        QToolTip::hideText();
    }
}

// ---------------------------------------------------------------- shown columns

TEST_F(InvoiceListTest, TheColumnDialogShowsAmountsAtTheirWidthAndCancelChangesNothing)
{
    invoice({1, "甲社", 100});
    auto w = window();
    w->show();
    w->A_EXECSQLExecute();
    grid::TMultiTitleJvDBGrid &g = *w->RxDBGrid1;
    auto col = [&](const char *f) { return g.column(g.indexOfField(QLatin1String(f))); };
    // Three starting points that the dialog treats differently: a hidden column, a shown one
    // widened to 200, and a shown amount set to 95.
    g.setColumnVisible(g.indexOfField(QStringLiteral("MISYU")), false);
    g.setColumnWidthAt(g.indexOfField(QStringLiteral("UPDATE_DATE")), 200);
    g.setColumnWidthAt(g.indexOfField(QStringLiteral("S_KEI_KOMI")), 95);
    // The dialog as the toolbar opens it (modal), answered by a click.
    auto run = [&](const char *button, const std::function<void(conditions::TF_seikyu_column &)> &set) {
        // The click below does not return while the modal dialog is open, so the answer is queued
        // beforehand and runs inside the dialog's own event loop. set may be captured by reference
        // because run is still on the stack then.
        QTimer::singleShot(0, [&, button] {
            auto *d = qobject_cast<conditions::TF_seikyu_column *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->RB_KOMI, nullptr);  // no tax choice
            // Checked in both runs. In the second it also shows that the cancelled tick was not
            // remembered by the dialog.
            EXPECT_FALSE(d->Box(QStringLiteral("MISYU"))->isChecked());
            EXPECT_TRUE(d->Box(QStringLiteral("NYUKIN"))->isChecked());
            set(*d);
            // The caption must match exactly, because this click is the only thing here that
            // closes the dialog and lets the test go on.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QString::fromUtf8(button))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        for (QAction *a : w->ToolBar->actions())
            if (auto *b = qobject_cast<QToolButton *>(w->ToolBar->widgetForAction(a)); b && b->text() == QStringLiteral("表示列(&V)"))
                QTest::mouseClick(b, Qt::LeftButton);
    };
    // A box is changed before cancelling, so that there is something to throw away.
    run("キャンセル", [](conditions::TF_seikyu_column &d) { d.Box(QStringLiteral("MISYU"))->setChecked(true); });
    EXPECT_FALSE(col("MISYU").visible);
    EXPECT_EQ(col("UPDATE_DATE").width, 200);
    run("OK", [](conditions::TF_seikyu_column &d) {
        d.Box(QStringLiteral("MISYU"))->setChecked(true);
        d.Box(QStringLiteral("S_BIKOU"))->setChecked(false);
    });
    EXPECT_TRUE(col("MISYU").visible);
    // The column was hidden, so showing it gives it the set width of 80.
    EXPECT_EQ(col("MISYU").width, 80);
    EXPECT_EQ(col("S_KEI_KOMI").width, 95);  // shown already: kept
    // Shown throughout, yet OK takes it from 200 back to 130, unlike S_KEI_KOMI, which keeps its
    // 95.
    EXPECT_EQ(col("UPDATE_DATE").width, 130);
    EXPECT_FALSE(col("S_BIKOU").visible);
}

// ---------------------------------------------------------------- delete

TEST_F(InvoiceListTest, DeleteKeepsPaidAndLockedInvoicesWithoutAWord)
{
    for (int n = 1; n <= 4; ++n)
        invoice({n, "甲社", 100.0 * n});
    payment(1, 1, 50);  // invoice 1 is paid
    exec(QStringLiteral("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック' WHERE S_ID = '%1'").arg(id(2)));
    // The mark on invoice 2 counts only while locking is in use and covers deleting, and SetUp
    // turned both off. The lookup tables are opened after this change so that they carry it.
    exec("UPDATE T_LOCK SET USE_FLG = 1, DELETE_FLG = 1");
    ASSERT_TRUE(lookup.Master_Open());
    auto w = window();
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_SEIKYU;
    TSeikyuListCommands *c = SeikyuListCommands(*w);
    ASSERT_NE(c, nullptr);
    const QString question = QStringLiteral(
        "選択している請求書を削除してよろしいですか？\r\n\r\n注1：一度削除すると元に戻せません。\r\n注2：入金が登録されている請求書は削除されません。");

    // Three selected: the paid and the locked one stay, silently.
    d.SetRecNo(recNoOf(d, "S_ID", id(1)));
    // Starts a fresh selection on invoice 1; the two clicks with Ctrl then add 2 and 3 to it.
    w->SelectCurrentRowAlone();
    w->ClickRow(recNoOf(d, "S_ID", id(2)), Qt::ControlModifier);
    w->ClickRow(recNoOf(d, "S_ID", id(3)), Qt::ControlModifier);
    answers = {MessageBox::Result::Yes};
    shown.clear();
    // The call returns true although two of the three invoices stay. Only invoice 3 disappears,
    // and shown holds the question alone, with no notice about the others.
    EXPECT_TRUE(c->A_DELETEExecute());
    EXPECT_EQ(shown, QStringList{question});
    EXPECT_EQ(requests.back().icon, MessageBox::Icon::Warning);
    EXPECT_EQ(column(d, "S_NO"), numbers({1, 2, 4}));

    // A single paid invoice: asked, kept, nothing said.
    d.SetRecNo(recNoOf(d, "S_ID", id(1)));
    w->SelectCurrentRowAlone();
    answers = {MessageBox::Result::Yes};
    shown.clear();
    EXPECT_TRUE(c->A_DELETEExecute());
    EXPECT_EQ(shown, QStringList{question});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU WHERE S_ID = '%1'").arg(id(1))), 1);

    // A single locked one: the lock message and no question.
    d.SetRecNo(recNoOf(d, "S_ID", id(2)));
    w->SelectCurrentRowAlone();
    shown.clear();
    // No answer is queued, since no question may come. Unlike in the mixed selection, the lock is
    // reported here and the call returns false.
    EXPECT_FALSE(c->A_DELETEExecute());
    EXPECT_EQ(shown, QStringList{QStringLiteral("この請求書はロックされています。")});
    // Four invoices less number 3, the only one that could be deleted.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU")), 3);
}

// ---------------------------------------------------------------- in the main window

class InvoiceListWindowTest : public InvoiceListTest {
protected:
    void SetUp() override
    {
        InvoiceListTest::SetUp();
        {
            // The main window over the fixture's modules, without its own
            // connection to the database of its settings.
            TDM_db_m *modules = DM_db_m;
            // The pointer is null only while the constructor runs. It is put back before show(),
            // because the lists opened later work on the fixture's modules.
            DM_db_m = nullptr;
            main = std::make_unique<TF_main>(QStringList{});
            DM_db_m = modules;
        }
        main->resize(1300, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->activateWindow();
        // setFocus and the keys sent later have their full effect only in an active window, so
        // being visible is not enough.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override
    {
        // The main window goes first and takes its lists along. The two global pointers must be
        // null afterwards, or the next test would find a list that no longer exists.
        main.reset();
        EXPECT_EQ(F_seikyu, nullptr);
        EXPECT_EQ(F_nyukin, nullptr);
        InvoiceListTest::TearDown();
    }
    TListWindow *openInvoices()
    {
        // OpenForm returns before the list has its rows, so the wait lets the event loop run until
        // the dataset is open, for at most three seconds. The result can be null, which callers
        // have to check.
        main->OpenForm(QStringLiteral("TF_seikyu"));
        EXPECT_NE(F_seikyu, nullptr);
        if (F_seikyu)
            EXPECT_TRUE(QTest::qWaitFor([] { return F_seikyu->DataSet()->Active(); }, 3000));
        return F_seikyu;
    }
    // Finds a toolbar button by its exact caption, the "&" of the shortcut included, and gives
    // nullptr when there is none.
    QToolButton *button(TListWindow &w, const QString &caption)
    {
        for (QAction *a : w.ToolBar->actions())
            if (auto *b = qobject_cast<QToolButton *>(w.ToolBar->widgetForAction(a)); b && b->text() == caption)
                return b;
        return nullptr;
    }
    std::unique_ptr<TF_main> main;
};

TEST_F(InvoiceListWindowTest, EveryCommandStandsWhereTheUserLooksAndKeysOpenTheInvoice)
{
    invoice({1, "甲社", 100});
    TListWindow *w = openInvoices();
    ASSERT_NE(w, nullptr);
    // F2, Enter and a double click open the current invoice.
    w->RxDBGrid1->setFocus();
    // The opener in SetUp returns at once without a window, so the focus stays in the grid and the
    // next key arrives there too.
    QTest::keyClick(w->RxDBGrid1, Qt::Key_F2);
    EXPECT_EQ(edited.size(), 1) << "F2";
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Return);
    EXPECT_EQ(edited.size(), 2) << "Enter";
    const QPoint cell = w->RxDBGrid1->visualRect(w->RxDBGrid1->model()->index(0, 3)).center();
    // Through the window, as the platform delivers a double click.
    QTest::mouseDClick(main->windowHandle(), Qt::LeftButton, {}, w->RxDBGrid1->viewport()->mapTo(main.get(), cell));
    // The three ways add one entry each, all with the ID of the only invoice.
    EXPECT_EQ(edited, QStringList(3, id(1)));
    edited.clear();
    menuwalk::MenuWalker walk(*main);
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkPopup(w->RxDBGrid1, w->RxDBGrid1->visualRect(w->RxDBGrid1->model()->index(0, 3)).center(),
                               QStringLiteral("PM_EDIT")));
    ASSERT_TRUE(walk.WalkMenuBar());
    const QString menu = QStringLiteral("menu:請求書(&A)");
    // An entry is a caption, the place where it must be found, and whether it must be enabled;
    // std::nullopt leaves that state open.
    std::vector<menuwalk::Expect> table;
    // The captions mix half-width and full-width brackets, as in 新規 [F1] and 編集 ［F2］, so they have
    // to be copied as they are and not retyped.
    for (const char *c : {"新規 [F1]", "編集 ［F2］", "削除 ［F3］", "コピー ［F4］", "入金一覧(&N)", "工事(&K)",
                          "状況更新(&U)", "フォルダ(&F)", "抽出 ［F5］", "表示列(&V)", "Excel [F9]", "閉じる ［F12］"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("toolbar"), std::nullopt});
    for (const char *c : {"新規", "編集", "削除", "コピー", "入金一覧(&N)", "状況更新(&U)", "すべて選択"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("popup:PM_EDIT"), true});
    for (const char *c : {"ロック", "解除"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("popup:PM_EDIT/ロック"), true});
    for (const char *c : {"昇順", "降順"}) {
        table.push_back({QString::fromUtf8(c), QStringLiteral("popup:PM_EDIT/登録順に並び替え"), true});
        table.push_back({QString::fromUtf8(c), menu + QStringLiteral("/登録順に並び替え"), true});
    }
    for (const char *c : {"新規", "編集", "削除", "コピー", "入金一覧(&N)", "状況更新(&U)", "すべて選択", "抽出",
                          "表示する列(&V)", "合計の表示", "Excel出力", "エクスポート", "閉じる"})
        table.push_back({QString::fromUtf8(c), menu, true});
    table.push_back({QStringLiteral("ロック"), menu + QStringLiteral("/ロック"), true});
    // The project editor is not registered here: its command rests.
    table.push_back({QStringLiteral("工事"), menu, false});
    // Check reports every entry it misses at once, so one failed run names them all.
    const QStringList missing = walk.Check(table);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    // The hints of the shared commands, where the user finds them.
    auto hint = [&](const char *caption, const QString &where) {
        // The same caption stands in several places, such as 新規 in the invoice menu and again
        // under フォルダ, so the place decides which hint is read.
        for (const menuwalk::Found &f : walk.Find(QString::fromUtf8(caption)))
            if (f.where == where && f.action)
                return f.action->toolTip();
        return QStringLiteral("<not found>");
    };
    const QString toolbar = QStringLiteral("toolbar"), folders = menu + QStringLiteral("/フォルダ");
    EXPECT_EQ(hint("抽出 ［F5］", toolbar), QStringLiteral("表示する請求書を絞り込みます。"));
    EXPECT_EQ(hint("表示列(&V)", toolbar), QStringLiteral("列の表示を切り替えます"));
    EXPECT_EQ(hint("フォルダ(&F)", toolbar), QStringLiteral("フォルダの操作を行います。"));
    EXPECT_EQ(hint("Excel [F9]", toolbar), QStringLiteral("表示している一覧をExcelに書き出します。"));
    EXPECT_EQ(hint("閉じる ［F12］", toolbar), QStringLiteral("この画面を閉じます。"));
    EXPECT_EQ(hint("表示", folders), QStringLiteral("フォルダの表示・非表示を切り替えます。"));
    EXPECT_EQ(hint("新規", folders), QStringLiteral("フォルダを新規作成します。"));
    EXPECT_EQ(hint("削除", folders), QStringLiteral("フォルダを削除します。"));

}

TEST_F(InvoiceListWindowTest, ThePaymentListFollowsTheInvoiceListAndGoesWithIt)
{
    // Invoice 1 stays without payments, 2 gets payments 1 and 2, and 3 gets payment 3, so the
    // three invoices and the unfiltered list each give a different set.
    for (int n = 1; n <= 3; ++n)
        invoice({n, "甲社", 1000});
    payment(1, 2, 100);
    payment(2, 2, 200, true);
    payment(3, 3, 300);
    TListWindow *w = openInvoices();
    ASSERT_NE(w, nullptr);
    ds::ClientDataSet &inv = *dm.CDS_Q_SEIKYU;
    ds::ClientDataSet &pay = *dm.CDS_Q_NYUKIN;
    int opened = 0;

    // 入金一覧 on invoice 2, by its toolbar button.
    inv.SetRecNo(recNoOf(inv, "S_ID", id(2)));
    QToolButton *nyukin = button(*w, QStringLiteral("入金一覧(&N)"));
    ASSERT_NE(nyukin, nullptr);
    QTest::mouseClick(nyukin, Qt::LeftButton);
    ASSERT_NE(F_nyukin, nullptr);
    TListWindow *payments = F_nyukin;
    // Connected only after the click, so the query that filled the list is not counted; any
    // counted from here on is one too many.
    QObject::connect(payments, &TListWindow::Queried, [&] { ++opened; });
    EXPECT_EQ(column(pay, "NYUKIN_ID"), (std::set<QString>{fb::formatId(60001), fb::formatId(60002)}));
    EXPECT_TRUE(F_nyukin->L_JOKEN->text().startsWith(QStringLiteral("請求No： S-2　工事2")));
    // The first showing's own query is left out: no unfiltered query later on.
    QTest::qWait(400);
    // The wait has let the event loop run, so a query still queued by the first showing would have
    // been counted and would have brought payment 3 into the list.
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(column(pay, "NYUKIN_ID"), (std::set<QString>{fb::formatId(60001), fb::formatId(60002)}));
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), payments);

    // Again on invoice 3: the same window, to the front, narrowed once more.
    main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    inv.SetRecNo(recNoOf(inv, "S_ID", id(3)));
    opened = 0;
    QTest::mouseClick(nyukin, Qt::LeftButton);
    EXPECT_EQ(F_nyukin, payments);
    // Exactly one query: the window is already there, so it is narrowed anew without being made or
    // shown for the first time again.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(column(pay, "NYUKIN_ID"), (std::set<QString>{fb::formatId(60003)}));
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), payments);
    // The dialog has to exist at this point, or finding it null after the close would prove
    // nothing.
    EXPECT_NE(conditions::F_nyukin_sql, nullptr);

    // The invoice list closes: the payment list and its dialog go with it.
    main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    QTest::keyClick(w->RxDBGrid1, Qt::Key_F12);
    // The windows are not necessarily gone when the key event returns, so the test waits until
    // both pointers are cleared.
    EXPECT_TRUE(QTest::qWaitFor([] { return F_seikyu == nullptr && F_nyukin == nullptr; }, 3000));
    EXPECT_EQ(conditions::F_nyukin_sql, nullptr);

    // The main window's 入金 makes a fresh list of every payment.
    main->OpenForm(QStringLiteral("TF_nyukin"));
    ASSERT_NE(F_nyukin, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pay.Active(); }, 3000));
    // All three payments, so the narrowing to invoice 3 went away with the old window.
    EXPECT_EQ(pay.RecordCount(), 3);
    {
        // The 区分 column is painted red: the 内金 mark of the advance payment.
        QMap<QString, QColor> painted;  // "<row text of 区分>/<field>" → colour
        grid::TMultiTitleJvDBGrid *g = F_nyukin->RxDBGrid1;
        // The list's own handler is wrapped, not replaced: it runs first and the colour it chose
        // is noted afterwards. It is put back after the painting, because the wrapper refers to
        // locals of this block.
        const auto draw = g->OnDrawColumnCell;
        g->OnDrawColumnCell = [&](grid::CellDraw &c) {
            draw(c);
            // The row's mark is part of the key, so an advance gives "内金/BIKOU" and an ordinary
            // payment "/BIKOU". The two ordinary payments share their keys, and the one painted
            // last stays.
            const QString mark = c.value(QStringLiteral("UCHIKIN_FLG")).toString();
            if (c.gridColumn)
                painted.insert(mark + u'/' + c.gridColumn->fieldName, c.textColor);
        };
        // grab() paints the grid into a picture before it returns, so the map is filled by the
        // next line.
        g->grab();
        g->OnDrawColumnCell = draw;
        EXPECT_EQ(painted.value(QStringLiteral("内金/UCHIKIN_FLG")), QColor(Qt::red));
        EXPECT_NE(painted.value(QStringLiteral("内金/BIKOU")), QColor(Qt::red));
        EXPECT_NE(painted.value(QStringLiteral("/N_KEI_KOMI")), QColor(Qt::red));
        // value() gives an invalid colour for a key that is absent, so contains() is what shows
        // that the cell of an ordinary payment was painted at all.
        EXPECT_TRUE(painted.contains(QStringLiteral("/UCHIKIN_FLG")));
    }
    // Its commands, as the user finds them.
    menuwalk::MenuWalker walk(*main);
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkMenuBar());
    std::vector<menuwalk::Expect> table;
    for (const char *c : {"新規 [F1]", "編集 ［F2］", "削除 ［F3］", "コピー ［F4］", "工事(&K)", "抽出 ［F5］",
                          "Excel [F9]", "閉じる ［F12］"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("toolbar"), std::nullopt});
    for (const char *c : {"新規", "削除", "すべて選択", "抽出", "合計の表示", "エクスポート", "閉じる"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("menu:入金(&A)"), true});
    table.push_back({QStringLiteral("昇順"), QStringLiteral("menu:入金(&A)/登録順に並べ替え"), true});
    const QStringList missing = walk.Check(table);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    // The payment list offers no choice of columns. The invoice list is closed by now, so its
    // entry of that name cannot turn up here either.
    EXPECT_TRUE(walk.Find(QStringLiteral("表示する列(&V)")).isEmpty());

    // Delete of two payments: asked once, both gone.
    F_nyukin->A_ALL_SELECTExecute();
    // One answer is queued for the whole selection, so the delete may ask only once however many
    // payments are selected.
    answers = {MessageBox::Result::Yes};
    shown.clear();
    ASSERT_TRUE(NyukinListCommands(*F_nyukin)->A_DELETEExecute());
    EXPECT_EQ(shown, QStringList{TNyukinListCommands::DeleteQuestionText});
    // Everything selected is gone from the database as well, not just from the list.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 0);
}
