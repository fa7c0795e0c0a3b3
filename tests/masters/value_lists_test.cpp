// The value lists on the pick-list and record-dialog bases: units (moves by
// one step), heading items (one list per header column, moves exchanging
// texts), summary categories (history from lines or materials, colours) and
// status values (colours, the lookup read again after a change); the colour
// rule shared by every grid.

#include "data/modules/lookup_colours.h"
#include "masters/jyokyo_flg.h"
#include "masters/master_pick_lists.h"
#include "masters/midashi_komoku.h"
#include "masters/syukei_name.h"
#include "masters/tani.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/combo_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

using namespace masters;

namespace {

using R = MessageBox::Result;

// Shows a list window, feeds it inputs and compares three things: the dataset behind it, the
// database, and the colours its grid draws. The list datasets are shared and outlive a window, so
// tests release one window before they open the next on the same data.
class ValueListsTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_MIDASHI_KOMOKU"));
        // The window text colour told apart from black.
        QPalette p = QApplication::palette();
        // The palette belongs to the application and not to the test, so the old one is kept and
        // put back in TearDown; otherwise later tests would run with the changed text colour.
        saved = p;
        p.setColor(QPalette::WindowText, QColor(1, 2, 3));
        QApplication::setPalette(p);
    }
    void TearDown() override
    {
        QApplication::setPalette(saved);
        MastersFixture::TearDown();
    }
    template <class L>
    std::unique_ptr<L> show(const std::function<void(L &)> &prepare = {})
    {
        auto l = std::make_unique<L>(nullptr);
        // Inputs such as CALL and FIELD_NAME are set before show(), because they decide what the
        // list reads when it opens.
        if (prepare)
            prepare(*l);
        l->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(l.get()));
        return l;
    }
    // The texts of a dataset's rows in the order shown.
    static QStringList texts(ds::ClientDataSet *d, const QString &field)
    {
        QStringList r;
        // A closed dataset gives the same empty list as one without rows. Where the difference
        // matters, tests check Active() themselves.
        if (!d || !d->Active())
            return r;
        const int i = d->FieldByName(field).Index();
        for (int row = 0; row < d->VisibleRowCount(); ++row)
            r << d->VisibleValue(row, i).toString();
        return r;
    }
    // "text=count" of a history.
    static QStringList counts(ds::ClientDataSet *d, const QString &field)
    {
        QStringList r;
        if (!d || !d->Active())
            return r;
        // SU is the history's count column; a row with unit 式 and SU 3 reads as "式=3".
        const int t = d->FieldByName(field).Index(), n = d->FieldByName(QStringLiteral("SU")).Index();
        for (int row = 0; row < d->VisibleRowCount(); ++row)
            r << d->VisibleValue(row, t).toString() + u'=' + d->VisibleValue(row, n).toString();
        return r;
    }
    // The text colour each row of a grid is drawn in, by its text.
    static QMap<QString, QColor> drawnColours(grid::TMultiTitleJvDBGrid *g)
    {
        QMap<QString, QColor> r;
        // The grid's own handler is kept, wrapped and put back. The wrapper lets it choose the
        // colour first and records the result after, so the map holds what the handler decided.
        // Entries are keyed by cell text: a text drawn twice keeps its last colour, and one not
        // drawn gives an invalid colour.
        const auto draw = g->OnDrawColumnCell;
        g->OnDrawColumnCell = [&](grid::CellDraw &c) {
            draw(c);
            r.insert(c.text, c.textColor);
        };
        // grab() renders the widget into a pixmap and so paints it at once, without waiting for
        // the event loop.
        g->grab();
        // The wrapper refers to locals of this function and must not stay in the grid after the
        // return.
        g->OnDrawColumnCell = draw;
        return r;
    }
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        // A missing row and a NULL both give "<null>", so neither can pass for an expected text.
        return s.fetch() && !s.isNull(0) ? s.asString(0) : QStringLiteral("<null>");
    }

    QPalette saved;
    const QColor windowText{1, 2, 3};
};

// ---------------------------------------------------------------- colours

