// The report format record: which template book a document takes, which
// document uses a format, and the marks written only when they change.
#include "data/modules/report_formats.h"

#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"

namespace rf = report_formats;

namespace {

TEST(ReportFormats, TemplateByKindAndTaxPrint)
{
    const struct {
        const char *kind;
        const char *taxPrint;
        const char *expected;
    } cases[] = {
        {"見積書", "消費税出力", "with.xlsx"},
        {"見積書", "消費税別途", "without.xlsx"},
        {"見積書", "", "without.xlsx"},  // anything but "消費税出力"
        {"請求書", "消費税別途", "with.xlsx"},
        {"請求書", "消費税出力", "with.xlsx"},
        {"注文書", "消費税別途", "with.xlsx"},
        {"注文請書", "", "with.xlsx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " / " + c.taxPrint);
        EXPECT_EQ(rf::TemplatePath(QString::fromUtf8(c.kind), QString::fromUtf8(c.taxPrint),
                                   QStringLiteral("with.xlsx"), QStringLiteral("without.xlsx")),
                  QString::fromUtf8(c.expected));
    }
    // an estimate format without its second book has no template, although the first is set
    EXPECT_TRUE(rf::TemplatePath(rf::kEstimate, QStringLiteral("消費税別途"), QStringLiteral("with.xlsx"), {}).isEmpty());
}

class ReportFormatsDbTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        run("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, FORMAT_KUBUN, TANKA_FLG) "
            "VALUES ('0000000777', '777', 'F', '見積書', '○')");
    }
    void run(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
};

TEST_F(ReportFormatsDbTest, EachReferringColumnAloneMakesTheFormatUsed)
{
    const QString id = QStringLiteral("0000000777");
    const struct {
        const char *name;
        const char *insert;  // the one row that refers to the format
        std::optional<rf::FormatKind> use;
        const char *message;
    } cases[] = {
        {"nothing", nullptr, std::nullopt, ""},
        {"company defaults only",
         "UPDATE T_KAISYA SET M_FORMAT_ID = '0000000777', S_FORMAT_ID = '0000000777', T_FORMAT_ID = '0000000777', "
         "U_FORMAT_ID = '0000000777'",
         std::nullopt, ""},
        {"estimate", "INSERT INTO T_MITSUMORI (M_ID, FORMAT_ID) VALUES ('0000000001', '0000000777')",
         rf::FormatKind::Estimate, "見積書で使用されているので削除できません。"},
        {"invoice", "INSERT INTO T_SEIKYU (S_ID, FORMAT_ID) VALUES ('0000000001', '0000000777')",
         rf::FormatKind::Invoice, "請求書で使用されているので削除できません。"},
        {"order form", "INSERT INTO T_TYUMON (T_ID, H_FORMAT_ID) VALUES ('0000000001', '0000000777')",
         rf::FormatKind::Order, "注文書で使用されているので削除できません。"},
        {"acknowledgement", "INSERT INTO T_TYUMON (T_ID, U_FORMAT_ID) VALUES ('0000000001', '0000000777')",
         rf::FormatKind::Acknowledgement, "注文書で使用されているので削除できません。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM T_MITSUMORI");
        run("DELETE FROM T_SEIKYU");
        run("DELETE FROM T_TYUMON");
        run("UPDATE T_KAISYA SET M_FORMAT_ID = NULL, S_FORMAT_ID = NULL, T_FORMAT_ID = NULL, U_FORMAT_ID = NULL");
        if (c.insert)
            run(c.insert);
        EXPECT_EQ(rf::FirstUse(dm.SQLC_DB, id), c.use);
        EXPECT_EQ(rf::FORMAT_NOT_USED_CHK(dm.SQLC_DB, id), !c.use.has_value());
        if (c.use) {
            EXPECT_EQ(rf::InUseText(*c.use), QString::fromUtf8(c.message));
        }
    }
    // the first use found is reported: an estimate before an order
    run("INSERT INTO T_MITSUMORI (M_ID, FORMAT_ID) VALUES ('0000000002', '0000000777')");
    EXPECT_EQ(rf::FirstUse(dm.SQLC_DB, id), rf::FormatKind::Estimate);
    // an id is a value, never SQL: a quote in it finds nothing and breaks nothing
    EXPECT_TRUE(rf::FORMAT_NOT_USED_CHK(dm.SQLC_DB, QStringLiteral("0' OR ''='")));
}

TEST_F(ReportFormatsDbTest, MarksAreWrittenOnlyWhenTheyChange)
{
    ds::ClientDataSet &d = *dm.CDS_FORMAT;
    d.Params()[QStringLiteral("FORMAT_ID")] = QStringLiteral("0000000777");
    d.Open(dm.SQLC_DB);
    // set stays set, clear stays clear: nothing written, the row not even edited
    EXPECT_FALSE(rf::PutMark(d, QStringLiteral("TANKA_FLG"), true));
    EXPECT_FALSE(rf::PutMark(d, QStringLiteral("KEI_FLG"), false));
    EXPECT_EQ(d.State(), ds::DataSetState::Browse);
    // a change is written, a cleared mark is NULL and never an empty text
    EXPECT_TRUE(rf::PutMark(d, QStringLiteral("TANKA_FLG"), false));
    EXPECT_TRUE(d.FieldByName(QStringLiteral("TANKA_FLG")).IsNull());
    EXPECT_TRUE(rf::PutMark(d, QStringLiteral("HIDE_CHILD_PRINT_FLG"), true, rf::kHiddenOnlyMark));
    EXPECT_EQ(d.FieldByName(QStringLiteral("HIDE_CHILD_PRINT_FLG")).AsString(), QStringLiteral("●"));
    // another mark in the column is replaced
    EXPECT_TRUE(rf::PutMark(d, QStringLiteral("HIDE_CHILD_PRINT_FLG"), true, rf::kMark));
    EXPECT_TRUE(rf::HasMark(d, QStringLiteral("HIDE_CHILD_PRINT_FLG")));
    EXPECT_FALSE(rf::HasMark(d, QStringLiteral("HIDE_CHILD_PRINT_FLG"), rf::kHiddenOnlyMark));
    d.Cancel();
    d.Close();
}

}  // namespace
