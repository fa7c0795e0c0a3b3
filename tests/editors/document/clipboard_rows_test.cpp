// Lines to and from clipboard text, the copy from a line above, clearing
// lines and appending a line, on an open estimate without a window.
#include "editors/document/clipboard_rows.h"

#include "platform/dataset/dataset.h"
#include "tests/editors/document/open_document_fixture.h"
#include "tests/data/document_fixture.h"

namespace {

QString link(int id) { return sid(id + 1000); }

// The left grid's columns, then the right grid's as the standard view shows
// them (amounts and profit read-only).
const QStringList kRight{QStringLiteral("M_SU"),        QStringLiteral("Y_SU"),    QStringLiteral("TANI"),
                         QStringLiteral("M_TANKA"),     QStringLiteral("Y_TANKA"), QStringLiteral("M_KEI"),
                         QStringLiteral("Y_KEI"),       QStringLiteral("RIEKI_RITSU"), QStringLiteral("RIEKI"),
                         QStringLiteral("TEKIYO"),      QStringLiteral("HATTYUSAKI_ID"),
                         QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("MEMO"), QStringLiteral("ROUMUHI_FLG"),
                         QStringLiteral("TAX_FLG")};

QList<cliprows::Column> gridColumns()
{
    static const QSet<QString> readOnly{QStringLiteral("M_KEI"), QStringLiteral("Y_KEI"), QStringLiteral("RIEKI_RITSU"),
                                        QStringLiteral("RIEKI"), QStringLiteral("HATTYUSAKI_NAME"),
                                        QStringLiteral("TAX_FLG")};
    QList<cliprows::Column> c{{QStringLiteral("KOMOKU_NO")}, {QStringLiteral("KOMOKU_NAME")}, {QStringLiteral("SHIYO")}};
    for (const QString &f : kRight)
        c.push_back({f, readOnly.contains(f)});
    return c;
}

// Top page: 101 基礎 (102 掘削, 103 型枠), 104 小計, 106 屋根, 109 合計.
class ClipboardRowsTest : public OpenDocumentFixture {
protected:
    void SetUp() override
    {
        answer = MessageBox::Result::Yes;
        OpenDocumentFixture::SetUp();
    }
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) "
                            "VALUES ('0000000077', 'S77', '山田設備')"));
        lookup.Master_Refresh();
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU) "
                            "VALUES ('%1', '1', '工事', '切捨て', '切捨て')")
                 .arg(sid(1)));
        line(101, 0, 0, {{"KOMOKU_NAME", QStringLiteral("基礎")}, {"M_SU", 1}, {"M_KEI", 1000}});
        line(102, 101, 1,
             {{"KOMOKU_NO", QStringLiteral("1")}, {"KOMOKU_NAME", QStringLiteral("掘削")},
              {"SHIYO", QStringLiteral("機械")}, {"M_SU", 2}, {"Y_SU", 2}, {"TANI", QStringLiteral("m3")},
              {"M_TANKA", 200}, {"Y_TANKA", 150}, {"M_KEI", 400}, {"Y_KEI", 300},
              {"TEKIYO", QStringLiteral("残土含む")}, {"HATTYUSAKI_ID", QStringLiteral("0000000077")},
              {"TAX_FLG", QStringLiteral("※")}, {"ROUMUHI_FLG", QStringLiteral("●")}});
        line(103, 101, 1, {{"KOMOKU_NAME", QStringLiteral("型枠")}, {"M_SU", 1}, {"M_TANKA", 600}, {"M_KEI", 600}});
        line(104, 0, 0,
             {{"KOMOKU_NAME", QStringLiteral("小計")}, {"KUBUN_FLG", QStringLiteral("小計")}, {"M_SYOKEI", 1000},
              {"Y_SYOKEI", 800}});
        line(106, 0, 0, {{"KOMOKU_NAME", QStringLiteral("屋根")}, {"TEKIYO", QStringLiteral("瓦")}});
        line(109, 0, 0, {{"KOMOKU_NAME", QStringLiteral("合計")}, {"KUBUN_FLG", QStringLiteral("合計")}});
    }
    using OpenDocumentFixture::line;
    void line(int id, int parent, int level, std::map<const char *, QVariant> values)
    {
        Values v{{QStringLiteral("M_SUB_ID"), sid(id)},
                 {QStringLiteral("M_ID"), sid(1)},
                 {QStringLiteral("M_LINK_ID"), link(id)},
                 {QStringLiteral("P_M_LINK_ID"), parent ? link(parent) : TDM_db_m::NO_ID},
                 {QStringLiteral("NODE_LEVEL"), level},
                 {QStringLiteral("CHILD_COUNT"), 0}};
        for (const auto &[k, x] : values)
            v[QString::fromLatin1(k)] = x;
        docfix::insertRow(dm.SQLC_DB, QStringLiteral("T_MITSUMORI_SUB"), v);
    }
    ds::ClientDataSet &lines() { return *dm.CDS_MITSUMORI_SUB; }
    PVirtualNode node(int id) { return d->VST().Find(sid(id)); }
    void go(int id) { d->FocusLine(node(id)); }
    // A field of a line, wherever the page stands.
    QVariant value(const QString &subId, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        return c.Locate(QStringLiteral("M_SUB_ID"), subId) ? c.FieldByName(QString::fromLatin1(field)).Value()
                                                          : QVariant(QStringLiteral("<none>"));
    }
    QVariant value(int id, const char *field) { return value(sid(id), field); }
    // The page's rows in order and the children of its parent node in order.
    QStringList pageRows()
    {
        QStringList ids;
        const int idx = lines().FieldByName(QStringLiteral("M_SUB_ID")).Index();
        for (int r = 0; r < lines().VisibleRowCount(); ++r)
            ids << lines().VisibleValue(r, idx).toString();
        return ids;
    }
    QStringList children(PVirtualNode parent)
    {
        QStringList ids;
        for (PVirtualNode n = d->VST().FirstChild(parent); n != tree::NoNode; n = d->VST().NextSibling(n))
            ids << d->VST().Data(n).R_M_SUB_ID;
        return ids;
    }
    // What undo would see: the lines' save point and the undo stack.
    std::pair<int, int> undoState() { return {lines().ChangeCount(), int(d->SL_SV_LIST().size())}; }

};

