#pragma once
// The three editors with line grids — the estimate, the invoice and the
// order — each opened on one line "足場" with the quantity 2 and the amount
// 1,000, over the editor window fixture; with the keys typed into whatever
// has the focus.

#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/purchasing/f_tyumon_sub.h"

#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

#include "tests/editors/estimate/editor_fixture.h"

// One editor open on a line named "足場" with the quantity 2.
struct OpenEditor {
    std::unique_ptr<QWidget> window;
    std::function<ds::ClientDataSet &()> lines;
    QList<grid::TMultiTitleJvDBGrid *> grids;  // left to right
    QString quantity;                          // the quantity column
};

class LineGridEditorsFixture : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10");
        // The settings that would make Up, Down and Enter copy from above are off.
        settings::Current().UPKEY_COPY = QStringLiteral("False");
        settings::Current().EnterKeyCopyFlg = QStringLiteral("False");
    }
    void TearDown() override
    {
        F_mitsumori_sub = nullptr;
        F_seikyu_sub = nullptr;
        EditorWindowFixture::TearDown();
    }

    // Whether the invoice's line carries its unit price 500 (without it,
    // only the amount).
    bool invoiceLinePriced = false;

public:
    OpenEditor estimate()
    {
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) VALUES "
             "('0000090001', 'E-1', '元', '切捨て', '切捨て', 10, '税抜')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', '0000000000', 0, '足場', 2, 500, "
             "1000)");
        return openEstimate(QStringLiteral("0000090001"), "0000090101");
    }
    // The estimate `id` as stored, line `line` focused.
    OpenEditor openEstimate(const QString &id, const char *line)
    {
        auto *w = new TF_mitsumori_sub(dm, lookup);
        OpenEditor e = opened(w, QStringLiteral("M_SU"));
        w->SetOpenId(id);
        w->resize(1900, 900);
        w->show();
        focus(*w, line);
        e.grids = {w->DBGrid1, w->DBGrid2};
        return e;
    }
    OpenEditor invoice()
    {
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000070001', 'S-7', '請求', "
             "'切捨て', '切捨て')");
        if (invoiceLinePriced)
            exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
                 "S_SU, S_TANKA, S_KEI, S_ID) VALUES ('0000070101', '0000071101', '0000000000', 0, 0, '足場', 2, "
                 "500, 1000, '0000070001')");
        else
            exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
                 "S_SU, S_KEI, S_ID) VALUES ('0000070101', '0000071101', '0000000000', 0, 0, '足場', 2, 1000, "
                 "'0000070001')");
        return openInvoice();
    }
    // Invoice 0000070001 as stored, its line 0000070101 current.
    OpenEditor openInvoice()
    {
        auto *w = new TF_seikyu_sub(dm, lookup);
        OpenEditor e = opened(w, QStringLiteral("S_SU"));
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        r.LOCATE_S_SUB_ID = QStringLiteral("0000070101");
        w->Apply(r);
        w->resize(1900, 900);
        w->show();
        e.grids = {w->DBGrid1, w->DBGrid2};
        return e;
    }
    OpenEditor order()
    {
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, "
             "TANKA_KUBUN) VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI) VALUES "
             "('0000061001', '0000060001', '0000090002', '足場', 2, 500, 1000)");
        return openOrder();
    }
    // Order 0000060001 as stored.
    OpenEditor openOrder()
    {
        auto *w = new TF_tyumon_sub(dm, lookup);
        OpenEditor e = opened(w, QStringLiteral("SU"));
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QStringLiteral("0000060001");
        w->Apply(r);
        w->resize(1600, 900);
        w->show();
        e.grids = {w->DBGrid1};
        return e;
    }

protected:
    // `w` owned by the returned editor, its lines those of its document.
    template <class Window>
    static OpenEditor opened(Window *w, const QString &quantity)
    {
        OpenEditor e;
        e.window.reset(w);
        e.lines = [w]() -> ds::ClientDataSet & { return w->Document().Lines(); };
        e.quantity = quantity;
        return e;
    }

    static QWidget *focused() { return QApplication::focusWidget(); }
    static void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(focused(), k, mods);
        QCoreApplication::processEvents();
    }
    static void type(const char *text)
    {
        for (const char *c = text; *c; ++c) {
            QTest::keyClick(focused(), *c);
            QCoreApplication::processEvents();
        }
    }
    static QString editorText()
    {
        auto *e = qobject_cast<QLineEdit *>(focused());
        return e ? e->text() : QStringLiteral("<no editor>");
    }
};
