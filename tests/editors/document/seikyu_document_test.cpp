// The open invoice without a window: its opening modes, editing, saving,
// undo, lock and cancel, a new invoice read from an estimate or copied from
// another invoice, and the output checks every document shares.
#include "editors/document/seikyu_document.h"
#include "editors/document/tax_checks.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"

#include <QDate>

namespace {

// Pads to ten digits, so sid(901) gives "0000000901". The stored ids are text compared as text,
// which is why the literals such as '0000000031' further down must carry the same leading zeros to
// match sid(31).
QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

// Answers every request with `answer` and keeps what was asked.
struct Recorder : doc::IPrompts {
    // One answer serves every request until a test changes it, so an action that asks twice gets
    // the same reply both times.
    doc::PromptReply answer = doc::PromptReply::Yes;
    QList<doc::PromptRequest> seen;
    doc::PromptReply Show(const doc::PromptRequest &r) override
    {
        // The request is kept before the answer goes back, so a question answered No is counted
        // like one answered Yes.
        seen << r;
        return answer;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &r : seen)
            t << r.text;
        return t;
    }
};

// Each test starts from the modules set up by the base fixture, and adds at most one open document
// at a time, the recorder that answers its prompts, and a separate list for plain message boxes. A
// test can therefore tell which of the two ways a message took.
class SeikyuDocumentTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        // Message boxes are answered Yes and their texts kept in boxes, so nothing waits for a
        // user. A text landing there instead of in prompts shows that a message went around the
        // document's own prompts.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes << r.text;
            return MessageBox::Result::Yes;
        });
    }
    void TearDown() override
    {
        // The document was built on dm and lookup, so it is destroyed before the base fixture
        // takes those down. F_seikyu_sub points at the open document and is cleared with it, or it
        // would carry a dangling pointer into the next test.
        docs.clear();
        F_seikyu_sub = nullptr;
        ModulesFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    // Reads the first column of the first row straight from the database, past the client
    // datasets, so it shows what was saved and not what is being edited. With no row it gives an
    // invalid QVariant, which toString() turns into an empty text and toInt() into 0.
    QVariant stored(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() ? s.value(0) : QVariant();
    }
    // The header dataset belongs to dm and not to a document, so this reads the invoice opened
    // last. After a second open() the values are those of the second invoice.
    ds::Field &hf(const char *name) { return dm.CDS_SEIKYU->FieldByName(QString::fromLatin1(name)); }

    // An invoice with lines 1 (with 2 under it) and 3 at the top.
    void storedInvoice(const QString &id = sid(901))
    {
        // The rounding modes are stored here, so opening has no gap to fill and the invoice counts
        // as unchanged. The total columns are left out; tests that look at totals set them or run
        // a recalculation.
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, UPDATE_DATE) "
                            "VALUES ('%1', '0042', '元の工事', 10, '切捨て', '切捨て', TIMESTAMP '2024-01-02 03:04:05')")
                 .arg(id));
        invoiceLine(id, 201, 0, 0, QStringLiteral("基礎"), 1000);
        invoiceLine(id, 202, 201, 1, QStringLiteral("掘削"), 1000);
        invoiceLine(id, 203, 0, 0, QStringLiteral("屋根"), 500);
    }
    void invoiceLine(const QString &sId, int id, int parent, int level, const QString &name, int kei,
                     const char *printFlg = nullptr)
    {
        // The first arg call fills %1 to %4 together, and the calls after it fill the lowest
        // number left, so their order must follow the numbering. The quantity is 1 and %7 is used
        // twice, so unit price and amount are equal. A null printFlg becomes SQL NULL, an ordinary
        // line.
        exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, S_SU, S_TANKA, S_KEI, S_PRINT_FLG) VALUES ('%1', '%2', '%3', "
                            "'%4', %5, 0, '%6', 1, %7, %7, %8)")
                 .arg(sid(id), sId, sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name)
                 .arg(kei)
                 .arg(printFlg ? QStringLiteral("'%1'").arg(QLatin1String(printFlg)) : QStringLiteral("NULL")));
    }
    // An estimate of 1,050 over three levels: 1 > 2 > 3, and 4 at the top.
    void storedEstimate(const QString &id = sid(50))
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, "
                            "M_SUM_UCHIWAKE, M_KOJI_KEI, M_KEI, M_TAX, M_KEI_KOMI, M_KOMOKU1_STR, M_KOMOKU1) VALUES "
                            "('%1', 'E-77', '見積の工事', '顧客', 10, '切捨て', '切捨て', 1050, 1050, 1050, 105, 1155, "
                            "'工期', '三か月')")
                 .arg(id));
        estimateLine(id, 301, 0, 0, QStringLiteral("基礎"), 1000);
        estimateLine(id, 302, 301, 1, QStringLiteral("掘削"), 1000);
        estimateLine(id, 303, 302, 2, QStringLiteral("機械"), 1000);
        estimateLine(id, 304, 0, 0, QStringLiteral("屋根"), 50);
    }
    void estimateLine(const QString &mId, int id, int parent, int level, const QString &name, int kei,
                      const char *printFlg = nullptr)
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, M_SYOKEI, Y_KEI, M_PRINT_FLG) VALUES "
                            "('%1', '%2', '%3', '%4', %5, 0, '%6', 1, %7, %7, %7, 1, %8)")
                 .arg(sid(id), mId, sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name)
                 .arg(kei)
                 .arg(printFlg ? QStringLiteral("'%1'").arg(QLatin1String(printFlg)) : QStringLiteral("NULL")));
    }
    TSeikyuDocument &open(const QString &id, bool isNew = false,
                          const std::function<void(TSeikyuDocument &)> &mode = {})
    {
        // The previous document is destroyed before the new one is built, so two never share the
        // datasets of dm. A reference returned by an earlier open() is dead from here on; callers
        // must take what they still need from it first.
        docs.clear();
        F_seikyu_sub = nullptr;
        docs.push_back(std::make_unique<TSeikyuDocument>(dm, lookup));
        TSeikyuDocument &d = *docs.back();
        d.SetPrompts(&prompts);
        d.OPEN_S_ID = id;
        d.IS_NEW = isNew;
        // The mode flags must be set before Open(), which acts on them: a copy, for one, is made
        // while opening.
        if (mode)
            mode(d);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. A
        // failed opening is reported with the document's error text, and the test goes on.
        EXPECT_TRUE(d.Open()) << d.ErrorText.toStdString();
        return d;
    }
    // Types a name into a line as the grid does: the line focused, edited, posted.
    void type(TSeikyuDocument &d, const QString &subId, const QString &name)
    {
        const PVirtualNode n = d.VST().Find(subId);
        ASSERT_NE(n, tree::NoNode);
        // Edit() below works on the dataset's current record, so the line has to be focused first.
        // Focusing another line is also what closes the previous line's edit as an undo point.
        d.FocusLine(n);
        ds::ClientDataSet &l = *dm.CDS_SEIKYU_SUB;
        l.Edit();
        l.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(name);
        l.Post();
    }
    QString storedName(const QString &subId)
    {
        return stored(QStringLiteral("SELECT KOMOKU_NAME FROM T_SEIKYU_SUB WHERE S_SUB_ID = '%1'").arg(subId))
            .toString();
    }
    // (level, name, parent's name, S_KEI) of every node in tree order.
    QStringList treeText(TSeikyuDocument &d)
    {
        // One text per node makes a whole tree comparable in a single check: a line of 1000 at
        // level 1 under 基礎 reads "1 掘削 <基礎> 1000". A top line has empty brackets.
        QStringList out;
        TSeikyuTree &t = d.VST();
        for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
            const PVirtualNode p = t.Parent(n);
            out << QStringLiteral("%1 %2 <%3> %4")
                       .arg(t.Level(n))
                       .arg(t.Data(n).R_KOMOKU_NAME, p == tree::NoNode ? QString() : t.Data(p).R_KOMOKU_NAME,
                            t.Data(n).R_S_KEI.toShortString());
        }
        return out;
    }
    void setCompany(const QString &assignments)
    {
        // The SQL goes around the lookup dataset, which would keep showing the old row; the
        // refresh after it makes the change visible to documents opened or used later. There is no
        // WHERE, so the assignments reach every row of the table.
        exec(QStringLiteral("UPDATE T_KAISYA SET %1").arg(assignments));
        lookup.CDS_T_KAISYA->Refresh();
    }
    void setLock(const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_LOCK SET %1").arg(assignments));
        lookup.CDS_T_LOCK->Refresh();
    }

    Recorder prompts;
    QStringList boxes;
    std::vector<std::unique_ptr<TSeikyuDocument>> docs;
};

