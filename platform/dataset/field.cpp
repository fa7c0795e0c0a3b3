/*
 * Turns the loosely typed values of a dataset row into typed ones and back. The setters pass their
 * value through one conversion to the field type's stored form before handing it to the dataset,
 * and the getters read the current value from the dataset and convert it on the way out, NULL
 * becoming zero or empty. Shown text starts from the plain text form, which an event handler or,
 * for numbers, a display format may then change. Input that does not convert is reported by
 * exception, so a failed conversion stores nothing.
 */
#include "platform/dataset/field.h"
#include "platform/dataset/format_float.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/store_p.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace ds {

namespace {

bool isTimestamp(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<fb::Timestamp>();
}

// The time counts ten-thousandths of a second since midnight: 342000000 is 34200 seconds, shown as
// "9:30:00" with an unpadded hour. At exactly midnight only the date is shown, and fractions of a
// second are dropped.
QString timestampText(const fb::Timestamp &t)
{
    if (t.time == 0)
        return t.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    const uint32_t secs = t.time / 10000;
    return t.toDate().toString(QStringLiteral("yyyy/MM/dd ")) +
           QStringLiteral("%1:%2:%3")
               .arg(secs / 3600)
               .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
               .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

// Reads "yyyy/m/d", "yyyy-mm-dd", optionally followed by "h:mm[:ss[.zzz]]".
bool parseTimestamp(const QString &text, fb::Timestamp &out)
{
    // The date separators may be mixed. A time needs at least hours and minutes, and a fraction is
    // accepted only after seconds. The pattern limits digits, not ranges, so the checks below are
    // still needed.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{1,4})[/\-.](\d{1,2})[/\-.](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,4}))?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    // Refuses days the calendar does not have, such as 2023/2/30.
    if (!QDate::isValid(y, mo, d))
        return false;
    int h = 0, mi = 0, s = 0, frac = 0;
    if (m.capturedLength(4)) {
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.capturedLength(6) ? m.captured(6).toInt() : 0;
        if (m.capturedLength(7)) {
            // Padding on the right turns the digits into ten-thousandths: ".5" becomes "5000" and
            // ".05" becomes "0500", that is 500.
            QString f = m.captured(7);
            while (f.size() < 4)
                f += QLatin1Char('0');
            frac = f.toInt();
        }
        if (h > 23 || mi > 59 || s > 59)
            return false;
    }
    out = fb::Timestamp::fromParts(y, mo, d, h, mi, s, frac);
    return true;
}

// Text is tried as it stands first and then without commas, so "1,234.5" gives 1234.5. Bad text
// raises ConvertError, while a value of another type that has no number raises the plain
// DataSetError naming the field.
double toDoubleChecked(const QVariant &v, const QString &fieldName)
{
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        bool ok = false;
        double d = t.toDouble(&ok);
        if (!ok) {
            QString plain = t;
            plain.remove(QLatin1Char(','));
            d = plain.toDouble(&ok);
        }
        if (!ok || !std::isfinite(d))
            throw ConvertError(QStringLiteral("'%1' は有効な浮動小数点数ではありません。").arg(v.toString()));
        return d;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DataSetError(QStringLiteral("フィールド '%1' に数値以外の値は設定できません。").arg(fieldName));
    return d;
}

int64_t toIntegerChecked(const QVariant &v, const QString &fieldName)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Rounds to the nearest integer, with ties going to the even one in the default rounding
        // mode: 2.5 gives 2 and 3.5 gives 4.
        const double d = std::nearbyint(v.toDouble());
        // The bound lies just under 2^63 (about 9.223e18), because casting a larger double to
        // int64_t is undefined.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            throw DataSetError(QStringLiteral("フィールド '%1' の値が範囲外です。").arg(fieldName));
        return static_cast<int64_t>(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const int64_t i = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw ConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(v.toString()));
        return i;
    }
    default: {
        bool ok = false;
        const int64_t i = v.toLongLong(&ok);
        if (!ok)
            throw DataSetError(QStringLiteral("フィールド '%1' に整数以外の値は設定できません。").arg(fieldName));
        return i;
    }
    }
}

}  // namespace

