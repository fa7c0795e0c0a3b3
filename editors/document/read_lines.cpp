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
    const tree::NodeId end = NextSkippingChildren(n);
    for (tree::NodeId m = n; m != end && m != tree::NoNode; m = Next(m))
        Data(m).CHECK = s;
    for (tree::NodeId p = Parent(n); p != tree::NoNode; p = Parent(p)) {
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
    fb::Statement q(c, QStringLiteral("SELECT FIRST 2 %1 AS ID, KOJI_NAME, LOCK_FLG FROM %2 WHERE %3 = :NO")
                           .arg(QLatin1String(s.idField), QLatin1String(s.headerTable), QLatin1String(s.noField)));
    q.set(QStringLiteral("NO"), number);
    q.open();
    if (!q.fetch())
        return std::nullopt;
    Chosen r{q.asString(QStringLiteral("ID")), q.asString(QStringLiteral("KOJI_NAME")),
             !q.isNull(QStringLiteral("LOCK_FLG"))};
    if (q.fetch())
        return std::nullopt;  // several documents have that number
    return r;
}

bool LockRefuses(const TDM_db_lookup &lookup, bool locked, const char *flag)
{
    ds::ClientDataSet *lock = lookup.CDS_T_LOCK;
    if (!locked || !lock || !lock->Active() || lock->IsEmpty())
        return false;
    return lock->FieldByName(QStringLiteral("USE_FLG")).AsInteger() == 1 &&
           lock->FieldByName(QString::fromLatin1(flag)).AsInteger() == 1;
}

void OpenLines(TDM_db_m &m, const ReadSource &s, const QString &id)
{
    ds::ClientDataSet &lines = *(m.*s.lines);
    lines.Close();
    lines.Params().insert(QString::fromLatin1(s.lineIdParam), id);
    lines.Open(m.SQLC_DB);
}

