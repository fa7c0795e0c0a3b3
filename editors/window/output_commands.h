#pragma once
// The outputs every document editor shares, whatever its kind: "印刷"
// (A_PRINT) shows the document in the preview, "Excelファイル" (A_EXCEL)
// writes it as a workbook and opens it, "PDFファイル" (A_EXCEL_TO_PDF)
// writes it as a PDF and opens it, "エクスポート" (A_EXPORT) writes its
// text file and "インポート" reads one over it. Each output first refuses on
// a locked document when the lock settings forbid it, posts the pending
// edits, recalculates when the kind or the settings ask for it and asks
// about tax-inclusive prices and an unexpected tax rate; the print, the
// workbook and the PDF then make sure a format is chosen, its template
// exists and, for a format that prints only hidden levels, that a hidden
// level exists, and offer to save. A kind is described by its profile:
// the CALL of the format list and the jobs, the remembered folders, the
// date and number fields, and the small functions that reach the kind's
// document (its print, its workbook writer, its recalculation, its text
// file's reader and, for a document with a line tree, its lines).

#include "app/print/ap_m.h"
#include "editors/window/output_steps.h"
#include "platform/office/office.h"
#include "platform/ui/file_prompt.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QWidget;
class TDM_db_lookup;
class TF_xls_m;
namespace ds {
class ClientDataSet;
}
namespace doc {
class TOpenDocument;
}

namespace window {

class TEditorFrame;

// When an output recomputes the document: under RECALC_FLG before the
// checks, always before them, or always after them.
enum class RecalcAt { BySetting, BeforeChecks, AfterChecks };

// What differs between the kinds' outputs.
struct OutputProfile {
    QString call;                    // CALL of the format list and the workbook: "見積書", "請求書"
    QString jobCall;                 // CALL of the print and workbook jobs when not `call`
    QString formatKind;              // the kind of the format's templates (report_formats)
    QString xlsFolder;               // registry value of the workbook's folder
    QString pdfFolder;               // registry value of the PDF's folder
    QString workName;                // the PDF's private work folder and workbook
    const char *dateField = "";      // the date the tax-rate check looks at
    const char *numberField = "";    // the document number in file names
    QString exportPrefix;            // the text file's name: prefix + number + ".txt"
    bool taxOnlyWhenPrinted = false; // the rate check asks only when the tax is printed
    // The header's format id and its name (the lookup that is empty when
    // the format is gone); an order has two documents, each its own pair.
    const char *formatIdField = "FORMAT_ID";
    const char *formatNameField = "FORMAT_NAME";
    // The missing-template message names the document's TAX_PRINT (one
    // template per tax mode) or only the path.
    bool templateByTaxPrint = true;
    // The proposed file name follows SAVE_FILE_NAME; else always
    // "<format> No<number>".
    bool nameBySetting = true;
    // When the print and the text export, and the workbook and the PDF,
    // recompute the document.
    RecalcAt printRecalc = RecalcAt::BySetting;
    RecalcAt fileRecalc = RecalcAt::BySetting;
    // The print writes the document's print copy for as long as it runs.
    bool printCopy = false;

