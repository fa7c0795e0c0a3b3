#pragma once
// The estimate editor window: the cover and the breakdown (line tree and
// the two line grids) over the headless estimate document, the register,
// cancel and close requests with their questions, auto-save, the window's
// view settings, and the opening protocol every caller goes through.

#include "editors/document/document_core.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QModelIndex;
class QTreeView;
class TMitsumoriGridModes;
namespace tree {
class NodeTreeModel;
}
namespace grid {
class TMultiTitleJvDBGrid;
}
namespace mitsumori {
class TMitsumoriActions;
class TMitsumoriLineCommands;
class TMitsumoriClipboard;
class TMitsumoriRecalcCommands;
class TMitsumoriOptionCommands;
class TMitsumoriLineSettings;
class TMitsumoriCalcCommands;
class TMitsumoriFindCommands;
class TMitsumoriPickCommands;
class TMitsumoriHeaderCommands;
class TMitsumoriHistoryCommands;
class TMitsumoriReadCommands;
class TMitsumoriMobileCommands;
class TMitsumoriOutputCommands;
}
using grid::TMultiTitleJvDBGrid;
class TMitsumoriGrids;

class TF_mitsumori_sub : public QDialog {
    Q_OBJECT
public:
    TF_mitsumori_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner = nullptr);
    ~TF_mitsumori_sub() override;

    TMitsumoriDocument &Document() { return doc_; }
    TDM_db_lookup &Lookup() const { return lookup_; }
    // The action set, its enabling rules and the cover's small commands.
    mitsumori::TMitsumoriActions *ACTIONS = nullptr;
    // Insert, delete, move, closing lines, copy, cut and paste of lines.
    mitsumori::TMitsumoriLineCommands *LineCommands = nullptr;
    // Clipboard rows and the row copy of the grids.
    mitsumori::TMitsumoriClipboard *Clipboard = nullptr;
    // Re-sum, bulk prices and quantities, goal-seek, default prices.
    mitsumori::TMitsumoriRecalcCommands *RecalcCommands = nullptr;
    // Calculation settings, the taxable flag of a line, the auto-save question.
    mitsumori::TMitsumoriOptionCommands *OptionCommands = nullptr;
    // Line settings, numbering, labour-cost edits, estimate date, "重複".
    mitsumori::TMitsumoriLineSettings *LineSettings = nullptr;
    // The formula calculator and the rounding calculator of a numeric cell.
    mitsumori::TMitsumoriCalcCommands *CalcCommands = nullptr;
    // The find and the expense-line dialog.
    mitsumori::TMitsumoriFindCommands *FindCommands = nullptr;
    // The pick lists of lines and header, the materials and F4.
    mitsumori::TMitsumoriPickCommands *PickCommands = nullptr;
    // Welfare settings, properties, address and item titles of the header.
    mitsumori::TMitsumoriHeaderCommands *HeaderCommands = nullptr;
    // The line history window.
    mitsumori::TMitsumoriHistoryCommands *HistoryCommands = nullptr;
    mitsumori::TMitsumoriReadCommands *ReadCommands = nullptr;
    // Export and import of the mobile estimate workbook.
    mitsumori::TMitsumoriMobileCommands *MobileCommands = nullptr;
    // Print, workbook and PDF of the estimate.
    mitsumori::TMitsumoriOutputCommands *OutputCommands = nullptr;
    // After a command changed the lines: the tree view rebuilt, the focused
    // line shown.
    void ShowLinesChanged();

    // ---- Opening ----
    // What a caller asks for. For a new estimate (isNew) the row is reserved
    // by RunModal (ReserveWithRetry) unless the caller has reserved it
    // already and passes its id in OPEN_M_ID.
    struct OpenRequest {
        QString OPEN_M_ID;
        bool isNew = false;
        bool INS_COPY_MODE = false;
        QString INS_COPY_M_ID;
        QString INS_M_FOLDER_ID;
        bool KOJI_INS_MODE = false;
        QString LOCATE_M_SUB_ID;
    };
    // Reserves the row of a new estimate, shows the editor modally over
    // `owner` with the main window's modal flag set, and frees it. The
    // editor's COMMIT_FLG (whether the opener must refresh), or nothing when
    // the row could not be reserved (the message has been shown). The main
    // window's flag and F_mitsumori_sub are cleared on every path.
    static std::optional<bool> RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                        const OpenRequest &request);
    // Called with every editor RunModal has created, once it is set up and
    // before it is shown (tests drive the modal window through it).
    static inline std::function<void(TF_mitsumori_sub &)> OnCreated;
    // The first-use auto-save settings dialog; true when the user chose.
    static inline std::function<bool(QWidget *)> AutoSaveSelect;

    void SetOpenId(const QString &id) { doc_.OPEN_M_ID = id; }
    // "新規" (green) for a new or copied estimate, "修正" (red) otherwise.
    void SetKubun(bool isNew);
    QString KubunCaption() const;

    // ---- Results and state ----
    bool COMMIT_FLG = false;
    bool CLOSE_FLG = true;
    bool OPEN_FLG = true;  // until the end of the first activation
    // The program ends when a stand-alone editor (command-line start) closes.
    bool STAND_ALONE = false;

    // ---- View settings (kept under the window's settings key) ----
    int P_VST_WIDTH = 196;
    QString COLOR_MODE = QStringLiteral("標準");
    bool TEIKA_VISIBLE_FLG = false;
    bool Y_VISIBLE_FLG = true;
    bool HATTYUSAKI_VISIBLE_FLG = true;
    bool SYUKEI_NAME_VISIBLE_FLG = false;
    bool V_KOMOKU_NAME_FLG = true;
    bool V_SHIYO_FLG = false;
    bool V_M_SU_FLG = false;
    bool V_M_KEI_FLG = false;
    static QString RegistryKey();
    // The folder last used by a file command (a value under the window's
    // key: "ExportPath", "ImportPath", "ExcelImportPath"), else the user's
    // documents folder; and the folder of `file` remembered so.
    static QString RememberedFolder(const QString &name);
    static void RememberFolder(const QString &name, const QString &file);
    void ReadViewSettings();
    void WriteViewSettings();

    QAction *A_COMMIT_ACTION = nullptr;
    QAction *A_CANCEL_ACTION = nullptr;
    QAction *A_CLOSE_ACTION = nullptr;
    QAction *A_SAVE_ACTION = nullptr;
    QAction *A_AUTO_SAVE = nullptr;
    QAction *A_PAGE_CHANGE = nullptr;
    QAction *A_HYOSHI = nullptr;
    QAction *A_UCHIWAKE = nullptr;
    QAction *A_TREE_VISIBLE = nullptr;
    QAction *A_TOTAL_VISIBLE = nullptr;
    QAction *A_DB_CON_CHK = nullptr;
    QAction *A_VST_UP = nullptr;
    QAction *A_VST_DOWN = nullptr;
    QAction *A_UCHIWAKE_PRIOR = nullptr;
    QAction *A_UCHIWAKE_NEXT = nullptr;
    QAction *A_FULLEXPAND = nullptr;
    QAction *A_FULLCOLLAPSE = nullptr;
    QAction *A_MAKE_VST_ACTION = nullptr;
    QAction *A_UNDO = nullptr;
    QAction *A_LOCK = nullptr;
    QAction *A_UNLOCK = nullptr;
    QAction *A_RE_OPEN = nullptr;
    QLabel *L_LOCK = nullptr;
    QLabel *P_KUBUN = nullptr;
    QLabel *L_KOMOKU_NAME = nullptr;
    QLineEdit *DBE_CUST_NAME = nullptr;
    QLineEdit *DBE_TAX_RITSU = nullptr;
    QTreeView *VST = nullptr;
    tree::NodeTreeModel *VST_MODEL = nullptr;
    QWidget *P_VST = nullptr;
    QWidget *P_FOOTER = nullptr;
    TMultiTitleJvDBGrid *DBGrid1 = nullptr;
    TMultiTitleJvDBGrid *DBGrid2 = nullptr;
    TMitsumoriGrids *Grids = nullptr;  // the line grids at work
    QStackedWidget *Pages = nullptr;  // 0: cover (P_HYOSHI), 1: breakdown (P_UCHIWAKE)
    QStatusBar *SB_SHITA = nullptr;
    QLabel *SB_PANELS[7] = {};
    QTimer *T_AUTO_SAVE = nullptr;
    QTimer *T_ON_SHOW = nullptr;
    // Grid modes, column layouts and view switches.
    TMitsumoriGridModes *GridModes = nullptr;

    // Loads the document (run once by the first showing). False when it
    // could not be opened; the message has been shown.
    bool FormShow();
    // The first activation: hides a non-modal editor's owner, switches
    // auto-save on when set so, and starts the start-up questions.
    void FormActivate();
    void T_ON_SHOWTimer();
    bool Error_Chk() { return true; }
    bool Cancel_Chk();
    void CANCEL_SUB();
    // Register and close. False (window open, edits kept) when the save failed.
    bool A_COMMIT();
    void A_CANCEL();
    // The editor's save ("保存").
    bool A_SAVE();
    // Writes the document text file to a place the user chooses, in the
    // encoding the user chooses.
    bool A_EXPORT();
    // Reads a document text file over the open estimate, after the question.
    bool A_IMPORT();
    // The encoding question of the export: "UTF8" or "ANSI", nothing when
    // cancelled (tests answer it).
    static inline std::function<std::optional<QString>(QWidget *)> AskEncoding;
    void A_DB_CON_CHKExecute();
    void A_UNDOExecute();
    // Shows the lock state: the red "【ロック】" and read-only editing.
    void OBJECT_LOCK();
    // Back to the estimate as it was opened (after the first save).
    void A_RE_OPENExecute();
    void T_AUTO_SAVETimer();
    // The unlock password dialog (tests answer it).
    static inline std::function<bool(QWidget *)> UnlockPassword;
    static const QString ReOpenQuestionText;
    static const QString ReOpenDoneText;
    // The close request; true when the window may close.
    bool FormCloseQuery();
    void A_PAGE_CHANGEExecute();
    bool IsCoverShown() const;
    void A_MAKE_VST();
    // Level and page moves of the tree and grids.
    void A_VST_UPExecute();
    void A_VST_DOWNExecute();
    void A_UCHIWAKE_MOVE(bool next);
    void A_FULL_EXPAND(bool expand);
    // Creates the first child of a line without children (the line
    // operations provide it).
    static inline std::function<void(TF_mitsumori_sub &, PVirtualNode)> CreateFirstChild;
    void A_TITLE_WRITE();
    void Record_Count();
    // Shows the document's focused line in the tree view.
    void showFocus();
    void syncExpansion();

    // Opens the editor of a command-line start (the hidden main window's
    // arguments) and ends the program when it closes.
    static void RegisterCommandLineStart();

    static const QString ChangeQuestionText;
    static const QString CancelQuestionText;
    static const QString ExportQuestionText;
    static const QString TaxRateWarningText;
    static const QString ConnectedText;
    static QString AutoSaveQuestionText(int seconds);

    // Escape outside a cell editor (the grids without an open cell, a cover
    // field) and every other rejection of the dialog: the close request of
    // the close box, with its question; a cell editor takes its own Escape
    // and only drops what was typed in it.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void buildCover(QWidget *cover);
    void waitForSave();
    void onTreeFocus(const QModelIndex &index);
    void onHeaderChanged(const QString &field);
    void setAutoSave(bool on);
    void enableNukiGoalSeek();
    void placeTree();
    void offerColumnsOnce();
    void reportSaveFailure();

    TMitsumoriDocument doc_;
    TDM_db_m &m_;
    TDM_db_lookup &lookup_;
    bool shown_ = false;
    bool opened_ = false;
    bool modal_ = false;  // shown modally by an opener
    bool syncingView_ = false;
    bool columnsOffered_ = false;  // the column settings were offered (or had been)
    bool autoSaving_ = false;          // the running save is an auto-save
    bool autoSaveFailureShown_ = false;  // a failed auto-save said so already
    bool closing_ = false;             // a close request was granted: the dialog hides
    // The reserved row of a new estimate: deleted on every path that does
    // not store the estimate.
    void dropReservedRow();
    QList<QObject *> coverBindings_;  // the view follows the document, not the reverse
};
