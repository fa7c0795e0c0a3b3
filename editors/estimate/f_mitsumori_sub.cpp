#include "editors/estimate/f_mitsumori_sub.h"

#include "data/routines/reservation.h"

#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_cover.h"
#include "editors/estimate/mitsumori_footer.h"
#include "editors/estimate/mitsumori_grid_modes.h"
#include "editors/estimate/mitsumori_grid_kind.h"
#include "editors/estimate/komoku_no_dialog.h"
#include "editors/window/cover_form.h"
#include "editors/window/line_clipboard.h"
#include "editors/window/line_commands.h"
#include "editors/window/material_commands.h"
#include "editors/window/option_commands.h"
#include "editors/window/line_settings.h"
#include "editors/estimate/mitsumori_price_commands.h"
#include "editors/estimate/keihi_dialog.h"
#include "editors/estimate/serch_dialog.h"
#include "editors/window/calc_commands.h"
#include "editors/window/find_commands.h"
#include "editors/window/recalc_commands.h"
#include "editors/estimate/mitsumori_pick_commands.h"
#include "editors/estimate/mitsumori_header_commands.h"
#include "editors/estimate/mitsumori_history_commands.h"
#include "editors/estimate/mitsumori_read_commands.h"
#include "editors/estimate/mitsumori_mobile_commands.h"
#include "editors/estimate/mitsumori_output_commands.h"

#include "app/common/main_helpers.h"
#include "app/dialogs/password_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Estimate editors open: the first sets the expense-line dialog of the line
// commands, the last clears it.
int keihiEditors_ = 0;
using AskKeihiFn = std::optional<doc::KeihiValues> (*)(QWidget *, const doc::KeihiValues &, bool);

}  // namespace

const QString TF_mitsumori_sub::ReOpenQuestionText = window::TEditorFrame::ReOpenQuestionFor(QStringLiteral("見積書"));

