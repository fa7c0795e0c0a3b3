// The open estimate without a window: opening in every mode, the line tree
// and its pages, saving against another workstation, cancelling and the
// opening snapshot.
#include "editors/document/document_core.h"

#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"
#include "tests/editors/document/open_document_fixture.h"
#include "tests/data/document_fixture.h"
#include "tests/support/tcp_relay.h"

#include "data/routines/reservation.h"

#include "data/modules/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Message boxes never wait for a user here: SetUp installs an answerer that records the text and
// returns whatever the test has put in the answer field. Tests therefore check both what was asked
// and what followed from the reply.
class DocumentCoreTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the master data.
        ASSERT_TRUE(lookup.Master_Open());
        // The lambda captures this and reads the answer field at the time of the box, not when it
        // is installed. A test can therefore change its reply between two calls.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            lastRequest = r;
            return answer;
        });
    }
    void TearDown() override
    {
        // Open() makes F_mitsumori_sub point to the test's document, which is a local variable and
        // already destroyed here. The pointer is cleared before the base class takes the modules
        // down.
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
    }
    // Writes straight to the database, past the datasets. Rows that a dataset already holds stay
    // as they were until it is refreshed or opened again.
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    // An estimate with lines: 1 and 4 at the top, 2 and 3 under 1, 5 under 2.
    void storedEstimate(const QString &id = sid(1))
    {
        // Both rounding modes are filled in. Left null, they would be set on opening, and the
        // estimate would count as changed before any edit.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_FOLDER_ID, TAX_HASU, KEI_HASU, "
                            "UPDATE_DATE) VALUES ('%1', '0007', '元の工事', '0000000005', '切捨て', '切捨て', "
                            "TIMESTAMP '2024-01-02 03:04:05')")
                 .arg(id));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID, Y_KOMOKU1) VALUES ('%1', '予算1')").arg(id));
        line(id, 101, 0, 0, QStringLiteral("基礎"), 1000);
        line(id, 102, 101, 1, QStringLiteral("掘削"), 400);
        line(id, 103, 101, 1, QStringLiteral("型枠"), 600);
        line(id, 104, 0, 0, QStringLiteral("屋根"), 50);
        line(id, 105, 102, 2, QStringLiteral("機械"), 400);
    }
    // Stores one line. Its link id is the id plus 1000, and parent is the id of the parent line,
    // not its link id. line(id, 102, 101, 1, ...) gives M_SUB_ID 0000000102, M_LINK_ID 0000001102
    // and P_M_LINK_ID 0000001101; parent 0 becomes NO_ID, a top line. The level is not derived
    // from the parent, so the caller has to pass one that fits.
    void line(const QString &mId, int id, int parent, int level, const QString &name, int kei)
    {
        // Quantity is 1 and kei serves as both unit price and amount, so price times quantity
        // agrees with the amount. Each later arg() fills the lowest marker still left, hence the
        // order level, name, kei.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('%1', '%2', '%3', '%4', %5, 0, "
                            "'%6', 1, %7, %7)")
                 .arg(sid(id), mId, sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name)
                 .arg(kei));
    }
    // First column of the first row, read by a statement of its own instead of from the datasets.
    // Without a row the result is an invalid QVariant, which toInt() turns into 0 and toString()
    // into an empty text.
    QVariant stored(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() ? s.value(0) : QVariant();
    }
    // Empty both for a top line and for a line without a node. Where the difference matters, the
    // test also has to check Find() or the node count.
    QString parentName(TMitsumoriDocument &d, const QString &subId)
    {
        const PVirtualNode n = d.VST().Find(subId);
        if (n == tree::NoNode || d.VST().Parent(n) == tree::NoNode)
            return {};
        return d.VST().Data(d.VST().Parent(n)).R_KOMOKU_NAME;
    }
    // Field of the current header row in dm. In the test with two workstations this is the first
    // one's header, whichever document is current.
    ds::Field &hf(const char *name) { return dm.CDS_MITSUMORI->FieldByName(QString::fromLatin1(name)); }

    // Reply for the next message boxes; it stays in force until a test sets another.
    MessageBox::Result answer = MessageBox::Result::Ok;
    // Kept for the buttons and the default button; the texts of all boxes are collected in shown.
    MessageBox::Request lastRequest;
};

// ---------------------------------------------------------------- opening

TEST_F(DocumentCoreTest, AnExistingEstimateOpensOnItsTopPageUnchanged)
{
    storedEstimate();
    TMitsumoriDocument d(dm, lookup);
    // Open() takes the estimate to load from this field, so it has to be set first.
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
    // Opening makes the document the current one, which matters as soon as two documents are open.
    EXPECT_EQ(F_mitsumori_sub, &d);

    // The tree holds all five lines, although the page filter checked below lets just two of them
    // through.
    EXPECT_EQ(d.VST().Count(), 5);
    EXPECT_EQ(parentName(d, sid(102)), QStringLiteral("基礎"));
    EXPECT_EQ(parentName(d, sid(105)), QStringLiteral("掘削"));
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->Filter(), QStringLiteral("NODE_LEVEL = 0"));
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->RecordCount(), 2);
    EXPECT_EQ(d.VST().Data(d.VST().FocusedNode).R_M_SUB_ID, sid(101));
    // The label is the path of parent names above the page, so it is empty on the top page.
    EXPECT_TRUE(d.L_KOMOKU_NAME.isEmpty());
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
    EXPECT_EQ(d.OLD_KOJI_ID, QString());
    // Opening records one point itself. It is the base state: undo does not go below it.
    ASSERT_EQ(d.SL_SV_LIST().size(), 1);
    EXPECT_EQ(d.SL_SV_LIST().first().size(), 30);
    EXPECT_TRUE(dm.MITSUMORI_SV_POINT_WRITE_FLG);
    EXPECT_TRUE(dm.CHANGE_POST_FLG);
}

TEST_F(DocumentCoreTest, MissingRoundingModesAndLinesMakeTheEstimateChanged)
{
    // Just the key is given: both rounding modes are null and there is no line, so opening has to
    // supply all of them.
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID) VALUES ('0000000001')"));
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    // Compared with the company row rather than a fixed text, so the check holds for whatever mode
    // the test database carries.
    EXPECT_EQ(hf("TAX_HASU").AsString(), lookup.CDS_T_KAISYA->FieldByName(QStringLiteral("TAX_HASU")).AsString());
    EXPECT_FALSE(hf("KEI_HASU").IsNull());
    // The one new line has its node and is a pending change.
    EXPECT_EQ(d.VST().Count(), 1);
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("M_ID")).AsString(), sid(1));
    // What opening filled in counts as unsaved work, though the user has not typed anything.
    EXPECT_TRUE(d.DATA_CHANGE_CHECK());
}

