#include "editors/purchasing/yosan_syukei_model.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <QHash>

#include <algorithm>

const QString TYosanSyukeiModel::AllId = QStringLiteral("-2");
const QString TYosanSyukeiModel::BlankId = QStringLiteral("-1");
const QString TYosanSyukeiModel::AllText = QStringLiteral("<すべて>");
const QString TYosanSyukeiModel::BlankText = QStringLiteral("<空白>");
const QString TYosanSyukeiModel::TotalText = QStringLiteral("合　　　　計");
const QString TYosanSyukeiModel::Ascending = QStringLiteral("昇順");
const QString TYosanSyukeiModel::Descending = QStringLiteral("降順");
const QString TYosanSyukeiModel::DeleteQuestionText = QStringLiteral("選択している注文書を削除してよろしいですか？");
const QString TYosanSyukeiModel::DeleteFailText = QStringLiteral("削除に失敗しました。");
const QString TYosanSyukeiModel::OrderLockedText = QStringLiteral("この注文書はロックされています。");

namespace {

using D = TJikkoTreeData;

// A leaf of the budget tree that counts: no children, not a closing line.
bool counts(const tree::Tree<D> &t, tree::NodeId n) { return !t.HasChildren(n) && !t.Data(n).IsClosingLine(); }

QString supplierCode(const QString &id)
{
    if (!DM_db_lookup || !DM_db_lookup->CDS_T_HATTYUSAKI || !DM_db_lookup->CDS_T_HATTYUSAKI->Active())
        return {};
    const QVariant v =
        DM_db_lookup->CDS_T_HATTYUSAKI->Lookup(QStringLiteral("HATTYUSAKI_ID"), id, QStringLiteral("HATTYUSAKI_CD"));
    return v.isNull() ? QString() : v.toString();
}

Money priceOf(Money kei, Money su) { return su.isZero() ? Money() : Money::div(kei, su); }

}  // namespace

TYosanSyukeiModel::TYosanSyukeiModel(TYosanModel &budget, ds::ClientDataSet &totals)
    : budget_(budget), totals_(totals)
{
    box_ = {{AllId, AllText}};
}

// ---- Totals ----

void TYosanSyukeiModel::appendTotalRow(const QString &id, const QString &cd, const QString &name, int sortId2,
                                       Money m, Money y, Money t, Money zan)
{
    ds::ClientDataSet &d = totals_;
    d.Append();
    d.FieldByName(QStringLiteral("HATTYUSAKI_ID")).SetAsString(id);
    d.FieldByName(QStringLiteral("HATTYUSAKI_CD")).SetAsString(cd);
    d.FieldByName(QStringLiteral("HATTYUSAKI_NAME")).SetAsString(name);
    d.FieldByName(QStringLiteral("SORT_ID2")).SetAsInteger(sortId2);
    d.FieldByName(QStringLiteral("M_KEI")).SetAsMoney(m);
    d.FieldByName(QStringLiteral("Y_KEI")).SetAsMoney(y);
    d.FieldByName(QStringLiteral("T_KEI")).SetAsMoney(t);
    d.FieldByName(QStringLiteral("YOSAN_ZAN")).SetAsMoney(zan);
    d.Post();
}

void TYosanSyukeiModel::A_GOKEI()
{
    ds::ClientDataSet &d = totals_;
    const ds::ControlsOff off(d);
    d.Close();
    d.CreateDataSet();

    // The rows in the order their suppliers first appear in the tree.
    struct Row {
        QString id, name;
        Money m, y, t, zan;
    };
    std::vector<Row> rows;
    QHash<QString, size_t> rowOf;
    Money sumM, sumY, sumT;
    const tree::Tree<D> &t = budget_.VST();
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (!counts(t, n))
            continue;
        const D &r = t.Data(n);
        QString id = r.R_TYUMON_HATTYUSAKI_ID, name = r.R_TYUMON_HATTYUSAKI_NAME;
        if (id.isEmpty()) {
            id = r.R_HATTYUSAKI_ID;
            name = r.R_HATTYUSAKI_NAME;
        }
        if (id.isEmpty()) {
            id = BlankId;
            name = BlankText;
        }
        auto it = rowOf.find(id);
        if (it == rowOf.end()) {
            it = rowOf.insert(id, rows.size());
            rows.push_back({id, name, {}, {}, {}, {}});
        }
        Row &row = rows[*it];
        row.m += r.R_M_KEI;
        row.y += r.R_Y_KEI;
        row.t += r.R_T_KEI;
        row.zan += r.R_YOSAN_ZAN;
        sumM += r.R_M_KEI;
        sumY += r.R_Y_KEI;
        sumT += r.R_T_KEI;
    }
    if (t.First() != tree::NoNode) {
        for (const Row &r : rows)
            appendTotalRow(r.id, r.id == BlankId ? QString() : supplierCode(r.id), r.name, 0, r.m, r.y, r.t, r.zan);
        appendTotalRow(AllId, QString(), TotalText, 2, sumM, sumY, sumT, sumY - sumT);
    }
    A_GRID_SORT();
    A_CB_READ();
}