// ---------------------------------------------------------------- reading text

TEST(ClipboardRowsParse, RowsEndAtCrOrAtLfWhenThereIsNoCr)
{
    using Rows = QList<QStringList>;
    struct Case {
        const char *name;
        QString text;
        Rows rows;
    };
    const Case cases[] = {
        {"own text", QStringLiteral("a\tb\rc\td\r"), Rows{{"a", "b"}, {"c", "d"}}},
        {"spreadsheet CR LF", QStringLiteral("a\tb\r\nc\td\r\n"), Rows{{"a", "b"}, {"c", "d"}}},
        {"LF only", QStringLiteral("a\tb\nc\td\n"), Rows{{"a", "b"}, {"c", "d"}}},
        {"LF inside CR text is dropped", QStringLiteral("a\nb\tc\r"), Rows{{"ab", "c"}}},
        {"empty values and rows", QStringLiteral("\t\r\r"), Rows{{"", ""}, {""}}},
        {"a value without an end is dropped", QStringLiteral("a\tb\rc\td"), Rows{{"a", "b"}, {"c"}}},
        {"nothing", QString(), Rows{}},
    };
    for (const Case &c : cases) {
        Rows got;
        for (const cliprows::TextRow &r : cliprows::ParseRows(c.text))
            got << r.values;
        EXPECT_EQ(got, c.rows) << c.name;
    }
}

// ---------------------------------------------------------------- copy

