#pragma once
// Helpers every window uses: input-method modes of fields, the entry and
// read-only colours, half-width and full-width conversion, dates as typed,
// the special folders, keeping a window on the desktop, narrowing a grid
// column to fit, the "file in use" test for output files, the product
// version, the column widths of trees and the running-number styles of line
// numbering. None of them needs the main window.

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QFont;
class QHeaderView;
class QLabel;
class QPushButton;
class QAbstractButton;
class QHBoxLayout;
class QTableView;
class QTreeView;
class QWidget;

// Input-method modes as the forms declare them per field and grid column.
// Only "open" against everything else reaches the input method.
enum TImeMode {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel,
};

// A widget whose input-method mode depends on where the caret is (a grid:
// the mode of its selected column) implements this.
class ImeModeSource {
public:
    virtual ~ImeModeSource() = default;
    virtual TImeMode CurrentImeMode() const = 0;
};

namespace MainHelpers {

// ---- Input method ----

// Declares the mode of an input field (kept on the widget).
void SetImeMode(QWidget *field, TImeMode mode);
// The mode of `Sender`: a grid's selected column, an input field's own mode,
// imDontCare for anything else (also for none).
TImeMode GetImeMode(const QWidget *Sender);
// Switches the input method of `w` (a window: its focused field) open for
// imOpen and closed (Latin input, no composition) for every other mode.
void Imeset(QWidget *w, TImeMode mode);

// ---- Field colours ----

// Gives the input fields below `window` (line edits, text edits, combo
// boxes, spin boxes) their colours: `EnterColor` of the settings while a
// field has the focus, the window colour when it loses it, `ReadOnlyColor`
// while it is read-only; entering a field also switches the input method to
// the field's mode. Fields added later are given the same with
// InstallFieldBehaviour.
void InstallFieldBehaviours(QWidget *window);
void InstallFieldBehaviour(QWidget *field);
// A value refused by a data-aware field (a text that is no number, a
// value its checks refuse) is reported in a message naming the field and the
// reason, and the focus goes back into the field (on its tab page). Done by
// InstallFieldBehaviours for the whole program; the text stays for
// correction.
void InstallRefusalReports();
// Shows `message` for `field` (nothing when it is empty: the field's rule
// said why) and puts the focus back there with its text selected.
void ShowFieldRefusal(QWidget *field, const QString &message);
// Paints `field` in the colour its state asks for now (after a change of
// its read-only state).
void RefreshFieldColor(QWidget *field);

// ---- Text ----

QString ZENKAKU_TO_HANKAKU(const QString &Str);
QString HANKAKU_TO_ZENKAKU(const QString &Str);
// A text that reads as a date (and time) comes back as "yyyy/MM/dd";
// anything else comes back unchanged.
QString GetDateStr(const QString &EditStr);

// ---- Folders ----

QString GetMyDocFolderPath();       // no trailing separator
QString GetAppDataFolderPath();     // the per-user data folder (mode 0700)
QString GetProgramFolderPath();     // where programs are installed
QString GetProgramFolderX86Path();  // the same for 32-bit programs
// A private folder for work files (mode 0700, owned by the user), with a
// trailing separator; empty when none can be made.
QString GetTmpFolderPath();

// ---- Windows and grids ----

// Brings a window whose left edge lies right of the desktop, whose right
// edge lies left of it, or whose top lies above or below it back to the
// desktop's edge (the virtual screen of all monitors).
void FORM_POSITION_CHK(QWidget *Form);
// The same on plain rectangles: the corner `frame` should take.
QPoint CheckedFormPosition(const QRect &frame, const QRect &desktop);

// Every top-level window and dialog of the program, each time it is shown,
// is kept within the available area of its screen (a window larger than the
// area is made smaller, as far as its minimum size allows, and moved
// inside), and a dialog is made wide enough for its title bar to show its
// whole title. Installed once for the application; windows need no code of
// their own. A maximised, full-screen or minimised window is left alone.
void InstallWindowPlacement();
// Applies that to one window now.
void PlaceWindowOnScreen(QWidget *window);
// The frame a window should take to lie within `area`: its size capped by
// the area's (but not below `minimum`), moved inside. A frame that already
// lies inside comes back unchanged.
QRect FittedFrame(const QRect &frame, const QRect &area, const QSize &minimum = QSize());
// The same for a window's inner rectangle `client` round which the window
// manager puts `frame`: the inner rectangle whose frame lies within `area`
// (the inner size not below `minimum`).
QRect FittedClient(const QRect &client, const QMargins &frame, const QRect &area, const QSize &minimum = QSize());
// The width a window needs for its title bar to show `title` in full
// (the text in `font`, set bold, plus the icon and the buttons).
int TitleBarWidth(const QString &title, const QFont &font);

// One column of a grid as the width fitting sees it.
struct GridColumnWidth {
    QString fieldName;
    int width = 0;
    bool visible = true;
};
// The width the column bound to `fieldName` (the last one when several are)
// should take so that all visible columns fit into `gridWidth`, or nothing
// when no column is bound to it or it needs no narrowing. Only narrows.
struct ColumnFit {
    int column = -1;
    int width = 0;
};
std::optional<ColumnFit> FitColumnWidth(const std::vector<GridColumnWidth> &columns,
                                        const QString &fieldName, int gridWidth,
                                        int scrollBarWidth, int borderWidth);
// The same applied to a table view; `fieldOf` names the field of a column.
void GRID_COLWIDTH_CONTROL(QTableView *DBGrid, const QString &FieldName, int BorderWidth,
                           const std::function<QString(int column)> &fieldOf);

// ---- A window busy for a moment ----

// Disables `window` for the scope (a list re-reading its rows). A disabled
// window gives the keyboard focus away: to nothing, or, when the desktop
// activates the main window meanwhile, to the main window's first control
// (its page tab). The control of `window` that had the focus gets it back at
// the end of the scope, unless the user is in another window by then; when
// none had it (the first reading as the window opens), the window's first
// control takes it while the window is the one the user works in.
class BusyWindowScope {
public:
    explicit BusyWindowScope(QWidget *window);
    ~BusyWindowScope();
    BusyWindowScope(const BusyWindowScope &) = delete;
    BusyWindowScope &operator=(const BusyWindowScope &) = delete;
    // Enables the window again now (before a message box, say).
    void release();

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focused_;
    bool released_ = false;
};

// ---- Hints and caption panels ----

// Tooltips of `window` and everything in it follow the run's switch
// Show_Hint ("True": shown). Call it again after the switch changed.
void ApplyHintSwitch(QWidget *window);

// A dialog's caption panel in the title colours of the settings
// (TitleColor, TitleFontColor, BDRColor).
void PaintCaptionPanel(QWidget *panel);

// `label` reads as a link: blue and underlined, red while the mouse is over
// it; releasing a mouse button on it runs `onClick`.
void MakeLinkLabel(QLabel *label, std::function<void()> onClick);

// Radio buttons that each stand for a rounding unit (1, 10, 100, ... yen).
struct UnitButton {
    QAbstractButton *button;
    int unit;
};
// The unit of the checked button; `none` when none of them is checked.
int CheckedUnit(std::initializer_list<UnitButton> buttons, int none);
// Checks the button of `unit`, or `fallback` when none stands for it.
void CheckUnit(std::initializer_list<UnitButton> buttons, int unit, QAbstractButton *fallback);

// A dialog's push button with the caption `text` and the object name `name`.
QPushButton *DialogButton(QWidget *parent, const QString &text, const char *name);
// The dialog's buttons right-aligned in a row.
QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons);

