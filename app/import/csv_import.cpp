/*
 * Turns the text of a CSV file into rows of one of the program's tables, all in one transaction or
 * not at all. The free functions decode the file, match its header to a catalogue of known columns
 * and describe each column to the CSV reader. Importer::Run then calls Prepare, which converts and
 * checks every record in memory, asks about shortened texts, and calls Store, which draws the IDs
 * and inserts. Both phases share slots_, which runs parallel to the target's parameter list, and
 * rows_, which holds one value per slot for each record. Store depends on what Prepare left there,
 * so the order is fixed.
 */
#include "app/import/csv_import.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/masters/buzai_rates.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/money.h"
#include "platform/db/fbdb.h"
#include "platform/text/comma_text.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_writer.h"
#include "platform/text/unicode_str_utils.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

namespace csvimport {

namespace {

// The COL_KUBUN values that DescribeColumn tells apart. They are compared with the dataset's text
// as it stands, so a changed character here would send those columns to the guessed type.
const QString kText = QStringLiteral("文字列");
const QString kNumber = QStringLiteral("数値");
const QString kDate = QStringLiteral("日付");

// Leading and trailing blanks and control characters removed.
QString trimmed(const QString &s)
{
    // Everything up to U+0020 counts as blank, so tabs and line breaks go too, while a full-width
    // space (U+3000) stays. A string of blanks only ends with b == e and comes out empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return b == 0 && e == s.size() ? s : s.mid(b, e - b);
}

// A number as written in the file: the yen signs and thousands separators
// go.
QString bareNumber(const QString &s)
{
    QString out;
    out.reserve(s.size());
    // The backslash is dropped as well because the yen sign sits on that code in Japanese
    // encodings. Separators go wherever they stand, without a check of the grouping: "¥1,234" and
    // "¥12,34" both give "1234".
    for (QChar c : s)
        if (c != u'\\' && c != QChar(0x00A5) && c != u',')
            out += c;
    // Trimming comes last because removing a yen sign can expose a blank: "¥ 500" becomes " 500"
    // and then "500".
    return trimmed(out);
}

// Accepts an optional sign followed by ASCII digits and nothing else. Empty text, a lone sign, a
// decimal point or full-width digits give nullopt.
std::optional<int> toInteger(const QString &s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    if (i == s.size())
        return std::nullopt;
    // The digits are checked here because toInt by itself also lets blanks around the number pass.
    for (qsizetype j = i; j < s.size(); ++j)
        if (s[j] < u'0' || s[j] > u'9')
            return std::nullopt;
    // ok now fails only on overflow: 2147483647 is accepted, 2147483648 gives nullopt instead of a
    // wrapped value.
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The program's fixed date forms: year/month/day, with or without a time.
std::optional<fb::Timestamp> toTimestamp(const QString &s)
{
    static const char *const forms[] = {"yyyy/MM/dd", "yyyy/MM/dd HH:mm", "yyyy/MM/dd HH:mm:ss",
                                        "yyyy/M/d",   "yyyy/M/d H:m",     "yyyy/M/d H:m:s"};
    // The whole text has to fit one form, and the first fit wins. A form without a time gives
    // midnight, and a day that does not exist, such as 2024/02/30, is invalid in all of them.
    for (const char *form : forms) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(form));
        if (dt.isValid())
            return fb::Timestamp::fromParts(dt.date().year(), dt.date().month(), dt.date().day(),
                                            dt.time().hour(), dt.time().minute(), dt.time().second());
    }
    return std::nullopt;
}

// First row in the list's order wins.
QHash<QString, QString> lookupMap(ds::ClientDataSet *list, const QString &searched, const QString &result)
{
    QHash<QString, QString> map;
    // A missing or closed list gives an empty map, so convert finds no match and stores NULL for
    // that parameter instead of failing.
    if (!list || !list->Active())
        return map;
    const int s = list->FieldByName(searched).Index();
    const int r = list->FieldByName(result).Index();
    for (int row = 0; row < list->VisibleRowCount(); ++row) {
        // Keys are compared as text, so a numeric key 12 in the list matches "12" in the file.
        // Rows without a key are passed over, since no value in the file could mean them.
        const QVariant key = list->VisibleValue(row, s);
        if (key.isNull())
            continue;
        const QString k = key.toString();
        if (!map.contains(k))
            map.insert(k, list->VisibleValue(row, r).toString());
    }
    return map;
}

}  // namespace

