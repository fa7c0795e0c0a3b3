// Rules of the project, contract and payment rows: new-row defaults, the
// contract's tax split, the project's balances, attached-file display, the
// project link shown as its code and the paid invoice shown as its number.
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "data/rules/project/koji_paths.h"
#include "data/routines/routine_sql.h"
#include "platform/prompt/wait_cursor.h"

#include <exception>

using namespace mline;

namespace {

const QString kNoId = QStringLiteral("0000000000");

// The company record, when the lookup module has it open.
ds::ClientDataSet *company()
{
    // Null unless the lookup module exists and its company dataset is open with a row. The new-row
    // handlers then skip their defaults instead of failing.
    ds::ClientDataSet *k = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
    return k && k->Active() && !k->IsEmpty() ? k : nullptr;
}

void copyValue(ds::Field &to, const ds::Field &from)
{
    // A null source goes through clear(), so an unset company default does not arrive as a value.
    if (from.IsNull())
        clear(to);
    else
        to.SetValue(from.Value());
}

// Whole units with thousands separators, half away from zero ("-1,234").
QString groupedWhole(Money v)
{
    // The sign is taken off before grouping, so it never counts as a digit. Commas go in from the
    // right, which keeps the smaller positions valid: −1234567.5 rounds to −1234568, the commas go
    // in at 4 and then at 1, and the text is "-1,234,568".
    const int64_t whole = v.rounded(Money::Rounding::HalfAwayFromZero).wholeUnits();
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

// The invoice header dataset when it is open on the invoice `S_ID`.
ds::ClientDataSet *openInvoice(TDM_db_m &dm, const QString &S_ID)
{
    ds::ClientDataSet *s = dm.CDS_SEIKYU;
    // An empty id never matches, so a header without an id is not taken for the invoice of an
    // unlinked payment.
    if (!s || !s->Active() || s->IsEmpty() || S_ID.isEmpty())
        return nullptr;
    // Just the current row is compared; the dataset is not searched or moved. Callers that get
    // null turn to the database.
    return s->FieldByName(QStringLiteral("S_ID")).AsString() == S_ID ? s : nullptr;
}

}  // namespace

// ---- New rows ----

void TDM_db_m::CDS_KOJINewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "KOJI_ID").SetAsString(NewRowId("STR_GET_KOJI_ID"));
    F(DataSet, "KOJI_CD").SetAsString(QString());
    // The five FILEn_STR texts start as the company's. Without a company record this handler
    // leaves them alone.
    if (ds::ClientDataSet *k = company())
        for (int i = 1; i <= 5; ++i) {
            const QString n = QStringLiteral("FILE%1_STR").arg(i);
            copyValue(DataSet.FieldByName(n), k->FieldByName(n));
        }
}

void TDM_db_m::CDS_KEIYAKUNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "K_ID").SetAsString(NewRowId("STR_GET_K_ID"));
    // These two values feed CALC_K_TAX. They are copied into the contract, so a later change of
    // the company's rate does not alter contracts already made.
    if (ds::ClientDataSet *k = company()) {
        copyValue(F(DataSet, "TAX_RITSU"), F(*k, "TAX_RITSU"));
        copyValue(F(DataSet, "TAX_HASU"), F(*k, "TAX_HASU"));
    }
}

void TDM_db_m::CDS_NYUKINNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "NYUKIN_ID").SetAsString(NewRowId("STR_GET_NYUKIN_ID"));
}

void TDM_db_m::CDS_K_FOLDERNewRecord(ds::ClientDataSet &DataSet)
{
    FolderNewRecord(DataSet, "K");
}

void TDM_db_m::CDS_S_FOLDERNewRecord(ds::ClientDataSet &DataSet)
{
    FolderNewRecord(DataSet, "S");
}

// ---- Project ----

void TDM_db_m::CDS_KOJIFILE1GetText(ds::Field &Sender, QString &Text, bool)
{
    // Attached to the IMAGE and the FILE fields alike, with the folder read from the same row.
    // With the folder "C:\work\a", the stored "C:/work/a/x.pdf" shows as "x.pdf". The stored path
    // is not changed.
    Text = koji_paths::Shown(Sender.IsNull() ? QString() : Sender.AsString(),
                             F(Sender.DataSet(), "FILE_FOLDER").AsString());
}

