// "内訳読込" of the order editor as a user runs it: the tool button, the
// picker's pop-up walked, the first selection read in; the refusals before
// the picker opens.

#include "editors/purchasing/tyumon_read_window.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_model.h"
#include "tests/editors/purchasing/yosan_syukei_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_home.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace syukeitest;

namespace {

class TyumonReadWindowTest : public SyukeiFixture {
protected:
    void SetUp() override
    {
        SyukeiFixture::SetUp();
        ASSERT_TRUE(home.Enter());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, KEI_HASU, TANKA_KUBUN) VALUES "
             "('0000060010', '0000070001', 'A-1-010', '2024-03-02', 'S1', '四捨五入', '税抜')");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, KEI_HASU, TANKA_KUBUN) VALUES "
             "('0000060011', '0000070001', 'A-1-011', '2024-03-02', '四捨五入', '税抜')");
    }
    void TearDown() override
    {
        TF_tyumon_sub::ExecDialog = {};
        home.Leave();
        SyukeiFixture::TearDown();
    }
    void show(TF_tyumon_sub &w, const char *id)
    {
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QString::fromLatin1(id);
        w.Apply(r);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        // The grid has the focus: the line commands are on.
        w.DBGrid1->setFocus();
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    }
    void clickRead(TF_tyumon_sub &w)
    {
        for (QToolButton *b : w.findChildren<QToolButton *>())
            if (b->text() == u"内訳読込(&R)") {
                ASSERT_TRUE(b->isEnabled());
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        FAIL() << "no button";
    }
    TestHome home;
    QStringList shown;
};

TEST_F(TyumonReadWindowTest, PickerReadsTheSuppliersOpenLines)
{
    TF_tyumon_sub w(dm, lookup);
    show(w, "0000060010");
    QStringList problems;
    QString count, supplier;
    TF_tyumon_sub::ExecDialog = [&](QDialog &dlg) {
        auto *p = qobject_cast<TF_tyumon_read *>(&dlg);
        if (!p)
            return dlg.exec();
        p->show();
        if (!QTest::qWaitForWindowExposed(p))
            return 0;
        count = p->L_SU->text();
        supplier = p->L_HATTYUSAKI_NAME->text();
        menuwalk::MenuWalker walker(*p);
        const QRect first = p->VST->visualRect(p->VSTModel->IndexOf(p->Model().Tree().First()));
        if (walker.WalkPopup(p->VST, first.center(), QStringLiteral("PM_VST")))
            problems = walker.Check({{"未発注をすべて選択(&A)", "popup:PM_VST", true},
                                     {"すべて非選択", "popup:PM_VST", true},
                                     {"ツリーをすべて展開", "popup:PM_VST", true},
                                     {"ツリーを折りたたむ", "popup:PM_VST", true}});
        else
            problems << "no pop-up";
        QTest::mouseClick(p->BitBtn2, Qt::LeftButton);
        return p->result();
    };
    clickRead(w);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_EQ(count, u"1");
    EXPECT_EQ(supplier, u"一建");
    ds::ClientDataSet &l = w.Document().Lines();
    QStringList lines;
    for (l.First(); !l.Eof(); l.Next())
        lines << l.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString() + u' ' +
                     l.FieldByName(QStringLiteral("T_KEI")).AsMoney().toShortString();
    EXPECT_EQ(lines, QStringList{"型枠 100000"});

    // The picker opens again at the size it was left at.
    QList<QSize> sizes;
    TF_tyumon_sub::ExecDialog = [&](QDialog &dlg) {
        auto *p = qobject_cast<TF_tyumon_read *>(&dlg);
        if (!p)
            return dlg.exec();
        p->show();
        if (!QTest::qWaitForWindowExposed(p))
            return 0;
        sizes << p->size();
        p->resize(777, 333);
        QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
        return p->result();
    };
    clickRead(w);
    clickRead(w);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[1], QSize(777, 333));
    w.Document().CANCEL_SUB();
}

TEST_F(TyumonReadWindowTest, RefusedWithoutASupplier)
{
    TF_tyumon_sub w(dm, lookup);
    show(w, "0000060011");
    bool opened = false;
    TF_tyumon_sub::ExecDialog = [&](QDialog &) {
        opened = true;
        return 0;
    };
    shown.clear();
    clickRead(w);
    EXPECT_FALSE(opened);
    EXPECT_EQ(shown, QStringList{"発注先を選択して下さい。"});
    w.Document().CANCEL_SUB();
}

}  // namespace
