// Rules of the master datasets: ids of new records, the material prices and
// rates, the id fields shown as codes, and the display fields of the lists.
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/routine_sql.h"
#include "data/rules/masters/buzai_rates.h"
#include "platform/prompt/wait_cursor.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "data/modules/pick_lists.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>

using namespace mline;

// Fills the ids of new master records, keeps a material's prices and rates in step, and shows
// stored ids as the codes users type. AttachMasterRules hangs these handlers on the datasets and
// fields that exist when it runs, so the datasets and their fields must be set up first; a null
// dataset or absent field is passed over. Prices and rates share TANKA_CHANGE_FLG and
// RITSU_CHANGE_FLG to stop their change events from answering each other. Codes are resolved
// through DM_db_lookup, with the pick lists below asked first where a field uses them and they are
// set.
IPickLists *PickLists = nullptr;

// Excel number formats, positive and negative section, with [赤] for red and a quoted space kept
// after the digits. #,### shows no digit for 0, while #,##0.#### shows 0. The decimal form leaves
// a bare point on whole numbers (1,234 shows as 1,234.), which the form without decimals avoids.
const QString TDM_db_m::NewSuFormat = QStringLiteral("#,###\" \";[赤]-#,###\" \"");
const QString TDM_db_m::NewSuDecimalFormat = QStringLiteral("#,##0.####\" \";[赤]-#,##0.####\" \"");
const QString TDM_db_m::NewTankaFormat = QStringLiteral("#,###\" \";[赤]-#,###\" \"");
const QString TDM_db_m::NewTankaDecimalFormat = QStringLiteral("#,##0.##\" \";[赤]-#,##0.##\" \"");

namespace {

// An equal value is not written again, so it causes no change event from here.
void putValue(ds::Field &f, const QVariant &v)
{
    if (v.isNull())
        clear(f);
    else if (f.IsNull() || f.Value() != v)
        f.SetValue(v);
}

const Money kHundred = Money::fromInt(100);

// A price from the list price and a rate: rate × list price ÷ 100.
void priceFromRate(ds::ClientDataSet &d, const char *rate, const char *price)
{
    // A list price of 2,000 at rate 65 gives 1,300. mulDiv multiplies before it divides, so the
    // quotient is the only value rounded.
    const Money teika = num(F(d, "TEIKA"));
    // Without a list price a rate has no base, so the price is cleared, even one entered by hand.
    if (teika.isZero())
        clear(F(d, price));
    else
        putMoney(F(d, price), Money::mulDiv(num(F(d, rate)), teika, kHundred));
}

// A rate from a price and the list price: price ÷ list price × 100.
void rateFromPrice(ds::ClientDataSet &d, const char *price, const char *rate)
{
    const Money teika = num(F(d, "TEIKA"));
    // Guards the division: 1,300 against 2,000 gives 65, and a list price of 0 or NULL clears the
    // rate.
    if (teika.isZero())
        clear(F(d, rate));
    else
        putMoney(F(d, rate), Money::mulDiv(num(F(d, price)), kHundred, teika));
}

// The code of the stored id in `lookup`; empty when the field is empty, when
// none is found and on any error.
QString codeOfId(const ds::Field &Sender, ds::ClientDataSet *lookup, const char *idField, const char *codeField)
{
    if (Sender.IsNull() || Sender.AsString().isEmpty() || !lookup)
        return {};
    try {
        const QVariant code = lookup->Lookup(QLatin1String(idField), Sender.AsString(), QLatin1String(codeField));
        return code.isNull() ? QString() : code.toString();
    } catch (const std::exception &) {
        // This runs whenever the field's text is asked for, so a failing lookup shows an empty
        // code instead of an exception in the middle of display.
        return {};
    }
}

// The id of the typed code in `lookup`; empty when none is found or on any error.
QString idOfCode(const QString &code, ds::ClientDataSet *lookup, const char *codeField, const char *idField)
{
    if (!lookup)
        return {};
    try {
        const QVariant id = lookup->Lookup(QLatin1String(codeField), code, QLatin1String(idField));
        return id.isNull() ? QString() : id.toString();
    } catch (const std::exception &) {
        return {};
    }
}

// Lookup kind: the id of an existing code, otherwise the field is cleared.
void storeIdOfCode(ds::Field &Sender, const QString &Text, ds::ClientDataSet *lookup, const char *codeField,
                   const char *idField)
{
    if (Text.isEmpty()) {
        clear(Sender);
        return;
    }
    // An unknown code does not keep the former id: the empty result is written over it.
    putText(Sender, idOfCode(Text, lookup, codeField, idField));
}

// Pick-list kind: an exact first match is stored at once, otherwise the
// user picks from the list (cancel clears). Without pick lists the typed code
// is matched against the lookup data as for the lookup kind.
void storeIdThroughPickList(ds::Field &Sender, const QString &Text,
                            std::unique_ptr<IPickList> (IPickLists::*create)(QWidget *), QWidget *owner,
                            ds::ClientDataSet *lookup, const char *codeField, const char *idField)
{
    if (Text.isEmpty()) {
        clear(Sender);
        return;
    }
    if (!PickLists) {
        storeIdOfCode(Sender, Text, lookup, codeField, idField);
        return;
    }
    // The factory is passed as a member pointer, so CUST_ID and SYOZOKU_ID share this routine; the
    // list is owned here and destroyed on return.
    std::unique_ptr<IPickList> list = (PickLists->*create)(owner);
    if (!list) {  // no such window yet
        storeIdOfCode(Sender, Text, lookup, codeField, idField);
        return;
    }
    QString id;
    {
        WaitCursor wait;
        list->Open(Text);
        // Typing 12 when the first row's code is 12 stores its id with no window; when the first
        // row is 120 the list is shown.
        if (list->FirstCode() == Text)
            id = list->FirstId();
        else if (list->ShowModal())
            id = list->ResultId();
    }
    // id is still empty after a cancel, so the field loses its former value.
    putText(Sender, id);
}

ds::ClientDataSet *lookupSet(ds::ClientDataSet *TDM_db_lookup::*member)
{
    // Takes the member, not the dataset, because DM_db_lookup must be checked before it is
    // dereferenced.
    return DM_db_lookup ? DM_db_lookup->*member : nullptr;
}

}  // namespace

