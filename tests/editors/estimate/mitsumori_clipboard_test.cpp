// The clipboard and row-copy commands on the real editor window (offscreen):
// the actions reach the system clipboard, the tree follows appended lines,
// and the Up key copies from lines above while a cell is being edited.
#include "app/grid/multi_title_grid.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_kind.h"
#include "platform/dataset/dataset.h"
#include "platform/tree/tree_model.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

namespace {

class MitsumoriClipboardTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000090001', '複写', "
             "'切捨て', '切捨て')");
        line("'0000090101', '0000091101', '0000000000', 0, '工事', NULL, NULL");
        line("'0000090102', '0000091102', '0000091101', 1, '足場', 2, '東面'");
        line("'0000090103', '0000091103', '0000091101', 1, '養生', NULL, NULL");
    }
    void line(const char *values)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                          "KOMOKU_NAME, M_SU, TEKIYO, M_ID) VALUES (") +
                           QString::fromUtf8(values) + QStringLiteral(", '0000090001')"));
    }
    void open(TF_mitsumori_sub &w)
    {
        w.SetOpenId(QStringLiteral("0000090001"));
        w.Document().LOCATE_M_SUB_ID = QStringLiteral("0000090102");
        w.show();
        auto cols = [](std::initializer_list<const char *> names) {
            QList<grid::GridColumn> list;
            for (const char *n : names) {
                grid::GridColumn c;
                c.fieldName = QString::fromLatin1(n);
                c.readOnly = QByteArray(n) == "M_KEI";
                list << c;
            }
            return list;
        };
        w.DBGrid1->setColumns(cols({"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"}));
        w.DBGrid2->setColumns(cols({"M_SU", "M_KEI", "TEKIYO"}));
        w.resize(1600, 900);
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QString field(const char *name) { return dm.CDS_MITSUMORI_SUB->FieldByName(QString::fromLatin1(name)).AsString(); }
};

TEST_F(MitsumoriClipboardTest, CopyAndPasteGoThroughTheSystemClipboardAndTheTreeFollows)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    TMitsumoriDocument &d = w.Document();
    const QModelIndex scaffold = w.VST_MODEL->IndexOf(d.VST().Find(QStringLiteral("0000090102")));
    w.VST->selectionModel()->setCurrentIndex(scaffold, QItemSelectionModel::ClearAndSelect);
    w.VST->setFocus();  // the clipboard commands are offered in the tree and the grids
    w.ACTIONS->A_ACTION_CONTROL();
    w.ACTIONS->Action(QStringLiteral("A_CLIPBRD_COPY"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\t足場\t\t2\t\t東面\r"));

    // Onto 養生 from the tree: the text lands from the first column on, and
    // the line after the last one is new, with its node in the tree view.
    const QModelIndex curing = w.VST_MODEL->IndexOf(d.VST().Find(QStringLiteral("0000090103")));
    w.VST->selectionModel()->setCurrentIndex(curing, QItemSelectionModel::ClearAndSelect);
    w.VST->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("A-1\t足場\t\t1,200\r\n"));
    w.ACTIONS->Action(QStringLiteral("A_CLIPBRD_PASTE"))->trigger();
    ASSERT_TRUE(dm.CDS_MITSUMORI_SUB->Locate(QStringLiteral("M_SUB_ID"), QStringLiteral("0000090103")));
    EXPECT_EQ(field("KOMOKU_NO"), QStringLiteral("A-1"));
    EXPECT_EQ(field("M_SU"), QStringLiteral("1200"));
    const QModelIndex top = w.VST_MODEL->IndexOf(d.VST().Find(QStringLiteral("0000090101")));
    EXPECT_EQ(w.VST_MODEL->rowCount(top), 3);
    EXPECT_EQ(w.VST_MODEL->NodeOf(w.VST->currentIndex()), d.VST().FocusedNode);
}

TEST_F(MitsumoriClipboardTest, TheUpKeyCopiesFromLinesAboveWhileACellIsBeingEdited)
{
    settings::Current().UPKEY_COPY = QStringLiteral("True");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    grid::TMultiTitleJvDBGrid *g2 = w.DBGrid2;
    g2->setFocus();
    g2->setCurrentIndex(g2->model()->index(1, 2));  // 養生, TEKIYO
    g2->edit(g2->currentIndex());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(editor->text(), QStringLiteral("東面"));
    EXPECT_EQ(w.Grids->COPY_LINE, 1);
    EXPECT_EQ(w.Grids->COPY_RECNO, 1);
    // Further up there is nothing: the first line stays the source.
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(w.Grids->COPY_LINE, 1);
    // Any other key ends the copy mode.
    QTest::keyClick(editor, Qt::Key_End);
    EXPECT_EQ(w.Grids->COPY_LINE, 0);
    EXPECT_EQ(w.Grids->COPY_RECNO, 0);
}

}  // namespace
