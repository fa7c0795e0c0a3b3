// The order's line commands over its flat list of lines. Line ids never
// change and new records only go to the end, so the next load (ordered by
// line id) shows the lines as they stand on screen: an insert moves the
// contents of the following lines down one record instead.

#include "editors/purchasing/tyumon_document.h"

#include "editors/document/whole_or_nothing.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/clipboard_rows.h"
#include "editors/document/line_find.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/money.h"

#include <cmath>
#include <exception>

// Display text that A_KEI puts in KOMOKU_NAME. A line counts as a sum line by its KUBUN_FLG alone,
// so the wording here plays no part in isSum.
const QString TTyumonDocument::SyokeiLabel = QStringLiteral("[小　　　計]");
const QString TTyumonDocument::GokeiLabel = QStringLiteral("[合　　　計]");
const QString TTyumonDocument::DeleteQuestionText = QStringLiteral("この行を削除してよろしいですか？");
const QString TTyumonDocument::NotFoundText = QStringLiteral("内訳にありません。");
const QString TTyumonDocument::EndText = QStringLiteral("最後まで検索しました。");

namespace {

// Stored in KUBUN_FLG and compared exactly by isSum. Changing either text would turn sum lines
// already saved with it into ordinary lines.
const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
const QString kIdField = QStringLiteral("T_SUB_ID");

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }

// A clone cursor sees posted values, so commands that work through a clone call this before
// reading or moving lines.
void postPending(ds::ClientDataSet &d)
{
    if (d.Active() && d.Editing())
        d.Post();
}

bool isSum(const QString &kubun) { return kubun == kSyokei || kubun == kGokei; }

using Buffer = std::vector<QVariant>;

// Value i belongs to fields[i] and carries no name. A buffer may therefore only be written back
// through a list built in the same order, which is why the callers build theirs from
// ContentFields.
Buffer readRow(ds::ClientDataSet &d, const std::vector<ds::Field *> &fields)
{
    Buffer b;
    b.reserve(fields.size());
    for (ds::Field *f : fields)
        b.push_back(f->Value());
    return b;
}

// Accepts a record already in edit or insert state, so insertSub can fill a freshly appended one.
// Only differing values are set, but the record is posted even when nothing differed. b must hold
// at least as many values as fields.
void writeRow(ds::ClientDataSet &d, const std::vector<ds::Field *> &fields, const Buffer &b)
{
    if (!d.Editing())
        d.Edit();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->Value() != b[i])
            fields[i]->SetValue(b[i]);
    d.Post();
}

// The numbers of a copied line as plain decimal text.
QString numberText(const ds::Field &f)
{
    // Null gives empty text rather than 0, so a blank amount stays blank in the copied text.
    if (f.IsNull())
        return {};
    // Fifteen significant digits hide binary rounding noise: 0.30000000000000004 comes out as 0.3.
    if (f.DataType() == ds::FieldType::Float)
        return QString::number(f.AsFloat(), 'g', 15);
    return f.AsMoney().toShortString();
}

}  // namespace

// The fields that travel when a line's contents move to another record. The three ids stay behind
// with their record; KUBUN_FLG and M_LINK_ID do travel, so a sum line remains one after a move.
QStringList TTyumonDocument::ContentFields() const
{
    QStringList out;
    for (ds::Field *f : Lines().Fields())
        if (f->Kind() == ds::FieldKind::Data && f->FieldName() != QLatin1String("M_ID") &&
            f->FieldName() != QLatin1String("T_ID") && f->FieldName() != kIdField)
            out << f->FieldName();
    return out;
}

bool TTyumonDocument::IsSumLine() const
{
    ds::ClientDataSet &lines = Lines();
    return lines.Active() && !lines.IsEmpty() && isSum(F(lines, "KUBUN_FLG").AsString());
}