// ---------------------------------------------------------------- edit, save, undo, lock

TEST_F(SeikyuDocumentTest, AnInvoiceIsEditedSavedUndoneAndLockedWithoutAWindow)
{
    storedInvoice();
    TSeikyuDocument &d = open(sid(901));
    EXPECT_EQ(F_seikyu_sub, &d);
    EXPECT_EQ(d.VST().Count(), 3);
    EXPECT_EQ(dm.CDS_SEIKYU_SUB->Filter(), QStringLiteral("NODE_LEVEL = 0"));
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
    ASSERT_EQ(d.SL_SV_LIST().size(), 1);
    EXPECT_EQ(d.SL_SV_LIST().first().size(), 30);
    EXPECT_TRUE(dm.SEIKYU_SV_POINT_WRITE_FLG);

    // Two typed lines, each followed by a move: two undo points more.
    type(d, sid(201), QStringLiteral("基礎工事"));
    type(d, sid(203), QStringLiteral("屋根工事"));
    // The line typed first was left when the second one was focused. The second needs this extra
    // move, or its edit would not yet be an undo point of its own.
    d.FocusLine(d.VST().Find(sid(201)));
    EXPECT_GE(d.SL_SV_LIST().size(), 2);
    for (const QString &e : d.SL_SV_LIST())
        EXPECT_EQ(e.size(), 30);
    EXPECT_TRUE(d.DATA_CHANGE_CHECK());

    // One undo takes back the last typed line, after the question.
    ASSERT_TRUE(d.A_UNDO());
    EXPECT_EQ(prompts.texts().value(0), doc::TOpenDocument::UndoQuestionText);
    EXPECT_EQ(d.VST().Data(d.VST().Find(sid(203))).R_KOMOKU_NAME, QStringLiteral("屋根"));
    EXPECT_EQ(d.VST().Data(d.VST().Find(sid(201))).R_KOMOKU_NAME, QStringLiteral("基礎工事"));

    // Saving stores what is left and restarts the undo list.
    prompts.seen.clear();
    ASSERT_TRUE(d.A_SAVE()) << d.ErrorText.toStdString();
    EXPECT_TRUE(prompts.seen.isEmpty());
    EXPECT_EQ(storedName(sid(201)), QStringLiteral("基礎工事"));
    EXPECT_EQ(storedName(sid(203)), QStringLiteral("屋根"));
    EXPECT_TRUE(d.COMMIT_FLG);
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
    // After a save the list holds a single entry again, as it did right after opening, so an undo
    // cannot go back behind what was stored.
    EXPECT_EQ(d.SL_SV_LIST().size(), 1);

    // Locked: the mark alone is stored; saving, the date and the auto-save
    // tick change nothing, and the tick says nothing.
    setLock(QStringLiteral("USE_FLG = 1, UNLOCK_PASSWORD = NULL"));
    // Typed before the lock is set, so there is an unsaved edit for the locked save and the ticks
    // to refuse, and for the tick after unlocking to store.
    type(d, sid(203), QStringLiteral("未保存"));
    ASSERT_TRUE(d.A_LOCK());
    EXPECT_EQ(stored(QStringLiteral("SELECT LOCK_FLG FROM T_SEIKYU")).toString(), TDM_db_m::LOCK_MARK);
    EXPECT_TRUE(d.LockCheck(false));
    prompts.seen.clear();
    EXPECT_FALSE(d.A_SAVE());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("この請求書はロックされています。")});
    EXPECT_FALSE(d.A_S_DATE([](const QDate &) { return QDate(2024, 5, 1); }));
    prompts.seen.clear();
    // Several ticks in a row, since the timer keeps running while an invoice is locked: the
    // refusal must stay silent each time, where A_SAVE on the same invoice does show its message.
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(d.AutoSaveTick());
    EXPECT_TRUE(prompts.seen.isEmpty());
    EXPECT_EQ(storedName(sid(203)), QStringLiteral("屋根"));

    // Unlocked again, the edit is saved by the next tick.
    ASSERT_TRUE(d.A_UNLOCK({}));
    EXPECT_TRUE(d.AutoSaveTick());
    EXPECT_EQ(storedName(sid(203)), QStringLiteral("未保存"));
    EXPECT_TRUE(boxes.isEmpty());  // everything went through the document's prompts
}

