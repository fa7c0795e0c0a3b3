// What the invoice editor offers when (the rule table, and the window that
// reads it through its menus and pop-ups), the customer pick, the address
// dialog, "再集計" from the menu and the red negative totals.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_enabling.h"
#include "editors/invoice/seikyu_header_commands.h"
#include "data/modules/pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/menu_walker.h"

using window::ActionContext;

namespace {

// ---------------------------------------------------------------- the rule table

ActionContext breakdown(const QString &kubun = QString())
{
    ActionContext c;
    c.hasFocusedNode = true;
    c.kubun = kubun;
    return c;
}

TEST(SeikyuEnabling, TheTableDecidesByPageFocusedLineKindAndBuffer)
{
    ActionContext cover;
    cover.coverShown = true;
    ActionContext noLine;
    ActionContext ordinary = breakdown();
    ordinary.copyCount = 1;
    ActionContext total = breakdown(QStringLiteral("合計"));
    total.grid2Field = QStringLiteral("TEKIYO");
    total.grid2Active = true;
    ActionContext subtotalElsewhere = breakdown(QStringLiteral("小計"));
    subtotalElsewhere.grid2Field = QStringLiteral("TEKIYO");
    subtotalElsewhere.grid2Active = false;
    ActionContext expense = breakdown(QStringLiteral("経費(直前)"));
    expense.expense = true;
    ActionContext cut = breakdown();
    cut.cutPending = true;
    cut.copyCount = 1;
    ActionContext parent = breakdown();
    parent.hasChildren = true;
    parent.belowTop = true;
    parent.copyCount = 1;
    ActionContext withTax = breakdown();
    withTax.pricesWithTax = true;

    const struct {
        const char *name;
        ActionContext c;
        std::vector<std::pair<const char *, int>> states;  // 1 on, 0 off, -1 left as it is
    } cases[] = {
        {"cover: only the way into the lines",
         cover,
         {{"A_VST_DOWN", 1}, {"A_UCHIWAKE", 1}, {"A_VST_UP", 0}, {"A_INSERT", 0}, {"A_UNDO", 0}, {"A_HYOSHI", 0},
          {"A_READ_POPUP", 0}, {"A_SEIKYU_READ", 0}, {"A_CLIPBRD_PASTE", 0}, {"A_LIST", -1},
          {"A_NEBIKI_CALC_NUKI", 1}}},
        {"breakdown without a line",
         noLine,
         {{"A_INSERT", 1}, {"A_UNDO", 1}, {"A_HYOSHI", 1}, {"A_UCHIWAKE", 0}, {"A_READ_POPUP", 1}, {"A_LIST", 0},
          {"A_CLEAR", 0}, {"A_REC_COPY", 0}, {"A_COPY", -1}, {"A_SERCH", -1}}},
        {"ordinary line",
         ordinary,
         {{"A_LIST", 1}, {"A_COPY", 1}, {"A_BUZAI_LIST", 1}, {"A_REC_PASTE", 1}, {"A_REC_COPY_INSERT", 1},
          {"A_MOVE_UP", 1}, {"A_EDIT", 0}, {"A_UCHIWAKE_PRIOR", 0}, {"A_CLEAR", 1}, {"A_CLIPBRD_COPY", 0}}},
        {"total line, remark of the right grid",
         total,
         {{"A_LIST", 1}, {"A_COPY", 0}, {"A_REC_COPY", 0}, {"A_REC_CUT", 0}, {"A_MOVE_DOWN", 0},
          {"A_BUZAI_APPEND", 0}, {"A_REC_PASTE", 0}}},
        {"subtotal, the right grid not active",
         subtotalElsewhere,
         {{"A_LIST", 0}, {"A_COPY", 0}, {"A_REC_COPY", 1}, {"A_MOVE_UP", 1}}},
        {"expense line",
         expense,
         {{"A_SYOKEIHI_LOAD", 1}, {"A_EDIT", 1}, {"A_BUZAI_LIST", 0}, {"A_LIST", 0}}},
        {"cut lines waiting", cut, {{"A_REC_PASTE", 0}, {"A_REC_COPY_INSERT", 1}}},
        {"a parent below the top",
         parent,
         {{"A_REC_PASTE", 0}, {"A_TENKI_KUBUN_EDIT", 1}, {"A_EDIT", 1}, {"A_UCHIWAKE_NEXT", 1}}},
        {"prices with tax", withTax, {{"A_NEBIKI_CALC_NUKI", 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const window::ActionDecision d = seikyu::DecideActions(c.c);
        for (const auto &[action, state] : c.states) {
            const QString name = QString::fromLatin1(action);
            if (state < 0)
                EXPECT_FALSE(d.enabled.contains(name)) << action;
            else
                EXPECT_EQ(d.enabled.value(name, state == 0), state == 1) << action;
        }
    }
    EXPECT_EQ(seikyu::DecideActions(cut).copyInsertCaption, QStringLiteral("切り取った行の挿入"));
    EXPECT_EQ(seikyu::DecideActions(ordinary).copyInsertCaption, QStringLiteral("コピーした行の挿入"));
    ActionContext keysGone = noLine;
    keysGone.editKeysOff = true;
    EXPECT_TRUE(seikyu::DecideActions(keysGone).restoreEditKeys);
    keysGone.gridEditing = true;
    EXPECT_FALSE(seikyu::DecideActions(keysGone).restoreEditKeys);
}

TEST(SeikyuEnabling, ACommandFileAddsItsOwnRows)
{
    const std::size_t before = seikyu::InvoiceRules().size();
    seikyu::AddRules({{QStringLiteral("A_TEST_ONLY"), window::Off(), window::On(), window::Keep()},
                      {QStringLiteral("A_LIST"), window::On(), window::On(), window::On()}});
    EXPECT_FALSE(seikyu::DecideActions(ActionContext{.coverShown = true}).enabled.value(QStringLiteral("A_TEST_ONLY")));
    // A later row wins; a row that keeps the state leaves the action alone.
    EXPECT_TRUE(seikyu::DecideActions(ActionContext{}).enabled.value(QStringLiteral("A_LIST")));
    EXPECT_FALSE(seikyu::DecideActions(breakdown()).enabled.contains(QStringLiteral("A_TEST_ONLY")));
    seikyu::InvoiceRules().resize(before);
}

// ---------------------------------------------------------------- the window

class StandInCustomers : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &r, QWidget *) override
    {
        asked << kind;
        located << r.locate;
        filters << r.filter;
        if (row.isEmpty())
            return std::nullopt;
        PickResult p;
        p.value = QStringLiteral("0000000555");
        p.row = row;
        return p;
    }
    void RegisterMaterial(ds::ClientDataSet &, QWidget *) override {}
    QVariantMap row;
    QList<PickKind> asked;
    QStringList located;
    QStringList filters;
};

class SeikyuHeaderCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        PickLists = &picks;
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_ID, CUST_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, "
             "S_BE_NEBIKI, S_KEI, S_KEI_KOMI) VALUES ('0000060001', 'S-6', '六', '0000000009', '元の顧客', '切捨て', "
             "'切捨て', 10, -500, 1000, 1100)");
        exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
             "S_SU, S_TANKA, S_KEI) VALUES ('0000060101', '0000060001', '0000061101', '0000000000', 0, 0, 'A', 1, "
             "1000, 1000)");
        exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
             "KUBUN_FLG) VALUES ('0000060102', '0000060001', '0000061102', '0000000000', 0, 0, '[合　　　計]', "
             "'合計')");
        exec("INSERT INTO T_NYUKIN (NYUKIN_ID, UCHIKIN_FLG, S_ID, N_KEI_KOMI) VALUES ('0000000001', '内金', "
             "'0000060001', 3000)");
    }
    void TearDown() override
    {
        seikyu::TSeikyuHeaderCommands::ShowAddress = nullptr;
        PickLists = nullptr;
        EditorWindowFixture::TearDown();
    }
    void open(TF_seikyu_sub &w)
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000060001");
        w.Apply(r);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QString stored(const char *column)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_SEIKYU WHERE S_ID = '0000060001'")
                                        .arg(QString::fromLatin1(column)));
        q.open();
        return q.fetch() ? q.asString(0) : QStringLiteral("<none>");
    }
    QString hf(TF_seikyu_sub &w, const char *name)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(name)).AsString();
    }
    // The entry at `where` with that caption as the walk found it.
    static std::optional<menuwalk::Found> menuEntry(TF_seikyu_sub &w, const QString &where, const QString &caption)
    {
        menuwalk::MenuWalker walker(w);
        if (!walker.WalkMenuBar())
            return std::nullopt;
        QApplication::setActiveWindow(&w);
        for (const menuwalk::Found &f : walker.Find(caption))
            if (f.where == where)
                return f;
        return std::nullopt;
    }
    void setLock()
    {
        exec("UPDATE T_LOCK SET USE_FLG = 1");
        lookup.CDS_T_LOCK->Refresh();
        exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック' WHERE S_ID = '0000060001'");
    }
    StandInCustomers picks;
};