// Copies the mapping dataset into plain rows, in its visible order. That order matters: Prepare
// takes a row's index in this list as the column number in the file.
QList<MappingRow> ReadMapping(ds::ClientDataSet &mapping)
{
    QList<MappingRow> rows;
    if (!mapping.Active())
        return rows;
    const int fTmp = mapping.FieldByName(QStringLiteral("TMP_ID")).Index();
    const int fCsv = mapping.FieldByName(QStringLiteral("CSV_STR")).Index();
    const int fId = mapping.FieldByName(QStringLiteral("COL_ID")).Index();
    const int fName = mapping.FieldByName(QStringLiteral("COL_NAME")).Index();
    const int fCaption = mapping.FieldByName(QStringLiteral("COL_CAPTION")).Index();
    const int fKubun = mapping.FieldByName(QStringLiteral("COL_KUBUN")).Index();
    const int fLength = mapping.FieldByName(QStringLiteral("CSV_IMPORT_LENGTH")).Index();
    for (int i = 0; i < mapping.VisibleRowCount(); ++i) {
        MappingRow r;
        r.position = mapping.VisibleValue(i, fTmp).toInt();
        r.csvStr = mapping.VisibleValue(i, fCsv).toString();
        // A NULL COL_ID is what marks a file column as not mapped. toInt would turn it into 0, so
        // the null test is kept apart in mapped.
        const QVariant id = mapping.VisibleValue(i, fId);
        r.mapped = !id.isNull();
        r.colId = id.toInt();
        r.colName = mapping.VisibleValue(i, fName).toString();
        r.colCaption = mapping.VisibleValue(i, fCaption).toString();
        r.colKubun = mapping.VisibleValue(i, fKubun).toString();
        // NULL becomes 0 here, which convert treats as no length limit.
        r.importLength = mapping.VisibleValue(i, fLength).toInt();
        rows << r;
    }
    return rows;
}

// Reads the columns a file can be mapped to. Each entry is marked as mapped, so that MapHeader
// gets a finished mapping by copying it; position and csvStr belong to a file and are filled in
// there.
QList<MappingRow> ReadCatalogue(ds::ClientDataSet &list)
{
    QList<MappingRow> rows;
    if (!list.Active())
        return rows;
    const int fId = list.FieldByName(QStringLiteral("COL_ID")).Index();
    const int fName = list.FieldByName(QStringLiteral("COL_NAME")).Index();
    const int fCaption = list.FieldByName(QStringLiteral("COL_CAPTION")).Index();
    const int fKubun = list.FieldByName(QStringLiteral("COL_KUBUN")).Index();
    const int fLength = list.FieldByName(QStringLiteral("CSV_IMPORT_LENGTH")).Index();
    for (int i = 0; i < list.VisibleRowCount(); ++i) {
        MappingRow r;
        r.mapped = true;
        r.colId = list.VisibleValue(i, fId).toInt();
        r.colName = list.VisibleValue(i, fName).toString();
        r.colCaption = list.VisibleValue(i, fCaption).toString();
        r.colKubun = list.VisibleValue(i, fKubun).toString();
        r.importLength = list.VisibleValue(i, fLength).toInt();
        rows << r;
    }
    return rows;
}

// Gives the index of the first entry whose caption equals the header exactly, or -1. Case, width
// and blanks all count.
int FindCaption(const QList<MappingRow> &catalogue, const QString &header)
{
    for (qsizetype i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].colCaption == header)
            return static_cast<int>(i);
    return -1;
}

// Makes one row per header cell, also for cells without a match, so that row i stays file column
// i. A caption that appears twice maps both columns to the same entry; Prepare then reads the
// first.
QList<MappingRow> MapHeader(const QStringList &header, const QList<MappingRow> &catalogue)
{
    QList<MappingRow> rows;
    for (qsizetype i = 0; i < header.size(); ++i) {
        MappingRow r;
        const int c = FindCaption(catalogue, header[i]);
        if (c >= 0)
            r = catalogue[c];
        // Set after the copy from the catalogue, which would otherwise overwrite both fields.
        r.position = static_cast<int>(i);
        r.csvStr = header[i];
        rows << r;
    }
    return rows;
}

