// The invoice editor's line commands, reads and print as a user reaches
// them: the menu bar, the tool bar and the keys of the window, on a small
// invoice of three top lines; the states of the row-buffer commands as a
// table.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_line_commands.h"
#include "app/common/main_helpers.h"
#include "app/print/ap_m.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/pick_lists.h"
#include "editors/window/read_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/editors/invoice/seikyu_window_steps.h"
#include "tests/support/menu_walker.h"

using seikyu::TSeikyuLineCommands;

namespace {

TEST(SeikyuBufferStates, FollowTheFocusedLineAndTheBuffer)
{
    using seikyu::BufferState;
    const struct {
        const char *what;
        BufferState s;
        bool copy, insert, paste;
    } cases[] = {
        {"no focused line", {false, false, true, false, false, 1}, false, false, false},
        {"ordinary, empty buffer", {true, false, true, false, false, 0}, true, false, false},
        {"ordinary, one copied", {true, false, true, false, false, 1}, true, true, true},
        {"ordinary, two copied", {true, false, true, false, false, 2}, true, true, false},
        {"after a cut", {true, false, true, false, true, 1}, true, true, false},
        {"a parent", {true, false, true, true, false, 1}, true, true, false},
        {"a subtotal", {true, false, false, false, false, 1}, true, true, false},
        {"a total", {true, true, false, false, false, 1}, false, true, false},
    };
    for (const auto &c : cases) {
        const seikyu::BufferEnabled e = seikyu::DecideBuffer(c.s);
        EXPECT_EQ(e.copy, c.copy) << c.what;
        EXPECT_EQ(e.cut, c.copy) << c.what;
        EXPECT_EQ(e.insert, c.insert) << c.what;
        EXPECT_EQ(e.paste, c.paste) << c.what;
    }
    EXPECT_EQ(seikyu::CopyInsertCaption(true), QStringLiteral("切り取った行の挿入"));
    EXPECT_EQ(seikyu::CopyInsertCaption(false), QStringLiteral("コピーした行の挿入"));
}

class StandInPicks : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &r, QWidget *) override
    {
        asked << std::make_pair(kind, r.call);
        PickResult p;
        if (kind == PickKind::Mitsumori)
            p.row = {{"M_NO", "M-1"}, {"M_ID", "0000090001"}, {"KOJI_NAME", "見積元"}, {"LOCK_FLG", QVariant()}};
        if (kind == PickKind::Seikyu)
            p.row = {{"S_NO", "S-9"}, {"S_ID", "0000090002"}, {"KOJI_NAME", "請求元"}, {"LOCK_FLG", QVariant()}};
        p.value = kind == PickKind::Format ? QStringLiteral("0000000001") : QStringLiteral("0000090001");
        return p;
    }
    void RegisterMaterial(ds::ClientDataSet &, QWidget *) override {}
    QList<std::pair<PickKind, QString>> asked;
};

class Preview : public TPrintPreview {
public:
    explicit Preview(QStringList &seen) : seen_(seen) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    bool ShowPdf(const QString &) override
    {
        seen_ << title_;
        return true;
    }
    void ShowModal() override { seen_ << QStringLiteral("modal"); }

private:
    QStringList &seen_;
    QString title_;
    int pages_ = 0;
};

class SeikyuLineCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        PickLists = &picks;
        settings::Current().DELETE_KAKUNIN = QStringLiteral("False");
        settings::Current().RECALC_FLG = QStringLiteral("False");
        settings::Current().PRINT_BEFORE_SAVE_FLG = QStringLiteral("False");
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_PRINT) VALUES "
             "('0000070001', 'S-7', '三行', '切捨て', '切捨て', '消費税出力')");
        line("'0000070101', '0000071101', 'A', 1, 100, 100");
        line("'0000070102', '0000071102', 'B', 2, 200, 400");
        line("'0000070103', '0000071103', 'C', 3, 300, 900");
    }
    void TearDown() override
    {
        TSeikyuLineCommands::ShowDialog = nullptr;
        TSeikyuLineCommands::MakePreview = nullptr;
        PickLists = nullptr;
        EditorWindowFixture::TearDown();
    }
    void line(const char *values)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, KOMOKU_NAME, S_SU, S_TANKA, "
                                          "S_KEI, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, S_ID) VALUES (") +
                           QString::fromUtf8(values) + QStringLiteral(", '0000000000', 0, 0, '0000070001')"));
    }
    void open(TF_seikyu_sub &w, const char *locate = "0000070102")
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        r.LOCATE_S_SUB_ID = QString::fromLatin1(locate);
        w.Apply(r);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_FALSE(w.IsCoverShown());
    }
    // The lines in tree order: the name, or the kind of a closing line.
    static QString names(TF_seikyu_sub &w)
    {
        TSeikyuTree &t = w.Document().VST();
        QStringList out;
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
            out << (t.Data(n).R_KUBUN_FLG.isEmpty() ? t.Data(n).R_KOMOKU_NAME : t.Data(n).R_KUBUN_FLG);
        return out.join(u' ');
    }
    static void focusLine(TF_seikyu_sub &w, const QString &name) { seikyu_steps::focusLine(w, name); }
    static bool choose(TF_seikyu_sub &w, const QString &where, const QString &caption)
    {
        return seikyu_steps::choose(w, where, caption);
    }
    static void key(TF_seikyu_sub &w, const char *sequence)
    {
        QTest::keySequence(w.VST, QKeySequence(QString::fromLatin1(sequence)));
    }
    StandInPicks picks;
};

