// The header commands and the typed cells of the headless estimate: totals
// that round a product to four decimals before the next step, reached the
// way a user types an estimate; the cells the grids refuse; the mark
// columns' check box; the unit-price mark's corrections.
#include "editors/document/clipboard_rows.h"
#include "platform/dataset/dataset.h"
#include "tests/data/document_fixture.h"
#include "tests/editors/document/open_document_fixture.h"

#include <vector>

#include "tests/support/money_printer.h"

namespace {

class HeaderCallsTest : public OpenDocumentFixture {
protected:
    void SetUp() override
    {
        answer = MessageBox::Result::Yes;
        OpenDocumentFixture::SetUp();
    }
    // A new estimate: the header and one empty top line.
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('%1', '1', '工事')").arg(sid(1)));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT) VALUES ('%1', '%2', '%3', '%4', 0, 0)")
                 .arg(sid(101), sid(1), sid(1101), TDM_db_m::NO_ID));
    }
    // Opens the estimate again from its stored rows.
    void reopen()
    {
        d.reset();
        F_mitsumori_sub = nullptr;
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
        exec(QStringLiteral("DELETE FROM T_MITSUMORI"));
        SetUpLines();
        d = std::make_unique<TMitsumoriDocument>(dm, lookup);
        d->OPEN_M_ID = sid(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        shown.clear();
    }
    ds::ClientDataSet &header() { return d->Header(); }
    // A header field typed on the cover.
    void typeHeader(const QString &field, const QString &text)
    {
        if (header().State() == ds::DataSetState::Browse)
            header().Edit();
        header().FieldByName(field).SetText(text);
    }
    Money headerMoney(const char *field)
    {
        const ds::Field &f = header().FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? Money{} : f.AsMoney();
    }
    TMitsumoriTree &t() { return d->VST(); }
    PVirtualNode focused() { return t().FocusedNode; }
    // Types a line's cells in the grids' column order.
    void typeLine(PVirtualNode n, const std::map<QString, QString> &cells)
    {
        for (const QString &field : d->LineEntryFields()) {
            const auto it = cells.find(field);
            if (it != cells.end())
                ASSERT_TRUE(d->TypeCell(n, field, it->second)) << field.toStdString();
        }
    }
    // A first child under the focused line, its sum the parent's unit price.
    PVirtualNode child()
    {
        const doc::Navigation nav = d->A_VST_DOWN();
        EXPECT_EQ(nav.what, doc::Nav::NeedsChild);
        EXPECT_TRUE(d->CreateFirstChild(TMitsumoriDocument::TenkiSettings{}));
        return focused();
    }
};

Money money(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

TEST_F(HeaderCallsTest, ProductsRoundToFourDecimalsBeforeTheNextStep)
{
    struct Case {
        const char *name;
        std::map<QString, QString> headerCells;  // typed on the cover
        std::vector<QString> parents;            // quantities of "単価" parents, outermost first
        std::map<QString, QString> leaf;
        std::map<const char *, const char *> expected;
    } cases[] = {
        // 10000.0503 × 0.1 = 1000.0050, ÷ 100 = 10.0000, up: 10 (in one
        // step 10.0000503 would round up to 11).
        {"labour by rate",
         {{"TAX_PRINT", "消費税出力"},
          {"TAX_RITSU", "10"},
          {"ROUMUHI_RITSU", "0.1"},
          {"M_BE_NEBIKI", "-0.9497"}},
         {},
         {{"M_SU", "1"}, {"M_TANKA", "10001"}},
         {{"M_ROUMUHI", "10"}, {"M_KOJI_KEI", "10000.0503"}}},
        // 2048 × 0.0125³ × 0.0375 = 0.00015 exactly, to even: 0.0002.
        {"non-taxable factor",
         {{"TAX_RITSU", "10"}},
         {"0.0125", "0.0125", "0.0125", "0.0375"},
         {{"M_SU", "1"}, {"M_TANKA", "2048"}, {"TAX_FLG", "※"}},
         {{"M_HIKAZEI", "0.0002"}}},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first)
            reopen();
        first = false;
        ASSERT_TRUE(d->SetRounding(QStringLiteral("税抜"), QStringLiteral("切上げ"), QStringLiteral("切捨て")));
        ASSERT_TRUE(d->SetLabourMethod(QStringLiteral("労務費率")));
        for (const auto &[field, text] : c.headerCells)
            typeHeader(field, text);
        PVirtualNode n = t().First();
        d->FocusLine(n);
        for (const QString &q : c.parents) {
            typeLine(n, {{QStringLiteral("M_SU"), q}});
            n = child();
        }
        typeLine(n, c.leaf);
        d->PostAll();
        for (const auto &[field, value] : c.expected)
            EXPECT_EQ(headerMoney(field), money(value)) << field;
        // "再集計" comes to the same.
        EXPECT_FALSE(d->A_ALL_RECALC());
        for (const auto &[field, value] : c.expected)
            EXPECT_EQ(headerMoney(field), money(value)) << field;
    }
}

