// Line settings and numbering of the open estimate without a window: the
// transfer settings of a parent line with their roll-up, the running
// numbers of one page with the skip rules, each one undo step, and the
// duplicate-number check.
#include "editors/document/document_core.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "tests/editors/document/open_document_fixture.h"

namespace {

class LineSettingsTest : public OpenDocumentFixture {
protected:
    // id, parent, level, kind, number, M_SU, M_TANKA, M_KEI (SQL literals)
    struct Row {
        int id, parent, level;
        const char *kubun, *no, *su, *tanka, *kei;
    };
    std::vector<Row> rows_{
        // The top page: a parent, a heading without quantity, a subtotal,
        // an item, an item without amount, the total.
        {1, 0, 0, "NULL", "'x'", "2", "1", "2"},
        {2, 0, 0, "NULL", "'y'", "NULL", "NULL", "NULL"},
        {3, 0, 0, "'小計'", "'S'", "NULL", "NULL", "3"},
        {4, 0, 0, "NULL", "NULL", "1", "5", "5"},
        {5, 0, 0, "NULL", "'z'", "3", "0", "0"},
        {6, 0, 0, "'合計'", "'G'", "NULL", "NULL", "NULL"},
        // The page below line 1.
        {11, 1, 1, "NULL", "'c1'", "1", "100", "100"},
        {12, 1, 1, "NULL", "'c2'", "2", "100", "200"},
    };
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) "
                            "VALUES ('%1', 'N-1', '切捨て', '四捨五入', 10, '税抜')")
                 .arg(sid(1)));
        for (const Row &r : rows_)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KUBUN_FLG, KOMOKU_NAME, KOMOKU_NO, M_SU, M_TANKA, M_KEI, TENKI_KUBUN) "
                                "VALUES ('%1', '%2', '%3', '%4', %5, 0, %6, 'L', %7, %8, %9, %10, '単価')")
                     .arg(sid(r.id), sid(1), sid(r.id + 1000), r.parent ? sid(r.parent + 1000) : TDM_db_m::NO_ID)
                     .arg(r.level)
                     .arg(QString::fromUtf8(r.kubun), QString::fromUtf8(r.no), QString::fromLatin1(r.su),
                          QString::fromLatin1(r.tanka), QString::fromLatin1(r.kei)));
    }
    void go(int id) { d->FocusLine(d->VST().Find(sid(id))); }
    // A field of a line; "<null>" for NULL.
    QString val(int id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(*dm.CDS_MITSUMORI_SUB, true);
        if (!c.Locate(QStringLiteral("M_SUB_ID"), sid(id)))
            return QStringLiteral("?");
        const ds::Field &f = c.FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
    QStringList numbers(std::initializer_list<int> ids)
    {
        QStringList out;
        for (int id : ids)
            out << val(id, "KOMOKU_NO");
        return out;
    }
};

const auto kSu = [](int n) { return QString::number(n); };