// Chooses the type and width with which the reader takes a column. The width is a first limit on
// the text; convert applies importLength as a second one.
text::CsvColumn DescribeColumn(const MappingRow &row)
{
    using T = text::CsvColumn::Type;
    text::CsvColumn c;
    // A column without a header gets a one-based name: position 0 becomes "kestrel6_col_1".
    c.name = row.csvStr.isEmpty() ? QStringLiteral("kestrel6_col_%1").arg(row.position + 1) : row.csvStr;
    if (!row.mapped || row.colName.isEmpty()) {
        c.type = T::Char;
        c.width = 255;
    } else if (row.colKubun == kText) {
        static const QStringList names200 = {QStringLiteral("B_KUBUN_ID"), QStringLiteral("K_KUBUN_ID")};
        static const QStringList names100 = {QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("SYAIN_ID")};
        // These ID columns get a fixed width instead of importLength. convert still cuts them to
        // importLength when that is set and the parameter is a text without a lookup.
        if (names200.contains(row.colName))
            c.width = 200;
        else if (names100.contains(row.colName))
            c.width = 100;
        else
            c.width = row.importLength;
        // A width of 255 still fits Char; 256 and more need LongChar.
        c.type = c.width > 255 ? T::LongChar : T::Char;
    } else if (row.colKubun == kNumber) {
        c.type = T::Double;
        c.width = 0;
    } else if (row.colKubun == kDate) {
        // Dates are read as text so that toTimestamp alone decides which forms are valid.
        c.type = T::Char;
        c.width = 100;
    } else {
        c.type = T::Guess;
        c.width = 0;
    }
    return c;
}

// Keeps the order and number of the rows, so one index serves both the mapping and the reader's
// columns.
QList<text::CsvColumn> Describe(const QList<MappingRow> &rows)
{
    QList<text::CsvColumn> out;
    out.reserve(rows.size());
    for (const MappingRow &r : rows)
        out << DescribeColumn(r);
    return out;
}

// utf8 has three states: unset lets the decoder find the encoding, true demands UTF-8 and false
// reads as CP932 without detection. On failure the result is nullopt, and error, which may be
// null, gets the message.
std::optional<SourceText> ReadSource(const QString &path, QString *error, std::optional<bool> utf8)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1\r\n\r\nファイルを読込めません。").arg(path);
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    text::FoundEncoding found = text::FoundEncoding::Utf8;
    bool ok = false;
    SourceText s;
    if (utf8 && !*utf8) {
        found = text::FoundEncoding::Cp932;
        s.text = text::FromCp932(bytes, &ok);
    } else {
        s.text = text::DecodeUtf8OrCp932(bytes, &found, &ok);
        // With UTF-8 demanded, text that could be decoded only as CP932 counts as a failure,
        // although the decoder succeeded.
        ok = ok && (!utf8 || found == text::FoundEncoding::Utf8);
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1\r\n\r\nファイルの文字コードを判別できません。\r\n"
                                    "UTF-8またはShift-JISのテキストファイルを選択してください。")
                         .arg(path);
        return std::nullopt;
    }
    s.utf8 = found == text::FoundEncoding::Utf8;
    return s;
}

// Joined with + and not with arg, so that a "%1" inside the user's data is shown as it is and not
// taken for a placeholder. row is the number in the file, not the record index.
QString RecordMessage(int row, const QString &caption, const QString &raw)
{
    return QString::number(row) + QStringLiteral("行　") + caption + QStringLiteral("のデータを読込めません。\r\n\r\nデータ：　") +
           raw;
}

QString RefusedMessage(int row)
{
    return QString::number(row) + QStringLiteral("行の読込みに失敗しました。");
}

QString CutQuestionText(const doc::CutReport &cuts)
{
    // arg is applied to the first sentence before the listing is appended, so percent signs in
    // listed values stay untouched.
    return QStringLiteral("文字数が多すぎる値が%1件あります。読込むと、入る長さまで切り詰めて登録します。\r\n\r\n")
               .arg(cuts.count) +
           cuts.Listing() + QStringLiteral("\r\n\r\nこのまま読込みますか？");
}

// ---------------------------------------------------------------- Importer

Importer::Importer(Request request, QList<MappingRow> mapping)
    : request_(std::move(request)), mapping_(std::move(mapping)), target_(FindTarget(request_.CALL))
{
}

// Checks run from the general to the particular, and the first failure is returned; nullopt means
// the import may go on. Prepare relies on this before it uses target_.
std::optional<Result> Importer::CheckMapping() const
{
    Result r;
    if (!target_) {
        r.outcome = Outcome::NoTarget;
        return r;
    }
    // A target that names no required column starts with the condition already met.
    bool any = false, required = target_->required.isEmpty();
    for (const MappingRow &m : mapping_) {
        any = any || m.mapped;
        required = required || (m.mapped && m.colName == target_->required);
    }
    if (!any) {
        r.outcome = Outcome::NoMapping;
        r.message = QStringLiteral("読込む項目の関連付けを行ってください。");
        return r;
    }
    if (!required) {
        r.outcome = Outcome::RequiredMissing;
        r.message = target_->requiredMessage;
        return r;
    }
    return std::nullopt;
}