// ---- New records ----

void TDM_db_m::CDS_BUZAINewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "BUZAI_ID").SetAsString(NewRowId("STR_GET_BUZAI_ID"));
}

void TDM_db_m::CDS_B_KUBUNNewRecord(ds::ClientDataSet &DataSet)
{
    const QString id = NewRowId("STR_GET_B_KUBUN_ID");
    // The new id doubles as the first code, while B_LINK_ID is drawn from a procedure of its own.
    F(DataSet, "B_KUBUN_ID").SetAsString(id);
    F(DataSet, "B_KUBUN_CD").SetAsString(id);
    F(DataSet, "B_LINK_ID").SetAsString(NewRowId("STR_GET_B_LINK_ID"));
}

void TDM_db_m::CDS_CUSTMORNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "CUST_ID").SetAsString(NewRowId("STR_GET_CUST_ID"));
}

void TDM_db_m::CDS_SYAINNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "SYAIN_ID").SetAsString(NewRowId("STR_GET_SYAIN_ID"));
}

void TDM_db_m::CDS_HATTYUSAKINewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "HATTYUSAKI_ID").SetAsString(NewRowId("STR_GET_HATTYUSAKI_ID"));
    // A new supplier starts with the company's order-document texts.
    ds::ClientDataSet *src = lookupSet(&TDM_db_lookup::CDS_T_KAISYA_T);
    // An open, non-empty source is required; otherwise each text field of the new record is
    // cleared rather than filled.
    const bool haveSource = src && src->Active() && !src->IsEmpty();
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("T_KOMOKU%1_STR").arg(i);
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("T_KOMOKU%1").arg(i);
    // Twenty names, T_KOMOKU1_STR to T_KOMOKU10_STR and then T_KOMOKU1 to T_KOMOKU10, copied
    // between fields of the same name. A name the target lacks is skipped; one only the source
    // lacks is cleared.
    for (const QString &n : names) {
        ds::Field *dst = DataSet.FindField(n);
        if (!dst)
            continue;
        ds::Field *from = haveSource ? src->FindField(n) : nullptr;
        putValue(*dst, from ? from->Value() : QVariant());
    }
}