void TYosanSyukeiModel::A_GRID_SORT()
{
    ds::ClientDataSet &d = totals_;
    if (!d.Active())
        return;
    const ds::ControlsOff off(d);
    d.SetIndexFieldNames(QStringLiteral("SORT_ID2;%1;HATTYUSAKI_ID").arg(ORDER_COLUMN));
    if (SORT_DIRECTION == Descending) {
        int id = d.RecordCount();
        ds::Field &sortId = d.FieldByName(QStringLiteral("SORT_ID"));
        // Numbered in the ascending order, then shown by those numbers: the
        // order does not depend on SORT_ID while it is written.
        for (d.First(); !d.Eof(); d.Next()) {
            d.Edit();
            sortId.SetAsInteger(id--);
            d.Post();
        }
        d.SetIndexFieldNames(QStringLiteral("SORT_ID2;SORT_ID;HATTYUSAKI_ID"));
    }
    d.First();
}

void TYosanSyukeiModel::TitleClick(const QString &field)
{
    ORDER_COLUMN = field;
    SORT_DIRECTION = SORT_DIRECTION == Ascending ? Descending : Ascending;
    A_GRID_SORT();
}

QString TYosanSyukeiModel::Title(const QString &field, const QString &label) const
{
    if (field != ORDER_COLUMN)
        return label;
    return label + (SORT_DIRECTION == Ascending ? QStringLiteral(";△") : QStringLiteral(";▽"));
}

// ---- Supplier box ----

void TYosanSyukeiModel::A_CB_READ()
{
    box_ = {{AllId, AllText}};
    ds::ClientDataSet &d = totals_;
    if (d.Active() && d.RecordCount() > 1) {
        const ds::ControlsOff off(d);
        const int rec = d.RecNo();
        for (d.First(); !d.Eof(); d.Next()) {
            const QString id = d.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString();
            if (id != AllId)
                box_.emplace_back(id, d.FieldByName(QStringLiteral("HATTYUSAKI_NAME")).AsString());
        }
        d.SetRecNo(rec);
    }
    CB_INDEX = 0;
}

QString TYosanSyukeiModel::ChosenId() const
{
    return CB_INDEX >= 0 && CB_INDEX < static_cast<int>(box_.size()) ? box_[static_cast<size_t>(CB_INDEX)].first
                                                                      : AllId;
}

QString TYosanSyukeiModel::ChosenText() const
{
    return CB_INDEX >= 0 && CB_INDEX < static_cast<int>(box_.size()) ? box_[static_cast<size_t>(CB_INDEX)].second
                                                                      : AllText;
}

bool TYosanSyukeiModel::SelectSupplier(const QString &id)
{
    for (size_t i = 0; i < box_.size(); ++i)
        if (box_[i].first == id) {
            CB_INDEX = static_cast<int>(i);
            return true;
        }
    return false;
}

// ---- Breakdown ----

