// Two workstations through the local server: a document moved between
// projects on one while the other has it open keeps the move when the other
// saves, and every project's totals stay those of the documents it holds;
// saves that take the same rows at once follow each other.
#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/rules/payment/nyukin_entry.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/qt_printers.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <functional>
#include <mutex>
#include <thread>

namespace {

const QString P1 = QStringLiteral("0000000201");
const QString P2 = QStringLiteral("0000000202");
const QString P3 = QStringLiteral("0000000203");
const QString kEstimate = QStringLiteral("0000000011");
const QString kEstimateLine = QStringLiteral("0000000111");
const QString kOrder = QStringLiteral("0000000031");
const QString kInvoice = QStringLiteral("0000000021");
const QString kInvoiceLine = QStringLiteral("0000000121");
const QString kPayment = QStringLiteral("0000000041");

void open(ds::ClientDataSet *d, const char *param, const QString &id, fb::Connection &conn)
{
    d->Close();
    d->Params()[QString::fromLatin1(param)] = id;
    d->Open(conn);
}

void setField(ds::ClientDataSet *d, const char *field, const QVariant &v)
{
    d->Edit();
    d->FieldByName(QString::fromLatin1(field)).SetValue(v);
    d->Post();
}

class StoredProjectTest : public DmFixture {
protected:
    void SetUp() override
    {
        connect(true);
        Catalogue::BuildDataSets(dm, lookup, list);
        DM_db_m = &dm;
        DM_db_lookup = &lookup;
        DM_db_list = &list;
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            std::lock_guard<std::mutex> hold(said);
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        // Project 1 holds a contracted estimate with one line and an order of
        // it, and an invoice with one line and a payment; projects 2 and 3
        // are empty.
        for (const char *sql : {
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000201', 'K1', '本社')",
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000202', 'K2', '支店')",
                 "INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000203', 'K3', '倉庫')",
                 "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, KEIYAKU_FLG, M_KEI_KOMI, Y_KEI_KOMI) "
                 "VALUES ('0000000011', '11', '0000000201', '契約', 110000, 80000)",
                 "INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('0000000111', '0000000011', '外壁')",
                 "INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, KOJI_ID, T_KEI, T_TAX, T_KEI_KOMI) "
                 "VALUES ('0000000031', '31', '0000000011', '0000000201', 20000, 2000, 22000)",
                 "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, S_KEI_KOMI) VALUES ('0000000021', '21', '0000000201', 55000)",
                 "INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, KOMOKU_NAME) VALUES ('0000000121', '0000000021', '塗装')",
                 "INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, NYUKIN_DATE, N_KEI_KOMI) "
                 "VALUES ('0000000041', '0000000021', '0000000201', '2026-04-01', 30000)",
             })
            dm.SQLC_DB.execute(QString::fromUtf8(sql));
        ASSERT_TRUE(dm.RunRoutine(3, [&](fb::Connection &) {
            ASSERT_TRUE(dm.MITSUMORI_TYUMON_UPDATE(kEstimate));
            ASSERT_TRUE(dm.SEIKYU_NYUKIN_UPDATE(kInvoice));
            for (const QString &koji : {P1, P2, P3}) {
                ASSERT_TRUE(dm.KOJI_MITSUMORI_UPDATE(koji));
                ASSERT_TRUE(dm.KOJI_SEIKYU_UPDATE(koji));
                ASSERT_TRUE(dm.KOJI_NYUKIN_UPDATE(koji));
                ASSERT_TRUE(dm.KOJI_TYUMON_UPDATE(koji));
            }
        }));
        ASSERT_EQ(mismatches(), QStringList());
    }
    void TearDown() override
    {
        nyukin::ListFilterSId = {};
        DM_db_m = nullptr;
        DM_db_lookup = nullptr;
        DM_db_list = nullptr;
        DmFixture::TearDown();
    }

    std::unique_ptr<SecondWorkstation> second()
    {
        return std::make_unique<SecondWorkstation>(testdb::viaServer(db->data), testdb::viaServer(db->zip));
    }