    // ---- The kind's document (its class behind doc::TOpenDocument) ----
    // Fills the print job (CALL set) from the open document and the
    // positioned format row; null: the kind prints elsewhere.
    void (*print)(TF_ap_m &job, doc::TOpenDocument &d) = nullptr;
    // Fills the workbook job (CALL and OUT_FILE set) the same way.
    void (*writeBook)(TF_xls_m &job, doc::TOpenDocument &d) = nullptr;
    // Whether the print's and the workbook's writers are there now (null:
    // always): without one the commands stay disabled, and a run that gets
    // here anyway makes nothing.
    bool (*printOn)() = nullptr;
    bool (*bookOn)() = nullptr;
    // The recalculation the outputs ask for.
    void (*recalc)(doc::TOpenDocument &d) = nullptr;
    // Reads the kind's text file over the document (the error shown).
    bool (*readText)(doc::TOpenDocument &d, const QString &path) = nullptr;
    // A document with a line tree (LineTreeHooks): the focused line, the
    // line's page and row shown again, and whether some line lies under a
    // heading marked "○". Without a tree a job keeps the current line by
    // its id and there are no hidden levels.
    tree::NodeId (*focusedLine)(doc::TOpenDocument &d) = nullptr;
    bool (*showLine)(doc::TOpenDocument &d, tree::NodeId node) = nullptr;
    bool (*hiddenLevel)(doc::TOpenDocument &d) = nullptr;
};

// The profile's reader of the text file of document class D.
template <class D>
bool ReadTextOf(doc::TOpenDocument &d, const QString &path)
{
    return static_cast<D &>(d).CSV_IMPORT_SUB(path);
}

// The line-tree hooks and the full recalculation of a document class D
// with a line tree (VST, ShowPage, DataSetLocate, A_ALL_RECALC).
template <class D>
void SetLineTreeHooks(OutputProfile &p)
{
    p.focusedLine = [](doc::TOpenDocument &d) { return static_cast<D &>(d).VST().FocusedNode; };
    p.showLine = [](doc::TOpenDocument &d, tree::NodeId node) {
        D &x = static_cast<D &>(d);
        if (!x.VST().IsValid(node))
            return false;
        x.ShowPage(node);
        x.DataSetLocate(node);
        return true;
    };
    p.hiddenLevel = [](doc::TOpenDocument &d) { return HiddenLevelExists(static_cast<D &>(d).VST()); };
    p.recalc = [](doc::TOpenDocument &d) { static_cast<D &>(d).A_ALL_RECALC(); };
    p.readText = &ReadTextOf<D>;
}

// The folder last used by a file command (a value under the window's
// registry key `key`), else the user's documents folder; and the folder of
// `file` remembered so.
QString RememberedFolder(const QString &key, const QString &name);
void RememberFolder(const QString &key, const QString &name, const QString &file);

// The file a workbook or PDF goes to, asked as every output asks for it:
// the save dialog `dialog` opened in the folder remembered under `key` as
// `folder`, proposing `fileName`, the window repainted once it is gone.
// Empty when the user cancelled or the file is open in another program
// (which the user is told).
using SaveDialogFn = FilePrompt::Request (*)(const QString &folder, const QString &fileName);
QString AskOutputFile(QWidget &owner, const QString &key, const QString &folder, SaveDialogFn dialog,
                      const QString &fileName);
// Runs `write` under the wait cursor and remembers the folder of `path`
// (the file asked for) under `key` as `folder`; true when `write` succeeded
// and `book` (the file it writes) is there.
bool WriteOutputFile(const QString &key, const QString &folder, const QString &path, const QString &book,
                     const std::function<bool()> &write);

class TOutputCommands : public QObject {
    Q_OBJECT
public:
    ~TOutputCommands() override;

    // True when the preview was shown.
    bool A_PRINTExecute();
    // True when the book or PDF was written.
    bool A_EXCELExecute();
    bool A_EXCEL_TO_PDFExecute();
    // True when the text file was written.
    bool A_EXPORTExecute();
    // "インポート": the lock, the question, the file dialog in "ImportPath"
    // and the kind's reader. Nothing when it stopped before the file was
    // read; else whether the document took the file.
    std::optional<bool> ImportText();
    // The recovery copy of a program told to stop: the export's text file in
    // UTF-8, written into `folder` under the export's proposed name made
    // unique, with no question. Its path; empty when it was not written.
    QString WriteRecoveryCopy(const QString &folder);

    // The shared checks; true: go on.
    // Tax-inclusive prices (when TANKA_KUBUN_CHECK_FLG is "True"): asks,
    // No focused.
    bool TANKA_KUBUN_CHECK();
    // An unexpected tax rate (doc::TaxRateQuestion): asks, No focused.
    bool TAX_RITSU_CHECK();
    // The template of the current format row exists; when it does not, says
    // so and offers the format editor (EditFormat): true only when the
    // editor saved the format.
    bool TEMPLATE_EXIST_CHK();
    // Some line lies under a heading marked "○" (always true for a kind
    // without hidden levels).
    bool HIDE_CHILD_EXIST_CHK() const;

