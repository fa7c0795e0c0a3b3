#include "masters/buzai_tanka.h"

#include "data/modules/dm_db_m.h"
#include "data/rules/masters/buzai_rates.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QHash>
#include <QComboBox>
#include <QRadioButton>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

const Money kHundred = Money::fromInt(100);

// The stored prices are read by ranges of this many selected ids (in key
// order) when the selection holds at least kRangeFrom ids, else id by id.
constexpr int kRangeIds = 500;
constexpr int kRangeFrom = 64;

struct StoredPrices {
    std::optional<Money> teika, mTanka, yTanka;
};

bool isSellingSide(doc::PriceRule rule)
{
    switch (rule) {
    case doc::PriceRule::EstimateOfCost:
    case doc::PriceRule::EstimateByMargin:
    case doc::PriceRule::EstimateOfEstimate:
    case doc::PriceRule::EstimateOfList:
        return true;
    default:
        return false;
    }
}

// The price the rule starts from.
const std::optional<Money> &sourcePrice(doc::PriceRule rule, const StoredPrices &p)
{
    switch (rule) {
    case doc::PriceRule::EstimateOfCost:
    case doc::PriceRule::EstimateByMargin:
    case doc::PriceRule::CostOfCost:
        return p.yTanka;
    case doc::PriceRule::CostByMargin:
    case doc::PriceRule::EstimateOfEstimate:
        return p.mTanka;
    default:
        return p.teika;
    }
}

std::optional<Money> money(const fb::Statement &q, int col)
{
    if (q.isNull(col))
        return std::nullopt;
    return Money::fromDouble(q.asDouble(col));
}

void takeRow(const fb::Statement &q, QHash<QString, StoredPrices> &into)
{
    into.insert(q.asString(0), {money(q, 1), money(q, 2), money(q, 3)});
}

// The stored list, estimate and cost prices of `ids` (each once), read in
// the open transaction. A large selection is read by key ranges, each from
// its first to its last selected id, keeping only the selected rows: one
// index range scan per range, and no row of the table read twice. What a
// range did not bring (and a small selection) is read by its key.
QHash<QString, StoredPrices> readPrices(fb::Connection &c, const QStringList &ids)
{
    QHash<QString, StoredPrices> prices;
    prices.reserve(ids.size());
    const QString columns = QStringLiteral("SELECT BUZAI_ID, TEIKA, M_TANKA, Y_TANKA FROM T_BUZAI WHERE ");
    if (ids.size() >= kRangeFrom) {
        const QSet<QString> wanted(ids.cbegin(), ids.cend());
        // The key order of the engine's UTF-8 texts: their bytes.
        std::vector<std::pair<QByteArray, QString>> keys;
        keys.reserve(ids.size());
        for (const QString &id : ids)
            keys.emplace_back(id.toUtf8(), id);
        std::sort(keys.begin(), keys.end());
        fb::Statement range(c, columns + QStringLiteral("BUZAI_ID BETWEEN :FIRST_ID AND :LAST_ID"));
        for (std::size_t from = 0; from < keys.size(); from += kRangeIds) {
            const std::size_t last = std::min(keys.size(), from + kRangeIds) - 1;
            range.set(QStringLiteral("FIRST_ID"), keys[from].second);
            range.set(QStringLiteral("LAST_ID"), keys[last].second);
            range.open();
            while (range.fetch())
                if (wanted.contains(range.asString(0)))
                    takeRow(range, prices);
            range.close();
        }
    }
    std::unique_ptr<fb::Statement> one;
    for (const QString &id : ids) {
        if (prices.contains(id))
            continue;
        if (!one)
            one = std::make_unique<fb::Statement>(c, columns + QStringLiteral("BUZAI_ID = :BUZAI_ID"));
        one->set(QStringLiteral("BUZAI_ID"), id);
        one->open();
        if (one->fetch())
            takeRow(*one, prices);
        one->close();
    }
    return prices;
}

}  // namespace

// ---------------------------------------------------------------- the dialog

const QString TF_buzai_tanka::ConfirmText =
    QStringLiteral("選択している部材の単価を一括変更します。よろしいですか？\r\n\r\n※　変更後は元に戻すことはできません。");

