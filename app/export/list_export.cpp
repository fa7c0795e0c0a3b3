#include "app/export/list_export.h"

#include "app/common/main_helpers.h"
#include "app/export/encode_dialog.h"
#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/format_float.h"
#include "platform/office/office.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_writer.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/xlsx/xlsx.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace ListExport {

using ds::ControlsOff;

namespace {

const QString kWriteDone = QStringLiteral("書込みが完了しました。");
const QString kWriteFailed = QStringLiteral("書込みに失敗しました。");
const QString kInUse = QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");
const QString kTooManyColumns = QStringLiteral("表示している列数が多すぎます。");
const QString kCannotOpen = QStringLiteral("Excelを起動できません。");

// The widest grid the spreadsheet program of old took.
constexpr int kMaxColumns = 256;

QString labelOf(const ds::Field &f)
{
    return f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel;
}

bool isNumber(ds::FieldType t)
{
    switch (t) {
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
    case ds::FieldType::Integer:
    case ds::FieldType::SmallInt:
    case ds::FieldType::LargeInt:
        return true;
    default:
        return false;
    }
}

// A timestamp as a date, the record times to the second; empty when the
// value does not convert.
QString stampText(const ds::Field &f)
{
    try {
        const fb::Timestamp ts = f.AsTimestamp();
        const QDate d = ts.toDate();
        if (!d.isValid())
            return QString();
        QString s = d.toString(QStringLiteral("yyyy/MM/dd"));
        if (f.FieldName() == QLatin1String("INSERT_DATE") || f.FieldName() == QLatin1String("UPDATE_DATE"))
            s += u' ' + QTime::fromMSecsSinceStartOfDay(int(ts.time / 10)).toString(QStringLiteral("HH:mm:ss"));
        return s;
    } catch (const ds::DataSetError &) {
        return QString();
    }
}

QString errorText(const std::exception &e)
{
    if (auto *x = dynamic_cast<const xlsx::XlsxError *>(&e))
        return x->message();
    if (auto *d = dynamic_cast<const ds::DataSetError *>(&e))
        return d->text();
    return QString::fromUtf8(e.what());
}

// Whether the file can be replaced: not open in another program and, for a
// new file, in a folder that takes files. Nothing is created or changed.
bool canWrite(const QString &path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return fi.isFile() && !MainHelpers::XLS_OPENED_CHK(path);
    const QFileInfo dir(fi.absolutePath());
    return dir.isDir() && dir.isWritable();
}

}  // namespace

namespace {

// The exported fields' labels and one row of values per record, each value
// as it goes between the quotes (line breaks taken out, inner quotes not
// yet doubled).
struct CsvTable {
    QStringList labels;
    QList<QStringList> rows;
};

CsvTable csvTable(ds::ClientDataSet &DataSet, const QStringList &Order)
{
    std::vector<ds::Field *> fields;
    for (const QString &name : Order)
        if (ds::Field *f = DataSet.FindField(name); f && f->Tag == 1)
            fields.push_back(f);
    for (ds::Field *f : DataSet.Fields())
        if (f->Tag == 1 && std::find(fields.begin(), fields.end(), f) == fields.end())
            fields.push_back(f);

    CsvTable t;
    for (ds::Field *f : fields)
        t.labels << labelOf(*f);
    // An amount and its tax-included form ("M_KEI", "M_KEI_KOMI") exported
    // under one label are told apart by their kind.
    const QString komi = QStringLiteral("_KOMI");
    auto exportedAs = [&](const QString &name, const QString &label) {
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->FieldName() == name && t.labels[qsizetype(i)] == label)
                return true;
        return false;
    };
    QStringList kinds(t.labels.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString name = fields[i]->FieldName();
        const QString &label = t.labels[qsizetype(i)];
        if (name.endsWith(komi) && exportedAs(name.chopped(komi.size()), label))
            kinds[qsizetype(i)] = QStringLiteral("（税込）");
        else if (exportedAs(name + komi, label))
            kinds[qsizetype(i)] = QStringLiteral("（税抜）");
    }
    for (qsizetype i = 0; i < t.labels.size(); ++i)
        t.labels[i] += kinds[i];

    DataSet.First();
    while (!DataSet.Eof()) {
        QStringList cells;
        for (ds::Field *f : fields) {
            QString v;
            const bool isText = f->DataType() != ds::FieldType::Timestamp && !isNumber(f->DataType());
            if (f->DataType() == ds::FieldType::Timestamp && !f->IsNull())
                v = stampText(*f);
            else
                v = f->Text();
            v.remove(QStringLiteral("\r\n"));
            if (isText)
                v = text::SpreadsheetText(v);  // a text is never run as a formula
            cells << v;
        }
        t.rows << cells;
        DataSet.Next();
    }
    return t;
}

