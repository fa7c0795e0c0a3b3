// In-memory behaviour of the client dataset: events, field values, filters,
// aggregates, cloned cursors and save points.

#include "platform/dataset/dataset.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ds;

namespace {

// A small line table: ID, NAME, QTY, PRICE, AMT (data), MEMO (in memory),
// DOUBLE_QTY (calculated).
struct Lines {
    ClientDataSet cds{QStringLiteral("CDS_LINES")};
    QStringList log;

    Lines()
    {
        cds.AddDataField(QStringLiteral("ID"), FieldType::WideString, 40).Flags.inKey = true;
        cds.AddDataField(QStringLiteral("NAME"), FieldType::WideString, 80);
        cds.AddDataField(QStringLiteral("QTY"), FieldType::Float);
        cds.AddDataField(QStringLiteral("PRICE"), FieldType::Float);
        cds.AddDataField(QStringLiteral("AMT"), FieldType::Float);
        cds.AddField(QStringLiteral("MEMO"), FieldKind::InternalCalc, FieldType::WideString, 40);
        cds.AddField(QStringLiteral("DOUBLE_QTY"), FieldKind::Calculated, FieldType::Float);
        cds.OnCalcFields = [](ClientDataSet &d) {
            Field &q = d.FieldByName(QStringLiteral("QTY"));
            if (q.IsNull())
                d.FieldByName(QStringLiteral("DOUBLE_QTY")).Clear();
            else
                d.FieldByName(QStringLiteral("DOUBLE_QTY")).SetAsFloat(q.AsFloat() * 2);
        };
        cds.CreateDataSet();
    }
    Field &f(const char *name) { return cds.FieldByName(QString::fromLatin1(name)); }
    void add(const QString &id, const QString &name, double qty)
    {
        cds.Append();
        f("ID").SetAsString(id);
        if (!name.isNull())
            f("NAME").SetAsString(name);
        f("QTY").SetAsFloat(qty);
        cds.Post();
    }
    void hookEvents()
    {
        auto ev = [this](const char *name) {
            return [this, name](ClientDataSet &) { log << QString::fromLatin1(name); };
        };
        cds.BeforeInsert = ev("BeforeInsert");
        cds.OnNewRecord = [this](ClientDataSet &d) {
            log << QStringLiteral("OnNewRecord");
            d.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("new"));
        };
        cds.AfterInsert = ev("AfterInsert");
        cds.BeforeEdit = ev("BeforeEdit");
        cds.AfterEdit = ev("AfterEdit");
        cds.BeforePost = ev("BeforePost");
        cds.AfterPost = ev("AfterPost");
        cds.BeforeCancel = ev("BeforeCancel");
        cds.AfterCancel = ev("AfterCancel");
        cds.BeforeDelete = ev("BeforeDelete");
        cds.AfterDelete = ev("AfterDelete");
        cds.AfterScroll = ev("AfterScroll");
        for (Field *fld : cds.Fields())
            fld->OnChange = [this](Field &x) { log << QStringLiteral("Change:") + x.FieldName(); };
    }
    // Every row as "ID:NAME:QTY" in order.
    QStringList rows()
    {
        QStringList r;
        for (int i = 0; i < cds.VisibleRowCount(); ++i)
            r << cds.VisibleValue(i, 0).toString() + QLatin1Char(':') + cds.VisibleValue(i, 1).toString() +
                     QLatin1Char(':') + cds.VisibleText(i, 2);
        return r;
    }
};

