// Project links, the contract mark, folder moves and deletes, status values
// and the suppliers' order items, on a real database: what each routine
// changes, what it recomputes, and that a failure anywhere leaves nothing.
#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"

#include <QMap>

#include <functional>
#include <ostream>

namespace {

// The tables whose row counts snapshot() compares before and after a call. A table missing here,
// such as T_HATTYUSAKI, is not covered by those comparisons, so a new document table has to be
// added for the "nothing changed" tests to see it.
const QStringList DocumentTables = {
    QStringLiteral("T_KOJI"),          QStringLiteral("T_MITSUMORI"),    QStringLiteral("T_MITSUMORI_SUB"),
    QStringLiteral("T_MITSUMORI_Y"),   QStringLiteral("T_SEIKYU"),       QStringLiteral("T_SEIKYU_SUB"),
    QStringLiteral("T_NYUKIN"),        QStringLiteral("T_TYUMON"),       QStringLiteral("T_TYUMON_SUB"),
    QStringLiteral("T_KEIYAKU"),       QStringLiteral("T_M_FOLDER"),     QStringLiteral("T_S_FOLDER"),
    QStringLiteral("T_K_FOLDER"),
};

// Fixture shared by the plain and the parameterised tests below. The seeded amounts differ from
// row to row, so that a project total tells which documents were summed. The tests change data
// through the dm routines and read the result back from the tables with num(), str(), count() and
// koji().
class RoutinesLinksTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because seed() already writes through dm.SQLC_DB.
        ModulesFixture::SetUp();
        seed();
    }

    // Runs one statement directly, outside the routines under test. These refuse to run while a
    // transaction is open (see the last test), so a call here must not leave one behind.
    void sql(const QString &text) { dm.SQLC_DB.execute(text); }

    // Projects K1, K2 in folder KF1 and K3 in KF2, each with documents:
    // estimates (all contracted) with a line and a budget cover, orders with
    // a line, invoices with a line, payments and contracts.
    void seed()
    {
        // Builds MF1, MF2, SF1, SF2, KF1 and KF2 as top-level folders: level 1 with parent
        // '0000000000'. In the pattern, %1 is the kind, used in table name, column names and
        // values alike, and %2 the number.
        for (const char *f : {"1", "2"}) {
            for (const char *k : {"M", "S", "K"})
                sql(QStringLiteral("INSERT INTO T_%1_FOLDER (%1_FOLDER_ID, %1_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL) "
                                   "VALUES ('%1F%2', '%1F%2', '%1F%2', '0000000000', 1)")
                        .arg(QLatin1String(k), QLatin1String(f)));
        }
        // The INSERTs leave out the total columns, so a project's totals stay NULL until a routine
        // recomputes them. The tests rely on this to tell "not recomputed" from a total of 0.
        sql(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, K_FOLDER_ID) VALUES ('K1', 'K1', 'KF1')"));
        sql(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, K_FOLDER_ID) VALUES ('K2', 'K2', 'KF1')"));
        sql(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, K_FOLDER_ID) VALUES ('K3', 'K3', 'KF2')"));
        struct Est { const char *id, *koji, *folder; double m, y; };
        // K1 has estimates in both folders on purpose: deleting MF1 takes M1 (1000) but leaves M0
        // (50), so the new total of K1 must be 50 and neither 0 nor 1050. M3 shares MF2 with M0
        // but belongs to another project.
        for (const Est &e : {Est{"M0", "K1", "MF2", 50, 40}, Est{"M1", "K1", "MF1", 1000, 800},
                             Est{"M2", "K2", "MF1", 200, 150}, Est{"M3", "K3", "MF2", 7, 6}}) {
            // The first arg() call fills %1 to %3 at once, then each later call fills the lowest
            // marker left: for M1, %4 becomes 1000 and %5 becomes 800. 'OLD' is a status that no
            // routine is asked to write, so a row still holding it was not touched.
            sql(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, KOJI_ID, M_FOLDER_ID, KEIYAKU_FLG, M_KEI_KOMI, Y_KEI_KOMI, "
                               "JYOKYO_FLG) VALUES ('%1', '%2', '%3', '契約', %4, %5, 'OLD')")
                    .arg(QLatin1String(e.id), QLatin1String(e.koji), QLatin1String(e.folder))
                    .arg(e.m)
                    .arg(e.y));
            sql(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID) VALUES ('%1L', '%1')").arg(QLatin1String(e.id)));
            sql(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID) VALUES ('%1')").arg(QLatin1String(e.id)));
        }
        struct Ord { const char *id, *est, *koji; double t; };
        // Each order names both its estimate and its project. That double link is why moving M1 to
        // another project has to carry T1 along, while T0 stays with M0.
        for (const Ord &o : {Ord{"T0", "M0", "K1", 5}, Ord{"T1", "M1", "K1", 300}, Ord{"T2", "M2", "K2", 30},
                             Ord{"T3", "M3", "K3", 9}}) {
            sql(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, KOJI_ID, T_KEI_KOMI, JYOKYO_FLG) "
                               "VALUES ('%1', '%2', '%3', %4, 'OLD')")
                    .arg(QLatin1String(o.id), QLatin1String(o.est), QLatin1String(o.koji))
                    .arg(o.t));
            sql(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID) VALUES ('%1L', '%1', '%2')")
                    .arg(QLatin1String(o.id), QLatin1String(o.est)));
        }
        struct Inv { const char *id, *koji, *folder; double s; };
        // Same split as the estimates: K1 has S0 in SF2 and S1 in SF1, so deleting SF1 must bring
        // the invoice total of K1 to 60 and that of K2, whose only invoice is S2, to 0.
        for (const Inv &i : {Inv{"S0", "K1", "SF2", 60}, Inv{"S1", "K1", "SF1", 500}, Inv{"S2", "K2", "SF1", 70},
                             Inv{"S3", "K3", "SF2", 11}}) {
            sql(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, KOJI_ID, S_FOLDER_ID, S_KEI_KOMI, JYOKYO_FLG) "
                               "VALUES ('%1', '%2', '%3', %4, 'OLD')")
                    .arg(QLatin1String(i.id), QLatin1String(i.koji), QLatin1String(i.folder))
                    .arg(i.s));
            sql(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID) VALUES ('%1L', '%1')").arg(QLatin1String(i.id)));
        }
        // S2 gets no payment. K2 therefore starts without any, and after S1 moves there its
        // payment total is exactly the 200 of N1.
        sql(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES ('N0', 'S0', 'K1', 20)"));
        sql(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES ('N1', 'S1', 'K1', 200)"));
        sql(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES ('N3', 'S3', 'K3', 3)"));
        // Only K1 and K3 have a contract. Deleting KF1 must take KY1 and leave KY3, which makes
        // the remaining count 1.
        sql(QStringLiteral("INSERT INTO T_KEIYAKU (K_ID, KOJI_ID, K_KEI_KOMI) VALUES ('KY1', 'K1', 999)"));
        sql(QStringLiteral("INSERT INTO T_KEIYAKU (K_ID, KOJI_ID, K_KEI_KOMI) VALUES ('KY3', 'K3', 1)"));
    }

    // Reads the first column of the first row. NULL comes back as -1, which cannot be mistaken for
    // a seeded amount or a sum of them, as none is negative. A missing row is reported with the
    // SQL text; it is an EXPECT because gtest's fatal ASSERT macros need a function returning
    // void.
    double num(const QString &text)
    {
        fb::Statement s(dm.SQLC_DB, text);
        s.open();
        EXPECT_TRUE(s.fetch()) << text.toStdString();
        return s.isNull(0) ? -1 : s.asDouble(0);
    }
    // Keeps three outcomes apart: no row, a row with NULL, and a text, which may be empty.
    // Released links and removed contract marks are compared with "<NULL>", so an empty string
    // stored instead of NULL would fail the test.
    QString str(const QString &text)
    {
        fb::Statement s(dm.SQLC_DB, text);
        s.open();
        if (!s.fetch())
            return QStringLiteral("<no row>");
        return s.isNull(0) ? QStringLiteral("<NULL>") : s.asString(0);
    }
    // The table text may carry an alias, as orphans() uses it ("T_NYUKIN s"). The condition is
    // pasted in as SQL, without the word WHERE; an empty one counts the whole table.
    int count(const QString &table, const QString &where = {})
    {
        return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM %1%2")
                                      .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    }
    // Reads one total of a project, or -1 while it is still NULL, that is, before any roll-up has
    // written it.
    double koji(const char *id, const char *column)
    {
        return num(QStringLiteral("SELECT %1 FROM T_KOJI WHERE KOJI_ID = '%2'").arg(QLatin1String(column), QLatin1String(id)));
    }
    // Holds row counts only, not contents. A changed value leaves it equal, so tests that care
    // about values read the columns as well.
    QMap<QString, int> snapshot()
    {
        QMap<QString, int> m;
        for (const QString &t : DocumentTables)
            m[t] = count(t);
        return m;
    }
    // Lines, budget covers, payments and orders whose parent is gone.
    int orphans()
    {
        // An order is judged by its project, not by its estimate: after MF1 is deleted, T1 and T2
        // still name the deleted M1 and M2 but do not count here, because K1 and K2 exist. An
        // order with a NULL project would count, as NULL matches no KOJI_ID.
        return count(QStringLiteral("T_MITSUMORI_SUB s"),
                     QStringLiteral("NOT EXISTS (SELECT 1 FROM T_MITSUMORI m WHERE m.M_ID = s.M_ID)")) +
               count(QStringLiteral("T_MITSUMORI_Y s"),
                     QStringLiteral("NOT EXISTS (SELECT 1 FROM T_MITSUMORI m WHERE m.M_ID = s.M_ID)")) +
               count(QStringLiteral("T_SEIKYU_SUB s"),
                     QStringLiteral("NOT EXISTS (SELECT 1 FROM T_SEIKYU m WHERE m.S_ID = s.S_ID)")) +
               count(QStringLiteral("T_NYUKIN s"), QStringLiteral("NOT EXISTS (SELECT 1 FROM T_SEIKYU m WHERE m.S_ID = s.S_ID)")) +
               count(QStringLiteral("T_TYUMON_SUB s"), QStringLiteral("NOT EXISTS (SELECT 1 FROM T_TYUMON m WHERE m.T_ID = s.T_ID)")) +
               count(QStringLiteral("T_TYUMON s"), QStringLiteral("NOT EXISTS (SELECT 1 FROM T_KOJI m WHERE m.KOJI_ID = s.KOJI_ID)"));
    }
    // Makes every statement of `event` on `table` fail.
    void injectFailure(const QString &table, const QString &event)
    {
        // The exception has to exist before the trigger body can name it. Both names are fixed, so
        // this works once per database. Firebird fires such a trigger for each row, so the
        // statement must reach at least one row to fail; the cases below pick tables where the
        // seed provides one.
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_INJECTED 'injected failure'"));
        dm.SQLC_DB.executeImmediate(
            QStringLiteral("CREATE TRIGGER TR_INJECTED FOR %1 BEFORE %2 AS BEGIN EXCEPTION E_INJECTED; END").arg(table, event));
    }

};

// ---- Project links ----

struct LinkCase {
    const char *name;
    bool invoice;       // SEIKYU_KOJI_ID_UPDATE of S1, else MITSUMORI_KOJI_ID_UPDATE of M1
    // The empty string asks the routine to take the document out of its project, which has to end
    // as NULL in the tables.
    const char *target;  // new project, "" to release
};

// gtest finds this by argument type and uses it when it reports a failing case; without it the
// struct would be printed as raw bytes. It must stay in the namespace of LinkCase to be found.
void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture is already a gtest test class, so only the parameter interface is added;
// TestWithParam would bring in the Test base a second time.
class ProjectLinks : public RoutinesLinksTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(ProjectLinks, MoveTheDependantsAndRecomputeBothProjects)
{
    const LinkCase &c = GetParam();
    const QString target = QString::fromLatin1(c.target);
    const QString expected = target.isEmpty() ? QStringLiteral("<NULL>") : target;
    if (!c.invoice) {
        // Both the estimate and its order T1 must take the new project, and both projects must be
        // recomputed in the same call: the old one loses M1, the new one gains it.
        ASSERT_TRUE(dm.MITSUMORI_KOJI_ID_UPDATE(QStringLiteral("M1"), target));
        EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = 'M1'")), expected);
        EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = 'T1'")), expected);
        // The old project keeps only M0 and its order T0.
        EXPECT_EQ(koji("K1", "M_KEI_KOMI"), 50);
        EXPECT_EQ(koji("K1", "Y_KEI_KOMI"), 40);
        EXPECT_EQ(koji("K1", "T_KEI_KOMI"), 5);
        if (!target.isEmpty()) {
            // K2 had M2 and T2, so the moved amounts come on top: 200 + 1000 = 1200, 150 + 800 =
            // 950 and 30 + 300 = 330.
            EXPECT_EQ(koji("K2", "M_KEI_KOMI"), 1200);
            EXPECT_EQ(koji("K2", "Y_KEI_KOMI"), 950);
            EXPECT_EQ(koji("K2", "T_KEI_KOMI"), 330);
        }
        // T0 hangs on M0, which did not move. Moving by old project instead of by estimate would
        // have dragged it along.
        EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = 'T0'")), QStringLiteral("K1"));
    } else {
        // The invoice mirrors the estimate, with the payment N1 as the dependant. K1 keeps S0 and
        // N0, which gives 60 and 20.
        ASSERT_TRUE(dm.SEIKYU_KOJI_ID_UPDATE(QStringLiteral("S1"), target));
        EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = 'S1'")), expected);
        EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_NYUKIN WHERE NYUKIN_ID = 'N1'")), expected);
        EXPECT_EQ(koji("K1", "S_KEI_KOMI"), 60);
        EXPECT_EQ(koji("K1", "N_KEI_KOMI"), 20);
        if (!target.isEmpty()) {
            // 70 of S2 plus 500 of S1 make 570; the 200 are N1 alone.
            EXPECT_EQ(koji("K2", "S_KEI_KOMI"), 570);
            EXPECT_EQ(koji("K2", "N_KEI_KOMI"), 200);
        }
        EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_NYUKIN WHERE NYUKIN_ID = 'N0'")), QStringLiteral("K1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProjectLinks,
                         ::testing::Values(LinkCase{"EstimateToOtherProject", false, "K2"},
                                           LinkCase{"EstimateReleased", false, ""},
                                           LinkCase{"InvoiceToOtherProject", true, "K2"},
                                           LinkCase{"InvoiceReleased", true, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoutinesLinksTest, ContractMarkTogglesAndRecomputesTheProject)
{
    // Only marked estimates count in the project's totals. Clearing the mark of M1 leaves 50 and
    // 40 from M0; the second call sets it again and gives 50 + 1000 = 1050 and 40 + 800 = 840. The
    // cleared mark is NULL, not an empty text.
    ASSERT_TRUE(dm.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("M1")));
    EXPECT_EQ(str(QStringLiteral("SELECT KEIYAKU_FLG FROM T_MITSUMORI WHERE M_ID = 'M1'")), QStringLiteral("<NULL>"));
    EXPECT_EQ(koji("K1", "M_KEI_KOMI"), 50);
    EXPECT_EQ(koji("K1", "Y_KEI_KOMI"), 40);
    ASSERT_TRUE(dm.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("M1")));
    EXPECT_EQ(str(QStringLiteral("SELECT KEIYAKU_FLG FROM T_MITSUMORI WHERE M_ID = 'M1'")), QStringLiteral("契約"));
    EXPECT_EQ(koji("K1", "M_KEI_KOMI"), 1050);
    EXPECT_EQ(koji("K1", "Y_KEI_KOMI"), 840);

    // An empty text counts as no mark; an estimate without project still toggles.
    sql(QStringLiteral("UPDATE T_MITSUMORI SET KEIYAKU_FLG = '', KOJI_ID = NULL WHERE M_ID = 'M3'"));
    ASSERT_TRUE(dm.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("M3")));
    EXPECT_EQ(str(QStringLiteral("SELECT KEIYAKU_FLG FROM T_MITSUMORI WHERE M_ID = 'M3'")), QStringLiteral("契約"));
}

// ---- Folder moves and re-parenting ----

TEST_F(RoutinesLinksTest, FolderMovesChangeOnlyTheNamedRow)
{
    // One folder move with two queries: one for the moved row, one for a neighbour that started in
    // the same folder. An update that went by folder instead of by id would move the neighbour
    // too.
    struct Move {
        std::function<bool()> run;
        const char *check;  // the moved row's folder
        const char *other;  // a row that must keep its folder
        const char *otherWas;
    };
    const Move moves[] = {
        {[&] { return dm.MITSUMORI_M_FOLDER_UPDATE(QStringLiteral("M1"), QStringLiteral("MF2")); },
         "SELECT M_FOLDER_ID FROM T_MITSUMORI WHERE M_ID = 'M1'",
         "SELECT M_FOLDER_ID FROM T_MITSUMORI WHERE M_ID = 'M2'", "MF1"},
        {[&] { return dm.SEIKYU_S_FOLDER_UPDATE(QStringLiteral("S1"), QStringLiteral("SF2")); },
         "SELECT S_FOLDER_ID FROM T_SEIKYU WHERE S_ID = 'S1'", "SELECT S_FOLDER_ID FROM T_SEIKYU WHERE S_ID = 'S2'",
         "SF1"},
        {[&] { return dm.KOJI_K_FOLDER_UPDATE(QStringLiteral("K1"), QStringLiteral("KF2")); },
         "SELECT K_FOLDER_ID FROM T_KOJI WHERE KOJI_ID = 'K1'", "SELECT K_FOLDER_ID FROM T_KOJI WHERE KOJI_ID = 'K2'",
         "KF1"},
    };
    for (const Move &m : moves) {
        ASSERT_TRUE(m.run()) << m.check;
        // Each move goes to the folder numbered 2 of its kind, so the last character is enough to
        // check it.
        EXPECT_TRUE(str(QString::fromUtf8(m.check)).endsWith(u'2')) << m.check;
        EXPECT_EQ(str(QString::fromUtf8(m.other)), QString::fromLatin1(m.otherWas)) << m.other;
    }
    EXPECT_EQ(koji("K1", "M_KEI_KOMI"), -1);  // no roll-up ran

    for (const char *k : {"M", "S", "K"}) {
        const QString kind = QString::fromLatin1(k);
        // Arguments are the folder, its new parent and its new level: folder 2 of each kind goes
        // below folder 1, at level 2.
        const bool ok = k[0] == 'M'   ? dm.M_FOLDER_P_LINK_UPDATE(QStringLiteral("MF2"), QStringLiteral("MF1"), 2)
                        : k[0] == 'S' ? dm.S_FOLDER_P_LINK_UPDATE(QStringLiteral("SF2"), QStringLiteral("SF1"), 2)
                                      : dm.K_FOLDER_P_LINK_UPDATE(QStringLiteral("KF2"), QStringLiteral("KF1"), 2);
        ASSERT_TRUE(ok) << k;
        // Parent and level are joined into one text so that a single comparison covers both, for
        // example "MF1/2". The next check makes sure that folder 1, the new parent, is still at
        // the top with "0000000000/1".
        EXPECT_EQ(str(QStringLiteral("SELECT P_LINK_ID || '/' || NODE_LEVEL FROM T_%1_FOLDER WHERE %1_FOLDER_ID = '%1F2'")
                          .arg(kind)),
                  kind + QStringLiteral("F1/2"));
        EXPECT_EQ(str(QStringLiteral("SELECT P_LINK_ID || '/' || NODE_LEVEL FROM T_%1_FOLDER WHERE %1_FOLDER_ID = '%1F1'")
                          .arg(kind)),
                  QStringLiteral("0000000000/1"));
    }
}

// ---- Folder deletes ----

TEST_F(RoutinesLinksTest, EstimateFolderDeleteTakesLinesAndCoversAndRecomputesEveryProject)
{
    // MF1 holds M1 of K1 and M2 of K2, so one delete has to recompute two projects. Two of the
    // four estimates go, each with its line and its budget cover.
    ASSERT_TRUE(dm.M_FOLDER_DELETE(QStringLiteral("MF1")));
    EXPECT_EQ(count(QStringLiteral("T_M_FOLDER"), QStringLiteral("M_FOLDER_ID = 'MF1'")), 0);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID IN ('M1', 'M2')")), 0);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID IN ('M0', 'M3')")), 2);
    EXPECT_EQ(orphans(), 0);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI_SUB")), 2);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI_Y")), 2);
    EXPECT_EQ(count(QStringLiteral("T_TYUMON")), 4);  // orders stay with their project
    EXPECT_EQ(koji("K1", "M_KEI_KOMI"), 50);
    // K2 lost its only estimate. The recomputed total is 0 and not NULL, while K3 below is still
    // NULL because nothing recomputed it.
    EXPECT_EQ(koji("K2", "M_KEI_KOMI"), 0);
    EXPECT_EQ(koji("K2", "Y_KEI_KOMI"), 0);
    EXPECT_EQ(koji("K3", "M_KEI_KOMI"), -1);  // not in the folder: not recomputed
}