TF_mitsumori_sub::TF_mitsumori_sub(TDM_db_m &m, TDM_db_lookup &lookup, QWidget *owner)
    : TLineEditorWindow(m, QStringLiteral("F_mitsumori_sub"), QStringLiteral("見積書"), owner),
      doc_(m, lookup),
      m_(m),
      lookup_(lookup)
{
    SetLineDocument(edoc_);
    m_.ON_CALC_FLG = false;
    buildCover(CoverPage());
    A_CLOSE_ACTION->setToolTip(QStringLiteral("見積書の編集を終了します。"));

    doc_.OnPageChanged = [this] { L_KOMOKU_NAME->setText(doc_.L_KOMOKU_NAME); };
    // The grids moved to another line: the tree, the page label and the
    // status bar show it.
    doc_.OnFocusFollowed = [this] {
        if (opened_)
            showFocus();
    };
    doc_.OnLockChanged = [this] { LockChanged(); };
    SetKubun(false);
    ReadViewSettings();
    mitsumori_footer::Build(P_FOOTER, doc_.Header(), doc_.M_Y_INPUT_ORDER() == QStringLiteral("実行→見積"));
    // The view actions first: the action set takes over every action the
    // window already has, by name.
    GridModes = new TMitsumoriGridModes(*this);
    ACTIONS = new mitsumori::TMitsumoriActions(*this);
    LineCommands = new window::TLineCommands(*this, lineOps_);
    Grids = MakeMitsumoriGrids(*this);
    Clipboard = new window::TLineClipboard(
        *this, std::make_unique<window::ClipboardDocumentOf<TMitsumoriDocument>>(doc_),
        {[this] { return Grids; }, [this] { return doc_.AppendLine() != tree::NoNode; }});
    RecalcCommands = new window::TRecalcCommands(*this, lineOps_);
    PriceCommands = new mitsumori::TMitsumoriPriceCommands(*this);
    OptionCommands = new window::TOptionCommands(*this, lineOps_, QStringLiteral("A_BE_NEBIKI_CALC_NUKI"));
    OptionCommands->AfterRounding = [this] { GridModes->A_UCHIWAKE_SUMMARY_CHANGE(); };
    LineSettings = new window::TLineSettings(
        *this, lineOps_,
        {"M_NO", "DBE_M_NO",
         {QStringLiteral("DBE_M_ROUMUHI"), QStringLiteral("DBE_Y_ROUMUHI"), QStringLiteral("DBE_M_ROUMUHI2"),
          QStringLiteral("DBE_Y_ROUMUHI2")},
         "A_M_DATE", "M_DATE", "DBE_M_DATE", QStringLiteral("見積日"),
         QStringLiteral("見積日を入力します。　[F4]キーでカレンダーを表示します。")});
    F_mitsumori_komoku_no = new TF_mitsumori_komoku_no(this);
    LineSettings->AskNumbering = [this](int level) -> std::optional<window::Numbering> {
        TF_mitsumori_komoku_no &dlg = *F_mitsumori_komoku_no;
        dlg.L_LEVEL->setText(QString::number(level));
        window::TLineSettings::Show(dlg);
        if (!dlg.OK_FLG)
            return std::nullopt;
        return window::Numbering{[&dlg](int i) { return dlg.NumberText(i); }, dlg.Skip()};
    };
    CalcCommands = new window::TCalcCommands(*this, lineOps_, lookup_,
                                             {{"M_SU", QStringLiteral("見積数量"), false},
                                              {"Y_SU", QStringLiteral("実行数量"), false},
                                              {"M_TANKA", QStringLiteral("見積単価"), true},
                                              {"Y_TANKA", QStringLiteral("実行単価"), true}},
                                             [this] { return Grids && Grids->MOVE_MODE; });
    FindCommands = new window::TFindCommands(
        *this, new TF_serch(this),
        {[this](linefind::Field f, const QString &text, bool fromTop) {
             return doc_.FindLine(static_cast<TMitsumoriDocument::FindColumn>(f), text, fromTop);
         },
         true, false});
    if (keihiEditors_++ == 0 && !window::TLineCommands::AskKeihi)
        window::TLineCommands::AskKeihi = static_cast<AskKeihiFn>(&TF_mitsumori_keihi::Ask);
    PickCommands = new mitsumori::TMitsumoriPickCommands(*this);
    MaterialCommands = new window::TMaterialCommands(
        *this, lineOps_, DataModule(),
        {QStringLiteral("見積"),
         "M_SUB_ID",
         {{"M_SU", "M_SU"}, {"Y_SU", "Y_SU"}, {"TANI", "TANI"}, {"TEIKA", "TEIKA"}, {"NEBIKI_RITSU", "NEBIKI_RITSU"},
          {"SHIKIRI_RITSU", "SHIKIRI_RITSU"}, {"M_TANKA", "M_TANKA"}, {"Y_TANKA", "Y_TANKA"}, {"TEKIYO", "TEKIYO"},
          {"SYUKEI_NAME", "SYUKEI_NAME"}, {"HATTYUSAKI_ID", "HATTYUSAKI_ID"}}});
    HeaderCommands = new mitsumori::TMitsumoriHeaderCommands(*this);
    HistoryCommands = new mitsumori::TMitsumoriHistoryCommands(*this);
    ReadCommands = new mitsumori::TMitsumoriReadCommands(*this);
    MobileCommands = new mitsumori::TMitsumoriMobileCommands(*this);
    OutputCommands = new mitsumori::TMitsumoriOutputCommands(*this);
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_EXPORT")))
        connect(a, &QAction::triggered, this, [this] { A_EXPORT(); });
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_IMPORT")))
        connect(a, &QAction::triggered, this, [this] { A_IMPORT(); });
    // Menu bar, tool bar and pop-ups, once every command exists.
    ACTIONS->BuildCommandBars();
}

TF_mitsumori_sub::~TF_mitsumori_sub()
{
    // The helpers watch the window's widgets: they stop before the widgets
    // go (the dialog's own teardown still hides and unfocuses them), and
    // the document no longer calls back into the window.
    doc_.OnActionControl = nullptr;
    doc_.OnPageRowsChanged = nullptr;
    doc_.OnFocusGridsAfterInsert = nullptr;
    doc_.OnPageChanged = nullptr;
    doc_.OnFocusFollowed = nullptr;
    doc_.OnLockChanged = nullptr;
    // A window that goes without a close request (the program ends) does
    // not leave a new estimate's reserved row behind.
    DropReservedRow();
    delete OptionCommands;
    OptionCommands = nullptr;
    delete LineSettings;
    LineSettings = nullptr;
    // Before the window's widgets: the dialog writes its choices as it goes.
    delete F_mitsumori_komoku_no;
    F_mitsumori_komoku_no = nullptr;
    delete RecalcCommands;
    RecalcCommands = nullptr;
    delete PriceCommands;
    PriceCommands = nullptr;
    delete CalcCommands;
    CalcCommands = nullptr;
    delete FindCommands;
    FindCommands = nullptr;
    if (--keihiEditors_ == 0 && window::TLineCommands::AskKeihi &&
        window::TLineCommands::AskKeihi.target_type() == typeid(AskKeihiFn))
        window::TLineCommands::AskKeihi = nullptr;
    delete PickCommands;
    PickCommands = nullptr;
    delete MaterialCommands;
    MaterialCommands = nullptr;
    delete HeaderCommands;
    HeaderCommands = nullptr;
    delete HistoryCommands;
    HistoryCommands = nullptr;
    delete ReadCommands;
    ReadCommands = nullptr;
    delete MobileCommands;
    MobileCommands = nullptr;
    delete OutputCommands;
    OutputCommands = nullptr;
    delete Clipboard;
    Clipboard = nullptr;
    delete LineCommands;
    LineCommands = nullptr;
    delete Grids;
    Grids = nullptr;
    delete GridModes;
    GridModes = nullptr;
    delete ACTIONS;
    ACTIONS = nullptr;
    DBGrid1->setDataSet(nullptr);
    DBGrid2->setDataSet(nullptr);
    doc_.Close();  // deletes the opening snapshot
    RestoreOwner();
}

