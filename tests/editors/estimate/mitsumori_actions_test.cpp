// The estimate editor's action set and enabling rules, the line label, the
// caption, footer, profit and status colours, the seal-image rule, and the
// same rules applied to a real editor window on the offscreen platform.
#include "editors/estimate/mitsumori_actions.h"

#include "app/settings/main_settings.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include "tests/editors/estimate/editor_fixture.h"

using namespace mitsumori;

namespace {

// A function rather than a constant, so that the palette is read when a test runs and the
// application object exists. It is the expected colour wherever no rule gives another one.
QColor windowText() { return QApplication::palette().color(QPalette::WindowText); }

// ---------------------------------------------------------------- plain rules

TEST(MitsumoriActionsRules, TheActionSetHasItsKeysAndTheEightEditKeys)
{
    const auto &set = ActionSet();
    // The two totals and the list of edit keys are exact, so adding, removing or rebinding an
    // action means changing them here too.
    EXPECT_EQ(set.size(), 136u);
    QSet<QString> names, keys;
    for (const ActionSpec &a : set) {
        // Actions are looked up by name, so a name used twice would make one of the two
        // unreachable.
        EXPECT_FALSE(names.contains(QString::fromLatin1(a.name))) << a.name;
        names.insert(QString::fromLatin1(a.name));
        // An empty key text means that the action has no shortcut. For the others a duplicate
        // matters because Qt treats a shortcut shared by two enabled actions in one window as
        // ambiguous and triggers neither.
        if (*a.key) {
            EXPECT_FALSE(keys.contains(QString::fromLatin1(a.key))) << a.key;
            keys.insert(QString::fromLatin1(a.key));
            EXPECT_FALSE(QKeySequence(QString::fromLatin1(a.key)).isEmpty()) << a.key;
        }
    }
    EXPECT_EQ(keys.size(), 44);
    QStringList editKeys;
    for (const ActionSpec *a : EditKeyActions())
        editKeys << QString::fromLatin1(a->name) + QLatin1Char('=') + QString::fromLatin1(a->key);
    EXPECT_EQ(editKeys.join(QLatin1Char(' ')),
              QStringLiteral("A_INSERT=F1 A_DELETE=F3 A_KEI_POPUP=F5 A_BUZAI_LIST=F6 A_IKKATSU=F7 A_COPY=F8 "
                             "A_EXCEL=F9 A_PRINT=F11"));
}

// A breakdown page with an ordinary line focused at level 1.
ActionContext ordinaryLine()
{
    // The remaining facts keep their defaults: cover not shown, no kind, no children, nothing
    // copied or cut. The cases of the table change this starting point.
    ActionContext c;
    c.hasFocusedNode = true;
    c.belowTop = true;
    return c;
}

TEST(MitsumoriActionsRules, EnablingTable)
{
    // A command can be on, off or left alone. Left alone means that the decision holds no entry
    // for it, which is not the same as false, so such commands are listed in untouched rather than
    // in expected.
    struct Case {
        const char *what;
        std::function<void(ActionContext &)> set;
        std::vector<std::pair<const char *, bool>> expected;
        std::vector<const char *> untouched = {};
    };
    const std::vector<Case> cases = {
        {"cover page: line commands off, 内訳 offered",
         [](ActionContext &c) { c.coverShown = true; },
         {{"A_INSERT", false}, {"A_UNDO", false}, {"A_REC_PASTE", false}, {"A_HYOSHI", false},
          {"A_SERCH", false}, {"A_M_TANKA_RECALC_NEW", false}, {"A_UCHIWAKE", true}, {"A_VST_DOWN", true},
          {"A_FULLEXPAND", true}},
         {"A_LIST", "A_EXCEL"}},
        {"tree hidden", [](ActionContext &c) { c.treeShown = false; },
         {{"A_FULLEXPAND", false}, {"A_FULLCOLLAPSE", false}}},
        {"breakdown without a focused line",
         [](ActionContext &c) { c.hasFocusedNode = false; },
         {{"A_HYOSHI", true}, {"A_UCHIWAKE", false}, {"A_INSERT", true}, {"A_LIST", false}, {"A_CLEAR", false},
          {"A_REC_COPY", false}, {"A_KOMOKU_NO", false}},
         {"A_COPY", "A_CALCULATOR", "A_CLIPBRD_COPY"}},
        {"ordinary line",
         [](ActionContext &) {},
         {{"A_LIST", true}, {"A_COPY", true}, {"A_BUZAI_LIST", true}, {"A_RIREKI_LIST", true},
          {"A_REC_CUT", true}, {"A_MOVE_UP", true}, {"A_REC_PASTE", false}, {"A_REC_COPY_INSERT", false},
          {"A_EDIT", false}, {"A_SYOKEIHI_LOAD", false}, {"A_UCHIWAKE_NEXT", true}, {"A_CALCULATOR", true},
          {"A_CLIPBRD_COPY", false}}},
        {"top-level line with children and the focus in the lines",
         [](ActionContext &c) {
             // Three facts change together, so this row fixes the combined result and does not
             // show which fact drives which command. Against the ordinary line, A_EDIT turns on
             // here.
             c.belowTop = false;
             c.hasChildren = true;
             c.focusInLines = true;
         },
         {{"A_TENKI_KUBUN_EDIT", true}, {"A_EDIT", true}, {"A_UCHIWAKE_PRIOR", false}, {"A_CLIPBRD_PASTE", true}}},
        {"expense line on the supplier column",
         [](ActionContext &c) {
             c.kubun = QStringLiteral("経費(小計)");
             c.expense = true;
             // The focused column matters on lines with a kind. On the expense lines A_LIST and
             // A_COPY are on in this column and off in the remark column of the next case.
             c.grid2Field = QStringLiteral("HATTYUSAKI_ID");
         },
         {{"A_LIST", true}, {"A_COPY", true}, {"A_BUZAI_LIST", false}, {"A_SYOKEIHI_LOAD", true}, {"A_EDIT", true}}},
        {"expense line on another column",
         [](ActionContext &c) {
             c.kubun = QStringLiteral("経費(直前)");
             c.expense = true;
             c.grid2Field = QStringLiteral("TEKIYO");
         },
         {{"A_LIST", false}, {"A_COPY", false}, {"A_RIREKI_LIST", false}}},
        {"subtotal on the remark column",
         [](ActionContext &c) {
             c.kubun = QStringLiteral("小計");
             // The remark column, which turns A_LIST off on an expense line, leaves it on for a
             // subtotal. A_COPY stays off.
             c.grid2Field = QStringLiteral("TEKIYO");
         },
         {{"A_LIST", true}, {"A_COPY", false}, {"A_REC_COPY", true}}},
        {"total line",
         [](ActionContext &c) { c.kubun = QStringLiteral("合計"); },
         {{"A_LIST", false}, {"A_REC_CUT", false}, {"A_REC_COPY", false}, {"A_MOVE_UP", false},
          {"A_MOVE_DOWN", false}}},
        {"one copied line pastes onto an ordinary line",
         [](ActionContext &c) { c.copyCount = 1; },
         {{"A_REC_PASTE", true}, {"A_REC_COPY_INSERT", true}}},
        {"two copied lines do not paste", [](ActionContext &c) { c.copyCount = 2; },
         {{"A_REC_PASTE", false}, {"A_REC_COPY_INSERT", true}}},
        {"no paste onto a line with children",
         [](ActionContext &c) {
             // This case and the two after it keep exactly one copied line, which pastes onto an
             // ordinary line. The one added fact (children, a kind, a pending cut) is therefore
             // what turns the paste off. Inserting copied lines is less strict and stays on with
             // two lines or after a cut.
             c.copyCount = 1;
             c.hasChildren = true;
         },
         {{"A_REC_PASTE", false}}},
        {"no paste onto a line with a kind",
         [](ActionContext &c) {
             c.copyCount = 1;
             c.kubun = QStringLiteral("小計");
         },
         {{"A_REC_PASTE", false}}},
        {"no paste after a cut",
         [](ActionContext &c) {
             c.copyCount = 1;
             c.cutPending = true;
         },
         {{"A_REC_PASTE", false}, {"A_REC_COPY_INSERT", true}}},
    };
    for (const Case &k : cases) {
        // A new context for each case, so that no setting carries over to the next.
        ActionContext c = ordinaryLine();
        k.set(c);
        const ActionDecision d = DecideActions(c);
        for (const auto &[name, on] : k.expected) {
            const QString n = QString::fromLatin1(name);
            // Needed before value(), which returns false for a missing key: a command the decision
            // left out would otherwise pass as correctly disabled.
            ASSERT_TRUE(d.enabled.contains(n)) << k.what << ": " << name;
            EXPECT_EQ(d.enabled.value(n), on) << k.what << ": " << name;
        }
        for (const char *name : k.untouched)
            EXPECT_FALSE(d.enabled.contains(QString::fromLatin1(name))) << k.what << ": " << name;
    }
}

TEST(MitsumoriActionsRules, CopyInsertCaptionAndKeysComeBackOnlyWhenNotEditing)
{
    ActionContext c = ordinaryLine();
    EXPECT_EQ(DecideActions(c).copyInsertCaption, CopyInsertCaption);
    c.cutPending = true;
    EXPECT_EQ(DecideActions(c).copyInsertCaption, QStringLiteral("切り取った行の挿入"));

    // With the keys taken away, the decision asks for them back only on the breakdown page and
    // while no cell is being edited. The two flags are tried one at a time, and the pending cut
    // from above makes no difference.
    c.editKeysOff = true;
    EXPECT_TRUE(DecideActions(c).restoreEditKeys);
    c.gridEditing = true;
    EXPECT_FALSE(DecideActions(c).restoreEditKeys);
    c.gridEditing = false;
    c.coverShown = true;
    EXPECT_FALSE(DecideActions(c).restoreEditKeys);
}

TEST(MitsumoriActionsRules, LineLabel)
{
    struct Case {
        const char *no, *name, *shiyo, *expected;
    };
    const Case cases[] = {
        {"1", "基礎工事", "W1800", "1. 基礎工事　W1800"},
        {"1", "", "", "1"},
        {"", "基礎工事", "", "基礎工事"},
        {"", "", "W1800", "W1800"},
        {"2", "", "W1800", "2　W1800"},
        {"", "", "", ""},
    };
    for (const Case &k : cases) {
        TMitsumoriTreeData d;
        d.R_KOMOKU_NO = QString::fromUtf8(k.no);
        d.R_KOMOKU_NAME = QString::fromUtf8(k.name);
        d.R_SHIYO = QString::fromUtf8(k.shiyo);
        EXPECT_EQ(TMitsumoriDocument::GetKomokuName(d), QString::fromUtf8(k.expected)) << k.expected;
    }
}

TEST(MitsumoriActionsRules, CaptionAndColours)
{
    // Number and name are joined by a full-width space even if one of them is missing, so the
    // space stays visible next to the bracket. Only when both are empty do the brackets go.
    EXPECT_EQ(CaptionText(QStringLiteral("000123"), QString()), QStringLiteral("見積書 - [ 000123　 ]"));
    EXPECT_EQ(CaptionText(QString(), QString()), QStringLiteral("見積書"));
    EXPECT_EQ(CaptionText(QString(), QStringLiteral("改修")), QStringLiteral("見積書 - [ 　改修 ]"));
    EXPECT_EQ(CaptionText(QStringLiteral("7"), QStringLiteral("改修")), QStringLiteral("見積書 - [ 7　改修 ]"));

    EXPECT_EQ(AmountColor(-1), settings::ToQColor(settings::clRed));
    // Zero is not negative and keeps the normal colour.
    EXPECT_EQ(AmountColor(0), windowText());
    EXPECT_EQ(AmountColor(5), windowText());
    const QColor down(Qt::magenta), up(Qt::darkGreen);
    EXPECT_EQ(ProfitRateColor(19.9, 20, down, up), down);
    // Reaching the target exactly counts as up; only a rate below it, such as 19.9 against 20, is
    // down.
    EXPECT_EQ(ProfitRateColor(20, 20, down, up), up);
    EXPECT_EQ(ProfitRateColor(35, 20, down, up), up);

    for (const char *p : {"/x/a.png", "/x/a.PNG", "/x/a.Png"})
        EXPECT_TRUE(SealImageTransparent(QString::fromLatin1(p))) << p;
    // The comparison is not free of case: three spellings of the ending count, and "pNg" is not
    // among them. The dot is required too, so a file merely called "png" does not qualify.
    for (const char *p : {"/x/a.pNg", "/x/a.bmp", "/x/a", "/x/png"})
        EXPECT_FALSE(SealImageTransparent(QString::fromLatin1(p))) << p;
}

// ---------------------------------------------------------------- the window

class MitsumoriActionsTest : public EditorWindowFixture {
protected:
    // Stores one estimate with a contract mark, a coloured status and no work name, a top line and
    // its child, and two statuses, one with a colour and one without. The child is tied to the top
    // line through P_M_LINK_ID, which gives the tests both a line with children and a line below
    // the top.
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // A top line with one child line.
        dm.SQLC_DB.execute(QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, KEIYAKU_FLG, JYOKYO_FLG, TAX_HASU, KEI_HASU) VALUES "
            "('0000090001', '000123', NULL, '契約', '試験赤', '切捨て', '切捨て')"));
        dm.SQLC_DB.execute(QStringLiteral(
            "INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
            "KOMOKU_NAME) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, 1, '本体')"));
        dm.SQLC_DB.execute(QStringLiteral(
            "INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
            "KOMOKU_NAME) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, 0, '明細')"));
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_JYOKYO_FLG (JYOKYO_FLG, FONT_COLOR, SORT_ID) VALUES ('試験赤', 255, 1)"));
        dm.SQLC_DB.execute(
            QStringLiteral("INSERT INTO T_JYOKYO_FLG (JYOKYO_FLG, FONT_COLOR, SORT_ID) VALUES ('試験無色', NULL, 2)"));
        // Comes after the inserts so that the lookup data contains the new statuses. Tests that
        // change a master table later open it again for the same reason.
        ASSERT_TRUE(lookup.Master_Open());
    }
    QString stored(const char *field)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_MITSUMORI").arg(QLatin1String(field)));
        s.open();
        return s.fetch() ? (s.isNull(0) ? QStringLiteral("<null>") : s.asString(0)) : QStringLiteral("<none>");
    }
    bool enabled(TF_mitsumori_sub &w, const char *name) { return w.ACTIONS->Action(QString::fromLatin1(name))->isEnabled(); }
};