void TDM_db_m::CDS_H_SYOZOKUNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "SYOZOKU_ID").SetAsString(NewRowId("STR_GET_H_SYOZOKU_ID"));
}

void TDM_db_m::CDS_FORMATNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "FORMAT_ID").SetAsString(NewRowId("STR_GET_FORMAT_ID"));
    F(DataSet, "SU_FORMAT").SetAsString(NewSuFormat);
    F(DataSet, "SU_DECIMAL_FORMAT").SetAsString(NewSuDecimalFormat);
    F(DataSet, "TANKA_FORMAT").SetAsString(NewTankaFormat);
    F(DataSet, "TANKA_DECIMAL_FORMAT").SetAsString(NewTankaDecimalFormat);
}

void TDM_db_m::CDS_MIDASHI_KOMOKUNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "MIDASHI_KOMOKU_ID").SetAsString(NewRowId("STR_GET_MIDASHI_KOMOKU_ID"));
}

void TDM_db_m::FolderNewRecord(ds::ClientDataSet &DataSet, const char *kind)
{
    // Every name is built from kind: M gives the procedure STR_GET_M_FOLDER_ID and the fields
    // M_FOLDER_ID and M_FOLDER_CD. One id fills these two and LINK_ID, so a new folder starts with
    // all three equal.
    const QString k = QString::fromLatin1(kind);
    const QByteArray procedure = QStringLiteral("STR_GET_%1_FOLDER_ID").arg(k).toLatin1();
    const QString id = NewRowId(procedure.constData());
    DataSet.FieldByName(k + QStringLiteral("_FOLDER_ID")).SetAsString(id);
    DataSet.FieldByName(k + QStringLiteral("_FOLDER_CD")).SetAsString(id);
    DataSet.FieldByName(QStringLiteral("LINK_ID")).SetAsString(id);
}

void TDM_db_m::CDS_M_FOLDERNewRecord(ds::ClientDataSet &DataSet)
{
    FolderNewRecord(DataSet, "M");
}

// ---- Material prices and rates ----

void TDM_db_m::CDS_BUZAINEBIKI_RITSUChange(ds::Field &Sender)
{
    // Set while a price handler writes the rate; without this return the rate would recompute the
    // price the user just typed.
    if (TANKA_CHANGE_FLG)
        return;
    FlagGuard g(RITSU_CHANGE_FLG, true, false);
    priceFromRate(Sender.DataSet(), "NEBIKI_RITSU", "M_TANKA");
}

void TDM_db_m::CDS_BUZAISHIKIRI_RITSUChange(ds::Field &Sender)
{
    if (TANKA_CHANGE_FLG)
        return;
    FlagGuard g(RITSU_CHANGE_FLG, true, false);
    priceFromRate(Sender.DataSet(), "SHIKIRI_RITSU", "Y_TANKA");
}

void TDM_db_m::CDS_BUZAIM_TANKAChange(ds::Field &Sender)
{
    // A price written by priceFromRate ends here, so a rounded price does not feed back into the
    // typed rate.
    if (RITSU_CHANGE_FLG)
        return;
    FlagGuard g(TANKA_CHANGE_FLG, true, false);
    rateFromPrice(Sender.DataSet(), "M_TANKA", "NEBIKI_RITSU");
}

void TDM_db_m::CDS_BUZAIY_TANKAChange(ds::Field &Sender)
{
    if (RITSU_CHANGE_FLG)
        return;
    FlagGuard g(TANKA_CHANGE_FLG, true, false);
    rateFromPrice(Sender.DataSet(), "Y_TANKA", "SHIKIRI_RITSU");
}

void TDM_db_m::CDS_BUZAITEIKAChange(ds::Field &Sender)
{
    // The prices stay; both rates follow the new list price.
    CDS_BUZAIM_TANKAChange(Sender);
    // Both handlers use the sender only for its dataset, so TEIKA can stand in for the price
    // fields, and TANKA_CHANGE_FLG keeps the new rates from changing the prices. With M_TANKA
    // 1,300, a list price going from 2,000 to 2,500 takes NEBIKI_RITSU from 65 to 52.
    CDS_BUZAIY_TANKAChange(Sender);
}