// An old or imported estimate without a tax rounding mode: the company's mode
// is written on opening, and the figures that follow are those of the lines
// (the non-taxable line stays out of the tax), as when the mode was stored.
TEST_F(DocumentCoreTest, AnEmptyTaxModeOnOpeningKeepsNonTaxableLinesOutOfTheTax)
{
    // The same estimate with the mode stored and with the mode missing; both passes expect the
    // same figures. The quotes belong to the first value because it is put into the SQL as it
    // stands, next to the keyword NULL.
    for (const char *mode : {"'切捨て'", "NULL"}) {
        SCOPED_TRACE(mode);
        // The second pass inserts the same ids again, so the rows of the first have to go.
        exec(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
        exec(QStringLiteral("DELETE FROM T_MITSUMORI"));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, TANKA_KUBUN, TAX_RITSU, TAX_HASU, KEI_HASU, "
                            "M_SUM_UCHIWAKE, M_KOJI_KEI, M_KEI, M_HIKAZEI, M_TAX, M_KEI_KOMI) VALUES "
                            "('%1', '1', '税抜', 10, %2, '切捨て', 1500, 1500, 1500, 1000, 50, 1550)")
                 .arg(sid(1), QString::fromUtf8(mode)));
        line(sid(1), 101, 0, 0, QStringLiteral("課税"), 500);
        line(sid(1), 102, 0, 0, QStringLiteral("非課税"), 1000);
        // This mark makes the line of 1000 non-taxable; line() leaves the column unset.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET TAX_FLG = '※' WHERE M_SUB_ID = '%1'").arg(sid(102)));
        TMitsumoriDocument d(dm, lookup);
        d.OPEN_M_ID = sid(1);
        ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
        EXPECT_EQ(hf("M_HIKAZEI").AsMoney(), Money::fromInt(1000));
        // Taxable are 1500 - 1000 = 500, and 10 % of that is 50. Had the non-taxable line slipped
        // into the base, the tax would be 150 and the total 1650 instead of 1550.
        EXPECT_EQ(hf("M_TAX").AsMoney(), Money::fromInt(50));
        EXPECT_EQ(hf("M_KEI_KOMI").AsMoney(), Money::fromInt(1550));
        // Closed inside the loop, since the next pass deletes the rows and opens another document
        // on the same datasets.
        d.Close();
    }
}

TEST_F(DocumentCoreTest, AMissingEstimateIsRefusedWithItsMessage)
{
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(99);
    EXPECT_FALSE(d.Open());
    EXPECT_EQ(d.ErrorText, TMitsumoriDocument::MissingText);
    // A refused opening leaves no header dataset open behind it.
    EXPECT_FALSE(dm.CDS_MITSUMORI->Active());
}

TEST_F(DocumentCoreTest, ANewEstimateTakesTheCompanyDefaults)
{
    // The row is put into the database first and the document then opens it by its id, since
    // Open() refuses an id without a row. NO_ID would mean that no row was made.
    const QString id = dm.INSERT_T_MITSUMORI();
    ASSERT_NE(id, TDM_db_m::NO_ID);
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    // Makes Open() fill in the defaults instead of taking the row as it is. The first successful
    // Commit() clears it again.
    d.IS_NEW = true;
    d.INS_M_FOLDER_ID = sid(3);
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();

    ds::ClientDataSet &k = *lookup.CDS_T_KAISYA;
    // Hands out the raw value, so that a company setting that is null has to arrive as null in the
    // header and not as an empty text or zero.
    auto company = [&](const char *n) { return k.FieldByName(QString::fromLatin1(n)).Value(); };
    EXPECT_EQ(hf("M_TITLE").AsString(), QStringLiteral("御　見　積　書"));
    EXPECT_TRUE(hf("KOJI_NAME").AsString().isEmpty());
    EXPECT_EQ(hf("KEISYO").Value(), company("INI_KEISYO"));
    EXPECT_EQ(hf("TAX_RITSU").AsFloat(), k.FieldByName(QStringLiteral("TAX_RITSU")).AsFloat());
    EXPECT_EQ(hf("TAX_PRINT").Value(), company("M_TAX_PRINT"));
    EXPECT_EQ(hf("TANKA_HOU").Value(), company("INI_TANKA_HOU"));
    EXPECT_EQ(hf("M_FOLDER_ID").AsString(), sid(3));
    EXPECT_EQ(hf("M_DATE").AsTimestamp().toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(hf("M_KOMOKU1_STR").Value(), lookup.CDS_T_KAISYA_M->FieldByName(QStringLiteral("M_KOMOKU1_STR")).Value());
    EXPECT_EQ(dm.CDS_MITSUMORI_Y->FieldByName(QStringLiteral("Y_KOMOKU1_STR")).Value(),
              lookup.CDS_T_KAISYA_Y->FieldByName(QStringLiteral("Y_KOMOKU1_STR")).Value());
    EXPECT_EQ(hf("M_H_FUKURIHI").AsInteger(), 0);
    // The defaults are still pending here; the database gets them with the Commit() below.
    EXPECT_TRUE(d.DATA_CHANGE_CHECK());

    // Saved once, it is an existing estimate with the defaults stored.
    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    EXPECT_FALSE(d.IS_NEW);
    EXPECT_TRUE(d.COMMIT_FLG);
    EXPECT_EQ(stored(QStringLiteral("SELECT M_TITLE FROM T_MITSUMORI WHERE M_ID = '%1'").arg(id)).toString(),
              QStringLiteral("御　見　積　書"));
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
}

TEST_F(DocumentCoreTest, TheCompanyFolderRuleOverridesTheChosenFolder)
{
    exec(QStringLiteral("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, M_FOLDER_NAME) VALUES ('0000000042', '42', 'F')"));
    // The flag switches the rule on. Folder 42 differs from the source's folder 5, so the result
    // below can come from the rule alone.
    exec(QStringLiteral("UPDATE T_KAISYA SET M_FOLDER_FLG = '1', M_FOLDER_ID = '0000000042'"));
    // The settings were changed behind the lookup datasets; without the refresh the document would
    // still work with the old ones.
    lookup.Master_Refresh();
    // The source of the copy, stored under an id of its own.
    storedEstimate(sid(500));
    const QString id = dm.INSERT_T_MITSUMORI();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    d.IS_NEW = true;
    d.INS_COPY_MODE = true;  // a copy keeps the source's folder unless the rule says otherwise
    d.INS_COPY_M_ID = sid(500);
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(hf("M_FOLDER_ID").AsString(), sid(42));

    // A folder that is gone falls back to the root.
    exec(QStringLiteral("DELETE FROM T_M_FOLDER WHERE M_FOLDER_ID = '0000000042'"));
    // The answer changes although the lookup data was not refreshed after the delete.
    EXPECT_EQ(d.CHECK_M_FOLDER_ID(), TDM_db_m::NO_ID);
}

TEST_F(DocumentCoreTest, ACopyKeepsTheTreeAndTheFiguresUnderNewIds)
{
    storedEstimate(sid(500));
    // A figure the line rules would recompute (1 × 1000 ≠ 999): copied as is.
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_KEI = 999 WHERE M_SUB_ID = '%1'").arg(sid(101)));
    // Written out in full because line() cannot set M_PRINT_FLG. This is the sixth line of the
    // source, at the top level and without children.
    exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                        "KOMOKU_NAME, M_PRINT_FLG) VALUES ('0000000199', '0000000500', '0000001199', '0000000000', "
                        "0, '印刷しない', '1')"));
    const QString id = dm.INSERT_T_MITSUMORI();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    d.IS_NEW = true;
    d.INS_COPY_MODE = true;
    d.INS_COPY_M_ID = sid(500);
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();

    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("（コピー） 元の工事"));
    // The source's folder, since the folder rule is not switched on in this test.
    EXPECT_EQ(hf("M_FOLDER_ID").AsString(), sid(5));
    // A copy takes a number of its own; name, folder and budget values come from the source.
    EXPECT_NE(hf("M_NO").AsString(), QStringLiteral("0007"));
    EXPECT_EQ(hf("M_ID").AsString(), id);
    EXPECT_EQ(dm.CDS_MITSUMORI_Y->FieldByName(QStringLiteral("Y_KOMOKU1")).AsString(), QStringLiteral("予算1"));
    EXPECT_FALSE(dm.ON_CALC_FLG);

    // Every source line under new ids, same shape; the unprinted one is kept
    // for the save but stays out of the tree, as after a reopen.
    EXPECT_EQ(d.VST().Count(), 5);
    // The line that is not printed is counted here instead of in the tree: 5 nodes and 1 held line
    // make up the 6 of the source.
    EXPECT_EQ(d.HeldLineCount(), 1);
    // No node carries an id of the source; the copied lines must not point back to its rows.
    EXPECT_EQ(d.VST().Find(sid(101)), tree::NoNode);
    ds::ClientDataSet all;
    // A second cursor on the same rows, free of the page filter and with its own position.
    // Locating in the lines dataset itself would be limited to the page and would move the focused
    // line.
    all.CloneCursor(*dm.CDS_MITSUMORI_SUB, true);
    ASSERT_TRUE(all.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("基礎")));
    EXPECT_EQ(all.FieldByName(QStringLiteral("M_KEI")).AsInteger(), 999);
    EXPECT_EQ(all.FieldByName(QStringLiteral("M_ID")).AsString(), id);
    // A top line in the source and still one in the copy. Find() uses the new id just read from
    // the copied row.
    EXPECT_EQ(parentName(d, all.FieldByName(QStringLiteral("M_SUB_ID")).AsString()), QString());
    ASSERT_TRUE(all.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("機械")));
    // Parent and child both have new link ids, so this holds only if the parent references were
    // translated together with the ids.
    EXPECT_EQ(parentName(d, all.FieldByName(QStringLiteral("M_SUB_ID")).AsString()), QStringLiteral("掘削"));

    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    // The held line is stored too: five shown lines and the one not printed.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB WHERE M_ID = '%1'").arg(id)).toInt(), 6);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB WHERE M_ID = '%1' AND M_PRINT_FLG = '1' "
                                    "AND KOMOKU_NAME = '印刷しない'")
                         .arg(id))
                  .toInt(),
              1);
    // The source still has its six lines; copying neither moves nor removes them.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB WHERE M_ID = '0000000500'")).toInt(), 6);
    // The saved copy shows what a reopened one shows.
    all.CloneCursor(*dm.CDS_MITSUMORI_SUB, true);
    // Six rows are in the table but five in the dataset: after the save the unprinted line is no
    // longer loaded.
    EXPECT_EQ(all.RecordCount(), 5);
    EXPECT_EQ(d.HeldLineCount(), 0);
}

