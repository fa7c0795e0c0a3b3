#pragma once
// The invoice editor's outputs on the sequence every line editor shares
// (editors/window/output_commands.h), with the invoice's profile: the
// format list and the workbook of "請求書", the folders "Seikyu_XlsPath",
// "Seikyu_PDFPath" and "ExportPath", the text file "請求No<S_NO>.txt".
// "Excelファイル" (A_EXCEL, F9) and "PDFファイル" (A_EXCEL_TO_PDF,
// Shift+F9) fill the invoice workbook through the book writer, the shipped
// one unless SetBookWriter puts another; without one both stay disabled. The text
// export (A_EXPORT, Ctrl+E) is also what a failed save offers.

#include "editors/window/output_commands.h"

#include <functional>

class TF_seikyu_sub;
class TSeikyuDocument;

namespace seikyu {

// The invoice's profile of the shared outputs.
const window::OutputProfile &InvoiceOutputProfile();

class TSeikyuOutputCommands : public window::TOutputCommands {
    Q_OBJECT
public:
    // Made by the window after its command set: connects A_EXCEL,
    // A_EXCEL_TO_PDF and A_EXPORT, and the document's export offer.
    explicit TSeikyuOutputCommands(TF_seikyu_sub &w);

    // The invoice workbook: fills the job (CALL "請求書", OUT_FILE set) from
    // the open invoice and the current row of CDS_T_FORMAT; throws with the
    // text the user is shown when it cannot.
    using BookWriter = std::function<void(TF_xls_m &job, TSeikyuDocument &doc)>;
    static void SetBookWriter(BookWriter writer);
    // The invoice workbook of the user's format (TF_xls_m::A_SEIKYU), the
    // writer the program starts with.
    static BookWriter ShippedBookWriter();
    static const BookWriter &InvoiceBookWriter();
    // The workbook and PDF commands can run (a writer is registered).
    static bool BookOutputsOn();
};

}  // namespace seikyu