TEST_F(RoutinesLinksTest, InvoiceFolderDeleteRefusesWhileAnInvoiceHasPayments)
{
    const auto before = snapshot();
    // One paid invoice blocks the whole folder: S2 has no payment but must stay as well. The
    // refusal must also leave no transaction open, or the next routine would refuse too.
    EXPECT_FALSE(dm.S_FOLDER_DELETE(QStringLiteral("SF1")));  // S1 has the payment N1
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());

    sql(QStringLiteral("DELETE FROM T_NYUKIN WHERE NYUKIN_ID = 'N1'"));
    // With N1 gone the same call succeeds and takes S1 and S2 with their lines; S0 and S3 remain,
    // as they are in SF2.
    ASSERT_TRUE(dm.S_FOLDER_DELETE(QStringLiteral("SF1")));
    EXPECT_EQ(count(QStringLiteral("T_S_FOLDER"), QStringLiteral("S_FOLDER_ID = 'SF1'")), 0);
    EXPECT_EQ(count(QStringLiteral("T_SEIKYU")), 2);
    EXPECT_EQ(count(QStringLiteral("T_SEIKYU_SUB")), 2);
    EXPECT_EQ(orphans(), 0);
    EXPECT_EQ(koji("K1", "S_KEI_KOMI"), 60);
    EXPECT_EQ(koji("K2", "S_KEI_KOMI"), 0);
}

