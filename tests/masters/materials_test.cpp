// The materials master: the category editor (new under a node, rename, the
// checks of the name, a rename of a category deleted meanwhile), the
// material editor (prices and rates as typed, the item name check, the copy
// from each kind of source row) and the window (the focused category's
// subtree, literal search words, drops of materials on a category, the
// category and material commands, the registry, queries only while in use).

#include "data/modules/dm_db_lookup.h"
#include "masters/b_kubun_sub.h"
#include "masters/buzai.h"
#include "app/grid/multi_title_grid.h"
#include "masters/buzai_sub.h"
#include "masters/master_pick_lists.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "platform/tree/tree_view.h"
#include <QComboBox>
#include "platform/ui/edit_widgets.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "platform/dataset/field.h"
#include "tests/masters/masters_fixture.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>

#include <optional>

using namespace masters;

namespace {

// Common ground for the material tests: T_BUZAI starts empty and three categories hang under one
// another, each naming its parent by link id (91...) and not by category id (90...). Tests that
// pass a parent to an editor must therefore pass the link id.
class MaterialsTest : public MastersFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because exec() below runs on the database connection of the
        // data modules it prepares.
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_BUZAI"));
        // The category '0000000000' is spared: 屋根 names that key as its parent link, and window
        // tests focus it as the top node of the tree.
        exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID <> '0000000000'"));
        // 屋根 (1) > 瓦 (2) > 和瓦 (3)
        category("9000000001", "9100000001", "0000000000", 1, "屋根");
        category("9000000002", "9100000002", "9100000001", 2, "瓦");
        category("9000000003", "9100000003", "9100000002", 3, "和瓦");
        // Closing and opening runs the lookup's query again, so it holds the three categories just
        // inserted and none of those deleted above.
        DM_db_lookup->CDS_T_B_KUBUN->Close();
        DM_db_lookup->CDS_T_B_KUBUN->Open(dm.SQLC_DB);
    }
    // Inserts one category whose id also serves as its code. The name is put between SQL quotes as
    // it stands, so it must not hold a quote itself.
    void category(const char *id, const char *link, const char *parent, int level, const char *name)
    {
        // The first arg() call fills %1 to %3 in one pass, both places of %1 included; the level
        // then takes %4 and the name %5. With the name going in last, a "%" and digit inside it
        // cannot be mistaken for a place marker.
        exec(QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_CD, "
                            "B_KUBUN_NAME) VALUES ('%1', '%2', '%3', %4, '%1', '%5')")
                 .arg(QLatin1String(id), QLatin1String(link), QLatin1String(parent))
                 .arg(level)
                 .arg(QString::fromUtf8(name)));
    }
    // Gives the first column of the first row as text. No row and a NULL both come back as
    // "<null>", so a test that must tell them apart needs another query, such as a COUNT.
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() && !s.isNull(0) ? s.asString(0) : QStringLiteral("<null>");
    }
    // A category editor shown non-modally, as the openers set it up.
    std::unique_ptr<TF_b_kubun_sub> kubunEditor(bool isNew, const QString &id, const QString &parentLink = {},
                                                int level = 0)
    {
        auto d = std::make_unique<TF_b_kubun_sub>(nullptr);
        d->SetMode(isNew);
        // For a new category the id passed in is ignored and "-999" stands in its place; parent
        // link and level are handed over in both modes.
        d->OPEN_B_KUBUN_ID = isNew ? QStringLiteral("-999") : id;
        d->INS_P_B_LINK_ID = parentLink;
        d->INS_NODE_LEVEL = level;
        d->show();
        // An EXPECT and not an ASSERT, since a fatal gtest assertion can only be used in a
        // function that returns void, and this one returns the editor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

// Runs the insert once right under the top (level 1) and once under 和瓦, itself on level 3 (level
// 4). Parent link and level are handed to the editor, while id, code and link id come about in the
// editor's own save.
TEST_F(MaterialsTest, ANewCategoryTakesItsParentLevelAndItsOwnIdAsCode)
{
    struct Case {
        const char *parentLink;
        int level;
    };
    for (const Case c : {Case{"0000000000", 1}, Case{"9100000003", 4}}) {
        auto d = kubunEditor(true, {}, QLatin1String(c.parentLink), c.level);
        type(d->DBE_NAME, QStringLiteral(" 新分類 "));
        d->A_COMMIT->trigger();
        ASSERT_TRUE(d->COMMIT_FLG) << shown.join(u'|').toStdString();
        // The id is not known beforehand, so it is read from the editor's dataset after the commit
        // and then used to fetch the stored row column by column.
        const QString id = d->DataSet()->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString();
        const QString where = QStringLiteral(" FROM T_B_KUBUN WHERE B_KUBUN_ID = '%1'").arg(id);
        EXPECT_EQ(text("SELECT P_B_LINK_ID" + where), QLatin1String(c.parentLink));
        EXPECT_EQ(real("SELECT NODE_LEVEL" + where), c.level);
        EXPECT_EQ(text("SELECT B_KUBUN_CD" + where), id);
        EXPECT_EQ(text("SELECT B_KUBUN_NAME" + where), QStringLiteral(" 新分類 "));  // saved as typed
        EXPECT_NE(text("SELECT B_LINK_ID" + where), QStringLiteral("<null>"));
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(MaterialsTest, ABlankCategoryNameIsRefusedWithTheFocusBack)
{
    auto d = kubunEditor(true, {}, QStringLiteral("0000000000"), 1);
    // A full-width space followed by an ordinary one: a name made up of either kind counts as
    // blank, although spaces around a real name are kept when it is saved.
    type(d->DBE_NAME, QStringLiteral("　 "));
    d->A_COMMIT->trigger();
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shown, QStringList{"分類名を入力してください。"});
    EXPECT_EQ(QApplication::focusWidget(), d->DBE_NAME);
}

TEST_F(MaterialsTest, ARenameChangesOnlyTheNameAndRefreshesTheLookup)
{
    DM_db_lookup->CDS_T_B_KUBUN->Close();
    DM_db_lookup->CDS_T_B_KUBUN->Open(dm.SQLC_DB);
    auto d = kubunEditor(false, QStringLiteral("9000000002"));
    EXPECT_EQ(d->DBE_NAME->text(), QStringLiteral("瓦"));
    type(d->DBE_NAME, QStringLiteral("瓦・スレート"));
    d->A_COMMIT->trigger();
    ASSERT_TRUE(d->COMMIT_FLG);
    // Joining the columns checks them in one query: name, parent link, level and code. In SQL a
    // NULL in any of them turns the whole text into NULL, which text() reports as "<null>", so a
    // column lost in the rename fails here too.
    EXPECT_EQ(text("SELECT B_KUBUN_NAME || '/' || P_B_LINK_ID || '/' || NODE_LEVEL || '/' || B_KUBUN_CD FROM "
                   "T_B_KUBUN WHERE B_KUBUN_ID = '9000000002'"),
              QStringLiteral("瓦・スレート/9100000001/2/9000000002"));
    // The test does not reopen the lookup after the commit, so the new name can be found here only
    // if saving in the editor refreshed it.
    ds::ClientDataSet &look = *DM_db_lookup->CDS_T_B_KUBUN;
    ASSERT_TRUE(look.Locate(QStringLiteral("B_KUBUN_ID"), QStringLiteral("9000000002")));
    EXPECT_EQ(look.FieldByName(QStringLiteral("B_KUBUN_NAME")).AsString(), QStringLiteral("瓦・スレート"));
}

TEST_F(MaterialsTest, RenamingACategoryDeletedMeanwhileReportsTheConflictAndKeepsTheEdit)
{
    auto d = kubunEditor(false, QStringLiteral("9000000003"));
    // The delete has to follow the opening of the editor: the editor already holds the row, and
    // its update then meets a row that is gone.
    exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID = '9000000003'"));
    type(d->DBE_NAME, QStringLiteral("洋瓦"));
    d->A_COMMIT->trigger();
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shown, QStringList{kRegisterConflictText});
    EXPECT_EQ(d->DBE_NAME->text(), QStringLiteral("洋瓦"));
}

// Opens a material editor without a modal loop, as a new material when the id is empty and on a
// stored one otherwise. A copy source is passed as a bare pointer, so the caller keeps that
// dataset alive and standing on the row to copy. When this returns, the editor's dataset can be
// read.
std::unique_ptr<TF_buzai_sub> buzaiEditor(const BuzaiOpen &o = {})
{
    auto d = std::make_unique<TF_buzai_sub>(nullptr);
    d->SetMode(o.id.isEmpty());
    d->OPEN_BUZAI_ID = o.id.isEmpty() ? kNoBuzaiId : o.id;
    d->INS_B_KUBUN_ID = o.categoryId;
    d->INS_COPY_MODE = o.copyFrom != nullptr;
    d->COPY_DATASET = o.copyFrom;
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
}

TEST_F(MaterialsTest, PricesAndRatesFollowEachOtherAsTyped)
{
    struct Case {
        // The edits are filled in the order given, so the last one is the change that the derived
        // value has to follow.
        std::vector<std::pair<const char *, const char *>> typed;  // edit → text
        const char *field;
        std::optional<double> expected;  // nullopt: empty
    };
    // Worked through: 1000 of a list price of 1250 is a rate of 80; 72.5 % of 1250 gives a price
    // of 906.25; 1000 less a cost of 800 leaves 200, a margin of 20 %. Where the divisor is 0 or
    // missing the derived field stays empty instead of becoming 0, whereas a cost of 0 is a valid
    // figure and gives 100.
    const Case cases[] = {
        {{{"DBE_TEIKA", "1250"}, {"DBE_M_TANKA", "1000"}}, "NEBIKI_RITSU", 80},
        {{{"DBE_TEIKA", "1250"}, {"DBE_NEBIKI_RITSU", "72.5"}}, "M_TANKA", 906.25},
        {{{"DBE_TEIKA", "0"}, {"DBE_M_TANKA", "1000"}}, "NEBIKI_RITSU", std::nullopt},
        {{{"DBE_NEBIKI_RITSU", "50"}}, "M_TANKA", std::nullopt},  // a rate without a list price
        {{{"DBE_M_TANKA", "1000"}, {"DBE_Y_TANKA", "800"}}, "RIEKI_RITSU", 20},
        {{{"DBE_M_TANKA", "1000"}, {"DBE_Y_TANKA", "0"}}, "RIEKI_RITSU", 100},
        {{{"DBE_M_TANKA", "0"}, {"DBE_Y_TANKA", "800"}}, "RIEKI_RITSU", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // A new editor for each case, so that no price or rate left by the case before takes part
        // in the calculation.
        auto d = buzaiEditor();
        for (const auto &[edit, text] : c.typed)
            type(d->findChild<QLineEdit *>(QLatin1String(edit)), QLatin1String(text));
        // Moving the focus to an unrelated field makes the last edit lose it, so its text is taken
        // over before the dataset is read.
        d->DBE_TEKIYO->setFocus();
        ds::Field &f = d->DataSet()->FieldByName(QLatin1String(c.field));
        if (c.expected)
            EXPECT_DOUBLE_EQ(f.AsFloat(), *c.expected);
        else
            EXPECT_TRUE(f.IsNull()) << f.AsString().toStdString();
        d->CANCEL_SUB();
    }
    // Letters are no number: the price stays empty.
    auto d = buzaiEditor();
    type(d->DBE_TEIKA, QStringLiteral("abc"));
    d->DBE_TEKIYO->setFocus();
    EXPECT_TRUE(d->DataSet()->FieldByName(QStringLiteral("TEIKA")).IsNull());
}

TEST_F(MaterialsTest, AnEmptyItemNameIsRefusedAndASavedOneIsTrimmed)
{
    auto d = buzaiEditor({.categoryId = QStringLiteral("9000000002")});
    // A single full-width space is enough to be refused as an empty item name.
    type(d->DBE_KOMOKU_NAME, QStringLiteral("　"));
    d->A_COMMIT->trigger();
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_EQ(shown, QStringList{"項目名を入力してください。"});
    EXPECT_EQ(QApplication::focusWidget(), d->DBE_KOMOKU_NAME);
    // The editor was given the category's id but shows its name, here 瓦 for 9000000002.
    EXPECT_EQ(d->findChild<QLineEdit *>("E_B_KUBUN_ID")->text(), QStringLiteral("瓦"));

    // The same editor carries on after the refusal. Only the item name loses its outer spaces on
    // saving; the specification keeps them, as the query below shows.
    type(d->DBE_KOMOKU_NAME, QStringLiteral(" 桟瓦 "));
    type(d->DBE_SHIYO, QStringLiteral(" J形 "));
    d->A_COMMIT->trigger();
    ASSERT_TRUE(d->COMMIT_FLG);
    EXPECT_EQ(text("SELECT KOMOKU_NAME || '|' || SHIYO || '|' || B_KUBUN_ID FROM T_BUZAI"),
              QStringLiteral("桟瓦| J形 |9000000002"));
}

// Copies one row of each source kind into a new material and compares all its fields. The sources
// are rows appended to datasets opened empty, so nothing but the fields set here can reach the
// editor.
TEST_F(MaterialsTest, ACopyTakesTheFieldsOfItsSourceKind)
{
    // The key value "none" is meant to match no row, so the dataset opens empty and Append()
    // leaves it on a fresh row to fill. It returns the pointer it was given, not a new dataset;
    // the caller still has to post the row.
    auto open = [&](ds::ClientDataSet *d, const QString &key, const QString &value) {
        d->Close();
        d->Params()[key] = value;
        d->Open(dm.SQLC_DB);
        d->Append();
        return d;
    };
    auto set = [](ds::ClientDataSet *d, const char *f, const QVariant &v) {
        d->FieldByName(QLatin1String(f)).SetValue(v);
    };
    exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) "
                        "VALUES ('9000000007', '7', '丸山瓦店')"));
    // Opened again because the supplier was inserted after the lookup may have been filled.
    DM_db_lookup->CDS_T_HATTYUSAKI->Close();
    DM_db_lookup->CDS_T_HATTYUSAKI->Open(dm.SQLC_DB);
    const QString fields = QStringLiteral(
        "KOMOKU_NAME,SHIYO,M_SU,Y_SU,TANI,TEIKA,NEBIKI_RITSU,M_TANKA,SHIKIRI_RITSU,Y_TANKA,HATTYUSAKI_ID,"
        "SYUKEI_NAME,TEKIYO,BUZAI_CD");
    // Lists the fields in the fixed order above with "|" between them, and an empty field leaves
    // nothing between its bars. BUZAI_CD comes last, so a text ending in "|" means that the code
    // was not filled.
    auto row = [&](ds::ClientDataSet &b) {
        QStringList out;
        for (const QString &f : fields.split(u','))
            out << b.FieldByName(f).AsString();
        return out.join(u'|').toStdString();
    };

    // An order line: the cost side and the order's supplier.
    ds::ClientDataSet *header = open(dm.CDS_TYUMON, QStringLiteral("T_ID"), QStringLiteral("none"));
    set(header, "HATTYUSAKI_ID", QStringLiteral("9000000007"));
    // The supplier is set on the order's header alone; the line below carries none. The copy has
    // to fetch it from this posted header row.
    header->Post();
    // A plain dataset over the order lines' table: the kind is told by the table.
    ds::ClientDataSet orderLines;
    orderLines.CommandText = QStringLiteral("SELECT * FROM T_TYUMON_SUB WHERE T_ID = :T_ID");
    orderLines.TableName = QStringLiteral("T_TYUMON_SUB");
    ds::ClientDataSet *order = open(&orderLines, QStringLiteral("T_ID"), QStringLiteral("none"));
    for (auto [f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"KOMOKU_NAME", "桟瓦"}, {"SHIYO", "J形"}, {"SU", 40}, {"TANI", "枚"}, {"T_TANKA", 300}, {"TEKIYO", "注"}})
        set(order, f, v);
    order->Post();  // a document's lines are posted rows
    {
        auto d = buzaiEditor({.copyFrom = order});
        // The line's SU of 40 arrives as Y_SU and its T_TANKA of 300 as Y_TANKA, while M_SU,
        // M_TANKA, the list price and both rates stay empty.
        EXPECT_EQ(row(*d->DataSet()), std::string("桟瓦|J形||40|枚|||||300|9000000007||注|"));
        d->CANCEL_SUB();
    }
    // An invoice line: the selling side and the list price, the rate derived
    // (the data module's rule gives the cost rate 0 beside an empty cost price).
    ds::ClientDataSet *invoice = open(dm.CDS_SEIKYU_SUB, QStringLiteral("S_ID"), QStringLiteral("none"));
    for (auto [f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"KOMOKU_NAME", "桟瓦"}, {"S_SU", 12}, {"TANI", "枚"}, {"TEIKA", 500}, {"S_TANKA", 400}})
        set(invoice, f, v);
    invoice->Post();
    {
        auto d = buzaiEditor({.copyFrom = invoice});
        // S_SU and S_TANKA arrive as M_SU and M_TANKA, and 400 of the list price 500 makes the
        // rate 80. Y_SU and Y_TANKA stay empty.
        EXPECT_EQ(row(*d->DataSet()), std::string("桟瓦||12||枚|500|80|400|0|||||"));
        d->CANCEL_SUB();
    }
    // Any other row (an estimate line): every common field, never the code.
    ds::ClientDataSet *estimate = open(dm.CDS_MITSUMORI_SUB, QStringLiteral("M_ID"), QStringLiteral("none"));
    for (auto [f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"KOMOKU_NAME", "桟瓦"}, {"SHIYO", "J形"}, {"M_SU", 10}, {"Y_SU", 11}, {"TANI", "枚"}, {"TEIKA", 500},
             {"M_TANKA", 400}, {"Y_TANKA", 250}, {"HATTYUSAKI_ID", "9000000007"}, {"SYUKEI_NAME", "屋根"},
             {"TEKIYO", "備"}})
        set(estimate, f, v);
    estimate->Post();
    auto d = buzaiEditor({.copyFrom = estimate});
    // Both rates are derived from the list price of 500: 400 gives 80 and 250 gives 50. The other
    // values pass over under their own names.
    EXPECT_EQ(row(*d->DataSet()), std::string("桟瓦|J形|10|11|枚|500|80|400|50|250|9000000007|屋根|備|"));
    EXPECT_TRUE(d->findChild<QLineEdit *>("E_B_KUBUN_ID")->text().isEmpty());  // no category until one is picked
}


