// The invoice's clipboard rows, the copy from a line above and the clearing
// of lines on an open invoice without a window: the same calls as the
// estimate's, over the invoice's fields, each change one undo step.
#include "editors/document/clipboard_rows.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"
#include "tests/data/document_fixture.h"

namespace {

QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }
QString link(int id) { return sid(id + 1000); }

struct Yes : doc::IPrompts {
    QStringList texts;
    doc::PromptReply Show(const doc::PromptRequest &r) override
    {
        texts << r.text;
        return doc::PromptReply::Yes;
    }
};

// The right grid's standard columns (amount and the two marks read-only).
const QStringList kRight{QStringLiteral("S_SU"),   QStringLiteral("TANI"),        QStringLiteral("S_TANKA"),
                         QStringLiteral("S_KEI"),  QStringLiteral("TEKIYO"),      QStringLiteral("MEMO"),
                         QStringLiteral("ROUMUHI_FLG"), QStringLiteral("TAX_FLG"), QStringLiteral("HIDE_CHILD_FLG")};

QList<cliprows::Column> gridColumns()
{
    static const QSet<QString> readOnly{QStringLiteral("S_KEI"), QStringLiteral("TAX_FLG"),
                                        QStringLiteral("HIDE_CHILD_FLG")};
    QList<cliprows::Column> c{{QStringLiteral("KOMOKU_NO")}, {QStringLiteral("KOMOKU_NAME")}, {QStringLiteral("SHIYO")}};
    for (const QString &f : kRight)
        c.push_back({f, readOnly.contains(f)});
    return c;
}

// Top page: 201 基礎 (202 掘削, 205 諸経費), 203 小計, 204 屋根, 206 外壁.
class SeikyuClipboardTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU) "
                            "VALUES ('%1', '1', '工事', 10, '切捨て', '切捨て')")
                 .arg(sid(1)));
        line(201, 0, 0, 2,
             {{"KOMOKU_NAME", QStringLiteral("基礎")}, {"S_SU", 1}, {"S_TANKA", 1650}, {"S_KEI", 1650},
              {"TEKIYO", QStringLiteral("基礎備考")}});
        line(202, 201, 1, 0,
             {{"KOMOKU_NAME", QStringLiteral("掘削")}, {"S_SU", 2}, {"TANI", QStringLiteral("m3")},
              {"S_TANKA", 750}, {"S_KEI", 1500}, {"TEKIYO", QStringLiteral("残土")}, {"TAX_FLG", QStringLiteral("※")}});
        line(205, 201, 1, 0,
             {{"KOMOKU_NAME", QStringLiteral("諸経費")}, {"KUBUN_FLG", QStringLiteral("経費(小計)")},
              {"KEIHI_RITSU", 10}, {"S_KEI", 150}});
        line(203, 0, 0, 0,
             {{"KOMOKU_NAME", QStringLiteral("小計")}, {"KUBUN_FLG", QStringLiteral("小計")}, {"S_SYOKEI", 1650}});
        line(204, 0, 0, 0,
             {{"KOMOKU_NAME", QStringLiteral("屋根")}, {"S_SU", 3}, {"TEKIYO", QStringLiteral("瓦")}});
        line(206, 0, 0, 0,
             {{"KOMOKU_NAME", QStringLiteral("外壁")}, {"TEKIYO", QStringLiteral("外壁備考")},
              {"TAX_FLG", QStringLiteral("※")}});
        d = std::make_unique<TSeikyuDocument>(dm, lookup);
        d->SetPrompts(&prompts);
        d->OPEN_S_ID = sid(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
    }
    void TearDown() override
    {
        d.reset();
        F_seikyu_sub = nullptr;
        ModulesFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void line(int id, int parent, int level, int children, std::map<const char *, QVariant> values)
    {
        Values v{{QStringLiteral("S_SUB_ID"), sid(id)},
                         {QStringLiteral("S_ID"), sid(1)},
                         {QStringLiteral("S_LINK_ID"), link(id)},
                         {QStringLiteral("P_S_LINK_ID"), parent ? link(parent) : TDM_db_m::NO_ID},
                         {QStringLiteral("NODE_LEVEL"), level},
                         {QStringLiteral("CHILD_COUNT"), children}};
        for (const auto &[k, x] : values)
            v[QString::fromLatin1(k)] = x;
        docfix::insertRow(dm.SQLC_DB, QStringLiteral("T_SEIKYU_SUB"), v);
    }
    ds::ClientDataSet &lines() { return *dm.CDS_SEIKYU_SUB; }
    PVirtualNode node(int id) { return d->VST().Find(sid(id)); }
    void go(int id) { d->FocusLine(node(id)); }
    QVariant value(int id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        return c.Locate(QStringLiteral("S_SUB_ID"), sid(id)) ? c.FieldByName(QString::fromLatin1(field)).Value()
                                                             : QVariant(QStringLiteral("<none>"));
    }
    QString text(int id, const char *field) { return value(id, field).toString(); }
    int topLines()
    {
        int n = 0;
        for (PVirtualNode x = d->VST().First(); x != tree::NoNode; x = d->VST().NextSibling(x))
            ++n;
        return n;
    }
    void undo()
    {
        ASSERT_TRUE(d->A_UNDO());
    }

    Yes prompts;
    std::unique_ptr<TSeikyuDocument> d;
};

