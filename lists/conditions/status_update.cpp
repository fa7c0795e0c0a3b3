/*
 * Asks for one status text and writes it to a set of estimates, invoices or projects.
 * RunStatusUpdate settles which ids are meant, refuses a lone locked document, gets the status
 * from the dialog or from the caller's `ask`, then updates the ids one by one and refreshes the
 * opener. The dialog hands its answer back through OK_FLG and JYOKYO_FLG, so CALL has to be set
 * before exec(), and both results are read after it returns. The last status entered is kept in
 * the registry under a value of its own for each kind.
 */
#include "lists/conditions/status_update.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "lists/conditions/condition_dialog.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lists::conditions {

TF_jyokyo_flg_update *F_jyokyo_flg_update = nullptr;

namespace {

struct Kind {
    const char *call;
    const char *value;
    const char *caption;
};

const Kind kKinds[] = {
    {"見積書", "MITSUMORI", "選択している見積書の状況を更新します。"},
    {"請求書", "SEIKYU", "選択している請求書の状況を更新します。"},
    {"工事", "KOJI", "選択している工事の状況を更新します。"},
};

// Gives null for a call outside the table; the dialog then keeps its default caption and neither
// reads nor writes a remembered status.
const Kind *kindOf(const QString &call)
{
    for (const Kind &k : kKinds)
        if (call == QString::fromUtf8(k.call))
            return &k;
    return nullptr;
}

QString key() { return settings::Current().REGISTRY_BASE_KEY + QStringLiteral("\\F_jyokyo_flg_update"); }

}  // namespace

