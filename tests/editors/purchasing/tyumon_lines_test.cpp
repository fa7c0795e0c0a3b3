// The order's line commands without a window: insert, append, delete,
// moves, subtotal and total lines, the row buffer, each one undo step with
// the sums after it and the screen order kept through a save and a reopen;
// the amount arithmetic by rounding mode; the clipboard text both ways; the
// find; a locked order.

#include "editors/purchasing/tyumon_document.h"

#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "editors/document/clipboard_rows.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/qt_printers.h"

#include <functional>
#include <memory>

namespace {

// The one order in these tests: SetUp inserts it, lines() hangs its rows on it and open() opens
// it, so the three must agree on this id.
const QString kOrder = QStringLiteral("0000060001");
// Column order of the clipboard text. PasteText's column argument is an index into this list, so 1
// is KOMOKU_NAME, 3 is SU and 7 is TEKIYO; moving an entry shifts the start column in the paste
// tests.
const QStringList kColumns{"KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "SU", "TANI", "T_TANKA", "T_KEI", "TEKIYO", "TAX_FLG"};

// One T_TYUMON_SUB row for lines() to insert. A negative number is stored as NULL, so a negative
// amount cannot be given here and has to be set by an UPDATE afterwards; 0 is a real value.
struct Line {
    const char *name;
    double su = -1;  // -1: empty
    double tanka = -1;
    double kei = -1;
    const char *kubun = "";
    const char *link = "";
};

// Gives each test one order with no lines. A test adds rows with lines() or exec() first and calls
// open() afterwards, because the document works on what it loaded.
class TyumonLinesTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        // Stands in for the user: each message text is kept in shown, and the reply is the next
        // one queued in answers, or Ok once the queue is empty. A test that needs Yes must queue
        // it before the command.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return answers.isEmpty() ? MessageBox::Result::Ok : answers.takeFirst();
        });
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090001', 'A-12', '見積の工事')");
        // Its M_LINK_ID is the one the first line of kThree carries, so that line refers to an
        // existing estimate line.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, NODE_LEVEL) VALUES "
             "('0000094001', '0000090001', '0000095001', 0)");
        // The amount tests rest on these settings: 10 percent tax cut off to whole units, line
        // amounts rounded half up and prices without tax.
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, HAKKO_DATE, INSERT_DATE, UPDATE_DATE, "
             "TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) VALUES ('0000060001', '0000090001', 1, 'A-12-001', "
             "'注文', '2024-03-01', '2024-03-01 10:00:00', '2024-03-02 11:00:00', 10, '切捨て', '四捨五入', '税抜')");
        ASSERT_TRUE(lookup.Master_Open());
    }
    void TearDown() override
    {
        // The document was built on dm and lookup, so it has to go before the base fixture tears
        // down.
        d.reset();
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    // Inserts the rows in the order given, each with a newly drawn id. T_SYOKEI is not written, so
    // a test that needs a stored subtotal before any command runs sets it with exec().
    void lines(const std::vector<Line> &ls)
    {
        for (const Line &l : ls) {
            fb::Statement q(dm.SQLC_DB,
                            QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, "
                                           "T_KEI, KUBUN_FLG, M_LINK_ID) VALUES (:ID, :T_ID, '0000090001', :NAME, :SU, "
                                           ":TANKA, :KEI, :KUBUN, :LINK)"));
            // Ids as the editor draws them, so new lines sort after these.
            q.set(QStringLiteral("ID"), routine_sql::newId(dm.SQLC_DB, "STR_GET_T_SUB_ID"));
            q.set(QStringLiteral("T_ID"), kOrder);
            q.set(QStringLiteral("NAME"), QString::fromUtf8(l.name));
            auto num = [&q](const char *p, double v) {
                if (v < 0)
                    q.setNull(QString::fromLatin1(p));
                else
                    q.set(QString::fromLatin1(p), v);
            };
            num("SU", l.su);
            num("TANKA", l.tanka);
            num("KEI", l.kei);
            auto txt = [&q](const char *p, const char *v) {
                if (*v)
                    q.set(QString::fromLatin1(p), QString::fromUtf8(v));
                else
                    q.setNull(QString::fromLatin1(p));
            };
            txt("KUBUN", l.kubun);
            txt("LINK", l.link);
            q.execute();
        }
    }
    // Puts a new document in d and loads the order. OPEN_T_ID must be set before Open(). A failed
    // ASSERT here leaves this helper but not the calling test, which then runs on with an unopened
    // document.
    void open()
    {
        d = std::make_unique<TTyumonDocument>(dm, lookup);
        d->MakeCurrent();
        d->OPEN_T_ID = kOrder;
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
    }
    // Saves and then loads into a new document, so what a test reads next comes from the database
    // and not from rows still in memory.
    void reopen()
    {
        ASSERT_TRUE(d->A_SAVE());
        d->Close();
        open();
    }
    // Reads the line the cursor stands on, so the result depends on the last at() or on where a
    // command left the cursor.
    ds::Field &f(const char *name) { return d->Lines().FieldByName(QString::fromLatin1(name)); }
    QString h(const char *name) { return d->Header().FieldByName(QString::fromLatin1(name)).AsString(); }
    // Record numbers count from 1.
    void at(int rec) { d->Lines().SetRecNo(rec); }
    // The lines as the screen shows them: names, a sum line with its sum.
    QString screen()
    {
        // Walking a clone leaves the document's own cursor alone; the tests check afterwards where
        // a command put it.
        ds::ClientDataSet c;
        c.CloneCursor(d->Lines(), true);
        QStringList out;
        for (c.First(); !c.Eof(); c.Next()) {
            QString s = c.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
            // An unnamed line becomes "_", so a newly inserted line shows up in the expected text,
            // as in "A|_|B|C".
            if (s.isEmpty())
                s = QStringLiteral("_");
            if (!c.FieldByName(QStringLiteral("KUBUN_FLG")).AsString().isEmpty())
                s += QLatin1Char('=') + c.FieldByName(QStringLiteral("T_SYOKEI")).AsString();
            out << s;
        }
        return out.join(QLatin1Char('|'));
    }
    // The line ids in screen order, read through a clone for the same reason as in screen().
    QStringList ids()
    {
        ds::ClientDataSet c;
        c.CloneCursor(d->Lines(), true);
        QStringList out;
        for (c.First(); !c.Eof(); c.Next())
            out << c.FieldByName(QStringLiteral("T_SUB_ID")).AsString();
        return out;
    }

    std::unique_ptr<TTyumonDocument> d;
    QStringList shown;
    QList<MessageBox::Result> answers;
};