TEST(DataSetEvents, FireInTheFrameworkOrder)
{
    Lines t;
    t.add(QStringLiteral("1"), QStringLiteral("a"), 1);
    t.add(QStringLiteral("2"), QStringLiteral("b"), 2);
    t.add(QStringLiteral("3"), QStringLiteral("c"), 3);
    t.cds.First();
    t.hookEvents();

    ClientDataSet clone;
    clone.CloneCursor(t.cds, true);

    struct Step {
        const char *what;
        std::function<void()> run;
        QStringList expected;
    } steps[] = {
        {"insert", [&] { t.cds.Insert(); },
         {"BeforeInsert", "OnNewRecord", "Change:NAME", "AfterInsert", "AfterScroll"}},
        {"assign", [&] { t.f("QTY").SetAsFloat(5); }, {"Change:QTY"}},
        {"equal value still fires", [&] { t.f("QTY").SetAsFloat(5); }, {"Change:QTY"}},
        {"post", [&] { t.cds.Post(); }, {"BeforePost", "AfterPost"}},
        {"edit", [&] { t.cds.Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"edit again is a no-op", [&] { t.cds.Edit(); }, {}},
        {"cancel", [&] { t.cds.Cancel(); }, {"BeforeCancel", "AfterCancel"}},
        {"next", [&] { t.cds.Next(); }, {"AfterScroll"}},
        {"recno to the same row", [&] { t.cds.SetRecNo(t.cds.RecNo()); }, {}},
        {"navigation posts a modified edit",
         [&] {
             t.cds.Edit();
             t.f("NAME").SetAsString(QStringLiteral("x"));
             t.cds.Next();
         },
         {"BeforeEdit", "AfterEdit", "Change:NAME", "BeforePost", "AfterPost", "AfterScroll"}},
        {"navigation cancels an unmodified edit",
         [&] {
             t.cds.Edit();
             t.cds.Prior();
         },
         {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "AfterScroll"}},
        {"delete", [&] { t.cds.Delete(); }, {"BeforeDelete", "AfterDelete", "AfterScroll"}},
        {"append then cancel", [&] {
             t.cds.Append();
             t.cds.Cancel();
         },
         {"BeforeInsert", "OnNewRecord", "Change:NAME", "AfterInsert", "AfterScroll", "BeforeCancel",
          "AfterCancel", "AfterScroll"}},
        {"clone moves and posts fire nothing on the source",
         [&] {
             clone.Last();
             clone.Edit();
             clone.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("via clone"));
             clone.Post();
             clone.First();
         },
         {}},
        {"first", [&] { t.cds.First(); }, {"AfterScroll"}},
        {"prior at bof", [&] { t.cds.Prior(); }, {}},
    };
    for (Step &s : steps) {
        t.log.clear();
        s.run();
        EXPECT_EQ(t.log, s.expected) << s.what;
    }
    EXPECT_TRUE(t.cds.Bof());

    // A before-insert handler may abort silently: the error reaches the caller, nothing is inserted.
    t.cds.BeforeInsert = [](ClientDataSet &) { ds::Abort(); };
    const int before = t.cds.RecordCount();
    EXPECT_THROW(t.cds.Insert(), EAbort);
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    EXPECT_EQ(t.cds.RecordCount(), before);
}

TEST(DataSetEvents, ChangeHandlersMayPostReEditAndKeepWriting)
{
    Lines t;
    t.add(QStringLiteral("1"), QStringLiteral("a"), 1);
    int posts = 0;
    t.cds.AfterPost = [&](ClientDataSet &) { ++posts; };
    // QTY → AMT = QTY × PRICE; a change of AMT posts the line and puts it back into edit.
    auto amount = [&](Field &) {
        t.f("AMT").SetAsFloat(t.f("QTY").AsFloat() * t.f("PRICE").AsFloat());
        t.f("NAME").SetAsString(QStringLiteral("after ") + t.f("AMT").AsString());
    };
    t.f("QTY").OnChange = amount;
    t.f("PRICE").OnChange = amount;
    t.f("AMT").OnChange = [&](Field &f) {
        ClientDataSet &d = f.DataSet();
        d.Post();
        d.Edit();
    };
    t.cds.Edit();
    t.f("PRICE").SetAsFloat(100);
    t.f("QTY").SetAsFloat(3);

    EXPECT_EQ(t.cds.State(), DataSetState::Edit);
    EXPECT_EQ(posts, 2);
    EXPECT_DOUBLE_EQ(t.f("AMT").AsFloat(), 300);
    EXPECT_DOUBLE_EQ(t.f("DOUBLE_QTY").AsFloat(), 6);  // recomputed in the edit buffer
    EXPECT_EQ(t.f("NAME").AsString(), QStringLiteral("after 300"));
    t.cds.Post();
    EXPECT_EQ(t.rows(), QStringList{QStringLiteral("1:after 300:3")});
    EXPECT_EQ(t.cds.RecordCount(), 1);
}