// Shared frame of the commands that change lines through a clone. The op works on the clone while
// the cursor of Lines() stays on the user's line, so an op can still read the current id from it.
// The totals are worked out after the op, and an exception from either restores both lines and
// header. False means refused or failed, so callers move the cursor only on true.
bool TTyumonDocument::changeFrame(const std::function<void(ds::ClientDataSet &)> &op)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || LockCheck(true))
        return false;
    // Must come before the clone is made and the save points are taken, so that both include what
    // the user has just typed.
    postPending(lines);
    RecordingOff off(*this);
    RecordPoint();
    // The header is kept along with the lines because the totals belong to it; restoring one
    // without the other would leave them disagreeing.
    doc::SavePoints kept({&Lines(), &Header()});
    const QString current = lines.IsEmpty() ? QString() : F(lines, "T_SUB_ID").AsString();
    try {
        // Both objects live inside the try block, so on an exception the clone is gone and the
        // controls are released before putBack runs.
        ds::ControlsOff controls(lines);
        ds::ClientDataSet clone;
        clone.CloneCursor(lines, true);
        op(clone);
        // An op may leave its last record in edit state; it has to be posted before the totals are
        // worked out.
        postPending(clone);
        m_.CalcTyumonSumKin();
    } catch (const std::exception &e) {
        kept.putBack();
        if (!current.isEmpty())
            lines.Locate(kIdField, current);
        TellFailure(e);
        return false;
    }
    return true;
}

// The clone stands on the line to empty; it ends on the last line.
void TTyumonDocument::insertSub(ds::ClientDataSet &clone)
{
    std::vector<ds::Field *> fields;
    for (const QString &name : ContentFields())
        fields.push_back(&clone.FieldByName(name));
    // Default QVariants, one per field. Writing them also clears KUBUN_FLG, so the emptied record
    // is an ordinary line even if a sum line stood there.
    const Buffer empty(fields.size());
    Buffer carried = readRow(clone, fields);
    writeRow(clone, fields, empty);
    // With lines A, B, C and the clone on B, B's record is emptied, C's record receives B, and the
    // appended record receives C: A, blank, B, C. On the last line the loop does not run and the
    // contents go straight to the new record.
    while (clone.RecNo() < clone.RecordCount()) {
        clone.Next();
        // Read before the overwrite, otherwise this record's contents would be lost to the ones
        // carried in.
        Buffer next = readRow(clone, fields);
        writeRow(clone, fields, carried);
        carried = std::move(next);
    }
    clone.Append();
    // The clone is still in insert state here, so writeRow adds the contents and posts without
    // another Edit. The ids are not among the fields, so the carried contents cannot replace them.
    m_.CDS_TYUMON_SUBNewRecord(clone);
    writeRow(clone, fields, carried);
}

// The blank line appears above the current one. It takes over the current record and its id, so
// locating the same id afterwards puts the cursor on the blank line. An empty order simply gets
// its first record.
bool TTyumonDocument::A_INSERT()
{
    ds::ClientDataSet &lines = Lines();
    QString id;
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        if (lines.IsEmpty()) {
            clone.Append();
            m_.CDS_TYUMON_SUBNewRecord(clone);
            clone.Post();
            id = F(clone, "T_SUB_ID").AsString();
            return;
        }
        id = F(lines, "T_SUB_ID").AsString();
        clone.Locate(kIdField, id);
        insertSub(clone);
    });
    if (done)
        lines.Locate(kIdField, id);
    return done;
}

// Adds at the end wherever the cursor stands; nothing has to be shifted, so insertSub is not
// needed.
bool TTyumonDocument::AppendLine()
{
    ds::ClientDataSet &lines = Lines();
    QString id;
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        clone.Append();
        m_.CDS_TYUMON_SUBNewRecord(clone);
        clone.Post();
        id = F(clone, "T_SUB_ID").AsString();
    });
    if (done)
        lines.Locate(kIdField, id);
    return done;
}

bool TTyumonDocument::A_KEI(bool gokei)
{
    ds::ClientDataSet &lines = Lines();
    QString id;
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        if (lines.IsEmpty() || lines.RecNo() >= lines.RecordCount()) {
            clone.Append();
            m_.CDS_TYUMON_SUBNewRecord(clone);
        } else {
            clone.Locate(kIdField, F(lines, "T_SUB_ID").AsString());
            clone.Next();
            id = F(clone, "T_SUB_ID").AsString();
            insertSub(clone);
            // insertSub ends on the appended last record with everything posted, so the emptied
            // record must be found and opened for editing again.
            clone.Locate(kIdField, id);
            clone.Edit();
        }
        F(clone, "KOMOKU_NAME").SetAsString(gokei ? GokeiLabel : SyokeiLabel);
        F(clone, "KUBUN_FLG").SetAsString(gokei ? kGokei : kSyokei);
        clone.Post();
        // Read again for the append branch, where no id was known until now.
        id = F(clone, "T_SUB_ID").AsString();
    });
    if (done)
        lines.Locate(kIdField, id);
    return done;
}

