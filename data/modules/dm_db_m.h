#pragma once
// The main data module: both connections, the routine convention (one
// read-committed transaction at a time), the connection check and the text
// checks run on typed input.

#include "data/modules/dataset_names.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "data/rules/invoice/seikyu_editor.h"
#include "data/rules/rounding.h"
#include "platform/db/fbdb.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QWidget;
namespace ds {
class ClientDataSet;
class Field;
}

class TDM_db_m : public QObject {
    Q_OBJECT
public:
    explicit TDM_db_m(QObject *parent = nullptr);
    ~TDM_db_m() override;

    // The datasets of the module (defined by the catalogue).
    QV_DM_M_DATASETS(QV_DECLARE_DATASET_MEMBER)

    // Connections: business database and postal-code database.
    fb::Connection SQLC_DB;
    fb::Connection SQLC_ZIP;
    // Parameters set by the main window before it connects (kept for reconnects).
    fb::ConnectParams DB_PARAMS;
    fb::ConnectParams ZIP_PARAMS;

    void ConnectDatabases();     // business database, then postal codes
    void DisconnectDatabases() noexcept;
    // Disconnects and reconnects both; false when either fails. The new
    // documents this workstation reserved are carried over to the new
    // attachment of the business database, however many tries failed
    // before; a reconnect whose carry-over failed counts as failed.
    bool ReconnectDatabases() noexcept;

    // Switch of the connection check, copied from the settings ("True"/"False").
    QString CONNECT_CHK_FLG = QStringLiteral("False");
    // Owner of the windows the module shows (the main window when there is one).
    QWidget *WindowOwner = nullptr;
    // Reconnects both databases while the user is told so; true when both
    // answer again. The program sets its reconnect window here; without one
    // the reconnection runs behind a please-wait notice.
    std::function<bool()> ReconnectPrompt;

    // Flags through which the editors steer the document rules.
    bool ON_CALC_FLG = false;
    bool CHANGE_POST_FLG = false;
    bool ON_POST_FLG = false;
    bool ON_BEFORE_POST_FLG = false;
    bool ON_HATTYUSAKI_ID_CHANGE_FLG = false;
    bool ON_TYUMON_READ_FLG = false;
    bool ON_PASTE_FLG = false;
    bool TANKA_CHANGE_FLG = false;
    bool RITSU_CHANGE_FLG = false;
    bool MITSUMORI_SV_POINT_WRITE_FLG = false;
    bool SEIKYU_SV_POINT_WRITE_FLG = false;
    bool TYUMON_SV_POINT_WRITE_FLG = false;

    // Line ids after which a printed breakdown page ends.
    QStringList M_KAI_P_ROW_LIST;
    QStringList S_KAI_P_ROW_LIST;

    // The connection check: true when the business database may be used.
    bool DB_CONNECT_CHK();

    // Runs one database routine: the connection check, a refusal while a
    // transaction is open, a transaction under `number`, `work`, commit. Any
    // error rolls everything back and returns false; the error text is kept in
    // LastErrorText for the caller's own message. `afterCommit` runs only when
    // the commit went through.
    // Each wait for a row another workstation holds lasts at most
    // `lockTimeoutSeconds` (by default SAVE_LOCK_TIMEOUT; 0 waits until the
    // holder ends); then the routine fails with LastRowBusy set.
    bool RunRoutine(int number, const std::function<void(fb::Connection &)> &work,
                    const std::function<void()> &afterCommit = {}, int lockTimeoutSeconds = kRoutineLockTimeout);
    static constexpr int kRoutineLockTimeout = -1;
    // The last routine failed on a row another workstation held or had just
    // changed while this one waited for it (the engine reports both alike).
    bool LastRowBusy = false;
    // Notes such a failure `e` in LastRowBusy (a routine's own catch calls
    // it before it turns the error into false).
    void NoteRowBusy(const std::exception &e);
    // Thrown by ApplyOrThrow when the apply failed on a row another
    // workstation held; NoteRowBusy counts it like the engine's own error.
    struct RowBusyError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // Writes the pending changes of `d` inside the open transaction on `c`;
    // throws on an apply error (RowBusyError when a row was held). A closed
    // dataset has nothing to write.
    static void ApplyOrThrow(ds::ClientDataSet &d, fb::Connection &c);
    // "この<what>は他のクライアントで保存中です。" with when to try `action`
    // again: the refusal of a write whose rows another workstation held.
    static QString RowBusyText(const QString &what = QStringLiteral("データ"),
                               const QString &action = QStringLiteral("保存"));
    // The message of the last failed routine: RowBusyText(what, action)
    // when it failed on a held row, the roll-up's refusal when a total
    // would have left the range of amounts, else `fallback`.
    QString FailureText(const QString &fallback, const QString &what = QStringLiteral("データ"),
                        const QString &action = QStringLiteral("保存")) const;
    // The longest any write routine waits for rows another workstation
    // holds, in seconds (a save with its tries again in all); then it is
    // refused as busy.
    int SAVE_LOCK_TIMEOUT = 5;
    // How often at most a save whose rows another workstation held is run
    // again (within SAVE_LOCK_TIMEOUT in all): a total many workstations
    // re-sum at once (an invoice's paid total) is free again at once.
    int SAVE_TRIES = 6;
    // A routine that hands out a number of document kind `kind` (its table):
    // it first takes the kind's number lock, so that reservations on several
    // workstations run one after the other and never get the same number.
    // Waits at most NUMBER_LOCK_TIMEOUT seconds for the lock; then it fails
    // with NumberLockTimeoutText.
    bool RunReservation(int number, const char *kind, const std::function<void(fb::Connection &)> &work);
    int NUMBER_LOCK_TIMEOUT = 10;
    static const QString NumberLockTimeoutText;
    QString LastErrorText;

