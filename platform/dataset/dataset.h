#pragma once
// In-memory client dataset: rows read by a query, a persistent field list,
// edit/insert states with the usual event order, text filters, aggregates, a
// shared change log with integer save points, cloned cursors over the same
// rows, and apply-updates inside the caller's transaction.
//
// Saving a document: start a transaction, ApplyUpdates on each dataset (0 =
// success), commit, then MergeChangeLog on each. A failed save keeps every
// pending change, so the user can retry.

#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace fb {
class Connection;
class Statement;
}

namespace ds {

class FilterExpr;
struct Row;
struct Store;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class UpdateMode {
    WhereKeyOnly,  // rows are matched by their key fields
    WhereAll,      // rows are matched by every data column's old value
    // Rows are matched by their key fields and, for an update, by the old
    // values of the columns it changes: a column another workstation changed
    // since it was read refuses the update, while changes to other columns
    // of the same row both stand. A delete is matched by key.
    WhereKeyAndChanged,
};

enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2 };

class ClientDataSet : public QObject {
    Q_OBJECT

public:
    using Event = std::function<void(ClientDataSet &)>;

    explicit ClientDataSet(QObject *parent = nullptr);
    explicit ClientDataSet(const QString &name, QObject *parent = nullptr);
    ~ClientDataSet() override;

    // ---- Persistent fields (defined while closed) ----
    Field &AddField(const QString &name, FieldKind kind, FieldType type, int size = 0);
    Field &AddDataField(const QString &name, FieldType type, int size = 0)
    {
        return AddField(name, FieldKind::Data, type, size);
    }
    // A lookup field: KeyFields of this dataset → LookupKeyFields of lookup → result.
    Field &AddLookupField(const QString &name, FieldType type, int size, ClientDataSet &lookup,
                          const QString &keyFields, const QString &lookupKeyFields, const QString &resultField);
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    Field &FieldAt(int index) const { return *fields_[static_cast<size_t>(index)]; }
    Field *FindField(const QString &name) const;
    Field &FieldByName(const QString &name) const;  // throws ds::DataSetError when absent
    std::vector<Field *> Fields() const;

    // ---- Query and lifecycle ----
    QString CommandText;
    QVariantMap &Params() { return params_; }
    const QVariantMap &Params() const { return params_; }
    // Opens the query with Params and reads every row. Without persistent
    // fields the fields are made from the result columns.
    void Open(fb::Connection &conn);
    // Opens empty, in memory only, with the persistent fields.
    void CreateDataSet();
    // Reads the rows again through the last connection, keeping the row
    // number. Refused while changes are pending.
    void Refresh();
    // Rows read per packet: -1 (the default) reads every row at Open. With a
    // positive number Open reads the first packet and the next ones come as
    // the cursor moves past the last held row (Next, Last, Locate) or on
    // FetchNextPacket; each packet re-runs the command with a ROWS clause, so
    // the command must be a SELECT ending in its ORDER BY.
    int PacketRecords = -1;
    // With packets: the command runs once, and its cursor stays open in a
    // read-only transaction of its own between packets, each packet reading
    // on from where the last stopped, instead of re-running the command for
    // every packet. The cursor closes once every row is read, at Close and
    // at the next Open; the connection must outlive it.
    bool KeepCursor = false;
    // Reads the next packet; false when every row is already held.
    bool FetchNextPacket();
    // Reads up to `rows` more rows as one packet of that size (a list reading
    // the rest in larger steps than its first packet); false when none came.
    bool FetchRows(int rows);
    // Reads every row not yet held.
    void FetchAll();
    bool AllFetched() const { return allFetched_; }
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    // A record is being edited or inserted.
    bool Editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool Modified() const { return modified_; }

    // ---- Navigation (on the filtered view) ----
    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;  // rows of the filtered view (a pending insert not counted)
    int RecNo() const;        // 1-based; 0 when empty
    void SetRecNo(int recNo);
    bool Locate(const QString &keyFields, const QVariant &keyValues, int options = 0);
    // Value(s) of resultFields ("A;B" gives a QVariantList) of the first row
    // whose keyFields match; a null QVariant when there is none. The cursor
    // does not move.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);

    // ---- Editing ----
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit that holds changes, cancels one that holds none.
    void CheckBrowseMode();

    // ---- Filter ----
    QString Filter() const { return filterText_; }
    void SetFilter(const QString &text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);

    // ---- In-memory order ----
    // Rows are shown ordered by these fields ("A;B", each ascending; NULL
    // first; equal rows keep the order in which they were read), also after
    // a change of an ordering field in the cache. Empty: the order read.
    // Kept across Close and Open.
    void SetIndexFieldNames(const QString &names);
    QString IndexFieldNames() const { return indexFields_.join(QLatin1Char(';')); }