// Works on the user's own cursor instead of going through changeFrame. The lock and the empty
// order are checked before the question, so the user is not asked about a delete that would be
// refused.
bool TTyumonDocument::A_DELETE(bool ask)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || LockCheck(true) || lines.IsEmpty())
        return false;
    if (ask && !Prompts().yes(DeleteQuestionText))
        return false;
    // A line still being appended is gone once it is given up.
    if (lines.State() == ds::DataSetState::Insert) {
        lines.Cancel();
        return true;
    }
    // Typing on a line about to go is dropped rather than posted, so the save points hold the line
    // as it was last posted.
    if (lines.Editing())
        lines.Cancel();
    RecordingOff off(*this);
    RecordPoint();
    // The delete's rule works the totals out: refused (beyond the range),
    // the line and the header's totals stay as they stood.
    doc::SavePoints kept({&Lines(), &Header()});
    try {
        ds::ControlsOff controls(lines);
        lines.Delete();
    } catch (const std::exception &e) {
        kept.putBack();
        TellFailure(e);
        return false;
    }
    return true;
}

bool TTyumonDocument::A_MOVE(bool up)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || lines.IsEmpty() || LockCheck(true))
        return false;
    postPending(lines);
    const int rec = lines.RecNo();
    // Tested before changeFrame, so a move past either end leaves no RecordPoint behind.
    if ((up && rec <= 1) || (!up && rec >= lines.RecordCount()))
        return false;
    QString target;
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        std::vector<ds::Field *> fields;
        for (const QString &name : ContentFields())
            fields.push_back(&clone.FieldByName(name));
        clone.Locate(kIdField, F(lines, "T_SUB_ID").AsString());
        const Buffer own = readRow(clone, fields);
        if (up)
            clone.Prior();
        else
            clone.Next();
        target = F(clone, "T_SUB_ID").AsString();
        const Buffer other = readRow(clone, fields);
        writeRow(clone, fields, own);
        // The clone is on the neighbour now, but the cursor of Lines() has not moved and still
        // gives the starting record's id.
        clone.Locate(kIdField, F(lines, "T_SUB_ID").AsString());
        writeRow(clone, fields, other);
    });
    if (done)
        lines.Locate(kIdField, target);
    return done;
}

bool TTyumonDocument::A_REC_COPY()
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || lines.IsEmpty() || LockCheck(true) || IsSumLine())
        return false;
    // The line as last posted: a second cursor does not see the typing.
    ds::ClientDataSet clone;
    clone.CloneCursor(lines, true);
    const QString id = F(lines, "T_SUB_ID").AsString();
    // A line still being appended has no posted record to find. The copy is then refused and the
    // earlier BUF_R3 stays usable.
    if (!clone.Locate(kIdField, id))
        return false;
    std::vector<ds::Field *> fields;
    for (const QString &name : ContentFields())
        fields.push_back(&clone.FieldByName(name));
    BUF_R3 = readRow(clone, fields);
    // A non-empty id also tells the paste commands that BUF_R3 has been filled.
    COPY_T_SUB_ID = id;
    if (OnActionControl)
        OnActionControl();
    return true;
}

// Writes the copied line (BUF_R3) over the row `id` of `clone`. A pasted
// line stands for no estimate line.
void TTyumonDocument::writeCopiedRow(ds::ClientDataSet &clone, const QString &id)
{
    std::vector<ds::Field *> fields;
    for (const QString &name : ContentFields())
        fields.push_back(&clone.FieldByName(name));
    clone.Locate(kIdField, id);
    // Works on a copy, so BUF_R3 keeps its M_LINK_ID and can be pasted again.
    Buffer b = BUF_R3;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->FieldName() == QLatin1String("M_LINK_ID"))
            b[i] = QVariant();
    writeRow(clone, fields, b);
}

// Overwrites the current line in place and refuses a sum line as the target. The open and lock
// checks are left to changeFrame.
bool TTyumonDocument::A_REC_PASTE()
{
    ds::ClientDataSet &lines = Lines();
    if (COPY_T_SUB_ID.isEmpty() || !lines.Active() || lines.IsEmpty() || IsSumLine())
        return false;
    const QString id = F(lines, "T_SUB_ID").AsString();
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        writeCopiedRow(clone, id);
    });
    if (done)
        lines.Locate(kIdField, id);
    return done;
}