// ---- Files ----

// True when `XLSFile` is open in another program: the office program's lock
// file lies beside it, it is read-only, or it cannot be opened for writing.
// A missing file is not in use. The file itself is never renamed or changed.
bool XLS_OPENED_CHK(const QString &XLSFile);

// "major.minor.release" of the running program; empty when it has none.
QString GetProductVersion();

// Whether a record id lies in the range of the company's member number
// (any id when the member number is empty).
bool CAN_EDIT(const QString &memberId, const QString &EDIT_ID);

// ---- Layout files ----

// "<GRIDPass>/<form name><suffix>.grd".
QString GridLayoutFile(const QString &formName, const QString &suffix = QString());
// Creates the grid folder when it is missing; false when it cannot.
bool EnsureGridFolder();

// Tree column widths: one line per header section, in column order, each
// the width in pixels, ended by CR LF. Saving writes nothing when the file
// cannot be created; loading changes nothing when it cannot be opened and
// leaves a column whose line is missing or no integer as it is.
void VST_GRID_SAVE(const QString &F_Name, const QHeaderView *header);
void VST_GRID_LOAD(const QString &F_Name, QHeaderView *header);
void VST_GRID_SAVE(const QString &F_Name, const QTreeView *VST);
void VST_GRID_LOAD(const QString &F_Name, QTreeView *VST);

// ---- Window sizes ----

// A window's size as the values "Width" and "Height" of the registry key
// "\<form name>": loading applies them (never below the window's minimum)
// when both are there and changes nothing otherwise; errors are ignored.
void LoadWindowSize(QWidget &w, const QString &formName);
void SaveWindowSize(const QWidget &w, const QString &formName);

// ---- Running numbers of line numbering ----

QString ToA(int n);         // A .. Z, AA .. YY (1 to 675)
QString ToAs(int n);        // a .. z, aa .. yy
QString ToKANA(int n);      // ア .. ン, アア .. ヲヲ (1 to 2115)
QString ToKANAs(int n);     // the same in half-width katakana
QString ToRoma(int n);      // Ⅰ .. Ⅹ, then digit by digit up to 99
QString ToRomas(int n);     // ⅰ .. ⅹ likewise
QString ToSuKakko(int n);   // (n)
QString ToSuKakko2(int n);  // [n]

}  // namespace MainHelpers

// The event filter behind InstallFieldBehaviours; one per application.
class FieldColorFilter : public QObject {
    Q_OBJECT
public:
    static FieldColorFilter *instance();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
