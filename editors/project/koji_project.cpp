/*
 * Runs one project's editing session on datasets owned by the data module. Open loads or appends
 * the row, may attach an estimate to it, and then opens the totals and lists by the row's id. Save
 * posts the row, checks its code and commits. Documents can point at a new project before it is
 * stored, so the attached ids are remembered, and Finish, reached through Discard or the
 * destructor, releases them unless Save has already turned the mode to edit. The free functions
 * hold the SQL texts and small decisions used along the way.
 */
#include "editors/project/koji_project.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "masters/code_update.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"

#include <QSet>

#include <exception>

namespace project {

namespace {

// The SQL type a NULL of this field is read as.
QString nullCastType(const ds::Field &f)
{
    switch (f.DataType()) {
    case ds::FieldType::WideString:
        // The length is a quarter of the field's size but at least 1: a size of 40 gives
        // VARCHAR(10), while a size of 3 divides to 0 and is raised to VARCHAR(1).
        return QStringLiteral("VARCHAR(%1)").arg(std::max(1, f.Size() / 4));
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
        return QStringLiteral("DOUBLE PRECISION");
    case ds::FieldType::Integer:
        return QStringLiteral("INTEGER");
    case ds::FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case ds::FieldType::LargeInt:
        return QStringLiteral("BIGINT");
    case ds::FieldType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case ds::FieldType::Blob:
        return QStringLiteral("BLOB SUB_TYPE TEXT");
    }
    // Reached by a field type the switch does not name; the column still needs some type, and its
    // value is NULL anyway.
    return QStringLiteral("VARCHAR(1)");
}

// One list's SELECT in two pieces. ListStatement splits `columns` at commas and dots, so each
// entry must stay a plain alias.name, with no function call or AS. `from` also carries the WHERE
// clause, so ORDER BY can follow it directly.
struct ListSql {
    const char *columns;
    const char *from;
};

// The columns and joins of each list; the project is bound.
const ListSql &listSql(ListKind kind)
{
    // The outer joins keep an estimate in the list when its employee or folder row is missing. The
    // aliases are part of the contract: ListOrder names M here, S for invoices, M for payments and
    // T for orders.
    static const ListSql estimates{
        "M.M_ID, M.M_FOLDER_ID, F.M_FOLDER_NAME, F.IMG, M.KEIYAKU_FLG, M.JYOKYO_FLG, M.M_NO, M.M_DATE, "
        "M.CUST_NAME, M.KEISYO, M.M_SAKI, M.YUBIN, M.ADDRESS1, M.ADDRESS2, M.ADDRESS3, M.ADDRESS4, M.ADDRESS5, "
        "M.TEL, M.FAX, M.KOJI_NAME, M.KOJI_BASYO, M.TANKA_KUBUN, M.M_KEI, M.M_TAX, M.M_KEI_KOMI, M.M_BIKOU, "
        "M.LOCK_FLG, M.SYAIN_ID, S.SYAIN_CD, S.SYAIN_NAME, S.SYAIN_NAME_KANA",
        "T_MITSUMORI M LEFT OUTER JOIN T_SYAIN S ON M.SYAIN_ID = S.SYAIN_ID "
        "LEFT OUTER JOIN T_M_FOLDER F ON M.M_FOLDER_ID = F.M_FOLDER_ID WHERE M.KOJI_ID = :KOJI_ID"};
    static const ListSql invoices{
        "S.S_ID, S.S_FOLDER_ID, F.S_FOLDER_NAME, F.IMG, S.JYOKYO_FLG, S.S_NO, S.S_DATE, S.CUST_NAME, S.KEISYO, "
        "S.S_SAKI, S.YUBIN, S.ADDRESS1, S.ADDRESS2, S.ADDRESS3, S.ADDRESS4, S.ADDRESS5, S.TEL, S.FAX, "
        "S.KOJI_NAME, S.KOJI_BASYO, S.S_KEI, S.S_TAX, S.S_KEI_KOMI, S.S_BIKOU, S.LOCK_FLG, S.SYAIN_ID, "
        "Y.SYAIN_CD, Y.SYAIN_NAME, Y.SYAIN_NAME_KANA",
        "T_SEIKYU S LEFT OUTER JOIN T_SYAIN Y ON S.SYAIN_ID = Y.SYAIN_ID "
        "LEFT OUTER JOIN T_S_FOLDER F ON S.S_FOLDER_ID = F.S_FOLDER_ID WHERE S.KOJI_ID = :KOJI_ID"};
    // Payments are chosen by their own KOJI_ID, not by the invoice's, so one without an invoice is
    // listed too, with the invoice columns NULL.
    static const ListSql payments{
        "M.NYUKIN_ID, M.UCHIKIN_FLG, M.NYUKIN_DATE, M.S_ID, M.N_KEI_KOMI, M.BIKOU, S.S_NO, S.CUST_NAME, "
        "S.KOJI_NAME, S.KOJI_BASYO, S.S_DATE",
        "T_NYUKIN M LEFT OUTER JOIN T_SEIKYU S ON M.S_ID = S.S_ID WHERE M.KOJI_ID = :KOJI_ID"};
    static const ListSql orders{
        "T.T_ID, T.T_NO, T.M_ID, T.KOJI_ID, K.KOJI_CD, T.HATTYUSAKI_ID, T.HAKKO_DATE, T.KOJI_NAME, T.KOJI_BASYO, "
        "T.KOKI_S, T.KOKI_E, T.T_KEI, T.T_TAX, T.T_KEI_KOMI, T.SYAIN_ID, T.TAX_RITSU, T.TAX_HASU, T.KEI_HASU, "
        "T.TANKA_KUBUN, T.T_BIKOU, T.LOCK_FLG, T.JYOKYO_FLG, H.HATTYUSAKI_CD, H.HATTYUSAKI_NAME, "
        "H.HATTYUSAKI_NAME_KANA, S.SYAIN_CD, S.SYAIN_NAME, S.SYAIN_NAME_KANA",
        "T_TYUMON T LEFT OUTER JOIN T_KOJI K ON T.KOJI_ID = K.KOJI_ID "
        "LEFT OUTER JOIN T_HATTYUSAKI H ON T.HATTYUSAKI_ID = H.HATTYUSAKI_ID "
        "LEFT OUTER JOIN T_SYAIN S ON T.SYAIN_ID = S.SYAIN_ID WHERE T.KOJI_ID = :KOJI_ID"};
    switch (kind) {
    case ListKind::Estimates:
        return estimates;
    case ListKind::Invoices:
        return invoices;
    case ListKind::Payments:
        return payments;
    case ListKind::Orders:
        break;
    }
    return orders;
}

}  // namespace

QString DuplicateCodeText(const QString &code)
{
    return masters::DuplicateCodeText(code);
}

// ---------------------------------------------------------------- numbers

CodeMaxima ReadCodeMaxima(fb::Connection &c, const QString &kojiId)
{
    // Two queries, because the greatest number and the greatest text can be different codes: of
    // "9" and "10" the number is 10 but the text is "9". NextProjectCode needs both.
    CodeMaxima m;
    try {
        // The cast runs over the other projects' codes, so a single code such as "A12" makes the
        // statement fail. That failure is the test for non-numeric codes and ends in `numeric` =
        // false. With no other project MAX is NULL and `number` stays empty.
        fb::Statement q(c, QStringLiteral("SELECT MAX(CAST(KOJI_CD AS INTEGER)) AS MAX_CD FROM T_KOJI "
                                          "WHERE KOJI_ID <> :KOJI_ID"));
        q.set(QStringLiteral("KOJI_ID"), kojiId);
        q.open();
        if (q.fetch() && !q.isNull(0))
            m.number = q.asInt64(0);
    } catch (const fb::Error &) {
        m.numeric = false;
        return m;
    }
    // This query stands outside the try block, so a failure here reaches the caller instead of
    // being taken for a non-numeric code.
    fb::Statement q(c, QStringLiteral("SELECT MAX(KOJI_CD) AS MAX_CD FROM T_KOJI WHERE KOJI_ID <> :KOJI_ID"));
    q.set(QStringLiteral("KOJI_ID"), kojiId);
    q.open();
    if (q.fetch() && !q.isNull(0))
        m.text = q.asString(0);
    return m;
}

QString NextProjectCode(const CodeMaxima &m)
{
    return masters::NextCode(m.number, m.text);
}

int CountCodeHolders(fb::Connection &c, const QString &code, const QString &oldCode)
{
    // A project keeping its code does not count itself: with both values "0005", its row meets the
    // first condition and fails the second, giving 0. Changing "0005" to a "0007" held elsewhere
    // gives 1.
    fb::Statement q(c, QStringLiteral("SELECT COUNT(*) AS SU FROM T_KOJI WHERE KOJI_CD = :CD AND KOJI_CD <> :OLD_CD"));
    q.set(QStringLiteral("CD"), code);
    // A comparison with SQL NULL is true for no row, which would make the count 0 for a new
    // project whatever its code. A null old code is therefore turned into non-null text first.
    q.set(QStringLiteral("OLD_CD"), oldCode.isNull() ? QStringLiteral("") : oldCode);
    q.open();
    return q.fetch() ? q.asInt(0) : 0;
}

// ---------------------------------------------------------------- lists

QString ListOrder(ListKind kind, const QString &sortOrderSetting)
{
    // Any setting other than this exact text gives the order by date.
    const bool byRegistration = sortOrderSetting == QStringLiteral("登録順");
    switch (kind) {
    case ListKind::Estimates:
        // The leading space is needed: ListStatement writes ORDER BY with nothing between it and
        // this text.
        return byRegistration ? QStringLiteral(" M.M_ID") : QStringLiteral(" M.M_DATE, M.M_NO");
    case ListKind::Invoices:
        return byRegistration ? QStringLiteral(" S.S_ID") : QStringLiteral(" S.S_DATE, S.S_NO");
    case ListKind::Payments:
        // Payments have no number of their own in the list, so the id settles the order within one
        // date.
        return byRegistration ? QStringLiteral(" M.NYUKIN_ID") : QStringLiteral(" M.NYUKIN_DATE, M.NYUKIN_ID");
    case ListKind::Orders:
        break;
    }
    return byRegistration ? QStringLiteral(" T.T_ID") : QStringLiteral(" T.HAKKO_DATE, T.T_ID");
}

QString ListIdField(ListKind kind)
{
    switch (kind) {
    case ListKind::Estimates:
        return QStringLiteral("M_ID");
    case ListKind::Invoices:
        return QStringLiteral("S_ID");
    case ListKind::Payments:
        return QStringLiteral("NYUKIN_ID");
    case ListKind::Orders:
        break;
    }
    return QStringLiteral("T_ID");
}

QString TitleSortIndex(ListKind kind, const QString &field)
{
    // The id breaks ties, so rows with equal values keep a fixed order: the invoice title S_NO
    // gives "S_NO;S_ID".
    return field + QLatin1Char(';') + ListIdField(kind);
}

// Fills the gap between the fixed column list and the fields defined on the dataset, so that each
// data field finds a column in the result. A missing integer field X adds ", CAST(NULL AS INTEGER)
// AS X".
QString ListStatement(ListKind kind, const ds::ClientDataSet &d, const QString &order)
{
    const ListSql &sql = listSql(kind);
    QString columns = QString::fromLatin1(sql.columns);
    QSet<QString> have;
    // Reduces " M.M_NO" to "M_NO", the form in which the dataset names its fields.
    for (const QString &c : columns.split(QLatin1Char(',')))
        have.insert(c.trimmed().section(QLatin1Char('.'), 1));
    // Fields of another kind than Data are passed over, since they are not read from the
    // statement.
    for (const ds::Field *f : d.Fields())
        if (f->Kind() == ds::FieldKind::Data && !have.contains(f->FieldName()))
            columns += QStringLiteral(", CAST(NULL AS %1) AS %2").arg(nullCastType(*f), f->FieldName());
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY%3").arg(columns, QLatin1String(sql.from), order);
}

// ---------------------------------------------------------------- totals

Tone AmountTone(const ds::Field &f)
{
    // Empty and zero amounts are both Normal; only an amount below zero is Negative.
    return !f.IsNull() && f.AsMoney() < Money() ? Tone::Negative : Tone::Normal;
}

Tone RateTone(const ds::Field &f, int targetPercent)
{
    // Reaching the target counts as High: with a target of 20, a rate of 19.9 is Low and 20 is
    // High. An empty rate is Low for a target above 0, but High for a target of 0.
    const Money rate = f.IsNull() ? Money() : f.AsMoney();
    return rate < Money::fromInt(targetPercent) ? Tone::Low : Tone::High;
}

const QStringList &TotalMoneyFields()
{
    static const QStringList f{QStringLiteral("M_KEI_KOMI"),    QStringLiteral("Y_KEI_KOMI"),
                               QStringLiteral("S_KEI_KOMI"),    QStringLiteral("T_KEI_KOMI"),
                               QStringLiteral("N_KEI_KOMI"),    QStringLiteral("Y_ZAN_KOMI"),
                               QStringLiteral("MISEIKYU_KOMI"), QStringLiteral("MISYU_KOMI"),
                               QStringLiteral("Y_RIEKI_KOMI"),  QStringLiteral("T_RIEKI_KOMI")};
    return f;
}

const QStringList &TotalRateFields()
{
    static const QStringList f{QStringLiteral("Y_RIEKI_RITSU_KOMI"), QStringLiteral("T_RIEKI_RITSU_KOMI")};
    return f;
}

bool StatusQuestionDue(const StatusQuestionState &s)
{
    return s.settingOn && !s.estimatePickOpen && !s.invoicePickOpen && s.listsOpen && s.anyRows;
}

// ---------------------------------------------------------------- project

TKojiProject::TKojiProject(TDM_db_m &dm, TDM_db_lookup *lookup) : dm_(dm), lookup_(lookup) {}

TKojiProject::~TKojiProject()
{
    // Finish has to come before the closing below, because it still reads the estimate and invoice
    // lists. An exception leaving a destructor would end the program, so it is swallowed here.
    try {
        Finish();
    } catch (...) {
    }
    // The datasets belong to the data module; they are closed here, not deleted.
    for (ds::ClientDataSet *d : {dm_.CDS_KOJI, dm_.CDS_KOJI_KEI, dm_.CDS_KOJI_MITSUMORI, dm_.CDS_KOJI_SEIKYU,
                                 dm_.CDS_KOJI_NYUKIN, dm_.CDS_KOJI_TYUMON})
        if (d)
            d->Close();
}

ds::ClientDataSet &TKojiProject::Koji() const { return *dm_.CDS_KOJI; }
ds::ClientDataSet &TKojiProject::Totals() const { return *dm_.CDS_KOJI_KEI; }

ds::ClientDataSet &TKojiProject::List(ListKind kind) const
{
    switch (kind) {
    case ListKind::Estimates:
        return *dm_.CDS_KOJI_MITSUMORI;
    case ListKind::Invoices:
        return *dm_.CDS_KOJI_SEIKYU;
    case ListKind::Payments:
        return *dm_.CDS_KOJI_NYUKIN;
    case ListKind::Orders:
        break;
    }
    return *dm_.CDS_KOJI_TYUMON;
}

QString TKojiProject::KojiId() const
{
    const ds::ClientDataSet &k = Koji();
    // The Editing test covers an appended row that has not been posted yet. With the dataset
    // closed, or without a row, the result is a null string.
    return k.Active() && (!k.IsEmpty() || k.Editing()) ? k.FieldByName(QStringLiteral("KOJI_ID")).AsString()
                                                       : QString();
}

// The order matters: the row must exist before its folder is set, its id must be known before an
// estimate is attached, and the lists are queried last so that they can show that estimate.
void TKojiProject::Open()
{
    if (lookup_ && lookup_->CDS_T_K_FOLDER && lookup_->CDS_T_K_FOLDER->Active()) {
        try {
            // A failed refresh does not stop the opening; the project is loaded all the same.
            lookup_->CDS_T_K_FOLDER->Refresh();
        } catch (const std::exception &) {
        }
    }
    ds::ClientDataSet &k = Koji();
    k.Close();
    k.Params()[QStringLiteral("KOJI_ID")] = OPEN_KOJI_ID;
    k.Open(dm_.SQLC_DB);
    if (IsNew()) {
        if (INS_COPY_MODE) {
            appendCopy();
        } else {
            k.Append();
            // A copied row keeps the folder of its source; INS_K_FOLDER_ID applies to a blank row.
            k.FieldByName(QStringLiteral("K_FOLDER_ID")).SetAsString(INS_K_FOLDER_ID);
        }
        ds::ClientDataSet *company = lookup_ ? lookup_->CDS_T_KAISYA : nullptr;
        // When the company row has this flag at "1", its folder replaces the one set above,
        // whether that came from the opener or from a copy.
        if (company && company->Active() && !company->IsEmpty() &&
            company->FieldByName(QStringLiteral("K_FOLDER_FLG")).AsString() == QStringLiteral("1"))
            k.FieldByName(QStringLiteral("K_FOLDER_ID")).SetAsString(CHECK_K_FOLDER_ID());
        // Nothing in this class writes KOJI_ID, so the id must be there once the row is appended.
        // It is kept separately because Discard cancels the row before detachAll needs the id.
        newKojiId_ = k.FieldByName(QStringLiteral("KOJI_ID")).AsString();
        if (!INS_M_ID.isEmpty())
            attachEstimate();
    }
    OpenTotalsAndLists();
}

QString TKojiProject::CHECK_K_FOLDER_ID()
{
    ds::ClientDataSet *company = lookup_ ? lookup_->CDS_T_KAISYA : nullptr;
    if (!company || !company->Active() || company->IsEmpty())
        return kNoId;
    const QString id = company->FieldByName(QStringLiteral("K_FOLDER_ID")).AsString();
    try {
        // The company may name a folder that no longer exists, so its row is counted first. A
        // missing folder, like a failed query, gives kNoId.
        fb::Statement q(dm_.SQLC_DB,
                        QStringLiteral("SELECT COUNT(*) AS SU FROM T_K_FOLDER WHERE K_FOLDER_ID = :K_FOLDER_ID"));
        q.set(QStringLiteral("K_FOLDER_ID"), id);
        q.open();
        if (q.fetch() && q.asInt(0) > 0)
            return id;
    } catch (const std::exception &) {
    }
    return kNoId;
}

void TKojiProject::appendCopy()
{
    ds::ClientDataSet source;
    source.CommandText = QStringLiteral("SELECT * FROM T_KOJI WHERE KOJI_ID = :KOJI_ID");
    source.Params()[QStringLiteral("KOJI_ID")] = INS_COPY_KOJI_ID;
    source.Open(dm_.SQLC_DB);
    ds::ClientDataSet &k = Koji();
    // Appending before the source is tested means a missing source still leaves a blank new row to
    // edit.
    k.Append();
    if (source.IsEmpty())
        return;
    // The copy needs its own identity and dates. A copied KOJI_CD would also be refused by
    // Error_Chk, as the source project already holds it.
    static const QSet<QString> skipped{QStringLiteral("KOJI_ID"), QStringLiteral("KOJI_CD"),
                                       QStringLiteral("INSERT_DATE"), QStringLiteral("UPDATE_DATE")};
    for (ds::Field *f : k.Fields()) {
        if (f->Kind() != ds::FieldKind::Data || skipped.contains(f->FieldName()))
            continue;
        // A field the source lacks keeps whatever value the append gave it.
        const ds::Field *from = source.FindField(f->FieldName());
        if (!from)
            continue;
        if (from->IsNull())
            f->Clear();
        else
            f->SetValue(from->Value());
    }
}

// Links the estimate to the new project in the database first and then copies its texts into the
// row. Each early return leaves the project open without the remaining steps.
void TKojiProject::attachEstimate()
{
    ds::ClientDataSet &k = Koji();
    const QString kojiId = k.FieldByName(QStringLiteral("KOJI_ID")).AsString();
    try {
        fb::Statement q(dm_.SQLC_DB, QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = :M_ID"));
        q.set(QStringLiteral("M_ID"), INS_M_ID);
        q.open();
        if (!q.fetch())
            return;
    } catch (const std::exception &) {
        return;
    }
    if (!dm_.MITSUMORI_KOJI_ID_UPDATE(INS_M_ID, kojiId))
        return;
    // Noted as soon as the link is made, ahead of the read below: if that read fails, Finish still
    // knows which estimate to release.
    NoteAttachedEstimate(INS_M_ID);
    ds::ClientDataSet m;
    m.CommandText = QStringLiteral("SELECT * FROM T_MITSUMORI WHERE M_ID = :M_ID");
    m.Params()[QStringLiteral("M_ID")] = INS_M_ID;
    try {
        m.Open(dm_.SQLC_DB);
    } catch (const std::exception &) {
        return;
    }
    if (m.IsEmpty())
        return;
    // YUBIN before the address lines: the estimate's address wins over the
    // postal-code lookup the code sets off.
    static const char *const copied[][2] = {
        {"CUST_NAME", "CUST_NAME"}, {"KEISYO", "KEISYO"},     {"M_SAKI", "K_SAKI"},       {"YUBIN", "YUBIN"},
        {"ADDRESS1", "ADDRESS1"},   {"ADDRESS2", "ADDRESS2"}, {"ADDRESS3", "ADDRESS3"},   {"ADDRESS4", "ADDRESS4"},
        {"ADDRESS5", "ADDRESS5"},   {"TEL", "TEL"},           {"FAX", "FAX"},             {"KOJI_NAME", "KOJI_NAME"},
        {"KOJI_BASYO", "KOJI_BASYO"}, {"SYAIN_ID", "SYAIN_ID"}, {"JYOKYO_FLG", "JYOKYO_FLG"}};
    // An empty source field clears the target, so for a project that is also a copy the estimate's
    // values replace those of the copied project. M_SAKI goes into K_SAKI; the other names are the
    // same on both sides.
    for (const auto &pair : copied) {
        const ds::Field &from = m.FieldByName(QLatin1String(pair[0]));
        ds::Field &to = k.FieldByName(QLatin1String(pair[1]));
        if (from.IsNull())
            to.Clear();
        else
            to.SetValue(from.Value());
    }
}

void TKojiProject::OpenTotalsAndLists()
{
    // Read once, so that the totals and the lists are bound to the same project.
    const QString kojiId = KojiId();
    ds::ClientDataSet &t = Totals();
    t.Close();
    t.Params()[QStringLiteral("KOJI_ID")] = kojiId;
    t.Open(dm_.SQLC_DB);
    for (ListKind kind : {ListKind::Estimates, ListKind::Invoices, ListKind::Payments, ListKind::Orders}) {
        ds::ClientDataSet &d = List(kind);
        const QString order = ListOrder(kind, settings::Current().SortOrder);
        if (kind == ListKind::Estimates)
            SEIKYU_GOKEI_INSERT_ORDER_COLUMN = order;
        d.Close();
        // Rebuilt at each opening, so a changed sort setting takes effect here. The dataset is
        // already closed at this point; ListStatement needs just its field definitions.
        d.CommandText = ListStatement(kind, d, order);
        d.Params().clear();
        d.Params()[QStringLiteral("KOJI_ID")] = kojiId;
        d.Open(dm_.SQLC_DB);
    }
}

bool TKojiProject::PostPending()
{
    ds::ClientDataSet &k = Koji();
    if (!k.Editing())
        return true;
    try {
        // An EAbort is a refusal without a message of its own, so it returns false silently; other
        // exceptions show their text.
        k.Post();
    } catch (const ds::EAbort &) {
        return false;
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), Owner);
        return false;
    }
    return true;
}

