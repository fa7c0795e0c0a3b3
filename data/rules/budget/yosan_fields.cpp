// Derived fields of the execution budget: profits and profit rates of the
// estimate's selling side against its cost side and against the orders
// placed, and the budget not yet ordered.
#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_line_p.h"

using namespace mline;

namespace {

const QString kZeikomi = QStringLiteral("税込");

}  // namespace

void TDM_db_m::CDS_YOSANCalcFields(ds::ClientDataSet &DataSet)
{
    auto n = [&DataSet](const char *name) { return num(F(DataSet, name)); };
    const Money ordered = F(DataSet, "TANKA_KUBUN").AsString() != kZeikomi ? n("T_KEI_KIKAN") : n("T_KEI_KOMI_KIKAN");
    putMoney(F(DataSet, "T_KOJI_KEI_KIKAN"), ordered);
    const Money hundred = Money::fromInt(100);
    // base − cost into `rieki`; the rate in percent of base, empty on a zero base.
    auto profit = [&](const char *base, Money cost, const char *rieki, const char *ritsu) {
        const Money b = n(base);
        const Money diff = b - cost;
        putMoney(F(DataSet, rieki), diff);
        if (b.isZero())
            clear(F(DataSet, ritsu));
        else
            putMoney(F(DataSet, ritsu), Money::mulDiv(diff, hundred, b));
    };
    profit("M_KOJI_KEI", n("Y_KOJI_KEI"), "KOJI_KEI_RIEKI", "KOJI_KEI_RIEKI_RITSU");
    profit("M_KEI", n("Y_KEI"), "KEI_RIEKI", "KEI_RIEKI_RITSU");
    profit("M_KEI_KOMI", n("Y_KEI_KOMI"), "KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI_RITSU");
    profit("M_KOJI_KEI", ordered, "T_KOJI_KEI_RIEKI", "T_KOJI_KEI_RIEKI_RITSU");
    profit("M_KEI", n("T_KEI_KIKAN"), "T_KEI_RIEKI", "T_KEI_RIEKI_RITSU");
    profit("M_KEI_KOMI", n("T_KEI_KOMI_KIKAN"), "T_KEI_KOMI_RIEKI", "T_KEI_KOMI_RIEKI_RITSU");
    putMoney(F(DataSet, "KOJI_KEI_ZAN"), n("Y_KOJI_KEI") - ordered);
    putMoney(F(DataSet, "ZAN"), n("Y_KEI") - n("T_KEI_KIKAN"));
    putMoney(F(DataSet, "ZAN_KOMI"), n("Y_KEI_KOMI") - n("T_KEI_KOMI_KIKAN"));
}

void TDM_db_m::CDS_YOSAN_SUBCalcFields(ds::ClientDataSet &DataSet)
{
    auto n = [&DataSet](const char *name) { return num(F(DataSet, name)); };
    putMoney(F(DataSet, "YOSAN_ZAN"), n("Y_KEI") - n("T_KEI"));
    putMoney(F(DataSet, "YOSAN_ZAN_SYOKEI"), n("Y_SYOKEI") - n("T_SYOKEI"));
}

void TDM_db_m::AttachYosanFields()
{
    if (CDS_YOSAN)
        CDS_YOSAN->OnCalcFields = [this](ds::ClientDataSet &x) { CDS_YOSANCalcFields(x); };
    if (CDS_YOSAN_SUB)
        CDS_YOSAN_SUB->OnCalcFields = [this](ds::ClientDataSet &x) { CDS_YOSAN_SUBCalcFields(x); };
}
