#pragma once
// The master list window: a child window of the main window that lists one
// master table (customers, suppliers, employees), narrows it by kana row and
// (optionally) a search word, sorts it by a click on a column title ("△" /
// "▽" as the title's second line), selects several rows (plain, Ctrl and
// Shift clicks from the anchor, Ctrl+A) and from there adds, edits and
// deletes rows, exports the list (CSV, workbook), imports rows and prints
// address labels through the openers registered for them, and rewrites the
// codes to a fixed number of digits. Its menu is merged into the main
// window's menu bar while it is the active child.
//
// A member subclasses and passes a MasterWindowSpec: the list dataset, the
// table's id / code / reading columns, the statements' heads, the searched
// columns (none: no word box), the grid columns and the sort column of a
// title, its record dialog, the delete routine and its in-use check, the
// rights action, the export and import names, labels on or off, and an
// optional painting hook. Typed words are bound parameters.

#include "app/grid/multi_title_grid.h"
#include "masters/kana_search.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTabBar;
class QTimer;
class QToolBar;

namespace ds {
class ClientDataSet;
}

namespace masters {

class TMasterWindow;

// What a registered label printer is handed.
struct LabelRequest {
    QString call;                // "顧客一覧", "発注先一覧"
    ds::ClientDataSet *dataSet;  // the list (its current row: the one customer)
    QString idField;
    QStringList selection;       // SL_SELECT_LIST
};

// What the CSV import window is told: the target and the caller's defaults
// for the rows it imports (empty when the caller has none).
struct ImportRequest {
    QString CALL;             // "顧客", "部材", ...
    QString INS_B_KUBUN_ID;   // materials: the focused category
    QString INS_K_FOLDER_ID;  // projects: the focused folder
};

struct MasterWindowSpec {
    QString formName;  // "F_custmor": registry key and layout file
    QString caption;   // "顧客": window caption and CSV file name stem
    QString title;     // "【顧客】": title panel and workbook title
    QString menuTitle; // "顧客(&A)"
    std::function<ds::ClientDataSet *()> dataSet;
    QString table;      // "T_CUSTMOR"
    QString idField;    // "CUST_ID"
    QString codeField;  // "CUST_CD"
    QString kanaField;  // "CUST_NAME_KANA"
    // Head of the searched statement, ending in a blank, conditions follow:
    // "SELECT  * FROM  T_CUSTMOR WHERE  CUST_ID IS NOT NULL ".
    QString searchHead;
    // Head of the full list, "ORDER BY" follows: "SELECT  * FROM  T_CUSTMOR ".
    // Empty: the full list is the searched statement without a word.
    QString allHead;
    QList<SearchColumn> searchColumns;  // empty: no word box
    // The whole list statement without its ORDER BY, for a window whose own
    // filters replace the kana row and the word box; none: searchHead/allHead.
    std::function<SearchStatement()> listStatement;
    // The full list keeps the chosen kana row (and a tab change runs it).
    bool allKeepsKanaRow = false;
    QList<grid::GridColumn> columns;      // titles: the fields' display labels
    QHash<QString, QString> sortColumnOf; // title click: column's field → sort column
    // "" (first click descending) or "昇順" (first click ascending; a row no
    // longer listed after a refresh is then looked for at the end).
    QString initialDirection;

    // Record dialog: opens modally for a new row (id empty) or the row `id`
    // with its code; the saved id when it saved.
    std::function<std::optional<QString>(TMasterWindow &, const QString &id, const QString &code)> recordDialog;
    // The record dialog is open now (the window refuses a second).
    std::function<bool()> dialogOpen;
    QString busyText;

    QString deleteQuestion;
    // Deletes one row in its own transaction; false on failure.
    std::function<bool(const QString &id)> deleteRow;
    // The row is in use and is skipped silently; none: never.
    std::function<bool(const QString &id)> inUse;
    std::function<void()> refreshLookup;

    // Display labels of the list's fields; `exported` fields (Tag 1) are
    // the columns of the CSV export, in field order.
    struct FieldLabel {
        QString field;
        QString label;
        bool exported = true;
    };
    QList<FieldLabel> labels;
    // The exported fields named here come first in the CSV, in this order.
    QStringList exportOrder;

    // The list print (its print job's CALL, "顧客一覧表"), with the caption
    // and hint of its action; and the list workbook (the workbook job's
    // CALL, "顧客"). Empty: none.
    QString printCall, printCaption, printHint;
    QString bookCall;

    QString importCall;  // "顧客"
    QString labelCall;   // "顧客一覧"; empty: no labels

    QString wordHint, gridHint, insertHint, loadHint, deleteHint, allHint;
    // Extra painting after the row colours (red text, ticks ...).
    std::function<void(grid::CellDraw &)> drawCell;
};

class TMasterWindow : public QWidget {
    Q_OBJECT
public:
    TMasterWindow(MasterWindowSpec spec, QWidget *owner);
    ~TMasterWindow() override;