TEST_F(ValueListsTest, StoredColoursReadAsRedGreenBlue)
{
    struct Case {
        QVariant stored;
        QColor expected;
    };
    // Red sits in the lowest byte: 0x123456 has red 0x56, green 0x34 and blue 0x12. NULL reads as
    // black, while a value that is no number falls back to the colour passed in.
    const Case cases[] = {
        {QVariant(QMetaType(QMetaType::Int)), Qt::black},  // NULL
        {0, Qt::black},
        {0x0000FF, QColor(255, 0, 0)},
        {0xFF0000, QColor(0, 0, 255)},
        {0x123456, QColor(0x56, 0x34, 0x12)},
        {QStringLiteral("赤"), windowText},  // not a colour value
    };
    for (const Case &c : cases)
        EXPECT_EQ(StoredFontColor(c.stored, windowText), c.expected) << c.stored.toString().toStdString();
    // There and back must give the same number. 0xF0CAA6 has three different bytes, so swapping
    // red and blue in one direction alone would return 0xA6CAF0.
    for (int v : {0, 0x0000FF, 0x80FF00, 0xF0CAA6})
        EXPECT_EQ(ui::QColorToColorRef(ui::ColorRefToQColor(v)), v);
}

TEST_F(ValueListsTest, LookupColoursFollowTheLookupAfterARefresh)
{
    // 255 is 0x0000FF, which is red in this byte order. The second category has no colour, for the
    // difference between NULL and not found.
    exec(QStringLiteral("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, FONT_COLOR, SORT_ID) VALUES ('外注', 255, 1)"));
    exec(QStringLiteral("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, FONT_COLOR, SORT_ID) VALUES ('材料', NULL, 2)"));
    lookup.CDS_T_SYUKEI_NAME->Refresh();
    // Shipped statuses: 受注 blue, 見積中 without a colour.
    EXPECT_EQ(StatusColour(QStringLiteral("受注")), QColor(0, 0, 255));
    // A status without a colour takes the window text colour, the same as an unknown or empty one.
    EXPECT_EQ(StatusColour(QStringLiteral("見積中")), windowText);
    EXPECT_EQ(StatusColour(QStringLiteral("保留")), windowText);
    EXPECT_EQ(StatusColour(QString()), windowText);
    EXPECT_EQ(SyukeiColour(QStringLiteral("外注")), QColor(255, 0, 0));
    // Categories differ from statuses here: one that exists without a colour is black, and the
    // window text colour is kept for names not in the table.
    EXPECT_EQ(SyukeiColour(QStringLiteral("材料")), QColor(Qt::black));
    EXPECT_EQ(SyukeiColour(QStringLiteral("労務")), windowText);

    // 32768 is 0x008000, so the middle byte, green, becomes 128.
    exec(QStringLiteral("UPDATE T_JYOKYO_FLG SET FONT_COLOR = 32768 WHERE JYOKYO_FLG = '受注'"));
    exec(QStringLiteral("INSERT INTO T_JYOKYO_FLG (JYOKYO_FLG, FONT_COLOR, SORT_ID) VALUES ('保留', 255, 9)"));
    // Until the lookup is read again the colours are the ones read.
    EXPECT_EQ(StatusColour(QStringLiteral("受注")), QColor(0, 0, 255));
    // The colour functions read the lookup's rows and not the table, so both SQL changes above
    // take effect from here on.
    lookup.CDS_T_JYOKYO_FLG->Refresh();
    EXPECT_EQ(StatusColour(QStringLiteral("受注")), QColor(0, 128, 0));
    EXPECT_EQ(StatusColour(QStringLiteral("保留")), QColor(255, 0, 0));
    // The estimate editor's module is asked the same way.
    EXPECT_EQ(StatusColour(QStringLiteral("保留"), &lookup), QColor(255, 0, 0));
    // With no module to ask, the answer is the window text colour and not a failure.
    EXPECT_EQ(StatusColour(QStringLiteral("保留"), nullptr), windowText);
}

