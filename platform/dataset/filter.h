#pragma once
// Text filters of the in-memory datasets, such as
//   NODE_LEVEL = 0
//   P_M_LINK_ID = '0000000123'
//   (KUBUN_FLG IS NULL OR KUBUN_FLG <> '合計') AND M_PRINT_FLG IS NULL
//
// Grammar (keywords in any case):
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := '(' expr ')' | operand IS [NOT] NULL | operand ('=' | '<>') operand
//   operand    := field | 'text' (with '' for a quote) | number (optionally signed) | NULL
// Field names are letters (Japanese letters too), digits and '_', not starting
// with a digit.
//
// Field names are resolved to indexes once, when the text is parsed; matching
// a row only fetches values by index and compares them.
//
// Values: an invalid or null QVariant, and an empty text, count as NULL. A
// comparison with NULL is false, for '=' and '<>' alike. Texts compare exactly.
// Numbers compare numerically; a text compared with a number compares as a
// number when the text reads as one, and is otherwise neither equal nor
// unequal (the comparison is false). Other kinds compare by their text form.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace ds {

class FilterExpr {
public:
    // Maps a field name to its index, -1 when there is no such field.
    using Resolver = std::function<int(const QString &fieldName)>;
    // Gives a field's value in the row being tested.
    using ValueOf = std::function<QVariant(int fieldIndex)>;

    // Parses a filter. An empty (or blank) text gives a filter that matches
    // every row. Throws ds::DataSetError on a syntax error or an unknown field.
    static std::unique_ptr<FilterExpr> parse(const QString &text, const Resolver &resolve);

    ~FilterExpr();
    FilterExpr(const FilterExpr &) = delete;
    FilterExpr &operator=(const FilterExpr &) = delete;

    bool matches(const ValueOf &valueOf) const;

    // True for the filter of an empty text.
    bool isEmpty() const;
    const QString &text() const { return text_; }
    // The indexes of the fields the filter reads, each once, in order of appearance.
    std::vector<int> fieldIndexes() const;

    struct Node;  // one operator or comparison of the parsed expression

private:
    FilterExpr();
    class Parser;
    bool eval(int node, const ValueOf &valueOf) const;

    QString text_;
    std::vector<Node> nodes_;  // nodes_.back() is the root
};

}  // namespace ds