    // ---- Aggregates ("SUM(F)", "SUM(A) / SUM(B) * 100", ...) over the filtered rows ----
    void AddAggregate(const QString &name, const QString &expression);
    QVariant AggregateValue(const QString &name) const;  // null when inactive, empty or divided by zero
    // The value as shown, with the aggregate's display format.
    QString AggregateText(const QString &name) const;
    void SetAggregateDisplayFormat(const QString &name, const QString &format);
    bool AggregatesActive = false;

    // ---- Change log ----
    int ChangeCount() const;
    int SavePoint() const;
    // Undoes every change made after `savePoint`, through any cursor of these rows.
    void SetSavePoint(int savePoint);
    void CancelUpdates();
    void MergeChangeLog();
    // ---- A refused write ----
    // Runs `write`: typed input going into the current record with its
    // rules (the Edit it needs included). When it throws, the record is put
    // back as it stood before, silently: its pending edit, and the changes
    // to these rows the rules posted meanwhile. The exception goes on. An
    // abort (EAbort) is the rule's own answer and is left as it is.
    void WriteOrUndo(const std::function<void()> &write);

    // Whether the current record is stored in the database (read from it or
    // merged after a save); false for a record inserted since.
    bool RecordFromDatabase() const;
    // A number that changes with every posted change of the rows through any
    // cursor, every undo, merge and fetch, and every open: two equal stamps
    // (0 while closed) mean the same rows with the same values. A pending
    // edit is not counted until it is posted.
    uint64_t ChangeStamp() const;

    // ---- Apply ----
    QString TableName;
    UpdateMode Mode = UpdateMode::WhereKeyOnly;
    // Writes the pending changes inside the connection's open transaction.
    // Returns the number of errors (0 = success); stops when it exceeds
    // maxErrors. Never merges the change log.
    int ApplyUpdates(fb::Connection &conn, int maxErrors = 0);
    QString LastApplyError() const { return lastApplyError_; }
    // The last apply was refused because a row was gone or changed in the
    // database since it was read (rather than by an error of the engine).
    bool LastApplyConflict() const { return lastApplyConflict_; }
    // The last apply failed on a row another transaction held (its lock
    // wait ran out, or the holder changed the row while this one waited).
    bool LastApplyRowBusy() const { return lastApplyRowBusy_; }

    // ---- Cloned cursors ----
    // Makes this dataset a cursor over `source`'s rows and change log. reset:
    // start at the first row without the source's filter; keepSettings: keep
    // this dataset's own filter.
    void CloneCursor(ClientDataSet &source, bool reset, bool keepSettings = false);
    bool IsClone() const { return isClone_; }

    // ---- Observers ----
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    // Random access for views: rows of the filtered view (a pending insert
    // included) without moving the cursor and without events.
    int VisibleRowCount() const;
    int CurrentVisibleRow() const;  // -1 when there is none
    QVariant VisibleValue(int row, int fieldIndex) const;
    QString VisibleText(int row, int fieldIndex) const;
    // Forgets the cached calculated values (after outside state they read changed).
    void InvalidateCalcFields();
    // Computes the in-memory values of every row afresh with the calculation
    // handler (after it declined them for a while, as a document's rules do
    // while lines are being inserted) and tells the views of each row whose
    // values changed.
    void RecalcFields();

    // ---- Events ----
    Event BeforeInsert, OnNewRecord, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel,
        AfterCancel, BeforeDelete, AfterDelete, AfterScroll, OnCalcFields, AfterOpen, AfterClose;

signals:
    void dataSetChanged();
    void rowInserted(int visibleIndex);
    void rowRemoved(int visibleIndex);
    void rowChanged(int visibleIndex);
    void currentChanged();
    void stateChanged();
    void fieldChanged(ds::Field *field);

private:
    friend class Field;
    friend struct Store;
    struct Aggregate;
    class Scope;

    // Field access on the active record.
    QVariant readField(const Field &f) const;
    QVariant readOld(const Field &f) const;
    void writeField(Field &f, const QVariant &coerced);
    QVariant lookupValue(const Field &f) const;
    const std::vector<QVariant> &calcFor(Row *row) const;
    void computeCalc(Row *row, std::vector<QVariant> &out) const;
    void recalcEditBuffer();
    // The cursor over these rows whose calculation handler fills their
    // in-memory values: this one when it has a handler, else the first
    // cursor over the same rows with one (a clone has none of its own);
    // nullptr when none has.
    const ClientDataSet *calcOwner() const;
    // The row's calculated and in-memory values afresh, after its stored
    // values changed through any cursor or by an undo.
    void recalcRow(Row *row) const;

