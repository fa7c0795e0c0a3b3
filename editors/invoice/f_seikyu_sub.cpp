/*
 * Runs the invoice editor window: it hosts one invoice document, wires the commands, tree, grids
 * and cover page to it, and registers the entry points that open it from the estimate and invoice
 * lists. An opener's request passes through RunModal to Apply, which fills the document before the
 * window runs modally. Once the window is up, startFirstShow and firstShowStep settle where a new
 * invoice's lines come from: an estimate already named, one picked by the user, or a combined
 * build. Most helper objects work on the window itself, so the constructor's build order and the
 * destructor's teardown order both matter.
 */
#include "editors/invoice/f_seikyu_sub.h"

#include "app/common/calendar_dialog.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "editors/document/prompts.h"
#include "editors/invoice/seikyu_actions.h"
#include "editors/invoice/seikyu_adjust_commands.h"
#include "editors/invoice/seikyu_cover.h"
#include "editors/invoice/seikyu_dialog_commands.h"
#include "editors/invoice/seikyu_grids.h"
#include "editors/invoice/seikyu_header_commands.h"
#include "editors/invoice/seikyu_output_commands.h"
#include "editors/invoice/seikyu_line_commands.h"
#include "editors/invoice/seikyu_line_keys.h"
#include "editors/invoice/seikyu_pick_commands.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "editors/window/cover_form.h"
#include "editors/window/line_clipboard.h"
#include "editors/window/material_commands.h"
#include "editors/window/command_table.h"
#include "editors/window/grid_modes.h"
#include "editors/window/calc_commands.h"
#include "editors/window/find_commands.h"
#include "editors/window/recalc_commands.h"
#include "editors/window/line_commands.h"
#include "editors/window/line_settings.h"
#include "editors/window/option_commands.h"
#include "lists/commands/estimate_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/os/registry.h"

namespace {

const QString kSeikyuReserveFailText = QStringLiteral("請求No取得に失敗しました。再度実行してください。");
// COLOR_MODE holds one of these two texts. wireCommands compares it with the first only, so any
// other value checks the print colour action.
const QString kStandard = QStringLiteral("標準");
const QString kPrinted = QStringLiteral("印刷");

}  // namespace

const QString TF_seikyu_sub::LockedText = doc::LockedMessageOf(doc::InvoiceKind);


// What the window frame asks of the invoice: the shared forwarders, with
// the invoice made the current one before it opens.
class TF_seikyu_sub::LineDocument : public window::LineDocumentOf<TSeikyuDocument> {
public:
    LineDocument(TSeikyuDocument &d, const TF_seikyu_sub &w) : LineDocumentOf(d), w_(w) {}

    bool Open() override
    {
        Doc().MakeCurrent();
        return Doc().Open();
    }
    // The frame reports a failed commit (once per auto-save run).
    bool Save(bool *refused) override { return Doc().A_SAVE(refused, false); }
    // The line the opener asked for: its node focused, its page shown.
    tree::NodeId Locate() override
    {
        TSeikyuDocument &d = Doc();
        // When no line matches, NoNode goes back to the frame and the focus is left alone.
        const tree::NodeId n = d.LocateNode(d.LOCATE_S_SUB_ID);
        if (n != tree::NoNode)
            d.FocusLine(n);
        return n;
    }
    // The node text follows the window's four view switches.
    QString NodeText(tree::NodeId n) override
    {
        return seikyu_grid::NodeText(Doc().VST().Data(n), w_.CaptionFlags());
    }

private:
    // The adapter is owned by this same window through edoc_, so a plain reference is enough to
    // read the current caption flags on each call.
    const TF_seikyu_sub &w_;
};