const QString kEdit = QStringLiteral("menu:編集");
const QString kKei = QStringLiteral("menu:編集/計の追加");

TEST_F(SeikyuLineCommandsTest, ClosingLinesFromTheMenuAndInsertDeleteAndMovesByKeys)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ASSERT_EQ(names(w), "A B C");

    ASSERT_TRUE(choose(w, kKei, QStringLiteral("小計")));
    EXPECT_EQ(names(w), "A B 小計 C");
    // A total closes a lower level only: refused here with its warning.
    focusLine(w, QStringLiteral("C"));
    shown.clear();
    ASSERT_TRUE(choose(w, kKei, QStringLiteral("合計")));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(names(w), "A B 小計 C");

    focusLine(w, QStringLiteral("B"));
    key(w, "F1");
    EXPECT_EQ(names(w), "A  B 小計 C") << "a blank line before B";
    focusLine(w, QStringLiteral("B"));
    key(w, "Ctrl+Shift+Up");
    EXPECT_EQ(names(w), "A B  小計 C");
    focusLine(w, QStringLiteral("A"));
    key(w, "F3");
    EXPECT_EQ(names(w), "B  小計 C");

    // 行の追加: a new line after the last one of the level, open in the grid.
    focusLine(w, QStringLiteral("B"));
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("行の追加")));
    EXPECT_EQ(names(w), "B  小計 C ");
    EXPECT_EQ(w.Document().VST().Data(w.Document().VST().FocusedNode).R_KOMOKU_NAME, QString());
    EXPECT_EQ(w.Document().VST().NextSibling(w.Document().VST().FocusedNode), tree::NoNode);
}

TEST_F(SeikyuLineCommandsTest, RowBufferCommandsWithTheirStatesAndCaptions)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    QAction *insert = w.Action(QStringLiteral("A_REC_COPY_INSERT"));
    QAction *paste = w.Action(QStringLiteral("A_REC_PASTE"));
    EXPECT_FALSE(insert->isEnabled()) << "nothing buffered";
    EXPECT_FALSE(paste->isEnabled());

    // Copy C, insert it before A twice: two copies, the buffer still full.
    focusLine(w, QStringLiteral("C"));
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("行のコピー")));
    EXPECT_TRUE(paste->isEnabled());
    focusLine(w, QStringLiteral("A"));
    key(w, "Ctrl+Shift+B");
    focusLine(w, QStringLiteral("A"));
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("コピーした行の挿入")));
    EXPECT_EQ(names(w), "C C A B C");
    EXPECT_EQ(w.Document().SL_COPY_LIST.size(), 1);

    // Paste C over B: B takes C's values.
    focusLine(w, QStringLiteral("B"));
    key(w, "Ctrl+Shift+V");
    EXPECT_EQ(names(w), "C C A C C");

    // Cut A: the insert offers what was cut, paste is off; inserting at the
    // end moves A and empties the buffer.
    focusLine(w, QStringLiteral("A"));
    key(w, "Ctrl+Shift+X");
    EXPECT_EQ(insert->text(), QStringLiteral("切り取った行の挿入"));
    EXPECT_FALSE(paste->isEnabled());
    TSeikyuTree &t = w.Document().VST();
    tree::NodeId last = t.First();
    while (t.NextSibling(last) != tree::NoNode)
        last = t.NextSibling(last);
    w.Document().FocusLine(last);
    w.showFocus();
    ASSERT_TRUE(choose(w, kEdit, QStringLiteral("切り取った行の挿入")));
    EXPECT_EQ(names(w), "C C C A C");
    EXPECT_TRUE(w.Document().SL_COPY_LIST.isEmpty());
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_EQ(insert->text(), QStringLiteral("コピーした行の挿入"));
}

