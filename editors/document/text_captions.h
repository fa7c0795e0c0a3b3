#pragma once
// The names the columns of the document text file and of the mobile
// workbook have for the user in messages: the captions the program shows
// them under ("M_SU" of the lines is "見積数量").

#include <QString>

namespace doctext {

// A cover column; the column's own name when it has no caption.
QString CoverCaption(const QString &column);
// A column of the lines; the column's own name when it has no caption.
QString LineCaption(const QString &column);

}  // namespace doctext
