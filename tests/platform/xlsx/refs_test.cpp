// Reference rewriting inside formula texts.
#include "platform/xlsx/refs.h"

#include <gtest/gtest.h>

using namespace xlsx::detail;

namespace {

std::string shiftRows(const std::string& f, int at, int count, const std::string& target = "S")
{
    return rewriteRefs(f, [&](std::string& sheet, bool& has, RefArea& a) {
        if (has && sheet != target)
            return true;
        return adjustArea(a, true, at, count);
    });
}

}  // namespace

TEST(XlsxRefs, RowShiftsLeaveTextsNamesAndFunctionsAlone)
{
    struct Case {
        const char* in;
        int at, count;
        const char* out;
    } cases[] = {
        {"SUM(C3:C9)", 4, 2, "SUM(C3:C11)"},           // range grows when rows go in inside it
        {"SUM(C5:C9)", 4, 2, "SUM(C7:C11)"},           // range below moves
        {"A1+$B$10*2", 4, 1, "A1+$B$11*2"},            // absolute references move too
        {"\"C10\"&C10", 4, 1, "\"C10\"&C11"},          // text literals stay
        {"LOG10(C10)", 4, 1, "LOG10(C11)"},            // LOG10 is a function, not a cell
        {"'S'!D10+'T'!D10", 4, 1, "'S'!D11+'T'!D10"},  // only the target sheet moves
        {"S!D10", 4, 1, "'S'!D11"},
        {"SUM(5:7)+SUM(C:C)", 4, 1, "SUM(6:8)+SUM(C:C)"},
        {"C5+C6", 4, -1, "#REF!+C5"},                  // a deleted cell becomes #REF!
        {"SUM(C3:C9)", 4, -2, "SUM(C3:C7)"},           // a range shrinks
        {"SUM(C5:C6)", 4, -2, "SUM(#REF!)"},           // ... or goes entirely
        {"SUMIF(C3:C9,\"=[小　　　計]\",D3:D9)", 0, 1, "SUMIF(C4:C10,\"=[小　　　計]\",D4:D10)"},
        {"'表紙'!D6*1.5E+3", 0, 1, "'表紙'!D6*1.5E+3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shiftRows(c.in, c.at, c.count), c.out) << c.in;
}

TEST(XlsxRefs, CopyTranslatesOnlyRelativeParts)
{
    const auto out = rewriteRefs("B3*$C$3+C$3+$D3", [](std::string&, bool&, RefArea& a) {
        return translateArea(a, 0, 2);
    });
    EXPECT_EQ(out, "B5*$C$3+C$3+$D5");
    RefArea a;
    EXPECT_TRUE(parseArea("$A$1:XFD1048576", a));
    EXPECT_FALSE(parseArea("XFE1", a));
    EXPECT_FALSE(parseArea("TOTAL", a));
}
