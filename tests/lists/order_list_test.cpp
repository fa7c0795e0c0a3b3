// The purchase-order list on a fresh database, driven as a user drives it:
// the totals under the amount column, sorting by title clicks (the readings
// of the supplier and employee names), the search word cut by the column
// widths, the numbering of new and copied orders, the lock rules of copy
// and delete, and the commands found in the main window's menu bar, the
// toolbar and the grid's popup.

#include "lists/commands/tyumon_commands.h"

#include "shell/main/f_main.h"
#include "app/settings/main_settings.h"
#include "data/modules/pick_lists.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/window/list_window.h"
#include "lists/window/tyumon_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/menu_walker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace lists;

namespace {

// The estimate pick list answered by the test: the chosen estimate, or a cancel.
struct FakePicks : IPickLists {
    // The other two lists are not offered by this fake; a test that reached them would get a null
    // pointer.
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &, QWidget *) override
    {
        // Noted before the answer is chosen, so a cancelled pick is counted as well.
        asked << kind;
        if (choice.isEmpty())
            return std::nullopt;
        PickResult r;
        r.value = choice;
        return r;
    }
    // The id handed back as the user's pick; empty means the user cancels.
    QString choice;
    QList<PickKind> asked;
};

// Starts every test from empty order, estimate and supplier tables with all lock flags off, and
// records editor requests instead of opening an editor. The helpers below insert rows, read stored
// values back, and drive the grid with real clicks and keys.
class OrderListTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(gridDir.isValid());
        // A full copy, since s below refers to the live settings; TearDown assigns the copy back.
        kept = settings::Current();
        TMainSettings &s = settings::Current();
        s.GRIDPass = gridDir.path();
        s.SortOrder = QString();
        s.AutoRefresh = QStringLiteral("False");
        // The tests compare absolute counts and numbers, such as two orders in all or M-77-003 as
        // the next one, so rows left from elsewhere would break them.
        exec("DELETE FROM T_TYUMON_SUB");
        exec("DELETE FROM T_TYUMON");
        exec("DELETE FROM T_MITSUMORI_SUB");
        exec("DELETE FROM T_MITSUMORI");
        exec("DELETE FROM T_HATTYUSAKI");
        exec("UPDATE T_LOCK SET USE_FLG = 0, DELETE_FLG = 0, COPY_FLG = 0, LOAD_FLG = 0, JYOKYO_FLG = 0, "
             "UNLOCK_PASSWORD = NULL");
        // Comes after the T_LOCK update. The lock test repeats this pair, table first and then
        // Master_Open, whenever it changes a flag.
        ASSERT_TRUE(lookup.Master_Open());
        RegisterTyumonListWindow();
        // Stands in for the order editor: keeps the request and answers with the same order id. It
        // leaves the reserved row in the table, so tests that create orders delete that row
        // themselves.
        TyumonOpeners().order = [this](QWidget *, const OrderOpenRequest &r) -> std::optional<OrderOpenResult> {
            opened.push_back(r);
            return OrderOpenResult{false, r.OPEN_T_ID};
        };
        keptPicks = PickLists;
        PickLists = &picks;
    }
    // The pick list pointer and the order opener refer to this fixture, so both are put back
    // before it is destroyed.
    void TearDown() override
    {
        PickLists = keptPicks;
        TyumonOpeners() = {};
        EstimateOpeners() = {};
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // Order ids start at 90001 for n = 1, well apart from the supplier ids, which are formatted
    // from the bare number.
    static QString id(int n) { return fb::formatId(90000 + n); }

    void estimate(const QString &mId, const char *mNo)
    {
        // The id and number are bound, so an id holding a quote can be stored. The fixed name,
        // place and price kind are the values the new-order test expects in the editor request.
        fb::Statement st(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, KOJI_BASYO, "
                                                    "TANKA_KUBUN) VALUES (:I, :N, '倉庫新築', '横浜市', '税抜')"));
        st.set(QStringLiteral("I"), mId);
        st.set(QStringLiteral("N"), QString::fromUtf8(mNo));
        st.execute();
    }
    // The number n serves as both id and code (H1 for 1), and it is what Order::supplier refers
    // to. The texts are spliced into the SQL, so they must not contain a quote.
    void supplier(int n, const char *name, const char *kana)
    {
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, "
                            "HATTYUSAKI_NAME_KANA) VALUES ('%1', 'H%2', '%3', '%4')")
                 .arg(fb::formatId(n))
                 .arg(n)
                 .arg(QString::fromUtf8(name), QString::fromUtf8(kana)));
    }
    // Filled by position, with defaults for the rest: {1, "T-1"} is a plain order, while {1,
    // "T-2", {}, 0, 1} has to pass the estimate and count to reach supplier 1.
    struct Order {
        int n;
        const char *tNo;
        QString mId = {};
        int count = 0;        // M_ID_NO
        int supplier = 0;     // HATTYUSAKI_ID, 0: none
        const char *status = nullptr;
        bool locked = false;
        double amount = 0;
    };
    void order(const Order &o)
    {
        fb::Statement st(dm.SQLC_DB,
                         QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, M_ID_NO, HATTYUSAKI_ID, JYOKYO_FLG, "
                                        "LOCK_FLG, T_KEI_KOMI, KOJI_NAME) VALUES (:I, :N, :M, :C, :H, :J, :L, :A, :K)"));
        st.set(QStringLiteral("I"), id(o.n));
        st.set(QStringLiteral("N"), QString::fromUtf8(o.tNo));
        // Stores an empty text as NULL rather than as an empty string. The lock test counts rows
        // by LOCK_FLG IS NULL, so an unlocked order must really hold NULL.
        auto textOrNull = [&st](const char *p, const QString &v) {
            if (v.isEmpty())
                st.setNull(QLatin1String(p));
            else
                st.set(QLatin1String(p), v);
        };
        textOrNull("M", o.mId);
        st.set(QStringLiteral("C"), o.count);
        textOrNull("H", o.supplier ? fb::formatId(o.supplier) : QString());
        textOrNull("J", o.status ? QString::fromUtf8(o.status) : QString());
        textOrNull("L", o.locked ? QStringLiteral("ロック") : QString());
        st.set(QStringLiteral("A"), o.amount);
        st.set(QStringLiteral("K"), QStringLiteral("工事%1").arg(o.n));
        st.execute();
    }
    // Expects the query to yield a row, as COUNT(*) does even on an empty table; the result of
    // fetch is not looked at.
    int stored(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    // No row and a NULL value both come back as an empty string.
    QString storedText(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() && !s.isNull(0) ? s.value(0).toString() : QString();
    }
    // The window is shown but the tests still run the query themselves through A_EXECSQLExecute.
    // The caller owns the window, and it closes when the pointer goes out of scope.
    std::unique_ptr<TListWindow> window()
    {
        auto w = std::make_unique<TListWindow>(TyumonListDescriptor(), nullptr);
        w->resize(1200, 600);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Reads the order numbers in the sequence the list shows them, leaving the current record
    // where it is.
    static QStringList numbers(ds::ClientDataSet &d)
    {
        QStringList r;
        const int idx = d.FieldByName(QStringLiteral("T_NO")).Index();
        for (int i = 0; i < d.RecordCount(); ++i)
            r << d.VisibleValue(i, idx).toString();
        return r;
    }
    // Turns the zero-based row into a record number counted from 1, as SetRecNo and clickRow take
    // it; 0 means the order is not in the list.
    static int recNoOf(ds::ClientDataSet &d, const QString &tId)
    {
        const int idx = d.FieldByName(QStringLiteral("T_ID")).Index();
        for (int r = 0; r < d.RecordCount(); ++r)
            if (d.VisibleValue(r, idx).toString() == tId)
                return r + 1;
        return 0;
    }
    // The current row made the one the user clicked.
    static void clickRow(TListWindow &w, int recNo, Qt::KeyboardModifiers mods = {})
    {
        // Clicks the middle of the cell in column 3 of that row. Record 1 is model row 0; a record
        // number of 0 would give an invalid index and no cell to hit.
        QTest::mouseClick(w.RxDBGrid1->viewport(), Qt::LeftButton, mods,
                          w.RxDBGrid1->visualRect(w.RxDBGrid1->model()->index(recNo - 1, 3)).center());
    }
    // Sends the key to the grid after giving it the focus, the way a shortcut is pressed while
    // working in the list.
    static void key(TListWindow &w, int k, Qt::KeyboardModifiers mods = {})
    {
        w.RxDBGrid1->setFocus();
        QTest::keyClick(w.RxDBGrid1, static_cast<Qt::Key>(k), mods);
    }

    QTemporaryDir gridDir;
    TMainSettings kept;
    FakePicks picks;
    IPickLists *keptPicks = nullptr;
    // Requests pile up here in the order they came; tests clear it before a step whose requests
    // they count.
    std::vector<OrderOpenRequest> opened;
};

}  // namespace