void BuildTree(ReadTree &t, ds::ClientDataSet &lines, const ReadSource &s)
{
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
        if (lv.isNull() || lv.toInt() == 0) {
            n = t.AddChild(tree::NoNode);
        } else {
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
        d.ROW = row + 1;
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
        const ds::Field *f = lines.FindField(QString::fromLatin1(name));
        return f ? lines.VisibleValue(d.ROW - 1, f->Index()) : QVariant();
    };
    if (qstrcmp(column.field, "KOMOKU_NAME") == 0) {
        const QString no = value("KOMOKU_NO").toString();
        const QString name = value("KOMOKU_NAME").toString();
        return no.isEmpty() ? name : name.isEmpty() ? no : no + QLatin1Char(' ') + name;
    }
    const QVariant v = value(column.sumField && IsSumLine(d) ? column.sumField : column.field);
    if (column.format == NumberFormat::Text)
        return v.toString();
    const double x = v.toDouble();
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

// ---------------------------------------------------------------- into the open estimate

using namespace linerows;

bool TMitsumoriDocument::A_REC_COPY_FROM_LIST(const readlines::ReadTree &list)
{
    if (!open_)
        return false;
    postLines();
    CUT_FLG = false;
    SL_COPY_LIST.clear();
    for (tree::NodeId n : list.TopmostChecked())
        SL_COPY_LIST << list.Data(n).R_LINK_ID + list.Data(n).R_KUBUN_FLG;
    return !SL_COPY_LIST.isEmpty();
}

bool TMitsumoriDocument::A_REC_COPY_INSERT_FROM_LIST(const readlines::ReadTree &list, ds::ClientDataSet &source)
{
    if (!open_)
        return false;
    postLines();
    if (SL_COPY_LIST.isEmpty() || tree_.FocusedNode == tree::NoNode)
        return false;
    RecordingOff off(*this);
    const QStringList keptPoints = svList_;
    const std::vector<int> keptCover = coverPoints_;
    A_SV_POINT();
    ds::ClientDataSet &lines = Lines();
    const int savePoint = lines.SavePoint();
    const QString focusedId = tree_.Data(tree_.FocusedNode).R_M_SUB_ID;
    bool ok = true;
    int inserted = 0;
    QString current;
    try {
        IdDraws draws(m_.SQLC_DB);
        const PVirtualNode start = tree_.FocusedNode;
        for (const QString &entry : std::as_const(SL_COPY_LIST)) {
            BUF_M_LINK_ID = entry.left(10);
            if (underLink(tree_, start, BUF_M_LINK_ID, false)) {
                Prompts().warning(ParentPasteText);
                ok = false;
                break;
            }
            if (entry.mid(10, 4) == QLatin1String("合計"))
                continue;  // page totals are not inserted
            {
                QScopedValueRollback<bool> ins(inserting_, true);
                if (inserted > 0)
                    FocusLine(tree_.NextSibling(tree_.FocusedNode));
                INSERT_SUB();
            }
            PASTE_SUB_FROM_LIST(list, source);
            ++inserted;
        }
        if (ok && tree_.FocusedNode != tree::NoNode)
            current = tree_.Data(tree_.FocusedNode).R_M_SUB_ID;
    } catch (...) {
        ok = false;
    }
    BUF_M_LINK_ID.clear();
    if (!ok) {
        // Nothing read: every line back as it was, and no undo step.
        if (editing(lines))
            lines.Cancel();
        lines.SetSavePoint(savePoint);
        svList_ = keptPoints;
        coverPoints_ = keptCover;
        A_MAKE_VST();
        current = focusedId;
    }
    if (const PVirtualNode n = tree_.Find(current); n != tree::NoNode)
        FocusLine(n);
    M_KAI_P_ROW_SET();
    A_ACTION_CONTROL();
    return ok && inserted > 0;
}

void TMitsumoriDocument::PASTE_SUB_FROM_LIST(const readlines::ReadTree &list, ds::ClientDataSet &source)
{
    const PVirtualNode target = tree_.FocusedNode;
    if (target == tree::NoNode || !tree_.IsValid(target) || BUF_M_LINK_ID.isEmpty())
        return;
    const tree::NodeId from = list.Find(BUF_M_LINK_ID);
    if (from == tree::NoNode)
        return;
    if (editing(Lines()))
        Lines().Cancel();
    static const QSet<QString> kPlace{QStringLiteral("M_LINK_ID"), QStringLiteral("P_M_LINK_ID"),
                                      QStringLiteral("NODE_LEVEL")};
    Rows rows(Lines());
    // Every content field of the lines takes the source line's field of the
    // same name; the place fields are set here.
    std::vector<std::pair<ds::Field *, int>> map;
    for (ds::Field *f : rows.content)
        if (!kPlace.contains(f->FieldName()))
            if (const ds::Field *s = source.FindField(f->FieldName()); s && s->Kind() == ds::FieldKind::Data)
                map.emplace_back(f, s->Index());
    auto take = [&](int row) {
        for (const auto &[f, index] : map) {
            const QVariant v = source.VisibleValue(row - 1, index);
            if (v.isNull()) {
                if (!f->IsNull())
                    f->Clear();
            } else {
                f->SetValue(v);
            }
        }
    };
    ds::Field &link = F(rows.c, "M_LINK_ID");
    ds::Field &parentLink = F(rows.c, "P_M_LINK_ID");
    ds::Field &childCount = F(rows.c, "CHILD_COUNT");
    ds::Field &nodeLevel = F(rows.c, "NODE_LEVEL");
    if (!rows.go(tree_.Data(target).R_M_SUB_ID))
        return;
    rows.c.Edit();
    take(list.Data(from).ROW);
    childCount.SetAsInteger(list.ChildCount(from));
    rows.c.Post();
    m_.Mitsumori_TreeData_Set(target, rows.c);

    // The source's branch below the target, its shape kept, fresh ids.
    Unfiltered all(Lines());
    PVirtualNode placed = target;
    int placedLevel = list.Level(from);
    const tree::NodeId end = list.NextSkippingChildren(from);
    for (tree::NodeId d = list.Next(from); d != end && d != tree::NoNode; d = list.Next(d)) {
        const PVirtualNode n = placeNext(tree_, placed, placedLevel, list.Level(d));
        rows.append(m_);
        take(list.Data(d).ROW);
        link.SetAsString(routine_sql::newId(m_.SQLC_DB, "STR_GET_M_LINK_ID"));
        parentLink.SetAsString(tree_.Data(tree_.Parent(n)).R_M_LINK_ID);
        childCount.SetAsInteger(list.ChildCount(d));
        nodeLevel.SetAsInteger(tree_.Level(n));
        rows.c.Post();
        m_.Mitsumori_TreeData_Set(n, rows.c);
    }
    m_.CalcMitsumoriSumKin(target);
}
