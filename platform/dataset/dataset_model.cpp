/*
 * Presents a ClientDataSet as a Qt table and ties a view's current row to the dataset's cursor.
 * The model keeps its own row count, the one last announced to views, and compares it with the
 * dataset's on row, field and state notifications; a difference of one announced row becomes an
 * insert or removal, other mismatches a full reset. Edits go the other way: the cursor is moved
 * first, then the text is written through the field, and views refresh from the notifications that
 * follow. The view link uses the model's following counter and its own flag to keep one side's
 * move from echoing back.
 */
#include "platform/dataset/dataset_model.h"

#include "platform/dataset/dataset.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace ds {

namespace {

bool numeric(FieldType t)
{
    switch (t) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

// A DataSetError carries its text as a QString, so it is taken unconverted; other exceptions only
// offer what(), which is read in the local 8-bit encoding.
QString messageOf(const std::exception &e)
{
    if (auto *d = dynamic_cast<const DataSetError *>(&e))
        return d->text();
    return QString::fromLocal8Bit(e.what());
}

// Counts a notification of the dataset for as long as it is passed on.
struct Following {
    // A counter rather than a flag, because a slot run by one notification can set off another:
    // the inner one ending must not make the model look idle while the outer one is still being
    // passed on. The destructor also restores it when an exception leaves the scope.
    explicit Following(int &n) : n_(n) { ++n_; }
    ~Following() { --n_; }
    Following(const Following &) = delete;
    Following &operator=(const Following &) = delete;
    int &n_;
};

}  // namespace

DataSetModel::DataSetModel(ClientDataSet &dataSet, QObject *parent) : QAbstractTableModel(parent), ds_(&dataSet)
{
    connect(&dataSet, &ClientDataSet::dataSetChanged, this, &DataSetModel::resetAll);
    connect(&dataSet, &ClientDataSet::rowInserted, this, &DataSetModel::onRowInserted);
    connect(&dataSet, &ClientDataSet::rowRemoved, this, &DataSetModel::onRowRemoved);
    connect(&dataSet, &ClientDataSet::rowChanged, this, &DataSetModel::onRowChanged);
    connect(&dataSet, &ClientDataSet::fieldChanged, this, &DataSetModel::onFieldChanged);
    connect(&dataSet, &ClientDataSet::stateChanged, this, &DataSetModel::onStateChanged);
    // QObject emits destroyed after clearing QPointers, so ds_ is already null here and the
    // derived part of the dataset is gone. The handler therefore touches only the model's own
    // members and leaves views with an empty table.
    connect(&dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        rows_ = 0;
        fieldIndex_.clear();
        columns_.clear();
        endResetModel();
    });
    resolveColumns();
    rows_ = dataSet.VisibleRowCount();
}

DataSetModel::~DataSetModel() = default;

ClientDataSet *DataSetModel::dataSet() const
{
    return ds_;
}

// ---------------------------------------------------------------------------
// Columns

void DataSetModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    allFields_ = false;
    columns_ = columns;
    resolveColumns();
    rows_ = ds_ ? ds_->VisibleRowCount() : 0;
    endResetModel();
}

void DataSetModel::setColumns(const QStringList &fieldNames)
{
    QList<Column> cols;
    for (const QString &n : fieldNames)
        cols.push_back(Column{n, {}, {}, false});
    setColumns(cols);
}

void DataSetModel::showAllFields()
{
    beginResetModel();
    allFields_ = true;
    resolveColumns();
    rows_ = ds_ ? ds_->VisibleRowCount() : 0;
    endResetModel();
}

// Rebuilds fieldIndex_ so that it has one entry per column, in the same order; other methods index
// both lists with one column number. Since the column count can change, callers run it between
// beginResetModel and endResetModel, except the constructor, which has no views yet. A column
// whose field is missing stays in the list with -1, shows empty cells, and is looked up again at
// the next reset.
void DataSetModel::resolveColumns()
{
    fieldIndex_.clear();
    if (!ds_) {
        columns_.clear();
        return;
    }
    if (allFields_) {
        columns_.clear();
        for (int i = 0; i < ds_->FieldCount(); ++i)
            columns_.push_back(Column{ds_->FieldAt(i).FieldName(), {}, {}, false});
    }
    for (const Column &c : columns_) {
        Field *f = ds_->FindField(c.fieldName);
        fieldIndex_.push_back(f ? f->Index() : -1);
    }
}

