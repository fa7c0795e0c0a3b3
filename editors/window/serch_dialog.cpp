#include "editors/window/serch_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/pick_lists.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace window {

const QString TFindDialog::EmptyText = QStringLiteral("検索文字列を入力して下さい。");
const QString TFindDialog::NotFoundText = QStringLiteral("内訳にありません。");
const QString TFindDialog::EndText = QStringLiteral("最後まで検索しました。");

namespace {
constexpr int kMinWidth = 300;
constexpr int kHeight = 139;
}  // namespace

TFindDialog::TFindDialog(const FindDialogKind &kind, QWidget *owner) : QDialog(owner), kind_(kind)
{
    setObjectName(kind_.formName);
    setWindowTitle(QStringLiteral("検索"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    CB_COLUMN = new QComboBox(this);
    CB_COLUMN->setObjectName(QStringLiteral("CB_COLUMN"));
    CB_COLUMN->addItems({QStringLiteral("項目"), QStringLiteral("規格・摘要"), QStringLiteral("単位"),
                         QStringLiteral("備考")});
    CB_COLUMN->setCurrentIndex(0);
    E_NAME = new ui::ButtonEdit(this);
    E_NAME->setObjectName(QStringLiteral("E_NAME"));
    E_NAME->setMaxLength(400);
    E_NAME->setToolTip(QStringLiteral("検索文字列を入力します。"));
    MainHelpers::SetImeMode(E_NAME, imOpen);
    connect(E_NAME, &ui::ButtonEdit::buttonClicked, this, &TFindDialog::Pick);

    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    B_SERCH = button("B_SERCH", "先頭から検索(&F)");
    B_NEXT = button("B_NEXT", "次を検索(&N)");
    B_CLOSE = button("B_CLOSE", "閉じる(&C)");
    connect(B_SERCH, &QPushButton::clicked, this, &TFindDialog::B_SERCHClick);
    connect(B_NEXT, &QPushButton::clicked, this, &TFindDialog::B_NEXTClick);
    connect(B_CLOSE, &QPushButton::clicked, this, &QDialog::reject);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("検索する列"), this), 0, 0);
    fields->addWidget(CB_COLUMN, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("検索文字列"), this), 1, 0);
    fields->addWidget(E_NAME, 1, 1);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_SERCH);
    buttons->addWidget(B_NEXT);
    buttons->addWidget(B_CLOSE);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);

    setMinimumWidth(kMinWidth);
    setFixedHeight(kHeight);
    resize(std::max(kMinWidth, sizeHint().width()), kHeight);
}

TFindDialog::Column TFindDialog::ChosenColumn() const
{
    switch (CB_COLUMN->currentIndex()) {
    case 1: return Shiyo;
    case 2: return Tani;
    case 3: return Tekiyo;
    default: return KomokuName;
    }
}

void TFindDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    E_NAME->setFocus();
    MainHelpers::Imeset(this, imOpen);
}

void TFindDialog::search(bool fromTop)
{
    if (E_NAME->text().isEmpty()) {
        MessageBox::warning(EmptyText, this);
        return;
    }
    if (OnSearch && !OnSearch(fromTop))
        MessageBox::information(fromTop ? NotFoundText : EndText, this);
}

void TFindDialog::B_SERCHClick()
{
    search(true);
}

void TFindDialog::B_NEXTClick()
{
    search(false);
}

void TFindDialog::Pick()
{
    if (!PickLists)
        return;
    static const PickKind kinds[] = {PickKind::Komoku, PickKind::Shiyo, PickKind::Tani, PickKind::Tekiyo};
    PickRequest r;
    r.call = kind_.pickCall;
    const std::optional<PickResult> picked = PickLists->Pick(kinds[static_cast<int>(ChosenColumn())], r, this);
    if (!picked)
        return;
    E_NAME->setText(picked->value);
    E_NAME->end(false);
}

void ShowTreeHit(QTreeView &view, tree::NodeTreeModel &model, tree::NodeId hit)
{
    const QModelIndex index = model.IndexOf(hit);
    if (!index.isValid())
        return;
    view.setFocus();
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        view.expand(p);
    if (QItemSelectionModel *sel = view.selectionModel()) {
        sel->clearSelection();
        sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    view.scrollTo(index, QAbstractItemView::PositionAtTop);
}

void ShowTreeFind(TFindDialog &dialog, QTreeView &view, QWidget &host)
{
    view.setFocus();
    dialog.exec();
    host.update();
}

namespace detail {

tree::NodeId CurrentNode(const QTreeView &view, const tree::NodeTreeModel &model)
{
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? model.NodeOf(current) : tree::NoNode;
}

QString SearchText(const TFindDialog &dialog) { return dialog.E_NAME->text(); }

}  // namespace detail

}  // namespace window