    const OutputProfile &Profile() const { return profile_; }
    // The CALL the print and workbook jobs are given.
    QString JobCall() const { return profile_.jobCall.isEmpty() ? profile_.call : profile_.jobCall; }
    // The print, the workbook and the PDF can run (their writers are there).
    bool PrintOn() const { return profile_.print && (!profile_.printOn || profile_.printOn()); }
    bool BookOn() const { return profile_.writeBook && (!profile_.bookOn || profile_.bookOn()); }
    // The name an output proposes (ProposedFileName with the settings, the
    // current format row and the document).
    QString ProposedName(const QString &suffix) const;
    // "<prefix><number>.txt".
    QString ProposedTextName() const;

    static const QString TankaKubunQuestionText;
    static const QString NoHiddenLevelText;
    static const QString SaveQuestionText;
    static const QString NoFormatText;
    static const QString PdfFailedText;   // "PDFファイルの作成ができません。"
    static const QString ExportDoneText;  // "データのエクスポートが完了しました。"
    // The question before an import replaces the document.
    static const QString ImportQuestionText;
    // "<made>を作成しました。" and the file's path.
    static QString WrittenText(const QString &made, const QString &path);
    // Written, but nothing on the desktop could open it: one sentence with
    // where the file is.
    static QString NotOpenedText(const QString &made, const QString &path);

    // The format editor of a format id (modal); true when it saved the
    // format. None installed: a missing template stops the output.
    static inline std::function<bool(QWidget *owner, const QString &formatId)> EditFormat;
    // Opens a written workbook or PDF (false: it could not be opened); by
    // default the desktop's handler.
    static inline std::function<bool(const QString &)> OpenFile;
    // The office program and time limit of the PDF (and the print).
    static inline office::PdfOptions PdfOptions;
    // The encoding question of the export: "UTF8" or "ANSI", nothing when
    // cancelled; by default the encoding dialog (tests answer it).
    static inline std::function<std::optional<QString>(QWidget *)> AskEncoding;
    // The preview of the print; by default the program's preview window.
    static inline PreviewFactory MakePreview;

protected:
    // `doc` is the window's document, of the class the profile's functions
    // take it for.
    TOutputCommands(TEditorFrame &w, TDM_db_lookup &lookup, doc::TOpenDocument &doc, OutputProfile profile);

    // Runs `run` of this object when `action` is triggered; a non-empty
    // `hint` becomes the action's tool tip.
    void Connect(QAction *action, bool (TOutputCommands::*run)(), const char *hint = nullptr);

    // The document is open with its header and lines; for the export and the
    // import also with its cover record, when the kind has one.
    bool DocumentReady() const;
    bool ExportReady() const;
    // The lock settings forbid `flag` and the document is locked (the lock
    // message has been shown).
    bool LockedFor(const char *flag);
    ds::ClientDataSet &Header() const;
    // Before the format choice: false stops the output (a print preview
    // still open is brought forward instead of a second one).
    bool BeforeFormat(const char *lockFlag);
    // When the output `lockFlag` recomputes the document.
    RecalcAt RecalcFor(const char *lockFlag) const;
    void Recalc();
    // Fills the workbook job (CALL and OUT_FILE are set).
    void WriteBook(TF_xls_m &job);
    // Writes the text file (the error shown); true when written.
    bool WriteText(const QString &path, const QString &encoding);

    // The preparation the outputs share, up to the save question. False
    // when an output must not go on.
    bool Prepare(const char *lockFlag);
    // Opens a written file through the desktop and says where it went (and,
    // when it could not be opened, why); `made` names the kind of file.
    void OpenWritten(const QString &path, const QString &made);
    QString RememberedFolder(const QString &name) const;
    void RememberFolder(const QString &name, const QString &file) const;

    // Sets a flag for a scope.
    class Running {
    public:
        explicit Running(bool &flag) : flag_(flag) { flag_ = true; }
        ~Running() { flag_ = false; }

    private:
        bool &flag_;
    };
    // What an output puts back once the document action has run: the
    // focused line's page in the grid, the line current, the control that
    // had the focus.
    std::function<void()> KeepView();

    TEditorFrame &w_;
    TDM_db_lookup &lookup_;
    doc::TOpenDocument &doc_;
    OutputProfile profile_;
    bool running_ = false;  // an output is under way (the PDF keeps the window live)
};

}  // namespace window
