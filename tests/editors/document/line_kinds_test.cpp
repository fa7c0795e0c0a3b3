// The line operations of the shared line document, run on an estimate and
// on an invoice alike: each change is one undo step, the k-th child node is
// the k-th row of its page, link ids stay with the content, the totals
// follow, and the refusals leave the lines as they were. Then what only the
// invoice has: estimate lines read into it, its number check, caption, item
// titles and labour-cost edit states.
#include "editors/document/document_core.h"
#include "editors/document/read_lines.h"
#include "editors/document/seikyu_document.h"

#include "app/common/main_helpers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "tests/data/dm_fixture.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace {

// Pads the number to ten digits with leading zeros, so sid(101) is "0000000101". Row ids, document
// ids and link ids in these tests are all written this way, which lets a test compare a stored id
// as plain text.
QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

// Stands in for the user at the editor's prompts: it keeps each text in the order shown and
// returns one preset answer. Tests compare the whole list, so an extra or missing prompt fails
// them just as a wrong text does.
struct Recorder : doc::IPrompts {
    doc::PromptReply answer = doc::PromptReply::Yes;
    QStringList texts;
    doc::PromptReply Show(const doc::PromptRequest &r) override
    {
        texts << r.text;
        return answer;
    }
};

// One of the two parameter sets of the typed suite. It carries what differs between the documents
// when a test sets them up: the class, its kind record, the column prefix, the member that takes
// the id to open, and the global to clear afterwards. A further document kind would need the same
// five names.
struct EstimateCase {
    using Doc = TMitsumoriDocument;
    static const doc::DocumentKind &kind() { return doc::EstimateKind; }
    static constexpr const char *p = "M_";
    static void setId(Doc &d, const QString &id) { d.OPEN_M_ID = id; }
    static void clearCurrent() { F_mitsumori_sub = nullptr; }
};

struct InvoiceCase {
    using Doc = TSeikyuDocument;
    static const doc::DocumentKind &kind() { return doc::InvoiceKind; }
    static constexpr const char *p = "S_";
    static void setId(Doc &d, const QString &id) { d.OPEN_S_ID = id; }
    // The global pointer outlives a test, so TearDown resets it; otherwise the next test could
    // meet a pointer to a document already destroyed.
    static void clearCurrent() { F_seikyu_sub = nullptr; }
};

