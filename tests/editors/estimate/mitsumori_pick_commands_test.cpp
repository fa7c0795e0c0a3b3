// The estimate editor's pickers on the offscreen platform, answered by a
// fake set of pick lists: the chosen value written into the line or the
// header, the refusals in their order, the filter from the typed cell text,
// the parent name, the move to the next column, the materials' transfer
// switches and the material registration.
#include "editors/estimate/mitsumori_pick_commands.h"

#include "app/grid/multi_title_grid.h"
#include "data/modules/pick_lists.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_kind.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <map>

namespace {

using mitsumori::TMitsumoriPickCommands;

// Stands in for the modal lists: Pick hands back a prepared answer at once and records what the
// editor asked for, so a test can check both the request sent and the value written.
class FakePickLists : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    // The request is recorded before the answer is looked up, so a cancelled pick still leaves its
    // filter, parent name and locate value to check.
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &request, QWidget *) override
    {
        kinds << kind;
        requests << request;
        auto it = answers.find(kind);
        // A kind without a prepared answer behaves like a list the user closed without choosing.
        if (it == answers.end())
            return std::nullopt;
        return it->second;
    }
    // The name is read from whichever line is current at the call. The hook then runs before this
    // method returns, while the calling command is still in progress.
    void RegisterMaterial(ds::ClientDataSet &lines, QWidget *) override
    {
        registered << lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
        if (duringRegistration)
            duringRegistration();
    }
    // Answers are not used up: the same result is served on each pick of its kind until a test
    // replaces or erases it.
    std::map<PickKind, PickResult> answers;
    // Tests clear this list on its own while requests keeps growing, so after a clear the two no
    // longer share indexes; that is why requests.last() is used.
    QList<PickKind> kinds;
    QList<PickRequest> requests;
    QStringList registered;
    std::function<void()> duringRegistration;
};

// Fills only the single value; the pickers that copy several fields need row, and the material
// list transfer as well, set by hand.
PickResult value(const QString &v)
{
    PickResult r;
    r.value = v;
    return r;
}

// Installs the fake through the global PickLists pointer and seeds one estimate with six lines.
// The tests address lines by M_SUB_ID, while the tree hangs on M_LINK_ID and P_M_LINK_ID.
class PickCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        PickLists = &picks;
        // A heading "工事" over "材料" and "手間", a subtotal, an expense
        // line and a plain top line "諸口".
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, "
             "ROUMUHI_HOU, SYAIN_ID, M_KOMOKU1_STR) VALUES ('0000090001', 'E-1', '元', '切捨て', '切捨て', 10, "
             "'税抜', '積算', '0000000007', '納期')");
        // The heading's 2500 is the sum of its two children, 2 × 1000 + 1 × 500. A parent link of
        // 0000000000 marks a top-level line.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, SHIYO, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', "
             "'0000000000', 0, 2, '工事', '一式', 1, 2500, 2500)");
        // The parent link repeats the heading's M_LINK_ID, 0000091101. The SHIYO and TANI values
        // are the starting point for the check that switched-off fields stay as they were.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, SHIYO, "
             "TANI, M_SU, M_TANKA, M_KEI) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, '材料', "
             "'A', 'm', 2, 1000, 2000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000091101', 1, '手間', 1, 500, "
             "500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, "
             "KUBUN_FLG) VALUES ('0000090104', '0000090001', '0000091104', '0000000000', 0, '小計', '小計')");
        // The amount agrees with the rate: 5 % of the 2500 above is 125.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, "
             "KUBUN_FLG, KEIHI_RITSU, M_SU, M_TANKA, M_KEI) VALUES ('0000090105', '0000090001', '0000091105', "
             "'0000000000', 0, '諸経費', '経費(小計)', 5, 1, 125, 125)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090106', '0000090001', '0000091106', '0000000000', 0, '諸口', 1, 10, 10)");
    }
    // The global points at a member of this fixture, so it must be reset before the fixture is
    // destroyed, or it would dangle into the next test.
    void TearDown() override
    {
        PickLists = nullptr;
        EditorWindowFixture::TearDown();
    }
    // Reads the current line, including a value not yet posted. Null comes back as a marker so
    // that an untouched field can't be mistaken for an empty string.
    static QString cur(TF_mitsumori_sub &w, const char *field)
    {
        const ds::Field &f = w.Document().Lines().FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
    static QString head(TF_mitsumori_sub &w, const char *field)
    {
        const ds::Field &f = w.Document().Header().FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }

    FakePickLists picks;
};

