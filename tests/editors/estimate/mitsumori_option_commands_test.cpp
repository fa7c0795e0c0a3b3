// The estimate editor's option commands on the offscreen platform: the
// calculation settings written to the header with the amounts recalculated
// by them, the taxable flag of a line as one undo step with the sums
// following, the refusals (locked estimate, parent and summary lines), and
// the first-use auto-save question.
#include "editors/window/option_commands.h"

#include "app/dialogs/option_dialogs.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/fukurihi_dialog.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_header_commands.h"
#include "platform/dataset/field_binding.h"
#include "platform/dataset/dataset.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

using TMitsumoriOptionCommands = window::TOptionCommands;

class OptionCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // A top line "工事" over two leaves: 3 × 333.5 (1000.5, cut to 1000) and 1 × 500.
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) "
             "VALUES ('0000090001', '元', '切捨て', '切捨て', 10, '税抜')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, "
             "2, '工事', 1, 1500, 1500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, '材料', 3, 333.5, "
             "1000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000091101', 1, '手間', 1, 500, 500)");
    }
    void TearDown() override
    {
        TMitsumoriOptionCommands::ShowDialog = nullptr;
        TF_mitsumori_sub::AutoSaveSelect = nullptr;
        EditorWindowFixture::TearDown();
    }
    static QVariant line(TF_mitsumori_sub &w, const char *id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(w.Document().Lines(), true);
        EXPECT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QString::fromLatin1(id)));
        return c.FieldByName(QString::fromLatin1(field)).Value();
    }
    static Money lineMoney(TF_mitsumori_sub &w, const char *id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(w.Document().Lines(), true);
        EXPECT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QString::fromLatin1(id)));
        return c.FieldByName(QString::fromLatin1(field)).AsMoney();
    }
    static ds::Field &header(TF_mitsumori_sub &w, const char *field)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(field));
    }
};

TEST_F(OptionCommandsTest, CalculationSettingsWriteTheHeaderAndRecalculateByThem)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    QStringList handedIn;
    TMitsumoriOptionCommands::ShowDialog = [&](QDialog &dlg) {
        auto *h = qobject_cast<TF_hasu_syori *>(&dlg);
        ASSERT_NE(h, nullptr);
        handedIn = {h->TANKA_KUBUN, h->KEI_HASU, h->TAX_HASU};
        h->show();
        h->RB_CEIL1->setChecked(true);
        h->RB_CEIL2->setChecked(true);
        h->reject();
    };
    // Cancelled: nothing written, nothing recalculated.
    trigger(w, "A_HASU_SYORI");
    EXPECT_EQ(handedIn, QStringList({"税抜", "切捨て", "切捨て"}));
    EXPECT_EQ(header(w, "KEI_HASU").AsString(), QStringLiteral("切捨て"));
    EXPECT_EQ(lineMoney(w, "0000090102", "M_KEI"), Money::fromInt(1000));

    // Amounts and tax rounded up: 1000.5 → 1001, the top line 1501, tax 150.1 → 151.
    TMitsumoriOptionCommands::ShowDialog = [&](QDialog &dlg) {
        auto &h = static_cast<TF_hasu_syori &>(dlg);
        h.show();
        h.RB_CEIL1->setChecked(true);
        h.RB_CEIL2->setChecked(true);
        h.okClick();
    };
    trigger(w, "A_HASU_SYORI");
    EXPECT_EQ(header(w, "TANKA_KUBUN").AsString(), QStringLiteral("税抜"));
    EXPECT_EQ(header(w, "KEI_HASU").AsString(), QStringLiteral("切上げ"));
    EXPECT_EQ(header(w, "TAX_HASU").AsString(), QStringLiteral("切上げ"));
    EXPECT_EQ(lineMoney(w, "0000090102", "M_KEI"), Money::fromInt(1001));
    EXPECT_EQ(lineMoney(w, "0000090101", "M_KEI"), Money::fromInt(1501));
    EXPECT_EQ(header(w, "M_KEI").AsMoney(), Money::fromInt(1501));
    EXPECT_EQ(header(w, "M_TAX").AsMoney(), Money::fromInt(151));

    // Prices with tax switch the tax-exclusive goal-seek off, and back on.
    QAction *nuki = w.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI"));
    ASSERT_NE(nuki, nullptr);
    for (bool komi : {true, false}) {
        TMitsumoriOptionCommands::ShowDialog = [komi](QDialog &dlg) {
            auto &h = static_cast<TF_hasu_syori &>(dlg);
            h.show();
            (komi ? h.RB_KOMI : h.RB_NUKI)->setChecked(true);
            h.okClick();
        };
        trigger(w, "A_HASU_SYORI");
        EXPECT_EQ(header(w, "TANKA_KUBUN").AsString(), komi ? QStringLiteral("税込") : QStringLiteral("税抜"));
        EXPECT_EQ(nuki->isEnabled(), !komi);
    }
}