TEST_F(HeaderCallsTest, TypedCellsFollowTheGridsRules)
{
    PVirtualNode top = t().First();
    d->FocusLine(top);
    typeLine(top, {{QStringLiteral("KOMOKU_NAME"), QStringLiteral("基礎")}, {QStringLiteral("M_SU"), QStringLiteral("2")}});
    const PVirtualNode leaf = child();
    typeLine(leaf, {{QStringLiteral("M_SU"), QStringLiteral("3")}, {QStringLiteral("M_TANKA"), QStringLiteral("100")}});
    // A parent takes its price from its children; shown-only columns take nothing.
    EXPECT_FALSE(d->TypeCell(top, QStringLiteral("M_TANKA"), QStringLiteral("5")));
    EXPECT_FALSE(d->TypeCell(top, QStringLiteral("TAX_FLG"), QStringLiteral("1")));
    EXPECT_FALSE(d->TypeCell(leaf, QStringLiteral("M_KEI"), QStringLiteral("5")));
    EXPECT_FALSE(d->TypeCell(leaf, QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("5")));

    // The check box of a mark column: the mark for any text, posted at once,
    // the line back in edit and the sums following.
    ASSERT_TRUE(d->TypeCell(leaf, QStringLiteral("TAX_FLG"), QStringLiteral("x")));
    EXPECT_EQ(d->Lines().FieldByName(QStringLiteral("TAX_FLG")).AsString(), QStringLiteral("※"));
    EXPECT_EQ(d->Lines().State(), ds::DataSetState::Edit);
    EXPECT_FALSE(d->Lines().Modified());
    EXPECT_EQ(headerMoney("M_HIKAZEI"), money("600"));
    ASSERT_TRUE(d->TypeCell(leaf, QStringLiteral("TAX_FLG"), QString()));
    EXPECT_TRUE(d->Lines().FieldByName(QStringLiteral("TAX_FLG")).IsNull());
    EXPECT_EQ(headerMoney("M_HIKAZEI"), money("0"));

    // Typing into another line posts the one being typed.
    typeLine(leaf, {{QStringLiteral("M_SU"), QStringLiteral("4")}});
    d->FocusLine(top);
    EXPECT_EQ(t().Data(top).R_M_KEI, money("800"));
    ASSERT_TRUE(d->TypeCell(top, QStringLiteral("TEKIYO"), QStringLiteral("備考")));

    // Lines appended at the end of the level, none below a total.
    d->PostAll();
    const PVirtualNode added = d->AppendLine();
    ASSERT_NE(added, tree::NoNode);
    EXPECT_EQ(t().Parent(added), tree::NoNode);
    EXPECT_EQ(t().PrevSibling(added), top);
    typeLine(added, {{QStringLiteral("KOMOKU_NAME"), QStringLiteral("諸経費")}, {QStringLiteral("M_SU"), QStringLiteral("1")},
                     {QStringLiteral("M_TANKA"), QStringLiteral("50")}});
    d->PostAll();
    EXPECT_EQ(headerMoney("M_SUM_UCHIWAKE"), money("850"));
}

TEST_F(HeaderCallsTest, UnitPriceModeClearsDiscountsAndWelfareWithItsWarnings)
{
    ASSERT_TRUE(d->SetWelfareCalc(true));
    typeHeader(QStringLiteral("M_BE_NEBIKI"), QStringLiteral("100"));
    EXPECT_EQ(headerMoney("M_BE_NEBIKI"), money("-100"));
    ASSERT_TRUE(d->SetUnitPriceMode(true));
    EXPECT_EQ(shown, (QStringList{TDM_db_m::TankaMitsumoriNebikiWarningText, TDM_db_m::TankaMitsumoriFukurihiWarningText}));
    EXPECT_EQ(header().FieldByName(QStringLiteral("TANKA_M_FLG")).AsString(), QStringLiteral("単価見積"));
    EXPECT_TRUE(header().FieldByName(QStringLiteral("M_BE_NEBIKI")).IsNull());
    EXPECT_TRUE(header().FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).IsNull());
    EXPECT_EQ(header().State(), ds::DataSetState::Browse);
    ASSERT_TRUE(d->SetUnitPriceMode(false));
    EXPECT_TRUE(header().FieldByName(QStringLiteral("TANKA_M_FLG")).IsNull());

    // The labour method posts and leaves the header in edit.
    ASSERT_TRUE(d->SetLabourMethod(QStringLiteral("入力")));
    EXPECT_EQ(header().FieldByName(QStringLiteral("ROUMUHI_HOU")).AsString(), QStringLiteral("入力"));
    EXPECT_EQ(header().State(), ds::DataSetState::Edit);
    EXPECT_FALSE(header().Modified());
}

}  // namespace