// The order below is a chain of dependencies: the settings are read before wireCommands copies
// them into the check marks, COMMANDS exists before anything is connected through Action(), and
// the header commands come last. The adapter receives *this while the members are still being
// initialised, so its constructor may only store the reference.
TF_seikyu_sub::TF_seikyu_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner)
    : TLineEditorWindow(m, QStringLiteral("F_seikyu_sub"), QStringLiteral("請求書"), owner),
      doc_(m, lookup),
      edoc_(std::make_unique<LineDocument>(doc_, *this)),
      m_(m),
      lookup_(lookup),
      prompts_(std::make_unique<doc::WindowPrompts>(*this))
{
    doc_.SetPrompts(prompts_.get());
    SetLineDocument(*edoc_);
    m_.ON_CALC_FLG = false;
    resize(1008, 868);
    // The cover can be built before COMMANDS exists because its buttons look up their action by
    // name at click time, not now.
    buildCover();
    A_CLOSE_ACTION->setToolTip(QStringLiteral("請求書の編集を終了します。"));
    doc_.OnLockChanged = [this] { LockChanged(); };
    // Only a starting state; Apply sets the real one from the request.
    SetKubun(false);
    ReadViewSettings();

    // Delays the estimate pick by half a second after firstShowStep asks for it. It is
    // single-shot, and its being active is also how firstShowStep knows that the start-up is not
    // finished yet.
    T_MITSUMORI_SELECT = new QTimer(this);
    T_MITSUMORI_SELECT->setObjectName(QStringLiteral("T_MITSUMORI_SELECT"));
    T_MITSUMORI_SELECT->setSingleShot(true);
    T_MITSUMORI_SELECT->setInterval(500);
    connect(T_MITSUMORI_SELECT, &QTimer::timeout, this, &TF_seikyu_sub::T_MITSUMORI_SELECTTimer);

    // Action() returns null until this pointer is set, and wireCommands calls setChecked on its
    // results without a check, so the set has to be created first.
    COMMANDS = new seikyu::SeikyuCommandSet(*this);
    wireCommands();
    COMMANDS->Build();
    DBGrid1->setColumns(grid_modes::Grid1Columns(font().pointSize()));
    // Created only after DBGrid1 has its columns; the data is attached later, in AttachGrids.
    Grids = new window::TLineGrids(*this, seikyu_grid::Fields(), seikyu_grid::MakeHost(*this));
    new TSeikyuPickCommands(*this);
    attachPopups();
    LineCommands = new seikyu::TSeikyuLineCommands(*this);
    wireLineCommands();
    // The dialogs and the commands that open them.
    new seikyu::TSeikyuDialogCommands(*this);
    FindCommands = new window::TFindCommands(
        *this, new TF_seikyu_serch(this),
        {[this](linefind::Field f, const QString &text, bool fromTop) {
             return linefind::FindNode(doc_.VST(), f, text, fromTop);
         },
         false, true});
    new seikyu::TSeikyuAdjustCommands(*this);
    OutputCommands = new seikyu::TSeikyuOutputCommands(*this);
    seikyu::BuildFooter(P_FOOTER, doc_.Header(), [this](const char *name) {
        if (QAction *a = Action(QString::fromLatin1(name)))
            a->trigger();
    });
    // After the line commands: the whole rule table decides what is offered.
    HeaderCommands = new seikyu::TSeikyuHeaderCommands(*this);
    // A name, number or text typed into a line shows in its node at once.
    connect(&doc_.Lines(), &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        // Other fields cause no repaint. Add a field here if NodeText starts to show it, or the
        // tree keeps the old text until something else repaints it.
        static const QStringList shown = {QStringLiteral("KOMOKU_NO"), QStringLiteral("KOMOKU_NAME"),
                                          QStringLiteral("SHIYO"),     QStringLiteral("S_SU"),
                                          QStringLiteral("TANI"),      QStringLiteral("S_KEI")};
        if (f && shown.contains(f->FieldName()))
            VST->viewport()->update();
    });
}

TF_seikyu_sub::~TF_seikyu_sub()
{
    // No estimate pick may start while the window is being taken down.
    T_MITSUMORI_SELECT->stop();
    // Deleted and cleared first, so that an action refresh triggered by the rest of the teardown
    // finds a null pointer and A_ACTION_CONTROL does nothing.
    delete HeaderCommands;
    HeaderCommands = nullptr;
    // doc_ is a member and outlives this body, so callbacks that reach into the window are cut
    // before the grids go.
    doc_.OnActionControl = nullptr;
    doc_.OnFocusFollowed = nullptr;
    // The grids ask the document while they live.
    delete Grids;
    Grids = nullptr;
    // prompts_ is destroyed with the other members, so the document must not keep the pointer.
    doc_.SetPrompts(nullptr);
}