QStringList linesOf(const CsvTable &t)
{
    QStringList lines;
    lines.reserve(t.rows.size() + 1);
    QStringList cells;
    for (const QString &label : t.labels)
        cells << u'"' + label + u'"';
    lines << cells.join(u',');
    for (const QStringList &row : t.rows) {
        cells.clear();
        for (QString v : row)
            cells << u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
        lines << cells.join(u',');
    }
    return lines;
}

// The values of the list CP932 cannot hold: the list's row (from 1) and the
// column's label; the header line too.
text::Cp932Check cp932Check(const CsvTable &t)
{
    text::Cp932Check check;
    for (const QString &label : t.labels)
        check.add(QStringLiteral("見出し"), 0, label, label);
    for (qsizetype r = 0; r < t.rows.size(); ++r)
        for (qsizetype c = 0; c < t.rows[r].size(); ++c)
            check.add(r + 1, t.labels.value(c), t.rows[r][c]);
    return check;
}

}  // namespace

QStringList CsvLines(ds::ClientDataSet &DataSet, const QStringList &Order)
{
    return linesOf(csvTable(DataSet, Order));
}

void CSV_EXPORT3(QWidget *owner, const QString &F_Name, ds::ClientDataSet *DataSet, const QStringList &Order)
{
    if (!DataSet || !DataSet->Active())
        return;

    QString encoding;
    {
        TF_encode dialog(owner);
        dialog.exec();
        if (owner)
            owner->repaint();
        if (!dialog.OK_FLG)
            return;
        encoding = dialog.Encoding();
    }

    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Save;
    req.title = QStringLiteral("ファイルの保存");
    req.filter = QStringLiteral("テキストファイル (*.csv *.txt)");
    req.folder = MainHelpers::GetMyDocFolderPath();
    req.fileName = F_Name + QStringLiteral(".csv");
    req.defaultSuffix = QStringLiteral("csv");
    const QString path = FilePrompt::ask(req, owner);
    if (path.isEmpty())
        return;

    std::optional<WaitCursor> wait(std::in_place);
    // The user's file stays as it is until the new one is complete.
    if (!canWrite(path)) {
        wait.reset();
        MessageBox::error(path + kInUse, owner);
        return;
    }

    text::CsvEncoding written =
        encoding == QLatin1String("UTF8") ? text::CsvEncoding::Utf8Bom : text::CsvEncoding::Cp932;
    bool ok = false;
    bool cancelled = false;
    {
        ControlsOff off(*DataSet);
        try {
            const CsvTable table = csvTable(*DataSet, Order);
            if (written == text::CsvEncoding::Cp932) {
                // Never a "?" for a character the code page lacks: the user
                // chooses UTF-8 or no file.
                const text::Cp932Check check = cp932Check(table);
                if (!check.isEmpty()) {
                    wait.reset();
                    if (TF_encode::AskUtf8Instead(check, owner))
                        written = text::CsvEncoding::Utf8Bom;
                    else
                        cancelled = true;
                    wait.emplace();
                }
            }
            if (!cancelled)
                ok = text::WriteCsvLines(path, linesOf(table), written);
        } catch (const std::exception &) {
            ok = false;
        }
    }
    wait.reset();
    if (cancelled)
        return;
    if (ok)
        MessageBox::information(kWriteDone, owner);
    else
        MessageBox::error(kWriteFailed, owner);
}