// ---------------------------------------------------------------- totals

TEST_F(OrderListTest, TheTotalFollowsTheAmountColumn)
{
    // 1200 and 800 add up to the 2,000 expected in the total field below.
    order({1, "M-1-001", {}, 1, 0, nullptr, false, 1200});
    order({2, "M-1-002", {}, 2, 0, nullptr, false, 800});
    auto w = window();
    // The total is switched on before the query runs, so the first reading already has to fill it.
    w->A_P_TOTALExecute(true);
    w->A_EXECSQLExecute();
    ASSERT_TRUE(dm.CDS_Q_TYUMON->Active()) << shown.join(u'|').toStdString();
    QLineEdit *edit = w->TotalEdits.value(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("2,000"));
    EXPECT_EQ(edit->width(), 80);
    EXPECT_EQ(w->SB_SHITA[3]->text(), QStringLiteral("【税込】"));
    // Activates the layout before reading the position, because a pending layout change would
    // otherwise leave the old x in place.
    auto left = [&] {
        w->P_TOTAL->layout()->activate();
        return edit->x();
    };
    QHeaderView *header = w->RxDBGrid1->horizontalHeader();
    const int amount = w->RxDBGrid1->indexOfField(QStringLiteral("T_KEI_KOMI"));
    ASSERT_GE(amount, 0);

    // Under the amount column: every shown column before it, each plus one.
    int before = 1;
    // Adds up the columns before the amount, with one pixel each and one to start with. Widths of
    // 50 and 60 would give 1 + 51 + 61 = 113.
    for (const grid::GridColumn &c : w->RxDBGrid1->columns()) {
        if (c.fieldName == QStringLiteral("T_KEI_KOMI"))
            break;
        before += c.width + 1;
    }
    EXPECT_EQ(left(), before);
    // The cases run in sequence and each starts from the state the previous one left. The expected
    // position is a function because the widths it uses are known once the change is made.
    struct Case {
        const char *name;
        std::function<void()> change;
        std::function<int()> expected;
    };
    const Case cases[] = {
        // The amount column dragged to the front.
        {"amount first", [&] { header->moveSection(header->visualIndex(amount), 0); }, [] { return 1; }},
        // Widening the column now before it moves the total along.
        {"column before widened", [&] {
             // The amount column stands first after the previous case. Swapping it with its
             // neighbour leaves exactly one column before it, whose new width then decides the
             // position.
             header->moveSection(0, 1);
             w->RxDBGrid1->setColumnWidthAt(0, w->RxDBGrid1->column(0).width + 40);
         },
         [&] { return 1 + w->RxDBGrid1->column(0).width + 1; }},
        // Narrower than the columns before it: at the panel's right edge.
        {"window narrower", [&] {
             // With the amount column last and the window 500 wide, the columns before it reach
             // past the panel. The field then stops at the right: panel width less 17, less its
             // own width of 80. The events are processed so the resize takes effect before
             // measuring.
             header->moveSection(header->visualIndex(amount), header->count() - 1);
             w->resize(500, 600);
             QApplication::processEvents();
         },
         [&] { return w->P_TOTAL->width() - 17 - 80; }},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_EQ(left(), c.expected()) << c.name;
    }
}