// 部材登録 opened by a document editor's "部材マスタへ登録" (a new material
// filled from the current line) takes Escape as its close box from any
// field: the question comes, キャンセル keeps it open with the line's
// values, いいえ closes it and stores nothing.
TEST_F(MaterialsTest, EscapeInTheEditorOpenedFromADocumentLineAsksAsTheCloseBox)
{
    ds::ClientDataSet *lines = dm.CDS_MITSUMORI_SUB;
    lines->Close();
    lines->Params()[QStringLiteral("M_ID")] = QStringLiteral("none");
    lines->Open(dm.SQLC_DB);
    lines->Append();
    lines->FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QStringLiteral("桟瓦"));
    lines->FieldByName(QStringLiteral("M_TANKA")).SetAsFloat(400);
    lines->Post();

    QStringList keptOpen;
    bool closedByEscape = false;
    // One answer for each Escape pressed below: three times キャンセル, once for each field tried, and
    // then いいえ for the press that closes the editor.
    answers = {MessageBox::Result::Cancel, MessageBox::Result::Cancel, MessageBox::Result::Cancel,
               MessageBox::Result::No};
    // Set up before RegisterMaterial() is called, since that call does not return until the modal
    // editor is closed. The captured locals outlive the call, which is why capturing by reference
    // works here.
    onModal([&](QWidget *w) {
        auto *d = qobject_cast<TF_buzai_sub *>(w);
        ASSERT_NE(d, nullptr);
        for (QWidget *field : std::initializer_list<QWidget *>{d->DBE_KOMOKU_NAME, d->DBE_M_TANKA, d->DBE_CD}) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
            if (d->isVisible())
                keptOpen << field->objectName();
        }
        EXPECT_EQ(d->DBE_KOMOKU_NAME->text(), QStringLiteral("桟瓦"));
        QTest::keyClick(d->DBE_KOMOKU_NAME, Qt::Key_Escape);
        closedByEscape = !d->isVisible();
        if (!closedByEscape)
            d->CANCEL_SUB();  // not to hang the run
    });
    TMasterPickLists picks;
    picks.RegisterMaterial(*lines, nullptr);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(keptOpen.size(), 3) << keptOpen.join(u',').toStdString();
    // Four questions, one for each Escape, prove that the key reached the close question from all
    // three fields and that the closing press asked as well.
    EXPECT_EQ(shown, QStringList(4, kSaveQuestionText));
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM T_BUZAI")), QStringLiteral("0"));
}