    // ---- Identifiers, numbers and reservations ----

    // Ids are ten-digit texts; "0000000000" means none and is what a
    // reservation returns when it fails.
    static const QString NO_ID;
    // Placeholder work name of a reserved document row.
    static const QString RESERVED_KOJI_NAME;
    // Reserve a new document: a row with the new id, the next number, the
    // creation time and the placeholder work name is committed at once (its
    // own transaction). Result: the new id, or NO_ID.
    QString INSERT_T_MITSUMORI();
    QString INSERT_T_SEIKYU();
    // An order of estimate INS_M_ID numbered "<INS_M_NO>-<sequence, 3 digits or more>".
    QString INSERT_T_TYUMON(const QString &INS_M_ID, const QString &INS_M_NO);
    // The next estimate / invoice number: one above the greatest, padded to
    // the length of the greatest number in text order; "1" when there is
    // none; empty when a number is not an integer or the check fails.
    QString GET_MAX_M_NO();
    QString GET_MAX_S_NO();
    // Project code by id and id by code; empty when there is no such project.
    QString GET_KOJI_CD(const QString &KOJI_ID);
    QString GET_KOJI_ID(const QString &KOJI_CD);

    // ---- Document save and delete routines, roll-ups, delete checks, lock ----

    // Roll-ups: each recomputes the totals that one record keeps about other
    // records (a project's estimate, contract, invoice, payment and order
    // totals; an estimate's ordered totals; an invoice's paid total) from the
    // rows as they stand now. They run on SQLC_DB inside the caller's open
    // transaction and never start or end one; false when a statement failed
    // (a caller inside RunRoutine turns false into a rollback). An empty id
    // updates no row and succeeds; a sum over no rows writes 0.
    bool KOJI_MITSUMORI_UPDATE(const QString &KOJI_ID);
    bool KOJI_KEIYAKU_UPDATE(const QString &KOJI_ID);
    bool KOJI_SEIKYU_UPDATE(const QString &KOJI_ID);
    bool KOJI_NYUKIN_UPDATE(const QString &KOJI_ID);
    bool KOJI_TYUMON_UPDATE(const QString &KOJI_ID);
    bool MITSUMORI_TYUMON_UPDATE(const QString &M_ID);
    bool SEIKYU_NYUKIN_UPDATE(const QString &S_ID);

    // Saves: each applies the pending changes of its datasets (lines, then
    // secondary record, then header) and keeps the roll-ups, all in one
    // transaction. Only after the commit are the change logs merged: a failed
    // save leaves the database and every pending change as they were, and
    // puts the header's UPDATE_DATE back to the stored value.
    //
    // The saves of the documents with an update time (estimate, invoice,
    // order, project) first claim the stored row: it must still carry the
    // update time the editor read (HELD_UPDATE_DATE; by default the header's
    // UPDATE_DATE as read or last saved). When another workstation saved or
    // deleted the document meanwhile, or is saving it now, the save writes
    // nothing, returns false and sets SaveConflict; an editor whose user
    // chose to overwrite passes the stored time it was shown. The new update
    // time is the server's clock, written into the header as well.
    // An estimate, invoice or order that another workstation locked while
    // the lock feature is on is never written: the save is refused with the
    // kind's lock message. A save that another workstation's save keeps
    // waiting longer than SAVE_LOCK_TIMEOUT is refused as busy.
    struct SaveConflictInfo {
        QString table;         // T_MITSUMORI, T_SEIKYU, T_TYUMON or T_KOJI
        QString id;            // the document's key
        QString number;        // its number (M_NO, S_NO, T_NO, KOJI_CD)
        bool deleted = false;  // the document is gone
        bool locked = false;   // the document is locked
        bool busy = false;     // another workstation is saving it
        QVariant storedStamp;  // the update time stored now (a fb::Timestamp)
        QString text;          // the message, also in LastErrorText
    };
    // Set by a refused save; reset by the next save.
    std::optional<SaveConflictInfo> SaveConflict;
    bool MITSUMORI_COMMIT(const QString &OLD_KOJI_ID, const QString &NEW_KOJI_ID,
                          const std::optional<QVariant> &HELD_UPDATE_DATE = std::nullopt);
    bool SEIKYU_COMMIT(const QString &OLD_KOJI_ID, const QString &NEW_KOJI_ID,
                       const std::optional<QVariant> &HELD_UPDATE_DATE = std::nullopt);
    // Runs again when another workstation's payment changed the same
    // invoice's or project's total meanwhile; when it still cannot,
    // LastErrorText is PaymentBusyText (PaymentHeldText when the payment's
    // own row was held) and LastRowBusy is set.
    bool NYUKIN_COMMIT(const QString &OLD_KOJI_ID, const QString &NEW_KOJI_ID, const QString &OLD_S_ID,
                       const QString &NEW_S_ID);
    static const QString PaymentBusyText;
    // The refusal when the payment's own row was held elsewhere.
    static const QString PaymentHeldText;
    // Stamps the order's UPDATE_DATE itself.
    bool TYUMON_COMMIT(const std::optional<QVariant> &HELD_UPDATE_DATE = std::nullopt);
    bool KOJI_COMMIT(const std::optional<QVariant> &HELD_UPDATE_DATE = std::nullopt);
    bool KEIYAKU_COMMIT(const QString &OLD_KOJI_ID, const QString &NEW_KOJI_ID);
    bool KAISYA_COMMIT();