// ---------------------------------------------------------------- sorting

TEST_F(OrderListTest, TitleClicksSortAndMarkButReadingsAndRegistrationOrderMarkNothing)
{
    // Names and readings in opposite orders.
    supplier(1, "安藤建材", "んどう");
    supplier(2, "渡辺設備", "あたなべ");
    supplier(3, "鈴木塗装", "すずき");
    // Three sequences that all differ: by id T-2, T-3, T-1; by number T-1, T-2, T-3; by reading
    // T-3, T-1, T-2. A sort on the wrong key therefore cannot pass by chance.
    order({1, "T-2", {}, 0, 1});
    order({2, "T-3", {}, 0, 2});
    order({3, "T-1", {}, 0, 3});
    auto w = window();
    w->A_EXECSQLExecute();
    // Belongs to the data module, not to the window, so the reference is still used after the
    // first window is destroyed and a second one opened.
    ds::ClientDataSet &d = *dm.CDS_Q_TYUMON;
    grid::TMultiTitleJvDBGrid &g = *w->RxDBGrid1;
    // Collects the titles that carry a sort arrow; an empty list means no column is marked.
    auto marked = [&] {
        QStringList r;
        for (const grid::GridColumn &c : g.columns())
            if (c.title.contains(u'△') || c.title.contains(u'▽'))
                r << c.title;
        return r;
    };
    // Finds the section through the field name and clicks 10 pixels inside its left edge, clear of
    // the border where a drag would resize the column.
    auto clickTitle = [&](const char *field) {
        QHeaderView *h = g.horizontalHeader();
        const int logical = h->logicalIndex(g.indexOfField(QLatin1String(field)));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(logical) + 10, h->height() / 2));
    };
    // First start: by the order number kept as a name, no title marked.
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("T_NO"));
    EXPECT_EQ(numbers(d), (QStringList{"T-1", "T-2", "T-3"}));
    EXPECT_TRUE(marked().isEmpty());

    struct Case {
        const char *name;
        std::function<void()> act;
        QStringList order;
        QStringList marks;
    };
    // Each title click reverses the direction, even when it lands on another column. From
    // ascending at the start, 注文No goes to descending and back to ascending, so the click on 発注先名
    // sorts descending. The two menu entries set their direction outright.
    const Case cases[] = {
        {"注文No click", [&] { clickTitle("T_NO"); }, {"T-3", "T-2", "T-1"}, {"注文No;▽"}},
        {"注文No again", [&] { clickTitle("T_NO"); }, {"T-1", "T-2", "T-3"}, {"注文No;△"}},
        // Descending now: ん, す, あ (by the names it would be 鈴, 渡, 安).
        {"発注先名 by reading", [&] { clickTitle("HATTYUSAKI_NAME"); }, {"T-2", "T-1", "T-3"}, {}},
        {"登録順 昇順", [&] { w->A_SORT_ASC->trigger(); }, {"T-2", "T-3", "T-1"}, {}},
        {"登録順 降順", [&] { w->A_SORT_DESC->trigger(); }, {"T-1", "T-3", "T-2"}, {}},
    };
    for (const Case &c : cases) {
        c.act();
        EXPECT_EQ(numbers(d), c.order) << c.name;
        EXPECT_EQ(marked(), c.marks) << c.name;
    }
    // Registration order is a sort by the order id.
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("T_ID"));
    // The first window goes before the registry is written, so nothing it might store on closing
    // can overwrite the values below.
    w.reset();

    // A stored sort naming no column of the list sorts by the order number.
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_tyumon"), true));
        // The text names no field of the list. The direction stored next to it still counts, which
        // is why the fallback by order number comes out as T-3, T-2, T-1.
        reg.WriteString(QStringLiteral("ORDER_COLUMN"), QStringLiteral("NO_SUCH; DROP"));
        reg.WriteString(QStringLiteral("SORT_DIRECTION"), QStringLiteral("降順"));
    }
    w = window();
    w->A_EXECSQLExecute();
    ASSERT_TRUE(d.Active());
    EXPECT_EQ(numbers(d), (QStringList{"T-3", "T-2", "T-1"}));
}