TEST_F(MitsumoriActionsTest, PagesOfferTheirCommandsAndTheEditKeysComeBack)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(w.IsCoverShown());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("見積書 - [ 000123　 ]"));
    // The window's own actions are part of the set and take its keys.
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_TREE_VISIBLE")), w.A_TREE_VISIBLE);
    EXPECT_EQ(w.A_TREE_VISIBLE->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_ADDRESS"))->toolTip(), QStringLiteral("顧客の住所を入力します。"));
    w.A_PAGE_CHANGEExecute();  // to the breakdown
    w.A_PAGE_CHANGEExecute();  // and back: the rules run on each change
    EXPECT_FALSE(enabled(w, "A_INSERT"));
    EXPECT_FALSE(enabled(w, "A_HYOSHI"));
    EXPECT_TRUE(enabled(w, "A_UCHIWAKE"));

    w.A_PAGE_CHANGEExecute();
    EXPECT_TRUE(enabled(w, "A_INSERT"));
    EXPECT_TRUE(enabled(w, "A_HYOSHI"));
    // A_UCHIWAKE and A_HYOSHI mirror each other: each is offered only on the page it leads away
    // from.
    EXPECT_FALSE(enabled(w, "A_UCHIWAKE"));
    EXPECT_FALSE(enabled(w, "A_UCHIWAKE_NEXT"));  // a top line
    EXPECT_TRUE(enabled(w, "A_TENKI_KUBUN_EDIT"));  // it has a child

    // One copied line pastes; two do not, and a cut changes the caption.
    w.Document().SL_COPY_LIST = {QStringLiteral("0000091102")};
    // The copy list is set directly in the document, which does not run the rules, so they are run
    // by hand. The same goes for CUT_FLG further down.
    w.ACTIONS->A_ACTION_CONTROL();
    EXPECT_FALSE(enabled(w, "A_REC_PASTE"));  // the focused line has children
    // Moves the focus from the top line to its child, which has no children of its own. No call of
    // the rules is needed here, as moving the focus runs them.
    w.A_VST_DOWNExecute();
    EXPECT_TRUE(enabled(w, "A_REC_PASTE"));
    EXPECT_TRUE(enabled(w, "A_UCHIWAKE_PRIOR"));
    w.Document().CUT_FLG = true;
    w.ACTIONS->A_ACTION_CONTROL();
    EXPECT_FALSE(enabled(w, "A_REC_PASTE"));
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_REC_COPY_INSERT"))->text(), CutInsertCaption);

    // The eight keys, taken away while a cell was edited, come back.
    w.ACTIONS->SetEditKeys(false);
    EXPECT_TRUE(w.ACTIONS->Action(QStringLiteral("A_PRINT"))->shortcut().isEmpty());
    // Only the eight edit keys are taken away; the other shortcuts keep working while a cell is
    // edited.
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_SAVE"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // The breakdown is shown and no cell is being edited, so this run of the rules gives the keys
    // back.
    w.ACTIONS->A_ACTION_CONTROL();
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_INSERT"))->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_PRINT"))->shortcut(), QKeySequence(Qt::Key_F11));
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(MitsumoriActionsTest, ContractAndUnitPriceMarksFollowTheHeaderAndTheLock)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    QCheckBox *keiyaku = w.ACTIONS->CB_KEIYAKU_FLG;
    QCheckBox *tanka = w.ACTIONS->CB_TANKA_M_FLG;
    // The boxes show header fields that hold a word or null: the stored contract word ticks the
    // first box, and the field left null leaves the second one empty.
    EXPECT_TRUE(keiyaku->isChecked());
    EXPECT_FALSE(tanka->isChecked());

    tanka->click();
    keiyaku->click();
    ds::ClientDataSet &h = w.Document().Header();
    // Each click is posted at once. A header left in edit state would mean that the change was
    // still pending. Ticking writes the word, and unticking writes null rather than an empty text.
    EXPECT_EQ(h.State(), ds::DataSetState::Browse);
    EXPECT_EQ(h.FieldByName(QStringLiteral("TANKA_M_FLG")).AsString(), QStringLiteral("単価見積"));
    EXPECT_TRUE(h.FieldByName(QStringLiteral("KEIYAKU_FLG")).IsNull());

    // A change of the header from elsewhere moves the box.
    h.Edit();
    h.FieldByName(QStringLiteral("KEIYAKU_FLG")).SetAsString(QStringLiteral("契約"));
    h.Post();
    EXPECT_TRUE(keiyaku->isChecked());

    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.A_SAVE());
    EXPECT_EQ(stored("TANKA_M_FLG"), QStringLiteral("単価見積"));

    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL"));
    // The lock settings were changed behind the lookup data, so they have to be loaded again
    // before the lock command is used.
    ASSERT_TRUE(lookup.Master_Open());
    answers = {MessageBox::Result::Yes};
    w.A_LOCK->trigger();
    // Asks whether the label is shown relative to the editor, so the result does not depend on the
    // editor itself being on screen.
    EXPECT_TRUE(w.L_LOCK->isVisibleTo(&w));
    EXPECT_FALSE(keiyaku->isEnabled());
    EXPECT_FALSE(tanka->isEnabled());
    answers = {MessageBox::Result::Yes};
    w.A_UNLOCK->trigger();
    EXPECT_TRUE(keiyaku->isEnabled());
    w.close();
}

