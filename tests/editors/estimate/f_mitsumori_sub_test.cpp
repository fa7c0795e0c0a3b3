// The estimate editor window on the offscreen platform: the close request
// with and without changes, a save refused on close, and cancel of a new
// estimate.
#include "editors/estimate/f_mitsumori_sub.h"

#include "platform/dataset/dataset.h"

#include <QTreeWidget>
#include "tests/data/dm_fixture.h"

namespace {

class MitsumoriSubTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return answers.isEmpty() ? MessageBox::Result::Ok : answers.takeFirst();
        });
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES "
                                          "('0000000001', '元', '切捨て', '切捨て')"));
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                          "NODE_LEVEL) VALUES ('0000000101', '0000000001', '0000001101', "
                                          "'0000000000', 0)"));
    }
    void TearDown() override
    {
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
    }
    void rename(TF_mitsumori_sub &w, const QString &name)
    {
        w.Document().Header().Edit();
        w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(name);
    }
    QString storedName()
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI"));
        s.open();
        return s.fetch() ? s.asString(0) : QStringLiteral("<none>");
    }
    QList<MessageBox::Result> answers;
};

TEST_F(MitsumoriSubTest, CloseRequestWithChangesAsksAndSavesOnYes)
{
    TF_mitsumori_sub w(dm, lookup);
    w.SetOpenId(QStringLiteral("0000000001"));
    w.show();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(F_mitsumori_sub, &w.Document());
    EXPECT_EQ(w.KubunCaption(), QStringLiteral("修正"));
    EXPECT_EQ(w.VST->topLevelItemCount(), 1);

    rename(w, QStringLiteral("新しい名前"));
    answers = {MessageBox::Result::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(shown.value(0), TF_mitsumori_sub::ChangeQuestionText);

    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.COMMIT_FLG);
    EXPECT_EQ(storedName(), QStringLiteral("新しい名前"));
}

TEST_F(MitsumoriSubTest, AFailingSaveOnCloseKeepsTheWindowAndTheEdits)
{
    TF_mitsumori_sub w(dm, lookup);
    w.SetOpenId(QStringLiteral("0000000001"));
    w.show();
    rename(w, QStringLiteral("消えない名前"));
    dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI"));
    answers = {MessageBox::Result::Yes};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(shown.last().startsWith(TMitsumoriDocument::SaveErrorText)) << shown.last().toStdString();
    EXPECT_TRUE(shown.last().contains(QStringLiteral("削除されました")));
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("消えない名前"));
    EXPECT_FALSE(w.COMMIT_FLG);

    // No on the question drops the edits and closes.
    answers = {MessageBox::Result::No};
    EXPECT_TRUE(w.close());
}

TEST_F(MitsumoriSubTest, CancellingANewEstimateDeletesItsReservedRow)
{
    const QString id = dm.INSERT_T_MITSUMORI();
    TF_mitsumori_sub w(dm, lookup);
    w.SetOpenId(id);
    w.SetKubun(true);
    w.show();
    EXPECT_EQ(w.KubunCaption(), QStringLiteral("新規"));
    answers = {MessageBox::Result::No};
    w.A_CANCEL();  // asked even for a new estimate; No keeps it open
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shown.last(), TF_mitsumori_sub::CancelQuestionText);
    answers = {MessageBox::Result::Yes};
    w.A_CANCEL();
    EXPECT_FALSE(w.isVisible());
    fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE M_ID = :ID"));
    s.set(QStringLiteral("ID"), id);
    s.open();
    s.fetch();
    EXPECT_EQ(s.asInt(0), 0);
}

}  // namespace
