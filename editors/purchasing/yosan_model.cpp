/*
 * Builds an estimate's budget view in memory: stored lines and the orders issued up to a date
 * become one dataset, and that dataset becomes a tree. Load drives the path: header sums, then
 * lines with two maps from id to record number, then each order attached through those maps, then
 * the tree, its roll-ups and the quantity expansion. The dataset rows are the master copy;
 * changeRow edits a row and refills its node, while the expansion writes to nodes only. Expansion
 * therefore has to come last, and the maps hold only as long as new rows go to the end.
 */
#include "editors/purchasing/yosan_model.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/dataset/dataset.h"

#include <vector>

using mline::clear;
using mline::F;
using mline::num;
using mline::putMoney;
using mline::putText;

const QString TYosanModel::GroupId = QStringLiteral("9999999997");

namespace {

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
const QString kTanka = QStringLiteral("単価");
const QString kMaru = QStringLiteral("○");

bool closing(const QString &kubun) { return kubun == kSyokei || kubun == kGokei; }

// A null date gives an empty string. CalcHattyusaki parses this text back with the same yyyy/MM/dd
// pattern, so the two formats must change together.
QString dateText(const ds::Field &f) { return f.IsNull() ? QString() : f.AsTimestamp().toDate().toString(u"yyyy/MM/dd"); }

// The sixteen order columns of a budget row.
constexpr const char *kOrderFields[] = {"T_ID",     "T_SUB_ID", "T_KOMOKU_NO", "T_KOMOKU_NAME", "T_SHIYO",
                                        "T_SU",     "T_TANI",   "T_TANKA",     "T_KEI",         "T_SYOKEI",
                                        "T_TAX_FLG", "T_BIKOU", "TYUMON_HATTYUSAKI_ID", "T_NO", "HAKKO_DATE",
                                        "T_JYOKYO_FLG"};
// The order's link columns, emptied when a closing line gets a second order.
constexpr const char *kOrderLinkFields[] = {"TYUMON_HATTYUSAKI_ID", "HAKKO_DATE", "T_ID",        "T_SUB_ID",
                                            "T_NO",                 "T_BIKOU",    "T_JYOKYO_FLG"};
// The budget columns an order row takes from its line where the line's
// order moved into it.
constexpr const char *kBudgetFields[] = {"M_SU", "TANI", "M_TANKA", "M_KEI", "M_SYOKEI",
                                         "Y_SU", "Y_TANKA", "Y_KEI", "Y_SYOKEI"};


}  // namespace

bool TJikkoTreeData::IsClosingLine() const { return closing(R_KUBUN_FLG); }

// One order line as the order query reads it.
struct TYosanModel::OrderLine {
    QString mLinkId, komokuNo, komokuName, shiyo, tani, kubun, taxFlg, tekiyo;
    QString hattyusakiId, tId, tSubId, tNo, jyokyo;
    QVariant su, tanka, kei, hakkoDate;
    bool keiIsZero = true;
    bool keiZero() const { return keiIsZero; }
};

TYosanModel::TYosanModel(TDM_db_m &dm) : dm_(dm) {}

ds::ClientDataSet &TYosanModel::Header() const { return *dm_.CDS_YOSAN; }
ds::ClientDataSet &TYosanModel::Lines() const { return *dm_.CDS_YOSAN_SUB; }

// Without a lookup module, or with its USE_FLG lock flag off, the header is not even looked at. A
// closed or empty header counts as not locked.
bool TYosanModel::Locked() const
{
    if (!DM_db_lookup || !DM_db_lookup->LockFlagOn("USE_FLG"))
        return false;
    ds::ClientDataSet &h = Header();
    return h.Active() && !h.IsEmpty() && !F(h, "LOCK_FLG").AsString().isEmpty();
}

void TYosanModel::Load(const QString &mId, const QDate &summaryDate, bool expandAll)
{
    mId_ = mId;
    date_ = summaryDate;
    ds::ClientDataSet &lines = Lines();
    try {
        loadHeader();
        loadLines();
        nextRowNumber_ = FirstOrderRowNumber;
        {
            ds::ControlsOff off(lines);
            attachOrders();
        }
        lines.First();
        MakeTree(expandAll);
        SuTenkai();
    } catch (...) {
        if (lines.Active()) {
            // Disables can nest, so controls are enabled until none is left. An edit cut short by
            // the exception is then cancelled before the cursor moves to the first row.
            while (lines.ControlsDisabled())
                lines.EnableControls();
            if (lines.Editing())
                lines.Cancel();
            lines.First();
        }
        throw;
    }
}

