/*
 * Gives the shared line grids what is particular to the invoice: the fields behind the arithmetic,
 * the right grid's columns, the layout names and a host of callbacks. The first three are fixed
 * tables and names. The host is the live part: the shared grids call its lambdas, which go through
 * the window on each call, so no invoice data is kept here. The mark characters are used both by
 * the column table and by the host's setMark.
 */
#include "editors/invoice/seikyu_grids.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_actions.h"
#include "editors/window/grid_modes.h"
#include "platform/dataset/dataset.h"

namespace seikyu_grid {

using line_grid::LineFields;

const LineFields &Fields()
{
    // Built on the first call and shared afterwards, so callers may keep the reference. Members
    // not set here stay at their LineFields defaults.
    static const LineFields f = [] {
        LineFields l;
        l.subId = QStringLiteral("S_SUB_ID");
        l.su = QStringLiteral("S_SU");
        l.kei = QStringLiteral("S_KEI");
        l.syokei = QStringLiteral("S_SYOKEI");
        l.parentPrices = {QStringLiteral("S_TANKA"), QStringLiteral("NEBIKI_RITSU")};
        l.sumCells = {{QStringLiteral("S_KEI"), QStringLiteral("S_SYOKEI")}};
        l.quantities = {QStringLiteral("S_SU")};
        l.prices = {QStringLiteral("TEIKA"), QStringLiteral("S_TANKA")};
        l.calcColumns = {QStringLiteral("S_SU"), QStringLiteral("S_TANKA")};
        return l;
    }();
    return f;
}

QList<grid::GridColumn> Grid2Columns(bool teika, int pointSize)
{
    using grid_modes::ColumnDef;
    // listPrice marks a column that goes away with the list price: of the 11 rows below, teika
    // false keeps 9, without TEIKA and NEBIKI_RITSU.
    struct Def {
        ColumnDef column;
        bool listPrice;
    };
    // Columns are added in this order. The ● and ※ of ROUMUHI_FLG and TAX_FLG are the characters
    // setMark writes to those fields, so change both places together.
    static const Def defs[] = {
        {{"S_SU", "請求;数量", 45}, false},
        {{"TANI", "単位;", 40, true}, false},
        {{"TEIKA", "定価;", 60, true}, true},
        {{"NEBIKI_RITSU", "値引;率", 35, true}, true},
        {{"S_TANKA", "請求単価;", 60}, false},
        {{"S_KEI", "請求金額;", 65, false, true}, false},
        {{"TEKIYO", "備考;", 170, true, false, true}, false},
        {{"MEMO", "メモ;", 150, true, false, true}, false},
        {{"ROUMUHI_FLG", "労;務", 20, false, false, true, "●"}, false},
        {{"TAX_FLG", "非;税", 20, false, false, true, "※"}, false},
        {{"HIDE_CHILD_FLG", "隠;層", 20, false, true, true}, false},
    };
    QList<grid::GridColumn> out;
    for (const Def &d : defs)
        if (teika || !d.listPrice)
            out.push_back(grid_modes::MakeColumn(d.column, pointSize));
    return out;
}

QString Grid1ModeLayoutName(bool teika)
{
    return teika ? QStringLiteral("F_seikyu_sub_GRID1_UCHWAKE_T_S") : QStringLiteral("F_seikyu_sub_GRID1_UCHWAKE_S");
}

// Each mode has a name of its own because the column sets differ: a layout stored for 11 columns
// would not fit 9.
QString Grid2LayoutName(bool teika)
{
    return teika ? QStringLiteral("F_seikyu_sub_GRID2_UCHWAKE_T_S") : QStringLiteral("F_seikyu_sub_GRID2_UCHWAKE_S");
}

QString NodeText(const TSeikyuTreeData &d, const line_grid::CaptionFlags &flags)
{
    // The values are matched by position, so their order must follow the first parameter of
    // NodeCaption.
    return line_grid::NodeCaption(
        {d.R_KOMOKU_NO, d.R_KOMOKU_NAME, d.R_SHIYO, d.R_S_SU.toDouble(), d.R_TANI, d.R_S_KEI.toDouble()}, flags);
}

window::LineGridHost MakeHost(TF_seikyu_sub &w)
{
    using namespace line_grid;
    // The lambdas hold the window by reference, so the host must not be used once the window is
    // gone.
    window::LineGridHost host;
    host.locked = [&w](bool warn) { return w.Document().LockCheck(warn); };
    host.setEditKeys = [&w](bool on) {
        if (w.COMMANDS)
            w.COMMANDS->SetEditKeys(on);
    };
    host.printContext = [&w](const RowValue &row) {
        PrintContext p;
        TSeikyuDocument &doc = w.Document();
        ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
        const QString formatId =
            doc.Header().Active() ? doc.Header().FieldByName(QStringLiteral("FORMAT_ID")).AsString() : QString();
        // Without an open format table or a chosen format, the two print flags keep their
        // defaults.
        if (format && format->Active() && !formatId.isEmpty()) {
            const QString key = QStringLiteral("FORMAT_ID");
            p.Y_FLG = format->Lookup(key, formatId, QStringLiteral("Y_FLG")).toString();
            p.HIDE_CHILD_PRINT_FLG = format->Lookup(key, formatId, QStringLiteral("HIDE_CHILD_PRINT_FLG"));
        }
        // The parent is that of the node carrying the row's link id.
        TSeikyuTree &t = doc.VST();
        const QString link = row(QStringLiteral("S_LINK_ID")).toString();
        tree::NodeId n = tree::NoNode;
        // Stops at the first node with the link id. When none matches, the context goes back with
        // the format's flags but no parent.
        for (tree::NodeId i = t.First(); i != tree::NoNode; i = t.Next(i))
            if (t.Data(i).R_S_LINK_ID == link) {
                n = i;
                break;
            }
        if (n == tree::NoNode)
            return p;
        const tree::NodeId parent = t.Parent(n);
        if (parent != tree::NoNode) {
            p.hasParent = true;
            p.parentRMSu = t.Data(parent).R_S_SU.toDouble();
            p.parentRMKei = t.Data(parent).R_S_KEI.toDouble();
        }
        // Starts at the parent, so the row's own flag does not count. One ○ at any height is
        // enough, such as a marked grandparent above an unmarked parent.
        for (tree::NodeId a = parent; a != tree::NoNode; a = t.Parent(a))
            if (t.Data(a).R_HIDE_CHILD_FLG == QStringLiteral("○"))
                p.ancestorHidesChildren = true;
        return p;
    };
    host.pageBreakAfter = [&w](const QString &subId) {
        return w.Document().Module().S_KAI_P_ROW_LIST.contains(subId);
    };
    host.setMark = [&w](const QString &field, bool on) {
        ds::ClientDataSet &lines = w.Document().Lines();
        if (!lines.Active() || lines.IsEmpty())
            return;
        // Only a browsing dataset is switched to edit; a line already being edited or inserted
        // goes on in its state. The mark is not posted here.
        if (lines.State() == ds::DataSetState::Browse)
            lines.Edit();
        ds::Field &f = lines.FieldByName(field);
        if (on)
            f.SetAsString(field == QLatin1String("TAX_FLG") ? QStringLiteral("※") : QStringLiteral("●"));
        else
            f.Clear();
    };
    host.nodeLook = [&w](tree::NodeId n, bool selected, const QColor &windowText) {
        window::LineGridHost::NodeLook look;
        TSeikyuTree &t = w.Document().VST();
        if (!t.IsValid(n))
            return look;
        const TSeikyuTreeData &d = t.Data(n);
        look.text = NodeText(d, w.CaptionFlags());
        look.color = NodeFontColor(d.R_KUBUN_FLG, !d.R_KEIHI_RITSU.isZero(), windowText);
        bool ancestorHides = false;
        // The same climb as in printContext; the node's own ○ goes to NodeImageIndex as a separate
        // argument.
        for (tree::NodeId a = t.Parent(n); a != tree::NoNode; a = t.Parent(a))
            if (t.Data(a).R_HIDE_CHILD_FLG == QStringLiteral("○"))
                ancestorHides = true;
        look.image = NodeImageIndex(d.R_KUBUN_FLG, d.R_HIDE_CHILD_FLG == QStringLiteral("○"), t.HasChildren(n),
                                    t.Parent(n) == tree::NoNode, ancestorHides, selected);
        return look;
    };
    return host;
}

}  // namespace seikyu_grid