// A sum line is allowed as the current line here, since its contents move down a record instead of
// being overwritten.
bool TTyumonDocument::A_REC_COPY_INSERT()
{
    ds::ClientDataSet &lines = Lines();
    if (COPY_T_SUB_ID.isEmpty() || !lines.Active() || lines.IsEmpty())
        return false;
    postPending(lines);
    const QString id = F(lines, "T_SUB_ID").AsString();
    const bool done = changeFrame([&](ds::ClientDataSet &clone) {
        clone.Locate(kIdField, id);
        insertSub(clone);
        // insertSub has left the clone on the last record; writeCopiedRow locates the id itself
        // and fills the record just emptied.
        writeCopiedRow(clone, id);
    });
    if (done)
        lines.Locate(kIdField, id);
    return done;
}

QString TTyumonDocument::ClipboardText()
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active())
        return {};
    postPending(lines);
    if (lines.IsEmpty() || LockCheck(false))
        return {};
    // A null field still yields an empty string, so the later columns keep their positions.
    auto text = [&](const char *name) {
        const ds::Field &f = F(lines, name);
        return f.IsNull() ? QString() : f.AsString();
    };
    // A sum line shows its amount from T_SYOKEI, an ordinary line from T_KEI, both in the same
    // column.
    const QStringList values{text("KOMOKU_NO"),
                             text("KOMOKU_NAME"),
                             text("SHIYO"),
                             numberText(F(lines, "SU")),
                             text("TANI"),
                             numberText(F(lines, "T_TANKA")),
                             numberText(F(lines, IsSumLine() ? "T_SYOKEI" : "T_KEI")),
                             text("TEKIYO"),
                             text("TAX_FLG")};
    return values.join(QLatin1Char('\t')) + QLatin1Char('\r');
}

bool TTyumonDocument::PasteText(const QString &text, const QStringList &columns, const QSet<QString> &readOnly,
                                int startColumn)
{
    // Read-only columns are flagged rather than left out, so each column keeps its place in the
    // list that startColumn refers to.
    QList<cliprows::Column> cols;
    for (const QString &c : columns)
        cols.push_back({c, readOnly.contains(c)});
    cliprows::FlatKind kind;
    kind.numberFields = {QStringLiteral("SU"), QStringLiteral("T_TANKA"), QStringLiteral("T_KEI")};
    kind.markField = QStringLiteral("TAX_FLG");
    kind.mark = QStringLiteral("※");
    // A line with quantity and price has its amount computed.
    kind.rowWritten = [this](ds::ClientDataSet &row) { m_.T_KEI_CALC(F(row, "SU")); };
    kind.sums = [this] { m_.CalcTyumonSumKin(); };
    return cliprows::PasteFlatRows(*this, text, cols, startColumn, kind);
}

// Fills one field from a line above and leaves the current line in edit state, so the user can
// still cancel it.
bool TTyumonDocument::A_COPY(const QString &field)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || lines.IsEmpty() || LockCheck(true) || IsSumLine())
        return false;
    // The ContentFields test keeps the ids from being copied between lines.
    ds::Field *target = lines.FindField(field);
    if (!target || target->Kind() != ds::FieldKind::Data || !ContentFields().contains(field))
        return false;
    ds::ClientDataSet clone;
    clone.CloneCursor(lines, true);
    int rec = lines.State() == ds::DataSetState::Insert ? lines.RecordCount() + 1 : lines.RecNo();
    if (lines.State() != ds::DataSetState::Insert)
        clone.Locate(kIdField, F(lines, "T_SUB_ID").AsString());
    // The nearest ordinary line above; none above the first line.
    int source = rec - 1;
    for (; source >= 1; --source) {
        clone.SetRecNo(source);
        if (!isSum(F(clone, "KUBUN_FLG").AsString()))
            break;
    }
    if (source < 1)
        return false;
    const QVariant v = clone.FieldByName(field).Value();
    if (!lines.Editing())
        lines.Edit();
    target->SetValue(v);
    return true;
}

