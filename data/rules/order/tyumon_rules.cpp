// The arithmetic of an order: its flat list of lines, the subtotal and total
// lines, the header totals and tax, and the supplier's order texts.
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/dataset/errors.h"
#include "data/rules/order/tyumon_editor.h"

#include <QDateTime>

#include <exception>

using namespace mline;

ITyumonEditor *F_tyumon_sub = nullptr;

namespace {

// These strings are compared with the stored KUBUN_FLG and TANKA_KUBUN values, so rewording one
// stops the rows already saved from matching.
const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
const QString kZeikomi = QStringLiteral("税込");
const QString kHikazeiMark = QStringLiteral("※");

// A missing or closed header reads as an empty string. Rounding and new line ids then work from
// empty text instead of failing.
QString headerText(ds::ClientDataSet *header, const char *name)
{
    if (!header || !header->Active())
        return {};
    return F(*header, name).AsString();
}

// A null clears the field and an equal text is not written again. The IsNull test lets an empty
// string still replace a null, which a comparison of texts alone could miss.
void putVariantText(ds::Field &f, const QVariant &v)
{
    if (v.isNull())
        clear(f);
    else if (f.IsNull() || f.AsString() != v.toString())
        f.SetAsString(v.toString());
}

void ensureEditing(ds::ClientDataSet &d)
{
    if (!d.Editing())
        d.Edit();
}

}  // namespace

// ---- Lines ----

void TDM_db_m::T_KEI_CALC(ds::Field &Sender)
{
    ds::ClientDataSet &d = Sender.DataSet();
    ds::Field &su = F(d, "SU");
    ds::Field &tanka = F(d, "T_TANKA");
    if (su.IsNull() || tanka.IsNull())
        return;
    Money v = su.AsMoney() * tanka.AsMoney();
    if (isPercentUnit(F(d, "TANI").AsString()))
        v = v / Money::fromInt(100);
    putMoney(F(d, "T_KEI"), RoundByMode(v, RoundModeOfAmountText(headerText(CDS_TYUMON, "KEI_HASU"))));
}

// Posting a changed amount fires AfterPost, which sums the order again; Edit then reopens the line
// so that typing can go on. Lines without quantity or price are left to a later post, and nothing
// is posted while an order is being read.
void TDM_db_m::CDS_TYUMON_SUBT_KEIChange(ds::Field &Sender)
{
    if (ON_TYUMON_READ_FLG)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    if (F(d, "SU").IsNull() || F(d, "T_TANKA").IsNull() || !d.Editing())
        return;
    d.Post();
    d.Edit();
}

// Any non-empty input is stored as the one mark that CalcTyumonSumKin compares with, so whatever
// key the user types makes the line tax-free.
void TDM_db_m::CDS_TYUMON_SUBTAX_FLGSetText(ds::Field &Sender, const QString &Text)
{
    if (Text.isEmpty())
        clear(Sender);
    else
        putText(Sender, kHikazeiMark);
}

// Walks the lines in order with running sums: ss since the last subtotal or total line, sg since
// the last total line, tu and th over the whole order. Lines of 1000, 2000 (tax-free), 小計, 500, 合計
// give a subtotal of 3000, a total of 3500, and 3500 with 2000 tax-free in the header. Returns
// false, writing nothing, unless both datasets are open.
bool TDM_db_m::CalcTyumonSumKin()
{
    if (!CDS_TYUMON_SUB || !CDS_TYUMON_SUB->Active() || !CDS_TYUMON || !CDS_TYUMON->Active())
        return false;
    // The clone has its own cursor over the same rows, so the walk does not move the line the user
    // is on.
    ds::ClientDataSet clone;
    clone.CloneCursor(*CDS_TYUMON_SUB, false);
    Money tu, th, sg, ss;
    for (clone.First(); !clone.Eof(); clone.Next()) {
        const QString kind = F(clone, "KUBUN_FLG").AsString();
        if (kind == kSyokei || kind == kGokei) {
            clone.Edit();
            F(clone, "T_SYOKEI").SetAsMoney(kind == kSyokei ? ss : sg);
            clone.Post();
            // A subtotal restarts only ss, so a later total line still includes the lines above
            // it. A total line restarts both sums. The continue keeps the T_KEI of these lines out
            // of the order's sums.
            ss = Money{};
            if (kind == kGokei)
                sg = Money{};
            continue;
        }
        const Money kei = num(F(clone, "T_KEI"));
        tu += kei;
        sg += kei;
        ss += kei;
        if (F(clone, "TAX_FLG").AsString() == kHikazeiMark)
            th += kei;
    }
    ds::ClientDataSet &h = *CDS_TYUMON;
    // Changing either field runs the tax calculation through OnChange; whichever changes last sees
    // both new values. The post comes afterwards so that the tax and totals are stored with them.
    ensureEditing(h);
    putMoney(F(h, "T_HIKAZEI"), th);
    putMoney(F(h, "T_SUM_UCHIWAKE"), tu);
    if (h.Editing())
        h.Post();
    return true;
}

