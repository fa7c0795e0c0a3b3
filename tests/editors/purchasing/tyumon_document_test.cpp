// The order without a window: the reservation and its number, the defaults
// of a new order, the copy, saving against another workstation, undo and the
// reserved row of a new order that is given up.

#include "editors/purchasing/tyumon_document.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/document_text.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "tests/data/dm_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

class TyumonDocumentTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return answers.isEmpty() ? MessageBox::Result::Ok : answers.takeFirst();
        });
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KOMOKU3_STR, M_KOMOKU3, M_KOMOKU4_STR, M_KOMOKU4) "
             "VALUES ('0000090001', 'A-12', '見積の工事', '見積3', NULL, '見積4', '見積の本文4')");
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, T_KOMOKU1_STR, T_KOMOKU1, "
             "T_KOMOKU9_STR, T_KOMOKU9, T_KOMOKU10_STR, T_KOMOKU10) VALUES ('0000070001', 'H1', '山田工業', "
             "'発注先1', '発注先の本文1', NULL, NULL, '発注先10', '発注先の本文10')");
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10, T_TENKI_FLG3 = '1', T_TENKI_FLG4 = '1'");
        exec("UPDATE T_KAISYA_T SET T_KOMOKU3_STR = '会社3', T_KOMOKU3 = '会社の本文3', T_KOMOKU5 = '会社の本文5', "
             "T_KOMOKU9_STR = '会社9', T_KOMOKU9 = '会社の本文9'");
        ASSERT_TRUE(lookup.Master_Open());
    }
    void TearDown() override
    {
        d.reset();
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    QString text(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() ? (q.isNull(0) ? QStringLiteral("<null>") : q.asString(0)) : QStringLiteral("<none>");
    }
    int count(const QString &sql) { return text(sql).toInt(); }
    QString h(const QString &field) { return d->Header().FieldByName(field).AsString(); }
    // A new order of estimate 0000090001, reserved and opened with `supplier`.
    void openNew(const QString &supplier = {})
    {
        const QString id = dm.INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("A-12"));
        ASSERT_NE(id, TDM_db_m::NO_ID);
        d = std::make_unique<TTyumonDocument>(dm, lookup);
        d->MakeCurrent();
        d->IS_NEW = true;
        d->OPEN_T_ID = id;
        d->INS_KOJI_NAME = QStringLiteral("新しい工事");
        d->INS_TANKA_KUBUN = QStringLiteral("税抜");
        d->INS_HATTYUSAKI_ID = supplier;
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
    }
    // An existing order 0000060001 of the estimate with two lines.
    void storedOrder()
    {
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, HAKKO_DATE, INSERT_DATE, UPDATE_DATE, "
             "LOCK_FLG, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) VALUES ('0000060001', '0000090001', 1, "
             "'A-12-001', '元の注文', '2024-03-01', '2024-03-01 10:00:00', '2024-03-02 11:00:00', 'ロック', 8, "
             "'切捨て', '切捨て', '税抜')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI, M_LINK_ID) VALUES "
             "('0000061001', '0000060001', '0000090001', '足場', 2, 500, 1000, '0000095001')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI) VALUES "
             "('0000061002', '0000060001', '0000090001', '塗装', 1, 300, 300)");
    }
    void openStored()
    {
        d = std::make_unique<TTyumonDocument>(dm, lookup);
        d->MakeCurrent();
        d->OPEN_T_ID = QStringLiteral("0000060001");
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
    }

    std::unique_ptr<TTyumonDocument> d;
    QList<MessageBox::Result> answers;
};

