// The project editor's document on a fresh database, no window: numbering,
// the code check with quotes in codes, a new project made from an estimate
// and every way of leaving it, the save conflict, copies, the totals'
// colours, the lists' order and title sort, the shown paths and the
// conditions of the status question.

#include "editors/project/koji_project.h"

#include "app/settings/main_settings.h"
#include "data/rules/project/koji_paths.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/app/dialogs/dialog_fixture.h"

using namespace project;

namespace {

class KojiProjectTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        kept = settings::Current();
        settings::Current().SortOrder = QString();
    }
    void TearDown() override
    {
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql)
    {
        dm.SQLC_DB.startTransaction();
        dm.SQLC_DB.execute(sql);
        dm.SQLC_DB.commit();
    }
    QVariant value(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() ? q.value(0) : QVariant();
    }
    void projects(std::initializer_list<const char *> codes)
    {
        int id = 900;
        for (const char *c : codes)
            exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('%1', '%2')")
                     .arg(QStringLiteral("0000000%1").arg(++id), QString::fromUtf8(c)));
    }
    // An estimate without a project, with two orders.
    void estimateWithOrders()
    {
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME, M_SAKI, YUBIN, ADDRESS1, ADDRESS3, KOJI_NAME, "
             "JYOKYO_FLG, M_KEI_KOMI) VALUES ('0000000501', '7', '山田工務店', '山田様', '1000001', '東京都', "
             "'見積の町', '外壁塗装', '見積中', 110000)");
        exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, T_KEI_KOMI) VALUES ('0000000601', '7-001', '0000000501', 1000)");
        exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, T_KEI_KOMI) VALUES ('0000000602', '7-002', '0000000501', 2000)");
    }
    // How many of the estimate and its orders point at `kojiId` (NULL: none).
    int linked(const QString &kojiId)
    {
        const QString cond = kojiId.isEmpty() ? QStringLiteral("KOJI_ID IS NULL")
                                              : QStringLiteral("KOJI_ID = '%1'").arg(kojiId);
        return value(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_MITSUMORI WHERE M_ID = '0000000501' AND %1) + "
                                    "(SELECT COUNT(*) FROM T_TYUMON WHERE M_ID = '0000000501' AND %1) "
                                    "FROM RDB$DATABASE")
                         .arg(cond))
            .toInt();
    }
    std::unique_ptr<TKojiProject> fromEstimate()
    {
        auto p = std::make_unique<TKojiProject>(dm, &lookup);
        p->Mode = kModeNew;
        p->OPEN_KOJI_ID = kNoId;
        p->INS_M_ID = QStringLiteral("0000000501");
        p->Open();
        return p;
    }
    static ds::Field &f(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

    TMainSettings kept;
};

TEST_F(KojiProjectTest, NextNumberFollowsTheOtherProjects)
{
    struct Case {
        std::vector<const char *> codes;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {{"9", "10"}, "11"},
        {{"0099", "0100"}, "0101"},
        {{}, "1"},
    };
    for (const Case &c : cases) {
        exec("DELETE FROM T_KOJI");
        int id = 900;
        for (const char *code : c.codes)
            exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000%1', '%2')")
                     .arg(++id)
                     .arg(QLatin1String(code)));
        TKojiProject p(dm, &lookup);
        p.Mode = kModeNew;
        p.Open();
        answers = {MessageBox::Result::Yes};
        shown.clear();
        EXPECT_EQ(p.NextCode().value_or(QStringLiteral("none")), QLatin1String(c.expected)) << c.expected;
        EXPECT_EQ(shown, QStringList{kNumberQuestionText});
    }
    // The project itself does not count.
    exec("DELETE FROM T_KOJI");
    projects({"41"});
    TKojiProject own(dm, &lookup);
    own.OPEN_KOJI_ID = QStringLiteral("0000000901");
    own.Open();
    answers = {MessageBox::Result::Yes};
    EXPECT_EQ(own.NextCode().value_or(QString()), QStringLiteral("1"));
}

TEST_F(KojiProjectTest, NonNumericCodesRefuseTheNumberAndNoKeepsTheCode)
{
    projects({"12", "A-3"});
    TKojiProject p(dm, &lookup);
    p.Mode = kModeNew;
    p.Open();
    shown.clear();
    EXPECT_FALSE(p.NextCode());
    EXPECT_EQ(shown, QStringList{kCodeNotNumericText});

    exec("DELETE FROM T_KOJI WHERE KOJI_CD = 'A-3'");
    answers = {MessageBox::Result::No};
    EXPECT_FALSE(p.NextCode());
}

