// Deletes of master records and the moves of materials and categories in the
// materials tree. Each routine is one transaction (RunRoutine): a failing
// statement rolls everything back and the result is false. Documents keep
// the ids and texts of deleted masters; the master windows check use first.

#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"

#include <QVariant>

#include <initializer_list>
#include <utility>

namespace {

using namespace routine_sql;

// The id of the category that stands for every material.
const QString AllMaterials = QStringLiteral("0000000000");

}  // namespace

bool TDM_db_m::BUZAI_DELETE(const QString &DEL_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("DELETE FROM T_BUZAI WHERE BUZAI_ID = :BUZAI_ID"), {{"BUZAI_ID", DEL_ID}});
    });
}

bool TDM_db_m::BUZAI_ALL_DELETE(const QString &DEL_B_KUBUN_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        // Compared as text: any other value, an empty one too, names a category.
        if (DEL_B_KUBUN_ID == AllMaterials)
            exec(c, QStringLiteral("DELETE FROM T_BUZAI"), {});
        else
            exec(c, QStringLiteral("DELETE FROM T_BUZAI WHERE B_KUBUN_ID = :B_KUBUN_ID"),
                 {{"B_KUBUN_ID", DEL_B_KUBUN_ID}});
    });
}

bool TDM_db_m::BUZAI_B_KUBUN_UPDATE(const QString &BUZAI_ID, const QString &B_KUBUN_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("UPDATE T_BUZAI SET B_KUBUN_ID = :B_KUBUN_ID WHERE BUZAI_ID = :BUZAI_ID"),
             {{"B_KUBUN_ID", B_KUBUN_ID}, {"BUZAI_ID", BUZAI_ID}});
    });
}

bool TDM_db_m::B_KUBUN_DELETE(const QString &DEL_B_KUBUN_ID)
{
    // Only the category row and the materials directly in it; child
    // categories stay (NODE_SUBTREE_DELETE takes a whole subtree).
    return RunRoutine(5, [&](fb::Connection &c) { B_KUBUN_DELETE_IN(c, DEL_B_KUBUN_ID); });
}

void TDM_db_m::B_KUBUN_DELETE_IN(fb::Connection &c, const QString &DEL_B_KUBUN_ID)
{
    exec(c, QStringLiteral("DELETE FROM T_BUZAI WHERE B_KUBUN_ID = :B_KUBUN_ID"), {{"B_KUBUN_ID", DEL_B_KUBUN_ID}});
    exec(c, QStringLiteral("DELETE FROM T_B_KUBUN WHERE B_KUBUN_ID = :B_KUBUN_ID"), {{"B_KUBUN_ID", DEL_B_KUBUN_ID}});
}

bool TDM_db_m::B_KUBUN_P_B_LINK_UPDATE(const QString &B_KUBUN_ID, const QString &P_B_LINK_ID, int NODE_LEVEL)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c,
             QStringLiteral("UPDATE T_B_KUBUN SET P_B_LINK_ID = :P_B_LINK_ID, NODE_LEVEL = :NODE_LEVEL "
                            "WHERE B_KUBUN_ID = :B_KUBUN_ID"),
             {{"P_B_LINK_ID", P_B_LINK_ID}, {"NODE_LEVEL", NODE_LEVEL}, {"B_KUBUN_ID", B_KUBUN_ID}});
    });
}

bool TDM_db_m::CUST_DELETE(const QString &CUST_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("DELETE FROM T_CUSTMOR WHERE CUST_ID = :CUST_ID"), {{"CUST_ID", CUST_ID}});
    });
}

bool TDM_db_m::HATTYUSAKI_DELETE(const QString &HATTYUSAKI_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("DELETE FROM T_HATTYUSAKI WHERE HATTYUSAKI_ID = :HATTYUSAKI_ID"),
             {{"HATTYUSAKI_ID", HATTYUSAKI_ID}});
    });
}

bool TDM_db_m::SYAIN_DELETE(const QString &SYAIN_ID)
{
    return RunRoutine(2, [&](fb::Connection &c) {
        exec(c, QStringLiteral("DELETE FROM T_SYAIN WHERE SYAIN_ID = :SYAIN_ID"), {{"SYAIN_ID", SYAIN_ID}});
    });
}

bool TDM_db_m::FORMAT_DELETE(const QString &DEL_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("DELETE FROM T_FORMAT WHERE FORMAT_ID = :FORMAT_ID"), {{"FORMAT_ID", DEL_ID}});
    });
}
