#pragma once
// TListWindow: the one document list window, configured by a
// ListDescriptor. A child window of the main window that lists one kind of
// document in the program's data grid and narrows it by a search word
// (250 ms after the last change, with a 20-word history), by the search
// conditions dialog and by the folder tree; sorts it by a click on a column
// title (";△" / ";▽" as the title's second line); keeps a multi-row
// selection (Ctrl, Shift from the anchor, keyboard, Ctrl+A) on which the
// window's commands act; keeps the current row and the visible rows across
// a refresh; shows totals of the shown rows in either tax mode; exports the
// list; and keeps its grid layout and settings between runs.
//
// The conditions dialog and the folder tree come from the parts registered
// for the window's form name (or are set directly); without them the window
// has no conditions and no tree. The document commands (new, edit, copy,
// delete, lock, status ...) and the visible-columns dialog are added by
// hooks registered for the form name: the window only keeps their action
// slots and enables the row actions by the row count.

#include "lists/list_contracts.h"
#include "lists/window/list_descriptor.h"
#include "lists/window/statement_builder.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

namespace lists {

class TListWindow;

// What is added to a list window from outside, by form name.
struct ListWindowParts {
    std::function<std::unique_ptr<IListConditions>(TListWindow &)> conditions;
    std::function<std::unique_ptr<IFolderPane>(TListWindow &)> folderPane;
    // Adds the window's document commands: fills the action slots
    // (A_INSERT, A_LOAD, ...) with captions and handlers, and places them in
    // the toolbar and the menus.
    std::function<void(TListWindow &)> commands;
    // The visible-columns dialog, preset to tax-included or not; true after OK.
    std::function<bool(TListWindow &, bool taxIncluded)> columnDialog;
    // The id the list returns to after a query or refresh, when an editor
    // opened from it has saved one; none: the current row's.
    std::function<std::optional<QString>()> committedId;
    // Called when the window becomes the main window's active child; true
    // when it did the window's work (the plain refresh under AutoRefresh is
    // then left out).
    std::function<bool(TListWindow &)> activated;
    // True while the first showing must not run the first query (an opener
    // runs a query of its own on the activation).
    std::function<bool()> skipFirstQuery;
};

class TListWindow : public QWidget {
    Q_OBJECT
public:
    static void RegisterParts(const QString &formName, ListWindowParts parts);
    static ListWindowParts Parts(const QString &formName);

    // Takes the parts registered for the descriptor's form name.
    TListWindow(const ListDescriptor &descriptor, QWidget *owner);
    ~TListWindow() override;

    const ListDescriptor &Descriptor() const { return d_; }
    ds::ClientDataSet *DataSet() const;
    // Replace the conditions dialog or the folder tree (nullptr: none).
    void SetConditions(std::unique_ptr<IListConditions> conditions);
    void SetFolderPane(std::unique_ptr<IFolderPane> pane);
    IListConditions *Conditions() const { return conditions_.get(); }
    IFolderPane *FolderPane() const { return folder_.get(); }

    // ---- State ----
    QString SORT_DIRECTION;  // "昇順" or "降順"
    QString ORDER_COLUMN;
    bool OPEN_FLG = false;
    bool REPAINT_FLG = true;
    bool SORT_CHANGE_FLG = false;
    int LAST_REC_NO = 0;
    int RIGHT_END_COL = -1;
    int CurrentRowNo = 0;
    int TopRowRecNo = 0;
    bool ON_CTRL = false;
    bool ON_SHIFT = false;
    bool ON_KEY_DOWN = false;

    // The selected rows' ids (SL_SELECT_LIST), in the order they were selected.
    const QStringList &SL_SELECT_LIST() const { return selection_; }
    bool IsSelected(const QString &id) const { return selected_.contains(id); }
    // Makes sure the current row is selected; otherwise it becomes the selection alone.
    void EnsureCurrentSelected();
    // The current row becomes the selection alone (LAST_REC_NO set, grid repainted).
    void SelectCurrentRowAlone();
    QString CurrentId() const;
    QString WordText() const;

    // ---- Components ----
    QLabel *JvPanel1 = nullptr;
    QToolBar *ToolBar = nullptr;
    QSplitter *SP_VST = nullptr;
    QLabel *L_JOKEN = nullptr;
    QComboBox *CB_WORD = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QWidget *P_TOTAL = nullptr;
    QList<QLineEdit *> TotalEdits;
    QLabel *SB_SHITA[4] = {};
    QMenu *PM_EDIT = nullptr;
    // The window's menu, merged into the main window's menu bar while the
    // window is the active one; empty (and not merged) until the commands
    // fill it.
    QMenu *MainMenu = nullptr;
    QTimer *Timer1 = nullptr;

    // Framework actions.
    QAction *A_SQL, *A_DATASET_REFRESH, *A_ALL_SELECT, *A_SORT_ASC, *A_SORT_DESC, *A_P_TOTAL, *A_FOLDER;
    QAction *A_COLUMN, *A_CSV_OUT, *A_EXCEL, *A_CB_WORD_SETFOCUS, *A_CLOSE;
    // The document commands' slots (created empty; see ListWindowParts::commands).
    QAction *A_INSERT = nullptr, *A_LOAD = nullptr;
    // A slot by name (A_INSERT, A_LOAD and the descriptor's row actions); nullptr when none.
    QAction *CommandAction(const QString &name) const;
    // A row action that also needs `available` (a window it opens exists):
    // enabled when the list has rows and `available` says so. A_INSERT
    // given one is enabled exactly when `available` says so.
    void SetCommandCondition(const QString &name, std::function<bool()> available);
    // Re-applies the row-count rule to the command actions.
    void RecordCountCheck();