// Fifteen digits hide binary rounding noise: 0.1 + 0.2 shows as "0.3". The zero test also matches
// negative zero, so no sign is shown for it.
QString formatFloat(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s = QString::number(v, 'g', 15);
    return s;
}

Field::Field(ClientDataSet *ds, const QString &name, FieldKind kind, FieldType type, int size)
    : ds_(ds), name_(name), kind_(kind), type_(type), size_(size)
{
}

// NULL input gives an invalid QVariant whatever the type. In number and timestamp fields, text
// made only of spaces counts as NULL too, so clearing an edit clears the field instead of raising
// an error.
QVariant Field::coerce(const QVariant &v) const
{
    if (isNullValue(v))
        return QVariant();
    switch (type_) {
    case FieldType::WideString:
        if (v.typeId() == QMetaType::QString)
            return v;
        if (isTimestamp(v))
            return timestampText(v.value<fb::Timestamp>());
        if (v.typeId() == QMetaType::Double)
            return formatFloat(v.toDouble());
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    case FieldType::Float:
    case FieldType::Currency: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        double d = toDoubleChecked(v, name_);
        // Every number of the program is reckoned as an amount: a value the
        // amounts cannot hold is refused here, whatever window typed it.
        const Money m = Money::fromDouble(d);
        // A Currency field stores what Money makes of the value. A Float field keeps its own
        // double, and the conversion above serves only as the check.
        if (type_ == FieldType::Currency)
            d = m.toDouble();
        return d;
    }
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt: {
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            return QVariant();
        const int64_t i = toIntegerChecked(v, name_);
        // LargeInt is stored as qlonglong and the two narrower types as int, which is the type
        // AsInteger returns without further conversion.
        if (type_ == FieldType::LargeInt)
            return QVariant::fromValue<qlonglong>(i);
        // The limits follow the field type: 40000 is refused for SmallInt but accepted for
        // Integer.
        const int64_t lo = type_ == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const int64_t hi = type_ == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (i < lo || i > hi)
            throw DataSetError(QStringLiteral("%1 はフィールド '%2' の範囲外です。").arg(i).arg(name_));
        return static_cast<int>(i);
    }
    case FieldType::Timestamp: {
        if (isTimestamp(v))
            return v;
        if (v.typeId() == QMetaType::QDateTime)
            return QVariant::fromValue(fb::Timestamp::fromDateTime(v.toDateTime()));
        if (v.typeId() == QMetaType::QDate)
            return QVariant::fromValue(fb::Timestamp::fromDate(v.toDate()));
        const QString t = v.toString();
        if (t.trimmed().isEmpty())
            return QVariant();
        fb::Timestamp ts;
        if (!parseTimestamp(t, ts))
            throw ConvertError(QStringLiteral("'%1' は有効な日付および時刻ではありません。").arg(t));
        return QVariant::fromValue(ts);
    }
    // Bytes are kept as they are; anything else is stored as the UTF-8 of its text, which textOf
    // decodes again.
    case FieldType::Blob:
        if (v.typeId() == QMetaType::QByteArray)
            return v;
        return v.toString().toUtf8();
    }
    return v;
}

