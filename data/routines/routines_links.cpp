// Changes of single document attributes made without opening the document:
// project links, the contract mark, folder moves, re-parenting and deletes,
// status values, and pushing the company's order items to every supplier.
// Each routine is one transaction (RunRoutine); a failing statement or
// roll-up rolls the whole routine back and the result is false.

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "data/routines/subtree_join.h"
#include "platform/dataset/dataset.h"

#include <QVariant>

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace {

using namespace routine_sql;

// True when the lock settings forbid status changes on locked documents.
// The lookup module's copy is used when it is open; otherwise the row is read.
bool statusLockedByLocks(fb::Connection &c)
{
    // The global module pointer may be null, so the dataset is taken only when the module exists.
    // A null or closed dataset falls through to the query below.
    ds::ClientDataSet *lock = DM_db_lookup ? DM_db_lookup->CDS_T_LOCK : nullptr;
    if (lock && lock->Active()) {
        // An open but empty settings table means no restriction, the same answer the query path
        // gives when it fetches no row.
        if (lock->IsEmpty())
            return false;
        // Both flags must be 1. USE_FLG = 1 with JYOKYO_FLG = 0 gives false, so locked documents
        // then still take a new status.
        return lock->FieldByName(QStringLiteral("USE_FLG")).AsInteger() == 1 &&
               lock->FieldByName(QStringLiteral("JYOKYO_FLG")).AsInteger() == 1;
    }
    // Reads through the caller's connection, so the settings are seen inside the transaction that
    // is about to change the statuses. Only the first row fetched counts.
    fb::Statement q(c, QStringLiteral("SELECT USE_FLG, JYOKYO_FLG FROM T_LOCK"));
    q.open();
    if (!q.fetch())
        return false;
    // A NULL flag counts as not set. Keep this test in step with the dataset branch above, or the
    // answer would depend on whether the lookup module happens to be open.
    return !q.isNull(0) && q.asInt(0) == 1 && !q.isNull(1) && q.asInt(1) == 1;
}

}  // namespace

// ---- Project links ----

bool TDM_db_m::MITSUMORI_KOJI_ID_UPDATE(const QString &M_ID, const QString &KOJI_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        // The old project has to be read before the update; afterwards the row holds only the new
        // id and the project losing the estimate could no longer be recalculated.
        const QString oldKoji = readText(c, QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = :M_ID"),
                                         QStringLiteral("M_ID"), M_ID, QStringLiteral("KOJI_ID"));
        // The id passes through idOrNull here and in the invoice and payment updates, while folder
        // ids further down are bound exactly as given.
        exec(c, QStringLiteral("UPDATE T_MITSUMORI SET KOJI_ID = :KOJI_ID WHERE M_ID = :M_ID"),
             {{"KOJI_ID", idOrNull(KOJI_ID)}, {"M_ID", M_ID}});
        // Orders made from the estimate are found by M_ID and follow it, so an estimate and its
        // orders stay on the same project.
        exec(c, QStringLiteral("UPDATE T_TYUMON SET KOJI_ID = :KOJI_ID WHERE M_ID = :M_ID"),
             {{"KOJI_ID", idOrNull(KOJI_ID)}, {"M_ID", M_ID}});
        // Both projects are locked in one call, after the document rows and before the first
        // roll-up. Moving an estimate from project A to project B changes the figures of both.
        lockRows(c, "T_KOJI", "KOJI_ID", {oldKoji, KOJI_ID});
        // The roll-ups come after both updates so that they work from the new links: for a move
        // from A to B, A is recalculated without the estimate and B with it. The order roll-ups
        // below follow the same pattern.
        must(KOJI_MITSUMORI_UPDATE(oldKoji));
        must(KOJI_MITSUMORI_UPDATE(KOJI_ID));
        must(KOJI_TYUMON_UPDATE(oldKoji));
        must(KOJI_TYUMON_UPDATE(KOJI_ID));
    });
}