TEST_F(ClipboardRowsTest, ASelectedBranchIsCopiedOnceInTreeOrderWithItsShownColumns)
{
    // 106 chosen first: the order is the tree's; 102 goes with its parent.
    const QString text = cliprows::CopyRowsText(*d, {node(106), node(102), node(101), node(104)}, kRight);
    const QStringList rows = text.split(QLatin1Char('\r'));
    ASSERT_EQ(rows.size(), 4) << text.toStdString();
    EXPECT_TRUE(rows[3].isEmpty());
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    auto fields = [&](int i) { return rows[i].split(QLatin1Char('\t')); };
    ASSERT_EQ(fields(0).size(), 3 + kRight.size());
    EXPECT_EQ(fields(0)[1], QStringLiteral("基礎"));
    EXPECT_EQ(fields(1)[1], QStringLiteral("小計"));
    EXPECT_EQ(fields(2)[1], QStringLiteral("屋根"));
    // A subtotal line shows its sums in the amount and profit columns.
    const int mKei = 3 + kRight.indexOf(QStringLiteral("M_KEI"));
    const int rieki = 3 + kRight.indexOf(QStringLiteral("RIEKI"));
    const int ritsu = 3 + kRight.indexOf(QStringLiteral("RIEKI_RITSU"));
    EXPECT_EQ(fields(1)[mKei], QStringLiteral("1000"));
    EXPECT_EQ(fields(1)[rieki], QStringLiteral("200"));
    EXPECT_EQ(fields(1)[ritsu], QStringLiteral("20"));
    // A line without amounts has no profit.
    EXPECT_TRUE(fields(2)[rieki].isEmpty());
    EXPECT_TRUE(fields(2)[ritsu].isEmpty());

    // The supplier is written by its code and name.
    const QStringList child = cliprows::CopyRowsText(*d, {node(102)}, kRight).chopped(1).split(QLatin1Char('\t'));
    EXPECT_EQ(child.mid(0, 3), (QStringList{"1", "掘削", "機械"}));
    EXPECT_EQ(child[3 + kRight.indexOf(QStringLiteral("HATTYUSAKI_ID"))], QStringLiteral("S77"));
    EXPECT_EQ(child[3 + kRight.indexOf(QStringLiteral("HATTYUSAKI_NAME"))], QStringLiteral("山田設備"));
    EXPECT_EQ(child[ritsu], QStringLiteral("25"));
    EXPECT_EQ(child[3 + kRight.indexOf(QStringLiteral("TAX_FLG"))], QStringLiteral("※"));
}

// ---------------------------------------------------------------- paste

TEST_F(ClipboardRowsTest, ACopiedLinePastedOntoAnotherReproducesItsInputAndIsOneUndoStep)
{
    const QString text = cliprows::CopyRowsText(*d, {node(102)}, kRight);
    go(103);
    ASSERT_TRUE(cliprows::PasteRows(*d, text, gridColumns(), 0));
    for (const char *f : {"KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "M_SU", "Y_SU", "TANI", "M_TANKA", "Y_TANKA", "TEKIYO",
                          "HATTYUSAKI_ID", "TAX_FLG", "ROUMUHI_FLG"})
        EXPECT_EQ(value(103, f).toString(), value(102, f).toString()) << f;
    // The amounts come from the line rules, not from the text.
    EXPECT_EQ(value(103, "M_KEI").toDouble(), 400);
    EXPECT_EQ(value(103, "Y_KEI").toDouble(), 300);
    EXPECT_EQ(d->VST().Data(node(101)).R_M_KEI, Money::fromInt(800));
    // The paste reached the last line of the page: an empty line follows.
    EXPECT_EQ(children(node(101)).size(), 3);

    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(value(103, "KOMOKU_NAME").toString(), QStringLiteral("型枠"));
    EXPECT_TRUE(value(103, "HATTYUSAKI_ID").isNull());
    EXPECT_EQ(children(d->VST().Find(sid(101))).size(), 2);
    EXPECT_FALSE(d->A_UNDO());  // one step
}