TEST(DataSetFields, ValuesNullsTextEventsAndRules)
{
    Lines t;
    t.add(QStringLiteral("1"), QString(), 0);

    // NULL is distinct from 0 and "".
    EXPECT_TRUE(t.f("NAME").IsNull());
    EXPECT_FALSE(t.f("QTY").IsNull());
    EXPECT_TRUE(t.f("PRICE").IsNull());
    EXPECT_EQ(t.f("PRICE").AsString(), QString());
    EXPECT_EQ(t.f("PRICE").AsMoney(), Money());
    EXPECT_FALSE(t.f("PRICE").Value().isValid());

    // Writing in browse state is refused.
    EXPECT_THROW(t.f("NAME").SetAsString(QStringLiteral("x")), DataSetError);

    t.cds.Edit();
    t.f("NAME").SetAsString(QString(QLatin1String("")));
    EXPECT_FALSE(t.f("NAME").IsNull());
    t.f("PRICE").SetAsMoney(Money::fromRaw(12345));  // 1.2345
    EXPECT_DOUBLE_EQ(t.f("PRICE").AsFloat(), 1.2345);
    EXPECT_EQ(t.f("PRICE").AsMoney().raw(), 12345);
    t.f("QTY").SetAsString(QStringLiteral("1,234.5"));
    EXPECT_EQ(t.f("QTY").AsString(), QStringLiteral("1234.5"));
    t.f("QTY").SetAsString(QString());  // empty text clears a number
    EXPECT_TRUE(t.f("QTY").IsNull());
    EXPECT_THROW(t.f("QTY").SetAsString(QStringLiteral("abc")), DataSetError);
    EXPECT_TRUE(t.f("DOUBLE_QTY").IsNull());

    // Set-text handlers store, clear, store something else or abort; get-text shows.
    t.f("NAME").OnSetText = [](Field &f, const QString &text) {
        if (text == QLatin1String("bad"))
            ds::Abort();
        if (text.isEmpty())
            f.Clear();
        else
            f.SetAsString(text.left(3));
    };
    t.f("NAME").OnGetText = [](Field &f, QString &text, bool) { text = QStringLiteral("[") + f.AsString() + "]"; };
    t.f("NAME").SetText(QStringLiteral("abcdef"));
    EXPECT_EQ(t.f("NAME").AsString(), QStringLiteral("abc"));
    EXPECT_EQ(t.f("NAME").Text(), QStringLiteral("[abc]"));
    EXPECT_THROW(t.f("NAME").SetText(QStringLiteral("bad")), EAbort);
    EXPECT_EQ(t.f("NAME").AsString(), QStringLiteral("abc"));
    t.f("NAME").SetText(QString());
    EXPECT_TRUE(t.f("NAME").IsNull());
    t.f("ID").SetText(QStringLiteral("plain"));  // no handler: stored as typed
    EXPECT_EQ(t.f("ID").AsString(), QStringLiteral("plain"));

    // Required fields refuse a post; the edit stays open.
    t.f("NAME").Required = true;
    EXPECT_THROW(t.cds.Post(), DataSetError);
    EXPECT_EQ(t.cds.State(), DataSetState::Edit);
    t.f("NAME").SetAsString(QStringLiteral("ok"));
    t.cds.Post();

    // Timestamps keep their full precision; lookups of other fields are refused for writing.
    ClientDataSet stamps;
    stamps.AddDataField(QStringLiteral("AT"), FieldType::Timestamp);
    stamps.AddDataField(QStringLiteral("N"), FieldType::SmallInt);
    stamps.CreateDataSet();
    stamps.Append();
    const fb::Timestamp at = fb::Timestamp::fromParts(2026, 2, 28, 13, 45, 7, 1234);
    stamps.FieldByName(QStringLiteral("AT")).SetAsTimestamp(at);
    EXPECT_THROW(stamps.FieldByName(QStringLiteral("N")).SetAsInteger(40000), DataSetError);
    stamps.Post();
    EXPECT_EQ(stamps.FieldByName(QStringLiteral("AT")).AsTimestamp(), at);
    EXPECT_EQ(stamps.FieldByName(QStringLiteral("AT")).AsString(), QStringLiteral("2026/02/28 13:45:07"));
}