// Fills values, one per slot, for one record and stops at the first fault. Prepare must have built
// slots_ and lookupMaps_ and sized wholeCodes_ before. It also collects shortened texts in cuts_
// and shortened codes in cutCodes_ for later steps.
std::optional<Result> Importer::convert(const text::CsvTable &table, int record, std::vector<QVariant> &values)
{
    const int n = table.RowNumber(record);
    auto fault = [&](const MappingRow &row, const QString &raw) {
        Result r;
        r.outcome = Outcome::RecordFault;
        r.row = n;
        r.message = RecordMessage(n, row.colCaption, raw);
        return r;
    };
    const QList<Param> &params = target_->params;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot &s = slots_[i];
        const Param &p = params[static_cast<qsizetype>(i)];
        QVariant &v = values[i];
        switch (s.source) {
        // The ID is not known yet; Store puts it in for both ID sources and does not read this
        // value.
        case Slot::Source::Id:
        case Slot::Source::IdCopy:
        case Slot::Source::Null:
            v = QVariant();
            continue;
        case Slot::Source::Parent:
            v = request_.INS_P_B_LINK_ID;
            continue;
        case Slot::Source::Level:
            v = request_.INS_NODE_LEVEL;
            continue;
        case Slot::Source::CallerDefault:
            v = p.name == QLatin1String("K_FOLDER_ID") ? request_.INS_K_FOLDER_ID : request_.INS_B_KUBUN_ID;
            if (v.toString().isEmpty())
                v = QStringLiteral("");  // no caller value: the empty text, not NULL
            continue;
        case Slot::Source::File:
            break;
        }
        const MappingRow &row = *s.row;
        // A text our list export guarded against the spreadsheet comes back
        // as it was.
        const QString raw = text::FromSpreadsheetText(table.Value(record, s.column));
        // The value before the reader's width was applied. It is kept beside raw so that a loss
        // caused by that width can be noticed further down.
        const QString whole = text::FromSpreadsheetText(table.RawValue(record, s.column));
        // A text the target trims is trimmed before the reader's width
        // applies: the blanks around a value take none of its room.
        const text::CsvColumn &column = table.Columns().at(s.column);
        const bool textColumn =
            column.type == text::CsvColumn::Type::Char || column.type == text::CsvColumn::Type::LongChar;
        // For a trimming target with width 5, the text "  ABCDE" gives "ABCDE" when taken from
        // whole; cutting first would have left only "ABC".
        const QString value = !target_->trim ? raw
                              : textColumn && column.width > 0
                                  ? UnicodeStrUtils::CutToChars(trimmed(whole), column.width)
                                  : trimmed(raw);
        const bool isCode = p.name == target_->codeParam;
        // For a code the blanks are removed in this test even when the target does not trim, so "
        // " is refused there too. In other columns an empty cell simply becomes NULL.
        if (raw.isEmpty() || (isCode && (target_->trim ? value : trimmed(raw)).isEmpty())) {
            // A code may not be empty, nor blanks only.
            if (isCode)
                return fault(row, raw);
            v = QVariant();
            continue;
        }
        // A lookup replaces the value whatever the parameter's kind, so it stands before the
        // switch. A key that is not in the list gives NULL and no fault.
        if (const Lookup *l = target_->lookupOf(p.name)) {
            const QHash<QString, QString> &map = lookupMaps_[p.name];
            const auto it = map.constFind(l->untrimmed ? raw : value);
            v = it == map.cend() ? QVariant() : QVariant(*it);
            continue;
        }
        switch (p.kind) {
        case ParamKind::Text: {
            // An importLength of 0 sets no limit. With 10, a text of 12 characters is cut to 10.
            QString t = row.importLength > 0 && value.size() > row.importLength
                            ? UnicodeStrUtils::CutToChars(value, row.importLength)
                            : value;
            // What the reader's width or the column's length took away.
            const QString wholeValue = target_->trim ? trimmed(whole) : whole;
            // Compared before UTF8_SEIKIKA runs, so that a change made by that call is not
            // reported as a cut.
            const bool cut = t != wholeValue;
            t = TDM_db_m::UTF8_SEIKIKA(t);
            v = t.isEmpty() ? QVariant() : QVariant(t);
            if (cut)
                cuts_.note(n, row.colCaption, t);
            if (p.name == target_->cutCode) {
                // Kept for uncut codes too: checkCutCodes compares a cut code with the full text
                // of each record that ends up with the same code.
                wholeCodes_[static_cast<size_t>(record)] = wholeValue;
                if (cut)
                    cutCodes_.push_back({record, wholeValue});
            }
            break;
        }
        case ParamKind::Money: {
            // A cell holding only a yen sign is empty after this step and becomes NULL, while text
            // that is left but cannot be parsed is a fault.
            const QString bare = bareNumber(value);
            if (bare.isEmpty()) {
                v = QVariant();
                break;
            }
            const std::optional<Money> m = Money::parse(bare);
            if (!m)
                return fault(row, raw);
            v = QVariant::fromValue(*m);
            break;
        }
        case ParamKind::Integer: {
            const QString bare = bareNumber(value);
            if (bare.isEmpty()) {
                v = QVariant();
                break;
            }
            const std::optional<int> k = toInteger(bare);
            if (!k)
                return fault(row, raw);
            v = *k;
            break;
        }
        case ParamKind::Timestamp: {
            const std::optional<fb::Timestamp> ts = toTimestamp(value);
            if (!ts)
                return fault(row, raw);
            v = QVariant::fromValue(*ts);
            break;
        }
        }
    }
    // These checks look at several parameters together, so they run only when the whole record has
    // been converted.
    if (target_->call == QStringLiteral("書式"))
        return checkRowsPerPage(table, record, values);
    if (target_->call == QStringLiteral("部材"))
        return checkProfitRate(table, record, values);
    return std::nullopt;
}