TEST_F(OrderListTest, ASearchWordLongerThanAColumnNoLongerMatchesThere)
{
    order({1, "T-1", {}, 0, 0, "発注済"});
    // 状況 is 20 wide, 注文No 40: 19 and 39 characters are too long for them.
    exec(QStringLiteral("UPDATE T_TYUMON SET JYOKYO_FLG = '%1', T_NO = '%2' WHERE T_ID = '%3'")
             .arg(QString(18, u'状'), QString(38, u'N'), id(1)));
    // Its number stays short, so this order can be found through the remarks alone.
    order({2, "T-2"});
    exec(QStringLiteral("UPDATE T_TYUMON SET T_BIKOU = '%1' WHERE T_ID = '%2'").arg(QString(39, u'N'), id(2)));
    auto w = window();
    // The longest word a column accepts is two characters below its width: 18 of 20 and 38 of 40.
    // The 39 letters stored in the remarks contain the 38-letter word too, which gives two rows
    // for that word.
    const struct {
        QString word;
        int rows;
    } cases[] = {
        {QString(18, u'状'), 1},  // fits 状況
        {QString(19, u'状'), 0},  // too long for 状況, found nowhere else
        {QString(38, u'N'), 2},   // 注文No of 1, 備考 of 2
        {QString(39, u'N'), 1},   // only 備考 (800 wide) still matches
    };
    for (const auto &c : cases) {
        w->CB_WORD->setEditText(c.word);
        w->A_EXECSQLExecute();
        ASSERT_TRUE(dm.CDS_Q_TYUMON->Active()) << c.word.size();
        EXPECT_EQ(dm.CDS_Q_TYUMON->RecordCount(), c.rows) << c.word.size();
    }
    // No condition ticked: "<すべて>".
    EXPECT_EQ(w->L_JOKEN->text(), QStringLiteral("<すべて>"));
}