void TYosanModel::loadHeader()
{
    ds::ClientDataSet &h = Header();
    h.Close();
    h.Params()[QStringLiteral("M_ID")] = mId_;
    h.Open(dm_.SQLC_DB);

    std::vector<Money> sums(4);
    if (date_.isValid()) {
        // An order counts when it was issued on or before the summary date,
        // at any time of that day; the sums are exact, and one beyond the
        // range of amounts is refused rather than shown.
        fb::Statement q(dm_.SQLC_DB, QStringLiteral("SELECT T_HIKAZEI, T_KEI, T_TAX, T_KEI_KOMI FROM T_TYUMON "
                                                    "WHERE M_ID = :M_ID AND HAKKO_DATE < :NEXT_DAY"));
        q.set(QStringLiteral("M_ID"), mId_);
        q.set(QStringLiteral("NEXT_DAY"), fb::Timestamp::fromDate(date_.addDays(1)));
        sums = routine_sql::sumColumns(q, [](int) { return QStringLiteral("期間の注文金額"); });
    }
    if (h.IsEmpty())
        return;
    h.Edit();
    // Matched by position with the four columns of the SELECT above; a change of order in one must
    // be made in the other.
    const char *kikan[] = {"T_HIKAZEI_KIKAN", "T_KEI_KIKAN", "T_TAX_KIKAN", "T_KEI_KOMI_KIKAN"};
    for (int i = 0; i < 4; ++i)
        F(h, kikan[i]).SetAsMoney(sums[i]);
    h.Post();
}

void TYosanModel::loadLines()
{
    ds::ClientDataSet &lines = Lines();
    lines.Close();
    // RowFields holds pointers to columns of the previous open, so it is dropped here and looked
    // up again by the next readRow.
    fields_.reset();
    // The order columns start empty on every line; their widths are the
    // dataset's own (those of the order tables).
    lines.CommandText = QStringLiteral(
        "SELECT M.*, CAST(NULL AS VARCHAR(10)) AS T_ID, CAST(NULL AS VARCHAR(10)) AS T_SUB_ID, "
        "CAST(NULL AS VARCHAR(20)) AS T_KOMOKU_NO, CAST(NULL AS VARCHAR(400)) AS T_KOMOKU_NAME, "
        "CAST(NULL AS VARCHAR(400)) AS T_SHIYO, CAST(NULL AS DOUBLE PRECISION) AS T_SU, "
        "CAST(NULL AS VARCHAR(20)) AS T_TANI, CAST(NULL AS DOUBLE PRECISION) AS T_TANKA, "
        "CAST(NULL AS DOUBLE PRECISION) AS T_KEI, CAST(NULL AS DOUBLE PRECISION) AS T_SYOKEI, "
        "CAST(NULL AS VARCHAR(1)) AS T_TAX_FLG, CAST(NULL AS VARCHAR(400)) AS T_BIKOU, "
        "CAST(NULL AS VARCHAR(10)) AS TYUMON_HATTYUSAKI_ID, CAST(NULL AS VARCHAR(50)) AS T_NO, "
        "CAST(NULL AS TIMESTAMP) AS HAKKO_DATE, CAST(NULL AS VARCHAR(20)) AS T_JYOKYO_FLG "
        "FROM T_MITSUMORI_SUB M WHERE M.M_ID = :M_ID AND M.M_PRINT_FLG IS NULL ORDER BY M.NODE_LEVEL, M.M_SUB_ID");
    lines.Params().clear();
    lines.Params()[QStringLiteral("M_ID")] = mId_;
    lines.Open(dm_.SQLC_DB);
    lines.FetchAll();

    recOfLink_.clear();
    recOfSubId_.clear();
    recOfLink_.reserve(lines.RecordCount());
    recOfSubId_.reserve(lines.RecordCount());
    ds::ControlsOff off(lines);
    const ds::Field &link = F(lines, "M_LINK_ID");
    const ds::Field &sub = F(lines, "M_SUB_ID");
    int rec = 1;
    for (lines.First(); !lines.Eof(); lines.Next(), ++rec) {
        const QString l = link.AsString();
        // The first row with a link id keeps it, and rows without one are left out, so an order
        // finds the first line that carries its id.
        if (!l.isEmpty() && !recOfLink_.contains(l))
            recOfLink_.insert(l, rec);
        recOfSubId_.insert(sub.AsString(), rec);
    }
    lines.First();
}