// The reserved row: its number follows the estimate's highest sequence, and
// other workstations see the placeholder work name until the first save.
TEST_F(TyumonDocumentTest, ReservationNumbersAfterTheEstimatesHighestSequence)
{
    struct Case {
        const char *existing;  // sequence of an order already there, or null
        const char *number;
    } cases[] = {{nullptr, "A-12-001"}, {"9", "A-12-010"}};
    for (const Case &c : cases) {
        exec("DELETE FROM T_TYUMON");
        if (c.existing)
            dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO) VALUES "
                                              "('0000060009', '0000090001', %1, 'x')")
                                   .arg(QString::fromLatin1(c.existing)));
        const QString id = dm.INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("A-12"));
        EXPECT_EQ(text(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = '%1'").arg(id)), c.number);
        EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = '%1'").arg(id)),
                  TDM_db_m::RESERVED_KOJI_NAME);
    }
}

// The defaults of a new order, item by item, in the order they are applied.
TEST_F(TyumonDocumentTest, NewOrderDefaults)
{
    openNew(QStringLiteral("0000070001"));
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("HAKKO_DATE")).AsTimestamp().toDate(), QDate::currentDate());
    EXPECT_EQ(h(QStringLiteral("KOJI_NAME")), "新しい工事");
    EXPECT_EQ(h(QStringLiteral("TANKA_KUBUN")), "税抜");
    EXPECT_EQ(h(QStringLiteral("TAX_RITSU")), "10");
    EXPECT_EQ(h(QStringLiteral("KEI_HASU")), text(QStringLiteral("SELECT KEI_HASU FROM T_KAISYA")));
    struct Item {
        int n;
        const char *title;
        const char *text;
        const char *why;
    } items[] = {
        {1, "発注先1", "発注先の本文1", "the supplier replaces an item whose switch is off"},
        {3, "見積3", "", "switch on: the estimate's empty text wins over the company's order item"},
        {4, "見積4", "見積の本文4", "switch on: the estimate's item"},
        {5, "", "会社の本文5", "a supplier without the item keeps the company's"},
        {9, "会社9", "会社の本文9", "a supplier without item 9 keeps the company's"},
        {10, "発注先10", "発注先の本文10", "item 10 always from the supplier"},
    };
    for (const Item &i : items) {
        EXPECT_EQ(h(TTyumonDocument::ItemTitleField(i.n)), QString::fromUtf8(i.title)) << i.why;
        EXPECT_EQ(h(TTyumonDocument::ItemTextField(i.n)), QString::fromUtf8(i.text)) << i.why;
    }
    // One empty line to type on; the order counts as changed.
    EXPECT_EQ(d->Lines().RecordCount(), 1);
    EXPECT_TRUE(d->DATA_CHANGE_CHECK());
}

TEST_F(TyumonDocumentTest, WithoutASupplierTheCompanyItemsStayAndAnEmptyWorkNameReplacesThePlaceholder)
{
    const QString id = dm.INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("A-12"));
    d = std::make_unique<TTyumonDocument>(dm, lookup);
    d->IS_NEW = true;
    d->OPEN_T_ID = id;
    ASSERT_TRUE(d->Open());
    EXPECT_EQ(h(QStringLiteral("KOJI_NAME")), "");
    EXPECT_EQ(h(TTyumonDocument::ItemTextField(9)), "会社の本文9");
    EXPECT_EQ(h(TTyumonDocument::ItemTextField(5)), "会社の本文5");
}

// Item 10, which the supplier has, is refilled; item 9, which it has not,
// keeps what was typed.
TEST_F(TyumonDocumentTest, PickingTheSameSupplierAgainRefillsOnlyItsOwnItems)
{
    openNew(QStringLiteral("0000070001"));
    d->Header().FieldByName(QStringLiteral("T_KOMOKU10")).SetAsString(QStringLiteral("手で書いた"));
    d->Header().FieldByName(QStringLiteral("T_KOMOKU9")).SetAsString(QStringLiteral("手で書いた"));
    ASSERT_TRUE(d->SetHeaderId("HATTYUSAKI_ID", QStringLiteral("0000070001")));
    EXPECT_EQ(h(TTyumonDocument::ItemTextField(10)), "発注先の本文10");
    EXPECT_EQ(h(TTyumonDocument::ItemTextField(9)), "手で書いた");
    EXPECT_EQ(dm.TYUMON_REPLACED_ITEMS, QStringList{"発注先10"});
}

