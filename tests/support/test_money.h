#pragma once
// Money written as text in test tables ("1,234.5", "-0.0001").

#include "platform/dataset/money.h"

#include <gtest/gtest.h>

inline Money M(const char *text)
{
    const std::optional<Money> m = Money::parse(QString::fromUtf8(text));
    if (!m)
        ADD_FAILURE() << "not a money text: " << text;
    return m.value_or(Money());
}