// The window's list as a set of item names.
QStringList listed(TF_buzai &w)
{
    QStringList r;
    // Reads the shared dataset behind the window's grid. Walking it moves the current row, so a
    // test that depends on the current row should set or read it before calling this.
    ds::ClientDataSet *d = DM_db_m->CDS_Q_BUZAI;
    for (d->First(); !d->Eof(); d->Next())
        r << d->FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
    // Sorted so that the grid's own order does not matter; expected lists have to be in the same
    // sorted order.
    r.sort();
    return r;
}

// Adds what the window tests need to the three categories: a quick way to store materials and one
// to put the tree on a category and list it. The window shows its list through
// DM_db_m->CDS_Q_BUZAI, which the tests read directly.
class MaterialWindowTest : public MaterialsTest {
protected:
    // Stores a material whose id is also its code. An empty category is written as NULL, a
    // material without a category.
    void material(const char *id, const char *kubun, const char *name, const char *shiyo = "")
    {
        // %2 has no quotes in the statement because the argument brings its own, or is the bare
        // word NULL. Quotes in the name are doubled, so O'Neil is sent as O''Neil; the
        // specification is sent as it is and must not hold one. All four values go in during one
        // pass, so a "%" in a name is left alone.
        exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, B_KUBUN_ID, KOMOKU_NAME, SHIYO) "
                            "VALUES ('%1', '%1', %2, '%3', '%4')")
                 .arg(QLatin1String(id),
                      *kubun ? u'\'' + QLatin1String(kubun) + u'\'' : QStringLiteral("NULL"),
                      QString::fromUtf8(name).replace(u'\'', QStringLiteral("''")), QString::fromUtf8(shiyo)));
    }
    // Puts the tree on a category, hands on the pending focus change at once instead of waiting
    // for it, and then runs the search, so the list is up to date on return. The assertion leaves
    // only this helper: after a wrong key the calling test still goes on.
    void focus(TF_buzai &w, const QString &id)
    {
        ASSERT_TRUE(w.VST->FocusKey(id));
        w.VST->FlushChange();
        w.A_ALLExecute();
    }
};