// Reads all order lines into a vector, closes the query and only then attaches them. ORDER BY
// matters: attach treats a line's first order differently from later ones, so order number and sub
// id decide which one that is.
void TYosanModel::attachOrders()
{
    if (!date_.isValid())
        return;
    ds::ClientDataSet t;
    // A null HAKKO_DATE does not meet the date condition, so despite the outer join a line without
    // an order header, or with an undated one, is not attached.
    t.CommandText = QStringLiteral(
        "SELECT T.M_LINK_ID, T.KOMOKU_NO, T.KOMOKU_NAME, T.SHIYO, T.SU, T.TANI, T.T_TANKA, T.T_KEI, T.KUBUN_FLG, "
        "T.TAX_FLG, T.TEKIYO, T.T_ID, T.T_SUB_ID, TM.HATTYUSAKI_ID, TM.T_NO, TM.HAKKO_DATE, TM.JYOKYO_FLG "
        "FROM T_TYUMON_SUB T LEFT OUTER JOIN T_TYUMON TM ON T.T_ID = TM.T_ID "
        "WHERE T.M_ID = :M_ID AND (T.T_KEI IS NOT NULL OR T.M_LINK_ID IS NOT NULL) AND TM.HAKKO_DATE < :NEXT_DAY "
        "ORDER BY TM.T_NO, T.T_SUB_ID");
    t.Params().clear();
    t.Params()[QStringLiteral("M_ID")] = mId_;
    t.Params()[QStringLiteral("NEXT_DAY")] = date_.addDays(1);
    t.Open(dm_.SQLC_DB);
    t.FetchAll();
    std::vector<OrderLine> orders;
    orders.reserve(static_cast<size_t>(t.RecordCount()));
    {
        auto s = [&t](const char *n) { return &F(t, n); };
        const ds::Field *link = s("M_LINK_ID"), *no = s("KOMOKU_NO"), *name = s("KOMOKU_NAME"), *shiyo = s("SHIYO"),
                        *su = s("SU"), *tani = s("TANI"), *tanka = s("T_TANKA"), *kei = s("T_KEI"),
                        *kubun = s("KUBUN_FLG"), *tax = s("TAX_FLG"), *tekiyo = s("TEKIYO"), *tId = s("T_ID"),
                        *tSub = s("T_SUB_ID"), *hat = s("HATTYUSAKI_ID"), *tNo = s("T_NO"), *date = s("HAKKO_DATE"),
                        *jyokyo = s("JYOKYO_FLG");
        for (t.First(); !t.Eof(); t.Next()) {
            OrderLine l;
            l.mLinkId = link->AsString();
            l.komokuNo = no->AsString();
            l.komokuName = name->AsString();
            l.shiyo = shiyo->AsString();
            l.su = su->Value();
            l.tani = tani->AsString();
            l.tanka = tanka->Value();
            l.kei = kei->Value();
            l.keiIsZero = num(*kei).isZero();
            l.kubun = kubun->AsString();
            l.taxFlg = tax->AsString();
            l.tekiyo = tekiyo->AsString();
            l.tId = tId->AsString();
            l.tSubId = tSub->AsString();
            l.hattyusakiId = hat->AsString();
            l.tNo = tNo->AsString();
            l.hakkoDate = date->Value();
            l.jyokyo = jyokyo->AsString();
            orders.push_back(std::move(l));
        }
    }
    t.Close();
    for (const OrderLine &l : orders)
        attach(l);
}

namespace {

void setVariant(ds::Field &f, const QVariant &v)
{
    if (v.isNull())
        clear(f);
    else
        f.SetValue(v);
}

// L's order values on a row: into the row's own item texts for an order
// row, into the order item texts for the budget line itself.
template <class L>
void writeOrderValues(ds::ClientDataSet &d, const L &l, bool orderRow)
{
    putText(F(d, orderRow ? "KOMOKU_NO" : "T_KOMOKU_NO"), l.komokuNo);
    putText(F(d, orderRow ? "KOMOKU_NAME" : "T_KOMOKU_NAME"), l.komokuName);
    putText(F(d, orderRow ? "SHIYO" : "T_SHIYO"), l.shiyo);
    setVariant(F(d, "T_SU"), l.su);
    putText(F(d, "T_TANI"), l.tani);
    setVariant(F(d, "T_TANKA"), l.tanka);
    // On a subtotal or total order line the amount goes to T_SYOKEI, which keeps it out of the
    // T_KEI sums in CalcTotal.
    setVariant(F(d, closing(l.kubun) ? "T_SYOKEI" : "T_KEI"), l.kei);
    putText(F(d, "T_TAX_FLG"), l.taxFlg);
    putText(F(d, "TYUMON_HATTYUSAKI_ID"), l.hattyusakiId);
    setVariant(F(d, "HAKKO_DATE"), l.hakkoDate);
    putText(F(d, "T_ID"), l.tId);
    putText(F(d, "T_SUB_ID"), l.tSubId);
    putText(F(d, "T_NO"), l.tNo);
    putText(F(d, "T_BIKOU"), l.tekiyo);
    putText(F(d, "T_JYOKYO_FLG"), l.jyokyo);
    if (orderRow)
        putText(F(d, "TEKIYO"), l.tekiyo);
}

}  // namespace