// Null before COMMANDS is built; the cover and footer callbacks test for that, while the wiring
// code relies on the name being found.
QAction *TF_seikyu_sub::Action(const QString &name) const { return COMMANDS ? COMMANDS->Action(name) : nullptr; }

void TF_seikyu_sub::A_ACTION_CONTROL()
{
    // Requests that arrive while the constructor is still running, or after the destructor has
    // dropped the rule table, are ignored.
    if (HeaderCommands)
        HeaderCommands->A_ACTION_CONTROL();
}

void TF_seikyu_sub::AfterOpen()
{
    TLineEditorWindow::AfterOpen();
    if (HeaderCommands)
        HeaderCommands->Loaded();
}

void TF_seikyu_sub::buildCover()
{
    QWidget *page = CoverPage();
    QWidget *sheet = window::CoverForm::ScrollingSheet(page);
    const seikyu_cover::Cover c =
        seikyu_cover::Build(doc_.Header(), m_.SQLC_DB, sheet, [this](const char *name) {
            if (QAction *a = Action(QString::fromLatin1(name)))
                a->trigger();
        });
    custName_ = c.custName;
    taxRitsu_ = c.taxRitsu;
    // Kept so that ShowLocked can switch the cover fields to read-only and back.
    coverBindings_ = c.bindings;
}

void TF_seikyu_sub::wireCommands()
{
    // Shorthand for the handlers without arguments. The name must be one that COMMANDS knows,
    // since the connection is made on whatever the lookup returns.
    auto on = [this](const char *name, void (TF_seikyu_sub::*handler)()) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("A_S_DATE", &TF_seikyu_sub::A_S_DATEExecute);
    on("A_DEFAULT_COLOR", &TF_seikyu_sub::A_DEFAULT_COLORExecute);
    on("A_PRINT_COLOR", &TF_seikyu_sub::A_PRINT_COLORExecute);
    on("A_RE_MAKE_VST", &TF_seikyu_sub::A_RE_MAKE_VST);
    // ShowLinesChanged has to follow, because the document replaces lines without the window
    // knowing; firstShowStep and the pick timer pair the two calls in the same way.
    connect(Action(QStringLiteral("A_INS_MITSUMORI_READ")), &QAction::triggered, this,
            [this] { doc_.A_INS_MITSUMORI_READ(); ShowLinesChanged(); });
    // Forwarded to the main window's own action, and silently ignored when there is no main window
    // or it lacks the action.
    connect(Action(QStringLiteral("A_MANUAL")), &QAction::triggered, this, [] {
        if (F_main && F_main->A_MANUAL)
            F_main->A_MANUAL->trigger();
    });
    connect(Action(QStringLiteral("A_HOMEPAGE")), &QAction::triggered, this, [] {
        if (F_main && F_main->A_HOMEPAGE)
            F_main->A_HOMEPAGE->trigger();
    });
    Action(QStringLiteral("A_DEFAULT_COLOR"))->setChecked(COLOR_MODE == kStandard);
    Action(QStringLiteral("A_PRINT_COLOR"))->setChecked(COLOR_MODE != kStandard);
    Action(QStringLiteral("A_TEIKA_VISIBLE"))->setChecked(TEIKA_VISIBLE_FLG);
    // Connected to triggered, which setChecked does not emit, so restoring the check mark above
    // does not rebuild the grids during construction.
    connect(Action(QStringLiteral("A_TEIKA_VISIBLE")), &QAction::triggered, this,
            [this](bool on) { A_TEIKA_VISIBLEExecute(on); });
}

// ---------------------------------------------------------------- shared line commands

