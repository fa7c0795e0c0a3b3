#pragma once
// The next-code proposal of the supplier and supplier-category editors: the
// greatest numeric code of the other rows + 1, zero-padded to the greatest
// code text, after the question "コードNoを採番します。よろしいですか？".

#include <QString>

#include <optional>

class QWidget;

namespace masters {

// `table`, `idField` and `codeField` are the program's own names; the open
// row's id is a bound value. Nothing when a code is no number (reported),
// when the question is answered No or the connection check fails.
std::optional<QString> ProposeNextCode(QWidget *owner, const QString &table, const QString &idField,
                                       const QString &codeField, const QString &ownId);

}  // namespace masters
