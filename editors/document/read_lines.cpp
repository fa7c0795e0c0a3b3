// Lines read from another document: the source's tree and the insertion of
// its checked branches into the open estimate.
#include "editors/document/read_lines.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "editors/document/document_core.h"
#include "editors/document/line_rows_p.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/message_box.h"

#include <QHash>
#include <QScopedValueRollback>

namespace readlines {

namespace {

using N = ReadColumn;
constexpr auto T = NumberFormat::Text;
constexpr auto Q = NumberFormat::Quantity;
constexpr auto P = NumberFormat::Price;
constexpr auto A = NumberFormat::Amount;

}  // namespace

const QString NoLineText = QStringLiteral("読み込む行を選択してください。");

// The initialiser is positional, so its entries must keep the order in which ReadSource declares
// its members. The two amount columns name a second field, such as M_SYOKEI beside M_KEI, which
// CellText takes on subtotal and total lines.
const ReadSource EstimateSource{
    "F_mitsumori_read",
    "見積書から内訳を読込み",
    "見積No",
    "E_M_NO",
    "読み込む見積書の見積Noを入力してください。F4キーでリストを表示します。",
    "T_MITSUMORI",
    "M_ID",
    "M_NO",
    "M_SUB_ID",
    "M_LINK_ID",
    "P_M_LINK_ID",
    &TDM_db_m::CDS_MITSUMORI_READ,
    "M_ID",
    QStringLiteral("この見積書はロックされています。"),
    QStringLiteral("読み込む見積書を選択してください。"),
    PickKind::Mitsumori,
    "M_NO",
    {N{"項目", "KOMOKU_NAME", nullptr, T, true}, N{"規格・摘要", "SHIYO", nullptr, T, true},
     N{"見積\r\n数量", "M_SU", nullptr, Q, false}, N{"実行\r\n数量", "Y_SU", nullptr, Q, false},
     N{"単位", "TANI", nullptr, T, false}, N{"定価", "TEIKA", nullptr, P, false},
     N{"値引\r\n率", "NEBIKI_RITSU", nullptr, Q, false}, N{"仕切\r\n率", "SHIKIRI_RITSU", nullptr, Q, false},
     N{"見積単価", "M_TANKA", nullptr, P, false}, N{"実行単価", "Y_TANKA", nullptr, P, false},
     N{"見積金額", "M_KEI", "M_SYOKEI", A, false}, N{"実行金額", "Y_KEI", "Y_SYOKEI", A, false},
     N{"備考", "TEKIYO", nullptr, T, false}, N{"労\r\n務", "ROUMUHI_FLG", nullptr, T, true},
     N{"非\r\n税", "TAX_FLG", nullptr, T, true}}};

// Has the estimate's shape with the S_ fields, but a single quantity, price and amount: there is
// no counterpart to the Y_ columns or to SHIKIRI_RITSU.
const ReadSource InvoiceSource{
    "F_seikyu_read",
    "請求書から内訳を読込み",
    "請求No",
    "E_S_NO",
    "読み込む請求書の請求Noを入力してください。F4キーでリストを表示します。",
    "T_SEIKYU",
    "S_ID",
    "S_NO",
    "S_SUB_ID",
    "S_LINK_ID",
    "P_S_LINK_ID",
    &TDM_db_m::CDS_SEIKYU_READ,
    "S_ID",
    QStringLiteral("この請求書はロックされています。"),
    QStringLiteral("読み込む請求書を選択してください。"),
    PickKind::Seikyu,
    "S_NO",
    {N{"項目", "KOMOKU_NAME", nullptr, T, true}, N{"規格・摘要", "SHIYO", nullptr, T, true},
     N{"請求\r\n数量", "S_SU", nullptr, Q, false}, N{"単位", "TANI", nullptr, T, false},
     N{"定価", "TEIKA", nullptr, P, false}, N{"値引\r\n率", "NEBIKI_RITSU", nullptr, Q, false},
     N{"請求単価", "S_TANKA", nullptr, P, false}, N{"請求金額", "S_KEI", "S_SYOKEI", A, false},
     N{"備考", "TEKIYO", nullptr, T, false}, N{"労\r\n務", "ROUMUHI_FLG", nullptr, T, true},
     N{"非\r\n税", "TAX_FLG", nullptr, T, true}}};

// ---------------------------------------------------------------- check boxes

void ReadTree::SetChecked(tree::NodeId n, bool on)
{
    if (!IsValid(n))
        return;
    const Qt::CheckState s = on ? Qt::Checked : Qt::Unchecked;
    // The first node after the whole branch, or NoNode when the branch closes the tree; walking up
    // to it covers n and everything below it.
    const tree::NodeId end = NextSkippingChildren(n);
    for (tree::NodeId m = n; m != end && m != tree::NoNode; m = Next(m))
        Data(m).CHECK = s;
    // Goes from the nearest ancestor upwards, because each state is derived from the children's
    // states, which must already be up to date.
    for (tree::NodeId p = Parent(n); p != tree::NoNode; p = Parent(p)) {
        // One checked and one unchecked child make both flags false, so the parent turns mixed. A
        // mixed child does the same, which carries the mixed state up to the top.
        bool all = true, none = true;
        for (tree::NodeId c = FirstChild(p); c != tree::NoNode; c = NextSibling(c)) {
            const Qt::CheckState cs = Data(c).CHECK;
            all = all && cs == Qt::Checked;
            none = none && cs == Qt::Unchecked;
        }
        Data(p).CHECK = all ? Qt::Checked : none ? Qt::Unchecked : Qt::PartiallyChecked;
    }
}

void ReadTree::SetAllChecked(bool on)
{
    // No pass over the parents is needed: with every node in the same state, each parent already
    // agrees with its children.
    for (tree::NodeId n = First(); n != tree::NoNode; n = Next(n))
        Data(n).CHECK = on ? Qt::Checked : Qt::Unchecked;
}

bool ReadTree::AnyChecked() const
{
    for (tree::NodeId n = First(); n != tree::NoNode; n = Next(n))
        if (Data(n).CHECK == Qt::Checked)
            return true;
    return false;
}

std::vector<tree::NodeId> ReadTree::TopmostChecked() const
{
    // A checked line takes its whole branch: the walk skips below it.
    std::vector<tree::NodeId> out;
    // Steps on by itself only where a line is not checked. Under a mixed parent with children A
    // (checked) and B (unchecked), the walk enters the parent, takes A, skips what is below A and
    // then looks at B.
    for (tree::NodeId n = First(); n != tree::NoNode;) {
        if (Data(n).CHECK == Qt::Checked) {
            out.push_back(n);
            n = NextSkippingChildren(n);
        } else {
            n = Next(n);
        }
    }
    return out;
}

// ---------------------------------------------------------------- source

std::optional<Chosen> ChooseByNumber(fb::Connection &c, const ReadSource &s, const QString &number)
{
    // Two rows are enough to tell a unique number from a repeated one. Table and column names
    // cannot be bound as SQL parameters, so they come from the ReadSource, while the typed number
    // is bound.
    fb::Statement q(c, QStringLiteral("SELECT FIRST 2 %1 AS ID, KOJI_NAME, LOCK_FLG FROM %2 WHERE %3 = :NO")
                           .arg(QLatin1String(s.idField), QLatin1String(s.headerTable), QLatin1String(s.noField)));
    q.set(QStringLiteral("NO"), number);
    q.open();
    if (!q.fetch())
        return std::nullopt;
    // Copied out before the second fetch moves the statement off this row. LOCK_FLG counts as
    // locked whenever it is not NULL, whatever its value.
    Chosen r{q.asString(QStringLiteral("ID")), q.asString(QStringLiteral("KOJI_NAME")),
             !q.isNull(QStringLiteral("LOCK_FLG"))};
    if (q.fetch())
        return std::nullopt;  // several documents have that number
    return r;
}

bool LockRefuses(const TDM_db_lookup &lookup, bool locked, const char *flag)
{
    ds::ClientDataSet *lock = lookup.CDS_T_LOCK;
    // Without an open settings dataset holding a row there is no rule to apply, so even a locked
    // document is not refused.
    if (!locked || !lock || !lock->Active() || lock->IsEmpty())
        return false;
    return lock->FieldByName(QStringLiteral("USE_FLG")).AsInteger() == 1 &&
           lock->FieldByName(QString::fromLatin1(flag)).AsInteger() == 1;
}

void OpenLines(TDM_db_m &m, const ReadSource &s, const QString &id)
{
    // The source's member pointer picks the estimate or the invoice read dataset of the data
    // module.
    ds::ClientDataSet &lines = *(m.*s.lines);
    // Closed first so that Open runs with the new id. A tree built earlier refers to the old rows
    // by number, so BuildTree has to follow.
    lines.Close();
    lines.Params().insert(QString::fromLatin1(s.lineIdParam), id);
    lines.Open(m.SQLC_DB);
}

void BuildTree(ReadTree &t, ds::ClientDataSet &lines, const ReadSource &s)
{
    // Cleared before the check, so a closed dataset leaves an empty tree rather than the previous
    // document's lines.
    t.Clear();
    if (!lines.Active())
        return;
    const int count = lines.VisibleRowCount();
    auto index = [&lines](const char *name) { return lines.FieldByName(QString::fromLatin1(name)).Index(); };
    const int sub = index(s.subIdField), link = index(s.linkField), parent = index(s.parentLinkField),
              level = index("NODE_LEVEL"), kubun = index("KUBUN_FLG"), hide = index("HIDE_CHILD_FLG");
    for (int row = 0; row < count; ++row) {
        const QVariant lv = lines.VisibleValue(row, level);
        tree::NodeId n;
        // A NULL level is treated as 0, a top line.
        if (lv.isNull() || lv.toInt() == 0) {
            n = t.AddChild(tree::NoNode);
        } else {
            // Finds only nodes already keyed, so parents must come before their children in the
            // dataset. A line left out never registers its link id, so lines hanging on that id
            // are left out too.
            const tree::NodeId p = t.Find(lines.VisibleValue(row, parent).toString());
            if (p == tree::NoNode)
                continue;  // its parent is not shown
            n = t.AddChild(p);
        }
        TReadData &d = t.Data(n);
        d.R_SUB_ID = lines.VisibleValue(row, sub).toString();
        d.R_LINK_ID = lines.VisibleValue(row, link).toString();
        d.R_P_LINK_ID = lines.VisibleValue(row, parent).toString();
        d.R_KUBUN_FLG = lines.VisibleValue(row, kubun).toString();
        d.R_HIDE_CHILD_FLG = lines.VisibleValue(row, hide).toString();
        // The first row is stored as 1 and CellText subtracts 1 again. Left-out rows still count,
        // so ROW stays the position in the dataset, not in the tree.
        d.ROW = row + 1;
        // With a repeated link id the first node keeps the key, and later children of that link
        // all go under it. An empty link id is not registered.
        if (!d.R_LINK_ID.isEmpty() && t.Find(d.R_LINK_ID) == tree::NoNode)
            t.SetKey(n, d.R_LINK_ID);
    }
    t.FocusedNode = t.First();
}

bool IsSumLine(const TReadData &d)
{
    return d.R_KUBUN_FLG == QLatin1String("小計") || d.R_KUBUN_FLG == QLatin1String("合計");
}

QString CellText(const ReadColumn &column, const ds::ClientDataSet &lines, const TReadData &d)
{
    auto value = [&](const char *name) {
        // A column the dataset lacks yields a null value and so an empty cell.
        const ds::Field *f = lines.FindField(QString::fromLatin1(name));
        return f ? lines.VisibleValue(d.ROW - 1, f->Index()) : QVariant();
    };
    if (qstrcmp(column.field, "KOMOKU_NAME") == 0) {
        // Number "3" and name "配管" give "3 配管"; when either is empty the other stands alone,
        // without a stray blank.
        const QString no = value("KOMOKU_NO").toString();
        const QString name = value("KOMOKU_NAME").toString();
        return no.isEmpty() ? name : name.isEmpty() ? no : no + QLatin1Char(' ') + name;
    }
    const QVariant v = value(column.sumField && IsSumLine(d) ? column.sumField : column.field);
    if (column.format == NumberFormat::Text)
        return v.toString();
    const double x = v.toDouble();
    // Tested after the text columns have returned, so a text "0" is still shown while a numeric
    // zero is blank.
    if (v.isNull() || x == 0)
        return {};
    switch (column.format) {
    case NumberFormat::Quantity:
        return ds::FormatFloat(QStringLiteral(",0.####"), x);
    case NumberFormat::Price:
        return ds::FormatFloat(QStringLiteral(",0.##"), x);
    default:
        return ds::FormatFloat(QStringLiteral(",#"), x);
    }
}

}  // namespace readlines
