// The combined-invoice dialog on the offscreen platform: its registry values
// (a hostile sort column, an unreadable value, the choices kept by 作成),
// the unit deciding the transfer, and a title click reversing the order.

#include "editors/invoice/f_seikyu_gokei_insert.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/qt_printers.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

namespace {

// Gives each test three estimates whose sort orders can be told apart, a temporary layout folder
// and a dialog over a shuffled selection. The tests put registry values in place, build the
// dialog, load the list with A_DATA_OPENExecute() and read the sequence back from the dataset in
// dm. Registry, database and settings outlive a dialog, so a second dialog in the same test sees
// what the first one left there.
class GokeiDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(gridDir.isValid());
        // The copy is taken after the base SetUp(), so it includes whatever that put in place, and
        // before the two overrides below, which must not reach other tests.
        kept = settings::Current();
        settings::Current().GRIDPass = gridDir.path();
        settings::Current().SortOrder = QString();
        dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI"));
        // Number and amount run in opposite directions: id 1 gets N3 and 1,000, id 2 gets N2 and
        // 2,000, id 3 gets N1 and 3,000. Ascending M_NO therefore reads 321, ascending M_ID or
        // M_KEI_KOMI reads 123, and the total is 6,000.
        for (int i = 1; i <= 3; ++i)
            dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_KEI_KOMI, TAX_RITSU) VALUES "
                                              "('%1', 'N%2', %3, 10)")
                                   .arg(fb::formatId(i))
                                   .arg(4 - i)
                                   .arg(i * 1000));
    }
    void TearDown() override
    {
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    // Closing and flushing puts the values in place before a dialog is built. A failed ASSERT in
    // here leaves only this function, not the calling test.
    void write(const std::function<void(os::Registry &)> &values)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_seikyu_gokei_insert"), true));
        values(reg);
        reg.CloseKey();
        reg.Flush();
    }
    // Keeps the last digit of each M_ID, which is enough for ids 1 to 3. The walk moves the
    // dataset's cursor and leaves it at the end.
    QStringList order()
    {
        QStringList ids;
        ds::ClientDataSet &d = *dm.CDS_MITSUMORI_GOKEI;
        for (d.First(); !d.Eof(); d.Next())
            ids << d.FieldByName(QStringLiteral("M_ID")).AsString().right(1);
        return ids;
    }
    std::unique_ptr<TF_seikyu_gokei_insert> dialog()
    {
        auto d = std::make_unique<TF_seikyu_gokei_insert>(dm);
        // 3, 1, 2 matches neither expected sequence, 321 nor 123, so a list left in selection
        // order would fail the checks.
        d->SL_SELECT_LIST = {fb::formatId(3), fb::formatId(1), fb::formatId(2)};
        return d;
    }

    QTemporaryDir gridDir;
    TMainSettings kept;
};