void TF_seikyu_sub::wireLineCommands()
{
    // Must exist before the loop below: disconnect names it as the receiver, so only its own
    // connections are cut and those made later by the invoice's dialog commands stay.
    SharedLineCommands = new window::TLineCommands(*this, lineOps_);
    // The invoice's expense lines are its own dialog commands'
    // (TSeikyuDialogCommands): the shared ones would ask an open estimate
    // window's dialog as well and insert the line twice.
    for (const char *name : {"A_SYOKEIHI", "A_SYOKEIHI_LOAD"})
        disconnect(Action(QString::fromLatin1(name)), nullptr, SharedLineCommands, nullptr);
    OptionCommands = new window::TOptionCommands(*this, lineOps_, QStringLiteral("A_NEBIKI_CALC_NUKI"));
    // The labour edits' states are the header commands' (A_ROUMUHI_EDIT_CHANGE).
    LineSettings = new window::TLineSettings(
        *this, lineOps_,
        {"S_NO", "DBE_S_NO", {}, nullptr, nullptr,
         nullptr, QString(), QString(), true});
    LineSettings->OnShown = [this] { Action(QStringLiteral("A_TITLE_WRITE"))->trigger(); };
    CalcCommands = new window::TCalcCommands(
        *this, lineOps_, lookup_,
        {{"S_SU", QStringLiteral("請求数量"), false}, {"S_TANKA", QStringLiteral("請求単価"), true}},
        [this] { return Grids && Grids->MOVE_MODE; });
    // The grids moved to another line: the tree shows it, so that the
    // commands on the selected lines (clear, clipboard) take that line.
    doc_.OnFocusFollowed = [this] {
        // Nothing is followed while the document is closed or the cover page is shown.
        if (doc_.IsOpen() && !IsCoverShown())
            showFocus();
    };
    // The grids are handed over as a function, so the clipboard sees the current pointer,
    // including null once the destructor has cleared it.
    Clipboard = new window::TLineClipboard(
        *this, std::make_unique<window::ClipboardDocumentOf<TSeikyuDocument>>(doc_), {[this] { return Grids; }, {}});
    MaterialCommands = new window::TMaterialCommands(*this, lineOps_, m_,
                                                     {QStringLiteral("請求"),
                                                      "S_SUB_ID",
                                                      {{"S_SU", "M_SU"},
                                                       {"TANI", "TANI"},
                                                       {"TEIKA", "TEIKA"},
                                                       {"NEBIKI_RITSU", "NEBIKI_RITSU"},
                                                       {"S_TANKA", "M_TANKA"},
                                                       {"TEKIYO", "TEKIYO"}}});
    new seikyu::TSeikyuButtonStyle(*this);
    RecalcCommands = new window::TRecalcCommands(*this, lineOps_);
    // The caption follows the number and the work name.
    connect(Action(QStringLiteral("A_TITLE_WRITE")), &QAction::triggered, this, [this] {
        // The title is built from the header record, so nothing is done until that data set is
        // open.
        if (doc_.Header().Active())
            setWindowTitle(doc_.A_TITLE_WRITE());
    });
    // Goes through the action rather than setting the title directly, so whatever else listens to
    // A_TITLE_WRITE runs too.
    connect(&doc_.Header(), &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        if (f && (f->FieldName() == QLatin1String("S_NO") || f->FieldName() == QLatin1String("KOJI_NAME")))
            Action(QStringLiteral("A_TITLE_WRITE"))->trigger();
    });
}

void TF_seikyu_sub::RefreshActions()
{
    // The whole rule table decides; before it exists, the buffer states.
    if (HeaderCommands)
        HeaderCommands->A_ACTION_CONTROL();
    else if (LineCommands)
        LineCommands->ActionControl();
}

// ---------------------------------------------------------------- opening

TF_seikyu_sub::FirstShow TF_seikyu_sub::FirstShowStep(bool isNew, bool copy, bool combined,
                                                      const QString &estimateId)
{
    // Copies and combined invoices get their lines by other means, and an existing invoice already
    // has them. For a plain new one the estimate id decides: with "" the user is asked to pick,
    // with an id such as "120" that estimate is read without a question.
    if (!isNew || copy || combined)
        return FirstShow::Nothing;
    return estimateId.isEmpty() ? FirstShow::PickEstimate : FirstShow::ReadEstimate;
}

// Has to run before the window is executed, because opening the document uses these values. The
// creation settings are copied for a new invoice only; for an existing one the document keeps its
// initial values, whatever the request contains.
void TF_seikyu_sub::Apply(const OpenRequest &r)
{
    doc_.OPEN_S_ID = r.OPEN_S_ID;
    if (r.isNew) {
        doc_.INS_COPY_MODE = r.INS_COPY_MODE;
        doc_.INS_COPY_S_ID = r.INS_COPY_S_ID;
        doc_.INS_COPY_M_ID = r.INS_COPY_M_ID;
        doc_.INS_S_FOLDER_ID = r.INS_S_FOLDER_ID;
        doc_.KOJI_INS_MODE = r.KOJI_INS_MODE;
        doc_.GOKEI_SEIKYU_MODE = r.GOKEI_SEIKYU_MODE;
        doc_.GOKEI_SEIKYU_ONLY_ONE_FLG = r.GOKEI_SEIKYU_ONLY_ONE_FLG;
    }
    doc_.LOCATE_S_SUB_ID = r.LOCATE_S_SUB_ID;
    // firstShowStep later tells a new invoice from an existing one by the caption that belongs to
    // this state.
    SetKubun(r.isNew);
}