// Besides checking, this may alter the row: " 0012 " is written back as "0012", which leaves the
// row in edit state for Save to post again.
bool TKojiProject::Error_Chk()
{
    ds::ClientDataSet &k = Koji();
    ds::Field &cd = k.FieldByName(QStringLiteral("KOJI_CD"));
    const QString code = cd.AsString().trimmed();
    if (code != cd.AsString()) {
        if (!k.Editing())
            k.Edit();
        cd.SetAsString(code);
    }
    // The focus moves to the code before the message appears. FocusCode may be unset, as when no
    // window is open.
    auto refuse = [this](const QString &text) {
        if (FocusCode)
            FocusCode();
        MessageBox::warning(text, Owner);
        return false;
    };
    if (code.isEmpty())
        return refuse(kCodeRequiredText);
    int holders = 0;
    try {
        // If the count cannot be read the check fails, so a code is not stored without having been
        // compared.
        holders = CountCodeHolders(dm_.SQLC_DB, code, OLD_CD);
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), Owner);
        return false;
    }
    if (holders > 0)
        return refuse(DuplicateCodeText(code));
    return true;
}

bool TKojiProject::Save()
{
    // The first post brings the pending edit into the row before the code is judged; the second
    // stores the trimmed code Error_Chk may have written. Without it the commit would start with
    // the row still being edited.
    if (!PostPending() || !Error_Chk() || !PostPending())
        return false;
    if (!dm_.KOJI_COMMIT()) {
        MessageBox::error(dm_.SaveConflict ? dm_.SaveConflict->text : kRegisterErrorText, Owner);
        return false;
    }
    // Leaving the new mode is what stops a later Finish from detaching the documents of a project
    // that is now stored.
    Mode = kModeEdit;
    // The next save compares against the code just stored, so the project does not meet its own
    // row as a duplicate.
    OLD_CD = Koji().FieldByName(QStringLiteral("KOJI_CD")).AsString();
    COMMIT_FLG = true;
    return true;
}

