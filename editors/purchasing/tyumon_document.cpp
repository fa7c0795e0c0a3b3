/*
 * Runs one purchase order from load to close on datasets owned by the data module. Open() loads
 * header and lines, refreshes what comes from the estimate, then fills a new order by copy or by
 * defaults, and makes the result the first undo point. Commit() posts pending edits, stamps the
 * header and hands over to the data module's save routine. Undo recording, calculation and line
 * events are switched by flags on that module, so each bulk write raises or lowers the matching
 * flag first. The order rules find the document through the global F_tyumon_sub, which Close() and
 * the destructor clear.
 */
#include "editors/purchasing/tyumon_document.h"
#include "editors/document/document_text.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QDateTime>
#include <QSet>

namespace doc {

// The entries are positional, so they must keep the order in which DocumentKind declares its
// members. Datasets, flags and routines are pointers to members and get their object from the
// TDM_db_m given to the document.
const DocumentKind OrderKind{
    "注文書",
    "T_TYUMON",
    "T_ID",
    "T_SUB_ID",
    "T_LINK_ID",
    "P_T_LINK_ID",
    "T_TYUMON_SUB",
    nullptr,
    &TDM_db_m::CDS_TYUMON,
    nullptr,
    &TDM_db_m::CDS_TYUMON_SUB,
    &TDM_db_m::TYUMON_SV_POINT_WRITE_FLG,
    // The order's save takes no project ids: TTyumonDocument::Commit runs it.
    nullptr,
    &TDM_db_m::TYUMON_DELETE,
    "LOCK_FLG",
    // No line of an order is kept out of it.
    "",
    "※「ファイル」「エクスポート」でデータを書き出し、新規注文書にインポートを強くおすすめします。",
    &TDM_db_m::CDS_TYUMON_SUBNewRecord,
    "STR_GET_T_SUB_ID",
    false,
};

}  // namespace doc

namespace {

ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QString::fromLatin1(name)); }
ds::Field &F(ds::ClientDataSet &d, const QString &name) { return d.FieldByName(name); }

// A null, closed or empty dataset all count as having no row, so callers can read fields straight
// after this test.
bool hasRow(const ds::ClientDataSet *d) { return d && d->Active() && !d->IsEmpty(); }

fb::Timestamp today() { return fb::Timestamp::fromDate(QDate::currentDate()); }

// Copies a value unless the field already holds it.
void put(ds::Field &to, const QVariant &v)
{
    // A null value is written only over a non-null field, a real value only over a null or
    // different one. With 5 in the field and 5 coming in, SetValue isn't called and its effects
    // don't occur.
    if (v.isNull() ? !to.IsNull() : (to.IsNull() || to.Value() != v))
        to.SetValue(v);
}

}  // namespace

// Built from OrderKind, so it must stay below it: statics of one source file are initialised from
// top to bottom.
const QString TTyumonDocument::MissingText = doc::MissingMessageOf(doc::OrderKind);
const QString TTyumonDocument::SourceMissingText =
    QStringLiteral("読み込む元のデータが見つかりません。\r\n他のクライアントで削除された可能性があります。");
const QString TTyumonDocument::LockedText = doc::LockedMessageOf(doc::OrderKind);

TTyumonDocument::TTyumonDocument(TDM_db_m &m, TDM_db_lookup &lookup) : TOpenDocument(doc::OrderKind, m, lookup) {}

TTyumonDocument::~TTyumonDocument()
{
    // Another document may have become the current one since, and its registration must survive
    // this one's end.
    if (F_tyumon_sub == this)
        F_tyumon_sub = nullptr;
}

void TTyumonDocument::MakeCurrent() { F_tyumon_sub = this; }

void TTyumonDocument::Close()
{
    // Skipped when Open() failed or Close() already ran, so a second call does no harm to the
    // datasets.
    if (open_)
        closeDatasets();
    open_ = false;
    m_.*kind_.svPointWriteFlag = false;
    if (F_tyumon_sub == this)
        F_tyumon_sub = nullptr;
}

bool TTyumonDocument::companySwitchOn(int n) const
{
    // Without a company row each switch counts as off. For n = 3 the field is T_TENKI_FLG3, and
    // nothing but "1" turns it on.
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    return hasRow(kaisya) && F(*kaisya, QStringLiteral("T_TENKI_FLG%1").arg(n)).AsString() == QLatin1String("1");
}

// ---------------------------------------------------------------- opening