TEST(DataSetView, FiltersLocateLookupAndLookupFields)
{
    Lines t;
    const char *texts[] = {"top", "child", "top", "", "child"};
    for (int i = 0; i < 5; ++i)
        t.add(QStringLiteral("%1").arg(i + 1, 10, 10, QLatin1Char('0')), QString::fromLatin1(texts[i]), i);
    t.cds.First();
    t.cds.Edit();
    t.f("NAME").Clear();  // row 4 has "", row 1 NULL
    t.cds.Post();

    struct Case {
        const char *filter;
        int count;
    } cases[] = {
        {"NAME = 'top'", 1},
        {"NAME IS NULL", 2},  // an empty text counts as NULL in filters
        {"NAME IS NOT NULL", 3},
        {"NAME <> 'child'", 1},
        {"(NAME = 'child' OR QTY = 0) AND ID <> '0000000005'", 2},
        {"QTY = 2 OR QTY = 3", 2},
        {"ID = '0000000003'", 1},
    };
    t.cds.SetFiltered(true);
    for (const Case &c : cases) {
        t.cds.SetFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(t.cds.RecordCount(), c.count) << c.filter;
    }
    EXPECT_THROW(t.cds.SetFilter(QStringLiteral("NO_SUCH = 1")), DataSetError);
    t.cds.SetFilter(QStringLiteral("NAME = 'child'"));
    EXPECT_EQ(t.cds.RecordCount(), 2);
    t.cds.First();
    EXPECT_EQ(t.f("ID").AsString(), QStringLiteral("0000000002"));
    t.cds.Next();
    EXPECT_EQ(t.cds.RecNo(), 2);
    EXPECT_FALSE(t.cds.Eof());
    t.cds.Next();
    EXPECT_TRUE(t.cds.Eof());

    // A posted change that leaves the filter takes the row out of the view.
    t.cds.First();
    t.cds.Edit();
    t.f("NAME").SetAsString(QStringLiteral("moved"));
    t.cds.Post();
    EXPECT_EQ(t.cds.RecordCount(), 1);
    EXPECT_EQ(t.f("ID").AsString(), QStringLiteral("0000000005"));

    t.cds.SetFiltered(false);
    EXPECT_EQ(t.cds.RecordCount(), 5);
    EXPECT_TRUE(t.cds.Locate(QStringLiteral("NAME;QTY"), QVariantList{QStringLiteral("top"), 2}));
    EXPECT_EQ(t.cds.RecNo(), 3);
    EXPECT_TRUE(t.cds.Locate(QStringLiteral("NAME"), QStringLiteral("MOV"), LocateCaseInsensitive | LocatePartialKey));
    EXPECT_EQ(t.cds.RecNo(), 2);
    EXPECT_FALSE(t.cds.Locate(QStringLiteral("NAME"), QStringLiteral("none")));
    EXPECT_EQ(t.cds.RecNo(), 2);
    EXPECT_EQ(t.cds.Lookup(QStringLiteral("ID"), QStringLiteral("0000000005"), QStringLiteral("QTY")).toDouble(), 4);
    EXPECT_FALSE(t.cds.Lookup(QStringLiteral("ID"), QStringLiteral("x"), QStringLiteral("QTY")).isValid());
    EXPECT_EQ(t.cds.RecNo(), 2);

    // A lookup field shows a value of another dataset by key and is read-only.
    ClientDataSet names;
    names.AddDataField(QStringLiteral("KEY"), FieldType::WideString, 40);
    names.AddDataField(QStringLiteral("CAPTION"), FieldType::WideString, 40);
    names.CreateDataSet();
    for (const char *k : {"top", "child"}) {
        names.Append();
        names.FieldByName(QStringLiteral("KEY")).SetAsString(QString::fromLatin1(k));
        names.FieldByName(QStringLiteral("CAPTION")).SetAsString(QStringLiteral("caption of ") + k);
        names.Post();
    }
    ClientDataSet withLookup;
    withLookup.AddDataField(QStringLiteral("NAME"), FieldType::WideString, 40);
    Field &cap = withLookup.AddLookupField(QStringLiteral("CAP"), FieldType::WideString, 40, names,
                                           QStringLiteral("NAME"), QStringLiteral("KEY"), QStringLiteral("CAPTION"));
    withLookup.CreateDataSet();
    withLookup.Append();
    withLookup.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("child"));
    EXPECT_EQ(cap.AsString(), QStringLiteral("caption of child"));
    EXPECT_THROW(cap.SetAsString(QStringLiteral("x")), DataSetError);
    withLookup.FieldByName(QStringLiteral("NAME")).Clear();
    EXPECT_TRUE(cap.IsNull());
}

TEST(DataSetAggregates, SumsAndRatesOverTheFilteredRows)
{
    struct Case {
        std::vector<std::pair<double, double>> rows;  // QTY, PRICE (PRICE NaN = NULL)
        const char *filter;
        QVariant sumQty, rate;
    } cases[] = {
        {{{100, 25}, {300, 50}}, "", 400.0, 18.75},
        {{{100, 0}, {-100, 0}}, "", 0.0, QVariant()},     // zero divisor: NULL
        {{{100, 25}, {300, 50}}, "QTY = 7", QVariant(), QVariant()},  // no rows: NULL
        {{{0.1, 0.2}, {0.2, 0.1}}, "", 0.3, 100.0},
        {{{100, 25}, {300, 50}}, "QTY = 300", 300.0, 1.0 / 6 * 100},
    };
    for (const Case &c : cases) {
        Lines t;
        t.cds.AddAggregate(QStringLiteral("SUM_QTY"), QStringLiteral("SUM(QTY)"));
        t.cds.AddAggregate(QStringLiteral("RATE"), QStringLiteral("SUM(PRICE) / SUM(QTY) * 100"));
        t.cds.AggregatesActive = true;
        for (auto [q, p] : c.rows) {
            t.cds.Append();
            t.f("QTY").SetAsFloat(q);
            t.f("PRICE").SetAsFloat(p);
            t.cds.Post();
        }
        t.cds.SetFilter(QString::fromLatin1(c.filter));
        t.cds.SetFiltered(true);
        const QVariant sum = t.cds.AggregateValue(QStringLiteral("SUM_QTY"));
        const QVariant rate = t.cds.AggregateValue(QStringLiteral("RATE"));
        EXPECT_EQ(sum.isValid(), c.sumQty.isValid()) << c.filter;
        EXPECT_EQ(rate.isValid(), c.rate.isValid()) << c.filter;
        if (c.sumQty.isValid()) {
            EXPECT_DOUBLE_EQ(sum.toDouble(), c.sumQty.toDouble());
        }
        if (c.rate.isValid()) {
            EXPECT_DOUBLE_EQ(rate.toDouble(), c.rate.toDouble());
        }
    }
    // At the edge of the range of amounts: two counts whose sum leaves the
    // signed 64-bit range throw the range message rather than wrap; a sum
    // just inside is given.
    {
        Lines e;
        e.cds.AddAggregate(QStringLiteral("SUM_QTY"), QStringLiteral("SUM(AMT)"));
        e.cds.AggregatesActive = true;
        for (double q : {-5e14, -5e14}) {
            e.cds.Append();
            e.f("AMT").SetAsFloat(q);
            e.cds.Post();
        }
        try {
            e.cds.AggregateValue(QStringLiteral("SUM_QTY"));
            ADD_FAILURE() << "a sum of -10^15 was given";
        } catch (const DataSetError &error) {
            EXPECT_EQ(error.text(), QStringLiteral("金額が扱える範囲を超えています。"));
        }
        e.cds.First();
        e.cds.Edit();
        e.f("AMT").SetAsFloat(-4.2e14);
        e.cds.Post();
        EXPECT_EQ(e.cds.AggregateValue(QStringLiteral("SUM_QTY")).toDouble(), -9.2e14);
    }
    Lines t;
    EXPECT_THROW(t.cds.AddAggregate(QStringLiteral("X"), QStringLiteral("SUM(QTY")), DataSetError);
    t.cds.AddAggregate(QStringLiteral("X"), QStringLiteral("SUM(QTY)"));
    EXPECT_FALSE(t.cds.AggregateValue(QStringLiteral("X")).isValid());  // not active
}