    const MasterWindowSpec &Spec() const { return spec_; }
    ds::ClientDataSet *DataSet() const;

    // ---- Openers of the other subsystems ----
    // The CSV import window: (owner, request) → OK_FLG.
    using ImportOpener = std::function<bool(QWidget *owner, const ImportRequest &request)>;
    // The label settings and printing; false when nothing was printed.
    using LabelOpener = std::function<bool(QWidget *owner, const LabelRequest &request)>;
    // An empty opener takes it away; the window's action is enabled only
    // while one is registered.
    static void RegisterImport(ImportOpener opener);
    static void RegisterLabels(LabelOpener opener);
    static bool HasImport();
    static bool HasLabels();
    // The list print and the list workbook of a window: (owner, CALL) →
    // done. The window keeps its current row and freezes its list meanwhile.
    using ListOutput = std::function<bool(QWidget *owner, const QString &call)>;
    static void RegisterListPrint(ListOutput opener);
    static void RegisterListBook(ListOutput opener);

    // ---- State ----
    QString ORDER_COLUMN;
    QString SORT_DIRECTION;
    QStringList SL_SELECT_LIST;
    int LAST_REC_NO = 0;
    bool ON_CTRL = false;
    bool ON_SHIFT = false;
    bool ON_KEY_DOWN = false;
    int TopRowRecNo = 0;
    int CurrentRowNo = 0;
    // True until the first activation has read the list; the main window
    // may activate a new child before it is shown.
    bool OPEN_FLG = true;
    bool REPAINT_FLG = true;

    // ---- Components ----
    QLabel *P_TITLE = nullptr;
    QTabBar *TC_KANA = nullptr;
    QComboBox *CB_WORD = nullptr;  // null without a word search
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QLabel *SB_SHITA0 = nullptr;  // "抽出中"
    QLabel *SB_SHITA1 = nullptr;  // row count
    QLabel *SB_SHITA2 = nullptr;
    QToolBar *ToolBar = nullptr;
    QMenu *MainMenu = nullptr;    // merged into the main window's menu bar
    QMenu *ExtraMenu = nullptr;   // a window's second menu, merged after MainMenu
    QTimer *Timer1 = nullptr;

    QAction *A_INSERT, *A_LOAD, *A_DELETE, *A_ALL, *A_EXCEL, *A_P_LABEL, *A_CLOSE, *A_ALL_SELECT;
    QAction *A_P_ICHIRAN = nullptr, *A_P_ICHIRAN_XLS = nullptr;  // the list print and workbook
    QAction *A_CB_WORD_SETFOCUS, *A_FILE, *A_IMPORT, *A_CSV_OUT, *A_CD_FORMAT, *A_DATASET_REFRESH;

    // ---- Operations ----
    void A_EXECSQLExecute();
    void A_ALLExecute();
    void A_DATASET_REFRESHExecute();
    void A_INSERTExecute();
    void A_LOADExecute();
    void A_DELETEExecute();
    void A_ALL_SELECTExecute();
    void A_CSV_OUTExecute();
    QString A_EXCELExecute();  // the workbook written, or empty
    void A_P_LABELExecute();
    bool A_P_ICHIRANExecute();
    bool A_P_ICHIRAN_XLSExecute();
    void A_IMPORTExecute();
    void A_CD_FORMATExecute();
    void A_SV_TOPROWExecute();
    void A_LOCATE_TOPROWExecute();
    // A click on the title of the column of `field`.
    void TitleClick(const QString &field);
    // A mouse click on record `recNo` with the modifiers held.
    void ClickRow(int recNo, Qt::KeyboardModifiers modifiers);
    // The statement of the search query (word box and kana row).
    QString SearchSql(QVariantMap *params) const;
    // The first activation (loads the list) and the later ones.
    void Activated();
    bool IsExtracting() const;  // status panel 0 shows "抽出中"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    // The import's defaults a window adds to its request (the materials
    // window: its focused category).
    virtual void FillImportRequest(ImportRequest &request) const { Q_UNUSED(request); }
    // A window's own actions follow the list: called after every query and
    // refresh with the number of rows.
    virtual void RowStates(int rows) { Q_UNUSED(rows); }
    // Re-reads the list keeping `id` current (else the first row).
    void refreshTo(const QString &id);
    void selectCurrentAlone();
    QString currentId() const;
    bool connectionCheck();

private:
    void buildWindow();
    void buildActions();
    void openWith(const QString &sql, const QVariantMap &params);
    void afterQuery(bool extracting);
    void countAndStates();
    bool locateId(const QString &id);
    void markTitles(const QString &clickedField);
    void drawCell(grid::CellDraw &cell);
    void leaveWordBox();
    void mergeMenu(bool on);
    QString baseTitle(int column) const;

    MasterWindowSpec spec_;
    QAction *menuAction_ = nullptr;
    bool closed_ = false;
};

}  // namespace masters
