#pragma once
// The order editor's outputs and text file. An order makes two documents:
// the order form (注文書, its format H_FORMAT_ID) and the acknowledgement
// (注文請書, its format U_FORMAT_ID), each printed through the preview,
// written as a workbook or as a PDF. The tool bar's "印刷 ［F11］",
// "Excel ［F9］" and "PDF(&P)" drop down the two documents (PM_PRINT,
// PM_EXCEL, PM_PDF), mirrored as submenus of "ファイル". Each runs the
// sequence every editor shares (editors/window/output_commands.h) with the
// document's profile: the print recomputes the line amounts before the
// checks, the workbook and the PDF after them; the files are named
// "<format> No<T_NO>" and their folders kept as "XlsPath" and "PDFPath".
// Both documents hand the print and workbook jobs the CALL "注文書".
//
// The print and the workbook of an order are reached through OrderOutputs:
// without a print writer the print commands stay disabled, without a book
// writer the workbook and PDF commands. "エクスポート" and "インポート"
// write and read the order text file ("注文No<T_NO>.txt").

#include "editors/window/output_commands.h"

#include <functional>

class TF_tyumon_sub;
class TTyumonDocument;

namespace tyumon {

enum class OrderDocument { Form, Acknowledgement };

// The profile of one of the two documents.
const window::OutputProfile &OrderOutputProfile(OrderDocument which);

// How the order's print and workbook are made. `print` fills the print job
// (CALL "注文書") from the open order and the positioned row of
// CDS_T_FORMAT (TF_ap_m::A_TYUMON); `book` writes the job's OUT_FILE from
// them (TF_xls_m::A_TYUMON). `acknowledgement` tells the acknowledgement
// from the order form. Each throws, or reports through the job, when it
// cannot.
struct OrderOutputs {
    std::function<void(TF_ap_m &job, TTyumonDocument &doc, bool acknowledgement)> print;
    std::function<void(TF_xls_m &job, TTyumonDocument &doc, bool acknowledgement)> book;
};
// The writers every order editor made from now on uses (the program
// connects them at start-up; tests put stand-ins).
void SetOrderOutputs(OrderOutputs outputs);
const OrderOutputs &Outputs();

class TTyumonOutputCommands : public window::TOutputCommands {
    Q_OBJECT
public:
    TTyumonOutputCommands(TF_tyumon_sub &w, OrderDocument which);

    // "インポート": lock, question, file dialog in "ImportPath", the
    // document's import; true when the order took the file.
    bool A_IMPORTExecute();

    // Connects the order window's nine output actions and its two file
    // commands to two command sets (form and acknowledgement), puts the
    // drop-downs under their buttons and enables what the writers allow.
    static void Install(TF_tyumon_sub &w);
    // Enables the output actions of `w` by the writers present.
    static void Enable(TF_tyumon_sub &w);

private:
    TF_tyumon_sub &win_;
};

}  // namespace tyumon