TEST_F(SeikyuClipboardTest, TopmostSelectedLinesAreCopiedAndASubtotalCarriesItsSubtotal)
{
    go(201);
    // 202 lies under the chosen 201: its row is not written.
    const QString text = cliprows::CopyRowsText(*d, {node(202), node(203), node(201)}, kRight);
    EXPECT_EQ(text, QStringLiteral("\t基礎\t\t1\t\t1650\t1650\t基礎備考\t\t\t\t\r"
                                   "\t小計\t\t\t\t\t1650\t\t\t\t\t\r"));
    EXPECT_EQ(cliprows::CopyRowsText(*d, {node(202)}, kRight),
              QStringLiteral("\t掘削\t\t2\tm3\t750\t1500\t残土\t\t\t※\t\r"));
}

TEST_F(SeikyuClipboardTest, PastedRowsConvertTheirCellsAppendPastThePageAndUndoInOneStep)
{
    go(204);
    // From the quantity column on: numbers lose their ",", what is no number
    // is NULL, any text sets a mark, an empty cell clears it; the third row
    // lies past the page and gets a new line.
    ASSERT_TRUE(cliprows::PasteRows(*d,
                                    QStringLiteral("1,234.5\tm2\t2,000\t999\t東面\t\tx\tyes\r"
                                                   "abc\t\t\t\t\t\t\t\r"
                                                   "5\r"),
                                    gridColumns(), 3));
    EXPECT_EQ(text(204, "S_SU"), QStringLiteral("1234.5"));
    EXPECT_EQ(text(204, "TANI"), QStringLiteral("m2"));
    EXPECT_EQ(text(204, "S_TANKA"), QStringLiteral("2000"));
    EXPECT_EQ(text(204, "TEKIYO"), QStringLiteral("東面"));
    EXPECT_EQ(text(204, "ROUMUHI_FLG"), QStringLiteral("●"));
    EXPECT_EQ(text(204, "TAX_FLG"), QStringLiteral("※"));
    EXPECT_TRUE(value(206, "S_SU").isNull()) << "abc";
    EXPECT_TRUE(value(206, "TAX_FLG").isNull()) << "an empty cell clears the mark";
    // The last row's end on the page's last line opens one more line.
    EXPECT_EQ(topLines(), 6);

    undo();
    EXPECT_EQ(text(204, "S_SU"), QStringLiteral("3"));
    EXPECT_EQ(text(206, "TAX_FLG"), QStringLiteral("※"));
    EXPECT_EQ(topLines(), 4);
    EXPECT_FALSE(d->A_UNDO()) << "one step";
}

