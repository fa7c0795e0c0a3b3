#pragma once
// Small helpers shared by the estimate line rules and the roll-up.

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/money.h"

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
inline bool editing(const ds::ClientDataSet &d)
{
    return d.State() == ds::DataSetState::Edit || d.State() == ds::DataSetState::Insert;
}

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

}  // namespace mline