TEST_F(RoutinesLinksTest, ProjectFolderDeleteLeavesNothingOfItsProjects)
{
    // KF1 holds K1 and K2. Their documents go by project, wherever they are filed: M0 and S0 are
    // in MF2 and SF2 and still have to disappear. Payments do not block this delete, unlike that
    // of an invoice folder.
    ASSERT_TRUE(dm.K_FOLDER_DELETE(QStringLiteral("KF1")));
    EXPECT_EQ(count(QStringLiteral("T_K_FOLDER"), QStringLiteral("K_FOLDER_ID = 'KF1'")), 0);
    EXPECT_EQ(count(QStringLiteral("T_KOJI")), 1);
    // These tables carry the project id themselves. The line tables and budget covers are seeded
    // without one, so orphans() and the counts after it check those.
    for (const QString &t : {QStringLiteral("T_MITSUMORI"), QStringLiteral("T_SEIKYU"), QStringLiteral("T_NYUKIN"),
                             QStringLiteral("T_TYUMON"), QStringLiteral("T_KEIYAKU")})
        EXPECT_EQ(count(t, QStringLiteral("KOJI_ID <> 'K3'")), 0) << t.toStdString();
    EXPECT_EQ(orphans(), 0);
    // K3 and everything of it stay.
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI_SUB")), 1);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI_Y")), 1);
    EXPECT_EQ(count(QStringLiteral("T_SEIKYU_SUB")), 1);
    EXPECT_EQ(count(QStringLiteral("T_TYUMON_SUB")), 1);
    EXPECT_EQ(count(QStringLiteral("T_NYUKIN")), 1);
    EXPECT_EQ(count(QStringLiteral("T_KEIYAKU")), 1);
    EXPECT_EQ(count(QStringLiteral("T_K_FOLDER"), QStringLiteral("K_FOLDER_ID = 'KF2'")), 1);
}