bool TKojiProject::HasChanges() const
{
    const ds::ClientDataSet &k = Koji();
    return k.Active() && (k.Editing() || k.ChangeCount() > 0);
}

void TKojiProject::Discard()
{
    ds::ClientDataSet &k = Koji();
    if (k.Active()) {
        // The edit in progress is cancelled first, then the posted but unsaved changes are
        // dropped. Finish follows while the lists are still open, as detachAll reads them.
        if (k.Editing())
            k.Cancel();
        k.CancelUpdates();
    }
    Finish();
    COMMIT_FLG = false;
}

void TKojiProject::Finish()
{
    if (finished_ || !IsNew())
        return;
    // Set before the work starts, so neither an exception inside detachAll nor the destructor's
    // later call runs it a second time. Open does not reset it, so one object serves one new
    // project.
    finished_ = true;
    detachAll();
}

void TKojiProject::NoteAttachedEstimate(const QString &mId)
{
    // Kept free of duplicates so that detachAll handles each document once.
    if (!estimates_.contains(mId))
        estimates_ << mId;
}

void TKojiProject::NoteAttachedInvoice(const QString &sId)
{
    if (!invoices_.contains(sId))
        invoices_ << sId;
}

void TKojiProject::detachAll()
{
    // Whatever the lists show of the unstored project goes too: it can only
    // have been attached while this window was open.
    QStringList estimates = estimates_;
    QStringList invoices = invoices_;
    auto listed = [](ds::ClientDataSet *d, const char *idField, QStringList &into) {
        if (!d || !d->Active())
            return;
        ds::ClientDataSet c;
        // Walking a clone leaves the current row of the displayed list where it is.
        c.CloneCursor(*d, true);
        for (c.First(); !c.Eof(); c.Next()) {
            const QString id = c.FieldByName(QLatin1String(idField)).AsString();
            if (!into.contains(id))
                into << id;
        }
    };
    listed(dm_.CDS_KOJI_MITSUMORI, "M_ID", estimates);
    listed(dm_.CDS_KOJI_SEIKYU, "S_ID", invoices);
    // A document moved elsewhere meanwhile stays where it is now.
    auto stillHere = [this](const char *sql, const char *param, const QString &id) {
        try {
            fb::Statement q(dm_.SQLC_DB, QLatin1String(sql));
            q.set(QLatin1String(param), id);
            q.open();
            // A document whose row is gone, or whose project is NULL or another one, is skipped
            // without a message.
            return q.fetch() && !q.isNull(0) && q.asString(0) == newKojiId_;
        } catch (const std::exception &) {
            // When the check itself fails the document is treated as still attached, so the detach
            // is tried and a failure there is reported.
            return true;
        }
    };
    auto refused = [this](bool estimate, const QString &id) { return DetachRefused && DetachRefused(estimate, id); };
    // The conditions run left to right: still attached, not refused by the lock test, then the
    // update with a null project id. A refusal is silent; a failed update shows a message and the
    // loop goes on to the next document.
    for (const QString &id : estimates)
        if (stillHere("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = :M_ID", "M_ID", id) && !refused(true, id) &&
            !dm_.MITSUMORI_KOJI_ID_UPDATE(id, QString()))
            MessageBox::error(dm_.FailureText(kRegisterErrorText, QStringLiteral("見積書"), QStringLiteral("実行")),
                              Owner);
    for (const QString &id : invoices)
        if (stillHere("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :S_ID", "S_ID", id) && !refused(false, id) &&
            !dm_.SEIKYU_KOJI_ID_UPDATE(id, QString()))
            MessageBox::error(dm_.FailureText(kRegisterErrorText, QStringLiteral("請求書"), QStringLiteral("実行")),
                              Owner);
}