TEST_F(MaterialWindowTest, TheFocusedCategoryListsItsSubtreeOrItselfOnly)
{
    material("9500000001", "9000000001", "屋根材");
    material("9500000002", "9000000002", "瓦材");
    material("9500000003", "9000000003", "和瓦材");
    material("9500000004", "", "未分類");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    // The setting is shared by the whole program, so the value found here is put back at the end
    // for the tests that follow.
    const QString saved = settings::Current().SUB_FOLDER_UNION_FLG;
    struct Case {
        const char *flag;
        const char *node;
        QStringList names;
    } cases[] = {
        {"True", "0000000000", {"和瓦材", "屋根材", "未分類", "瓦材"}},
        {"True", "9000000001", {"和瓦材", "屋根材", "瓦材"}},
        {"True", "9000000002", {"和瓦材", "瓦材"}},
        {"False", "9000000001", {"屋根材"}},
        {"False", "9000000003", {"和瓦材"}},
    };
    for (Case &c : cases) {
        c.names.sort();
        // Set before the focus moves, because focus() runs the query that depends on it. With
        // "True" the top node also lists 未分類, which has no category; with "False" 屋根 lists its own
        // material and not those of 瓦 and 和瓦.
        settings::Current().SUB_FOLDER_UNION_FLG = QLatin1String(c.flag);
        focus(w, QLatin1String(c.node));
        EXPECT_EQ(listed(w), c.names) << c.flag << " " << c.node;
    }
    settings::Current().SUB_FOLDER_UNION_FLG = saved;
}