TEST_F(SeikyuHeaderCommandsTest, OnTheCoverShiftRightStaysOfferedAndThePopUpsFollowTheLine)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(w.IsCoverShown());
    const QString move = QStringLiteral("menu:移動");
    for (const auto &[caption, on] : {std::pair{"下位の階層", true}, std::pair{"内訳(&U)", true},
                                      std::pair{"上位の階層", false}, std::pair{"表紙(&H)", false}}) {
        const auto f = menuEntry(w, move, QString::fromUtf8(caption));
        ASSERT_TRUE(f) << caption;
        EXPECT_EQ(f->enabled, on) << caption;
    }
    const auto insert = menuEntry(w, QStringLiteral("menu:編集"), QStringLiteral("行の挿入"));
    ASSERT_TRUE(insert);
    EXPECT_FALSE(insert->enabled);

    // Shift+Right goes into the lines: the line commands come back.
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Shift+Right")));
    ASSERT_FALSE(w.IsCoverShown());
    // The tree's pop-up on the ordinary line, then on the total line.
    TSeikyuDocument &d = w.Document();
    const struct {
        const char *line;
        bool copy;  // 行のコピー offered
    } lines[] = {{"0000060101", true}, {"0000060102", false}};
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        d.FocusLine(d.LocateNode(QString::fromLatin1(l.line)));
        w.showFocus();
        w.VST->setFocus();
        menuwalk::MenuWalker walker(w);
        const QRect at = w.VST->visualRect(w.VST->currentIndex());
        ASSERT_TRUE(walker.WalkPopup(w.VST, at.center(), QStringLiteral("PM_VST")));
        const auto copy = walker.Find(QStringLiteral("行のコピー"));
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(copy.first().enabled, l.copy);
        const auto ins = walker.Find(QStringLiteral("行の挿入"));
        ASSERT_FALSE(ins.isEmpty());
        EXPECT_TRUE(ins.first().enabled);
    }
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuHeaderCommandsTest, TheCustomerPickTakesTheTextsAndAsksForTheSiteOnlyWithAnAddress)
{
    settings::Current().KOJI_BASYO_TENKI_FLG = QStringLiteral("True");
    const QVariantMap withAddress{{QStringLiteral("CUST_NAME"), QStringLiteral("新しい顧客")},
                                  {QStringLiteral("KEISYO"), QStringLiteral("御中")},
                                  {QStringLiteral("M_SAKI"), QStringLiteral("経理部")},
                                  {QStringLiteral("YUBIN"), QStringLiteral("100-0001")},
                                  {QStringLiteral("ADDRESS1"), QStringLiteral("東京都")},
                                  {QStringLiteral("ADDRESS2"), QStringLiteral("千代田区")},
                                  {QStringLiteral("TEL"), QStringLiteral("03-0000-0000")}};
    QVariantMap without = withAddress;
    without.remove(QStringLiteral("ADDRESS1"));
    without.remove(QStringLiteral("ADDRESS2"));
    const struct {
        const char *name;
        QVariantMap row;
        QStringList asked;
        QString site;
    } cases[] = {
        {"with an address", withAddress, {seikyu::TSeikyuHeaderCommands::KojiBasyoQuestionText},
         QStringLiteral("東京都千代田区")},
        {"without", without, {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TF_seikyu_sub w(dm, lookup);
        open(w);
        picks.row = c.row;
        picks.located.clear();
        shown.clear();
        answers = {MessageBox::Result::Yes};
        auto *cust = w.findChild<QLineEdit *>(QStringLiteral("DBE_CUST_NAME"));
        ASSERT_NE(cust, nullptr);
        QTest::mouseClick(cust, Qt::LeftButton);
        QTest::keyClick(cust, Qt::Key_F4);
        EXPECT_EQ(picks.located, QStringList{QStringLiteral("元の顧客")});
        EXPECT_EQ(shown, c.asked);
        EXPECT_EQ(hf(w, "CUST_NAME"), QStringLiteral("新しい顧客"));
        EXPECT_EQ(hf(w, "KEISYO"), QStringLiteral("御中"));
        EXPECT_EQ(hf(w, "S_SAKI"), QStringLiteral("経理部"));
        EXPECT_EQ(hf(w, "KOJI_BASYO"), c.site);
        EXPECT_EQ(hf(w, "CUST_ID"), QStringLiteral("0000000009"));
        EXPECT_NE(QApplication::focusWidget(), cust);
        answers = {MessageBox::Result::No};
        w.close();
    }
}

TEST_F(SeikyuHeaderCommandsTest, ALockedInvoiceRefusesTheCustomerPickAndTheAddress)
{
    setLock();
    picks.row = {{QStringLiteral("CUST_NAME"), QStringLiteral("別")}};
    bool addressShown = false;
    seikyu::TSeikyuHeaderCommands::ShowAddress = [&addressShown](TF_seikyu_address &) { addressShown = true; };
    TF_seikyu_sub w(dm, lookup);
    open(w);
    auto *cust = w.findChild<QLineEdit *>(QStringLiteral("DBE_CUST_NAME"));
    QTest::mouseClick(cust, Qt::LeftButton);
    shown.clear();
    QTest::keyClick(cust, Qt::Key_F4);
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Alt+A")));
    EXPECT_EQ(shown, (QStringList{TSeikyuDocument::LockedText, TSeikyuDocument::LockedText}));
    EXPECT_TRUE(picks.asked.isEmpty());
    EXPECT_FALSE(addressShown);
    EXPECT_EQ(hf(w, "CUST_NAME"), QStringLiteral("元の顧客"));
    w.close();
}

TEST_F(SeikyuHeaderCommandsTest, TheAddressDialogWritesTheHeaderAndEscClosesIt)
{
    seikyu::TSeikyuHeaderCommands::ShowAddress = [](TF_seikyu_address &dlg) {
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        dlg.DBE_AD4->setFocus();
        QTest::keyClicks(dlg.DBE_AD4, QStringLiteral("1-2-3"));
        // Enter takes the text and moves on; Esc there closes the dialog.
        QTest::keyClick(dlg.DBE_AD4, Qt::Key_Return);
        ASSERT_NE(dlg.focusWidget(), dlg.DBE_AD4);
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    };
    TF_seikyu_sub w(dm, lookup);
    open(w);
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Alt+A")));
    EXPECT_EQ(hf(w, "ADDRESS4"), QStringLiteral("1-2-3"));
    EXPECT_NE(w.Document().Header().State(), ds::DataSetState::Edit);  // the closing posted it
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuHeaderCommandsTest, NegativeTotalsAreRedOnBothTabsAndRecalcComesFromTheMenu)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    auto colour = [&w](const char *edit) {
        auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(edit));
        return e ? e->palette().color(QPalette::Text) : QColor();
    };
    EXPECT_EQ(hf(w, "UCHIKIN"), QStringLiteral("-3000"));
    for (const char *red : {"DBE_S_BE_NEBIKI", "DBE_UCHIKIN", "DBE_UCHIKIN2", "DBE_SASHIHIKI", "DBE_SASHIHIKI2"})
        EXPECT_EQ(colour(red), QColor(Qt::red)) << red;
    for (const char *plain : {"DBE_S_KEI", "DBE_S_KEI_KOMI2"})
        EXPECT_NE(colour(plain), QColor(Qt::red)) << plain;

    // "再集計" from the file menu: the stored totals did not match the lines.
    const auto recalc = menuEntry(w, QStringLiteral("menu:ファイル"), QStringLiteral("再集計"));
    ASSERT_TRUE(recalc && recalc->enabled && recalc->action);
    shown.clear();
    recalc->action->trigger();
    EXPECT_EQ(shown, QStringList{TSeikyuDocument::RecalcChangedText});
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("SASHIHIKI")).AsMoney(),
              w.Document().Header().FieldByName(QStringLiteral("S_KEI_KOMI")).AsMoney() - Money::fromInt(3000));
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuHeaderCommandsTest, CoverFieldsMoveByUpAndDownWithTheirInputMethodAndFocusColour)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    auto *cust = w.findChild<QLineEdit *>(QStringLiteral("DBE_CUST_NAME"));
    auto *keisyo = w.findChild<QLineEdit *>(QStringLiteral("DBE_KEISYO"));
    ASSERT_TRUE(cust && keisyo);
    QTest::mouseClick(cust, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), cust);
    EXPECT_EQ(cust->palette().color(QPalette::Base), settings::ToQColor(settings::Current().EnterColor));
    QTest::keyClick(cust, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), keisyo);
    EXPECT_NE(cust->palette().color(QPalette::Base), settings::ToQColor(settings::Current().EnterColor));
    QTest::keyClick(keisyo, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cust);
    const struct {
        const char *field;
        TImeMode mode;
    } modes[] = {{"DBE_CUST_NAME", imOpen}, {"DBE_TEL", imClose}, {"DBE_S_DATE", imClose},
                 {"DBE_KOJI_NAME", imOpen}, {"DBE_TAX_RITSU3", imClose}};
    for (const auto &m : modes)
        EXPECT_EQ(MainHelpers::GetImeMode(w.findChild<QWidget *>(QString::fromLatin1(m.field))), m.mode) << m.field;
    answers = {MessageBox::Result::No};
    w.close();
}

// F4 in a cell being typed: the picker's filter gets the typed text; a
// cancelled picker writes nothing.
TEST_F(SeikyuHeaderCommandsTest, F4InACellBeingTypedCarriesTheTypedText)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Shift+Right")));
    ASSERT_FALSE(w.IsCoverShown());
    grid::TMultiTitleJvDBGrid *g = w.DBGrid1;
    const int name = g->indexOfField(QStringLiteral("KOMOKU_NAME"));
    ASSERT_GE(name, 0);
    g->setFocus();
    g->setCurrentIndex(g->model()->index(0, name));
    // The first key opens the cell editor, which takes the rest.
    QTest::keyClick(g, Qt::Key_X);
    ASSERT_TRUE(g->IsEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y);
    picks.asked.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    ASSERT_EQ(picks.asked.size(), 1);
    EXPECT_EQ(picks.asked.first(), PickKind::Komoku);
    EXPECT_EQ(picks.filters.last(), QStringLiteral("xy"));
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("A"));
    answers = {MessageBox::Result::No};
    w.close();
}

}  // namespace
