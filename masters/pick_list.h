#pragma once
// The pick list with a master tab and an optional history tab: the caller
// shows it modally, the user picks a row with a double-click or Enter, and
// the caller reads SELECT_FLG and RESULT (the members name them: KOMOKU_NAME,
// SHIYO ...). The master tab also maintains its table: new, edit and delete
// through the member's record dialog, moving rows up and down on the order
// column, and "マスタに登録" taking a history text into the master.
//
// A member passes its descriptor (PickListSpec): the datasets of the list
// module, the key column that is the result, the columns shown, how a
// search text and the history inputs become a statement, and how its record
// dialog is opened. Every search runs 250 ms after the last keystroke, only
// while the picker is the active window; typed words are always bound
// parameters. Search-word histories, bounds, the page shown and the history
// order are kept under the window's own registry key.

#include "app/grid/multi_title_grid.h"
#include "masters/phrase_history.h"
#include "masters/record_dialog.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolBar;

namespace ds {
class ClientDataSet;
}

namespace masters {

class TPickList;

inline const QString kDeleteErrorText = QStringLiteral("削除エラーが発生しました。");
inline const QString kMoveErrorText = QStringLiteral("登録エラーが発生しました。");
inline const QString kPageMaster = QStringLiteral("マスタ");
inline const QString kPageHistory = QStringLiteral("履歴");

// What the picker asks its record dialog for.
struct RecordRequest {
    enum Kind { New, Edit, FromHistory } kind = New;
    QString key;    // Edit: the current row's key
    QString start;  // FromHistory: the history row's text
};

// A pick list's record dialog D for a request: a new row (also one started
// from a history text, which `prepare` hands over) or the row of rq.key;
// the saved row's `resultField` when it was saved.
template <class D>
std::optional<QString> RunPickRecordDialog(D *&global, QWidget *owner, const QString &busyText,
                                           const RecordRequest &rq, const QString &resultField,
                                           const std::function<void(D &)> &prepare = {})
{
    std::optional<QString> saved;
    RunRecordDialog<D>(
        global, owner, busyText,
        [&](D &d) {
            d.SetMode(rq.kind != RecordRequest::Edit);
            if (rq.kind == RecordRequest::Edit)
                d.OPEN_KEY = rq.key;
            if (prepare)
                prepare(d);
        },
        [&](D &d) {
            if (d.COMMIT_FLG && d.DataSet() && d.DataSet()->Active() && !d.DataSet()->IsEmpty())
                saved = d.DataSet()->FieldByName(resultField).AsString();
        });
    return saved;
}

// What A_UP / A_DOWN do with the current row and its neighbour.
enum class MoveKind {
    ExchangeOrder,  // the two order values change places
    StepOrder,      // each order value takes one step towards the other
    ExchangeTexts,  // the key texts change places; rows and ids stay
};

struct PickListSpec {
    QString formName;  // "F_komoku_list", also the registry key
    QString caption;   // "項目リスト"
    QSize clientSize{262, 343};
    QSize minimumSize{262, 100};

    // ---- Master tab ----
    std::function<ds::ClientDataSet *()> masterDataSet;
    QString masterTable;  // "T_KOMOKU"
    QString keyField;     // the result, found again after a save ("KOMOKU_NAME")
    // The row's identity where it is not the result (edit, locate, moves);
    // empty: keyField.
    QString idField;
    int keyWidth = 200;   // characters of the key column (the search word's limit)
    // The order column: ORDER BY of the master query, the dataset's
    // in-memory order, and what A_UP / A_DOWN exchange. Empty: none.
    QString orderField;
    QList<grid::GridColumn> masterColumns;
    // The master query for a trimmed search text; none: "SELECT * FROM
    // <table> [WHERE  <key> LIKE :PARAM ]ORDER BY <order>".
    std::function<SearchStatement(const QString &search)> masterStatement;
    MoveKind moveKind = MoveKind::ExchangeOrder;
    // Rows drawn in the colour stored in this column ($00BBGGRR; NULL is
    // black); empty: black.
    QString colourField;

    // ---- History tab (none without historyDataSet) ----
    std::function<ds::ClientDataSet *()> historyDataSet;
    QList<grid::GridColumn> historyColumns;
    QString historyResultField;  // the history's result column; empty: keyField
    // The statement for the picker's present inputs (CALL, RESTRICT, the
    // history search box, RIREKI_ORDER); none: the list stays empty.
    std::function<std::optional<SearchStatement>(const TPickList &)> historyStatement;
    QString restrictHint;                    // the parent / item box
    bool restrictReadOnlyForOrders = false;  // "注文" makes the box read-only
    bool restrictTabStop = false;
    bool historyTitleClickAsc = true;        // a click on the title runs A_ASC
    // A click on the history's title instead (when set).
    std::function<void(TPickList &)> historyTitleClick;
    bool historyOrder = true;                // RIREKI_ORDER is offered and kept
    bool historyAutoCompleteOff = true;      // the setting switches it off here too