// The tests are templates over the case type, so members of this fixture are reached through
// this-> and its types through TestFixture. The helpers write rows straight into the database,
// open the editor on document sid(1), and then compare the editor's tree with its dataset.
template <class K>
class LineKindsTest : public ModulesFixture {
protected:
    using Doc = typename K::Doc;
    using Tr = typename Doc::Traits;
    using Tree = typename Doc::Tree;

    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        // Message boxes go into the same list as the document's own prompts, so a test sees one
        // sequence whichever way a text was shown. The answerer here says Yes regardless of
        // prompts.answer.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            prompts.texts << r.text;
            return MessageBox::Result::Yes;
        });
    }
    void TearDown() override
    {
        // The document was built on dm and lookup, so it has to go before the base fixture takes
        // those down. Left to the fixture's destructor, it would be destroyed only after TearDown
        // had finished.
        d.reset();
        K::clearCurrent();
        ModulesFixture::TearDown();
    }
    static const doc::DocumentKind &kind() { return K::kind(); }
    // Puts the kind's column prefix before the rest of a name: f("SU") is M_SU on the estimate and
    // S_SU on the invoice. Columns without a prefix, such as NODE_LEVEL or KOMOKU_NAME, are
    // written out directly.
    static QString f(const char *rest) { return QLatin1String(K::p) + QLatin1String(rest); }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }

    // The header of document sid(1); `lineSum`: its stored sum of the lines.
    void header(const QString &keiHasu = QStringLiteral("切捨て"), int lineSum = 0)
    {
        // The first arg call fills %1 to %5 in one go, the next two fill %6 and %7. Each later
        // call takes the lowest marker still left, so the order of the calls has to follow the
        // numbering of the markers.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, TAX_RITSU, TAX_HASU, KEI_HASU) VALUES ('%5', '1', %6, 10, "
                            "'切捨て', '%7')")
                 .arg(QLatin1String(kind().headerTable), QLatin1String(kind().idField),
                      QLatin1String(Tr::numberField), f("SUM_UCHIWAKE"), sid(1))
                 .arg(lineSum)
                 .arg(keiHasu));
    }
    // A line of document sid(1) under `parent` (0: the top); its link id is
    // its row id + 1000. `more`: further columns and values.
    void line(int id, int parent, int level, const QString &name, const QString &su, int tanka,
              const QString &moreCols = {}, const QString &moreVals = {})
    {
        // The values are pasted in as SQL text: `su` may be a number or the word NULL, and strings
        // inside `moreVals` need their own quotes. The amount is worked out with su.toInt(), so a
        // quantity has to be a whole number; a NULL quantity stores a NULL amount. Parent 101
        // becomes link id sid(1101), parent 0 becomes NO_ID.
        exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, %6, %7, %8%9) "
                            "VALUES ('%10', '%11', '%12', '%13', %14, 0, '%15', %16, %17, %18%19)")
                 .arg(QLatin1String(kind().linesTable), QLatin1String(kind().lineIdField),
                      QLatin1String(kind().idField), QLatin1String(kind().linkField),
                      QLatin1String(kind().parentLinkField), f("SU"), f("TANKA"), f("KEI"),
                      moreCols.isEmpty() ? QString() : QStringLiteral(", ") + moreCols)
                 .arg(sid(id), sid(1), sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name, su)
                 .arg(tanka)
                 .arg(su == QLatin1String("NULL") ? QStringLiteral("NULL") : QString::number(tanka * su.toInt()),
                      moreVals.isEmpty() ? QString() : QStringLiteral(", ") + moreVals));
    }
    void line(int id, int parent, int level, const QString &name, int kei)
    {
        // With a quantity of 1 the unit price equals the amount, so an amount worked out again
        // from the two gives the same figure as the stored one.
        line(id, parent, level, name, QStringLiteral("1"), kei);
    }
    // 基礎 (掘削 (機械), 型枠), 屋根 at the top: 1,050.
    void standardLines()
    {
        // The stored sum has to agree with the lines, 1000 + 50 = 1050, and each parent with its
        // children: 400 + 600 = 1000 under 基礎 and 400 under 掘削. That way a recalculation of
        // untouched lines changes no total.
        header(QStringLiteral("切捨て"), 1050);
        line(101, 0, 0, QStringLiteral("基礎"), 1000);
        line(102, 101, 1, QStringLiteral("掘削"), 400);
        line(103, 101, 1, QStringLiteral("型枠"), 600);
        line(104, 0, 0, QStringLiteral("屋根"), 50);
        // Inserted after 屋根 although it belongs under 掘削, two levels up. Its place in the tree
        // comes from its parent link and not from the order of insertion.
        line(105, 102, 2, QStringLiteral("機械"), 400);
    }
    void open()
    {
        // The prompts and the id have to be set before Open, which loads the document by that id.
        // The texts are cleared afterwards so that a test counts only what its own commands say.
        d = std::make_unique<Doc>(dm, lookup);
        d->SetPrompts(&prompts);
        K::setId(*d, sid(1));
        // A failed ASSERT here leaves only this helper, not the calling test, which then goes on
        // with a document that did not open. The ErrorText printed with it is the failure to look
        // at first.
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        prompts.texts.clear();
    }
    void setLock(const QString &assignments)
    {
        // The update changes the table behind the lookup's back, so its dataset has to be
        // refreshed before the document can see the new lock state.
        exec(QStringLiteral("UPDATE T_LOCK SET %1").arg(assignments));
        lookup.CDS_T_LOCK->Refresh();
    }

    Tree &t() { return d->LineTree(); }
    ds::ClientDataSet &lines() { return d->Lines(); }
    tree::NodeId node(int id) { return t().Find(sid(id)); }
    tree::NodeId named(const QString &name)
    {
        // Returns the first match in tree order. Where a copy carries the name of its original,
        // the one nearer the top is found. Next walks depth first, so children come before the
        // parent's next sibling.
        for (tree::NodeId n = t().First(); n != tree::NoNode; n = t().Next(n))
            if (t().Data(n).R_KOMOKU_NAME == name)
                return n;
        return tree::NoNode;
    }
    void go(int id) { d->FocusLine(node(id)); }
    QStringList shape()
    {
        QStringList out;
        // Writes each line as "level:name" in depth-first order, so one list shows both order and
        // nesting. A new line without a name appears as "0:" or "1:".
        for (tree::NodeId n = t().First(); n != tree::NoNode; n = t().Next(n))
            out << QStringLiteral("%1:%2").arg(t().Level(n)).arg(t().Data(n).R_KOMOKU_NAME);
        return out;
    }
    // Link id of the first line of each name, in tree order.
    QHash<QString, QString> links()
    {
        QHash<QString, QString> out;
        for (tree::NodeId n = t().First(); n != tree::NoNode; n = t().Next(n))
            if (!out.contains(t().Data(n).R_KOMOKU_NAME))
                out.insert(t().Data(n).R_KOMOKU_NAME, t().Data(n).*Tr::rLink);
        return out;
    }
    // A stored value of the line of a node.
    QVariant value(tree::NodeId n, const QString &field)
    {
        ds::ClientDataSet c;
        // Works on a clone so that looking up a value does not move the cursor the editor itself
        // uses, which a later command might depend on.
        c.CloneCursor(lines(), true);
        // A missing node or row gives an empty QVariant, which money() turns into 0. An expected
        // amount of 0 therefore says nothing about whether the line exists; check shape() as well.
        if (n == tree::NoNode || !c.Locate(QLatin1String(kind().lineIdField), t().Data(n).*Tr::rSubId))
            return {};
        return c.FieldByName(field).Value();
    }
    double money(tree::NodeId n, const char *rest) { return value(n, f(rest)).toDouble(); }
    double sum() { return d->Header().FieldByName(f("SUM_UCHIWAKE")).AsFloat(); }
    // The tree rebuilt from the rows is the editor's tree (the k-th child is
    // the k-th row of its page), each row's level and parent link are its
    // node's, and no link id is used twice.
    void expectRowsMatchTree()
    {
        ds::ClientDataSet clone;
        clone.CloneCursor(lines(), true);
        Tree fresh;
        // Builds a second tree with the document's own builder, from the rows alone. If a command
        // changed the tree but not the rows, or the other way round, the two listings differ.
        Tr::Build(fresh, clone);
        auto text = [](const Tree &tr) {
            QStringList out;
            for (tree::NodeId n = tr.First(); n != tree::NoNode; n = tr.Next(n))
                out << QStringLiteral("%1 %2 %3").arg(tr.Level(n)).arg(tr.Data(n).*Tr::rSubId, tr.Data(n).*Tr::rLink);
            return out;
        };
        EXPECT_EQ(text(fresh), text(t()));
        QSet<QString> seen;
        const QString linkField = QLatin1String(kind().linkField);
        for (clone.First(); !clone.Eof(); clone.Next()) {
            // The reverse direction: each row must have a node in the editor's tree. ASSERT stops
            // this helper at the first row without one, since the checks below would read the data
            // of a node that is not there.
            const tree::NodeId n = t().Find(clone.FieldByName(QLatin1String(kind().lineIdField)).AsString());
            ASSERT_NE(n, tree::NoNode);
            EXPECT_EQ(clone.FieldByName(QStringLiteral("NODE_LEVEL")).AsInteger(), t().Level(n));
            const QString link = clone.FieldByName(linkField).AsString();
            EXPECT_FALSE(seen.contains(link)) << "link id twice: " << link.toStdString();
            seen.insert(link);
            // Top lines are left out because they have no parent node to compare with. For the
            // others the parent link must be the link id the parent carries now, so a parent that
            // takes a fresh link has to pass it on to its children.
            if (t().Level(n) > 0) {
                EXPECT_EQ(clone.FieldByName(QLatin1String(kind().parentLinkField)).AsString(),
                          t().Data(t().Parent(n)).*Tr::rLink);
            }
        }
    }
    // Takes back exactly one step and expects the whole earlier state. A command that recorded two
    // undo steps would show here as a shape only half restored.
    void undoBackTo(const QStringList &before, double total)
    {
        prompts.answer = doc::PromptReply::Yes;
        ASSERT_TRUE(d->A_UNDO());
        EXPECT_EQ(shape(), before);
        expectRowsMatchTree();
        EXPECT_EQ(sum(), total);
        prompts.texts.clear();
    }

    std::unique_ptr<Doc> d;
    Recorder prompts;
};

using Kinds = ::testing::Types<EstimateCase, InvoiceCase>;
class KindNames {
public:
    template <class K>
    static std::string GetName(int)
    {
        // GoogleTest uses this as the suffix of the suite name, so a failure reads Estimate or
        // Invoice and not a bare index.
        return std::is_same_v<K, EstimateCase> ? "Estimate" : "Invoice";
    }
};
TYPED_TEST_SUITE(LineKindsTest, Kinds, KindNames);

// The tree that standardLines() gives once opened. Tests compare with it to show that a refused or
// undone command left order and nesting alone.
const QStringList kStart{"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根"};

