/*
 * Carries one payment from opening to saving in the module's shared CDS_NYUKIN dataset. Open
 * loads, starts or copies the row and remembers its former invoice and project; A_COMMIT checks it
 * and hands old and new ids to NYUKIN_COMMIT. Open must therefore come first. The advance mark
 * lives in UCHIKIN meanwhile and returns to the row only on saving.
 */
#include "data/rules/payment/nyukin_entry.h"

#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "data/routines/routine_sql.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/message_box.h"

#include <QDate>

using namespace mline;

namespace nyukin {

ChosenInvoice ChooseInvoice(const InvoiceSources &s)
{
    if (!s.openInvoiceId.isEmpty())
        return {s.openInvoiceId, true};
    if (!s.listFilterId.isEmpty())
        return {s.listFilterId, false};
    // The count must be exactly one: with several invoices the current row would be an accidental
    // choice.
    if (s.projectInvoiceCount == 1 && !s.projectInvoiceId.isEmpty())
        return {s.projectInvoiceId, false};
    return {};
}

InvoiceSources CurrentSources(TDM_db_m &m)
{
    InvoiceSources s;
    if (m.CDS_SEIKYU && m.CDS_SEIKYU->Active() && !m.CDS_SEIKYU->IsEmpty())
        s.openInvoiceId = F(*m.CDS_SEIKYU, "S_ID").AsString();
    if (ListFilterSId)
        s.listFilterId = ListFilterSId();
    if (ds::ClientDataSet *k = m.CDS_KOJI_SEIKYU; k && k->Active()) {
        s.projectInvoiceCount = k->RecordCount();
        if (!k->IsEmpty())
            s.projectInvoiceId = F(*k, "S_ID").AsString();
    }
    return s;
}

TNyukinEntry::TNyukinEntry(TDM_db_m &m) : m_(m) {}

// The dataset belongs to the module, which must outlive this entry; it is only closed here.
TNyukinEntry::~TNyukinEntry()
{
    if (m_.CDS_NYUKIN && m_.CDS_NYUKIN->Active())
        m_.CDS_NYUKIN->Close();
}

ds::ClientDataSet &TNyukinEntry::DataSet() const { return *m_.CDS_NYUKIN; }

bool TNyukinEntry::Open()
{
    ds::ClientDataSet &d = DataSet();
    COMMIT_FLG = false;
    if (d.Active())
        d.Close();
    // The id is set while the dataset is closed, so that the following open selects by it.
    d.Params()[QStringLiteral("NYUKIN_ID")] = OPEN_NYUKIN_ID;
    d.Open(m_.SQLC_DB);
    // Read before a copy or new row is started, so both stay empty for a new payment and no former
    // invoice is passed on saving.
    OLD_KOJI_ID = d.IsEmpty() ? QString() : F(d, "KOJI_ID").AsString();
    OLD_S_ID = d.IsEmpty() ? QString() : F(d, "S_ID").AsString();
    if (!IsNew && d.IsEmpty()) {
        MessageBox::warning(QStringLiteral("入金データが見つかりません。"));
        return false;
    }
    if (IsNew) {
        if (INS_COPY_MODE) {
            if (!A_INS_COPY())
                return false;
        } else {
            d.Append();
            F(d, "NYUKIN_DATE").SetAsTimestamp(fb::Timestamp::fromDate(QDate::currentDate()));
            const ChosenInvoice c = ChooseInvoice(CurrentSources(m_));
            if (!c.sId.isEmpty())
                F(d, "S_ID").SetAsString(c.sId);
            if (c.advance)
                F(d, "UCHIKIN_FLG").SetAsString(kAdvanceMark);
        }
    }
    UCHIKIN = F(d, "UCHIKIN_FLG").AsString() == kAdvanceMark;
    if (!d.Editing())
        d.Edit();
    // Called directly so that it also runs for an existing payment, where nothing here has written
    // S_ID.
    m_.CDS_NYUKINS_IDChange(F(d, "S_ID"));
    d.Post();
    return true;
}

bool TNyukinEntry::A_INS_COPY()
{
    ds::ClientDataSet &d = DataSet();
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT * FROM T_NYUKIN WHERE NYUKIN_ID = :NYUKIN_ID"));
    q.set(QStringLiteral("NYUKIN_ID"), INS_COPY_NYUKIN_ID);
    q.open();
    if (!q.fetch()) {
        MessageBox::warning(QStringLiteral("複写元の入金データが見つかりません。"));
        return false;
    }
    d.Append();
    for (int i = 0; i < q.columnCount(); ++i) {
        const QString name = q.columns()[i].name;
        // Keeping the source's id would give the copy the same key as the original. Columns with
        // no field in the dataset are skipped below.
        if (name == u"NYUKIN_ID" || name == u"INSERT_DATE" || name == u"UPDATE_DATE")
            continue;
        if (ds::Field *f = d.FindField(name))
            f->SetValue(q.value(i));
    }
    return true;
}

TNyukinEntry::Check TNyukinEntry::InputCheck()
{
    ds::ClientDataSet &d = DataSet();
    if (F(d, "NYUKIN_DATE").IsNull()) {
        MessageBox::warning(kNoDateText);
        return Check::Date;
    }
    // Only a missing amount is refused; zero passes.
    if (F(d, "N_KEI_KOMI").IsNull()) {
        MessageBox::warning(kNoAmountText);
        return Check::Amount;
    }
    if (F(d, "S_ID").AsString().isEmpty()) {
        MessageBox::warning(kNoInvoiceText);
        return Check::Invoice;
    }
    return Check::Ok;
}

bool TNyukinEntry::A_COMMIT(Check *failed)
{
    ds::ClientDataSet &d = DataSet();
    // Posting first lets the checks and the save see what was just typed.
    if (d.Editing())
        d.Post();
    const Check c = InputCheck();
    // Set before the connection check, so a false return with Ok means that the connection or the
    // save failed.
    if (failed)
        *failed = c;
    if (c != Check::Ok || !m_.DB_CONNECT_CHK())
        return false;
    const QString sId = F(d, "S_ID").AsString();
    // The project is taken from the chosen invoice at saving time, so a payment moved to another
    // invoice also moves to that invoice's project.
    const QString koji = routine_sql::readText(
        m_.SQLC_DB, QStringLiteral("SELECT KOJI_ID FROM T_SEIKYU WHERE S_ID = :S_ID"), QStringLiteral("S_ID"), sId,
        QStringLiteral("KOJI_ID"));
    d.Edit();
    if (UCHIKIN)
        F(d, "UCHIKIN_FLG").SetAsString(kAdvanceMark);
    else
        clear(F(d, "UCHIKIN_FLG"));
    putText(F(d, "KOJI_ID"), koji);
    d.Post();
    // For a payment moved from invoice A to B, both ids go along, because the paid totals of both
    // change.
    if (!m_.NYUKIN_COMMIT(OLD_KOJI_ID, koji, OLD_S_ID, sId)) {
        // Another workstation held this payment or kept re-summing the same
        // invoice or project: nothing of this payment is wrong, the entry
        // stays as typed and is simply saved again later. A paid total the
        // amounts cannot hold is said as such, naming the total.
        const bool said = m_.LastRowBusy || routine_sql::IsRangeRefusal(m_.LastErrorText);
        MessageBox::error(said ? m_.LastErrorText : kConflictText);
        return false;
    }
    COMMIT_FLG = true;
    return true;
}

bool TNyukinEntry::Pending() const
{
    const ds::ClientDataSet &d = DataSet();
    // Open ends with a post, so the editing state alone would miss a row that is started but not
    // saved.
    return d.Active() && (d.Editing() || d.ChangeCount() > 0);
}

void TNyukinEntry::Cancel()
{
    ds::ClientDataSet &d = DataSet();
    if (!d.Active())
        return;
    // The open edit is dropped first, then CancelUpdates takes back rows already posted to the
    // client dataset.
    if (d.Editing())
        d.Cancel();
    d.CancelUpdates();
    COMMIT_FLG = false;
}

}  // namespace nyukin