void TYosanSyukeiModel::A_MAKE_VST()
{
    const QString chosen = ChosenId();
    tree_.Clear();
    tree_.FocusedNode = tree::NoNode;
    const tree::Tree<D> &t = budget_.VST();
    if (t.First() == tree::NoNode)
        return;

    // A group is found by the key of its matching fields; the groups' keys
    // change when a joining line empties a field, so each node knows its key.
    auto keyOf = [this](const D &r) {
        QString k = r.R_KOMOKU_NAME.trimmed();
        k += QChar(0x1f);
        if (SHIYO_USE_FLG)
            k += r.R_SHIYO.trimmed();
        k += QChar(0x1f);
        if (TANI_USE_FLG)
            k += r.R_TANI.trimmed();
        k += QChar(0x1f);
        if (M_TANKA_USE_FLG)
            k += QString::number(r.R_M_TANKA.raw());
        k += QChar(0x1f);
        if (Y_TANKA_USE_FLG)
            k += QString::number(r.R_Y_TANKA.raw());
        k += QChar(0x1f);
        if (TEKIYO_USE_FLG)
            k += r.R_TEKIYO;
        return k;
    };
    // Groups of a key in the order they were made (the first match in tree order).
    QHash<QString, std::vector<tree::NodeId>> groups;
    QHash<tree::NodeId, QString> keys;
    auto index = [&](tree::NodeId g, const QString &k) {
        std::vector<tree::NodeId> &v = groups[k];
        v.insert(std::upper_bound(v.begin(), v.end(), g), g);
        keys.insert(g, k);
    };
    auto unindex = [&](tree::NodeId g) {
        std::vector<tree::NodeId> &v = groups[keys.value(g)];
        v.erase(std::find(v.begin(), v.end(), g));
    };

    Footer f;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (!counts(t, n))
            continue;
        const D &r = t.Data(n);
        if (chosen == BlankId) {
            if (!r.R_HATTYUSAKI_ID.isEmpty() || !r.R_TYUMON_HATTYUSAKI_ID.isEmpty())
                continue;
        } else if (chosen != AllId) {
            const QString &id = r.R_TYUMON_HATTYUSAKI_ID.isEmpty() ? r.R_HATTYUSAKI_ID : r.R_TYUMON_HATTYUSAKI_ID;
            if (id != chosen)
                continue;
        }
        f.M_KEI += r.R_M_KEI;
        f.Y_KEI += r.R_Y_KEI;
        f.T_KEI += r.R_T_KEI;

        D line = r;
        line.R_P_M_LINK_ID.clear();
        line.R_TENKI_KUBUN.clear();
        line.R_HIDE_CHILD_FLG.clear();
        line.R_KEIHI_HASU_SYORI.clear();
        line.R_KEIHI_RITSU = line.R_KEIHI_RIEKI_RITSU = line.R_KEIHI_MARUME = Money();
        line.R_TANKA_MARUME = 0;
        line.R_SYUKEI_NAME.clear();
        line.R_T_JYOKYO_FLG.clear();
        line.R_YOSAN_ZAN = line.R_Y_KEI - line.R_T_KEI;
        line.R_YOSAN_ZAN_SYOKEI = line.R_Y_SYOKEI - line.R_T_SYOKEI;

        const QString k = keyOf(line);
        auto it = groups.find(k);
        if (it == groups.end() || it->empty()) {
            const tree::NodeId g = tree_.AddChild(tree::NoNode);
            tree_.Data(g) = line;
            index(g, k);
            continue;
        }
        const tree::NodeId g = it->front();
        if (!tree_.HasChildren(g))
            tree_.Data(tree_.AddChild(g)) = tree_.Data(g);
        tree_.Data(tree_.AddChild(g)) = line;

        D &a = tree_.Data(g);
        for (QString *s : {&a.R_M_SUB_ID, &a.R_M_LINK_ID, &a.R_KOMOKU_NO, &a.R_TYUMON_HATTYUSAKI_ID,
                           &a.R_TYUMON_HATTYUSAKI_NAME, &a.R_HATTYUSAKI_ID, &a.R_HATTYUSAKI_NAME, &a.R_T_ID,
                           &a.R_T_SUB_ID, &a.R_T_NO, &a.R_T_KOMOKU_NO, &a.R_T_KOMOKU_NAME, &a.R_T_SHIYO, &a.R_T_BIKOU,
                           &a.R_HAKKO_DATE})
            s->clear();
        a.R_KOMOKU_NAME = line.R_KOMOKU_NAME;
        for (auto m : {&D::R_SHIYO, &D::R_TANI, &D::R_T_TANI, &D::R_TEKIYO})
            if (a.*m != line.*m)
                (a.*m).clear();
        for (auto m : {&D::R_M_SU, &D::R_M_SU_M, &D::R_M_KEI, &D::R_M_KEI_M, &D::R_M_SYOKEI, &D::R_M_SYOKEI_M,
                       &D::R_Y_SU, &D::R_Y_SU_M, &D::R_Y_KEI, &D::R_Y_KEI_M, &D::R_Y_SYOKEI, &D::R_Y_SYOKEI_M,
                       &D::R_T_SU, &D::R_T_KEI, &D::R_T_SYOKEI})
            a.*m += line.*m;
        if (a.R_M_TANKA != line.R_M_TANKA)
            a.R_M_TANKA = priceOf(a.R_M_KEI, a.R_M_SU);
        if (a.R_Y_TANKA != line.R_Y_TANKA)
            a.R_Y_TANKA = priceOf(a.R_Y_KEI, a.R_Y_SU);
        if (a.R_T_TANKA != line.R_T_TANKA)
            a.R_T_TANKA = priceOf(a.R_T_KEI, a.R_T_SU);
        a.R_YOSAN_ZAN += line.R_YOSAN_ZAN;
        a.R_YOSAN_ZAN_SYOKEI += line.R_YOSAN_ZAN_SYOKEI;
        const QString nk = keyOf(a);
        if (nk != k) {
            unindex(g);
            index(g, nk);
        }
    }
    f.ZAN = f.Y_KEI - f.T_KEI;
    footer_ = f;
    A_TANI_CHK();
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        tree_.SetExpanded(n, false);
    tree_.FocusedNode = tree_.First();
    if (SORT_COLUMN >= 0)
        SortTree();
}