// Works like the estimate's project change, with payments in the place of orders: remember the old
// project, relink the invoice and its payments, then recalculate both projects.
bool TDM_db_m::SEIKYU_KOJI_ID_UPDATE(const QString &S_ID, const QString &KOJI_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        // Read before the update for the same reason as in the estimate routine: the old link is
        // needed for the roll-ups and is overwritten by the next statement.
        const QString oldKoji = readText(c, QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :S_ID"),
                                         QStringLiteral("S_ID"), S_ID, QStringLiteral("KOJI_ID"));
        exec(c, QStringLiteral("UPDATE T_SEIKYU SET KOJI_ID = :KOJI_ID WHERE S_ID = :S_ID"),
             {{"KOJI_ID", idOrNull(KOJI_ID)}, {"S_ID", S_ID}});
        // The payments before the projects, as a payment's save takes them.
        exec(c, QStringLiteral("UPDATE T_NYUKIN SET KOJI_ID = :KOJI_ID WHERE S_ID = :S_ID"),
             {{"KOJI_ID", idOrNull(KOJI_ID)}, {"S_ID", S_ID}});
        lockRows(c, "T_KOJI", "KOJI_ID", {oldKoji, KOJI_ID});
        must(KOJI_SEIKYU_UPDATE(oldKoji));
        must(KOJI_SEIKYU_UPDATE(KOJI_ID));
        // Payments carry their own KOJI_ID, changed above, so their totals move between the
        // projects as well and need a separate pair of roll-ups.
        must(KOJI_NYUKIN_UPDATE(oldKoji));
        must(KOJI_NYUKIN_UPDATE(KOJI_ID));
    });
}

// Toggles the mark instead of setting it: a first call writes 契約, a second call puts the column
// back to NULL. A caller that wants a particular state must know the current one.
bool TDM_db_m::MITSUMORI_KEIYAKU_FLG_UPDATE(const QString &M_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        fb::Statement read(c, QStringLiteral("SELECT KOJI_ID, KEIYAKU_FLG FROM T_MITSUMORI WHERE M_ID = :M_ID"));
        read.set(QStringLiteral("M_ID"), M_ID);
        read.open();
        // Both stay empty when the estimate does not exist; the update that follows then matches
        // no row.
        QString koji, flag;
        if (read.fetch()) {
            koji = read.isNull(0) ? QString() : read.asString(0);
            flag = read.isNull(1) ? QString() : read.asString(1);
        }
        read.close();
        // NULL and an empty string both count as unmarked. Any other text counts as marked and is
        // cleared, whatever it says.
        if (flag.isEmpty())
            exec(c, QStringLiteral("UPDATE T_MITSUMORI SET KEIYAKU_FLG = :KEIYAKU_FLG WHERE M_ID = :M_ID"),
                 {{"KEIYAKU_FLG", QStringLiteral("契約")}, {"M_ID", M_ID}});
        else
            exec(c, QStringLiteral("UPDATE T_MITSUMORI SET KEIYAKU_FLG = NULL WHERE M_ID = :M_ID"), {{"M_ID", M_ID}});
        // The estimate stays on its project, so one roll-up is enough. It runs after the toggle to
        // work from the new mark.
        must(KOJI_MITSUMORI_UPDATE(koji));
    });
}

// ---- Folder moves and re-parenting ----

bool TDM_db_m::MITSUMORI_M_FOLDER_UPDATE(const QString &M_ID, const QString &M_FOLDER_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        // Filing does not touch KOJI_ID or any amount, so no project roll-up follows. The same
        // holds for the invoice move below.
        exec(c, QStringLiteral("UPDATE T_MITSUMORI SET M_FOLDER_ID = :M_FOLDER_ID WHERE M_ID = :M_ID"),
             {{"M_FOLDER_ID", M_FOLDER_ID}, {"M_ID", M_ID}});
    });
}

bool TDM_db_m::SEIKYU_S_FOLDER_UPDATE(const QString &S_ID, const QString &S_FOLDER_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("UPDATE T_SEIKYU SET S_FOLDER_ID = :S_FOLDER_ID WHERE S_ID = :S_ID"),
             {{"S_FOLDER_ID", S_FOLDER_ID}, {"S_ID", S_ID}});
    });
}

bool TDM_db_m::KOJI_K_FOLDER_UPDATE(const QString &KOJI_ID, const QString &K_FOLDER_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        // Moves only the project row. Its estimates, invoices and orders are tied to it by
        // KOJI_ID, so K_FOLDER_DELETE_IN finds them under the new folder without further updates.
        exec(c, QStringLiteral("UPDATE T_KOJI SET K_FOLDER_ID = :K_FOLDER_ID WHERE KOJI_ID = :KOJI_ID"),
             {{"K_FOLDER_ID", K_FOLDER_ID}, {"KOJI_ID", KOJI_ID}});
    });
}

