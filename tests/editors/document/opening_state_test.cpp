// Going back to the estimate as it was opened: after saves and more edits
// the datasets hold the opening values again, NULLs and line breaks
// included, and the next save stores exactly that.
#include "editors/document/opening_state.h"

#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

namespace {

// Each test opens an estimate, has doc::OpeningState capture the three datasets, changes and saves
// them, then restores and compares. The comparison uses plain copies made by rowsOf() and checked
// by expectSame(), so it does not lean on the class under test. The datasets belong to dm and are
// shared by successive documents, so one document is closed before the next opens. Restore writes
// the datasets; the line tree is rebuilt by a separate call before its nodes are looked at.
QString sid(int id)
{
    // The second argument of arg() is the width and the third the base, so 101 becomes 0000000101.
    return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0'));
}

// The column that identifies a line for Capture, Restore and Locate alike.
const QString kKey = QStringLiteral("M_SUB_ID");
// A break inside and one at the end: a restore that trimmed the text or turned CR LF into LF would
// differ from this.
const QString kMultiLine = QStringLiteral("一行目\r\n二行目\r\n");

// Every stored value of every row, in dataset order without the filter.
using Table = std::vector<std::vector<std::pair<QString, QVariant>>>;

// Reads through a clone with a cursor of its own, so the walk neither moves the dataset's current
// record nor ends an edit in progress there.
Table rowsOf(ds::ClientDataSet &d)
{
    ds::ClientDataSet c;
    c.CloneCursor(d, true);
    Table t;
    for (c.First(); !c.Eof(); c.Next()) {
        // The reference stays valid while the row is filled, because the table grows again only in
        // the next round.
        auto &row = t.emplace_back();
        for (ds::Field *f : c.Fields())
            row.emplace_back(f->FieldName(), f->Value());
    }
    return t;
}

// NULL gets its own word, so a failure message tells it from an empty string. The type check picks
// variants that hold a Timestamp itself, not those that could merely be converted to one.
std::string text(const QVariant &v)
{
    if (v.isNull())
        return "NULL";
    if (v.canConvert<fb::Timestamp>() && v.typeId() == qMetaTypeId<fb::Timestamp>())
        return v.value<fb::Timestamp>().toSecondsText().toStdString();
    return v.toString().toStdString();
}

// Same rows in the same order with the same values; `skip` is left out.
void expectSame(const Table &want, const Table &got, const char *what, const QString &skip = {})
{
    // Equal sizes are required first because the loops below index `got` with the positions of
    // `want`. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(want[r].size(), got[r].size()) << what;
        for (size_t c = 0; c < want[r].size(); ++c) {
            // Columns are paired by position; the name serves for `skip` and for the message.
            const auto &[name, value] = want[r][c];
            if (name == skip)
                continue;
            const QVariant &now = got[r][c].second;
            // As soon as one side is NULL the two match only if both are, so a NULL that came back
            // as an empty string or a zero counts as a difference.
            const bool same = value.isNull() || now.isNull() ? value.isNull() == now.isNull() : value == now;
            EXPECT_TRUE(same) << what << " row " << r << " " << name.toStdString() << ": " << text(value) << " became "
                              << text(now);
        }
    }
}

class OpeningStateTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
    }
    // The documents are locals of the tests and already gone here. The pointer is cleared before
    // the base class takes the modules down.
    void TearDown() override
    {
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
    }
    // Values are bound as parameters instead of being written into the SQL, so line breaks need no
    // quoting. The map's keys are the parameter names without the colon.
    void run(const QString &sql, const QVariantMap &params)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            s.set(it.key(), it.value());
        s.execute();
    }
    // Header: KOJI_NAME and a two-line M_BIKOU set, CUST_NAME empty. Lines:
    // 101 and 104 at the top, 102 and 103 under 101, 105 under 102; 101's
    // amount is one the line rules would not give (1 × 1000 ≠ 999).
    void storedEstimate()
    {
        run(QStringLiteral(
                "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_BIKOU, TAX_HASU, KEI_HASU, UPDATE_DATE) "
                "VALUES (:ID, '0007', '元の工事', :BIKOU, '切捨て', '切捨て', TIMESTAMP '2024-01-02 03:04:05')"),
            {{QStringLiteral("ID"), sid(1)}, {QStringLiteral("BIKOU"), kMultiLine}});
        run(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID, Y_KOMOKU1) VALUES (:ID, '予算1')"),
            {{QStringLiteral("ID"), sid(1)}});
        // If the restore let the line rules run on the values it writes, 999 would come back as
        // 1000.
        line(101, 0, 0, QStringLiteral("基礎"), 1000, 999, kMultiLine);
        line(102, 101, 1, QStringLiteral("掘削"), 400, 400, QVariant());
        line(103, 101, 1, QStringLiteral("型枠"), 600, 600, QStringLiteral("型枠\r\n"));
        line(104, 0, 0, QStringLiteral("屋根"), 50, 50, QVariant());
        line(105, 102, 2, QStringLiteral("機械"), 400, 400, kMultiLine);
    }
    // Parents are referred to by link id, not by row id: a child of 101 gets P_M_LINK_ID
    // 0000001101. `level` is stored as given and has to fit the depth of `parent`.
    void line(int id, int parent, int level, const QString &name, int tanka, int kei, const QVariant &shiyo)
    {
        run(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                           "CHILD_COUNT, KOMOKU_NAME, SHIYO, M_SU, M_TANKA, M_KEI) VALUES (:SUB, :ID, :LINK, :PARENT, "
                           ":LEVEL, 0, :NAME, :SHIYO, 1, :TANKA, :KEI)"),
            {{QStringLiteral("SUB"), sid(id)},
             {QStringLiteral("ID"), sid(1)},
             {QStringLiteral("LINK"), sid(id + 1000)},
             {QStringLiteral("PARENT"), parent ? sid(parent + 1000) : TDM_db_m::NO_ID},
             {QStringLiteral("LEVEL"), level},
             {QStringLiteral("NAME"), name},
             {QStringLiteral("SHIYO"), shiyo},
             {QStringLiteral("TANKA"), tanka},
             {QStringLiteral("KEI"), kei}});
    }
    // These reach the datasets through dm, so the same accessors serve whichever document is open
    // at the moment.
    ds::ClientDataSet &header() { return *dm.CDS_MITSUMORI; }
    ds::ClientDataSet &cover() { return *dm.CDS_MITSUMORI_Y; }
    ds::ClientDataSet &lines() { return *dm.CDS_MITSUMORI_SUB; }
    ds::Field &f(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }
    // The calculation flag of dm goes in with the call; the first test expects it to be down again
    // afterwards.
    bool restore(TMitsumoriDocument &d, doc::OpeningState &s)
    {
        return s.Restore(d.Header(), d.Cover(), d.Lines(), kKey, dm.ON_CALC_FLG);
    }
    // A line appended at the top, as the line commands make one.
    QString appendLine(TMitsumoriDocument &d, const QString &name)
    {
        // The inserting state spans the whole time from Append to Post, and the tree is rebuilt
        // only after it has ended.
        d.SetInserting(true);
        lines().SetFiltered(false);
        lines().Append();
        // The new record already has its id here, before it is posted.
        const QString id = f(lines(), "M_SUB_ID").AsString();
        f(lines(), "P_M_LINK_ID").SetAsString(TDM_db_m::NO_ID);
        f(lines(), "KOMOKU_NAME").SetAsString(name);
        lines().Post();
        d.SetInserting(false);
        d.A_RE_MAKE_VST();
        return id;
    }
    // Focusing the node moves the dataset to its record. The ASSERT makes sure it arrived, as Edit
    // would otherwise change whichever line happens to be current. `change` runs between Edit and
    // Post.
    void editLine(TMitsumoriDocument &d, int id, const std::function<void()> &change)
    {
        d.FocusLine(d.VST().Find(sid(id)));
        ASSERT_EQ(f(lines(), "M_SUB_ID").AsString(), sid(id));
        lines().Edit();
        change();
        lines().Post();
    }
    // Works on the dataset directly, so the tree has to be rebuilt afterwards to drop the node.
    void deleteLine(TMitsumoriDocument &d, int id)
    {
        d.FocusLine(d.VST().Find(sid(id)));
        ASSERT_EQ(f(lines(), "M_SUB_ID").AsString(), sid(id));
        lines().Delete();
        d.A_RE_MAKE_VST();
    }
};

