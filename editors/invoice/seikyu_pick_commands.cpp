/*
 * Opens the pick list that belongs to the focused cover field or grid cell and writes the choice
 * into the invoice. A_LISTExecute only finds out where the focus is and triggers the matching
 * window action, so it ends in the same handlers as the buttons. Those handlers are thin: line
 * lists go through pickLine to the shared window::PickLine, header lists through pickHeader, which
 * checks the document, asks PickLists and stores the value.
 */
#include "editors/invoice/seikyu_pick_commands.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_grids.h"
#include "editors/window/line_pick.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString kCall = QStringLiteral("請求");
using Check = window::LinePick::Check;

// Delivers the key press directly and waits for it to be handled, so the event can live on the
// stack. It lets the widget react as if the user had pressed Tab.
void sendTab(QWidget *to)
{
    if (!to)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(to, &tab);
}

}  // namespace

TSeikyuPickCommands::TSeikyuPickCommands(TF_seikyu_sub &w) : QObject(&w), w_(w)
{
    setObjectName(QStringLiteral("SeikyuPicks"));
    // An action the window does not have is skipped, leaving its handler unconnected.
    auto on = [this](const char *name, void (TSeikyuPickCommands::*run)()) {
        if (QAction *a = w_.Action(QString::fromLatin1(name)))
            connect(a, &QAction::triggered, this, run);
    };
    on("A_LIST", &TSeikyuPickCommands::A_LISTExecute);
    on("A_KOMOKU_LIST", &TSeikyuPickCommands::A_KOMOKU_LISTExecute);
    on("A_SHIYO_LIST", &TSeikyuPickCommands::A_SHIYO_LISTExecute);
    on("A_TANI_LIST", &TSeikyuPickCommands::A_TANI_LISTExecute);
    on("A_TEKIYO_LIST", &TSeikyuPickCommands::A_TEKIYO_LISTExecute);
    on("A_MIDASHI_KOMOKU_LIST", &TSeikyuPickCommands::A_MIDASHI_KOMOKU_LISTExecute);
    on("A_KOJI_LIST", &TSeikyuPickCommands::A_KOJI_LISTExecute);
    on("A_SYAIN_LIST", &TSeikyuPickCommands::A_SYAIN_LISTExecute);
    on("A_JYOKYO_FLG_LIST", &TSeikyuPickCommands::A_JYOKYO_FLG_LISTExecute);
    on("A_FORMAT_LIST", &TSeikyuPickCommands::A_FORMAT_LISTExecute);
}

void TSeikyuPickCommands::trigger(const QString &action)
{
    if (QAction *a = w_.Action(action))
        a->trigger();
}

void TSeikyuPickCommands::A_LISTExecute()
{
    TSeikyuDocument &d = w_.Document();
    // LockCheck comes last because it can show the lock message, which is of no use for an
    // inactive window or a closed document.
    if (!w_.isActiveWindow() || !d.IsOpen() || d.LockCheck(true))
        return;
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !w_.isAncestorOf(focus))
        return;
    for (grid::TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2}) {
        if (focus != g && !g->isAncestorOf(focus))
            continue;
        // The column, which of the two grids it is in, and whether TANKA_TOOL is 計算式 together
        // choose the action.
        const QString action =
            line_grid::EditButtonAction(seikyu_grid::Fields(), g == w_.DBGrid1, g->SelectedFieldName(),
                                        settings::Current().TANKA_TOOL == QStringLiteral("計算式"));
        if (!action.isEmpty())
            trigger(action);
        // Focus in a grid ends the search even when the column has no action; the cover fields are
        // not tried.
        return;
    }
    // The cover field (or its code box) decides.
    static const std::pair<const char *, const char *> fields[] = {
        {"DBE_CUST_NAME", "A_CUST_LIST"},     {"DBE_S_DATE", "A_S_DATE"},
        {"DBE_KOJI_ID", "A_KOJI_LIST"},       {"DBE_JYOKYO_FLG", "A_JYOKYO_FLG_LIST"},
        {"DBE_SYAIN_ID", "A_SYAIN_LIST"},     {"DBE_FORMAT_ID", "A_FORMAT_LIST"},
    };
    // The focus may sit on an inner widget of a named box, so the parents are tried up to the
    // window itself.
    for (QWidget *at = focus; at && at != &w_; at = at->parentWidget()) {
        const QString name = at->objectName();
        for (const auto &[box, action] : fields)
            if (name == QLatin1String(box)) {
                trigger(QString::fromLatin1(action));
                return;
            }
        if (name.startsWith(QLatin1String("DBE_S_KOMOKU"))) {
            // The prefix DBE_S_KOMOKU is 12 characters long, so DBE_S_KOMOKU3 gives 3. A name
            // without a number gives 0 and falls outside 1 to 6.
            const int item = name.mid(12).toInt();
            if (item >= 1 && item <= 6)
                trigger(QStringLiteral("A_MIDASHI_KOMOKU_LIST"));
            return;
        }
    }
}