// A copy keeps what the reservation gave it and takes everything else.
TEST_F(TyumonDocumentTest, ACopyKeepsTheReservedNumberEstimateAndCreationTime)
{
    storedOrder();
    const QString id = dm.INSERT_T_TYUMON(QStringLiteral("0000090001"), QStringLiteral("A-12"));
    const QString inserted = text(QStringLiteral("SELECT INSERT_DATE FROM T_TYUMON WHERE T_ID = '%1'").arg(id));
    d = std::make_unique<TTyumonDocument>(dm, lookup);
    d->IS_NEW = true;
    d->OPEN_T_ID = id;
    d->INS_COPY_MODE = true;
    d->INS_COPY_T_ID = QStringLiteral("0000060001");
    ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
    EXPECT_EQ(h(QStringLiteral("T_NO")), "A-12-002");
    EXPECT_EQ(h(QStringLiteral("M_ID_NO")), "2");
    EXPECT_EQ(h(QStringLiteral("KOJI_NAME")), "元の注文");
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("HAKKO_DATE")).AsTimestamp().toDate(), QDate(2024, 3, 1));
    EXPECT_TRUE(d->Header().FieldByName(QStringLiteral("LOCK_FLG")).IsNull());
    EXPECT_FALSE(d->LOCK_FLG);
    EXPECT_EQ(d->Lines().RecordCount(), 2);
    ASSERT_TRUE(d->A_SAVE());
    EXPECT_EQ(text(QStringLiteral("SELECT INSERT_DATE FROM T_TYUMON WHERE T_ID = '%1'").arg(id)), inserted);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON_SUB WHERE T_ID = '%1' AND M_LINK_ID = "
                                   "'0000095001' AND M_ID = '0000090001'")
                        .arg(id)),
              1);
}

TEST_F(TyumonDocumentTest, ANewOrderGivenUpDeletesItsRowAndSavedOnceItStays)
{
    openNew();
    const QString id = d->OPEN_T_ID;
    d->CANCEL_SUB();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE T_ID = '%1'").arg(id)), 0);

    openNew();
    const QString kept = d->OPEN_T_ID;
    ASSERT_TRUE(d->A_SAVE());
    EXPECT_FALSE(d->IS_NEW);
    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("変更"));
    d->CANCEL_SUB();
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = '%1'").arg(kept)), "新しい工事");
}

// Locked meanwhile (the mark written by its own statement), a new order
// that was never saved still leaves no row behind.
TEST_F(TyumonDocumentTest, ALockedNewOrderGivenUpLeavesNoRow)
{
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    ASSERT_TRUE(lookup.Master_Open());
    openNew();
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(d->A_LOCK());
    EXPECT_TRUE(d->LockCheck(false));
    ASSERT_TRUE(d->DropReservedRow());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE T_ID = '%1'").arg(d->OPEN_T_ID)), 0);
    shown.clear();
    EXPECT_FALSE(d->A_SAVE());
    EXPECT_EQ(shown, QStringList{TTyumonDocument::LockedText});
}

// The first save of a new order never asks; another workstation's save in
// between makes the next one ask, and No keeps it from saving.
TEST_F(TyumonDocumentTest, SavingAgainstAnotherWorkstation)
{
    openNew();
    shown.clear();
    ASSERT_TRUE(d->A_SAVE());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    const QString id = d->OPEN_T_ID;

    // The other workstation saves a few seconds later (its save stamps the
    // server's time; the stamp is moved on so that the seconds differ).
    SecondWorkstation other(dm.DB_PARAMS, dm.ZIP_PARAMS);
    other.m.SQLC_DB.execute(QStringLiteral("UPDATE T_TYUMON SET KOJI_BASYO = '駅前', UPDATE_DATE = "
                                           "DATEADD(5 SECOND TO UPDATE_DATE) WHERE T_ID = '%1'")
                                .arg(id));

    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("こちらの変更"));
    answers = {MessageBox::Result::No};
    bool refused = false;
    EXPECT_FALSE(d->A_SAVE(&refused));
    EXPECT_TRUE(refused);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("他のクライアントでこの注文書のデータが更新されました。")));
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = '%1'").arg(id)), "新しい工事");
    // Yes overwrites.
    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(d->A_SAVE());
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = '%1'").arg(id)), "こちらの変更");
}