// An old or imported invoice without a tax rounding mode: the company's mode
// is written on opening and the non-taxable line stays out of the tax, as
// when the mode was stored.
TEST_F(SeikyuDocumentTest, AnEmptyTaxModeOnOpeningKeepsNonTaxableLinesOutOfTheTax)
{
    // The two passes must end in the same figures. The mode is pasted into the SQL as it stands,
    // so the stored value brings its own quotes and NULL does not.
    for (const char *mode : {"'切捨て'", "NULL"}) {
        SCOPED_TRACE(mode);
        // Both passes reuse the ids 901, 201 and 202, so the rows of the pass before must go
        // first.
        exec(QStringLiteral("DELETE FROM T_SEIKYU_SUB"));
        exec(QStringLiteral("DELETE FROM T_SEIKYU"));
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, TANKA_KUBUN, TAX_RITSU, TAX_HASU, KEI_HASU, "
                            "S_SUM_UCHIWAKE, S_KOJI_KEI, S_KEI, S_HIKAZEI, S_TAX, S_KEI_KOMI) VALUES "
                            "('%1', '1', '税抜', 10, %2, '切捨て', 1500, 1500, 1500, 1000, 50, 1550)")
                 .arg(sid(901), QString::fromUtf8(mode)));
        invoiceLine(sid(901), 201, 0, 0, QStringLiteral("課税"), 500);
        invoiceLine(sid(901), 202, 0, 0, QStringLiteral("非課税"), 1000);
        // This mark takes the 1000 line out of the tax: 10 % is charged on 500 alone, giving 50
        // and a total of 1550. Were the mark ignored, the tax would be 150 and the total 1650.
        exec(QStringLiteral("UPDATE T_SEIKYU_SUB SET TAX_FLG = '※' WHERE S_SUB_ID = '%1'").arg(sid(202)));
        open(sid(901));
        EXPECT_EQ(hf("S_HIKAZEI").AsMoney(), Money::fromInt(1000));
        EXPECT_EQ(hf("S_TAX").AsMoney(), Money::fromInt(50));
        EXPECT_EQ(hf("S_KEI_KOMI").AsMoney(), Money::fromInt(1550));
        // Closes the document before the next pass deletes the rows under it.
        docs.clear();
    }
}

TEST_F(SeikyuDocumentTest, AFailedSaveShowsItsErrorOffersTheExportAndKeepsTheEdits)
{
    storedInvoice();
    TSeikyuDocument &d = open(sid(901));
    type(d, sid(201), QStringLiteral("変更"));
    // Leaves the edited line so that its edit is in the undo list before the copy is taken. The
    // list compared after the failed save is then complete.
    d.FocusLine(d.VST().Find(sid(203)));
    const QStringList undo = d.SL_SV_LIST();
    int exports = 0;
    d.OnExport = [&] { ++exports; };
    // Another workstation deleted the invoice meanwhile.
    exec(QStringLiteral("DELETE FROM T_SEIKYU_SUB"));
    exec(QStringLiteral("DELETE FROM T_SEIKYU"));

    prompts.seen.clear();
    // The recorder answers Yes to both boxes, the error and the offer to export, so OnExport runs
    // once. The checks below hold the rule that a failed save takes nothing from the user: edits,
    // tree and undo list stay, and the invoice still counts as changed.
    EXPECT_FALSE(d.A_SAVE());
    ASSERT_EQ(prompts.seen.size(), 2);
    // The reason is told at once, not behind the box's details.
    EXPECT_EQ(prompts.seen[0].text,
              QStringLiteral("登録エラーが発生しました。\r\n\r\nこの請求書は他のクライアントで削除されました。"));
    EXPECT_TRUE(prompts.seen[0].detail.isEmpty());
    EXPECT_EQ(prompts.seen[0].icon, doc::PromptIcon::Error);
    EXPECT_EQ(prompts.seen[1].text, QStringLiteral("入力した内容をテキストファイルにエクスポートしますか？"));
    EXPECT_EQ(exports, 1);
    EXPECT_TRUE(d.DATA_CHANGE_CHECK());
    EXPECT_EQ(d.SL_SV_LIST(), undo);
    EXPECT_EQ(d.VST().Data(d.VST().Find(sid(201))).R_KOMOKU_NAME, QStringLiteral("変更"));
    EXPECT_FALSE(d.COMMIT_FLG);

    // No to the offer: nothing is exported.
    prompts.answer = doc::PromptReply::No;
    EXPECT_FALSE(d.A_SAVE());
    EXPECT_EQ(exports, 1);
}

// Another workstation's save holds the invoice: the box says so under the
// save error; the engine's own text of a failure stays in the details.
TEST_F(SeikyuDocumentTest, ARefusedSaveSaysWhyInTheBoxAndTheEngineTextInTheDetails)
{
    storedInvoice();
    TSeikyuDocument &d = open(sid(901));
    type(d, sid(201), QStringLiteral("変更"));
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(3);
    // Setting the column to itself changes no data, but until the rollback the uncommitted update
    // holds the row, as another client's running save would. The document's save then meets a
    // conflict on the header.
    other.execute(QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = KOJI_NAME WHERE S_ID = '%1'").arg(sid(901)));
    // Keeps the wait for the held row short, so the refusal comes soon.
    dm.SAVE_LOCK_TIMEOUT = 1;
    // No turns down the export offer that follows the error; no OnExport is set in this test.
    prompts.answer = doc::PromptReply::No;
    prompts.seen.clear();
    EXPECT_FALSE(d.A_SAVE());
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen[0].text,
              QStringLiteral("登録エラーが発生しました。\r\n\r\n") + TDM_db_m::RowBusyText(QStringLiteral("請求書")));
    EXPECT_TRUE(prompts.seen[0].detail.isEmpty());
    // The row must be free again before the second half. Otherwise the next save would fail on the
    // held row and not on the trigger.
    other.rollback();
    other.disconnect();

    // A line the table refuses: the engine's text goes to the details.
    dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'refused by test'"));
    dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE TRIGGER TR_TEST_REFUSE FOR T_SEIKYU_SUB BEFORE UPDATE AS "
                                               "BEGIN EXCEPTION E_TEST_REFUSED; END"));
    prompts.seen.clear();
    EXPECT_FALSE(d.A_SAVE());
    ASSERT_FALSE(prompts.seen.empty());
    EXPECT_EQ(prompts.seen[0].text, QStringLiteral("登録エラーが発生しました。"));
    EXPECT_TRUE(prompts.seen[0].detail.contains(QStringLiteral("refused by test")))
        << prompts.seen[0].detail.toStdString();
}