// Writes the parent and the depth together, because NODE_LEVEL is stored and not derived from
// P_LINK_ID. Only the named folder's row changes; the levels of folders beneath it are left as
// they are, and the caller supplies a level that fits the new parent. The invoice and project
// folder versions work the same way.
bool TDM_db_m::M_FOLDER_P_LINK_UPDATE(const QString &M_FOLDER_ID, const QString &P_LINK_ID, int NODE_LEVEL)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c,
             QStringLiteral("UPDATE T_M_FOLDER SET P_LINK_ID = :P_LINK_ID, NODE_LEVEL = :NODE_LEVEL "
                            "WHERE M_FOLDER_ID = :M_FOLDER_ID"),
             {{"P_LINK_ID", P_LINK_ID}, {"NODE_LEVEL", NODE_LEVEL}, {"M_FOLDER_ID", M_FOLDER_ID}});
    });
}

bool TDM_db_m::S_FOLDER_P_LINK_UPDATE(const QString &S_FOLDER_ID, const QString &P_LINK_ID, int NODE_LEVEL)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c,
             QStringLiteral("UPDATE T_S_FOLDER SET P_LINK_ID = :P_LINK_ID, NODE_LEVEL = :NODE_LEVEL "
                            "WHERE S_FOLDER_ID = :S_FOLDER_ID"),
             {{"P_LINK_ID", P_LINK_ID}, {"NODE_LEVEL", NODE_LEVEL}, {"S_FOLDER_ID", S_FOLDER_ID}});
    });
}

bool TDM_db_m::K_FOLDER_P_LINK_UPDATE(const QString &K_FOLDER_ID, const QString &P_LINK_ID, int NODE_LEVEL)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c,
             QStringLiteral("UPDATE T_K_FOLDER SET P_LINK_ID = :P_LINK_ID, NODE_LEVEL = :NODE_LEVEL "
                            "WHERE K_FOLDER_ID = :K_FOLDER_ID"),
             {{"P_LINK_ID", P_LINK_ID}, {"NODE_LEVEL", NODE_LEVEL}, {"K_FOLDER_ID", K_FOLDER_ID}});
    });
}

// ---- Folder deletes ----

bool TDM_db_m::M_FOLDER_DELETE(const QString &DEL_M_FOLDER_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) { M_FOLDER_DELETE_IN(c, DEL_M_FOLDER_ID); });
}

// Does the work inside the caller's transaction and reports failure by exception, so it can be one
// step of a larger delete. It handles the one folder given and does not look for subfolders.
void TDM_db_m::M_FOLDER_DELETE_IN(fb::Connection &c, const QString &DEL_M_FOLDER_ID)
{
    const QString p = QStringLiteral("M_FOLDER_ID");
    // The estimates before their lines and projects, as their saves take them.
    data::LockFiledDocuments(c, M_FOLDER_NODES, {DEL_M_FOLDER_ID});
    // The projects whose estimate totals change.
    const QStringList projects = readIds(
        c,
        QStringLiteral("SELECT DISTINCT KOJI_ID FROM T_MITSUMORI WHERE M_FOLDER_ID = :M_FOLDER_ID "
                       "AND KOJI_ID IS NOT NULL"),
        p, DEL_M_FOLDER_ID);
    // Lines go before their estimates: the subquery finds them through T_MITSUMORI, and once those
    // rows were gone it would match nothing and leave the lines behind.
    exec(c,
         QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID IN "
                        "(SELECT M_ID FROM T_MITSUMORI WHERE M_FOLDER_ID = :M_FOLDER_ID)"),
         {{"M_FOLDER_ID", DEL_M_FOLDER_ID}});
    // The budget cover belongs to its estimate and goes with it.
    exec(c,
         QStringLiteral("DELETE FROM T_MITSUMORI_Y WHERE M_ID IN "
                        "(SELECT M_ID FROM T_MITSUMORI WHERE M_FOLDER_ID = :M_FOLDER_ID)"),
         {{"M_FOLDER_ID", DEL_M_FOLDER_ID}});
    exec(c, QStringLiteral("DELETE FROM T_MITSUMORI WHERE M_FOLDER_ID = :M_FOLDER_ID"),
         {{"M_FOLDER_ID", DEL_M_FOLDER_ID}});
    // The folder row goes last, after everything filed in it.
    exec(c, QStringLiteral("DELETE FROM T_M_FOLDER WHERE M_FOLDER_ID = :M_FOLDER_ID"),
         {{"M_FOLDER_ID", DEL_M_FOLDER_ID}});
    lockRows(c, "T_KOJI", "KOJI_ID", projects);
    // The ids were collected before the deletes, since the link disappears with the estimate.
    // DISTINCT means that three deleted estimates of one project cause a single roll-up, and
    // estimates without a project cause none.
    for (const QString &koji : projects)
        must(KOJI_MITSUMORI_UPDATE(koji));
}

