#pragma once
// A field of an in-memory dataset: its definition (name, kind, type, width,
// provider flags, lookup definition), its events and the value accessors that
// read and write the dataset's current record.

#include "platform/db/fbdb.h"
#include "platform/dataset/money.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace ds {

class ClientDataSet;

enum class FieldKind {
    Data,          // a column of the query; applied to the table
    Calculated,    // computed by OnCalcFields; never stored
    InternalCalc,  // kept with the row in memory; never applied
    Lookup,        // a value of another dataset found by key; read-only
};

enum class FieldType { WideString, Float, Currency, Integer, SmallInt, LargeInt, Timestamp, Blob };

// How a data field takes part in applying updates.
struct ProviderFlags {
    bool inUpdate = true;  // written by INSERT and UPDATE
    bool inWhere = true;   // compared in the condition when all columns are matched
    bool inKey = false;    // part of the key when rows are matched by key
};

class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    // Definition.
    const QString &FieldName() const { return name_; }
    FieldKind Kind() const { return kind_; }
    FieldType DataType() const { return type_; }
    // Width in bytes: four per character for wide strings.
    int Size() const { return size_; }
    int Index() const { return index_; }
    ClientDataSet &DataSet() const { return *ds_; }
    bool IsStored() const { return storeCol_ >= 0; }

    bool Required = false;
    ProviderFlags Flags;
    QString DisplayLabel;
    // Number format of the shown text (see ds::FormatFloat); empty: plain.
    QString DisplayFormat;
    // Free mark of the field's definition; the list datasets give the fields
    // a list export writes Tag 1.
    int Tag = 0;

    // Lookup definition: the values of KeyFields ("A;B") of this dataset are
    // looked up in LookupKeyFields of LookupDataSet, giving LookupResultField.
    ClientDataSet *LookupDataSet = nullptr;
    QString KeyFields;
    QString LookupKeyFields;
    QString LookupResultField;

    // Events. OnChange runs after every assignment (also of an equal value).
    // OnSetText receives typed text and stores what it sees fit (or aborts
    // with ds::Abort()). OnGetText gives the text shown for the value.
    std::function<void(Field &)> OnChange;
    std::function<void(Field &, const QString &text)> OnSetText;
    std::function<void(Field &, QString &text, bool displayText)> OnGetText;

    // Values of the current record (or of the edit buffer while editing).
    bool IsNull() const;
    QVariant Value() const;  // a null QVariant for NULL
    QString AsString() const;
    double AsFloat() const;
    Money AsMoney() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    fb::Timestamp AsTimestamp() const;
    QByteArray AsBlob() const;
    // The value the row had when it was read (or last merged).
    QVariant OldValue() const;
    // Display text (through OnGetText) and text for editing.
    QString Text() const;
    // The text shown: OnGetText, else the display format of a number.
    QString DisplayText() const;
    QString EditText() const;

    void SetValue(const QVariant &value);
    void SetAsString(const QString &value);
    void SetAsFloat(double value);
    void SetAsMoney(Money value);
    void SetAsInteger(int value);
    void SetAsLargeInt(int64_t value);
    void SetAsTimestamp(const fb::Timestamp &value);
    void SetAsBlob(const QByteArray &value);
    void Clear();
    // Typed input: through OnSetText, or SetAsString without a handler.
    void SetText(const QString &text);

    // Conversions shared with the dataset.
    // The stored form of a value for a field of this type (throws
    // ds::DataSetError when it does not convert).
    QVariant coerce(const QVariant &value) const;
    // The text form of a stored value.
    QString textOf(const QVariant &stored) const;

private:
    friend class ClientDataSet;
    Field(ClientDataSet *ds, const QString &name, FieldKind kind, FieldType type, int size);

    ClientDataSet *ds_;
    QString name_;
    FieldKind kind_;
    FieldType type_;
    int size_;
    int index_ = -1;
    int storeCol_ = -1;  // column of the row storage (data and in-memory fields)
    int calcCol_ = -1;   // slot of the calculated values
};

// The text form of a double as the program shows plain numbers: up to 15
// significant digits, no trailing zeros, no thousands separators.
QString formatFloat(double v);

}  // namespace ds