// ---------------------------------------------------------------- opening modes

TEST_F(SeikyuDocumentTest, EveryOpeningModeGivesItsInvoiceAndACancelDeletesTheReservedRow)
{
    storedInvoice();
    storedEstimate();
    // With S_FOLDER_FLG at 0 the new invoice goes into the folder handed over in INS_S_FOLDER_ID,
    // here sid(7). The test of the opening defaults sets the flag to 1 and gets the company's
    // folder instead.
    setCompany(QStringLiteral("S_M_NO_TENKI_FLG = '1', S_TENKI_FLG1 = '1', S_FOLDER_FLG = '0'"));
    const struct {
        const char *name;
        bool isNew;
        std::function<void(TSeikyuDocument &)> mode;
        bool readEstimate;
        QString koji;       // KOJI_NAME after opening
        int lines;          // lines in the tree
        bool sourceNumber;  // S_NO taken from the estimate
    } cases[] = {
        {"edit", false, {}, false, QStringLiteral("元の工事"), 3, false},
        {"new, no estimate chosen", true, [](TSeikyuDocument &d) { d.INS_S_FOLDER_ID = sid(7); }, false, QString(), 1,
         false},
        {"copy", true,
         [](TSeikyuDocument &d) {
             d.INS_COPY_MODE = true;
             d.INS_COPY_S_ID = sid(901);
         },
         false, QStringLiteral("（コピー） 元の工事"), 3, false},
        {"from an estimate", true, [](TSeikyuDocument &d) { d.INS_COPY_M_ID = sid(50); }, true,
         QStringLiteral("見積の工事"), 4, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new invoice is a row reserved in the table before its document opens; NO_ID means that
        // the reservation failed. The edit case opens the stored invoice 901, which the copy case
        // later uses as its source.
        const QString id = c.isNew ? dm.INSERT_T_SEIKYU() : sid(901);
        ASSERT_NE(id, TDM_db_m::NO_ID) << dm.LastErrorText.toStdString();
        // Read before opening, so it is the number given with the reservation. The blank invoice
        // and the copy must keep it, while the one read from the estimate must show E-77.
        const QString reservedNo =
            stored(QStringLiteral("SELECT S_NO FROM T_SEIKYU WHERE S_ID = '%1'").arg(id)).toString();
        TSeikyuDocument &d = open(id, c.isNew, c.mode);
        // Reading an estimate is a step of its own after Open(); INS_COPY_M_ID merely names the
        // source. A copied invoice, by contrast, is already complete once Open() returns.
        if (c.readEstimate) {
            ASSERT_TRUE(d.A_INS_MITSUMORI_READ());
        }
        EXPECT_EQ(hf("KOJI_NAME").AsString(), c.koji);
        EXPECT_EQ(d.VST().Count(), c.lines);
        // A new invoice counts as changed although nothing was typed, which is why cancelling one
        // asks first.
        EXPECT_EQ(d.DATA_CHANGE_CHECK(), c.isNew);
        if (!c.isNew)
            continue;
        EXPECT_EQ(hf("S_NO").AsString(), c.sourceNumber ? QStringLiteral("E-77") : reservedNo);
        if (QString(c.name) == QLatin1String("new, no estimate chosen")) {
            EXPECT_EQ(hf("S_TITLE").AsString(), QStringLiteral("御　請　求　書"));
            EXPECT_EQ(hf("S_FOLDER_ID").AsString(), sid(7));
            EXPECT_EQ(hf("TAX_PRINT").AsString(), QStringLiteral("消費税出力"));
            EXPECT_EQ(hf("S_DATE").AsTimestamp().toDate(), QDate::currentDate());
            EXPECT_EQ(d.VST().Data(d.VST().First()).R_KOMOKU_NAME, QString());
        }
        if (c.readEstimate) {
            EXPECT_EQ(hf("S_KOMOKU1_STR").AsString(), QStringLiteral("工期"));
            EXPECT_EQ(hf("S_KEI").AsInteger(), 1050);
            EXPECT_EQ(hf("S_KEI_TAX").AsInteger(), 105);
        }
        // Cancelled, the reserved row is gone with everything in it.
        prompts.seen.clear();
        // Cancel_Chk just asks; CANCEL_SUB does the work. The default button is No, so that a
        // stray Enter does not throw the new invoice away, and the recorder answers Yes to go on.
        EXPECT_TRUE(d.Cancel_Chk());
        EXPECT_EQ(prompts.seen.value(0).defaultButton, doc::PromptReply::No);
        d.CANCEL_SUB();
        EXPECT_FALSE(d.CLOSE_FLG);
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU WHERE S_ID = '%1'").arg(id)).toInt(), 0);
    }
    // The copy's source and the estimate are untouched.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU_SUB WHERE S_ID = '%1'").arg(sid(901))).toInt(), 3);
}

TEST_F(SeikyuDocumentTest, AnExistingInvoiceWithoutChangesCancelsWithoutAQuestionAndKeepsItsRow)
{
    storedInvoice();
    TSeikyuDocument &d = open(sid(901));
    EXPECT_TRUE(d.Cancel_Chk());
    EXPECT_TRUE(prompts.seen.isEmpty());
    type(d, sid(201), QStringLiteral("破棄"));
    prompts.answer = doc::PromptReply::No;
    // No means staying in the invoice, so the edit is still there and the next call asks again.
    // After Yes, CANCEL_SUB drops the edit; the stored name is the old one because it was not
    // saved in between.
    EXPECT_FALSE(d.Cancel_Chk());
    prompts.answer = doc::PromptReply::Yes;
    ASSERT_TRUE(d.Cancel_Chk());
    d.CANCEL_SUB();
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
    EXPECT_EQ(storedName(sid(201)), QStringLiteral("基礎"));
}

TEST_F(SeikyuDocumentTest, AThreeLevelEstimateGivesTheSameTreeWithFreshLinks)
{
    storedEstimate();
    const QString id = dm.INSERT_T_SEIKYU();
    TSeikyuDocument &d = open(id, true, [](TSeikyuDocument &x) { x.INS_COPY_M_ID = sid(50); });
    ASSERT_TRUE(d.A_INS_MITSUMORI_READ());
    EXPECT_EQ(treeText(d), (QStringList{QStringLiteral("0 基礎 <> 1000"), QStringLiteral("1 掘削 <基礎> 1000"),
                                        QStringLiteral("2 機械 <掘削> 1000"), QStringLiteral("0 屋根 <> 50")}));
    QSet<QString> links;
    TSeikyuTree &t = d.VST();
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        const TSeikyuTreeData &r = t.Data(n);
        links.insert(r.R_S_LINK_ID);
        EXPECT_FALSE(r.R_S_LINK_ID.isEmpty());
        EXPECT_GE(r.R_S_LINK_ID.toLongLong(), 1);
        // Catches the first estimate line in either form, since both its row id 301 and its link
        // 1301 leave 301. The check after the loop covers the exact links of all four lines.
        EXPECT_NE(r.R_S_LINK_ID.toLongLong() % 1000, 301 % 1000) << "the estimate's link was kept";
        const PVirtualNode p = t.Parent(n);
        // Fresh links are of use only if the children follow: each parent link must be the
        // parent's new link. A child still holding the estimate's number would have no parent when
        // the saved invoice is opened again.
        EXPECT_EQ(r.R_P_S_LINK_ID, p == tree::NoNode ? TDM_db_m::NO_ID : t.Data(p).R_S_LINK_ID);
        EXPECT_EQ(r.R_S_SU.toShortString(), QStringLiteral("1"));
        EXPECT_EQ(r.R_S_TANKA, r.R_S_KEI);
        EXPECT_EQ(r.R_S_SYOKEI, r.R_S_KEI);
    }
    // The set drops duplicates, so four entries for four lines prove that no link was given twice.
    EXPECT_EQ(links.size(), 4);
    for (int e : {1301, 1302, 1303, 1304})
        EXPECT_FALSE(links.contains(sid(e)));

    // Saved and opened again: the same tree.
    ASSERT_TRUE(d.A_SAVE()) << d.ErrorText.toStdString();
    // Taken before open(), which destroys d.
    const QStringList before = treeText(d);
    TSeikyuDocument &again = open(id);
    EXPECT_EQ(treeText(again), before);
}