    // Deletes of one document with its lines, then the roll-ups it fed.
    bool MITSUMORI_DELETE(const QString &DEL_ID);  // lines, budget cover, header
    bool SEIKYU_DELETE(const QString &DEL_ID);     // payments stay: ask SEIKYU_DELETE_CHECK first
    bool TYUMON_DELETE(const QString &DEL_ID);
    bool NYUKIN_DELETE(const QString &DEL_ID);
    bool KEIYAKU_DELETE(const QString &DEL_K_ID);
    // A project with all its documents (no roll-up); refused for an empty id.
    bool KOJI_DELETE(const QString &KOJI_ID);

    // True when the invoice has no payment and may be deleted.
    bool SEIKYU_DELETE_CHECK(const QString &S_ID);
    // False when the lock settings forbid deleting locked documents and the
    // project has a locked estimate, invoice or order; with `dlg` the reason
    // is shown.
    bool KOJI_DELETE_CHECK(const QString &KOJI_ID, bool dlg);
    // Locks (LOCK_FLG not empty) or unlocks one document row. TABLE/COL must
    // be one of the document tables with its key column; anything else is
    // refused with false.
    bool DATA_LOCK(const QString &TABLE, const QString &COL, const QString &ID, const QString &LOCK_FLG);

    // The lock mark of a document row.
    static const QString LOCK_MARK;

    // ---- Project links, folders and status routines ----

    // Single attribute changes of documents, each in a transaction of its own
    // (false and nothing changed at the first failing step). An empty
    // KOJI_ID detaches the document; the project totals of the old and the
    // new project are recomputed.
    bool MITSUMORI_KOJI_ID_UPDATE(const QString &M_ID, const QString &KOJI_ID);
    bool SEIKYU_KOJI_ID_UPDATE(const QString &S_ID, const QString &KOJI_ID);
    // Toggles the contract mark "契約" of an estimate.
    bool MITSUMORI_KEIYAKU_FLG_UPDATE(const QString &M_ID);
    bool MITSUMORI_M_FOLDER_UPDATE(const QString &M_ID, const QString &M_FOLDER_ID);
    bool SEIKYU_S_FOLDER_UPDATE(const QString &S_ID, const QString &S_FOLDER_ID);
    bool KOJI_K_FOLDER_UPDATE(const QString &KOJI_ID, const QString &K_FOLDER_ID);
    // New parent and depth of one folder row (its subtree is not touched).
    bool M_FOLDER_P_LINK_UPDATE(const QString &M_FOLDER_ID, const QString &P_LINK_ID, int NODE_LEVEL);
    bool S_FOLDER_P_LINK_UPDATE(const QString &S_FOLDER_ID, const QString &P_LINK_ID, int NODE_LEVEL);
    bool K_FOLDER_P_LINK_UPDATE(const QString &K_FOLDER_ID, const QString &P_LINK_ID, int NODE_LEVEL);
    // One folder with its documents. The invoice folder is refused (false)
    // when an invoice in it has payments; the project folder takes its
    // projects with every document of theirs.
    bool M_FOLDER_DELETE(const QString &DEL_M_FOLDER_ID);
    bool S_FOLDER_DELETE(const QString &DEL_S_FOLDER_ID);
    bool K_FOLDER_DELETE(const QString &DEL_K_FOLDER_ID);
    // The same deletes inside the caller's open transaction on `c` (never
    // starting or ending one); they throw on failure, so that the caller's
    // RunRoutine rolls everything back. The invoice folder's refusal throws
    // NodeRefused naming the folder.
    void M_FOLDER_DELETE_IN(fb::Connection &c, const QString &DEL_M_FOLDER_ID);
    void S_FOLDER_DELETE_IN(fb::Connection &c, const QString &DEL_S_FOLDER_ID);
    void K_FOLDER_DELETE_IN(fb::Connection &c, const QString &DEL_K_FOLDER_ID);

    // ---- Whole subtrees of linked node tables (folders, material categories) ----

