#include "editors/document/opening_state.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"

#include <QHash>
#include <QSet>

#include <array>

namespace doc {

namespace {

using Rows = OpeningState::Rows;

// Sets a flag for a scope and puts the former value back, also on errors.
struct FlagScope {
    bool &flag;
    bool old;
    FlagScope(bool &f, bool value) : flag(f), old(f) { flag = value; }
    ~FlagScope() { flag = old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;
};

// NULL equals only NULL.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

void requireActive(const ds::ClientDataSet &d)
{
    if (!d.Active())
        throw ds::DataSetError(QStringLiteral("%1 が開かれていません。").arg(d.objectName()));
}

int columnOf(const Rows &rows, const QString &name, const ds::ClientDataSet &d)
{
    const int col = rows.names.indexOf(name);
    if (col < 0)
        throw ds::DataSetError(QStringLiteral("%1 にフィールド '%2' がありません。").arg(d.objectName(), name));
    return col;
}

// The stored values of `d`'s rows as shown: the rows in dataset order
// without the filter, a pending edit's values in its row and a pending new
// row where it will stand once posted. Rows are told apart by `keyField`;
// without one (a one-row dataset, never filtered) by their place.
Rows captureRows(ds::ClientDataSet &d, const QString &keyField)
{
    requireActive(d);
    ds::ClientDataSet c;
    c.CloneCursor(d, true);
    Rows r;
    const std::vector<ds::Field *> stored = c.Fields();
    std::vector<ds::Field *> own;  // the same columns through `d`: they read a pending edit
    own.reserve(stored.size());
    for (ds::Field *f : stored) {
        r.names << f->FieldName();
        own.push_back(&d.FieldByName(f->FieldName()));
    }
    const int keyCol = keyField.isEmpty() ? -1 : columnOf(r, keyField, d);
    auto keyOf = [&] { return stored[static_cast<size_t>(keyCol)]->AsString(); };

    const bool inEdit = d.State() == ds::DataSetState::Edit;
    const bool inInsert = d.State() == ds::DataSetState::Insert;
    const QString editKey = inEdit && keyCol >= 0 ? own[static_cast<size_t>(keyCol)]->AsString() : QString();
    // A pending new row stands before the row shown after it (none: at the end).
    QString insertBefore;
    if (inInsert && keyCol >= 0)
        insertBefore = d.VisibleValue(d.CurrentVisibleRow() + 1, d.FieldByName(keyField).Index()).toString();
    const int place = d.CurrentVisibleRow();
    bool insertDone = !inInsert;

    r.values.reserve(static_cast<size_t>(c.RecordCount() + 1) * stored.size());
    auto take = [&r](const std::vector<ds::Field *> &fields) {
        for (ds::Field *f : fields)
            r.values.push_back(f->Value());
    };
    int i = 0;
    for (c.First(); !c.Eof(); c.Next(), ++i) {
        if (!insertDone && (keyCol >= 0 ? !insertBefore.isEmpty() && keyOf() == insertBefore : i == place)) {
            take(own);
            insertDone = true;
        }
        const bool edited = inEdit && (keyCol >= 0 ? keyOf() == editKey : i == place);
        take(edited ? own : stored);
    }
    if (!insertDone)
        take(own);
    return r;
}

// Writes the captured row `row` into the current row of `c` where a value
// differs. `fields`: the cursor's field of each captured column (null: left
// as it is).
void writeRow(ds::ClientDataSet &c, const Rows &rows, int row, const std::vector<ds::Field *> &fields)
{
    const int n = static_cast<int>(fields.size());
    auto differs = [&](int k) {
        return fields[static_cast<size_t>(k)] && !sameValue(fields[static_cast<size_t>(k)]->Value(), rows.At(row, k));
    };
    int first = 0;
    while (first < n && !differs(first))
        ++first;
    if (first == n)
        return;
    c.Edit();
    for (int k = first; k < n; ++k)
        if (differs(k))
            fields[static_cast<size_t>(k)]->SetValue(rows.At(row, k));
    c.Post();
}

// Puts the captured row `row` in as a new row: before the current row of
// `c`, or at the end when `c` is past its last row.
void insertRow(ds::ClientDataSet &c, const Rows &rows, int row, const std::vector<ds::Field *> &fields)
{
    if (c.Eof() || c.IsEmpty())
        c.Append();
    else
        c.Insert();
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k])
            fields[k]->SetValue(rows.At(row, static_cast<int>(k)));
    c.Post();
}

// Makes `d` hold the captured rows, through a cursor of its own (no event of
// `d` runs). `kept`: a column that existing rows keep.
void restoreRows(ds::ClientDataSet &d, const Rows &rows, const QString &keyField, const QString &kept)
{
    ds::ClientDataSet c;
    c.CloneCursor(d, true);
    std::vector<ds::Field *> all, update;
    for (const QString &name : rows.names) {
        ds::Field *f = c.FindField(name);
        all.push_back(f);
        update.push_back(name == kept ? nullptr : f);
    }
    const int count = rows.RowCount();

    if (keyField.isEmpty()) {
        int r = 0;
        for (c.First(); !c.Eof() && r < count; c.Next(), ++r)
            writeRow(c, rows, r, update);
        while (!c.Eof() && !c.IsEmpty())
            c.Delete();
        for (; r < count; ++r)
            insertRow(c, rows, r, all);
        return;
    }

    const int keyCol = columnOf(rows, keyField, d);
    ds::Field &key = c.FieldByName(keyField);
    QHash<QString, int> captured;
    captured.reserve(count);
    for (int r = 0; r < count; ++r)
        captured.insert(rows.At(r, keyCol).toString(), r);

    // Rows added since go; so does a second row with a key already seen.
    QSet<QString> present;
    c.First();
    while (!c.Eof() && !c.IsEmpty()) {
        const QString k = key.AsString();
        if (!captured.contains(k) || present.contains(k)) {
            c.Delete();
            continue;
        }
        present.insert(k);
        c.Next();
    }

    // The rest in captured order: a row that is there takes its values, a
    // row that is gone comes back where it stood.
    ds::ClientDataSet finder;
    std::vector<ds::Field *> finderFields;
    c.First();
    for (int r = 0; r < count; ++r) {
        const QString k = rows.At(r, keyCol).toString();
        if (!c.Eof() && !c.IsEmpty() && key.AsString() == k) {
            writeRow(c, rows, r, update);
            c.Next();
        } else if (!present.contains(k)) {
            insertRow(c, rows, r, all);
            c.Next();
        } else {
            // Rows never move, so this is not expected: the row stands
            // elsewhere and is updated where it is.
            if (!finder.Active()) {
                finder.CloneCursor(d, true);
                for (ds::Field *f : update)
                    finderFields.push_back(f ? finder.FindField(f->FieldName()) : nullptr);
            }
            if (finder.Locate(keyField, k))
                writeRow(finder, rows, r, finderFields);
        }
    }
}

}  // namespace