// Adds a row below record parentRec and returns its record number. With l the row shows that
// order; with null it copies the order now standing on the parent, which the caller has to clear
// afterwards. budgetValues also copies the parent's budget figures. The cursor is left on the new
// row.
int TYosanModel::appendOrderRow(int parentRec, const OrderLine *l, bool budgetValues)
{
    ds::ClientDataSet &d = Lines();
    d.SetRecNo(parentRec);
    // The parent's values the new row needs, read before the append.
    const QString parentLink = F(d, "M_LINK_ID").AsString();
    const int level = F(d, "NODE_LEVEL").IsNull() ? 0 : F(d, "NODE_LEVEL").AsInteger();
    std::vector<QVariant> budget, own;
    if (budgetValues)
        for (const char *n : kBudgetFields)
            budget.push_back(F(d, n).Value());
    if (!l) {
        // The row takes the parent's own order: item texts from its order
        // item texts, remarks from its remarks.
        for (const char *n : kOrderFields)
            own.push_back(F(d, n).Value());
        own.push_back(F(d, "TEKIYO").Value());
    }

    // Ten digits, zero-padded: the first row of a load gets 0410065408. IsOrderRow recognises the
    // row by that number later.
    const QString id = QStringLiteral("%1").arg(nextRowNumber_++, 10, 10, QLatin1Char('0'));
    d.Append();
    F(d, "M_ID").SetAsString(mId_);
    F(d, "M_SUB_ID").SetAsString(id);
    F(d, "M_LINK_ID").SetAsString(id);
    F(d, "P_M_LINK_ID").SetAsString(parentLink);
    F(d, "NODE_LEVEL").SetAsInteger(level + 1);
    for (size_t i = 0; i < budget.size(); ++i)
        setVariant(F(d, kBudgetFields[i]), budget[i]);
    if (l) {
        writeOrderValues(d, *l, true);
    } else {
        for (size_t i = 0; i < std::size(kOrderFields); ++i)
            setVariant(F(d, kOrderFields[i]), own[i]);
        // The indexes 2, 3 and 4 are the places of T_KOMOKU_NO, T_KOMOKU_NAME and T_SHIYO in
        // kOrderFields, so reordering that list breaks these lines. The order's texts become the
        // row's own item texts.
        setVariant(F(d, "KOMOKU_NO"), own[2]);
        setVariant(F(d, "KOMOKU_NAME"), own[3]);
        setVariant(F(d, "SHIYO"), own[4]);
        clear(F(d, "T_KOMOKU_NO"));
        clear(F(d, "T_KOMOKU_NAME"));
        clear(F(d, "T_SHIYO"));
        setVariant(F(d, "TEKIYO"), own.back());
    }
    d.Post();
    const int rec = d.RecordCount();
    if (!recOfLink_.contains(id))
        recOfLink_.insert(id, rec);
    recOfSubId_.insert(id, rec);
    return rec;
}