void TKojiProject::TakeCustomer(const QVariantMap &customer)
{
    ds::ClientDataSet &k = Koji();
    if (!k.Active())
        return;
    if (!k.Editing())
        k.Edit();
    // YUBIN before the address lines: the customer's address wins over the
    // postal-code lookup the code sets off.
    static const char *const kFields[][2] = {{"CUST_NAME", "CUST_NAME"}, {"KEISYO", "KEISYO"},
                                             {"M_SAKI", "K_SAKI"},       {"YUBIN", "YUBIN"},
                                             {"ADDRESS1", "ADDRESS1"},   {"ADDRESS2", "ADDRESS2"},
                                             {"ADDRESS3", "ADDRESS3"},   {"ADDRESS4", "ADDRESS4"},
                                             {"ADDRESS5", "ADDRESS5"},   {"TEL", "TEL"},
                                             {"FAX", "FAX"}};
    for (const auto &f : kFields) {
        // A key missing from the map gives an invalid value and clears its field, so a partial map
        // also wipes the texts it leaves out. The row stays in edit state until PostPending.
        const QVariant v = customer.value(QLatin1String(f[0]));
        ds::Field &to = k.FieldByName(QLatin1String(f[1]));
        if (!v.isValid() || v.isNull())
            to.Clear();
        else
            to.SetValue(v);
    }
}