// The window's rows show quantities with separators and four decimals at
// most, prices with two; the editor shows quantities with four, prices with
// two and rates with four and " %", also for rates typed or worked out from
// typed prices, and gives the whole stored value to edit (left as it was,
// it stays as stored).
TEST_F(MaterialWindowTest, FiguresShowInTheMastersFormatsInTheWindowAndTheEditor)
{
    // The stored rates deliberately differ from what the prices would give: 10000 of 12345.678 is
    // about 81.00001 %, not 81.00055, and 7500.5 is about 60.75 %, not 60.5. The editor must
    // therefore show the stored rates and not work them out again on opening.
    exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, B_KUBUN_ID, KOMOKU_NAME, M_SU, Y_SU, TEIKA, "
                        "NEBIKI_RITSU, SHIKIRI_RITSU, M_TANKA, Y_TANKA) VALUES ('9500000001', '1', '9000000001', "
                        "'瓦', 12345.6789, 2, 12345.678, 81.00055, 60.5, 10000, 7500.5)"));
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    focus(w, QStringLiteral("9000000001"));
    ds::ClientDataSet &rows = *DM_db_m->CDS_Q_BUZAI;
    ASSERT_EQ(rows.RecordCount(), 1);
    struct Shown {
        const char *field;
        const char *text;
    };
    for (const Shown &c : {Shown{"M_SU", "12,345.6789"}, Shown{"Y_SU", "2"}, Shown{"TEIKA", "12,345.68"},
                           Shown{"M_TANKA", "10,000"}, Shown{"Y_TANKA", "7,500.5"}}) {
        SCOPED_TRACE(c.field);
        const int column = w.RxDBGrid1->dataSetModel()->columnOf(QLatin1String(c.field));
        EXPECT_EQ(w.RxDBGrid1->dataSetModel()->index(0, column).data(Qt::DisplayRole).toString(),
                  QString::fromUtf8(c.text));
    }

    auto d = buzaiEditor({.id = QStringLiteral("9500000001")});
    // The focus goes to a field that is not checked, because an edit with the focus shows the
    // plain value and not the formatted one.
    d->DBE_TEKIYO->setFocus();
    // 81.00055 rounds to 81.0006 at four decimals. The margin is worked out from the prices: 10000
    // less 7500.5 is 2499.5, which is 24.995 % of 10000.
    for (const Shown &c : {Shown{"DBE_M_SU", "12,345.6789"}, Shown{"DBE_Y_SU", "2"}, Shown{"DBE_TEIKA", "12,345.68"},
                           Shown{"DBE_M_TANKA", "10,000"}, Shown{"DBE_Y_TANKA", "7,500.5"},
                           Shown{"DBE_NEBIKI_RITSU", "81.0006 %"}, Shown{"DBE_SHIKIRI_RITSU", "60.5 %"},
                           Shown{"DBE_RIEKI_RITSU", "24.995 %"}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(d->findChild<QLineEdit *>(QLatin1String(c.field))->text(), QString::fromUtf8(c.text));
    }
    d->DBE_TEIKA->setFocus();
    EXPECT_EQ(d->DBE_TEIKA->text(), QStringLiteral("12345.678"));
    d->DBE_TEKIYO->setFocus();
    EXPECT_EQ(d->DBE_TEIKA->text(), QStringLiteral("12,345.68"));
    // Entering and leaving the field without typing must not write the rounded text back;
    // otherwise 12345.68 would stand here.
    EXPECT_DOUBLE_EQ(d->DataSet()->FieldByName(QStringLiteral("TEIKA")).AsFloat(), 12345.678);
    d.reset();

    // Typed with the keys into a new material: the rate typed, and the one
    // worked out from the typed price.
    auto n = buzaiEditor({});
    auto typeIn = [](QLineEdit *e, const char *text) {
        type(e, QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Tab);
    };
    // A list price of 1000 at a rate of 8.1 % gives a price of 81, and a cost price of 770 is 77 %
    // of 1000.
    typeIn(n->DBE_TEIKA, "1000");
    typeIn(n->DBE_NEBIKI_RITSU, "8.1");
    typeIn(n->DBE_Y_TANKA, "770");
    n->DBE_TEKIYO->setFocus();
    for (const Shown &c : {Shown{"DBE_NEBIKI_RITSU", "8.1 %"}, Shown{"DBE_M_TANKA", "81"},
                           Shown{"DBE_SHIKIRI_RITSU", "77 %"}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(n->findChild<QLineEdit *>(QLatin1String(c.field))->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(MaterialWindowTest, ASubtreeOfMoreCategoriesThanOneListTakesListsThemAll)
{
    // 1,600 categories under 和瓦 (level 4): more ids than one IN list holds.
    dm.SQLC_DB.startTransaction(1);
    {
        fb::Statement ins(dm.SQLC_DB, QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, "
                                                     "NODE_LEVEL, B_KUBUN_CD, B_KUBUN_NAME) VALUES (:ID, :L, "
                                                     "'9100000003', 4, :ID, :ID)"));
        // Category and link ids run in step, from 8000000001 and 8100000001 up to those ending in
        // 1600. The LL suffix is spelled out because these numbers do not fit into 32 bits.
        for (int i = 1; i <= 1600; ++i) {
            ins.set(QStringLiteral("ID"), QString::number(8000000000LL + i));
            ins.set(QStringLiteral("L"), QString::number(8100000000LL + i));
            ins.execute();
        }
    }
    // All the inserts share the one transaction started above, and the statement has gone out of
    // scope before the commit. The window opened below then finds the rows stored.
    dm.SQLC_DB.commit();
    // One material in the first and one in the last of the new categories, so that losing either
    // end of the id list would show. The third sits in their parent, and the search starts two
    // levels above that, at 屋根.
    material("9500000001", "8000000001", "first");
    material("9500000002", "8000001600", "last");
    material("9500000003", "9000000003", "和瓦");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    focus(w, QStringLiteral("9000000001"));
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("和瓦")}));
    focus(w, QStringLiteral("8000001600"));
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("last")});
}