namespace buzai {

std::optional<Money> ProfitRate(Money mTanka, Money yTanka)
{
    // Tested first, so with both prices 0 the result is none, not 100.
    if (mTanka.isZero())
        return std::nullopt;
    if (yTanka.isZero())
        return kHundred;
    try {
        // A price of 1,250 at cost 1,000 gives 20; a cost above the price gives a negative rate,
        // such as -25 for 1,000 and 1,250.
        return Money::mulDiv(mTanka - yTanka, kHundred, mTanka);
    } catch (const ds::DataSetError &e) {
        // The rate's caption goes in front, so the message tells which figure did not fit.
        throw ds::DataSetError(QStringLiteral("粗利率：") + e.text());
    }
}

}  // namespace buzai

void TDM_db_m::CDS_BUZAICalcFields(ds::ClientDataSet &DataSet)
{
    ds::Field &rieki = F(DataSet, "RIEKI_RITSU");
    // The test asks whether there is a rate, not whether it is 0: equal prices show 0, a missing
    // selling price shows an empty field.
    if (const std::optional<Money> rate = buzai::ProfitRate(num(F(DataSet, "M_TANKA")), num(F(DataSet, "Y_TANKA"))))
        putMoney(rieki, *rate);
    else
        clear(rieki);
}

// ---- Id fields shown as codes ----

void TDM_db_m::CUST_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    // The display flag is ignored, so the editor also starts from the code, which CUST_IDSetText
    // can read back.
    Text = codeOfId(Sender, lookupSet(&TDM_db_lookup::CDS_T_CUSTMOR), "CUST_ID", "CUST_CD");
}

void TDM_db_m::CUST_IDSetText(ds::Field &Sender, const QString &Text)
{
    storeIdThroughPickList(Sender, Text, &IPickLists::CreateCustList, WindowOwner,
                           lookupSet(&TDM_db_lookup::CDS_T_CUSTMOR), "CUST_CD", "CUST_ID");
}

void TDM_db_m::SYAIN_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    Text = codeOfId(Sender, lookupSet(&TDM_db_lookup::CDS_T_SYAIN), "SYAIN_ID", "SYAIN_CD");
}

void TDM_db_m::SYAIN_IDSetText(ds::Field &Sender, const QString &Text)
{
    // No pick list here: an unknown code clears the field without asking.
    storeIdOfCode(Sender, Text, lookupSet(&TDM_db_lookup::CDS_T_SYAIN), "SYAIN_CD", "SYAIN_ID");
}

void TDM_db_m::FORMAT_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    Text = codeOfId(Sender, lookupSet(&TDM_db_lookup::CDS_T_FORMAT), "FORMAT_ID", "FORMAT_CD");
}

void TDM_db_m::FORMAT_IDSetText(ds::Field &Sender, const QString &Text)
{
    storeIdOfCode(Sender, Text, lookupSet(&TDM_db_lookup::CDS_T_FORMAT), "FORMAT_CD", "FORMAT_ID");
}

void TDM_db_m::HATTYUSAKI_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    Text = codeOfId(Sender, lookupSet(&TDM_db_lookup::CDS_T_HATTYUSAKI), "HATTYUSAKI_ID", "HATTYUSAKI_CD");
}

void TDM_db_m::HATTYUSAKI_IDSetText(ds::Field &Sender, const QString &Text)
{
    storeIdOfCode(Sender, Text, lookupSet(&TDM_db_lookup::CDS_T_HATTYUSAKI), "HATTYUSAKI_CD", "HATTYUSAKI_ID");
}

void TDM_db_m::CDS_HATTYUSAKISYOZOKU_IDGetText(ds::Field &Sender, QString &Text, bool)
{
    Text = codeOfId(Sender, lookupSet(&TDM_db_lookup::CDS_T_H_SYOZOKU), "SYOZOKU_ID", "SYOZOKU_CD");
}

void TDM_db_m::CDS_HATTYUSAKISYOZOKU_IDSetText(ds::Field &Sender, const QString &Text)
{
    storeIdThroughPickList(Sender, Text, &IPickLists::CreateHSyozokuList, WindowOwner,
                           lookupSet(&TDM_db_lookup::CDS_T_H_SYOZOKU), "SYOZOKU_CD", "SYOZOKU_ID");
}

// ---- List rows ----