TEST_F(SeikyuLineCommandsTest, AnEstimatesLinesReadFromTheMenuTakeTheSellingFigures)
{
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES "
         "('0000090001', 'M-1', '見積元', '切捨て', '切捨て')");
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
         "M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, '足場', 4, 1500, 6000)");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    TSeikyuLineCommands::ShowDialog = [](QDialog &d) {
        auto &dlg = static_cast<TReadLinesDialog &>(d);
        d.show();
        dlg.E_NO->setText(QStringLiteral("M"));
        dlg.E_NO->clickButton();
        dlg.SetAllChecked(true);
        dlg.B_OK->click();
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:編集/内訳読込(&R)"), QStringLiteral("見積書")));
    ASSERT_FALSE(picks.asked.isEmpty());
    EXPECT_EQ(picks.asked.front().first, PickKind::Mitsumori);
    EXPECT_EQ(names(w), "A 足場 B C");
    ds::ClientDataSet &lines = w.Document().Lines();
    ASSERT_TRUE(lines.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("足場")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_SU")).AsString(), QStringLiteral("4"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_TANKA")).AsString(), QStringLiteral("1500"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_KEI")).AsString(), QStringLiteral("6000"));
    EXPECT_NE(lines.FieldByName(QStringLiteral("S_LINK_ID")).AsString(), QStringLiteral("0000091101"));
    EXPECT_TRUE(w.Document().SL_COPY_LIST.isEmpty());
}

// Another invoice's lines read from the menu: its tree with its own figures
// and fresh links, inserted before the focused line; the invoice open here is
// not offered as a source.
TEST_F(SeikyuLineCommandsTest, AnotherInvoicesLinesReadFromTheMenuKeepTheirTreeAndFigures)
{
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES "
         "('0000090002', 'S-9', '請求元', '切捨て', '切捨て')");
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
         "S_SU, S_TANKA, S_KEI) VALUES ('0000090201', '0000090002', '0000091201', '0000000000', 0, 1, '外壁', 1, "
         "8000, 8000)");
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
         "S_SU, S_TANKA, S_KEI) VALUES ('0000090202', '0000090002', '0000091202', '0000091201', 1, 0, '下塗り', 2, "
         "4000, 8000)");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    TSeikyuLineCommands::ShowDialog = [](QDialog &d) {
        auto &dlg = static_cast<TReadLinesDialog &>(d);
        d.show();
        dlg.E_NO->setText(QStringLiteral("S"));
        dlg.E_NO->clickButton();
        dlg.SetAllChecked(true);
        dlg.B_OK->click();
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:編集/内訳読込(&R)"), QStringLiteral("請求書")));
    ASSERT_FALSE(picks.asked.isEmpty());
    EXPECT_EQ(picks.asked.back().first, PickKind::Seikyu);
    EXPECT_EQ(names(w), "A 外壁 下塗り B C");
    TSeikyuTree &t = w.Document().VST();
    tree::NodeId child = tree::NoNode;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.Data(n).R_KOMOKU_NAME == QStringLiteral("下塗り"))
            child = n;
    ASSERT_NE(child, tree::NoNode);
    EXPECT_EQ(t.Data(t.Parent(child)).R_KOMOKU_NAME, QStringLiteral("外壁"));
    ds::ClientDataSet lines;  // every line, not only the page shown
    lines.CloneCursor(w.Document().Lines(), true);
    ASSERT_TRUE(lines.Locate(QStringLiteral("KOMOKU_NAME"), QStringLiteral("下塗り")));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_SU")).AsString(), QStringLiteral("2"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_KEI")).AsString(), QStringLiteral("8000"));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("S_ID")).AsString(), QStringLiteral("0000070001"));
    EXPECT_NE(lines.FieldByName(QStringLiteral("S_LINK_ID")).AsString(), QStringLiteral("0000091202"));
    // The source is untouched.
    EXPECT_EQ(dm.SQLC_DB.inTransaction(), false);
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU_SUB WHERE S_ID = '0000090002'"));
    q.open();
    q.fetch();
    EXPECT_EQ(q.asInt(0), 2);
}