TEST_F(OptionCommandsTest, TaxFlagOfALeafIsOneUndoStepAndReachesTheSums)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    focus(w, "0000090102");
    // An edit typed before the command, with no point of its own since.
    ds::ClientDataSet &l = w.Document().Lines();
    l.Edit();
    l.FieldByName(QStringLiteral("MEMO")).SetAsString(QStringLiteral("先の入力"));
    l.Post();
    bool preset = true;
    TMitsumoriOptionCommands::ShowDialog = [&](QDialog &dlg) {
        auto *t = qobject_cast<TF_tax_flg *>(&dlg);
        ASSERT_NE(t, nullptr);
        preset = t->RB_HIKAZEI->isChecked();
        t->show();
        t->RB_HIKAZEI->setChecked(true);
        t->B_OK->click();
    };
    trigger(w, "A_HIKAZEI_EDIT");
    EXPECT_FALSE(preset);
    EXPECT_EQ(line(w, "0000090102", "TAX_FLG").toString(), QStringLiteral("※"));
    EXPECT_EQ(header(w, "M_HIKAZEI").AsMoney(), Money::fromInt(1000));

    // The dialog opens on "非課税" for a non-taxable line; cancelled, nothing changes.
    TMitsumoriOptionCommands::ShowDialog = [&](QDialog &dlg) {
        auto &t = static_cast<TF_tax_flg &>(dlg);
        preset = t.RB_HIKAZEI->isChecked();
        t.show();
        t.RB_KAZEI->setChecked(true);
        t.B_CANCEL->click();
    };
    trigger(w, "A_HIKAZEI_EDIT");
    EXPECT_TRUE(preset);
    EXPECT_EQ(line(w, "0000090102", "TAX_FLG").toString(), QStringLiteral("※"));

    // One undo step takes the command back, sums included, and only the command.
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.Document().A_UNDO());
    EXPECT_TRUE(line(w, "0000090102", "TAX_FLG").isNull());
    EXPECT_EQ(line(w, "0000090102", "MEMO").toString(), QStringLiteral("先の入力"));
    EXPECT_EQ(header(w, "M_HIKAZEI").AsMoney(), Money::fromInt(0));
}

TEST_F(OptionCommandsTest, TaxFlagIsRefusedOnParentAndSummaryLinesAndOnALockedEstimate)
{
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, KUBUN_FLG, "
         "M_KEI) VALUES ('0000090104', '0000090001', '0000091104', '0000091101', 1, '[小　　　計]', '小計', 1500)");
    exec("UPDATE T_MITSUMORI_SUB SET CHILD_COUNT = 3 WHERE M_SUB_ID = '0000090101'");
    int shows = 0;
    TMitsumoriOptionCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        static_cast<TF_tax_flg &>(dlg).okClick();
    };
    {
        TF_mitsumori_sub w(dm, lookup);
        open(w);
        for (const char *id : {"0000090101", "0000090104"}) {
            focus(w, id);
            trigger(w, "A_HIKAZEI_EDIT");
        }
        EXPECT_EQ(shows, 0);
        EXPECT_TRUE(shown.isEmpty());
    }
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1"));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = '%1'").arg(TDM_db_m::LOCK_MARK));
    lookup.CDS_T_LOCK->Refresh();
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    focus(w, "0000090102");
    shown.clear();
    trigger(w, "A_HIKAZEI_EDIT");
    trigger(w, "A_HASU_SYORI");
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(shown, QStringList({TMitsumoriDocument::LockedText, TMitsumoriDocument::LockedText}));
    EXPECT_TRUE(line(w, "0000090102", "TAX_FLG").isNull());
}

