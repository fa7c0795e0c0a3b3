#pragma once
// "検索": finds a text in one column of the open document's lines, for every
// kind of line editor; a FindDialogKind names the form and the caller the
// pick lists are told. The editor makes it once and keeps it, so the column
// and the text stay from one use to the next; each search moves the editor
// behind the dialog, which stays open until closed.

#include "editors/document/line_find.h"
#include "platform/tree/node_store.h"

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;
class QTreeView;
namespace tree {
class NodeTreeModel;
}
namespace ui {
class ButtonEdit;
}

namespace window {

struct FindDialogKind {
    QString formName;  // "F_serch", "F_seikyu_serch"
    QString pickCall;  // "見積", "請求"
};

// The finds of the three budget trees: the budget view, the supplier
// summary and the category summary.
inline FindDialogKind BudgetFindKind() { return {QStringLiteral("F_serch_yosan"), QStringLiteral("見積")}; }
inline FindDialogKind SupplierSummaryFindKind()
{
    return {QStringLiteral("F_serch_yosan_syukei"), QStringLiteral("見積")};
}
inline FindDialogKind CategorySummaryFindKind()
{
    return {QStringLiteral("F_serch_syukei_name_syukei"), QStringLiteral("見積")};
}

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

// Makes `hit` the focused and only selected row of `view` and the row at
// the top of it (its ancestors expanded); the tree gets the focus.
void ShowTreeHit(QTreeView &view, tree::NodeTreeModel &model, tree::NodeId hit);

// Lets `dialog` search the node records of `t`, shown in `view` through
// `model`: a search starts at the top or after the view's current row
// (without one "next" finds nothing), collapsed branches included, and a hit
// is shown by ShowTreeHit. The tree, view and model must outlive the dialog's
// searches (the host owns all of them).
template <class R>
void AttachTreeFind(TFindDialog &dialog, QTreeView &view, tree::NodeTreeModel &model, tree::Tree<R> &t);

// The host's 検索: the tree gets the focus, the dialog is shown modally,
// the host repaints.
void ShowTreeFind(TFindDialog &dialog, QTreeView &view, QWidget &host);

namespace detail {
tree::NodeId CurrentNode(const QTreeView &view, const tree::NodeTreeModel &model);
QString SearchText(const TFindDialog &dialog);
}  // namespace detail

template <class R>
void AttachTreeFind(TFindDialog &dialog, QTreeView &view, tree::NodeTreeModel &model, tree::Tree<R> &t)
{
    dialog.OnSearch = [&dialog, &view, &model, &t](bool fromTop) {
        t.FocusedNode = detail::CurrentNode(view, model);
        const tree::NodeId hit = linefind::FindNode(t, static_cast<linefind::Field>(dialog.ChosenColumn()),
                                                    detail::SearchText(dialog), fromTop, true);
        if (hit == tree::NoNode)
            return false;
        ShowTreeHit(view, model, hit);
        return true;
    };
}

}  // namespace window