    // ---- Operations ----
    void A_EXECSQLExecute();
    void A_SQLExecute();
    void A_DATASET_REFRESHExecute();
    // A_DATASET_REFRESH, returning to the document `id` (one an editor
    // opened from the list has just saved) instead of the current row.
    void RefreshReturningTo(const QString &id);
    void A_ALL_SELECTExecute();
    void A_SORTExecute(bool ascending);
    void A_P_TOTALExecute(bool shown);
    void A_KIN_CHANGEExecute();
    void A_EDIT_FONT_COLOR_CHANGEExecute();
    void A_GRID_COLOR_CHANGEExecute();
    void A_RIGHT_END_COL_SETExecute();
    void A_COLUMNExecute();
    void A_CSV_OUTExecute();
    QString A_EXCELExecute();  // the workbook written, or empty
    void A_SV_TOPROWExecute();
    // The totals under the column of the descriptor's totalsUnderField.
    void A_TOTAL_POSITIONExecute();
    void A_LOCATE_TOPROWExecute();
    void TitleClick(const QString &field);
    // A mouse press on record `recNo` (1-based) with the modifiers held.
    void ClickRow(int recNo, Qt::KeyboardModifiers modifiers);
    bool TaxIncluded() const;  // status panel 3 shows "【税込】"
    // The statement the next query runs: the list statement with its sort
    // on the keys only (BuildKeyedListStatement).
    ListStatement CurrentStatement() const;
    // The list statement as written for the list (BuildListStatement): the
    // same rows in the same order.
    ListStatement PlainStatement() const;

    // ---- Reading ----
    // A query reads its first packet (FirstPacketRows) and shows it; the
    // count of every row found comes next from the event loop (the status
    // bar shows the rows read so far with "件以上" until then), then the rest
    // in steps, each continuing the statement's cursor (the dataset keeps it
    // open between them), so the window stays usable meanwhile. Commands
    // that need every row (select all, export) read the rest first.
    static constexpr int FirstPacketRows = 100;
    static constexpr int ReadStepRows = 1000;
    bool Reading() const;
    // Reads the rows not read yet at once and completes the query.
    void ReadAll();
    // The rows the query found (the count statement's figure while rows are
    // still being read; the rows read so far until the count is in); 0
    // without a list.
    int ListCount() const;
    // Whether ListCount() is the final figure.
    bool CountKnown() const;
    // Whether work is scheduled on the window that could still query or read:
    // the first query after the first showing, the search word's query, the
    // next reading step. Closing the window stops all three.
    bool WorkPending() const;
    // Whether this list is the window the user works in: its top-level
    // window is the active one and, inside the main window, its sub-window
    // is the active one.
    bool IsActiveList() const;

signals:
    // A list query (A_EXECSQL) has opened the list.
    void Queried();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildWindow();
    void buildActions();
    void readSettings();
    void writeSettings();
    void firstQuery();
    void afterRows(const QString &returnTo);
    StatementInput statementInput() const;
    void readStep(int generation);
    void scheduleReading();
    void scheduleStep(std::function<void()> step);
    void stopReading();
    void countStep(int generation);
    void finishReading();
    bool locateHeld(const QString &id);
    int countRows(const ListStatement &count) const;
    bool locateId(const QString &id);
    void selectCurrentAlone();
    void selectOnly(const QString &id);
    void addSelected(const QString &id);
    void Record_Count();
    void mergeMenu(bool on);
    void markTitles();
    void updateTotals();
    void leaveWordBox();
    void drawCell(grid::CellDraw &c);
    bool lockFeatureOn() const;
    bool connectionCheck() const;
    QString rememberedId() const;

    ListDescriptor d_;
    ListWindowParts parts_;
    std::unique_ptr<IListConditions> conditions_;
    std::unique_ptr<IFolderPane> folder_;
    QHash<QString, QAction *> commandSlots_;
    QHash<QString, std::function<bool()>> commandConditions_;
    QAction *mergedMenu_ = nullptr;
    QString returnTo_;
    QStringList selection_;
    QSet<QString> selected_;
    bool folderShown_ = true;
    QPointer<QAction> paneShow_;  // the folder tree's own "表示", when it has one
    void setFolderShown(bool on);
    bool lockOn_ = false;
    bool settingsWritten_ = false;
    QPoint pressPos_;
    bool pressed_ = false;
    // Reading the rest of a query: its generation (a new query, a refresh or
    // a close ends the reading of the one before), the count statement's
    // figure, and where the cursor goes once every row is in when that
    // could not be decided on the first packet.
    int readGeneration_ = 0;
    QTimer *firstQueryTimer_ = nullptr;
    QTimer *stepTimer_ = nullptr;
    std::function<void()> nextStep_;
    int listCount_ = -1;
    ListStatement countStatement_;
    bool positionPending_ = false;
    QString pendingReturnTo_;
    QString heldId_;
};

// The open estimate list (F_mitsumori), nullptr when none.
extern TListWindow *F_mitsumori;

// Registers the estimate list "TF_mitsumori" with the main window.
void RegisterEstimateListWindow();

}  // namespace lists
