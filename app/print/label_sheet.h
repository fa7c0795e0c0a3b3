#pragma once
// The label sheet of the address labels: the geometry stored in T_LABEL
// read as fixed-point millimetres, its test against the paper, the page
// margins and the text frame of every label, and the lines of one label.
// Pure values: the dialog tests with it and the label print lays out with
// it, so both agree to the ten-thousandth of a millimetre.

#include "platform/dataset/money.h"

#include <QList>
#include <QString>

namespace ds {
class ClientDataSet;
}

namespace labels {

// The one paper the system knows.
inline constexpr int kA4Width = 210;
inline constexpr int kA4Height = 297;
bool KnownPaper(const QString &labelSize);  // "A4"
// The message that refuses any other paper.
QString UnknownPaperText(const QString &labelSize);

struct Sheet {
    QString size;  // LABEL_SIZE
    Money width, height, top, left, gap;  // LABEL_WIDTH, LABEL_HEIGHT, TOP_MARGIN, LEFT_MARGIN, MIDDLE_MARGIN
    int cols = 0, rows = 0;  // LABEL_COL, LABEL_ROW
    int writeLeft = 0, writeTop = 0;  // WRITE_LEFT, WRITE_TOP: whole mm, halves to even
    int fontSize = 0;  // FONT_SIZE
    int paperWidth() const { return KnownPaper(size) ? kA4Width : 0; }
    int paperHeight() const { return KnownPaper(size) ? kA4Height : 0; }
};

// The current row of a T_LABEL dataset; a NULL counts as 0.
Sheet ReadSheet(const ds::ClientDataSet &label);

// The dialog's tests in their order; the first that fails.
enum class Check { Ok, Paper, Width, Height, WriteLeft, WriteTop, FontSize };
Check Test(const Sheet &sheet);
QString CheckText(Check check, const QString &labelSize = QString());

// Page margins in whole millimetres, each cut toward zero: the left and top
// ones from the sheet, the right and bottom ones what the labels leave of
// the paper (the gaps between columns not counted).
struct Margins {
    int left = 0, right = 0, top = 0, bottom = 0;
};
Margins PageMargins(const Sheet &sheet);

// The text frame of the label at column c and row r (from 0), from the
// corner of the printable area: the fractions the whole-millimetre margins
// leave out are added, so that the label's edges lie exactly at their
// millimetres from the paper's edges; its size is the label less the insets
// on both sides, never below 0 (an inset of more than half the label gives
// an empty frame).
struct Frame {
    Money x, y, width, height;
};
Frame FrameAt(const Sheet &sheet, const Margins &margins, int c, int r);

// One line of a label.
struct Line {
    QString text;  // ends in "\r\n"; an empty text is " "
    QString font;
    double points = 0;
};
inline const QString kPostalFont = QStringLiteral("OCRB");
inline const QString kTextFont = QStringLiteral("ＭＳ Ｐ明朝");
// The lines of the label of the current row of a customer list
// (customer = true: name CUST_NAME and the line M_SAKI) or a supplier list
// (HATTYUSAKI_NAME, five lines).
QList<Line> LabelLines(const ds::ClientDataSet &row, bool customer, int fontSize);

// What a line takes on paper, in millimetres, printed in its font and size.
struct LineSize {
    double width = 0, height = 0;
};
LineSize MeasureLine(const Line &line);
// The least size a label's line is made smaller to: what can still be read.
inline constexpr double kLeastPoints = 6.0;
// Keeps the lines of a label inside its text frame, so that no text runs
// over the next label: a line wider than the frame is printed smaller, just
// enough to fit but not below kLeastPoints; one still too wide at that size
// goes on in further lines of the same size, each as wide as the frame
// allows. Lines taller together than the frame are all printed smaller
// alike, down to kLeastPoints. Lines that fit are left as they are. A frame
// of no size shows nothing and changes nothing.
void FitLines(QList<Line> &lines, const Frame &frame);

}  // namespace labels