TEST_F(KojiProjectTest, CodeWithAQuoteSavesAndIsFoundAsADuplicate)
{
    TKojiProject first(dm, &lookup);
    first.Mode = kModeNew;
    first.Open();
    f(first.Koji(), "KOJI_CD").SetAsString(QStringLiteral(" 12'3 "));
    ASSERT_TRUE(first.Save()) << shown.join(u'|').toStdString();
    EXPECT_EQ(first.OLD_CD, QStringLiteral("12'3"));
    EXPECT_EQ(first.Mode, kModeEdit);
    EXPECT_TRUE(first.COMMIT_FLG);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KOJI WHERE KOJI_CD = '12''3'").toInt(), 1);

    // Saved again unchanged: its own code passes.
    first.Koji().Edit();
    f(first.Koji(), "KOJI_NAME").SetAsString(QStringLiteral("改装"));
    EXPECT_TRUE(first.Save());

    bool focused = false;
    TKojiProject second(dm, &lookup);
    second.Mode = kModeNew;
    second.FocusCode = [&] { focused = true; };
    second.Open();
    f(second.Koji(), "KOJI_CD").SetAsString(QStringLiteral("12'3"));
    shown.clear();
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(shown, QStringList{QStringLiteral("No： 12'3 はすでに登録されています。")});
    EXPECT_TRUE(focused);

    second.Koji().Edit();
    f(second.Koji(), "KOJI_CD").SetAsString(QStringLiteral("  "));
    shown.clear();
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(shown, QStringList{kCodeRequiredText});
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KOJI").toInt(), 1);
}

TEST_F(KojiProjectTest, NewProjectFromAnEstimateTakesItsDataAndItsOrders)
{
    estimateWithOrders();
    auto p = fromEstimate();
    const QString id = p->KojiId();
    ds::ClientDataSet &k = p->Koji();
    EXPECT_EQ(f(k, "CUST_NAME").AsString(), QStringLiteral("山田工務店"));
    EXPECT_EQ(f(k, "K_SAKI").AsString(), QStringLiteral("山田様"));
    EXPECT_EQ(f(k, "ADDRESS3").AsString(), QStringLiteral("見積の町"));  // the estimate's, not the dictionary's
    EXPECT_EQ(f(k, "JYOKYO_FLG").AsString(), QStringLiteral("見積中"));
    EXPECT_EQ(linked(id), 3);  // attached at once, before the save
    EXPECT_EQ(p->List(ListKind::Estimates).RecordCount(), 1);
    EXPECT_EQ(p->List(ListKind::Orders).RecordCount(), 2);

    f(k, "KOJI_CD").SetAsString(QStringLiteral("K1"));
    ASSERT_TRUE(p->Save());
    p.reset();
    EXPECT_EQ(linked(id), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT T_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = '%1'").arg(id)).toDouble(), 3000);
}

TEST_F(KojiProjectTest, EveryExitThatStoresNothingDetachesTheEstimate)
{
    estimateWithOrders();
    // Closed with No.
    {
        auto p = fromEstimate();
        p->Discard();
        EXPECT_FALSE(p->COMMIT_FLG);
        EXPECT_EQ(linked({}), 3);
    }
    // Left without an answer (the window went away).
    {
        auto p = fromEstimate();
        EXPECT_EQ(linked(p->KojiId()), 3);
    }
    EXPECT_EQ(linked({}), 3);
    // A save that fails (another routine holds the connection), then No.
    {
        auto p = fromEstimate();
        f(p->Koji(), "KOJI_CD").SetAsString(QStringLiteral("K9"));
        dm.SQLC_DB.startTransaction();
        shown.clear();
        EXPECT_FALSE(p->Save());
        dm.SQLC_DB.rollback();
        EXPECT_EQ(shown, QStringList{kRegisterErrorText});
        EXPECT_EQ(f(p->Koji(), "KOJI_CD").AsString(), QStringLiteral("K9"));  // the edits stay
        EXPECT_EQ(p->Mode, kModeNew);
        p->Discard();
    }
    EXPECT_EQ(linked({}), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KOJI").toInt(), 0);
    // Saved, then changed and closed with No: the stored project keeps it.
    {
        auto p = fromEstimate();
        f(p->Koji(), "KOJI_CD").SetAsString(QStringLiteral("K2"));
        ASSERT_TRUE(p->Save());
        p->Koji().Edit();
        f(p->Koji(), "KOJI_NAME").SetAsString(QStringLiteral("later"));
        p->Discard();
        EXPECT_FALSE(p->COMMIT_FLG);
        EXPECT_EQ(linked(p->KojiId()), 3);
    }
}

TEST_F(KojiProjectTest, SaveConflictKeepsTheEditsAndShowsItsMessage)
{
    projects({"5"});
    TKojiProject p(dm, &lookup);
    p.OPEN_KOJI_ID = QStringLiteral("0000000901");
    p.OLD_CD = QStringLiteral("5");
    p.Open();
    // Another workstation stores the project meanwhile.
    exec("UPDATE T_KOJI SET UPDATE_DATE = CURRENT_TIMESTAMP, KOJI_NAME = 'other' WHERE KOJI_ID = '0000000901'");
    ds::Field &name = f(p.Koji(), "KOJI_NAME");
    p.Koji().Edit();
    name.SetAsString(QStringLiteral("mine"));
    shown.clear();
    EXPECT_FALSE(p.Save());
    ASSERT_TRUE(dm.SaveConflict);
    EXPECT_EQ(shown, QStringList{dm.SaveConflict->text});
    EXPECT_EQ(name.AsString(), QStringLiteral("mine"));
    EXPECT_FALSE(p.COMMIT_FLG);
}

TEST_F(KojiProjectTest, CopyKeepsEverythingButNumberAndId)
{
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, CUST_NAME, ADDRESS3, YUBIN, LOCK_FLG, K_FOLDER_ID, FILE1) "
         "VALUES ('0000000901', '77', '元', '顧客', '元の町', '1000001', 'ロック', '0000000000', '/p/a.pdf')");
    TKojiProject p(dm, &lookup);
    p.Mode = kModeNew;
    p.INS_COPY_MODE = true;
    p.INS_COPY_KOJI_ID = QStringLiteral("0000000901");
    p.Open();
    ds::ClientDataSet &k = p.Koji();
    EXPECT_NE(p.KojiId(), QStringLiteral("0000000901"));
    EXPECT_TRUE(f(k, "KOJI_CD").AsString().isEmpty());
    EXPECT_EQ(f(k, "LOCK_FLG").AsString(), QStringLiteral("ロック"));
    EXPECT_EQ(f(k, "KOJI_NAME").AsString(), QStringLiteral("元"));
    EXPECT_EQ(f(k, "ADDRESS3").AsString(), QStringLiteral("元の町"));
    EXPECT_EQ(f(k, "FILE1").AsString(), QStringLiteral("/p/a.pdf"));
}