// Runs the line pickers over the kinds of line, then checks what the requests carry, and last how
// the lock and the kind of line rank when both would refuse.
TEST_F(PickCommandsTest, LinePickersWriteTheChoiceAndRefuseByKindInOrder)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    picks.answers[PickKind::Komoku] = value(QStringLiteral("新項目"));
    picks.answers[PickKind::Tekiyo] = value(QStringLiteral("備考X"));
    picks.answers[PickKind::SyukeiName] = value(QStringLiteral("外注"));
    picks.answers[PickKind::Hattyusaki] = value(QStringLiteral("0000000042"));
    picks.answers[PickKind::Shiyo] = value(QStringLiteral("B"));
    picks.answers[PickKind::Tani] = value(QStringLiteral("kg"));

    struct Case {
        const char *line;
        const char *action;
        const char *field;
        // False means that the list must not open and the field must keep its value.
        bool opens;
    };
    const Case cases[] = {
        {"0000090102", "A_KOMOKU_LIST", "KOMOKU_NAME", true},
        {"0000090102", "A_SHIYO_LIST", "SHIYO", true},
        {"0000090102", "A_TANI_LIST", "TANI", true},
        {"0000090104", "A_KOMOKU_LIST", "KOMOKU_NAME", false},   // subtotal
        {"0000090104", "A_TANI_LIST", "TANI", false},
        {"0000090104", "A_TEKIYO_LIST", "TEKIYO", true},         // the remark list takes any kind
        {"0000090104", "A_SYUKEI_NAME_LIST", "SYUKEI_NAME", false},
        {"0000090104", "A_HATTYUSAKI_LIST", "HATTYUSAKI_ID", false},
        {"0000090101", "A_SYUKEI_NAME_LIST", "SYUKEI_NAME", false},  // heading
        {"0000090105", "A_SYUKEI_NAME_LIST", "SYUKEI_NAME", true},   // expense line
        {"0000090105", "A_KOMOKU_LIST", "KOMOKU_NAME", false},
        {"0000090105", "A_HATTYUSAKI_LIST", "HATTYUSAKI_ID", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " " + c.action);
        focus(w, c.line);
        // Read afresh for each case, since an earlier case may have changed the same line.
        const QString before = cur(w, c.field);
        picks.kinds.clear();
        trigger(w, c.action);
        EXPECT_EQ(picks.kinds.size(), c.opens ? 1 : 0);
        if (c.opens) {
            // Looking the answer up by the recorded kind also proves that the action opened the
            // right list: a wrong kind would bring a different expected value.
            EXPECT_EQ(cur(w, c.field), picks.answers[picks.kinds.value(0)].value);
            EXPECT_EQ(picks.requests.last().call, "見積");
            // Posts the written line before the next case moves to another record.
            w.Document().Lines().Post();
        } else {
            EXPECT_EQ(cur(w, c.field), before);
        }
    }
    // Six of the cases are refusals, and a refusal by kind of line is silent, unlike the one by
    // lock below.
    EXPECT_TRUE(shown.isEmpty());

    // The item list gets the parent's name below the top level, none at it,
    // and the stored name in its filter box; a cancelled list changes nothing.
    focus(w, "0000090103");
    // With its answer gone the item list now counts as cancelled, yet the request is still
    // recorded.
    picks.answers.erase(PickKind::Komoku);
    trigger(w, "A_KOMOKU_LIST");
    EXPECT_EQ(picks.requests.last().parentName, "工事");
    EXPECT_EQ(picks.requests.last().filter, "手間");
    EXPECT_EQ(cur(w, "KOMOKU_NAME"), "手間");
    focus(w, "0000090106");
    trigger(w, "A_KOMOKU_LIST");
    EXPECT_EQ(picks.requests.last().parentName, "");
    trigger(w, "A_TEKIYO_LIST");
    EXPECT_EQ(picks.requests.last().komokuName, "諸口");
    w.Document().Lines().Post();

    // Locked: the item list says so; the supplier list refuses a subtotal
    // before it looks at the lock.
    w.Document().LOCK_FLG = true;
    picks.kinds.clear();
    // The current line is still the plain 0000090106, where the kind of line is no obstacle, so
    // the lock alone causes this refusal.
    trigger(w, "A_KOMOKU_LIST");
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
    focus(w, "0000090104");
    shown.clear();
    trigger(w, "A_HATTYUSAKI_LIST");
    EXPECT_TRUE(shown.isEmpty());
    // Same subtotal, opposite order: the item list checks the lock first and so shows the message,
    // though without the lock it refused this line silently.
    trigger(w, "A_KOMOKU_LIST");
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
    EXPECT_TRUE(picks.kinds.isEmpty());
}