// Runs before the row exists, so without a connection the insert stops before NewRecord asks for
// an id.
void TDM_db_m::CDS_TYUMON_SUBBeforeInsert(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!DB_CONNECT_CHK())
        ds::Abort();
}

void TDM_db_m::CDS_TYUMON_SUBNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "M_ID").SetAsString(headerText(CDS_TYUMON, "M_ID"));
    F(DataSet, "T_ID").SetAsString(headerText(CDS_TYUMON, "T_ID"));
    F(DataSet, "T_SUB_ID").SetAsString(NewRowId("STR_GET_T_SUB_ID"));
}

// Posts the new line at once, which also sums the order again through AfterPost. Loading is
// exempt.
void TDM_db_m::CDS_TYUMON_SUBAfterInsert(ds::ClientDataSet &DataSet)
{
    if (ON_TYUMON_READ_FLG)
        return;
    if (DataSet.Editing())
        DataSet.Post();
}

// Also attached to AfterDelete, so removing a line corrects the sums too.
void TDM_db_m::CDS_TYUMON_SUBAfterPost(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!ON_TYUMON_READ_FLG)
        CalcTyumonSumKin();
}

void TDM_db_m::CDS_TYUMON_SUBAfterScroll(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!F_tyumon_sub)
        return;
    F_tyumon_sub->A_ACTION_CONTROL();
    if (TYUMON_SV_POINT_WRITE_FLG)
        F_tyumon_sub->A_SV_POINT();
}

// ---- Header ----

void TDM_db_m::CDS_TYUMONT_SUM_UCHIWAKEChange(ds::Field &Sender)
{
    if (F(Sender.DataSet(), "TANKA_KUBUN").AsString() != kZeikomi)
        TYUMON_TOTAL_CALC(Sender);
    else
        TYUMON_TOTAL_CALC2(Sender);
}

// Tax is added to the sum less its tax-free part. With a sum of 11000, 1000 of it tax-free, and 10
// percent, the tax is 1000 and T_KEI_KOMI 12000.
void TDM_db_m::TYUMON_TOTAL_CALC(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    // Stops a nested call while this one writes the header; the guard resets the flag on leaving,
    // also after an exception.
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = Sender.DataSet();
    const RoundMode mode = RoundModeOfAmountText(F(h, "TAX_HASU").AsString());
    ensureEditing(h);
    const Money kei = num(F(h, "T_SUM_UCHIWAKE"));
    const Money tax = TaxOnTop(kei - num(F(h, "T_HIKAZEI")), num(F(h, "TAX_RITSU")), mode);
    F(h, "T_KEI").SetAsMoney(kei);
    F(h, "T_TAX").SetAsMoney(tax);
    F(h, "T_KEI_KOMI").SetAsMoney(kei + tax);
}

// The reverse case: the sum already contains the tax. From 12000 with 1000 tax-free at 10 percent,
// the taxed 11000 holds 1000 of tax, which leaves T_KEI at 11000.
void TDM_db_m::TYUMON_TOTAL_CALC2(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = Sender.DataSet();
    const RoundMode mode = RoundModeOfAmountText(F(h, "TAX_HASU").AsString());
    ensureEditing(h);
    const Money komi = num(F(h, "T_SUM_UCHIWAKE"));
    const Money tax = TaxWithin(komi - num(F(h, "T_HIKAZEI")), num(F(h, "TAX_RITSU")), mode);
    F(h, "T_KEI_KOMI").SetAsMoney(komi);
    F(h, "T_TAX").SetAsMoney(tax);
    F(h, "T_KEI").SetAsMoney(komi - tax);
}

