/*
 * Builds one estimate in the database, opens it as live datasets and lets a test change fields and
 * read back what the estimate rules made of them. Values go in through header() and line() before
 * open(), because open() loads both datasets and builds the tree from what is stored at that
 * moment. It also points the global F_mitsumori_sub at the fixture's own TestEditor, without which
 * the roll-up refuses to run. After that, tests write to the header or the focused line and
 * compare dataset, stored line and tree node.
 */
#pragma once
// A real lines dataset and header of one estimate, with a small editor
// standing in for the estimate window.
#include "data/rules/estimate/mitsumori_editor.h"
#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"
#include "tests/data/document_fixture.h"

#include <map>

#include "tests/support/money_printer.h"

namespace {

class TestEditor : public IMitsumoriEditor {
public:
    TMitsumoriTree &VST() override { return tree; }
    QString M_Y_INPUT_ORDER() const override { return order; }
    bool ON_INSERT_FLG() const override { return inserting; }
    bool DataSetFilter(PVirtualNode) override { return true; }
    void A_SV_POINT() override { ++svPoints; }
    void A_ACTION_CONTROL() override {}
    void M_KAI_P_ROW_SET() override { ++pageRowRuns; }
    void FocusGridsAfterInsert() override {}

    TMitsumoriTree tree;
    QString order = QStringLiteral("見積→実行");
    bool inserting = false;
    int svPoints = 0;
    int pageRowRuns = 0;
};

// Pads to ten digits, so sid(12) is "0000000012"; with equal widths, text order is number order.
QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }
Money M(int units) { return Money::fromInt(units); }
Money Mt(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

class MitsumoriFixture : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID) VALUES ('0000000001')"));
    }
    void TearDown() override
    {
        // The global points into this fixture, so it is cleared before the teardown goes on and
        // the object disappears.
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
    }

    static QString literal(const QVariant &v) { return docfix::literal(v); }
    // A stored line; parent 0 = top level. Its link id is its own id.
    void line(int id, int parent, Values values = {})
    {
        values[QStringLiteral("M_SUB_ID")] = sid(id);
        values[QStringLiteral("M_ID")] = sid(1);
        values[QStringLiteral("M_LINK_ID")] = sid(id);
        // A parent id passed by the caller is kept, even null or an empty text.
        if (!values.count(QStringLiteral("P_M_LINK_ID")))
            values[QStringLiteral("P_M_LINK_ID")] = parent ? sid(parent) : TDM_db_m::NO_ID;
        // A parent has to be added before its children: an unknown parent reads as level 0 here
        // and puts the child at 1 whatever its real depth.
        values[QStringLiteral("NODE_LEVEL")] = parent ? levels_[parent] + 1 : 0;
        levels_[id] = parent ? levels_[parent] + 1 : 0;
        docfix::insertRow(dm.SQLC_DB, QStringLiteral("T_MITSUMORI_SUB"), values);
    }
    void header(Values values)
    {
        docfix::updateRows(dm.SQLC_DB, QStringLiteral("T_MITSUMORI"), values, QStringLiteral("M_ID = '0000000001'"));
    }
    void open()
    {
        dm.CDS_MITSUMORI->Params()[QStringLiteral("M_ID")] = sid(1);
        dm.CDS_MITSUMORI->Open(dm.SQLC_DB);
        sub().Params()[QStringLiteral("M_ID")] = sid(1);
        sub().Open(dm.SQLC_DB);
        TDM_db_m::Mitsumori_TreeBuild(ed.tree, sub());
        F_mitsumori_sub = &ed;
        dm.CHANGE_POST_FLG = true;
    }
    // Makes the line current and focused, in edit state, as the editor does.
    void focus(int id)
    {
        // A failed assertion leaves this helper, not the calling test.
        ASSERT_TRUE(sub().Locate(QStringLiteral("M_SUB_ID"), sid(id)));
        ed.tree.FocusedNode = ed.tree.Find(sid(id));
        ASSERT_NE(ed.tree.FocusedNode, tree::NoNode);
        sub().Edit();
    }
    ds::ClientDataSet &sub() { return *dm.CDS_MITSUMORI_SUB; }
    ds::Field &f(const char *name) { return sub().FieldByName(QString::fromLatin1(name)); }
    // A stored value of a line (as posted).
    QVariant stored(int id, const char *field)
    {
        return sub().Lookup(QStringLiteral("M_SUB_ID"), sid(id), QString::fromLatin1(field));
    }
    // A null value comes out as 0, so a test for an empty amount asks stored() instead.
    Money money(int id, const char *field) { return Money::fromDouble(stored(id, field).toDouble()); }
    const TMitsumoriTreeData &rec(int id) { return ed.tree.Data(ed.tree.Find(sid(id))); }
    Money headerMoney(const char *field) { return dm.CDS_MITSUMORI->FieldByName(QString::fromLatin1(field)).AsMoney(); }
    void setHeader(const char *field, const QVariant &v)
    {
        // An edit already under way is kept rather than started again.
        if (dm.CDS_MITSUMORI->State() == ds::DataSetState::Browse)
            dm.CDS_MITSUMORI->Edit();
        dm.CDS_MITSUMORI->FieldByName(QString::fromLatin1(field)).SetValue(v);
    }

    TestEditor ed;
    std::map<int, int> levels_;
};

}  // namespace
