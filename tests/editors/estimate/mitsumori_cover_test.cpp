// The estimate's cover as a user meets it: names beside the codes, every
// header field edited by typing and saved, the address shown, the folder
// named; the customer pick keeping the estimate's honorific; the address
// dialog's postal-code search reached in the program, saying so once
// when the dictionary is empty, and a postal code longer than the
// dictionary's refused at the field.

#include "platform/dataset/dataset.h"
#include "data/modules/pick_lists.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/header_dialogs.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_header_commands.h"
#include "masters/customers.h"
#include "shell/start/windows.h"
#include "masters/zip_search.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <map>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/qt_printers.h"

namespace {

class FakePickLists : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &, QWidget *) override
    {
        auto it = answers.find(kind);
        return it == answers.end() ? std::nullopt : std::optional<PickResult>(it->second);
    }
    void RegisterMaterial(ds::ClientDataSet &, QWidget *) override {}
    std::map<PickKind, PickResult> answers;
};

class CoverTest : public EditorWindowFixture {
protected:
    void TearDown() override
    {
        PickLists = nullptr;
        mitsumori::TMitsumoriHeaderCommands::ShowDialog = nullptr;
        EditorWindowFixture::TearDown();
    }
    void estimate()
    {
        exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000777', '77', '山田太郎')");
        exec("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME) VALUES ('0000000555', '55', '標準見積書')");
        exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000333', 'K-33', '駅前改修')");
        exec("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, M_FOLDER_NAME) VALUES ('0000000444', '44', "
             "'令和の見積')");
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU, KEISYO, SYAIN_ID, FORMAT_ID, KOJI_ID, "
             "M_FOLDER_ID, YUBIN, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, ADDRESS5, TAX_PRINT) VALUES "
             "('0000090001', '元', '切捨て', '切捨て', '様', '0000000777', '0000000555', '0000000333', "
             "'0000000444', '100-0001', '東京都', '千代田区', '千代田', '1-1', 'A棟', '消費税出力')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL) VALUES "
             "('0000090101', '0000090001', '0000091101', '0000000000', 0)");
        ASSERT_TRUE(lookup.Master_Open());
    }
    void show(TF_mitsumori_sub &w)
    {
        open(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    template <class T>
    static T *child(QWidget &w, const char *name)
    {
        return w.findChild<T *>(QString::fromLatin1(name));
    }
    QString stored(const char *column)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_MITSUMORI WHERE M_ID = '0000090001'")
                                        .arg(QString::fromLatin1(column)));
        q.open();
        return q.fetch() ? q.asString(0) : QStringLiteral("<none>");
    }
};

TEST_F(CoverTest, NamesStandBesideTheCodesAndTheAddressAndFolderAreShown)
{
    estimate();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    struct Case {
        const char *code, *name;
        const char *id, *shownName;
    };
    for (const Case &c : {Case{"DBE_SYAIN_ID", "DBE_SYAIN_NAME", "0000000777", "山田太郎"},
                          Case{"DBE_FORMAT_ID", "DBE_FORMAT_NAME", "0000000555", "標準見積書"},
                          Case{"DBE_KOJI_ID", "DBE_KOJI_ID_NAME", "0000000333", "駅前改修"}}) {
        auto *code = child<QLineEdit>(w, c.code);
        auto *name = child<QLineEdit>(w, c.name);
        ASSERT_TRUE(code && name) << c.code;
        EXPECT_NE(code->text(), QString::fromLatin1(c.id)) << c.code;
        EXPECT_EQ(name->text(), QString::fromUtf8(c.shownName)) << c.name;
    }
    auto *address = child<QLabel>(w, "DBT_ADDRESS1234");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(address->text(), "〒100-0001 東京都千代田区千代田1-1");
    EXPECT_EQ(child<QLabel>(w, "DBT_ADDRESS5")->text(), "A棟");
    EXPECT_EQ(child<QLabel>(w, "DBText4")->text(), "令和の見積");
    EXPECT_EQ(child<QComboBox>(w, "DBE_TAX_PRINT")->currentText(), "消費税出力");

    // A click on the folder name shows the properties.
    int shownDialogs = 0;
    mitsumori::TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "プロパティ");
        ++shownDialogs;
    };
    QTest::mouseClick(child<QLabel>(w, "DBText4"), Qt::LeftButton);
    EXPECT_EQ(shownDialogs, 1);
}

TEST_F(CoverTest, EveryFieldOfTheCoverIsTypedAndSaved)
{
    estimate();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    struct Case {
        const char *object;
        const char *typed;
        const char *column;
    };
    const Case cases[] = {
        {"DBE_M_SAKI", "Yamada-bu", "M_SAKI"},   {"DBE_TEL", "03-1111-2222", "TEL"},
        {"DBE_FAX", "03-3333-4444", "FAX"},      {"DBE_M_KOMOKU8", "item eight", "M_KOMOKU8"},
        {"DBE_M_KOMOKU9", "item nine", "M_KOMOKU9"}, {"DBE_M_KOMOKU10", "item ten", "M_KOMOKU10"},
        {"DBM_M_KOMOKU7", "seven", "M_KOMOKU7"}, {"DBM_M_BIKOU", "memo text", "M_BIKOU"},
    };
    for (const Case &c : cases) {
        auto *target = child<QWidget>(w, c.object);
        ASSERT_NE(target, nullptr) << c.object;
        ASSERT_TRUE(target->isVisibleTo(&w)) << c.object;
        target->setFocus();
        QTest::keyClicks(target, QString::fromLatin1(c.typed));
        QTest::keyClick(target, Qt::Key_Tab);
    }
    // The tax printing: the other choice of its list, by the arrow key.
    auto *taxPrint = child<QComboBox>(w, "DBE_TAX_PRINT");
    taxPrint->setFocus();
    taxPrint->showPopup();
    QTest::keyClick(taxPrint->view(), Qt::Key_Home);
    QTest::keyClick(taxPrint->view(), Qt::Key_Return);
    QTest::keyClick(taxPrint, Qt::Key_Tab);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    for (const Case &c : cases)
        EXPECT_EQ(stored(c.column), QString::fromLatin1(c.typed)) << c.column;
    EXPECT_EQ(stored("TAX_PRINT"), "消費税別途");
}