// Places one order by how many the line already has (n), whether it is a leaf, and whether its
// first order already has a row (cut). Say a leaf gets orders of 100 and 60 with its own texts:
// the first is written on the line; the second moves the 100 into a new row, adds a row for the 60
// and clears the line's order columns. CalcTotal later puts 160 on the line.
void TYosanModel::attach(const OrderLine &l)
{
    ds::ClientDataSet &d = Lines();
    int e = l.mLinkId.isEmpty() ? 0 : recOfLink_.value(l.mLinkId, 0);
    if (e == 0) {
        // No budget line: into the additional-items group.
        int g = recOfLink_.value(GroupId, 0);
        if (g == 0) {
            d.Append();
            F(d, "M_ID").SetAsString(mId_);
            F(d, "M_SUB_ID").SetAsString(GroupId);
            F(d, "M_LINK_ID").SetAsString(GroupId);
            F(d, "NODE_LEVEL").SetAsInteger(0);
            F(d, "KOMOKU_NO").SetAsString(QStringLiteral("※"));
            F(d, "KOMOKU_NAME").SetAsString(QStringLiteral("積算および追加項目"));
            d.Post();
            g = d.RecordCount();
            recOfLink_.insert(GroupId, g);
            recOfSubId_.insert(GroupId, g);
        }
        appendOrderRow(g, &l, false);
        return;
    }

    d.SetRecNo(e);
    const ds::Field &countField = F(d, "TYUMON_RECORD_SU");
    const int n = countField.IsNull() ? 0 : countField.AsInteger();
    const bool leaf = F(d, "CHILD_COUNT").IsNull() || F(d, "CHILD_COUNT").AsInteger() < 1;
    const bool closingLine = closing(F(d, "KUBUN_FLG").AsString());
    const bool cut = !F(d, "KIRIDASHI_FLG").AsString().isEmpty();
    // Only name and specification are compared; a different item number alone does not give the
    // order a row of its own.
    const bool sameTexts = l.komokuName == F(d, "KOMOKU_NAME").AsString() && l.shiyo == F(d, "SHIYO").AsString();

    // Goes back to the line first, because appendOrderRow leaves the cursor on the row it added.
    auto editE = [&](auto change) {
        d.SetRecNo(e);
        d.Edit();
        change();
        d.Post();
    };
    auto setCount = [&](int v) { editE([&] { F(d, "TYUMON_RECORD_SU").SetAsInteger(v); }); };
    auto clearOrder = [&] {
        for (const char *f : kOrderFields)
            clear(F(d, f));
    };

    // The count stays as it is, so third and later orders come through here too. The amount
    // columns are left alone, since CalcTotal works out T_SYOKEI for such lines.
    if (leaf && closingLine && n >= 1) {
        // A second order on a subtotal or total line is shown nowhere.
        editE([&] {
            for (const char *f : kOrderLinkFields)
                clear(F(d, f));
        });
        return;
    }
    if (n == 0) {
        if (leaf && (sameTexts || l.keiZero())) {
            editE([&] {
                writeOrderValues(d, l, false);
                F(d, "TYUMON_RECORD_SU").SetAsInteger(1);
            });
        } else if (leaf) {
            // Other texts and a nonzero amount: the order gets a row with the budget figures
            // beside it, while the line itself takes only the order's texts. KIRIDASHI_FLG records
            // this, so that a second order does not try to move the first one again.
            appendOrderRow(e, &l, true);
            editE([&] {
                putText(F(d, "T_KOMOKU_NO"), l.komokuNo);
                putText(F(d, "T_KOMOKU_NAME"), l.komokuName);
                putText(F(d, "T_SHIYO"), l.shiyo);
                F(d, "HIDE_CHILD_FLG").SetAsString(kMaru);
                F(d, "KIRIDASHI_FLG").SetAsString(kMaru);
                F(d, "TYUMON_RECORD_SU").SetAsInteger(1);
            });
        } else {
            if (!l.keiZero())
                appendOrderRow(e, &l, false);
            setCount(1);
        }
        return;
    }
    if (n == 1) {
        if (leaf) {
            if (!cut) {
                // The move has to come before clearOrder below, as it copies the order out of the
                // line's own columns.
                appendOrderRow(e, nullptr, true);
                editE([&] { F(d, "KIRIDASHI_FLG").SetAsString(kMaru); });
            }
            appendOrderRow(e, &l, false);
            editE([&] {
                F(d, "HIDE_CHILD_FLG").SetAsString(kMaru);
                clearOrder();
                F(d, "TYUMON_RECORD_SU").SetAsInteger(2);
            });
        } else {
            if (!l.keiZero())
                appendOrderRow(e, &l, false);
            editE([&] {
                clearOrder();
                F(d, "TYUMON_RECORD_SU").SetAsInteger(2);
            });
        }
        return;
    }
    if (leaf || !l.keiZero())
        appendOrderRow(e, &l, false);
    setCount(n + 1);
}

// ---- Tree ----

