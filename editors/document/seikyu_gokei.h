#pragma once
// The combined invoice: one new invoice made from several estimates, one top
// line per estimate with its taxable and non-taxable totals below it. The
// choices come from the combined-invoice dialog as plain values, the
// estimates as plain rows, so the build runs without any window.

#include "platform/dataset/money.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace ds {
class ClientDataSet;
}
namespace fb {
class Connection;
}

namespace gokei {

// The thirteen data items a line text can take, in the lists' order, and
// the estimate field of each ("<なし>" takes none).
const QStringList &DataItems();
QString ItemField(const QString &item);
extern const QString NoneItem;  // "<なし>"

// The unit list ("式", "％", "<なし>") and the price list ("税抜合計",
// "税込合計").
const QStringList &Units();
const QStringList &PriceModes();

struct Options {
    // The estimate fields the top lines' texts take; empty: left empty.
    QString noField = QStringLiteral("M_NO");
    QString komokuField = QStringLiteral("KOJI_NAME");
    QString shiyoField = QStringLiteral("KOJI_BASYO");
    QString tekiyoField = QStringLiteral("M_DATE");
    // The top lines' unit; empty for "<なし>".
    QString unit = QStringLiteral("式");
    // The price mode: "税込" (from "税込合計") or "税抜".
    bool taxIncluded = false;
    // The children's sum goes to the unit price ("単価"), else the amount.
    bool tankaTenki = false;
};

// One estimate of the dialog's list: its fields by name and its totals.
struct Estimate {
    QVariantMap values;
    Money M_KEI;
    Money M_KEI_KOMI;
    Money M_HIKAZEI;
    Money M_AF_NEBIKI;
};
// The rows of a dataset of estimates (CDS_MITSUMORI_GOKEI), first to last;
// the dataset is left on its last row.
std::vector<Estimate> ReadEstimates(ds::ClientDataSet &estimates);

// The two children of an estimate's top line.
struct Split {
    Money taxable;     // "課税合計"
    Money nonTaxable;  // "非課税合計" ("※")
};
// With tax included they add up to M_KEI_KOMI, the non-taxable part first
// taken whole; without tax to M_KEI.
Split SplitAmounts(const Estimate &e, bool taxIncluded);

// The text a line field takes from the estimate field (dates as
// "yyyy/MM/dd"); empty for no field.
QString ItemText(const Estimate &e, const QString &field);

// "消費税率が異なる見積書は集計できません。"
extern const QString MixedTaxRateText;
// The estimates all share the first one's TAX_RITSU.
bool SameTaxRate(const std::vector<Estimate> &estimates);

// ---- The dialog's list of estimates (CDS_MITSUMORI_GOKEI)

// The fields the list is sorted on: `orderColumn` when it names data fields
// of `estimates`, one or several separated by commas, each with an optional
// table alias and ASC or DESC ("M.M_DATE, M.M_NO" gives "M_DATE, M_NO");
// else "M_ID". Never any other text: it goes into the statement.
QString SortField(const ds::ClientDataSet &estimates, const QString &orderColumn);
// The statement over `count` estimate ids, bound as :ID0, :ID1, ... in IN
// lists of at most 1,500 values (the engine's limit per list); past
// `maxListed` (the statement's length) the ids come as one text :IDS instead, each between commas.
QString EstimatesStatement(const ds::ClientDataSet &estimates, int count, const QString &orderColumn,
                           bool descending, int maxListed = 6000);
constexpr int kIdsPerList = 1500;
// Reopens `estimates` on the ids (any number, in any order), sorted.
void OpenEstimates(ds::ClientDataSet &estimates, fb::Connection &connection, const QStringList &ids,
                   const QString &orderColumn, bool descending, int maxListed = 6000);

}  // namespace gokei