// Follows one status through its whole life: added in the sub dialog, shown in the list, coloured
// through the lookup, then deleted. The test does not refresh the lookup itself, so the list
// window has to do it after each change.
TEST_F(ValueListsTest, StatusSavedFromTheListColoursAtOnce)
{
    auto l = show<TF_jyokyo_flg_list>();
    ASSERT_TRUE(list.CDS_JYOKYO_FLG_LIST->Active());
    EXPECT_EQ(texts(list.CDS_JYOKYO_FLG_LIST, QStringLiteral("JYOKYO_FLG")),
              (QStringList{"見積中", "受注", "施工中", "完了", "失注"}));
    // Rows drawn in their colour; no colour is black.
    const auto drawn = drawnColours(l->RxDBGrid1);
    EXPECT_EQ(drawn.value(QStringLiteral("受注")), QColor(0, 0, 255));
    // The grid draws a status without a colour in black, whereas StatusColour() gives the window
    // text colour for the same status.
    EXPECT_EQ(drawn.value(QStringLiteral("見積中")), QColor(Qt::black));

    // Registered before A_INSERTExecute(), which opens the dialog modally and does not return
    // until it has closed.
    onModal([this](QWidget *w) {
        auto *d = qobject_cast<TF_jyokyo_flg_sub *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->CB_FONT_COLOR->selectedColor(), 0);
        type(d->DBE_JYOKYO_FLG, QStringLiteral("保留"));
        d->CB_FONT_COLOR->setSelectedColor(0x0000FF);
        d->A_COMMIT->trigger();
    });
    l->A_INSERTExecute();
    EXPECT_EQ(real(QStringLiteral("SELECT FONT_COLOR FROM T_JYOKYO_FLG WHERE JYOKYO_FLG = '保留'")), 255);
    // One above the five statuses listed at the start.
    EXPECT_EQ(real(QStringLiteral("SELECT SORT_ID FROM T_JYOKYO_FLG WHERE JYOKYO_FLG = '保留'")), 6);
    // The cursor has moved to the new row, and the delete below depends on that, as it acts on the
    // current row.
    EXPECT_EQ(list.CDS_JYOKYO_FLG_LIST->FieldByName(QStringLiteral("JYOKYO_FLG")).AsString(), QStringLiteral("保留"));
    // No refresh stands between the save and this line, so the window must have read the lookup
    // again.
    EXPECT_EQ(StatusColour(QStringLiteral("保留")), QColor(255, 0, 0));

    // Deleted: the lookup forgets it too.
    answers = {R::Yes};
    l->A_DELETEExecute();
    EXPECT_EQ(shown.last(),
              QStringLiteral("選択している区分を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。"));
    EXPECT_EQ(StatusColour(QStringLiteral("保留")), windowText);
}

// The colour box is outside the change check: altering it does not bring up the save question. A
// save, however, writes its value each time, and an unset colour shows as 0, so a NULL colour
// turns into black.
TEST_F(ValueListsTest, CategoryColourIsAlwaysWrittenAndAloneIsNoChange)
{
    exec(QStringLiteral("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, FONT_COLOR, SORT_ID) VALUES ('材料', NULL, 2)"));
    // A helper of its own, since this dialog takes its key in OPEN_SYUKEI_NAME. Both uses open the
    // same row 材料 for editing.
    auto open = [] {
        auto d = std::make_unique<TF_syukei_name_sub>(nullptr);
        d->SetMode(false);
        d->OPEN_SYUKEI_NAME = QStringLiteral("材料");
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    };
    // Only the colour changed: the close box asks nothing and keeps none.
    auto d = open();
    EXPECT_EQ(d->CB_FONT_COLOR->selectedColor(), 0);
    EXPECT_EQ(d->CB_FONT_COLOR->itemText(0), QStringLiteral("Custom..."));
    d->CB_FONT_COLOR->setSelectedColor(0x008000);
    // Green was chosen but no text was typed, so the dialog closes without a question and drops
    // the colour.
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(shown.isEmpty());
    // real() reports the NULL as -1, which keeps it apart from the 0 stored for black further
    // down.
    EXPECT_EQ(real(QStringLiteral("SELECT FONT_COLOR FROM T_SYUKEI_NAME WHERE SYUKEI_NAME = '材料'")), -1);
    // Saved untouched, a category without a colour gets black, not NULL.
    d.reset();
    d = open();
    d->A_COMMIT->trigger();
    EXPECT_TRUE(d->COMMIT_FLG);
    // 0 is black as a stored value; a colour still at NULL would read as -1, as above.
    EXPECT_EQ(real(QStringLiteral("SELECT FONT_COLOR FROM T_SYUKEI_NAME WHERE SYUKEI_NAME = '材料'")), 0);
    // An empty name is refused with the member's message, focus back.
    auto n = std::make_unique<TF_syukei_name_sub>(nullptr);
    n->SetMode(true);
    n->show();
    // The focus check at the end needs a window that is really on screen, so the test stops here
    // without one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(n.get()));
    n->A_COMMIT->trigger();
    EXPECT_FALSE(n->COMMIT_FLG);
    EXPECT_EQ(shown.value(0), QStringLiteral("集計分類名を入力してください。"));
    EXPECT_EQ(QApplication::focusWidget(), n->DBE_SYUKEI_NAME);
}

// ---------------------------------------------------------------- summary categories

