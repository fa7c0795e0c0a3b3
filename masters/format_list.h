#pragma once
// The format picker "書式リスト": the report formats of one kind (CALL),
// chosen by a double-click or Enter, created, copied, edited and deleted
// through the format editors. After a save the lookup formats and the list
// are read again and the saved format is the current row, so that Enter
// chooses it at once. A format some document uses is not deleted.

#include "data/modules/pick_lists.h"

#include <QDialog>
#include <QString>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace ds {
class ClientDataSet;
}
namespace grid {
class TMultiTitleJvDBGrid;
struct CellDraw;
}  // namespace grid

namespace masters {

inline const QString kFormatDeleteQuestion =
    QStringLiteral("選択している書式を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");

class TF_format_list : public QDialog {
    Q_OBJECT
public:
    explicit TF_format_list(QWidget *owner);
    ~TF_format_list() override;

    // ---- Caller's side ----
    QString CALL;       // the kind listed: "見積書", "請求書", "注文書", "注文請書"
    QString FORMAT_ID;  // the chosen format
    bool SELECT_FLG = false;

    // ---- Components ----
    QToolBar *ToolBar = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QLabel *SB_PANEL0 = nullptr;
    QLabel *SB_HINT = nullptr;

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_INS_COPY = nullptr;

    ds::ClientDataSet *List() const;

    // ---- Operations ----
    // Reads the formats of the kind CALL, ordered by code.
    void A_DATASET_OPENExecute();
    void A_INSERTExecute();
    void A_INS_COPYExecute();
    void A_LOADExecute();
    void A_DELETEExecute();
    // Takes the current row and closes (nothing on an empty list).
    void Choose();
    // 編集, 削除 and コピー only with rows; 新規 always.
    void RecordCountCheck();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readBounds();
    void afterEditor(const std::optional<QString> &saved);
    void refreshLookup();
    void drawCell(grid::CellDraw &cell);
    bool keyPress(QWidget *w, QKeyEvent *key);

    bool shown_ = false;
};

extern TF_format_list *F_format_list;

// The picker for an editor's request: CALL = request.call, positioned on
// request.locate; the chosen FORMAT_ID, or nothing.
std::optional<PickResult> PickFormat(const PickRequest &request, QWidget *owner);

}  // namespace masters