// Refused while all fields are shown, because resolveColumns rebuilds that list at each reset and
// the title would be lost.
void DataSetModel::setColumnTitle(int column, const QString &title)
{
    if (allFields_ || column < 0 || column >= columns_.size())
        return;
    columns_[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Goes through the stored index on each call instead of keeping Field pointers, which could
// outlive a reopening of the dataset. The range check on the index covers the time when the
// dataset already has fewer fields but the reset has not arrived yet.
Field *DataSetModel::fieldAt(int column) const
{
    if (!ds_ || column < 0 || column >= static_cast<int>(fieldIndex_.size()))
        return nullptr;
    const int fi = fieldIndex_[static_cast<size_t>(column)];
    if (fi < 0 || fi >= ds_->FieldCount())
        return nullptr;
    return &ds_->FieldAt(fi);
}

int DataSetModel::columnOf(const QString &fieldName) const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// ---------------------------------------------------------------------------
// Reading

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && ds_ && ds_->Active() && !ds_->AllFetched();
}

// Leaves rows_ alone: views learn of the fetched rows through the handlers of the dataset's
// notifications, which keep the count and the announcements in step.
void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        ds_->FetchNextPacket();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Translates a row as views know it into the dataset's row while a change is being announced. With
// an insert at 2, the view's row 2 is already the dataset's row 3, while row 1 is unchanged. With
// a removal at 2, the view's row 2 no longer exists and gives -1, and its row 3 is the dataset's
// row 2. Outside an announcement the row is returned as it is.
int DataSetModel::datasetRow(int row) const
{
    if (row < 0 || row >= rows_)
        return -1;
    if (shiftAt_ < 0 || row < shiftAt_)
        return row;
    if (shiftBy_ > 0)
        return row + 1;
    return row == shiftAt_ ? -1 : row - 1;
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    const int row = index.isValid() ? datasetRow(index.row()) : -1;
    if (row < 0)
        return QVariant();
    Field *f = fieldAt(index.column());
    if (!f)
        return QVariant();
    // Views call this while painting, and exceptions must not pass through Qt's code, so a failed
    // read gives an empty value and no editError.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return ds_->VisibleText(row, f->Index());
        case Qt::EditRole:
            // The edit form of a text needs the record itself; cells are
            // edited on the current row, others give their stored text.
            if (row == ds_->CurrentVisibleRow())
                return f->EditText();
            return f->textOf(ds_->VisibleValue(row, f->Index()));
        case Qt::TextAlignmentRole: {
            Qt::Alignment a = columns_[index.column()].alignment;
            // The horizontal and vertical parts are defaulted separately: a column set only to
            // AlignTop over an Integer field ends up as AlignTop with AlignRight.
            if (!(a & Qt::AlignHorizontal_Mask))
                a |= numeric(f->DataType()) ? Qt::AlignRight : Qt::AlignLeft;
            if (!(a & Qt::AlignVertical_Mask))
                a |= Qt::AlignVCenter;
            return QVariant::fromValue(a);
        }
        default:
            return QVariant();
        }
    } catch (const std::exception &) {
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &c = columns_[section];
    if (!c.title.isEmpty())
        return c.title;
    if (Field *f = fieldAt(section); f && !f->DisplayLabel.isEmpty())
        return f->DisplayLabel;
    return c.fieldName;
}

// Calculated and lookup fields are refused even in a writable column, since their values are
// derived. Both flags and setData ask here, so what a view offers for editing and what is accepted
// agree.
bool DataSetModel::editable(int column) const
{
    if (readOnly_ || !ds_ || !ds_->Active() || column < 0 || column >= columns_.size() || columns_[column].readOnly)
        return false;
    Field *f = fieldAt(column);
    return f && (f->Kind() == FieldKind::Data || f->Kind() == FieldKind::InternalCalc);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable(index.column()))
        fl |= Qt::ItemIsEditable;
    return fl;
}

// ---------------------------------------------------------------------------
// Editing

