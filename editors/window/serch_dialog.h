#pragma once
// "検索": finds a text in one column of the open document's lines, for every
// kind of line editor; a FindDialogKind names the form and the caller the
// pick lists are told. The editor makes it once and keeps it, so the column
// and the text stay from one use to the next; each search moves the editor
// behind the dialog, which stays open until closed.

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;
namespace ui {
class ButtonEdit;
}

namespace window {

struct FindDialogKind {
    QString formName;  // "F_serch", "F_seikyu_serch"
    QString pickCall;  // "見積", "請求"
};

class TFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFindDialog(const FindDialogKind &kind, QWidget *owner = nullptr);

    // The columns in the order of the list.
    enum Column { KomokuName, Shiyo, Tani, Tekiyo };

    QComboBox *CB_COLUMN = nullptr;  // "項目", "規格・摘要", "単位", "備考"
    ui::ButtonEdit *E_NAME = nullptr;
    QPushButton *B_SERCH = nullptr;  // "先頭から検索(&F)"
    QPushButton *B_NEXT = nullptr;   // "次を検索(&N)"
    QPushButton *B_CLOSE = nullptr;  // "閉じる(&C)"

    // The chosen column.
    Column ChosenColumn() const;

    // Runs a search in the editor: from the first line (fromTop) or from
    // the line after the focused one; true when a line was found (and
    // shown). Set by the editor.
    std::function<bool(bool fromTop)> OnSearch;

    void B_SERCHClick();
    void B_NEXTClick();
    // The pick list of the chosen column; its choice becomes the text.
    void Pick();

    static const QString EmptyText;     // "検索文字列を入力して下さい。"
    static const QString NotFoundText;  // "内訳にありません。"
    static const QString EndText;       // "最後まで検索しました。"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void search(bool fromTop);
    FindDialogKind kind_;
};

}  // namespace window
