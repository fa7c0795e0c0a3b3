#include "platform/text/csv_reader.h"

#include "platform/text/unicode_str_utils.h"

namespace text {

QList<QStringList> SplitCsvRecords(QStringView s, CsvBrokenField *broken, QList<int> *numbers)
{
    bool brokenFound = false;
    int position = 0;  // of the next record, empty lines counted
    QList<QStringList> records;
    QStringList record;
    QString field;
    const qsizetype n = s.size();
    qsizetype p = 0;
    bool recordOpen = false;  // a record has begun (something since the last line break)
    auto endRecord = [&] {
        if (numbers)
            *numbers << position;
        ++position;
        record << field;
        field.clear();
        records << record;
        record.clear();
        recordOpen = false;
    };
    while (p < n) {
        const QChar c = s[p];
        if (c == u'"' && field.isEmpty() && (p == 0 || s[p - 1] == u',' || s[p - 1] == u'\n' || s[p - 1] == u'\r')) {
            // An enclosure: to the closing quote, doubled quotes kept as one.
            recordOpen = true;
            ++p;
            bool closed = false, crossedLine = false;
            while (p < n) {
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        field += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                crossedLine = crossedLine || s[p] == u'\r' || s[p] == u'\n';
                field += s[p];
                ++p;
            }
            const bool endsWell = closed && (p == n || s[p] == u',' || s[p] == u'\r' || s[p] == u'\n');
            if (crossedLine && !endsWell && !brokenFound) {
                brokenFound = true;
                if (broken)
                    *broken = {static_cast<int>(records.size()), static_cast<int>(record.size()), !closed};
            }
            // Whatever follows the closing quote up to a separator stays.
            while (p < n && s[p] != u',' && s[p] != u'\r' && s[p] != u'\n')
                field += s[p++];
            continue;
        }
        if (c == u',') {
            record << field;
            field.clear();
            recordOpen = true;
            ++p;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            ++p;
            if (c == u'\r' && p < n && s[p] == u'\n')
                ++p;
            if (recordOpen)
                endRecord();
            else
                ++position;  // an empty line is no record, but a row to the user
            continue;
        }
        field += c;
        recordOpen = true;
        ++p;
    }
    if (recordOpen)
        endRecord();
    return records;
}

CsvTable::CsvTable(QStringView text, QList<CsvColumn> columns) : columns_(std::move(columns))
{
    CsvBrokenField broken;
    rows_ = SplitCsvRecords(text, &broken, &numbers_);
    if (broken.record >= 0)
        broken_ = broken;
    if (!rows_.isEmpty()) {
        hasHeader_ = true;
        header_ = rows_.takeFirst();
    }
    // A row with nothing in any field (blanks, separators alone, or empty
    // enclosures, as a spreadsheet writes an empty row) counts as an empty
    // line: no row, but still a line in the numbering.
    // The broken enclosure's record keeps its place among the rows left.
    const qsizetype brokenRow = broken_ ? broken_->record - 1 : -1;
    qsizetype kept = 0;
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        if (r != brokenRow && IsBlankRecord(rows_[r]))
            continue;
        if (r == brokenRow)
            broken_->record = static_cast<int>(kept + 1);
        if (kept != r) {
            rows_[kept] = std::move(rows_[r]);
            numbers_[kept + 1] = numbers_[r + 1];
        }
        ++kept;
    }
    rows_.resize(kept);
    if (hasHeader_)
        numbers_.resize(kept + 1);
}

bool IsBlankRecord(const QStringList &fields)
{
    for (const QString &f : fields)
        for (QChar c : f)
            if (!c.isSpace() && c.unicode() >= 0x20)
                return false;
    return true;
}

int CsvTable::RowNumber(int row) const
{
    if (row + 1 < 0 || row + 1 >= numbers_.size())
        return row + 1;
    return numbers_[row + 1] - numbers_[0];
}

QString CsvTable::RawValue(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0)
        return {};
    return rows_[row].value(column);
}

QString CsvTable::Value(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size())
        return {};
    const QStringList &fields = rows_[row];
    if (column >= fields.size())
        return {};
    const QString &v = fields[column];
    const CsvColumn &c = columns_[column];
    switch (c.type) {
    case CsvColumn::Type::Char:
    case CsvColumn::Type::LongChar:
        return c.width > 0 ? UnicodeStrUtils::CutToChars(v, c.width) : v;
    case CsvColumn::Type::Double:
        return v.trimmed();
    case CsvColumn::Type::Guess:
        break;
    }
    return v;
}

}  // namespace text