bool DataSetModel::moveToRow(int row)
{
    if (!ds_ || !ds_->Active() || row < 0)
        return false;
    try {
        const int current = ds_->CurrentVisibleRow();
        // Staying on the current row ends here, before CheckBrowseMode, so several cells of one
        // record can be edited in turn without posting in between.
        if (row == current)
            return true;
        int target = row;
        if (ds_->Editing()) {
            const int before = ds_->VisibleRowCount();
            // Leaving edit state can change the row count, so the count is compared before and
            // after. Example: of 8 rows, row 3 is an untouched insert and row 5 is wanted; the
            // insert is dropped, 7 rows remain, and the wanted record is now row 4.
            ds_->CheckBrowseMode();
            // An untouched new row is dropped: the rows after it move up.
            if (ds_->VisibleRowCount() < before && current >= 0 && target > current)
                --target;
        }
        // Checked only now because the count is not settled until the pending edit has ended.
        // Record numbers start at 1 and rows at 0, hence the + 1 below.
        if (target >= ds_->RecordCount())
            return false;
        ds_->SetRecNo(target + 1);
        return true;
    } catch (const EAbort &) {
        // An EAbort ends the move silently; this handler must stay ahead of the general one, which
        // reports through editError.
        return false;
    } catch (const std::exception &e) {
        emit editError(messageOf(e));
        return false;
    }
}

// Moves the cursor to the cell's row before writing, because a field writes to the current record.
// No dataChanged is emitted here; cells are refreshed by the handlers of the dataset's
// notifications. A null value is written as empty text.
bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rows_ || !editable(index.column()))
        return false;
    // Fields are looked up again after each step: a handler may reopen the dataset.
    const QString fieldName = columns_[index.column()].fieldName;
    const QString text = value.isNull() ? QString() : value.toString();
    if (!moveToRow(index.row()))
        return false;
    try {
        Field *f = ds_->FindField(fieldName);
        if (!f)
            return false;
        if (text == f->EditText() && ds_->State() == DataSetState::Browse)
            return true;  // nothing typed: the record is not put into edit
        // A value refused part-way through its rules leaves the record as it was.
        bool written = false;
        ds_->WriteOrUndo([&] {
            if (ds_->State() == DataSetState::Browse)
                ds_->Edit();
            Field *target = ds_->FindField(fieldName);
            if (!target)
                return;
            target->SetText(text);
            written = true;
        });
        if (!written)
            return false;
        if (policy_ == EditPolicy::PostAtOnce)
            ds_->Post();
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const std::exception &e) {
        emit editError(messageOf(e));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Following the dataset

void DataSetModel::resetAll()
{
    // Raised before the reset begins, so that current-row changes the views make during it are not
    // taken for the user's and sent back to the cursor.
    Following g(following_);
    beginResetModel();
    resolveColumns();
    rows_ = ds_ ? ds_->VisibleRowCount() : 0;
    endResetModel();
}

void DataSetModel::onRowInserted(int row)
{
    // A single insert can be announced only if the dataset has exactly one row more than views
    // were told of. With 5 rows announced and 7 present, the notification does not account for the
    // difference, and the reset takes the count afresh. A row equal to rows_ is valid: it appends.
    if (!ds_ || row < 0 || row > rows_ || ds_->VisibleRowCount() != rows_ + 1) {
        resetAll();
        return;
    }
    Following g(following_);
    // The shift must be set before beginInsertRows, whose signal lets views read cells under the
    // old numbering while the dataset already holds the new row. It is cleared before rows_ grows
    // and endInsertRows is sent, since from then on both numberings agree.
    shiftAt_ = row;
    shiftBy_ = 1;
    beginInsertRows(QModelIndex(), row, row);
    shiftAt_ = -1;
    ++rows_;
    endInsertRows();
}

void DataSetModel::onRowRemoved(int row)
{
    if (!ds_ || row < 0 || row >= rows_ || ds_->VisibleRowCount() != rows_ - 1) {
        resetAll();
        return;
    }
    Following g(following_);
    // As for an insert, but the announced row is already gone from the dataset: reads of it during
    // beginRemoveRows give empty values, and later rows are read one position earlier.
    shiftAt_ = row;
    shiftBy_ = -1;
    beginRemoveRows(QModelIndex(), row, row);
    shiftAt_ = -1;
    --rows_;
    endRemoveRows();
}

void DataSetModel::rowCellsChanged(int row)
{
    if (row < 0 || row >= rows_ || columns_.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, static_cast<int>(columns_.size()) - 1));
}

void DataSetModel::onRowChanged(int row)
{
    if (!ds_ || ds_->VisibleRowCount() != rows_) {
        resetAll();
        return;
    }
    Following g(following_);
    rowCellsChanged(row);
}