TEST_F(GokeiDialogTest, StoredValuesAreReadSafely)
{
    struct Case {
        const char *name;
        std::function<void(os::Registry &)> stored;
        QString order;       // the list's order after loading
        QString kubun;       // the transfer after the unit rule
        int komoku;          // CB_KOMOKU's index
    } cases[] = {
        {"nothing stored: M_NO ascending, the defaults", [](os::Registry &) {}, "321", "金額", 4},
        {"a hostile column sorts by M_ID",
         [](os::Registry &r) {
             r.WriteString(QStringLiteral("SORT_DIRECTION"), QStringLiteral("昇順"));
             // Falling back to the default M_NO would give 321; the expected 123 pins the fallback
             // to M_ID.
             r.WriteString(QStringLiteral("ORDER_COLUMN"), QStringLiteral("M_NO; DELETE FROM T_MITSUMORI"));
         },
         "123", "金額", 4},
        {"a stored transfer the unit overrules",
         [](os::Registry &r) {
             r.WriteString(QStringLiteral("SORT_DIRECTION"), QStringLiteral("昇順"));
             r.WriteString(QStringLiteral("ORDER_COLUMN"), QStringLiteral("M_KEI_KOMI"));
             for (const char *cb : {"CB_NO", "CB_KOMOKU", "CB_SHIYO", "CB_TANI", "CB_S_TANKA", "CB_TEKIYO"})
                 r.WriteInteger(QString::fromLatin1(cb), 0);
             // CB_TANI is stored as 0 in this case, and that unit turns the stored 単価 back into
             // 金額.
             r.WriteString(QStringLiteral("TENKI_KUBUN"), QStringLiteral("単価"));
         },
         "123", "金額", 0},
        {"an unreadable index keeps the defaults from there on",
         [](os::Registry &r) {
             r.WriteInteger(QStringLiteral("CB_NO"), 1);
             r.WriteString(QStringLiteral("CB_KOMOKU"), QStringLiteral("abc"));
             // A valid value, but it comes after the unreadable one and is not applied: a unit
             // index of 1 would have given 単価, as the next case shows.
             r.WriteInteger(QStringLiteral("CB_TANI"), 1);
         },
         "321", "金額", 4},
        {"percent ticks the unit price",
         [](os::Registry &r) {
             r.WriteInteger(QStringLiteral("CB_NO"), 0);
             r.WriteInteger(QStringLiteral("CB_KOMOKU"), 2);
             r.WriteInteger(QStringLiteral("CB_SHIYO"), 5);
             // No TENKI_KUBUN is stored here, so the expected 単価 has to come from this unit index.
             r.WriteInteger(QStringLiteral("CB_TANI"), 1);
         },
         "321", "単価", 2},
    };
    for (const Case &c : cases) {
        {
            // Each case stores only some of the values, so those of the previous case would
            // otherwise leak in. The block ends this registry object before write() opens its own.
            os::Registry reg;
            reg.DeleteKey(QStringLiteral("\\F_seikyu_gokei_insert"));
        }
        write(c.stored);
        auto d = dialog();
        d->A_DATA_OPENExecute();
        EXPECT_EQ(order().join(QString()), c.order) << c.name;
        EXPECT_EQ(d->L_TENKI->text(), c.kubun) << c.name;
        EXPECT_EQ(d->CB_KOMOKU->currentIndex(), c.komoku) << c.name;
        EXPECT_EQ(d->L_SU->text(), QStringLiteral("3")) << c.name;
        EXPECT_EQ(d->L_KINGAKU->text(), QStringLiteral("6,000円")) << c.name;
    }
    // Three rows left in the table show that the DELETE text stored as a sort column was not run
    // as SQL.
    fb::Statement count(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI"));
    count.open();
    ASSERT_TRUE(count.fetch());
    EXPECT_EQ(count.asInt(0), 3);
}

TEST_F(GokeiDialogTest, CreateKeepsTheChoicesAndATitleClickReverses)
{
    {
        auto d = dialog();
        d->A_DATA_OPENExecute();
        EXPECT_EQ(order(), (QStringList{"3", "2", "1"}));
        // A title click always reverses, a new column too.
        d->TitleClick(QStringLiteral("M_NO"));
        EXPECT_EQ(order(), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(d->SORT_DIRECTION, QStringLiteral("降順"));
        d->TitleClick(QStringLiteral("M_KEI_KOMI"));
        // The same sequence as before for another reason: it was M_NO descending and is now the
        // amount ascending.
        EXPECT_EQ(order(), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(d->SORT_DIRECTION, QStringLiteral("昇順"));
        d->TitleClick(QStringLiteral("SYAIN_NAME"));
        EXPECT_EQ(d->ORDER_COLUMN, QStringLiteral("SYAIN_NAME_KANA"));

        d->CB_TANI->setCurrentIndex(1);
        // The radio button follows the combo box at once, without a reload or OK.
        EXPECT_TRUE(d->RB_TANKA->isChecked());
        d->CB_S_TANKA->setCurrentIndex(1);
        d->CB_TEKIYO->setCurrentIndex(12);
        ASSERT_TRUE(d->BitBtn2Click());
        EXPECT_TRUE(d->OK_FLG);
        const gokei::Options o = d->Options();
        EXPECT_EQ(o.unit, QStringLiteral("％"));
        EXPECT_TRUE(o.taxIncluded);
        EXPECT_TRUE(o.tankaTenki);
        EXPECT_TRUE(o.tekiyoField.isEmpty());
        // Left on its last row: the estimate the header's rounding comes from.
        EXPECT_EQ(dm.CDS_MITSUMORI_GOKEI->RecNo(), 3);
    }
    auto d = dialog();
    // Read before A_DATA_OPENExecute(), so the kept choices must be back as soon as the dialog is
    // constructed.
    EXPECT_EQ(d->CB_TANI->currentIndex(), 1);
    EXPECT_EQ(d->CB_S_TANKA->currentIndex(), 1);
    EXPECT_EQ(d->CB_TEKIYO->currentIndex(), 12);
    EXPECT_TRUE(d->RB_TANKA->isChecked());
    EXPECT_EQ(d->ORDER_COLUMN, QStringLiteral("SYAIN_NAME_KANA"));

    // Mixed rates: the message, OK_FLG stays off.
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET TAX_RITSU = 8 WHERE M_ID = '%1'").arg(fb::formatId(2)));
    // The rate was changed behind the dialog's back, so the list has to be loaded again before OK
    // can see 8 next to 10.
    d->A_DATA_OPENExecute();
    shown.clear();
    EXPECT_FALSE(d->BitBtn2Click());
    EXPECT_FALSE(d->OK_FLG);
    EXPECT_EQ(shown, QStringList{QStringLiteral("消費税率が異なる見積書は集計できません。")});

    // Estimates that each fit but add up beyond the range of amounts: the
    // sum shows no figure and OK says why, OK_FLG stays off.
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET TAX_RITSU = 10, M_KEI_KOMI = 400000000000000"));
    // All rates are 10 again, so the rate check cannot answer first. Three times
    // 400,000,000,000,000 is 1,200,000,000,000,000, which is past the limit although each amount
    // is within it.
    d->A_DATA_OPENExecute();
    EXPECT_EQ(d->L_KINGAKU->text(), QStringLiteral("########"));
    shown.clear();
    EXPECT_FALSE(d->BitBtn2Click());
    EXPECT_FALSE(d->OK_FLG);
    EXPECT_EQ(shown, QStringList{QStringLiteral("金額が扱える範囲を超えています。")});
}

}  // namespace