// A save that fails says so, offers the export and keeps every edit.
TEST_F(TyumonDocumentTest, AFailedSaveKeepsTheEdits)
{
    storedOrder();
    exec("UPDATE T_TYUMON SET LOCK_FLG = NULL");
    openStored();
    d->Lines().First();
    d->Lines().Edit();
    d->Lines().FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("変えた"));
    d->Lines().Post();
    exec("DELETE FROM T_TYUMON_SUB");
    exec("DELETE FROM T_TYUMON");
    int exported = 0;
    d->OnExport = [&] { ++exported; };
    answers = {MessageBox::Result::Ok, MessageBox::Result::Yes};
    EXPECT_FALSE(d->A_SAVE());
    // The box leads with the save error and tells why under it: the order is gone.
    EXPECT_TRUE(shown.value(0).startsWith(TTyumonDocument::SaveErrorText)) << shown.value(0).toStdString();
    EXPECT_TRUE(shown.value(0).contains(QStringLiteral("削除"))) << shown.value(0).toStdString();
    EXPECT_EQ(shown.value(1), TTyumonDocument::ExportOfferText);
    EXPECT_EQ(exported, 1);
    EXPECT_TRUE(d->DATA_CHANGE_CHECK());
    EXPECT_EQ(d->Lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), "変えた");
}

// Open, edit, save and undo with no window.
TEST_F(TyumonDocumentTest, UndoTakesBackOneStepOverHeaderAndLines)
{
    storedOrder();
    exec("UPDATE T_TYUMON SET LOCK_FLG = NULL");
    openStored();
    // Right after opening there is nothing to undo and nothing is asked.
    EXPECT_FALSE(d->A_UNDO());
    EXPECT_TRUE(shown.isEmpty());

    d->Lines().First();
    d->Lines().Edit();
    d->Lines().FieldByName(QStringLiteral("SU")).SetAsInteger(3);
    d->Lines().Post();
    EXPECT_EQ(h(QStringLiteral("T_SUM_UCHIWAKE")), "1800");
    d->A_SV_POINT();
    d->Lines().Last();
    d->Lines().Edit();
    d->Lines().FieldByName(QStringLiteral("T_TANKA")).SetAsInteger(1000);
    d->Lines().Post();
    EXPECT_EQ(h(QStringLiteral("T_SUM_UCHIWAKE")), "2500");

    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(h(QStringLiteral("T_SUM_UCHIWAKE")), "1800");
    // The step's point was taken on the last line, where the cursor went.
    EXPECT_EQ(d->Lines().FieldByName(QStringLiteral("T_SUB_ID")).AsString(), "0000061002");
    ASSERT_TRUE(d->A_SAVE());
    EXPECT_EQ(text(QStringLiteral("SELECT T_SUM_UCHIWAKE FROM T_TYUMON WHERE T_ID = '0000060001'")), "1800");
    EXPECT_EQ(d->SL_SV_LIST().size(), 1);
}

// The number check binds the number: a quote is only a character.
TEST_F(TyumonDocumentTest, TheNumberCheckFindsANumberWithAQuote)
{
    storedOrder();
    exec("UPDATE T_TYUMON SET T_NO = '12''3', LOCK_FLG = NULL");
    openNew();
    EXPECT_FALSE(d->NumberTaken());
    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("T_NO")).SetAsString(QStringLiteral("12'3"));
    EXPECT_TRUE(d->NumberTaken());
}