TYPED_TEST(LineKindsTest, EachOperationKeepsRowsLinksAndTotalsAndIsOneUndoStep)
{
    this->standardLines();
    this->open();
    ASSERT_EQ(this->shape(), kStart);
    ASSERT_EQ(this->sum(), 1050);
    const QString syokei = TestFixture::Doc::SyokeiName;
    const QString gokei = TestFixture::Doc::GokeiName;
    // The expense line takes 10 percent of its page. Under 基礎 that is 400 + 600 = 1000, so the
    // line comes to 100 and the document to 1150.
    doc::KeihiValues keihi;
    keihi.kubun = QStringLiteral("経費(階層)");
    keihi.komokuName = QStringLiteral("諸経費");
    keihi.ritsu = 10;
    struct Case {
        const char *name;
        int focus;
        std::function<bool(typename TestFixture::Doc &)> run;
        QStringList after;
        double total;
        QStringList linkChanged;  // lines whose content took a fresh link
    };
    using D = typename TestFixture::Doc;
    // Each case starts from the same opened document and is undone at the end of its turn, so the
    // cases do not build on each other. The totals follow from the amounts: deleting 掘削 leaves 600
    // + 50 = 650, copying it to the top gives 1050 + 400 = 1450, pasting it over 屋根 gives 1000 +
    // 400 = 1400, and an empty first child takes the 50 of 屋根 down to 0, leaving 1000.
    const std::vector<Case> cases{
        {"insert before a parent", 101, [](D &d) { return d.A_INSERT(); },
         {"0:", "0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根"}, 1050, {}},
        {"insert before the last line of a page", 103, [](D &d) { return d.A_INSERT(); },
         {"0:基礎", "1:掘削", "2:機械", "1:", "1:型枠", "0:屋根"}, 1050, {}},
        {"move up", 104, [](D &d) { return d.A_MOVE_UP(); }, {"0:屋根", "0:基礎", "1:掘削", "2:機械", "1:型枠"}, 1050, {}},
        {"move down with children", 102, [](D &d) { return d.A_MOVE_DOWN(); },
         {"0:基礎", "1:型枠", "1:掘削", "2:機械", "0:屋根"}, 1050, {}},
        {"subtotal", 102, [](D &d) { return d.A_SYOKEI(); },
         {"0:基礎", "1:掘削", "2:機械", "1:" + syokei, "1:型枠", "0:屋根"}, 1050, {}},
        {"total", 102, [](D &d) { return d.A_GOKEI(); },
         {"0:基礎", "1:掘削", "2:機械", "1:型枠", "1:" + gokei, "0:屋根"}, 1050, {}},
        {"expense line", 103, [&keihi](D &d) { return d.A_SYOKEIHI(keihi); },
         {"0:基礎", "1:掘削", "2:機械", "1:型枠", "1:諸経費", "0:屋根"}, 1150, {}},
        {"delete a subtree", 102, [](D &d) { return d.A_DELETE({}, false); }, {"0:基礎", "1:型枠", "0:屋根"}, 650,
         {}},
        {"copy-insert a subtree", 102,
         [](D &d) {
             d.A_REC_COPY({});
             d.FocusLine(d.LineTree().Find(sid(104)));
             return d.A_REC_COPY_INSERT();
         },
         {"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:掘削", "1:機械", "0:屋根"}, 1450, {}},
        {"cut and insert", 104,
         [](D &d) {
             // Between the cut and the insert only the focus changes. 屋根 moves into the page of
             // 基礎, whose sum grows to 1050 while the top level loses the same 50, so the
             // document's total stays.
             d.A_REC_CUT({});
             d.FocusLine(d.LineTree().Find(sid(102)));
             return d.A_REC_COPY_INSERT();
         },
         {"0:基礎", "1:屋根", "1:掘削", "2:機械", "1:型枠"}, 1050, {"屋根"}},
        {"paste over a line", 102,
         [](D &d) {
             d.A_REC_COPY({});
             d.FocusLine(d.LineTree().Find(sid(104)));
             return d.A_REC_PASTE();
         },
         {"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:掘削", "1:機械"}, 1400, {}},
        {"first child", 104, [](D &d) { return d.CreateFirstChild({}); },
         {"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根", "1:"}, 1000, {}},
    };
    // Taken once before the loop. It serves both as the reference for each command and as the
    // state each undo must bring back, link ids included.
    const QHash<QString, QString> before = this->links();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        this->go(c.focus);
        ASSERT_TRUE(c.run(*this->d));
        EXPECT_EQ(this->shape(), c.after);
        this->expectRowsMatchTree();
        EXPECT_EQ(this->sum(), c.total);
        const QHash<QString, QString> now = this->links();
        // Names that are gone are skipped, as 屋根 is after the paste over it, and so are those the
        // case lists as having taken a fresh link. Every other line must keep its link id even
        // when its position changed.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (now.contains(it.key()) && !c.linkChanged.contains(it.key())) {
                EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
            }
        this->undoBackTo(kStart, 1050);
        EXPECT_EQ(this->links(), before);
    }
}

TYPED_TEST(LineKindsTest, PageTotalsFollowSubtotalExpenseAndTotalLines)
{
    using D = typename TestFixture::Doc;
    // The header and 工事 are stored with 0 on purpose, so the totals expected below can only come
    // from the recalculation the commands trigger.
    this->header();
    this->line(101, 0, 0, QStringLiteral("工事"), 0);
    this->line(102, 101, 1, QStringLiteral("A"), 100000);
    this->line(103, 101, 1, QStringLiteral("B"), 50000);
    this->line(104, 101, 1, QStringLiteral("C"), 33333);
    this->open();
    this->go(103);
    ASSERT_TRUE(this->d->A_SYOKEI());
    // Rows keep their place: C now stands in a row of its own.
    this->d->FocusLine(this->named(QStringLiteral("C")));
    doc::KeihiValues k;
    // This expense kind counts from the last subtotal on, so its base is C alone: 10 percent of
    // 33333 is 3333.3. Rounded up to the hundred that is 3400.
    k.kubun = QStringLiteral("経費(小計)");
    k.komokuName = QStringLiteral("経費1");
    k.ritsu = 10;
    k.marume = 100;
    k.hasuSyori = QStringLiteral("切上げ");
    ASSERT_TRUE(this->d->A_SYOKEIHI(k));
    ASSERT_TRUE(this->d->A_GOKEI());
    // The subtotal holds A and B, 100000 + 50000, and leaves out C, which stands after it. It is
    // not added again to the page total.
    EXPECT_EQ(this->money(this->named(D::SyokeiName), "SYOKEI"), 150000);
    // 10 % of C since the subtotal, to the hundred by each mode.
    struct Mode {
        const char *hasu;
        double keihi;
        double total;
    };
    // 3333.3 is 33.33 hundreds: up gives 34, to the nearest and down both give 33. The totals are
    // 183333 + 3400 = 186733 and 183333 + 3300 = 186633. The round-up row is the one that tells
    // the modes apart.
    for (const Mode &m : {Mode{"切上げ", 3400, 186733}, Mode{"四捨五入", 3300, 186633}, Mode{"切捨て", 3300, 186633}}) {
        SCOPED_TRACE(m.hasu);
        this->d->FocusLine(this->named(QStringLiteral("経費1")));
        k.hasuSyori = QString::fromUtf8(m.hasu);
        // Loads new values into the expense line already there instead of adding another. The page
        // total and the header's sum have to follow in the same call.
        ASSERT_TRUE(this->d->A_SYOKEIHI_LOAD(k));
        EXPECT_EQ(this->money(this->named(QStringLiteral("経費1")), "KEI"), m.keihi);
        EXPECT_EQ(this->money(this->named(D::GokeiName), "SYOKEI"), m.total);
        EXPECT_EQ(this->sum(), m.total);
    }
    // Nothing since the last expense line: a level-wide expense line right
    // after it comes to 0, and the total stays.
    this->d->FocusLine(this->named(QStringLiteral("経費1")));
    // k still carries 10 percent and rounding to the hundred from the loop, so the 0 expected
    // below comes from an empty base and not from a rate of 0.
    k.kubun = QStringLiteral("経費(階層)");
    k.komokuName = QStringLiteral("経費2");
    ASSERT_TRUE(this->d->A_SYOKEIHI(k));
    // The shape also shows the placing: the new expense line goes right after the focused one,
    // while the total stays at the end of the page.
    EXPECT_EQ(this->shape(), (QStringList{"0:工事", "1:A", "1:B", "1:" + D::SyokeiName, "1:C", "1:経費1", "1:経費2",
                                          "1:" + D::GokeiName}));
    EXPECT_EQ(this->money(this->named(QStringLiteral("経費2")), "KEI"), 0);
    EXPECT_EQ(this->money(this->named(D::GokeiName), "SYOKEI"), 186633);
    this->expectRowsMatchTree();
}

