#pragma once
// The estimate editor's action set and what is offered when: the captions
// and keys of its commands, the enabling rules for the current line and
// page, the eight keys taken away while a cell is being edited, and the
// small cover and appearance commands (contract and unit-price marks, lock
// state of the cover, colour modes, footer and status colours, caption,
// seal image, link-label hover, toolbar drop-downs, key cancellers).
//
// The rules that need no widget are plain functions; TMitsumoriActions
// applies them to one editor window.

#include "editors/window/seal_image.h"
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QModelIndex;
class QWidget;
class TF_mitsumori_sub;
namespace ds {
class ClientDataSet;
}
#include "editors/window/action_rules.h"
#include "editors/window/command_table.h"

namespace mitsumori {

using window::ActionSpec;
// The editor's whole action set, in a stable order.
const std::vector<ActionSpec> &ActionSet();
// The eight actions whose keys are taken away while a grid cell is edited.
const std::vector<const ActionSpec *> &EditKeyActions();

// Where each command stands: menu bar, tool bar (with the buttons' own
// captions), the drop-downs of the tool buttons, the line tree's pop-up
// PM_VST and the line grids' PM_GRID.
const std::vector<window::CommandEntry> &CommandPlaces();

// What the enabling rules look at and what they decide: the shared table
// of every line editor (editors/window/action_rules.h) with the estimate's
// own rows after it.
using ActionContext = window::ActionContext;
using ActionDecision = window::ActionDecision;
// The estimate's own rows.
const window::ActionRules &EstimateRules();

ActionDecision DecideActions(const ActionContext &c);

// Captions of A_REC_COPY_INSERT.
extern const QString CopyInsertCaption;
extern const QString CutInsertCaption;

// The window caption for the estimate number and work name.
QString CaptionText(const QString &M_NO, const QString &KOJI_NAME);

// Footer amounts below 0 are red, others the window text colour.
QColor AmountColor(double value);
// A profit rate below the target gets `down`, one at or above it `up`.
QColor ProfitRateColor(double rate, double target, const QColor &down, const QColor &up);
// The footer fields coloured by AmountColor and the profit-rate fields.
const QStringList &AmountColorFields();
const QStringList &ProfitRateFields();

// A seal image is drawn transparent only for the endings .png, .PNG, .Png.
using window::SealImageTransparent;

// The editor's own actions, marks and colours, for one window. Made by the
// window once its own widgets and actions exist.
class TMitsumoriActions : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriActions(TF_mitsumori_sub &w);

    // The action of that name on the window (null when there is none).
    QAction *Action(const QString &name) const;
    // Builds the menu bar, the tool bar and the pop-up menus from
    // CommandPlaces (once the window's commands all exist).
    void BuildCommandBars();

    // Recomputes the enabled state of the line actions.
    void A_ACTION_CONTROL();
    ActionContext Context() const;
    // Takes the eight keys away (a cell editor opens) or gives them back.
    void SetEditKeys(bool on);

    // Lock state of the cover's marks and the grid's check box.
    void LockCover(bool locked);
    // Everything that follows a newly loaded estimate.
    void Loaded();

    void A_DB_TO_CB();
    void CB_KEIYAKU_FLGClick();
    void CB_TANKA_M_FLGClick();
    void A_DEFAULT_COLORExecute();
    void A_PRINT_COLORExecute();
    void A_EDIT_FONT_COLOR_CHANGEExecute();
    void A_JYOKYO_FLG_FONT_COLORExecute();
    void A_IMAGE_LOADExecute();
    void A_BRING_TO_FRONTExecute();
    void A_OUTPUT_DROPDOWNExecute();
    void A_IKKATSUExecute();
    void A_KEI_POPUPExecute();
    void A_MANUALExecute();
    void A_HOMEPAGEExecute();

    QCheckBox *CB_KEIYAKU_FLG = nullptr;
    QCheckBox *CB_TANKA_M_FLG = nullptr;
    QLabel *Image1 = nullptr;
    QMenu *PM_EXCEL = nullptr;
    QMenu *PM_IKKATSU = nullptr;
    QMenu *PM_KEI = nullptr;
    QMenu *PM_VST = nullptr;   // the line tree's pop-up
    QMenu *PM_GRID = nullptr;  // the line grids' pop-up
    QMenuBar *MainMenu = nullptr;
    QToolBar *ToolBar1 = nullptr;

    // Shown when the seal picture file cannot be read.
    static const QString ImageErrorText;

private:
    void makeActions();
    void buildCoverMarks();
    void onHeaderField(const QString &field);
    void onGridCell(const QModelIndex &current, const QModelIndex &previous);
    void dropDown(QMenu *menu, const char *buttonName);
    void setFieldColor(const QString &field, const QColor &color);

    TF_mitsumori_sub &w_;
    QHash<QString, QAction *> actions_;
    bool marking_ = false;  // the marks are being set from the header
};

}  // namespace mitsumori