TEST_F(MaterialWindowTest, SearchWordsMatchPercentUnderscoreAndQuoteLiterally)
{
    // The rows come in near pairs: with "%" as a wildcard, "0%" would find 500引き as well, and "_"
    // as a wildcard would also match axb. The last two rows hold full-width letters and half-width
    // kana, to be found by words typed in the other width.
    material("9500000001", "9000000001", "50%引き", "a_b");
    material("9500000002", "9000000001", "500引き", "axb");
    material("9500000003", "9000000001", "O'Neil", "");
    material("9500000004", "9000000001", "ＡＢＣ", "");
    material("9500000005", "9000000001", "ｶﾜﾗ", "");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    struct Case {
        QComboBox *box;
        QString word;
        QStringList names;
    } cases[] = {
        {w.E_KOMOKU_NAME, QStringLiteral("0%"), {QStringLiteral("50%引き")}},
        {w.E_SHIYO, QStringLiteral("_"), {QStringLiteral("50%引き")}},
        {w.E_KOMOKU_NAME, QStringLiteral("'"), {QStringLiteral("O'Neil")}},
        {w.E_KOMOKU_NAME, QStringLiteral("x"), {}},
        {w.E_KOMOKU_NAME, QStringLiteral("ABC"), {QStringLiteral("ＡＢＣ")}},
        {w.E_KOMOKU_NAME, QStringLiteral("カワ"), {QStringLiteral("ｶﾜﾗ")}},
    };
    for (const Case &c : cases) {
        // Clears the boxes first, as a word left in another box by the case before would narrow
        // the result further.
        w.A_CLEARExecute();
        c.box->setEditText(c.word);
        w.A_ALLExecute();
        EXPECT_EQ(listed(w), c.names) << c.word.toStdString();
    }
    // A whole code: the pattern is longer than the column.
    w.A_CLEARExecute();
    w.E_BUZAI_CD->setText(QStringLiteral("9500000003"));
    w.A_ALLExecute();
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("O'Neil")});
}

TEST_F(MaterialWindowTest, DroppingTwoMaterialsMovesBothIntoTheCategory)
{
    material("9500000001", "9000000001", "A");
    material("9500000002", "9000000001", "B");
    material("9500000003", "9000000001", "C");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    // The selection list decides what is moved. B is left out of it and has to stay where it is,
    // between the two that move.
    w.SL_SELECT_LIST = {QStringLiteral("9500000001"), QStringLiteral("9500000003")};
    w.DropOnNode(w.KubunTree->Nodes.Find(QStringLiteral("9000000003")));
    // LIST joins the category ids of the rows in the order of the inner query, so each position
    // stands for one material: A, B, C.
    EXPECT_EQ(text("SELECT LIST(B_KUBUN_ID) FROM (SELECT B_KUBUN_ID FROM T_BUZAI ORDER BY BUZAI_ID)"),
              QStringLiteral("9000000003,9000000001,9000000003"));
}