    QString text(const QString &sql, const QString &id)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.set(QStringLiteral("ID"), id);
        q.open();
        return q.fetch() ? q.asString(0) : QStringLiteral("<no row>");
    }
    double number(const QString &sql, const QString &id)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.set(QStringLiteral("ID"), id);
        q.open();
        return q.fetch() ? q.asDouble(0) : -1;
    }

    // Every total a project, estimate or invoice keeps against the documents
    // it holds, and every payment and order against its document's project:
    // the ids that differ, each after what differs.
    QStringList mismatches()
    {
        static const char *const checks[][2] = {
            {"M_KEI_KOMI", "SELECT KOJI_ID FROM T_KOJI K WHERE COALESCE(K.M_KEI_KOMI, 0) <> COALESCE((SELECT "
                           "SUM(M_KEI_KOMI) FROM T_MITSUMORI M WHERE M.KOJI_ID = K.KOJI_ID AND M.KEIYAKU_FLG = '契約'), 0)"},
            {"Y_KEI_KOMI", "SELECT KOJI_ID FROM T_KOJI K WHERE COALESCE(K.Y_KEI_KOMI, 0) <> COALESCE((SELECT "
                           "SUM(Y_KEI_KOMI) FROM T_MITSUMORI M WHERE M.KOJI_ID = K.KOJI_ID AND M.KEIYAKU_FLG = '契約'), 0)"},
            {"S_KEI_KOMI", "SELECT KOJI_ID FROM T_KOJI K WHERE COALESCE(K.S_KEI_KOMI, 0) <> COALESCE((SELECT "
                           "SUM(S_KEI_KOMI) FROM T_SEIKYU S WHERE S.KOJI_ID = K.KOJI_ID), 0)"},
            {"N_KEI_KOMI", "SELECT KOJI_ID FROM T_KOJI K WHERE COALESCE(K.N_KEI_KOMI, 0) <> COALESCE((SELECT "
                           "SUM(N_KEI_KOMI) FROM T_NYUKIN N WHERE N.KOJI_ID = K.KOJI_ID), 0)"},
            {"T_KEI_KOMI", "SELECT KOJI_ID FROM T_KOJI K WHERE COALESCE(K.T_KEI_KOMI, 0) <> COALESCE((SELECT "
                           "SUM(T_KEI_KOMI) FROM T_TYUMON T WHERE T.KOJI_ID = K.KOJI_ID), 0)"},
            {"NYUKIN", "SELECT S_ID FROM T_SEIKYU S WHERE COALESCE(S.NYUKIN, 0) <> COALESCE((SELECT "
                       "SUM(N_KEI_KOMI) FROM T_NYUKIN N WHERE N.S_ID = S.S_ID), 0)"},
            {"ordered", "SELECT M_ID FROM T_MITSUMORI M WHERE COALESCE(M.T_KEI_KOMI, 0) <> COALESCE((SELECT "
                        "SUM(T_KEI_KOMI) FROM T_TYUMON T WHERE T.M_ID = M.M_ID), 0)"},
            {"payment's project", "SELECT N.NYUKIN_ID FROM T_NYUKIN N JOIN T_SEIKYU S ON S.S_ID = N.S_ID "
                                  "WHERE N.KOJI_ID IS DISTINCT FROM S.KOJI_ID"},
            {"order's project", "SELECT T.T_ID FROM T_TYUMON T JOIN T_MITSUMORI M ON M.M_ID = T.M_ID "
                                "WHERE T.KOJI_ID IS DISTINCT FROM M.KOJI_ID"},
        };
        QStringList out;
        for (const auto &check : checks) {
            fb::Statement q(dm.SQLC_DB, QString::fromUtf8(check[1]));
            q.open();
            while (q.fetch())
                out << QString::fromUtf8(check[0]) + QLatin1Char(' ') + q.asString(0);
        }
        return out;
    }

    TDM_db_lookup lookup;
    TDM_db_list list;
    std::mutex said;
};

// ---------------------------------------------------------------- a move made elsewhere

enum class Doc { Invoice, Estimate, Order };

// What the other workstation does while this one has the document open.
enum class Elsewhere { Detach, MoveTo2, ContractMark, EstimateMovedTo2 };