    // A table whose rows form a tree by link ids: each row names its parent
    // by the parent's link; level 0 is the root, which never moves and is
    // never deleted. The column names are fixed names of the schema, never
    // user input.
    struct NodeTable {
        const char *table;
        const char *idColumn;
        const char *codeColumn;    // order among siblings (text order)
        const char *linkColumn;    // what children point to
        const char *parentColumn;  // the parent's link
        const char *levelColumn;   // depth, 0 for the root
        const char *nameColumn;
        // Deletes one node row with what is filed in it, inside the open
        // transaction; throws on failure.
        void (TDM_db_m::*deleteNode)(fb::Connection &c, const QString &id);
    };
    static const NodeTable M_FOLDER_NODES;  // T_M_FOLDER with its estimates
    static const NodeTable S_FOLDER_NODES;  // T_S_FOLDER with its invoices
    static const NodeTable K_FOLDER_NODES;  // T_K_FOLDER with its projects
    static const NodeTable B_KUBUN_NODES;   // T_B_KUBUN with its materials

    // A delete refused for what a node holds; the text names the node.
    struct NodeRefused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Swaps the codes of two nodes in one transaction. False when either row
    // is gone (NODE_GONE is then true) or a write fails; nothing changes.
    bool NODE_CODE_SWAP(const NodeTable &t, const QString &ID1, const QString &ID2);
    // Deletes a node with its whole subtree, deepest nodes first, in one
    // transaction: any refusal or failure leaves every row. A refusal's text
    // (naming the node) is kept in NODE_REFUSAL. The root is refused.
    bool NODE_SUBTREE_DELETE(const NodeTable &t, const QString &ID);
    // Makes the node the last child of TARGET_ID (at the target's level + 1)
    // and shifts every descendant's level by the same amount, in one
    // transaction. Refused: the root, a target inside the node's own
    // subtree (itself included), a node or target that is gone.
    bool NODE_SUBTREE_MOVE(const NodeTable &t, const QString &ID, const QString &TARGET_ID);
    // The ids of the node and its descendants, parents before children
    // (read on `c` inside the caller's transaction); empty when the node is
    // gone.
    struct NodeRow {
        QString id;
        QString link;
        int depth = 0;  // below the node: 0 for the node itself
    };
    std::vector<NodeRow> NODE_SUBTREE(fb::Connection &c, const NodeTable &t, const QString &ID);
    bool NODE_GONE = false;
    QString NODE_REFUSAL;
    bool M_JYOKYO_FLG_UPDATE(const QString &JYOKYO_FLG, const QString &M_ID);
    bool S_JYOKYO_FLG_UPDATE(const QString &JYOKYO_FLG, const QString &S_ID);
    // With ALL_FLG also the project's estimates and invoices (locked ones
    // keep theirs when the lock settings forbid status changes).
    bool KOJI_JYOKYO_FLG_UPDATE(const QString &JYOKYO_FLG, const QString &KOJI_ID, bool ALL_FLG);
    // Copies the order items 1..10 (from CDS_KAISYA_M or CDS_KAISYA_T as
    // CDS_KAISYA's T_TENKI_FLG<i> says) into every supplier.
    bool HATTYUSAKI_UPDATE();
    // Change handlers of KOMOKU_NO, KOMOKU_NAME and SHIYO of the estimate and
    // invoice lines: they refresh the open editor's focused tree node (the
    // estimate one through F_mitsumori_sub; the invoice one does nothing yet).
    void M_VST_KOMOKU_NAME_UPDATE(ds::Field &Sender);
    void S_VST_KOMOKU_NAME_UPDATE(ds::Field &Sender);

    // ---- Master delete and update routines ----

    // One transaction each; false and nothing changed on failure. Documents
    // keep the ids of deleted masters.
    bool BUZAI_DELETE(const QString &DEL_ID);
    // "0000000000" deletes every material; any other text names a category.
    bool BUZAI_ALL_DELETE(const QString &DEL_B_KUBUN_ID);
    bool BUZAI_B_KUBUN_UPDATE(const QString &BUZAI_ID, const QString &B_KUBUN_ID);
    // The category row and its own materials; child categories stay.
    bool B_KUBUN_DELETE(const QString &DEL_B_KUBUN_ID);
    // The same inside the caller's open transaction; throws on failure.
    void B_KUBUN_DELETE_IN(fb::Connection &c, const QString &DEL_B_KUBUN_ID);
    bool B_KUBUN_P_B_LINK_UPDATE(const QString &B_KUBUN_ID, const QString &P_B_LINK_ID, int NODE_LEVEL);
    bool CUST_DELETE(const QString &CUST_ID);
    bool HATTYUSAKI_DELETE(const QString &HATTYUSAKI_ID);
    bool SYAIN_DELETE(const QString &SYAIN_ID);
    bool FORMAT_DELETE(const QString &DEL_ID);

    // ---- Estimate line rules and roll-up ----

    // Attaches the line rules to CDS_MITSUMORI_SUB (field changes, typed
    // marks, insert, post, scroll and profit fields).
    void AttachMitsumoriRules();

