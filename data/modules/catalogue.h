#pragma once
// The datasets of the three data modules described as data: for each one its
// design SQL, the table it applies to, how it finds its rows when applying,
// its persistent fields and its aggregates. BuildDataSets makes every dataset
// of the modules from this table and attaches the text checks of typed input.

#include "platform/dataset/field.h"

#include <QString>

#include <vector>

class TDM_db_m;
class TDM_db_lookup;
class TDM_db_list;

namespace Catalogue {

enum class Module { Main, Lookup, List };

enum class Apply {
    KeyField,    // by the key field the dataset names
    KeyAlone,    // by the table's primary key as the database reports it
    AllColumns,  // by every column's old value (the key, if named, is still flagged)
    // By the key field and the old values of the columns a save changes: a
    // value another workstation stored since the read refuses the save.
    KeyAndChanged,
};

// A field type: either fixed, or "like" a table column ("T_BUZAI.BUZAI_NAME").
struct TypeRef {
    ds::FieldType type = ds::FieldType::WideString;
    int chars = 0;  // width in characters of a wide string
    const char *like = nullptr;
};

// A field that is not simply a column of the base table.
struct FieldSpec {
    ds::FieldKind kind = ds::FieldKind::Data;  // Data: a column the run-time SQL supplies
    const char *name = nullptr;
    TypeRef type;  // ignored for lookups (they take the result column's type)
    // Lookups: the value of `keyField` found in the lookup dataset's
    // `lookupKeyField` (the same name when null) gives `resultField`.
    const char *lookupDataSet = nullptr;
    const char *keyField = nullptr;
    const char *resultField = nullptr;
    const char *lookupKeyField = nullptr;
};

struct AggregateSpec {
    const char *name;
    const char *expression;
};

struct DataSetSpec {
    const char *name = nullptr;
    Module module = Module::Main;
    const char *sql = nullptr;     // design SQL; null for a dataset without SQL of its own
    const char *table = nullptr;   // table the changes are applied to
    // Data columns read, "A;B"; null: every column of `table`.
    const char *columns = nullptr;
    Apply apply = Apply::AllColumns;
    const char *keyField = nullptr;  // flagged in-key (Apply::KeyField and the flagged all-columns sets)
    // Columns an all-columns apply writes but leaves out of its condition,
    // "A;B": values the save itself sets from the stored rows, which another
    // workstation may change meanwhile without any conflict with the edit.
    const char *notCompared = nullptr;
    bool seikika = false;            // an editing dataset: normalised before post, typed texts cut
    const char *dateFields = nullptr;  // typed dates, "A;B"
    bool postalCode = false;           // YUBIN fills the address from the postal-code dictionary
    bool zip = false;                  // reads the postal-code database
    std::vector<FieldSpec> fields = {};
    std::vector<AggregateSpec> aggregates = {};
};

// Every dataset of the three modules, main module first.
const std::vector<DataSetSpec> &DataSets();
const DataSetSpec *Find(const QString &name);

// Makes every dataset of the three modules (objectName = its name, owned by
// its module) and wires the typed-input checks of the main module. Lookup
// fields of the main module read the lookup module's datasets. Datasets that
// already exist are left alone. Throws ds::DataSetError on a catalogue that
// does not match the schema.
void BuildDataSets(TDM_db_m &m, TDM_db_lookup &lookup, TDM_db_list &list);

}  // namespace Catalogue
