#include "masters/buzai_tanka.h"

#include "data/dm_db_m.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/ui/wait_cursor.h"

#include <QHash>
#include <QComboBox>
#include <QRadioButton>
#include <QSet>
#include <QVariant>

#include <optional>

namespace {

const Money kHundred = Money::fromInt(100);

// Ids per read of the stored prices: one prepared SELECT with this many
// bound ids, run as often as the selection needs.
constexpr int kReadChunk = 200;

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

// The stored list, estimate and cost prices of `ids`, read in the open
// transaction.
QHash<QString, StoredPrices> readPrices(fb::Connection &c, const QStringList &ids)
{
    QString sql = QStringLiteral("SELECT BUZAI_ID, TEIKA, M_TANKA, Y_TANKA FROM T_BUZAI WHERE BUZAI_ID IN (");
    QStringList names;
    for (int i = 0; i < kReadChunk; ++i)
        names << QStringLiteral("ID%1").arg(i);
    sql += QLatin1Char(':') + names.join(QStringLiteral(", :")) + QLatin1Char(')');

    QHash<QString, StoredPrices> prices;
    prices.reserve(ids.size());
    fb::Statement q(c, sql);
    for (qsizetype from = 0; from < ids.size(); from += kReadChunk) {
        for (int i = 0; i < kReadChunk; ++i) {
            if (from + i < ids.size())
                q.set(names[i], ids[from + i]);
            else
                q.setNull(names[i]);
        }
        q.open();
        while (q.fetch())
            prices.insert(q.asString(0), {money(q, 1), money(q, 2), money(q, 3)});
        q.close();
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

doc::PriceChange TF_buzai_tanka::Change() const
{
    doc::PriceChange c;
    if (const int i = selectedOption(); i >= 0) {
        c.rule = rules_[i];
        c.rate = selectedRate();
    }
    c.unit = Money::fromInt(yenUnit());
    c.mode = mode();
    return c;
}

void TF_buzai_tanka::Button1Click()
{
    const int i = selectedOption();
    if (i < 0)
        return;
    ui::CalcEdit *e = options_[i].edit;
    const std::optional<Money> p = bulk::RateOfText(e->text());
    if (!p || TankaFactorPercent(rules_[i], *p).isZero()) {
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
    if (k.isZero())
        return false;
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
            upd.set(priceName, price.toDouble());
            upd.set(idName, id);
            upd.execute();
        }
    });
}

// ---------------------------------------------------------------- the command

bool RunTankaChange(TDM_db_m &dm, TF_buzai_tanka &dialog, QStringList &selection, const QString &currentId,
                    const QStringList &allIds, const std::function<void()> &reread, QWidget *parent)
{
    if (allIds.isEmpty() || selection.isEmpty())
        return false;
    if (!currentId.isEmpty() && !selection.contains(currentId))
        selection = QStringList{currentId};
    if (selection.size() == 1 &&
        MessageBox::confirm(buzai_tanka::SelectAllText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes,
                            parent) == MessageBox::Result::Yes)
        selection = allIds;

    dialog.exec();
    if (!dialog.OK_FLG)
        return false;
    const doc::PriceChange change = dialog.Change();
    bool ok;
    {
        WaitCursor wait;
        ok = BUZAI_TANKA_UPDATE(dm, change.rule, change.rate, static_cast<int>(change.unit.wholeUnits()),
                                change.mode, selection);
    }
    if (!ok) {
        MessageBox::error(buzai_tanka::ErrorText, parent);
        return false;
    }
    if (reread)
        reread();
    MessageBox::information(buzai_tanka::UpdatedText, parent);
    return true;
}
