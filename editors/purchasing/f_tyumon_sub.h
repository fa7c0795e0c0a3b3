#pragma once
// The order editor window: the header boxes and the line grid of one
// purchase order over the headless order document, its menus, tool bar and
// grid pop-up, the opening protocol of every opener (RunModal), the close
// question, the header pickers, the item-title dialog, the window's keys and
// the enabling of the line commands.

#include "editors/window/serch_dialog.h"
#include "editors/purchasing/tyumon_document.h"
#include "editors/window/editor_frame.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class Money;
class IBuzaiList;
class QLineEdit;
class TDM_db_lookup;
namespace grid {
class TMultiTitleJvDBGrid;
struct CellDraw;
}
namespace tyumon {
class TyumonCommandSet;
class TTyumonOutputCommands;
}

class TF_tyumon_sub : public window::TEditorFrame {
    Q_OBJECT
public:
    TF_tyumon_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner = nullptr);
    ~TF_tyumon_sub() override;

    TTyumonDocument &Document() { return doc_; }
    tyumon::TyumonCommandSet *COMMANDS = nullptr;
    QAction *Action(const QString &name) const;
    TDM_db_lookup &Lookup() const { return lookup_; }

    // ---- Outputs and text file (tyumon_output_commands.h) ----
    // The order form's outputs (with the text export and import) and the
    // acknowledgement's.
    tyumon::TTyumonOutputCommands *OutputCommands = nullptr;
    tyumon::TTyumonOutputCommands *UkeOutputCommands = nullptr;
    // Writes the order's text file (also offered after a failed save).
    bool A_EXPORT() override;
    bool WriteRecoveryText(const QString &folder, QString *path) override;
    // The window brought up to an order whose content was replaced as a
    // whole (an import): lines, lock display, the rate warning.
    void ShowReplaced();

    // ---- Opening ----
    struct OpenRequest {
        QString OPEN_T_ID;  // the order, or the row reserved for a new one
        bool isNew = false;
        // For the reservation of a new order: its estimate and number.
        QString M_ID;
        QString M_NO;
        bool INS_COPY_MODE = false;
        QString INS_COPY_T_ID;
        QString INS_HATTYUSAKI_ID;
        QString INS_KOJI_NAME;
        QString INS_KOJI_BASYO;
        QString INS_TANKA_KUBUN;
        QString LOCATE_T_SUB_ID;
        bool YOSAN_SYUKEI_FLG = false;
        // With YOSAN_SYUKEI_FLG: the rows of the supplier summary read into
        // the order once it is open.
        std::function<std::vector<tyumonread::SummaryRow>()> SummaryRows = {};
    };
    struct Result {
        bool COMMIT_FLG = false;
        QString T_ID;  // the order shown (to relocate on it)
    };
    // The one opening call of every opener: reserves the row of a new order
    // when the request has none (retried once after 1000 ms, then
    // ReserveFailText), shows the editor modally over `owner` and frees it.
    // Nothing when no row could be reserved (the message has been shown).
    static std::optional<Result> RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                          const OpenRequest &request);
    static const QString ReserveFailText;
    // Called with every editor RunModal created, before it is shown.
    static inline std::function<void(TF_tyumon_sub &)> OnCreated;
    void Apply(const OpenRequest &request);

    // ---- Questions and commands ----
    static const QString CloseQuestionText;  // "内容を保存しますか？"
    static const QString LockedText;
    static const QString DuplicateText;      // "重複"
    // Shown in the status bar when a supplier's own order items replaced
    // items the order showed; %1: their titles.
    static const QString ItemsReplacedText;
    // The calendar (tests answer it): caption, shown date; nothing = cancelled.
    static inline std::function<std::optional<QDate>(QWidget *, const QString &, const QDate &)> PickDateHook;
    void A_ACTION_CONTROL();
    void A_NO_CHECK();
    void A_JYOKYO_FLG_FONT_COLOR();
    void A_T_STR_TITLE_EDITExecute();
    // The picker of the focused header box (F4).
    void A_LISTExecute();
    // The close request with the order's question; true when it may close.
    bool CloseQuery();
    bool FormatPickersOn() const { return formatPickers_; }

    // ---- Line commands (tyumon_line_commands.cpp) ----
    void A_INSERTExecute();
    void A_DELETEExecute();
    void A_KEIExecute(bool gokei);
    void A_MOVEExecute(bool up);
    void A_CLIPBRD_PASTEExecute();
    void A_COPYExecute();
    void A_EDITExecute();
    void A_HASU_SYORIExecute();
    void A_SERCHExecute();
    void A_CALCULATORExecute();
    void A_MATHExecute();
    void A_BUZAI_LISTExecute();
    void A_BUZAI_APPENDExecute();
    // "内訳読込": budget lines chosen in the picker (tyumon_read_window.cpp).
    void A_MITSUMORI_READExecute();
    // The duplicate question with Yes, No, Cancel and All (tests answer it).
    static inline std::function<tyumonread::Duplicate(QWidget *, const QString &)> AskDuplicate;
    // The Up-key copy: how many lines above the source stands (0: off) and
    // the source's record number, which the grid marks.
    int COPY_LINE = 0;
    int COPY_RECNO = 0;
    // Up (raise) or Down (lower) in an open cell editor; false when the copy
    // does not apply (setting off, closing line, read-only column).
    bool COPY_SUB(bool up);
    void EndCopy();
    // Enter in an empty cell being edited copies the value of the line
    // above first (setting EnterKeyCopyFlg); the grid then moves on.
    void EnterCopy();
    // With GRID_IME_CNTRL_FLG the text columns open the input method and the
    // others close it; otherwise the columns leave it alone.
    void A_GRID_IME_MODE();
    // "行:  n / m" in the status bar.
    void ShowLinePosition();
    // Space on the taxable-mark cell of an ordinary line: the mark on or off
    // (the line stays in edit state).
    bool ToggleTaxMark();
    // Whether a page of the chosen order format ends after line `lineNo`.
    bool PageMarkAfter(int lineNo) const;
    static inline const QString BuzaiSubOpenText = QStringLiteral("すでに部材登録画面が開かれています。");
    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<int(QDialog &)> ExecDialog;
    // The pop-up calculator (tests answer it): the accepted value or nothing.
    static inline std::function<std::optional<Money>(QWidget *, std::optional<Money>)> Calculator;
    class TF_serch_tyumon *F_serch_tyumon = nullptr;

    grid::TMultiTitleJvDBGrid *DBGrid1 = nullptr;
    QWidget *P_HYOSHI = nullptr;
    // Under the lines: the order's total and tax.
    QWidget *P_FOOTER = nullptr;
    QLabel *P_NO = nullptr;
    QLabel *L_LOCK1 = nullptr;