QString TF_buzai_tanka::RegistryKey()
{
    return QStringLiteral("\\F_buzai_tanka");
}

TF_buzai_tanka::TF_buzai_tanka(const QString &companyKeiHasu, QWidget *owner)
    : TBulkRateDialog("F_buzai_tanka", QStringLiteral("単価一括設定"), RegistryKey(), owner)
{
    const QString ritsuHint = QStringLiteral("単価の変更後の率を入力します。");
    const QString rieki = QStringLiteral("設定利益率を入力します。");
    auto option = [&](QRadioButton *&rb, const char *rbName, const QString &text, ui::CalcEdit *&e,
                      const char *eName, doc::PriceRule rule, const char *valueName, const QString &hint) {
        addOption(rb, rbName, text, e, eName, valueName);
        e->setToolTip(hint);
        rules_.push_back(rule);
    };
    option(RB_TANKA3, "RB_TANKA3", QStringLiteral("見積単価が実行単価の　　　　　　　％になるように一括変更します。(&A)"),
           E_RITSU7, "E_RITSU7", doc::PriceRule::EstimateOfCost, "UWANOSE_RITSU", ritsuHint);
    option(RB_TANKA, "RB_TANKA",
           QStringLiteral("利益率が　　　　　　　％になるように実行単価から見積単価を一括計算します。(&B)"), E_RITSU1,
           "E_RITSU1", doc::PriceRule::EstimateByMargin, "ARARI_RITSU", rieki);
    option(RB_NET_TANKA, "RB_NET_TANKA",
           QStringLiteral("利益率が　　　　　　　％になるように見積単価から実行単価を一括計算します。(&C)"), E_RITSU2,
           "E_RITSU2", doc::PriceRule::CostByMargin, "ARARI_RITSU2", rieki);
    option(RB_TANKA2, "RB_TANKA2",
           QStringLiteral("見積単価が現在の見積単価の　　　　　　　％になるように一括変更します。(&D)"), E_RITSU3,
           "E_RITSU3", doc::PriceRule::EstimateOfEstimate, "TANKA_RITSU", ritsuHint);
    option(RB_NET_TANKA2, "RB_NET_TANKA2",
           QStringLiteral("実行単価が現在の実行単価の　　　　　　　％になるように一括変更します。(&E)"), E_RITSU4,
           "E_RITSU4", doc::PriceRule::CostOfCost, "TANKA_RITSU2", ritsuHint);
    option(RB_NEBIKI_RITSU, "RB_NEBIKI_RITSU",
           QStringLiteral("値引率が　　　　　　　％になるように定価から見積単価を一括計算します。(&F)"),
           E_NEBIKI_RITSU, "E_NEBIKI_RITSU", doc::PriceRule::EstimateOfList, "NEBIKI_RITSU",
           QStringLiteral("設定値引率を入力します。"));
    option(RB_SHIKIRI_RITSU, "RB_SHIKIRI_RITSU",
           QStringLiteral("仕切率が　　　　　　　％になるように定価から実行単価を一括計算します。(&G)"),
           E_SHIKIRI_RITSU, "E_SHIKIRI_RITSU", doc::PriceRule::CostOfList, "SHIKIRI_RITSU",
           QStringLiteral("設定仕切率を入力します。"));
    RB_TANKA3->setChecked(true);

    addYenRounding(RB_1, RB_10, RB_100, RB_1000, RB_10000);
    CB_TAX_KUBUN->setToolTip(QStringLiteral("丸め処理の端数処理を選択します。"));
    finishLayout(false);

    // A percentage never stored is 0; the unit is that of 1 .. 10,000 yen.
    setYenUnit(readRegistry(companyKeiHasu, QStringLiteral("0"), 1));
    RB_TANKAClick();
}

TF_buzai_tanka::~TF_buzai_tanka()
{
    writeRegistry(yenUnit());
}

doc::PriceChange TF_buzai_tanka::Change() const { return priceChange(rules_); }

