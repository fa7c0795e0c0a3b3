#pragma once
// The breakdown sheet "内訳" of the mobile estimate workbook: its columns as
// the export writes them and the import reads them back, and the check that
// a book still has that layout. The workbook writer, the import and the
// check all take their columns from this one table.

#include <QString>

#include <string_view>

namespace xlsx {
class TXlsx;
}

namespace mobile {

// The name of the breakdown sheet.
inline constexpr char16_t kLinesSheet[] = u"内訳";

// What the import takes from a column of a line row.
enum class ReadAs {
    Text,      // always stored, cut to the field's width
    Number,    // stored only when the cell is not empty
    Supplier,  // a supplier's code, stored last as its id
    None,      // a formula over the other columns: written, never read
};

struct LineColumn {
    int col;                // 0-based: column A is 0
    const char16_t *title;  // the title in row 1, as the templates carry it
    const char *field;      // the line field (HATTYUSAKI_CD: the supplier's code)
    ReadAs read;
};

inline constexpr LineColumn kLineColumns[] = {
    {0, u"No", "KOMOKU_NO", ReadAs::Text},
    {1, u"項目", "KOMOKU_NAME", ReadAs::Text},
    {2, u"仕様", "SHIYO", ReadAs::Text},
    {3, u"見積数量", "M_SU", ReadAs::Number},
    {4, u"実行数量", "Y_SU", ReadAs::Number},
    {5, u"単位", "TANI", ReadAs::Text},
    {6, u"定価", "TEIKA", ReadAs::Number},
    {7, u"掛率", "NEBIKI_RITSU", ReadAs::None},
    {8, u"仕切率", "SHIKIRI_RITSU", ReadAs::None},
    {9, u"見積単価", "M_TANKA", ReadAs::Number},
    {10, u"実行単価", "Y_TANKA", ReadAs::Number},
    {11, u"見積金額", "M_KEI", ReadAs::None},
    {12, u"実行金額", "Y_KEI", ReadAs::None},
    {13, u"粗利", "RIEKI", ReadAs::None},
    {14, u"粗利率", "RIEKI_RITSU", ReadAs::None},
    {15, u"摘要", "TEKIYO", ReadAs::Text},
    {16, u"労務", "ROUMUHI_FLG", ReadAs::Text},
    {17, u"非課税", "TAX_FLG", ReadAs::Text},
    {18, u"発注先", "HATTYUSAKI_CD", ReadAs::Supplier},
    {19, u"メモ", "MEMO", ReadAs::Text},
    {20, u"集計分類", "SYUKEI_NAME", ReadAs::Text},
};

// The column of a field in the table (a field it lacks does not compile
// where a constant is needed).
constexpr int Column(std::string_view field)
{
    for (const LineColumn &c : kLineColumns)
        if (field == c.field)
            return c.col;
    throw "no such column";
}

// The column of the end mark, right of the line columns: the closing
// block's first row carries EndMark there, and the lines end above it.
constexpr int kEndColumn = 21;
inline constexpr char16_t kEndMark[] = u"削除不可";

// The last 0-based row the import looks at.
constexpr int kLastScannedRow = 9999;

// How the breakdown sheet (the book's current sheet) differs from the layout
// the export writes: the titles of row 1 against the table, then the end
// mark in its column. Empty when it is the same; else the message that
// names the sheet and the first column that differs.
QString LayoutDifference(xlsx::TXlsx &book);

}  // namespace mobile
