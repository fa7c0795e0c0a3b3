// The record dialogs of customers, suppliers and employees as the user types
// into them: Enter goes from field to field in the order they read, so the
// texts typed one after the other land in their fields; and every field is
// named by the caption before it (the caption's buddy), so a screen reader
// or a test finds 顧客名 by its name.

#include "masters/custmor_sub.h"
#include "masters/hattyusaki_sub.h"
#include "masters/syain_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/masters/masters_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>

using namespace masters;

namespace {

// A field of the order of entry, its caption and the text typed into it
// (none: nothing typed).
struct Step {
    const char *object;
    const char *caption;
    const char *field;
    const char *typed;
};

const std::vector<Step> kAddressSteps = {
    {"DBE_TEL", "TEL", "TEL", "03-1111-2222"},
    {"DBE_FAX", "FAX", "FAX", "03-1111-3333"},
    {"DBE_MAIL", "E-mail", "MAIL", "a@example.jp"},
    {"DBE_YUBIN", "〒", "YUBIN", nullptr},
    {"DBE_ADDRESS1", "都道府県", "ADDRESS1", "東京都"},
    {"DBE_ADDRESS2", "市区町村", "ADDRESS2", "千代田区"},
    {"DBE_ADDRESS3", "町域", "ADDRESS3", "丸の内"},
    {"DBE_ADDRESS4", "番地", "ADDRESS4", "1-1"},
    {"DBE_ADDRESS5", "ビル名等", "ADDRESS5", "第一ビル"},
};

std::vector<Step> withAddress(std::vector<Step> head, const Step &memo)
{
    head.insert(head.end(), kAddressSteps.begin(), kAddressSteps.end());
    head.push_back(memo);
    return head;
}

class PartyDialogsTest : public MastersFixture {
protected:
    // Shows `d` new, then from its first field types each step's text and
    // presses Enter; the focus must go from each field to the next of the
    // table, every field must carry its caption's name, and the typed texts
    // must stand in their fields.
    void walk(TRecordDialog &d, const std::vector<Step> &steps)
    {
        d.SetMode(true);
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QStringList order, names;
        for (const Step &s : steps) {
            QWidget *f = QApplication::focusWidget();
            ASSERT_TRUE(f) << s.object;
            order << f->objectName();
            names << QStringLiteral("%1=%2").arg(f->objectName(), f->accessibleName());
            if (s.typed) {
                // Committed through the input method, as Japanese text arrives.
                QInputMethodEvent commit;
                commit.setCommitString(QString::fromUtf8(s.typed));
                QApplication::sendEvent(f, &commit);
            }
            if (!f->inherits("QPlainTextEdit"))
                QTest::keyClick(f, Qt::Key_Return);
        }
        QStringList wantedOrder, wantedNames;
        for (const Step &s : steps) {
            wantedOrder << QLatin1String(s.object);
            wantedNames << QStringLiteral("%1=%2").arg(QLatin1String(s.object), QString::fromUtf8(s.caption));
        }
        EXPECT_EQ(order.join(u' ').toStdString(), wantedOrder.join(u' ').toStdString());
        EXPECT_EQ(names.join(u' ').toStdString(), wantedNames.join(u' ').toStdString());
        // A caption names its field as its buddy.
        for (const Step &s : steps) {
            auto *w = d.findChild<QWidget *>(QLatin1String(s.object));
            bool buddy = false;
            for (QLabel *l : d.findChildren<QLabel *>())
                buddy = buddy || (l->buddy() == w && l->text() == QString::fromUtf8(s.caption));
            EXPECT_TRUE(buddy || QLatin1String(s.object) == QLatin1String("DBC_KEISYO")) << s.object;
        }
        d.BB_COMMIT->setFocus();
        ds::ClientDataSet *data = d.DataSet();
        ASSERT_TRUE(data && data->Active());
        for (const Step &s : steps)
            if (s.typed) {
                EXPECT_EQ(data->FieldByName(QLatin1String(s.field)).AsString().toStdString(), s.typed) << s.field;
            }
    }
};

}  // namespace

TEST_F(PartyDialogsTest, EnterGoesThroughTheFieldsInReadingOrderAndEachFieldHasItsCaptionsName)
{
    {
        TF_custmor_sub d(nullptr);
        walk(d, withAddress({{"DBE_CUST_CD", "コードNo", "CUST_CD", "C1"},
                             {"DBE_CUST_NAME_KANA", "ふりがな", "CUST_NAME_KANA", "やまだこうむてん"},
                             {"DBE_CUST_NAME", "顧客名", "CUST_NAME", "山田工務店"},
                             {"DBC_KEISYO", "敬称", "KEISYO", "御中"},
                             {"DBE_M_SAKI", "見積・請求先", "M_SAKI", "山田工務店 本社"}},
                            {"DBM_CUST_BIKOU", "備考", "CUST_BIKOU", "得意先"}));
    }
    {
        TF_hattyusaki_sub d(nullptr);
        walk(d, withAddress({{"DBE_HATTYUSAKI_CD", "コードNo", "HATTYUSAKI_CD", "S1"},
                             {"DBE_HATTYUSAKI_NAME_KANA", "ふりがな", "HATTYUSAKI_NAME_KANA", "すずきでんき"},
                             {"DBE_HATTYUSAKI_NAME", "発注先名", "HATTYUSAKI_NAME", "鈴木電機"},
                             {"DBC_KEISYO", "敬称", "KEISYO", "様"},
                             {"DBE_SYOZOKU_ID", "発注先区分", "SYOZOKU_ID", nullptr}},
                            {"DBM_HATTYUSAKI_BIKOU", "備考", "HATTYUSAKI_BIKOU", "電気工事"}));
    }
    {
        // Enter after the code passes the 退職 box beside it.
        TF_syain_sub d(nullptr);
        walk(d, withAddress({{"DBE_SYAIN_CD", "コードNo", "SYAIN_CD", "7"},
                             {"DBE_SYAIN_NAME_KANA", "ふりがな", "SYAIN_NAME_KANA", "さとうはなこ"},
                             {"DBE_SYAIN_NAME", "氏名", "SYAIN_NAME", "佐藤花子"},
                             {"DBE_IMAGE1", "印鑑画像", "IMAGE1", nullptr},
                             {"DBE_BIRTH", "生年月日", "BIRTH", nullptr}},
                            {"DBM_SYAIN_BIKOU", "備考", "SYAIN_BIKOU", "営業"}));
        EXPECT_FALSE(d.CB_TAISYOKU->isChecked());
    }
}