TEST_F(SeikyuDocumentTest, ACopyKeepsTheLinksAndGivesEveryLineANewRowId)
{
    storedInvoice();
    const QString id = dm.INSERT_T_SEIKYU();
    TSeikyuDocument &d = open(id, true, [](TSeikyuDocument &x) {
        x.INS_COPY_MODE = true;
        x.INS_COPY_S_ID = sid(901);
    });
    TSeikyuTree &t = d.VST();
    QStringList links;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        // Link and parent link are checked as a pair. Kept unchanged together they still describe
        // the same tree inside the copy, whereas the row ids must be new because the source's
        // lines stay in the same table.
        links << t.Data(n).R_S_LINK_ID + u'/' + t.Data(n).R_P_S_LINK_ID;
        EXPECT_FALSE(QList<QString>({sid(201), sid(202), sid(203)}).contains(t.Data(n).R_S_SUB_ID));
    }
    EXPECT_EQ(links, (QStringList{sid(1201) + u'/' + TDM_db_m::NO_ID, sid(1202) + u'/' + sid(1201),
                                  sid(1203) + u'/' + TDM_db_m::NO_ID}));
}

// ---------------------------------------------------------------- excluded lines

TEST_F(SeikyuDocumentTest, AnExcludedLineIsStoredButCountsNeitherAfterTheCopyNorAfterAReopen)
{
    // The totals leave the excluded 5000 out: they are based on 100000. If the line slipped into
    // the sum, the estimate case would show 105000 and the copy, whose top lines are 1000 and 500,
    // would show 6500 instead of 1500.
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_RITSU, TAX_HASU, KEI_HASU, M_SUM_UCHIWAKE, "
                        "M_KOJI_KEI, M_KEI, M_TAX, M_KEI_KOMI) VALUES ('%1', 'E-1', 10, '切捨て', '切捨て', 100000, "
                        "100000, 100000, 10000, 110000)")
             .arg(sid(60)));
    estimateLine(sid(60), 401, 0, 0, QStringLiteral("本体"), 100000);
    estimateLine(sid(60), 402, 0, 0, QStringLiteral("除外"), 5000, "1");
    storedInvoice(sid(902));
    invoiceLine(sid(902), 204, 0, 0, QStringLiteral("除外"), 5000, "1");

    const struct {
        const char *name;
        std::function<void(TSeikyuDocument &)> mode;
        bool readEstimate;
        int expected;
    } cases[] = {
        {"from an estimate", [](TSeikyuDocument &x) { x.INS_COPY_M_ID = sid(60); }, true, 100000},
        {"a copy",
         [](TSeikyuDocument &x) {
             x.INS_COPY_MODE = true;
             x.INS_COPY_S_ID = sid(902);
         },
         false, 1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = dm.INSERT_T_SEIKYU();
        TSeikyuDocument &d = open(id, true, c.mode);
        if (c.readEstimate) {
            ASSERT_TRUE(d.A_INS_MITSUMORI_READ());
        }
        for (PVirtualNode n = d.VST().First(); n != tree::NoNode; n = d.VST().Next(n))
            EXPECT_NE(d.VST().Data(n).R_KOMOKU_NAME, QStringLiteral("除外"));
        // The excluded line is not in the tree but is not lost either: the document holds it aside
        // until the save. That is why the tree and the count are checked separately.
        EXPECT_EQ(d.HeldLineCount(), 1);
        d.A_ALL_RECALC();
        EXPECT_EQ(hf("S_SUM_UCHIWAKE").AsInteger(), c.expected);
        if (c.readEstimate) {
            EXPECT_EQ(hf("S_KEI").AsInteger(), 100000);
        }

        ASSERT_TRUE(d.A_SAVE()) << d.ErrorText.toStdString();
        EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU_SUB WHERE S_ID = '%1' AND S_PRINT_FLG IS NOT "
                                        "NULL AND KOMOKU_NAME = '除外'")
                             .arg(id))
                      .toInt(),
                  1);
        // Once saved, the held line is a stored row like the others, so nothing is held any more.
        // A count left at 1 could have the next save write it a second time.
        EXPECT_EQ(d.HeldLineCount(), 0);
        EXPECT_EQ(dm.CDS_SEIKYU_SUB->ChangeCount(), 0);
        // The open invoice now shows what a reopened one shows.
        const QStringList saved = treeText(d);
        TSeikyuDocument &again = open(id);
        EXPECT_EQ(treeText(again), saved);
        prompts.seen.clear();
        // False and no message mean that the balance did not move: the stored totals already leave
        // out the excluded line, so reopening and summing again changes nothing.
        EXPECT_FALSE(again.A_ALL_RECALC());
        EXPECT_TRUE(prompts.seen.isEmpty());
        EXPECT_EQ(hf("S_SUM_UCHIWAKE").AsInteger(), c.expected);
        if (c.readEstimate) {
            EXPECT_EQ(hf("S_KEI").AsInteger(), 100000);
        }
    }
}