// Finds the slot of the code that may be shortened, or -1 when the target has none or the file
// does not supply it. A result of 0 or more therefore guarantees that the slot's row pointer is
// set.
int Importer::codeSlot() const
{
    if (target_->cutCode.isEmpty())
        return -1;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (target_->params[static_cast<qsizetype>(i)].name == target_->cutCode)
            return slots_[i].source == Slot::Source::File ? static_cast<int>(i) : -1;
    return -1;
}

// A code the cut made equal to a code of another record that the file
// holds differently, or to a code stored already, is a fault of the record
// whose code was cut; the first such record in the file's order is named.
std::optional<Result> Importer::checkCutCodes(fb::Connection &db) const
{
    const int slot = codeSlot();
    // Without a shortened code there is nothing to compare, and the query on the table is spared.
    if (slot < 0 || cutCodes_.empty())
        return std::nullopt;
    // With a length of 4, "ABCD1" and "ABCD2" both land under "ABCD". Uncut codes are entered as
    // well, since a plain "ABCD" in another record clashes just the same.
    QHash<QString, std::vector<int>> byCode;  // stored code → records
    for (size_t rec = 0; rec < rows_.size(); ++rec) {
        const QVariant &code = rows_[rec][static_cast<size_t>(slot)];
        if (!code.isNull())
            byCode[code.toString()].push_back(static_cast<int>(rec));
    }
    // The table's codes (its name and column come from the fixed target table).
    QSet<QString> stored;
    fb::Statement q(db, QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL")
                            .arg(target_->cutCode, target_->table));
    q.open();
    while (q.fetch())
        stored.insert(q.asString(0));
    q.close();

    const MappingRow &row = *slots_[static_cast<size_t>(slot)].row;
    for (const CutCode &c : cutCodes_) {
        const QString code = rows_[static_cast<size_t>(c.record)][static_cast<size_t>(slot)].toString();
        QString clash;
        // Equal full texts are no clash here: two records that both hold "ABCD1" were already the
        // same code before the cut.
        for (int other : byCode.value(code))
            if (other != c.record && wholeCodes_[static_cast<size_t>(other)] != c.whole) {
                clash = QStringLiteral("%1行のコードと重なります。").arg(rowNumbers_[static_cast<size_t>(other)]);
                break;
            }
        // Tested second, so a clash inside the file is reported with its row number in preference
        // to one with the table.
        if (clash.isEmpty() && stored.contains(code))
            clash = QStringLiteral("登録済みのコードと重なります。");
        if (clash.isEmpty())
            continue;
        Result r;
        r.outcome = Outcome::RecordFault;
        r.row = rowNumbers_[static_cast<size_t>(c.record)];
        r.message = RecordMessage(r.row, row.colCaption, c.whole) +
                    QStringLiteral("\r\n\r\n入る長さまで切り詰めると「%1」となり、").arg(code) + clash;
        return r;
    }
    return std::nullopt;
}

// Rows per page as the format editor asks for them: RECORD_SU2 at least 1,
// RECORD_SU1 at least 1 when given, and given when the breakdown starts on
// the cover (DTL_ON_HYOSHI_FLG "○").
size_t Importer::paramIndex(const char *name) const
{
    for (qsizetype i = 0; i < target_->params.size(); ++i)
        if (target_->params[i].name == QLatin1String(name))
            return static_cast<size_t>(i);
    return 0;
}