// The shared line pickers (editors/window/line_pick.h): the lock before the
// line's kind and the connection for every list.
void TSeikyuPickCommands::pickLine(const window::LinePick &p) { window::PickLine(w_, w_.Document(), kCall, p); }

void TSeikyuPickCommands::A_KOMOKU_LISTExecute() { pickLine({PickKind::Komoku, "KOMOKU_NAME", Check::Kind}); }
void TSeikyuPickCommands::A_SHIYO_LISTExecute() { pickLine({PickKind::Shiyo, "SHIYO", Check::Kind}); }
void TSeikyuPickCommands::A_TANI_LISTExecute() { pickLine({PickKind::Tani, "TANI", Check::Kind, false, false}); }
void TSeikyuPickCommands::A_TEKIYO_LISTExecute() { pickLine({PickKind::Tekiyo, "TEKIYO", Check::None}); }

// The kind is a PickKind passed as int, and field is the header column that is read and written.
// With tab set, a Tab follows the chosen value to the focused line edit.
void TSeikyuPickCommands::pickHeader(int kind, const char *field, const QString &fieldName, bool tab)
{
    TSeikyuDocument &d = w_.Document();
    ds::ClientDataSet &h = d.Header();
    if (!d.IsOpen() || !h.Active() || h.IsEmpty())
        return;
    if (!d.Module().DB_CONNECT_CHK() || d.LockCheck(true) || !PickLists)
        return;
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    PickRequest request;
    // the format list lists the formats of the document kind "請求書"
    request.call = kind == int(PickKind::Format) ? QStringLiteral("請求書") : kCall;
    request.fieldName = fieldName;
    const QString target = QString::fromLatin1(field);
    // The heading list is filtered by the text typed so far, or by the stored value when no line
    // edit has the focus. The other lists get the stored value as the entry to locate.
    if (kind == int(PickKind::MidashiKomoku))
        request.filter = edit ? edit->text() : h.FieldByName(target).AsString();
    else
        request.locate = h.FieldByName(target).AsString();
    const std::optional<PickResult> picked = PickLists->Pick(static_cast<PickKind>(kind), request, &w_);
    w_.update();
    if (!picked)
        return;
    // Editing starts only after a choice was made, so a cancelled list does not put the header
    // into edit mode.
    if (!h.Editing())
        h.Edit();
    h.FieldByName(target).SetAsString(picked->value);
    // The focus is read again because the list may have moved it; the earlier edit pointer is not
    // reused.
    if (auto *now = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        now->end(false);
        if (tab)
            sendTab(now);
    }
}

void TSeikyuPickCommands::A_MIDASHI_KOMOKU_LISTExecute()
{
    QWidget *focus = QApplication::focusWidget();
    QString name = focus ? focus->objectName() : QString();
    // Climbs from the focus to the nearest widget whose name has the prefix; if none has it, the
    // command does nothing.
    for (QWidget *at = focus; at && !name.startsWith(QLatin1String("DBE_S_KOMOKU")); at = at->parentWidget())
        name = at->objectName();
    if (!name.startsWith(QLatin1String("DBE_S_KOMOKU")))
        return;
    // Dropping the four characters of DBE_ turns DBE_S_KOMOKU3 into the column name S_KOMOKU3.
    const QString field = name.mid(4);  // S_KOMOKU<n>
    // The temporary byte array lives until the call returns, so pickHeader may use the pointer but
    // must not keep it.
    pickHeader(int(PickKind::MidashiKomoku), field.toLatin1().constData(), field, true);
}

void TSeikyuPickCommands::A_KOJI_LISTExecute() { pickHeader(int(PickKind::Koji), "KOJI_ID", {}, false); }
void TSeikyuPickCommands::A_SYAIN_LISTExecute() { pickHeader(int(PickKind::Syain), "SYAIN_ID", {}, false); }
void TSeikyuPickCommands::A_JYOKYO_FLG_LISTExecute() { pickHeader(int(PickKind::JyokyoFlg), "JYOKYO_FLG", {}, true); }
// The format list answers when it is there; without it nothing happens.
void TSeikyuPickCommands::A_FORMAT_LISTExecute() { pickHeader(int(PickKind::Format), "FORMAT_ID", {}, false); }
