// The estimate's cover page from the sheet "表紙": the header, the customer,
// the company, the amounts (not for a unit-price estimate; the tax group only
// when the tax is printed), the employee in charge, the remarks and the
// stamp image. The page is left open: the breakdown ends it or goes on on it.
#include "output/print/estimate_print.h"

#include "output/print/template_vars.h"

#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"

namespace tplprint {

void EstimatePrint::Cover()
{
    const ds::ClientDataSet &h = header();
    std::vector<tplvars::VarList> amounts;
    // A unit-price estimate shows no amounts on its cover.
    if (FieldIsNull(h, "TANKA_M_FLG")) {
        amounts.push_back(tplvars::EstimateAmounts(h));
        if (FieldText(h, "TAX_PRINT") == QStringLiteral("消費税出力"))
            amounts.push_back(tplvars::EstimateTax(h));
    }
    coverPage(amounts);
}

}  // namespace tplprint