TEST_F(OpeningStateTest, TheOpenedEstimateComesBackAfterASaveAndIsWhatTheNextSaveStores)
{
    storedEstimate();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
    doc::OpeningState state;
    state.Capture(d.Header(), d.Cover(), d.Lines(), kKey);
    EXPECT_EQ(state.LineCount(), 5);
    // Taken before the first change; both the restored and the reloaded data are measured against
    // these copies.
    const Table openedHeader = rowsOf(header()), openedCover = rowsOf(cover()), openedLines = rowsOf(lines());

    // Saved changes: an empty field filled, a set one emptied, a line edited
    // (its rules recompute the amounts up to the header), one deleted, one added.
    header().Edit();
    f(header(), "CUST_NAME").SetAsString(QStringLiteral("新しいお客様"));
    f(header(), "KOJI_NAME").Clear();
    header().Post();
    cover().Edit();
    f(cover(), "Y_KOMOKU1").Clear();
    f(cover(), "Y_KOMOKU2").SetAsString(QStringLiteral("予算2"));
    cover().Post();
    editLine(d, 103, [&] {
        f(lines(), "SHIYO").SetAsString(QStringLiteral("変えた仕様"));
        f(lines(), "M_SU").SetAsFloat(3);
    });
    // Deleted before the commit, so the restore has to bring back a line that the database no
    // longer holds.
    deleteLine(d, 104);
    appendLine(d, QStringLiteral("保存した追加行"));
    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    // After the commit the change log is empty, so undoing logged changes could not lead back to
    // the opening state.
    ASSERT_EQ(lines().ChangeCount(), 0);

    // More, not saved: a line with a child deleted, a line break emptied,
    // another line, and a header edit still being typed.
    editLine(d, 105, [&] { f(lines(), "SHIYO").Clear(); });
    deleteLine(d, 102);
    editLine(d, 101, [&] { f(lines(), "M_TANKA").SetAsFloat(2000); });
    appendLine(d, QStringLiteral("未保存の追加行"));
    header().Edit();
    f(header(), "M_BIKOU").SetAsString(QStringLiteral("一行だけ"));
    f(header(), "CUST_NAME").SetAsString(QStringLiteral("入力中"));
    // The header is being edited at this point, so the old value is read: the stamp as the last
    // save left it.
    const QVariant savedStamp = header().FieldByName(QStringLiteral("UPDATE_DATE")).OldValue();

    ASSERT_TRUE(restore(d, state)) << state.ErrorText.toStdString();
    EXPECT_FALSE(dm.ON_CALC_FLG);
    // The header edit begun above was not posted; the restore has to end it.
    EXPECT_EQ(header().State(), ds::DataSetState::Browse);
    // The save stamp stays that of the last save: saving again asks nothing.
    EXPECT_EQ(f(header(), "UPDATE_DATE").Value(), savedStamp);
    expectSame(openedHeader, rowsOf(header()), "header", QStringLiteral("UPDATE_DATE"));
    expectSame(openedCover, rowsOf(cover()), "cover");
    expectSame(openedLines, rowsOf(lines()), "lines");
    // Checked against the constants as well: had opening already lost a line break or a NULL, the
    // two tables would agree with each other and hide it.
    EXPECT_EQ(f(header(), "M_BIKOU").AsString(), kMultiLine);
    EXPECT_TRUE(f(header(), "CUST_NAME").IsNull());

    d.A_MAKE_VST();
    EXPECT_EQ(d.VST().Count(), 5);
    EXPECT_EQ(d.VST().Data(d.VST().Parent(d.VST().Find(sid(105)))).R_KOMOKU_NAME, QStringLiteral("掘削"));

    shown.clear();
    EXPECT_EQ(d.SAVE_TIME_CHECK(false), doc::Answer::Yes);
    EXPECT_TRUE(shown.isEmpty());
    // This save has to insert 104 again and remove the added line that the first save stored.
    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    d.Close();

    TMitsumoriDocument again(dm, lookup);
    again.OPEN_M_ID = sid(1);
    ASSERT_TRUE(again.Open()) << again.ErrorText.toStdString();
    expectSame(openedHeader, rowsOf(header()), "stored header", QStringLiteral("UPDATE_DATE"));
    expectSame(openedCover, rowsOf(cover()), "stored cover");
    expectSame(openedLines, rowsOf(lines()), "stored lines");
    EXPECT_EQ(again.VST().Count(), 5);
}