TEST_F(ValueListsTest, CategoryHistoryFromLinesOrMaterialsWithTheirColours)
{
    // The history counts how often a category was used, on estimate lines or on materials,
    // depending on CALL. The master holds 外注 and 材料, while 労務 occurs on a line without being in
    // it.
    exec(QStringLiteral("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, FONT_COLOR, SORT_ID) VALUES ('外注', 255, 1)"));
    exec(QStringLiteral("INSERT INTO T_SYUKEI_NAME (SYUKEI_NAME, FONT_COLOR, SORT_ID) VALUES ('材料', NULL, 2)"));
    const QString longName = QStringLiteral("外部足場組立解体工事一式（養生シート・メッシュ含む）");  // 26 characters
    int id = 0;
    // Adds one estimate line. Width 10 and the filler 0 turn the counter into an id such as
    // 0000000001; the two-argument arg() then fills name and category in one pass.
    auto line = [&](const QString &name, const QString &category) {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, SYUKEI_NAME) "
                            "VALUES ('%1', '0000000001', '%2', '%3')")
                 .arg(++id, 10, 10, QChar(u'0'))
                 .arg(name, category));
    };
    line(longName, QStringLiteral("外注"));
    line(QStringLiteral("塗装"), QStringLiteral("外注"));
    line(QStringLiteral("塗装"), QStringLiteral("労務"));
    // A line with an empty category; it must not appear among the counts.
    line(QStringLiteral("内装"), QString());
    for (int i = 1; i <= 2; ++i)
        exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, KOMOKU_NAME, SYUKEI_NAME) VALUES ('%1', '合板', '材料')")
                 .arg(i, 10, 10, QChar(u'0')));

    auto l = show<TF_syukei_name_list>([](TF_syukei_name_list &x) { x.CALL = QStringLiteral("見積"); });
    l->ShowPage(true);
    ds::ClientDataSet *h = list.CDS_SYUKEI_NAME_RIREKI;
    // 外注 was used on two lines and 労務 on one. The line without a category is left out, and the
    // most frequent comes first.
    EXPECT_EQ(counts(h, QStringLiteral("SYUKEI_NAME")), (QStringList{"外注=2", "労務=1"}));
    const auto drawn = drawnColours(l->RxDBGrid2);
    // The history shows used names, but their colours come from the category table: 255 stored for
    // 外注 is red.
    EXPECT_EQ(drawn.value(QStringLiteral("外注")), QColor(255, 0, 0));
    EXPECT_EQ(drawn.value(QStringLiteral("労務")), QColor(Qt::black));  // not in the master
    // An item name longer than the category column still filters.
    l->E_P_KOMOKU->setText(longName);
    l->A_RIREKI_OPENExecute();
    EXPECT_EQ(counts(h, QStringLiteral("SYUKEI_NAME")), QStringList{"外注=1"});
    // On the item 塗装 both 外注 and 労務 were used once; the word 労 then narrows the result to the
    // second.
    l->E_P_KOMOKU->setText(QStringLiteral("塗装"));
    l->CB_FILTER->setEditText(QStringLiteral("労"));
    l->A_RIREKI_OPENExecute();
    EXPECT_EQ(counts(h, QStringLiteral("SYUKEI_NAME")), QStringList{"労務=1"});
    // Both windows work on the dataset h, so the first is released before the next one opens.
    l.reset();

    auto m = show<TF_syukei_name_list>([](TF_syukei_name_list &x) { x.CALL = QStringLiteral("部材"); });
    m->ShowPage(true);
    // Asked for materials, the same page counts the two rows of T_BUZAI and none of the estimate
    // lines.
    EXPECT_EQ(counts(h, QStringLiteral("SYUKEI_NAME")), QStringList{"材料=2"});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    m.reset();

    // A calling document without a history says so and queries nothing.
    auto x = show<TF_syukei_name_list>([](TF_syukei_name_list &y) { y.CALL = QStringLiteral("請求"); });
    x->ShowPage(true);
    EXPECT_EQ(shown.value(0), UnknownCallText(QStringLiteral("請求")));
    // The dataset was open for the window before. It must be closed now, or old rows would appear
    // under a document they do not belong to.
    EXPECT_FALSE(h->Active());
}

// ---------------------------------------------------------------- units