TEST(DataSetClones, ShareRowsAndLogButNotPositionFilterOrEvents)
{
    Lines t;
    for (int i = 1; i <= 3; ++i)
        t.add(QString::number(i), QStringLiteral("n%1").arg(i), i);
    t.cds.SetFilter(QStringLiteral("QTY <> 3"));
    t.cds.SetFiltered(true);
    t.cds.First();

    ClientDataSet same;
    same.CloneCursor(t.cds, false);  // the source's filter and row
    EXPECT_EQ(same.RecordCount(), 2);
    ClientDataSet all;
    all.CloneCursor(t.cds, true);
    EXPECT_EQ(all.RecordCount(), 3);
    EXPECT_TRUE(all.FindField(QStringLiteral("MEMO")));
    EXPECT_FALSE(all.FindField(QStringLiteral("DOUBLE_QTY")));

    // In-memory fields are kept with the row and seen through every cursor.
    all.Edit();
    all.FieldByName(QStringLiteral("MEMO")).SetAsString(QStringLiteral("kept"));
    all.Post();
    EXPECT_EQ(t.f("MEMO").AsString(), QStringLiteral("kept"));

    // Source edits NAME of row 1 while a clone posts QTY of the same row:
    // the source's post writes back only what its own buffer changed.
    t.cds.Edit();
    t.f("NAME").SetAsString(QStringLiteral("source"));
    all.First();
    all.Edit();
    all.FieldByName(QStringLiteral("QTY")).SetAsFloat(10);
    all.Post();
    EXPECT_DOUBLE_EQ(t.f("QTY").AsFloat(), 10);       // seen at once
    EXPECT_DOUBLE_EQ(t.f("DOUBLE_QTY").AsFloat(), 2);  // the edit buffer's calculation is its own until the next change
    t.cds.Post();
    EXPECT_EQ(t.rows().front(), QStringLiteral("1:source:10"));
    EXPECT_DOUBLE_EQ(t.f("DOUBLE_QTY").AsFloat(), 20);
    EXPECT_EQ(t.cds.ChangeCount(), all.ChangeCount());

    // A clone's insert and delete reach the source's view.
    all.Last();
    all.Delete();  // row 3 (outside the source's filter)
    all.Append();
    all.FieldByName(QStringLiteral("ID")).SetAsString(QStringLiteral("4"));
    all.FieldByName(QStringLiteral("QTY")).SetAsFloat(4);
    all.Post();
    EXPECT_EQ(t.cds.RecordCount(), 3);
    EXPECT_EQ(t.cds.RecNo(), 1);
}

// Snapshot of every row (visible order) with its in-memory field.
QStringList snapshot(Lines &t)
{
    QStringList r;
    for (int i = 0; i < t.cds.VisibleRowCount(); ++i)
        r << t.cds.VisibleValue(i, 0).toString() + QLatin1Char(':') + t.cds.VisibleValue(i, 1).toString() +
                 QLatin1Char(':') + t.cds.VisibleText(i, 2) + QLatin1Char(':') + t.cds.VisibleValue(i, 5).toString();
    return r;
}

