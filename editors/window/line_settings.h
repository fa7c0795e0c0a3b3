#pragma once
// The line settings and numbering commands of a line editor window: "行の設定"
// (A_EDIT: an expense line's values, a parent's transfer settings, a leaf's
// taxable mark), A_TENKI_KUBUN_EDIT, "No" (A_KOMOKU_NO, Ctrl+N) through the
// kind's numbering dialog, the labour-cost edits of the footer by the
// header's ROUMUHI_HOU, the document date through the calendar, and the
// "重複" marker of the document number. The kind names its fields in a
// profile.

#include "editors/window/line_operations.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QLabel;

namespace window {

class TLineEditorWindow;

// What differs between the kinds.
struct LineSettingsProfile {
    const char *numberField;   // "M_NO": the header's document number
    const char *numberEdit;    // "DBE_M_NO": the cover edit the marker stands beside
    QStringList roumuhiEdits;  // the footer's labour-cost edits
    // The document date through the calendar; no action: the kind has its own.
    const char *dateAction = nullptr;  // "A_M_DATE"
    const char *dateField = nullptr;   // "M_DATE"
    const char *dateEdit = nullptr;    // "DBE_M_DATE"
    QString dateCaption;               // "見積日"
    QString dateTip;                   // the date edit's hint
    // "行の設定" on a leaf sets its taxable mark (A_HIKAZEI_EDIT).
    bool editLeafTax = false;
};

// The answers of the numbering dialog.
struct Numbering {
    std::function<QString(int)> text;
    doc::NumberSkip skip = doc::NumberSkip::None;
};

class TLineSettings : public QObject {
    Q_OBJECT
public:
    // Connects the actions, the header's number and ROUMUHI_HOU, and puts
    // the "重複" panel beside the number.
    TLineSettings(TLineEditorWindow &w, ILineOperations &d, LineSettingsProfile profile);
    ~TLineSettings() override;

    void A_EDITExecute();
    void A_TENKI_KUBUN_EDITExecute();
    void A_KOMOKU_NOExecute();
    void A_ROUMUHI_EDIT_CHANGEExecute();
    void A_DATEExecute();
    void A_NO_CHECKExecute();

    // The kind's numbering dialog over the focused line's level (counted
    // from 0); nothing: cancelled. No dialog: A_KOMOKU_NO does nothing.
    std::function<std::optional<Numbering>(int level)> AskNumbering;
    // The kind's own step when the window is shown with its document.
    std::function<void()> OnShown;

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;
    static void Show(QDialog &dlg);

    // The cover's "重複" marker, hidden unless another document has the number.
    QLabel *P_NO = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectAction(const char *name, void (TLineSettings::*handler)());
    // The focused line once the document is unlocked and every pending edit
    // is posted; NoNode when a command cannot run.
    tree::NodeId postedFocus();

    TLineEditorWindow &w_;
    ILineOperations &d_;
    LineSettingsProfile p_;
};

}  // namespace window