TEST_F(ValueListsTest, UnitMovesShiftBothOrderValuesByOne)
{
    struct Case {
        double above, moved;          // SORT_ID of 式 and m before 'm' moves up
        double aboveAfter, movedAfter;
        QStringList shown;            // the list after the move
    };
    // Moving up takes one from the moved row and adds one to the row above it, whatever the gap: 3
    // and 4 become 4 and 3, 3 and 5 become 4 and 4, 3 and 6 become 4 and 5. The rows change places
    // on screen only when they were direct neighbours.
    const Case cases[] = {
        {3, 4, 4, 3, {"m", "式"}},  // neighbours: they change places
        {3, 5, 4, 4, {"式", "m"}},  // two apart: both 4, order as read
        {3, 6, 4, 5, {"式", "m"}},  // three apart: the order stays
    };
    for (const Case &c : cases) {
        // Also removes the units the database came with, so that 式 is the row directly above m.
        exec(QStringLiteral("DELETE FROM T_TANI"));
        exec(QStringLiteral("INSERT INTO T_TANI (TANI, SORT_ID) VALUES ('式', %1)").arg(c.above));
        exec(QStringLiteral("INSERT INTO T_TANI (TANI, SORT_ID) VALUES ('m', %1)").arg(c.moved));
        auto l = show<TF_tani_list>([](TF_tani_list &x) { x.CALL = QStringLiteral("見積"); });
        ds::ClientDataSet *m = list.CDS_TANI_LIST;
        // The move acts on the current row, so the test cannot go on if m is not found.
        ASSERT_TRUE(m->Locate(QStringLiteral("TANI"), QStringLiteral("m")));
        l->A_UPExecute();
        EXPECT_EQ(real(QStringLiteral("SELECT SORT_ID FROM T_TANI WHERE TANI = '式'")), c.aboveAfter);
        EXPECT_EQ(real(QStringLiteral("SELECT SORT_ID FROM T_TANI WHERE TANI = 'm'")), c.movedAfter);
        EXPECT_EQ(texts(m, QStringLiteral("TANI")), c.shown) << c.moved;
        // The cursor stays on the unit that was moved, so that repeated moves carry the same row
        // along.
        EXPECT_EQ(m->FieldByName(QStringLiteral("TANI")).AsString(), QStringLiteral("m"));
        // 編集 and 削除 do not wait for the grid's focus here.
        EXPECT_TRUE(l->A_LOAD->isEnabled());
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(ValueListsTest, UnitHistoryFilteredByLongItemNamesAndSortedByItsTitle)
{
    // Longer than a unit name would be, to show that the item filter takes its full length.
    const QString longName = QStringLiteral("外部足場組立解体工事一式（養生含む）");  // 19 characters
    int id = 0;
    auto line = [&](const QString &name, const QString &unit) {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, TANI) "
                            "VALUES ('%1', '0000000001', '%2', '%3')")
                 .arg(++id, 10, 10, QChar(u'0'))
                 .arg(name, unit));
    };
    line(longName, QStringLiteral("式"));
    line(QStringLiteral("塗装"), QStringLiteral("m2"));
    line(QStringLiteral("塗装"), QStringLiteral("m2"));
    line(QStringLiteral("養生"), QStringLiteral("式"));
    line(QStringLiteral("養生"), QStringLiteral("式"));
    line(QStringLiteral("運搬"), QStringLiteral("回"));
    // The item name is given before the window is shown and is already the filter when the history
    // first opens; that is why the first count below is 1 and not 3.
    auto l = show<TF_tani_list>([&](TF_tani_list &x) {
        x.CALL = QStringLiteral("見積");
        x.KOMOKU_NAME = longName;
    });
    EXPECT_FALSE(l->E_ID->isVisible());
    l->ShowPage(true);
    ds::ClientDataSet *h = list.CDS_TANI_RIREKI;
    EXPECT_EQ(counts(h, QStringLiteral("TANI")), QStringList{"式=1"});
    l->E_P_KOMOKU->clear();
    l->A_RIREKI_OPENExecute();
    // Without the filter the lines add up: 式 once for the long name and twice for 養生, m2 twice, 回
    // once, most frequent first.
    EXPECT_EQ(counts(h, QStringLiteral("TANI")), (QStringList{"式=3", "m2=2", "回=1"}));
    // The title sorts by unit, also when the history is read again.
    emit l->RxDBGrid2->titleClicked(QStringLiteral("TANI"));
    // Order by the text itself: the Latin m2 comes before the two kanji, and the counts no longer
    // matter.
    EXPECT_EQ(texts(h, QStringLiteral("TANI")), (QStringList{"m2", "回", "式"}));
    // Reading the history again must not fall back to the order by frequency.
    l->A_RIREKI_OPENExecute();
    EXPECT_EQ(texts(h, QStringLiteral("TANI")), (QStringList{"m2", "回", "式"}));
    l.reset();
    // The dataset outlives the window, so the window has to take its sort order back; the next one
    // would inherit it otherwise.
    EXPECT_EQ(h->IndexFieldNames(), QString());
    // No word history and no history order are kept for this window.
    os::Registry reg;
    // The list's settings are stored under a key made from its window name; true lets the key be
    // created if it is not there.
    ASSERT_TRUE(reg.OpenKey(TPickList::RegistryKeyOf(QStringLiteral("F_tani_list")), true));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("RIREKI_ORDER")));
    // The page last shown is still remembered, unlike the sort order.
    EXPECT_EQ(reg.ReadStr(QStringLiteral("PAGE"), QString()), kPageHistory);
}