std::optional<bool> TF_seikyu_sub::RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                            const OpenRequest &request)
{
    // The frame gets the steps as functions: one that reserves a record for a new invoice, the
    // text for when that fails, and one that runs the window on the id it is given.
    return RunModalFrame(
        owner, request.OPEN_S_ID, request.isNew, [&m] { return m.INSERT_T_SEIKYU(); }, kSeikyuReserveFailText,
        nullptr, [] {},
        [&](const QString &id) {
            TF_seikyu_sub w(m, lookup, owner);
            w.SetModalRun(true);
            OpenRequest r = request;
            // The id from the frame replaces the request's own, which for a new invoice cannot yet
            // name the reserved record.
            r.OPEN_S_ID = id;
            w.Apply(r);
            // Called after Apply and before exec, so the hook sees a configured window that is not
            // yet running.
            if (OnCreated)
                OnCreated(w);
            w.exec();
            // Read while the window still exists; it is a local object and is destroyed on return.
            return w.COMMIT_FLG;
        });
}

void TF_seikyu_sub::changeEvent(QEvent *event)
{
    TLineEditorWindow::changeEvent(event);
    // This and the deferred call in showEvent may both arrive, in either order and repeatedly; the
    // flag in startFirstShow lets the step start once.
    startFirstShow();
}

void TF_seikyu_sub::showEvent(QShowEvent *event)
{
    TLineEditorWindow::showEvent(event);
    // After the frame's first activation, which runs once the window is up.
    QTimer::singleShot(0, this, [this] { startFirstShow(); });
}

// A new invoice always has its first-show step (the estimate pick or read),
// even when the frame had no question to ask.
void TF_seikyu_sub::startFirstShow()
{
    // Returning on OPEN_FLG leaves firstShowStarted_ unset, so a later event tries again.
    if (OPEN_FLG || firstShowStarted_)
        return;
    firstShowStarted_ = true;
    // An existing invoice has no first-show step, so its start-up counts as finished at once.
    if (!doc_.IS_NEW) {
        startUpDone_ = true;
        return;
    }
    // If the timer is already running, the hold is not taken a second time and the waiting time
    // does not start over.
    if (!T_ON_SHOW->isActive()) {
        HoldForShowStep();
        T_ON_SHOW->start();
    }
}

void TF_seikyu_sub::ShowLocked(bool locked)
{
    TLineEditorWindow::ShowLocked(locked);
    // The list holds plain QObjects; entries that are not field bindings are skipped by the cast.
    for (QObject *o : coverBindings_)
        if (auto *b = qobject_cast<ds::FieldBinding *>(o))
            b->setReadOnly(locked);
}

void TF_seikyu_sub::firstShowStep()
{
    switch (FirstShowStep(KubunCaption() == QStringLiteral("新規"), doc_.INS_COPY_MODE, doc_.GOKEI_SEIKYU_MODE,
                          doc_.INS_COPY_M_ID)) {
    case FirstShow::ReadEstimate:
        // The estimate id was put into INS_COPY_M_ID by Apply, so the read needs no argument.
        doc_.A_INS_MITSUMORI_READ();
        ShowLinesChanged();
        break;
    case FirstShow::PickEstimate:
        // Held until T_MITSUMORI_SELECTTimer releases it, which covers both the half-second wait
        // and the time the pick list is open.
        HoldForShowStep();
        T_MITSUMORI_SELECT->start();
        break;
    case FirstShow::Nothing:
        // FirstShowStep answers Nothing for combined invoices as well, so they are sorted out
        // here. Without a registered BuildCombined the invoice stays as opened.
        if (doc_.GOKEI_SEIKYU_MODE && BuildCombined)
            BuildCombined(*this);
        break;
    }
    // Stays false only when the pick is still pending; the timer's handler then sets it.
    startUpDone_ = !T_MITSUMORI_SELECT->isActive();
}