TEST_F(KojiProjectTest, TotalsWithoutContractedEstimatesAndTheirColours)
{
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000901', '1')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, S_KEI_KOMI) VALUES ('0000000701', '1', '0000000901', 5000)");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, M_KEI_KOMI) VALUES ('0000000501', '1', '0000000901', 9000)");
    TKojiProject p(dm, &lookup);
    p.OPEN_KOJI_ID = QStringLiteral("0000000901");
    p.OLD_CD = QStringLiteral("1");
    p.Open();
    ASSERT_TRUE(p.Save());  // sums the totals again
    p.OpenTotalsAndLists();
    ds::ClientDataSet &t = p.Totals();
    EXPECT_EQ(f(t, "M_KEI_KOMI").AsMoney(), Money());
    EXPECT_TRUE(f(t, "Y_RIEKI_RITSU_KOMI").IsNull());
    EXPECT_TRUE(f(t, "T_RIEKI_RITSU_KOMI").IsNull());
    // Nothing contracted, nothing unbilled: no negative amount in red.
    EXPECT_TRUE(f(t, "MISEIKYU_KOMI").IsNull());
    EXPECT_EQ(AmountTone(f(t, "MISEIKYU_KOMI")), Tone::Normal);
    EXPECT_EQ(f(t, "MISYU_KOMI").AsMoney(), Money::fromInt(5000));
    EXPECT_EQ(AmountTone(f(t, "S_KEI_KOMI")), Tone::Normal);
    EXPECT_EQ(AmountTone(f(t, "Y_RIEKI_KOMI")), Tone::Normal);  // 0
    // An empty rate counts as 0 against the target.
    EXPECT_EQ(RateTone(f(t, "Y_RIEKI_RITSU_KOMI"), 20), Tone::Low);
    EXPECT_EQ(RateTone(f(t, "Y_RIEKI_RITSU_KOMI"), 0), Tone::High);
    EXPECT_EQ(TotalMoneyFields().size() + TotalRateFields().size(), 12);
}