    // Store and view.
    void attach(std::shared_ptr<Store> store);
    void detach();
    void buildStoreSchema();
    void requireActive() const;
    const std::vector<Row *> &view() const;
    void ensureView() const;
    bool rowMatches(Row *row) const;
    bool filterActive() const;
    bool orderActive() const { return !indexFields_.empty(); }
    // The rows are read through view_ (a filter or an order is on).
    bool viewActive() const { return filterActive() || orderActive(); }
    void sortView() const;
    int visibleCount() const;
    Row *visibleRow(int i) const;  // phantom included
    void settle() const;           // after a structural change: cur_/pos_ valid
    void moveTo(int pos);          // browse move with AfterScroll on a change of row
    void afterRowChange(Row *before);
    void setState(DataSetState s);
    void beginInsert(bool append);
    void discardEdit();

    // Notifications from the shared store.
    void onStoreInserted(int storeIndex, Row *row, ClientDataSet *origin);
    // The place in a filtered view (no order, not stale) of a row just
    // inserted into the store at `storeIndex`: -1 when the filter leaves it
    // out, -2 when the view must be worked out again.
    int filteredViewPlace(int storeIndex, Row *row) const;
    // A row now at visible place `vis`: the cursor's place follows it (an
    // own posted insert stays current there) and the views are told.
    void rowTaken(int vis, Row *row, bool own);
    void onStoreRemoved(int storeIndex, Row *row, ClientDataSet *origin);
    void onStoreUpdated(Row *row, ClientDataSet *origin);
    void onStoreReset();

    // Signals honouring DisableControls.
    template <class F>
    void notify(F &&f);

    void fire(const Event &e) { if (e) e(*this); }
    std::vector<int> resolveFields(const QString &names) const;
    bool rowHasKeys(Row *row, const std::vector<int> &fields, const QVariantList &values, int options) const;
    // `fields` are exactly the key fields the rows are saved by.
    bool isWholeKey(const std::vector<int> &fields) const;
    void rebuildFilter();
    // Packets: the statement of rows from..to (1-based) of the open command,
    // with its parameters bound; the stored column each result column feeds;
    // the rows of an open cursor appended to the store.
    void bindParams(fb::Statement &st, const QVariantMap &params) const;
    std::vector<int> columnSources(const fb::Statement &st);
    int readRows(fb::Statement &st, const std::vector<int> &source, int limit = -1);
    // Reads up to `rows` rows from the kept cursor; -1 when it has gone (the
    // connection was dropped), so the packet is read by re-running the command.
    int readFromCursor(int rows);

    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, Field *> byName_;  // each field by its name as defined
    int calcCount_ = 0;
    QVariantMap params_;
    fb::Connection *conn_ = nullptr;

    std::shared_ptr<Store> store_;
    bool isClone_ = false;
    DataSetState state_ = DataSetState::Inactive;
    bool modified_ = false;
    bool bof_ = true, eof_ = true;

    // Position: cur_ is the current row, pos_ its index in the view.
    mutable Row *cur_ = nullptr;
    mutable int pos_ = 0;

    // Edit buffer: modified stored values over editRow_.
    Row *editRow_ = nullptr;
    std::vector<QVariant> buf_;
    std::vector<char> mod_;
    std::vector<QVariant> editCalc_;
    // Insert: the new row, shown before insBefore_ (nullptr: at the end).
    std::unique_ptr<Row> phantom_;
    Row *insBefore_ = nullptr;

    // Active-record override for views, filters, aggregates and calculated fields.
    mutable Row *scopeRow_ = nullptr;
    mutable std::vector<QVariant> *calcOut_ = nullptr;
    mutable bool inCalc_ = false;

    // Filter and the filtered view.
    QString filterText_;
    bool filtered_ = false;
    std::unique_ptr<FilterExpr> filter_;
    mutable std::vector<Row *> view_;
    mutable bool viewDirty_ = true;
    uint64_t filterGen_ = 0;

    std::vector<std::unique_ptr<Aggregate>> aggregates_;
    QStringList indexFields_;

    QString lastApplyError_;
    bool lastApplyConflict_ = false;
    bool lastApplyRowBusy_ = false;
    int controlsDisabled_ = 0;
    bool pendingChange_ = false;

    // The command and parameters of the open packets, the rows held.
    QString packetSql_;
    QVariantMap packetParams_;
    int packetSize_ = -1;
    int fetched_ = 0;
    bool allFetched_ = true;
    // The open cursor of a KeepCursor read and the stored column each of its
    // result columns feeds.
    std::unique_ptr<fb::Statement> cursor_;
    std::vector<int> cursorSource_;
};

// Stops the dataset's views from following its cursor for a scope.
class ControlsOff {
public:
    explicit ControlsOff(ClientDataSet &d) : d_(d) { d_.DisableControls(); }
    ~ControlsOff() { d_.EnableControls(); }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    ClientDataSet &d_;
};

}  // namespace ds