// ---------------------------------------------------------------- heading items

TEST_F(ValueListsTest, HeadingHistoryIsCountedPerHeaderColumn)
{
    // Four estimates and one invoice. 現場渡し stands twice in the first heading column and 持込 once;
    // the estimate with an empty text must not be counted. The invoice also says 持込, so a mix of
    // the two documents would show as a count of 2.
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1, M_KOMOKU2) VALUES ('0000000001', '現場渡し', '別途')"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1) VALUES ('0000000002', '現場渡し')"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1) VALUES ('0000000003', '持込')"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1) VALUES ('0000000004', '')"));
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_KOMOKU1) VALUES ('0000000001', '持込')"));
    struct Case {
        const char *call, *field;
        QStringList expected;
    };
    const Case cases[] = {
        {"見積", "M_KOMOKU1", {"現場渡し=2", "持込=1"}},
        {"見積", "M_KOMOKU2", {"別途=1"}},
        {"請求", "S_KOMOKU1", {"持込=1"}},
    };
    ds::ClientDataSet *h = list.CDS_MIDASHI_KOMOKU_RIREKI;
    for (const Case &c : cases) {
        // CALL picks the document and FIELD_NAME its column. The window of one round is released
        // before the next opens the same history dataset.
        auto l = show<TF_midashi_komoku_list>([&](TF_midashi_komoku_list &x) {
            x.CALL = QString::fromUtf8(c.call);
            x.FIELD_NAME = QLatin1String(c.field);
        });
        l->ShowPage(true);
        EXPECT_EQ(counts(h, QStringLiteral("KOMOKU")), c.expected) << c.field;
        // The choice from the history is the used value.
        l->RxDBGrid2->setFocus();
        l->Choose(l->RxDBGrid2);
        // The expected entry has the form "text=count", so the part before the equals sign is the
        // text the choice must return: "現場渡し=2" gives 現場渡し.
        EXPECT_EQ(l->MIDASHI_KOMOKU_NAME, c.expected.front().section(u'=', 0, 0));
    }
    // The searched words are kept under the column's own values.
    auto l = show<TF_midashi_komoku_list>([](TF_midashi_komoku_list &x) {
        x.CALL = QStringLiteral("見積");
        x.FIELD_NAME = QStringLiteral("M_KOMOKU1");
    });
    l->E_ID->setEditText(QStringLiteral("現場"));
    // Called directly in place of moving the focus away; leaving the box is what stores the word.
    l->LeaveSearchBox(l->E_ID);
    l->CB_FILTER->setEditText(QStringLiteral("持"));
    l->LeaveSearchBox(l->CB_FILTER);
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(TPickList::RegistryKeyOf(QStringLiteral("F_midashi_komoku_list")), true));
    // The value name is the column's name followed by a number, so M_KOMOKU11 is word 1 of
    // M_KOMOKU1 and not a column 11. Words of the history page have an R in between.
    EXPECT_EQ(reg.ReadStr(QStringLiteral("M_KOMOKU11"), QString()), QStringLiteral("現場"));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("M_KOMOKU1R1"), QString()), QStringLiteral("持"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// The list is ordered by id, so a move cannot change the ids without changing the order itself. It
// swaps the texts of two rows instead and leaves the ids where they are.
TEST_F(ValueListsTest, HeadingMovesExchangeTextsAndKeepIds)
{
    // No column names are given, so the values depend on the table's own order: id, field name,
    // text.
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES ('0000000001', 'M_KOMOKU1', '現場渡し')"));
    // Belongs to another heading column, which leaves a gap: the rows of M_KOMOKU1 have the ids 1,
    // 3 and 4, and a move has to pass over id 2.
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES ('0000000002', 'M_KOMOKU2', '別途')"));
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES ('0000000003', 'M_KOMOKU1', '持込')"));
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES ('0000000004', 'M_KOMOKU1', '支給')"));
    auto l = show<TF_midashi_komoku_list>([](TF_midashi_komoku_list &x) {
        x.CALL = QStringLiteral("見積");
        x.FIELD_NAME = QStringLiteral("M_KOMOKU1");
    });
    ds::ClientDataSet *m = list.CDS_MIDASHI_KOMOKU_LIST;
    const QString name = QStringLiteral("MIDASHI_KOMOKU_NAME"), id = QStringLiteral("MIDASHI_KOMOKU_ID");
    EXPECT_EQ(texts(m, name), (QStringList{"現場渡し", "持込", "支給"}));
    // Reads the text of one id from the table, so that the exchange is checked in the database and
    // not just in the open list.
    auto stored = [this](int n) {
        return text(QStringLiteral("SELECT MIDASHI_KOMOKU_NAME FROM T_MIDASHI_KOMOKU WHERE MIDASHI_KOMOKU_ID = '%1'")
                        .arg(n, 10, 10, QChar(u'0')));
    };
    // 持込 up: it takes the first row's id, the cursor follows the text.
    ASSERT_TRUE(m->Locate(name, QStringLiteral("持込")));
    l->A_UPExecute();
    EXPECT_EQ(texts(m, id), (QStringList{"0000000001", "0000000003", "0000000004"}));
    EXPECT_EQ(texts(m, name), (QStringList{"持込", "現場渡し", "支給"}));
    EXPECT_EQ(stored(1), QStringLiteral("持込"));
    EXPECT_EQ(stored(3), QStringLiteral("現場渡し"));
    EXPECT_EQ(m->FieldByName(id).AsString(), QStringLiteral("0000000001"));
    // Down from the second row: the cursor on the row below.
    m->SetRecNo(2);
    // 現場渡し, now with id 3, changes texts with 支給 at id 4.
    l->A_DOWNExecute();
    EXPECT_EQ(texts(m, name), (QStringList{"持込", "支給", "現場渡し"}));
    EXPECT_EQ(m->FieldByName(name).AsString(), QStringLiteral("現場渡し"));
    EXPECT_EQ(m->FieldByName(id).AsString(), QStringLiteral("0000000004"));
    // On the last row nothing moves; the other column is untouched.
    l->A_DOWNExecute();
    // The cursor was already on the last row, so this second move down finds no partner and leaves
    // both tables rows as they were.
    EXPECT_EQ(stored(4), QStringLiteral("現場渡し"));
    EXPECT_EQ(stored(2), QStringLiteral("別途"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

// The column name becomes part of the SQL text, as an identifier cannot be bound like a value. It
// is therefore compared with a fixed set for each document, and anything else must give no
// statement, one message and a closed history.
TEST_F(ValueListsTest, HeadingColumnOffTheListOpensNothing)
{
    // This row and the estimate below hold data under KOJI_NAME, so that something would be found
    // if that column were let through.
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES ('0000000001', 'KOJI_NAME', '悪い行')"));
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_KOMOKU1, KOJI_NAME) VALUES ('0000000001', 'A', 'B')"));
    struct Case {
        const char *call, *field;
    };
    // The first three are not heading columns of the estimate, one of them a valid name with more
    // text behind it. The last two use a valid column with the wrong or an unknown document.
    const Case cases[] = {
        {"見積", "KOJI_NAME"},
        {"見積", "M_KOMOKU1 FROM T_MITSUMORI --"},
        {"見積", "M_KOMOKU7"},
        {"請求", "M_KOMOKU1"},  // a column of another document
        {"見積書", "M_KOMOKU1"},
    };
    for (const Case &c : cases) {
        shown.clear();
        const QString call = QString::fromUtf8(c.call), field = QString::fromUtf8(c.field);
        // The statement builder is asked on its own first, so a failure shows whether the rule or
        // the window is at fault.
        EXPECT_FALSE(MidashiKomokuHistoryStatement(call, field, {}, kOrderFrequency)) << c.field;
        auto l = show<TF_midashi_komoku_list>([&](TF_midashi_komoku_list &x) {
            x.CALL = call;
            x.FIELD_NAME = field;
        });
        l->ShowPage(true);
        EXPECT_FALSE(list.CDS_MIDASHI_KOMOKU_RIREKI->Active()) << c.field;
        // Exactly one message for each case, as the list was cleared at the start of the round.
        EXPECT_EQ(shown.size(), 1) << c.field;
        // IsMidashiKomokuField() judges the name without the document, so the last two cases can
        // pass it and are left out here.
        if (!IsMidashiKomokuField(field)) {
            EXPECT_EQ(list.CDS_MIDASHI_KOMOKU_LIST->RecordCount(), 0) << c.field;
        }
    }
}

TEST_F(ValueListsTest, HeadingValueFromAnEmptyHistoryAndTheEditorsChecks)
{
    auto l = show<TF_midashi_komoku_list>([](TF_midashi_komoku_list &x) {
        x.CALL = QStringLiteral("予算");
        x.FIELD_NAME = QStringLiteral("Y_KOMOKU3");
    });
    l->ShowPage(true);
    // Open but without rows, unlike the refused columns of the test above, where the dataset stays
    // closed.
    ASSERT_TRUE(list.CDS_MIDASHI_KOMOKU_RIREKI->Active());
    // Runs while A_RIREKI_INSERTExecute() waits for the dialog. With no history row to take a text
    // from, the editor must start as new and blank.
    onModal([this](QWidget *w) {
        auto *d = qobject_cast<TF_midashi_komoku_sub *>(w);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->IsNew());
        EXPECT_EQ(d->DBE_MIDASHI_KOMOKU_NAME->text(), QString());
        d->A_COMMIT->trigger();  // empty: refused, stays
        EXPECT_TRUE(d->isVisible());
        type(d->DBE_MIDASHI_KOMOKU_NAME, QStringLiteral("支給品"));
        d->A_COMMIT->trigger();
    });
    l->A_RIREKI_INSERTExecute();
    EXPECT_EQ(shown.value(0), QStringLiteral("項目を入力してください。"));
    // Saved under Y_KOMOKU3, the column the list was opened for; the editor has no field where it
    // could be entered.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MIDASHI_KOMOKU WHERE FIELD_NAME = 'Y_KOMOKU3' "
                                                "AND MIDASHI_KOMOKU_NAME = '支給品'")),
              1);
}