TEST_F(SeikyuClipboardTest, RowsEndingInLfAloneAreSplitAndASummaryLineRefusesTheWholePaste)
{
    go(204);
    ASSERT_TRUE(cliprows::PasteRows(*d, QStringLiteral("7\n8\n"), gridColumns(), 3));
    EXPECT_EQ(text(204, "S_SU"), QStringLiteral("7"));
    EXPECT_EQ(text(206, "S_SU"), QStringLiteral("8"));

    // From 201 the second row would land on the subtotal: nothing is written.
    go(201);
    const std::pair<int, int> before{lines().ChangeCount(), int(d->SL_SV_LIST().size())};
    prompts.texts.clear();
    EXPECT_FALSE(cliprows::PasteRows(*d, QStringLiteral("名前\r名前\r"), gridColumns(), 1));
    EXPECT_EQ(prompts.texts, QStringList{cliprows::SumLineText});
    EXPECT_EQ(text(201, "KOMOKU_NAME"), QStringLiteral("基礎"));
    EXPECT_EQ(std::make_pair(lines().ChangeCount(), int(d->SL_SV_LIST().size())), before);
}

TEST_F(SeikyuClipboardTest, ClearingEmptiesALeafToItsPlaceKeepsAParentsSumsAndUndoesInOneStep)
{
    go(201);
    ASSERT_TRUE(cliprows::ClearLines(*d, {node(205), node(201)}, true));
    EXPECT_EQ(prompts.texts.value(0), cliprows::ClearQuestionText);
    // The expense line becomes an empty ordinary line in its place.
    EXPECT_TRUE(value(205, "KUBUN_FLG").isNull());
    EXPECT_TRUE(value(205, "KEIHI_RITSU").isNull());
    EXPECT_TRUE(value(205, "KOMOKU_NAME").isNull());
    EXPECT_EQ(text(205, "S_LINK_ID"), link(205));
    EXPECT_EQ(text(205, "P_S_LINK_ID"), link(201));
    EXPECT_EQ(text(205, "NODE_LEVEL"), QStringLiteral("1"));
    // The parent loses its texts and quantity, keeps its child and its
    // unit price, the sum of what is left below it.
    EXPECT_TRUE(value(201, "KOMOKU_NAME").isNull());
    EXPECT_TRUE(value(201, "TEKIYO").isNull());
    EXPECT_TRUE(value(201, "S_SU").isNull());
    EXPECT_EQ(text(201, "S_TANKA"), QStringLiteral("1500"));
    EXPECT_EQ(d->VST().Parent(node(202)), node(201));

    undo();
    EXPECT_EQ(text(205, "KUBUN_FLG"), QStringLiteral("経費(小計)"));
    EXPECT_EQ(text(201, "KOMOKU_NAME"), QStringLiteral("基礎"));
    EXPECT_EQ(text(201, "S_KEI"), QStringLiteral("1650"));
    EXPECT_FALSE(d->A_UNDO()) << "one step";
}

TEST_F(SeikyuClipboardTest, CopyFromAboveSkipsASubtotalAndTheUpCopyStepsBackToThePostedValue)
{
    const QString tekiyo = QStringLiteral("TEKIYO");
    // The first line of a page has nothing above it.
    go(202);
    EXPECT_FALSE(cliprows::CopyFromAbove(*d, tekiyo));
    EXPECT_EQ(lines().FieldByName(tekiyo).AsString(), QStringLiteral("残土"));
    // Below the subtotal the line above it is the source.
    go(204);
    ASSERT_TRUE(cliprows::CopyFromAbove(*d, tekiyo));
    EXPECT_EQ(lines().FieldByName(tekiyo).AsString(), QStringLiteral("基礎備考"));
    lines().Cancel();
    // An expense line takes nothing.
    go(205);
    EXPECT_FALSE(cliprows::CopyFromAbove(*d, tekiyo));

    go(206);
    int copyLine = 1;
    EXPECT_EQ(cliprows::CopyFromLinesAbove(*d, tekiyo, copyLine), 3);
    EXPECT_EQ(lines().FieldByName(tekiyo).AsString(), QStringLiteral("瓦"));
    copyLine = 0;
    EXPECT_EQ(cliprows::CopyFromLinesAbove(*d, tekiyo, copyLine), 0);
    EXPECT_EQ(lines().FieldByName(tekiyo).AsString(), QStringLiteral("外壁備考"));
}

}  // namespace