protected:
    void ReadViewSettings() override;
    void WriteViewSettings() override;
    void BeforeOpen() override;
    void AfterOpen() override;
    void LinesChanged() override;
    void ShowLocked(bool locked) override;
    bool CellEditing() const override;
    void Closing() override;
    void ShowTaxRate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Doc;
    class BuzaiOwner;
    void wireLineCommands();
    bool gridFocused() const;
    // The control whose commands `focus` stands for: the menu bar and its
    // menus hold the keys only for a while (Alt, a menu's letter), their
    // commands are those of the control the keys came from.
    QWidget *keysOwner(QWidget *focus) const;
    QString currentField() const;
    // Closes an open cell editor, its text written to the line or dropped.
    void commitCell(bool keepText = true);
    void afterLines();
    int execDialog(QDialog &dlg);
    void cellButton(const QString &field);
    void linePick(int kind, const QString &field);
    bool numberCellAllowed(QString &field);
    void drawCell(grid::CellDraw &c);
    void buildHeader();
    void buildGrid();
    void wireCommands();
    void firstActivation();
    bool pickerAllowed(bool connection);
    void pickDate(const char *field, const char *object, const QString &caption);
    void pickId(int kind, const char *field, const char *object, const QString &call);
    void pickText(int kind, const char *field, const char *object);
    bool keyFilter(QWidget *target, QKeyEvent *e);

    TTyumonDocument doc_;
    std::unique_ptr<Doc> edoc_;
    TDM_db_m &m_;
    TDM_db_lookup &lookup_;
    std::unique_ptr<doc::IPrompts> prompts_;  // boxes over the window
    QList<QObject *> bindings_;
    bool formatPickers_ = true;
    bool firstDone_ = false;
    bool gridFocused_ = false;
    QPointer<QWidget> keysAt_;  // the window's last control that is no menu
    // The lock message answered a refused key of the locked order already.
    bool lockTold_ = false;
    // Made at the first use (shared: their types stay private to the line
    // commands). The list goes first: it refers to its owner.
    std::shared_ptr<BuzaiOwner> buzaiOwner_;
    std::shared_ptr<IBuzaiList> buzaiList_;
};

// The find dialog of the order lines: the shared find dialog with its pick
// lists called for the order; the editor searches the chosen field.
class TF_serch_tyumon : public window::TFindDialog {
    Q_OBJECT
public:
    explicit TF_serch_tyumon(QWidget *owner = nullptr);
    // The line field of the chosen column.
    QString Field() const;
};

// The item-title dialog: the titles of items 1 to 9 straight into the open
// order's header; closing posts the header.
class TF_tyumon_str_title : public QDialog {
    Q_OBJECT
public:
    TF_tyumon_str_title(ds::ClientDataSet &header, QWidget *owner);
    ~TF_tyumon_str_title() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    ds::ClientDataSet &h_;
    QList<QLineEdit *> edits_;
    QVariantList kept_;  // the titles on opening
};

namespace tyumon {
// Fills the estimate list's order opener with this editor.
void RegisterEditor();
}