// Calls ProfitRate only to see whether it throws for the two prices; the rate itself is not used.
// The exception's text becomes the message for the record.
std::optional<Result> Importer::checkProfitRate(const text::CsvTable &table, int record,
                                                const std::vector<QVariant> &values) const
{
    auto price = [&](const char *name) {
        const QVariant &v = values[paramIndex(name)];
        // A price left empty takes part as a default Money, as NULL cannot be passed on.
        return v.isNull() ? Money() : v.value<Money>();
    };
    try {
        buzai::ProfitRate(price("M_TANKA"), price("Y_TANKA"));
    } catch (const ds::DataSetError &e) {
        Result r;
        r.outcome = Outcome::RecordFault;
        r.row = table.RowNumber(record);
        r.message = QString::number(r.row) + QStringLiteral("行　") + e.text();
        return r;
    }
    return std::nullopt;
}

std::optional<Result> Importer::checkRowsPerPage(const text::CsvTable &table, int record,
                                                 const std::vector<QVariant> &values) const
{
    const bool onCover = values[paramIndex("DTL_ON_HYOSHI_FLG")].toString() == QStringLiteral("○");
    struct Check {
        const char *name;
        const char *caption;  // the catalogue's, when the column is not mapped
        bool required;
    };
    const Check checks[] = {{"RECORD_SU1", "内訳行数（表紙）", onCover}, {"RECORD_SU2", "内訳行数（内訳）", true}};
    for (const Check &c : checks) {
        const size_t i = paramIndex(c.name);
        const QVariant &v = values[i];
        // NULL passes only when the value is not required, and a given value must be at least 1.
        // So RECORD_SU1 = 0 is a fault even when the breakdown does not start on the cover.
        if (v.isNull() ? !c.required : v.toInt() >= 1)
            continue;
        const Slot &s = slots_[i];
        Result r;
        r.outcome = Outcome::RecordFault;
        r.row = table.RowNumber(record);
        // A slot that is not fed from the file has no row, so the caption comes from the table
        // above and the shown data stays empty.
        const QString caption = s.row ? s.row->colCaption : QString::fromUtf8(c.caption);
        r.message = RecordMessage(r.row, caption, s.row ? table.Value(record, s.column) : QString());
        return r;
    }
    return std::nullopt;
}