bool TDM_db_m::S_FOLDER_DELETE(const QString &DEL_S_FOLDER_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) { S_FOLDER_DELETE_IN(c, DEL_S_FOLDER_ID); });
}

// Follows the estimate folder's delete, with one extra condition: a single payment on any invoice
// in the folder stops it. Runs in the caller's transaction and signals refusal or failure by
// exception.
void TDM_db_m::S_FOLDER_DELETE_IN(fb::Connection &c, const QString &DEL_S_FOLDER_ID)
{
    const QString p = QStringLiteral("S_FOLDER_ID");
    // The invoices before their lines and projects, as their saves take them.
    data::LockFiledDocuments(c, S_FOLDER_NODES, {DEL_S_FOLDER_ID});
    // An invoice with payments is never deleted (as for a single invoice):
    // the whole folder delete is refused.
    if (count(c,
              QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE S_ID IN "
                             "(SELECT S_ID FROM T_SEIKYU WHERE S_FOLDER_ID = :S_FOLDER_ID)"),
              p, DEL_S_FOLDER_ID) > 0) {
        // The folder name is read only for the message shown with the refusal.
        const QString name = readText(c, QStringLiteral("SELECT S_FOLDER_NAME FROM T_S_FOLDER WHERE S_FOLDER_ID = :S_FOLDER_ID"),
                                      p, DEL_S_FOLDER_ID, QStringLiteral("S_FOLDER_NAME"));
        // Thrown before the first delete statement, so nothing of this folder has been removed at
        // this point.
        throw NodeRefused(
            QStringLiteral("%1 フォルダに入金のある請求書があるため削除できません。").arg(name).toStdString());
    }
    // Collected while the invoices still exist; the roll-ups at the end depend on this list.
    const QStringList projects = readIds(
        c,
        QStringLiteral("SELECT DISTINCT KOJI_ID FROM T_SEIKYU WHERE S_FOLDER_ID = :S_FOLDER_ID "
                       "AND KOJI_ID IS NOT NULL"),
        p, DEL_S_FOLDER_ID);
    exec(c,
         QStringLiteral("DELETE FROM T_SEIKYU_SUB WHERE S_ID IN "
                        "(SELECT S_ID FROM T_SEIKYU WHERE S_FOLDER_ID = :S_FOLDER_ID)"),
         {{"S_FOLDER_ID", DEL_S_FOLDER_ID}});
    exec(c, QStringLiteral("DELETE FROM T_SEIKYU WHERE S_FOLDER_ID = :S_FOLDER_ID"),
         {{"S_FOLDER_ID", DEL_S_FOLDER_ID}});
    exec(c, QStringLiteral("DELETE FROM T_S_FOLDER WHERE S_FOLDER_ID = :S_FOLDER_ID"),
         {{"S_FOLDER_ID", DEL_S_FOLDER_ID}});
    lockRows(c, "T_KOJI", "KOJI_ID", projects);
    for (const QString &koji : projects)
        must(KOJI_SEIKYU_UPDATE(koji));
}

bool TDM_db_m::K_FOLDER_DELETE(const QString &DEL_K_FOLDER_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) { K_FOLDER_DELETE_IN(c, DEL_K_FOLDER_ID); });
}