TEST_F(MaterialWindowTest, ANewCategoryFromTheTreeMenuComesUnderTheFocusedNodeWithTheFocus)
{
    // Sits in the parent category. If the list still followed the parent after the insert, this
    // material would appear in it and the check for an empty list would fail.
    material("9500000001", "9000000002", "瓦材");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    focus(w, QStringLiteral("9000000002"));
    EXPECT_TRUE(w.PM_VST->actions().contains(w.A_KUBUN_INSERT));
    EXPECT_TRUE(w.ExtraMenu->actions().contains(w.A_KUBUN_INSERT));
    // Prepared before the action is triggered, because the editor is modal and the trigger returns
    // only once it has closed.
    onModal([this](QWidget *m) {
        auto *d = qobject_cast<TF_b_kubun_sub *>(m);
        ASSERT_TRUE(d);
        type(d->DBE_NAME, QStringLiteral("洋瓦"));
        d->A_COMMIT->trigger();
    });
    w.A_KUBUN_INSERT->trigger();
    const tree::NodeId n = w.VST->Focused();
    ASSERT_NE(n, tree::NoNode);
    EXPECT_EQ(w.KubunTree->Nodes.Data(n).R_B_KUBUN_NAME, QStringLiteral("洋瓦"));
    EXPECT_EQ(w.KubunTree->Nodes.Data(w.KubunTree->Nodes.Parent(n)).R_B_KUBUN_ID, QStringLiteral("9000000002"));
    // One below 瓦, which is on level 2.
    EXPECT_EQ(w.KubunTree->Nodes.Data(n).R_NODE_LEVEL, 3);
    EXPECT_TRUE(listed(w).isEmpty());  // the list shows the new, empty category
    EXPECT_TRUE(w.A_KUBUN_LOAD->isEnabled());
}

TEST_F(MaterialWindowTest, TheGridsDragDataDroppedOnATreeNodeMovesTheSelectionAndForeignDataNothing)
{
    material("9500000001", "9000000001", "A");
    material("9500000002", "9000000001", "B");
    TF_buzai w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.Activated();
    const tree::NodeId target = w.KubunTree->Nodes.Find(QStringLiteral("9000000002"));
    w.VST->FocusNode(target);
    w.VST->FlushChange();
    focus(w, QStringLiteral("0000000000"));
    const QString moved = QStringLiteral("SELECT LIST(B_KUBUN_ID) FROM (SELECT B_KUBUN_ID FROM T_BUZAI ORDER BY BUZAI_ID)");
    // Drops on the tree's current row, so the caller focuses the target first. It deletes the mime
    // data at the end, which means that each call needs an object of its own.
    auto dropAt = [&](QMimeData *mime) {
        QApplication::processEvents();  // the tree lays out its rows
        const QPoint at = w.VST->visualRect(w.VST->currentIndex()).center();
        ASSERT_TRUE(w.VST->visualRect(w.VST->currentIndex()).isValid());
        // The application hands a drop only to the widget that took the drag's enter.
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.VST->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.VST->viewport(), &move);
        QDropEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.VST->viewport(), &e);
        delete mime;
    };
    w.SL_SELECT_LIST = {QStringLiteral("9500000002")};
    {
        auto *foreign = new QMimeData;
        // Carries the id of the selected material, but as plain text. Neither the matching id nor
        // the existing selection may turn it into a move.
        foreign->setText(QStringLiteral("9500000002"));
        ASSERT_TRUE(w.VST->FocusKey(QStringLiteral("9000000002")));
        dropAt(foreign);
        EXPECT_EQ(text(moved), QStringLiteral("9000000001,9000000001"));
    }
    ASSERT_TRUE(w.VST->FocusKey(QStringLiteral("9000000002")));
    dropAt(w.DragData());
    EXPECT_EQ(text(moved), QStringLiteral("9000000001,9000000002"));
    w.SL_SELECT_LIST.clear();
    // With nothing selected there is nothing to drag, and the window gives a null pointer instead
    // of empty data.
    EXPECT_EQ(w.DragData(), nullptr);
}
TEST_F(MaterialWindowTest, LocatingTheCategoryOfTheCurrentMaterialFocusesItAndKeepsTheMaterial)
{
    material("9500000001", "9000000001", "A");
    material("9500000002", "9000000003", "B");
    material("9500000003", "9000000003", "C");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    ASSERT_TRUE(w.A_NODE_LOCATE->isEnabled());
    ds::ClientDataSet *d = DM_db_m->CDS_Q_BUZAI;
    // Takes C, not the first material of its category, so that the command has a particular row to
    // keep while the list changes to 和瓦.
    ASSERT_TRUE(d->Locate(QStringLiteral("BUZAI_ID"), QStringLiteral("9500000003")));
    w.A_NODE_LOCATE->trigger();
    EXPECT_EQ(w.VST->FocusedKey(), QStringLiteral("9000000003"));
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(d->FieldByName(QStringLiteral("BUZAI_ID")).AsString(), QStringLiteral("9500000003"));
    EXPECT_EQ(w.SL_SELECT_LIST, QStringList{QStringLiteral("9500000003")});
    EXPECT_FALSE(w.ON_NODE_LOCATE_FLG);

    // An empty list leaves the row commands off.
    focus(w, QStringLiteral("9000000002"));
    // Deletes the rows behind the window's back; only the search that follows makes the list empty
    // and updates the commands.
    exec(QStringLiteral("DELETE FROM T_BUZAI"));
    w.A_ALLExecute();
    for (QAction *a : {w.A_NODE_LOCATE, w.A_INS_COPY, w.A_TANKA_CHANGE})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(MaterialWindowTest, ACopyOfTheCurrentMaterialIsSavedInItsCategoryAndBecomesCurrent)
{
    material("9500000001", "9000000002", "桟瓦", "J形");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    ASSERT_TRUE(w.A_INS_COPY->isEnabled());
    // Commits the editor just as it opens, so whatever is stored came from the copy alone, the
    // category included.
    onModal([](QWidget *m) {
        auto *e = qobject_cast<TF_buzai_sub *>(m);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->DBE_KOMOKU_NAME->text(), QStringLiteral("桟瓦"));
        e->A_COMMIT->trigger();
    });
    w.A_INS_COPY->trigger();
    // Two rows, the original and its copy, agree in name, specification and category.
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_BUZAI WHERE KOMOKU_NAME = '桟瓦' AND SHIYO = 'J形' "
                   "AND B_KUBUN_ID = '9000000002'"),
              QStringLiteral("2"));
    // The current row must be the new one, and the selection must hold that row alone rather than
    // the original.
    const QString current = DM_db_m->CDS_Q_BUZAI->FieldByName(QStringLiteral("BUZAI_ID")).AsString();
    EXPECT_NE(current, QStringLiteral("9500000001"));
    EXPECT_EQ(w.SL_SELECT_LIST, QStringList{current});
}