void TF_seikyu_sub::T_MITSUMORI_SELECTTimer()
{
    T_MITSUMORI_SELECT->stop();
    // Stays empty when no pick list service is registered, which then counts the same as a
    // cancelled pick.
    std::optional<PickResult> chosen;
    if (PickLists) {
        PickRequest rq;
        rq.call = QStringLiteral("請求書");
        // A new invoice of a project picks among that project's estimates.
        rq.project = doc_.Header().FieldByName(QStringLiteral("KOJI_ID")).AsString();
        chosen = PickLists->Pick(PickKind::Mitsumori, rq, this);
    }
    // Released before the result is looked at, so the hold from firstShowStep ends for a cancelled
    // pick too.
    ReleaseShowStep();
    if (chosen && !chosen->value.isEmpty()) {
        // Stored first, because the read takes the estimate from this field, exactly as when the
        // opener named one.
        doc_.INS_COPY_M_ID = chosen->value;
        doc_.A_INS_MITSUMORI_READ();
        ShowLinesChanged();
    }
    // Without a choice the invoice stays as opened: the defaults and one empty line.
    startUpDone_ = true;
}

// ---------------------------------------------------------------- commands

void TF_seikyu_sub::A_S_DATEExecute()
{
    // The document passes in the date to show and gets back the chosen one, or nullopt when the
    // dialog was not confirmed. PickDate, when set, takes the place of the dialog.
    doc_.A_S_DATE([this](const QDate &shown) -> std::optional<QDate> {
        if (PickDate)
            return PickDate(this, shown);
        TF_calendar dlg(this);
        dlg.setWindowTitle(QStringLiteral("請求日"));
        dlg.CAL_DATE = shown;
        dlg.exec();
        update();
        return dlg.OK_FLG ? std::optional<QDate>(dlg.CAL_DATE) : std::nullopt;
    });
    // Puts the cursor at the end of the date field without selecting the text.
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("DBE_S_DATE")))
        edit->end(false);
}

void TF_seikyu_sub::A_DEFAULT_COLORExecute()
{
    // The mode, both check marks and both grids are updated together here and in
    // A_PRINT_COLORExecute; a change to one handler needs its mirror in the other.
    COLOR_MODE = kStandard;
    Action(QStringLiteral("A_DEFAULT_COLOR"))->setChecked(true);
    Action(QStringLiteral("A_PRINT_COLOR"))->setChecked(false);
    DBGrid1->viewport()->update();
    DBGrid2->viewport()->update();
}

void TF_seikyu_sub::A_PRINT_COLORExecute()
{
    COLOR_MODE = kPrinted;
    Action(QStringLiteral("A_PRINT_COLOR"))->setChecked(true);
    Action(QStringLiteral("A_DEFAULT_COLOR"))->setChecked(false);
    DBGrid1->viewport()->update();
    DBGrid2->viewport()->update();
}

// ---------------------------------------------------------------- grids

void TF_seikyu_sub::BeforeOpen()
{
    // The base class goes first, then the formats are set on the header fields before the record
    // is opened.
    TLineEditorWindow::BeforeOpen();
    // The footer's amounts with thousands separators, as the estimate's.
    line_grid::ApplyHeaderFormats(doc_.Header());
}

void TF_seikyu_sub::AttachGrids()
{
    // Formats and columns are in place before the grids are attached to the data.
    line_grid::ApplyDisplayFormats(seikyu_grid::Fields(), doc_.Lines(), false);
    A_GRID_MODE();
    Grids->Attach();
}