TEST_F(DocumentCoreTest, AProjectEstimateTakesTheProjectValues)
{
    exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, CUST_ID, CUST_NAME, K_SAKI, ADDRESS1, "
                        "KOJI_BASYO) VALUES ('0000000077', '0077', '現場の工事', '0000000008', '施主', '様方', "
                        "'東京都', '現場')"));
    // The project has to be loaded into CDS_KOJI before the document opens; KOJI_INS_MODE then
    // makes Open() take the values from there.
    dm.CDS_KOJI->Params()[QStringLiteral("KOJI_ID")] = sid(77);
    dm.CDS_KOJI->Open(dm.SQLC_DB);
    const QString id = dm.INSERT_T_MITSUMORI();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    d.IS_NEW = true;
    d.KOJI_INS_MODE = true;
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
    EXPECT_EQ(hf("KOJI_ID").AsString(), sid(77));
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("現場の工事"));
    EXPECT_EQ(hf("CUST_NAME").AsString(), QStringLiteral("施主"));
    // The column names differ: the project's K_SAKI goes into the estimate's M_SAKI.
    EXPECT_EQ(hf("M_SAKI").AsString(), QStringLiteral("様方"));
    EXPECT_EQ(hf("KOJI_BASYO").AsString(), QStringLiteral("現場"));
    // The customer's name is taken over but not the id, although the project row has one
    // (0000000008).
    EXPECT_TRUE(hf("CUST_ID").IsNull());
    EXPECT_TRUE(hf("KEIYAKU_FLG").IsNull());
}

// ---------------------------------------------------------------- tree and pages

// A line inserted before the last line of a page takes over that line's
// content in an appended row: the children of that line now belong to a
// row that comes after them. A rebuild keeps them under it.
TEST_F(DocumentCoreTest, TheTreeSurvivesTheInsertThenRebuildCase)
{
    storedEstimate();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    ds::ClientDataSet &lines = *dm.CDS_MITSUMORI_SUB;
    // Stays on for the whole hand-made insert, because for a moment two rows share a link id. It
    // is switched off before the tree is rebuilt.
    d.SetInserting(true);
    // With the page filter off, Locate() and the rebuild reach all rows.
    lines.SetFiltered(false);
    lines.Append();
    // The new row already has its id right after Append(). It is kept because the row is looked up
    // in the tree later.
    const QString appended = lines.FieldByName(QStringLiteral("M_SUB_ID")).AsString();
    lines.FieldByName(QStringLiteral("M_LINK_ID")).SetAsString(sid(1101));
    lines.FieldByName(QStringLiteral("P_M_LINK_ID")).SetAsString(TDM_db_m::NO_ID);
    lines.FieldByName(QStringLiteral("NODE_LEVEL")).SetAsInteger(0);
    lines.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("基礎"));
    lines.Post();
    ASSERT_TRUE(lines.Locate(QStringLiteral("M_SUB_ID"), sid(101)));
    lines.Edit();
    // Row 101 gets a link id that no line names as parent, so it becomes a new line without
    // children in the old place.
    lines.FieldByName(QStringLiteral("M_LINK_ID")).SetAsString(sid(1999));
    lines.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("新しい行"));
    lines.Post();
    d.SetInserting(false);

    d.A_RE_MAKE_VST();
    // The five stored lines and the appended one.
    EXPECT_EQ(d.VST().Count(), 6);
    // Row 102 comes before its parent in the dataset now. A builder that expects parents first
    // would lose it or hang it in the wrong place.
    EXPECT_EQ(parentName(d, sid(102)), QStringLiteral("基礎"));
    EXPECT_EQ(parentName(d, sid(103)), QStringLiteral("基礎"));
    EXPECT_EQ(parentName(d, sid(105)), QStringLiteral("掘削"));
    const PVirtualNode kiso = d.VST().Find(appended);
    EXPECT_EQ(d.VST().Data(d.VST().FirstChild(kiso)).R_M_SUB_ID, sid(102));
    // Top level in row order: the new line, the roof, then the moved line.
    QStringList top;
    // NoNode as parent stands for the invisible root, so the loop visits the top level and nothing
    // below it.
    for (PVirtualNode n = d.VST().FirstChild(tree::NoNode); n != tree::NoNode; n = d.VST().NextSibling(n))
        top << d.VST().Data(n).R_KOMOKU_NAME;
    EXPECT_EQ(top, (QStringList{QStringLiteral("新しい行"), QStringLiteral("屋根"), QStringLiteral("基礎")}));
}