// A new estimate is what the user saw at opening: the company defaults not
// yet posted, and here a line still being typed before the first one.
TEST_F(OpeningStateTest, ANewEstimateComesBackWithItsDefaultsAndItsPendingRows)
{
    const QString id = dm.INSERT_T_MITSUMORI();
    ASSERT_NE(id, TDM_db_m::NO_ID);
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    d.IS_NEW = true;
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
    // Opening a new estimate leaves the header in edit with its defaults and the cover as a row
    // being inserted, so the capture meets datasets that are not in browse state.
    ASSERT_EQ(header().State(), ds::DataSetState::Edit);
    ASSERT_EQ(cover().State(), ds::DataSetState::Insert);
    const QString title = f(header(), "M_TITLE").AsString();
    ASSERT_FALSE(title.isEmpty());
    const QString firstLine = f(lines(), "M_SUB_ID").AsString();
    d.SetInserting(true);
    // Insert puts the record ahead of the current one, so the typed line comes first and firstLine
    // second.
    lines().Insert();
    const QString typed = f(lines(), "M_SUB_ID").AsString();
    f(lines(), "KOMOKU_NAME").SetAsString(QStringLiteral("入力中の行"));
    f(lines(), "SHIYO").SetAsString(kMultiLine);

    doc::OpeningState state;
    state.Capture(d.Header(), d.Cover(), d.Lines(), kKey);
    // Capturing changes nothing.
    EXPECT_EQ(header().State(), ds::DataSetState::Edit);
    EXPECT_EQ(cover().State(), ds::DataSetState::Insert);
    EXPECT_EQ(lines().State(), ds::DataSetState::Insert);
    const doc::OpeningState::Rows &captured = state.LineRows();
    // The column's position among the captured names; further down it also indexes the rows of
    // rowsOf(), which follow the dataset's field order.
    const auto key = static_cast<int>(captured.names.indexOf(kKey));
    ASSERT_EQ(state.LineCount(), 2);
    EXPECT_EQ(captured.At(0, key).toString(), typed);
    EXPECT_EQ(captured.At(1, key).toString(), firstLine);
    lines().Post();
    d.SetInserting(false);
    d.A_RE_MAKE_VST();

    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    header().Edit();
    f(header(), "M_TITLE").SetAsString(QStringLiteral("変えた題"));
    header().Post();
    d.A_RE_MAKE_VST();
    appendLine(d, QStringLiteral("二行目"));
    // appendLine() left the cursor on another line, so the first line has to be found again before
    // the edit.
    ASSERT_TRUE(lines().Locate(kKey, firstLine));
    lines().Edit();
    f(lines(), "KOMOKU_NAME").SetAsString(QStringLiteral("一行目"));
    lines().Post();

    lines().SetFiltered(false);
    ASSERT_TRUE(lines().Locate(kKey, typed));
    // The line typed during the capture has been saved by now and is removed here; the restore has
    // to put it back ahead of firstLine.
    lines().Delete();

    ASSERT_TRUE(restore(d, state)) << state.ErrorText.toStdString();
    EXPECT_EQ(f(header(), "M_TITLE").AsString(), title);
    const Table restored = rowsOf(lines());
    ASSERT_EQ(restored.size(), 2u);
    EXPECT_EQ(restored[0][static_cast<size_t>(key)].second.toString(), typed);
    EXPECT_EQ(restored[1][static_cast<size_t>(key)].second.toString(), firstLine);
    ASSERT_TRUE(lines().Locate(kKey, firstLine));
    EXPECT_TRUE(f(lines(), "KOMOKU_NAME").IsNull());
    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    // Two rows: the typed line is stored and the line appended after the first commit is not.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB WHERE M_ID = '%1'").arg(id)), 2);
    fb::Statement typedLine(dm.SQLC_DB, QStringLiteral("SELECT SHIYO FROM T_MITSUMORI_SUB WHERE M_SUB_ID = :ID"));
    typedLine.set(QStringLiteral("ID"), typed);
    typedLine.open();
    ASSERT_TRUE(typedLine.fetch());
    EXPECT_EQ(typedLine.asString(0), kMultiLine);
    EXPECT_EQ(
        scalar(dm.SQLC_DB,
               QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE M_ID = '%1' AND M_TITLE = '%2'").arg(id, title)),
        1);
}

}  // namespace