void TDM_db_m::CDS_Q_SYAINCalcFields(ds::ClientDataSet &DataSet)
{
    // The separating space is added even when YUBIN is empty. The handler serves three list
    // datasets, each of which needs YUBIN, ADDRESS1 to ADDRESS5 and ADDRESS.
    QString a = F(DataSet, "YUBIN").AsString() + QLatin1Char(' ');
    for (const char *n : {"ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5"})
        a += F(DataSet, n).AsString();
    putText(F(DataSet, "ADDRESS"), a);
}

void TDM_db_m::CDS_Q_FORMATCalcFields(ds::ClientDataSet &DataSet)
{
    // Each flag has three outcomes: × when checking is turned off and the disk is not touched, ○
    // when the file exists, and empty when it does not or no path is set.
    const bool check = TEMPLATE_PATH_CHK_FLG == u"True";
    const QString none = QStringLiteral("×");
    for (auto [path, flag] : {std::pair{"XLS_PATH1", "EXISTS_FLG1"}, std::pair{"XLS_PATH2", "EXISTS_FLG2"}}) {
        if (!check) {
            putText(F(DataSet, flag), none);
            continue;
        }
        const QString file = F(DataSet, path).AsString();
        // isFile is false for a folder, so a path that names one counts as missing.
        const bool exists = !file.isEmpty() && QFileInfo(file).isFile();
        putText(F(DataSet, flag), exists ? QStringLiteral("○") : QString());
    }
}

// ---- Attaching ----

