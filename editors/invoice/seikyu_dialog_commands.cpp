#include "editors/invoice/seikyu_dialog_commands.h"

#include "app/grid/multi_title_grid.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/line_find.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_actions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTreeView>

// ---------------------------------------------------------------- the invoice's dialogs

const QString TF_seikyu_keihi::RitsuZeroText = QStringLiteral("0%は設定できません。");

const window::KeihiDialogKind &InvoiceKeihiDialog()
{
    static const window::KeihiDialogKind kind{QStringLiteral("seikyu"), QStringLiteral("請求"), false,
                                              TF_seikyu_keihi::RitsuZeroText, 313};
    return kind;
}

const window::NumberDialogKind &InvoiceNumberDialog()
{
    static const window::NumberDialogKind kind{QStringLiteral("seikyu"), QStringLiteral("請求数量のある行"),
                                               QStringLiteral("請求金額のある行")};
    return kind;
}

const window::HeaderDialogKind &InvoiceHeaderDialogs()
{
    static const window::HeaderDialogKind kind{QStringLiteral("S"), QStringLiteral("seikyu"),
                                               TSeikyuDocument::ItemTitleCount};
    return kind;
}

TF_seikyu_keihi::TF_seikyu_keihi(QWidget *owner) : TKeihiDialog(InvoiceKeihiDialog(), owner) {}

TF_seikyu_komoku_no::TF_seikyu_komoku_no(QWidget *owner) : TNumberDialog(InvoiceNumberDialog(), owner) {}

namespace {

// The invoice's welfare settings: written into its header, one undo point
// before each change, nothing while it is locked.
window::WelfareHost invoiceHost(TSeikyuDocument &doc)
{
    window::WelfareHost h;
    h.header = [&doc]() -> ds::ClientDataSet & { return doc.Header(); };
    h.locked = [&doc] { return doc.LockCheck(false); };
    auto begin = [&doc]() -> ds::ClientDataSet * {
        ds::ClientDataSet &hd = doc.Header();
        if (!doc.IsOpen() || doc.LockCheck(false) || !hd.Active() || hd.IsEmpty())
            return nullptr;
        doc.A_SV_POINT();
        if (hd.State() != ds::DataSetState::Edit && hd.State() != ds::DataSetState::Insert)
            hd.Edit();
        return &hd;
    };
    h.setCalc = [begin](bool on) {
        if (ds::ClientDataSet *hd = begin()) {
            ds::Field &f = hd->FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG"));
            if (on)
                f.SetAsString(QStringLiteral("1"));
            else
                f.Clear();
        }
    };
    h.setMethod = [begin](const QString &method) {
        ds::ClientDataSet *hd = begin();
        if (!hd)
            return;
        ds::Field &f = hd->FieldByName(QStringLiteral("ROUMUHI_HOU"));
        // The list bound to the field may have written it already.
        if (f.AsString() != method)
            f.SetText(method);
        // Posting recomputes the header by the new method.
        hd->Post();
        hd->Edit();
    };
    h.column = [](int) -> std::pair<QString, QString> {
        return {QStringLiteral("S_"), QStringLiteral("請求金額\n保険料")};
    };
    return h;
}

}  // namespace

TF_seikyu_h_fukurihi::TF_seikyu_h_fukurihi(TSeikyuDocument &doc, ds::ClientDataSet &company, QWidget *owner)
    : TWelfareDialog({QStringLiteral("F_seikyu_h_fukurihi"), {QStringLiteral("S_")}, false, true}, invoiceHost(doc),
                     company, owner)
{
}

TF_seikyu_serch::TF_seikyu_serch(QWidget *owner)
    : TFindDialog({QStringLiteral("F_seikyu_serch"), QStringLiteral("請求")}, owner)
{
}

TF_seikyu_str_title::TF_seikyu_str_title(TSeikyuDocument &doc, QWidget *owner)
    : TItemTitleDialog(InvoiceHeaderDialogs(), doc.Header(), owner)
{
}

TF_seikyu_kanri::TF_seikyu_kanri(TSeikyuDocument &doc, ds::ClientDataSet &folders, QWidget *owner)
    : TPropertiesDialog(InvoiceHeaderDialogs(), doc.Header(), doc.Lines(), folders, owner)
{
}