TEST(DataSetSavePoints, UndoMixedChangesOfSourceAndCloneInReverse)
{
    Lines t;
    for (int i = 1; i <= 6; ++i)
        t.add(QString::number(i), QStringLiteral("n%1").arg(i), i);
    ClientDataSet clone;
    clone.CloneCursor(t.cds, true);

    std::vector<std::pair<int, QStringList>> points;
    auto mark = [&] { points.emplace_back(t.cds.SavePoint(), snapshot(t)); };
    auto at = [&](ClientDataSet &d, const char *id) {
        ASSERT_TRUE(d.Locate(QStringLiteral("ID"), QString::fromLatin1(id)));
    };
    mark();
    const std::vector<std::function<void()>> steps = {
        [&] {  // source edits a middle row
            at(t.cds, "3");
            t.cds.Edit();
            t.f("NAME").SetAsString(QStringLiteral("edited"));
            t.f("MEMO").SetAsString(QStringLiteral("m"));
            t.cds.Post();
        },
        [&] {  // source deletes the first row
            t.cds.First();
            t.cds.Delete();
        },
        [&] {  // clone inserts before row 4
            at(clone, "4");
            clone.Insert();
            clone.FieldByName(QStringLiteral("ID")).SetAsString(QStringLiteral("3a"));
            clone.Post();
        },
        [&] {  // clone deletes a middle row and the row it inserted
            at(clone, "5");
            clone.Delete();
            at(clone, "3a");
            clone.Delete();
        },
        [&] {  // source edits the same row twice, then deletes it
            at(t.cds, "3");
            t.cds.Edit();
            t.f("QTY").SetAsFloat(30);
            t.cds.Post();
            t.cds.Edit();
            t.f("QTY").Clear();
            t.cds.Post();
            t.cds.Delete();
        },
        [&] {  // source appends, clone edits the new row, source deletes the last original row
            t.cds.Append();
            t.f("ID").SetAsString(QStringLiteral("7"));
            t.cds.Post();
            at(clone, "7");
            clone.Edit();
            clone.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("by clone"));
            clone.Post();
            at(t.cds, "6");
            t.cds.Delete();
        },
    };
    for (const auto &step : steps) {
        step();
        mark();
    }
    EXPECT_EQ(snapshot(t), (QStringList{"2:n2:2:", "4:n4:4:", "7:by clone::"}));
    // A pending edit is discarded by an undo.
    t.cds.First();
    t.cds.Edit();
    t.f("NAME").SetAsString(QStringLiteral("pending"));
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        t.cds.SetSavePoint(it->first);
        EXPECT_EQ(t.cds.State(), DataSetState::Browse);
        EXPECT_EQ(t.cds.SavePoint(), it->first);
        EXPECT_EQ(snapshot(t), it->second) << "save point " << it->first;
        EXPECT_EQ(clone.RecordCount(), t.cds.RecordCount());
    }
    EXPECT_EQ(t.cds.ChangeCount(), points.front().first);
    EXPECT_THROW(t.cds.SetSavePoint(t.cds.SavePoint() + 1), DataSetError);

    // Unchanged posts do not add to the log, so a save point stays equal.
    const int sp = t.cds.SavePoint();
    t.cds.Edit();
    t.f("NAME").SetAsString(t.f("NAME").AsString());
    t.cds.Post();
    EXPECT_EQ(t.cds.SavePoint(), sp);

    t.cds.CancelUpdates();
    EXPECT_EQ(t.cds.ChangeCount(), 0);
    EXPECT_EQ(t.cds.RecordCount(), 0);  // every row was inserted in memory
}

// In-memory figures the calculation handler fills (an amount) follow their
// row's content whichever way it changes: posted through a clone (which has
// no handler of its own), moved between rows, undone, or changed while the
// handler declined and computed afresh afterwards.
TEST(DataSetCalcFields, InMemoryFiguresFollowTheirRowsContent)
{
    ClientDataSet d;
    d.AddDataField(QStringLiteral("ID"), FieldType::WideString, 10);
    d.AddDataField(QStringLiteral("QTY"), FieldType::Float);
    d.AddField(QStringLiteral("AMT"), FieldKind::InternalCalc, FieldType::Float);
    bool declined = false;
    d.OnCalcFields = [&declined](ClientDataSet &x) {
        if (declined)
            return;
        Field &q = x.FieldByName(QStringLiteral("QTY"));
        if (q.IsNull())
            x.FieldByName(QStringLiteral("AMT")).Clear();
        else
            x.FieldByName(QStringLiteral("AMT")).SetAsFloat(q.AsFloat() * 100);
    };
    d.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        d.Append();
        d.FieldByName(QStringLiteral("ID")).SetAsString(QString::number(i));
        d.FieldByName(QStringLiteral("QTY")).SetAsFloat(i);
        d.Post();
    }
    // Every row as "ID:QTY:AMT", as a view reads it.
    auto shown = [&d] {
        QStringList r;
        for (int i = 0; i < d.VisibleRowCount(); ++i)
            r << d.VisibleText(i, 0) + QLatin1Char(':') + d.VisibleText(i, 1) + QLatin1Char(':') + d.VisibleText(i, 2);
        return r;
    };
    const QStringList start{"1:1:100", "2:2:200", "3:3:300"};
    ASSERT_EQ(shown(), start);
    ClientDataSet c;
    c.CloneCursor(d, true);
    auto setQty = [&c](int recNo, const QVariant &qty) {
        c.SetRecNo(recNo);
        c.Edit();
        c.FieldByName(QStringLiteral("QTY")).SetValue(qty);
        c.Post();
    };

    // Contents moved down one row through the clone, the first row emptied.
    const int sp = d.SavePoint();
    setQty(3, 2);
    setQty(2, 1);
    setQty(1, QVariant());
    EXPECT_EQ(shown(), (QStringList{"1::", "2:1:100", "3:2:200"}));
    // Undone: the figures come back with their content.
    d.SetSavePoint(sp);
    EXPECT_EQ(shown(), start);

    // While the handler declines, the figures lag; computed afresh, they
    // follow, and the views hear of each row that changed.
    declined = true;
    setQty(1, 3);
    setQty(3, 1);
    declined = false;
    EXPECT_EQ(shown(), (QStringList{"1:3:100", "2:2:200", "3:1:300"}));
    QList<int> told;
    QObject::connect(&d, &ClientDataSet::rowChanged, [&told](int row) { told << row; });
    d.RecalcFields();
    EXPECT_EQ(shown(), (QStringList{"1:3:300", "2:2:200", "3:1:100"}));
    EXPECT_EQ(told, (QList<int>{0, 2}));
}