TEST_F(SeikyuLineCommandsTest, PrintFromTheMenuAndTheToolBarOpensThePreview)
{
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P, XLS_PATH2 = :P, "
                                                   "HIDE_CHILD_PRINT_FLG = :H WHERE FORMAT_ID = '0000000001'"));
        q.set(QStringLiteral("P"), QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx"));
        q.set(QStringLiteral("H"), QVariant());
        q.execute();
    }
    lookup.CDS_T_FORMAT->Refresh();
    QStringList seen;
    TSeikyuLineCommands::MakePreview = [&seen](QWidget *) { return std::make_unique<Preview>(seen); };
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("印刷")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1], QStringLiteral("modal"));
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("FORMAT_ID")).AsString(), QStringLiteral("0000000001"));
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("S_SUB_ID")).AsString(), QStringLiteral("0000070102"))
        << "the line current before the print";

    seen.clear();
    ASSERT_TRUE(choose(w, QStringLiteral("toolbar"), QStringLiteral("印刷 ［F11］")));
    EXPECT_EQ(seen.size(), 2);

    // Tax-included unit prices ask first; No prints nothing.
    settings::Current().TANKA_KUBUN_CHECK_FLG = QStringLiteral("True");
    w.Document().Header().Edit();
    w.Document().Header().FieldByName(QStringLiteral("TANKA_KUBUN")).SetAsString(QStringLiteral("税込"));
    w.Document().Header().Post();
    seen.clear();
    shown.clear();
    answers = {MessageBox::Result::No};
    ASSERT_TRUE(choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("印刷")));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(seen.isEmpty());
    settings::Current().TANKA_KUBUN_CHECK_FLG = QStringLiteral("False");

    // A format printing only hidden levels, and no hidden level here.
    {
        fb::Statement q(dm.SQLC_DB,
                        QStringLiteral("UPDATE T_FORMAT SET HIDE_CHILD_PRINT_FLG = '●' WHERE FORMAT_ID = '0000000001'"));
        q.execute();
    }
    lookup.CDS_T_FORMAT->Refresh();
    seen.clear();
    shown.clear();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    key(w, "F11");
    EXPECT_EQ(shown, QStringList{TSeikyuLineCommands::NoHiddenLevelText});
    EXPECT_TRUE(seen.isEmpty());
}

// The print copy of the invoice is there while the print runs, a file of
// its own in the user's data folder, and gone afterwards.
TEST_F(SeikyuLineCommandsTest, ThePrintCopyLivesOnlyForTheRun)
{
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P, XLS_PATH2 = :P, "
                                                   "HIDE_CHILD_PRINT_FLG = NULL WHERE FORMAT_ID = '0000000001'"));
        q.set(QStringLiteral("P"), QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx"));
        q.execute();
    }
    lookup.CDS_T_FORMAT->Refresh();
    // The user's data folder of this test alone (tests run side by side).
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const auto restoreDataHome = qScopeGuard([dataHome] {
        if (dataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
    });
    const QDir folder(MainHelpers::GetAppDataFolderPath());
    ASSERT_TRUE(folder.path().startsWith(home.path()));
    auto copies = [&folder] {
        return folder.entryList({QStringLiteral("一時保存請求書_*.txt")}, QDir::Files);
    };
    class CopyPreview : public TPrintPreview {
    public:
        explicit CopyPreview(std::function<void()> atShow) : atShow_(std::move(atShow)) {}
        void SetTITLE1(const QString &) override {}
        QString TITLE1() const override { return {}; }
        void SetPAGE1(int) override {}
        int PAGE1() const override { return 0; }
        bool ShowPdf(const QString &) override { return true; }
        void ShowModal() override { atShow_(); }

    private:
        std::function<void()> atShow_;
    };
    QStringList during;
    QByteArray firstLine;
    TSeikyuLineCommands::MakePreview = [&](QWidget *) {
        return std::make_unique<CopyPreview>([&] {
            during = copies();
            QFile f(folder.filePath(during.value(0)));
            if (f.open(QIODevice::ReadOnly))
                firstLine = f.readLine().trimmed();
        });
    };
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(copies().isEmpty());
    ASSERT_TRUE(choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("印刷")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    ASSERT_EQ(during.size(), 1);
    EXPECT_EQ(firstLine, QByteArray("\xEF\xBB\xBF") + QStringLiteral("【表紙】").toUtf8());
    EXPECT_TRUE(copies().isEmpty());
}

}  // namespace