TEST_F(PickCommandsTest, F4InACellFiltersByTheTypedTextAndMovesOnByMoveMode)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    // Keyboard focus needs an active window; without it focusWidget() below could return null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    focus(w, "0000090102");
    grid::TMultiTitleJvDBGrid *g1 = w.DBGrid1;
    g1->setFocus();
    g1->SetSelectedIndex(g1->indexOfField(QStringLiteral("KOMOKU_NAME")));
    g1->edit(g1->currentIndex());
    ASSERT_TRUE(g1->IsEditing());
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    auto *line = qobject_cast<QLineEdit *>(editor);
    ASSERT_NE(line, nullptr);
    // The text stands only in the cell editor while the line still holds 材料, so a filter of 鉄
    // proves that the typed text is used and not the stored name.
    line->setText(QStringLiteral("鉄"));
    picks.answers[PickKind::Komoku] = value(QStringLiteral("鉄骨"));
    w.Grids->MOVE_MODE = false;
    QTest::keyClick(editor, Qt::Key_F4);
    ASSERT_EQ(picks.kinds.size(), 1);
    EXPECT_EQ(picks.requests.last().filter, "鉄");
    // The pick replaces the typed text, the editor is closed without writing it.
    EXPECT_FALSE(g1->IsEditing());
    EXPECT_EQ(cur(w, "KOMOKU_NAME"), "鉄骨");
    EXPECT_EQ(g1->SelectedFieldName(), "KOMOKU_NAME");

    // With MOVE_MODE the unit list moves on to the next column; the
    // supplier list always does.
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    picks.answers[PickKind::Tani] = value(QStringLiteral("kg"));
    picks.answers[PickKind::Hattyusaki] = value(QStringLiteral("0000000042"));
    g2->setFocus();
    g2->SetSelectedIndex(g2->indexOfField(QStringLiteral("TANI")));
    // Here the key goes to the grid itself with no cell editor open. The kinds were not cleared,
    // so index 0 is the item list and index 1 this one.
    QTest::keyClick(g2, Qt::Key_F4);
    EXPECT_EQ(picks.kinds.value(1), PickKind::Tani);
    EXPECT_EQ(picks.requests.last().filter, "");  // not pre-filled
    EXPECT_EQ(g2->SelectedFieldName(), "TANI");
    w.Grids->MOVE_MODE = true;
    QTest::keyClick(g2, Qt::Key_F4);
    EXPECT_NE(g2->SelectedFieldName(), "TANI");
    EXPECT_EQ(cur(w, "TANI"), "kg");
    // The index is negative when the grid has no supplier column, and the check is then skipped.
    const int supplier = g2->indexOfField(QStringLiteral("HATTYUSAKI_ID"));
    if (supplier >= 0) {
        // Switched off again so that the move can come only from the supplier list's own rule.
        w.Grids->MOVE_MODE = false;
        g2->SetSelectedIndex(supplier);
        QTest::keyClick(g2, Qt::Key_F4);
        EXPECT_EQ(cur(w, "HATTYUSAKI_ID"), "0000000042");
        EXPECT_NE(g2->SelectedIndex(), supplier);
    }
}

