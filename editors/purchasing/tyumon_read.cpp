/*
 * Offers the lines of an estimate for taking over into a purchase order. Load reads them into
 * rows_, builds a tree over them, then multiplies quantities and amounts down the tree and presets
 * the check marks; the tree comes first because the other two steps walk it. Each node finds its
 * row through the index in ROW. CheckedLines turns the checked nodes into order lines. OPEN_M_ID
 * and OPEN_HATTYUSAKI_ID must be set before Load.
 */
#include "editors/purchasing/tyumon_read.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

const QString TTyumonReadModel::Caption = QStringLiteral("実行予算を読込み");

namespace {

// The estimate's lines with the supplier of every saved order of the same
// estimate holding them; the estimate's id is bound, never written into
// the text.
const QString kSql = QStringLiteral(
    "SELECT M.*, T.T_SUB_ID, TM.HATTYUSAKI_ID AS TYUMON_HATTYUSAKI_ID FROM T_MITSUMORI_SUB M "
    "LEFT OUTER JOIN T_TYUMON_SUB T ON M.M_LINK_ID = T.M_LINK_ID AND T.M_ID = :M_ID1 "
    "LEFT OUTER JOIN T_TYUMON TM ON T.T_ID = TM.T_ID AND TM.M_ID = :M_ID2 "
    "WHERE M.M_ID = :M_ID3 AND M.M_PRINT_FLG IS NULL ORDER BY M.NODE_LEVEL, M.M_SUB_ID");

// A column the query does not return reads as empty.
QString text(ds::ClientDataSet &d, const char *n)
{
    const ds::Field *f = d.FindField(QString::fromLatin1(n));
    return f ? f->AsString() : QString();
}

Money money(ds::ClientDataSet &d, const char *n)
{
    const ds::Field *f = d.FindField(QString::fromLatin1(n));
    return f && !f->IsNull() ? f->AsMoney() : Money();
}

bool isSum(const QString &k) { return k == u"小計" || k == u"合計"; }

}  // namespace

TTyumonReadModel::TTyumonReadModel(TDM_db_m &m) : m_(m) {}

// The dataset belongs to the database module, so it is closed here and not deleted.
TTyumonReadModel::~TTyumonReadModel()
{
    if (m_.CDS_TYUMON_READ)
        m_.CDS_TYUMON_READ->Close();
}

// On false the model is empty and does not keep the lines of an earlier load. rows_ and levels_
// run in parallel: entry i of both comes from the same record.
bool TTyumonReadModel::Load()
{
    tree_.Clear();
    rows_.clear();
    levels_.clear();
    if (!m_.CDS_TYUMON_READ || !m_.DB_CONNECT_CHK())
        return false;
    ds::ClientDataSet &d = *m_.CDS_TYUMON_READ;
    d.Close();
    d.CommandText = kSql;
    for (const char *p : {"M_ID1", "M_ID2", "M_ID3"})
        d.Params()[QString::fromLatin1(p)] = OPEN_M_ID;
    d.Open(m_.SQLC_DB);
    for (d.First(); !d.Eof(); d.Next()) {
        TYosanTreeData r;
        r.R_M_SUB_ID = text(d, "M_SUB_ID");
        r.R_M_LINK_ID = text(d, "M_LINK_ID");
        r.R_P_M_LINK_ID = text(d, "P_M_LINK_ID");
        r.R_KOMOKU_NO = text(d, "KOMOKU_NO");
        r.R_KOMOKU_NAME = text(d, "KOMOKU_NAME");
        r.R_SHIYO = text(d, "SHIYO");
        r.R_TANI = text(d, "TANI");
        r.R_TEKIYO = text(d, "TEKIYO");
        r.R_KUBUN_FLG = text(d, "KUBUN_FLG");
        r.R_TYUMON_HATTYUSAKI_ID = text(d, "TYUMON_HATTYUSAKI_ID");
        r.R_TYUMON_HATTYUSAKI_NAME = text(d, "TYUMON_HATTYUSAKI_NAME");
        r.R_HATTYUSAKI_ID = text(d, "HATTYUSAKI_ID");
        r.R_HATTYUSAKI_NAME = text(d, "HATTYUSAKI_NAME");
        r.R_TENKI_KUBUN = text(d, "TENKI_KUBUN");
        r.R_HIDE_CHILD_FLG = text(d, "HIDE_CHILD_FLG");
        r.R_TAX_FLG = text(d, "TAX_FLG");
        // The _M copies keep the values as stored; A_SU_TENKAI works out the others from them.
        r.R_Y_SU = r.R_Y_SU_M = money(d, "Y_SU");
        r.R_Y_TANKA = money(d, "Y_TANKA");
        r.R_Y_KEI = r.R_Y_KEI_M = money(d, "Y_KEI");
        r.R_Y_SYOKEI = r.R_Y_SYOKEI_M = money(d, "Y_SYOKEI");
        rows_.push_back(std::move(r));
        const ds::Field *level = d.FindField(QStringLiteral("NODE_LEVEL"));
        levels_.push_back(level && !level->IsNull() ? level->AsInteger() : 0);
    }
    A_MAKE_VST();
    A_SU_TENKAI();
    A_NODE_CHECK_INI();
    return true;
}