// Converts the whole file without writing to the database; db is used only to read stored codes.
// Outcome Ready means rows_ can go to Store. The progress callback stops the work by returning
// false.
Result Importer::Prepare(fb::Connection &db, QStringView fileText, const Progress &progress,
                         const std::function<void(int)> &counted)
{
    // State from an earlier call is dropped first, so that one Importer can be prepared again
    // without mixing two files.
    rows_.clear();
    rowNumbers_.clear();
    wholeCodes_.clear();
    cutCodes_.clear();
    cuts_ = {};
    if (std::optional<Result> refused = CheckMapping())
        return *refused;
    // Where each parameter's value comes from.
    slots_.assign(static_cast<size_t>(target_->params.size()), {});
    for (qsizetype i = 0; i < target_->params.size(); ++i) {
        const QString &name = target_->params[i].name;
        Slot &s = slots_[static_cast<size_t>(i)];
        // The ID, its copies, the parent and the level are tested before the mapping, so a file
        // column of the same name cannot override them.
        if (name == target_->idParam) {
            s.source = Slot::Source::Id;
            continue;
        }
        if (target_->idCopies.contains(name)) {
            s.source = Slot::Source::IdCopy;
            continue;
        }
        if (name == target_->parentParam) {
            s.source = Slot::Source::Parent;
            continue;
        }
        if (name == target_->levelParam) {
            s.source = Slot::Source::Level;
            continue;
        }
        for (qsizetype m = 0; m < mapping_.size(); ++m)
            if (mapping_[m].mapped && mapping_[m].colName == name) {
                s.source = Slot::Source::File;
                s.column = static_cast<int>(m);
                // Points into mapping_, so that list must not be changed while slots_ is in use.
                s.row = &mapping_[m];
                break;
            }
        // The caller's default applies only when no column is mapped. A mapped column with an
        // empty cell still gives NULL.
        if (s.source == Slot::Source::Null && name == target_->callerDefault)
            s.source = Slot::Source::CallerDefault;
    }
    lookupMaps_.clear();
    // The maps are built once per run, so each record costs a hash search instead of a pass
    // through the list.
    for (const Lookup &l : target_->lookups)
        lookupMaps_.insert(l.param, lookupMap(DM_db_lookup ? DM_db_lookup->*l.list : nullptr, l.searched, l.result));

    const text::CsvTable table(fileText, Describe(mapping_));
    const int count = table.RecordCount();
    // Reported before the checks below, so the caller may receive a count and then a fault.
    if (counted)
        counted(count);
    Result r;
    r.records = count;
    // Drops the records converted so far, so that a faulty file leaves no partial set behind.
    auto failed = [&](Result fault) {
        rows_.clear();
        fault.records = count;
        return fault;
    };
    // A quoted value that ran over a line break and broke off has taken
    // the records after it: the file is refused at the value's start.
    if (const std::optional<text::CsvBrokenField> &broken = table.Broken()) {
        // broken->record is one ahead of the record index, as it counts the header too. A row that
        // is not above 0 is therefore reported as the header line.
        Result f;
        f.outcome = Outcome::RecordFault;
        f.row = table.RowNumber(broken->record - 1);
        // A broken value may lie beyond the mapped columns. It is then named by its one-based
        // number, so field 4 reads "5列目".
        const MappingRow *m = broken->field < mapping_.size() ? &mapping_[broken->field] : nullptr;
        const QString column = !m                     ? QStringLiteral("%1列目").arg(broken->field + 1)
                               : m->mapped            ? m->colCaption
                               : !m->csvStr.isEmpty() ? m->csvStr
                                                      : QStringLiteral("%1列目").arg(broken->field + 1);
        f.message = (f.row > 0 ? QStringLiteral("%1行　").arg(f.row) : QStringLiteral("項目名の行　")) + column +
                    QStringLiteral("のデータを読込めません。\r\n\r\n引用符（\"）で始まる値が改行をまたいで") +
                    (broken->toEnd ? QStringLiteral("ファイルの終わりまで続いています。")
                                   : QStringLiteral("後の行まで続いています。")) +
                    QStringLiteral("\r\n引用符が閉じているか確認してください。");
        return failed(f);
    }
    if (count == 0) {
        r.outcome = Outcome::NoRecords;
        r.message = QStringLiteral("読込むデータがありません。");
        return r;
    }
    rows_.reserve(static_cast<size_t>(count));
    rowNumbers_.reserve(static_cast<size_t>(count));
    // Given its full size at once because convert writes to it by record index.
    wholeCodes_.assign(static_cast<size_t>(count), QString());
    for (int rec = 0; rec < count; ++rec) {
        std::vector<QVariant> values(slots_.size());
        if (std::optional<Result> fault = convert(table, rec, values))
            return failed(*fault);
        rows_.push_back(std::move(values));
        rowNumbers_.push_back(table.RowNumber(rec));
        // Both phases share one scale of twice the record count. With 50 records, Prepare reports
        // 1 to 50 of 100 and Store 51 to 100.
        if (progress && !progress(rec + 1, 2 * count)) {
            rows_.clear();
            r.outcome = Outcome::Aborted;
            return r;
        }
    }
    // Has to wait for the last record, since a code can clash with one further down the file.
    if (std::optional<Result> fault = checkCutCodes(db))
        return failed(*fault);
    r.outcome = Outcome::Ready;
    r.cuts = cuts_;
    return r;
}

// Draws count IDs with a single statement: the block calls the procedure in a loop and returns one
// row per call. A count of 0 or less returns an empty list without touching the database.
QStringList DrawIds(fb::Connection &db, const QString &procedure, int count)
{
    QStringList ids;
    if (count <= 0)
        return ids;
    ids.reserve(count);
    // The procedure name comes from the fixed target table, never from input.
    fb::Statement q(db, QStringLiteral("EXECUTE BLOCK (N INTEGER = :N) RETURNS (NEW_ID INTEGER) AS "
                                       "DECLARE VARIABLE I INTEGER = 0; "
                                       "BEGIN "
                                       "  WHILE (I < N) DO BEGIN "
                                       "    EXECUTE PROCEDURE %1 RETURNING_VALUES :\"NEW_ID\"; "
                                       "    I = I + 1; "
                                       "    SUSPEND; "
                                       "  END "
                                       "END")
                            .arg(procedure));
    q.set(QStringLiteral("N"), count);
    q.open();
    while (q.fetch())
        ids << fb::formatId(q.asInt64(0));
    q.close();
    // Store hands out IDs by record index, so a short list must not get through. The exception
    // makes Store roll back.
    if (ids.size() != count)
        throw fb::Error(QStringLiteral("IDを取得できません。"));
    return ids;
}