TEST_F(MaterialWindowTest, SearchHistoriesAndTheTreeWidthOutliveTheWindow)
{
    {
        TF_buzai w(nullptr);
        w.resize(1200, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Activated();
        // 瓦 is entered twice with 桟 in between, which tells whether a repeated word is stored
        // again or moved to the front.
        const std::pair<QComboBox *, QStringList> typed[] = {
            {w.E_KOMOKU_NAME, {QStringLiteral("瓦"), QStringLiteral("桟"), QStringLiteral("瓦")}},
            {w.E_SHIYO, {QStringLiteral("J形")}}};
        for (const auto &[box, words] : typed)
            for (const QString &word : words) {
                type(box->lineEdit(), word);
                w.E_BUZAI_CD->setFocus();  // leaving the box stores its history
            }
        auto *split = qobject_cast<QSplitter *>(w.VST->parentWidget());
        ASSERT_TRUE(split);
        split->setSizes({240, 600});
    }
    // The first window is destroyed at the end of the block above, so what this one shows can only
    // come from what was stored. It gets the same size, which makes the tree's width comparable.
    TF_buzai w(nullptr);
    w.resize(1200, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto items = [](QComboBox *b) {
        QStringList r;
        for (int i = 0; i < b->count(); ++i)
            r << b->itemText(i);
        return r;
    };
    // The word used last comes first and is listed once: 瓦, 桟, 瓦 leaves 瓦, 桟.
    EXPECT_EQ(items(w.E_KOMOKU_NAME), (QStringList{QStringLiteral("瓦"), QStringLiteral("桟")}));
    EXPECT_EQ(items(w.E_SHIYO), QStringList{QStringLiteral("J形")});
    EXPECT_TRUE(items(w.E_B_KUBUN_NAME).isEmpty());
    // Only the history returns; the box itself starts empty, so an old word does not limit the new
    // window's list.
    EXPECT_TRUE(w.E_KOMOKU_NAME->currentText().isEmpty());
    EXPECT_EQ(w.VST->width(), 240);
}

TEST_F(MaterialWindowTest, BulkPricesRunOnTheSelectionAndReportTheirOutcome)
{
    material("9500000001", "9000000001", "A");
    material("9500000002", "9000000001", "B");
    TF_buzai w(nullptr);
    w.show();
    w.Activated();
    struct Case {
        const char *name;
        MessageBox::Result selectAll;
        // What the price change reports: true brings the message for success, false the one for an
        // error, and no value, a cancelled change, brings no message after the question.
        std::optional<bool> outcome;
        QStringList ids;
        QStringList messages;
    };
    const QStringList both{QStringLiteral("9500000001"), QStringLiteral("9500000002")};
    const Case cases[] = {
        {"updated, all rows", MessageBox::Result::Yes, true, both,
         {QStringLiteral("すべての部材を選択しますか？"), QStringLiteral("更新しました。")}},
        {"failed, current row", MessageBox::Result::No, false, {QStringLiteral("9500000001")},
         {QStringLiteral("すべての部材を選択しますか？"), QStringLiteral("エラーが発生しました。")}},
        {"cancelled", MessageBox::Result::No, std::nullopt, {QStringLiteral("9500000001")},
         {QStringLiteral("すべての部材を選択しますか？")}},
    };
    for (const Case &c : cases) {
        QStringList got;
        // Takes the place of the window's own price change, so the test can note the ids handed
        // over and choose the outcome.
        w.TankaChange = [&](TF_buzai &, const QStringList &ids) {
            got = ids;
            return c.outcome;
        };
        ASSERT_TRUE(w.A_TANKA_CHANGE->isEnabled()) << c.name;
        // Makes 9500000001 the current row, the one expected when the question about selecting all
        // is answered with No.
        DM_db_m->CDS_Q_BUZAI->First();
        w.SL_SELECT_LIST = {QStringLiteral("9500000002")};  // not the current row: it gives way to it
        // The messages pile up over the cases, so they are cleared for the comparison to cover
        // this one alone.
        shown.clear();
        answers = {c.selectAll};
        w.A_TANKA_CHANGE->trigger();
        EXPECT_EQ(got, c.ids) << c.name;
        EXPECT_EQ(shown, c.messages) << c.name;
    }
}

TEST_F(MaterialWindowTest, TypingAndTheTreeQueryOnlyWhileTheWindowIsInUse)
{
    material("9500000001", "9000000001", "A");
    TF_buzai w(nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Activated();
    // A second top-level window takes the activation away, which puts the material window out of
    // use while it stays open and visible.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    w.E_BUZAI_CD->setText(QStringLiteral("95"));
    // Changed text normally starts this timer, as the second half shows; in an inactive window it
    // must not run.
    EXPECT_FALSE(w.Timer1->isActive());
    ASSERT_TRUE(w.VST->FocusKey(QStringLiteral("9000000003")));
    w.VST->FlushChange();
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("A")});  // not followed

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.E_BUZAI_CD->setText(QStringLiteral("9"));
    EXPECT_TRUE(w.Timer1->isActive());
    ASSERT_TRUE(w.VST->FocusKey(QStringLiteral("9000000002")));
    w.VST->FlushChange();
    // Now the change is followed. A belongs to 屋根, above the focused 瓦, so the list becomes empty,
    // with or without the subtree setting.
    EXPECT_TRUE(listed(w).isEmpty());
}
}  // namespace
