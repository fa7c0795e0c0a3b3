// The estimate's cover page from the sheet "表紙": the header, the customer,
// the company, the amounts (not for a unit-price estimate; the tax group only
// when the tax is printed), the employee in charge, the remarks and the
// stamp image. The page is left open: the breakdown ends it or goes on on it.
#include "output/print/estimate_print.h"

#include "output/print/template_vars.h"
#include "platform/dataset/dataset.h"

namespace tplprint {

void EstimatePrint::Cover()
{
    // Printing only the hidden levels makes no cover.
    if (FormatText("HIDE_CHILD_PRINT_FLG") == QStringLiteral("●"))
        return;

    sink_.BeginPage(QStringLiteral("表紙"), QStringLiteral("1"));

    const ds::ClientDataSet &h = header();
    const QString kojiId = FieldText(h, "KOJI_ID");
    const QString kojiCd = kojiId.isEmpty() ? QString() : kojiCd_(kojiId);

    tplvars::Write(sink_, tplvars::DocumentHeader(h, tplvars::Estimate, kojiCd));
    tplvars::Write(sink_, tplvars::Company(kaisya_));
    // A unit-price estimate shows no amounts on its cover.
    if (FieldIsNull(h, "TANKA_M_FLG")) {
        tplvars::Write(sink_, tplvars::EstimateAmounts(h));
        if (FieldText(h, "TAX_PRINT") == QStringLiteral("消費税出力"))
            tplvars::Write(sink_, tplvars::EstimateTax(h));
    }
    tplvars::Write(sink_, tplvars::Staff(h, tplvars::Estimate));
    tplvars::WriteStamp(sink_, FieldText(h, "IMAGE1"), format_);
}

}  // namespace tplprint