// Depends on the query's order by NODE_LEVEL: a parent must have its key set before its children
// look for it. A line whose parent is not found is left out and sets no key, so its own children
// drop out with it.
void TTyumonReadModel::A_MAKE_VST()
{
    tree_.Clear();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TYosanTreeData &r = rows_[i];
        tree::NodeId parent = tree::NoNode;
        if (levels_[i] > 0) {
            parent = tree_.Find(r.R_P_M_LINK_ID);
            if (parent == tree::NoNode)
                continue;  // its parent is not offered
        }
        const tree::NodeId n = tree_.AddChild(parent);
        readlines::TReadData &t = tree_.Data(n);
        t.R_SUB_ID = r.R_M_SUB_ID;
        t.R_LINK_ID = r.R_M_LINK_ID;
        t.R_P_LINK_ID = r.R_P_M_LINK_ID;
        t.R_KUBUN_FLG = r.R_KUBUN_FLG;
        t.R_HIDE_CHILD_FLG = r.R_HIDE_CHILD_FLG;
        t.ROW = static_cast<int>(i);
        // The first node of a link keeps the key: children hang under it.
        if (tree_.Find(r.R_M_LINK_ID) == tree::NoNode)
            tree_.SetKey(n, r.R_M_LINK_ID);
        tree_.SetExpanded(n, true);
    }
    tree_.FocusedNode = tree_.First();
}

// Multiplies a line by the quantity of each ancestor marked 単価, divided by 100 if that ancestor's
// unit is a percent sign. A quantity of 2 under a parent of 3 gives 6; a further such ancestor of
// 200 % makes it 6 × 2 = 12. Factors come from the _M values, so none is applied twice and a
// repeated run gives the same result.
void TTyumonReadModel::A_SU_TENKAI()
{
    const Money hundred = Money::fromInt(100);
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n)) {
        if (tree_.Level(n) == 0)
            continue;
        TYosanTreeData &r = rows_[static_cast<size_t>(tree_.Data(n).ROW)];
        Money su = r.R_Y_SU_M, kei = r.R_Y_KEI_M, syokei = r.R_Y_SYOKEI_M;
        for (tree::NodeId a = tree_.Parent(n); a != tree::NoNode; a = tree_.Parent(a)) {
            const TYosanTreeData &p = Data(a);
            if (p.R_TENKI_KUBUN == u"単価") {
                Money f = p.R_Y_SU_M;
                if (p.R_TANI == u"%" || p.R_TANI == u"％")
                    f = Money::div(f, hundred);
                su = Money::mul(su, f);
                kei = Money::mul(kei, f);
                syokei = Money::mul(syokei, f);
            }
        }
        r.R_Y_SU = su;
        r.R_Y_KEI = kei;
        r.R_Y_SYOKEI = syokei;
    }
}

// Checks a line if its supplier is the one in OPEN_HATTYUSAKI_ID and it carries no order's
// supplier yet. A line without a supplier is left unchecked even when OPEN_HATTYUSAKI_ID is empty
// too.
void TTyumonReadModel::A_NODE_CHECK_INI()
{
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n)) {
        const TYosanTreeData &r = Data(n);
        const bool off = r.R_HATTYUSAKI_ID.isEmpty() || !r.R_TYUMON_HATTYUSAKI_ID.isEmpty() ||
                         r.R_HATTYUSAKI_ID != OPEN_HATTYUSAKI_ID;
        tree_.SetChecked(n, !off);
    }
}

// Ignores the line's own supplier but still leaves out lines that carry an order's supplier.
void TTyumonReadModel::A_ALL_ON()
{
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        tree_.SetChecked(n, Data(n).R_TYUMON_HATTYUSAKI_ID.isEmpty());
}

// Partly checked nodes do not count, just as in CheckedLines, so the two agree in number.
int TTyumonReadModel::CheckedCount() const
{
    int c = 0;
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        c += tree_.CheckState(n) == Qt::Checked;
    return c;
}

std::vector<tyumonread::Line> TTyumonReadModel::CheckedLines() const
{
    std::vector<tyumonread::Line> out;
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n)) {
        if (tree_.CheckState(n) != Qt::Checked)
            continue;
        const TYosanTreeData &r = Data(n);
        tyumonread::Line l;
        if (isSum(r.R_KUBUN_FLG))
            l.kubun = r.R_KUBUN_FLG;
        l.mLinkId = r.R_M_LINK_ID;
        l.komokuNo = r.R_KOMOKU_NO;
        l.komokuName = r.R_KOMOKU_NAME;
        l.shiyo = r.R_SHIYO;
        l.taxFlg = r.R_TAX_FLG;
        // The multiplied quantity goes with the unmultiplied unit price: 2 at 100 under a factor
        // of 3 becomes quantity 6, price 100 and amount 600.
        l.su = r.R_Y_SU;
        l.tani = r.R_TANI;
        // A line with children passes on neither price nor amount, whether or not those children
        // are checked.
        if (!tree_.HasChildren(n)) {
            l.tanka = r.R_Y_TANKA;
            l.kei = r.R_Y_KEI;
        }
        l.tekiyo = r.R_TEKIYO;
        out.push_back(std::move(l));
    }
    return out;
}