enum class FolderKind { Estimate, Invoice, Project };

// One failure injected into one folder delete. The cases strike at the folder row, at the roll-up
// of the project totals or at the projects themselves, so the undo is tested at different steps of
// a delete.
struct FailureCase {
    const char *name;
    FolderKind folder;  // MF1, SF1 (its payment removed first) or KF1 is deleted
    const char *table;  // every statement of `event` on it fails
    const char *event;
};

void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailureHalfWay : public RoutinesLinksTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureHalfWay, DeletesNothing)
{
    const FailureCase &c = GetParam();
    // S1 must lose its payment first. Otherwise the routine would refuse because of N1 and return
    // false without ever reaching the injected failure.
    if (c.folder == FolderKind::Invoice)
        sql(QStringLiteral("DELETE FROM T_NYUKIN WHERE NYUKIN_ID = 'N1'"));
    injectFailure(QString::fromLatin1(c.table), QString::fromLatin1(c.event));
    // Taken after the payment was removed, so that the comparison at the end shows only what the
    // routine did.
    const auto before = snapshot();
    const bool ok = c.folder == FolderKind::Estimate  ? dm.M_FOLDER_DELETE(QStringLiteral("MF1"))
                    : c.folder == FolderKind::Invoice ? dm.S_FOLDER_DELETE(QStringLiteral("SF1"))
                                                      : dm.K_FOLDER_DELETE(QStringLiteral("KF1"));
    EXPECT_FALSE(ok);
    // Returning false is not enough: the routine must also have ended its own transaction, so that
    // the counts below show the rolled back state.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailureHalfWay,
    ::testing::Values(FailureCase{"EstimateFolderRow", FolderKind::Estimate, "T_M_FOLDER", "DELETE"},
                      FailureCase{"EstimateFolderRollUp", FolderKind::Estimate, "T_KOJI", "UPDATE"},
                      FailureCase{"InvoiceFolderRow", FolderKind::Invoice, "T_S_FOLDER", "DELETE"},
                      FailureCase{"InvoiceFolderRollUp", FolderKind::Invoice, "T_KOJI", "UPDATE"},
                      FailureCase{"ProjectFolderProjects", FolderKind::Project, "T_KOJI", "DELETE"},
                      FailureCase{"ProjectFolderRow", FolderKind::Project, "T_K_FOLDER", "DELETE"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoutinesLinksTest, FailingRollUpUndoesTheLink)
{
    // One trigger serves three routines, since each of them updates T_KOJI to recompute the
    // totals. The link, the order T1 that follows M1 and the contract mark must all read as seeded
    // afterwards.
    injectFailure(QStringLiteral("T_KOJI"), QStringLiteral("UPDATE"));
    EXPECT_FALSE(dm.MITSUMORI_KOJI_ID_UPDATE(QStringLiteral("M1"), QStringLiteral("K2")));
    EXPECT_FALSE(dm.SEIKYU_KOJI_ID_UPDATE(QStringLiteral("S1"), QString()));
    EXPECT_FALSE(dm.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("M1")));
    EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = 'M1'")), QStringLiteral("K1"));
    EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = 'T1'")), QStringLiteral("K1"));
    EXPECT_EQ(str(QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = 'S1'")), QStringLiteral("K1"));
    EXPECT_EQ(str(QStringLiteral("SELECT KEIYAKU_FLG FROM T_MITSUMORI WHERE M_ID = 'M1'")), QStringLiteral("契約"));
}

// ---- Status ----

TEST_F(RoutinesLinksTest, DocumentStatusChangesOneRow)
{
    // The new status comes first and the document id second. Both are texts, so the compiler would
    // not notice them swapped. One of four rows changes, which leaves three with 'OLD'.
    ASSERT_TRUE(dm.M_JYOKYO_FLG_UPDATE(QStringLiteral("受注"), QStringLiteral("M1")));
    ASSERT_TRUE(dm.S_JYOKYO_FLG_UPDATE(QStringLiteral("入金済"), QStringLiteral("S1")));
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_MITSUMORI WHERE M_ID = 'M1'")), QStringLiteral("受注"));
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_SEIKYU WHERE S_ID = 'S1'")), QStringLiteral("入金済"));
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI"), QStringLiteral("JYOKYO_FLG = 'OLD'")), 3);
    EXPECT_EQ(count(QStringLiteral("T_SEIKYU"), QStringLiteral("JYOKYO_FLG = 'OLD'")), 3);
}

// One combination of the cascade flag and the lock settings. Locked documents keep their status
// only when useFlg and jyokyoFlg are both 1; with either at 0 they change like the others.
struct StatusCase {
    const char *name;
    // True passes the project's status on to its estimates and invoices; false changes the project
    // row alone.
    bool all;
    int useFlg, jyokyoFlg;
    bool lookupOpen;  // lock settings read from the lookup module, else from the table
    bool lockedChange;  // the locked estimate M0 and invoice S0 take the status
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProjectStatus : public RoutinesLinksTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ProjectStatus, FollowsAllFlagAndLockSettings)
{
    const StatusCase &c = GetParam();
    // The locked rows M0 and S0 belong to K1, like the unlocked M1 and S1, so one call shows both
    // treatments side by side.
    sql(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = 'ロック' WHERE M_ID = 'M0'"));
    sql(QStringLiteral("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック' WHERE S_ID = 'S0'"));
    sql(QStringLiteral("UPDATE T_LOCK SET USE_FLG = %1, JYOKYO_FLG = %2").arg(c.useFlg).arg(c.jyokyoFlg));
    // Opened after the UPDATE so that the dataset loads this case's settings. When it stays
    // closed, the routine has to get the same answer from T_LOCK.
    if (c.lookupOpen)
        lookup.CDS_T_LOCK->Open(dm.SQLC_DB);
    ASSERT_TRUE(dm.KOJI_JYOKYO_FLG_UPDATE(QStringLiteral("NEW"), QStringLiteral("K1"), c.all));
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_KOJI WHERE KOJI_ID = 'K1'")), QStringLiteral("NEW"));
    const QString unlocked = c.all ? QStringLiteral("NEW") : QStringLiteral("OLD");
    // Without the cascade a locked document stays 'OLD' whatever the lock settings say; with it,
    // lockedChange decides.
    const QString locked = c.all && c.lockedChange ? QStringLiteral("NEW") : QStringLiteral("OLD");
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_MITSUMORI WHERE M_ID = 'M1'")), unlocked);
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_SEIKYU WHERE S_ID = 'S1'")), unlocked);
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_MITSUMORI WHERE M_ID = 'M0'")), locked);
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_SEIKYU WHERE S_ID = 'S0'")), locked);
    // Orders and the other projects' documents are never touched.
    EXPECT_EQ(count(QStringLiteral("T_TYUMON"), QStringLiteral("JYOKYO_FLG = 'OLD'")), 4);
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_MITSUMORI WHERE M_ID = 'M2'")), QStringLiteral("OLD"));
    EXPECT_EQ(str(QStringLiteral("SELECT JYOKYO_FLG FROM T_SEIKYU WHERE S_ID = 'S2'")), QStringLiteral("OLD"));
}

// The two middle "Off" cases each set one flag to 0, which shows that both are needed for a lock
// to hold. The last case repeats the one before it with the lookup dataset closed and must give
// the same result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectStatus,
    ::testing::Values(StatusCase{"ProjectOnly", false, 1, 1, true, false},
                      StatusCase{"AllLockOffForStatus", true, 1, 0, true, true},
                      StatusCase{"AllLockFeatureOff", true, 0, 1, true, true},
                      StatusCase{"AllLockedKeepTheirs", true, 1, 1, true, false},
                      StatusCase{"AllLockedKeepTheirsSettingsFromTable", true, 1, 1, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Order items of the suppliers ----

TEST_F(RoutinesLinksTest, SupplierOrderItemsComeFromTheCompanyDataAsInMemory)
{
    // Each flag picks the source of the item with its number: '1' takes it from the estimate texts
    // in T_KAISYA_M, '0' or NULL from the order texts in T_KAISYA_T. So items 1 and 2 come from
    // the order texts and item 3 from the estimate texts. The texts 見積題1 and 注文題3 are there to
    // show up if the wrong source is used.
    sql(QStringLiteral("UPDATE T_KAISYA SET T_TENKI_FLG1 = '0', T_TENKI_FLG2 = NULL, T_TENKI_FLG3 = '1'"));
    sql(QStringLiteral("UPDATE T_KAISYA_M SET M_KOMOKU1_STR = '見積題1', M_KOMOKU3_STR = '見積題3', M_KOMOKU3 = '見積文3'"));
    sql(QStringLiteral("UPDATE T_KAISYA_T SET T_KOMOKU1_STR = '注文題1', T_KOMOKU1 = '注文文1', "
                       "T_KOMOKU3_STR = '注文題3', T_KOMOKU2 = '注文文2'"));
    // Two suppliers show that the update is not limited to one row, and the 'old' texts show that
    // existing items are overwritten.
    for (const char *h : {"H1", "H2"})
        sql(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, T_KOMOKU1_STR, T_KOMOKU3) "
                           "VALUES ('%1', '%1', 'old', 'old')")
                .arg(QLatin1String(h)));
    dm.CDS_KAISYA->Open(dm.SQLC_DB);
    dm.CDS_KAISYA_M->Open(dm.SQLC_DB);
    dm.CDS_KAISYA_T->Open(dm.SQLC_DB);
    // An edit not yet saved is what the suppliers get.
    dm.CDS_KAISYA_T->Edit();
    // The table still holds 注文文2, so a routine that read the database instead of the open dataset
    // would deliver that text and fail the check below.
    dm.CDS_KAISYA_T->FieldByName(QStringLiteral("T_KOMOKU2")).SetAsString(QStringLiteral("未保存2"));
    dm.CDS_KAISYA_T->Post();

    ASSERT_TRUE(dm.HATTYUSAKI_UPDATE());
    for (const char *h : {"H1", "H2"}) {
        auto item = [&](const char *col) {
            return str(QStringLiteral("SELECT %1 FROM T_HATTYUSAKI WHERE HATTYUSAKI_ID = '%2'")
                           .arg(QLatin1String(col), QLatin1String(h)));
        };
        EXPECT_EQ(item("T_KOMOKU1_STR"), QStringLiteral("注文題1")) << h;
        EXPECT_EQ(item("T_KOMOKU1"), QStringLiteral("注文文1")) << h;
        EXPECT_EQ(item("T_KOMOKU2"), QStringLiteral("未保存2")) << h;
        EXPECT_EQ(item("T_KOMOKU3_STR"), QStringLiteral("見積題3")) << h;
        EXPECT_EQ(item("T_KOMOKU3"), QStringLiteral("見積文3")) << h;
    }
}

// Without its source datasets the routine must report failure and leave the supplier's texts
// alone, not overwrite them with blanks.
TEST_F(RoutinesLinksTest, SupplierOrderItemsFailWithoutTheCompanyData)
{
    sql(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, T_KOMOKU1) VALUES ('H1', 'H1', 'old')"));
    EXPECT_FALSE(dm.HATTYUSAKI_UPDATE());  // the company datasets are not open
    EXPECT_EQ(str(QStringLiteral("SELECT T_KOMOKU1 FROM T_HATTYUSAKI")), QStringLiteral("old"));
}

// ---- Outside values and the transaction rule ----

TEST_F(RoutinesLinksTest, IdsAreValuesNotSql)
{
    const auto before = snapshot();
    // Pasted between quotes into a condition, this text would turn it into one that is true for
    // every row. Passed as a value it is just an id that no row has. The routines then return
    // true: matching nothing is not an error.
    const QString evil = QStringLiteral("x'OR'1'='1");
    EXPECT_TRUE(dm.M_FOLDER_DELETE(evil));
    EXPECT_TRUE(dm.K_FOLDER_DELETE(evil));
    EXPECT_TRUE(dm.MITSUMORI_KEIYAKU_FLG_UPDATE(evil));
    EXPECT_TRUE(dm.M_JYOKYO_FLG_UPDATE(evil, evil));
    EXPECT_EQ(snapshot(), before);
    // The counts in the snapshot would not show a toggled mark or a changed status, so these two
    // are checked on the estimates themselves.
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI"), QStringLiteral("KEIYAKU_FLG = '契約'")), 4);
    EXPECT_EQ(count(QStringLiteral("T_MITSUMORI"), QStringLiteral("JYOKYO_FLG = 'OLD'")), 4);
}

TEST_F(RoutinesLinksTest, EveryRoutineRefusesWhileATransactionIsOpen)
{
    // Opened so that HATTYUSAKI_UPDATE has its source data. With them closed it would return false
    // anyway and prove nothing about the transaction.
    dm.CDS_KAISYA->Open(dm.SQLC_DB);
    dm.CDS_KAISYA_M->Open(dm.SQLC_DB);
    dm.CDS_KAISYA_T->Open(dm.SQLC_DB);
    const QString k1 = QStringLiteral("K1"), k2 = QStringLiteral("K2");
    // Stored as callables so that they run later, in the loop, once the transaction is open. A new
    // routine that follows the same rule belongs in this list.
    const std::function<bool()> routines[] = {
        [&] { return dm.MITSUMORI_KOJI_ID_UPDATE(QStringLiteral("M1"), k2); },
        [&] { return dm.SEIKYU_KOJI_ID_UPDATE(QStringLiteral("S1"), k2); },
        [&] { return dm.MITSUMORI_KEIYAKU_FLG_UPDATE(QStringLiteral("M1")); },
        [&] { return dm.MITSUMORI_M_FOLDER_UPDATE(QStringLiteral("M1"), QStringLiteral("MF2")); },
        [&] { return dm.SEIKYU_S_FOLDER_UPDATE(QStringLiteral("S1"), QStringLiteral("SF2")); },
        [&] { return dm.KOJI_K_FOLDER_UPDATE(k1, QStringLiteral("KF2")); },
        [&] { return dm.M_FOLDER_P_LINK_UPDATE(QStringLiteral("MF2"), QStringLiteral("MF1"), 2); },
        [&] { return dm.S_FOLDER_P_LINK_UPDATE(QStringLiteral("SF2"), QStringLiteral("SF1"), 2); },
        [&] { return dm.K_FOLDER_P_LINK_UPDATE(QStringLiteral("KF2"), QStringLiteral("KF1"), 2); },
        [&] { return dm.M_FOLDER_DELETE(QStringLiteral("MF1")); },
        [&] { return dm.S_FOLDER_DELETE(QStringLiteral("SF1")); },
        [&] { return dm.K_FOLDER_DELETE(QStringLiteral("KF1")); },
        [&] { return dm.M_JYOKYO_FLG_UPDATE(QStringLiteral("NEW"), QStringLiteral("M1")); },
        [&] { return dm.S_JYOKYO_FLG_UPDATE(QStringLiteral("NEW"), QStringLiteral("S1")); },
        [&] { return dm.KOJI_JYOKYO_FLG_UPDATE(QStringLiteral("NEW"), k1, true); },
        [&] { return dm.HATTYUSAKI_UPDATE(); },
    };
    // Opened with a known number, which the loop reads back after each call: a routine that closed
    // this transaction and began its own would show up there.
    dm.SQLC_DB.startTransaction(9);
    const auto before = snapshot();  // read inside the open transaction
    // Folds project, folder, mark and status of the estimates into one text, since the snapshot
    // sees only row counts. COALESCE is needed because joining NULL makes the whole entry NULL,
    // and LIST skips those. RDB$DATABASE serves as Firebird's one-row table.
    const QString state = QStringLiteral(
        "SELECT (SELECT LIST(M_ID || ':' || KOJI_ID || M_FOLDER_ID || COALESCE(KEIYAKU_FLG, '-') || JYOKYO_FLG) "
        "FROM T_MITSUMORI) FROM RDB$DATABASE");
    const QString stateBefore = str(state);
    int i = 0;
    for (const auto &run : routines) {
        // The number in the message is the position in the array above, counted from 0.
        EXPECT_FALSE(run()) << "routine " << i;
        EXPECT_TRUE(dm.SQLC_DB.inTransaction()) << "routine " << i;
        EXPECT_EQ(dm.SQLC_DB.transactionNumber(), 9) << "routine " << i;
        ++i;
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(str(state), stateBefore);
    // The routines had to leave the transaction alone, so the test that opened it also ends it.
    dm.SQLC_DB.rollback();
}

}  // namespace
