/*
 * Opens the pick lists for the estimate's lines and header and puts the chosen value into the
 * record. A box's button or the general list command triggers an action by name, and that action
 * runs the matching method. Line picks differ only in a descriptor handed to the shared
 * window::PickLine. Most header picks ask PickLists and end in putHeader, which writes the field
 * and brings the bound box up to date. The class also keeps the captions of the six item boxes in
 * step with the header.
 */
#include "editors/estimate/mitsumori_pick_commands.h"
#include "editors/window/customer_pick.h"
#include "editors/window/line_pick.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_kind.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

namespace mitsumori {


namespace {

const QString kCall = QStringLiteral("見積");

// A record already being edited or inserted stays in that state, so values entered before the pick
// remain part of the same change.
void editOf(ds::ClientDataSet &d)
{
    if (!d.Editing())
        d.Edit();
}

// A null or invalid pick clears the field instead of being stored as a value.
void put(ds::Field &f, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        f.Clear();
    else
        f.SetValue(v);
}

void sendTab(QWidget *to)
{
    if (!to)
        return;
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // The box handles it like a typed Tab.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(to, &tab);
}

// The header edits whose button opens a pick list, with their command.
struct ButtonCommand {
    // Both are names looked up at run time. One that finds nothing is skipped without a message,
    // so a box or action renamed elsewhere must be renamed here too.
    const char *box;
    const char *action;
};
// The six item boxes share one action, which works out its box from the focus. A_M_DATE is only
// triggered from here; this class has no handler for it.
const ButtonCommand kButtons[] = {
    {"DBE_CUST_NAME", "A_CUST_LIST"},           {"DBE_JYOKYO_FLG", "A_JYOKYO_FLG_LIST"},
    {"DBE_SYAIN_ID", "A_SYAIN_LIST"},           {"DBE_KOJI_ID", "A_KOJI_LIST"},
    {"DBE_FORMAT_ID", "A_FORMAT_LIST"},         {"DBE_M_KOMOKU1", "A_MIDASHI_KOMOKU_LIST"},
    {"DBE_M_KOMOKU2", "A_MIDASHI_KOMOKU_LIST"}, {"DBE_M_KOMOKU3", "A_MIDASHI_KOMOKU_LIST"},
    {"DBE_M_KOMOKU4", "A_MIDASHI_KOMOKU_LIST"}, {"DBE_M_KOMOKU5", "A_MIDASHI_KOMOKU_LIST"},
    {"DBE_M_KOMOKU6", "A_MIDASHI_KOMOKU_LIST"}, {"DBE_M_DATE", "A_M_DATE"},
};

// Items are numbered 1 to 6, and the number is built into names such as DBE_M_KOMOKU1 and
// M_KOMOKU1_STR. The table above needs an entry for each box.
constexpr int kItemBoxes = 6;

}  // namespace

TMitsumoriPickCommands::TMitsumoriPickCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    connectAction("A_LIST", &TMitsumoriPickCommands::A_LISTExecute);
    connectAction("A_KOMOKU_LIST", &TMitsumoriPickCommands::A_KOMOKU_LISTExecute);
    connectAction("A_SHIYO_LIST", &TMitsumoriPickCommands::A_SHIYO_LISTExecute);
    connectAction("A_TEKIYO_LIST", &TMitsumoriPickCommands::A_TEKIYO_LISTExecute);
    connectAction("A_TANI_LIST", &TMitsumoriPickCommands::A_TANI_LISTExecute);
    connectAction("A_SYUKEI_NAME_LIST", &TMitsumoriPickCommands::A_SYUKEI_NAME_LISTExecute);
    connectAction("A_HATTYUSAKI_LIST", &TMitsumoriPickCommands::A_HATTYUSAKI_LISTExecute);
    connectAction("A_MIDASHI_KOMOKU_LIST", &TMitsumoriPickCommands::A_MIDASHI_KOMOKU_LISTExecute);
    connectAction("A_JYOKYO_FLG_LIST", &TMitsumoriPickCommands::A_JYOKYO_FLG_LISTExecute);
    connectAction("A_SYAIN_LIST", &TMitsumoriPickCommands::A_SYAIN_LISTExecute);
    connectAction("A_KOJI_LIST", &TMitsumoriPickCommands::A_KOJI_LISTExecute);
    connectAction("A_FORMAT_LIST", &TMitsumoriPickCommands::A_FORMAT_LISTExecute);
    connectAction("A_CUST_LIST", &TMitsumoriPickCommands::A_CUST_LISTExecute);

