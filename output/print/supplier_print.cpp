#include "output/print/supplier_print.h"

#include "output/print/budget_print.h"

#include "editors/purchasing/yosan_model.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"

namespace tplprint {

namespace {

const QString kKomokuName = QStringLiteral("**KOMOKU_NAME");
const QString kBreakdownSheet = QStringLiteral("発注先別内訳集計表");
const QString kTotalsSheet = QStringLiteral("発注先別集計表");

// The layout is fixed: no report-format row stands behind these prints.
ds::ClientDataSet &noFormat()
{
    static ds::ClientDataSet none;
    return none;
}

bool isTotalLine(const TJikkoTreeData &d)
{
    return d.R_KUBUN_FLG == QStringLiteral("小計") || d.R_KUBUN_FLG == QStringLiteral("合計");
}

}  // namespace

SupplierPrint::SupplierPrint(TemplateSink &sink, const SupplierSummary &summary, QString tankaDecimalFormat, int &y,
                             QString &printSheet, int incY, int linesPerPage)
    : TemplateDocument(sink, noFormat(), y, printSheet, incY),
      summary_(summary),
      tankaDecimalFormat_(std::move(tankaDecimalFormat)),
      linesPerPage_(linesPerPage)
{
    if (tankaDecimalFormat_.isEmpty())
        tankaDecimalFormat_ = QStringLiteral("#,##0.##;-#,##0.##");
}

void SupplierPrint::PAGE_HEADER_WRITE()
{
    const QString kojiName = summary_.header ? FieldText(*summary_.header, "KOJI_NAME") : QString();
    HeaderStr(QStringLiteral("**KOJI_NAME"),
              totalsHeader_ ? kojiName : kojiName + QStringLiteral(" / ") + summary_.supplierText);
    HeaderStr(QStringLiteral("**SYUKEI_DATE"), QStringLiteral("集計日：") + summary_.summaryDate);
}

void SupplierPrint::beginPage()
{
    UCHIWAKE_SET();
    sink_.BeginPage(PRINT_SHEET, QStringLiteral("1"));
    PAGE_HEADER_WRITE();
    Y = 0;
}

void SupplierPrint::put(const QString &var, const QString &text)
{
    sink_.PutStr(At(var), text);
}

void SupplierPrint::putMoney(const QString &var, const Money &value, bool unlessZero)
{
    if (unlessZero && value.isZero())
        return;
    sink_.PutValue(At(var), value.toDouble());
}

void SupplierPrint::unitPrice(const QString &var, const Money &value)
{
    if (value.isZero())
        return;
    if (!value.isWhole())
        sink_.PutFormat(At(var), tankaDecimalFormat_);
    sink_.PutValue(At(var), value.toDouble());
}

void SupplierPrint::line(const TJikkoTreeData &d, bool group)
{
    const bool total = isTotalLine(d);
    if (total)
        sink_.PutIndent(At(kKomokuName), report::kTotalLabelIndent);
    put(kKomokuName, d.R_KOMOKU_NAME);
    put(QStringLiteral("**SHIYO"), d.R_SHIYO);
    put(QStringLiteral("**M_SU"), BudgetPrint::QuantityText(d.R_M_SU, d.R_TANI));
    unitPrice(QStringLiteral("**M_TANKA"), d.R_M_TANKA);
    // a group shows no budget or ordered quantity and unit price, but its
    // amounts, which the total line counts
    if (!group) {
        put(QStringLiteral("**Y_SU"), BudgetPrint::QuantityText(d.R_Y_SU, d.R_TANI));
        unitPrice(QStringLiteral("**Y_TANKA"), d.R_Y_TANKA);
        put(QStringLiteral("**T_SU"), BudgetPrint::QuantityText(d.R_T_SU, d.R_T_TANI));
        unitPrice(QStringLiteral("**T_TANKA"), d.R_T_TANKA);
    }
    putMoney(QStringLiteral("**M_KEI"), total ? d.R_M_SYOKEI : d.R_M_KEI, true);
    putMoney(QStringLiteral("**Y_KEI"), total ? d.R_Y_SYOKEI : d.R_Y_KEI, true);
    putMoney(QStringLiteral("**T_KEI"), total ? d.R_T_SYOKEI : d.R_T_KEI, true);
    putMoney(QStringLiteral("**YOSAN_ZAN"), total ? d.R_YOSAN_ZAN_SYOKEI : d.R_YOSAN_ZAN, true);
    put(QStringLiteral("**T_NO"), d.R_T_NO);
    put(QStringLiteral("**HAKKO_DATE"), d.R_HAKKO_DATE);
    put(QStringLiteral("**HATTYUSAKI_NAME"), d.R_HATTYUSAKI_NAME);
    put(QStringLiteral("**TYUMON_HATTYUSAKI_NAME"), d.R_TYUMON_HATTYUSAKI_NAME);
    put(QStringLiteral("**TEKIYO"), d.R_TEKIYO);
    put(QStringLiteral("**T_BIKOU"), d.R_T_BIKOU);
}

void SupplierPrint::Breakdown()
{
    totalsHeader_ = false;
    FixedLayout(kBreakdownSheet, linesPerPage_);
    beginPage();
    Money m, y, t, zan;
    if (summary_.tree) {
        const tree::Tree<TJikkoTreeData> &tr = *summary_.tree;
        // every node in tree order, collapsed branches too; only the top
        // level prints, but every node counts against the page
        for (tree::NodeId n = tr.First(); n != tree::NoNode; n = tr.Next(n)) {
            PageFullCheck();
            if (tr.Level(n) != 0)
                continue;
            const TJikkoTreeData &d = tr.Data(n);
            line(d, tr.HasChildren(n));
            m += d.R_M_KEI;
            y += d.R_Y_KEI;
            t += d.R_T_KEI;
            zan += d.R_YOSAN_ZAN;
            ++Y;
        }
    }
    // the total line; the end of a full page is not guarded here
    if (Y >= LinesPerPage())
        PageBreak(false);
    sink_.PutIndent(At(kKomokuName), report::kTotalLabelIndent);
    put(kKomokuName, QStringLiteral("[合　計]"));
    putMoney(QStringLiteral("**M_KEI"), m, false);
    putMoney(QStringLiteral("**Y_KEI"), y, false);
    putMoney(QStringLiteral("**T_KEI"), t, false);
    putMoney(QStringLiteral("**YOSAN_ZAN"), zan, false);
    sink_.EndPage();
}

void SupplierPrint::Totals()
{
    totalsHeader_ = true;
    FixedLayout(kTotalsSheet, linesPerPage_);
    ds::ClientDataSet *set = summary_.totals;
    if (!set || !set->Active()) {
        beginPage();
        sink_.EndPage();
        return;
    }
    const ds::ControlsOff off(*set);
    const QString current = FieldText(*set, "HATTYUSAKI_ID");
    auto back = [&] {
        if (!current.isEmpty())
            set->Locate(QStringLiteral("HATTYUSAKI_ID"), current);
    };
    try {
        beginPage();
        for (set->First(); !set->Eof(); set->Next()) {
            PageFullCheck();
            put(QStringLiteral("**HATTYUSAKI_CD"), FieldText(*set, "HATTYUSAKI_CD"));
            const CellRef name = At(QStringLiteral("**HATTYUSAKI_NAME"));
            if (FieldText(*set, "HATTYUSAKI_ID") == QLatin1String(kSupplierTotalId))
                sink_.PutIndent(name, report::kTotalLabelIndent);
            sink_.PutStr(name, FieldText(*set, "HATTYUSAKI_NAME"));
            for (const char *f : {"M_KEI", "Y_KEI", "T_KEI", "YOSAN_ZAN"})
                putMoney(QStringLiteral("**") + QLatin1String(f), FieldMoney(*set, f), false);
            ++Y;
        }
        sink_.EndPage();
    } catch (...) {
        back();
        throw;
    }
    back();
}

}  // namespace tplprint