TEST_F(MitsumoriActionsTest, ColourModesStatusAndFooterColours)
{
    TF_mitsumori_sub w(dm, lookup);
    // Edits named after the header fields they show.
    auto *status = new QLineEdit(&w);
    status->setObjectName(QStringLiteral("DBE_JYOKYO_FLG"));
    auto *nebiki = new QLineEdit(&w);
    nebiki->setObjectName(QStringLiteral("DBE_M_BE_NEBIKI"));
    auto *nebiki2 = new QLineEdit(&w);
    nebiki2->setObjectName(QStringLiteral("DBE_M_BE_NEBIKI2"));
    auto *rate = new QLineEdit(&w);
    rate->setObjectName(QStringLiteral("DBE_KEI_RIEKI_RITSU"));
    settings::Current().RiekiDownColor = 0x0000FF;
    settings::Current().RiekiUpColor = 0x008000;
    open(w);
    EXPECT_EQ(status->palette().color(QPalette::Text), settings::ToQColor(255));

    ds::ClientDataSet &h = w.Document().Header();
    h.Edit();
    h.FieldByName(QStringLiteral("JYOKYO_FLG")).SetAsString(QStringLiteral("試験無色"));  // no colour
    h.FieldByName(QStringLiteral("M_BE_NEBIKI")).SetAsString(QStringLiteral("-1000"));
    h.Post();
    // Checked before the colour action is called by hand, so the change of the header alone
    // updated the edit. A status without a colour falls back to the normal text colour.
    EXPECT_EQ(status->palette().color(QPalette::Text), windowText());
    // The rate is the header's own figure; the target is set around it.
    const double profit = h.FieldByName(QStringLiteral("KEI_RIEKI_RITSU")).AsFloat();
    // The target is a whole number, so it is placed just above the rate and then at or just below
    // it: a rate of 19.9 is tested against 20 and then 19. floor matters for negative rates: -0.5
    // gives 0 and then -1, while plain truncation would give 0 for the second target, which is
    // still above the rate.
    settings::Current().MOKUHYO_RIEKI_RITSU = static_cast<int>(std::floor(profit)) + 1;
    // A change in the settings does not repaint the edits by itself, so the action is run after
    // each new target.
    w.ACTIONS->A_EDIT_FONT_COLOR_CHANGEExecute();
    EXPECT_EQ(nebiki->palette().color(QPalette::Text), settings::ToQColor(settings::clRed));
    // Only M_BE_NEBIKI was written, yet both discount edits have to turn red.
    EXPECT_EQ(nebiki2->palette().color(QPalette::Text), settings::ToQColor(settings::clRed));
    EXPECT_EQ(rate->palette().color(QPalette::Text), settings::ToQColor(0x0000FF));
    settings::Current().MOKUHYO_RIEKI_RITSU = static_cast<int>(std::floor(profit));
    w.ACTIONS->A_EDIT_FONT_COLOR_CHANGEExecute();
    EXPECT_EQ(rate->palette().color(QPalette::Text), settings::ToQColor(0x008000));

    QAction *print = w.ACTIONS->Action(QStringLiteral("A_PRINT_COLOR"));
    QAction *standard = w.ACTIONS->Action(QStringLiteral("A_DEFAULT_COLOR"));
    EXPECT_TRUE(standard->isChecked());
    print->trigger();
    EXPECT_EQ(w.COLOR_MODE, QStringLiteral("印刷"));
    // The two colour actions exclude each other: choosing one unchecks the other, and COLOR_MODE
    // follows with the matching word.
    EXPECT_TRUE(print->isChecked());
    EXPECT_FALSE(standard->isChecked());
    standard->trigger();
    EXPECT_EQ(w.COLOR_MODE, QStringLiteral("標準"));
    EXPECT_FALSE(print->isChecked());
    answers = {MessageBox::Result::No};
    w.close();
    // The settings are shared by the whole test program, so the target is put back for the tests
    // that follow.
    settings::Current().MOKUHYO_RIEKI_RITSU = 0;
}

