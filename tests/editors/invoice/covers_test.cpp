// Both document covers show the employee, the project and the report format
// as their codes with the names beside them, never the stored ids; a code
// typed into the invoice's cover is stored as the master's id.

#include "editors/invoice/seikyu_cover.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/named_inputs.h"

namespace {

class CoversTest : public EditorWindowFixture {
protected:
    void masters()
    {
        exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000777', '77', '山田太郎')");
        exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000778', '78', '鈴木花子')");
        exec("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME) VALUES ('0000000555', '55', '標準請求書')");
        exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000333', 'K-33', '駅前改修')");
        exec("INSERT INTO T_S_FOLDER (S_FOLDER_ID, S_FOLDER_CD, S_FOLDER_NAME) VALUES ('0000000444', '44', "
             "'令和の請求')");
        ASSERT_TRUE(lookup.Master_Open());
    }
    struct Case {
        const char *code, *name, *id, *shownCode, *shownName;
    };
    static std::vector<Case> cases()
    {
        return {{"DBE_SYAIN_ID", "DBE_SYAIN_NAME", "0000000777", "77", "山田太郎"},
                {"DBE_FORMAT_ID", "DBE_FORMAT_NAME", "0000000555", "55", "標準請求書"},
                {"DBE_KOJI_ID", "DBE_KOJI_ID_NAME", "0000000333", "K-33", "駅前改修"}};
    }
    static void expectCodesAndNames(QWidget &w)
    {
        for (const Case &c : cases()) {
            auto *code = w.findChild<QLineEdit *>(QString::fromLatin1(c.code));
            auto *name = w.findChild<QLineEdit *>(QString::fromLatin1(c.name));
            ASSERT_TRUE(code && name) << c.code;
            EXPECT_EQ(code->text(), QString::fromUtf8(c.shownCode)) << c.code;
            EXPECT_EQ(name->text(), QString::fromUtf8(c.shownName)) << c.name;
            EXPECT_TRUE(name->isReadOnly()) << c.name;
        }
    }
};

TEST_F(CoversTest, TheEstimateCoverShowsCodesWithTheirNames)
{
    masters();
    exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, SYAIN_ID, FORMAT_ID, KOJI_ID) VALUES "
         "('0000090001', '元', '切捨て', '切捨て', '0000000777', '0000000555', '0000000333')");
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL) VALUES "
         "('0000090101', '0000090001', '0000091101', '0000000000', 0)");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    expectCodesAndNames(w);
    QWidget *sheet = w.findChild<QLineEdit *>(QStringLiteral("DBE_CUST_NAME"))->parentWidget()->parentWidget();
    testsupport::ExpectNamedInputs(*sheet, {{"顧客名", "DBE_CUST_NAME"}, {"工事名", "DBE_KOJI_NAME"}, {"担当者", "DBE_SYAIN_ID"},
                               {"消費税率", "DBE_TAX_RITSU3"}});
}

TEST_F(CoversTest, TheInvoiceCoverShowsCodesWithTheirNamesAndStoresATypedCodeAsItsId)
{
    masters();
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, SYAIN_ID, FORMAT_ID, KOJI_ID, "
         "S_FOLDER_ID, YUBIN, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, S_KOMOKU8_STR) VALUES ('0000080001', "
         "'S-1', '元', '切捨て', '切捨て', '0000000777', '0000000555', '0000000333', '0000000444', '100-0001', "
         "'東京都', '千代田区', '千代田', '1-1', '支払条件')");
    ds::ClientDataSet &h = *dm.CDS_SEIKYU;
    h.Params()[QStringLiteral("S_ID")] = QStringLiteral("0000080001");
    h.Open(dm.SQLC_DB);

    QWidget sheet;
    QStringList ran;
    const seikyu_cover::Cover cover =
        seikyu_cover::Build(h, dm.SQLC_DB, &sheet, [&](const char *name) { ran << QString::fromLatin1(name); });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    expectCodesAndNames(sheet);
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("DBT_ADDRESS1234"))->text(), "〒100-0001 東京都千代田区千代田1-1");
    EXPECT_EQ(cover.folder->text(), "令和の請求");
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("L_S_KOMOKU8"))->text(), "支払条件");
    testsupport::ExpectNamedInputs(sheet, {{"顧客名", "DBE_CUST_NAME"}, {"敬称", "DBE_KEISYO"}, {"工事名", "DBE_KOJI_NAME"},
                              {"工事場所", "DBE_KOJI_BASYO"}, {"FAX", "DBE_FAX"}, {"担当者", "DBE_SYAIN_ID"},
                              {"支払条件", "DBE_S_KOMOKU8"}, {"消費税率", "DBE_TAX_RITSU3"}});
    EXPECT_EQ(sheet.findChild<QLabel *>(QStringLiteral("L_S_KOMOKU8"))->buddy()->objectName(), "DBE_S_KOMOKU8");

    // Another employee's code typed: the id is stored, the name follows.
    auto *code = sheet.findChild<QLineEdit *>(QStringLiteral("DBE_SYAIN_ID"));
    code->setFocus();
    code->selectAll();
    QTest::keyClicks(code, QStringLiteral("78"));
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(h.FieldByName(QStringLiteral("SYAIN_ID")).AsString(), "0000000778");
    EXPECT_EQ(sheet.findChild<QLineEdit *>(QStringLiteral("DBE_SYAIN_NAME"))->text(), "鈴木花子");
    // The project's name follows its id too.
    h.Edit();
    h.FieldByName(QStringLiteral("KOJI_ID")).Clear();
    EXPECT_EQ(sheet.findChild<QLineEdit *>(QStringLiteral("DBE_KOJI_ID_NAME"))->text(), "");

    // The buttons beside the fields run the editor's pickers.
    QTest::mouseClick(cover.folder, Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{QStringLiteral("A_MEMO")});
}

}  // namespace