// Rebuilds the columns for the current TEIKA_VISIBLE_FLG. Callers set the flag first, since both
// the column set and the layout file names are derived from it.
void TF_seikyu_sub::A_GRID_MODE()
{
    ds::ClientDataSet &lines = doc_.Lines();
    // A line still being edited is posted before the columns under it are replaced. If the data
    // set refuses the value, the method returns before touching any column.
    if (lines.Active() && lines.State() != ds::DataSetState::Browse) {
        try {
            lines.Post();
        } catch (const std::exception &) {
            return;  // the refused value stays for correction
        }
    }
    // The left grid's layout of the mode is only ever read.
    DBGrid1->LoadLayout(seikyu_grid::Grid1ModeLayoutName(TEIKA_VISIBLE_FLG));
    grid::TMultiTitleJvDBGrid *g = DBGrid2;
    // Remembered by field name because the same field can sit at another index in the other mode's
    // columns.
    const QString selected = g->SelectedFieldName();
    // The built columns come first as the base, and the saved layout is then laid over them.
    g->setColumns(seikyu_grid::Grid2Columns(TEIKA_VISIBLE_FLG, font().pointSize()));
    // A damaged or missing file leaves the built columns.
    g->LoadLayout(seikyu_grid::Grid2LayoutName(TEIKA_VISIBLE_FLG));
    // The old index refers to the columns just replaced. If the remembered field is missing in
    // this mode, indexOfField gives a negative number and no selection is forced.
    g->Old_SelectedIndex = -1;
    if (const int at = g->indexOfField(selected); at >= 0)
        g->SetSelectedIndex(at);
}

void TF_seikyu_sub::A_GRID_SAVE()
{
    // Layouts are written only when the setting is exactly "True" and the folder exists or can be
    // made; otherwise closing goes on without saving.
    if (settings::Current().GridSave != QLatin1String("True") || !MainHelpers::EnsureGridFolder())
        return;
    DBGrid1->SaveLayout(FormName() + QStringLiteral("_GRID1"));
    // Saved under the name that A_GRID_MODE loads, so each of the two modes gets its own
    // right-grid layout back.
    DBGrid2->SaveLayout(seikyu_grid::Grid2LayoutName(TEIKA_VISIBLE_FLG));
}

void TF_seikyu_sub::A_TEIKA_VISIBLEExecute(bool on)
{
    TEIKA_VISIBLE_FLG = on;
    A_GRID_MODE();
    DBGrid1->setFocus();
}

void TF_seikyu_sub::A_RE_MAKE_VST()
{
    // The document rebuilds the tree, then the window is told to show the changed lines.
    doc_.A_RE_MAKE_VST();
    ShowLinesChanged();
}

void TF_seikyu_sub::Closing()
{
    TLineEditorWindow::Closing();
    // Done while closing, when the grids and their columns still exist; the destructor would be
    // too late to rely on them.
    A_GRID_SAVE();
}

// The tree's and the grids' pop-up menus; the grids offer none while a
// cell editor is open (the editor's own menu shows).
void TF_seikyu_sub::attachPopups()
{
    if (QMenu *vst = COMMANDS->Popups.value(QStringLiteral("PM_VST")))
        window::AttachPopup(*VST, *vst);
    QMenu *pm = COMMANDS->Popups.value(QStringLiteral("PM_GRID"));
    if (!pm)
        return;
    // Whether the cell editor was open when the click or the menu key came:
    // a right click on another cell closes it before the menu is asked for.
    class EditorAtPress : public QObject {
    public:
        // Parented to the grid, so it is freed with the grid it watches.
        EditorAtPress(grid::TMultiTitleJvDBGrid *g) : QObject(g), g_(g) {}
        bool editing = false;

    protected:
        bool eventFilter(QObject *, QEvent *e) override
        {
            // An event filter runs before the grid handles the event, so this captures the editing
            // state before the press can close the editor.
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress)
                editing = g_->IsEditing();
            // The event is only observed; returning false lets the grid handle it as usual.
            return false;
        }

    private:
        grid::TMultiTitleJvDBGrid *g_;
    };
    for (grid::TMultiTitleJvDBGrid *g : {DBGrid1, DBGrid2}) {
        auto *atPress = new EditorAtPress(g);
        // Installed on both objects because mouse presses arrive at the viewport and key presses
        // at the grid itself.
        g->viewport()->installEventFilter(atPress);
        g->installEventFilter(atPress);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, pm, [g, pm, atPress](const QPoint &pos) {
            // Either sign is enough to suppress the menu: an editor that was open at the press, or
            // one that is open now.
            if (atPress->editing || g->IsEditing())
                return;
            // For a scroll area Qt reports this position in viewport coordinates, so the viewport
            // does the mapping; mapping from the grid would be off by the header and frame.
            pm->popup(g->viewport()->mapToGlobal(pos));
        });
    }
}

// ---------------------------------------------------------------- settings

