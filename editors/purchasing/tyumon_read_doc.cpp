// Budget lines read into the open order: the lines chosen in the picker of
// budget lines, and the rows of the supplier summary still to be ordered.

#include "editors/purchasing/tyumon_document.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QSet>

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

bool isSum(const QString &kubun) { return kubun == u"小計" || kubun == u"合計"; }

// One value in these eight fields is enough to keep the line; content in other fields, such as
// TAX_FLG, doesn't count.
bool blankLine(ds::ClientDataSet &d)
{
    for (const char *n : {"KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "SU", "TANI", "T_TANKA", "T_KEI", "TEKIYO"}) {
        const ds::Field &f = F(d, n);
        if (!f.IsNull() && !f.AsString().isEmpty())
            return false;
    }
    return true;
}

// An empty value leaves the field as the new-record step set it, instead of overwriting a default
// with an empty string.
void putText(ds::Field &f, const QString &v)
{
    if (!v.isEmpty())
        f.SetAsString(v);
}

}  // namespace

QString TTyumonDocument::DuplicateQuestion(const tyumonread::Line &line)
{
    return line.komokuName + QStringLiteral("　") + line.shiyo + QStringLiteral("　は既に読み込まれています。追加しますか？");
}

// True only if the change went through and at least one line was appended; when every line is
// skipped the result is false. An empty `duplicate` means nothing is asked and repeated links are
// added.
bool TTyumonDocument::ReadLines(const std::vector<tyumonread::Line> &read,
                                const std::function<tyumonread::Duplicate(const tyumonread::Line &)> &duplicate)
{
    QString last;
    bool ask = static_cast<bool>(duplicate);
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        const doc::FlagScope reading(m_.ON_TYUMON_READ_FLG, true);
        // A lone blank line gives way to the lines read, so they don't start below an empty row.
        // With two or more records, blank ones stay.
        if (clone.RecordCount() == 1) {
            clone.First();
            if (blankLine(clone))
                clone.Delete();
        }
        // Links already in the order, collected once up front so that each line read needs only a
        // set lookup.
        QSet<QString> held;
        for (clone.First(); !clone.Eof(); clone.Next())
            held.insert(F(clone, "M_LINK_ID").AsString());
        for (const tyumonread::Line &l : read) {
            if (ask && !l.mLinkId.isEmpty() && held.contains(l.mLinkId)) {
                const tyumonread::Duplicate a = duplicate(l);
                // Cancel ends the loop but not the change: lines appended before it stay in the
                // order.
                if (a == tyumonread::Duplicate::Cancel)
                    break;
                if (a == tyumonread::Duplicate::No)
                    continue;
                // The line just asked about is added too, as the code falls through to the append.
                if (a == tyumonread::Duplicate::All)
                    ask = false;
            }
            clone.Append();
            m_.CDS_TYUMON_SUBNewRecord(clone);
            if (isSum(l.kubun))
                F(clone, "KUBUN_FLG").SetAsString(l.kubun);
            putText(F(clone, "M_LINK_ID"), l.mLinkId);
            putText(F(clone, "KOMOKU_NO"), l.komokuNo);
            putText(F(clone, "KOMOKU_NAME"), l.komokuName);
            putText(F(clone, "SHIYO"), l.shiyo);
            putText(F(clone, "TAX_FLG"), l.taxFlg);
            if (!l.su.isZero())
                F(clone, "SU").SetAsMoney(l.su);
            putText(F(clone, "TANI"), l.tani);
            // The clone fires no field events: the amount from quantity and
            // price is computed here, as typing the price would.
            if (!l.tanka.isZero()) {
                // SU must be set before this point. With su 3 and tanka 100 the calculation gives
                // 300; a kei of 280 would then overwrite it below.
                F(clone, "T_TANKA").SetAsMoney(l.tanka);
                m_.T_KEI_CALC(F(clone, "T_TANKA"));
            }
            if (!l.kei.isZero())
                F(clone, "T_KEI").SetAsMoney(l.kei);
            putText(F(clone, "TEKIYO"), l.tekiyo);
            clone.Post();
            last = F(clone, "T_SUB_ID").AsString();
            // A second line with the same link in this same batch is then asked about as well.
            if (!l.mLinkId.isEmpty())
                held.insert(l.mLinkId);
        }
    });
    if (done && !last.isEmpty())
        Lines().Locate(QStringLiteral("T_SUB_ID"), last);
    return done && !last.isEmpty();
}

// Turns summary rows into order lines for what is still unordered: with ySu 10 and tSu 4 the line
// gets 6, and with ySu 4 and tSu 4 the row is skipped. No question callback is passed.
bool TTyumonDocument::A_YOSAN_SYUKEI_READ(const std::vector<tyumonread::SummaryRow> &rows)
{
    if (rows.empty())
        return false;
    std::vector<tyumonread::Line> lines;
    for (const tyumonread::SummaryRow &r : rows) {
        if (!(r.ySu > r.tSu))
            continue;
        tyumonread::Line l;
        if (!r.group)
            l.mLinkId = r.mLinkId;
        l.komokuNo = r.komokuNo;
        l.komokuName = r.komokuName;
        l.shiyo = r.shiyo;
        l.su = r.ySu - r.tSu;
        l.tani = r.tani;
        l.tanka = r.yTanka;
        // With a price, ReadLines computes the amount from the remaining quantity, so the planned
        // amount is passed only when there is none.
        if (r.yTanka.isZero())
            l.kei = r.yKei;
        l.tekiyo = r.tekiyo;
        lines.push_back(std::move(l));
    }
    const bool read = ReadLines(lines);
    // Overrides the position ReadLines left on the last appended line.
    if (!Lines().IsEmpty())
        Lines().First();
    return read;
}