bool TTyumonDocument::Open()
{
    ErrorText.clear();
    // Moving between lines records undo points once the order is open.
    bool &recording = m_.*kind_.svPointWriteFlag;
    recording = false;
    // The destructor runs on each way out of Open() and sets recording to what open_ is by then:
    // on after success, off for a document that did not open.
    struct On {
        TTyumonDocument &d;
        bool &flag;
        ~On() { flag = d.open_; }
    } on{*this, recording};
    try {
        openDatasets(OPEN_T_ID);
    } catch (const std::exception &e) {
        ErrorText = QString::fromStdString(e.what());
        return false;
    }
    // The load itself succeeded, so an empty header is the sign of a missing order. Since open_ is
    // still false, Close() would skip the datasets and they are closed directly.
    if (Header().IsEmpty()) {
        closeDatasets();
        ErrorText = MissingText;
        return false;
    }
    open_ = true;
    ds::ClientDataSet &h = Header();
    A_CALC_FIELD_SET();
    if (IS_NEW) {
        if (INS_COPY_MODE) {
            // From here open_ is true, so a failed copy has to go through the full Close().
            if (!A_INS_COPY()) {
                Close();
                ErrorText = SourceMissingText;
                return false;
            }
        } else {
            ApplyNewDefaults();
            // One empty line to start typing on.
            Lines().Append();
        }
    }
    if (ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA; hasRow(kaisya)) {
        // Runs after copy and defaults and also for existing orders: a rounding mode already
        // present wins over the company's.
        for (const char *name : {"KEI_HASU", "TAX_HASU"})
            if (F(h, name).IsNull()) {
                h.Edit();
                F(h, name).SetValue(F(*kaisya, name).Value());
            }
    }
    // A field that is not null means locked, whatever its value.
    LOCK_FLG = !F(h, "LOCK_FLG").IsNull();
    // Skipped while a line is being edited, as the new order's empty line is, because moving the
    // cursor would end that edit.
    if (!LOCATE_T_SUB_ID.isEmpty() && !Lines().Editing())
        Lines().Locate(QStringLiteral("T_SUB_ID"), LOCATE_T_SUB_ID);
    // Comes last, so that undo can't step back to before the defaults or the copied lines.
    RestartUndo();
    return true;
}

void TTyumonDocument::A_CALC_FIELD_SET()
{
    ds::ClientDataSet &h = Header();
    const QString mId = F(h, "M_ID").AsString();
    // Both stay null when the estimate isn't found, which then blanks the two header fields.
    QVariant number, name;
    QSet<QString> links;
    {
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT M_NO, KOJI_NAME FROM T_MITSUMORI WHERE M_ID = :M_ID"));
        q.set(QStringLiteral("M_ID"), mId);
        q.open();
        if (q.fetch()) {
            number = q.value(0);
            name = q.value(1);
        }
    }
    {
        // All line ids of the estimate are read into a set once, so the loop below needs no query
        // per line.
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT M_LINK_ID FROM T_MITSUMORI_SUB WHERE M_ID = :M_ID "
                                                   "AND M_LINK_ID IS NOT NULL"));
        q.set(QStringLiteral("M_ID"), mId);
        q.open();
        while (q.fetch())
            links.insert(q.asString(0));
    }
    // The estimate's number and work name are shown, not stored: they leave
    // no change behind.
    const bool headerClean = h.ChangeCount() == 0 && !h.Editing();
    // headerClean had to be taken before this Edit. Merging clears the whole change log, so with
    // changes already pending it is left out, or those changes would no longer be saved.
    h.Edit();
    F(h, "M_NO").SetValue(number);
    F(h, "M_KOJI_NAME").SetValue(name);
    h.Post();
    if (headerClean)
        h.MergeChangeLog();
    // A line whose estimate line is gone loses its link (a change to save).
    const doc::FlagScope quiet(m_.ON_TYUMON_READ_FLG, true);
    ds::ClientDataSet clone;
    // The clone shares the records but has its own cursor, so the current line of Lines() does not
    // move.
    clone.CloneCursor(Lines(), false);
    ds::Field &link = F(clone, "M_LINK_ID");
    for (clone.First(); !clone.Eof(); clone.Next()) {
        // With estimate lines A and B, a link to A stays and a link to C is cleared. If the
        // estimate has no lines, each linked line loses its link.
        if (link.IsNull() || link.AsString().isEmpty() || links.contains(link.AsString()))
            continue;
        clone.Edit();
        link.Clear();
        clone.Post();
    }
}

