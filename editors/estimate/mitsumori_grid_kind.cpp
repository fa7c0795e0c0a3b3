#include "editors/estimate/mitsumori_grid_kind.h"

#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_modes.h"

#include "app/grid/multi_title_grid.h"
#include "app/frame/keyhook.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/lookup_colours.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "platform/dataset/format_float.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "platform/tree/tree_model.h"

namespace mitsumori_grid {

const LineFields &Fields()
{
    static const LineFields f = [] {
        LineFields l;
        l.subId = QStringLiteral("M_SUB_ID");
        l.su = QStringLiteral("M_SU");
        l.kei = QStringLiteral("M_KEI");
        l.syokei = QStringLiteral("M_SYOKEI");
        l.costSu = QStringLiteral("Y_SU");
        l.costSyokei = QStringLiteral("Y_SYOKEI");
        l.parentPrices = {QStringLiteral("M_TANKA"), QStringLiteral("NEBIKI_RITSU"), QStringLiteral("SHIKIRI_RITSU"),
                          QStringLiteral("Y_TANKA")};
        l.parentAmounts = {QStringLiteral("M_KEI"), QStringLiteral("Y_KEI")};
        l.parentFixed = {QStringLiteral("SYUKEI_NAME")};
        l.kindBlue = {QStringLiteral("SHIKIRI_RITSU")};
        l.expenseInput = QStringLiteral("HATTYUSAKI_ID");
        l.category = QStringLiteral("SYUKEI_NAME");
        l.profitRate = QStringLiteral("RIEKI_RITSU");
        l.profitRateSum = QStringLiteral("SYOKEI_RIEKI_RITSU");
        l.sumCells = {{QStringLiteral("M_KEI"), QStringLiteral("M_SYOKEI")},
                      {QStringLiteral("Y_KEI"), QStringLiteral("Y_SYOKEI")},
                      {QStringLiteral("RIEKI"), QStringLiteral("SYOKEI_RIEKI")}};
        l.quantities = {QStringLiteral("M_SU"), QStringLiteral("Y_SU"), QStringLiteral("M_SU_SYOKEI")};
        l.prices = {QStringLiteral("TEIKA"), QStringLiteral("M_TANKA"), QStringLiteral("Y_TANKA")};
        l.calcColumns = {QStringLiteral("M_SU"), QStringLiteral("Y_SU"), QStringLiteral("M_TANKA"),
                         QStringLiteral("Y_TANKA")};
        l.pickers = {{QStringLiteral("SYUKEI_NAME"), QStringLiteral("A_SYUKEI_NAME_LIST")},
                     {QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("A_HATTYUSAKI_LIST")}};
        return l;
    }();
    return f;
}

QColor StandardBackground(const Colors &c, const RowValue &row, const LineKind &kind, const QString &field,
                          const QString &inputOrder, const CellPlace &place)
{
    return line_grid::StandardBackground(Fields(), c, row, kind, field, inputOrder == QStringLiteral("実行→見積"),
                                         place);
}

QString NodeCaption(const TMitsumoriTreeData &d, const CaptionFlags &flags)
{
    return line_grid::NodeCaption(
        {d.R_KOMOKU_NO, d.R_KOMOKU_NAME, d.R_SHIYO, d.R_M_SU.toDouble(), d.R_TANI, d.R_M_KEI.toDouble()}, flags);
}

QColor NodeFontColor(const TMitsumoriTreeData &d, const QColor &windowText)
{
    return line_grid::NodeFontColor(d.R_KUBUN_FLG, !d.R_KEIHI_RITSU.isZero(), windowText);
}

int NodeImageIndex(const TMitsumoriTree &tree, PVirtualNode n, bool selected)
{
    const TMitsumoriTreeData &d = tree.Data(n);
    bool ancestorHides = false;
    for (PVirtualNode a = tree.Parent(n); a != tree::NoNode; a = tree.Parent(a))
        if (tree.Data(a).R_HIDE_CHILD_FLG == QStringLiteral("○"))
            ancestorHides = true;
    return line_grid::NodeImageIndex(d.R_KUBUN_FLG, d.R_HIDE_CHILD_FLG == QStringLiteral("○"), tree.HasChildren(n),
                                     tree.Parent(n) == tree::NoNode, ancestorHides, selected);
}

}  // namespace mitsumori_grid

TMitsumoriGrids *MakeMitsumoriGrids(TF_mitsumori_sub &w)
{
    using namespace mitsumori_grid;
    window::LineGridHost host;
    host.locked = [&w](bool warn) { return w.Document().LockCheck(warn); };
    host.setEditKeys = [&w](bool on) {
        if (w.ACTIONS)
            w.ACTIONS->SetEditKeys(on);
    };
    host.costFirst = [&w] { return w.Document().M_Y_INPUT_ORDER() == mitsumori_modes::OrderYM; };
    host.printContext = [&w](const RowValue &row) {
        PrintContext p;
        TMitsumoriDocument &doc = w.Document();
        ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
        const QString formatId =
            doc.Header().Active() ? doc.Header().FieldByName(QStringLiteral("FORMAT_ID")).AsString() : QString();
        if (format && format->Active() && !formatId.isEmpty()) {
            const QString key = QStringLiteral("FORMAT_ID");
            p.Y_FLG = format->Lookup(key, formatId, QStringLiteral("Y_FLG")).toString();
            p.HIDE_CHILD_PRINT_FLG = format->Lookup(key, formatId, QStringLiteral("HIDE_CHILD_PRINT_FLG"));
        }
        TMitsumoriTree &t = doc.VST();
        const PVirtualNode n = t.Find(row(QStringLiteral("M_SUB_ID")).toString());
        if (n == tree::NoNode)
            return p;
        const PVirtualNode parent = t.Parent(n);
        if (parent != tree::NoNode) {
            p.hasParent = true;
            p.parentRMSu = t.Data(parent).R_M_SU.toDouble();
            p.parentRMKei = t.Data(parent).R_M_KEI.toDouble();
        }
        for (PVirtualNode a = parent; a != tree::NoNode; a = t.Parent(a))
            if (t.Data(a).R_HIDE_CHILD_FLG == QStringLiteral("○"))
                p.ancestorHidesChildren = true;
        return p;
    };
    host.pageBreakAfter = [&w](const QString &subId) {
        ds::ClientDataSet &h = w.Document().Header();
        return h.Active() && !h.FieldByName(QStringLiteral("FORMAT_ID")).AsString().isEmpty() &&
               w.Document().Module().M_KAI_P_ROW_LIST.contains(subId);
    };
    host.setMark = [&w](const QString &field, bool on) {
        TMitsumoriDocument &doc = w.Document();
        doc.TypeCell(doc.VST().FocusedNode, field, on ? QStringLiteral("1") : QString());
    };
    host.categoryColor = [](const QString &name) -> std::optional<QColor> { return SyukeiColour(name); };
    host.nodeLook = [&w](tree::NodeId n, bool selected, const QColor &windowText) {
        window::LineGridHost::NodeLook look;
        TMitsumoriTree &t = w.Document().VST();
        if (!t.IsValid(n))
            return look;
        const TMitsumoriTreeData &d = t.Data(n);
        look.text = NodeCaption(d, {w.V_KOMOKU_NAME_FLG, w.V_SHIYO_FLG, w.V_M_SU_FLG, w.V_M_KEI_FLG});
        look.color = NodeFontColor(d, windowText);
        look.image = NodeImageIndex(t, n, selected);
        return look;
    };
    return new TMitsumoriGrids(w, Fields(), std::move(host));
}