    // ---- Record dialog and actions ----
    // Opens the record dialog modally; the saved key when it was saved.
    std::function<std::optional<QString>(TPickList &, const RecordRequest &)> recordDialog;
    QString insertHint, loadHint, deleteHint;
    QString deleteQuestion;
    QString fromHistoryAction = QStringLiteral("A_RIREKI_INSERT");
    QString findAction = QStringLiteral("A_ID_SETFOCUS");
    bool masterFocusOutDisables = true;  // 編集 and 削除 follow the grid's focus both ways
    bool masterEditNeedsFocus = true;    // 編集 and 削除 need the master grid's focus
    bool fromHistoryNeedsRow = true;     // "マスタに登録" needs a history row
    // After a saved record or a deletion (a lookup dataset read again).
    std::function<void()> afterChange;
};

// The search box of the pick lists (editable, capitals, 20 history rows
// shown, input method open), for the other master windows' word boxes.
QComboBox *PickSearchBox(QWidget *parent, const char *name);
// The same with its hint and a length limit for the typed word.
QComboBox *PickSearchBox(QWidget *parent, const char *name, const QString &hint, int maxLength);

class TPickList : public QDialog {
    Q_OBJECT
public:
    TPickList(PickListSpec spec, QWidget *owner);
    ~TPickList() override;

    const PickListSpec &Spec() const { return spec_; }
    ds::ClientDataSet *MasterDataSet() const;
    ds::ClientDataSet *HistoryDataSet() const;

    // ---- Caller's side ----
    QString CALL;      // "見積", "請求" or "注文"
    QString RESTRICT;  // the restricting text of the history
    QString RESULT;    // the chosen text, valid when SELECT_FLG
    bool SELECT_FLG = false;
    QString RIREKI_ORDER = kOrderFrequency;

    // ---- Components ----
    QToolBar *ToolBar = nullptr;
    QLabel *L_MASTER = nullptr;
    QLabel *L_RIREKI = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QComboBox *E_ID = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLineEdit *E_P_KOMOKU = nullptr;
    QComboBox *CB_FILTER = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid2 = nullptr;
    QLabel *SB_COUNT = nullptr;  // status panel 0: "<n> 件"
    QLabel *SB_HINT = nullptr;   // status panel 1
    QTimer *Timer1 = nullptr;    // delayed master query
    QTimer *Timer2 = nullptr;    // delayed history query

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_UP = nullptr;
    QAction *A_DOWN = nullptr;
    QAction *A_ID_SETFOCUS = nullptr;
    QAction *A_ASC = nullptr;
    QAction *A_HINDO = nullptr;
    QAction *A_RIREKI_INSERT = nullptr;

    // ---- Operations ----
    void A_DATASET_OPENExecute();
    void A_RIREKI_OPENExecute();
    void A_INSERTExecute();
    void A_LOADExecute();
    void A_DELETEExecute();
    void A_UPExecute() { moveRow(true); }
    void A_DOWNExecute() { moveRow(false); }
    void A_RIREKI_INSERTExecute();
    void A_ID_SETFOCUSExecute();
    void SetHistoryOrder(const QString &order);  // A_ASC / A_HINDO
    // Shows a page and opens its query when its dataset is closed.
    void ShowPage(bool history);
    bool HistoryShown() const;
    // Takes the current row of the grid (double-click, Enter) and closes.
    void Choose(grid::TMultiTitleJvDBGrid *grid);
    void RecordCountCheck();
    // The items of a search box and the registry values behind them.
    void LeaveSearchBox(QComboBox *box);

    static QString RegistryKeyOf(const QString &formName) { return u'\\' + formName; }

protected:
    // The registry values a search box's words are kept in (prefix + 1..20):
    // "WORD" for E_ID, "RIREKI" for CB_FILTER; empty: none kept.
    virtual QString WordValuePrefix(const QComboBox *box) const;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildActions();
    void readBounds();
    void writeSettings();
    void showCount(int n);
    void fitColumns();
    void drawCell(grid::CellDraw &cell);
    void moveRow(bool up);
    QString idField() const;
    void afterRecordDialog(const std::optional<QString> &saved);
    bool masterOpenWithRows() const;
    SearchStatement defaultMasterStatement(const QString &search) const;
    void openWith(ds::ClientDataSet &d, const SearchStatement &st);
    bool keyPress(QWidget *w, QKeyEvent *key);

    PickListSpec spec_;
    bool shown_ = false;
};

}  // namespace masters