    // A parent link id that marks a top-level line: NULL, "" and "0000000000".
    static bool IsTopLevelLinkId(const QString &P_M_LINK_ID);
    // Builds the open editor's tree from the loaded lines: one node per line,
    // top-level lines at the root, every other line under the line whose
    // M_LINK_ID equals its P_M_LINK_ID wherever that line stands in the
    // dataset; siblings keep the order of their rows. A line whose parent is
    // missing goes to the root. Each record is filled from its line.
    static void Mitsumori_TreeBuild(TMitsumoriTree &Tree, ds::ClientDataSet &DataSet);
    // Fills a record from the current record of DataSet.
    static void Mitsumori_TreeData_Read(TMitsumoriTreeData &Data, ds::ClientDataSet &DataSet);
    // Replaces the record of Node in the open editor's tree with the current
    // record of DataSet (the lines dataset or a clone of it). Always true.
    bool Mitsumori_TreeData_Set(PVirtualNode Node, ds::ClientDataSet &DataSet);
    // The roll-up from Node to the top of the tree and into the header sums.
    // False when it did nothing (no editor, the editor inserting, bulk flags,
    // no node).
    bool CalcMitsumoriSumKin(PVirtualNode Node);
    // The same for whole branches in one pass: the level of every parent
    // line for which `wanted` holds (NoNode stands for the top level) and of
    // its ancestors, each level once and after the levels below it, then the
    // top level and the header sums; all parents wanted re-sums the whole
    // tree. The result is that of rolling up from each line of those levels.
    bool CalcMitsumoriSumBranches(const std::function<bool(PVirtualNode)> &wanted);

    // Amount of the current line of Sender's dataset (on a parent whose
    // children's sum goes into the amount: the unit price from the amount).
    void M_KEI_CALC(ds::Field &Sender, int CHILD_COUNT);
    void Y_KEI_CALC(ds::Field &Sender, int CHILD_COUNT);
    // Unit price from list price and rate (current line of CDS_MITSUMORI_SUB).
    void M_TANKA_CALC(ds::Field &Sender);
    void Y_TANKA_CALC(ds::Field &Sender);
    // Rate from unit price and list price (current line of Sender's dataset).
    void M_NEBIKI_RITSU_CALC(ds::Field &Sender);
    void M_SHIKIRI_RITSU_CALC(ds::Field &Sender);
    // Posts the line, puts it back into edit state and rolls up.
    void M_CHANGE_POST(ds::Field &Sender);

    // Handlers of CDS_MITSUMORI_SUB.
    void CDS_MITSUMORI_SUBTEIKAChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBM_SUChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBY_SUChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBM_TANKAChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBY_TANKAChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBTANIChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBHATTYUSAKI_IDChange(ds::Field &Sender);
    void CDS_MITSUMORI_SUBTAX_FLGSetText(ds::Field &Sender, const QString &Text);
    void CDS_MITSUMORI_SUBROUMUHI_FLGSetText(ds::Field &Sender, const QString &Text);
    void CDS_MITSUMORI_SUBBeforeInsert(ds::ClientDataSet &DataSet);
    void CDS_MITSUMORI_SUBNewRecord(ds::ClientDataSet &DataSet);
    void CDS_MITSUMORI_YNewRecord(ds::ClientDataSet &DataSet);
    void CDS_MITSUMORI_SUBAfterInsert(ds::ClientDataSet &DataSet);
    void CDS_MITSUMORI_SUBBeforePost(ds::ClientDataSet &DataSet);
    void CDS_MITSUMORI_SUBAfterPost(ds::ClientDataSet &DataSet);
    void CDS_MITSUMORI_SUBAfterScroll(ds::ClientDataSet &DataSet);
    // Profit fields of a line (also used on clones, which carry no events).
    void CDS_MITSUMORI_SUBCalcFields(ds::ClientDataSet &DataSet);

    // The transfer warning shown after a quantity change on a parent whose
    // children's sum goes into the amount.
    static const QString TenkiKingakuWarningText;

    // ---- Order rules and budget fields ----

    // Attaches the rules of the order header (CDS_TYUMON) and its flat list
    // of lines (CDS_TYUMON_SUB): amounts, subtotal and total lines, totals
    // and tax, the supplier's order texts.
    void AttachTyumonRules();
    // Attaches the profit, rate and remaining-budget fields of CDS_YOSAN and
    // CDS_YOSAN_SUB.
    void AttachYosanFields();

    // Amount of the current line: quantity × unit price ("%" units: ÷ 100),
    // rounded by the order's KEI_HASU; nothing written while either is empty.
    void T_KEI_CALC(ds::Field &Sender);
    // Walks the lines: sums of the subtotal and total lines, then the
    // header's non-taxable part and line sum. False when the datasets are
    // not open.
    bool CalcTyumonSumKin();
    // Totals and tax of the order: prices without tax / with tax ("税込").
    void TYUMON_TOTAL_CALC(ds::Field &Sender);
    void TYUMON_TOTAL_CALC2(ds::Field &Sender);