// The header of a three-level estimate after each header command: through
// the window's dialogs and check box, and through the document calls alone
// on a copy of the same estimate. Every field agrees at every step, and the
// same warnings are shown.
TEST_F(OptionCommandsTest, HeaderCommandsOfTheDocumentMatchTheWindow)
{
    // Estimates 0000090011 (window) and 0000090012 (calls): 工事 ("単価", 2) >
    // 躯体 ("単価", 1.5) > 材料 3 × 333.5 (labour), 手間 1 × 500.25
    // (non-taxable); then 諸経費 1 × 12,345.67 at the top.
    for (const char *id : {"11", "12"}) {
        const QString m = QStringLiteral("00000900") + QString::fromLatin1(id);
        auto sub = [&](int n) { return QStringLiteral("000009%1%2").arg(QString::fromLatin1(id)).arg(n, 2, 10, QLatin1Char('0')); };
        dm.SQLC_DB.execute(QStringLiteral(
            "INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, ROUMUHI_HOU, "
            "KENPO_K_RITSU, KENPO_RITSU, KOSEI_K_RITSU, KOSEI_RITSU, KOYO_K_RITSU, KOYO_RITSU) VALUES ('%1', '三層', "
            "'四捨五入', '四捨五入', 10, '税抜', '積算', 100, 5.125, 80, 9.15, 100, 0.95)").arg(m));
        auto line = [&](int n, int parent, int level, int children, const QString &values) {
            dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                              "NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, TENKI_KUBUN, M_SU, Y_SU, M_TANKA, "
                                              "Y_TANKA, ROUMUHI_FLG, TAX_FLG) VALUES ('%1', '%2', '%3', '%4', %5, %6, %7)")
                                   .arg(sub(n), m, sub(n + 50), parent ? sub(parent + 50) : TDM_db_m::NO_ID)
                                   .arg(level)
                                   .arg(children)
                                   .arg(values));
        };
        line(1, 0, 0, 1, QStringLiteral("'工事', '単価', 2, 2, NULL, NULL, NULL, NULL"));
        line(2, 1, 1, 2, QStringLiteral("'躯体', '単価', 1.5, 1.5, NULL, NULL, NULL, NULL"));
        line(3, 2, 2, 0, QStringLiteral("'材料', NULL, 3, 3, 333.5, 250.25, '●', NULL"));
        line(4, 2, 2, 0, QStringLiteral("'手間', NULL, 1, 1, 500.25, 400, NULL, '※'"));
        line(5, 0, 0, 0, QStringLiteral("'諸経費', NULL, 1, 1, 12345.67, 10000, NULL, NULL"));
    }
    auto snapshot = [](ds::ClientDataSet &h) {
        QMap<QString, QString> v;
        for (int i = 0; i < h.FieldCount(); ++i) {
            const ds::Field &f = h.FieldAt(i);
            if (f.FieldName() != QLatin1String("M_ID"))
                v.insert(f.FieldName(), f.IsNull() ? QStringLiteral("<null>") : f.AsString());
        }
        return v;
    };
    auto typeDiscount = [](ds::ClientDataSet &h) {
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        h.FieldByName(QStringLiteral("M_BE_NEBIKI")).SetText(QStringLiteral("1000"));
    };
    QList<QMap<QString, QString>> byWindow, byCalls;
    QStringList windowWarnings, callWarnings;

    {
        TF_mitsumori_sub w(dm, lookup);
        w.SetOpenId(QStringLiteral("0000090011"));
        w.show();
        ds::ClientDataSet &h = w.Document().Header();
        // Every line once, as "再集計" leaves it.
        w.Document().A_ALL_RECALC();
        TMitsumoriOptionCommands::ShowDialog = [](QDialog &dlg) {
            auto &d = static_cast<TF_hasu_syori &>(dlg);
            d.show();
            d.RB_NUKI->setChecked(true);
            d.RB_CEIL1->setChecked(true);
            d.RB_TRUNC2->setChecked(true);
            d.okClick();
        };
        trigger(w, "A_HASU_SYORI");
        byWindow << snapshot(h);
        mitsumori::TMitsumoriHeaderCommands::ShowDialog = [](QDialog &dlg) {
            auto &f = static_cast<TF_mitsumori_h_fukurihi &>(dlg);
            dlg.show();
            f.DBCB_ROUMUHI_HOU->setCurrentIndex(1);
            emit f.DBCB_ROUMUHI_HOU->activated(1);
            QLineEdit *rate = f.DBE_ROUMUHI_RITSU;
            rate->selectAll();
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("12.5"));
            QApplication::sendEvent(rate, &key);
            EXPECT_TRUE(rate->findChild<ds::FieldBinding *>()->commit());
            f.CB_H_FUKURIHI_FLG->click();
            dlg.close();
        };
        trigger(w, "A_H_FUKURIHI");
        byWindow << snapshot(h);
        typeDiscount(h);
        shown.clear();
        w.ACTIONS->CB_TANKA_M_FLG->click();
        byWindow << snapshot(h);
        windowWarnings = shown;
        w.ACTIONS->CB_TANKA_M_FLG->click();
        byWindow << snapshot(h);
        mitsumori::TMitsumoriHeaderCommands::ShowDialog = nullptr;
        w.Document().CancelDocument();
    }
    {
        TMitsumoriDocument d(dm, lookup);
        d.OPEN_M_ID = QStringLiteral("0000090012");
        ASSERT_TRUE(d.Open()) << d.ErrorText.toStdString();
        ds::ClientDataSet &h = d.Header();
        d.A_ALL_RECALC();
        ASSERT_TRUE(d.SetRounding(QStringLiteral("税抜"), QStringLiteral("切上げ"), QStringLiteral("切捨て")));
        byCalls << snapshot(h);
        ASSERT_TRUE(d.SetLabourMethod(QStringLiteral("労務費率")));
        ASSERT_TRUE(d.SetLabourRate(QStringLiteral("12.5")));
        ASSERT_TRUE(d.SetWelfareCalc(true));
        byCalls << snapshot(h);
        typeDiscount(h);
        shown.clear();
        ASSERT_TRUE(d.SetUnitPriceMode(true));
        byCalls << snapshot(h);
        callWarnings = shown;
        ASSERT_TRUE(d.SetUnitPriceMode(false));
        byCalls << snapshot(h);
        d.CancelDocument();
    }
    ASSERT_EQ(byWindow.size(), byCalls.size());
    for (int i = 0; i < byWindow.size(); ++i) {
        SCOPED_TRACE(i);
        for (auto it = byWindow[i].cbegin(); it != byWindow[i].cend(); ++it)
            EXPECT_EQ(byCalls[i].value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
    // The estimate is really computed: labour by rate, welfare, no discount.
    EXPECT_NE(byCalls[1].value(QStringLiteral("M_ROUMUHI")), QStringLiteral("<null>"));
    EXPECT_NE(byCalls[1].value(QStringLiteral("M_H_FUKURIHI")), QStringLiteral("0"));
    EXPECT_EQ(byCalls[2].value(QStringLiteral("M_BE_NEBIKI")), QStringLiteral("<null>"));
    EXPECT_EQ(windowWarnings, (QStringList{TDM_db_m::TankaMitsumoriNebikiWarningText,
                                           TDM_db_m::TankaMitsumoriFukurihiWarningText}));
    EXPECT_EQ(callWarnings, windowWarnings);
}

TEST_F(OptionCommandsTest, TheFirstOpeningAsksTheAutoSaveChoiceOnce)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), true));
        reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QString());
    }
    int shows = 0;
    TMitsumoriOptionCommands::ShowDialog = [&](QDialog &dlg) {
        auto *a = qobject_cast<TF_auto_save_select *>(&dlg);
        ASSERT_NE(a, nullptr);
        ++shows;
        a->show();
        a->RB_NO->setChecked(true);
        a->E_AUTO_SAVE_INTERVAL->setValue(30);
        a->okClick();
    };
    TF_mitsumori_sub::AutoSaveSelect = nullptr;  // the window gets the dialog
    for (int opening = 0; opening < 2; ++opening) {
        TF_mitsumori_sub w(dm, lookup);
        open(w);
        w.T_ON_SHOWTimer();
    }
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(settings::Current().AUTO_SAVE_FLG, QStringLiteral("しない"));
    EXPECT_EQ(settings::Current().AUTO_SAVE_INTERVAL, 30);
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), false));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("AUTO_SAVE_INI"), QString()), QStringLiteral("True"));
}

}  // namespace