TEST(DataSetSignals, ViewsAreToldOfChangesOnceWhileControlsAreDisabled)
{
    Lines t;
    int reset = 0, inserted = 0, changed = 0, firstInserted = -1;
    QObject::connect(&t.cds, &ClientDataSet::dataSetChanged, [&] { ++reset; });
    QObject::connect(&t.cds, &ClientDataSet::rowInserted, [&](int i) {
        if (inserted++ == 0)
            firstInserted = i;
    });
    QObject::connect(&t.cds, &ClientDataSet::rowChanged, [&](int) { ++changed; });
    t.add(QStringLiteral("1"), QStringLiteral("a"), 1);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(firstInserted, 0);
    EXPECT_GE(changed, 1);
    const int before = reset;

    t.cds.DisableControls();
    EXPECT_TRUE(t.cds.ControlsDisabled());
    inserted = changed = 0;
    for (int i = 2; i <= 5; ++i)
        t.add(QString::number(i), QStringLiteral("x"), i);
    t.cds.DisableControls();
    t.cds.EnableControls();
    EXPECT_EQ(reset, before);
    t.cds.EnableControls();
    EXPECT_EQ(inserted, 0);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(reset, before + 1);

    // An undo tells the views once; it leaves nothing behind for the next
    // disable/enable pair.
    const int savePoint = t.cds.SavePoint();
    t.add(QStringLiteral("6"), QStringLiteral("y"), 6);
    const int beforeUndo = reset;
    t.cds.SetSavePoint(savePoint);
    EXPECT_EQ(reset, beforeUndo + 1);
    t.cds.DisableControls();
    t.cds.EnableControls();
    EXPECT_EQ(reset, beforeUndo + 1);

    // Random access does not move the cursor.
    t.cds.First();
    int scrolls = 0;
    t.cds.AfterScroll = [&](ClientDataSet &) { ++scrolls; };
    EXPECT_EQ(t.cds.VisibleValue(3, 0).toString(), QStringLiteral("4"));
    EXPECT_EQ(t.cds.VisibleValue(3, 6).toDouble(), 8.0);  // calculated for that row
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(t.cds.RecNo(), 1);
}

}  // namespace

// ---- In-memory order ----

namespace {

QStringList idsInView(ClientDataSet &d)
{
    QStringList r;
    const int f = d.FieldByName(QStringLiteral("ID")).Index();
    for (int i = 0; i < d.VisibleRowCount(); ++i)
        r << d.VisibleText(i, f);
    return r;
}

}  // namespace