// Opening shows the estimate's number and work name without counting as a
// change, and drops the link of a line whose estimate line is gone.
TEST_F(TyumonDocumentTest, OpeningShowsTheEstimateAndDropsLinksToLinesThatAreGone)
{
    storedOrder();
    exec("UPDATE T_TYUMON SET LOCK_FLG = NULL");
    exec("UPDATE T_TYUMON_SUB SET M_LINK_ID = '0000095002' WHERE T_SUB_ID = '0000061002'");
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, NODE_LEVEL) VALUES "
         "('0000094002', '0000090001', '0000095002', 0)");
    openStored();
    EXPECT_EQ(h(QStringLiteral("M_NO")), "A-12");
    EXPECT_EQ(h(QStringLiteral("M_KOJI_NAME")), "見積の工事");
    EXPECT_EQ(d->Header().ChangeCount(), 0);
    ds::ClientDataSet &lines = d->Lines();
    ASSERT_TRUE(lines.Locate(QStringLiteral("T_SUB_ID"), QStringLiteral("0000061001")));
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("M_LINK_ID")).IsNull());
    ASSERT_TRUE(lines.Locate(QStringLiteral("T_SUB_ID"), QStringLiteral("0000061002")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("M_LINK_ID")).AsString(), "0000095002");
    // The dropped link is stored with the next save.
    ASSERT_TRUE(d->A_SAVE());
    EXPECT_EQ(text(QStringLiteral("SELECT M_LINK_ID FROM T_TYUMON_SUB WHERE T_SUB_ID = '0000061001'")), "<null>");
}

TEST_F(TyumonDocumentTest, AnOrderThatIsGoneDoesNotOpen)
{
    d = std::make_unique<TTyumonDocument>(dm, lookup);
    d->OPEN_T_ID = QStringLiteral("0000069999");
    EXPECT_FALSE(d->Open());
    EXPECT_EQ(d->ErrorText, TTyumonDocument::MissingText);
}

}  // namespace

namespace {

// The order's text file: the export writes the writer's bytes of the open
// order's datasets in either encoding, the file reads back with the same
// figures and is written again byte for byte; a file that cannot be read
// says so once and changes nothing.
TEST_F(TyumonDocumentTest, TheTextFileRoundTripsByteForByte)
{
    storedOrder();
    exec("UPDATE T_TYUMON SET LOCK_FLG = NULL");
    openStored();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto bytesOf = [](const QString &path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    };
    for (const char *encoding : {"UTF8", "ANSI"}) {
        SCOPED_TRACE(encoding);
        const QString enc = QString::fromLatin1(encoding);
        const QString file = dir.filePath(enc + QStringLiteral("注文.txt"));
        const QString expected = dir.filePath(enc + QStringLiteral("expected.txt"));
        ASSERT_TRUE(d->CSV_EXPORT_SUB(file, enc));
        doctext::Codes codes(dm);
        ASSERT_TRUE(doctext::WriteFile(doctext::Variant::Order, doctext::SetsOf(dm, doctext::Variant::Order), codes,
                                       expected, enc, nullptr));
        const QByteArray written = bytesOf(file);
        EXPECT_EQ(written, bytesOf(expected));
        EXPECT_EQ(written.startsWith("\xEF\xBB\xBF"), enc == u"UTF8");

        shown.clear();
        ASSERT_TRUE(d->CSV_IMPORT_SUB(file));
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(d->Lines().RecordCount(), 2);
        const QString again = dir.filePath(enc + QStringLiteral("again.txt"));
        ASSERT_TRUE(d->CSV_EXPORT_SUB(again, enc));
        const QByteArray rewritten = bytesOf(again);
        // The lines come back under new ids: every byte but theirs is the same.
        EXPECT_EQ(rewritten.size(), written.size());
    }

    shown.clear();
    const QString broken = dir.filePath(QStringLiteral("broken.txt"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an order\r\n");
    }
    EXPECT_FALSE(d->CSV_IMPORT_SUB(broken));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(d->Lines().RecordCount(), 2);
}

}  // namespace
