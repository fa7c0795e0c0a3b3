#pragma once
// What only the invoice editor window adds to the shared line commands
// (editors/window/line_commands.h): "行の追加", the states and captions of
// the four row-buffer commands, the reads of an estimate's or another
// invoice's lines, and the print.

#include "app/print/ap_m.h"

#include <QObject>
#include <QString>

#include <functional>

class QDialog;
class TF_seikyu_sub;

namespace seikyu {

// What the four row-buffer commands offer at a moment.
struct BufferState {
    bool lines = false;        // the breakdown is shown and a line has the focus
    bool total = false;        // the focused line is a total line
    bool ordinary = false;     // the focused line is no subtotal, total or expense line
    bool hasChildren = false;  // the focused line has lines under it
    bool cut = false;          // the buffer holds a cut
    int entries = 0;           // lines in the buffer
};
struct BufferEnabled {
    bool copy = false, cut = false, insert = false, paste = false;
};
BufferEnabled DecideBuffer(const BufferState &s);
// The insert command's caption: after a cut it inserts what was cut.
QString CopyInsertCaption(bool cut);

class TSeikyuLineCommands : public QObject {
    Q_OBJECT
public:
    explicit TSeikyuLineCommands(TF_seikyu_sub &w);

    // Sets the states and captions of the row-buffer commands.
    void ActionControl();

    void A_MITSUMORI_READExecute();
    void A_SEIKYU_READExecute();
    // True when the preview was shown.
    bool A_PRINTExecute();

    // Shows a read dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;
    // The format editor of a format id (modal); true when it saved the
    // format. None installed: a missing template stops the print.
    static inline std::function<bool(QWidget *owner, const QString &formatId)> EditFormat;

    // The preview of the print; by default the program's preview window.
    static inline PreviewFactory MakePreview;

    static const QString NoHiddenLevelText;
    static const QString NoFormatText;

private:
    void readLines(bool estimate);

    TF_seikyu_sub &w_;
    bool printing_ = false;
};

}  // namespace seikyu
