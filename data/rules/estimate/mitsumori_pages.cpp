// Where the printed breakdown of an estimate starts a new page: the ids of
// the lines that end a page, for the level of lines the editor shows.
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"

using namespace mline;

namespace {

// True when the current line of `d` takes a printed row.
bool takesRow(ds::ClientDataSet &d, bool costLinesPrinted)
{
    if (costLinesPrinted)
        return true;
    const ds::Field &mSu = F(d, "M_SU");
    if (!mSu.IsNull())
        return true;
    const ds::Field &children = F(d, "CHILD_COUNT");
    const ds::Field &mSyokei = F(d, "M_SYOKEI");
    if ((children.IsNull() || children.AsInteger() == 0) && F(d, "Y_SU").IsNull() && mSyokei.IsNull())
        return true;
    if (!num(F(d, "M_KEI")).isZero())
        return true;
    const QString kubun = F(d, "KUBUN_FLG").AsString();
    if (kubun == u"小計" || kubun == u"合計")
        return !num(mSyokei).isZero() || num(F(d, "Y_SYOKEI")).isZero();
    return false;
}

}  // namespace

void TDM_db_m::M_KAI_P_ROW_SET()
{
    static const dlines::LineKind<TMitsumoriTreeData> kLines{
        "M_SUB_ID", "P_M_LINK_ID", &TMitsumoriTreeData::R_M_SUB_ID, &TMitsumoriTreeData::R_M_LINK_ID};
    dlines::pageEnds(M_KAI_P_ROW_LIST, CDS_MITSUMORI, CDS_MITSUMORI_SUB, F_mitsumori_sub, kLines, takesRow);
}