void TDM_db_m::CDS_KOJI_KEICalcFields(ds::ClientDataSet &DataSet)
{
    // Example: with M 1000, Y 800, S 600, N 200 and T 900, the unbilled amount is 400, the
    // uncollected 400, the Y balance −100, and the profits 200 and 100. The rates are then 200 ×
    // 100 ÷ 1000 = 20 and 100 × 100 ÷ 1000 = 10.
    const Money m = num(F(DataSet, "M_KEI_KOMI"));
    const Money y = num(F(DataSet, "Y_KEI_KOMI"));
    const Money s = num(F(DataSet, "S_KEI_KOMI"));
    const Money n = num(F(DataSet, "N_KEI_KOMI"));
    const Money t = num(F(DataSet, "T_KEI_KOMI"));
    putMoney(F(DataSet, "MISEIKYU_KOMI"), m - s);
    putMoney(F(DataSet, "MISYU_KOMI"), s - n);
    putMoney(F(DataSet, "Y_ZAN_KOMI"), y - t);
    putMoney(F(DataSet, "Y_RIEKI_KOMI"), m - y);
    putMoney(F(DataSet, "T_RIEKI_KOMI"), m - t);
    ds::Field &yRate = F(DataSet, "Y_RIEKI_RITSU_KOMI");
    ds::Field &tRate = F(DataSet, "T_RIEKI_RITSU_KOMI");
    // Both rates divide by this amount, so the zero case has to leave before them.
    if (m.isZero()) {
        // Nothing contracted: nothing is left to bill either, so no
        // negative "unbilled" amount for the invoices already made.
        clear(F(DataSet, "MISEIKYU_KOMI"));
        clear(yRate);
        clear(tRate);
        return;
    }
    const Money hundred = Money::fromInt(100);
    putMoney(yRate, Money::mulDiv(m - y, hundred, m));
    putMoney(tRate, Money::mulDiv(m - t, hundred, m));
}

void TDM_db_m::CDS_KOJI_KEIM_KEI_KOMIGetText(ds::Field &Sender, QString &Text, bool)
{
    // Rounds for display alone; the field keeps its decimals. AttachKojiRules gives this handler
    // to the amounts and not to the two rate fields.
    Text = groupedWhole(num(Sender));
}

// ---- Project link of the estimate and invoice headers ----

void TDM_db_m::KOJI_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    Text.clear();
    if (Sender.IsNull() || Sender.AsString().isEmpty())
        return;
    // A failed lookup shows as blank, so the exception does not escape while a form asks for the
    // text.
    try {
        Text = GET_KOJI_CD(Sender.AsString());
    } catch (const std::exception &) {
        Text.clear();
    }
}

void TDM_db_m::KOJI_IDSetText(ds::Field &Sender, const QString &Text)
{
    if (Text.isEmpty()) {
        clear(Sender);
        return;
    }
    // An exception from the lookup ends as an empty id, which goes to putText like any other
    // result. The user therefore gets no message from here.
    QString id;
    try {
        id = GET_KOJI_ID(Text);
    } catch (const std::exception &) {
        id.clear();
    }
    putText(Sender, id);
}

// ---- Contract ----

void TDM_db_m::CALC_K_TAX(ds::Field &Sender)
{
    ds::ClientDataSet &d = Sender.DataSet();
    if (!d.Editing())
        d.Edit();
    const Money komi = num(F(d, "K_KEI_KOMI"));
    // The tax within the amount as the documents take it out.
    const Money tax = TaxWithin(komi, num(F(d, "TAX_RITSU")), RoundModeOfAmountText(F(d, "TAX_HASU").AsString()));
    F(d, "K_TAX").SetAsMoney(tax);
    // Net is the difference, not a rounding of its own, so K_KEI and K_TAX always add up to
    // K_KEI_KOMI here.
    F(d, "K_KEI").SetAsMoney(komi - tax);
}

// Follows a change of K_TAX, so a tax corrected by hand is kept and the net gives way: 11,000 with
// a tax of 999 leaves 10,001. After CALC_K_TAX it arrives at the same difference.
void TDM_db_m::CALC_K_KEI(ds::Field &Sender)
{
    ds::ClientDataSet &d = Sender.DataSet();
    putMoney(F(d, "K_KEI"), num(F(d, "K_KEI_KOMI")) - num(F(d, "K_TAX")));
}

// ---- Payment ----

// The numbers typed and the ids stored are bound as parameters, widened so
// that a text longer than the column simply finds nothing.
void TDM_db_m::CDS_NYUKINS_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    Text.clear();
    if (Sender.IsNull())
        return;
    const QString id = Sender.AsString();
    try {
        // The open header is asked first, so a number edited there but not yet saved is the one
        // shown, and no query is needed.
        if (ds::ClientDataSet *s = openInvoice(*this, id)) {
            Text = F(*s, "S_NO").AsString();
            return;
        }
        Text = routine_sql::readText(
            SQLC_DB, QStringLiteral("SELECT S_NO FROM T_SEIKYU WHERE S_ID = CAST(:S_ID AS VARCHAR(200))"),
            QStringLiteral("S_ID"), id, QStringLiteral("S_NO"));
    } catch (const std::exception &) {
        Text.clear();
    }
}