    void CDS_TYUMONNewRecord(ds::ClientDataSet &DataSet);
    void CDS_TYUMONCalcFields(ds::ClientDataSet &DataSet);
    // Copies the supplier's order texts into the order, items 1..8 only where
    // the company does not take them from the estimate; 9 and 10 always. An
    // item the supplier has neither title nor text for keeps what the order
    // shows; the titles of the items it replaced are left in
    // TYUMON_REPLACED_ITEMS for the window to tell the user.
    void CDS_TYUMONHATTYUSAKI_IDChange(ds::Field &Sender);
    QStringList TYUMON_REPLACED_ITEMS;
    void CDS_TYUMONT_SUM_UCHIWAKEChange(ds::Field &Sender);
    void CDS_TYUMON_SUBBeforeInsert(ds::ClientDataSet &DataSet);
    void CDS_TYUMON_SUBAfterInsert(ds::ClientDataSet &DataSet);
    void CDS_TYUMON_SUBNewRecord(ds::ClientDataSet &DataSet);
    void CDS_TYUMON_SUBAfterPost(ds::ClientDataSet &DataSet);
    void CDS_TYUMON_SUBAfterScroll(ds::ClientDataSet &DataSet);
    void CDS_TYUMON_SUBT_KEIChange(ds::Field &Sender);
    void CDS_TYUMON_SUBTAX_FLGSetText(ds::Field &Sender, const QString &Text);

    void CDS_YOSANCalcFields(ds::ClientDataSet &DataSet);
    void CDS_YOSAN_SUBCalcFields(ds::ClientDataSet &DataSet);

    // ---- Master dataset events ----

    // Attaches the new-record, price and list rules to the master datasets
    // and the code text handlers to every id field shown as a code.
    void AttachMasterRules();

    // Switch of the template file check of the format list ("True"/"False"),
    // copied from the settings.
    QString TEMPLATE_PATH_CHK_FLG = QStringLiteral("False");

    // Cell formats a new report format starts with.
    static const QString NewSuFormat;
    static const QString NewSuDecimalFormat;
    static const QString NewTankaFormat;
    static const QString NewTankaDecimalFormat;

    // New records: the id from the table's identifier procedure (and the
    // code, link id or order texts that start from it).
    void CDS_BUZAINewRecord(ds::ClientDataSet &DataSet);
    void CDS_B_KUBUNNewRecord(ds::ClientDataSet &DataSet);
    void CDS_CUSTMORNewRecord(ds::ClientDataSet &DataSet);
    void CDS_SYAINNewRecord(ds::ClientDataSet &DataSet);
    void CDS_HATTYUSAKINewRecord(ds::ClientDataSet &DataSet);
    void CDS_H_SYOZOKUNewRecord(ds::ClientDataSet &DataSet);
    void CDS_FORMATNewRecord(ds::ClientDataSet &DataSet);
    void CDS_MIDASHI_KOMOKUNewRecord(ds::ClientDataSet &DataSet);
    // A new folder row of kind "M", "S" or "K": id, code and link id all take
    // one new id of the kind's procedure.
    void FolderNewRecord(ds::ClientDataSet &DataSet, const char *kind);
    void CDS_M_FOLDERNewRecord(ds::ClientDataSet &DataSet);

    // Material prices and rates (four decimals, no whole-unit rounding).
    void CDS_BUZAITEIKAChange(ds::Field &Sender);
    void CDS_BUZAINEBIKI_RITSUChange(ds::Field &Sender);
    void CDS_BUZAIM_TANKAChange(ds::Field &Sender);
    void CDS_BUZAISHIKIRI_RITSUChange(ds::Field &Sender);
    void CDS_BUZAIY_TANKAChange(ds::Field &Sender);
    void CDS_BUZAICalcFields(ds::ClientDataSet &DataSet);

    // Id fields shown as codes. Get text: the code of the stored id (empty
    // when none is found). Set text: the id of the typed code; an unknown
    // code clears (lookup kind) or goes through the pick list (customers,
    // supplier categories).
    void CUST_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void CUST_IDSetText(ds::Field &Sender, const QString &Text);
    void SYAIN_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void SYAIN_IDSetText(ds::Field &Sender, const QString &Text);
    void FORMAT_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void FORMAT_IDSetText(ds::Field &Sender, const QString &Text);
    void HATTYUSAKI_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void HATTYUSAKI_IDSetText(ds::Field &Sender, const QString &Text);
    void CDS_HATTYUSAKISYOZOKU_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void CDS_HATTYUSAKISYOZOKU_IDSetText(ds::Field &Sender, const QString &Text);

    // List rows: the one-line address, and the template-exists marks.
    void CDS_Q_SYAINCalcFields(ds::ClientDataSet &DataSet);
    void CDS_Q_FORMATCalcFields(ds::ClientDataSet &DataSet);

    // ---- Invoice rules, roll-up, header and page rows ----

    // Attaches the invoice rules to CDS_SEIKYU (header chain) and
    // CDS_SEIKYU_SUB (line events).
    void AttachSeikyuRules();
    // The line part of AttachSeikyuRules (CDS_SEIKYU_SUB).
    void AttachSeikyuLineRules();

    // Builds the open invoice editor's tree from the loaded lines (as
    // Mitsumori_TreeBuild).
    static void Seikyu_TreeBuild(TSeikyuTree &Tree, ds::ClientDataSet &DataSet);
    static void Seikyu_TreeData_Read(TSeikyuTreeData &Data, ds::ClientDataSet &DataSet);
    // Replaces the record of Node in the open invoice editor's tree with the
    // current record of DataSet. Always true.
    bool Seikyu_TreeData_Set(PVirtualNode Node, ds::ClientDataSet &DataSet);
    // The roll-up from Node to the top of the tree and into S_SUM_UCHIWAKE.
    bool CalcSeikyuSumKin(PVirtualNode Node);
    // Refills S_KAI_P_ROW_LIST for the level of lines the lines dataset shows.
    void S_KAI_P_ROW_SET();

