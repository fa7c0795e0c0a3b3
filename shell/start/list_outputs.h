#pragma once
// The list outputs the windows reach: the list prints, the list workbooks
// and the address labels of the master windows and the estimate list, and
// the materials-list workbook of the editors' materials list. Register()
// hands them to the windows; the windows keep their current row and freeze
// their list around each.

#include "app/print/ap_m.h"

#include <QString>

#include <functional>

class QWidget;

namespace masters {
struct LabelRequest;
class TF_buzai_list;
}

namespace list_outputs {

// What tests put in place of the preview window and of opening a written
// workbook with the desktop's program.
struct Hooks {
    PreviewFactory preview;                                            // none: the preview window
    std::function<bool(const QString &book, QWidget *owner)> openBook;  // none: xls_job::OpenBook
};
Hooks &TestHooks();

// The openers of the master windows, the estimate list and the materials list.
void Register();

// The list print of CALL ("社員一覧表", "顧客一覧表", "発注先一覧表",
// "見積一覧表", "注文一覧表") through a print job; true when shown.
bool PrintList(QWidget *owner, const QString &call);
// The list workbook of CALL ("社員", "顧客", "発注先", "見積一覧",
// "注文一覧"): a save dialog, the book written and opened; true when written.
bool WriteListBook(QWidget *owner, const QString &call);
// The label-sheet dialog, then the labels of the request's list.
bool PrintLabels(QWidget *owner, const masters::LabelRequest &request);
// The materials list's workbook (CALL "部材リスト").
bool WriteMaterialsBook(masters::TF_buzai_list &list);

}  // namespace list_outputs
