// The block sheets of a workbook in the user's template are named by the
// same rule as the default budget workbook's: the heading's number and item
// name by the settings, a taken name falling back to the default name, a
// quote kept in the name.
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"
#include "tests/editors/document/open_document_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class BlockSheetNamesTest : public OpenDocumentFixture {
protected:
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, KEI_HASU, TANKA_KUBUN, TAX_PRINT, "
                            "FORMAT_ID) VALUES ('%1', 'M-1', '改修工事', '切捨て', '税抜', '消費税出力', '0000000001')")
                 .arg(sid(1)));
        line(1, 0, 0, QStringLiteral("仮設工事"), 1000);
        line(2, 1, 1, QStringLiteral("足場"), 1000);
        line(3, 0, 0, QStringLiteral("仮設工事"), 500);
        line(4, 3, 1, QStringLiteral("養生"), 500);
        line(5, 0, 0, QStringLiteral("A''棟\t外壁"), 700);
        line(6, 5, 1, QStringLiteral("塗装"), 700);
        for (int parent : {1, 3, 5})
            exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET CHILD_COUNT = 1, KOMOKU_NO = '3' WHERE M_SUB_ID = '%1'")
                     .arg(sid(parent)));
    }
    void SetUp() override
    {
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("True");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        OpenDocumentFixture::SetUp();
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        ASSERT_TRUE(f.Locate("FORMAT_ID", QStringLiteral("0000000001")));
        f.Edit();
        f.FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"));
        f.FieldByName(QStringLiteral("DTL_NOT_KAIPAGE_FLG")).Clear();
        f.Post();
    }
    void TearDown() override
    {
        OpenDocumentFixture::TearDown();
        settings::Current() = saved;
    }
    TMainSettings saved;
};

TEST_F(BlockSheetNamesTest, NamedByTheSharedRule)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("e.xlsx"));
    ASSERT_TRUE(xls_job::Run(nullptr, QStringLiteral("見積書"), out, [this](TF_xls_m &job) { job.A_MITSUMORI(*d); }));
    xlsx::TXlsx b;
    b.ReadBook(out);
    QStringList names;
    for (int i = 0; i < b.SheetCount(); ++i)
        names << b.SheetName2(i);
    b.CloseBook();
    EXPECT_TRUE(names.contains(QStringLiteral("3仮設工事"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("3A'棟外壁"))) << names.join(u',').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("3仮設工事")), 1);
    EXPECT_FALSE(names.contains(QStringLiteral("内訳")));
    // the second heading of the same name is on a sheet of its own
    EXPECT_GE(names.size(), 5) << names.join(u',').toStdString();
}