    // Header chain (the chain the estimate shares, data/rules/document_header_p.h):
    // works total, welfare cost, the labour and the non-taxable line sums.
    void CALC_S_KOJI_KEI(ds::Field &Sender);
    void CALC_S_H_FUKURIHI(ds::Field &Sender);
    void S_HIKAZEI_KESTREL();
    void S_ROUMUHI_KESTREL();
    // Balance: the invoiced amount less the advance payments.
    void CALC_SASHIHIKI(ds::Field &Sender);
    // Typed amounts held negative: "5000" and "-5000" both store −5000.
    void ADD_MINUS(ds::Field &Sender, const QString &Text);
    void CDS_SEIKYUCalcFields(ds::ClientDataSet &DataSet);

    // Line events.
    void S_KEI_CALC(ds::Field &Sender, int CHILD_COUNT);
    void S_NEBIKI_RITSU_CALC(ds::Field &Sender);
    void S_TANKA_CALC(ds::Field &Sender);
    void S_CHANGE_POST(ds::Field &Sender);
    void CDS_SEIKYU_SUBS_SUChange(ds::Field &Sender);
    void CDS_SEIKYU_SUBS_TANKAChange(ds::Field &Sender);
    void CDS_SEIKYU_SUBTEIKAChange(ds::Field &Sender);
    void CDS_SEIKYU_SUBTANIChange(ds::Field &Sender);
    void CDS_SEIKYU_SUBTAX_FLGSetText(ds::Field &Sender, const QString &Text);
    void CDS_SEIKYU_SUBROUMUHI_FLGSetText(ds::Field &Sender, const QString &Text);
    void CDS_SEIKYU_SUBBeforeInsert(ds::ClientDataSet &DataSet);
    void CDS_SEIKYU_SUBNewRecord(ds::ClientDataSet &DataSet);
    void CDS_SEIKYU_SUBAfterInsert(ds::ClientDataSet &DataSet);
    void CDS_SEIKYU_SUBBeforePost(ds::ClientDataSet &DataSet);
    void CDS_SEIKYU_SUBAfterPost(ds::ClientDataSet &DataSet);
    void CDS_SEIKYU_SUBAfterScroll(ds::ClientDataSet &DataSet);

    static const QString SeikyuTenkiKingakuWarningText;

    // ---- Project, contract and payment events ----

    // Attaches the rules of the project (CDS_KOJI, CDS_KOJI_KEI), contract
    // (CDS_KEIYAKU) and payment (CDS_NYUKIN) rows, the project and invoice
    // folders' new rows and the project link of the estimate and invoice
    // headers.
    void AttachKojiRules();

    // The invoice pick list of a payment: shown modally for a typed number
    // that matches no invoice or several (`locate`: placed on that number);
    // returns the picked invoice id, empty when cancelled. Set by the
    // invoice list window; without it such a number clears the link.
    std::function<QString(const QString &S_NO, bool locate)> SeikyuPickList;

    // New rows: ids from the identifier procedures, company defaults.
    void CDS_KOJINewRecord(ds::ClientDataSet &DataSet);
    void CDS_KEIYAKUNewRecord(ds::ClientDataSet &DataSet);
    void CDS_NYUKINNewRecord(ds::ClientDataSet &DataSet);
    void CDS_K_FOLDERNewRecord(ds::ClientDataSet &DataSet);
    void CDS_S_FOLDERNewRecord(ds::ClientDataSet &DataSet);
    // An attached file's path, shown relative to the project's folder.
    void CDS_KOJIFILE1GetText(ds::Field &Sender, QString &Text, bool DisplayText);
    // The project's balances and profit rates (empty rates without sales).
    void CDS_KOJI_KEICalcFields(ds::ClientDataSet &DataSet);
    // Whole yen with thousands separators; an empty amount shows "0".
    void CDS_KOJI_KEIM_KEI_KOMIGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    // Contract: the tax contained in the amount with tax, and the amount
    // without tax.
    void CALC_K_TAX(ds::Field &Sender);
    void CALC_K_KEI(ds::Field &Sender);
    // Payment: the invoice shown and typed by its number; a new invoice
    // brings its work name and proposes the amount still unpaid.
    void CDS_NYUKINS_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void CDS_NYUKINS_IDSetText(ds::Field &Sender, const QString &Text);
    void CDS_NYUKINS_IDChange(ds::Field &Sender);
    // Project link of the estimate and invoice headers, shown and typed as
    // the project code (an unknown code clears the link).
    void KOJI_IDGetText(ds::Field &Sender, QString &Text, bool DisplayText);
    void KOJI_IDSetText(ds::Field &Sender, const QString &Text);

    // Rounding to whole units: "四捨五入" and "切上げ" (the document rules call
    // them through the module).
    static Money Roundoff(Money x) { return ::Roundoff(x); }
    static Money CeilEx(Money x) { return ::CeilEx(x); }