// Copies the supplier's ten text items into the order and lists in TYUMON_REPLACED_ITEMS those
// that overwrote existing text. The list starts empty on each change, so it describes the last
// supplier choice only.
void TDM_db_m::CDS_TYUMONHATTYUSAKI_IDChange(ds::Field &Sender)
{
    ds::ClientDataSet &h = Sender.DataSet();
    TYUMON_REPLACED_ITEMS.clear();
    const QVariant id = Sender.IsNull() ? QVariant() : QVariant(Sender.AsString());
    ds::ClientDataSet *suppliers = DM_db_lookup ? DM_db_lookup->CDS_T_HATTYUSAKI : nullptr;
    ds::ClientDataSet *company = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
    // The supplier's title and text of item n; throws when the lookup fails.
    auto lookup = [&](int n) {
        if (!suppliers)
            throw ds::DataSetError(QStringLiteral("CDS_T_HATTYUSAKI"));
        const QVariant v = suppliers->Lookup(QStringLiteral("HATTYUSAKI_ID"), id,
                                             QStringLiteral("T_KOMOKU%1_STR;T_KOMOKU%1").arg(n));
        // A match yields title and text as a list of two. Anything else becomes two nulls, which
        // put treats as an item to leave alone.
        const QVariantList l = v.toList();
        return l.size() == 2 ? l : QVariantList{QVariant(), QVariant()};
    };
    // A supplier without this item (no title, no text) leaves the order's
    // item as it is: typing a code never wipes the terms shown.
    auto put = [&](int n) {
        QVariantList l;
        try {
            l = lookup(n);
        } catch (const std::exception &) {
            return;  // the item keeps its texts
        }
        // Only an item with both parts empty is skipped. If the supplier has a title but no text,
        // the order's old text is cleared.
        if (l[0].toString().isEmpty() && l[1].toString().isEmpty())
            return;
        ds::Field &title = h.FieldByName(QStringLiteral("T_KOMOKU%1_STR").arg(n));
        ds::Field &text = h.FieldByName(QStringLiteral("T_KOMOKU%1").arg(n));
        const QString oldTitle = title.AsString(), oldText = text.AsString();
        putVariantText(title, l[0]);
        putVariantText(text, l[1]);
        // Filling a blank item is not reported. The reported name is the old title, else the new
        // one, else the item number, such as 項目3.
        if ((!oldTitle.isEmpty() || !oldText.isEmpty()) && (title.AsString() != oldTitle || text.AsString() != oldText))
            TYUMON_REPLACED_ITEMS << (!oldTitle.isEmpty()       ? oldTitle
                                      : !title.AsString().isEmpty() ? title.AsString()
                                                                    : QStringLiteral("項目%1").arg(n));
    };
    for (int n = 1; n <= 10; ++n) {
        bool fromEstimate = false;
        // A non-null T_TENKI_FLG keeps items 1 to 8 from being taken from the supplier. Items 9
        // and 10 have no such flag, and without a company row all ten are tried.
        if (n <= 8 && company && company->Active() && !company->IsEmpty())
            fromEstimate = !company->FieldByName(QStringLiteral("T_TENKI_FLG%1").arg(n)).IsNull();
        if (!fromEstimate)
            put(n);
    }
}

void TDM_db_m::CDS_TYUMONNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "T_ID").SetAsString(NewRowId("STR_GET_T_ID"));
    F(DataSet, "INSERT_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
}

void TDM_db_m::CDS_TYUMONCalcFields(ds::ClientDataSet &DataSet)
{
    auto s = [&DataSet](const char *n) { return F(DataSet, n).AsString(); };
    putText(F(DataSet, "ADDRESS"), s("YUBIN") + u' ' + s("ADDRESS1") + s("ADDRESS2") + s("ADDRESS3") +
                                       s("ADDRESS4") + s("ADDRESS5"));
}

// Wires the chain: quantity, unit or price sets T_KEI, its change posts the line, the post sums
// the order, and the changed header sums set the tax. The handlers capture this, so they must not
// fire after the module is gone.
void TDM_db_m::AttachTyumonRules()
{
    if (CDS_TYUMON) {
        ds::ClientDataSet &h = *CDS_TYUMON;
        h.OnNewRecord = [this](ds::ClientDataSet &x) { CDS_TYUMONNewRecord(x); };
        h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_TYUMONCalcFields(x); };
        F(h, "HATTYUSAKI_ID").OnChange = [this](ds::Field &f) { CDS_TYUMONHATTYUSAKI_IDChange(f); };
        for (const char *n : {"T_SUM_UCHIWAKE", "T_HIKAZEI", "TAX_RITSU", "TAX_HASU", "TANKA_KUBUN"})
            F(h, n).OnChange = [this](ds::Field &f) { CDS_TYUMONT_SUM_UCHIWAKEChange(f); };
    }
    if (CDS_TYUMON_SUB) {
        ds::ClientDataSet &d = *CDS_TYUMON_SUB;
        d.BeforeInsert = [this](ds::ClientDataSet &x) { CDS_TYUMON_SUBBeforeInsert(x); };
        d.AfterInsert = [this](ds::ClientDataSet &x) { CDS_TYUMON_SUBAfterInsert(x); };
        d.OnNewRecord = [this](ds::ClientDataSet &x) { CDS_TYUMON_SUBNewRecord(x); };
        d.AfterPost = [this](ds::ClientDataSet &x) { CDS_TYUMON_SUBAfterPost(x); };
        d.AfterDelete = [this](ds::ClientDataSet &x) { CDS_TYUMON_SUBAfterPost(x); };
        d.AfterScroll = [this](ds::ClientDataSet &x) { CDS_TYUMON_SUBAfterScroll(x); };
        for (const char *n : {"SU", "TANI", "T_TANKA"})
            F(d, n).OnChange = [this](ds::Field &f) { T_KEI_CALC(f); };
        F(d, "T_KEI").OnChange = [this](ds::Field &f) { CDS_TYUMON_SUBT_KEIChange(f); };
        F(d, "TAX_FLG").OnSetText = [this](ds::Field &f, const QString &t) { CDS_TYUMON_SUBTAX_FLGSetText(f, t); };
    }
}