void TYosanSyukeiModel::A_TANI_CHK()
{
    for (tree::NodeId g = tree_.FirstChild(tree::NoNode); g != tree::NoNode; g = tree_.NextSibling(g)) {
        if (!tree_.HasChildren(g))
            continue;
        std::optional<QString> m, y, o;
        auto take = [](std::optional<QString> &c, const QString &v) {
            if (!c)
                c = v;
            else if (*c != v)
                c = QString();
        };
        for (tree::NodeId c = tree_.FirstChild(g); c != tree::NoNode; c = tree_.NextSibling(c)) {
            const D &r = tree_.Data(c);
            if (!r.R_M_SU_M.isZero())
                take(m, r.R_TANI);
            if (!r.R_Y_SU_M.isZero())
                take(y, r.R_TANI);
            if (!r.R_T_SU.isZero())
                take(o, r.R_T_TANI);
        }
        tree_.Data(g).R_TANI = m.value_or(QString());
        tree_.Data(g).R_T_TANI = o.value_or(QString());
    }
}

tree::NodeId TYosanSyukeiModel::FindNode(const QString &mSubId) const
{
    if (mSubId.isEmpty())
        return tree::NoNode;
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        if (tree_.Data(n).R_M_SUB_ID == mSubId)
            return n;
    return tree::NoNode;
}

// ---- Tree sort ----

const std::vector<TYosanSyukeiModel::Column> &TYosanSyukeiModel::Columns()
{
    static const std::vector<Column> c = {
        {"項目", &D::R_KOMOKU_NAME},
        {"規格・摘要", &D::R_SHIYO},
        {"見積\r\n数量", nullptr, &D::R_M_SU_M},
        {"合計\r\n数量", nullptr, &D::R_M_SU},
        {"単位", &D::R_TANI},
        {"見積単価", nullptr, &D::R_M_TANKA},
        {"見積金額", nullptr, &D::R_M_KEI},
        {"実行\r\n数量", nullptr, &D::R_Y_SU_M},
        {"合計\r\n数量", nullptr, &D::R_Y_SU},
        {"単位", &D::R_TANI},
        {"実行単価", nullptr, &D::R_Y_TANKA},
        {"実行金額", nullptr, &D::R_Y_KEI},
        {"注文\r\n数量", nullptr, &D::R_T_SU},
        {"単位", &D::R_T_TANI},
        {"注文単価", nullptr, &D::R_T_TANKA},
        {"注文金額", nullptr, &D::R_T_KEI},
        {"予算残高", nullptr, &D::R_YOSAN_ZAN},
        {"予定発注先", &D::R_HATTYUSAKI_NAME},
        {"発注先", &D::R_TYUMON_HATTYUSAKI_NAME},
        {"注文日", &D::R_HAKKO_DATE},
        {"注文No", &D::R_T_NO},
        {"注文備考", &D::R_T_BIKOU},
        {"見積備考", &D::R_TEKIYO},
        {"メモ", &D::R_MEMO},
        {"見積\r\n非税", &D::R_TAX_FLG},
        {"注文\r\n非税", &D::R_T_TAX_FLG},
    };
    return c;
}