    // ---- Estimate header totals, welfare cost, tax and page rows ----

    // Attaches the header rules to CDS_MITSUMORI (changes of the sums, rates,
    // discounts and modes, typed discounts and tax printing, calculated fields).
    void AttachMitsumoriHeaderRules();

    // The header chain the invoice shares (data/rules/document_header_p.h).
    // Construction totals: the line sum with the discount of the tax mode.
    // Always written, so the totals follow every run.
    void CALC_M_KOJI_KEI(ds::Field &Sender);
    // Welfare cost of the six insurances, rounded per insurance by KEI_HASU.
    void CALC_M_H_FUKURIHI(ds::Field &Sender);
    // Labour cost as the sum of the labour lines ("●"), each times the
    // quantities of its ancestors that take their children's sum as unit
    // price. Runs only with the labour method "積算": a typed cost or one
    // derived from the rate is never overwritten.
    void M_ROUMUHI_KESTREL();
    // Non-taxable part as the sum of the non-taxable lines ("※"), same rule.
    void M_HIKAZEI_KESTREL();

    // What only the estimate has: the discount after tax is refused (a typed
    // text clears) in a unit-price estimate and with the tax printed apart;
    // the unit-price estimate switch clears the discounts and the welfare
    // cost.
    void CDS_MITSUMORIM_AF_NEBIKISetText(ds::Field &Sender, const QString &Text);
    void CDS_MITSUMORITANKA_M_FLGChange(ds::Field &Sender);
    void CDS_MITSUMORICalcFields(ds::ClientDataSet &DataSet);

    static const QString ZeikomiBeNebikiWarningText;
    static const QString ZeikomiTaxBettoWarningText;
    static const QString TankaMitsumoriNebikiWarningText;
    static const QString TankaMitsumoriFukurihiWarningText;

    // Refills M_KAI_P_ROW_LIST for the level of lines the lines dataset
    // shows, from the estimate's report format. The editor's own
    // M_KAI_P_ROW_SET (run after each posted line) calls it and repaints.
    void M_KAI_P_ROW_SET();

    // Handlers attached to the datasets' fields and posts.
    // Before post: every wide-string data field whose text is not in
    // composed form (NFC) is rewritten; composed texts are not touched.
    void SEIKIKA(ds::ClientDataSet &DataSet);
    // Set-text: stores the typed text cut to the field's width in characters.
    void STR_SIZE_CHK(ds::Field &Sender, const QString &Text);
    // Set-text of date fields: empty clears; a date is stored at 00:00; a
    // wrong date is refused with a message and the field keeps its value.
    void CHK_STRTODATE(ds::Field &Sender, const QString &Text);
    // Change of a postal code: a known code fills ADDRESS1..ADDRESS3.
    void ZIP_SERCH(ds::Field &Sender);

    // Text helpers of typed input.
    static QString UTF8_SEIKIKA(const QString &input);
    // The text cut to the width of a field of `sizeBytes` (four bytes a character).
    static QString STR_SIZE_CUT(const QString &text, int sizeBytes);
    // A typed date, time of day dropped; nullopt when it is no date.
    static std::optional<QDate> STR_TO_DATE(const QString &text);

    // Postal-code dictionary lookup by the exact code text.
    struct ZipAddress {
        QString TODOUHUKEN;
        QString SIKUTYOUSON;
        QString TYOUIKI;
    };
    std::optional<ZipAddress> ZIP_FIND(const QString &zipcode);

    static const QString DateErrorText;
    static const QString ServerLostText;
    // How to reconnect while the connection check is off (nothing else
    // reconnects then).
    static const QString ReconnectHintText;
    // What the user is told when the line to the server is gone:
    // ServerLostText, with ReconnectHintText while the check is off.
    QString ConnectionLostText() const;
    // ConnectionLostText when `e` is the error of a line to the server gone;
    // empty for any other.
    QString KnownErrorText(const std::exception &e) const;
    // The next value of identifier procedure `procedure` (STR_GET_<X>_ID)
    // as a ten-digit id, for a row being inserted into a dataset. On a line
    // to the server that is gone it tells ConnectionLostText and aborts
    // silently (ds::Abort), so the insertion is undone; other errors go on.
    QString NewRowId(const char *procedure);
    // For a request a command makes on its way (a new line's id, the
    // transaction the ids are drawn in): when `e` is the error of a line to
    // the server gone, tells ConnectionLostText and aborts silently
    // (ds::Abort); for any other error it returns, and the caller rethrows.
    void StopIfLost(const fb::Error &e);

private:
    // The attachment whose reserved rows wait to be carried over after a
    // reconnect that failed; 0 when none waits.
    int64_t recordsUnder_ = 0;
    // Row of a line id in an unfiltered clone of the lines, as last found.
    QHash<QString, int> mitsumoriRowHint_;
    bool locateLine(ds::ClientDataSet &Clone, const QString &M_SUB_ID);
    bool rollUpMitsumori(PVirtualNode Node, const std::function<bool(PVirtualNode)> *wanted);
};

extern TDM_db_m *DM_db_m;
