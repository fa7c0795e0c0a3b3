#include "editors/project/koji_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace project {

namespace {

bool editing(const ds::ClientDataSet &d)
{
    return d.State() == ds::DataSetState::Edit || d.State() == ds::DataSetState::Insert;
}

QLineEdit *boundEdit(ds::ClientDataSet &d, const QString &field, TImeMode ime, QWidget *parent,
                     QLineEdit *edit = nullptr)
{
    QLineEdit *e = edit ? edit : new QLineEdit(parent);
    e->setObjectName(QStringLiteral("DBE_") + field);
    new ds::FieldBinding(d, field, e);
    MainHelpers::SetImeMode(e, ime);
    return e;
}

}  // namespace

bool PostRow(ds::ClientDataSet &d, QWidget *owner)
{
    if (!d.Active())
        return true;
    if (!ds::FieldBinding::CommitPending(d))
        return false;
    if (!editing(d))
        return true;
    try {
        d.Post();
    } catch (const ds::EAbort &) {
        return false;
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), owner);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- address

TF_koji_address::TF_koji_address(ds::ClientDataSet &koji, QWidget *owner) : QDialog(owner), koji_(koji)
{
    setObjectName(QStringLiteral("F_koji_address"));
    setWindowTitle(QStringLiteral("住所等の入力"));
    DBE_YUBIN = new ui::ButtonEdit(this);
    boundEdit(koji_, QStringLiteral("YUBIN"), imClose, this, DBE_YUBIN);
    DBE_YUBIN->buttonAction()->setToolTip(QStringLiteral("〒検索"));
    connect(DBE_YUBIN, &ui::ButtonEdit::buttonClicked, this, &TF_koji_address::A_YUBINExecute);
    DBE_ADDRESS1 = boundEdit(koji_, QStringLiteral("ADDRESS1"), imOpen, this);
    DBE_ADDRESS2 = boundEdit(koji_, QStringLiteral("ADDRESS2"), imOpen, this);
    DBE_ADDRESS3 = boundEdit(koji_, QStringLiteral("ADDRESS3"), imOpen, this);
    DBE_ADDRESS4 = boundEdit(koji_, QStringLiteral("ADDRESS4"), imClose, this);
    DBE_ADDRESS5 = boundEdit(koji_, QStringLiteral("ADDRESS5"), imOpen, this);
    DBE_KEISYO = new QComboBox(this);
    DBE_KEISYO->setObjectName(QStringLiteral("DBE_KEISYO"));
    DBE_KEISYO->setEditable(true);
    DBE_KEISYO->addItems({QStringLiteral("様"), QStringLiteral("御中")});
    new ds::FieldBinding(koji_, QStringLiteral("KEISYO"), DBE_KEISYO);
    MainHelpers::SetImeMode(DBE_KEISYO, imOpen);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("〒"), DBE_YUBIN);
    form->addRow(QStringLiteral("都道府県"), DBE_ADDRESS1);
    form->addRow(QStringLiteral("市区町村"), DBE_ADDRESS2);
    form->addRow(QStringLiteral("町域"), DBE_ADDRESS3);
    form->addRow(QStringLiteral("番地"), DBE_ADDRESS4);
    form->addRow(QStringLiteral("ビル名等"), DBE_ADDRESS5);
    form->addRow(QStringLiteral("敬称"), DBE_KEISYO);
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TF_koji_address::~TF_koji_address() = default;

void TF_koji_address::A_YUBINExecute()
{
    if (!ZipSearch || !koji_.Active())
        return;
    const std::optional<QString> code = ZipSearch(this);
    if (!code)
        return;
    if (auto *b = DBE_YUBIN->findChild<ds::FieldBinding *>())
        b->refresh();
    if (!editing(koji_))
        koji_.Edit();
    koji_.FieldByName(QStringLiteral("YUBIN")).SetAsString(*code);
    DBE_ADDRESS4->setFocus();
}