// ---------------------------------------------------------------- sources gone

TEST_F(SeikyuDocumentTest, ASourceDeletedMeanwhileIsReportedAndTheInvoiceStaysAsItWas)
{
    storedInvoice();
    const struct {
        const char *name;
        std::function<void(TSeikyuDocument &)> mode;
        bool readEstimate;
    } cases[] = {
        {"an estimate", [](TSeikyuDocument &x) { x.INS_COPY_M_ID = sid(99); }, true},
        {"an invoice",
         [](TSeikyuDocument &x) {
             x.INS_COPY_MODE = true;
             x.INS_COPY_S_ID = sid(98);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before open(), because a copy looks for its source while opening and reports it
        // there. For an estimate the same message comes from the read that follows.
        prompts.seen.clear();
        const QString id = dm.INSERT_T_SEIKYU();
        TSeikyuDocument &d = open(id, true, c.mode);
        const QString title = hf("KOJI_NAME").AsString();
        if (c.readEstimate) {
            EXPECT_FALSE(d.A_INS_MITSUMORI_READ());
        }
        EXPECT_EQ(prompts.texts(), QStringList{TSeikyuDocument::SourceMissingText});
        EXPECT_EQ(hf("KOJI_NAME").AsString(), title);
        EXPECT_EQ(d.VST().Count(), 1);  // the one empty line
    }
}

// ---------------------------------------------------------------- output checks

TEST(TaxChecks, TheRateQuestionByDateRateAndSettingAsksWithNoFocused)
{
    // Two rules are at work. With the statutory check on, a rate other than 10 asks from 1 October
    // 2019 onwards, and the company's rate plays no part: 8 against 8 still asks, 10 against 8
    // does not. With it off, the rate is compared with the company's and the date plays no part,
    // so 8 against 8 in 2015 passes.
    const struct {
        const char *name;
        bool statutory;
        QDate date;
        int rate, company;
        bool asks;
    } cases[] = {
        {"8 %, the day before", true, QDate(2019, 9, 30), 8, 10, false},
        {"8 %, from the day", true, QDate(2019, 10, 1), 8, 8, true},
        {"8 %, no date", true, QDate(), 8, 10, false},
        {"10 % against another company rate", true, QDate(2023, 4, 1), 10, 8, false},
        {"company rate differs", false, QDate(2023, 4, 1), 10, 8, true},
        {"company rate equal", false, QDate(2015, 4, 1), 8, 8, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc::TaxRateFacts f;
        f.statutoryCheck = c.statutory;
        // An invoice without a date leaves the field at its default, rather than passing an
        // invalid date as if it were one.
        if (c.date.isValid())
            f.date = c.date;
        f.TAX_RITSU = Money::fromInt(c.rate);
        f.companyRate = Money::fromInt(c.company);
        Recorder r;
        r.answer = doc::PromptReply::No;
        // The check returns true when there is nothing to ask or the user agrees, and false when
        // the user says No. With No as the answer, the result alone shows whether the question
        // came up.
        EXPECT_EQ(doc::TAX_RITSU_CHECK(r, f), !c.asks);
        ASSERT_EQ(r.seen.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(r.seen[0].defaultButton, doc::PromptReply::No);
            EXPECT_EQ(r.seen[0].icon, doc::PromptIcon::Warning);
            EXPECT_TRUE(r.seen[0].text.startsWith(c.statutory ? QStringLiteral("消費税率が10%ではありません。")
                                                              : QStringLiteral("消費税率が初期設定と異なります。")));
            EXPECT_TRUE(r.seen[0].text.contains(QStringLiteral("消費税率：%1 %").arg(c.rate)));
            r.answer = doc::PromptReply::Yes;
            EXPECT_TRUE(doc::TAX_RITSU_CHECK(r, f));
        }
    }
    // A kind that asks only when its tax is printed.
    doc::TaxRateFacts printed;
    // TaxRateQuestion gives the text to be asked, and an empty text means no question. With tax
    // not printed, the rate of 8 in 2023 is of no concern to this kind of document.
    printed.onlyWhenPrinted = true;
    printed.TAX_PRINT = QStringLiteral("消費税なし");
    printed.date = QDate(2023, 4, 1);
    printed.TAX_RITSU = Money::fromInt(8);
    EXPECT_TRUE(doc::TaxRateQuestion(printed).isEmpty());
}

TEST(TaxChecks, TaxIncludedPricesAskOnlyWithTheCheckOn)
{
    const struct {
        bool on;
        const char *kubun;
        bool asks;
    } cases[] = {{true, "税込", true}, {true, "税抜", false}, {false, "税込", false}};
    for (const auto &c : cases) {
        Recorder r;
        r.answer = doc::PromptReply::No;
        // As with the rate, true means go on. The question needs both the check switched on and
        // tax-included prices, so the other two rows pass even though the recorder would answer
        // No.
        EXPECT_EQ(doc::TANKA_KUBUN_CHECK(r, c.on, QString::fromUtf8(c.kubun)), !c.asks);
        ASSERT_EQ(r.seen.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(r.seen[0].text, doc::TankaKubunQuestionText);
            EXPECT_EQ(r.seen[0].defaultButton, doc::PromptReply::No);
        }
    }
}

TEST_F(SeikyuDocumentTest, TheInvoiceDateDecidesItsTaxQuestion)
{
    storedInvoice();
    exec(QStringLiteral("UPDATE T_SEIKYU SET TAX_RITSU = 8, S_DATE = TIMESTAMP '2019-09-30 00:00:00'"));
    TSeikyuDocument &d = open(sid(901));
    prompts.answer = doc::PromptReply::No;
    // The rate is 8 and the date is the day before the change, so the check passes without a
    // question, even with No waiting as the answer.
    EXPECT_TRUE(d.TAX_RITSU_CHECK(true));
    EXPECT_TRUE(prompts.seen.isEmpty());
    // The callback takes the place of the date picker: it receives the date now shown and returns
    // the one chosen. Moving on by a single day, with the rate still 8, is enough to bring up the
    // question, and no save is needed in between.
    ASSERT_TRUE(d.A_S_DATE([](const QDate &shown) {
        EXPECT_EQ(shown, QDate(2019, 9, 30));
        return QDate(2019, 10, 1);
    }));
    EXPECT_FALSE(d.TAX_RITSU_CHECK(true));
    ASSERT_EQ(prompts.seen.size(), 1);
    EXPECT_EQ(prompts.seen[0].defaultButton, doc::PromptReply::No);
}

}  // namespace

// ---------------------------------------------------------------- opening steps

TEST_F(SeikyuDocumentTest, ANewInvoiceTakesItsDefaultsItemByItemAndTheCompanyFolderWhileItExists)
{
    exec(QStringLiteral("UPDATE T_KAISYA_M SET M_KOMOKU3_STR = '見積の三', M_KOMOKU3 = '見積の値'"));
    // Item 3 has a text in both tables, each different, so the value found in the invoice tells
    // which table it came from.
    exec(QStringLiteral("UPDATE T_KAISYA_S SET S_KOMOKU2_STR = '請求の二', S_KOMOKU3_STR = '請求の三', "
                        "S_KOMOKU3 = '請求の値'"));
    // setCompany refreshes just the main company table; these two datasets have to be refreshed by
    // hand or the new invoice would take the old defaults.
    lookup.CDS_T_KAISYA_M->Refresh();
    lookup.CDS_T_KAISYA_S->Refresh();
    exec(QStringLiteral("INSERT INTO T_S_FOLDER (S_FOLDER_ID, S_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, "
                        "S_FOLDER_NAME, IMG) VALUES ('0000000031', '31', '0000000031', '0000000000', 1, '現場', 0)"));
    // Each item has its own flag: 1 on item 3 takes the estimate's default, 0 on item 2 the
    // invoice's own. A mix of both shows that the choice is made item by item and not once for the
    // invoice.
    setCompany(QStringLiteral("S_TENKI_FLG3 = '1', S_TENKI_FLG2 = '0', S_FOLDER_FLG = '1', "
                              "S_FOLDER_ID = '0000000031', TAX_HASU = '四捨五入'"));
    const struct {
        const char *name;
        const char *companyFolder;  // S_FOLDER_ID of the company
        QString folder;             // the new invoice's
    } cases[] = {
        {"folder exists", "0000000031", sid(31)},
        {"folder gone", "0000000099", TDM_db_m::NO_ID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setCompany(QStringLiteral("S_FOLDER_ID = '%1'").arg(QLatin1String(c.companyFolder)));
        const QString id = dm.INSERT_T_SEIKYU();
        // A folder is handed over as well, but with S_FOLDER_FLG at 1 it is not used. The
        // company's folder 31 wins while its row exists; for 99, which has no row, the invoice
        // gets NO_ID and does not fall back to sid(7).
        TSeikyuDocument &d = open(id, true, [](TSeikyuDocument &d) { d.INS_S_FOLDER_ID = sid(7); });
        EXPECT_EQ(hf("S_FOLDER_ID").AsString(), c.folder);
        EXPECT_EQ(hf("S_TITLE").AsString(), QStringLiteral("御　請　求　書"));
        EXPECT_EQ(hf("TAX_PRINT").AsString(), QStringLiteral("消費税出力"));
        EXPECT_EQ(hf("KOJI_NAME").AsString(), QString());
        EXPECT_EQ(hf("S_DATE").AsTimestamp().toDate(), QDate::currentDate());
        EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("四捨五入"));
        // Item 3 from the estimate defaults, item 2 from the invoice's.
        EXPECT_EQ(hf("S_KOMOKU3_STR").AsString(), QStringLiteral("見積の三"));
        EXPECT_EQ(hf("S_KOMOKU3").AsString(), QStringLiteral("見積の値"));
        EXPECT_EQ(hf("S_KOMOKU2_STR").AsString(), QStringLiteral("請求の二"));
        EXPECT_EQ(d.VST().Count(), 1);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
        d.CANCEL_SUB();
    }
}

TEST_F(SeikyuDocumentTest, AProjectsNewInvoiceTakesItsCustomerAlsoWhenCopiedAndACombinedOneRunsItsHook)
{
    storedInvoice();
    exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, CUST_NAME, K_SAKI, ADDRESS1, KOJI_BASYO) "
                        "VALUES ('0000000077', '0077', '現場の工事', '施主', '様方', '東京都', '現場')"));
    // The project must be the open record of CDS_KOJI before the invoice is opened, since
    // KOJI_INS_MODE has its customer and name filled in from there.
    dm.CDS_KOJI->Params()[QStringLiteral("KOJI_ID")] = sid(77);
    dm.CDS_KOJI->Open(dm.SQLC_DB);
    int combined = 0;
    // The modes are combined on purpose. The lines come from invoice 901, but the header follows
    // the project, so the name is 現場の工事 and not the （コピー） name that a plain copy gets. The hook
    // must run exactly once during the opening.
    TSeikyuDocument &d = open(dm.INSERT_T_SEIKYU(), true, [&combined](TSeikyuDocument &d) {
        d.INS_COPY_MODE = true;
        d.INS_COPY_S_ID = sid(901);
        d.KOJI_INS_MODE = true;
        d.GOKEI_SEIKYU_MODE = true;
        d.OnGokeiSeikyu = [&combined](TSeikyuDocument &) { ++combined; };
    });
    EXPECT_EQ(hf("KOJI_ID").AsString(), sid(77));
    EXPECT_EQ(hf("CUST_NAME").AsString(), QStringLiteral("施主"));
    EXPECT_EQ(hf("S_SAKI").AsString(), QStringLiteral("様方"));
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("現場の工事"));
    EXPECT_EQ(d.VST().Count(), 3);  // the copied lines
    EXPECT_EQ(combined, 1);
    d.CANCEL_SUB();
}

