#pragma once
// Readable failure messages for Qt values in GoogleTest assertions.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

inline void PrintTo(const QVariant &v, std::ostream *os)
{
    if (!v.isValid())
        *os << "(invalid)";
    else if (v.isNull())
        *os << "(null " << v.typeName() << ')';
    else
        *os << v.typeName() << ' ' << v.toString().toStdString();
}