TEST_F(DocumentCoreTest, RowsWithoutAParentOrOnACycleStillGetNodes)
{
    storedEstimate();
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET P_M_LINK_ID = '0000009999' WHERE M_SUB_ID = '%1'").arg(sid(103)));
    // 102 and 105 name each other as parent.
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET P_M_LINK_ID = '%1' WHERE M_SUB_ID = '%2'").arg(sid(1105), sid(102)));
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    EXPECT_EQ(d.VST().Count(), 5);
    for (int id : {101, 102, 103, 104, 105})
        EXPECT_NE(d.VST().Find(sid(id)), tree::NoNode) << id;
}

TEST_F(DocumentCoreTest, FocusingALineRefiltersItsPageWithoutReloading)
{
    storedEstimate();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    ds::ClientDataSet &lines = *dm.CDS_MITSUMORI_SUB;
    // A pending change of a top line: a reload would lose it.
    lines.Edit();
    lines.FieldByName(QStringLiteral("TEKIYO")).SetAsString(QStringLiteral("未保存"));
    lines.Post();

    d.FocusLine(d.VST().Find(sid(105)));
    EXPECT_EQ(lines.Filter(), QStringLiteral("P_M_LINK_ID = '%1'").arg(sid(1102)));
    EXPECT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("M_SUB_ID")).AsString(), sid(105));
    // Names of the lines above, from the top down; the focused line's own name is not part of it.
    EXPECT_EQ(d.L_KOMOKU_NAME, QStringLiteral("基礎 - 掘削"));
    EXPECT_EQ(d.SV_P_M_LINK_ID, sid(1102));

    d.FocusLine(d.VST().Find(sid(104)));
    EXPECT_EQ(lines.Filter(), QStringLiteral("NODE_LEVEL = 0"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("M_SUB_ID")).AsString(), sid(104));
    EXPECT_TRUE(d.L_KOMOKU_NAME.isEmpty());
    ASSERT_TRUE(lines.Locate(QStringLiteral("M_SUB_ID"), sid(101)));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("TEKIYO")).AsString(), QStringLiteral("未保存"));
    EXPECT_GT(lines.ChangeCount(), 0);

    // Unlike A_LOCATE(), which leaves the focus alone when it finds nothing, LocateNode() with an
    // unknown id clears it.
    EXPECT_EQ(d.LocateNode(QStringLiteral("nothing")), tree::NoNode);
    EXPECT_EQ(d.VST().FocusedNode, tree::NoNode);
}

// ---------------------------------------------------------------- level and page navigation

// The stored estimate and two more top lines: 106 without children, 107
// with 108 under it. Top page: 101 (102 (105), 103), 104, 106, 107 (108).
class NavigationTest : public DocumentCoreTest {
protected:
    void openWide(TMitsumoriDocument &d)
    {
        storedEstimate();
        line(sid(1), 106, 0, 0, QStringLiteral("外構"), 10);
        line(sid(1), 107, 0, 0, QStringLiteral("設備"), 20);
        line(sid(1), 108, 107, 1, QStringLiteral("配管"), 20);
        d.OPEN_M_ID = sid(1);
        ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
    }
    // Data() needs a node, so the case without a focused line is answered before it is called.
    QString focusedId(TMitsumoriDocument &d)
    {
        const PVirtualNode n = d.VST().FocusedNode;
        return n == tree::NoNode ? QString() : d.VST().Data(n).R_M_SUB_ID;
    }
    // The dataset's current row. Compared with focusedId(), it shows whether tree and dataset
    // still stand on the same line.
    QString currentId() { return dm.CDS_MITSUMORI_SUB->FieldByName(QStringLiteral("M_SUB_ID")).AsString(); }
};