TEST_F(SeikyuDocumentTest, TheAdvancesGiveTheBalanceAndAnUnchangedInvoiceStaysUnchanged)
{
    storedInvoice();
    exec(QStringLiteral("UPDATE T_SEIKYU SET S_KEI_KOMI = 165000 WHERE S_ID = '%1'").arg(sid(901)));
    // TAX_HASU is left out here, unlike in invoice 901. Opening fills in the company's mode, and
    // that alone makes the invoice count as changed.
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, TAX_RITSU, KEI_HASU, S_KEI_KOMI) "
                        "VALUES ('%1', '0043', 10, '切捨て', 88000)")
             .arg(sid(902)));
    invoiceLine(sid(902), 301, 0, 0, QStringLiteral("基礎"), 80000);
    // Differs from the 切捨て stored in invoice 901, which must keep its own mode: the company's mode
    // fills a gap and does not replace a stored value.
    setCompany(QStringLiteral("TAX_HASU = '切上げ'"));
    const struct {
        int id;
        int advanceA, advanceB;  // 0: none
        int uchikin;
        bool changed;  // the company's rounding filled in
    } cases[] = {
        {901, 30000, 20000, -50000, false},
        {902, 0, 0, 0, true},
    };
    // Runs on across both cases, so that each payment gets an id of its own.
    int nyukin = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        for (const int advance : {c.advanceA, c.advanceB})
            if (advance)
                exec(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, UCHIKIN_FLG, S_ID, N_KEI_KOMI) "
                                    "VALUES ('%1', '内金', '%2', %3)")
                         .arg(sid(nyukin++), sid(c.id))
                         .arg(advance));
        // A payment that is no advance does not count.
        exec(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, UCHIKIN_FLG, S_ID, N_KEI_KOMI) VALUES ('%1', NULL, '%2', 999)")
                 .arg(sid(nyukin++), sid(c.id)));
        TSeikyuDocument &d = open(sid(c.id));
        EXPECT_EQ(hf("UCHIKIN").AsMoney(), Money::fromInt(c.uchikin));
        // The advances are held as a negative sum, so the balance is an addition: 165000 +
        // (-50000) = 115000. If the payment of 999 without the advance mark counted too, the sum
        // would be -50999.
        EXPECT_EQ(hf("SASHIHIKI").AsMoney(), hf("S_KEI_KOMI").AsMoney() + Money::fromInt(c.uchikin));
        if (c.id == 901)
            EXPECT_EQ(hf("SASHIHIKI").AsMoney(), Money::fromInt(115000));
        // Advances and balance are worked out on opening, yet filling them in must not make the
        // invoice look edited; otherwise closing invoice 901 would ask about changes nobody made.
        EXPECT_EQ(d.DATA_CHANGE_CHECK(), c.changed);
        if (c.changed)
            EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("切上げ"));
    }
}