TEST_F(LineSettingsTest, NumberingSkipsByRuleKeepsClosingLinesAndStaysOnThePage)
{
    struct Case {
        const char *name;
        std::function<QString(int)> text;
        TMitsumoriDocument::NumberSkip skip;
        QStringList top;  // lines 1..6
    };
    const QString null = QStringLiteral("<null>");
    const std::vector<Case> cases{
        {"[n], with quantity", MainHelpers::ToSuKakko2, TMitsumoriDocument::NumberSkip::NoQuantity,
         {"[1]", null, "S", "[2]", "[3]", "G"}},
        {"A, with amount", MainHelpers::ToA, TMitsumoriDocument::NumberSkip::NoAmount, {"A", null, "S", "B", null, "G"}},
        {"1, all lines", kSu, TMitsumoriDocument::NumberSkip::None, {"1", "2", "S", "3", "4", "G"}},
        {"none, all lines", [](int) { return QString(); }, TMitsumoriDocument::NumberSkip::None,
         {"", "", "S", "", "", "G"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        go(4);
        ASSERT_TRUE(d->A_KOMOKU_NO(c.text, c.skip));
        EXPECT_EQ(numbers({1, 2, 3, 4, 5, 6}), c.top);
        EXPECT_EQ(numbers({11, 12}), (QStringList{"c1", "c2"}));  // the page below is left alone
        EXPECT_EQ(d->VST().Data(d->VST().Find(sid(1))).R_KOMOKU_NO, c.top[0]);  // the tree follows
    }
    // Numbering a lower page leaves the top page as it is.
    go(12);
    ASSERT_TRUE(d->A_KOMOKU_NO(MainHelpers::ToSuKakko, TMitsumoriDocument::NumberSkip::NoQuantity));
    EXPECT_EQ(numbers({11, 12}), (QStringList{"(1)", "(2)"}));
    EXPECT_EQ(numbers({1, 4}), (QStringList{"", ""}));
}

TEST_F(LineSettingsTest, NumberingIsOneUndoStepAndRefusedWhenLocked)
{
    go(1);
    const QStringList before = numbers({1, 2, 3, 4, 5});
    ASSERT_TRUE(d->A_KOMOKU_NO(kSu, TMitsumoriDocument::NumberSkip::None));
    ASSERT_NE(numbers({1, 2, 3, 4, 5}), before);
    answer = MessageBox::Result::Yes;
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(numbers({1, 2, 3, 4, 5}), before);

    d->LOCK_FLG = true;
    shown.clear();
    go(1);
    EXPECT_FALSE(d->A_KOMOKU_NO(kSu, TMitsumoriDocument::NumberSkip::None));
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
    EXPECT_EQ(numbers({1, 2, 3, 4, 5}), before);
}

TEST_F(LineSettingsTest, TransferSettingsWriteRollUpAndUndoAsOneStep)
{
    go(4);  // a leaf
    EXPECT_FALSE(d->A_TENKI_KUBUN_EDIT({}));
    EXPECT_EQ(val(4, "TENKI_KUBUN"), "単価");

    go(1);
    std::optional<TMitsumoriDocument::TenkiSettings> s = d->ReadTenki();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->tanka);
    EXPECT_FALSE(s->hideChild);
    EXPECT_EQ(s->tankaMarume, "0");
    // The children's sum (300) as unit price of a parent with quantity 2 ..
    d->A_ALL_RECALC();
    EXPECT_EQ(val(1, "M_KEI"), "600");

    // .. then as its amount, with two decimals for the price computed back.
    ASSERT_TRUE(d->A_TENKI_KUBUN_EDIT({false, true, QStringLiteral("2")}));
    EXPECT_EQ(val(1, "TENKI_KUBUN"), "金額");
    EXPECT_EQ(val(1, "HIDE_CHILD_FLG"), "○");
    EXPECT_EQ(val(1, "TANKA_MARUME"), "2");
    EXPECT_EQ(val(1, "M_KEI"), "300");
    s = d->ReadTenki();
    EXPECT_EQ(s->tankaMarume, "2");
    EXPECT_TRUE(s->hideChild);

    // "0" decimals and no hidden level are stored as NULL.
    ASSERT_TRUE(d->A_TENKI_KUBUN_EDIT({false, false, QStringLiteral("0")}));
    EXPECT_EQ(val(1, "TANKA_MARUME"), "<null>");
    EXPECT_EQ(val(1, "HIDE_CHILD_FLG"), "<null>");

    answer = MessageBox::Result::Yes;
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(val(1, "TANKA_MARUME"), "2");
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(val(1, "TENKI_KUBUN"), "単価");
    EXPECT_EQ(val(1, "M_KEI"), "600");
}

TEST_F(LineSettingsTest, DuplicateNumberCountsOtherEstimatesOnly)
{
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(false));  // only its own row has N-1
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES ('%1', 'N-1')").arg(sid(2)));
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(true));
    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("M_NO")).SetAsString(QStringLiteral("N-1' OR '1'='1"));
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(false));
    d->Header().FieldByName(QStringLiteral("M_NO")).Clear();
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(false));
}

}  // namespace
