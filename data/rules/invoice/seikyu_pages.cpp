// Where the printed breakdown of an invoice starts a new page: the ids of
// the lines that end a page, for the level of lines the editor shows. Every
// invoice line takes one printed row.
#include "data/rules/document_lines_p.h"

void TDM_db_m::S_KAI_P_ROW_SET()
{
    static const dlines::LineKind<TSeikyuTreeData> kLines{"S_SUB_ID", "P_S_LINK_ID", &TSeikyuTreeData::R_S_SUB_ID,
                                                          &TSeikyuTreeData::R_S_LINK_ID};
    dlines::pageEnds(S_KAI_P_ROW_LIST, CDS_SEIKYU, CDS_SEIKYU_SUB, F_seikyu_sub, kLines,
                     [](ds::ClientDataSet &, bool) { return true; });
}
