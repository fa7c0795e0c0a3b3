#include "editors/document/mobile_layout.h"

#include "platform/xlsx/xlsx.h"

#include <algorithm>

namespace mobile {

namespace {

QString differs(int col, const QString &what)
{
    return QStringLiteral("「%1」ワークシートの列の並びが、出力したときと異なります。\r\n%2列：%3\r\n\r\n"
                          "列を削除・移動・挿入したブックは読み込めません。")
        .arg(QString::fromUtf16(kLinesSheet), xlsx::ColumnName(col), what);
}

}  // namespace

QString LayoutDifference(xlsx::TXlsx &book)
{
    for (const LineColumn &c : kLineColumns) {
        const QString expected = QString::fromUtf16(c.title);
        const QString found = book.Pos(c.col, 0).GetStr().trimmed();
        if (found == expected)
            continue;
        return differs(c.col, found.isEmpty() ? QStringLiteral("見出し「%1」がありません。").arg(expected)
                                              : QStringLiteral("見出しが「%1」ではなく「%2」です。").arg(expected, found));
    }
    // The end mark stands in its column below the lines; a column deleted,
    // moved or inserted to the right of the titles moves it away.
    int lastCol = 0, lastRow = 0;
    if (book.LastCell(lastCol, lastRow)) {
        const QString mark = QString::fromUtf16(kEndMark);
        for (int row = 1; row <= std::min(lastRow, kLastScannedRow); ++row)
            if (book.Pos(kEndColumn, row).GetStr() == mark)
                return {};
    }
    return differs(kEndColumn, QStringLiteral("行の終わりを示す「%1」がありません。").arg(QString::fromUtf16(kEndMark)));
}

}  // namespace mobile