// ---------------------------------------------------------------- view settings

QString TF_mitsumori_sub::RegistryKey() { return QStringLiteral("\\F_mitsumori_sub"); }

void TF_mitsumori_sub::ReadViewSettings()
{
    TLineEditorWindow::ReadViewSettings();
    os::Registry reg;
    const bool open = reg.OpenKey(RegistryKey(), false);
    auto text = [&](const char *name) { return open ? reg.ReadStr(QString::fromLatin1(name), QString()) : QString(); };
    auto onlyTrue = [&](const char *name) { return text(name) == QLatin1String("True"); };
    auto unlessFalse = [&](const char *name) { return text(name) != QLatin1String("False"); };
    TEIKA_VISIBLE_FLG = onlyTrue("TEIKA_VISIBLE_FLG");
    Y_VISIBLE_FLG = unlessFalse("Y_VISIBLE_FLG");
    HATTYUSAKI_VISIBLE_FLG = unlessFalse("HATTYUSAKI_VISIBLE_FLG");
    SYUKEI_NAME_VISIBLE_FLG = onlyTrue("SYUKEI_NAME_VISIBLE_FLG");
    V_KOMOKU_NAME_FLG = unlessFalse("V_KOMOKU_NAME_FLG");
    V_SHIYO_FLG = onlyTrue("V_SHIYO_FLG");
    V_M_SU_FLG = onlyTrue("V_M_SU_FLG");
    V_M_KEI_FLG = onlyTrue("V_M_KEI_FLG");
    const QString order = text("M_Y_INPUT_ORDER");
    doc_.SetInputOrder(order == QStringLiteral("実行→見積") ? order : QStringLiteral("見積→実行"));
}

void TF_mitsumori_sub::WriteViewSettings()
{
    TLineEditorWindow::WriteViewSettings();
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    auto flag = [&](const char *name, bool on) {
        reg.WriteString(QString::fromLatin1(name), on ? QStringLiteral("True") : QStringLiteral("False"));
    };
    flag("TEIKA_VISIBLE_FLG", TEIKA_VISIBLE_FLG);
    flag("Y_VISIBLE_FLG", Y_VISIBLE_FLG);
    flag("HATTYUSAKI_VISIBLE_FLG", HATTYUSAKI_VISIBLE_FLG);
    flag("SYUKEI_NAME_VISIBLE_FLG", SYUKEI_NAME_VISIBLE_FLG);
    reg.WriteString(QStringLiteral("M_Y_INPUT_ORDER"), doc_.M_Y_INPUT_ORDER());
    flag("V_KOMOKU_NAME_FLG", V_KOMOKU_NAME_FLG);
    flag("V_SHIYO_FLG", V_SHIYO_FLG);
    flag("V_M_SU_FLG", V_M_SU_FLG);
    flag("V_M_KEI_FLG", V_M_KEI_FLG);
    reg.CloseKey();
    reg.Flush();
}

// ---------------------------------------------------------------- cover

void TF_mitsumori_sub::buildCover(QWidget *cover)
{
    QWidget *sheet = window::CoverForm::ScrollingSheet(cover);

    // The header's edits, the address, the names beside the codes and the
    // folder.
    const mitsumori_cover::Cover built = mitsumori_cover::Build(*this, sheet);
    DBE_CUST_NAME = built.custName;
    DBE_TAX_RITSU = built.taxRitsu;
    coverBindings_ << built.bindings;
    connect(&doc_.Header(), &ds::ClientDataSet::fieldChanged, this,
            [this](ds::Field *f) { onHeaderChanged(f ? f->FieldName() : QString()); });
}

void TF_mitsumori_sub::onHeaderChanged(const QString &field)
{
    if (field == QLatin1String("KOJI_NAME") || field == QLatin1String("M_NO"))
        A_TITLE_WRITE();
    else if (field == QLatin1String("H_FUKURIHI_CALC_FLG") && GridModes)
        GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
}