void TF_buzai_tanka::Button1Click()
{
    const int i = selectedOption();
    if (i < 0)
        return;
    ui::CalcEdit *e = options_[i].edit;
    // Only a box without a number is refused: a rate that makes the factor
    // 0 is taken, and changes no price.
    if (!bulk::RateOfText(e->text())) {
        e->setFocus();
        MessageBox::warning(NoRateText, this);
        return;
    }
    if (MessageBox::confirm(ConfirmText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) !=
        MessageBox::Result::Yes)
        return;
    OK_FLG = true;
    accept();
}

// ---------------------------------------------------------------- the update

Money TankaFactorPercent(doc::PriceRule rule, Money p)
{
    switch (rule) {
    case doc::PriceRule::None:
        return Money();
    case doc::PriceRule::EstimateByMargin:
    case doc::PriceRule::CostByMargin:
        return kHundred - p;
    default:
        return p;
    }
}

bool BUZAI_TANKA_UPDATE(TDM_db_m &dm, doc::PriceRule rule, Money p, int unit, RoundMode method,
                        const QStringList &ids)
{
    const Money k = TankaFactorPercent(rule, p);
    const Money u = Money::fromInt(unit > 0 ? unit : 1);
    const bool selling = isSellingSide(rule);
    const bool rateIsP = rule == doc::PriceRule::EstimateOfList || rule == doc::PriceRule::CostOfList;
    const QString priceName = selling ? QStringLiteral("M_TANKA") : QStringLiteral("Y_TANKA");
    const QString rateName = selling ? QStringLiteral("NEBIKI_RITSU") : QStringLiteral("SHIKIRI_RITSU");
    const QString sql = QStringLiteral("UPDATE T_BUZAI SET %1 = :%1, %2 = :%2 WHERE BUZAI_ID = :BUZAI_ID")
                            .arg(rateName, priceName);
    const QString idName = QStringLiteral("BUZAI_ID");

    // Each material once, in selection order.
    QStringList order;
    order.reserve(ids.size());
    QSet<QString> seen;
    seen.reserve(ids.size());
    for (const QString &id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            order << id;
        }

    return dm.RunRoutine(5, [&](fb::Connection &c) {
        // A factor of 0 (a profit rate of 100, a percentage of 0) would set
        // every price to 0 or divide by 0: the run changes no row and commits.
        if (k.isZero())
            return;
        const QHash<QString, StoredPrices> stored = readPrices(c, order);
        fb::Statement upd(c, sql);
        for (const QString &id : order) {
            const auto it = stored.constFind(id);
            if (it == stored.constEnd())
                continue;  // deleted meanwhile
            const std::optional<Money> &base = sourcePrice(rule, *it);
            if (!base)
                continue;
            // Whole multiples of the unit; the margin rules divide by (100 − p) %.
            const Money price = rule == doc::PriceRule::EstimateByMargin
                                    ? MulDivByMode(*base, kHundred, k * u, method) * u
                                    : MulDivByMode(*base, k, kHundred * u, method) * u;
            Money rate;
            if (rateIsP)
                rate = p;
            else if (it->teika && !it->teika->isZero())
                rate = Money::mulDiv(price, kHundred, *it->teika);
            if (rate.isZero())
                upd.setNull(rateName);
            else
                upd.set(rateName, rate.toDouble());
            // A profit rate beyond the range of amounts refuses the run:
            // the material could not be shown again.
            const Money other = (selling ? it->yTanka : it->mTanka).value_or(Money());
            buzai::ProfitRate(selling ? price : other, selling ? other : price);
            upd.set(priceName, price.toDouble());
            upd.set(idName, id);
            upd.execute();
        }
    });
}

// ---------------------------------------------------------------- the command

std::optional<bool> ApplyTankaChange(TDM_db_m &dm, TF_buzai_tanka &dialog, const QStringList &ids)
{
    dialog.exec();
    if (!dialog.OK_FLG)
        return std::nullopt;
    const doc::PriceChange change = dialog.Change();
    WaitCursor wait;
    return BUZAI_TANKA_UPDATE(dm, change.rule, change.rate, static_cast<int>(change.unit.wholeUnits()), change.mode,
                              ids);
}
