#include "editors/estimate/mitsumori_footer.h"

#include "editors/window/totals_footer.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/dataset/format_float.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mitsumori_footer {

namespace {

using totals_footer::Cell;
using totals_footer::Row;
using totals_footer::Panel;
using enum totals_footer::Column;
constexpr totals_footer::Column Estimate = totals_footer::Amount;

const char *const kBeforeHint = "税前値引の金額をマイナスをつけて入力します。";
const char *const kAfterHint = "税後値引の金額をマイナスをつけて入力します。";
const char *const kNoteHint = "値引の備考欄です。";
const char *const kTaxHint = "消費税率を入力します。";

const std::vector<Row> &welfareRows()
{
    static const std::vector<Row> rows = {
        {"[工　事　計]", {{"M_KOJI_KEI", Estimate}, {"Y_KOJI_KEI", Budget}, {"KOJI_KEI_RIEKI_RITSU", Rate},
                          {"KOJI_KEI_RIEKI", Profit}}},
        {"[うち労務費]", {{"M_ROUMUHI", Estimate}, {"Y_ROUMUHI", Budget}}},
        {"[法定福利費]", {{"M_H_FUKURIHI", Estimate}, {"Y_H_FUKURIHI", Budget}}},
    };
    return rows;
}

// The estimate's totals: the estimate and the budget column side by side.
const totals_footer::Layout &estimateLayout()
{
    static const Row total = {"[税込み合計]", {{"M_KEI_KOMI", Estimate}, {"Y_KEI_KOMI", Budget},
                                              {"KEI_KOMI_RIEKI_RITSU", Rate}, {"KEI_KOMI_RIEKI", Profit}}};
    static const Row hikazei = {"[うち非課税]", {{"M_HIKAZEI", Estimate}, {"Y_HIKAZEI", Budget}}};
    static const Row tax = {"[消　費　税]", {{"M_TAX", Estimate}, {"Y_TAX", Budget}, {"TAX_RITSU", TaxRate, kTaxHint}}};
    static const Row beforeTax = {"[値　　　引]",
                                  {{"M_BE_NEBIKI", Estimate, kBeforeHint}, {"M_BE_NEBIKI_TEKIYO", Note, kNoteHint}}};
    static const Row afterTax = {"[値　　　引]",
                                 {{"M_AF_NEBIKI", Estimate, kAfterHint}, {"M_AF_NEBIKI_TEKIYO", Note, kNoteHint}}};
    static const Row kei = {"[合　　　計]", {{"M_KEI", Estimate}, {"Y_KEI", Budget}, {"KEI_RIEKI_RITSU", Rate},
                                            {"KEI_RIEKI", Profit}}};
    static const totals_footer::Layout layout{
        {QStringLiteral("見積金額"), QStringLiteral("実行金額"), QStringLiteral("利益率"), QStringLiteral("粗利益"),
         QStringLiteral("備考"), QStringLiteral("税率")},
        {
            // "税抜": discount before tax, welfare, totals with tax and the discount after it.
            {"TabSheet1", "税抜", QString(),
             {Panel{"P_BE_NEBIKI_NUKI", {beforeTax}, true}, Panel{"P_H_FUKURIHI_NUKI", welfareRows()},
              Panel{"P_AF_NEBIKI_NUKI", {kei, hikazei, tax, afterTax, total}}}},
            // "税込": discount after tax, welfare, the total with its tax share.
            {"TabSheet2", "税込", QStringLiteral("2"),
             {Panel{"P_BE_NEBIKI_KOMI", {afterTax}, true}, Panel{"P_H_FUKURIHI_KOMI", welfareRows()},
              Panel{"P_AF_NEBIKI_KOMI", {total, hikazei, tax}}}},
        }};
    return layout;
}

// The left part: how an estimate price is proposed from the cost price
// (method, rate, rounding) and the button that recomputes the focused line's.
QWidget *priceSettings(QWidget *parent, ds::ClientDataSet &header)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QStringLiteral("P_TANKA_HOU"));
    p->setFixedWidth(136);
    auto *v = new QVBoxLayout(p);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto *method = new QComboBox(p);
    method->setObjectName(QStringLiteral("DBCB_TANKA_HOU"));
    method->addItems({QStringLiteral("利益率"), QStringLiteral("上乗せ率")});
    method->setToolTip(QStringLiteral("実行単価から見積単価を計算する方法を選択します。"));
    new ds::FieldBinding(header, QStringLiteral("TANKA_HOU"), method);
    v->addWidget(method);
    auto *rateRow = new QHBoxLayout;
    auto *rate = new QLineEdit(p);
    rate->setObjectName(QStringLiteral("DBE_INI_RIEKI_RITSU"));
    rate->setAlignment(Qt::AlignRight);
    rate->setToolTip(QStringLiteral("見積単価の計算に使用する率を入力します。"));
    new ds::FieldBinding(header, QStringLiteral("INI_RIEKI_RITSU"), rate);
    rateRow->addWidget(rate, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), p));
    v->addLayout(rateRow);
    auto *marume = new QLabel(p);
    marume->setObjectName(QStringLiteral("L_MARUME"));
    marume->setToolTip(QStringLiteral("見積単価の丸め桁数を設定します。"));  // a link: see the recalculation commands
    v->addWidget(marume);
    auto *recalc = new QToolButton(p);
    recalc->setObjectName(QStringLiteral("SpeedButton3"));
    recalc->setText(QStringLiteral("見積単価の再計算"));
    recalc->setToolTip(QStringLiteral("現在選択している行の見積単価を実行単価から再計算します。"));
    v->addWidget(recalc);
    v->addStretch();
    return p;
}

}  // namespace

QString MarumeCaption(const QVariant &keta, const QString &hasu)
{
    return ds::FormatFloat(QStringLiteral(",0"), keta.isNull() ? 0.0 : keta.toDouble()) + QStringLiteral("円未満") + hasu;
}

void Build(QWidget *footer, ds::ClientDataSet &header, bool execFirst)
{
    totals_footer::Build(footer, header, estimateLayout(), priceSettings(footer, header));
    ArrangeColumns(footer, execFirst);
}

void ArrangeColumns(QWidget *footer, bool execFirst)
{
    for (auto *grid : footer->findChildren<QGridLayout *>()) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            QLayoutItem *a = grid->itemAtPosition(r, Estimate);
            QLayoutItem *b = grid->itemAtPosition(r, Budget);
            QWidget *first = a ? a->widget() : nullptr;
            QWidget *second = b ? b->widget() : nullptr;
            // The estimate's widget names start "DBE_M_" (or is the caption "見積金額").
            auto isEstimate = [](QWidget *w) {
                if (!w)
                    return false;
                if (auto *l = qobject_cast<QLabel *>(w))
                    return l->text() == QStringLiteral("見積金額");
                return w->objectName().startsWith(QLatin1String("DBE_M_"));
            };
            const bool estimateFirst = first ? isEstimate(first) : !isEstimate(second);
            if (estimateFirst == !execFirst)
                continue;
            if (first)
                grid->removeWidget(first);
            if (second)
                grid->removeWidget(second);
            if (first)
                grid->addWidget(first, r, Budget);
            if (second)
                grid->addWidget(second, r, Estimate);
        }
    }
}

}  // namespace mitsumori_footer