TYPED_TEST(LineKindsTest, RoundingSettingsRecalculateUnitPricesAndAmounts)
{
    this->header(QStringLiteral("四捨五入"));
    // The unit price expected is the list price times the rate in percent: 1000 at 33.35 is 333.5,
    // at 33.31 it is 333.1, at 33.3 exactly 333. The last one must stay 333 when rounding up, so a
    // tiny binary remainder may not count as a fraction.
    const QString cols = QStringLiteral("TEIKA, NEBIKI_RITSU");
    this->line(101, 0, 0, QStringLiteral("r3335"), QStringLiteral("1"), 0, cols, QStringLiteral("1000, 33.35"));
    this->line(102, 0, 0, QStringLiteral("r3331"), QStringLiteral("1"), 0, cols, QStringLiteral("1000, 33.31"));
    this->line(103, 0, 0, QStringLiteral("r333"), QStringLiteral("1"), 0, cols, QStringLiteral("1000, 33.3"));
    // With the unit ％ the quantity is a percentage: 5 percent of 2000 is 100. The helper stores 5
    // × 2000 = 10000, so the 100 expected later shows that the amount was worked out again.
    this->line(104, 0, 0, QStringLiteral("percent"), QStringLiteral("5"), 2000, QStringLiteral("TANI"),
               QStringLiteral("'％'"));
    this->open();
    struct Row {
        const char *mode;
        double r3335, r3331, r333;
    };
    for (const Row &r : {Row{"四捨五入", 334, 333, 333}, Row{"切上げ", 334, 334, 333}, Row{"切捨て", 333, 333, 333}}) {
        SCOPED_TRACE(r.mode);
        // Only the second argument changes from row to row; it is the mode for unit prices and
        // amounts. The first and the third stay fixed so that a difference in the figures can come
        // from nothing else.
        ASSERT_TRUE(this->d->SetRounding(QStringLiteral("税抜"), QString::fromUtf8(r.mode), QStringLiteral("切捨て")));
        EXPECT_EQ(this->money(this->node(101), "TANKA"), r.r3335);
        EXPECT_EQ(this->money(this->node(101), "KEI"), r.r3335);
        EXPECT_EQ(this->money(this->node(102), "TANKA"), r.r3331);
        EXPECT_EQ(this->money(this->node(103), "TANKA"), r.r333);
        EXPECT_EQ(this->money(this->node(104), "KEI"), 100);
        // The header's sum has to be that of the rounded amounts: to the nearest it is 334 + 333 +
        // 333 + 100 = 1100.
        EXPECT_EQ(this->sum(), r.r3335 + r.r3331 + r.r333 + 100);
    }
}

TYPED_TEST(LineKindsTest, NumberingStylesAndSkips)
{
    this->header();
    // 28 lines reach past Z into the two-letter numbers. The second line has a NULL quantity,
    // which matters only for the last numbering below.
    for (int i = 1; i <= 28; ++i)
        this->line(100 + i, 0, 0, QStringLiteral("L%1").arg(i), i == 2 ? QStringLiteral("NULL") : QStringLiteral("1"),
                   10);
    this->open();
    auto numbers = [this] {
        QStringList out;
        for (tree::NodeId n = this->t().First(); n != tree::NoNode; n = this->t().NextSibling(n))
            out << this->value(n, QStringLiteral("KOMOKU_NO")).toString();
        return out;
    };
    // The focus is on the fifth line, yet the numbers start with the first: numbering covers the
    // whole page of the focused line.
    this->go(105);
    ASSERT_TRUE(this->d->A_KOMOKU_NO(MainHelpers::ToA, doc::NumberSkip::None));
    // Index 25 is the 26th line: Z, then AA for 27 and AB for 28.
    EXPECT_EQ(numbers().mid(25), (QStringList{"Z", "AA", "AB"}));
    ASSERT_TRUE(this->d->A_KOMOKU_NO(MainHelpers::ToRoma, doc::NumberSkip::None));
    // From 11 on the Roman numbers are put together digit by digit, so 11 is ⅠⅠ and 12 is ⅠⅡ. The
    // expected texts fix this form.
    EXPECT_EQ(numbers().mid(9, 3), (QStringList{"Ⅹ", "ⅠⅠ", "ⅠⅡ"}));
    // The line without a quantity gets none and does not count.
    ASSERT_TRUE(this->d->A_KOMOKU_NO([](int n) { return QString::number(n); }, doc::NumberSkip::NoQuantity));
    EXPECT_EQ(numbers().mid(0, 3), (QStringList{"1", "", "2"}));
    // The number is kept twice, in the row and in the node's data. The row was checked above, this
    // checks the copy in the tree.
    EXPECT_EQ(this->t().Data(this->node(103)).R_KOMOKU_NO, QStringLiteral("2"));
}

TYPED_TEST(LineKindsTest, BadInputIsRefusedWithItsMessageAndChangesNothing)
{
    using D = typename TestFixture::Doc;
    this->standardLines();
    this->open();
    struct Case {
        const char *name;
        int copy;  // copied first (0: nothing)
        int focus;
        std::function<bool(D &)> run;
        QString message;
    };
    // Each refusal has one message of its own. 機械 lies inside 掘削 and inside 基礎, so the first and
    // third cases would hang a branch below itself; the second would cover a line that still has
    // children.
    const std::vector<Case> cases{
        {"paste into its own subtree", 102, 105, [](D &d) { return d.A_REC_PASTE(); }, D::ParentPasteText},
        {"paste onto a line with children", 104, 101, [](D &d) { return d.A_REC_PASTE(); }, D::ChildrenPasteText},
        {"insert a copy below itself", 101, 105, [](D &d) { return d.A_REC_COPY_INSERT(); }, D::ParentPasteText},
        {"total on the top level", 0, 104, [](D &d) { return d.A_GOKEI(); }, D::GokeiTopLevelText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.copy) {
            this->go(c.copy);
            ASSERT_TRUE(this->d->A_REC_COPY({}));
        }
        this->go(c.focus);
        // Cleared after the copy, so the list compared below holds just the refusal. Comparing the
        // whole list also shows that the user is told once and not several times.
        this->prompts.texts.clear();
        EXPECT_FALSE(c.run(*this->d));
        EXPECT_EQ(this->prompts.texts, QStringList{c.message});
        EXPECT_EQ(this->shape(), kStart);
        this->expectRowsMatchTree();
        EXPECT_EQ(this->sum(), 1050);
    }

    // Locked: the lock message, and nothing changes.
    this->setLock(QStringLiteral("USE_FLG = 1, UNLOCK_PASSWORD = NULL"));
    // The table and the document's own flag are set together, so the document stands as one whose
    // lock is in force.
    this->d->LOCK_FLG = true;
    // The copy of 基礎 from the refusals above is still in the buffer, and the focus lies inside 基礎.
    // Copy-insert could therefore be refused for two reasons; the lock message expected shows that
    // the lock is checked first.
    this->go(103);
    const std::vector<std::pair<const char *, std::function<bool(D &)>>> locked{
        {"insert", [](D &d) { return d.A_INSERT(); }},
        {"delete", [](D &d) { return d.A_DELETE({}, false); }},
        {"move", [](D &d) { return d.A_MOVE_DOWN(); }},
        {"subtotal", [](D &d) { return d.A_SYOKEI(); }},
        {"total", [](D &d) { return d.A_GOKEI(); }},
        {"copy", [](D &d) { return d.A_REC_COPY({}); }},
        {"copy-insert", [](D &d) { return d.A_REC_COPY_INSERT(); }},
        {"first child", [](D &d) { return d.CreateFirstChild({}); }},
        {"numbering", [](D &d) { return d.A_KOMOKU_NO(MainHelpers::ToA, doc::NumberSkip::None); }},
        {"non-taxable", [](D &d) { return d.A_HIKAZEI_EDIT(true); }},
        {"rounding", [](D &d) { return d.SetRounding(QStringLiteral("税抜"), QStringLiteral("切上げ"), QStringLiteral("切上げ")); }},
    };
    // Taken before the locked commands run. The undo list must stay the same too, since a step
    // recorded for a refused command would make the user's next undo appear to do nothing.
    const QStringList points = this->d->SL_SV_LIST();
    const uint64_t stamp = this->lines().ChangeStamp();
    for (const auto &[name, run] : locked) {
        SCOPED_TRACE(name);
        this->prompts.texts.clear();
        EXPECT_FALSE(run(*this->d));
        EXPECT_EQ(this->prompts.texts, QStringList{this->d->LockedMessage()});
        EXPECT_EQ(this->shape(), kStart);
        EXPECT_EQ(this->lines().ChangeStamp(), stamp);
        EXPECT_EQ(this->d->SL_SV_LIST(), points);
    }
}

