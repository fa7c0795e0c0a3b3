/*
 * Describes the datasets of the three data modules as a list of specs and builds the dataset
 * objects from it. DataSets() makes the list once and Find() looks a spec up by name.
 * BuildDataSets() first compares the specs with the members of the modules, in both directions,
 * then creates the datasets that are still null, lookup module first, since lookup fields point at
 * datasets that must already exist. defineFields() takes column types and lengths from the schema
 * tables, and a table, column or lookup target that can't be resolved throws a DataSetError. Event
 * handlers are attached last, when the fields are in place.
 */
#include "data/modules/catalogue.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/schema/schema_columns.h"
#include "platform/dataset/dataset.h"

#include <QHash>

#include <algorithm>
#include <deque>

namespace Catalogue {

namespace {

using K = ds::FieldKind;
using T = ds::FieldType;

// ---- Field types ----
constexpr TypeRef Str(int chars) { return {T::WideString, chars, nullptr}; }
// Holds only the reference, such as "T_KOJI.KOJI_CD"; type and length are read from the schema
// when the field is made. The bare pointer is stored, so the text must live as long as the
// catalogue.
constexpr TypeRef Like(const char *tableColumn) { return {T::WideString, 0, tableColumn}; }
constexpr TypeRef Float{T::Float, 0, nullptr};
// Within this namespace Money is a field type, Currency, and not the arithmetic class that the
// line calculations use.
constexpr TypeRef Money{T::Currency, 0, nullptr};
constexpr TypeRef Int{T::Integer, 0, nullptr};
constexpr TypeRef BigInt{T::LargeInt, 0, nullptr};
// A whole address (ADDRESS1..ADDRESS5) and the first four parts of it.
constexpr TypeRef Address = Str(400);
constexpr TypeRef Address1234 = Str(300);

using Fields = std::vector<FieldSpec>;

// Joins two field groups, the left one first. The order matters: fields are created in it, a
// lookup needs its key field ahead of it, and the lists sort by field position.
Fields operator+(Fields a, const Fields &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Field kinds ----
FieldSpec calc(const char *name, TypeRef t) { return {K::Calculated, name, t}; }
// Kept with the row: written by the calculation events or by the windows.
FieldSpec mem(const char *name, TypeRef t) { return {K::InternalCalc, name, t}; }
// A column the run-time SQL supplies beside the base table's columns.
FieldSpec col(const char *name, TypeRef t) { return {K::Data, name, t}; }
// `key` is the field of the dataset being described, `lookupKey` the one in the dataset looked
// into; left out, both have the same name. The type stays empty because defineFields() takes it
// from the result column.
FieldSpec look(const char *name, const char *dataSet, const char *key, const char *result,
               const char *lookupKey = nullptr)
{
    return {K::Lookup, name, {}, dataSet, key, result, lookupKey};
}

// ---- Lookup groups ----
Fields syainLookups()
{
    // For datasets that have a SYAIN_ID of their own; without that key field defineFields()
    // throws.
    return {look("SYAIN_CD", "CDS_T_SYAIN", "SYAIN_ID", "SYAIN_CD"),
            look("SYAIN_NAME", "CDS_T_SYAIN", "SYAIN_ID", "SYAIN_NAME"),
            look("SYAIN_TEL", "CDS_T_SYAIN", "SYAIN_ID", "TEL"),
            look("SYAIN_MAIL", "CDS_T_SYAIN", "SYAIN_ID", "MAIL"),
            look("IMAGE1", "CDS_T_SYAIN", "SYAIN_ID", "IMAGE1")};
}
// The names are parameters because a dataset can refer to several formats. CDS_KAISYA uses this
// five times, with keys such as M_FORMAT_ID, and each of them is matched against FORMAT_ID in the
// format table.
Fields formatLookups(const char *cdName, const char *nameName, const char *key)
{
    return {look(cdName, "CDS_T_FORMAT", key, "FORMAT_CD", "FORMAT_ID"),
            look(nameName, "CDS_T_FORMAT", key, "FORMAT_NAME", "FORMAT_ID")};
}
Fields supplierLookups()
{
    return {look("HATTYUSAKI_CD", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "HATTYUSAKI_CD"),
            look("HATTYUSAKI_NAME", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "HATTYUSAKI_NAME")};
}
// Two names out of the same supplier table, by different keys: the supplier of the estimate line
// and the one of the order. The second needs a TYUMON_HATTYUSAKI_ID field, so the callers put that
// column in front of this group.
Fields lineSupplierNames()
{
    return {look("HATTYUSAKI_NAME", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "HATTYUSAKI_NAME"),
            look("TYUMON_HATTYUSAKI_NAME", "CDS_T_HATTYUSAKI", "TYUMON_HATTYUSAKI_ID", "HATTYUSAKI_NAME",
                 "HATTYUSAKI_ID")};
}
// Not columns of the table, so they are never stored with the line. In the estimate lines
// CDS_MITSUMORI_SUBCalcFields() writes them, which the roll-up calls before each post.
Fields lineProfit()
{
    return {mem("RIEKI", Money), mem("RIEKI_RITSU", Money), mem("SYOKEI_RIEKI", Money),
            mem("SYOKEI_RIEKI_RITSU", Money)};
}

// ---- Columns supplied by the run-time SQL of the lists ----
Fields syainColumns()
{
    // Carries names that syainLookups() also uses, but here the values come with the query's own
    // rows. A dataset takes one group or the other.
    return {col("SYAIN_CD", Like("T_SYAIN.SYAIN_CD")), col("SYAIN_NAME", Like("T_SYAIN.SYAIN_NAME")),
            col("SYAIN_NAME_KANA", Like("T_SYAIN.SYAIN_NAME_KANA"))};
}
Fields resultColumns()
{
    // None of these refers to a schema column, so the types are given outright, Currency for the
    // rates as well.
    return {col("Y_ZAN", Money),         col("Y_ZAN_KOMI", Money),         col("Y_RIEKI", Money),
            col("Y_RIEKI_KOMI", Money),  col("Y_RIEKI_RITSU", Money),      col("Y_RIEKI_RITSU_KOMI", Money),
            col("T_RIEKI", Money),       col("T_RIEKI_KOMI", Money),       col("T_RIEKI_RITSU", Money),
            col("T_RIEKI_RITSU_KOMI", Money)};
}
// The invoice list's fields in the order of its select list (a field's
// position is the number the list sorts by).
Fields invoiceListColumns()
{
    Fields f;
    // Shorthand for a column supplied by the query and typed like a schema column. The fields have
    // to be added in select order, which is why table columns and joined ones are mixed here.
    auto m = [&f](const char *name, const char *like) { f.push_back(col(name, Like(like))); };
    m("S_ID", "T_SEIKYU.S_ID");
    m("S_FOLDER_ID", "T_SEIKYU.S_FOLDER_ID");
    m("S_FOLDER_NAME", "T_S_FOLDER.S_FOLDER_NAME");
    // No schema column is named for this one, so its type is given directly. It still takes a
    // position: IMG is field 4, and S_NO further down is field 8.
    f.push_back(col("IMG", Int));
    m("KOJI_ID", "T_SEIKYU.KOJI_ID");
    m("KOJI_CD", "T_KOJI.KOJI_CD");
    for (const char *c : {"JYOKYO_FLG", "S_NO", "S_DATE", "CUST_NAME", "KEISYO", "S_SAKI", "YUBIN", "ADDRESS1",
                          "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "TEL", "FAX", "KOJI_NAME", "KOJI_BASYO",
                          "S_KEI_KOMI", "NYUKIN"}) {
        // The spec keeps only a pointer to the joined text, "T_SEIKYU.S_NO" for example, so the
        // text has to outlive this function. A deque that grows at its end leaves the earlier
        // elements in place, and being static it is not freed on return.
        static std::deque<QByteArray> names;
        names.push_back("T_SEIKYU." + QByteArray(c));
        m(c, names.back().constData());
    }
    f.push_back(col("MISYU", Money));
    for (const char *c : {"TAX_RITSU", "TAX_HASU", "KEI_HASU", "TANKA_KUBUN", "S_BIKOU", "LOCK_FLG"}) {
        static std::deque<QByteArray> names;
        names.push_back("T_SEIKYU." + QByteArray(c));
        m(c, names.back().constData());
    }
    // The employee columns belong between LOCK_FLG and the two dates. Moving this line would shift
    // the positions of INSERT_DATE and UPDATE_DATE, and with them the numbers the list sorts by.
    f = f + syainColumns();
    m("INSERT_DATE", "T_SEIKYU.INSERT_DATE");
    m("UPDATE_DATE", "T_SEIKYU.UPDATE_DATE");
    return f;
}
// The payment list's, likewise.
Fields paymentListColumns()
{
    Fields f;
    auto m = [&f](const char *name, const char *like) { f.push_back(col(name, Like(like))); };
    m("NYUKIN_ID", "T_NYUKIN.NYUKIN_ID");
    m("UCHIKIN_FLG", "T_NYUKIN.UCHIKIN_FLG");
    m("NYUKIN_DATE", "T_NYUKIN.NYUKIN_DATE");
    m("KOJI_ID", "T_NYUKIN.KOJI_ID");
    m("KOJI_CD", "T_KOJI.KOJI_CD");
    m("S_ID", "T_NYUKIN.S_ID");
    m("N_KEI_KOMI", "T_NYUKIN.N_KEI_KOMI");
    m("BIKOU", "T_NYUKIN.BIKOU");
    // From here on the columns belong to the invoice the payment refers to; S_ID above is still
    // the payment's own column.
    m("S_NO", "T_SEIKYU.S_NO");
    m("CUST_NAME", "T_SEIKYU.CUST_NAME");
    m("KOJI_NAME", "T_SEIKYU.KOJI_NAME");
    m("KOJI_BASYO", "T_SEIKYU.KOJI_BASYO");
    m("S_DATE", "T_SEIKYU.S_DATE");
    return f;
}
// The joined columns only, for a dataset that also gets the whole order table. orderListColumns()
// names the order's columns too and must not be combined with the table's.
Fields orderColumns()
{
    return Fields{col("KOJI_CD", Like("T_KOJI.KOJI_CD")), col("HATTYUSAKI_CD", Like("T_HATTYUSAKI.HATTYUSAKI_CD")),
                  col("HATTYUSAKI_NAME", Like("T_HATTYUSAKI.HATTYUSAKI_NAME")),
                  col("HATTYUSAKI_NAME_KANA", Like("T_HATTYUSAKI.HATTYUSAKI_NAME_KANA"))} +
           syainColumns();
}
Fields orderListColumns()
{
    // The order list's fields in its select order (ORDER BY takes their numbers).
    Fields f;
    auto m = [&f](const char *name, const char *like) { f.push_back(col(name, Like(like))); };
    // One store serves both loops. It is static for the same reason as in the invoice list: the
    // specs point into its texts.
    static std::deque<QByteArray> names;
    for (const char *c : {"T_ID", "T_NO", "M_ID", "KOJI_ID"}) {
        names.push_back("T_TYUMON." + QByteArray(c));
        m(c, names.back().constData());
    }
    // The project code is fifth in the select list, in the middle of the order's own columns,
    // which is why those are added in two loops.
    m("KOJI_CD", "T_KOJI.KOJI_CD");
    for (const char *c : {"HATTYUSAKI_ID", "HAKKO_DATE", "KOJI_NAME", "KOJI_BASYO", "KOKI_S", "KOKI_E", "T_KEI", "T_TAX",
                          "T_KEI_KOMI", "SYAIN_ID", "TAX_RITSU", "TAX_HASU", "KEI_HASU", "TANKA_KUBUN", "T_BIKOU",
                          "LOCK_FLG", "JYOKYO_FLG"}) {
        names.push_back("T_TYUMON." + QByteArray(c));
        m(c, names.back().constData());
    }
    m("HATTYUSAKI_CD", "T_HATTYUSAKI.HATTYUSAKI_CD");
    m("HATTYUSAKI_NAME", "T_HATTYUSAKI.HATTYUSAKI_NAME");
    m("HATTYUSAKI_NAME_KANA", "T_HATTYUSAKI.HATTYUSAKI_NAME_KANA");
    return f + syainColumns();
}
// Gives the estimate list its fields in select order: the header columns, the computed results
// after T_KEI_KOMI, the rest of the header, the budget remark and the employee. A column added to
// the query has to be added at the same place here.
Fields estimateListColumns()
{
    Fields f;
    auto m = [&f](const char *name, const char *like) { f.push_back(col(name, Like(like))); };
    m("M_ID", "T_MITSUMORI.M_ID");
    m("M_FOLDER_ID", "T_MITSUMORI.M_FOLDER_ID");
    m("M_FOLDER_NAME", "T_M_FOLDER.M_FOLDER_NAME");
    f.push_back(col("IMG", Int));
    m("KOJI_ID", "T_MITSUMORI.KOJI_ID");
    m("KOJI_CD", "T_KOJI.KOJI_CD");
    for (const char *c : {"KEIYAKU_FLG", "JYOKYO_FLG", "M_NO", "M_DATE", "CUST_NAME", "KEISYO", "M_SAKI", "YUBIN",
                          "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "TEL", "FAX", "KOJI_NAME",
                          "KOJI_BASYO", "M_KEI", "M_TAX", "M_KEI_KOMI", "Y_KEI", "Y_TAX", "Y_KEI_KOMI", "T_KEI",
                          "T_TAX", "T_KEI_KOMI"}) {
        static std::deque<QByteArray> names;
        names.push_back("T_MITSUMORI." + QByteArray(c));
        m(c, names.back().constData());
    }
    f = f + resultColumns();
    for (const char *c : {"TAX_RITSU", "TAX_HASU", "KEI_HASU", "TANKA_KUBUN", "TAX_PRINT", "M_BIKOU", "LOCK_FLG"}) {
        static std::deque<QByteArray> names;
        names.push_back("T_MITSUMORI." + QByteArray(c));
        m(c, names.back().constData());
    }
    // The one column from the budget cover table, and not from the estimate header.
    m("Y_BIKOU", "T_MITSUMORI_Y.Y_BIKOU");
    f = f + syainColumns();
    m("INSERT_DATE", "T_MITSUMORI.INSERT_DATE");
    m("UPDATE_DATE", "T_MITSUMORI.UPDATE_DATE");
    return f;
}
// The number that goes with each text in the phrase history lists.
Fields historyCount() { return {col("SU", BigInt)}; }

std::vector<AggregateSpec> sums(std::initializer_list<const char *> fieldNames)
{
    // Names of the sums: "<FIELD>_SUM".
    static std::deque<QByteArray> names;  // keeps the texts alive for the table's lifetime
    // Each field adds two texts, and the spec points at the last two: "N_KEI_KOMI" gives the name
    // "N_KEI_KOMI_SUM" and the expression "SUM(N_KEI_KOMI)".
    std::vector<AggregateSpec> r;
    for (const char *f : fieldNames) {
        names.push_back(QByteArray(f) + "_SUM");
        names.push_back("SUM(" + QByteArray(f) + ")");
        r.push_back({names[names.size() - 2].constData(), names.back().constData()});
    }
    return r;
}

// Sums named "SUM_<FIELD>".
std::vector<AggregateSpec> sumsNamed(std::initializer_list<const char *> fieldNames)
{
    // Works like sums() with the name the other way round, "SUM_S_KEI_KOMI" for S_KEI_KOMI. An
    // aggregate is addressed by its name, so changing a dataset from one helper to the other
    // renames its totals.
    static std::deque<QByteArray> names;
    std::vector<AggregateSpec> r;
    for (const char *f : fieldNames) {
        names.push_back("SUM_" + QByteArray(f));
        names.push_back("SUM(" + QByteArray(f) + ")");
        r.push_back({names[names.size() - 2].constData(), names.back().constData()});
    }
    return r;
}

// Lets a dataset add hand-written aggregates, such as the profit rates, after its plain sums.
std::vector<AggregateSpec> operator+(std::vector<AggregateSpec> a, const std::vector<AggregateSpec> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr Module Main = Module::Main;
constexpr Module Lookup = Module::Lookup;
constexpr Module List = Module::List;
// ByKey and KeyAlone both end as WhereKeyOnly in defineFields(). The specs differ in that those
// with ByKey name a key field, while those with KeyAlone name none.
constexpr Apply ByKey = Apply::KeyField;
constexpr Apply KeyAlone = Apply::KeyAlone;
// Compares the old values of the stored columns when a row is written, so a change made elsewhere
// in the meantime is noticed. Columns from a join, and those in notCompared, are left out.
constexpr Apply AllCols = Apply::AllColumns;
// Records edited apart from any document stamp: the budget cover and the
// masters keep what another workstation stored meanwhile.
constexpr Apply KeyChanged = Apply::KeyAndChanged;

// Lists the specs by module. `columns` has three cases: left out, the dataset gets the whole
// table; empty, it gets no table column and `fields` must name them all; a list separated by
// semicolons gives just those. The order here does not settle the build order, since
// BuildDataSets() goes through the list once for each module.
std::vector<DataSetSpec> makeCatalogue()
{
    std::vector<DataSetSpec> c;
    // Only a size hint. Find() keeps pointers into the finished list in DataSets(), not into this
    // local one.
    c.reserve(120);

    // ======== Main module: documents ========
    c.push_back({.name = "CDS_MITSUMORI", .module = Main, .sql = "SELECT * FROM T_MITSUMORI  WHERE M_ID = :M_ID",
                 .table = "T_MITSUMORI", .apply = ByKey, .keyField = "M_ID", .seikika = true, .dateFields = "M_DATE",
                 .postalCode = true,
                 .fields = Fields{mem("ADDRESS", Address), mem("KOJI_KEI_RIEKI", Money),
                                  mem("KOJI_KEI_RIEKI_RITSU", Money), mem("KEI_RIEKI", Money),
                                  mem("KEI_RIEKI_RITSU", Money), mem("KEI_KOMI_RIEKI", Money),
                                  mem("KEI_KOMI_RIEKI_RITSU", Money), mem("ADDRESS1234", Address1234)} +
                           formatLookups("FORMAT_CD", "FORMAT_NAME", "FORMAT_ID") + syainLookups() +
                           Fields{look("M_FOLDER_NAME", "CDS_T_M_FOLDER", "M_FOLDER_ID", "M_FOLDER_NAME")}});
    // One record per estimate, under the same M_ID as the header but in a table and dataset of its
    // own, so it is compared and saved apart from the header.
    c.push_back({.name = "CDS_MITSUMORI_Y", .module = Main, .sql = "SELECT * FROM T_MITSUMORI_Y WHERE M_ID = :M_ID",
                 .table = "T_MITSUMORI_Y", .apply = KeyChanged, .keyField = "M_ID", .seikika = true});
    // The order by NODE_LEVEL puts parents ahead of their children, which Mitsumori_TreeBuild()
    // depends on: it attaches a line only to a parent it has already read.
    c.push_back({.name = "CDS_MITSUMORI_SUB", .module = Main,
                 .sql = "SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :M_ID AND M_PRINT_FLG IS NULL ORDER BY NODE_LEVEL, "
                        "P_M_LINK_ID, M_SUB_ID",
                 .table = "T_MITSUMORI_SUB", .apply = ByKey, .keyField = "M_SUB_ID", .seikika = true,
                 .fields = lineProfit() + supplierLookups()});
    // The same rows and fields as CDS_MITSUMORI_SUB, for reading beside it. Without `seikika` it
    // gets no checks before post, and AttachMitsumoriRules() is tied to the other dataset.
    c.push_back({.name = "CDS_MITSUMORI_READ", .module = Main,
                 .sql = "SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :M_ID AND M_PRINT_FLG IS NULL ORDER BY NODE_LEVEL, "
                        "P_M_LINK_ID, M_SUB_ID",
                 .table = "T_MITSUMORI_SUB", .apply = KeyAlone, .fields = lineProfit() + supplierLookups()});
    // Reads the same header row as CDS_MITSUMORI, with the budget and order results as extra
    // fields. Those are kept in memory with the row and are no columns of T_MITSUMORI.
    c.push_back({.name = "CDS_YOSAN", .module = Main, .sql = "SELECT * FROM T_MITSUMORI WHERE M_ID = :M_ID",
                 .table = "T_MITSUMORI", .apply = KeyAlone, .seikika = true,
                 .fields = Fields{mem("KOJI_KEI_ZAN", Money), mem("KOJI_KEI_RIEKI", Money),
                                  mem("KOJI_KEI_RIEKI_RITSU", Money), mem("KEI_RIEKI", Money),
                                  mem("KEI_RIEKI_RITSU", Money), mem("KEI_KOMI_RIEKI", Money),
                                  mem("KEI_KOMI_RIEKI_RITSU", Money), mem("T_HIKAZEI_KIKAN", Money),
                                  mem("T_KOJI_KEI_KIKAN", Money), mem("T_KOJI_KEI_RIEKI", Money),
                                  mem("T_KOJI_KEI_RIEKI_RITSU", Money), mem("T_KEI_KIKAN", Money),
                                  mem("T_TAX_KIKAN", Money), mem("T_KEI_KOMI_KIKAN", Money),
                                  mem("T_KEI_RIEKI", Money), mem("T_KEI_KOMI_RIEKI", Money),
                                  mem("T_KEI_RIEKI_RITSU", Money), mem("T_KEI_KOMI_RIEKI_RITSU", Money),
                                  mem("ZAN", Money), mem("ZAN_KOMI", Money),
                                  look("IMAGE1", "CDS_T_SYAIN", "SYAIN_ID", "IMAGE1"),
                                  look("SYAIN_CD", "CDS_T_SYAIN", "SYAIN_ID", "SYAIN_CD"),
                                  look("SYAIN_NAME", "CDS_T_SYAIN", "SYAIN_ID", "SYAIN_NAME")}});
    // Estimate lines side by side with their order lines. Both tables have columns such as
    // KOMOKU_NO and SHIYO, so the order's get a T_ prefix: T_SHIYO is typed like
    // T_TYUMON_SUB.SHIYO. The statement here is only the base; the joined columns need the SQL set
    // at run time.
    c.push_back({.name = "CDS_YOSAN_SUB", .module = Main, .sql = "SELECT * FROM T_MITSUMORI_SUB",
                 .table = "T_MITSUMORI_SUB", .apply = ByKey, .keyField = "T_SUB_ID",
                 .fields = Fields{col("T_ID", Like("T_TYUMON_SUB.T_ID")), col("T_SUB_ID", Like("T_TYUMON_SUB.T_SUB_ID")),
                                  col("T_KOMOKU_NO", Like("T_TYUMON_SUB.KOMOKU_NO")),
                                  col("T_KOMOKU_NAME", Like("T_TYUMON_SUB.KOMOKU_NAME")),
                                  col("T_SHIYO", Like("T_TYUMON_SUB.SHIYO")), col("T_SU", Money),
                                  col("T_TANI", Like("T_TYUMON_SUB.TANI")), col("T_TANKA", Like("T_TYUMON_SUB.T_TANKA")),
                                  col("T_KEI", Like("T_TYUMON_SUB.T_KEI")), col("T_SYOKEI", Like("T_TYUMON_SUB.T_SYOKEI")),
                                  col("T_TAX_FLG", Like("T_TYUMON_SUB.TAX_FLG")),
                                  col("TYUMON_HATTYUSAKI_ID", Like("T_TYUMON.HATTYUSAKI_ID")),
                                  col("T_NO", Like("T_TYUMON.T_NO")), col("HAKKO_DATE", Like("T_TYUMON.HAKKO_DATE")),
                                  col("T_JYOKYO_FLG", Like("T_TYUMON.JYOKYO_FLG")),
                                  col("T_BIKOU", Like("T_TYUMON_SUB.BIKOU")), mem("YOSAN_ZAN", Money),
                                  mem("YOSAN_ZAN_SYOKEI", Money), mem("TYUMON_RECORD_SU", Int), mem("NEBIKI", Money),
                                  mem("KIRIDASHI_FLG", Str(2))} +
                           lineSupplierNames()});
    // `dateFields` and `postalCode` name behaviour that wireHandlers() attaches: S_DATE gets the
    // date check and YUBIN the postal code search. Both fields must exist in the table.
    c.push_back({.name = "CDS_SEIKYU", .module = Main, .sql = "SELECT * FROM T_SEIKYU  WHERE S_ID = :S_ID",
                 .table = "T_SEIKYU", .apply = ByKey, .keyField = "S_ID", .seikika = true, .dateFields = "S_DATE",
                 .postalCode = true,
                 .fields = Fields{mem("UCHIKIN", Money), mem("SASHIHIKI", Money), mem("S_KEI_NUKI", Money),
                                  mem("ADDRESS", Address), mem("UCHIKIN_PLUS", Money), mem("ADDRESS1234", Address1234)} +
                           syainLookups() + formatLookups("FORMAT_CD", "FORMAT_NAME", "FORMAT_ID") +
                           Fields{look("S_FOLDER_NAME", "CDS_T_S_FOLDER", "S_FOLDER_ID", "S_FOLDER_NAME")}});
    // Sorted with parents first, like the estimate lines. It has no profit or supplier fields.
    c.push_back({.name = "CDS_SEIKYU_SUB", .module = Main,
                 .sql = "SELECT * FROM T_SEIKYU_SUB WHERE S_ID = :S_ID AND S_PRINT_FLG IS NULL ORDER BY NODE_LEVEL, "
                        "P_S_LINK_ID, S_SUB_ID",
                 .table = "T_SEIKYU_SUB", .apply = ByKey, .keyField = "S_SUB_ID", .seikika = true});
    // A second dataset on the same invoice lines, without handlers or a key field, so it can be
    // loaded without disturbing the one being edited.
    c.push_back({.name = "CDS_SEIKYU_READ", .module = Main,
                 .sql = "SELECT * FROM T_SEIKYU_SUB WHERE S_ID = :S_ID AND S_PRINT_FLG IS NULL ORDER BY NODE_LEVEL, "
                        "P_S_LINK_ID, S_SUB_ID",
                 .table = "T_SEIKYU_SUB", .apply = KeyAlone});
    // Only the payments marked '内金' on this invoice, oldest first; their total is read from the
    // aggregate N_KEI_KOMI_SUM.
    c.push_back({.name = "CDS_UCHIKIN_LIST", .module = Main,
                 .sql = "SELECT * FROM T_NYUKIN WHERE S_ID = :S_ID AND  UCHIKIN_FLG = '内金' ORDER BY NYUKIN_DATE, NYUKIN_ID",
                 .table = "T_NYUKIN", .apply = KeyAlone, .aggregates = sums({"N_KEI_KOMI"})});
    c.push_back({.name = "CDS_NYUKIN", .module = Main, .sql = "SELECT * FROM T_NYUKIN WHERE NYUKIN_ID = :NYUKIN_ID",
                 .table = "T_NYUKIN", .apply = AllCols, .keyField = "NYUKIN_ID",
                 // The payment's project is its invoice's, written by the save:
                 // a move of the invoice elsewhere moves the payment with it.
                 .notCompared = "KOJI_ID", .seikika = true,
                 .dateFields = "NYUKIN_DATE", .fields = {mem("KOJI_NAME", Like("T_KOJI.KOJI_NAME"))}});
    // The supplier's address, telephone and title come through lookups on HATTYUSAKI_ID, so they
    // follow the supplier master and are not stored with the order. That is also why there is no
    // postal code search here. The order has two print formats, under H_FORMAT_ID and U_FORMAT_ID.
    c.push_back({.name = "CDS_TYUMON", .module = Main, .sql = "SELECT * FROM T_TYUMON WHERE T_ID = :T_ID",
                 .table = "T_TYUMON", .apply = ByKey, .keyField = "T_ID", .seikika = true,
                 .dateFields = "HAKKO_DATE;KOKI_S;KOKI_E",
                 .fields = Fields{mem("M_NO", Like("T_MITSUMORI.M_NO")), mem("M_KOJI_NAME", Like("T_MITSUMORI.KOJI_NAME")),
                                  mem("ADDRESS", Address)} +
                           supplierLookups() +
                           Fields{look("KEISYO", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "KEISYO"),
                                  look("YUBIN", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "YUBIN"),
                                  look("ADDRESS1", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "ADDRESS1"),
                                  look("ADDRESS2", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "ADDRESS2"),
                                  look("ADDRESS3", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "ADDRESS3"),
                                  look("ADDRESS4", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "ADDRESS4"),
                                  look("ADDRESS5", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "ADDRESS5"),
                                  look("TEL", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "TEL"),
                                  look("FAX", "CDS_T_HATTYUSAKI", "HATTYUSAKI_ID", "FAX")} +
                           formatLookups("H_FORMAT_CD", "H_FORMAT_NAME", "H_FORMAT_ID") +
                           formatLookups("U_FORMAT_CD", "U_FORMAT_NAME", "U_FORMAT_ID") + syainLookups()});
    // Order lines are a flat list in id order, without the levels and parent links of estimate and
    // invoice lines.
    c.push_back({.name = "CDS_TYUMON_SUB", .module = Main,
                 .sql = "SELECT * FROM T_TYUMON_SUB WHERE T_ID = :T_ID ORDER BY T_SUB_ID", .table = "T_TYUMON_SUB",
                 .apply = ByKey, .keyField = "T_SUB_ID", .seikika = true});
    // Reads estimate lines, not order lines, whatever the name suggests. Unlike CDS_MITSUMORI_READ
    // it does not leave out rows with M_PRINT_FLG set.
    c.push_back({.name = "CDS_TYUMON_READ", .module = Main,
                 .sql = "SELECT * FROM T_MITSUMORI_SUB WHERE M_ID = :M_ID ORDER BY NODE_LEVEL, P_M_LINK_ID, M_SUB_ID",
                 .table = "T_MITSUMORI_SUB", .apply = KeyAlone,
                 .fields = Fields{col("TYUMON_HATTYUSAKI_ID", Like("T_TYUMON.HATTYUSAKI_ID"))} + lineSupplierNames()});
    // Takes only two of the employee fields, so it names them itself and does not use
    // syainLookups().
    c.push_back({.name = "CDS_KOJI", .module = Main, .sql = "SELECT * FROM T_KOJI WHERE KOJI_ID = :KOJI_ID",
                 .table = "T_KOJI", .apply = ByKey, .keyField = "KOJI_ID", .seikika = true,
                 .dateFields = "K_DATE;KOKI_S;KOKI_E", .postalCode = true,
                 .fields = {look("SYAIN_CD", "CDS_T_SYAIN", "SYAIN_ID", "SYAIN_CD"),
                            look("SYAIN_NAME", "CDS_T_SYAIN", "SYAIN_ID", "SYAIN_NAME"),
                            look("K_FOLDER_NAME", "CDS_T_K_FOLDER", "K_FOLDER_ID", "K_FOLDER_NAME")}});
    // A second dataset on the same project row, for its money results. It compares all stored
    // columns on saving, where CDS_KOJI goes by the key, and has no input checks.
    c.push_back({.name = "CDS_KOJI_KEI", .module = Main, .sql = "SELECT * FROM T_KOJI WHERE KOJI_ID = :KOJI_ID",
                 .table = "T_KOJI", .apply = AllCols, .keyField = "KOJI_ID",
                 .fields = {mem("MISEIKYU_KOMI", Money), mem("MISYU_KOMI", Money), mem("Y_ZAN_KOMI", Money),
                            mem("Y_RIEKI_KOMI", Money), mem("T_RIEKI_KOMI", Money), mem("Y_RIEKI_RITSU_KOMI", Money),
                            mem("T_RIEKI_RITSU_KOMI", Money)}});
    c.push_back({.name = "CDS_KEIYAKU", .module = Main, .sql = "SELECT * FROM T_kEIYAKU WHERE K_ID = :K_ID",
                 .table = "T_KEIYAKU", .apply = AllCols, .keyField = "K_ID", .seikika = true});

    // ======== Main module: masters, settings, folders ========
    c.push_back({.name = "CDS_KAISYA", .module = Main, .sql = "SELECT * FROM T_KAISYA", .table = "T_KAISYA",
                 .apply = AllCols, .seikika = true,
                 .fields = formatLookups("M_FORMAT_CD", "M_FORMAT_NAME", "M_FORMAT_ID") +
                           formatLookups("S_FORMAT_CD", "S_FORMAT_NAME", "S_FORMAT_ID") +
                           formatLookups("Y_FORMAT_CD", "Y_FORMAT_NAME", "Y_FORMAT_ID") +
                           formatLookups("T_FORMAT_CD", "T_FORMAT_NAME", "T_FORMAT_ID") +
                           formatLookups("U_FORMAT_CD", "U_FORMAT_NAME", "U_FORMAT_ID")});
    // These five follow one pattern, and the table name comes from the dataset's: "CDS_KAISYA_M"
    // loses its first four characters and becomes "T_KAISYA_M". A dataset whose table is named
    // otherwise can't be added to this loop.
    for (const char *n : {"CDS_KAISYA_M", "CDS_KAISYA_S", "CDS_KAISYA_T", "CDS_KAISYA_Y", "CDS_LOCK"}) {
        static std::deque<QByteArray> texts;
        const QByteArray table = "T_" + QByteArray(n).mid(4);
        texts.push_back(table);
        texts.push_back("SELECT * FROM " + table);
        // The two texts pushed last are the table name and the statement, in that order; swapping
        // the pushes above would swap them here as well.
        c.push_back({.name = n, .module = Main, .sql = texts.back().constData(),
                     .table = texts[texts.size() - 2].constData(), .apply = AllCols, .seikika = true});
    }
    // The single-record masters below are opened with the key as parameter. Saving compares the
    // key and the old values of the changed columns, so two people editing different columns of a
    // record don't collide.
    c.push_back({.name = "CDS_SYAIN", .module = Main, .sql = "SELECT * FROM T_SYAIN WHERE SYAIN_ID = :SYAIN_ID",
                 .table = "T_SYAIN", .apply = KeyChanged, .keyField = "SYAIN_ID", .seikika = true, .dateFields = "BIRTH",
                 .postalCode = true});
    // Unlike the neighbouring masters, a customer is saved only if none of its compared columns
    // was changed elsewhere.
    c.push_back({.name = "CDS_CUSTMOR", .module = Main, .sql = "SELECT * FROM T_CUSTMOR WHERE CUST_ID = :CUST_ID",
                 .table = "T_CUSTMOR", .apply = AllCols, .keyField = "CUST_ID", .seikika = true, .postalCode = true});
    c.push_back({.name = "CDS_HATTYUSAKI", .module = Main,
                 .sql = "SELECT * FROM T_HATTYUSAKI WHERE HATTYUSAKI_ID = :HATTYUSAKI_ID", .table = "T_HATTYUSAKI",
                 .apply = KeyChanged, .keyField = "HATTYUSAKI_ID", .seikika = true, .postalCode = true,
                 .fields = {look("SYOZOKU_CD", "CDS_T_H_SYOZOKU", "SYOZOKU_ID", "SYOZOKU_CD"),
                            look("SYOZOKU_NAME", "CDS_T_H_SYOZOKU", "SYOZOKU_ID", "SYOZOKU_NAME")}});
    c.push_back({.name = "CDS_H_SYOZOKU", .module = Main,
                 .sql = "SELECT * FROM T_H_SYOZOKU WHERE SYOZOKU_ID = :SYOZOKU_ID", .table = "T_H_SYOZOKU",
                 .apply = KeyChanged, .keyField = "SYOZOKU_ID", .seikika = true});
    // RIEKI_RITSU is worked out in the program here and kept with the row; in the list CDS_Q_BUZAI
    // the same name is a column of the query.
    c.push_back({.name = "CDS_BUZAI", .module = Main, .sql = "SELECT * FROM T_BUZAI WHERE BUZAI_ID = :BUZAI_ID",
                 .table = "T_BUZAI", .apply = KeyChanged, .keyField = "BUZAI_ID", .seikika = true,
                 .fields = Fields{mem("RIEKI_RITSU", Money)} + supplierLookups() +
                           Fields{look("B_KUBUN_NAME", "CDS_T_B_KUBUN", "B_KUBUN_ID", "B_KUBUN_NAME")}});
    c.push_back({.name = "CDS_B_KUBUN", .module = Main,
                 .sql = "SELECT * FROM T_B_KUBUN WHERE B_KUBUN_ID = :B_KUBUN_ID", .table = "T_B_KUBUN",
                 .apply = KeyChanged, .keyField = "B_KUBUN_ID", .seikika = true});
    // The text itself is the key, as in the phrase tables KOMOKU, SHIYO, TEKIYO and SYUKEI_NAME
    // below. Renaming an entry therefore changes its key.
    c.push_back({.name = "CDS_TANI", .module = Main, .sql = "SELECT * FROM T_TANI WHERE TANI = :TANI",
                 .table = "T_TANI", .apply = KeyChanged, .keyField = "TANI", .seikika = true});
    c.push_back({.name = "CDS_KOMOKU", .module = Main,
                 .sql = "SELECT * FROM T_KOMOKU WHERE KOMOKU_NAME = :KOMOKU_NAME", .table = "T_KOMOKU",
                 .apply = KeyChanged, .keyField = "KOMOKU_NAME", .seikika = true});
    c.push_back({.name = "CDS_SHIYO", .module = Main, .sql = "SELECT * FROM T_SHIYO WHERE SHIYO = :SHIYO",
                 .table = "T_SHIYO", .apply = KeyChanged, .keyField = "SHIYO", .seikika = true});
    c.push_back({.name = "CDS_TEKIYO", .module = Main, .sql = "SELECT * FROM T_TEKIYO WHERE TEKIYO = :TEKIYO",
                 .table = "T_TEKIYO", .apply = KeyChanged, .keyField = "TEKIYO", .seikika = true});
    c.push_back({.name = "CDS_MIDASHI_KOMOKU", .module = Main,
                 .sql = "SELECT * FROM T_MIDASHI_KOMOKU WHERE MIDASHI_KOMOKU_ID = :MIDASHI_KOMOKU_ID",
                 .table = "T_MIDASHI_KOMOKU", .apply = KeyChanged, .keyField = "MIDASHI_KOMOKU_ID", .seikika = true});
    c.push_back({.name = "CDS_JYOKYO_FLG", .module = Main,
                 .sql = "SELECT * FROM T_JYOKYO_FLG WHERE JYOKYO_FLG = :JYOKYO_FLG", .table = "T_JYOKYO_FLG",
                 .apply = KeyChanged, .keyField = "JYOKYO_FLG", .seikika = true});
    c.push_back({.name = "CDS_SYUKEI_NAME", .module = Main,
                 .sql = "SELECT * FROM T_SYUKEI_NAME WHERE SYUKEI_NAME = :SYUKEI_NAME", .table = "T_SYUKEI_NAME",
                 .apply = KeyChanged, .keyField = "SYUKEI_NAME", .seikika = true});
    // Opens the whole table without a parameter and has no key field; the old values alone
    // identify a row.
    c.push_back({.name = "CDS_SYUKEI_NAME_PRINT", .module = Main, .sql = "SELECT * FROM T_SYUKEI_NAME_PRINT",
                 .table = "T_SYUKEI_NAME_PRINT", .apply = AllCols});
    c.push_back({.name = "CDS_FORMAT", .module = Main, .sql = "SELECT * FROM T_FORMAT WHERE FORMAT_ID = :FORMAT_ID",
                 .table = "T_FORMAT", .apply = KeyChanged, .seikika = true});
    c.push_back({.name = "CDS_YOSAN_PRINT", .module = Main, .sql = "SELECT * FROM T_YOSAN_PRINT",
                 .table = "T_YOSAN_PRINT", .apply = AllCols});
    // Has a key, but loads all labels at once, unlike the masters that are opened one record at a
    // time.
    c.push_back({.name = "CDS_LABEL", .module = Main, .sql = "SELECT * FROM T_LABEL", .table = "T_LABEL",
                 .apply = KeyChanged, .keyField = "LABEL_ID", .seikika = true});
    c.push_back({.name = "CDS_M_FOLDER", .module = Main,
                 .sql = "SELECT * FROM T_M_FOLDER WHERE M_FOLDER_ID = :M_FOLDER_ID", .table = "T_M_FOLDER",
                 .apply = KeyChanged, .keyField = "M_FOLDER_ID", .seikika = true});
    c.push_back({.name = "CDS_S_FOLDER", .module = Main,
                 .sql = "SELECT * FROM T_S_FOLDER WHERE S_FOLDER_ID = :S_FOLDER_ID", .table = "T_S_FOLDER",
                 .apply = KeyChanged, .keyField = "S_FOLDER_ID", .seikika = true});
    c.push_back({.name = "CDS_K_FOLDER", .module = Main,
                 .sql = "SELECT * FROM T_K_FOLDER WHERE K_FOLDER_ID = :K_FOLDER_ID", .table = "T_K_FOLDER",
                 .apply = KeyChanged, .keyField = "K_FOLDER_ID", .seikika = true});

    // ======== Main module: lists, summaries, scratch ========
    c.push_back({.name = "CDS_Q_ZIP", .module = Main, .sql = "SELECT * FROM T_ZIP", .table = "T_ZIP",
                 .apply = AllCols, .zip = true});
    // Has neither table nor statement, so it is created without fields. Whoever uses it supplies
    // both at run time.
    c.push_back({.name = "CDS_TMP", .module = Main, .apply = AllCols});
    // ADDRESS is a calculated field here, not one kept with the row as in the document datasets.
    c.push_back({.name = "CDS_Q_SYAIN", .module = Main, .sql = "SELECT * FROM T_SYAIN", .table = "T_SYAIN",
                 .apply = AllCols, .fields = {calc("ADDRESS", Address)}});
    // The estimate list: the fields in the order of the list's select list
    // (a field's position is the number the list sorts by).
    c.push_back({.name = "CDS_Q_MITSUMORI", .module = Main, .sql = "SELECT * FROM T_MITSUMORI ORDER BY M_ID",
                 .table = "T_MITSUMORI", .columns = "", .apply = AllCols, .keyField = "M_ID",
                 .fields = estimateListColumns(),
                 .aggregates = sumsNamed({"M_KEI", "M_KEI_KOMI", "Y_KEI", "Y_KEI_KOMI", "T_KEI", "T_KEI_KOMI", "Y_ZAN",
                                          "Y_ZAN_KOMI", "Y_RIEKI", "Y_RIEKI_KOMI", "T_RIEKI", "T_RIEKI_KOMI"}) +
                               std::vector<AggregateSpec>{
                                   {"SUM_Y_RIEKI_RITSU", "SUM(Y_RIEKI) / SUM(M_KEI) * 100"},
                                   {"SUM_Y_RIEKI_RITSU_KOMI", "SUM(Y_RIEKI_KOMI) / SUM(M_KEI_KOMI) * 100"},
                                   {"SUM_T_RIEKI_RITSU", "SUM(T_RIEKI) / SUM(M_KEI) * 100"},
                                   {"SUM_T_RIEKI_RITSU_KOMI", "SUM(T_RIEKI_KOMI) / SUM(M_KEI_KOMI) * 100"}}});
    c.push_back({.name = "CDS_Q_CUSTMOR", .module = Main, .sql = "SELECT * FROM T_CUSTMOR ORDER BY CUST_CD",
                 .table = "T_CUSTMOR", .apply = AllCols, .fields = {calc("ADDRESS", Address)}});
    // Rows of T_TMP with the description of a target column beside them. The extra fields are
    // typed like those of T_COLUMN, so a description copied from there fits.
    c.push_back({.name = "CDS_IMPORT_COLUMN", .module = Main, .sql = "SELECT * FROM T_TMP", .table = "T_TMP",
                 .apply = AllCols, .seikika = true,
                 .fields = {mem("CSV_STR", Str(1000)), mem("COL_ID", Like("T_COLUMN.COL_ID")),
                            mem("COL_NAME", Like("T_COLUMN.COL_NAME")), mem("COL_CAPTION", Like("T_COLUMN.COL_CAPTION")),
                            mem("COL_KUBUN", Like("T_COLUMN.COL_KUBUN")),
                            mem("CSV_IMPORT_LENGTH", Like("T_COLUMN.CSV_IMPORT_LENGTH"))}});
    c.push_back({.name = "CDS_Q_H_SYOZOKU", .module = Main, .sql = "SELECT * FROM T_H_SYOZOKU ORDER BY SYOZOKU_CD",
                 .table = "T_H_SYOZOKU", .apply = AllCols});
    c.push_back({.name = "CDS_Q_HATTYUSAKI", .module = Main, .sql = "SELECT * FROM T_HATTYUSAKI",
                 .table = "T_HATTYUSAKI", .apply = AllCols,
                 .fields = {col("SYOZOKU_CD", Like("T_H_SYOZOKU.SYOZOKU_CD")),
                            col("SYOZOKU_NAME", Like("T_H_SYOZOKU.SYOZOKU_NAME")), calc("ADDRESS", Address)}});
    // The select list and orderListColumns() must stay in the same order, because the list sorts
    // by field number. `columns` is empty since those fields already include the order's own
    // columns; naming the table alone would add them a second time.
    c.push_back({.name = "CDS_Q_TYUMON", .module = Main,
                 .sql = "SELECT T.T_ID, T.T_NO, T.M_ID, T.KOJI_ID, K.KOJI_CD, T.HATTYUSAKI_ID, T.HAKKO_DATE, "
                        "T.KOJI_NAME, T.KOJI_BASYO, T.KOKI_S, T.KOKI_E, T.T_KEI, T.T_TAX, T.T_KEI_KOMI, T.SYAIN_ID, "
                        "T.TAX_RITSU, T.TAX_HASU, T.KEI_HASU, T.TANKA_KUBUN, T.T_BIKOU, T.LOCK_FLG, T.JYOKYO_FLG, "
                        "H.HATTYUSAKI_CD, H.HATTYUSAKI_NAME, H.HATTYUSAKI_NAME_KANA, S.SYAIN_CD, S.SYAIN_NAME, "
                        "S.SYAIN_NAME_KANA FROM T_TYUMON T LEFT OUTER JOIN T_KOJI K ON T.KOJI_ID = K.KOJI_ID "
                        "LEFT OUTER JOIN T_HATTYUSAKI H ON T.HATTYUSAKI_ID = H.HATTYUSAKI_ID "
                        "LEFT OUTER JOIN T_SYAIN S ON T.SYAIN_ID = S.SYAIN_ID ORDER BY T.T_ID",
                 .table = "T_TYUMON", .columns = "", .apply = AllCols, .keyField = "T_ID",
                 .fields = orderListColumns(), .aggregates = sumsNamed({"T_KEI_KOMI"})});
    // The condition keeps out any supplier that has an id, so opening it gives the structure and
    // not the supplier list. The summary rows and their amounts are filled in by the program, and
    // apart from HATTYUSAKI_ID the fields are in memory only.
    c.push_back({.name = "CDS_YOSAN_SYUKEI", .module = Main,
                 .sql = "SELECT HATTYUSAKI_ID FROM T_HATTYUSAKI WHERE HATTYUSAKI_ID IS NULL;", .table = "T_HATTYUSAKI",
                 .columns = "HATTYUSAKI_ID", .apply = KeyAlone,
                 .fields = {mem("HATTYUSAKI_CD", Like("T_HATTYUSAKI.HATTYUSAKI_CD")),
                            mem("HATTYUSAKI_NAME", Like("T_HATTYUSAKI.HATTYUSAKI_NAME")),
                            mem("HATTYUSAKI_NAME_KANA", Like("T_HATTYUSAKI.HATTYUSAKI_NAME_KANA")), mem("M_KEI", Float),
                            mem("Y_KEI", Float), mem("T_KEI", Float), mem("YOSAN_ZAN", Money), mem("SORT_ID", Int),
                            mem("SORT_ID2", Int)}});
    // Category and supplier names are joined by the query, so the list does not need the lookup
    // datasets that CDS_BUZAI uses for them.
    c.push_back({.name = "CDS_Q_BUZAI", .module = Main, .sql = "SELECT * FROM T_BUZAI", .table = "T_BUZAI",
                 .apply = AllCols,
                 .fields = Fields{col("B_KUBUN_NAME", Like("T_B_KUBUN.B_KUBUN_NAME")), col("RIEKI_RITSU", Money)} +
                           Fields{col("HATTYUSAKI_CD", Like("T_HATTYUSAKI.HATTYUSAKI_CD")),
                                  col("HATTYUSAKI_NAME", Like("T_HATTYUSAKI.HATTYUSAKI_NAME"))}});
    // The two flags are calculated for each row and are not part of the format table.
    c.push_back({.name = "CDS_Q_FORMAT", .module = Main, .sql = "SELECT * FROM T_FORMAT", .table = "T_FORMAT",
                 .apply = AllCols, .fields = {calc("EXISTS_FLG1", Str(2)), calc("EXISTS_FLG2", Str(2))}});
    // The invoice and payment lists: the fields of their select lists.
    c.push_back({.name = "CDS_Q_SEIKYU", .module = Main, .sql = "SELECT * FROM T_SEIKYU ORDER BY S_ID",
                 .table = "T_SEIKYU", .columns = "", .apply = AllCols, .keyField = "S_ID",
                 .fields = invoiceListColumns(), .aggregates = sumsNamed({"S_KEI_KOMI", "NYUKIN", "MISYU"})});
    // Only the payment's amount is summed, under the name SUM_N_KEI_KOMI.
    c.push_back({.name = "CDS_Q_NYUKIN", .module = Main, .sql = "SELECT * FROM T_NYUKIN ORDER BY NYUKIN_ID",
                 .table = "T_NYUKIN", .columns = "", .apply = AllCols, .keyField = "NYUKIN_ID",
                 .fields = paymentListColumns(), .aggregates = sumsNamed({"N_KEI_KOMI"})});
    // The project table's columns come first, then the joined and computed ones. The overall
    // profit rates divide the sums and do not average the rows: profits of 100 on 1,000 and 900 on
    // 3,000 give 25 percent, where the mean of 10 and 30 would be 20. A filter on the list changes
    // the sums and the rates together.
    c.push_back({.name = "CDS_Q_KOJI", .module = Main, .sql = "SELECT * FROM T_KOJI ORDER BY KOJI_ID",
                 .table = "T_KOJI", .apply = AllCols,
                 .fields = Fields{col("K_FOLDER_NAME", Like("T_K_FOLDER.K_FOLDER_NAME")), col("IMG", Int)} +
                           syainColumns() + Fields{col("MISEIKYU_KOMI", Money), col("MISYU_KOMI", Money)} +
                           resultColumns(),
                 .aggregates = sums({"M_KEI_KOMI", "S_KEI_KOMI", "N_KEI_KOMI", "MISEIKYU_KOMI", "MISYU_KOMI",
                                     "Y_KEI_KOMI", "T_KEI_KOMI", "Y_ZAN_KOMI", "Y_RIEKI_KOMI", "T_RIEKI_KOMI"}) +
                               std::vector<AggregateSpec>{
                                   {"Y_RIEKI_RITSU_KOMI_SUM", "SUM(Y_RIEKI_KOMI) / SUM(M_KEI_KOMI) * 100"},
                                   {"T_RIEKI_RITSU_KOMI_SUM", "SUM(T_RIEKI_KOMI) / SUM(M_KEI_KOMI) * 100"}}});
    // The estimates of a project: the full header table with folder name, picture number and
    // employee from the run-time query.
    c.push_back({.name = "CDS_KOJI_MITSUMORI", .module = Main, .sql = "SELECT * FROM T_MITSUMORI",
                 .table = "T_MITSUMORI", .apply = AllCols,
                 .fields = Fields{col("M_FOLDER_NAME", Like("T_M_FOLDER.M_FOLDER_NAME")), col("IMG", Int)} +
                           syainColumns()});
    c.push_back({.name = "CDS_KOJI_KEIYAKU", .module = Main, .sql = "SELECT * FROM T_KEIYAKU", .table = "T_KEIYAKU",
                 .apply = AllCols, .fields = syainColumns()});
    c.push_back({.name = "CDS_KOJI_SEIKYU", .module = Main, .sql = "SELECT * FROM T_SEIKYU", .table = "T_SEIKYU",
                 .apply = AllCols,
                 .fields = Fields{col("S_FOLDER_NAME", Like("T_S_FOLDER.S_FOLDER_NAME")), col("IMG", Int)} +
                           syainColumns()});
    // The project's payments with their invoices.
    c.push_back({.name = "CDS_KOJI_NYUKIN", .module = Main, .sql = "SELECT * FROM T_SEIKYU", .table = "T_SEIKYU",
                 .apply = AllCols,
                 .fields = {col("NYUKIN_ID", Like("T_NYUKIN.NYUKIN_ID")), col("UCHIKIN_FLG", Like("T_NYUKIN.UCHIKIN_FLG")),
                            col("NYUKIN_DATE", Like("T_NYUKIN.NYUKIN_DATE")),
                            col("N_KEI_KOMI", Like("T_NYUKIN.N_KEI_KOMI")), col("BIKOU", Like("T_NYUKIN.BIKOU"))}});
    // Gets the order table's columns from the schema and only the joined ones from orderColumns(),
    // unlike CDS_Q_TYUMON, which lists them all.
    c.push_back({.name = "CDS_KOJI_TYUMON", .module = Main, .sql = "SELECT * FROM T_TYUMON", .table = "T_TYUMON",
                 .apply = AllCols, .fields = orderColumns()});
    // Used for the total over several estimates, read from M_KEI_KOMI_SUM.
    c.push_back({.name = "CDS_MITSUMORI_GOKEI", .module = Main, .sql = "SELECT * FROM T_MITSUMORI ORDER BY M_ID",
                 .table = "T_MITSUMORI", .apply = AllCols,
                 .fields = Fields{col("M_FOLDER_NAME", Like("T_M_FOLDER.M_FOLDER_NAME")), col("IMG", Int)} +
                           syainColumns() + Fields{col("KOJI_CD", Like("T_KOJI.KOJI_CD"))},
                 .aggregates = sums({"M_KEI_KOMI"})});
    // Holds old and new ids side by side while a category tree is copied. The NEW_ fields are in
    // memory only, so the stored links stay as they are, and the order by NODE_LEVEL brings a
    // parent ahead of its children.
    c.push_back({.name = "CDS_B_KUBUN_COPY_TMP", .module = Main,
                 .sql = "SELECT * FROM T_B_KUBUN ORDER BY NODE_LEVEL, P_B_LINK_ID, B_KUBUN_CD", .table = "T_B_KUBUN",
                 .apply = AllCols,
                 .fields = {mem("NEW_B_KUBUN_ID", Like("T_B_KUBUN.B_KUBUN_ID")),
                            mem("NEW_B_LINK_ID", Like("T_B_KUBUN.B_LINK_ID")),
                            mem("NEW_P_B_LINK_ID", Like("T_B_KUBUN.P_B_LINK_ID")),
                            mem("NEW_NODE_LEVEL", Like("T_B_KUBUN.NODE_LEVEL"))}});

    // ======== Lookup module, in the order they are opened ========
    struct LookupRow {
        const char *name, *table, *sql;
    };
    // The targets of the look() fields above are all in this table. A lookup field naming a
    // dataset that is not built by then makes defineFields() throw.
    static const LookupRow lookups[] = {
        {"CDS_T_KAISYA", "T_KAISYA", "SELECT * FROM T_KAISYA"},
        {"CDS_T_KAISYA_M", "T_KAISYA_M", "SELECT * FROM T_KAISYA_M"},
        {"CDS_T_KAISYA_Y", "T_KAISYA_Y", "SELECT * FROM T_KAISYA_Y"},
        {"CDS_T_KAISYA_S", "T_KAISYA_S", "SELECT * FROM T_KAISYA_S"},
        {"CDS_T_KAISYA_T", "T_KAISYA_T", "SELECT * FROM T_KAISYA_T"},
        {"CDS_T_H_SYOZOKU", "T_H_SYOZOKU", "SELECT * FROM T_H_SYOZOKU"},
        {"CDS_T_CUSTMOR", "T_CUSTMOR", "SELECT * FROM T_CUSTMOR ORDER BY CUST_ID"},
        {"CDS_T_SYAIN", "T_SYAIN", "SELECT * FROM T_SYAIN ORDER BY SYAIN_CD"},
        {"CDS_T_HATTYUSAKI", "T_HATTYUSAKI", "SELECT * FROM T_HATTYUSAKI"},
        {"CDS_T_B_KUBUN", "T_B_KUBUN", "SELECT * FROM T_B_KUBUN ORDER BY B_KUBUN_CD, B_KUBUN_ID"},
        {"CDS_T_FORMAT", "T_FORMAT", "SELECT * FROM T_FORMAT"},
        {"CDS_T_XLS_COL", "T_XLS_COL", "SELECT * FROM T_XLS_COL"},
        {"CDS_T_JYOKYO_FLG", "T_JYOKYO_FLG", "SELECT * FROM T_JYOKYO_FLG"},
        {"CDS_T_YOSAN_PRINT", "T_YOSAN_PRINT", "SELECT * FROM T_YOSAN_PRINT"},
        {"CDS_T_K_FOLDER", "T_K_FOLDER", "SELECT * FROM T_K_FOLDER ORDER BY K_FOLDER_CD, K_FOLDER_ID"},
        {"CDS_T_M_FOLDER", "T_M_FOLDER", "SELECT * FROM T_M_FOLDER ORDER BY M_FOLDER_CD, M_FOLDER_ID"},
        {"CDS_T_S_FOLDER", "T_S_FOLDER", "SELECT * FROM T_S_FOLDER ORDER BY S_FOLDER_CD, S_FOLDER_ID"},
        {"CDS_T_LOCK", "T_LOCK", "SELECT * FROM T_LOCK"},
        {"CDS_T_SYUKEI_NAME", "T_SYUKEI_NAME", "SELECT * FROM T_SYUKEI_NAME"},
        {"CDS_T_SYUKEI_NAME_PRINT", "T_SYUKEI_NAME_PRINT", "SELECT * FROM T_SYUKEI_NAME_PRINT"},
    };
    // Lookup datasets get plain table columns, with no extra fields, key or input checks.
    for (const LookupRow &l : lookups)
        c.push_back({.name = l.name, .module = Lookup, .sql = l.sql, .table = l.table, .apply = AllCols});

    // ======== List module ========
    // Phrase and master pick lists edit their table by its key (and the old
    // values of what they change); the others are only read.
    c.push_back({.name = "CDS_TANI_LIST", .module = List, .sql = "SELECT * FROM T_TANI ORDER BY  SORT_ID",
                 .table = "T_TANI", .apply = KeyChanged});
    c.push_back({.name = "CDS_KOMOKU_LIST", .module = List, .sql = "SELECT * FROM T_KOMOKU ORDER BY SORT_ID",
                 .table = "T_KOMOKU", .apply = KeyChanged});
    c.push_back({.name = "CDS_SHIYO_LIST", .module = List, .sql = "SELECT * FROM T_SHIYO ORDER BY SORT_ID",
                 .table = "T_SHIYO", .apply = KeyChanged});
    c.push_back({.name = "CDS_TEKIYO_LIST", .module = List, .sql = "SELECT * FROM T_TEKIYO ORDER BY SORT_ID",
                 .table = "T_TEKIYO", .apply = KeyChanged});
    c.push_back({.name = "CDS_MIDASHI_KOMOKU_LIST", .module = List, .sql = "SELECT * FROM T_MIDASHI_KOMOKU",
                 .table = "T_MIDASHI_KOMOKU", .apply = KeyChanged});
    c.push_back({.name = "CDS_SYUKEI_NAME_LIST", .module = List, .sql = "SELECT * FROM T_SYUKEI_NAME ORDER BY SORT_ID",
                 .table = "T_SYUKEI_NAME", .apply = KeyChanged});
    c.push_back({.name = "CDS_JYOKYO_FLG_LIST", .module = List, .sql = "SELECT * FROM T_JYOKYO_FLG ORDER BY SORT_ID",
                 .table = "T_JYOKYO_FLG", .apply = KeyChanged});
    c.push_back({.name = "CDS_SYAIN_LIST", .module = List, .sql = "SELECT * FROM T_SYAIN", .table = "T_SYAIN",
                 .apply = KeyChanged});
    // Compares all columns on saving, as CDS_CUSTMOR does for the single record.
    c.push_back({.name = "CDS_CUST_LIST", .module = List, .sql = "SELECT * FROM T_CUSTMOR ORDER BY CUST_ID",
                 .table = "T_CUSTMOR", .apply = AllCols});
    c.push_back({.name = "CDS_H_SYOZOKU_LIST", .module = List, .sql = "SELECT * FROM T_H_SYOZOKU ORDER BY SYOZOKU_CD",
                 .table = "T_H_SYOZOKU", .apply = KeyChanged});
    c.push_back({.name = "CDS_HATTYUSAKI_LIST", .module = List,
                 .sql = "SELECT * FROM T_HATTYUSAKI ORDER BY HATTYUSAKI_CD", .table = "T_HATTYUSAKI",
                 .apply = KeyChanged});
    // Parents come before their children here too, so a category tree can be built in one pass.
    c.push_back({.name = "CDS_B_KUBUN_LIST", .module = List,
                 .sql = "SELECT * FROM T_B_KUBUN ORDER BY NODE_LEVEL, P_B_LINK_ID, B_KUBUN_CD", .table = "T_B_KUBUN",
                 .apply = KeyChanged});
    // TENKI_M_SU and TENKI_Y_SU are quantities typed into the list for the transfer to a document.
    // They are not columns of T_BUZAI, so the materials master never receives them.
    // BuildDataSets() attaches the change handler and the number format.
    c.push_back({.name = "CDS_BUZAI_LIST", .module = List, .sql = "SELECT * FROM T_BUZAI", .table = "T_BUZAI",
                 .apply = KeyChanged,
                 .fields = {col("HATTYUSAKI_NAME", Like("T_HATTYUSAKI.HATTYUSAKI_NAME")), mem("TENKI_M_SU", Money),
                            mem("TENKI_Y_SU", Money)}});
    c.push_back({.name = "CDS_FORMAT_LIST", .module = List, .sql = "SELECT * FROM T_FORMAT ORDER BY FORMAT_CD",
                 .table = "T_FORMAT", .apply = AllCols});
    // Only the columns of one table that are marked '●' in IN_FLG; the table's name is passed as
    // parameter.
    c.push_back({.name = "CDS_COLUMN_LIST", .module = List,
                 .sql = "SELECT * FROM T_COLUMN WHERE TABLE_NAME = :TABLE_NAME AND IN_FLG = '●' ORDER BY COL_ID",
                 .table = "T_COLUMN", .apply = AllCols});
    c.push_back({.name = "CDS_MITSUMORI_LIST", .module = List, .sql = "SELECT * FROM T_MITSUMORI",
                 .table = "T_MITSUMORI", .apply = AllCols,
                 .fields = {col("KOJI_CD", Like("T_KOJI.KOJI_CD")), col("SYAIN_NAME", Like("T_SYAIN.SYAIN_NAME"))}});
    c.push_back({.name = "CDS_SEIKYU_LIST", .module = List, .sql = "SELECT * FROM T_SEIKYU", .table = "T_SEIKYU",
                 .apply = AllCols,
                 .fields = {col("KOJI_CD", Like("T_KOJI.KOJI_CD")), col("SYAIN_NAME", Like("T_SYAIN.SYAIN_NAME"))}});
    c.push_back({.name = "CDS_TYUMON_LIST", .module = List, .sql = "SELECT * FROM T_TYUMON", .table = "T_TYUMON",
                 .apply = AllCols,
                 .fields = {col("HATTYUSAKI_CD", Like("T_HATTYUSAKI.HATTYUSAKI_CD")),
                            col("HATTYUSAKI_NAME", Like("T_HATTYUSAKI.HATTYUSAKI_NAME")),
                            col("SYAIN_NAME", Like("T_SYAIN.SYAIN_NAME"))}});
    c.push_back({.name = "CDS_NYUKIN_LIST", .module = List, .sql = "SELECT * FROM T_NYUKIN", .table = "T_NYUKIN",
                 .apply = AllCols});
    c.push_back({.name = "CDS_KOJI_LIST", .module = List, .sql = "SELECT * FROM T_KOJI", .table = "T_KOJI",
                 .apply = AllCols, .fields = {col("SYAIN_NAME", Like("T_SYAIN.SYAIN_NAME"))}});
    // Past estimate lines together with the date, number, project and customer of the estimate
    // they came from, all supplied by the run-time query.
    c.push_back({.name = "CDS_RIREKI_LIST", .module = List, .sql = "SELECT * FROM T_MITSUMORI_SUB",
                 .table = "T_MITSUMORI_SUB", .apply = AllCols,
                 .fields = {col("M_DATE", Like("T_MITSUMORI.M_DATE")), col("M_NO", Like("T_MITSUMORI.M_NO")),
                            col("KOJI_NAME", Like("T_MITSUMORI.KOJI_NAME")), col("CUST_NAME", Like("T_MITSUMORI.CUST_NAME")),
                            col("HATTYUSAKI_CD", Like("T_HATTYUSAKI.HATTYUSAKI_CD")),
                            col("HATTYUSAKI_NAME", Like("T_HATTYUSAKI.HATTYUSAKI_NAME"))}});
    // The history lists consist of a text and its count. `columns` limits the table to that one
    // text column; without it the dataset would expect the whole line table from the query.
    c.push_back({.name = "CDS_KOMOKU_RIREKI", .module = List, .sql = "SELECT KOMOKU_NAME FROM T_MITSUMORI_SUB;",
                 .table = "T_MITSUMORI_SUB", .columns = "KOMOKU_NAME", .apply = AllCols, .fields = historyCount()});
    c.push_back({.name = "CDS_SHIYO_RIREKI", .module = List, .sql = "SELECT SHIYO FROM T_MITSUMORI_SUB;",
                 .table = "T_MITSUMORI_SUB", .columns = "SHIYO", .apply = AllCols, .fields = historyCount()});
    c.push_back({.name = "CDS_TANI_RIREKI", .module = List, .sql = "SELECT TANI FROM T_MITSUMORI_SUB;",
                 .table = "T_MITSUMORI_SUB", .columns = "TANI", .apply = AllCols, .fields = historyCount()});
    c.push_back({.name = "CDS_TEKIYO_RIREKI", .module = List, .sql = "SELECT TEKIYO FROM T_MITSUMORI_SUB;",
                 .table = "T_MITSUMORI_SUB", .columns = "TEKIYO", .apply = AllCols, .fields = historyCount()});
    // KOMOKU is an alias in the query and no column of the schema, so it can't be named in
    // `columns`. It is declared as a query column with the type of M_KOMOKU1.
    c.push_back({.name = "CDS_MIDASHI_KOMOKU_RIREKI", .module = List,
                 .sql = "SELECT M_KOMOKU1 AS KOMOKU FROM T_MITSUMORI;", .table = "T_MITSUMORI", .columns = "",
                 .apply = AllCols, .fields = Fields{col("KOMOKU", Like("T_MITSUMORI.M_KOMOKU1"))} + historyCount()});
    // Adds the font colour from the master, after the count.
    c.push_back({.name = "CDS_SYUKEI_NAME_RIREKI", .module = List, .sql = "SELECT SYUKEI_NAME FROM T_MITSUMORI_SUB;",
                 .table = "T_MITSUMORI_SUB", .columns = "SYUKEI_NAME", .apply = AllCols,
                 .fields = historyCount() + Fields{col("FONT_COLOR", Like("T_SYUKEI_NAME.FONT_COLOR"))}});
    return c;
}

// ---- Building ----

[[noreturn]] void fail(const QString &text) { throw ds::DataSetError(text); }

// Resolves "TABLE.COLUMN" at the dot: "T_KOJI.KOJI_CD" looks for KOJI_CD in T_KOJI. An unknown
// table and an unknown column both throw, so callers need no null test; forWhat is only the
// dataset name for the message.
const SchemaColumns::Column &likeColumn(const char *tableColumn, const char *forWhat)
{
    const QString ref = QString::fromLatin1(tableColumn);
    const int dot = ref.indexOf(u'.');
    const SchemaColumns::Table *t = SchemaColumns::FindTable(ref.left(dot));
    const SchemaColumns::Column *c = t ? t->find(ref.mid(dot + 1)) : nullptr;
    if (!c)
        fail(QStringLiteral("%1: 列 %2 がありません。").arg(QString::fromLatin1(forWhat), ref));
    return *c;
}

// Only text has a size, four per character, so Str(400) gives 1,600. The other types pass 0.
int sizeOf(ds::FieldType type, int chars) { return type == T::WideString ? chars * 4 : 0; }

// The dataset members of the three modules, reachable by name. The three tables have the same
// keys.
struct Members {
    // The address of the member pointer and not its value, so the build can both see whether a
    // dataset exists and store a new one.
    QHash<QString, ds::ClientDataSet **> slot;
    // The module object that becomes the parent of the dataset, and so deletes it.
    QHash<QString, QObject *> owner;
    QHash<QString, Module> module;
};

Members membersOf(TDM_db_m &m, TDM_db_lookup &lookup, TDM_db_list &list)
{
    Members r;
// Key and member come from the same macro argument, so the name in the table can't differ from the
// member it leads to. The three inserts are joined by commas into one statement.
#define QV_SLOT_M(n) r.slot.insert(QStringLiteral(#n), &m.n), r.owner.insert(QStringLiteral(#n), &m), r.module.insert(QStringLiteral(#n), Module::Main);
#define QV_SLOT_LOOKUP(n) r.slot.insert(QStringLiteral(#n), &lookup.n), r.owner.insert(QStringLiteral(#n), &lookup), r.module.insert(QStringLiteral(#n), Module::Lookup);
#define QV_SLOT_LIST(n) r.slot.insert(QStringLiteral(#n), &list.n), r.owner.insert(QStringLiteral(#n), &list), r.module.insert(QStringLiteral(#n), Module::List);
    // Each list macro applies the given macro to the module's dataset names. A dataset added there
    // needs a spec as well, or BuildDataSets() stops with an error.
    QV_DM_M_DATASETS(QV_SLOT_M)
    QV_DM_LOOKUP_DATASETS(QV_SLOT_LOOKUP)
    QV_DM_LIST_DATASETS(QV_SLOT_LIST)
#undef QV_SLOT_M
#undef QV_SLOT_LOOKUP
#undef QV_SLOT_LIST
    return r;
}

// The fields of one dataset, without handlers.
void defineFields(ds::ClientDataSet &d, const DataSetSpec &s, const QHash<QString, ds::ClientDataSet *> &built)
{
    const QString name = QString::fromLatin1(s.name);
    const SchemaColumns::Table *table = nullptr;
    // A spec without a table, such as CDS_TMP, skips the table columns; a table that is named but
    // unknown to the schema is an error.
    if (s.table) {
        table = SchemaColumns::FindTable(QString::fromLatin1(s.table));
        if (!table)
            fail(QStringLiteral("%1: 表 %2 がありません。").arg(name, QString::fromLatin1(s.table)));
    }
    if (table) {
        std::vector<const SchemaColumns::Column *> cols;
        // Left out means all columns in schema order. An empty text also comes to the other
        // branch, splits into nothing and so adds none.
        if (!s.columns) {
            for (const SchemaColumns::Column &c : table->columns)
                cols.push_back(&c);
        } else {
            for (const QString &n : QString::fromLatin1(s.columns).split(u';', Qt::SkipEmptyParts)) {
                const SchemaColumns::Column *c = table->find(n);
                if (!c)
                    fail(QStringLiteral("%1: 列 %2 がありません。").arg(name, n));
                cols.push_back(c);
            }
        }
        for (const SchemaColumns::Column *c : cols) {
            // Type, length and the required mark all follow the schema, so a changed column is
            // changed there and not here.
            ds::Field &f = d.AddDataField(c->name, c->type, sizeOf(c->type, c->chars));
            f.Required = c->notNull;
        }
    }

    // Extra fields follow the table's columns in the order of the spec. A lookup can therefore use
    // a table column or an extra field listed before it as its key, but not one listed after it.
    for (const FieldSpec &fs : s.fields) {
        const QString fname = QString::fromLatin1(fs.name);
        if (fs.kind == K::Lookup) {
            // Both are needed: the spec for the table name, the built dataset as the object the
            // field points at.
            const DataSetSpec *ls = Find(QString::fromLatin1(fs.lookupDataSet));
            ds::ClientDataSet *l = built.value(QString::fromLatin1(fs.lookupDataSet));
            if (!ls || !l || !ls->table)
                fail(QStringLiteral("%1.%2: 参照先 %3 がありません。").arg(name, fname, QString::fromLatin1(fs.lookupDataSet)));
            // The type is found through the target's table, for instance "T_SYAIN" and "SYAIN_CD"
            // joined with a dot. The result field must therefore be a real column of that table.
            const QByteArray ref = QByteArray(ls->table) + '.' + fs.resultField;
            const SchemaColumns::Column &rc = likeColumn(ref.constData(), s.name);
            if (!d.FindField(QString::fromLatin1(fs.keyField)))
                fail(QStringLiteral("%1.%2: キー %3 がありません。").arg(name, fname, QString::fromLatin1(fs.keyField)));
            // Without a lookupKeyField the key has the same name on both sides, as with SYAIN_ID.
            d.AddLookupField(fname, rc.type, sizeOf(rc.type, rc.chars), *l, QString::fromLatin1(fs.keyField),
                             QString::fromLatin1(fs.lookupKeyField ? fs.lookupKeyField : fs.keyField),
                             QString::fromLatin1(fs.resultField));
            continue;
        }
        T type = fs.type.type;
        int chars = fs.type.chars;
        // A reference to a schema column replaces the type and length given with it.
        if (fs.type.like) {
            const SchemaColumns::Column &lc = likeColumn(fs.type.like, s.name);
            type = lc.type;
            chars = lc.chars;
        }
        ds::Field &f = d.AddField(fname, fs.kind, type, sizeOf(type, chars));
        if (fs.kind == K::Data) {
            // Supplied by a join or an expression: never written back.
            f.Flags.inUpdate = false;
            // The comparison on saving must leave these out too, because the updated table does
            // not have the column or holds it under another meaning.
            f.Flags.inWhere = false;
        }
    }

    // Done after the fields exist, because the key may be one of the extra fields, as T_SUB_ID is
    // in CDS_YOSAN_SUB.
    if (s.keyField)
        d.FieldByName(QString::fromLatin1(s.keyField)).Flags.inKey = true;
    // Takes single columns out of the comparison that WhereAll would make. For a payment this is
    // KOJI_ID, so a changed project does not block saving.
    if (s.notCompared)
        for (const QString &n : QString::fromLatin1(s.notCompared).split(u';', Qt::SkipEmptyParts))
            d.FieldByName(n).Flags.inWhere = false;
    // ByKey and KeyAlone fall into the last case and are matched by the key only.
    d.Mode = s.apply == Apply::AllColumns      ? ds::UpdateMode::WhereAll
             : s.apply == Apply::KeyAndChanged ? ds::UpdateMode::WhereKeyAndChanged
                                               : ds::UpdateMode::WhereKeyOnly;
    // The statement is read as UTF-8 because some contain Japanese literals, such as '内金'; names
    // are plain ASCII and can be read as Latin-1.
    if (s.sql)
        d.CommandText = QString::fromUtf8(s.sql);
    if (s.table)
        d.TableName = QString::fromLatin1(s.table);
    for (const AggregateSpec &a : s.aggregates)
        d.AddAggregate(QString::fromLatin1(a.name), QString::fromLatin1(a.expression));
    // Switched on only where there is something to sum.
    if (!s.aggregates.empty())
        d.AggregatesActive = true;
}

// The checks of typed input and the normalisation before post.
void wireHandlers(ds::ClientDataSet &d, const DataSetSpec &s, TDM_db_m &m)
{
    if (s.seikika) {
        // The handlers hold a reference to the main module, so it must live as long as the
        // dataset. BuildDataSets() makes the module the owner of the datasets wired here.
        d.BeforePost = [&m](ds::ClientDataSet &ds) { m.SEIKIKA(ds); };
        // The length check goes only to text columns that are written back. Query columns have
        // inUpdate off and fields in memory are of another kind, so neither is checked.
        for (ds::Field *f : d.Fields())
            if (f->Kind() == K::Data && f->DataType() == T::WideString && f->Flags.inUpdate)
                f->OnSetText = [&m](ds::Field &field, const QString &text) { m.STR_SIZE_CHK(field, text); };
    }
    // Comes after the text loop on purpose: a field has one OnSetText, so for a date column kept
    // as text the date check replaces the length check.
    if (s.dateFields)
        for (const QString &n : QString::fromLatin1(s.dateFields).split(u';', Qt::SkipEmptyParts))
            d.FieldByName(n).OnSetText = [&m](ds::Field &field, const QString &text) { m.CHK_STRTODATE(field, text); };
    if (s.postalCode)
        d.FieldByName(QStringLiteral("YUBIN")).OnChange = [&m](ds::Field &field) { m.ZIP_SERCH(field); };
}

}  // namespace

// Built on the first call and unchanged after that, so pointers to the specs and their texts stay
// valid until the program ends.
const std::vector<DataSetSpec> &DataSets()
{
    static const std::vector<DataSetSpec> all = makeCatalogue();
    return all;
}

// Returns null for an unknown name. The index is made once from DataSets() and points into that
// list.
const DataSetSpec *Find(const QString &name)
{
    static const QHash<QString, const DataSetSpec *> byName = [] {
        QHash<QString, const DataSetSpec *> h;
        for (const DataSetSpec &s : DataSets())
            h.insert(QString::fromLatin1(s.name), &s);
        return h;
    }();
    return byName.value(name, nullptr);
}

// Creates the datasets whose members are still null and leaves the existing ones as they are. The
// names are checked in both directions first, so a spec without a member, or a member without a
// spec, throws before anything is created.
void BuildDataSets(TDM_db_m &m, TDM_db_lookup &lookup, TDM_db_list &list)
{
    const Members members = membersOf(m, lookup, list);
    for (const DataSetSpec &s : DataSets()) {
        const QString name = QString::fromLatin1(s.name);
        // The module must match as well: a spec filed under the wrong one would be built in the
        // wrong pass and could miss its lookup targets.
        if (!members.slot.contains(name) || members.module.value(name) != s.module)
            fail(QStringLiteral("%1 はこのモジュールのデータセットではありません。").arg(name));
    }
    for (auto it = members.slot.begin(); it != members.slot.end(); ++it)
        if (!Find(it.key()))
            fail(QStringLiteral("%1 の定義がありません。").arg(it.key()));

    // Lookup datasets first: the other modules' lookup fields point at them.
    QHash<QString, ds::ClientDataSet *> built;
    // Only the datasets made in this call; those that existed before keep their handlers.
    std::vector<std::pair<ds::ClientDataSet *, const DataSetSpec *>> fresh;
    // Within a module the order of the list holds. Main datasets look into the lookup module, so
    // with Main first their targets would be missing and defineFields() would throw.
    for (Module pass : {Module::Lookup, Module::Main, Module::List}) {
        for (const DataSetSpec &s : DataSets()) {
            if (s.module != pass)
                continue;
            const QString name = QString::fromLatin1(s.name);
            ds::ClientDataSet **slot = members.slot.value(name);
            if (!*slot) {
                auto *d = new ds::ClientDataSet(name, members.owner.value(name));
                // The member is set only once the fields are complete. If this throws, it stays
                // null and does not show a half-defined dataset.
                defineFields(*d, s, built);
                *slot = d;
                fresh.emplace_back(d, &s);
            }
            // An existing dataset is entered too, since a new one may have lookup fields that
            // point at it.
            built.insert(name, *slot);
        }
    }
    // The checks named in the specs take effect in the main module only; `seikika` on a spec of
    // another module would do nothing.
    for (auto &[d, s] : fresh)
        if (s->module == Module::Main)
            wireHandlers(*d, *s, m);
    // These rules are attached only when the line dataset was made in this call, so a repeated
    // call does not attach them again. The header below is treated the same way.
    if (m.CDS_MITSUMORI_SUB && std::any_of(fresh.begin(), fresh.end(), [&m](const auto &p) {
            return p.first == m.CDS_MITSUMORI_SUB;
        }))
        m.AttachMitsumoriRules();
    if (m.CDS_MITSUMORI && std::any_of(fresh.begin(), fresh.end(), [&m](const auto &p) {
            return p.first == m.CDS_MITSUMORI;
        }))
        m.AttachMitsumoriHeaderRules();
    // These run on each call, also when nothing was built, and after the general handlers are in
    // place.
    m.AttachSeikyuRules();
    m.AttachMasterRules();
    m.AttachTyumonRules();
    m.AttachYosanFields();
    m.AttachKojiRules();
    if (list.CDS_BUZAI_LIST) {
        // The field is looked up with a null test, so the list also works without the transfer
        // quantities. The handler is a method of the list module, which must therefore outlive the
        // dataset; it is also its owner.
        if (ds::Field *f = list.CDS_BUZAI_LIST->FindField(QStringLiteral("TENKI_M_SU")))
            f->OnChange = [&list](ds::Field &field) { list.CDS_BUZAI_LISTTENKI_M_SUChange(field); };
        // The quantities to transfer show up to four decimals.
        for (const char *name : {"TENKI_M_SU", "TENKI_Y_SU"})
            if (ds::Field *f = list.CDS_BUZAI_LIST->FindField(QLatin1String(name)))
                f->DisplayFormat = QStringLiteral(",0.####");
    }
}

}  // namespace Catalogue