// The columns a node record is read from, looked up once per build.
struct TYosanModel::RowFields {
    explicit RowFields(ds::ClientDataSet &d)
    {
        for (size_t i = 0; i < std::size(kText); ++i)
            text[i] = &F(d, kText[i].name);
        for (size_t i = 0; i < std::size(kNum); ++i)
            number[i] = &F(d, kNum[i].name);
        hakkoDate = &F(d, "HAKKO_DATE");
        tankaMarume = &F(d, "TANKA_MARUME");
    }
    struct TextCol {
        const char *name;
        QString TJikkoTreeData::*member;
    };
    struct NumCol {
        const char *name;
        Money TJikkoTreeData::*member;
        Money TJikkoTreeData::*stored;  // the unexpanded twin, or null
    };
    using D = TJikkoTreeData;
    // A further column needs a member in TJikkoTreeData and an entry here; the pointer arrays
    // below take their size from the tables and share their index.
    static constexpr TextCol kText[] = {
        {"M_SUB_ID", &D::R_M_SUB_ID},
        {"M_LINK_ID", &D::R_M_LINK_ID},
        {"P_M_LINK_ID", &D::R_P_M_LINK_ID},
        {"KOMOKU_NO", &D::R_KOMOKU_NO},
        {"KOMOKU_NAME", &D::R_KOMOKU_NAME},
        {"SHIYO", &D::R_SHIYO},
        {"TANI", &D::R_TANI},
        {"TEKIYO", &D::R_TEKIYO},
        {"KUBUN_FLG", &D::R_KUBUN_FLG},
        {"TYUMON_HATTYUSAKI_ID", &D::R_TYUMON_HATTYUSAKI_ID},
        {"TYUMON_HATTYUSAKI_NAME", &D::R_TYUMON_HATTYUSAKI_NAME},
        {"HATTYUSAKI_ID", &D::R_HATTYUSAKI_ID},
        {"HATTYUSAKI_NAME", &D::R_HATTYUSAKI_NAME},
        {"T_TANI", &D::R_T_TANI},
        {"T_ID", &D::R_T_ID},
        {"T_SUB_ID", &D::R_T_SUB_ID},
        {"T_NO", &D::R_T_NO},
        {"T_KOMOKU_NO", &D::R_T_KOMOKU_NO},
        {"T_KOMOKU_NAME", &D::R_T_KOMOKU_NAME},
        {"T_SHIYO", &D::R_T_SHIYO},
        {"T_BIKOU", &D::R_T_BIKOU},
        {"TENKI_KUBUN", &D::R_TENKI_KUBUN},
        {"HIDE_CHILD_FLG", &D::R_HIDE_CHILD_FLG},
        {"KEIHI_HASU_SYORI", &D::R_KEIHI_HASU_SYORI},
        {"TAX_FLG", &D::R_TAX_FLG},
        {"T_TAX_FLG", &D::R_T_TAX_FLG},
        {"MEMO", &D::R_MEMO},
        {"SYUKEI_NAME", &D::R_SYUKEI_NAME},
        {"T_JYOKYO_FLG", &D::R_T_JYOKYO_FLG},
    };
    static constexpr NumCol kNum[] = {
        {"M_SU", &D::R_M_SU, &D::R_M_SU_M},
        {"M_TANKA", &D::R_M_TANKA, nullptr},
        {"M_KEI", &D::R_M_KEI, &D::R_M_KEI_M},
        {"M_SYOKEI", &D::R_M_SYOKEI, &D::R_M_SYOKEI_M},
        {"Y_SU", &D::R_Y_SU, &D::R_Y_SU_M},
        {"Y_TANKA", &D::R_Y_TANKA, nullptr},
        {"Y_KEI", &D::R_Y_KEI, &D::R_Y_KEI_M},
        {"Y_SYOKEI", &D::R_Y_SYOKEI, &D::R_Y_SYOKEI_M},
        {"T_SU", &D::R_T_SU, nullptr},
        {"T_TANKA", &D::R_T_TANKA, nullptr},
        {"T_KEI", &D::R_T_KEI, nullptr},
        {"T_SYOKEI", &D::R_T_SYOKEI, nullptr},
        {"YOSAN_ZAN", &D::R_YOSAN_ZAN, nullptr},
        {"YOSAN_ZAN_SYOKEI", &D::R_YOSAN_ZAN_SYOKEI, nullptr},
        {"KEIHI_RITSU", &D::R_KEIHI_RITSU, nullptr},
        {"KEIHI_RIEKI_RITSU", &D::R_KEIHI_RIEKI_RITSU, nullptr},
        {"KEIHI_MARUME", &D::R_KEIHI_MARUME, nullptr},
    };
    void read(TJikkoTreeData &r) const
    {
        for (size_t i = 0; i < std::size(kText); ++i)
            r.*kText[i].member = text[i]->AsString();
        for (size_t i = 0; i < std::size(kNum); ++i) {
            const Money v = num(*number[i]);
            r.*kNum[i].member = v;
            // Both twins start equal. SuTenkai later overwrites the plain one and works from the
            // stored one.
            if (kNum[i].stored)
                r.*kNum[i].stored = v;
        }
        r.R_HAKKO_DATE = dateText(*hakkoDate);
        r.R_TANKA_MARUME = tankaMarume->IsNull() ? 0 : tankaMarume->AsInteger();
    }
    const ds::Field *text[std::size(kText)];
    const ds::Field *number[std::size(kNum)];
    const ds::Field *hakkoDate, *tankaMarume;
};

void TYosanModel::readRow(TJikkoTreeData &r) const
{
    if (!fields_)
        fields_ = std::make_unique<RowFields>(Lines());
    fields_->read(r);
}

// Finds the row through the node's M_SUB_ID; a node without a mapped row is left untouched, with
// no error. The refill reads all mapped columns again, so it also undoes what SuTenkai wrote to
// that node. Moves the dataset cursor.
template <class Change>
void TYosanModel::changeRow(tree::NodeId n, Change change)
{
    ds::ClientDataSet &d = Lines();
    const int rec = recOfSubId_.value(tree_.Data(n).R_M_SUB_ID, 0);
    if (rec == 0)
        return;
    d.SetRecNo(rec);
    d.Edit();
    change(d);
    d.Post();
    readRow(tree_.Data(n));
}