// Removes the folder's projects with all their documents. Unlike the invoice folder's delete,
// payments do not stop it; they are deleted too. No roll-ups are needed because the projects
// themselves disappear.
void TDM_db_m::K_FOLDER_DELETE_IN(fb::Connection &c, const QString &DEL_K_FOLDER_ID)
{
    // The projects of the folder, and their estimates and invoices.
    static const QString projects =
        QStringLiteral("SELECT KOJI_ID FROM T_KOJI WHERE K_FOLDER_ID = :K_FOLDER_ID");
    // Nesting the project query keeps :K_FOLDER_ID as the one parameter of every statement built
    // from it. Documents are found through their project, not through the estimate or invoice
    // folder they are filed in.
    static const QString estimates = QStringLiteral("SELECT M_ID FROM T_MITSUMORI WHERE KOJI_ID IN (%1)").arg(projects);
    static const QString invoices = QStringLiteral("SELECT S_ID FROM T_SEIKYU WHERE KOJI_ID IN (%1)").arg(projects);
    static const QString orders = QStringLiteral("SELECT T_ID FROM T_TYUMON WHERE KOJI_ID IN (%1)").arg(projects);
    // The documents' rows first, estimates before their orders, then their
    // lines, dependants and projects: the order their saves take them in.
    data::LockFiledDocuments(c, K_FOLDER_NODES, {DEL_K_FOLDER_ID});
    // The order matters because the subqueries read tables that later statements empty. Lines and
    // budget covers go before their documents, and everything selected through T_KOJI goes before
    // T_KOJI itself. A new dependant table belongs above the row its subquery relies on.
    static const QStringList statements = {
        QStringLiteral("DELETE FROM T_MITSUMORI_SUB WHERE M_ID IN (%1)").arg(estimates),
        QStringLiteral("DELETE FROM T_MITSUMORI_Y WHERE M_ID IN (%1)").arg(estimates),
        QStringLiteral("DELETE FROM T_MITSUMORI WHERE KOJI_ID IN (%1)").arg(projects),
        QStringLiteral("DELETE FROM T_TYUMON_SUB WHERE T_ID IN (%1)").arg(orders),
        QStringLiteral("DELETE FROM T_TYUMON WHERE KOJI_ID IN (%1)").arg(projects),
        QStringLiteral("DELETE FROM T_SEIKYU_SUB WHERE S_ID IN (%1)").arg(invoices),
        QStringLiteral("DELETE FROM T_SEIKYU WHERE KOJI_ID IN (%1)").arg(projects),
        QStringLiteral("DELETE FROM T_KEIYAKU WHERE KOJI_ID IN (%1)").arg(projects),
        QStringLiteral("DELETE FROM T_NYUKIN WHERE KOJI_ID IN (%1)").arg(projects),
        QStringLiteral("DELETE FROM T_KOJI WHERE K_FOLDER_ID = :K_FOLDER_ID"),
        QStringLiteral("DELETE FROM T_K_FOLDER WHERE K_FOLDER_ID = :K_FOLDER_ID"),
    };
    // The texts are static and built once; only the folder id differs between calls.
    for (const QString &sql : statements)
        exec(c, sql, {{"K_FOLDER_ID", DEL_K_FOLDER_ID}});
}

// ---- Status ----

bool TDM_db_m::M_JYOKYO_FLG_UPDATE(const QString &JYOKYO_FLG, const QString &M_ID)
{
    // Sets the status of this one estimate without consulting the lock settings or LOCK_FLG,
    // unlike the project-wide change below. The invoice version does the same.
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("UPDATE T_MITSUMORI SET JYOKYO_FLG = :JYOKYO_FLG WHERE M_ID = :M_ID"),
             {{"JYOKYO_FLG", JYOKYO_FLG}, {"M_ID", M_ID}});
    });
}

bool TDM_db_m::S_JYOKYO_FLG_UPDATE(const QString &JYOKYO_FLG, const QString &S_ID)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        exec(c, QStringLiteral("UPDATE T_SEIKYU SET JYOKYO_FLG = :JYOKYO_FLG WHERE S_ID = :S_ID"),
             {{"JYOKYO_FLG", JYOKYO_FLG}, {"S_ID", S_ID}});
    });
}