TYPED_TEST(LineKindsTest, ADeleteThatMeetsAMissingRowPutsEveryLineBack)
{
    this->standardLines();
    this->open();
    // The row of 屋根 goes behind the editor's back.
    {
        ds::ClientDataSet c;
        // The clone works on the same rows as the editor's dataset, so a delete through it is seen
        // there, while the editor's tree still holds the node.
        c.CloneCursor(this->lines(), true);
        ASSERT_TRUE(c.Locate(QLatin1String(this->kind().lineIdField), sid(104)));
        c.Delete();
    }
    this->go(103);
    // The first line can be deleted, the second has lost its row. The command has to put 型枠 back
    // after it meets the missing one, or the user would lose a line to a delete that reported
    // failure.
    EXPECT_FALSE(this->d->A_DELETE({this->node(103), this->node(104)}, false));
    EXPECT_EQ(this->prompts.texts, QStringList{TestFixture::Doc::DeleteMissingText});
    EXPECT_NE(this->named(QStringLiteral("型枠")), tree::NoNode);
    ds::ClientDataSet all;
    all.CloneCursor(this->lines(), true);
    // Five rows less the one removed above. The tree check after it also requires the node of 屋根
    // to be gone, so the tree has to be brought in line with the rows that are left.
    EXPECT_EQ(all.RecordCount(), 4);
    this->expectRowsMatchTree();
}

// The line to the server gone while the connection check is off (the
// default): every line command that draws a new line's id says the
// program's connection message, with how to reconnect, and leaves the
// lines, the tree, the focus and the totals as they stood.
TYPED_TEST(LineKindsTest, OnACutLineEveryLineCommandSaysSoAndChangesNothing)
{
    this->standardLines();
    this->open();
    // The check would look at the connection ahead of the commands. With it off, the loss first
    // shows when a command asks the server for a new id, which is the path meant here.
    ASSERT_EQ(this->dm.CONNECT_CHK_FLG, QStringLiteral("False"));
    testdm::cutLine(this->dm);
    doc::KeihiValues keihi;
    keihi.kubun = QStringLiteral("経費(階層)");
    keihi.komokuName = QStringLiteral("諸経費");
    keihi.ritsu = 10;
    using D = typename TestFixture::Doc;
    // The node ids are looked up inside the lambdas, when the case runs, so they fit the tree as
    // it stands at that moment and not as it stood when the table was built.
    const struct {
        const char *name;
        int focus;
        std::function<bool(D &)> run;
    } cases[] = {
        {"insert", 104, [](D &d) { return d.A_INSERT(); }},
        {"insert before a parent", 101, [](D &d) { return d.A_INSERT(); }},
        {"last child", 101, [](D &d) { return d.A_INS_MEISAI(); }},
        {"first child", 104, [](D &d) { return d.CreateFirstChild(doc::TenkiSettings{}); }},
        {"subtotal", 102, [](D &d) { return d.A_SYOKEI(); }},
        {"total", 102, [](D &d) { return d.A_GOKEI(); }},
        {"expense line", 103, [&keihi](D &d) { return d.A_SYOKEIHI(keihi); }},
        // 基礎 with its branch onto 屋根: the branch's lines take new link ids.
        {"paste", 104,
         [this](D &d) { return d.A_REC_COPY({this->node(101)}) && d.A_REC_PASTE(); }},
        {"copy and insert", 104,
         [this](D &d) { return d.A_REC_COPY({this->node(101)}) && d.A_REC_COPY_INSERT(); }},
        {"cut and insert", 104,
         [this](D &d) { return d.A_REC_CUT({this->node(102)}) && d.A_REC_COPY_INSERT(); }},
    };
    // The line cut under the attachment, then no attachment at all (a
    // reconnect that failed leaves none): the same message either way.
    for (const char *way : {"cut", "not attached"}) {
        SCOPED_TRACE(way);
        // The second round builds on the first: the line is already cut when the attachment is
        // dropped, and it is not restored between the cases.
        if (QLatin1String(way) == QLatin1String("not attached"))
            this->dm.SQLC_DB.disconnect();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            this->go(c.focus);
            // Read anew for each case, after the focus is set, so a row added and not taken back
            // is charged to the command that left it.
            const int changes = this->lines().ChangeCount();
            this->prompts.texts.clear();
            // Starts as true so that only an answer from the command can make it false. If the
            // call throws, it stays true and both expectations fail.
            bool done = true;
            EXPECT_NO_THROW(done = c.run(*this->d));
            EXPECT_FALSE(done);
            EXPECT_EQ(this->prompts.texts, QStringList{TDM_db_m::ServerLostText + TDM_db_m::ReconnectHintText});
            EXPECT_EQ(this->shape(), kStart);
            this->expectRowsMatchTree();
            EXPECT_EQ(this->sum(), 1050);
            EXPECT_EQ(this->lines().ChangeCount(), changes);
            // The focus is compared by row id and not by node, because a command that rolls back
            // may rebuild the tree.
            EXPECT_EQ(this->t().Data(this->t().FocusedNode).*TestFixture::Tr::rSubId, sid(c.focus));
        }
    }
}