    // A button runs its command with its box focused (the item-box picker
    // works on the focused box).
    for (const ButtonCommand &b : kButtons) {
        auto *box = qobject_cast<ui::ButtonEdit *>(edit(b.box));
        if (!box)
            continue;
        // The lambda outlives this loop. What it keeps is a pointer to a string literal, which
        // lasts as long as the program.
        const char *action = b.action;
        connect(box, &ui::ButtonEdit::buttonClicked, this, [this, box, action] {
            box->setFocus();
            trigger(action);
        });
    }
    // A null field is taken as a change of the whole record, so the captions are read again.
    // Otherwise only names that start with M_KOMOKU count: M_KOMOKU3_STR does, M_NO does not.
    connect(&w_.Document().Header(), &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        if (!f || f->FieldName().startsWith(QLatin1String("M_KOMOKU")))
            ShowItemCaptions();
    });
    w_.installEventFilter(this);
}

TMitsumoriPickCommands::~TMitsumoriPickCommands() = default;

bool TMitsumoriPickCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Reading the captions when the window is shown covers a header that was filled without a
    // change signal reaching this object. The event is only watched and goes on to the base
    // filter.
    if (watched == &w_ && event->type() == QEvent::ShowToParent)
        ShowItemCaptions();
    return QObject::eventFilter(watched, event);
}

void TMitsumoriPickCommands::connectAction(const char *name, void (TMitsumoriPickCommands::*handler)())
{
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
}

void TMitsumoriPickCommands::trigger(const char *name) const
{
    if (QAction *a = w_.ACTIONS->Action(QString::fromLatin1(name)))
        a->trigger();
}

QLineEdit *TMitsumoriPickCommands::edit(const char *name) const
{
    return w_.findChild<QLineEdit *>(QString::fromLatin1(name));
}

void TMitsumoriPickCommands::ShowItemCaptions()
{
    ds::ClientDataSet &h = w_.Document().Header();
    // Without a header record the captions keep their last text.
    if (!h.Active() || h.IsEmpty())
        return;
    for (int i = 1; i <= kItemBoxes; ++i) {
        // For item 3 the text of M_KOMOKU3_STR goes into the label L_M_KOMOKU3. If either is
        // missing, that item is skipped and the rest still follow.
        auto *label = w_.findChild<QLabel *>(QStringLiteral("L_M_KOMOKU%1").arg(i));
        const ds::Field *f = h.FindField(QStringLiteral("M_KOMOKU%1_STR").arg(i));
        if (label && f)
            label->setText(f->AsString());
    }
}

// ---------------------------------------------------------------- F4

void TMitsumoriPickCommands::A_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    // The lock is asked last, so LockCheck does not run for an inactive window or a closed
    // estimate.
    if (!w_.isActiveWindow() || !d.IsOpen() || d.LockCheck(true))
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    // A widget in another window could carry the same object name, so the focused one must also
    // lie inside this window.
    for (const ButtonCommand &b : kButtons)
        if (focus->objectName() == QLatin1String(b.box) && w_.isAncestorOf(focus)) {
            trigger(b.action);
            return;
        }
    // While a cell is being edited the focus may be on a child of the grid, so descendants count
    // as the grid. The first grid that matches ends the search, even when its column has no
    // action.
    for (grid::TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2}) {
        if (focus != g && !g->isAncestorOf(focus))
            continue;
        // The action depends on the grid, the selected column and whether TANKA_TOOL is "計算式". An
        // empty name means there is nothing to open for that column.
        const QString action = mitsumori_grid::EditButtonAction(
            g == w_.DBGrid1, g->SelectedFieldName(), settings::Current().TANKA_TOOL == QStringLiteral("計算式"));
        if (!action.isEmpty())
            trigger(action.toLatin1().constData());
        return;
    }
}

// ---------------------------------------------------------------- line pickers

namespace {

using Check = window::LinePick::Check;

}  // namespace

// The flags in the descriptors below are positional and those left out take their defaults, so a
// member added to LinePick ahead of them could shift their meaning.
void TMitsumoriPickCommands::pickLine(const window::LinePick &p) { window::PickLine(w_, w_.Document(), kCall, p); }

void TMitsumoriPickCommands::A_KOMOKU_LISTExecute() { pickLine({PickKind::Komoku, "KOMOKU_NAME", Check::Kind}); }

void TMitsumoriPickCommands::A_SHIYO_LISTExecute() { pickLine({PickKind::Shiyo, "SHIYO", Check::Kind}); }

void TMitsumoriPickCommands::A_TEKIYO_LISTExecute() { pickLine({PickKind::Tekiyo, "TEKIYO", Check::None, true}); }

void TMitsumoriPickCommands::A_TANI_LISTExecute() { pickLine({PickKind::Tani, "TANI", Check::Kind, false, false}); }

void TMitsumoriPickCommands::A_SYUKEI_NAME_LISTExecute()
{
    pickLine({PickKind::SyukeiName, "SYUKEI_NAME", Check::SumKindsAndChildren, true});
}

void TMitsumoriPickCommands::A_HATTYUSAKI_LISTExecute()
{
    pickLine({PickKind::Hattyusaki, "HATTYUSAKI_ID", Check::SumKinds, false, false, true});
}