// ---------------------------------------------------------------- commands

TEST_F(OrderListTest, NewAndCopyAreTheNextOrderOfTheEstimate)
{
    // An id with a quote: the copy's read of the estimate binds it.
    const QString mId = QStringLiteral("00009'0001");
    estimate(mId, "M-77");
    // The estimate already has orders 1 and 2, so the next one is number 3, M-77-003, for a new
    // order and for a copy alike.
    order({1, "M-77-001", mId, 1});
    order({2, "M-77-002", mId, 2});
    auto w = window();
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_TYUMON;
    // A reserved order is a row already stored with a placeholder as its project name, telling
    // other clients that someone is editing it. This picks out those rows and returns their
    // numbers.
    auto reservedNumbers = [&] {
        QStringList r;
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE KOJI_NAME = "
                                                   "'他のクライアントが編集中...' ORDER BY T_NO"));
        q.open();
        while (q.fetch())
            r << q.value(0).toString();
        return r;
    };

    // Cancelling the pick list reserves nothing.
    picks.choice.clear();
    key(*w, Qt::Key_F1);
    // The estimate was asked for once, then the cancel stopped the command before an editor
    // request or a stored row.
    EXPECT_EQ(picks.asked, QList<PickKind>{PickKind::Mitsumori});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON")), 2);

    struct Case {
        const char *name;
        std::function<void()> act;
        bool copy;
    };
    const Case cases[] = {
        {"new by F1", [&] {
             picks.choice = mId;
             key(*w, Qt::Key_F1);
         },
         false},
        {"copy by F4", [&] {
             // Looked up by id, because the row may stand elsewhere after the first case.
             d.SetRecNo(recNoOf(d, id(2)));
             key(*w, Qt::Key_F4);
         },
         true},
    };
    for (const Case &c : cases) {
        opened.clear();
        c.act();
        ASSERT_EQ(opened.size(), 1u) << c.name << shown.join(u'|').toStdString();
        const OrderOpenRequest &r = opened.front();
        EXPECT_TRUE(r.isNew) << c.name;
        // Both rounds expect the same number because the reserved row is deleted at the end of
        // each; without that the copy would become M-77-004.
        EXPECT_EQ(reservedNumbers(), QStringList{QStringLiteral("M-77-003")}) << c.name;
        // Ties the request to the reserved row: the id given to the editor must be the row that
        // carries the new number.
        EXPECT_EQ(storedText(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = '%1'").arg(r.OPEN_T_ID)),
                  QStringLiteral("M-77-003"))
            << c.name;
        EXPECT_EQ(r.INS_COPY_MODE, c.copy) << c.name;
        if (c.copy) {
            // A copy passes the id of the source order, whereas a new order passes the name, place
            // and price kind read from the estimate.
            EXPECT_EQ(r.INS_COPY_T_ID, id(2));
        } else {
            EXPECT_EQ(r.INS_KOJI_NAME, QStringLiteral("倉庫新築"));
            EXPECT_EQ(r.INS_KOJI_BASYO, QStringLiteral("横浜市"));
            EXPECT_EQ(r.INS_TANKA_KUBUN, QStringLiteral("税抜"));
        }
        // The editor would remove its cancelled row.
        exec(QStringLiteral("DELETE FROM T_TYUMON WHERE T_ID = '%1'").arg(r.OPEN_T_ID));
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(OrderListTest, LockRulesOfCopyDeleteAndTheLockCommands)
{
    estimate(QStringLiteral("0000090001"), "M-1");
    // Orders 1 to 4 are M-1-001 to M-1-004, with 2 and 3 locked. The temporary text behind
    // qPrintable lives until the call ends, and order() converts it within that time.
    for (int n = 1; n <= 4; ++n)
        order({n, qPrintable(QStringLiteral("M-1-00%1").arg(n)), QStringLiteral("0000090001"), n, 0, nullptr,
               n == 2 || n == 3});
    // Locking is in use and protects against deletion, but not yet against copying.
    exec("UPDATE T_LOCK SET USE_FLG = 1, DELETE_FLG = 1, COPY_FLG = 0");
    ASSERT_TRUE(lookup.Master_Open());
    auto w = window();
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_TYUMON;
    const QString locked = QStringLiteral("この注文書はロックされています。");

    // COPY_FLG 0: a locked order is copied like any other.
    clickRow(*w, recNoOf(d, id(2)));
    key(*w, Qt::Key_F4);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().INS_COPY_T_ID, id(2));
    EXPECT_TRUE(shown.isEmpty());
    exec(QStringLiteral("DELETE FROM T_TYUMON WHERE T_ID = '%1'").arg(opened.front().OPEN_T_ID));
    // The copy's row was just deleted behind the list's back, so the list is read again to hold
    // the four orders the next steps count on.
    w->A_DATASET_REFRESHExecute();
    // COPY_FLG 1: refused with the order's text.
    exec("UPDATE T_LOCK SET COPY_FLG = 1");
    ASSERT_TRUE(lookup.Master_Open());
    opened.clear();
    clickRow(*w, recNoOf(d, id(2)));
    key(*w, Qt::Key_F4);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(shown, QStringList{locked});

    // A single locked order: the message, no question, nothing deleted.
    shown.clear();
    clickRow(*w, recNoOf(d, id(3)));
    key(*w, Qt::Key_F3);
    // The comparison covers the whole list of messages, so a confirmation question shown as well
    // would fail it.
    EXPECT_EQ(shown, QStringList{locked});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON")), 4);

    // Three selected by Ctrl clicks: asked once, the locked ones kept silently.
    clickRow(*w, recNoOf(d, id(1)));
    clickRow(*w, recNoOf(d, id(2)), Qt::ControlModifier);
    clickRow(*w, recNoOf(d, id(4)), Qt::ControlModifier);
    // Orders 1, 2 and 4 are selected, a mix of two unlocked orders and a locked one.
    EXPECT_EQ(w->SL_SELECT_LIST().size(), 3);
    shown.clear();
    // The reply to the one question expected; it must be set before the key press that raises the
    // question.
    answers = {MessageBox::Result::Yes};
    key(*w, Qt::Key_F3);
    EXPECT_EQ(shown, QStringList{QStringLiteral(
                         "選択している注文書を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。")});
    // Orders 1 and 4 are gone. Order 2 was selected but is locked, and order 3 was not selected.
    EXPECT_EQ(numbers(d), (QStringList{"M-1-002", "M-1-003"}));

    // Locking an already locked order does nothing; unlocking asks and unlocks.
    clickRow(*w, recNoOf(d, id(2)));
    shown.clear();
    key(*w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(shown.isEmpty());
    answers = {MessageBox::Result::Yes};
    key(*w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(shown, QStringList{QStringLiteral("選択している注文書のロックを解除します。よろしいですか？")});
    // Two orders are left and both were locked, so a single NULL flag means order 2 was released
    // and order 3 untouched.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE LOCK_FLG IS NULL")), 1);

    // The feature off: lock tells so, unlock says nothing and does nothing.
    exec("UPDATE T_LOCK SET USE_FLG = 0");
    ASSERT_TRUE(lookup.Master_Open());
    // Order 3 is still locked, so an unlock that went through in spite of the switched-off feature
    // would show in the final count.
    clickRow(*w, recNoOf(d, id(3)));
    shown.clear();
    key(*w, Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(shown.isEmpty());
    key(*w, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(shown, QStringList{kLockDisabledText});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE LOCK_FLG IS NOT NULL")), 1);
}

TEST_F(OrderListTest, TheProjectOfAnOrderAndABadStoredDate)
{
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000090001', 'K-1')");
    order({1, "T-1"});
    order({2, "T-2"});
    // Order 2 gets a project while order 1 stays without one, which gives one order for each
    // outcome of the project command.
    exec(QStringLiteral("UPDATE T_TYUMON SET KOJI_ID = '0000090001' WHERE T_ID = '%1'").arg(id(2)));
    QStringList projects;
    // Joins id and code in one string, so 0000090001 and K-1 are checked together as
    // 0000090001K-1.
    EstimateOpeners().project = [&](QWidget *, const ProjectOpenRequest &r) { projects << r.OPEN_KOJI_ID + r.OLD_CD; };
    auto w = window();
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_TYUMON;
    TTyumonListCommands *c = TyumonListCommands(*w);
    ASSERT_NE(c, nullptr);
    int queries = 0;
    QObject::connect(w.get(), &TListWindow::Queried, [&] { ++queries; });

    d.SetRecNo(recNoOf(d, id(1)));
    c->A_KOJI_LOAD->trigger();
    EXPECT_EQ(shown, QStringList{TTyumonListCommands::NotLinkedText});
    EXPECT_TRUE(projects.isEmpty());
    // The editor cancelled, the list read again all the same.
    d.SetRecNo(recNoOf(d, id(2)));
    exec(QStringLiteral("UPDATE T_TYUMON SET T_NO = 'T-9' WHERE T_ID = '%1'").arg(id(1)));
    c->A_KOJI_LOAD->trigger();
    EXPECT_EQ(projects, QStringList{QStringLiteral("0000090001K-1")});
    // The number was changed directly in the database, so T-9 can appear here when the list has
    // been read again.
    EXPECT_TRUE(numbers(d).contains(QStringLiteral("T-9")));
    // Compared by id and not by record number, since the new reading may move the row: T-9 sorts
    // behind T-2.
    EXPECT_EQ(w->CurrentId(), id(2));

    // A date condition stored unreadable: the message, the list closed.
    auto *dialog = dynamic_cast<conditions::TF_tyumon_sql *>(w->Conditions());
    ASSERT_NE(dialog, nullptr);
    dialog->CheckBox(3)->click();
    // Month 13 and day 40 do not form a date; the text is set directly in the field, then the
    // query has to deal with it.
    dialog->E_S_DATE->setText(QStringLiteral("2026/13/40"));
    shown.clear();
    w->A_EXECSQLExecute();
    EXPECT_EQ(shown, QStringList{QStringLiteral("集計する期間が不正です。")});
    // The query before had left the data set open, so the failed one must have closed it rather
    // than keep the old rows on show.
    EXPECT_FALSE(d.Active());
}

// ---------------------------------------------------------------- in the main window

class OrderListWindowTest : public OrderListTest {
protected:
    void SetUp() override
    {
        OrderListTest::SetUp();
        {
            // The main window is constructed while DM_db_m is null, and the fixture's modules are
            // put back straight after. They are then the ones in use, whatever the pointer held at
            // the end of the constructor.
            TDM_db_m *modules = DM_db_m;
            DM_db_m = nullptr;
            main = std::make_unique<TF_main>(QStringList{});
            DM_db_m = modules;
        }
        main->resize(1300, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Waits until the window is really active, because the tests send keys and mouse input
        // that depend on focus.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    // The main window is destroyed first, and the list and its condition dialog must have gone
    // with it, leaving both global pointers null. The base class may then take away the openers
    // and settings they used.
    void TearDown() override
    {
        main.reset();
        EXPECT_EQ(F_tyumon, nullptr);
        EXPECT_EQ(conditions::F_tyumon_sql, nullptr);
        OrderListTest::TearDown();
    }
    // Opens the list by its form name, as the main window does, and waits up to three seconds for
    // its query to finish. No test step runs the query here. The result can be null, so callers
    // check it.
    TListWindow *openOrders()
    {
        main->OpenForm(QStringLiteral("TF_tyumon"));
        EXPECT_NE(F_tyumon, nullptr);
        if (F_tyumon)
            EXPECT_TRUE(QTest::qWaitFor([] { return F_tyumon->DataSet()->Active(); }, 3000));
        return F_tyumon;
    }
    std::unique_ptr<TF_main> main;
};

// Walks the toolbar, the grid's popup and the menu bar of the real main window for three
// situations, and compares each command's place and enabled state with a table. Every round opens
// the list anew and closes it with F12.
TEST_F(OrderListWindowTest, EveryCommandStandsWhereTheUserLooksEnabledByItsRules)
{
    // Two conditions steer the commands: rows says whether an order exists to act on, editor
    // whether an order editor is registered.
    struct Case {
        const char *name;
        bool rows;
        bool editor;
    };
    const Case cases[] = {{"rows, editor", true, true}, {"empty", false, true}, {"rows, no editor", true, false}};
    for (const Case &c : cases) {
        exec("DELETE FROM T_TYUMON");
        if (c.rows)
            order({1, "T-1"});
        // The opener is taken away before the list opens, so the commands find no editor from the
        // start.
        if (!c.editor)
            TyumonOpeners().order = {};
        TListWindow *w = openOrders();
        ASSERT_NE(w, nullptr) << c.name;
        opened.clear();
        if (c.rows && c.editor) {
            // F2, Enter and a double click open the current order.
            key(*w, Qt::Key_F2);
            key(*w, Qt::Key_Return);
            const QPoint cell = w->RxDBGrid1->visualRect(w->RxDBGrid1->model()->index(0, 3)).center();
            // Sent to the main window's handle and not to the grid, with the cell's position
            // mapped to window coordinates, so Qt itself has to find the widget under the mouse.
            QTest::mouseDClick(main->windowHandle(), Qt::LeftButton, {},
                               w->RxDBGrid1->viewport()->mapTo(main.get(), cell));
            // One request each from F2, Enter and the double click, all for the one order in the
            // list.
            EXPECT_EQ(opened.size(), 3u);
            for (const OrderOpenRequest &r : opened)
                EXPECT_EQ(r.OPEN_T_ID, id(1));
        }
        menuwalk::MenuWalker walk(*main);
        ASSERT_TRUE(walk.WalkToolBar()) << c.name;
        // Asks for the popup near the lower edge of the grid, below its rows.
        ASSERT_TRUE(walk.WalkPopup(w->RxDBGrid1, QPoint(20, w->RxDBGrid1->height() - 10), QStringLiteral("PM_EDIT")))
            << c.name;
        ASSERT_TRUE(walk.WalkMenuBar()) << c.name;
        const QString menu = QStringLiteral("menu:注文書(&A)");
        const bool rows = c.rows;
        // Editing and copying need both a current order and an editor. New needs the editor alone,
        // and delete, lock and select all need just a row.
        const bool open = c.rows && c.editor;
        std::vector<menuwalk::Expect> table = {
            {QStringLiteral("新規 [F1]"), QStringLiteral("toolbar"), c.editor},
            {QStringLiteral("編集 ［F2］"), QStringLiteral("toolbar"), open},
            {QStringLiteral("削除 ［F3］"), QStringLiteral("toolbar"), rows},
            {QStringLiteral("コピー ［F4］"), QStringLiteral("toolbar"), open},
            {QStringLiteral("工事(&K)"), QStringLiteral("toolbar"), false},  // no project editor here
            {QStringLiteral("抽出 ［F5］"), QStringLiteral("toolbar"), true},
            {QStringLiteral("Excel [F9]"), QStringLiteral("toolbar"), std::nullopt},
            {QStringLiteral("閉じる ［F12］"), QStringLiteral("toolbar"), true},
            {QStringLiteral("新規"), QStringLiteral("popup:PM_EDIT"), c.editor},
            {QStringLiteral("編集"), QStringLiteral("popup:PM_EDIT"), open},
            {QStringLiteral("削除"), QStringLiteral("popup:PM_EDIT"), rows},
            {QStringLiteral("コピー"), QStringLiteral("popup:PM_EDIT"), open},
            {QStringLiteral("すべて選択"), QStringLiteral("popup:PM_EDIT"), rows},
            {QStringLiteral("ロック"), QStringLiteral("popup:PM_EDIT/ロック"), rows},
            {QStringLiteral("解除"), QStringLiteral("popup:PM_EDIT/ロック"), rows},
            {QStringLiteral("昇順"), QStringLiteral("popup:PM_EDIT/登録順に並び替え"), true},
            {QStringLiteral("新規"), menu, c.editor},
            {QStringLiteral("編集"), menu, open},
            {QStringLiteral("削除"), menu, rows},
            {QStringLiteral("コピー"), menu, open},
            {QStringLiteral("工事"), menu, false},
            {QStringLiteral("ロック"), menu + QStringLiteral("/ロック"), rows},
            {QStringLiteral("解除"), menu + QStringLiteral("/ロック"), rows},
            {QStringLiteral("すべて選択"), menu, rows},
            {QStringLiteral("抽出"), menu, true},
            {QStringLiteral("合計の表示"), menu, true},
            {QStringLiteral("降順"), menu + QStringLiteral("/登録順に並び替え"), true},
            {QStringLiteral("Excel出力"), menu, true},
            {QStringLiteral("エクスポート"), menu, true},
            {QStringLiteral("閉じる"), menu, true},
        };
        // Returns the expectations that were not met, so a failure prints all of them for the case
        // at once.
        const QStringList missing = walk.Check(table);
        EXPECT_TRUE(missing.isEmpty()) << c.name << "\n" << missing.join(u'\n').toStdString();
        // No visible-columns dialog, no tax switch, no folder tree.
        EXPECT_TRUE(walk.Find(QStringLiteral("表示する列(&V)")).isEmpty()) << c.name;
        EXPECT_TRUE(walk.Find(QStringLiteral("表示列(&V)")).isEmpty()) << c.name;
        QTest::keyClick(w->RxDBGrid1, Qt::Key_F12);
        // Closing finishes with later events, so the test waits for the global pointer to clear;
        // otherwise the next round could meet the old window.
        EXPECT_TRUE(QTest::qWaitFor([] { return F_tyumon == nullptr; }, 3000)) << c.name;
        // Registered again after every round, whether or not the case had emptied it.
        TyumonOpeners().order = [this](QWidget *, const OrderOpenRequest &r) -> std::optional<OrderOpenResult> {
            opened.push_back(r);
            return OrderOpenResult{false, r.OPEN_T_ID};
        };
    }
}
