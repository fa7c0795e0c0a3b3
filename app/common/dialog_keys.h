#pragma once
// The keyboard of the dialogs: the dialog sees keys first; Enter and Down
// move to the next control, Up to the previous one; Enter on the last field
// (the next control is a button) presses the default button, Enter on a
// button presses that button; Alt+Down and keys while a list is dropped
// down are left to the control; in a multi-line text Enter makes a new line. Record dialogs add F11 ("登録") and F12
// ("中止") through their actions.

class QAction;
class QDialog;
class QWidget;

namespace MainHelpers {

enum class EnterKey {
    NextControl,    // Enter moves on like Down (record dialogs)
    DefaultButton,  // Enter presses the dialog's default button (prompts)
    // Enter moves on from a field, and on a check box or option button (a
    // choice made by Space) presses the default button (settings dialogs).
    NextControlChoiceConfirms,
};

// Installs the rule on `dialog` and every control below it.
void InstallDialogKeys(QWidget *dialog, EnterKey enter = EnterKey::NextControl);

// Escape closes `dialog` (its reject) at once from any of its fields, also
// from one whose data-aware binding would first only undo what was typed
// (dialogs that write straight into a dataset and keep the typing on
// closing). Call it once the fields and their bindings are made.
void CloseOnEscape(QDialog *dialog);

// The actions of a record dialog: "登録" on F11 and "中止" on F12, and, when
// asked, "一覧" on F4 (the picker of the focused field).
struct RecordActions {
    QAction *A_COMMIT = nullptr;
    QAction *A_CANCEL = nullptr;
    QAction *A_LIST = nullptr;
};
RecordActions AddRecordActions(QWidget *dialog, bool withList = false);

}  // namespace MainHelpers