void TTyumonDocument::ApplyNewDefaults()
{
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
    h.Edit();
    F(h, "HAKKO_DATE").SetAsTimestamp(today());
    // The reservation's placeholder work name is no name of the user's.
    F(h, "KOJI_NAME").SetAsString(INS_KOJI_NAME);
    F(h, "KOJI_BASYO").SetAsString(INS_KOJI_BASYO);
    F(h, "TANKA_KUBUN").SetAsString(INS_TANKA_KUBUN);
    if (hasRow(kaisya))
        F(h, "TAX_RITSU").SetValue(F(*kaisya, "TAX_RITSU").Value());

    // Each item from the company's estimate cover items when its switch is
    // on, else from the company's order items.
    for (int n = 1; n <= 10; ++n) {
        // With switch 3 on, the title comes from M_KOMOKU3_STR of CDS_T_KAISYA_M, otherwise from
        // T_KOMOKU3_STR of CDS_T_KAISYA_T. Either way it lands in the order's T_KOMOKU3_STR.
        ds::ClientDataSet *from = companySwitchOn(n) ? lookup_.CDS_T_KAISYA_M : lookup_.CDS_T_KAISYA_T;
        const QString prefix = companySwitchOn(n) ? QStringLiteral("M_KOMOKU%1") : QStringLiteral("T_KOMOKU%1");
        // A source without a row gives null, which clears the item.
        const QVariant title = hasRow(from) ? F(*from, prefix.arg(n) + QStringLiteral("_STR")).Value() : QVariant();
        const QVariant text = hasRow(from) ? F(*from, prefix.arg(n)).Value() : QVariant();
        put(F(h, ItemTitleField(n)), title);
        put(F(h, ItemTextField(n)), text);
    }
    if (hasRow(kaisya)) {
        F(h, "H_FORMAT_ID").SetValue(F(*kaisya, "T_FORMAT_ID").Value());
        F(h, "U_FORMAT_ID").SetValue(F(*kaisya, "U_FORMAT_ID").Value());
    }
    // The supplier's change event takes its own items.
    if (!INS_HATTYUSAKI_ID.isEmpty())
        F(h, "HATTYUSAKI_ID").SetAsString(INS_HATTYUSAKI_ID);

    // The estimate's cover items where the company's switch says so.
    bool any = false;
    // Without any switch on, nothing is taken from the estimate and the query is saved.
    for (int n = 1; n <= 10; ++n)
        any = any || companySwitchOn(n);
    if (!any)
        return;
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT * FROM T_MITSUMORI WHERE M_ID = :M_ID"));
    q.set(QStringLiteral("M_ID"), F(h, "M_ID").AsString());
    q.open();
    if (!q.fetch())
        return;
    for (int n = 1; n <= 10; ++n) {
        if (!companySwitchOn(n))
            continue;
        // A column the table lacks gives a negative index and the item keeps its value. A column
        // that exists but is null does replace the earlier text with nothing.
        const int title = q.columnIndex(QStringLiteral("M_KOMOKU%1_STR").arg(n));
        const int text = q.columnIndex(QStringLiteral("M_KOMOKU%1").arg(n));
        if (title >= 0)
            put(F(h, ItemTitleField(n)), q.value(title));
        if (text >= 0)
            put(F(h, ItemTextField(n)), q.value(text));
    }
}

bool TTyumonDocument::A_INS_COPY()
{
    if (!INS_COPY_MODE)
        return false;
    ds::ClientDataSet &h = Header();
    {
        fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT * FROM T_TYUMON WHERE T_ID = :ID"));
        q.set(QStringLiteral("ID"), INS_COPY_T_ID);
        q.open();
        if (!q.fetch()) {
            Prompts().error(SourceMissingText);
            return false;
        }
        const RecordingOff off(*this);
        // The copied figures stay as they are: no rule recomputes them.
        doc::FlagScope calc(m_.ON_CALC_FLG, true);
        doc::FlagScope read(m_.ON_TYUMON_READ_FLG, true);
        // These fields keep the new order's own values. A copied LOCK_FLG would make Open() treat
        // the copy as locked, and a copied T_NO would be reported by NumberTaken().
        static const QStringList skip{QStringLiteral("T_ID"),        QStringLiteral("M_ID"),
                                      QStringLiteral("M_ID_NO"),     QStringLiteral("LOCK_FLG"),
                                      QStringLiteral("INSERT_DATE"), QStringLiteral("UPDATE_DATE"),
                                      QStringLiteral("T_NO")};
        h.Edit();
        // Fields are matched to columns by name, and those that are not plain data fields are
        // passed over.
        for (ds::Field *f : h.Fields()) {
            if (f->Kind() != ds::FieldKind::Data || skip.contains(f->FieldName()))
                continue;
            const int col = q.columnIndex(f->FieldName());
            if (col >= 0)
                put(*f, q.value(col));
        }
        q.close();
        // Sorting by line id matters because that id is also the display order of the lines.
        copyLines(QStringLiteral("SELECT * FROM T_TYUMON_SUB WHERE T_ID = :ID ORDER BY T_SUB_ID"), INS_COPY_T_ID);
    }
    return true;
}