void TF_mitsumori_sub::A_TITLE_WRITE()
{
    QString no, name;
    if (doc_.Header().Active() && !doc_.Header().IsEmpty()) {
        no = doc_.Header().FieldByName(QStringLiteral("M_NO")).AsString();
        name = doc_.Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString();
    }
    setWindowTitle(mitsumori::CaptionText(no, name));
}

// ---------------------------------------------------------------- opening

std::optional<bool> TF_mitsumori_sub::RunModal(QWidget *owner, TDM_db_m &m, TDM_db_lookup &lookup,
                                               const OpenRequest &request)
{
    return RunModalFrame(
        owner, request.OPEN_M_ID, request.isNew, [&m] { return m.INSERT_T_MITSUMORI(); }, kMitsumoriReserveFailText,
        F_main ? &F_main->F_MITSUMORI_SUB_MODAL_FLG : nullptr, [] { F_mitsumori_sub = nullptr; },
        [&](const QString &id) {
            TF_mitsumori_sub w(m, lookup, owner);
            w.SetModalRun(true);
            w.SetOpenId(id);
            TMitsumoriDocument &d = w.Document();
            if (request.isNew) {
                d.KOJI_INS_MODE = request.KOJI_INS_MODE;
                d.INS_COPY_MODE = request.INS_COPY_MODE;
                d.INS_COPY_M_ID = request.INS_COPY_M_ID;
                d.INS_M_FOLDER_ID = request.INS_M_FOLDER_ID;
            }
            d.LOCATE_M_SUB_ID = request.LOCATE_M_SUB_ID;
            w.SetKubun(request.isNew);
            if (OnCreated)
                OnCreated(w);
            w.exec();
            return w.COMMIT_FLG;
        });
}

bool TF_mitsumori_sub::OpenerModal() const { return F_main && F_main->F_MITSUMORI_SUB_MODAL_FLG; }

void TF_mitsumori_sub::BeforeOpen()
{
    TLineEditorWindow::BeforeOpen();
    // Numbers with thousands separators, as the lists and the prints show them.
    mitsumori_grid::ApplyDisplayFormats(doc_.Lines(), false);
    mitsumori_grid::ApplyDisplayFormats(doc_.Header(), true);
}

void TF_mitsumori_sub::AttachGrids()
{
    GridModes->Attach();
    GridModes->A_GRID_MODE();
    Grids->Attach();
}

QAction *TF_mitsumori_sub::CommandAction(const QString &name) const
{
    return ACTIONS ? ACTIONS->Action(name) : nullptr;
}

void TF_mitsumori_sub::RefreshActions()
{
    if (ACTIONS)
        ACTIONS->A_ACTION_CONTROL();
}

void TF_mitsumori_sub::AfterOpen()
{
    TLineEditorWindow::AfterOpen();
    PriceCommands->A_MARUME_CAPTIONExecute();
}

void TF_mitsumori_sub::Reloaded()
{
    A_TITLE_WRITE();
    ACTIONS->Loaded();
    enableNukiGoalSeek();
}

// "税抜合計" only for an estimate whose unit prices are not tax-inclusive.
void TF_mitsumori_sub::enableNukiGoalSeek()
{
    QAction *a = ACTIONS ? ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")) : nullptr;
    if (a && doc_.Header().Active())
        a->setEnabled(doc_.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != QStringLiteral("税込"));
}

void TF_mitsumori_sub::ShowLocked(bool locked)
{
    TLineEditorWindow::ShowLocked(locked);
    ACTIONS->LockCover(locked);
    for (QObject *o : coverBindings_)
        static_cast<ds::FieldBinding *>(o)->setReadOnly(locked);
}

void TF_mitsumori_sub::Closing() { GridModes->A_GRID_SAVE(); }

void TF_mitsumori_sub::ShowTaxRate()
{
    TLineEditorWindow::ShowTaxRate();
    DBE_TAX_RITSU->setFocus();
}

void TF_mitsumori_sub::RegisterCommandLineStart()
{
    TMainFrame::OpenCommandLineEditor = [](TMainFrame &main) {
        if (!DM_db_m || !DM_db_lookup || !DM_db_m->SQLC_DB.connected())
            return false;
        auto *w = new TF_mitsumori_sub(*DM_db_m, *DM_db_lookup, &main);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->STAND_ALONE = true;
        w->SetOpenId(main.Arguments().value(0));
        w->Document().LOCATE_M_SUB_ID = main.Arguments().value(5);
        w->SetKubun(false);
        w->show();
        return true;
    };
}