// Returns the line number it read from, or 0 with value untouched. Unlike A_COPY it does not skip
// sum lines.
int TTyumonDocument::LineAbove(const QString &field, int &copyLine, QVariant &value) const
{
    ds::ClientDataSet &lines = Lines();
    if (!lines.Active() || lines.IsEmpty() || !lines.FindField(field) || copyLine < 0)
        return 0;
    const bool inserting = lines.State() == ds::DataSetState::Insert;
    const int base = inserting ? lines.RecordCount() + 1 : lines.RecNo();
    if (base - copyLine < 1)
        copyLine = base - 1;
    const int source = base - copyLine;
    // Happens when copyLine is 0 on a line still being appended: it has no posted record to read.
    if (source > lines.RecordCount())
        return 0;
    ds::ClientDataSet clone;
    clone.CloneCursor(lines, false);
    clone.SetRecNo(source);
    value = clone.FieldByName(field).Value();
    return source;
}

bool TTyumonDocument::A_KINGAKU_RECALC()
{
    return changeFrame([&](ds::ClientDataSet &clone) {
        for (clone.First(); !clone.Eof(); clone.Next()) {
            // Without both quantity and price there is nothing to compute from, so the amount
            // stays as entered.
            if (F(clone, "SU").IsNull() || F(clone, "T_TANKA").IsNull())
                continue;
            // Compared after the calculation so that a line whose amount comes out the same is
            // cancelled, not posted.
            const QVariant before = F(clone, "T_KEI").Value();
            clone.Edit();
            m_.T_KEI_CALC(F(clone, "SU"));
            if (F(clone, "T_KEI").Value() == before)
                clone.Cancel();
            else
                clone.Post();
        }
    });
}

// Posts the new settings to the header first, then reworks the amounts and totals. The result is
// that of the recalculation.
bool TTyumonDocument::SetCalcMethod(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu)
{
    ds::ClientDataSet &h = Header();
    if (!open_ || LockCheck(true))
        return false;
    if (!h.Editing())
        h.Edit();
    F(h, "TANKA_KUBUN").SetAsString(tankaKubun);
    F(h, "KEI_HASU").SetAsString(keiHasu);
    F(h, "TAX_HASU").SetAsString(taxHasu);
    h.Post();
    return A_KINGAKU_RECALC();
}

bool TTyumonDocument::TakeMaterial(const QVariantMap &row, const QSet<QString> &transfer)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || lines.IsEmpty() || LockCheck(true) || IsSumLine())
        return false;
    if (!lines.Editing())
        lines.Edit();
    // The order buys: the material's cost side.
    static const std::pair<const char *, const char *> map[] = {
        {"KOMOKU_NAME", "KOMOKU_NAME"}, {"SHIYO", "SHIYO"}, {"Y_SU", "SU"},
        {"TANI", "TANI"},               {"Y_TANKA", "T_TANKA"}, {"TEKIYO", "TEKIYO"}};
    for (const auto &[from, to] : map) {
        // transfer holds the names on the material's side: Y_SU has to be in it for SU to be
        // filled.
        const QString key = QString::fromLatin1(from);
        if (!transfer.contains(key))
            continue;
        // A chosen key missing from row gives an invalid value, which clears the field just as
        // empty text does. The line is left in edit state, unposted.
        const QVariant v = row.value(key);
        ds::Field &f = F(lines, to);
        if (v.isNull() || v.toString().isEmpty())
            f.Clear();
        else
            f.SetAsString(v.toString());
    }
    return true;
}

bool TTyumonDocument::SetTaxFlag(bool hikazei)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || LockCheck(true))
        return false;
    // Pending typing is posted first, so the flag is written as an edit of its own and the tests
    // below see the posted line.
    postPending(lines);
    if (lines.IsEmpty() || IsSumLine())
        return false;
    lines.Edit();
    if (hikazei)
        F(lines, "TAX_FLG").SetAsString(QStringLiteral("※"));
    else
        F(lines, "TAX_FLG").Clear();
    lines.Post();
    return true;
}

bool TTyumonDocument::FindLine(const QString &field, const QString &text, bool fromTop)
{
    ds::ClientDataSet &lines = Lines();
    if (!open_ || !lines.Active() || text.isEmpty())
        return false;
    postPending(lines);
    const int rec = linefind::FindFlatLine(lines, field, text, fromTop ? 1 : lines.RecNo() + 1);
    if (rec <= 0)
        return false;
    lines.SetRecNo(rec);
    return true;
}