TEST_F(CoverTest, TheCustomerPickKeepsTheHonorificWhenTheCustomerHasNone)
{
    estimate();
    FakePickLists picks;
    PickLists = &picks;
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    struct Case {
        QVariant keisyo;
        const char *expected;
    };
    for (const Case &c : {Case{QVariant(), "様"}, Case{QStringLiteral(""), "様"}, Case{QStringLiteral("御中"), "御中"}}) {
        PickResult r;
        r.row = {{"CUST_NAME", QStringLiteral("山田商店")}, {"KEISYO", c.keisyo}};
        picks.answers[PickKind::Cust] = r;
        w.DBE_CUST_NAME->setFocus();
        QTest::keyClick(w.DBE_CUST_NAME, Qt::Key_F4);
        EXPECT_EQ(child<QLineEdit>(w, "DBE_KEISYO")->text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KEISYO")).AsString(),
                  QString::fromUtf8(c.expected));
    }
}

class AddressTest : public CoverTest {
protected:
    void SetUp() override
    {
        CoverTest::SetUp();
        start::RegisterZipSearch();  // what the program does at start
    }
    void TearDown() override
    {
        TF_mitsumori_address::ZipSearch = nullptr;
        CoverTest::TearDown();
    }
    // The postal code's button, clicked.
    static void pressButton(TF_mitsumori_address &a)
    {
        auto *b = a.DBE_YUBIN->findChild<QToolButton *>();
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The address dialog over the open editor (Alt+A).
    void pressF4(TF_mitsumori_sub &w, const std::function<void(TF_mitsumori_address &)> &inDialog)
    {
        mitsumori::TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &d) {
            auto &a = static_cast<TF_mitsumori_address &>(d);
            d.show();
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            a.DBE_YUBIN->setFocus();
            inDialog(a);
            d.accept();
        };
        QTest::keyClick(&w, Qt::Key_A, Qt::AltModifier);
    }
};

TEST_F(AddressTest, TheProgramsPostalSearchSaysOnceThatTheDictionaryIsEmpty)
{
    estimate();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    ASSERT_TRUE(TF_mitsumori_address::ZipSearch);
    shown.clear();
    bool reached = false;
    pressF4(w, [&](TF_mitsumori_address &a) {
        reached = true;
        pressButton(a);
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(shown, QStringList{masters::kZipEmptyText});
    EXPECT_TRUE(masters::kZipEmptyText.contains(QStringLiteral("郵便番号データの更新")));
}

TEST_F(AddressTest, TheProgramsPostalSearchFillsTheAddress)
{
    estimate();
    {
        fb::Statement s(dm.SQLC_ZIP, QStringLiteral("INSERT INTO T_ZIP VALUES ('060-0001', '北海道', '札幌市中央区', "
                                                    "'北一条西')"));
        s.execute();
    }
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    pressF4(w, [&](TF_mitsumori_address &a) {
        // The search window: a code typed and searched; its one hit is taken.
        QTimer::singleShot(0, [] {
            ASSERT_NE(masters::F_zip, nullptr);
            masters::F_zip->E_ZIP->setText(QStringLiteral("060"));
            masters::F_zip->SearchExecute();  // one hit: chosen and closed
        });
        pressButton(a);
        EXPECT_EQ(a.DBE_AD1->text(), "北海道");
        EXPECT_EQ(a.DBE_AD2->text(), "札幌市中央区");
    });
    ds::ClientDataSet &h = w.Document().Header();
    EXPECT_EQ(h.FieldByName(QStringLiteral("YUBIN")).AsString(), "060-0001");
    EXPECT_EQ(h.FieldByName(QStringLiteral("ADDRESS3")).AsString(), "北一条西");
    EXPECT_EQ(child<QLabel>(w, "DBT_ADDRESS1234")->text(), "〒060-0001 北海道札幌市中央区北一条西1-1");
}

TEST_F(AddressTest, APostalCodeLongerThanTheDictionarysIsRefusedAtTheField)
{
    estimate();
    TF_mitsumori_sub w(dm, lookup);
    show(w);
    pressF4(w, [&](TF_mitsumori_address &a) {
        QLineEdit *e = a.DBE_YUBIN;
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("123-45678"));
        EXPECT_EQ(e->text(), "123-4567");
        EXPECT_EQ(QToolTip::text(), TF_mitsumori_address::YubinTooLongText);
        // Pasted whole or not at all.
        e->selectAll();
        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890123"));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text(), "123-4567");
    });
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("YUBIN")).AsString(), "123-4567");
}

}  // namespace

namespace {

TEST_F(CoverTest, TheCustomerPickListOpensWideEnoughForItsNameColumn)
{
    estimate();
    exec("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000000901', '901', '株式会社山田商店')");
    masters::TF_cust_list list(nullptr);
    list.CUST_LIST_OPEN(QString());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    grid::TMultiTitleJvDBGrid *g = list.RxDBGrid1;
    ASSERT_GE(g->model()->columnCount(), 2);
    const int last = g->model()->columnCount() - 1;
    EXPECT_LE(g->columnViewportPosition(last) + g->columnWidth(last), g->viewport()->width());
}

}  // namespace