// Values that are not in the field's usual stored type fall back to QVariant's own text form.
QString Field::textOf(const QVariant &v) const
{
    if (isNullValue(v))
        return QString();
    switch (type_) {
    case FieldType::WideString:
        return v.toString();
    case FieldType::Float:
    case FieldType::Currency:
        return v.typeId() == QMetaType::Double ? formatFloat(v.toDouble()) : v.toString();
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        return v.toString();
    case FieldType::Timestamp:
        return isTimestamp(v) ? timestampText(v.value<fb::Timestamp>()) : v.toString();
    case FieldType::Blob:
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
    return v.toString();
}

bool Field::IsNull() const
{
    return isNullValue(ds_->readField(*this));
}

// Everything that counts as NULL comes back as an invalid QVariant, so callers can simply test
// isValid().
QVariant Field::Value() const
{
    QVariant v = ds_->readField(*this);
    return isNullValue(v) ? QVariant() : v;
}

QString Field::AsString() const
{
    return textOf(ds_->readField(*this));
}

// NULL reads as 0.0, so use IsNull where the difference matters. A timestamp is refused
// explicitly, with a message naming the field.
double Field::AsFloat() const
{
    const QVariant v = ds_->readField(*this);
    if (isNullValue(v))
        return 0.0;
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    if (isTimestamp(v))
        throw DataSetError(QStringLiteral("フィールド '%1' は数値として読めません。").arg(name_));
    return toDoubleChecked(v, name_);
}

Money Field::AsMoney() const
{
    return Money::fromDouble(AsFloat());
}

// NULL reads as 0. Other stored types are rounded or parsed by toIntegerChecked and then held to
// the int range, so 2.5 reads as 2.
int Field::AsInteger() const
{
    const QVariant v = ds_->readField(*this);
    if (isNullValue(v))
        return 0;
    if (v.typeId() == QMetaType::Int)
        return v.toInt();
    const int64_t i = toIntegerChecked(v, name_);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw DataSetError(QStringLiteral("フィールド '%1' の値が整数の範囲外です。").arg(name_));
    return static_cast<int>(i);
}

int64_t Field::AsLargeInt() const
{
    const QVariant v = ds_->readField(*this);
    if (isNullValue(v))
        return 0;
    return toIntegerChecked(v, name_);
}

// NULL reads as a default-constructed Timestamp; text is parsed by the same rules as typed input.
fb::Timestamp Field::AsTimestamp() const
{
    const QVariant v = ds_->readField(*this);
    if (isNullValue(v))
        return fb::Timestamp{};
    if (isTimestamp(v))
        return v.value<fb::Timestamp>();
    fb::Timestamp ts;
    if (!parseTimestamp(v.toString(), ts))
        throw ConvertError(QStringLiteral("'%1' は有効な日付および時刻ではありません。").arg(v.toString()));
    return ts;
}

QByteArray Field::AsBlob() const
{
    const QVariant v = ds_->readField(*this);
    if (isNullValue(v))
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return textOf(v).toUtf8();
}

QVariant Field::OldValue() const
{
    return ds_->readOld(*this);
}

// The handler receives the plain text and may replace it; `true` tells it that the text is for
// display. The cast is needed because handlers take a non-const Field.
QString Field::Text() const
{
    QString t = AsString();
    if (OnGetText)
        OnGetText(const_cast<Field &>(*this), t, true);
    return t;
}

// A handler takes precedence over DisplayFormat. NULL is sent to Text() as well, because AsFloat
// would give 0 and the format would then show a number for an empty field.
QString Field::DisplayText() const
{
    if (OnGetText || DisplayFormat.isEmpty() || IsNull())
        return Text();
    switch (type_) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
        return FormatFloat(DisplayFormat, AsFloat());
    default:
        return Text();
    }
}

// DisplayFormat is not applied here, so the user edits the plain number; the handler is told so by
// `false`.
QString Field::EditText() const
{
    QString t = AsString();
    if (OnGetText)
        OnGetText(const_cast<Field &>(*this), t, false);
    return t;
}

// The typed setters and Clear all end here. coerce runs before writeField, so a value that does
// not convert throws before the dataset is touched.
void Field::SetValue(const QVariant &value)
{
    ds_->writeField(*this, coerce(value));
}

void Field::SetAsString(const QString &value)
{
    SetValue(value);
}

void Field::SetAsFloat(double value)
{
    SetValue(value);
}

void Field::SetAsMoney(Money value)
{
    SetValue(value.toDouble());
}

void Field::SetAsInteger(int value)
{
    SetValue(value);
}

void Field::SetAsLargeInt(int64_t value)
{
    SetValue(QVariant::fromValue<qlonglong>(value));
}

void Field::SetAsTimestamp(const fb::Timestamp &value)
{
    SetValue(QVariant::fromValue(value));
}

void Field::SetAsBlob(const QByteArray &value)
{
    SetValue(value);
}

void Field::Clear()
{
    SetValue(QVariant());
}

// With a handler set, nothing is stored unless the handler does it. Its exceptions, EAbort
// included, pass through to the caller.
void Field::SetText(const QString &text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        SetAsString(text);
}

}  // namespace ds