TEST_F(ClipboardRowsTest, SpreadsheetTextIsReadByColumnAndMoreRowsBecomeNewLinesOfTheLevel)
{
    go(102);
    // From the name column: name, SHIYO, M_SU, Y_SU, TANI, M_TANKA, then the
    // supplier-less tail is not reached.
    const QString text = QStringLiteral("杭打ち\t\t1,200\t\t本\tabc\r\n"
                                        "鉄筋\t\t3\t\tt\t100\r\n"
                                        "生コン\t\t2\t\tm3\t50\r\n");
    ASSERT_TRUE(cliprows::PasteRows(*d, text, gridColumns(), 1));
    EXPECT_EQ(value(102, "KOMOKU_NAME").toString(), QStringLiteral("杭打ち"));
    EXPECT_TRUE(value(102, "SHIYO").isNull());
    EXPECT_EQ(value(102, "M_SU").toDouble(), 1200);
    EXPECT_TRUE(value(102, "M_TANKA").isNull());  // letters clear the price
    EXPECT_EQ(value(103, "KOMOKU_NAME").toString(), QStringLiteral("鉄筋"));
    EXPECT_EQ(value(103, "M_KEI").toDouble(), 300);

    // The third row went into a new line at the end of the level, and the
    // last CR opened one more; rows and child nodes stay in step.
    const PVirtualNode kiso = node(101);
    const QStringList kids = children(kiso);
    ASSERT_EQ(kids.size(), 4);
    EXPECT_EQ(kids.mid(0, 2), (QStringList{sid(102), sid(103)}));
    go(102);
    EXPECT_EQ(pageRows(), kids);
    EXPECT_EQ(value(kids[2], "KOMOKU_NAME").toString(), QStringLiteral("生コン"));
    EXPECT_EQ(value(kids[2], "P_M_LINK_ID").toString(), link(101));
    EXPECT_EQ(value(kids[2], "NODE_LEVEL").toInt(), 1);
    EXPECT_FALSE(value(kids[2], "M_LINK_ID").toString().isEmpty());
    EXPECT_NE(value(kids[2], "M_LINK_ID"), value(kids[3], "M_LINK_ID"));
    // Rolled up: 1200 × NULL + 3 × 100 + 2 × 50.
    EXPECT_EQ(d->VST().Data(kiso).R_M_KEI, Money::fromInt(400));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ClipboardRowsTest, LfOnlyTextPastesLikeCrText)
{
    go(102);
    ASSERT_TRUE(cliprows::PasteRows(*d, QStringLiteral("甲\n乙\n"), gridColumns(), 1));
    EXPECT_EQ(value(102, "KOMOKU_NAME").toString(), QStringLiteral("甲"));
    EXPECT_EQ(value(103, "KOMOKU_NAME").toString(), QStringLiteral("乙"));
}

// Pasted texts longer than their column are cut to it, and the paste says
// so once: the first cut value's row and column and how many were cut.
TEST_F(ClipboardRowsTest, APasteThatCutsValuesSaysSoOnce)
{
    go(102);
    const QString longName = QString(450, QChar(u'長'));
    shown.clear();
    ASSERT_TRUE(cliprows::PasteRows(*d, QStringLiteral("短い\r\n%1\t%1\r\n").arg(longName), gridColumns(), 1));
    EXPECT_EQ(value(103, "KOMOKU_NAME").toString(), longName.left(400));
    EXPECT_EQ(value(103, "SHIYO").toString(), longName.left(400));
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("文字数が多すぎる値を2件、入る長さまで切り詰めました。\r\n\r\n最初の値：2行　KOMOKU_NAME"));
}

TEST_F(ClipboardRowsTest, ParentPricesReadOnlyColumnsAndColumnsBeyondTheLastAreSkipped)
{
    go(101);
    // From M_TANKA on: M_TANKA, Y_TANKA (parent: skipped), M_KEI (read-only),
    // ... then values past the last column.
    QStringList values(kRight.size() - 3 + 5, QStringLiteral("9"));
    const int start = 3 + kRight.indexOf(QStringLiteral("M_TANKA"));
    ASSERT_TRUE(cliprows::PasteRows(*d, values.join(u'\t') + u'\r', gridColumns(), start));
    EXPECT_TRUE(value(101, "M_TANKA").isNull());
    EXPECT_EQ(value(101, "M_KEI").toDouble(), 1000);
    EXPECT_EQ(value(101, "TEKIYO").toString(), QStringLiteral("9"));
    EXPECT_EQ(value(101, "TAX_FLG").toString(), QStringLiteral("※"));  // written although read-only
    EXPECT_EQ(value(101, "ROUMUHI_FLG").toString(), QStringLiteral("●"));
    EXPECT_TRUE(value(101, "HATTYUSAKI_ID").isNull());  // no supplier has code 9
}