// Turns a typed invoice number into the stored id in three steps: the open header, then a single
// match in T_SEIKYU, then the pick list. Empty text removes the link.
void TDM_db_m::CDS_NYUKINS_IDSetText(ds::Field &Sender, const QString &Text)
{
    if (Text.isEmpty()) {
        clear(Sender);
        return;
    }
    ds::ClientDataSet *s = CDS_SEIKYU;
    // The open invoice wins at once, even if other invoices carry the same number. Its S_ID must
    // not be null, as that is what gets stored.
    if (s && s->Active() && !s->IsEmpty() && F(*s, "S_NO").AsString() == Text && !F(*s, "S_ID").IsNull()) {
        Sender.SetAsString(F(*s, "S_ID").AsString());
        return;
    }
    QStringList ids;
    try {
        ids = routine_sql::readIds(
            SQLC_DB, QStringLiteral("SELECT S_ID FROM T_SEIKYU WHERE S_NO = CAST(:S_NO AS VARCHAR(200))"),
            QStringLiteral("S_NO"), Text);
    } catch (const std::exception &) {
        // A failed query counts as no match and goes on to the pick list.
        ids.clear();
    }
    // A found invoice is stored even when it is the one already there: the
    // change handler then proposes the amount anew.
    if (ids.size() == 1 && !ids.front().isEmpty()) {
        Sender.SetAsString(ids.front());
        return;
    }
    QString picked;
    if (SeikyuPickList) {
        WaitCursor wait;
        try {
            // The second argument tells the list whether the number fitted several invoices (true)
            // or none was found (false). With no list installed, or when it throws, the picked id
            // stays empty.
            picked = SeikyuPickList(Text, ids.size() > 1);
        } catch (const std::exception &) {
            picked.clear();
        }
    }
    putText(Sender, picked);
}

void TDM_db_m::CDS_NYUKINS_IDChange(ds::Field &Sender)
{
    ds::ClientDataSet &d = Sender.DataSet();
    const QString id = Sender.IsNull() ? QString() : Sender.AsString();
    // With the invoice open in the header just the project name is taken; the payment's amount is
    // left as it stands.
    if (ds::ClientDataSet *s = openInvoice(*this, id)) {
        putText(F(d, "KOJI_NAME"), F(*s, "KOJI_NAME").AsString());
        return;
    }
    QString name;
    Money total;
    {
        // No catch surrounds these queries, so an error reaches the caller, unlike in the text
        // handlers above. An unknown id leaves the name empty and the total zero, which clears a
        // zero amount further down.
        fb::Statement q(SQLC_DB, QStringLiteral("SELECT KOJI_NAME, S_KEI_KOMI FROM T_SEIKYU "
                                                 "WHERE S_ID = CAST(:S_ID AS VARCHAR(200))"));
        q.set(QStringLiteral("S_ID"), id);
        q.open();
        if (q.fetch()) {
            name = q.isNull(0) ? QString() : q.asString(0);
            total = q.isNull(1) ? Money{} : Money::fromDouble(q.asDouble(1));
        }
    }
    putText(F(d, "KOJI_NAME"), name);

    // An amount other than zero is kept; the proposal fills just a zero one.
    ds::Field &amount = F(d, "N_KEI_KOMI");
    if (!num(amount).isZero())
        return;
    Money paid;
    {
        // The payment being edited is left out, or its own stored amount would lower its proposal.
        // IS DISTINCT FROM also works with a null id, where "<>" would yield unknown and drop
        // every row.
        fb::Statement q(SQLC_DB, QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN "
                                                 "WHERE S_ID = CAST(:S_ID AS VARCHAR(200)) "
                                                 "AND NYUKIN_ID IS DISTINCT FROM CAST(:NYUKIN_ID AS VARCHAR(200))"));
        q.set(QStringLiteral("S_ID"), id);
        q.set(QStringLiteral("NYUKIN_ID"), routine_sql::idOrNull(F(d, "NYUKIN_ID").AsString()));
        paid = routine_sql::sumColumns(q, [](int) { return QStringLiteral("入金済みの額"); })[0];
    }
    // Example: a total of 100,000 with 30,000 paid by other payments proposes 70,000. When it is
    // fully paid or overpaid the field is cleared, so no zero or negative amount is proposed.
    const Money rest = total - paid;
    if (rest > Money{})
        putMoney(amount, rest);
    else
        clear(amount);
}

// ---- Attaching ----