TEST_F(NavigationTest, LevelAndPageMovesKeepFocusPageAndRowTogether)
{
    TMitsumoriDocument d(dm, lookup);
    openWide(d);
    const QString top = QStringLiteral("NODE_LEVEL = 0");
    // Takes the id of the parent line and adds the 1000 that line() uses for link ids: page(101)
    // filters on 0000001101.
    auto page = [](int parent) { return QStringLiteral("P_M_LINK_ID = '%1'").arg(sid(parent + 1000)); };
    enum Cmd { Up, Down, Next, Prior };
    // One row is one command from one starting line. Where the command does not move, to is the
    // same line as from, so the checks below also prove that nothing changed. For "next" from 102
    // the parent is 101; its later siblings 104 and 106 have no children, 107 has, so the move
    // ends on 107's first child, 108.
    struct Case {
        const char *what;
        int from;
        Cmd cmd;
        doc::Nav result;
        int to;  // the focused line afterwards
        QString filter;
        QString label;
    } cases[] = {
        {"up from a top line asks for the cover", 101, Up, doc::Nav::ShowCover, 101, top, {}},
        {"up from level 2 focuses the parent on its page", 102, Up, doc::Nav::Focused, 101, top, {}},
        {"up from level 3", 105, Up, doc::Nav::Focused, 102, page(101), QStringLiteral("基礎")},
        {"down to the first child", 101, Down, doc::Nav::Focused, 102, page(101), QStringLiteral("基礎")},
        {"down from a line without children", 103, Down, doc::Nav::NeedsChild, 103, page(101), QStringLiteral("基礎")},
        {"next skips the parent's siblings without children", 102, Next, doc::Nav::Focused, 108, page(107),
         QStringLiteral("設備")},
        {"prior skips them backwards", 108, Prior, doc::Nav::Focused, 102, page(101), QStringLiteral("基礎")},
        {"next with no later sibling having children", 105, Next, doc::Nav::Nothing, 105, page(102),
         QStringLiteral("基礎 - 掘削")},
        {"prior from the parent's first sibling", 103, Prior, doc::Nav::Nothing, 103, page(101), QStringLiteral("基礎")},
        {"next from a top line", 104, Next, doc::Nav::Nothing, 104, top, {}},
        {"prior from a top line", 107, Prior, doc::Nav::Nothing, 107, top, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own starting line, so the cases do not depend on each other's order.
        d.FocusLine(d.VST().Find(sid(c.from)));
        doc::Navigation r;
        switch (c.cmd) {
        case Up: r = d.A_VST_UP(); break;
        case Down: r = d.A_VST_DOWN(); break;
        case Next: r.node = d.A_UCHIWAKE_NEXT(); break;
        case Prior: r.node = d.A_UCHIWAKE_PRIOR(); break;
        }
        // The two page moves return just a node. It is turned into the result type of the level
        // moves so that one set of checks serves all four commands.
        if (c.cmd == Next || c.cmd == Prior)
            r.what = r.node == tree::NoNode ? doc::Nav::Nothing : doc::Nav::Focused;
        EXPECT_EQ(r.what, c.result);
        // For ShowCover and Nothing the returned node is left open; what counts there is that
        // focus, row and page stay.
        if (c.result == doc::Nav::Focused || c.result == doc::Nav::NeedsChild) {
            EXPECT_EQ(r.node, d.VST().Find(sid(c.to)));
        }
        // Focus, current row, filter and label are checked together, because a move that updates
        // some of them would show one page and edit a line of another.
        EXPECT_EQ(focusedId(d), sid(c.to));
        EXPECT_EQ(currentId(), sid(c.to));
        EXPECT_EQ(dm.CDS_MITSUMORI_SUB->Filter(), c.filter);
        EXPECT_EQ(d.L_KOMOKU_NAME, c.label);
    }

    // Without a focused line: up asks for the cover, the others do nothing.
    d.VST().FocusedNode = tree::NoNode;
    EXPECT_EQ(d.A_VST_UP().what, doc::Nav::ShowCover);
    EXPECT_EQ(d.A_VST_DOWN().what, doc::Nav::Nothing);
    EXPECT_EQ(d.A_UCHIWAKE_NEXT(), tree::NoNode);
    EXPECT_EQ(d.VST().FocusedNode, tree::NoNode);
}

TEST_F(NavigationTest, AMoveFirstPostsThePendingLineEdit)
{
    TMitsumoriDocument d(dm, lookup);
    openWide(d);
    ds::ClientDataSet &lines = *dm.CDS_MITSUMORI_SUB;
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and could not stand in one list.
    for (auto move : {+[](TMitsumoriDocument &x) { x.A_VST_UP(); }, +[](TMitsumoriDocument &x) { x.A_UCHIWAKE_NEXT(); },
                      +[](TMitsumoriDocument &x) { x.SetFullExpanded(true); }}) {
        d.FocusLine(d.VST().Find(sid(105)));
        // Left in the edit state on purpose: the move itself has to post.
        lines.Edit();
        lines.FieldByName(QStringLiteral("TEKIYO")).SetAsString(QStringLiteral("入力中"));
        move(d);
        EXPECT_EQ(lines.State(), ds::DataSetState::Browse);
        ds::ClientDataSet all;
        all.CloneCursor(lines, true);
        ASSERT_TRUE(all.Locate(QStringLiteral("M_SUB_ID"), sid(105)));
        EXPECT_EQ(all.FieldByName(QStringLiteral("TEKIYO")).AsString(), QStringLiteral("入力中"));
    }
    // Expanding and collapsing set every node.
    auto all = [&](bool on) {
        for (PVirtualNode n = d.VST().First(); n != tree::NoNode; n = d.VST().Next(n))
            if (d.VST().Expanded(n) != on)
                return false;
        return true;
    };
    // The last move of the loop above expanded the whole tree.
    EXPECT_TRUE(all(true));
    d.SetFullExpanded(false);
    EXPECT_TRUE(all(false));
}

TEST_F(NavigationTest, TheStatusTextsNameLevelAndPlace)
{
    TMitsumoriDocument d(dm, lookup);
    openWide(d);
    struct Case {
        int line;
        const char *level;
        const char *row;
    } cases[] = {
        {101, "階層レベル:  1", "行:  1 / 4"},
        {107, "階層レベル:  1", "行:  4 / 4"},
        {103, "階層レベル:  2", "行:  2 / 2"},
        {105, "階層レベル:  3", "行:  1 / 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        d.FocusLine(d.VST().Find(sid(c.line)));
        const doc::RecordCountTexts t = d.Record_Count();
        EXPECT_EQ(t.level, QString::fromUtf8(c.level));
        EXPECT_EQ(t.row, QString::fromUtf8(c.row));
    }
    // Thousands are grouped (nodes alone are enough for the count).
    PVirtualNode last = tree::NoNode;
    // Added to the four top lines these make 1,004. No dataset rows belong to them, which shows
    // that the text is counted from the tree.
    for (int i = 0; i < 1000; ++i)
        last = d.VST().AddChild(tree::NoNode);
    d.VST().FocusedNode = last;
    EXPECT_EQ(d.Record_Count().row, QStringLiteral("行:  1,004 / 1,004"));

    // Without a focused line there is no place to name, and both texts are empty.
    d.VST().FocusedNode = tree::NoNode;
    EXPECT_TRUE(d.Record_Count().level.isEmpty());
    EXPECT_TRUE(d.Record_Count().row.isEmpty());
}

TEST_F(NavigationTest, LocateShowsTheLineOrLeavesEverythingWhereItWas)
{
    TMitsumoriDocument d(dm, lookup);
    openWide(d);
    d.LOCATE_M_SUB_ID = sid(99999);
    EXPECT_EQ(d.A_LOCATE(), tree::NoNode);
    EXPECT_EQ(focusedId(d), sid(101));
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->Filter(), QStringLiteral("NODE_LEVEL = 0"));

    d.LOCATE_M_SUB_ID = sid(105);
    EXPECT_EQ(d.A_LOCATE(), d.VST().Find(sid(105)));
    EXPECT_EQ(focusedId(d), sid(105));
    EXPECT_EQ(currentId(), sid(105));
    EXPECT_EQ(dm.CDS_MITSUMORI_SUB->Filter(), QStringLiteral("P_M_LINK_ID = '%1'").arg(sid(1102)));
    EXPECT_EQ(d.L_KOMOKU_NAME, QStringLiteral("基礎 - 掘削"));
}

// ---------------------------------------------------------------- cancel, lock

TEST_F(DocumentCoreTest, CancellingANewEstimateLeavesNoRow)
{
    // This puts a row into the table before the document opens, and cancelling has to take it away
    // again.
    const QString id = dm.INSERT_T_MITSUMORI();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    d.IS_NEW = true;
    ASSERT_TRUE(d.Open());
    ASSERT_TRUE(d.CancelDocument()) << d.ErrorText.toStdString();
    d.Close();
    // Counted without a condition, as the test has stored no other estimate.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")).toInt(), 0);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB")).toInt(), 0);
}

TEST_F(DocumentCoreTest, CancellingAnExistingEstimateDropsOnlyTheChangesSinceTheLastSave)
{
    storedEstimate();
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    // Neither edit is followed by Post(). Commit() still stores the first one, and
    // DATA_CHANGE_CHECK() reports the second one.
    dm.CDS_MITSUMORI->Edit();
    hf("KOJI_NAME").SetAsString(QStringLiteral("保存した名前"));
    ASSERT_TRUE(d.Commit()) << d.ErrorText.toStdString();
    dm.CDS_MITSUMORI->Edit();
    hf("KOJI_NAME").SetAsString(QStringLiteral("捨てる名前"));
    ASSERT_TRUE(d.DATA_CHANGE_CHECK());
    ASSERT_TRUE(d.CancelDocument());
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
    // Cancelling goes back to the last save, not to the state at opening, which had yet another
    // name.
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("保存した名前"));
    EXPECT_EQ(stored(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI")).toString(), QStringLiteral("保存した名前"));
}

TEST_F(DocumentCoreTest, ALockedEstimateIsLockedOnlyWhileLockingIsOn)
{
    storedEstimate();
    exec(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = '%1'").arg(TDM_db_m::LOCK_MARK));
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    EXPECT_TRUE(d.LOCK_FLG);
    // The lock mark stays in the estimate while the feature is switched off. LockCheck() then
    // answers false, so the setting outweighs the mark.
    exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 0"));
    lookup.Master_Refresh();
    EXPECT_FALSE(d.LockCheck(true));
    EXPECT_TRUE(shown.isEmpty());
    exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1"));
    lookup.Master_Refresh();
    // The argument decides just whether the user is told; the answer is the same either way.
    EXPECT_TRUE(d.LockCheck(false));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(d.LockCheck(true));
    EXPECT_EQ(shown.value(0), QStringLiteral("この見積書はロックされています。"));
    // Saving a locked estimate is refused.
    EXPECT_FALSE(d.A_SAVE());
}

// ---------------------------------------------------------------- two workstations

TEST_F(DocumentCoreTest, TwoEditorsOnOneEstimateNeverOverwriteEachOtherSilently)
{
    storedEstimate();
    // A second set of modules with its own connections to the same two databases, so the two
    // documents share nothing but the stored data.
    SecondWorkstation second(testdb::embedded(db->data), testdb::embedded(db->zip));
    TDM_db_m &otherModule = second.m;
    TDM_db_lookup &otherLookup = second.lookup;

    TMitsumoriDocument a(dm, lookup);
    a.OPEN_M_ID = sid(1);
    ASSERT_TRUE(a.Open());
    TMitsumoriDocument b(otherModule, otherLookup);
    b.OPEN_M_ID = sid(1);
    ASSERT_TRUE(b.Open());

    // Opening b made it the current document, so a has to be made current again before it is
    // edited and saved.
    a.MakeCurrent();
    dm.CDS_MITSUMORI->Edit();
    hf("KOJI_NAME").SetAsString(QStringLiteral("Aの名前"));
    ASSERT_TRUE(a.A_SAVE()) << a.ErrorText.toStdString();
    EXPECT_TRUE(shown.isEmpty());  // nobody else had saved

    b.MakeCurrent();
    otherModule.CDS_MITSUMORI->Edit();
    otherModule.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("Bの名前"));

    // B is warned with A's save time; No saves nothing and keeps B's edit.
    answer = MessageBox::Result::No;
    bool refused = false;
    // The out parameter tells a refusal by the user from a save that failed.
    EXPECT_FALSE(b.A_SAVE(&refused));
    EXPECT_TRUE(refused);
    ASSERT_EQ(shown.size(), 1);
    // Taken from A's header after its save. The question shown to B must name exactly this time.
    const QString aTime = hf("UPDATE_DATE").AsTimestamp().toSecondsText();
    EXPECT_EQ(shown[0], TMitsumoriDocument::SaveTimeText(aTime));
    EXPECT_EQ(lastRequest.buttons, MessageBox::Buttons::YesNo);
    // The default is the answer that overwrites nothing.
    EXPECT_EQ(lastRequest.defaultButton, MessageBox::Result::No);
    EXPECT_EQ(stored(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI")).toString(), QStringLiteral("Aの名前"));
    EXPECT_TRUE(b.DATA_CHANGE_CHECK());

    // While closing the question offers Cancel, the default.
    answer = MessageBox::Result::Cancel;
    // True stands for closing. Cancel is then a third way out, and again the default.
    EXPECT_EQ(b.SAVE_TIME_CHECK(true), doc::Answer::Cancel);
    EXPECT_EQ(lastRequest.buttons, MessageBox::Buttons::YesNoCancel);
    EXPECT_EQ(lastRequest.defaultButton, MessageBox::Result::Cancel);

    // B's user says Yes, but A saves again between the check and the commit:
    // the routine refuses, B keeps its edit and is told why.
    answer = MessageBox::Result::Yes;
    // With this Yes B agrees to overwrite the state A saved first, and no later one.
    ASSERT_EQ(b.SAVE_TIME_CHECK(false), doc::Answer::Yes);
    a.MakeCurrent();
    dm.CDS_MITSUMORI->Edit();
    hf("KOJI_NAME").SetAsString(QStringLiteral("Aの二度目"));
    // Commit() stores without the question that A_SAVE() asks first, which is what makes room for
    // a save between B's check and B's commit.
    ASSERT_TRUE(a.Commit()) << a.ErrorText.toStdString();
    b.MakeCurrent();
    EXPECT_FALSE(b.Commit());
    // Marks this failure as a conflict with another save, as opposed to other errors.
    ASSERT_TRUE(otherModule.SaveConflict);
    EXPECT_TRUE(b.ErrorText.contains(QStringLiteral("他のクライアント"))) << b.ErrorText.toStdString();
    EXPECT_FALSE(b.COMMIT_FLG);
    // The failed commit must not count as a save: the edit is still pending and can be saved
    // again.
    EXPECT_TRUE(b.DATA_CHANGE_CHECK());
    EXPECT_EQ(otherModule.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("Bの名前"));
    EXPECT_EQ(stored(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI")).toString(), QStringLiteral("Aの二度目"));

    // Asked again and answering Yes, B overwrites what it was shown.
    ASSERT_TRUE(b.A_SAVE()) << b.ErrorText.toStdString();
    EXPECT_EQ(stored(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI")).toString(), QStringLiteral("Bの名前"));
    EXPECT_TRUE(b.COMMIT_FLG);

    // The document is closed while its connections are still there, and they are dropped after
    // that.
    b.Close();
    otherModule.DisconnectDatabases();
}

// ---------------------------------------------------------------- snapshot

TEST_F(DocumentCoreTest, TheOpeningSnapshotIsPrivateUniqueAndDeletedAfterUse)
{
    storedEstimate();
    QTemporaryDir folder;
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = sid(1);
    ASSERT_TRUE(d.Open());
    ASSERT_TRUE(d.WriteSnapshot(folder.path())) << d.ErrorText.toStdString();
    const QString first = d.TMP_F_NAME;
    // The name starts with TMP, the estimate's id and the day, for example TMP0000000001_20240102.
    // What follows is not checked here except for being unique.
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("TMP%1_%2").arg(sid(1), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
    // The file holds the whole estimate in plain text, so neither the group nor other users may
    // read it.
    EXPECT_EQ(QFile::permissions(first) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the UTF-8 mark checked above, so that the text begins with the
    // heading.
    const QString content = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(content.startsWith(QStringLiteral("【表紙】\r\n")));
    EXPECT_TRUE(content.contains(QStringLiteral("\r\n【内訳】\r\n")));
    EXPECT_TRUE(content.contains(QStringLiteral("\"機械\"")));
    EXPECT_TRUE(content.contains(QStringLiteral("\"予算1\"")));
    // Ten line ends in all. A row too many, or one left out, changes the number.
    EXPECT_EQ(content.count(QStringLiteral("\r\n")), 5 + 5);

    // A second editor's snapshot of the same estimate in the same second.
    TMitsumoriDocument other(dm, lookup);
    ASSERT_TRUE(other.WriteSnapshot(folder.path()));
    EXPECT_NE(other.TMP_F_NAME, first);
    // This document is not closed in the test, so its file is deleted by hand.
    other.DeleteSnapshot();

    d.Close();
    // Close() removes the file itself and forgets its name.
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(d.TMP_F_NAME.isEmpty());
}

// ---------------------------------------------------------------- undo

class UndoTest : public DocumentCoreTest {
protected:
    void SetUp() override
    {
        DocumentCoreTest::SetUp();
        // The rows have to be stored before the document opens, and the base SetUp has to have run
        // before either.
        storedEstimate();
        d = std::make_unique<TMitsumoriDocument>(dm, lookup);
        d->OPEN_M_ID = sid(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        // Undo and lock ask yes or no, and the Ok set by default is not a Yes.
        answer = MessageBox::Result::Yes;
    }
    void TearDown() override
    {
        // The document refers to dm and lookup, so it goes before the base class takes them down.
        d.reset();
        DocumentCoreTest::TearDown();
    }
    ds::ClientDataSet &lines() { return *dm.CDS_MITSUMORI_SUB; }
    // Goes to a line as the tree would, and types a name into it.
    void type(int id, const QString &name)
    {
        go(id);
        lines().Edit();
        lines().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(name);
        lines().Post();
    }
    // The line must have a node, since an unknown id would be passed on as NoNode.
    void go(int id) { d->FocusLine(d->VST().Find(sid(id))); }
    // Read through a cursor of its own: moving the lines' cursor moves the
    // focused line with it.
    QString name(int id)
    {
        ds::ClientDataSet c;
        c.CloneCursor(lines(), true);
        // A row that is missing gives a text of its own, so it cannot be mistaken for a line with
        // an empty name.
        return c.Locate(QStringLiteral("M_SUB_ID"), sid(id)) ? c.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString()
                                                             : QStringLiteral("<none>");
    }
    QString focused() { return d->VST().Data(d->VST().FocusedNode).R_M_SUB_ID; }
    // A command over several rows: recording off, one point before it.
    void renameAll(const QString &suffix)
    {
        // Keeps the posts below from recording steps of their own; recording comes back when the
        // function is left.
        TMitsumoriDocument::RecordingOff off(*d);
        // Taken before the first change, so that undoing returns to the state before the command.
        // A point can be set by hand while recording is off.
        d->A_SV_POINT();
        // The command covers the lines of all pages, and the filter would limit the loop to the
        // one shown.
        lines().SetFiltered(false);
        for (lines().First(); !lines().Eof(); lines().Next()) {
            lines().Edit();
            auto &f = lines().FieldByName(QStringLiteral("KOMOKU_NAME"));
            f.SetAsString(f.AsString() + suffix);
            lines().Post();
        }
        lines().SetFiltered(true);
    }

    std::unique_ptr<TMitsumoriDocument> d;
};

TEST_F(UndoTest, TypingOnTwoLinesIsUndoneLineByLine)
{
    // Going to 104 inside the next call records this edit. The stack then holds the opening state
    // and one step per edited line.
    type(101, QStringLiteral("基礎工事"));
    type(104, QStringLiteral("屋根工事"));
    go(101);  // leaving the line records it
    shown.clear();

    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::UndoQuestionText);
    // The last edit goes first, and the focus returns to the line it was made on.
    EXPECT_EQ(name(104), QStringLiteral("屋根"));
    EXPECT_EQ(name(101), QStringLiteral("基礎工事"));
    EXPECT_EQ(focused(), sid(104));
    EXPECT_EQ(d->VST().Count(), 5);

    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(name(101), QStringLiteral("基礎"));
    EXPECT_EQ(focused(), sid(101));
    // Restoring rows must not leave recording switched off, or later edits could not be undone.
    EXPECT_TRUE(dm.MITSUMORI_SV_POINT_WRITE_FLG);

    // Nothing left: no question.
    shown.clear();
    // What is left is the opening point, which is not a step.
    EXPECT_FALSE(d->A_UNDO());
    EXPECT_TRUE(shown.isEmpty());
    // Undoing all steps leads back to the opened estimate, so closing would have nothing to save.
    EXPECT_FALSE(d->DATA_CHANGE_CHECK());
}

TEST_F(UndoTest, ACommandOverManyRowsIsOneStepAndNoAnswerKeepsIt)
{
    type(104, QStringLiteral("屋根工事"));
    renameAll(QStringLiteral("*"));
    go(101);
    EXPECT_EQ(name(105), QStringLiteral("機械*"));

    answer = MessageBox::Result::No;
    // A No leaves the rows and the step as they are, so the same undo can be asked for again
    // below.
    EXPECT_FALSE(d->A_UNDO());
    EXPECT_EQ(name(105), QStringLiteral("機械*"));

    answer = MessageBox::Result::Yes;
    ASSERT_TRUE(d->A_UNDO());
    for (int id : {101, 102, 103, 105})
        EXPECT_FALSE(name(id).endsWith(QLatin1Char('*'))) << id;
    EXPECT_EQ(name(104), QStringLiteral("屋根工事"));
}

TEST_F(UndoTest, AppendedAndDeletedRowsComeBackWithTheirTree)
{
    {
        go(104);
        TMitsumoriDocument::RecordingOff off(*d);
        d->A_SV_POINT();
        lines().Delete();
        // The row was removed in the dataset, and the tree is built again from the rows that are
        // left.
        d->A_MAKE_VST();
    }
    EXPECT_EQ(d->VST().Count(), 4);
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(d->VST().Count(), 5);
    EXPECT_EQ(name(104), QStringLiteral("屋根"));
    // The focus was on 104 when the point was taken, and it comes back with the row.
    EXPECT_EQ(focused(), sid(104));

    {
        TMitsumoriDocument::RecordingOff off(*d);
        d->A_SV_POINT();
        lines().Append();
        lines().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("追加"));
        lines().Post();
        d->A_MAKE_VST();
    }
    EXPECT_EQ(d->VST().Count(), 6);
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(d->VST().Count(), 5);
    // The row that was appended and undone leaves no trace among the pending changes.
    EXPECT_FALSE(d->DATA_CHANGE_CHECK());
}

TEST_F(UndoTest, HeaderChangesRideOnTheLineStepAndSavingEmptiesTheStack)
{
    type(101, QStringLiteral("基礎工事"));
    go(104);
    const int steps = d->SL_SV_LIST().size();
    hf("KOJI_NAME");
    dm.CDS_MITSUMORI->Edit();
    hf("KOJI_NAME").SetAsString(QStringLiteral("新しい工事"));
    dm.CDS_MITSUMORI->Post();
    go(101);  // the lines did not change: the top point is replaced
    EXPECT_EQ(d->SL_SV_LIST().size(), steps);

    ASSERT_TRUE(d->Commit()) << d->ErrorText.toStdString();
    // Saving starts the stack again with one base point, so undo cannot go back behind the stored
    // state.
    ASSERT_EQ(d->SL_SV_LIST().size(), 1);
    shown.clear();
    EXPECT_FALSE(d->A_UNDO());
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(UndoTest, RecordingComesBackWhenACommandThrows)
{
    // Stack unwinding runs the guard's destructor, which switches recording on again without any
    // code in the command.
    EXPECT_THROW(
        {
            TMitsumoriDocument::RecordingOff off(*d);
            EXPECT_FALSE(d->Recording());
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    EXPECT_TRUE(d->Recording());
}

// ---------------------------------------------------------------- lock

TEST_F(UndoTest, LockAndUnlockFollowTheLockSettings)
{
    // Feature off: lock explains, unlock and the check do nothing.
    exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 0, UNLOCK_PASSWORD = NULL"));
    // The document sees the lock settings through this dataset, so each change made by exec() is
    // followed by a refresh.
    lookup.CDS_T_LOCK->Refresh();
    EXPECT_FALSE(d->A_LOCK());
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockDisabledText);
    EXPECT_FALSE(d->LockCheck(true));

    exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1"));
    lookup.CDS_T_LOCK->Refresh();
    shown.clear();
    // An unsaved edit that locking must not store.
    type(101, QStringLiteral("未保存"));
    ASSERT_TRUE(d->A_LOCK());
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockQuestionText(false));
    // The mark reaches the database at once, without a save of the estimate.
    EXPECT_EQ(stored(QStringLiteral("SELECT LOCK_FLG FROM T_MITSUMORI")).toString(), TDM_db_m::LOCK_MARK);
    EXPECT_TRUE(d->COMMIT_FLG);
    // Only the mark was written; saving is refused from now on.
    shown.clear();
    EXPECT_FALSE(d->A_SAVE());
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
    // The name typed above has not gone into the table: locking wrote no line.
    EXPECT_EQ(stored(QStringLiteral("SELECT KOMOKU_NAME FROM T_MITSUMORI_SUB WHERE M_SUB_ID = '0000000101'")).toString(),
              QStringLiteral("基礎"));

    // With an unlock password the dialog decides; without one, the question.
    exec(QStringLiteral("UPDATE T_LOCK SET UNLOCK_PASSWORD = 'hash'"));
    lookup.CDS_T_LOCK->Refresh();
    // The callback stands in for the password dialog, and its result decides. A false leaves the
    // mark in place.
    EXPECT_FALSE(d->A_UNLOCK([] { return false; }));
    EXPECT_TRUE(d->LOCK_FLG);
    ASSERT_TRUE(d->A_UNLOCK([] { return true; }));
    EXPECT_TRUE(stored(QStringLiteral("SELECT LOCK_FLG FROM T_MITSUMORI")).isNull());

    exec(QStringLiteral("UPDATE T_LOCK SET UNLOCK_PASSWORD = NULL"));
    lookup.CDS_T_LOCK->Refresh();
    ASSERT_TRUE(d->A_LOCK());
    shown.clear();
    // An empty function will do while no password is set, because the question box is asked
    // instead.
    ASSERT_TRUE(d->A_UNLOCK({}));
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::UnlockQuestionText);
    EXPECT_TRUE(d->A_SAVE());
}

}  // namespace

namespace {

// A workstation whose line to the server runs through a relay the test cuts.
class CutLineTest : public ModulesFixture {
protected:
    // Does not call the base SetUp but does the wiring itself: the connection settings have to
    // lead through the relay before the databases are connected.
    void SetUp() override
    {
        db = testdb::freshServerCopy();
        relay = std::make_unique<testsupport::TcpRelay>(53051);
        // The relay must be listening before its port goes into the connection settings below.
        ASSERT_GT(relay->port(), 0);
        dm.DB_PARAMS = testdb::viaServer(db->data, relay->port());
        dm.ZIP_PARAMS = testdb::viaServer(db->zip, relay->port());
        dm.ConnectDatabases();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        // The datasets are built before the global pointers are set and the master data is opened
        // through them.
        Catalogue::BuildDataSets(dm, lookup, list);
        DM_db_m = &dm;
        DM_db_lookup = &lookup;
        DM_db_list = &list;
        ASSERT_TRUE(lookup.Master_Open());
    }
    void TearDown() override
    {
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
        // The connections run through the relay, so it is taken away after the base class has
        // finished with the modules.
        relay.reset();
    }
    // Connects directly to the server, not through the relay, so it reads what is really stored
    // there and none of the document's pending edits.
    QString storedName(const QString &id)
    {
        fb::Connection c;
        c.connect(testdb::viaServer(db->data));
        fb::Statement q(c, QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = :ID"));
        q.set(QStringLiteral("ID"), id);
        q.open();
        // Tells a row that has been removed from one that has an empty name.
        return q.fetch() ? q.asString(0) : QStringLiteral("(gone)");
    }

    std::unique_ptr<testsupport::TcpRelay> relay;
};

}  // namespace

// A save on a cut line says that the server cannot be reached, with and
// without the connection check, and keeps every edit; once the line is back
// and the workstation reconnected, another workstation's start leaves the
// new estimate alone and the save stores it.
TEST_F(CutLineTest, ASaveOnACutLineKeepsTheEditsAndTheReconnectedWorkstationStoresThem)
{
    const QString id = dm.INSERT_T_MITSUMORI();
    ASSERT_NE(id, TDM_db_m::NO_ID);
    TMitsumoriDocument d(dm, lookup);
    d.OPEN_M_ID = id;
    d.IS_NEW = true;
    ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
    ds::ClientDataSet &h = *dm.CDS_MITSUMORI;
    h.Edit();
    h.FieldByName(QStringLiteral("KOJI_NAME")).SetValue(QStringLiteral("浴室改修"));
    h.Post();

    // Cut after the edit is posted, so the document has something to lose when the save fails.
    relay->setDown(true);
    // The flag is a text, not a bool. The second pass saves the same pending edit again, which
    // works only if the first failure kept it.
    for (const char *check : {"False", "True"}) {
        SCOPED_TRACE(check);
        dm.CONNECT_CHK_FLG = QString::fromLatin1(check);
        shown.clear();
        bool refused = false;
        // The failure has to come back as a false result and a message; no exception may leave the
        // call.
        EXPECT_NO_THROW(EXPECT_FALSE(d.SaveSequence(&refused, true)));
        // last() may not be called on an empty list, so the test stops here if nothing was shown.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.last().contains(TDM_db_m::ServerLostText)) << shown.join(u'|').toStdString();
        // With the check off nothing else reconnects: the message says how.
        EXPECT_EQ(shown.join(u'|').contains(TDM_db_m::ReconnectHintText), dm.CONNECT_CHK_FLG == u"False")
            << shown.join(u'|').toStdString();
        EXPECT_FALSE(shown.join(u'|').contains(QLatin1String("connection"))) << shown.join(u'|').toStdString();
        EXPECT_EQ(h.FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("浴室改修"));
        EXPECT_TRUE(d.DATA_CHANGE_CHECK());
    }

    relay->setDown(false);
    dm.CONNECT_CHK_FLG = QStringLiteral("True");
    ASSERT_TRUE(dm.DB_CONNECT_CHK());  // the program's own reconnect
    SecondWorkstation other(testdb::viaServer(db->data), testdb::viaServer(db->zip));
    // The result is the number of rows removed. The new estimate has not been saved yet, and 0
    // shows that the clean-up does not take it for abandoned, neither from another workstation nor
    // from its own.
    EXPECT_EQ(reserved_rows::RemoveAbandoned(other.m.SQLC_DB), 0);
    EXPECT_EQ(reserved_rows::RemoveAbandoned(dm.SQLC_DB), 0);
    shown.clear();
    bool refused = false;
    // The same document and the same edit as before the cut; nothing was typed again.
    EXPECT_TRUE(d.SaveSequence(&refused, true)) << shown.join(u'|').toStdString();
    EXPECT_EQ(storedName(id), QStringLiteral("浴室改修"));
}