TEST_F(PickCommandsTest, HeaderPickersAndTheCustomer)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *label = w.findChild<QLabel *>(QStringLiteral("L_M_KOMOKU1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "納期");
    ds::ClientDataSet &h = w.Document().Header();
    h.Edit();
    // The caption has to follow the field while the edit is still open, before the Post.
    h.FieldByName(QStringLiteral("M_KOMOKU1_STR")).SetAsString(QStringLiteral("支払条件"));
    EXPECT_EQ(label->text(), "支払条件");
    // Back to browse, so the Edit state checked after the picks shows that the pickers opened the
    // edit themselves and left it unposted.
    h.Post();

    // The employee list gets no answer on purpose; it is the cancelled case further down.
    picks.answers[PickKind::JyokyoFlg] = value(QStringLiteral("受注"));
    picks.answers[PickKind::Koji] = value(QStringLiteral("0000000011"));
    picks.answers[PickKind::Format] = value(QStringLiteral("0000000012"));
    picks.answers[PickKind::MidashiKomoku] = value(QStringLiteral("現場渡し"));
    trigger(w, "A_JYOKYO_FLG_LIST");
    trigger(w, "A_KOJI_LIST");
    trigger(w, "A_FORMAT_LIST");
    EXPECT_EQ(head(w, "JYOKYO_FLG"), "受注");
    EXPECT_EQ(head(w, "KOJI_ID"), "0000000011");
    EXPECT_EQ(head(w, "FORMAT_ID"), "0000000012");
    // Index 2 is the format list, third in trigger order; it passes a different call text from the
    // line pickers' 見積.
    EXPECT_EQ(picks.requests.value(2).call, "見積書");
    EXPECT_EQ(h.State(), ds::DataSetState::Edit);

    // An item box: F4 in the second box opens its list filtered by its text.
    auto *box = w.findChild<QLineEdit *>(QStringLiteral("DBE_M_KOMOKU2"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("gb"));
    QTest::keyClick(box, Qt::Key_F4);
    EXPECT_EQ(picks.kinds.last(), PickKind::MidashiKomoku);
    // The request names the field of the box that had the focus, and the choice is written to that
    // same field.
    EXPECT_EQ(picks.requests.last().fieldName, "M_KOMOKU2");
    EXPECT_EQ(picks.requests.last().filter, "gb");
    EXPECT_EQ(head(w, "M_KOMOKU2"), "現場渡し");
    EXPECT_EQ(box->text(), "現場渡し");
    EXPECT_NE(QApplication::focusWidget(), box);  // moved on

    // A cancelled employee list leaves the employee, with the header in edit.
    h.Post();
    trigger(w, "A_SYAIN_LIST");
    EXPECT_EQ(picks.requests.last().locate, "0000000007");
    EXPECT_EQ(head(w, "SYAIN_ID"), "0000000007");
    EXPECT_EQ(h.State(), ds::DataSetState::Edit);

    // The customer's fields into the header, the address into the site on Yes.
    settings::Current().KOJI_BASYO_TENKI_FLG = QStringLiteral("True");
    PickResult cust;
    // The keys are header field names or address parts. The null ADDRESS3 must add nothing: 東京都 +
    // 千代田区 gives 東京都千代田区. CUST_ID is left out, so the header's stays null.
    cust.row = {{"CUST_NAME", QStringLiteral("山田商店")}, {"KEISYO", QStringLiteral("様")},
                {"M_SAKI", QStringLiteral("山田")},         {"YUBIN", QStringLiteral("100-0001")},
                {"ADDRESS1", QStringLiteral("東京都")},     {"ADDRESS2", QStringLiteral("千代田区")},
                {"ADDRESS3", QVariant()},                   {"TEL", QStringLiteral("03-1111-2222")}};
    picks.answers[PickKind::Cust] = cust;
    answers = {MessageBox::Result::Yes};
    shown.clear();
    trigger(w, "A_CUST_LIST");
    EXPECT_EQ(shown.value(0), TMitsumoriPickCommands::KojiBasyoQuestionText);
    EXPECT_EQ(head(w, "CUST_NAME"), "山田商店");
    EXPECT_EQ(head(w, "KEISYO"), "様");
    EXPECT_EQ(head(w, "TEL"), "03-1111-2222");
    EXPECT_EQ(head(w, "KOJI_BASYO"), "東京都千代田区");
    EXPECT_EQ(head(w, "CUST_ID"), "<null>");
    EXPECT_EQ(w.DBE_CUST_NAME->text(), "山田商店");

    // Locked: the header lists are refused with the lock message.
    w.Document().LOCK_FLG = true;
    picks.kinds.clear();
    shown.clear();
    for (const char *a : {"A_JYOKYO_FLG_LIST", "A_SYAIN_LIST", "A_KOJI_LIST", "A_FORMAT_LIST", "A_CUST_LIST"})
        trigger(w, a);
    EXPECT_TRUE(picks.kinds.isEmpty());
    // One lock message for each of the five actions.
    EXPECT_EQ(shown.size(), 5);
}

TEST_F(PickCommandsTest, MaterialsByTransferSwitchesAndRegistration)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    PickResult m;
    m.row = {{"KOMOKU_NAME", QStringLiteral("鋼材")}, {"SHIYO", QStringLiteral("SS400")},
             {"M_SU", 3},                            {"TANI", QStringLiteral("t")},
             {"M_TANKA", 700},                       {"TEKIYO", QStringLiteral("支給")}};
    // Only fields named here may be copied. SHIYO, TANI and TEKIYO are in the row but switched
    // off.
    m.transfer = {QStringLiteral("KOMOKU_NAME"), QStringLiteral("M_SU"), QStringLiteral("M_TANKA")};
    picks.answers[PickKind::Buzai] = m;

    focus(w, "0000090102");
    trigger(w, "A_BUZAI_LIST");
    EXPECT_EQ(cur(w, "KOMOKU_NAME"), "鋼材");
    EXPECT_EQ(cur(w, "SHIYO"), "A");  // switched off
    EXPECT_EQ(cur(w, "TANI"), "m");
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_SU")).AsFloat(), 3);
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_TANKA")).AsFloat(), 700);
    w.Document().Lines().Post();

    // A heading takes the name and specification only.
    m.transfer << QStringLiteral("SHIYO") << QStringLiteral("TANI") << QStringLiteral("TEKIYO");
    picks.answers[PickKind::Buzai] = m;
    focus(w, "0000090101");
    trigger(w, "A_BUZAI_LIST");
    EXPECT_EQ(cur(w, "KOMOKU_NAME"), "鋼材");
    EXPECT_EQ(cur(w, "SHIYO"), "SS400");
    // The heading was seeded without TANI and TEKIYO, so null means that neither was written.
    EXPECT_EQ(cur(w, "TANI"), "<null>");
    EXPECT_EQ(cur(w, "TEKIYO"), "<null>");
    w.Document().Lines().Post();

    // The subtotal is not filled.
    picks.kinds.clear();
    focus(w, "0000090104");
    trigger(w, "A_BUZAI_LIST");
    EXPECT_TRUE(picks.kinds.isEmpty());

    // Registration: not for a subtotal or an expense line; a second one
    // while the first is open is refused.
    trigger(w, "A_BUZAI_APPEND");
    focus(w, "0000090105");
    trigger(w, "A_BUZAI_APPEND");
    EXPECT_TRUE(picks.registered.isEmpty());
    focus(w, "0000090106");
    // Triggers the command again from inside the first registration. The inner call must be turned
    // away before it reaches the fake, or the hook would call itself without end.
    picks.duringRegistration = [&] { trigger(w, "A_BUZAI_APPEND"); };
    shown.clear();
    trigger(w, "A_BUZAI_APPEND");
    EXPECT_EQ(picks.registered, QStringList{QStringLiteral("諸口")});
    EXPECT_EQ(shown, QStringList{TMitsumoriPickCommands::BuzaiSubOpenText});
    // Without the hook a further registration goes through, which shows that the block ends once
    // the first one has returned.
    picks.duringRegistration = nullptr;
    trigger(w, "A_BUZAI_APPEND");
    EXPECT_EQ(picks.registered.size(), 2);
}

// Each picker command, the registration and the general A_LIST must do nothing when no pick lists
// are installed.
TEST_F(PickCommandsTest, WithoutPickListsNothingHappens)
{
    // Undoes the SetUp assignment before the window is built.
    PickLists = nullptr;
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    focus(w, "0000090102");
    for (const char *a : {"A_KOMOKU_LIST", "A_SHIYO_LIST", "A_TEKIYO_LIST", "A_TANI_LIST", "A_SYUKEI_NAME_LIST",
                          "A_HATTYUSAKI_LIST", "A_JYOKYO_FLG_LIST", "A_SYAIN_LIST", "A_KOJI_LIST", "A_FORMAT_LIST",
                          "A_CUST_LIST", "A_BUZAI_LIST", "A_BUZAI_APPEND", "A_LIST"})
        trigger(w, a);
    EXPECT_EQ(cur(w, "KOMOKU_NAME"), "材料");
    // Browse shows that no command put the line into edit before finding that there was no list to
    // open.
    EXPECT_EQ(w.Document().Lines().State(), ds::DataSetState::Browse);
    EXPECT_TRUE(shown.isEmpty());
}

}  // namespace