void DataSetModel::onFieldChanged(Field *field)
{
    // On a count mismatch the row number cannot be matched to what views show, so nothing is
    // announced here; the row and state handlers bring the count back in step.
    if (!ds_ || !field || ds_->VisibleRowCount() != rows_)
        return;
    const int row = ds_->CurrentVisibleRow();
    if (row < 0 || row >= rows_)
        return;
    Following g(following_);
    // The field's own cells and those computed from the record.
    for (int c = 0; c < columns_.size(); ++c) {
        const int fi = fieldIndex_[static_cast<size_t>(c)];
        if (fi < 0 || fi >= ds_->FieldCount())
            continue;
        const Field &f = ds_->FieldAt(fi);
        if (&f == field || f.Kind() == FieldKind::Calculated || f.Kind() == FieldKind::Lookup) {
            const QModelIndex i = index(row, c);
            emit dataChanged(i, i);
        }
    }
}

void DataSetModel::onStateChanged()
{
    if (!ds_)
        return;
    // A change of state can come with a pending insert appearing or vanishing, which alters the
    // visible row count.
    if (ds_->VisibleRowCount() != rows_) {
        resetAll();
        return;
    }
    // Editability and the record's buffer change with the state.
    Following g(following_);
    // The current row may be -1 when there is none; rowCellsChanged ignores it.
    rowCellsChanged(ds_->CurrentVisibleRow());
}

// ---------------------------------------------------------------------------
// View link

DataSetViewLink::DataSetViewLink(QAbstractItemView *view, DataSetModel *model)
    : QObject(view), view_(view), model_(model)
{
    Q_ASSERT(view->model() == model);
    // The connection is made to the selection model the view has at this moment, so the model must
    // already be set on the view when the link is created.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DataSetViewLink::onViewCurrentChanged);
    if (ClientDataSet *d = model->dataSet())
        connect(d, &ClientDataSet::currentChanged, this, &DataSetViewLink::syncFromDataSet);
    // After the rows change, the view's current row is put back where the cursor is.
    connect(model, &QAbstractItemModel::modelReset, this, &DataSetViewLink::syncFromDataSet);
    connect(model, &QAbstractItemModel::rowsInserted, this, &DataSetViewLink::syncFromDataSet);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &DataSetViewLink::syncFromDataSet);
    syncFromDataSet();
}

void DataSetViewLink::syncFromDataSet()
{
    if (!view_ || !model_ || !model_->dataSet() || applying_)
        return;
    const int row = model_->dataSet()->CurrentVisibleRow();
    const QModelIndex cur = view_->currentIndex();
    // The cursor may already stand on a row not yet announced: with 10 rows known to the model, an
    // appended row 10 is skipped here and selected when rowsInserted calls this again.
    if (row < 0 || row >= model_->rowCount())
        return;
    if (cur.isValid() && cur.row() == row)
        return;
    // After a reset the view has no current index, so the column falls back to 0; it also does
    // when the old column no longer exists.
    const int column = cur.isValid() ? cur.column() : 0;
    // setCurrentIndex makes the selection model emit currentChanged at once; the flag stops
    // onViewCurrentChanged from treating that as a move by the user.
    applying_ = true;
    view_->setCurrentIndex(model_->index(row, column < model_->columnCount() ? column : 0));
    applying_ = false;
}

void DataSetViewLink::onViewCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    if (applying_ || !model_ || !current.isValid())
        return;
    const int row = current.row();  // the index may not outlive the moves below
    // Moves the selection model makes while rows come and go are not the user's.
    if (model_->isFollowingDataSet())
        return;
    ClientDataSet *d = model_->dataSet();
    if (!d || row == d->CurrentVisibleRow())
        return;
    // Holds back syncFromDataSet while the cursor moves, so that intermediate positions do not
    // pull the view along. The outcome is compared once, afterwards.
    applying_ = true;
    const bool moved = model_->moveToRow(row);
    applying_ = false;
    // A refused post leaves the cursor where it was, and a dropped new row can put the wanted
    // record one row higher than was asked for; in both cases the view is set to the cursor's
    // actual row.
    if (!moved || d->CurrentVisibleRow() != row)
        syncFromDataSet();  // the cursor stayed (or went elsewhere): the view follows it
}

}  // namespace ds