// With ALL_FLG the status is also passed down to the project's estimates and invoices; without it
// only the project row changes. Orders are not touched in either case.
bool TDM_db_m::KOJI_JYOKYO_FLG_UPDATE(const QString &JYOKYO_FLG, const QString &KOJI_ID, bool ALL_FLG)
{
    return RunRoutine(5, [&](fb::Connection &c) {
        // The documents before their project, as their saves take them.
        if (ALL_FLG) {
            // Locked documents keep their status when the lock settings say so.
            const QString unlockedOnly = statusLockedByLocks(c) ? QStringLiteral(" AND LOCK_FLG IS NULL") : QString();
            // The suffix starts with a space because it is appended straight to the WHERE clause.
            // A document counts as unlocked only while LOCK_FLG is NULL; any stored value excludes
            // it.
            exec(c, QStringLiteral("UPDATE T_MITSUMORI SET JYOKYO_FLG = :JYOKYO_FLG WHERE KOJI_ID = :KOJI_ID") + unlockedOnly,
                 {{"JYOKYO_FLG", JYOKYO_FLG}, {"KOJI_ID", KOJI_ID}});
            exec(c, QStringLiteral("UPDATE T_SEIKYU SET JYOKYO_FLG = :JYOKYO_FLG WHERE KOJI_ID = :KOJI_ID") + unlockedOnly,
                 {{"JYOKYO_FLG", JYOKYO_FLG}, {"KOJI_ID", KOJI_ID}});
        }
        // The project row takes the new status regardless of how many of its documents were
        // skipped as locked.
        exec(c, QStringLiteral("UPDATE T_KOJI SET JYOKYO_FLG = :JYOKYO_FLG WHERE KOJI_ID = :KOJI_ID"),
             {{"JYOKYO_FLG", JYOKYO_FLG}, {"KOJI_ID", KOJI_ID}});
    });
}

// ---- Order items of the suppliers ----

bool TDM_db_m::HATTYUSAKI_UPDATE()
{
    return RunRoutine(1, [&](fb::Connection &c) {
        // All three company datasets must be open and hold a row before anything is built, because
        // the values below come from their current records and not from a query.
        for (const ds::ClientDataSet *d : {CDS_KAISYA, CDS_KAISYA_M, CDS_KAISYA_T})
            if (!d || !d->Active() || d->IsEmpty())
                throw std::runtime_error("the company data is not open");
        QStringList sets;
        // Each arg call fills all four %1 places, so i = 3 gives T_KOMOKU3_STR = :T_KOMOKU3_STR,
        // T_KOMOKU3 = :T_KOMOKU3. Ten rounds make twenty assignments.
        for (int i = 1; i <= 10; ++i)
            sets << QStringLiteral("T_KOMOKU%1_STR = :T_KOMOKU%1_STR, T_KOMOKU%1 = :T_KOMOKU%1").arg(i);
        // There is no WHERE clause: every supplier row receives the same twenty values, replacing
        // what was stored there.
        fb::Statement q(c, QStringLiteral("UPDATE T_HATTYUSAKI SET ") + sets.join(QStringLiteral(", ")));
        for (int i = 1; i <= 10; ++i) {
            const QString n = QString::number(i);
            // The source is chosen item by item. With T_TENKI_FLG3 = "1", item 3 is read from
            // M_KOMOKU3_STR and M_KOMOKU3 of CDS_KAISYA_M; with any other value it comes from
            // T_KOMOKU3_STR and T_KOMOKU3 of CDS_KAISYA_T.
            const bool fromEstimate =
                CDS_KAISYA->FieldByName(QStringLiteral("T_TENKI_FLG") + n).AsString() == QLatin1String("1");
            ds::ClientDataSet &src = fromEstimate ? *CDS_KAISYA_M : *CDS_KAISYA_T;
            const QString from = fromEstimate ? QStringLiteral("M_KOMOKU") : QStringLiteral("T_KOMOKU");
            // The parameter name always starts with T_KOMOKU, even when the source field starts
            // with M_KOMOKU, because it has to match the placeholders built above.
            q.set(QStringLiteral("T_KOMOKU%1_STR").arg(i), src.FieldByName(from + n + QStringLiteral("_STR")).Value());
            q.set(QStringLiteral("T_KOMOKU%1").arg(i), src.FieldByName(from + n).Value());
        }
        // Runs once, after all twenty parameters are set.
        q.execute();
    });
}

