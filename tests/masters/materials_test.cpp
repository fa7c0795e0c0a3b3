// The materials master: the category editor (new under a node, rename, the
// checks of the name, a rename of a category deleted meanwhile).

#include "data/dm_db_lookup.h"
#include "masters/b_kubun_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/masters/masters_fixture.h"

#include <QLineEdit>

using namespace masters;

namespace {

class MaterialsTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_BUZAI"));
        exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID <> '0000000000'"));
        // 屋根 (1) > 瓦 (2) > 和瓦 (3)
        category("9000000001", "9100000001", "0000000000", 1, "屋根");
        category("9000000002", "9100000002", "9100000001", 2, "瓦");
        category("9000000003", "9100000003", "9100000002", 3, "和瓦");
    }
    void category(const char *id, const char *link, const char *parent, int level, const char *name)
    {
        exec(QStringLiteral("INSERT INTO T_B_KUBUN (B_KUBUN_ID, B_LINK_ID, P_B_LINK_ID, NODE_LEVEL, B_KUBUN_CD, "
                            "B_KUBUN_NAME) VALUES ('%1', '%2', '%3', %4, '%1', '%5')")
                 .arg(QLatin1String(id), QLatin1String(link), QLatin1String(parent))
                 .arg(level)
                 .arg(QString::fromUtf8(name)));
    }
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
        d->OPEN_B_KUBUN_ID = isNew ? QStringLiteral("-999") : id;
        d->INS_P_B_LINK_ID = parentLink;
        d->INS_NODE_LEVEL = level;
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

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
    EXPECT_EQ(text("SELECT B_KUBUN_NAME || '/' || P_B_LINK_ID || '/' || NODE_LEVEL || '/' || B_KUBUN_CD FROM "
                   "T_B_KUBUN WHERE B_KUBUN_ID = '9000000002'"),
              QStringLiteral("瓦・スレート/9100000001/2/9000000002"));
    ds::ClientDataSet &look = *DM_db_lookup->CDS_T_B_KUBUN;
    ASSERT_TRUE(look.Locate(QStringLiteral("B_KUBUN_ID"), QStringLiteral("9000000002")));
    EXPECT_EQ(look.FieldByName(QStringLiteral("B_KUBUN_NAME")).AsString(), QStringLiteral("瓦・スレート"));
}

TEST_F(MaterialsTest, RenamingACategoryDeletedMeanwhileReportsTheConflictAndKeepsTheEdit)
{
    auto d = kubunEditor(false, QStringLiteral("9000000003"));
    exec(QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID = '9000000003'"));
    type(d->DBE_NAME, QStringLiteral("洋瓦"));
    d->A_COMMIT->trigger();
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(shown, QStringList{kRegisterConflictText});
    EXPECT_EQ(d->DBE_NAME->text(), QStringLiteral("洋瓦"));
}

}  // namespace