TF_jyokyo_flg_update::TF_jyokyo_flg_update(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_jyokyo_flg_update"));
    setWindowTitle(QStringLiteral("状況の更新"));
    resize(285, 119);
    auto *layout = new QVBoxLayout(this);
    L_CAPTION = new QLabel(QStringLiteral("選択している見積書の状況を一括更新します。"), this);
    layout->addWidget(L_CAPTION);
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("状況"), this));
    E_JYOKYO_FLG = new ui::ButtonEdit(this);
    E_JYOKYO_FLG->setObjectName(QStringLiteral("E_JYOKYO_FLG"));
    E_JYOKYO_FLG->setAlignment(Qt::AlignCenter);
    E_JYOKYO_FLG->setToolTip(QStringLiteral("状況を入力します。　[F4]キーでリストを表示します。"));
    MainHelpers::SetImeMode(E_JYOKYO_FLG, imClose);
    line->addWidget(E_JYOKYO_FLG, 1);
    layout->addLayout(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    for (QPushButton *b : {BB_OK, BB_CANCEL}) {
        // Without this Qt could make a button the dialog's default, and Enter in the status box
        // would click it.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(BB_OK, &QPushButton::clicked, this, &TF_jyokyo_flg_update::Button1Click);
    connect(BB_CANCEL, &QPushButton::clicked, this, &TF_jyokyo_flg_update::Button2Click);
    connect(E_JYOKYO_FLG, &ui::ButtonEdit::buttonClicked, this, &TF_jyokyo_flg_update::A_LISTExecute);
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TF_jyokyo_flg_update::~TF_jyokyo_flg_update()
{
    if (F_jyokyo_flg_update == this)
        F_jyokyo_flg_update = nullptr;
}

void TF_jyokyo_flg_update::showEvent(QShowEvent *event)
{
    // Cleared at each showing, so a dialog closed by its frame or by Escape, which bypasses
    // Button2Click, still counts as cancelled.
    OK_FLG = false;
    if (const Kind *k = kindOf(CALL)) {
        os::Registry reg;
        if (reg.OpenKey(key(), true))
            TConditionDialog::SetTextWhole(E_JYOKYO_FLG,
                                           reg.ReadString(QString::fromUtf8(k->value)).value_or(QString()));
        L_CAPTION->setText(QString::fromUtf8(k->caption));
    }
    setToolTipDuration(settings::Current().Show_Hint == QLatin1String("True") ? -1 : 0);
    QDialog::showEvent(event);
}

void TF_jyokyo_flg_update::A_LISTExecute()
{
    if (!PickLists || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    std::optional<PickResult> r;
    {
        WaitCursor wait;
        r = PickLists->Pick(PickKind::JyokyoFlg, {}, this);
    }
    if (!r)
        return;
    TConditionDialog::SetTextWhole(E_JYOKYO_FLG, r->value);
    focusNextChild();
}

void TF_jyokyo_flg_update::Button1Click()
{
    // The text is taken as typed, and an empty one is accepted and remembered too.
    JYOKYO_FLG = E_JYOKYO_FLG->text();
    if (const Kind *k = kindOf(CALL)) {
        os::Registry reg;
        if (reg.OpenKey(key(), true))
            reg.WriteString(QString::fromUtf8(k->value), JYOKYO_FLG);
    }
    OK_FLG = true;
    accept();
}

void TF_jyokyo_flg_update::Button2Click()
{
    OK_FLG = false;
    reject();
}

bool RunStatusUpdate(StatusUpdate &u)
{
    if (u.currentId.isEmpty() || !DM_db_m)
        return false;
    // A current row outside the selection replaces it: with A and B selected and C current, only C
    // is updated. The caller's struct is changed, so the opener sees the ids really used.
    if (!u.selection.contains(u.currentId))
        u.selection = QStringList{u.currentId};
    const bool project = u.call == QStringLiteral("工事");
    // Only a lone document is refused here with a message, before the user is asked anything. In a
    // larger selection the loop below passes over the locked ones silently.
    if (!project && u.selection.size() == 1 && u.locked && u.locked(u.selection.front(), true))
        return false;

    QString status;
    if (u.ask) {
        if (!u.ask(u.call, &status))
            return false;
    } else {
        // The dialog lives on the stack; its destructor clears the global pointer again on every
        // way out of this block.
        TF_jyokyo_flg_update dlg(u.owner);
        F_jyokyo_flg_update = &dlg;
        dlg.CALL = u.call;
        dlg.exec();
        if (!dlg.OK_FLG)
            return false;
        status = dlg.JYOKYO_FLG;
    }

    // Stays false unless the setting is on and the user answers Yes. No still updates the projects
    // themselves, while Cancel drops the whole run before anything is written.
    bool all = false;
    if (project && settings::Current().KOJI_JYOKYO_UPDATE_FLG == QLatin1String("True")) {
        const MessageBox::Result a =
            MessageBox::confirm(QStringLiteral("選択した「状況」を登録されている見積書と請求書に反映させますか？"),
                                MessageBox::Buttons::YesNoCancel, MessageBox::Result::Yes, u.owner);
        if (a == MessageBox::Result::Cancel)
            return false;
        all = a == MessageBox::Result::Yes;
    }
    {
        WaitCursor wait;
        // A failed id is reported and the loop goes on, so the ids before and after it keep their
        // new status. The function still returns true in that case.
        for (const QString &id : std::as_const(u.selection)) {
            bool ok = true;
            if (project)
                ok = DM_db_m->KOJI_JYOKYO_FLG_UPDATE(status, id, all);
            else if (u.locked && u.locked(id, false))
                continue;
            else if (u.call == QStringLiteral("請求書"))
                ok = DM_db_m->S_JYOKYO_FLG_UPDATE(status, id);
            else
                ok = DM_db_m->M_JYOKYO_FLG_UPDATE(status, id);
            if (!ok)
                MessageBox::error(DM_db_m->FailureText(QStringLiteral("エラーが発生しました。"), u.call,
                                                       QStringLiteral("実行")),
                                  u.owner);
        }
    }
    // Runs after partial failures as well, since some of the rows may have changed.
    if (u.refresh)
        u.refresh();
    return true;
}

}  // namespace lists::conditions
