// The item model over a dataset: cells through the field text events, edits
// through typed input, structural changes kept in step with a real table
// view, and the view's current row tied to the dataset cursor.

#include "tests/support/model_tester.h"
#include "platform/dataset/dataset_model.h"

#include "tests/platform/dataset/dataset_ui_fixture.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

using namespace ds;
using dsui_test::S;
using dsui_test::Sheet;

namespace {


// Reads one column top to bottom through the model's own data(). An invalid value turns into a
// null string, and Qt's string comparison treats null and empty alike, so QString() in an expected
// list matches a blank cell.
QStringList column(const QAbstractItemModel &m, int col, int role = Qt::DisplayRole)
{
    QStringList r;
    for (int i = 0; i < m.rowCount(); ++i)
        r << m.data(m.index(i, col), role).toString();
    return r;
}

}  // namespace

TEST(DataSetModel, CellsHeadersAndFlagsFollowTheFields)
{
    Sheet t;
    DataSetModel model(t.cds);
    ASSERT_EQ(model.columnCount(), t.cds.FieldCount());
    ASSERT_EQ(model.rowCount(), 3);

    // The first lookup is in lower case while other tests ask for "NAME"; the cell checks below on
    // this column show that columnOf does not depend on case.
    const int name = model.columnOf(S("name")), price = model.columnOf(S("PRICE")),
              kindName = model.columnOf(S("KIND_NAME")), total = model.columnOf(S("TOTAL"));
    EXPECT_EQ(column(model, name), (QStringList{S("りんご"), S("みかん"), S("ぶどう")}));
    // Display text through the get-text handler; edit text plain on the current row.
    EXPECT_EQ(column(model, price), (QStringList{S("¥100"), S("¥200"), S("¥300")}));
    // Rows 0 and 2 are both read because the cursor rests on row 0: the edit text has to come out
    // without the yen sign on a row that is not current as well.
    EXPECT_EQ(model.data(model.index(0, price), Qt::EditRole).toString(), S("100"));
    EXPECT_EQ(model.data(model.index(2, price), Qt::EditRole).toString(), S("300"));
    EXPECT_EQ(column(model, kindName), (QStringList{S("材料"), S("労務"), QString()}));
    EXPECT_EQ(column(model, total), (QStringList{S("200"), S("400"), S("600")}));
    EXPECT_EQ(t.cds.RecNo(), 1) << "reading cells must not move the cursor";
    // RecNo alone would miss a move away and back again, so the scroll count has to be zero too.
    EXPECT_EQ(t.scrolls, 0);

    EXPECT_EQ(model.headerData(name, Qt::Horizontal).toString(), S("品名;名称"));
    EXPECT_EQ(model.headerData(price, Qt::Horizontal).toString(), S("PRICE"));
    // The alignment is tested by bit, so a vertical flag combined with it does not matter. The
    // centred column further down is compared as a whole value instead.
    EXPECT_TRUE(model.data(model.index(0, price), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(model.data(model.index(0, name), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);

    EXPECT_TRUE(model.flags(model.index(0, name)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, kindName)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, total)) & Qt::ItemIsEditable);
    // Calling setData directly bypasses the flags a view would respect. The calculated cell still
    // has to refuse the value, and the state check after it shows that no edit was started on the
    // way.
    EXPECT_FALSE(model.setData(model.index(0, total), S("1")));
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);

    // A chosen column list with its own titles and a read-only column.
    model.setColumns({{S("PRICE"), S("単価"), {}, true}, {S("NAME"), {}, Qt::AlignCenter, false}, {S("NOPE"), {}, {}, false}});
    // The unknown field NOPE keeps its place as a third column, so the indexes of the others stay
    // as given. It has no field behind it and its cells give invalid data.
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), S("単価"));
    // The entry for NAME has an empty title, so the heading is the one the default columns showed.
    // PRICE above has its own title, which replaces the field's.
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), S("品名;名称"));
    // PRICE takes edits with the default columns, as the other tests show, so the read-only flag
    // of the column entry alone closes it here.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
    EXPECT_EQ(model.fieldAt(2), nullptr);
    EXPECT_FALSE(model.data(model.index(0, 2)).isValid());

    t.cds.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(DataSetModel, EditsGoThroughTypedInput)
{
    struct Case {
        const char *what;
        const char *field;
        // Zero-based model row. The dataset's RecNo counts from one, hence the row + 1 in the
        // check below.
        int row;
        const char *typed;
        bool accepted;
        const char *shown;  // the cell afterwards
        bool error;         // reported through editError
        // State after setData. Accepted text leaves the row in Edit, but text equal to the current
        // edit text leaves it in Browse. Of the two refusals, the silent abort stays in Edit and
        // the bad number ends in Browse.
        DataSetState state;
    } cases[] = {
        {"typed text is cut by the handler", "NAME", 0, "abcdefg", true, "abcde", false, DataSetState::Edit},
        {"a surrogate pair is one character", "NAME", 0, "𠮷野家𠮷野家", true, "𠮷野家𠮷野", false,
         DataSetState::Edit},
        {"a silent abort keeps the value", "NAME", 0, "x", false, "りんご", false, DataSetState::Edit},
        {"a bad number is reported", "PRICE", 1, "abc", false, "¥200", true, DataSetState::Browse},
        {"numbers show through the display handler", "PRICE", 2, "1,250", true, "¥1250", false,
         DataSetState::Edit},
        {"empty text clears a number", "PRICE", 2, "", true, "", false, DataSetState::Edit},
        {"unchanged text does not start an edit", "PRICE", 1, "200", true, "¥200", false, DataSetState::Browse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new sheet for each case, since several cases leave an edit pending that would change
        // the start of the next one.
        Sheet t;
        DataSetModel model(t.cds);
        QStringList errors;
        QObject::connect(&model, &DataSetModel::editError, [&](const QString &m) { errors << m; });
        const QModelIndex idx = model.index(c.row, model.columnOf(S(c.field)));
        EXPECT_EQ(model.setData(idx, S(c.typed)), c.accepted);
        EXPECT_EQ(model.data(idx).toString(), S(c.shown));
        EXPECT_EQ(errors.size(), c.error ? 1 : 0);
        // The cursor goes to the addressed row in every case, including the refused values and the
        // unchanged text.
        EXPECT_EQ(t.cds.RecNo(), c.row + 1);
        EXPECT_EQ(t.cds.State(), c.state);
    }
}

// A typed value its rules refuse part-way (after they wrote other fields and
// even posted the row) leaves the record as it stood: its stored values, a
// pending edit of another field, the change log. A number beyond the range
// of amounts is refused by the field itself.
TEST(DataSetModel, AValueRefusedPartWayLeavesTheRecordAsItWas)
{
    struct Case {
        const char *what;
        const char *typed;
        bool pendingName;  // another field typed before, not posted
        const char *message;
    } cases[] = {
        {"refused by the rule after a post", "5000", false, "大きすぎます。"},
        {"refused by the rule, another field pending", "5000", true, "大きすぎます。"},
        {"beyond the range of amounts", "99999999999999999", false, "金額が扱える範囲を超えています。"},
        // The first whole number past the range has 15 digits, the first
        // round one 16: neither passes a number field that is no amount.
        {"just past the range", "922337203685478", false, "金額が扱える範囲を超えています。"},
        {"sixteen digits", "1000000000000000", false, "金額が扱える範囲を超えています。"},
        {"beyond the range, another field pending", "-1e17", true, "金額が扱える範囲を超えています。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sheet t;
        // The rule marks the row, posts it, goes on editing, and refuses
        // more than 1,000 only then.
        t.f("PRICE").OnChange = [&t](ds::Field &f) {
            // The mark is written and posted before the amount is tested. When 5000 is refused,
            // the row is already stored with FLG "c", so cancelling the current edit would not be
            // enough to bring back "1".
            t.f("FLG").SetAsString(S("c"));
            t.cds.Post();
            t.cds.Edit();
            if (f.AsFloat() > 1000)
                throw ds::DataSetError(S("大きすぎます。"));
        };
        DataSetModel model(t.cds);
        QStringList errors;
        QObject::connect(&model, &DataSetModel::editError, [&](const QString &m) { errors << m; });
        // Taken before the optional NAME edit. That edit is still pending at the later comparison,
        // so the count has to be equal in both kinds of case; a post left over from the rule would
        // raise it.
        const int changes = t.cds.ChangeCount();
        if (c.pendingName)
            ASSERT_TRUE(model.setData(model.index(0, model.columnOf(S("NAME"))), S("なし")));
        EXPECT_FALSE(model.setData(model.index(0, model.columnOf(S("PRICE"))), S(c.typed)));
        EXPECT_EQ(errors, QStringList{S(c.message)});
        EXPECT_EQ(t.cds.RecNo(), 1);
        EXPECT_EQ(t.f("PRICE").AsString(), S("100"));
        EXPECT_EQ(t.f("FLG").AsString(), S("1"));
        EXPECT_EQ(t.f("NAME").AsString(), c.pendingName ? S("なし") : S("りんご"));
        // With another field pending the record returns to Edit with the typed name still in it;
        // otherwise it returns to Browse.
        EXPECT_EQ(t.cds.State(), c.pendingName ? DataSetState::Edit : DataSetState::Browse);
        EXPECT_EQ(t.cds.ChangeCount(), changes);
        // What a later post stores is what was there before the refusal.
        t.cds.CheckBrowseMode();
        EXPECT_EQ(t.f("PRICE").AsString(), S("100"));
        // The same cell must still work after a refusal. 900 is below the limit, so the rule runs
        // to its end and this time its mark "c" stays.
        EXPECT_EQ(model.setData(model.index(0, model.columnOf(S("PRICE"))), S("900")), true);
        EXPECT_EQ(t.f("PRICE").AsString(), S("900"));
        EXPECT_EQ(t.f("FLG").AsString(), S("c"));
    }
}

TEST(DataSetModel, EditingAnotherRowPostsThePendingOneOrPostsAtOnce)
{
    Sheet t;
    DataSetModel model(t.cds);
    const int name = model.columnOf(S("NAME")), total = model.columnOf(S("TOTAL")),
              price = model.columnOf(S("PRICE"));
    // Attached before the first edit, so that the change signals sent by it are recorded.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    ASSERT_TRUE(model.setData(model.index(0, price), S("150")));
    EXPECT_EQ(t.cds.State(), DataSetState::Edit);
    EXPECT_EQ(t.cds.ChangeCount(), 0);
    // The calculated cell of the edited row is announced and shows the new value.
    bool totalAnnounced = false;
    // The model is free to announce single cells or wider blocks. It is enough that one announced
    // range covers row 0 and the TOTAL column.
    for (const auto &args : changed) {
        const auto tl = args[0].value<QModelIndex>(), br = args[1].value<QModelIndex>();
        totalAnnounced |= tl.row() <= 0 && br.row() >= 0 && tl.column() <= total && br.column() >= total;
    }
    EXPECT_TRUE(totalAnnounced);
    // TOTAL is twice the price here: 150 gives 300, although the row is not posted yet.
    EXPECT_EQ(model.data(model.index(0, total)).toString(), S("300"));

    ASSERT_TRUE(model.setData(model.index(2, name), S("かき")));
    EXPECT_EQ(t.cds.ChangeCount(), 1) << "moving to another row posts the first edit";
    EXPECT_EQ(t.cds.RecNo(), 3);
    EXPECT_EQ(t.cds.State(), DataSetState::Edit);

    model.setEditPolicy(DataSetModel::EditPolicy::PostAtOnce);
    ASSERT_TRUE(model.setData(model.index(1, name), S("なし")));
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    // One change was posted before. Leaving row 2 posts its pending name, which makes two, and the
    // edit of row 1 is posted at once, which makes three.
    EXPECT_EQ(t.cds.ChangeCount(), 3);
    EXPECT_EQ(column(model, name), (QStringList{S("りんご"), S("なし"), S("かき")}));

    // A failing post of the pending row is reported and the cursor stays.
    t.f("NAME").Required = true;
    model.setEditPolicy(DataSetModel::EditPolicy::KeepEditing);
    t.cds.SetRecNo(1);
    t.cds.Edit();
    // A required field left empty makes the post fail, and the setData below needs that post
    // before it can move to row 2.
    t.f("NAME").Clear();
    QStringList errors;
    QObject::connect(&model, &DataSetModel::editError, [&](const QString &m) { errors << m; });
    EXPECT_FALSE(model.setData(model.index(2, name), S("もも")));
    ASSERT_EQ(errors.size(), 1);
    // The message names the field by its heading, not by the field name NAME.
    EXPECT_TRUE(errors[0].contains(S("品名;名称")));
    EXPECT_EQ(t.cds.RecNo(), 1);
    EXPECT_EQ(t.cds.State(), DataSetState::Edit);
}

TEST(DataSetModel, TableViewKeepsStepWithInsertDeleteUndoAndResets)
{
    Sheet t;
    DataSetModel model(t.cds);
    TesterFailures failures;
    // In warning mode a broken model rule is reported without ending the test, so the loop can
    // check the collected list after each step and name the step at fault.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTableView view;
    view.setModel(&model);
    view.resize(600, 300);
    view.show();
    ClientDataSet clone;
    // The clone has its own cursor over the same rows. Two steps below change rows through it, and
    // the model on the original dataset has to follow.
    clone.CloneCursor(t.cds, true);
    const int name = model.columnOf(S("NAME"));
    // Marks the untouched three rows, so one later step can undo the inserts and deletes made
    // until then in a single call.
    const int start = t.cds.SavePoint();

    struct Step {
        const char *what;
        std::function<void()> run;
        // Expected IDs in view order after the step. A null string stands for a new row whose ID
        // is not filled in. The steps build on each other, so their order matters.
        QStringList ids;
    } steps[] = {
        {"insert shows a new row before the current", [&] { t.cds.SetRecNo(2); t.cds.Insert(); },
         {S("1"), QString(), S("2"), S("3")}},
        {"post keeps it", [&] { t.f("ID").SetAsString(S("9")); t.cds.Post(); }, {S("1"), S("9"), S("2"), S("3")}},
        {"append and cancel", [&] { t.cds.Append(); }, {S("1"), S("9"), S("2"), S("3"), QString()}},
        {"cancel", [&] { t.cds.Cancel(); }, {S("1"), S("9"), S("2"), S("3")}},
        {"delete", [&] { t.cds.SetRecNo(1); t.cds.Delete(); }, {S("9"), S("2"), S("3")}},
        {"a clone deletes", [&] { clone.Last(); clone.Delete(); }, {S("9"), S("2")}},
        {"a clone appends", [&] {
             clone.Append();
             clone.FieldByName(S("ID")).SetAsString(S("7"));
             clone.Post();
         },
         {S("9"), S("2"), S("7")}},
        {"batched changes while controls are disabled", [&] {
             // Two rows go while controls are disabled, and the checks run only after they are
             // enabled again: 9, 2, 7 must then have become 7 in the model and the view.
             t.cds.DisableControls();
             t.cds.First();
             t.cds.Delete();
             t.cds.Delete();
             t.cds.EnableControls();
         },
         {S("7")}},
        {"undo restores every row at its place", [&] { t.cds.SetSavePoint(start); }, {S("1"), S("2"), S("3")}},
        {"filter", [&] { t.cds.SetFilter(S("KIND IS NOT NULL")); t.cds.SetFiltered(true); }, {S("1"), S("2")}},
        {"insert under a filter", [&] { t.cds.Append(); }, {S("1"), S("2"), QString()}},
        {"unfiltered", [&] { t.cds.Cancel(); t.cds.SetFiltered(false); }, {S("1"), S("2"), S("3")}},
        {"closed", [&] { t.cds.Close(); }, {}},
        {"opened again empty", [&] { t.cds.CreateDataSet(); }, {}},
        {"first row of an empty set", [&] { t.cds.Append(); t.f("ID").SetAsString(S("5")); t.cds.Post(); }, {S("5")}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(t.ids(), s.ids);
        EXPECT_EQ(model.rowCount(), t.cds.VisibleRowCount());
        // The header gets its count from the model's row signals, so a missing or wrong signal
        // shows here even when rowCount() itself is right.
        EXPECT_EQ(view.verticalHeader()->count(), t.cds.VisibleRowCount());
        for (int r = 0; r < model.rowCount(); ++r)
            EXPECT_EQ(model.data(model.index(r, name)).toString(), t.cds.VisibleText(r, t.f("NAME").Index()));
        view.viewport()->grab();  // paints every cell
        EXPECT_TRUE(failures.list().isEmpty()) << failures.list().join(QLatin1Char('\n')).toStdString();
        // Emptied so that a failure is reported for the step that caused it and not again for the
        // following ones.
        failures.list().clear();
    }
}

TEST(DataSetViewLink, CurrentRowFollowsBothWaysWithOneScrollPerMove)
{
    Sheet t;
    DataSetModel model(t.cds);
    QTableView view;
    view.setModel(&model);
    view.show();
    DataSetViewLink link(&view, &model);
    const int name = model.columnOf(S("NAME"));
    // Creating the link already gives the view a current row, the one the dataset cursor stands
    // on.
    ASSERT_EQ(view.currentIndex().row(), 0);

    // View → dataset.
    view.setCurrentIndex(model.index(2, name));
    EXPECT_EQ(t.cds.RecNo(), 3);
    EXPECT_EQ(t.scrolls, 1);
    view.setCurrentIndex(model.index(2, 0));  // another column of the same row
    EXPECT_EQ(t.scrolls, 1);

    // Dataset → view, keeping the column.
    t.cds.Prior();
    // The dataset moved from record 3 to 2, which is view row 1. The column is 0 because the view
    // was last put there, not on NAME.
    EXPECT_EQ(view.currentIndex(), model.index(1, 0));
    EXPECT_EQ(t.scrolls, 2);
    t.cds.Locate(S("ID"), S("3"));
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_EQ(t.scrolls, 3);

    // Deleting the last row selects the new last row; no extra moves.
    t.cds.Delete();
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(t.cds.RecNo(), 2);
    // Deleting record 3 leaves the cursor on record 2 and counts as one scroll. The view's own
    // selection change must not come back as a second move.
    EXPECT_EQ(t.scrolls, 4);

    // An insert and the row change after it: the empty new row goes away,
    // the view lands on the row the user chose.
    t.cds.First();
    t.cds.Insert();
    // The rows are now the blank one, "1" and "2", with the blank one current at row 0.
    EXPECT_EQ(view.currentIndex().row(), 0);
    const int before = t.scrolls;
    view.setCurrentIndex(model.index(2, 0));  // the old row 2 ("2") moves up to 1
    // Leaving the untouched insert drops it instead of posting it, so the target slides from row 2
    // to row 1 while the move is under way. The link has to follow the record, not the row number
    // asked for.
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    EXPECT_EQ(t.ids(), (QStringList{S("1"), S("2")}));
    EXPECT_EQ(t.cds.RecNo(), 2);
    EXPECT_EQ(view.currentIndex().row(), 1);
    // Only growth is required here, unlike the exact counts above.
    EXPECT_GT(t.scrolls, before);

    // A row change refused by the pending record puts the view back.
    t.f("NAME").Required = true;
    t.cds.Edit();
    t.f("NAME").Clear();
    QStringList errors;
    QObject::connect(&model, &DataSetModel::editError, [&](const QString &m) { errors << m; });
    view.setCurrentIndex(model.index(0, 0));
    // One message only: putting the view back on row 1 must not try the failing post a second
    // time.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(t.cds.RecNo(), 2);
    EXPECT_EQ(view.currentIndex().row(), 1);
}

TEST(DataSetViewLink, CellEditorOfTheViewWritesThroughTheModel)
{
    Sheet t;
    DataSetModel model(t.cds);
    QTableView view;
    view.setModel(&model);
    view.show();
    DataSetViewLink link(&view, &model);
    const QModelIndex cell = model.index(1, model.columnOf(S("PRICE")));

    // Moves the dataset to the row before the editor opens on it.
    view.setCurrentIndex(cell);
    view.edit(cell);
    // The view creates its cell editors as children of the viewport, so the open one can be found
    // there.
    auto *editor = view.viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), S("200")) << "the editor opens on the edit text";
    editor->setText(S("240"));
    // These two signals are what a delegate sends when the user finishes typing: the first makes
    // the view write the editor's text to the model, the second closes the editor.
    emit view.itemDelegate()->commitData(editor);
    emit view.itemDelegate()->closeEditor(editor);
    EXPECT_EQ(t.cds.State(), DataSetState::Edit);
    EXPECT_EQ(model.data(cell).toString(), S("¥240"));
    EXPECT_EQ(model.data(model.index(1, model.columnOf(S("TOTAL")))).toString(), S("480"));

    // The row change goes through the link and posts the pending price, which is the one change
    // counted below.
    view.setCurrentIndex(model.index(0, 0));
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    EXPECT_EQ(t.cds.ChangeCount(), 1);
}