bool TKojiProject::TakeCustomerByCode(const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return false;
    QVariantMap customer;
    try {
        // The column names become the keys of the map, so they must match the source names in
        // TakeCustomer; a column dropped here would clear its field in the project.
        fb::Statement q(dm_.SQLC_DB, QStringLiteral("SELECT CUST_NAME, KEISYO, M_SAKI, YUBIN, ADDRESS1, ADDRESS2, "
                                                    "ADDRESS3, ADDRESS4, ADDRESS5, TEL, FAX FROM T_CUSTMOR "
                                                    "WHERE CUST_CD = :CD"));
        q.set(QStringLiteral("CD"), code);
        q.open();
        if (!q.fetch())
            return false;
        for (int c = 0; c < q.columnCount(); ++c)
            customer.insert(q.columns()[c].name, q.value(c));
    } catch (const std::exception &) {
        return false;  // no customer's code (longer than any code, say)
    }
    TakeCustomer(customer);
    return true;
}

std::optional<QString> TKojiProject::NextCode()
{
    CodeMaxima m;
    try {
        // Read before the question is asked, so the user is not asked about a number that cannot
        // be given. The project's own code is left out of the maxima.
        m = ReadCodeMaxima(dm_.SQLC_DB, KojiId());
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), Owner);
        return std::nullopt;
    }
    if (!m.numeric) {
        MessageBox::warning(kCodeNotNumericText, Owner);
        return std::nullopt;
    }
    if (MessageBox::confirm(kNumberQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, Owner) !=
        MessageBox::Result::Yes)
        return std::nullopt;
    // The number is returned, not written to the row and not reserved. Another project may take it
    // meanwhile, which the count in Error_Chk then finds at the save.
    return NextProjectCode(m);
}

bool TKojiProject::StatusQuestionDueNow() const
{
    StatusQuestionState s;
    s.settingOn = settings::Current().KOJI_JYOKYO_UPDATE_FLG == QStringLiteral("True");
    // The pick list's module and dataset may be absent; either case counts as not open.
    s.estimatePickOpen = DM_db_list && DM_db_list->CDS_MITSUMORI_LIST && DM_db_list->CDS_MITSUMORI_LIST->Active();
    s.invoicePickOpen = DM_db_list && DM_db_list->CDS_SEIKYU_LIST && DM_db_list->CDS_SEIKYU_LIST->Active();
    const ds::ClientDataSet &m = List(ListKind::Estimates);
    const ds::ClientDataSet &i = List(ListKind::Invoices);
    s.listsOpen = m.Active() && i.Active();
    // Emptiness is asked of the lists only when both are open; one row in either is enough.
    s.anyRows = s.listsOpen && (!m.IsEmpty() || !i.IsEmpty());
    return StatusQuestionDue(s);
}

}  // namespace project