// Rebuilds the tree and the order roll-ups, but not the quantity expansion: a caller other than
// Load has to run SuTenkai afterwards if it needs expanded values.
void TYosanModel::MakeTree(bool expandAll)
{
    QSet<QString> expanded;
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n))
        if (tree_.HasChildren(n) && tree_.Expanded(n))
            expanded.insert(tree_.Data(n).R_M_LINK_ID);

    ds::ClientDataSet &d = Lines();
    ds::ControlsOff off(d);
    // Every row has to reach the tree, so a filter is taken off; it is not put back.
    if (d.Filtered())
        d.SetFiltered(false);
    static const dlines::LineKind<TJikkoTreeData> kind{"M_SUB_ID", "P_M_LINK_ID", &TJikkoTreeData::R_M_SUB_ID,
                                                       &TJikkoTreeData::R_M_LINK_ID};
    dlines::buildTree(tree_, d, kind, [this](TJikkoTreeData &r, ds::ClientDataSet &) { readRow(r); });
    // Totals come first: CalcHattyusaki passes over children whose T_KEI is zero, and a nested
    // group has its amount only after CalcTotal.
    CalcTotal();
    CalcHattyusaki();

    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n)) {
        const bool on = expanded.isEmpty() ? expandAll : expanded.contains(tree_.Data(n).R_M_LINK_ID);
        tree_.SetExpanded(n, on && tree_.HasChildren(n));
    }
    tree_.FocusedNode = tree_.First();
    if (d.RecordCount() > 0)
        d.First();
}

namespace {

// The parents of the sibling groups, the deepest groups first: NoNode for
// the top level last.
template <class T>
std::vector<tree::NodeId> groupsDeepestFirst(const T &t)
{
    // Relies on Next giving a parent before its descendants, so that reversing the list puts each
    // group ahead of the one containing it. With A holding B, the list NoNode, A, B becomes B, A,
    // NoNode, and a roll-up reads finished children.
    std::vector<tree::NodeId> parents{tree::NoNode};
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.HasChildren(n))
            parents.push_back(n);
    std::reverse(parents.begin(), parents.end());
    return parents;
}

}  // namespace

void TYosanModel::CalcTotal()
{
    for (tree::NodeId p : groupsDeepestFirst(tree_)) {
        Money a, b;
        for (tree::NodeId c = tree_.FirstChild(p); c != tree::NoNode; c = tree_.NextSibling(c)) {
            const QString &kubun = tree_.Data(c).R_KUBUN_FLG;
            if (kubun == kSyokei || kubun == kGokei) {
                const Money v = kubun == kSyokei ? a : b;
                changeRow(c, [v](ds::ClientDataSet &d) { F(d, "T_SYOKEI").SetAsMoney(v); });
                if (kubun == kSyokei)
                    a = Money{};
            }
            a += tree_.Data(c).R_T_KEI;
            b += tree_.Data(c).R_T_KEI;
        }
        if (p == tree::NoNode)
            continue;
        const TJikkoTreeData &pd = tree_.Data(p);
        // The zero check guards the division. With children of 1000 in all and an ordered quantity
        // of 4, a 単価 parent shows a unit price of 250.
        const bool perUnit = pd.R_TENKI_KUBUN == kTanka && !pd.R_T_SU.isZero();
        const Money tanka = perUnit ? Money::div(b, pd.R_T_SU) : Money{};
        changeRow(p, [&](ds::ClientDataSet &d) {
            if (b.isZero())
                clear(F(d, "T_KEI"));
            else
                F(d, "T_KEI").SetAsMoney(b);
            if (perUnit)
                F(d, "T_TANKA").SetAsMoney(tanka);
            else
                clear(F(d, "T_TANKA"));
        });
    }
}

// Gives a parent the supplier, order number and date its children share. Closing lines and
// children with a zero amount have no say. The first child counted sets the values; a different
// one empties them for good, because first is then false: suppliers A, B, A end empty, not A. An
// agreed value can travel up several levels.
void TYosanModel::CalcHattyusaki()
{
    for (tree::NodeId p : groupsDeepestFirst(tree_)) {
        if (p == tree::NoNode)
            continue;
        QString s, no, date;
        bool first = true;
        for (tree::NodeId c = tree_.FirstChild(p); c != tree::NoNode; c = tree_.NextSibling(c)) {
            const TJikkoTreeData &cd = tree_.Data(c);
            if (!cd.R_KUBUN_FLG.isEmpty() || cd.R_T_KEI.isZero())
                continue;
            if (cd.R_TYUMON_HATTYUSAKI_ID != s)
                s = first ? cd.R_TYUMON_HATTYUSAKI_ID : QString();
            // The date goes with the order number and is dropped with it; it is not compared
            // itself.
            if (cd.R_T_NO != no) {
                no = first ? cd.R_T_NO : QString();
                date = first ? cd.R_HAKKO_DATE : QString();
            }
            first = false;
        }
        if (s.isEmpty() && no.isEmpty() && date.isEmpty())
            continue;
        changeRow(p, [&](ds::ClientDataSet &d) {
            // Values the children do not agree on are left on the row as they stand, not cleared.
            if (!s.isEmpty())
                F(d, "TYUMON_HATTYUSAKI_ID").SetAsString(s);
            if (!no.isEmpty())
                F(d, "T_NO").SetAsString(no);
            if (!date.isEmpty())
                F(d, "HAKKO_DATE").SetAsTimestamp(fb::Timestamp::fromDate(QDate::fromString(date, u"yyyy/MM/dd")));
        });
    }
}

