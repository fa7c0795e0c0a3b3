#pragma once
// The budget view's commands on orders, the estimate and the outputs: a new
// order on the focused line, the order of a line edited or deleted, the
// estimate's order list, the estimate editor on a line, and the budget
// printed or written as a workbook or PDF; also the budget information
// window. Every command that may have changed orders or the estimate ends
// with a reload of the view.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;
class TF_yosan_sub;

namespace yosan {

class TYosanCommands : public QObject {
    Q_OBJECT
public:
    explicit TYosanCommands(TF_yosan_sub &view);

    // Connects the view's actions and sets their first enabling.
    void Wire();
    // After a load: new order on; edit and delete when the budget has lines.
    void AfterLoad();
    // After a focus change: edit and delete when the line carries an order.
    void FocusChanged();

    void A_INSERTExecute();
    void A_LOADExecute();
    void A_DELETEExecute();
    void A_TYUMON_LISTExecute();
    void A_MITSUMORI_SUBExecute();
    void A_PRINTExecute();
    void A_EXCELExecute();
    void A_EXCEL_TO_PDFExecute();
    void A_INFOExecute();
    // The user's template file exists, or the format editor saved it.
    bool TEMPLATE_EXIST_CHK();

    static const QString DeleteQuestion;    // "選択している注文書を削除してよろしいですか？"
    static const QString DeleteFailText;    // "削除に失敗しました。"
    static const QString EstimateOpenText;  // "すでに見積書編集画面が開かれています。"
    static const QString PdfWorkName;       // "tarnwicks"

    // The estimate editor on estimate `mId` at line `locate`; its COMMIT_FLG.
    // By default TF_mitsumori_sub::RunModal; tests install a stand-in.
    static inline std::function<bool(QWidget *owner, const QString &mId, const QString &locate)> EstimateEditor;
    // Opens a written workbook or PDF; by default the desktop's handler.
    static inline std::function<bool(const QString &path, QWidget *owner)> OpenFile;

private:
    // False (and the lock message shown) when the lock row forbids `flag`
    // and the estimate is locked.
    bool lockedFor(const char *flag);
    // The format choice and, for the user's template, its file; false: stop.
    bool chooseFormat();
    // The workbook and the PDF: where the file goes and the control that
    // had the focus before the save dialog.
    struct OutputTarget {
        QString path;
        QPointer<QWidget> focus;
    };
    struct OutputFile;  // the save dialog, its remembered folder and suffix
    // The opening both share: the writer there, the lock row, the format,
    // the summary date applied, the file asked for and free to write.
    // Nothing: stop (the focus given back).
    std::optional<OutputTarget> askOutputFile(const char *lockFlag, const OutputFile &file);
    // Writes the workbook `book` of the target, remembers its folder and
    // gives the focus back; true when the book is there.
    bool writeBook(const OutputTarget &t, const QString &folder, const QString &book);
    TF_yosan_sub &v_;
};

// Shows a dialog of the budget modally; tests answer the dialogs through
// the hook.
inline std::function<int(QDialog &)> ExecDialog;
int Exec(QDialog &dlg);

}  // namespace yosan