TF_seikyu_view_column::TF_seikyu_view_column(QWidget *owner)
    : TViewColumnDialog({QStringLiteral("F_seikyu_view_column"), QStringLiteral(" グリッド "),
                         QStringLiteral(" ツリー "), QStringLiteral("請求数量(&C)"), QStringLiteral("請求金額(&D)"),
                         false, {}, QStringLiteral("CB_SEIKYU"), QStringLiteral("請求金額(&E)")},
                        owner)
{
}

// ---------------------------------------------------------------- the commands

namespace seikyu {

namespace {

const QString kTotal = QStringLiteral("合計");

}  // namespace

TSeikyuDialogCommands::TSeikyuDialogCommands(TF_seikyu_sub &w) : QObject(&w), w_(w)
{
    setObjectName(QStringLiteral("SeikyuDialogCommands"));
    connectAction("A_SYOKEIHI", &TSeikyuDialogCommands::A_SYOKEIHIExecute);
    connectAction("A_SYOKEIHI_LOAD", &TSeikyuDialogCommands::A_SYOKEIHI_LOADExecute);
    connectAction("A_KOMOKU_NO", &TSeikyuDialogCommands::A_KOMOKU_NOExecute);
    connectAction("A_H_FUKURIHI", &TSeikyuDialogCommands::A_H_FUKURIHIExecute);
    connectAction("A_S_STR_TITLE_EDIT", &TSeikyuDialogCommands::A_S_STR_TITLE_EDITExecute);
    connectAction("A_VIEW_COLUMN", &TSeikyuDialogCommands::A_VIEW_COLUMNExecute);
    connectAction("A_MEMO", &TSeikyuDialogCommands::A_MEMOExecute);

    F_seikyu_komoku_no = new TF_seikyu_komoku_no(&w_);
    if (ds::ClientDataSet *company = w_.Lookup().CDS_T_KAISYA)
        F_seikyu_h_fukurihi = new TF_seikyu_h_fukurihi(w_.Document(), *company, &w_);
}

TSeikyuDialogCommands::~TSeikyuDialogCommands()
{
    // Before the window's widgets and the header they are bound to.
    delete F_seikyu_h_fukurihi;
    delete F_seikyu_komoku_no;
}

void TSeikyuDialogCommands::connectAction(const char *name, void (TSeikyuDialogCommands::*handler)())
{
    if (QAction *a = w_.Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TSeikyuDialogCommands::show(QDialog &dlg)
{
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.exec();
}

bool TSeikyuDialogCommands::postAll()
{
    TSeikyuDocument &d = w_.Document();
    if (!ds::FieldBinding::CommitPending(d.Lines()) || !ds::FieldBinding::CommitPending(d.Header()))
        return false;
    d.PostAll();
    return true;
}

std::optional<doc::KeihiValues> TSeikyuDialogCommands::askKeihi(const doc::KeihiValues *current)
{
    TF_seikyu_keihi dlg(&w_);
    dlg.INS_FLG = current == nullptr;
    if (current)
        dlg.SetValues(*current);
    show(dlg);
    w_.update();
    if (!dlg.OK_FLG)
        return std::nullopt;
    return dlg.Values();
}

void TSeikyuDialogCommands::A_SYOKEIHIExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || w_.IsCoverShown())
        return;
    const TSeikyuTree &t = d.VST();
    // Nothing after a total line.
    if (t.FocusedNode != tree::NoNode && t.IsValid(t.FocusedNode) && t.Data(t.FocusedNode).R_KUBUN_FLG == kTotal)
        return;
    if (!d.Module().DB_CONNECT_CHK() || d.LockCheck(true))
        return;
    w_.DBGrid1->setFocus();
    if (!postAll())
        return;
    const std::optional<doc::KeihiValues> v = askKeihi(nullptr);
    if (!v)
        return;
    bool changed = false;
    {
        WaitCursor wait;
        changed = d.SYOKEIHI_SUB(*v);
    }
    if (changed)
        w_.ShowLinesChanged();
}

void TSeikyuDialogCommands::A_SYOKEIHI_LOADExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !postAll())
        return;
    doc::KeihiValues current;
    if (!d.ReadKeihi(current))
        return;
    const std::optional<doc::KeihiValues> v = askKeihi(&current);
    if (v && d.SYOKEIHI_WRITE(*v))
        w_.ShowLinesChanged();
}

