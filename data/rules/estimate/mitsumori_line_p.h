#pragma once
// Small helpers shared by the estimate line rules and the roll-up.

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/money.h"
#include "data/rules/rounding.h"

#include <QString>

namespace mline {

inline ds::Field &F(ds::ClientDataSet &d, const char *name) { return d.FieldByName(QLatin1String(name)); }
// An empty number reads as 0.
inline Money num(const ds::Field &f) { return f.IsNull() ? Money{} : f.AsMoney(); }
// Writes only a changed value.
inline void putMoney(ds::Field &f, Money v)
{
    if (f.IsNull() || f.AsMoney() != v)
        f.SetAsMoney(v);
}
// Clears (NULL) only a field that holds a value.
inline void clear(ds::Field &f)
{
    if (!f.IsNull())
        f.Clear();
}
// Text: an empty text clears.
inline void putText(ds::Field &f, const QString &v)
{
    if (v.isEmpty())
        clear(f);
    else if (f.IsNull() || f.AsString() != v)
        f.SetAsString(v);
}
inline void putInt(ds::Field &f, int v)
{
    if (f.IsNull() || f.AsInteger() != v)
        f.SetAsInteger(v);
}
inline bool isPercentUnit(const QString &tani) { return tani == u"%" || tani == u"％"; }
// Sets a flag for the lifetime of the guard and gives it `after` at the end,
// also when an error passes through.
class FlagGuard {
public:
    FlagGuard(bool &flag, bool during, bool after) : flag_(flag), after_(after) { flag_ = during; }
    ~FlagGuard() { flag_ = after_; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &flag_;
    bool after_;
};

__extension__ typedef __int128 i128;

// n ÷ d (d > 0) to the nearest integer, ties to even.
inline int64_t divHalfEven(i128 n, i128 d)
{
    i128 q = n / d;
    i128 r = n % d;
    if (r < 0) {
        r = -r;
    }
    const i128 twice = 2 * r;
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += n < 0 ? -1 : 1;
    return static_cast<int64_t>(q);
}

// Labour × ratio ÷ 100 × rate ÷ 100, exact, rounded once to four decimals,
// then to whole yen by the mode.
inline Money welfarePart(Money labour, Money ratio, Money rate, RoundMode mode)
{
    const i128 n = i128(labour.raw()) * ratio.raw() * rate.raw();
    const i128 d = i128(Money::kScale) * Money::kScale * 100 * 100;
    return RoundByMode(Money::fromRaw(divHalfEven(n, d)), mode);
}

// The cap of the non-taxable part at a positive total.
inline void capNonTaxable(ds::Field &hikazei, Money total)
{
    const Money v = num(hikazei);
    if (total > Money{} && !v.isZero() && v > total)
        putMoney(hikazei, total);
}

// A typed discount: refused → a typed text clears, an empty one changes
// nothing; otherwise empty clears and an amount without a leading minus is
// stored negated.
inline void discountSetText(ds::Field &f, const QString &text, bool refused)
{
    if (refused) {
        if (!text.isEmpty())
            clear(f);
        return;
    }
    if (text.isEmpty())
        clear(f);
    else if (text.startsWith(u'-'))
        f.SetAsString(text);
    else
        f.SetAsString(u'-' + text);
}

// The amount of a line: quantity × unit price ("%" units: ÷ 100), rounded
// by `mode`, or NULL when either is empty. On a parent whose children's sum
// goes into the amount ("金額") the unit price is computed back instead
// (nothing when the unit price itself was changed).
inline void lineAmount(ds::ClientDataSet &d, int CHILD_COUNT, const char *suName, const char *tankaName,
                       const char *keiName, RoundMode mode, bool senderIsTanka)
{
    const bool pct = isPercentUnit(F(d, "TANI").AsString());
    ds::Field &su = F(d, suName);
    ds::Field &tanka = F(d, tankaName);
    ds::Field &kei = F(d, keiName);
    if (CHILD_COUNT > 0 && F(d, "TENKI_KUBUN").AsString() == QStringLiteral("金額")) {
        if (senderIsTanka)
            return;
        const Money neutral = Money::fromInt(pct ? 100 : 1);
        if (!kei.IsNull() && !su.IsNull() && !su.AsMoney().isZero() && su.AsMoney() != neutral) {
            Money u = kei.AsMoney() / su.AsMoney();
            if (pct)
                u = u * Money::fromInt(100);
            const int m = F(d, "TANKA_MARUME").IsNull() ? 0 : F(d, "TANKA_MARUME").AsInteger();
            putMoney(tanka, RoundToDecimals(u, m == 1 || m == 2 ? m : 0, mode));
        } else {
            clear(tanka);
        }
        return;
    }
    if (su.IsNull() || tanka.IsNull()) {
        clear(kei);
        return;
    }
    Money v = su.AsMoney() * tanka.AsMoney();
    if (pct)
        v = v / Money::fromInt(100);
    putMoney(kei, RoundByMode(v, mode));
}


}  // namespace mline