void TYosanSyukeiModel::HeaderClick(int column)
{
    if (column < 0 || column >= static_cast<int>(Columns().size()))
        return;
    SORT_COLUMN = column;
    SORT_DESCENDING = !SORT_DESCENDING;
    SortTree();
}

void TYosanSyukeiModel::SortTree()
{
    if (SORT_COLUMN < 0 || SORT_COLUMN >= static_cast<int>(Columns().size()))
        return;
    const Column &col = Columns()[static_cast<size_t>(SORT_COLUMN)];
    auto less = [&](tree::NodeId a, tree::NodeId b) {
        const D &x = tree_.Data(a), &y = tree_.Data(b);
        int c;
        if (col.text)
            c = QString::compare(x.*col.text, y.*col.text, Qt::CaseInsensitive);
        else
            c = x.*col.number < y.*col.number ? -1 : (y.*col.number < x.*col.number ? 1 : 0);
        return SORT_DESCENDING ? c > 0 : c < 0;
    };
    std::vector<tree::NodeId> parents{tree::NoNode};
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        if (tree_.HasChildren(n))
            parents.push_back(n);
    for (tree::NodeId p : parents) {
        std::vector<tree::NodeId> kids;
        for (tree::NodeId c = tree_.FirstChild(p); c != tree::NoNode; c = tree_.NextSibling(c))
            kids.push_back(c);
        std::stable_sort(kids.begin(), kids.end(), less);
        for (tree::NodeId c : kids)
            tree_.MoveToLastChild(c, p);
    }
}

// ---- Orders ----

TYosanSyukeiModel::DeleteResult TYosanSyukeiModel::DeleteOrder(const QString &tId)
{
    TDM_db_m *m = DM_db_m;
    if (!m || tId.isEmpty())
        return DeleteResult::Failed;
    if (DM_db_lookup && DM_db_lookup->LockFlagOn("USE_FLG") && DM_db_lookup->LockFlagOn("DELETE_FLG")) {
        bool locked = true;  // unreadable: left alone
        try {
            fb::Statement q(m->SQLC_DB, QStringLiteral("SELECT LOCK_FLG FROM T_TYUMON WHERE T_ID = :T_ID"));
            q.set(QStringLiteral("T_ID"), tId);
            q.open();
            locked = q.fetch() && !q.isNull(0);
        } catch (const std::exception &) {
        }
        if (locked)
            return DeleteResult::Locked;
    }
    if (m->TYUMON_DELETE(tId))
        return DeleteResult::Deleted;
    return m->LastRowBusy ? DeleteResult::Busy : DeleteResult::Failed;
}

void TYosanSyukeiModel::Refresh(const QString &mSubId)
{
    budget_.Load(budget_.OPEN_M_ID(), budget_.SummaryDate());
    Rebuild(mSubId);
}

void TYosanSyukeiModel::Rebuild(const QString &mSubId)
{
    A_GOKEI();
    A_MAKE_VST();
    const tree::NodeId n = FindNode(mSubId);
    tree_.FocusedNode = n != tree::NoNode ? n : tree_.First();
}

std::vector<tyumonread::SummaryRow> TYosanSyukeiModel::OrderRows() const
{
    std::vector<tyumonread::SummaryRow> rows;
    for (tree::NodeId g = tree_.FirstChild(tree::NoNode); g != tree::NoNode; g = tree_.NextSibling(g)) {
        const D &r = tree_.Data(g);
        rows.push_back({r.R_M_LINK_ID, r.R_KOMOKU_NO, r.R_KOMOKU_NAME, r.R_SHIYO, r.R_TANI, r.R_TEKIYO, r.R_Y_SU,
                        r.R_T_SU, r.R_Y_TANKA, r.R_Y_KEI, tree_.HasChildren(g)});
    }
    return rows;
}