// Lines whose figures would carry the document's total beyond the range
// (600 trillion and 600 trillion): the paste and the copied lines inserted
// are refused as a whole with the range's reason, and the lines,
// the tree, the header's totals and the focus stay as they stood (a paste
// left its lines behind with the header half worked out).
TYPED_TEST(LineKindsTest, ALineCommandCarryingTheTotalBeyondTheRangeChangesNothing)
{
    const auto &k = this->kind();
    // Written out here because header() and line() take int amounts, and 600 trillion is far
    // beyond a 32-bit int. The sum is that of the top lines, 600000000000000 + 10.
    this->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, TAX_RITSU, TAX_HASU, KEI_HASU) VALUES ('%5', '1', "
                              "600000000000010, 0, '切捨て', '切捨て')")
                   .arg(QLatin1String(k.headerTable), QLatin1String(k.idField),
                        QLatin1String(TestFixture::Tr::numberField), this->f("SUM_UCHIWAKE"), sid(1)));
    // Hides the fixture's line() within this test and takes the amount as text. Marker %15 stands
    // twice and one arg call fills both, so unit price and amount are equal at a quantity of 1.
    auto line = [&](int id, int parent, int level, const char *name, const char *kei) {
        this->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, %6, %7, %8) "
                                  "VALUES ('%9', '%10', '%11', '%12', %13, 0, '%14', 1, %15, %15)")
                       .arg(QLatin1String(k.linesTable), QLatin1String(k.lineIdField), QLatin1String(k.idField),
                            QLatin1String(k.linkField), QLatin1String(k.parentLinkField), this->f("SU"),
                            this->f("TANKA"), this->f("KEI"))
                       .arg(sid(id), sid(1), sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                       .arg(level)
                       .arg(QString::fromUtf8(name), QLatin1String(kei)));
    };
    line(101, 0, 0, "大", "600000000000000");
    // The child carries the same amount as its parent, so the page of 大 adds up. It also gives the
    // leaf case a single line that is too large to stand at the top a second time.
    line(102, 101, 1, "内", "600000000000000");
    line(103, 0, 0, "小", "10");
    this->open();
    const QStringList start{"0:大", "1:内", "0:小"};
    ASSERT_EQ(this->shape(), start);
    using D = typename TestFixture::Doc;
    const struct {
        const char *name;
        std::function<bool(D &)> run;
    } cases[] = {
        {"paste", [this](D &d) { return d.A_REC_COPY({this->node(101)}) && d.A_REC_PASTE(); }},
        {"copy and insert", [this](D &d) { return d.A_REC_COPY({this->node(101)}) && d.A_REC_COPY_INSERT(); }},
        {"copy a leaf and insert", [this](D &d) { return d.A_REC_COPY({this->node(102)}) && d.A_REC_COPY_INSERT(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        this->go(103);
        // Both datasets are counted, because the lines may be rolled back correctly while the
        // header keeps a change from the recalculation that broke off.
        const int changes = this->lines().ChangeCount();
        const int headerChanges = this->d->Header().ChangeCount();
        this->prompts.texts.clear();
        QString told;
        bool done = true;
        // The reason may come as a prompt or as an exception with its text. Both count as a
        // refusal here, so the two sources are joined before the text is searched for.
        try {
            done = c.run(*this->d);
        } catch (const std::exception &e) {
            done = false;
            told = QString::fromUtf8(e.what());
        }
        const QStringList all = this->prompts.texts + QStringList{told};
        EXPECT_FALSE(done);
        EXPECT_TRUE(all.join(QLatin1Char('|')).contains(QStringLiteral("金額が扱える範囲を超えています。")))
            << all.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(this->shape(), start);
        this->expectRowsMatchTree();
        EXPECT_EQ(this->d->Header().FieldByName(this->f("SUM_UCHIWAKE")).AsMoney(),
                  Money::fromInt(600000000000010));
        // Neither dataset may be left in edit mode: an edit that stays open could be posted by a
        // later command, carrying figures from the refused one.
        EXPECT_FALSE(this->d->Header().Editing());
        EXPECT_FALSE(this->lines().Editing());
        EXPECT_EQ(this->lines().ChangeCount(), changes);
        EXPECT_EQ(this->d->Header().ChangeCount(), headerChanges);
        EXPECT_EQ(this->t().Data(this->t().FocusedNode).*TestFixture::Tr::rSubId, sid(103));
    }
    // A command within the range still works: the small line copied below.
    this->go(103);
    ASSERT_TRUE(this->d->A_REC_COPY({this->node(103)}));
    EXPECT_TRUE(this->d->A_REC_COPY_INSERT());
    EXPECT_EQ(this->shape(), (QStringList{"0:大", "1:内", "0:小", "0:小"}));
    EXPECT_EQ(this->d->Header().FieldByName(this->f("SUM_UCHIWAKE")).AsMoney(), Money::fromInt(600000000000020));
    // The header's totals a delete just worked out stay through a refused
    // paste that follows: they were the user's, not the paste's.
    ASSERT_TRUE(this->d->A_DELETE({this->t().FocusedNode}, false));
    ASSERT_EQ(this->d->Header().FieldByName(this->f("SUM_UCHIWAKE")).AsMoney(), Money::fromInt(600000000000010));
    this->go(103);
    ASSERT_TRUE(this->d->A_REC_COPY({this->node(101)}));
    // The paste's range refusal comes out as an exception here, one of the two ways the loop above
    // accepts.
    EXPECT_ANY_THROW(this->d->A_REC_PASTE());
    EXPECT_EQ(this->shape(), start);
    EXPECT_EQ(this->d->Header().FieldByName(this->f("SUM_UCHIWAKE")).AsMoney(), Money::fromInt(600000000000010));
}

// Cut lines inserted elsewhere are a move, whole or not at all: when one of
// them may not go below the focused line (it is its ancestor), none goes and
// none is deleted; cut page totals alone insert nothing and delete nothing.
// The cut stays for another try.
TYPED_TEST(LineKindsTest, ACutAndInsertIsAWholeMoveOrNothing)
{
    this->standardLines();
    this->open();
    this->go(104);
    ASSERT_TRUE(this->d->A_MOVE_UP());  // 屋根 first, then 基礎
    const QStringList moved{"0:屋根", "0:基礎", "1:掘削", "2:機械", "1:型枠"};
    ASSERT_EQ(this->shape(), moved);
    this->go(102);
    ASSERT_TRUE(this->d->A_GOKEI());  // a page total below 掘削
    const QString total = TestFixture::Doc::GokeiName;
    // Recorded after the total line is in, since this and not kStart is the state each refused
    // insert has to leave. The total line adds nothing to the sum, which stays 1050.
    const QStringList withTotal = this->shape();
    ASSERT_TRUE(withTotal.contains("1:" + total)) << withTotal.join(u'|').toStdString();
    using D = typename TestFixture::Doc;
    const struct {
        const char *name;
        std::function<QList<tree::NodeId>()> cut;
        int focus;
        QStringList told;
    } cases[] = {
        {"a line, then an ancestor of the place", [this] { return QList{this->node(104), this->node(101)}; }, 105,
         {D::ParentPasteText}},
        {"a page total only", [this] { return QList{this->named(TestFixture::Doc::GokeiName)}; }, 103, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cut only marks the lines and fills the buffer. They stay in the tree until an insert
        // succeeds, which is why the shape is still withTotal after the refusal.
        ASSERT_TRUE(this->d->A_REC_CUT(c.cut()));
        const QStringList buffer = this->d->SL_COPY_LIST;
        this->go(c.focus);
        const int changes = this->lines().ChangeCount();
        this->prompts.texts.clear();
        EXPECT_FALSE(this->d->A_REC_COPY_INSERT());
        EXPECT_EQ(this->prompts.texts, c.told);
        EXPECT_EQ(this->shape(), withTotal);
        this->expectRowsMatchTree();
        EXPECT_EQ(this->sum(), 1050);
        EXPECT_EQ(this->lines().ChangeCount(), changes);
        EXPECT_EQ(this->t().Data(this->t().FocusedNode).*TestFixture::Tr::rSubId, sid(c.focus));
        // The flag and the buffer belong together. If the flag alone were lost, a second try would
        // insert copies and leave the originals standing.
        EXPECT_TRUE(this->d->CUT_FLG);
        EXPECT_EQ(this->d->SL_COPY_LIST, buffer);
    }
}

// The save and the cancel every kind shares: a new document given up has
// lost its reserved row and is new no more (the invoice kept it new, so a
// later drop deleted once more); a closed document saves nothing and asks
// nothing (the estimate's save went on to its lock and time checks).
TYPED_TEST(LineKindsTest, AGivenUpDocumentIsNewNoMoreAndAClosedOneSavesNothing)
{
    this->standardLines();
    this->open();
    this->d->IS_NEW = true;  // sid(1) stands for the row reserved for it
    this->prompts.answer = doc::PromptReply::Yes;
    // Asks the user and is answered Yes; CANCEL_SUB then does the work. The order is that of a
    // user giving up a document.
    ASSERT_TRUE(this->d->Cancel_Chk());
    this->d->CANCEL_SUB();
    EXPECT_FALSE(this->d->IS_NEW);
    EXPECT_FALSE(this->d->CLOSE_FLG);
    // With IS_NEW already false there is no reserved row left to drop, and the call still has to
    // report success.
    EXPECT_TRUE(this->d->DropReservedRow());
    fb::Statement q(this->dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :ID")
                                          .arg(QLatin1String(this->kind().headerTable),
                                               QLatin1String(this->kind().idField)));
    q.set(QStringLiteral("ID"), sid(1));
    q.open();
    // COUNT(*) gives one row even for an empty result, so a failed fetch means that the query
    // itself went wrong and not that the document is gone.
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.asInt(0), 0);
    this->prompts.texts.clear();
    this->d->Close();
    EXPECT_FALSE(this->d->A_SAVE());
    EXPECT_TRUE(this->prompts.texts.isEmpty());
}

// ---------------------------------------------------------------- the invoice's own

class InvoiceLinesTest : public LineKindsTest<InvoiceCase> {
protected:
    // Estimate sid(50) and its lines (link id: row id + 1000), read through
    // the list of lines the invoice copies from.
    void estimate()
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KEI_HASU) VALUES ('%1', 'E-1', '切捨て')")
                 .arg(sid(50)));
    }
    void estimateLine(int id, int parent, int level, const char *name, qint64 su, qint64 tanka)
    {
        // The Y_ columns get fixed values, 99 × 7 = 693, that differ from each M_ value used. If
        // the invoice took its figures from that side, the comparison of quantity, price and
        // amount would show it at once.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, TANI, M_SU, M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI) VALUES "
                            "('%1', '%2', '%3', '%4', %5, 0, '%6', '式', %7, %8, %9, 99, 7, 693)")
                 .arg(sid(id), sid(50), sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(QString::fromUtf8(name))
                 .arg(su)
                 .arg(tanka)
                 .arg(su * tanka));
    }
    ds::ClientDataSet &readList(readlines::ReadTree &list)
    {
        // The source is the data module's own dataset, opened on estimate sid(50), and the
        // reference returned points to it. The list is built from those rows, so this order is
        // needed and the two have to be used together.
        readlines::OpenLines(dm, readlines::EstimateSource, sid(50));
        ds::ClientDataSet &source = *dm.CDS_MITSUMORI_READ;
        readlines::BuildTree(list, source, readlines::EstimateSource);
        return source;
    }
};

