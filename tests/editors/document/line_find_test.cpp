// The find over the open estimate's line tree: depth-first order over every
// line (collapsed branches included), the search from the top and from the
// line after the focused one, the end, and the exact comparison.
#include "editors/document/document_core.h"

#include "tests/editors/document/open_document_fixture.h"

namespace {

using Col = TMitsumoriDocument::FindColumn;

class LineFindTest : public OpenDocumentFixture {
protected:
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, TAX_HASU, KEI_HASU) VALUES ('%1', '切捨て', '切捨て')")
                 .arg(sid(1)));
        // 1 仮設工事          (collapsed)
        //   11 足場           (collapsed)
        //     111 足場板
        //   12 養生
        // 2 足場撤去
        // 3 (no name)
        line(1, 0, 0, QStringLiteral("仮設工事"), 10);
        line(11, 1, 1, QStringLiteral("足場"), 10);
        line(111, 11, 2, QStringLiteral("足場板"), 10);
        line(12, 1, 1, QStringLiteral("養生"), 10);
        line(2, 0, 0, QStringLiteral("足場撤去"), 10);
        line(3, 0, 0, QString(), 10);
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = NULL WHERE M_SUB_ID = '%1'").arg(sid(3)));
        set(1, "TANI", "m");
        set(11, "TANI", "ｍ");  // full width
        set(12, "TANI", "m2");
        set(111, "SHIYO", "W240 L4000");
        set(2, "TEKIYO", "搬出共");
    }
    void SetUp() override
    {
        OpenDocumentFixture::SetUp();
        for (int id : {1, 11})
            d->VST().SetExpanded(node(id), false);
    }
    void set(int id, const char *field, const char *value)
    {
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET %1 = '%2' WHERE M_SUB_ID = '%3'")
                 .arg(QString::fromLatin1(field), QString::fromUtf8(value), sid(id)));
    }
    PVirtualNode node(int id) { return d->VST().Find(sid(id)); }
    // The id of a found line; 0 for none.
    int idOf(PVirtualNode n) { return n == tree::NoNode ? 0 : d->VST().Data(n).R_M_SUB_ID.toInt(); }
    // Every hit in order: the first from the top, then "next" from each hit.
    std::vector<int> walk(Col column, const QString &text)
    {
        std::vector<int> hits;
        for (PVirtualNode n = d->FindLine(column, text, true); n != tree::NoNode;
             n = d->FindLine(column, text, false)) {
            hits.push_back(idOf(n));
            d->FocusLine(n);
            if (hits.size() > 10)
                break;
        }
        return hits;
    }
};

TEST_F(LineFindTest, WalksTheWholeTreeDepthFirstIncludingCollapsedBranches)
{
    struct Case {
        Col column;
        const char *text;
        std::vector<int> hits;
    };
    const std::vector<Case> cases{
        {Col::KomokuName, "足場", {11, 111, 2}},
        {Col::KomokuName, "工事", {1}},
        {Col::KomokuName, "屋根", {}},
        // exact: full-width m is not half-width m, upper case is not lower
        {Col::Tani, "m", {1, 12}},
        {Col::Tani, "ｍ", {11}},
        {Col::Tani, "M", {}},
        {Col::Shiyo, "L4000", {111}},
        {Col::Tekiyo, "搬出", {2}},
        // a name is not searched in another column
        {Col::Tekiyo, "足場", {}},
    };
    for (const Case &c : cases) {
        d->FocusLine(node(3));
        EXPECT_EQ(walk(c.column, QString::fromUtf8(c.text)), c.hits) << c.text;
    }
    EXPECT_FALSE(d->VST().Expanded(node(1)));  // a search opens nothing
}

TEST_F(LineFindTest, FromTheTopAndFromAfterTheFocusedLine)
{
    const QString text = QStringLiteral("足場");
    d->FocusLine(node(2));
    EXPECT_EQ(idOf(d->FindLine(Col::KomokuName, text, true)), 11);  // always the first hit
    EXPECT_EQ(idOf(d->FindLine(Col::KomokuName, text, false)), 0);  // nothing further, no wrap
    d->FocusLine(node(3));  // the last line
    EXPECT_EQ(idOf(d->FindLine(Col::KomokuName, QStringLiteral("仮設"), false)), 0);
    d->FocusLine(node(1));  // the focused line itself is not a hit of "next"
    EXPECT_EQ(idOf(d->FindLine(Col::KomokuName, QStringLiteral("仮設"), false)), 0);
    EXPECT_EQ(idOf(d->FindLine(Col::KomokuName, QString(), true)), 0);
}

}  // namespace