// Inserts all prepared records in one transaction, so a refused record, an abort or an error
// leaves none of them in the table. Failures come back as a Result, with the engine's own text in
// engineText.
Result Importer::Store(fb::Connection &db, const Progress &progress)
{
    Result r;
    const int count = RecordCount();
    r.records = count;
    if (!target_) {
        r.outcome = Outcome::NoTarget;
        return r;
    }
    if (count == 0) {  // a header alone: nothing to store
        r.outcome = Outcome::NoRecords;
        return r;
    }
    // The commit and rollback below would also end work the caller had begun, so an open
    // transaction is refused.
    if (db.inTransaction()) {
        r.outcome = Outcome::Failed;
        r.message = QStringLiteral("トランザクションエラーが発生しました。");
        return r;
    }
    try {
        db.startTransaction(112, request_.lockTimeoutSeconds);
        const QStringList ids = DrawIds(db, target_->idProcedure, count);
        fb::Statement insert(db, InsertSql(*target_));
        const QList<Param> &params = target_->params;
        for (int rec = 0; rec < count; ++rec) {
            const std::vector<QVariant> &values = rows_[static_cast<size_t>(rec)];
            for (size_t i = 0; i < slots_.size(); ++i) {
                const QString &name = params[static_cast<qsizetype>(i)].name;
                const Slot::Source src = slots_[i].source;
                if (src == Slot::Source::Id || src == Slot::Source::IdCopy) {
                    // An ID and its copies take the same element, so they agree within a record.
                    insert.set(name, ids[rec]);
                    continue;
                }
                const QVariant &v = values[i];
                if (v.isNull())
                    insert.setNull(name);
                else if (v.metaType() == QMetaType::fromType<Money>())
                    insert.set(name, v.value<Money>().toDouble());
                else
                    insert.set(name, v);
            }
            try {
                insert.execute();
            } catch (const fb::Error &e) {
                // Undoes the records inserted before this one as well. The row number tells the
                // user which record to correct before importing the file again.
                db.rollback();
                if (e.isLockConflict()) {
                    // Not the record's fault: the same file goes in once the
                    // other workstation is done.
                    r.outcome = Outcome::Failed;
                    r.engineText = e.text();
                    r.message = TDM_db_m::RowBusyText(QStringLiteral("データ"), QStringLiteral("インポート"));
                    return r;
                }
                r.outcome = Outcome::Refused;
                r.row = rowNumbers_[static_cast<size_t>(rec)];
                r.engineText = e.text();
                r.message = RefusedMessage(r.row);
                return r;
            }
            // Asked after the last record too, before the commit, so an abort at 100 percent still
            // leaves the table unchanged.
            if (progress && !progress(count + rec + 1, 2 * count)) {
                db.rollback();
                r.outcome = Outcome::Aborted;
                return r;
            }
        }
        db.commit();
        r.outcome = Outcome::Committed;
        return r;
    } catch (const std::exception &e) {
        // startTransaction itself may have thrown, in which case there is nothing to roll back.
        if (db.inTransaction())
            db.rollback();
        r.outcome = Outcome::Failed;
        const auto *fbe = dynamic_cast<const fb::Error *>(&e);
        r.engineText = fbe ? fbe->text() : QString::fromUtf8(e.what());
        r.message = QStringLiteral("インポートに失敗しました。");
        return r;
    }
}

// Joins the phases: any outcome of Prepare other than Ready is returned as it is, and nothing is
// stored.
Result Importer::Run(fb::Connection &db, QStringView fileText, const Progress &progress,
                     const std::function<void(int)> &counted, const CutQuestion &askCuts)
{
    Result prepared;
    try {
        prepared = Prepare(db, fileText, progress, counted);
    } catch (const fb::Error &e) {  // the stored codes could not be read
        rows_.clear();
        prepared.outcome = Outcome::Failed;
        prepared.engineText = e.text();
        prepared.message = QStringLiteral("インポートに失敗しました。");
    }
    if (prepared.outcome != Outcome::Ready)
        return prepared;
    if (prepared.cuts.any()) {
        // A caller without its own question gets the message box, where any answer but Yes stops
        // the import.
        const bool goOn = askCuts ? askCuts(prepared.cuts)
                                  : MessageBox::confirm(CutQuestionText(prepared.cuts), MessageBox::Buttons::YesNo,
                                                        MessageBox::Result::No) == MessageBox::Result::Yes;
        if (!goOn) {
            // Nothing has been written at this point, so dropping the converted records is enough.
            rows_.clear();
            prepared.outcome = Outcome::CutsDeclined;
            return prepared;
        }
    }
    Result stored = Store(db, progress);
    // Store does not know about the cuts; they are carried over so that the caller can still
    // report them.
    stored.cuts = prepared.cuts;
    return stored;
}

}  // namespace csvimport