void TDM_db_m::AttachKojiRules()
{
    // These handlers capture the module itself, so it has to outlive the events of the datasets.
    // Absent datasets are passed over.
    auto onNew = [](ds::ClientDataSet *d, ds::ClientDataSet::Event e) {
        if (d)
            d->OnNewRecord = std::move(e);
    };
    onNew(CDS_KOJI, [this](ds::ClientDataSet &d) { CDS_KOJINewRecord(d); });
    onNew(CDS_KEIYAKU, [this](ds::ClientDataSet &d) { CDS_KEIYAKUNewRecord(d); });
    onNew(CDS_NYUKIN, [this](ds::ClientDataSet &d) { CDS_NYUKINNewRecord(d); });
    onNew(CDS_K_FOLDER, [this](ds::ClientDataSet &d) { CDS_K_FOLDERNewRecord(d); });
    onNew(CDS_S_FOLDER, [this](ds::ClientDataSet &d) { CDS_S_FOLDERNewRecord(d); });

    using GetText = void (TDM_db_m::*)(ds::Field &, QString &, bool);
    using SetText = void (TDM_db_m::*)(ds::Field &, const QString &);
    using Change = void (TDM_db_m::*)(ds::Field &);
    // A missing dataset or field gives null and its handler is simply not attached, so a misspelt
    // field name shows up as a rule that never runs, not as an error.
    auto field = [](ds::ClientDataSet *d, const QString &name) { return d ? d->FindField(name) : nullptr; };
    auto getText = [&](ds::ClientDataSet *d, const QString &name, GetText h) {
        if (ds::Field *f = field(d, name))
            f->OnGetText = [this, h](ds::Field &x, QString &t, bool display) { (this->*h)(x, t, display); };
    };
    auto setText = [&](ds::ClientDataSet *d, const QString &name, SetText h) {
        if (ds::Field *f = field(d, name))
            f->OnSetText = [this, h](ds::Field &x, const QString &t) { (this->*h)(x, t); };
    };
    auto change = [&](ds::ClientDataSet *d, const QString &name, Change h) {
        if (ds::Field *f = field(d, name))
            f->OnChange = [this, h](ds::Field &x) { (this->*h)(x); };
    };

    for (int i = 1; i <= 6; ++i)
        getText(CDS_KOJI, QStringLiteral("IMAGE%1").arg(i), &TDM_db_m::CDS_KOJIFILE1GetText);
    for (int i = 1; i <= 5; ++i)
        getText(CDS_KOJI, QStringLiteral("FILE%1").arg(i), &TDM_db_m::CDS_KOJIFILE1GetText);

    if (CDS_KOJI_KEI)
        CDS_KOJI_KEI->OnCalcFields = [this](ds::ClientDataSet &d) { CDS_KOJI_KEICalcFields(d); };
    for (const char *n : {"M_KEI_KOMI", "Y_KEI_KOMI", "K_KEI_KOMI", "S_KEI_KOMI", "N_KEI_KOMI", "T_KEI_KOMI",
                          "G_KEI_KOMI", "MISEIKYU_KOMI", "MISYU_KOMI", "Y_ZAN_KOMI", "Y_RIEKI_KOMI", "T_RIEKI_KOMI"})
        getText(CDS_KOJI_KEI, QLatin1String(n), &TDM_db_m::CDS_KOJI_KEIM_KEI_KOMIGetText);

    // K_KEI has no change handler and K_TAX leads just to CALC_K_KEI, so the writes of CALC_K_TAX
    // cannot start it again. Keep that when adding fields here.
    for (const char *n : {"K_KEI_KOMI", "TAX_RITSU", "TAX_HASU"})
        change(CDS_KEIYAKU, QLatin1String(n), &TDM_db_m::CALC_K_TAX);
    change(CDS_KEIYAKU, QStringLiteral("K_TAX"), &TDM_db_m::CALC_K_KEI);

    change(CDS_NYUKIN, QStringLiteral("S_ID"), &TDM_db_m::CDS_NYUKINS_IDChange);
    getText(CDS_NYUKIN, QStringLiteral("S_ID"), &TDM_db_m::CDS_NYUKINS_IDGetText);
    setText(CDS_NYUKIN, QStringLiteral("S_ID"), &TDM_db_m::CDS_NYUKINS_IDSetText);

    // Estimate and invoice headers share one pair of handlers, which work through Sender and not
    // through a fixed dataset.
    for (ds::ClientDataSet *d : {CDS_MITSUMORI, CDS_SEIKYU}) {
        getText(d, QStringLiteral("KOJI_ID"), &TDM_db_m::KOJI_IDGetText);
        setText(d, QStringLiteral("KOJI_ID"), &TDM_db_m::KOJI_IDSetText);
    }
}
