#pragma once
// The estimate editor's reading of a mobile estimate workbook
// (TMitsumoriDocument::MOBILE_IMPORT_SUB): the messages it shows.

#include <QString>

namespace mobileimport {

extern const QString NoCoverText;       // "「表紙」ワークシートが存在しません。"
extern const QString NoWelfareText;     // "「法定福利費」ワークシートが存在しません。法定福利費をクリアします。"
extern const QString NoLinesText;       // "「内訳」ワークシートが存在しません。"
extern const QString NotReadableText;   // "選択したファイルは読み込むことができません。"
// A named cell that is missing or whose value the header cannot take:
// "<name> エラー。"
QString CellErrorText(const QString &name);

// A 内訳 whose columns differ from the layout the export writes (columns
// deleted, moved or inserted in the spreadsheet) is refused before anything
// is read, with mobile::LayoutDifference's message (mobile_layout.h).

// The end mark of the lines in column V of 内訳.
extern const QString EndMark;  // "削除不可"

}  // namespace mobileimport