TEST_F(InvoiceLinesTest, EstimateLinesReadIntoAnInvoiceTakeTheSellingSideWithFreshLinks)
{
    estimate();
    estimateLine(301, 0, 0, "基礎", 1, 400);
    estimateLine(302, 301, 1, "掘削", 1, 400);
    estimateLine(303, 302, 2, "機械", 4, 100);
    estimateLine(304, 0, 0, "屋根", 1, 50);
    header(QStringLiteral("切捨て"), 10);
    line(101, 0, 0, QStringLiteral("既存"), 10);
    open();

    readlines::ReadTree list;
    ds::ClientDataSet &source = readList(list);
    // This list is searched by link id, row 301 + 1000, while the editor's tree is searched by row
    // id. Checking the parent is enough: the lines below it come along, and 屋根, left unchecked,
    // does not.
    list.SetChecked(list.Find(sid(1301)), true);
    go(101);
    ASSERT_TRUE(d->A_REC_COPY_FROM_LIST(list));
    ASSERT_TRUE(d->A_REC_COPY_INSERT_FROM_LIST(list, source));
    EXPECT_EQ(shape(), (QStringList{"0:基礎", "1:掘削", "2:機械", "0:既存"}));
    expectRowsMatchTree();
    struct Want {
        const char *name;
        double su, tanka, kei;
    };
    for (const Want &w : {Want{"基礎", 1, 400, 400}, Want{"掘削", 1, 400, 400}, Want{"機械", 4, 100, 400}}) {
        SCOPED_TRACE(w.name);
        const tree::NodeId n = named(QString::fromUtf8(w.name));
        EXPECT_EQ(money(n, "SU"), w.su);
        EXPECT_EQ(money(n, "TANKA"), w.tanka);
        EXPECT_EQ(money(n, "KEI"), w.kei);
        EXPECT_EQ(value(n, QStringLiteral("TANI")).toString(), QStringLiteral("式"));
        EXPECT_FALSE((t().Data(n).*Tr::rLink).isEmpty());
        EXPECT_NE(t().Data(n).*Tr::rLink, sid(0));
        // The estimate's link ids must not reappear in the invoice, where a link id has to be
        // unique and parents are found by it. The rows' own links are compared by
        // expectRowsMatchTree() above.
        for (int e = 301; e <= 304; ++e)
            EXPECT_NE(t().Data(n).*Tr::rLink, sid(e + 1000));
    }
    // Only the new top line counts beside the existing one: 400 + 10. The two lines below 基礎 are
    // already contained in its 400.
    EXPECT_EQ(sum(), 410);
    undoBackTo({"0:既存"}, 10);
}