struct MoveCase {
    const char *name;
    Doc doc;
    Elsewhere elsewhere;
    const char *here;    // the project this workstation gives the document; null: leaves it
    const char *stored;  // the project the document and its dependants end in ("" none)
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class MovedElsewhere : public StoredProjectTest, public testing::WithParamInterface<MoveCase> {};

// Workstation A opens the document, B moves it (or marks it) from the
// project editor or a list, A changes an amount and saves as its editor
// does: the move stands unless A made one itself, the payments or orders go
// with the document, A's header shows what is stored, and no project counts
// what it does not hold.
TEST_P(MovedElsewhere, StandsAndTheTotalsFollowTheStoredProject)
{
    const MoveCase &c = GetParam();
    ds::ClientDataSet *header = c.doc == Doc::Invoice ? dm.CDS_SEIKYU : c.doc == Doc::Estimate ? dm.CDS_MITSUMORI
                                                                                               : dm.CDS_TYUMON;
    const char *key = c.doc == Doc::Invoice ? "S_ID" : c.doc == Doc::Estimate ? "M_ID" : "T_ID";
    const QString id = c.doc == Doc::Invoice ? kInvoice : c.doc == Doc::Estimate ? kEstimate : kOrder;
    open(header, key, id, dm.SQLC_DB);
    if (c.doc == Doc::Invoice)
        open(dm.CDS_SEIKYU_SUB, "S_ID", id, dm.SQLC_DB);
    if (c.doc == Doc::Estimate)
        open(dm.CDS_MITSUMORI_SUB, "M_ID", id, dm.SQLC_DB);
    if (c.doc == Doc::Order)
        open(dm.CDS_TYUMON_SUB, "T_ID", id, dm.SQLC_DB);
    const QString opened = header->FieldByName(QStringLiteral("KOJI_ID")).AsString();
    ASSERT_EQ(opened, P1);

    {
        auto b = second();
        switch (c.elsewhere) {
        case Elsewhere::Detach:
        case Elsewhere::MoveTo2: {
            const QString to = c.elsewhere == Elsewhere::Detach ? QString() : P2;
            ASSERT_TRUE(c.doc == Doc::Invoice ? b->m.SEIKYU_KOJI_ID_UPDATE(id, to) : b->m.MITSUMORI_KOJI_ID_UPDATE(id, to));
            break;
        }
        case Elsewhere::ContractMark:
            ASSERT_TRUE(b->m.MITSUMORI_KEIYAKU_FLG_UPDATE(id));
            break;
        case Elsewhere::EstimateMovedTo2:
            ASSERT_TRUE(b->m.MITSUMORI_KOJI_ID_UPDATE(kEstimate, P2));
            break;
        }
    }

    // A's edit: a new amount, and the project when the case moves it here.
    const char *amount = c.doc == Doc::Invoice ? "S_KEI_KOMI" : c.doc == Doc::Estimate ? "M_KEI_KOMI" : "T_KEI_KOMI";
    header->Edit();
    header->FieldByName(QString::fromLatin1(amount)).SetValue(77000.0);
    if (c.here)
        header->FieldByName(QStringLiteral("KOJI_ID")).SetValue(QString::fromLatin1(c.here));
    header->FieldByName(QStringLiteral("UPDATE_DATE"))
        .SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
    header->Post();
    const QString now = header->FieldByName(QStringLiteral("KOJI_ID")).AsString();
    const bool saved = c.doc == Doc::Invoice    ? dm.SEIKYU_COMMIT(opened, now)
                       : c.doc == Doc::Estimate ? dm.MITSUMORI_COMMIT(opened, now)
                                                : dm.TYUMON_COMMIT();
    ASSERT_TRUE(saved) << dm.LastErrorText.toStdString();

    const QString expected = QString::fromLatin1(c.stored);
    const QString table = c.doc == Doc::Invoice ? QStringLiteral("T_SEIKYU")
                          : c.doc == Doc::Estimate ? QStringLiteral("T_MITSUMORI")
                                                   : QStringLiteral("T_TYUMON");
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_ID FROM %1 WHERE %2 = :ID").arg(table, QLatin1String(key)), id), expected);
    EXPECT_EQ(number(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ID").arg(QLatin1String(amount), table, QLatin1String(key)), id),
              77000.0);
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_ID FROM T_NYUKIN WHERE NYUKIN_ID = :ID"), kPayment),
              text(QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :ID"), kInvoice));
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = :ID"), kOrder),
              text(QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = :ID"), kEstimate));
    EXPECT_EQ(mismatches(), QStringList());
    // The editor shows the document as it is stored, with nothing pending.
    EXPECT_EQ(header->FieldByName(QStringLiteral("KOJI_ID")).AsString(), expected);
    if (c.elsewhere == Elsewhere::ContractMark) {
        EXPECT_TRUE(header->FieldByName(QStringLiteral("KEIYAKU_FLG")).IsNull());
        EXPECT_EQ(number(QStringLiteral("SELECT M_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), P1), 0.0);
    }
    EXPECT_EQ(header->ChangeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovedElsewhere,
    testing::Values(MoveCase{"InvoiceDetached", Doc::Invoice, Elsewhere::Detach, nullptr, ""},
                    MoveCase{"InvoiceMoved", Doc::Invoice, Elsewhere::MoveTo2, nullptr, "0000000202"},
                    MoveCase{"InvoiceDetachedThenMovedHere", Doc::Invoice, Elsewhere::Detach, "0000000203", "0000000203"},
                    MoveCase{"EstimateDetached", Doc::Estimate, Elsewhere::Detach, nullptr, ""},
                    MoveCase{"EstimateMoved", Doc::Estimate, Elsewhere::MoveTo2, nullptr, "0000000202"},
                    MoveCase{"EstimateMovedThenMovedHere", Doc::Estimate, Elsewhere::MoveTo2, "0000000203", "0000000203"},
                    MoveCase{"EstimateContractUnmarked", Doc::Estimate, Elsewhere::ContractMark, nullptr, "0000000201"},
                    MoveCase{"OrderOfAnEstimateMoved", Doc::Order, Elsewhere::EstimateMovedTo2, nullptr, "0000000202"}),
    [](const auto &info) { return std::string(info.param.name); });

// A save that leaves the project alone does not write the document's payments
// or orders: one held by another workstation does not hold the save up.
TEST_F(StoredProjectTest, ASaveThatKeepsTheProjectLeavesTheDependantsAlone)
{
    struct Case {
        const char *name;
        const char *holdSql;
        std::function<bool()> save;
    };
    const Case cases[] = {
        {"invoice", "UPDATE T_NYUKIN SET BIKOU = 'B' WHERE NYUKIN_ID = '0000000041'",
         [&] {
             open(dm.CDS_SEIKYU, "S_ID", kInvoice, dm.SQLC_DB);
             setField(dm.CDS_SEIKYU, "S_KEI_KOMI", 60000.0);
             return dm.SEIKYU_COMMIT(P1, P1);
         }},
        {"estimate", "UPDATE T_TYUMON SET T_NO = '32' WHERE T_ID = '0000000031'",
         [&] {
             open(dm.CDS_MITSUMORI, "M_ID", kEstimate, dm.SQLC_DB);
             setField(dm.CDS_MITSUMORI, "M_KEI_KOMI", 120000.0);
             return dm.MITSUMORI_COMMIT(P1, P1);
         }},
    };
    dm.SAVE_LOCK_TIMEOUT = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fb::Connection holder;
        holder.connect(testdb::viaServer(db->data));
        holder.startTransaction(3);
        holder.execute(QString::fromUtf8(c.holdSql));
        QElapsedTimer took;
        took.start();
        EXPECT_TRUE(c.save()) << dm.LastErrorText.toStdString();
        EXPECT_LT(took.elapsed(), 900);
        holder.commit();
        holder.disconnect();
        EXPECT_EQ(mismatches(), QStringList());
    }
}

// ---------------------------------------------------------------- two saves at once

// Waits until another attachment runs a statement naming every one of
// `words` (it waits for a row); false after 10 s.
bool waitsFor(const fb::ConnectParams &params, const QStringList &words)
{
    fb::Connection watch;
    watch.connect(params);
    QElapsedTimer waited;
    waited.start();
    bool found = false;
    while (!found && waited.elapsed() < 10000) {
        watch.startTransaction(1);
        QString sql = QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                     "MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        for (int i = 0; i < words.size(); ++i)
            sql += QStringLiteral(" AND MON$SQL_TEXT CONTAINING :W%1").arg(i);
        fb::Statement q(watch, sql);
        for (int i = 0; i < words.size(); ++i)
            q.set(QStringLiteral("W%1").arg(i), words[i]);
        q.open();
        found = q.fetch() && q.asInt(0) > 0;
        q.close();
        watch.commit();
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    watch.disconnect();
    return found;
}

// Runs `first` on a thread of its own until it waits as `firstWaits` says
// (on the row `holder` holds, in the middle of its transaction), then
// `then` until it waits as `thenWaits` says (on what `first` holds); then
// the holder lets go and both end. Whether each was seen waiting.
std::pair<bool, bool> inTurn(const fb::ConnectParams &params, fb::Connection &holder, const std::function<void()> &first,
                             const QStringList &firstWaits, const std::function<void()> &then,
                             const QStringList &thenWaits)
{
    std::thread one(first);
    const bool oneWaited = waitsFor(params, firstWaits);
    std::thread two(then);
    const bool twoWaited = waitsFor(params, thenWaits);
    holder.rollback();
    one.join();
    two.join();
    holder.disconnect();
    return {oneWaited, twoWaited};
}

struct AtOnceCase {
    const char *name;
    bool invoice;  // payment against invoice; else order against estimate
};

void PrintTo(const AtOnceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SavedAtOnce : public StoredProjectTest, public testing::WithParamInterface<AtOnceCase> {};

// B saves the document (moved to project 2) and, while it holds the document's
// row, A saves a payment of the invoice (a change of an order of the
// estimate), which also needs that row and the project's: A waits for B and
// then goes through; both are stored and every total holds. (Were the rows
// taken in opposite orders, each would hold one the other waits for, and
// one would be refused as busy after the whole lock timeout.)
TEST_P(SavedAtOnce, BothAreStored)
{
    const AtOnceCase &c = GetParam();
    auto a = second();
    auto b = second();
    TDM_db_m &am = a->m, &bm = b->m;

    // B's editor: the document moved to project 2 and its line renamed.
    ds::ClientDataSet *bHeader = c.invoice ? bm.CDS_SEIKYU : bm.CDS_MITSUMORI;
    ds::ClientDataSet *bLines = c.invoice ? bm.CDS_SEIKYU_SUB : bm.CDS_MITSUMORI_SUB;
    const char *key = c.invoice ? "S_ID" : "M_ID";
    const QString id = c.invoice ? kInvoice : kEstimate;
    open(bHeader, key, id, bm.SQLC_DB);
    open(bLines, key, id, bm.SQLC_DB);
    setField(bHeader, "KOJI_ID", P2);
    setField(bLines, "KOMOKU_NAME", QStringLiteral("Bの品名"));

    // A: a new payment of the invoice, or the order's amount changed.
    std::unique_ptr<nyukin::TNyukinEntry> payment;
    if (c.invoice) {
        nyukin::ListFilterSId = [] { return kInvoice; };
        payment = std::make_unique<nyukin::TNyukinEntry>(am);
        ASSERT_TRUE(payment->Open());
        setField(&payment->DataSet(), "N_KEI_KOMI", 5000.0);
    } else {
        open(am.CDS_TYUMON, "T_ID", kOrder, am.SQLC_DB);
        open(am.CDS_TYUMON_SUB, "T_ID", kOrder, am.SQLC_DB);
        am.CDS_TYUMON->Edit();
        am.CDS_TYUMON->FieldByName(QStringLiteral("T_KEI_KOMI")).SetValue(33000.0);
        am.CDS_TYUMON->Post();
    }

    // A third connection holds B's line, so that B waits holding its document
    // (an estimate's line and header share its change stamp: B's claim
    // already waits for it).
    fb::Connection holder;
    holder.connect(testdb::viaServer(db->data));
    holder.startTransaction(3);
    holder.execute(c.invoice ? QStringLiteral("UPDATE T_SEIKYU_SUB SET KOMOKU_NAME = KOMOKU_NAME WHERE S_SUB_ID = '0000000121'")
                             : QStringLiteral("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = KOMOKU_NAME WHERE M_SUB_ID = '0000000111'"));

    const fb::ConnectParams params = testdb::viaServer(db->data);
    bool bSaved = false, aSaved = false;
    const auto [bWaits, aWaits] = inTurn(
        params, holder, [&] { bSaved = c.invoice ? bm.SEIKYU_COMMIT(P1, P2) : bm.MITSUMORI_COMMIT(P1, P2); },
        {c.invoice ? QStringLiteral("T_SEIKYU_SUB") : QStringLiteral("UPDATE T_MITSUMORI SET UPDATE_DATE")},
        [&] { aSaved = c.invoice ? payment->A_COMMIT() : am.TYUMON_COMMIT(); },
        {QStringLiteral("WITH LOCK"), c.invoice ? QStringLiteral("T_SEIKYU") : QStringLiteral("T_MITSUMORI")});
    EXPECT_TRUE(bWaits);
    EXPECT_TRUE(aWaits);

    EXPECT_TRUE(bSaved) << bm.LastErrorText.toStdString();
    EXPECT_TRUE(aSaved) << am.LastErrorText.toStdString() << shown.join(u'|').toStdString();
    EXPECT_EQ(mismatches(), QStringList());
    if (c.invoice) {
        EXPECT_EQ(text(QStringLiteral("SELECT KOMOKU_NAME FROM T_SEIKYU_SUB WHERE S_SUB_ID = :ID"), kInvoiceLine),
                  QStringLiteral("Bの品名"));
        EXPECT_EQ(number(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = :ID"), kInvoice), 35000.0);
        EXPECT_EQ(number(QStringLiteral("SELECT N_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), P2), 35000.0);
        EXPECT_EQ(number(QStringLiteral("SELECT N_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), P1), 0.0);
    } else {
        EXPECT_EQ(text(QStringLiteral("SELECT KOMOKU_NAME FROM T_MITSUMORI_SUB WHERE M_SUB_ID = :ID"), kEstimateLine),
                  QStringLiteral("Bの品名"));
        EXPECT_EQ(number(QStringLiteral("SELECT T_KEI_KOMI FROM T_MITSUMORI WHERE M_ID = :ID"), kEstimate), 33000.0);
        EXPECT_EQ(number(QStringLiteral("SELECT T_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), P2), 33000.0);
        EXPECT_EQ(number(QStringLiteral("SELECT T_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), P1), 0.0);
        EXPECT_EQ(am.CDS_TYUMON->FieldByName(QStringLiteral("KOJI_ID")).AsString(), P2);
    }
    payment.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, SavedAtOnce,
                         testing::Values(AtOnceCase{"PaymentAndInvoice", true}, AtOnceCase{"OrderAndEstimate", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a payment open while its invoice moves

enum class InvoiceElsewhere { MovedTo2, Detached, SavedIn2, PaymentChanged };

struct PaymentCase {
    const char *name;
    InvoiceElsewhere elsewhere;
    bool toInvoice22;    // A also gives the payment invoice 22 (project 3)
    const char *stored;  // the payment's project after A's save ("" none); null: A is refused
};

void PrintTo(const PaymentCase &c, std::ostream *os)
{
    *os << c.name;
}

class PaymentOpenWhileMoved : public StoredProjectTest, public testing::WithParamInterface<PaymentCase> {};

// A has the payment open in its payment entry; B moves the invoice to
// another project or out of any (from a list, or by its editor's save), or
// changes the payment itself. A then changes the amount and saves: a move
// of the invoice is no conflict, the payment stays with its invoice and
// every project's paid total is what its payments hold; a payment changed
// elsewhere is still refused, with A's input kept.
TEST_P(PaymentOpenWhileMoved, FollowsItsInvoice)
{
    const PaymentCase &c = GetParam();
    const QString invoice22 = QStringLiteral("0000000022");
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID) "
                                      "VALUES ('0000000022', '22', '0000000203')"));
    nyukin::TNyukinEntry a(dm);
    a.OPEN_NYUKIN_ID = kPayment;
    a.IsNew = false;
    ASSERT_TRUE(a.Open());
    ASSERT_EQ(a.OLD_KOJI_ID, P1);

    {
        auto b = second();
        switch (c.elsewhere) {
        case InvoiceElsewhere::MovedTo2:
            ASSERT_TRUE(b->m.SEIKYU_KOJI_ID_UPDATE(kInvoice, P2));
            break;
        case InvoiceElsewhere::Detached:
            ASSERT_TRUE(b->m.SEIKYU_KOJI_ID_UPDATE(kInvoice, QString()));
            break;
        case InvoiceElsewhere::SavedIn2:
            open(b->m.CDS_SEIKYU, "S_ID", kInvoice, b->m.SQLC_DB);
            setField(b->m.CDS_SEIKYU, "KOJI_ID", P2);
            ASSERT_TRUE(b->m.SEIKYU_COMMIT(P1, P2)) << b->m.LastErrorText.toStdString();
            break;
        case InvoiceElsewhere::PaymentChanged: {
            nyukin::TNyukinEntry other(b->m);
            other.OPEN_NYUKIN_ID = kPayment;
            other.IsNew = false;
            ASSERT_TRUE(other.Open());
            setField(&other.DataSet(), "N_KEI_KOMI", 12000.0);
            ASSERT_TRUE(other.A_COMMIT());
            break;
        }
        }
    }

    a.DataSet().Edit();
    a.DataSet().FieldByName(QStringLiteral("N_KEI_KOMI")).SetValue(45000.0);
    if (c.toInvoice22)
        a.DataSet().FieldByName(QStringLiteral("S_ID")).SetText(QStringLiteral("22"));
    a.DataSet().Post();
    const bool saved = a.A_COMMIT();
    EXPECT_EQ(mismatches(), QStringList());

    if (!c.stored) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(shown, QStringList{nyukin::kConflictText});
        EXPECT_EQ(number(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = :ID"), kPayment), 12000.0);
        EXPECT_TRUE(a.Pending());
        EXPECT_EQ(a.DataSet().FieldByName(QStringLiteral("N_KEI_KOMI")).AsFloat(), 45000.0);
        return;
    }
    ASSERT_TRUE(saved) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.isEmpty());
    const QString stored = QString::fromLatin1(c.stored);
    EXPECT_EQ(text(QStringLiteral("SELECT COALESCE(KOJI_ID, '') FROM T_NYUKIN WHERE NYUKIN_ID = :ID"), kPayment), stored);
    EXPECT_EQ(number(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = :ID"), kPayment), 45000.0);
    EXPECT_EQ(a.DataSet().FieldByName(QStringLiteral("KOJI_ID")).AsString(), stored);
    for (const QString &koji : {P1, P2, P3}) {
        EXPECT_EQ(number(QStringLiteral("SELECT N_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = :ID"), koji),
                  koji == stored ? 45000.0 : 0.0)
            << koji.toStdString();
    }
    EXPECT_EQ(number(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = :ID"), c.toInvoice22 ? invoice22 : kInvoice),
              45000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentOpenWhileMoved,
    testing::Values(PaymentCase{"InvoiceMoved", InvoiceElsewhere::MovedTo2, false, "0000000202"},
                    PaymentCase{"InvoiceDetached", InvoiceElsewhere::Detached, false, ""},
                    PaymentCase{"InvoiceSavedInAnotherProject", InvoiceElsewhere::SavedIn2, false, "0000000202"},
                    PaymentCase{"InvoiceMovedPaymentGivenAnother", InvoiceElsewhere::MovedTo2, true, "0000000203"},
                    PaymentCase{"PaymentChangedElsewhere", InvoiceElsewhere::PaymentChanged, false, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a save and a delete at once

enum class Deleter { List, EstimateFolder, ProjectFolder, Project };

struct RaceCase {
    const char *name;
    Doc doc;
    Deleter deleter;
    bool saveFirst;        // the save takes the document first; else the delete
    bool orphan = false;   // an order whose estimate was deleted before
};

void PrintTo(const RaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaveAndDelete : public StoredProjectTest, public testing::WithParamInterface<RaceCase> {};

// A saves a changed line of the document while B deletes it from its list
// (or deletes the folder above its folder, the folder of its project, or its
// project; an order also when its estimate was deleted). A third connection holds a line so
// that the first of the two waits at a known point holding the document,
// and the second then waits for the first. Both take the document before
// its lines and projects, so the first goes through once the line is free
// and the second gets the program's word for what happened: the delete that
// came second that the document is being saved, the save that came second
// that the document was deleted. (Taken in other orders, each held a row the
// other waited for and both were refused after the lock timeout.)
TEST_P(SaveAndDelete, TheFirstGoesThroughAndTheSecondIsToldWhy)
{
    const RaceCase &c = GetParam();
    const QString kFolder = QStringLiteral("0000000301");
    const QString kOrderLine = QStringLiteral("0000000131");
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME) "
                                      "VALUES ('0000000131', '0000000031', '0000000011', '足場')"));
    dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_K_FOLDER (K_FOLDER_ID, K_FOLDER_CD, LINK_ID, P_LINK_ID, "
                                      "NODE_LEVEL, K_FOLDER_NAME, IMG) VALUES ('0000000301', '0000000301', "
                                      "'0000000301', '0000000000', 1, '本社分', 0)"));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_KOJI SET K_FOLDER_ID = '0000000301' WHERE KOJI_ID = '0000000201'"));
    const QString kEstimateFolder = QStringLiteral("0000000401");  // holds the estimate's folder
    for (const char *sql : {"INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, "
                            "M_FOLDER_NAME, IMG) VALUES ('0000000401', '0000000401', '0000000401', '0000000000', 1, "
                            "'改修', 0)",
                            "INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, "
                            "M_FOLDER_NAME, IMG) VALUES ('0000000402', '0000000402', '0000000402', '0000000401', 2, "
                            "'外装', 0)",
                            "UPDATE T_MITSUMORI SET M_FOLDER_ID = '0000000402' WHERE M_ID = '0000000011'"})
        dm.SQLC_DB.execute(QString::fromUtf8(sql));
    if (c.doc == Doc::Invoice) {
        ASSERT_TRUE(dm.NYUKIN_DELETE(kPayment));  // the list deletes no invoice with payments
    }
    if (c.orphan) {
        ASSERT_TRUE(dm.MITSUMORI_DELETE(kEstimate));  // its orders stay
    }

    struct Kind {
        const char *key;
        QString id;
        ds::ClientDataSet *TDM_db_m::*header;
        ds::ClientDataSet *TDM_db_m::*lines;
        const char *lineTable;
        const char *lineKey;
        QString line;
        QString name;
    };
    const Kind kind = c.doc == Doc::Estimate
                          ? Kind{"M_ID", kEstimate, &TDM_db_m::CDS_MITSUMORI, &TDM_db_m::CDS_MITSUMORI_SUB,
                                 "T_MITSUMORI_SUB", "M_SUB_ID", kEstimateLine, QStringLiteral("見積書")}
                      : c.doc == Doc::Invoice
                          ? Kind{"S_ID", kInvoice, &TDM_db_m::CDS_SEIKYU, &TDM_db_m::CDS_SEIKYU_SUB,
                                 "T_SEIKYU_SUB", "S_SUB_ID", kInvoiceLine, QStringLiteral("請求書")}
                          : Kind{"T_ID", kOrder, &TDM_db_m::CDS_TYUMON, &TDM_db_m::CDS_TYUMON_SUB,
                                 "T_TYUMON_SUB", "T_SUB_ID", kOrderLine, QStringLiteral("注文書")};
    const QString docTable = c.doc == Doc::Estimate ? QStringLiteral("T_MITSUMORI")
                             : c.doc == Doc::Invoice ? QStringLiteral("T_SEIKYU")
                                                     : QStringLiteral("T_TYUMON");

    auto a = second();
    auto b = second();
    TDM_db_m &am = a->m, &bm = b->m;
    am.SAVE_LOCK_TIMEOUT = bm.SAVE_LOCK_TIMEOUT = 15;  // room for a slow machine; nothing waits it out
    open(am.*kind.header, kind.key, kind.id, am.SQLC_DB);
    open(am.*kind.lines, kind.key, kind.id, am.SQLC_DB);
    setField(am.*kind.lines, "KOMOKU_NAME", QStringLiteral("Aの品名"));

    // The held line: the one A writes when the save comes first; when the
    // delete comes first, one it deletes (the folder deletes the estimate's
    // lines before the order's), or the project a project's delete claims
    // last of all.
    const bool estimateLine = !c.saveFirst && c.deleter == Deleter::ProjectFolder;
    fb::Connection holder;
    holder.connect(testdb::viaServer(db->data));
    holder.startTransaction(3);
    if (!c.saveFirst && c.deleter == Deleter::Project)
        holder.execute(QStringLiteral("UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '%1'").arg(P1));
    else
        holder.execute(QStringLiteral("UPDATE %1 SET KOMOKU_NAME = KOMOKU_NAME WHERE %2 = '%3'")
                           .arg(QLatin1String(estimateLine ? "T_MITSUMORI_SUB" : kind.lineTable),
                                QLatin1String(estimateLine ? "M_SUB_ID" : kind.lineKey),
                                estimateLine ? kEstimateLine : kind.line));

    bool saved = false, deleted = false;
    const auto save = [&] {
        saved = c.doc == Doc::Estimate  ? am.MITSUMORI_COMMIT(P1, P1)
                : c.doc == Doc::Invoice ? am.SEIKYU_COMMIT(P1, P1)
                                        : am.TYUMON_COMMIT();
    };
    const auto remove = [&] {
        deleted = c.deleter == Deleter::Project          ? bm.KOJI_DELETE(P1)
                  : c.deleter == Deleter::ProjectFolder  ? bm.NODE_SUBTREE_DELETE(TDM_db_m::K_FOLDER_NODES, kFolder)
                  : c.deleter == Deleter::EstimateFolder ? bm.NODE_SUBTREE_DELETE(TDM_db_m::M_FOLDER_NODES, kEstimateFolder)
                  : c.doc == Doc::Estimate           ? bm.MITSUMORI_DELETE(kind.id)
                  : c.doc == Doc::Invoice            ? bm.SEIKYU_DELETE(kind.id)
                                                     : bm.TYUMON_DELETE(kind.id);
    };
    // Where each side waits: the save on the held line (an estimate's line
    // holds its change stamp, which the claim of its header writes) or on
    // the document the delete holds (an order's save takes its estimate
    // first); the delete on the held line (at its claim of an estimate,
    // whose change stamp the line holds) or on the document the save holds
    // (an order's delete claims its estimate first).
    const QStringList saveHeldByLine =
        c.doc == Doc::Estimate ? QStringList{QStringLiteral("UPDATE T_MITSUMORI SET UPDATE_DATE")}
                               : QStringList{QLatin1String(kind.lineTable)};
    // (An order without its estimate takes none: the save waits at its own
    // claim, the delete at its claim of the order.)
    const QStringList saveBehindDelete =
        c.doc == Doc::Order && !c.orphan ? QStringList{QStringLiteral("WITH LOCK"), QStringLiteral("T_MITSUMORI")}
                                         : QStringList{QStringLiteral("UPDATE %1 SET UPDATE_DATE").arg(docTable)};
    const QStringList deleteHeldByLine =
        c.deleter == Deleter::Project ? QStringList{QStringLiteral("UPDATE T_KOJI SET KOJI_ID")}
        : c.doc == Doc::Estimate || c.deleter == Deleter::ProjectFolder
            ? QStringList{QStringLiteral("UPDATE T_MITSUMORI SET M_ID")}
            : QStringList{QStringLiteral("DELETE FROM"), QStringLiteral("_SUB")};
    const QStringList deleteBehindSave{c.doc == Doc::Invoice ? QStringLiteral("UPDATE T_SEIKYU SET S_ID")
                                       : c.orphan            ? QStringLiteral("UPDATE T_TYUMON SET T_ID")
                                                             : QStringLiteral("UPDATE T_MITSUMORI SET M_ID")};

    const fb::ConnectParams params = testdb::viaServer(db->data);
    const auto [firstWaits, secondWaits] =
        c.saveFirst ? inTurn(params, holder, save, saveHeldByLine, remove, deleteBehindSave)
                    : inTurn(params, holder, remove, deleteHeldByLine, save, saveBehindDelete);
    EXPECT_TRUE(firstWaits);
    EXPECT_TRUE(secondWaits);

    const QString what = c.deleter == Deleter::List      ? kind.name
                         : c.deleter == Deleter::Project ? QStringLiteral("工事")
                                                         : QStringLiteral("フォルダ");
    if (c.saveFirst) {
        EXPECT_TRUE(saved) << am.LastErrorText.toStdString();
        EXPECT_FALSE(deleted);
        EXPECT_EQ(bm.FailureText(QStringLiteral("削除エラー"), what, QStringLiteral("削除")),
                  TDM_db_m::RowBusyText(what, QStringLiteral("削除")))
            << bm.LastErrorText.toStdString();
        EXPECT_EQ(text(QStringLiteral("SELECT KOMOKU_NAME FROM %1 WHERE %2 = :ID")
                           .arg(QLatin1String(kind.lineTable), QLatin1String(kind.lineKey)),
                       kind.line),
                  QStringLiteral("Aの品名"));
    } else {
        EXPECT_TRUE(deleted) << bm.LastErrorText.toStdString();
        EXPECT_FALSE(saved);
        ASSERT_TRUE(am.SaveConflict.has_value()) << am.LastErrorText.toStdString();
        EXPECT_TRUE(am.SaveConflict->deleted);
        EXPECT_EQ(am.LastErrorText, QStringLiteral("この%1は他のクライアントで削除されました。").arg(kind.name));
        EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :ID").arg(docTable, QLatin1String(kind.key)),
                       kind.id),
                  QStringLiteral("0"));
        // A's edit is still there to be kept elsewhere.
        EXPECT_GT((am.*kind.lines)->ChangeCount(), 0);
    }
    EXPECT_EQ(mismatches(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAndDelete,
    testing::Values(RaceCase{"EstimateSavedThenDeleted", Doc::Estimate, Deleter::List, true},
                    RaceCase{"EstimateDeletedThenSaved", Doc::Estimate, Deleter::List, false},
                    RaceCase{"InvoiceSavedThenDeleted", Doc::Invoice, Deleter::List, true},
                    RaceCase{"InvoiceDeletedThenSaved", Doc::Invoice, Deleter::List, false},
                    RaceCase{"OrderSavedThenDeleted", Doc::Order, Deleter::List, true},
                    RaceCase{"OrderDeletedThenSaved", Doc::Order, Deleter::List, false},
                    RaceCase{"EstimateSavedThenTheFolderAboveDeleted", Doc::Estimate, Deleter::EstimateFolder, true},
                    RaceCase{"FolderAboveDeletedThenItsEstimateSaved", Doc::Estimate, Deleter::EstimateFolder, false},
                    RaceCase{"OrderSavedThenItsProjectFolderDeleted", Doc::Order, Deleter::ProjectFolder, true},
                    RaceCase{"ProjectFolderDeletedThenItsOrderSaved", Doc::Order, Deleter::ProjectFolder, false},
                    RaceCase{"EstimateSavedThenItsProjectDeleted", Doc::Estimate, Deleter::Project, true},
                    RaceCase{"ProjectDeletedThenItsEstimateSaved", Doc::Estimate, Deleter::Project, false},
                    RaceCase{"InvoiceSavedThenItsProjectDeleted", Doc::Invoice, Deleter::Project, true},
                    RaceCase{"ProjectDeletedThenItsInvoiceSaved", Doc::Invoice, Deleter::Project, false},
                    RaceCase{"OrderSavedThenItsProjectDeleted", Doc::Order, Deleter::Project, true},
                    RaceCase{"ProjectDeletedThenItsOrderSaved", Doc::Order, Deleter::Project, false},
                    RaceCase{"OrderWithoutEstimateSavedThenItsProjectDeleted", Doc::Order, Deleter::Project, true, true},
                    RaceCase{"ProjectDeletedThenItsOrderWithoutEstimateSaved", Doc::Order, Deleter::Project, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a payment saved and deleted at once

struct PaymentRaceCase {
    const char *name;
    bool wholeProject;  // B deletes the payment's project; else the payment from its list
    bool saveFirst;
};

void PrintTo(const PaymentRaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class PaymentSaveAndDelete : public StoredProjectTest, public testing::WithParamInterface<PaymentRaceCase> {};

// A corrects the payment and registers it while B deletes it (or its
// project). A third connection holds the project, so that the first of the
// two waits there holding the invoice and the payment, and the second waits
// for it. The delete that comes second is refused as the payment being
// saved (a try again deleted what was just saved); the save that comes
// second finds the payment gone and stores nothing.
TEST_P(PaymentSaveAndDelete, TheFirstGoesThroughAndTheSecondIsRefused)
{
    const PaymentRaceCase &c = GetParam();
    auto a = second();
    auto b = second();
    TDM_db_m &am = a->m, &bm = b->m;
    am.SAVE_LOCK_TIMEOUT = bm.SAVE_LOCK_TIMEOUT = 15;  // room for a slow machine; nothing waits it out
    nyukin::TNyukinEntry entry(am);
    entry.OPEN_NYUKIN_ID = kPayment;
    entry.IsNew = false;
    ASSERT_TRUE(entry.Open());
    setField(&entry.DataSet(), "N_KEI_KOMI", 45000.0);

    fb::Connection holder;
    holder.connect(testdb::viaServer(db->data));
    holder.startTransaction(3);
    holder.execute(QStringLiteral("UPDATE T_KOJI SET KOJI_NAME = KOJI_NAME WHERE KOJI_ID = '%1'").arg(P1));

    bool saved = false, deleted = false;
    const auto save = [&] { saved = entry.A_COMMIT(); };
    const auto remove = [&] { deleted = c.wholeProject ? bm.KOJI_DELETE(P1) : bm.NYUKIN_DELETE(kPayment); };
    // The first waits on the held project; the second on the invoice.
    const QStringList firstWaits = !c.saveFirst && c.wholeProject
                                       ? QStringList{QStringLiteral("UPDATE T_KOJI SET KOJI_ID")}
                                       : QStringList{QStringLiteral("WITH LOCK"), QStringLiteral("T_KOJI")};
    const QStringList secondWaits = c.saveFirst && c.wholeProject
                                        ? QStringList{QStringLiteral("UPDATE T_SEIKYU SET S_ID")}
                                        : QStringList{QStringLiteral("WITH LOCK"), QStringLiteral("T_SEIKYU")};
    const fb::ConnectParams params = testdb::viaServer(db->data);
    const auto [firstWaited, secondWaited] = c.saveFirst ? inTurn(params, holder, save, firstWaits, remove, secondWaits)
                                                         : inTurn(params, holder, remove, firstWaits, save, secondWaits);
    EXPECT_TRUE(firstWaited);
    EXPECT_TRUE(secondWaited);

    const QString what = c.wholeProject ? QStringLiteral("工事") : QStringLiteral("入金");
    if (c.saveFirst) {
        EXPECT_TRUE(saved) << am.LastErrorText.toStdString();
        EXPECT_FALSE(deleted);
        EXPECT_EQ(bm.FailureText(QStringLiteral("削除エラー"), what, QStringLiteral("削除")),
                  TDM_db_m::RowBusyText(what, QStringLiteral("削除")))
            << bm.LastErrorText.toStdString();
        EXPECT_EQ(number(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = :ID"), kPayment), 45000.0);
    } else {
        EXPECT_TRUE(deleted) << bm.LastErrorText.toStdString();
        EXPECT_FALSE(saved);
        EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE NYUKIN_ID = :ID"), kPayment),
                  QStringLiteral("0"));
    }
    EXPECT_EQ(mismatches(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaymentSaveAndDelete,
    testing::Values(PaymentRaceCase{"PaymentSavedThenDeleted", false, true},
                    PaymentRaceCase{"PaymentDeletedThenSaved", false, false},
                    PaymentRaceCase{"PaymentSavedThenItsProjectDeleted", true, true},
                    PaymentRaceCase{"ProjectDeletedThenItsPaymentSaved", true, false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