QString WorkbookFileName(const QString &TITLE, const QDateTime &at)
{
    QString name;
    for (const QChar c : TITLE) {
        if (c == u'【' || c == u'】' || c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            continue;
        name += c;
    }
    name = name.trimmed();
    while (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("一覧");
    return name + u'_' + at.toString(QStringLiteral("yyyyMMdd_HHmmsszzz")) + QStringLiteral(".xlsx");
}

namespace {

// The dataset's cursor goes back to the row whose key was current, and its
// views follow again, however the export ends.
class RowKeeper {
public:
    RowKeeper(ds::ClientDataSet &d, const QString &keyField) : d_(d), key_(keyField), off_(d)
    {
        recNo_ = d_.RecNo();
        if (ds::Field *f = d_.FindField(key_); f && !d_.IsEmpty())
            value_ = f->Value();
    }
    ~RowKeeper()
    {
        try {
            if (value_.isNull() || !d_.Locate(key_, value_))
                if (recNo_ > 0 && recNo_ <= d_.RecordCount())
                    d_.SetRecNo(recNo_);
        } catch (const std::exception &) {
            // the row cannot be found again; the cursor stays where it is
        }
    }
    RowKeeper(const RowKeeper &) = delete;
    RowKeeper &operator=(const RowKeeper &) = delete;

private:
    ds::ClientDataSet &d_;
    QString key_;
    ControlsOff off_;
    QVariant value_;
    int recNo_ = 0;
};

QString cellText(const ds::Field &f)
{
    if (isNumber(f.DataType())) {
        if (f.IsNull())
            return QString();
        return f.DisplayFormat.isEmpty() ? f.AsString() : ds::FormatFloat(f.DisplayFormat, f.AsFloat());
    }
    if (f.DataType() == ds::FieldType::Timestamp)
        return f.IsNull() ? QString() : stampText(f);
    return f.Text();
}

void fillBook(xlsx::TXlsx &book, grid::TMultiTitleJvDBGrid &grid, ds::ClientDataSet &d, const QString &TITLE,
              const QString &JOKEN)
{
    const QList<grid::GridColumn> columns = grid.columns();
    const int n = int(columns.size());
    std::vector<ds::Field *> fields;
    for (const auto &c : columns)
        fields.push_back(d.FindField(c.fieldName));

    d.Last();  // the whole result is at hand
    const int r = d.RecordCount();

    if (!TITLE.isEmpty())
        book.Pos(0, 0).PutStr(TITLE);
    if (!JOKEN.isEmpty())
        book.Pos(0, 1).PutStr(JOKEN);
    if (n == 0)
        return;

    for (int c = 0; c < n; ++c) {
        QString title = fields[size_t(c)] ? labelOf(*fields[size_t(c)]) : columns[c].title;
        title.replace(u';', u'\n');
        if (!title.isEmpty())
            book.Pos(c, 2).PutStr(title);
    }
    book.Pos(0, 2, n - 1).Attr().PutWrap(true);

    int row = 3;
    d.First();
    while (!d.Eof() && row < r + 3) {
        for (int c = 0; c < n; ++c) {
            if (const ds::Field *f = fields[size_t(c)]) {
                const QString v = cellText(*f);
                if (!v.isEmpty())
                    book.Pos(c, row).PutStr(v);
            }
        }
        ++row;
        d.Next();
    }

    for (int c = 0; c < n; ++c) {
        if (columns[c].visible)
            book.SetColWidth(c, std::clamp(columns[c].width / 7.0, 0.0, 255.0));
        else
            book.SetColHidden(c, true);
    }
    constexpr int kHair = 7;
    constexpr qint64 kAutomatic = 0x80000000;
    xlsx::XlsAttr a = book.Pos(0, 2, n - 1, r + 2).Attr();
    a.PutLineLeft(kHair, kAutomatic);
    a.PutLineRight(kHair, kAutomatic);
    a.PutLineTop(kHair, kAutomatic);
    a.PutLineBottom(kHair, kAutomatic);
}

}  // namespace

QString EXCEL_EXPORT(QWidget *owner, grid::TMultiTitleJvDBGrid *DBGrid, const QString &TITLE,
                     const QString &JOKEN, const QString &COL)
{
    ds::ClientDataSet *d = DBGrid ? DBGrid->dataSet() : nullptr;
    if (!d || !d->Active())
        return QString();
    if (DBGrid->columnCount() > kMaxColumns) {
        MessageBox::warning(kTooManyColumns, owner);
        return QString();
    }

    QString path;
    QString failure;
    {
        WaitCursor wait;
        try {
            const QString folder = MainHelpers::GetTmpFolderPath();
            if (folder.isEmpty())
                throw xlsx::XlsxError(QStringLiteral("作業フォルダを作成できません。"));
            const QString base = WorkbookFileName(TITLE, QDateTime::currentDateTime());
            path = QDir(folder).filePath(base);
            for (int i = 2; QFileInfo::exists(path); ++i)
                path = QDir(folder).filePath(base.chopped(5) + u'_' + QString::number(i) + QStringLiteral(".xlsx"));

            xlsx::TXlsx book;
            book.NewBook(path);
            {
                RowKeeper keep(*d, COL);
                fillBook(book, *DBGrid, *d, TITLE, JOKEN);
            }
            book.SetLandscape(true);
            book.CloseBook();
            // A work file of the user's alone, like the folder it is in.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } catch (const std::exception &e) {
            failure = errorText(e);
            if (failure.isEmpty())
                failure = kWriteFailed;
        }
    }
    // the cursor is normal again before a box shows
    if (!failure.isEmpty()) {
        MessageBox::error(failure, owner);
        return QString();
    }
    if (!office::OpenWithDesktop(path))
        MessageBox::error(kCannotOpen, owner);
    return path;
}

}  // namespace ListExport
