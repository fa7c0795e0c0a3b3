// A unit price refused at its cell never reaches the stored line, in the
// estimate's, the invoice's and the order's grids: typed with the keys,
// refused with the column's message, and what Ctrl+S stores afterwards,
// read back from the database, is the line's own arithmetic.

#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/purchasing/f_tyumon_sub.h"

#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

#include "tests/editors/window/line_grid_editors_fixture.h"

namespace {

class RefusedPriceTest : public LineGridEditorsFixture {
protected:
    void SetUp() override
    {
        LineGridEditorsFixture::SetUp();
        invoiceLinePriced = true;
    }

    // The cell of `field` reached by Tab from the cell before it.
    static grid::TMultiTitleJvDBGrid *tabInto(const OpenEditor &e, const QString &field)
    {
        for (grid::TMultiTitleJvDBGrid *g : e.grids) {
            const int c = g->indexOfField(field);
            if (c < 1)
                continue;
            g->setFocus();
            g->SetSelectedIndex(c - 1);
            QCoreApplication::processEvents();
            key(Qt::Key_Tab);
            EXPECT_EQ(g->SelectedFieldName(), field);
            return g;
        }
        ADD_FAILURE() << "no column " << field.toStdString();
        return nullptr;
    }
};

// 2 × 500,000,000,000,000 is beyond the range of amounts; the price alone is
// not. The message names the column, the cell opens again on the typed text
// while the line keeps its stored price, and Ctrl+S stores 2 × 500 = 1,000.
TEST_F(RefusedPriceTest, ARefusedUnitPriceNeverReachesTheStoredLine)
{
    struct Case {
        const char *editor;
        OpenEditor (RefusedPriceTest::*open)();
        const char *price, *caption, *table, *key, *id, *amount;
    };
    const Case cases[] = {
        {"estimate", &RefusedPriceTest::estimate, "M_TANKA", "見積単価", "T_MITSUMORI_SUB", "M_SUB_ID", "0000090101",
         "M_KEI"},
        {"invoice", &RefusedPriceTest::invoice, "S_TANKA", "請求単価", "T_SEIKYU_SUB", "S_SUB_ID", "0000070101",
         "S_KEI"},
        {"order", &RefusedPriceTest::order, "T_TANKA", "単価", "T_TYUMON_SUB", "T_SUB_ID", "0000061001", "T_KEI"},
    };
    const char *const typed = "500000000000000";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor);
        OpenEditor e = (this->*c.open)();
        QWidget &w = *e.window;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ds::ClientDataSet &lines = e.lines();
        const QString price = QString::fromLatin1(c.price), amount = QString::fromLatin1(c.amount);
        auto value = [&](const QString &f) { return lines.FieldByName(f).AsString(); };
        ASSERT_EQ(value(amount), QStringLiteral("1000"));
        shown.clear();

        grid::TMultiTitleJvDBGrid *g = tabInto(e, price);
        ASSERT_NE(g, nullptr);
        type(typed);
        key(Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.join(u'|').toStdString(),
                  (QString::fromUtf8(c.caption) + QStringLiteral("：金額が扱える範囲を超えています。")).toStdString());
        EXPECT_EQ(value(price), QStringLiteral("500"));
        EXPECT_EQ(value(amount), QStringLiteral("1000"));
        const QModelIndex cell =
            g->model()->index(g->currentIndex().row(), g->horizontalHeader()->logicalIndex(g->indexOfField(price)));
        // Back in the cell with the typed text for correction; Escape gives
        // the stored value back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return g->IsEditing(); }, 2000));
        EXPECT_EQ(g->SelectedFieldName(), price);
        EXPECT_EQ(editorText(), QLatin1String(typed));
        key(Qt::Key_Escape);
        EXPECT_FALSE(g->IsEditing());
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), QStringLiteral("500"));
        EXPECT_EQ(value(price), QStringLiteral("500"));

        shown.clear();
        key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :ID")
                                        .arg(price, amount, QLatin1String(c.table), QLatin1String(c.key)));
        s.set(QStringLiteral("ID"), QString::fromLatin1(c.id));
        s.open();
        ASSERT_TRUE(s.fetch());
        EXPECT_EQ(s.asDouble(0), 500.0);
        EXPECT_EQ(s.asDouble(1), 1000.0);
        answers = {MessageBox::Result::No, MessageBox::Result::No};
        w.close();
    }
}

}  // namespace