void TSeikyuDialogCommands::A_KOMOKU_NOExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !postAll())
        return;
    const TSeikyuTree &t = d.VST();
    const tree::NodeId n = t.FocusedNode;
    if (d.Lines().IsEmpty() || n == tree::NoNode || !t.IsValid(n))
        return;
    F_seikyu_komoku_no->L_LEVEL->setText(QString::number(t.Level(n)));
    show(*F_seikyu_komoku_no);
    w_.update();
    if (!F_seikyu_komoku_no->OK_FLG)
        return;
    bool changed = false;
    {
        WaitCursor wait;
        const TF_seikyu_komoku_no &dlg = *F_seikyu_komoku_no;
        changed = d.A_KOMOKU_NO([&dlg](int i) { return dlg.NumberText(i); }, dlg.Skip());
    }
    if (changed)
        w_.ShowLinesChanged();
}

void TSeikyuDialogCommands::A_H_FUKURIHIExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || !F_seikyu_h_fukurihi || !postAll())
        return;
    show(*F_seikyu_h_fukurihi);
    w_.update();
}

void TSeikyuDialogCommands::A_S_STR_TITLE_EDITExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true))
        return;
    TF_seikyu_str_title dlg(d, &w_);
    show(dlg);
    w_.update();
}

void TSeikyuDialogCommands::A_VIEW_COLUMNExecute()
{
    TF_seikyu_view_column dlg(&w_);
    dlg.CB_TEIKA->setChecked(w_.TEIKA_VISIBLE_FLG);
    dlg.CB_V_KOMOKU_NAME_FLG->setChecked(w_.V_KOMOKU_NAME_FLG);
    dlg.CB_V_SHIYO_FLG->setChecked(w_.V_SHIYO_FLG);
    dlg.CB_V_M_SU_FLG->setChecked(w_.V_S_SU_FLG);
    dlg.CB_V_M_KEI_FLG->setChecked(w_.V_S_KEI_FLG);
    if (ShowDialog)
        ShowDialog(dlg);
    else
        dlg.Run();
    if (!dlg.OK_FLG)
        return;
    w_.TEIKA_VISIBLE_FLG = dlg.CB_TEIKA->isChecked();
    if (QAction *a = w_.Action(QStringLiteral("A_TEIKA_VISIBLE")))
        a->setChecked(w_.TEIKA_VISIBLE_FLG);
    if (w_.Document().IsOpen())
        w_.A_GRID_MODE();
    w_.V_KOMOKU_NAME_FLG = dlg.CB_V_KOMOKU_NAME_FLG->isChecked();
    w_.V_SHIYO_FLG = dlg.CB_V_SHIYO_FLG->isChecked();
    w_.V_S_SU_FLG = dlg.CB_V_M_SU_FLG->isChecked();
    w_.V_S_KEI_FLG = dlg.CB_V_M_KEI_FLG->isChecked();
    os::Registry reg;
    if (reg.OpenKey(w_.FormKey(), true)) {
        auto flag = [&reg](const char *name, bool on) {
            reg.WriteString(QString::fromLatin1(name), on ? QStringLiteral("True") : QStringLiteral("False"));
        };
        flag("V_KOMOKU_NAME_FLG", w_.V_KOMOKU_NAME_FLG);
        flag("V_SHIYO_FLG", w_.V_SHIYO_FLG);
        flag("V_S_SU_FLG", w_.V_S_SU_FLG);
        flag("V_S_KEI_FLG", w_.V_S_KEI_FLG);
        reg.CloseKey();
        reg.Flush();
    }
    w_.VST->viewport()->update();
}

void TSeikyuDialogCommands::A_MEMOExecute()
{
    TSeikyuDocument &d = w_.Document();
    if (!d.IsOpen() || !w_.Lookup().CDS_T_S_FOLDER)
        return;
    TF_seikyu_kanri dlg(d, *w_.Lookup().CDS_T_S_FOLDER, &w_);
    show(dlg);
    w_.update();
}

}  // namespace seikyu