// Multiplies each line's quantity and amounts by the quantities of its 単価 ancestors. Starting from
// the _M twins lets it run again without multiplying twice. Top-level nodes have no ancestor and
// keep what readRow gave them, YOSAN_ZAN included.
void TYosanModel::SuTenkai()
{
    for (tree::NodeId n = tree_.First(); n != tree::NoNode; n = tree_.Next(n)) {
        if (tree_.Parent(n) == tree::NoNode)
            continue;
        TJikkoTreeData &r = tree_.Data(n);
        Money m[3] = {r.R_M_SU_M, r.R_M_KEI_M, r.R_M_SYOKEI_M};
        Money y[3] = {r.R_Y_SU_M, r.R_Y_KEI_M, r.R_Y_SYOKEI_M};
        for (tree::NodeId a = tree_.Parent(n); a != tree::NoNode; a = tree_.Parent(a)) {
            const TJikkoTreeData &ad = tree_.Data(a);
            if (ad.R_TENKI_KUBUN != kTanka)
                continue;
            // The ancestor's own quantity is used, not its expanded one. With 単価 quantities 2
            // above 3, a line of 5 becomes 5 x 3 x 2 = 30; taking the middle line's expanded 6
            // would count the 2 twice and give 60.
            Money yf = ad.R_Y_SU_M, mf = ad.R_M_SU_M;
            // A percent unit counts in hundredths: a quantity of 150 multiplies by 1.5.
            if (mline::isPercentUnit(ad.R_TANI)) {
                yf = Money::div(yf, Money::fromInt(100));
                mf = Money::div(mf, Money::fromInt(100));
            }
            for (int i = 0; i < 3; ++i) {
                m[i] = Money::mul(m[i], mf);
                y[i] = Money::mul(y[i], yf);
            }
        }
        r.R_M_SU = m[0];
        r.R_M_KEI = m[1];
        r.R_M_SYOKEI = m[2];
        r.R_Y_SU = y[0];
        r.R_Y_KEI = y[1];
        r.R_Y_SYOKEI = y[2];
        // Expanded budget minus ordered amount, which is not expanded: 1500 budgeted and 1200
        // ordered leave 300.
        r.R_YOSAN_ZAN = y[1] - r.R_T_KEI;
        r.R_YOSAN_ZAN_SYOKEI = y[2] - r.R_T_SYOKEI;
    }
}

// ---- Labels ----

QString TYosanModel::GetKomokuName(const TJikkoTreeData &Data)
{
    QString s = Data.R_KOMOKU_NAME;
    if (!Data.R_KOMOKU_NO.isEmpty())
        s = s.isEmpty() ? Data.R_KOMOKU_NO : Data.R_KOMOKU_NO + QStringLiteral(". ") + s;
    if (!Data.R_SHIYO.isEmpty())
        s = s.isEmpty() ? Data.R_SHIYO : s + QStringLiteral("　") + Data.R_SHIYO;
    return s;
}

// Starts at the parent and puts each higher ancestor in front, so a node under C, in B, in A gives
// "A - B - C". A node id the tree does not know gives an empty string.
QString TYosanModel::KomokuLabelWrite(tree::NodeId Node) const
{
    if (Node == tree::NoNode || !tree_.IsValid(Node))
        return {};
    tree::NodeId p = tree_.Parent(Node);
    if (p == tree::NoNode)
        return {};
    QString s = GetKomokuName(tree_.Data(p));
    for (p = tree_.Parent(p); p != tree::NoNode; p = tree_.Parent(p))
        s = GetKomokuName(tree_.Data(p)) + QStringLiteral(" - ") + s;
    return s;
}

// Stored line ids have to stay below FirstOrderRowNumber, or they would be taken for order rows.
// Text that is no number is not an order row. GroupId lies above the limit too and is excluded by
// name; at 9999999997 it does not fit a 32-bit int, hence the 64-bit parse.
bool TYosanModel::IsOrderRow(const QString &mSubId)
{
    bool ok = false;
    const qlonglong v = mSubId.toLongLong(&ok);
    return ok && v >= FirstOrderRowNumber && mSubId != GroupId;
}

// Defined here because RowFields is incomplete in the header, and unique_ptr needs the full type
// to delete it.
TYosanModel::~TYosanModel() = default;