// ---------------------------------------------------------------- editor interface

void TTyumonDocument::A_ACTION_CONTROL()
{
    // The hook is optional, so the document works without a window.
    if (OnActionControl)
        OnActionControl();
}

void TTyumonDocument::afterUndo(const QString &lineId)
{
    if (!lineId.isEmpty())
        Lines().Locate(QStringLiteral("T_SUB_ID"), lineId);
}

// ---------------------------------------------------------------- save, cancel

bool TTyumonDocument::Commit()
{
    ErrorText.clear();
    doc::FlagScope saving(ON_SAVE_FLG, true);
    // The overwrite stamp is taken and cleared at once, so it counts for this one attempt even if
    // the save fails.
    std::optional<QVariant> held = overwriteStamp_;
    overwriteStamp_.reset();
    try {
        PostAll();
        // The routine stamps the server's time; the workstation's goes in
        // first so that the header counts as changed.
        Header().Edit();
        F(Header(), "UPDATE_DATE").SetAsTimestamp(fb::Timestamp::fromDateTime(QDateTime::currentDateTime()));
        Header().Post();
    } catch (const std::exception &e) {
        ErrorText = QString::fromStdString(e.what());
        return false;
    }
    {
        // The block ends the pause in recording before RestartUndo() runs below.
        RecordingOff off(*this);
        if (!m_.TYUMON_COMMIT(held)) {
            ErrorText = m_.LastErrorText;
            return false;
        }
    }
    IS_NEW = false;
    COMMIT_FLG = true;
    RestartUndo();
    return true;
}

// ---------------------------------------------------------------- header

bool TTyumonDocument::PickDate(const char *field, const std::function<std::optional<QDate>(const QDate &)> &pick)
{
    if (!open_ || LockCheck(true) || !pick)
        return false;
    const ds::Field &date = F(Header(), field);
    // An empty date starts the picker at today. The header enters edit state only after a date is
    // chosen, so cancelling leaves it untouched.
    const std::optional<QDate> chosen = pick(date.IsNull() ? QDate::currentDate() : date.AsTimestamp().toDate());
    if (!chosen)
        return false;
    Header().Edit();
    F(Header(), field).SetAsTimestamp(fb::Timestamp::fromDate(*chosen));
    return true;
}

bool TTyumonDocument::SetHeaderId(const char *field, const QString &id)
{
    if (!open_ || LockCheck(true))
        return false;
    Header().Edit();
    F(Header(), field).SetAsString(id);
    return true;
}

bool TTyumonDocument::NumberTaken()
{
    if (!open_ || Header().IsEmpty())
        return false;
    // A blank number is not treated as taken. The query leaves out this order's own id, so a saved
    // order does not collide with itself; one other match is enough for true.
    const QString number = F(Header(), "T_NO").AsString();
    if (number.isEmpty())
        return false;
    fb::Statement q(m_.SQLC_DB,
                    QStringLiteral("SELECT COUNT(*) AS SU FROM T_TYUMON WHERE T_NO = :T_NO AND T_ID <> :T_ID"));
    q.set(QStringLiteral("T_NO"), number);
    q.set(QStringLiteral("T_ID"), F(Header(), "T_ID").AsString());
    q.open();
    return q.fetch() && q.asInt(0) > 0;
}

std::optional<int> TTyumonDocument::StatusColor() const
{
    ds::ClientDataSet *statuses = lookup_.CDS_T_JYOKYO_FLG;
    if (!open_ || !statuses || !statuses->Active() || Header().IsEmpty())
        return std::nullopt;
    const QString status = F(Header(), "JYOKYO_FLG").AsString();
    if (status.isEmpty())
        return std::nullopt;
    // A status missing from the master, or one without a colour, gives nothing, which differs from
    // colour 0, black.
    const QVariant v = statuses->Lookup(QStringLiteral("JYOKYO_FLG"), status, QStringLiteral("FONT_COLOR"));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

// ---------------------------------------------------------------- text file

bool TTyumonDocument::CSV_IMPORT_SUB(const QString &F_NAME)
{
    return importText(
        F_NAME,
        // The estimate's number and name of this order's own estimate; links
        // to lines of another estimate are dropped.
        [this] { A_CALC_FIELD_SET(); },
        [this] {
            if (!Lines().IsEmpty())
                Lines().First();
        });
}