void TF_seikyu_sub::ReadViewSettings()
{
    TLineEditorWindow::ReadViewSettings();
    os::Registry reg;
    // Opened without creating it. If the key is missing, each text below is empty and the defaults
    // apply.
    const bool open = reg.OpenKey(FormKey(), false);
    auto text = [&](const char *name) { return open ? reg.ReadStr(QString::fromLatin1(name), QString()) : QString(); };
    // The comparison sets the default for a missing value: the tests for "True" give off, while
    // V_KOMOKU_NAME_FLG is tested against "False" and so starts on. An empty text therefore shows
    // item names but not specification, quantity or amount.
    TEIKA_VISIBLE_FLG = text("TEIKA_VISIBLE_FLG") == QLatin1String("True");
    V_KOMOKU_NAME_FLG = text("V_KOMOKU_NAME_FLG") != QLatin1String("False");
    V_SHIYO_FLG = text("V_SHIYO_FLG") == QLatin1String("True");
    V_S_SU_FLG = text("V_S_SU_FLG") == QLatin1String("True");
    V_S_KEI_FLG = text("V_S_KEI_FLG") == QLatin1String("True");
}

void TF_seikyu_sub::WriteViewSettings()
{
    TLineEditorWindow::WriteViewSettings();
    os::Registry reg;
    // Creates the key if needed; when that fails the setting is not stored and no error is raised.
    if (!reg.OpenKey(FormKey(), true))
        return;
    // The spelling must match the "True" that ReadViewSettings compares with.
    reg.WriteString(QStringLiteral("TEIKA_VISIBLE_FLG"), TEIKA_VISIBLE_FLG ? QStringLiteral("True")
                                                                            : QStringLiteral("False"));
    reg.CloseKey();
    reg.Flush();
}

// ---------------------------------------------------------------- registration

namespace seikyu {

void RegisterEditor()
{
    // Both openers, the estimate list's (always a new invoice) and the
    // invoice list's, run the one modal editor; without the data modules
    // nothing opens.
    auto run = [](QWidget *owner, const TF_seikyu_sub::OpenRequest &req) -> std::optional<bool> {
        // Checked at each opening rather than at registration, so this may be registered before
        // the data modules are created.
        if (!DM_db_m || !DM_db_lookup)
            return std::nullopt;
        return TF_seikyu_sub::RunModal(owner, *DM_db_m, *DM_db_lookup, req);
    };
    // The helper is captured by value because these functions are kept after RegisterEditor has
    // returned. This opener drops the result, so the estimate list is not told whether the invoice
    // was saved.
    lists::EstimateOpeners().invoice = [run](QWidget *owner, const lists::InvoiceOpenRequest &r) {
        TF_seikyu_sub::OpenRequest req;
        req.OPEN_S_ID = r.OPEN_S_ID;
        req.isNew = true;
        req.INS_COPY_MODE = r.INS_COPY_MODE;
        req.INS_COPY_S_ID = r.INS_COPY_S_ID;
        req.INS_COPY_M_ID = r.INS_COPY_M_ID;
        req.KOJI_INS_MODE = r.KOJI_INS_MODE;
        req.GOKEI_SEIKYU_MODE = r.GOKEI_SEIKYU_MODE;
        req.GOKEI_SEIKYU_ONLY_ONE_FLG = r.GOKEI_SEIKYU_ONLY_ONE_FLG;
        run(owner, req);
    };
    lists::InvoiceOpeners().invoice = [run](QWidget *owner, const lists::InvoiceEditRequest &r) {
        // No estimate id is handed over from this list, so a new invoice that is not a copy leads
        // to the estimate pick.
        TF_seikyu_sub::OpenRequest req;
        req.OPEN_S_ID = r.OPEN_S_ID;
        req.isNew = r.isNew;
        req.INS_COPY_MODE = r.INS_COPY_MODE;
        req.INS_COPY_S_ID = r.INS_COPY_S_ID;
        // Only a folder that was actually given overrides the request's default.
        if (r.INS_S_FOLDER_ID)
            req.INS_S_FOLDER_ID = *r.INS_S_FOLDER_ID;
        // An editor that never opened (nullopt) is reported to the list as not saved.
        return run(owner, req).value_or(false);
    };
}

}  // namespace seikyu