// ---------------------------------------------------------------- header pickers

void TMitsumoriPickCommands::putHeader(const char *field, const QVariant &value, const char *box, bool tab)
{
    ds::ClientDataSet &h = w_.Document().Header();
    editOf(h);
    put(h.FieldByName(QString::fromLatin1(field)), value);
    QLineEdit *e = edit(box);
    // The field has been written by now, so a missing box costs only the display update and the
    // Tab, not the picked value.
    if (!e)
        return;
    // Text typed into the box before the list opened gives way to the pick.
    if (auto *binding = e->findChild<ds::FieldBinding *>())
        binding->refresh();
    e->end(false);
    // Tab is sent only while the box still has the focus; otherwise it would move the user on from
    // some other place.
    if (tab && QApplication::focusWidget() == e)
        sendTab(e);
}

void TMitsumoriPickCommands::A_MIDASHI_KOMOKU_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !d.Module().DB_CONNECT_CHK())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Stays 0 unless one of the item boxes has the focus. With DBE_M_KOMOKU4 focused it becomes 4,
    // and the pick is then made for the field M_KOMOKU4.
    int item = 0;
    for (int i = 1; i <= kItemBoxes && focus; ++i)
        if (focus == edit(QStringLiteral("DBE_M_KOMOKU%1").arg(i).toLatin1().constData()))
            item = i;
    if (item == 0 || !PickLists)
        return;
    // The cast holds because `focus` was just found equal to a QLineEdit returned by edit().
    auto *box = static_cast<QLineEdit *>(focus);
    PickRequest request;
    request.call = kCall;
    request.fieldName = QStringLiteral("M_KOMOKU%1").arg(item);
    // The filter is the text as it stands in the box, which may not have reached the record yet.
    request.filter = box->text();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::MidashiKomoku, request, &w_);
    w_.update();
    if (!picked)
        return;
    const QByteArray field = request.fieldName.toLatin1();
    const QByteArray name = box->objectName().toLatin1();
    putHeader(field.constData(), picked->value, name.constData(), true);
}

void TMitsumoriPickCommands::A_JYOKYO_FLG_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !d.Module().DB_CONNECT_CHK() || !PickLists)
        return;
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::JyokyoFlg, PickRequest{}, &w_);
    w_.update();
    // Nothing is written on a cancelled list, and the header is not even put into edit state.
    if (picked)
        putHeader("JYOKYO_FLG", picked->value, "DBE_JYOKYO_FLG", true);
}

void TMitsumoriPickCommands::A_SYAIN_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || !d.Module().DB_CONNECT_CHK() || d.LockCheck(true) || !PickLists)
        return;
    ds::ClientDataSet &h = d.Header();
    PickRequest request;
    request.locate = h.FieldByName(QStringLiteral("SYAIN_ID")).AsString();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Syain, request, &w_);
    w_.update();
    // Chosen or not, the header's looked-up employee fields are read again.
    editOf(h);
    if (picked)
        putHeader("SYAIN_ID", picked->value, "DBE_SYAIN_ID", false);
    // Follows putHeader so that the looked-up fields are worked out from the new SYAIN_ID. A
    // cancelled list also gets here, with the header left in edit state.
    h.InvalidateCalcFields();
}

void TMitsumoriPickCommands::A_KOJI_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !d.Module().DB_CONNECT_CHK() || !PickLists)
        return;
    PickRequest request;
    request.locate = d.Header().FieldByName(QStringLiteral("KOJI_ID")).AsString();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Koji, request, &w_);
    w_.update();
    if (picked)
        putHeader("KOJI_ID", picked->value, "DBE_KOJI_ID", false);
}

void TMitsumoriPickCommands::A_FORMAT_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || d.LockCheck(true) || !d.Module().DB_CONNECT_CHK() || !PickLists)
        return;
    PickRequest request;
    // This list is asked for with "見積書", whereas the line and item picks pass kCall, which is
    // "見積". Keep the two texts apart.
    request.call = QStringLiteral("見積書");
    request.locate = d.Header().FieldByName(QStringLiteral("FORMAT_ID")).AsString();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Format, request, &w_);
    w_.update();
    if (!picked)
        return;
    putHeader("FORMAT_ID", picked->value, "DBE_FORMAT_ID", false);
    w_.repaint();
}

void TMitsumoriPickCommands::A_CUST_LISTExecute()
{
    TMitsumoriDocument &d = w_.Document();
    // The connection is tested ahead of the lock, as in A_SYAIN_LISTExecute. When both would
    // refuse, it is the connection test that ends the command.
    if (!d.IsOpen() || !d.Module().DB_CONNECT_CHK() || d.LockCheck(true))
        return;
    // A customer without an honorific leaves the estimate's ("様").
    window::PickCustomer(w_, d.Header(), window::CustomerFields("M_SAKI"), true);
}

}  // namespace mitsumori