// The amounts are 100, 200 and 300, so a subtotal below C is 600. Only A is linked to an estimate
// line, which lets a test see whether a copy of it keeps the link.
const std::vector<Line> kThree{{"A", 1, 100, 100, "", "0000095001"}, {"B", 2, 100, 200}, {"C", 3, 100, 300}};

// Each command on a small order: the lines after it (with the sums), where
// the cursor stands, the same lines after a save and a reopen, and one undo
// step back to the start.
TEST_F(TyumonLinesTest, LineCommandsKeepTheOrderThroughASaveAndTakeOneUndoStep)
{
    struct Case {
        const char *what;
        std::vector<Line> start;
        // Line to stand on before the command; 0 leaves the cursor alone, for the order without
        // lines.
        int rec;
        std::function<bool(TTyumonDocument &)> run;
        // Both the value the command must return and whether there is an undo step to take back.
        bool changes;
        QString after;
        QString current;  // KOMOKU_NAME of the current line after it
    };
    // The sums show what each line counts. A total below a subtotal of 100 is also 100, as the
    // subtotal is not added again. A subtotal right after a total is 0, as no line lies between
    // them. A total moved below B goes from 100 to 300.
    const std::vector<Case> cases{
        {"insert, no line", {}, 0, [](TTyumonDocument &x) { return x.A_INSERT(); }, true, "_", ""},
        {"insert on the first", kThree, 1, [](TTyumonDocument &x) { return x.A_INSERT(); }, true, "_|A|B|C", ""},
        {"insert in the middle", kThree, 2, [](TTyumonDocument &x) { return x.A_INSERT(); }, true, "A|_|B|C", ""},
        {"append", kThree, 2, [](TTyumonDocument &x) { return x.AppendLine(); }, true, "A|B|C|_", ""},
        {"delete", kThree, 2, [](TTyumonDocument &x) { return x.A_DELETE(false); }, true, "A|C", "C"},
        {"delete the last", kThree, 3, [](TTyumonDocument &x) { return x.A_DELETE(false); }, true, "A|B", "B"},
        {"up on the first", kThree, 1, [](TTyumonDocument &x) { return x.A_MOVE(true); }, false, "A|B|C", "A"},
        {"down on the last", kThree, 3, [](TTyumonDocument &x) { return x.A_MOVE(false); }, false, "A|B|C", "C"},
        {"up", kThree, 2, [](TTyumonDocument &x) { return x.A_MOVE(true); }, true, "B|A|C", "B"},
        {"down", kThree, 1, [](TTyumonDocument &x) { return x.A_MOVE(false); }, true, "B|A|C", "A"},
        {"subtotal on the last", kThree, 3, [](TTyumonDocument &x) { return x.A_KEI(false); }, true,
         "A|B|C|[小　　　計]=600", "[小　　　計]"},
        {"subtotal in the middle", kThree, 1, [](TTyumonDocument &x) { return x.A_KEI(false); }, true,
         "A|[小　　　計]=100|B|C", "[小　　　計]"},
        {"total after a subtotal", {{"A", 1, 100, 100}, {"[小　　　計]", -1, -1, -1, "小計"}, {"B", 2, 100, 200}},
         2, [](TTyumonDocument &x) { return x.A_KEI(true); }, true,
         "A|[小　　　計]=100|[合　　　計]=100|B", "[合　　　計]"},
        {"subtotal right after a total", {{"A", 1, 100, 100}, {"[合　　　計]", -1, -1, -1, "合計"}}, 2,
         [](TTyumonDocument &x) { return x.A_KEI(false); }, true, "A|[合　　　計]=100|[小　　　計]=0",
         "[小　　　計]"},
        {"a total moved down sums its new place",
         {{"A", 1, 100, 100}, {"[合　　　計]", -1, -1, -1, "合計"}, {"B", 2, 100, 200}}, 2,
         [](TTyumonDocument &x) { return x.A_MOVE(false); }, true, "A|B|[合　　　計]=300", "[合　　　計]"},
        {"row buffer pasted over a line",
         kThree, 1,
         [](TTyumonDocument &x) {
             // The buffer has to outlive the cursor's move from A to C. Pasting overwrites C,
             // giving A|B|A.
             x.A_REC_COPY();
             x.Lines().SetRecNo(3);
             return x.A_REC_PASTE();
         },
         true, "A|B|A", "A"},
        {"row buffer inserted", kThree, 1,
         [](TTyumonDocument &x) {
             x.A_REC_COPY();
             x.Lines().SetRecNo(3);
             // Unlike the paste, this puts the copy before the current line and keeps C, giving
             // A|B|A|C.
             return x.A_REC_COPY_INSERT();
         },
         true, "A|B|A|C", "A"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the rows of the previous case, which it saved, must go
        // first.
        exec("DELETE FROM T_TYUMON_SUB");
        lines(c.start);
        open();
        if (c.rec > 0)
            at(c.rec);
        const QString before = screen();
        const QStringList idsBefore = ids();
        shown.clear();
        EXPECT_EQ(c.run(*d), c.changes);
        EXPECT_EQ(screen(), c.after);
        EXPECT_EQ(f("KOMOKU_NAME").AsString(), c.current);
        // Line ids are only ever added: the old ones keep their places.
        const QStringList idsAfter = ids();
        // Contents move between rows while ids stay put: after an insert on B the blank line holds
        // B's old id and the newly drawn id ends up last, under C. A delete removes an id, so
        // places may shift and the comparison is skipped.
        for (int i = 0; i < std::min(idsBefore.size(), idsAfter.size()); ++i)
            if (!QString::fromLatin1(c.what).startsWith(QLatin1String("delete")))
                EXPECT_EQ(idsAfter[i], idsBefore[i]);
        // Ids rise from top to bottom, so rows sorted by id come out in screen order.
        EXPECT_EQ(std::is_sorted(idsAfter.begin(), idsAfter.end()), true);
        if (c.changes) {
            // Without this the answerer would reply Ok, which is not the same result as Yes.
            answers = {MessageBox::Result::Yes};
            ASSERT_TRUE(d->A_UNDO());
            EXPECT_EQ(screen(), before);
        }
        d->Close();
        // The first run was never saved, so the database still holds the starting lines. The
        // command runs again on them, this time to be saved instead of undone.
        open();
        if (c.rec > 0)
            at(c.rec);
        c.run(*d);
        reopen();
        EXPECT_EQ(screen(), c.after) << "after a save and a reopen";
        d->Close();
    }
}

// A pasted line stands for no estimate line; the copy is the line as last
// posted, not what is being typed.
// The line to the server gone with the connection check off (the default):
// each command that draws a new line's id says the program's connection
// message, with how to reconnect, and leaves the lines as they stood.
TEST_F(TyumonLinesTest, OnACutLineEveryLineCommandSaysSoAndChangesNothing)
{
    lines(kThree);
    open();
    // Cut after open(), so the lines are already loaded and what fails is the command, not the
    // loading.
    testdm::cutLine(dm);
    const struct {
        const char *what;
        int rec;
        std::function<bool(TTyumonDocument &)> run;
    } cases[] = {
        {"insert", 2, [](TTyumonDocument &x) { return x.A_INSERT(); }},
        {"append", 2, [](TTyumonDocument &x) { return x.AppendLine(); }},
        {"subtotal", 1, [](TTyumonDocument &x) { return x.A_KEI(false); }},
        {"total", 3, [](TTyumonDocument &x) { return x.A_KEI(true); }},
        {"copy and insert", 2, [](TTyumonDocument &x) { return x.A_REC_COPY() && x.A_REC_COPY_INSERT(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        at(c.rec);
        // Compared again after the command: a half-made row left in the change log would show here
        // even if the screen text looked right.
        const int changes = d->Lines().ChangeCount();
        shown.clear();
        // Starts as true so that a command that throws before returning also fails the
        // EXPECT_FALSE below.
        bool done = true;
        EXPECT_NO_THROW(done = c.run(*d));
        EXPECT_FALSE(done);
        // Exactly one message is expected, with both texts joined; a second box for the same
        // failure would break the comparison.
        EXPECT_EQ(shown, QStringList{TDM_db_m::ServerLostText + TDM_db_m::ReconnectHintText});
        EXPECT_EQ(screen(), QStringLiteral("A|B|C"));
        EXPECT_EQ(d->Lines().ChangeCount(), changes);
        EXPECT_EQ(d->Lines().RecNo(), c.rec);
    }
}

// Line commands that would carry the order's totals beyond the range (a
// line of 600 trillion copied below itself; a negative line deleted, which
// lifts the total with tax past it): refused with the reason, the lines and
// the header's totals as they stood.
TEST_F(TyumonLinesTest, ALineCommandCarryingTheTotalBeyondTheRangeChangesNothing)
{
    const struct {
        const char *what;
        std::vector<Line> lines;
        // Extra SQL run after the rows are in, for the negative amount that Line cannot express;
        // null when not needed.
        const char *sql;
        std::function<bool(TTyumonDocument &)> run;
    } cases[] = {
        {"copy and insert", {{"A", 1, 6e14, 6e14}, {"B", 1, 10, 10}}, nullptr,
         [this](TTyumonDocument &x) {
             at(1);
             // Returning true makes the EXPECT_FALSE below fail, so a copy that did not work is
             // not taken for the refusal being tested.
             if (!x.A_REC_COPY())
                 return true;
             at(2);
             return x.A_REC_COPY_INSERT();
         }},
        {"delete", {{"A", 1, 8.4e14, 8.4e14}, {"B", 1, 1, 1}},
         "UPDATE T_TYUMON_SUB SET T_TANKA = -10000000000000, T_KEI = -10000000000000 WHERE KOMOKU_NAME = 'B'",
         [this](TTyumonDocument &x) {
             // With B the lines sum to 840 - 10 = 830 trillion, or 913 trillion with 10 percent
             // tax. Without B they are 840 trillion, or 924 with tax, so removing a line can also
             // break the limit.
             at(2);
             return x.A_DELETE(false);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM T_TYUMON_SUB");
        lines(c.lines);
        if (c.sql)
            exec(c.sql);
        open();
        const QString total = h("T_SUM_UCHIWAKE");
        const int changes = d->Lines().ChangeCount();
        shown.clear();
        EXPECT_FALSE(c.run(*d));
        // Must be an ASSERT, since first() below needs an entry.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().contains(QStringLiteral("金額が扱える範囲を超えています。")))
            << shown.first().toStdString();
        EXPECT_EQ(screen(), QStringLiteral("A|B"));
        EXPECT_EQ(h("T_SUM_UCHIWAKE"), total);
        // A refused command must not leave the header in edit state with totals half written.
        EXPECT_FALSE(d->Header().Editing());
        EXPECT_EQ(d->Lines().ChangeCount(), changes);
        d->Close();
    }
}

TEST_F(TyumonLinesTest, TheRowBufferIsThePostedLineAndPastesUnlinked)
{
    lines(kThree);
    open();
    at(1);
    d->Lines().Edit();
    // Not posted, so the copy below must still give "A"; Cancel() then drops the typed text.
    f("KOMOKU_NAME").SetAsString(QStringLiteral("typed"));
    ASSERT_TRUE(d->A_REC_COPY());
    d->Lines().Cancel();
    at(2);
    ASSERT_TRUE(d->A_REC_PASTE());
    EXPECT_EQ(f("KOMOKU_NAME").AsString(), "A");
    // A was linked to an estimate line, so a null here shows that the paste dropped the link.
    EXPECT_TRUE(f("M_LINK_ID").IsNull());
    EXPECT_EQ(f("T_KEI").AsString(), "100");
    // B's 200 is replaced by A's 100: 100 + 100 + 300 = 500.
    EXPECT_EQ(h("T_SUM_UCHIWAKE"), "500");
    // Subtotal lines take no buffer.
    ASSERT_TRUE(d->A_KEI(false));
    // A_KEI left the cursor on the new subtotal line, so both buffer commands are tried on that
    // line.
    EXPECT_FALSE(d->A_REC_PASTE());
    EXPECT_FALSE(d->A_REC_COPY());
}

TEST_F(TyumonLinesTest, AmountsByRoundingModeAndPercentUnits)
{
    // Line A is 3 x 333.35 = 1000.05. Line B gets the percent unit below, so it is 5 percent of
    // 2000 = 100, not 10000. Both start with an amount of 0, so the expected values must come from
    // a recalculation.
    lines({{"A", 3, 333.35, 0}, {"B", 5, 2000, 0}});
    exec("UPDATE T_TYUMON_SUB SET TANI = '％' WHERE KOMOKU_NAME = 'B'");
    open();
    // 1000.05 becomes 1000 rounded half up or cut off and 1001 rounded up; line B is a whole 100
    // in each mode.
    const struct {
        const char *mode;
        const char *a;
    } modes[] = {{"四捨五入", "1000"}, {"切捨て", "1000"}, {"切上げ", "1001"}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        ASSERT_TRUE(d->SetCalcMethod(QStringLiteral("税抜"), QString::fromUtf8(m.mode), QStringLiteral("切捨て")));
        EXPECT_EQ(h("KEI_HASU"), QString::fromUtf8(m.mode));
        at(1);
        EXPECT_EQ(f("T_KEI").AsString(), m.a);
        at(2);
        EXPECT_EQ(f("T_KEI").AsString(), "100");
        // The order's sum adds the rounded line amounts, so rounding up gives 1001 + 100 = 1101.
        EXPECT_EQ(h("T_SUM_UCHIWAKE").toInt(), QString::fromLatin1(m.a).toInt() + 100);
    }
}

TEST_F(TyumonLinesTest, ClipboardCopyIsNineValuesEndedByCR)
{
    lines({{"足場", 100, 900, 90000}, {"[小　　　計]", -1, -1, -1, "小計"}});
    exec("UPDATE T_TYUMON_SUB SET KOMOKU_NO = '1', TANI = 'm2' WHERE KOMOKU_NAME = '足場'");
    exec("UPDATE T_TYUMON_SUB SET T_SYOKEI = 90000 WHERE KUBUN_FLG = '小計'");
    open();
    at(1);
    // Empty fields still take their place: eight TABs separate nine values, and the last value,
    // here empty, is followed by CR without a TAB.
    EXPECT_EQ(d->ClipboardText(), QStringLiteral("1\t足場\t\t100\tm2\t900\t90000\t\t\r"));
    at(2);
    // A subtotal line has no amount of its own, so its T_SYOKEI stands in the T_KEI place.
    EXPECT_EQ(d->ClipboardText(), QStringLiteral("\t[小　　　計]\t\t\t\t\t90000\t\t\r"));
}

// Pastes from a line and column on: numbers lose their thousands
// separators, what is not a number clears the cell, a paste from the remark
// column fills the taxable mark, rows beyond the end are new lines.
TEST_F(TyumonLinesTest, ClipboardPaste)
{
    struct Case {
        const char *what;
        QString text;
        int rec;
        int column;
        QString after;  // every line: KOMOKU_NAME/SU/T_TANKA/T_KEI/TEKIYO/TAX_FLG
    };
    // In the first case the pasted amount 5 gives way to 100 x 900 = 90000. In the second, "abc"
    // clears the price and the amount stays 100. In the third, "x" becomes the mark ※ and an empty
    // value sets none. In the last, X and Y replace two names, their other cells stay, and an
    // empty fourth line is added.
    const std::vector<Case> cases{
        {"a copied line into the first column", QStringLiteral("1\t足場\t\t100\tm2\t900\t5\t\t\r"), 2, 0,
         "A/1/100/100//|足場/100/900/90000//|C/3/100/300//"},
        {"thousands separator and a word", QStringLiteral("1,234.5\tm\tabc\tdropped: no TAB after it"), 1, 3,
         "A/1234.5//100//|B/2/100/200//|C/3/100/300//"},
        {"from the remark column", QStringLiteral("注記\tx\tdropped\r備考2\t\r"), 1, 7,
         "A/1/100/100/注記/※|B/2/100/200/備考2/|C/3/100/300//"},
        {"rows ended by LF only", QStringLiteral("X\nY\n"), 2, 1,
         "A/1/100/100//|X/2/100/200//|Y/3/100/300//|/////"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM T_TYUMON_SUB");
        lines(kThree);
        open();
        at(c.rec);
        ASSERT_TRUE(d->PasteText(c.text, kColumns, {}, c.column));
        ds::ClientDataSet cl;
        cl.CloneCursor(d->Lines(), true);
        QStringList rows;
        for (cl.First(); !cl.Eof(); cl.Next()) {
            QStringList v;
            for (const char *n : {"KOMOKU_NAME", "SU", "T_TANKA", "T_KEI", "TEKIYO", "TAX_FLG"})
                v << cl.FieldByName(QString::fromLatin1(n)).AsString();
            rows << v.join(QLatin1Char('/'));
        }
        EXPECT_EQ(rows.join(QLatin1Char('|')), c.after);
        // The cursor is back on the starting line although the paste wrote to or added lines below
        // it.
        EXPECT_EQ(d->Lines().RecNo(), c.rec);
        // One undo step takes the whole paste back.
        answers = {MessageBox::Result::Yes};
        ASSERT_TRUE(d->A_UNDO());
        EXPECT_EQ(screen(), "A|B|C");
        d->Close();
    }
}

// The paste is all or nothing: one row landing on a subtotal line refuses it.
TEST_F(TyumonLinesTest, APasteReachingASubtotalChangesNothing)
{
    lines({{"A", 1, 100, 100}, {"[小　　　計]", -1, -1, -1, "小計"}});
    exec("UPDATE T_TYUMON_SUB SET T_SYOKEI = 100 WHERE KUBUN_FLG = '小計'");
    open();
    at(1);
    // Number of undo points before the paste; a refused paste must not leave one behind, or the
    // next undo would take back nothing.
    const int points = d->SL_SV_LIST().size();
    // X would fit on A and Y lands on the subtotal. A must keep its name all the same, so a row
    // that fits is not written on its own.
    EXPECT_FALSE(d->PasteText(QStringLiteral("X\rY\r"), kColumns, {}, 1));
    EXPECT_EQ(shown, QStringList{cliprows::SumLineText});
    EXPECT_EQ(screen(), "A|[小　　　計]=100");
    EXPECT_EQ(d->SL_SV_LIST().size(), points);
}

TEST_F(TyumonLinesTest, CopyFromAboveSkipsSumLines)
{
    // The unnamed third line has a subtotal directly above it, so the copy has to look past that
    // to A.
    lines({{"A", 1, 100, 100}, {"[小　　　計]", -1, -1, -1, "小計"}, {"", -1, -1, -1}});
    open();
    at(3);
    ASSERT_TRUE(d->A_COPY(QStringLiteral("KOMOKU_NAME")));
    EXPECT_EQ(f("KOMOKU_NAME").AsString(), "A");
    d->Lines().Post();
    at(1);
    // The first line has nothing above it: the copy is refused and the name stays.
    EXPECT_FALSE(d->A_COPY(QStringLiteral("KOMOKU_NAME")));
    EXPECT_EQ(f("KOMOKU_NAME").AsString(), "A");
}

TEST_F(TyumonLinesTest, FindByFieldExactInCaseAndWidth)
{
    lines({{"Paint", 1, 1, 1}, {"ｐａｉｎｔ", 1, 1, 1}, {"[小　　　計]", -1, -1, -1, "小計"}, {"paint", 1, 1, 1}});
    open();
    const struct {
        const char *text;
        bool fromTop;
        int startRec;
        int found;  // 0: none
    } cases[] = {
        {"paint", true, 3, 4}, {"Paint", true, 4, 1}, {"ｐａｉｎｔ", true, 1, 2}, {"小", true, 1, 3},
        {"paint", false, 4, 0}, {"aint", false, 1, 4}, {"PAINT", true, 2, 0}, {"", true, 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        at(c.startRec);
        EXPECT_EQ(d->FindLine(QStringLiteral("KOMOKU_NAME"), QString::fromUtf8(c.text), c.fromTop), c.found != 0);
        // With no match the cursor must stay where it was.
        EXPECT_EQ(d->Lines().RecNo(), c.found ? c.found : c.startRec);
    }
    // The text is in KOMOKU_NAME but not in TEKIYO, so the search must keep to the field it was
    // given.
    EXPECT_FALSE(d->FindLine(QStringLiteral("TEKIYO"), QStringLiteral("Paint"), true));
}

TEST_F(TyumonLinesTest, ALockedOrderRefusesEveryLineCommand)
{
    lines(kThree);
    exec("UPDATE T_TYUMON SET LOCK_FLG = 'ロック'");
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    open();
    // On the middle line a move up or a delete would otherwise be possible, so a refusal can be
    // put down to the lock.
    at(2);
    const std::vector<std::function<bool()>> commands{
        [&] { return d->A_INSERT(); },     [&] { return d->AppendLine(); },
        [&] { return d->A_DELETE(false); }, [&] { return d->A_MOVE(true); },
        [&] { return d->A_KEI(false); },   [&] { return d->PasteText(QStringLiteral("X\r"), kColumns, {}, 1); },
        [&] { return d->A_KINGAKU_RECALC(); }, [&] { return d->SetTaxFlag(true); },
    };
    for (const auto &run : commands) {
        // Cleared for each command, so each has to show the lock text itself, and just once.
        shown.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(shown, QStringList{TTyumonDocument::LockedText});
    }
    EXPECT_EQ(screen(), "A|B|C");
    // Copying out is refused as well: a locked order gives an empty text.
    EXPECT_TRUE(d->ClipboardText().isEmpty());
}

}  // namespace