TEST(DataSetOrder, RowsFollowTheOrderFieldsAlsoAfterCachedChanges)
{
    Lines l;
    l.add(QStringLiteral("a"), QStringLiteral("x"), 3);
    l.add(QStringLiteral("b"), QStringLiteral("y"), 1);
    l.add(QStringLiteral("c"), QStringLiteral("x"), 2);
    l.cds.Append();
    l.f("ID").SetAsString(QStringLiteral("d"));
    l.cds.Post();  // QTY NULL: first
    l.cds.MergeChangeLog();
    l.cds.SetIndexFieldNames(QStringLiteral("QTY"));
    EXPECT_EQ(idsInView(l.cds), (QStringList{"d", "b", "c", "a"}));
    // A changed value moves the row; the cursor stays on it.
    l.cds.Locate(QStringLiteral("ID"), QStringLiteral("a"));
    l.cds.Edit();
    l.f("QTY").SetAsFloat(1.5);
    l.cds.Post();
    EXPECT_EQ(idsInView(l.cds), (QStringList{"d", "b", "a", "c"}));
    EXPECT_EQ(l.f("ID").AsString(), QStringLiteral("a"));
    EXPECT_EQ(l.cds.RecNo(), 3);
    // Two fields, ties kept in the order read; with a filter on top.
    l.cds.SetIndexFieldNames(QStringLiteral("NAME;QTY"));
    EXPECT_EQ(idsInView(l.cds), (QStringList{"d", "a", "c", "b"}));
    l.cds.SetFilter(QStringLiteral("NAME = 'x'"));
    l.cds.SetFiltered(true);
    EXPECT_EQ(idsInView(l.cds), (QStringList{"a", "c"}));
    l.cds.SetFiltered(false);
    // Undone changes and an empty order go back to the order read.
    l.cds.CancelUpdates();
    l.cds.SetIndexFieldNames(QString());
    EXPECT_EQ(idsInView(l.cds), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(l.cds.Lookup(QStringLiteral("ID"), QStringLiteral("a"), QStringLiteral("QTY")).toDouble(), 3);
    EXPECT_THROW(l.cds.SetIndexFieldNames(QStringLiteral("NOPE")), DataSetError);
}

TEST(DataSetView, AFilteredViewTakesInsertedRowsWhereAFreshFilterPutsThem)
{
    Lines l;
    for (int i = 0; i < 6; ++i)
        l.add(QStringLiteral("r%1").arg(i), i % 2 ? QStringLiteral("x") : QStringLiteral("y"), i);
    l.cds.SetFilter(QStringLiteral("NAME = 'x'"));
    l.cds.SetFiltered(true);
    EXPECT_EQ(idsInView(l.cds), (QStringList{"r1", "r3", "r5"}));
    ClientDataSet other;
    other.CloneCursor(l.cds, true);
    int inserted = 0, reset = 0;
    QObject::connect(&l.cds, &ClientDataSet::rowInserted, [&](int) { ++inserted; });
    QObject::connect(&l.cds, &ClientDataSet::dataSetChanged, [&] { ++reset; });
    // The view as a filter worked out from scratch shows it.
    auto fresh = [&l] {
        ClientDataSet c;
        c.CloneCursor(l.cds, false);
        return idsInView(c);
    };
    auto put = [](ClientDataSet &d, const QString &id, const QString &name, int beforeRecNo) {
        if (beforeRecNo > 0) {
            d.SetRecNo(beforeRecNo);
            d.Insert();
        } else {
            d.Append();
        }
        d.FieldByName(QStringLiteral("ID")).SetAsString(id);
        d.FieldByName(QStringLiteral("NAME")).SetAsString(name);
        d.Post();
    };
    // Through another cursor: at the end, at the front, in the middle, in
    // and out of the filter.
    put(other, QStringLiteral("a1"), QStringLiteral("x"), 0);
    put(other, QStringLiteral("a2"), QStringLiteral("y"), 0);
    put(other, QStringLiteral("a3"), QStringLiteral("x"), 1);
    put(other, QStringLiteral("a4"), QStringLiteral("x"), 4);
    put(other, QStringLiteral("a5"), QStringLiteral("y"), 3);
    EXPECT_EQ(idsInView(l.cds), fresh());
    EXPECT_EQ(idsInView(l.cds), (QStringList{"a3", "r1", "a4", "r3", "r5", "a1"}));
    EXPECT_EQ(inserted, 3);
    EXPECT_EQ(reset, 0);
    // Through the filtered cursor itself: the posted row stays current.
    l.cds.SetRecNo(2);
    put(l.cds, QStringLiteral("b1"), QStringLiteral("x"), 2);
    EXPECT_EQ(l.f("ID").AsString(), QStringLiteral("b1"));
    EXPECT_EQ(l.cds.RecNo(), 2);
    put(l.cds, QStringLiteral("b2"), QStringLiteral("x"), 0);
    EXPECT_EQ(l.cds.RecNo(), 8);
    // A row the filter leaves out goes from the view, as before.
    put(l.cds, QStringLiteral("b3"), QStringLiteral("y"), 1);
    EXPECT_EQ(idsInView(l.cds), fresh());
    EXPECT_EQ(idsInView(l.cds), (QStringList{"a3", "b1", "r1", "a4", "r3", "r5", "a1", "b2"}));
    // After a run of rows the filter leaves out, the view is worked out again.
    for (int i = 0; i < 70; ++i)
        put(other, QStringLiteral("c%1").arg(i), QStringLiteral("y"), 0);
    put(other, QStringLiteral("d1"), QStringLiteral("x"), 0);
    EXPECT_EQ(idsInView(l.cds), fresh());
    EXPECT_EQ(idsInView(l.cds).last(), QStringLiteral("d1"));

    // A locate on the key finds the current row without walking the rows
    // before it; on other fields the first row that has the values wins.
    l.cds.SetFiltered(false);
    l.cds.Last();
    EXPECT_TRUE(l.cds.Locate(QStringLiteral("ID"), QStringLiteral("d1")));
    EXPECT_EQ(l.f("ID").AsString(), QStringLiteral("d1"));
    EXPECT_FALSE(l.cds.Eof());
    EXPECT_TRUE(l.cds.Locate(QStringLiteral("ID"), QStringLiteral("r1")));
    EXPECT_EQ(l.f("ID").AsString(), QStringLiteral("r1"));
    l.cds.Last();
    EXPECT_TRUE(l.cds.Locate(QStringLiteral("NAME"), QStringLiteral("x")));
    EXPECT_EQ(l.f("ID").AsString(), QStringLiteral("a3"));
}
