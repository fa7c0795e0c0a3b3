#pragma once
// Readable failure messages for amounts in GoogleTest assertions.

#include "platform/dataset/money.h"

#include <ostream>

inline void PrintTo(Money m, std::ostream *os)
{
    *os << m.toShortString().toStdString();
}