TEST_F(ClipboardRowsTest, APasteLandingOnASumLineIsRefusedAndChangesNothing)
{
    struct Case {
        int at;
        QString text;
    };
    // Straight onto the subtotal; the second row of a paste from 101.
    for (const Case &c : {Case{104, QStringLiteral("x\r")}, Case{101, QStringLiteral("x\ry\r")}}) {
        go(c.at);
        const auto before = undoState();
        shown.clear();
        EXPECT_FALSE(cliprows::PasteRows(*d, c.text, gridColumns(), 1)) << c.at;
        EXPECT_EQ(shown, QStringList{cliprows::SumLineText}) << c.at;
        EXPECT_EQ(undoState(), before) << c.at;
        EXPECT_EQ(value(101, "KOMOKU_NAME").toString(), QStringLiteral("基礎"));
    }
    // A locked estimate warns and changes nothing.
    exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1"));
    lookup.CDS_T_LOCK->Refresh();
    d->LOCK_FLG = true;
    go(106);
    shown.clear();
    EXPECT_FALSE(cliprows::PasteRows(*d, QStringLiteral("x\r"), gridColumns(), 1));
    EXPECT_EQ(shown, QStringList{TMitsumoriDocument::LockedText});
    EXPECT_EQ(value(106, "KOMOKU_NAME").toString(), QStringLiteral("屋根"));
}

// ---------------------------------------------------------------- copy from above

// Pasted prices that would carry the totals beyond the range, and a paste
// stopped by the line to the server gone as it draws a new line's id: the
// lines and the header's totals stay as they stood, and the user is told
// once (the range by its reason, the line gone by the program's message).
TEST_F(ClipboardRowsTest, APasteThatCannotBeWholeChangesNothingAndSaysWhyOnce)
{
    const QString total = d->Header().FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsString();
    struct Case {
        const char *name;
        int at;
        QString text;
        std::function<void()> before;
        QString told;
    };
    const Case cases[] = {
        {"beyond the range", 102, QStringLiteral("掘削\t\t1\t\tm3\t600000000000000\r\n型枠\t\t1\t\tm3\t600000000000000\r\n"),
         [] {}, QStringLiteral("金額が扱える範囲を超えています。")},
        {"the line gone", 103, QStringLiteral("型枠\t\t1\r\n杭\t\t1\r\n"), [this] { testdm::cutLine(dm); },
         TDM_db_m::ServerLostText + TDM_db_m::ReconnectHintText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        go(c.at);
        c.before();
        const auto kept = undoState();
        shown.clear();
        EXPECT_FALSE(cliprows::PasteRows(*d, c.text, gridColumns(), 1));
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.first().contains(c.told)) << shown.first().toStdString();
        EXPECT_EQ(value(102, "M_TANKA").toDouble(), 200);
        EXPECT_EQ(value(103, "M_TANKA").toDouble(), 600);
        EXPECT_EQ(children(node(101)), (QStringList{sid(102), sid(103)}));
        EXPECT_EQ(d->VST().FocusedNode, node(c.at));
        EXPECT_EQ(d->Header().FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsString(), total);
        EXPECT_FALSE(d->Header().Editing());
        EXPECT_EQ(undoState().first, kept.first);
    }
}

TEST_F(ClipboardRowsTest, TheCopyFromAbovePassesOverASubtotalAndFollowsTheLineKinds)
{
    go(106);
    ASSERT_TRUE(cliprows::CopyFromAbove(*d, QStringLiteral("KOMOKU_NAME")));
    EXPECT_EQ(lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("基礎"));
    EXPECT_NE(lines().State(), ds::DataSetState::Browse);  // left for typing
    lines().Cancel();

    go(101);  // nothing above
    EXPECT_FALSE(cliprows::CopyFromAbove(*d, QStringLiteral("TEKIYO")));
    go(104);  // a subtotal takes nothing
    EXPECT_FALSE(cliprows::CopyFromAbove(*d, QStringLiteral("TEKIYO")));
    go(103);  // a lookup column is no target
    EXPECT_FALSE(cliprows::CopyFromAbove(*d, QStringLiteral("HATTYUSAKI_NAME")));

    struct Kind {
        QString kubun;
        bool expense, parent;
        const char *field;
        bool allowed;
    };
    const Kind kinds[] = {
        {QString(), false, false, "M_TANKA", true},
        {QStringLiteral("小計"), false, false, "TEKIYO", false},
        {QStringLiteral("経費(小計)"), true, false, "HATTYUSAKI_ID", true},
        {QStringLiteral("経費(小計)"), true, false, "TEKIYO", false},
        {QStringLiteral("値引"), false, false, "M_SU", false},
        {QStringLiteral("値引"), false, false, "TEKIYO", true},
        {QString(), false, true, "Y_TANKA", false},
        {QString(), false, true, "M_SU", true},
    };
    for (const Kind &k : kinds)
        EXPECT_EQ(cliprows::MayCopyInto(k.kubun, k.expense, k.parent, QString::fromLatin1(k.field)), k.allowed)
            << k.kubun.toStdString() << " " << k.field;
}

