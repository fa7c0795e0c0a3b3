#include "editors/invoice/seikyu_adjust_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/invoice/seikyu_adjust.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/edit_widgets.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_seikyu_kiseikyu::TF_seikyu_kiseikyu(TDM_db_m &m, std::function<bool(bool)> lockCheck, QWidget *owner)
    : QDialog(owner), m_(m), lockCheck_(std::move(lockCheck))
{
    setObjectName(QStringLiteral("F_seikyu_kiseikyu"));
    setWindowTitle(QStringLiteral("既請求金額の設定"));
    auto *layout = new QVBoxLayout(this);
    BitBtn1 = MainHelpers::DialogButton(this, QStringLiteral("既請求金額の集計(&S)"), "BitBtn1");
    layout->addWidget(BitBtn1);

    auto *grid = new QGridLayout;
    auto field = [&](const char *name, const char *column, const QString &title, const QString &hint, int row) {
        auto *label = new QLabel(title, this);
        label->setObjectName(QStringLiteral("LMDSimplePanel%1").arg(row + 1));
        MainHelpers::PaintCaptionPanel(label);
        label->setStyleSheet(label->styleSheet() + QStringLiteral("color: red;"));
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlignment(Qt::AlignRight);
        e->setToolTip(hint);
        MainHelpers::SetImeMode(e, imClose);
        new ds::FieldBinding(*m_.CDS_SEIKYU, QString::fromLatin1(column), e);
        e->installEventFilter(this);
        grid->addWidget(label, row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    DBE_S_KISEIKYU = field("DBE_S_KISEIKYU", "S_KISEIKYU", QStringLiteral("[既請求金額]"),
                           QStringLiteral("既請求金額をマイナスをつけて入力します。"), 0);
    DBE_S_KISEIKYU_TAX = field("DBE_S_KISEIKYU_TAX", "S_KISEIKYU_TAX", QStringLiteral("[うち消費税]"),
                               QStringLiteral("既請求金額の消費税をマイナスをつけて入力します。"), 1);
    layout->addLayout(grid);
    Button2 = MainHelpers::DialogButton(this, QStringLiteral("閉じる(&C)"), "Button2");
    layout->addLayout(MainHelpers::ButtonRow({Button2}));
    setTabOrder(DBE_S_KISEIKYU, DBE_S_KISEIKYU_TAX);
    setTabOrder(DBE_S_KISEIKYU_TAX, Button2);
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    connect(BitBtn1, &QPushButton::clicked, this, &TF_seikyu_kiseikyu::BitBtn1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

void TF_seikyu_kiseikyu::BitBtn1Click()
{
    ds::FieldBinding::CommitPending(*m_.CDS_SEIKYU);
    seikyu_adjust::A_CALC_KISEIKYU(m_, [this] { return lockCheck_ && lockCheck_(true); });
}

void TF_seikyu_kiseikyu::done(int r)
{
    // Closing is never refused: the typed text, then the closing rule.
    ds::FieldBinding::CommitPending(*m_.CDS_SEIKYU);
    seikyu_adjust::CloseKiseikyu(m_);
    QDialog::done(r);
}

bool TF_seikyu_kiseikyu::eventFilter(QObject *watched, QEvent *event)
{
    // A locked invoice: the fields are read-only and take only the keys
    // that move between them.
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e && lockCheck_) {
        if (event->type() == QEvent::FocusIn)
            e->setReadOnly(lockCheck_(false));
        if (event->type() == QEvent::KeyPress && lockCheck_(false)) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right &&
                key != Qt::Key_Tab && key != Qt::Key_Backtab)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace {

NebikiKind kindOf(bool withTax)
{
    NebikiKind k;
    k.formName = withTax ? QStringLiteral("F_seikyu_nebiki_calc") : QStringLiteral("F_seikyu_nebiki_calc_nuki");
    k.text = withTax ? QStringLiteral("指定した税込合計金額になるように値引額を調整します。")
                     : QStringLiteral("指定した税抜合計金額になるように値引額を調整します。");
    k.targetName = withTax ? QStringLiteral("E_S_KEI_KOMI") : QStringLiteral("E_S_KEI");
    k.totalName = withTax ? QStringLiteral("L_S_KEI_KOMI") : QStringLiteral("L_S_KEI");
    k.title = withTax ? QStringLiteral("[税込み合計]") : QStringLiteral("[合　　　計]");
    k.badTargetText = seikyu_adjust::kBadTargetText;
    k.aboveTotalText = seikyu_adjust::kAboveTotalText;
    return k;
}

}  // namespace

TF_seikyu_nebiki_calc::TF_seikyu_nebiki_calc(NebikiHooks hooks, QWidget *owner)
    : TNebikiCalcDialog(kindOf(true), std::move(hooks), owner)
{
    target_->setToolTip(QStringLiteral("税込合計金額を入力します。"));
}

TF_seikyu_nebiki_calc_nuki::TF_seikyu_nebiki_calc_nuki(NebikiHooks hooks, QWidget *owner)
    : TNebikiCalcDialog(kindOf(false), std::move(hooks), owner)
{
    target_->setToolTip(QStringLiteral("税抜合計金額を入力します。"));
}