// ---------------------------------------------------------------- the editors' pickers

TEST_F(ValueListsTest, PickersOpenTheListsWithTheCallersInputs)
{
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU VALUES ('0000000001', 'M_KOMOKU2', '現場渡し')"));
    TMasterPickLists picks;
    // Set before Pick(), which blocks until the list closes. Inside, the handler can see what the
    // request turned into and then makes the choice.
    onModal([](QWidget *w) {
        auto *l = qobject_cast<TF_midashi_komoku_list *>(w);
        ASSERT_TRUE(l);
        // The global names the window while it is open; after the pick it must be null again.
        EXPECT_EQ(F_midashi_komoku_list, l);
        EXPECT_EQ(l->FIELD_NAME, QStringLiteral("M_KOMOKU2"));
        EXPECT_EQ(l->CB_FILTER->currentText(), QStringLiteral("現場"));
        // Return chooses from the grid that has the focus, so the list grid gets it first.
        l->RxDBGrid1->setFocus();
        QTest::keyClick(l->RxDBGrid1, Qt::Key_Return);
    });
    PickRequest rq;
    rq.call = QStringLiteral("見積");
    rq.fieldName = QStringLiteral("M_KOMOKU2");
    rq.filter = QStringLiteral("現場");
    const auto picked = picks.Pick(PickKind::MidashiKomoku, rq, nullptr);
    // ASSERT, because the next line reads through the result, which is empty after a cancel.
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->value, QStringLiteral("現場渡し"));
    EXPECT_EQ(F_midashi_komoku_list, nullptr);

    onModal([this](QWidget *w) {
        auto *l = qobject_cast<TF_jyokyo_flg_list *>(w);
        ASSERT_TRUE(l);
        l->RxDBGrid1->setFocus();
        // Moves the cursor off the first row, so that the returned 完了 proves the current row was
        // taken.
        list.CDS_JYOKYO_FLG_LIST->Locate(QStringLiteral("JYOKYO_FLG"), QStringLiteral("完了"));
        QTest::keyClick(l->RxDBGrid1, Qt::Key_Return);
    });
    const auto status = picks.Pick(PickKind::JyokyoFlg, {}, nullptr);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->value, QStringLiteral("完了"));

    onModal([](QWidget *w) {
        auto *l = qobject_cast<TF_tani_list *>(w);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->CALL, QStringLiteral("部材"));
        EXPECT_EQ(l->E_P_KOMOKU->text(), QStringLiteral("合板"));
        l->reject();
    });
    // Cleared before reuse: fieldName and filter of the heading request must not reach the unit
    // list.
    rq = {};
    rq.call = QStringLiteral("部材");
    rq.komokuName = QStringLiteral("合板");
    // The list was left with reject(), so the pick has no result, which the caller can tell apart
    // from an empty text.
    EXPECT_FALSE(picks.Pick(PickKind::Tani, rq, nullptr));
}

}  // namespace