void OpeningState::Clear()
{
    header_ = {};
    cover_ = {};
    lines_ = {};
    captured_ = false;
}

void OpeningState::Capture(ds::ClientDataSet &header, ds::ClientDataSet &cover, ds::ClientDataSet &lines,
                           const QString &lineKeyField)
{
    Clear();
    Rows h = captureRows(header, QString());
    Rows y = captureRows(cover, QString());
    Rows l = captureRows(lines, lineKeyField);
    header_ = std::move(h);
    cover_ = std::move(y);
    lines_ = std::move(l);
    captured_ = true;
}

bool OpeningState::Restore(ds::ClientDataSet &header, ds::ClientDataSet &cover, ds::ClientDataSet &lines,
                           const QString &lineKeyField, bool &onCalcFlag)
{
    ErrorText.clear();
    if (!captured_) {
        ErrorText = QStringLiteral("開いたときのデータがありません。");
        return false;
    }
    const std::array<ds::ClientDataSet *, 3> sets{&header, &cover, &lines};
    for (ds::ClientDataSet *d : sets) {
        if (!d->Active()) {
            ErrorText = QStringLiteral("%1 が開かれていません。").arg(d->objectName());
            return false;
        }
    }
    if (!lines.FindField(lineKeyField)) {
        ErrorText = QStringLiteral("%1 にフィールド '%2' がありません。").arg(lines.objectName(), lineKeyField);
        return false;
    }
    FlagScope calc(onCalcFlag, true);

    // Where each dataset stands, to come back to it.
    struct View {
        bool filtered;
        int recNo;
        QString line;
    };
    std::array<View, 3> views{};
    for (size_t i = 0; i < sets.size(); ++i) {
        ds::ClientDataSet &d = *sets[i];
        views[i] = {d.Filtered(), d.RecNo(), &d == &lines ? d.FieldByName(lineKeyField).AsString() : QString()};
        if (d.Editing())
            d.Cancel();
        d.DisableControls();
    }
    struct Enable {
        const std::array<ds::ClientDataSet *, 3> &sets;
        ~Enable()
        {
            for (ds::ClientDataSet *d : sets)
                d->EnableControls();
        }
    } enable{sets};

    std::array<int, 3> savePoints{};
    for (size_t i = 0; i < sets.size(); ++i) {
        // Without the filter, rows going and coming do not rebuild the view.
        sets[i]->SetFiltered(false);
        savePoints[i] = sets[i]->SavePoint();
    }
    bool ok = true;
    try {
        restoreRows(header, header_, QString(), StampField);
        restoreRows(cover, cover_, QString(), QString());
        restoreRows(lines, lines_, lineKeyField, QString());
    } catch (const std::exception &e) {
        ok = false;
        ErrorText = QString::fromUtf8(e.what());
        for (size_t i = 0; i < sets.size(); ++i) {
            try {
                sets[i]->SetSavePoint(savePoints[i]);
            } catch (const std::exception &) {
            }
        }
    }

    for (size_t i = 0; i < sets.size(); ++i) {
        ds::ClientDataSet &d = *sets[i];
        d.SetFiltered(views[i].filtered);
        if (!views[i].line.isEmpty() && d.Locate(lineKeyField, views[i].line))
            continue;
        if (views[i].recNo > 0 && views[i].recNo <= d.RecordCount() && views[i].line.isEmpty())
            d.SetRecNo(views[i].recNo);
        else
            d.First();
    }
    return ok;
}

}  // namespace doc