// Estimate lines read into the invoice all or nothing: on a line to the
// server gone (its message told once) and when they would carry the total
// beyond the range (its reason), no line of them stays and no undo step is
// left.
TEST_F(InvoiceLinesTest, EstimateLinesReadAllOrNothing)
{
    estimate();
    estimateLine(301, 0, 0, "基礎", 1, 600000000000000);
    estimateLine(302, 301, 1, "掘削", 1, 600000000000000);
    estimateLine(303, 0, 0, "屋根", 1, 50);
    header(QStringLiteral("切捨て"), 10);
    line(101, 0, 0, QStringLiteral("既存"), 10);
    // The helpers take int amounts, so the rows are first written with 10 and then raised. Header
    // and line need the same figure, or the document would open with a sum that does not fit its
    // lines.
    exec(QStringLiteral("UPDATE T_SEIKYU SET S_SUM_UCHIWAKE = 600000000000010"));
    exec(QStringLiteral("UPDATE T_SEIKYU_SUB SET S_TANKA = 600000000000010, S_KEI = 600000000000010"));
    open();
    readlines::ReadTree list;
    ds::ClientDataSet &source = readList(list);
    int changes = 0;
    // Captures `changes` by reference, so it compares with the count taken after the document is
    // open and not with the 0 set above.
    auto expectAsItStood = [&] {
        EXPECT_EQ(shape(), QStringList{"0:既存"});
        expectRowsMatchTree();
        EXPECT_EQ(d->Header().FieldByName(QStringLiteral("S_SUM_UCHIWAKE")).AsMoney(), Money::fromInt(600000000000010));
        EXPECT_FALSE(d->Header().Editing());
        EXPECT_EQ(lines().ChangeCount(), changes);
        EXPECT_EQ(t().Data(t().FocusedNode).*Tr::rSubId, sid(101));
    };
    const QStringList points = d->SL_SV_LIST();
    changes = lines().ChangeCount();

    list.SetChecked(list.Find(sid(1301)), true);
    go(101);
    ASSERT_TRUE(d->A_REC_COPY_FROM_LIST(list));
    QString told;
    try {
        // A refusal by return value and one by exception are both accepted; what counts is that
        // the reason reaches the user and that nothing is left behind.
        EXPECT_FALSE(d->A_REC_COPY_INSERT_FROM_LIST(list, source));
    } catch (const std::exception &e) {
        told = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE((prompts.texts + QStringList{told}).join(u'|').contains(QStringLiteral("金額が扱える範囲を超えています。")))
        << (prompts.texts + QStringList{told}).join(u'|').toStdString();
    expectAsItStood();
    EXPECT_EQ(d->SL_SV_LIST(), points);

    // 屋根 with its 50 is well within the range, so from here on only the missing connection can
    // stop the insert. The first line is unchecked, as the copy takes every line still checked.
    list.SetChecked(list.Find(sid(1301)), false);
    list.SetChecked(list.Find(sid(1303)), true);
    ASSERT_TRUE(d->A_REC_COPY_FROM_LIST(list));
    for (const char *way : {"cut", "not attached"}) {
        SCOPED_TRACE(way);
        // The estimate's lines were loaded and copied while the connection stood. What fails now
        // is the insert itself and not the reading of the list.
        if (QLatin1String(way) == QLatin1String("cut"))
            testdm::cutLine(dm);
        else
            dm.SQLC_DB.disconnect();
        prompts.texts.clear();
        bool done = true;
        EXPECT_NO_THROW(done = d->A_REC_COPY_INSERT_FROM_LIST(list, source));
        EXPECT_FALSE(done);
        EXPECT_EQ(prompts.texts, QStringList{TDM_db_m::ServerLostText + TDM_db_m::ReconnectHintText});
        expectAsItStood();
        EXPECT_EQ(d->SL_SV_LIST(), points);
    }
}

TEST_F(InvoiceLinesTest, NumberCheckCaptionItemTitlesAndLabourEdits)
{
    header();
    line(101, 0, 0, QStringLiteral("A"), 10);
    // In SQL the doubled quote stands for one, so the stored number is No'7. A number with a quote
    // shows that the check passes it on without breaking its own query.
    exec(QStringLiteral("UPDATE T_SEIKYU SET S_NO = 'No''7', KOJI_NAME = '本社改修'"));
    open();
    // The document's own row does not count as a duplicate. Comparing with a filled optional also
    // means that an answer without a value would fail.
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(false));
    EXPECT_EQ(d->A_TITLE_WRITE(), QStringLiteral("請求書 - [ No'7　本社改修 ]"));
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO) VALUES ('%1', 'No''7')").arg(sid(2)));
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(true));
    ds::ClientDataSet &h = d->Header();
    h.Edit();
    h.FieldByName(QStringLiteral("S_NO")).Clear();
    h.FieldByName(QStringLiteral("KOJI_NAME")).Clear();
    h.Post();
    // A cleared number is no duplicate of anything, even though document sid(2) still holds the
    // earlier one. Without number and name the caption drops its brackets as well.
    EXPECT_EQ(d->A_NO_CHECK(), std::optional<bool>(false));
    EXPECT_EQ(d->A_TITLE_WRITE(), QStringLiteral("請求書"));

    // The third title is left empty to show that it keeps its place: S_KOMOKU3_STR becomes empty
    // and the later titles do not move up. Title i goes to column i + 1.
    const QStringList titles{"工期", "場所", "", "支払", "条件", "担当", "備考", "有効"};
    ASSERT_TRUE(d->A_S_STR_TITLE_EDIT(titles));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(h.FieldByName(QStringLiteral("S_KOMOKU%1_STR").arg(i + 1)).AsString(), titles[i]);

    struct Hou {
        const char *hou;
        bool totals, rate, amount;
    };
    for (const Hou &x : {Hou{"入力", true, false, true}, Hou{"労務費率", false, true, false},
                         Hou{"積算", false, false, false}}) {
        SCOPED_TRACE(x.hou);
        h.Edit();
        h.FieldByName(QStringLiteral("ROUMUHI_HOU")).SetAsString(QString::fromUtf8(x.hou));
        h.Post();
        // The states come from the method stored in the header, so each row of the table is posted
        // first. Typing the amount opens totals and amount, the rate method opens the rate alone,
        // and the last method opens none of the three.
        const auto s = d->A_ROUMUHI_EDIT_CHANGE();
        EXPECT_EQ(s.totals, x.totals);
        EXPECT_EQ(s.rate, x.rate);
        EXPECT_EQ(s.amount, x.amount);
    }

    // Locked: the titles stay.
    setLock(QStringLiteral("USE_FLG = 1, UNLOCK_PASSWORD = NULL"));
    d->LOCK_FLG = true;
    prompts.texts.clear();
    EXPECT_FALSE(d->A_S_STR_TITLE_EDIT(QStringList(8, QStringLiteral("x"))));
    EXPECT_EQ(prompts.texts, QStringList{TSeikyuDocument::LockedText});
    // Still the title written before the lock; the eight "x" were not stored.
    EXPECT_EQ(h.FieldByName(QStringLiteral("S_KOMOKU1_STR")).AsString(), QStringLiteral("工期"));
}

TEST_F(InvoiceLinesTest, TheNonTaxableMarkGoesOnlyOnOrdinaryLeaves)
{
    header();
    line(101, 0, 0, QStringLiteral("親"), 0);
    line(102, 101, 1, QStringLiteral("子"), 700);
    line(103, 0, 0, QStringLiteral("葉"), 300);
    open();
    go(101);
    // 親 has a child, so its amount is only the sum of the lines below, and a mark is refused
    // there.
    EXPECT_FALSE(d->A_HIKAZEI_EDIT(true));
    go(103);
    ASSERT_TRUE(d->A_SYOKEI());
    // The new subtotal has the focus after A_SYOKEI. It has no children, so the refusal rests on
    // its being a subtotal.
    EXPECT_FALSE(d->A_HIKAZEI_EDIT(true));  // the subtotal
    go(103);
    ASSERT_TRUE(d->A_HIKAZEI_EDIT(true));
    EXPECT_EQ(value(node(103), QStringLiteral("TAX_FLG")).toString(), QStringLiteral("※"));
    // The header's non-taxable sum takes the amount of 葉 alone, 300 of the 1000 in the document,
    // and the unmarking below brings it back to 0.
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("S_HIKAZEI")).AsFloat(), 300);
    ASSERT_TRUE(d->A_HIKAZEI_EDIT(false));
    EXPECT_EQ(d->Header().FieldByName(QStringLiteral("S_HIKAZEI")).AsFloat(), 0);
}

}  // namespace