void TDM_db_m::AttachMasterRules()
{
    auto onNew = [](ds::ClientDataSet *d, ds::ClientDataSet::Event e) {
        if (d)
            d->OnNewRecord = std::move(e);
    };
    onNew(CDS_BUZAI, [this](ds::ClientDataSet &d) { CDS_BUZAINewRecord(d); });
    onNew(CDS_B_KUBUN, [this](ds::ClientDataSet &d) { CDS_B_KUBUNNewRecord(d); });
    onNew(CDS_CUSTMOR, [this](ds::ClientDataSet &d) { CDS_CUSTMORNewRecord(d); });
    onNew(CDS_SYAIN, [this](ds::ClientDataSet &d) { CDS_SYAINNewRecord(d); });
    onNew(CDS_HATTYUSAKI, [this](ds::ClientDataSet &d) { CDS_HATTYUSAKINewRecord(d); });
    onNew(CDS_H_SYOZOKU, [this](ds::ClientDataSet &d) { CDS_H_SYOZOKUNewRecord(d); });
    onNew(CDS_FORMAT, [this](ds::ClientDataSet &d) { CDS_FORMATNewRecord(d); });
    onNew(CDS_MIDASHI_KOMOKU, [this](ds::ClientDataSet &d) { CDS_MIDASHI_KOMOKUNewRecord(d); });
    onNew(CDS_M_FOLDER, [this](ds::ClientDataSet &d) { CDS_M_FOLDERNewRecord(d); });

    if (ds::ClientDataSet *b = CDS_BUZAI) {
        auto change = [b](const char *name, void (TDM_db_m::*h)(ds::Field &), TDM_db_m *self) {
            // The handler sits on the field object, so fields created after this call would have
            // no rule.
            if (ds::Field *f = b->FindField(QLatin1String(name)))
                f->OnChange = [self, h](ds::Field &x) { (self->*h)(x); };
        };
        change("TEIKA", &TDM_db_m::CDS_BUZAITEIKAChange, this);
        change("NEBIKI_RITSU", &TDM_db_m::CDS_BUZAINEBIKI_RITSUChange, this);
        change("M_TANKA", &TDM_db_m::CDS_BUZAIM_TANKAChange, this);
        change("SHIKIRI_RITSU", &TDM_db_m::CDS_BUZAISHIKIRI_RITSUChange, this);
        change("Y_TANKA", &TDM_db_m::CDS_BUZAIY_TANKAChange, this);
        b->OnCalcFields = [this](ds::ClientDataSet &d) { CDS_BUZAICalcFields(d); };
    }
    // How materials show their figures: the window's rows their prices and
    // amounts, the editor its quantities, prices and rates as well.
    auto format = [](ds::ClientDataSet *d, std::initializer_list<const char *> names, const char *fmt) {
        if (d)
            for (const char *name : names)
                if (ds::Field *f = d->FindField(QLatin1String(name)))
                    f->DisplayFormat = QLatin1String(fmt);
    };
    format(CDS_Q_BUZAI, {"M_SU", "Y_SU"}, ",0.####");
    format(CDS_Q_BUZAI, {"TEIKA", "M_TANKA", "Y_TANKA"}, ",0.##");
    format(CDS_Q_BUZAI, {"M_KEI", "Y_KEI"}, ",0");
    format(CDS_BUZAI, {"M_SU", "Y_SU"}, ",0.####");
    format(CDS_BUZAI, {"TEIKA", "M_TANKA", "Y_TANKA"}, ",0.##");
    format(CDS_BUZAI, {"NEBIKI_RITSU", "SHIKIRI_RITSU", "RIEKI_RITSU"}, "#.#### %");

    using GetText = void (TDM_db_m::*)(ds::Field &, QString &, bool);
    using SetText = void (TDM_db_m::*)(ds::Field &, const QString &);
    auto codeText = [this](ds::ClientDataSet *d, std::initializer_list<const char *> fields, GetText get,
                           SetText set) {
        if (!d)
            return;
        for (const char *name : fields) {
            ds::Field *f = d->FindField(QLatin1String(name));
            if (!f)
                continue;
            // The handlers keep a plain this pointer, so the module has to outlive the fields it
            // is attached to.
            f->OnGetText = [this, get](ds::Field &x, QString &t, bool display) { (this->*get)(x, t, display); };
            f->OnSetText = [this, set](ds::Field &x, const QString &t) { (this->*set)(x, t); };
        }
    };
    for (ds::ClientDataSet *d : {CDS_MITSUMORI, CDS_SEIKYU, CDS_KOJI})
        codeText(d, {"CUST_ID"}, &TDM_db_m::CUST_IDGetText, &TDM_db_m::CUST_IDSetText);
    for (ds::ClientDataSet *d : {CDS_MITSUMORI, CDS_TYUMON, CDS_SEIKYU, CDS_KOJI})
        codeText(d, {"SYAIN_ID"}, &TDM_db_m::SYAIN_IDGetText, &TDM_db_m::SYAIN_IDSetText);
    for (ds::ClientDataSet *d : {CDS_MITSUMORI, CDS_SEIKYU, CDS_YOSAN})
        codeText(d, {"FORMAT_ID"}, &TDM_db_m::FORMAT_IDGetText, &TDM_db_m::FORMAT_IDSetText);
    // CDS_TYUMON and CDS_KAISYA hold several format ids, all resolved by the same pair of handlers
    // against the same lookup set.
    codeText(CDS_TYUMON, {"H_FORMAT_ID", "U_FORMAT_ID"}, &TDM_db_m::FORMAT_IDGetText, &TDM_db_m::FORMAT_IDSetText);
    codeText(CDS_KAISYA, {"M_FORMAT_ID", "S_FORMAT_ID", "Y_FORMAT_ID", "T_FORMAT_ID", "U_FORMAT_ID"},
             &TDM_db_m::FORMAT_IDGetText, &TDM_db_m::FORMAT_IDSetText);
    for (ds::ClientDataSet *d : {CDS_MITSUMORI_SUB, CDS_BUZAI, CDS_TYUMON})
        codeText(d, {"HATTYUSAKI_ID"}, &TDM_db_m::HATTYUSAKI_IDGetText, &TDM_db_m::HATTYUSAKI_IDSetText);
    codeText(CDS_HATTYUSAKI, {"SYOZOKU_ID"}, &TDM_db_m::CDS_HATTYUSAKISYOZOKU_IDGetText,
             &TDM_db_m::CDS_HATTYUSAKISYOZOKU_IDSetText);

    for (ds::ClientDataSet *d : {CDS_Q_SYAIN, CDS_Q_CUSTMOR, CDS_Q_HATTYUSAKI})
        if (d)
            d->OnCalcFields = [this](ds::ClientDataSet &x) { CDS_Q_SYAINCalcFields(x); };
    if (CDS_Q_FORMAT)
        CDS_Q_FORMAT->OnCalcFields = [this](ds::ClientDataSet &x) { CDS_Q_FORMATCalcFields(x); };
}