TEST_F(KojiProjectTest, ListsFollowTheSortOrderAndTitlesSortTiesById)
{
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000901', '1')");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, M_DATE, M_KEI_KOMI) VALUES "
         "('0000000503', '1', '0000000901', '2024-01-01', 500)");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, M_DATE, M_KEI_KOMI) VALUES "
         "('0000000501', '3', '0000000901', '2024-03-01', 500)");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, M_DATE, M_KEI_KOMI) VALUES "
         "('0000000502', '2', '0000000901', '2024-02-01', 100)");
    auto ids = [](ds::ClientDataSet &d) {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next())
            out << d.FieldByName(QStringLiteral("M_ID")).AsString().right(1);
        return out.join(QString());
    };
    TKojiProject p(dm, &lookup);
    p.OPEN_KOJI_ID = QStringLiteral("0000000901");
    p.Open();
    ds::ClientDataSet &m = p.List(ListKind::Estimates);
    m.SetIndexFieldNames(QString());
    EXPECT_EQ(ids(m), QStringLiteral("321"));  // by date and number
    EXPECT_EQ(p.SEIKYU_GOKEI_INSERT_ORDER_COLUMN, QStringLiteral(" M.M_DATE, M.M_NO"));

    settings::Current().SortOrder = QStringLiteral("登録順");
    p.OpenTotalsAndLists();
    EXPECT_EQ(ids(m), QStringLiteral("123"));
    for (ListKind kind : {ListKind::Invoices, ListKind::Payments, ListKind::Orders})
        EXPECT_TRUE(p.List(kind).Active());

    m.SetIndexFieldNames(TitleSortIndex(ListKind::Estimates, QStringLiteral("M_KEI_KOMI")));
    EXPECT_EQ(m.IndexFieldNames(), QStringLiteral("M_KEI_KOMI;M_ID"));
    EXPECT_EQ(ids(m), QStringLiteral("213"));
    m.SetIndexFieldNames(QString());
}

TEST(KojiPaths, ShownRelativeToTheProjectFolder)
{
    struct Case {
        const char *path;
        const char *folder;
        const char *shown;
    };
    const Case cases[] = {
        {"C:\\P\\a.pdf", "C:\\P", "a.pdf"},
        {"D:\\x.pdf", "C:\\P", "D:\\x.pdf"},
        {"C:\\P\\sub\\b.txt", "C:\\P", "sub\\b.txt"},
        {"c:\\P\\a.pdf", "C:\\P", "c:\\P\\a.pdf"},  // case counts
        {"/home/u/P/a.pdf", "/home/u/P", "a.pdf"},
        {"/home/u/P/a.pdf", "/home/u/P/", "a.pdf"},
        {"C:/P/a.pdf", "C:\\P", "a.pdf"},  // written by one client, read by the other
        {"/home/u/PX/a.pdf", "/home/u/P", "/home/u/PX/a.pdf"},
        {"", "C:\\P", ""},
        {"C:\\P\\a.pdf", "", "C:\\P\\a.pdf"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(koji_paths::Shown(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.shown))
            << c.path << " in " << c.folder;
    EXPECT_EQ(koji_paths::Local(QStringLiteral("C:\\P\\a.pdf")), QStringLiteral("C:/P/a.pdf"));
}

TEST(KojiStatusQuestion, AskedOnlyWhenEveryConditionHolds)
{
    const StatusQuestionState all{true, false, false, true, true};
    EXPECT_TRUE(StatusQuestionDue(all));
    const std::vector<std::function<void(StatusQuestionState &)>> breaks = {
        [](StatusQuestionState &s) { s.settingOn = false; },
        [](StatusQuestionState &s) { s.estimatePickOpen = true; },
        [](StatusQuestionState &s) { s.invoicePickOpen = true; },
        [](StatusQuestionState &s) { s.listsOpen = false; },
        [](StatusQuestionState &s) { s.anyRows = false; },
    };
    for (size_t i = 0; i < breaks.size(); ++i) {
        StatusQuestionState s = all;
        breaks[i](s);
        EXPECT_FALSE(StatusQuestionDue(s)) << i;
    }
}

TEST_F(KojiProjectTest, StatusQuestionReadsTheOpenProject)
{
    settings::Current().KOJI_JYOKYO_UPDATE_FLG = QStringLiteral("True");
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000901', '1')");
    TKojiProject p(dm, &lookup);
    p.OPEN_KOJI_ID = QStringLiteral("0000000901");
    p.Open();
    EXPECT_FALSE(p.StatusQuestionDueNow());  // neither estimates nor invoices
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID) VALUES ('0000000701', '1', '0000000901')");
    p.OpenTotalsAndLists();
    EXPECT_TRUE(p.StatusQuestionDueNow());
    ASSERT_NO_THROW(testdm::openDesign(*list.CDS_SEIKYU_LIST, dm.SQLC_DB));
    EXPECT_FALSE(p.StatusQuestionDueNow());
    list.CDS_SEIKYU_LIST->Close();
}

}  // namespace
