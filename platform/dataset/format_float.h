#pragma once
// Number display formats of the fields and the workbooks: up to three
// sections "positive;negative;zero", '0' a digit always shown, '#' a digit
// shown when significant, ',' before the point groups thousands, '.' the
// decimal point; other characters (and text in quotes) are shown as they
// stand. A value is rounded half away from zero to the decimals the format
// shows.

#include <QString>

namespace ds {

QString FormatFloat(const QString &format, double value);

}  // namespace ds
