#pragma once
// Table model over a client dataset: one row per visible row (a pending
// insert included), one column per shown field. Cells show the field's
// display text and edit through the field's typed-input handler; the model
// follows the dataset's row, field and reset notifications.
//
// DataSetViewLink keeps a view's current row and the dataset's cursor
// together in both directions.

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QAbstractItemView;

namespace ds {

class ClientDataSet;
class Field;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString fieldName;
        QString title;                 // empty: the field's DisplayLabel, else its name
        Qt::Alignment alignment = {};  // empty: numbers right, everything else left
        bool readOnly = false;
    };

    // What a successful cell edit leaves behind.
    enum class EditPolicy {
        KeepEditing,  // the record stays in edit state; it is posted when the row changes
        PostAtOnce,   // every cell edit is posted at once
    };

    explicit DataSetModel(ClientDataSet &dataSet, QObject *parent = nullptr);
    ~DataSetModel() override;

    ClientDataSet *dataSet() const;

    // Columns. Without a column list every field of the dataset is shown, in
    // its order, and the list follows the dataset's fields when it reopens.
    void setColumns(const QList<Column> &columns);
    void setColumns(const QStringList &fieldNames);
    void showAllFields();
    const QList<Column> &columns() const { return columns_; }
    // Changes one column's title (with a column list of its own).
    void setColumnTitle(int column, const QString &title);
    Field *fieldAt(int column) const;          // nullptr when absent
    int columnOf(const QString &fieldName) const;  // first column of the field, -1 when not shown

    EditPolicy editPolicy() const { return policy_; }
    void setEditPolicy(EditPolicy p) { policy_ = p; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool on) { readOnly_ = on; }

    // Makes `row` the dataset's current row: a pending edit or insert is
    // posted first (an unchanged one is cancelled). False when the move did
    // not happen; a dataset error is reported through editError.
    bool moveToRow(int row);

    // True while the model is passing on a notification of the dataset.
    bool isFollowingDataSet() const { return following_ > 0; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // A dataset read in packets gives its next packet when the view scrolls
    // to its end.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // A dataset error while editing or moving (the user's message).
    void editError(const QString &message);

private:
    void resolveColumns();
    void resetAll();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onFieldChanged(Field *field);
    void onStateChanged();
    void rowCellsChanged(int row);
    bool editable(int column) const;
    int datasetRow(int row) const;

    QPointer<ClientDataSet> ds_;
    QList<Column> columns_;
    bool allFields_ = true;
    std::vector<int> fieldIndex_;  // per column; -1 when the field is missing
    int rows_ = 0;                 // row count as last announced to views
    int following_ = 0;
    // While a row insert or removal is being announced, views still see the
    // rows as they were; the dataset already holds the new ones.
    int shiftAt_ = -1;
    int shiftBy_ = 0;
    EditPolicy policy_ = EditPolicy::KeepEditing;
    bool readOnly_ = false;
};

// Binds a view showing a DataSetModel to the model's dataset cursor: a new
// current row in the view moves the cursor (posting a pending edit), a cursor
// move selects the row in the view. Either side only moves when the row
// really differs, so each change is made once.
class DataSetViewLink : public QObject {
    Q_OBJECT

public:
    // `view` must show `model` directly. The link lives as long as the view.
    DataSetViewLink(QAbstractItemView *view, DataSetModel *model);

    // Selects the dataset's current row in the view (keeping the column).
    void syncFromDataSet();

private:
    void onViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

    QPointer<QAbstractItemView> view_;
    QPointer<DataSetModel> model_;
    bool applying_ = false;
};

}  // namespace ds
