#pragma once
// The find of the line editors over a flat list of lines (a dataset in
// record order), with the same match as the find over the line tree.

#include <QString>

namespace ds {
class ClientDataSet;
}

namespace linefind {

// Whether a line's text holds the text searched for, as it is typed: case
// and full or half width must agree; an empty field never matches.
bool Matches(const QString &field, const QString &text);

// The record number (1-based) of the first line from `fromRecNo` on whose
// `field` matches `text`, read through a second cursor (the lines' cursor
// stays); 0 when none does or `text` is empty.
int FindFlatLine(ds::ClientDataSet &lines, const QString &field, const QString &text, int fromRecNo);

}  // namespace linefind