TEST_F(ClipboardRowsTest, TheUpKeyCopyStopsAtTheFirstLine)
{
    go(106);  // the third row of the top page, below 101 and the subtotal 104
    int copyLine = 1;
    EXPECT_EQ(cliprows::CopyFromLinesAbove(*d, QStringLiteral("TEKIYO"), copyLine), 2);
    EXPECT_TRUE(lines().FieldByName(QStringLiteral("TEKIYO")).IsNull());
    copyLine = 5;
    EXPECT_EQ(cliprows::CopyFromLinesAbove(*d, QStringLiteral("KOMOKU_NAME"), copyLine), 1);
    EXPECT_EQ(copyLine, 2);
    EXPECT_EQ(lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("基礎"));
}

// ---------------------------------------------------------------- clear

TEST_F(ClipboardRowsTest, ClearingEmptiesLeafLinesKeepsParentSumsAndIsOneUndoStep)
{
    go(101);
    ASSERT_TRUE(cliprows::ClearLines(*d, {node(104), node(101), node(102)}, true));
    EXPECT_EQ(shown, QStringList{cliprows::ClearQuestionText});
    // The subtotal is now an empty ordinary line in its place.
    EXPECT_TRUE(value(104, "KUBUN_FLG").isNull());
    EXPECT_TRUE(value(104, "M_SYOKEI").isNull());
    EXPECT_EQ(value(104, "M_LINK_ID").toString(), link(104));
    EXPECT_TRUE(d->VST().Data(node(104)).R_KUBUN_FLG.isEmpty());
    // The leaf lost everything, its parent only its texts and quantities:
    // its sum (the unit price of a parent) follows the remaining child.
    EXPECT_TRUE(value(102, "HATTYUSAKI_ID").isNull());
    EXPECT_TRUE(value(102, "TAX_FLG").isNull());
    EXPECT_EQ(value(102, "P_M_LINK_ID").toString(), link(101));
    EXPECT_TRUE(value(101, "KOMOKU_NAME").isNull());
    EXPECT_EQ(value(101, "M_TANKA").toDouble(), 600);
    EXPECT_EQ(d->VST().Data(node(101)).R_M_TANKA, Money::fromInt(600));

    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(value(104, "KUBUN_FLG").toString(), QStringLiteral("小計"));
    EXPECT_EQ(value(101, "KOMOKU_NAME").toString(), QStringLiteral("基礎"));
    EXPECT_EQ(value(102, "M_KEI").toDouble(), 400);
    EXPECT_FALSE(d->A_UNDO());  // one step

    // Answered No: nothing happens.
    answer = MessageBox::Result::No;
    EXPECT_FALSE(cliprows::ClearLines(*d, {node(106)}, true));
    EXPECT_EQ(value(106, "KOMOKU_NAME").toString(), QStringLiteral("屋根"));
}

// ---------------------------------------------------------------- append

TEST_F(ClipboardRowsTest, AppendingAddsALineAtTheEndOfTheLevelButNotBelowATotal)
{
    go(102);
    const PVirtualNode added = d->AppendLine();
    ASSERT_NE(added, tree::NoNode);
    EXPECT_EQ(d->VST().FocusedNode, added);
    lines().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("追加"));
    lines().Post();
    const QStringList kids = children(node(101));
    ASSERT_EQ(kids.size(), 3);
    EXPECT_EQ(pageRows(), kids);
    EXPECT_EQ(value(kids[2], "KOMOKU_NAME").toString(), QStringLiteral("追加"));
    EXPECT_EQ(value(kids[2], "P_M_LINK_ID").toString(), link(101));

    go(106);
    shown.clear();
    EXPECT_EQ(d->AppendLine(), tree::NoNode);
    EXPECT_EQ(shown, QStringList{cliprows::TotalLineText});
    EXPECT_EQ(children(tree::NoNode).size(), 4);
}

}  // namespace