TEST_F(MitsumoriActionsTest, SealImageOfTheStaffMember)
{
    QTemporaryDir dir;
    const QString seal = dir.filePath(QStringLiteral("seal.png"));
    // The format has an alpha channel and the file ends in ".png", so the loaded picture can be
    // checked for the transparency that the seal rule grants to such files.
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    ASSERT_TRUE(img.save(seal));
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, IMAGE1) VALUES "
                                      "('0000000091', '991', '担当', '%1')")
                           .arg(seal));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET SYAIN_ID = '0000000091'"));
    // The staff member was added after the fixture loaded the lookup data and would not be found
    // there without this.
    ASSERT_TRUE(lookup.Master_Open());
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_FALSE(w.ACTIONS->Image1->pixmap().isNull());
    EXPECT_TRUE(w.ACTIONS->Image1->pixmap().hasAlphaChannel());

    ds::ClientDataSet &h = w.Document().Header();
    h.Edit();
    // The picture goes as soon as the field changes, before any Post. Cancel below then drops the
    // edit, so the header is unchanged when the window closes.
    h.FieldByName(QStringLiteral("SYAIN_ID")).Clear();  // no staff member: no picture
    EXPECT_TRUE(w.ACTIONS->Image1->pixmap().isNull());
    h.Cancel();
    w.close();
}

TEST_F(MitsumoriActionsTest, DropDownMenusOnlyInTheActiveEditor)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.A_PAGE_CHANGEExecute();  // the breakdown, where both commands are offered
    // Triggering a disabled action does nothing, so without this check the hidden menu below could
    // pass for the wrong reason.
    ASSERT_TRUE(enabled(w, "A_IKKATSU"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // trigger() reaches the action although another window is active, so it is the command itself
    // that has to refuse to open its menu.
    w.ACTIONS->Action(QStringLiteral("A_IKKATSU"))->trigger();
    EXPECT_FALSE(w.ACTIONS->PM_IKKATSU->isVisible());
    other.hide();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ACTIONS->Action(QStringLiteral("A_KEI_POPUP"))->trigger();
    // Visible straight after trigger(), so the menu opens without blocking the caller. It is
    // hidden again before the window is closed.
    EXPECT_TRUE(w.ACTIONS->PM_KEI->isVisible());
    w.ACTIONS->PM_KEI->hide();
    w.close();
}

}  // namespace
