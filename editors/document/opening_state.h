#pragma once
// The open document as it was opened, kept in memory: every stored value of
// its header row, cover row and lines, so that the editor can go back to it
// ("起動時のデータに戻す") after saves have merged the change logs. The
// values are copied one to one: NULLs stay NULL, texts keep their line
// breaks, the lines keep their keys and their order.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace ds {
class ClientDataSet;
}

namespace doc {

class OpeningState {
public:
    // Copies the rows as the user sees them: the stored rows in dataset
    // order (without the view's filter) with a pending edit's values and a
    // pending new row in its place. Stored values only: data fields and the
    // in-memory values kept with a row; calculated and lookup fields are not
    // copied. Neither dataset's cursor, filter nor state is touched. Call it
    // right after the document is opened (a new document's defaults
    // included). Throws ds::DataSetError when a dataset is closed or the
    // lines lack `lineKeyField`.
    void Capture(ds::ClientDataSet &header, ds::ClientDataSet &cover, ds::ClientDataSet &lines,
                 const QString &lineKeyField);

    // Makes the datasets hold the captured values again, as pending changes
    // (the next save writes them): pending edits are dropped; header and
    // cover take their captured values, NULLs included, except StampField;
    // each captured line goes back into the row with its key, a captured
    // line no longer there is put back with its key where it stood, and
    // lines added since are deleted. No dataset event runs: the rows are
    // written through cursors of their own, with `onCalcFlag` (the data
    // module's switch that keeps the document rules from recomputing) on
    // throughout. Each dataset's filter comes back and its current row stays
    // on the same line when that line is still on the page, else it goes to
    // the page's first row; the caller rebuilds its line tree and undo
    // points. False with ErrorText, every change of the restore undone, when
    // nothing was captured or a row cannot be written.
    bool Restore(ds::ClientDataSet &header, ds::ClientDataSet &cover, ds::ClientDataSet &lines,
                 const QString &lineKeyField, bool &onCalcFlag);

    bool IsCaptured() const { return captured_; }
    int LineCount() const { return lines_.RowCount(); }
    void Clear();

    // The header's save stamp: the update-time check compares it with the
    // stored one, so it keeps the value of the last save.
    QString StampField = QStringLiteral("UPDATE_DATE");
    QString ErrorText;

    // The values of one dataset's rows, row after row, in `names` order.
    struct Rows {
        QStringList names;
        std::vector<QVariant> values;
        int RowCount() const { return names.isEmpty() ? 0 : static_cast<int>(values.size() / names.size()); }
        const QVariant &At(int row, int column) const
        {
            return values[static_cast<size_t>(row) * static_cast<size_t>(names.size()) + static_cast<size_t>(column)];
        }
    };
    const Rows &HeaderRows() const { return header_; }
    const Rows &CoverRows() const { return cover_; }
    const Rows &LineRows() const { return lines_; }

private:
    Rows header_, cover_, lines_;
    bool captured_ = false;
};

}  // namespace doc