TEST_F(SeikyuDocumentTest, RecalcSpeaksOnlyWhenTheBalanceChangesAndDoesNothingOnAnEmptyTree)
{
    storedInvoice();
    // Stored totals out of step with the lines: the balance moves and it says so.
    exec(QStringLiteral("UPDATE T_SEIKYU SET S_SUM_UCHIWAKE = 1, S_KOJI_KEI = 1, S_KEI = 1, S_KEI_TAX = 0, "
                        "S_TAX = 0, S_KEI_KOMI = 1 WHERE S_ID = '%1'")
             .arg(sid(901)));
    TSeikyuDocument &d = open(sid(901));
    // Opening takes the stored total as it is, with no advances to deduct, and does not sum the
    // lines. The wrong 1 therefore stays until a recalculation is asked for.
    EXPECT_EQ(hf("SASHIHIKI").AsMoney(), Money::fromInt(1));
    EXPECT_TRUE(d.A_ALL_RECALC());
    EXPECT_EQ(prompts.texts(), QStringList{TSeikyuDocument::RecalcChangedText});
    EXPECT_EQ(hf("S_SUM_UCHIWAKE").AsMoney(), Money::fromInt(1500));
    EXPECT_EQ(hf("SASHIHIKI").AsMoney(), hf("S_KEI_KOMI").AsMoney());
    EXPECT_NE(hf("SASHIHIKI").AsMoney(), Money::fromInt(1));
    // Summed again, nothing moves: nothing is said.
    prompts.seen.clear();
    EXPECT_FALSE(d.A_ALL_RECALC());
    EXPECT_TRUE(prompts.seen.isEmpty());

    // No line at all: nothing is summed, nothing said.
    TSeikyuDocument &n = open(dm.INSERT_T_SEIKYU(), true);
    // A new invoice may open with its empty line still being edited. Cancelling brings the dataset
    // back to browsing before the lines are deleted.
    if (n.Lines().State() != ds::DataSetState::Browse)
        n.Lines().Cancel();
    while (!n.Lines().IsEmpty())
        n.Lines().Delete();
    // The lines were deleted in the dataset, so the tree is built again from it. The check after
    // it makes sure the tree really is empty, or the silent recalculation would prove nothing.
    n.A_MAKE_VST();
    ASSERT_EQ(n.VST().First(), tree::NoNode);
    EXPECT_FALSE(n.A_ALL_RECALC());
    EXPECT_TRUE(prompts.seen.isEmpty());
    n.CANCEL_SUB();
}