void TF_koji_address::keyPressEvent(QKeyEvent *event)
{
    // The close box closes the dialog; Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        if (DBE_YUBIN->hasFocus())
            A_YUBINExecute();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_koji_address::done(int result)
{
    if (!PostRow(koji_, this))
        return;
    QDialog::done(result);
}

// ---------------------------------------------------------------- properties

TF_koji_property::TF_koji_property(ds::ClientDataSet &koji, ds::ClientDataSet *folders, QWidget *owner)
    : QDialog(owner), koji_(koji)
{
    setObjectName(QStringLiteral("F_koji_property"));
    setWindowTitle(QStringLiteral("プロパティ"));
    L_KOJI_CD = new QLabel(this);
    L_KOJI_CD->setObjectName(QStringLiteral("L_KOJI_CD"));
    L_KOJI_ID = new QLabel(this);
    L_KOJI_ID->setObjectName(QStringLiteral("L_KOJI_ID"));
    if (koji_.Active()) {
        L_KOJI_CD->setText(koji_.FieldByName(QStringLiteral("KOJI_CD")).AsString());
        L_KOJI_ID->setText(koji_.FieldByName(QStringLiteral("KOJI_ID")).AsString());
    }
    model_ = new QStandardItemModel(this);
    E_K_FOLDER_ID = new QComboBox(this);
    E_K_FOLDER_ID->setObjectName(QStringLiteral("E_K_FOLDER_ID"));
    E_K_FOLDER_ID->setToolTip(QStringLiteral("フォルダを選択します。"));
    E_K_FOLDER_ID->setModel(model_);
    auto *tree = new QTreeView(E_K_FOLDER_ID);
    tree->setHeaderHidden(true);
    tree->setMinimumHeight(150);
    E_K_FOLDER_ID->setView(tree);
    connect(E_K_FOLDER_ID, &QComboBox::activated, this, [this] {
        const QModelIndex i = E_K_FOLDER_ID->view()->currentIndex();
        if (i.isValid())
            SelectFolder(i.data(Qt::UserRole).toString());
    });
    B_CLOSE = new QPushButton(QStringLiteral("閉じる"), this);
    B_CLOSE->setObjectName(QStringLiteral("B_CLOSE"));
    connect(B_CLOSE, &QPushButton::clicked, this, &QDialog::accept);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("No："), L_KOJI_CD);
    form->addRow(QStringLiteral("ID："), L_KOJI_ID);
    form->addRow(QStringLiteral("フォルダ："), E_K_FOLDER_ID);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_CLOSE);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    buildTree(folders);
    if (koji_.Active())
        showFolder(koji_.FieldByName(QStringLiteral("K_FOLDER_ID")).AsString());
}

TF_koji_property::~TF_koji_property() = default;

void TF_koji_property::buildTree(ds::ClientDataSet *folders)
{
    model_->clear();
    if (!folders || !folders->Active())
        return;
    struct Row {
        QString id, name, link, parent;
    };
    QList<Row> rows;
    ds::ClientDataSet c;
    c.CloneCursor(*folders, true);
    for (c.First(); !c.Eof(); c.Next())
        rows.push_back({c.FieldByName(QStringLiteral("K_FOLDER_ID")).AsString(),
                        c.FieldByName(QStringLiteral("K_FOLDER_NAME")).AsString(),
                        c.FieldByName(QStringLiteral("LINK_ID")).AsString(),
                        c.FieldByName(QStringLiteral("P_LINK_ID")).AsString()});
    QHash<QString, QStandardItem *> byLink;
    QList<QStandardItem *> items;
    for (const Row &r : rows) {
        auto *item = new QStandardItem(r.name);
        item->setData(r.id, Qt::UserRole);
        item->setEditable(false);
        items << item;
        if (!r.link.isEmpty())
            byLink.insert(r.link, item);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        QStandardItem *parent = r.parent == r.link ? nullptr : byLink.value(r.parent);
        (parent ? parent : model_->invisibleRootItem())->appendRow(items[i]);
    }
    static_cast<QTreeView *>(E_K_FOLDER_ID->view())->expandAll();
}

void TF_koji_property::showFolder(const QString &folderId)
{
    const QModelIndexList hit =
        model_->match(model_->index(0, 0), Qt::UserRole, folderId, 1, Qt::MatchExactly | Qt::MatchRecursive);
    const QSignalBlocker block(E_K_FOLDER_ID);
    if (folderId.isEmpty() || hit.isEmpty()) {
        E_K_FOLDER_ID->setCurrentIndex(-1);
        return;
    }
    E_K_FOLDER_ID->setRootModelIndex(hit.first().parent());
    E_K_FOLDER_ID->setCurrentIndex(hit.first().row());
    E_K_FOLDER_ID->setRootModelIndex(QModelIndex());
    E_K_FOLDER_ID->view()->setCurrentIndex(hit.first());
}

QString TF_koji_property::ShownFolder() const
{
    return E_K_FOLDER_ID->currentData(Qt::UserRole).toString();
}

void TF_koji_property::SelectFolder(const QString &folderId)
{
    if (!koji_.Active())
        return;
    ds::Field &f = koji_.FieldByName(QStringLiteral("K_FOLDER_ID"));
    if (f.AsString() != folderId) {
        if (!editing(koji_))
            koji_.Edit();
        f.SetAsString(folderId);
    }
    showFolder(folderId);
}

// ---------------------------------------------------------------- titles

TF_koji_str_title::TF_koji_str_title(ds::ClientDataSet &koji, QWidget *owner) : QDialog(owner), koji_(koji)
{
    setObjectName(QStringLiteral("F_koji_str_title"));
    setWindowTitle(QStringLiteral("タイトルの編集"));
    static const QString fullDigits = QStringLiteral("１２３４５");
    auto *form = new QFormLayout(this);
    for (int i = 0; i < 5; ++i) {
        QLineEdit *e = boundEdit(koji_, QStringLiteral("FILE%1_STR").arg(i + 1), imOpen, this);
        e->setToolTip(QStringLiteral("項目") + fullDigits.at(i));
        DBE_FILE_STR[i] = e;
        form->addRow(QStringLiteral("ファイル%1").arg(i + 1), e);
    }
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TF_koji_str_title::~TF_koji_str_title() = default;

void TF_koji_str_title::done(int result)
{
    if (!PostRow(koji_, this))
        return;
    QDialog::done(result);
}

}  // namespace project
