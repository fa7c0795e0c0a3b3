#include "editors/window/header_dialogs.h"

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
#include <QToolTip>
#include <QValidator>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace window {

namespace {

// Writes typed text and posts the header. False (the dialog stays open with
// the value to correct) when a value or the post was refused.
bool postHeader(ds::ClientDataSet &h, QWidget *owner)
{
    if (!ds::FieldBinding::CommitPending(h))
        return false;
    if (!h.Editing())
        return true;
    try {
        h.Post();
    } catch (const ds::EAbort &) {
        return false;
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), owner);
        return false;
    }
    return true;
}

QLineEdit *boundEdit(ds::ClientDataSet &h, const QString &field, const QString &name, TImeMode ime, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    new ds::FieldBinding(h, field, e);
    MainHelpers::SetImeMode(e, ime);
    return e;
}

// "12" as "１２".
QString fullWidthDigits(int n)
{
    QString text = QString::number(n);
    for (QChar &c : text)
        c = QChar(c.unicode() - u'0' + 0xFF10);
    return text;
}

QLabel *dataText(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- properties

TPropertiesDialog::TPropertiesDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, ds::ClientDataSet &lines,
                                     ds::ClientDataSet &folders, QWidget *owner)
    : QDialog(owner), kind_(kind), header_(header), lines_(&lines), folders_(&folders)
{
    build();
}

TPropertiesDialog::TPropertiesDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header,
                                     ds::ClientDataSet *folders, QWidget *owner)
    : QDialog(owner), kind_(kind), header_(header), folders_(folders)
{
    build();
    refresh();
}

void TPropertiesDialog::build()
{
    setObjectName(kind_.FormName("_kanri"));
    setWindowTitle(QStringLiteral("プロパティ"));

    L_INSERT_DATE = dataText(QStringLiteral("L_INSERT_DATE"), this);
    L_UPDATE_DATE = dataText(QStringLiteral("L_UPDATE_DATE"), this);
    L_NO = dataText(QStringLiteral("L_") + kind_.NoField(), this);
    L_ID = dataText(QStringLiteral("L_") + kind_.IdField(), this);
    L_REC_COUNT = dataText(QStringLiteral("L_REC_COUNT"), this);

    model_ = new QStandardItemModel(this);
    E_FOLDER_ID = new QComboBox(this);
    E_FOLDER_ID->setObjectName(QStringLiteral("E_") + kind_.Field("_FOLDER_ID"));
    E_FOLDER_ID->setToolTip(QStringLiteral("フォルダを選択します。"));
    E_FOLDER_ID->setModel(model_);
    auto *tree = new QTreeView(E_FOLDER_ID);
    tree->setHeaderHidden(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setAllColumnsShowFocus(true);
    tree->setMouseTracking(true);  // hot tracking
    tree->setMinimumHeight(200);
    E_FOLDER_ID->setView(tree);
    // The popup's current index is the chosen node at any depth.
    connect(E_FOLDER_ID, &QComboBox::activated, this, [this] {
        const QModelIndex i = E_FOLDER_ID->view()->currentIndex();
        if (i.isValid())
            SelectFolder(i.data(Qt::UserRole).toString());
    });

    B_CLOSE = new QPushButton(QStringLiteral("閉じる"), this);
    B_CLOSE->setObjectName(QStringLiteral("B_CLOSE"));
    connect(B_CLOSE, &QPushButton::clicked, this, &QDialog::accept);

    auto *form = new QFormLayout;
    if (kind_.documentFacts)
        form->addRow(QStringLiteral("作成日時："), L_INSERT_DATE);
    if (kind_.documentFacts)
        form->addRow(QStringLiteral("更新日時："), L_UPDATE_DATE);
    form->addRow(QStringLiteral("No："), L_NO);
    form->addRow(QStringLiteral("ID："), L_ID);
    if (kind_.documentFacts)
        form->addRow(QStringLiteral("行数："), L_REC_COUNT);
    for (QLabel *l : {L_INSERT_DATE, L_UPDATE_DATE, L_REC_COUNT})
        l->setVisible(kind_.documentFacts);
    form->addRow(QStringLiteral("フォルダ："), E_FOLDER_ID);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_CLOSE);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

TPropertiesDialog::~TPropertiesDialog() = default;

void TPropertiesDialog::buildTree()
{
    model_->clear();
    if (!folders_ || !folders_->Active())
        return;
    struct Row {
        QString id, name, link, parent;
    };
    QList<Row> rows;
    ds::ClientDataSet c;
    c.CloneCursor(*folders_, true);
    for (c.First(); !c.Eof(); c.Next())
        rows.push_back({c.FieldByName(kind_.Field("_FOLDER_ID")).AsString(),
                        c.FieldByName(kind_.Field("_FOLDER_NAME")).AsString(),
                        c.FieldByName(QStringLiteral("LINK_ID")).AsString(),
                        c.FieldByName(QStringLiteral("P_LINK_ID")).AsString()});
    QHash<QString, QStandardItem *> byLink;
    for (const Row &r : rows) {
        auto *item = new QStandardItem(r.name);
        item->setData(r.id, Qt::UserRole);
        item->setEditable(false);
        if (!r.link.isEmpty())
            byLink.insert(r.link, item);
    }
    // A folder whose parent is missing (or itself) is a top folder.
    for (const Row &r : rows) {
        QStandardItem *item = r.link.isEmpty() ? nullptr : byLink.value(r.link);
        if (!item) {
            item = new QStandardItem(r.name);
            item->setData(r.id, Qt::UserRole);
            item->setEditable(false);
        }
        QStandardItem *parent = r.parent == r.link ? nullptr : byLink.value(r.parent);
        (parent ? parent : model_->invisibleRootItem())->appendRow(item);
    }
    static_cast<QTreeView *>(E_FOLDER_ID->view())->expandAll();
}

void TPropertiesDialog::showFolder(const QString &folderId)
{
    const QModelIndexList hit = model_->match(model_->index(0, 0), Qt::UserRole, folderId, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    const QSignalBlocker block(E_FOLDER_ID);
    if (folderId.isEmpty() || hit.isEmpty()) {
        E_FOLDER_ID->setRootModelIndex(QModelIndex());
        E_FOLDER_ID->setCurrentIndex(-1);
        return;
    }
    E_FOLDER_ID->setRootModelIndex(hit.first().parent());
    E_FOLDER_ID->setCurrentIndex(hit.first().row());
    E_FOLDER_ID->setRootModelIndex(QModelIndex());
    E_FOLDER_ID->view()->setCurrentIndex(hit.first());
}

QString TPropertiesDialog::ShownFolder() const
{
    return E_FOLDER_ID->currentData(Qt::UserRole).toString();
}

void TPropertiesDialog::SelectFolder(const QString &folderId)
{
    ds::ClientDataSet &h = header_;
    if (!h.Active() || h.IsEmpty())
        return;
    ds::Field &f = h.FieldByName(kind_.Field("_FOLDER_ID"));
    if (f.AsString() != folderId) {
        if (!h.Editing())
            h.Edit();
        f.SetAsString(folderId);
    }
    showFolder(folderId);
}

void TPropertiesDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    refresh();
    B_CLOSE->setFocus();
}

void TPropertiesDialog::refresh()
{
    const ds::ClientDataSet &h = header_;
    // A record without dates (a project) shows them empty.
    auto text = [&](const QString &name) {
        const ds::Field *f = h.Active() && !h.IsEmpty() ? h.FindField(name) : nullptr;
        return f ? f->Text() : QString();
    };
    L_INSERT_DATE->setText(text(QStringLiteral("INSERT_DATE")));
    L_UPDATE_DATE->setText(text(QStringLiteral("UPDATE_DATE")));
    L_NO->setText(text(kind_.NoField()));
    L_ID->setText(text(kind_.IdField()));
    // Every line of the document: a clone without the page filter.
    int count = 0;
    if (lines_ && lines_->Active()) {
        ds::ClientDataSet c;
        c.CloneCursor(*lines_, true);
        count = c.RecordCount();
    }
    L_REC_COUNT->setText(QLocale(QLocale::Japanese).toString(count));
    buildTree();
    showFolder(text(kind_.Field("_FOLDER_ID")));
}

// ---------------------------------------------------------------- address

const QString TAddressDialog::YubinTooLongText =
    QStringLiteral("〒：郵便番号は%1文字以内で入力してください。").arg(TAddressDialog::kYubinLength);

namespace {

class YubinValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return input.size() > TAddressDialog::kYubinLength ? Invalid : Acceptable;
    }
};

}  // namespace

TAddressDialog::TAddressDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, QWidget *owner)
    : QDialog(owner), header_(header)
{
    setObjectName(kind.FormName("_address"));
    setWindowTitle(kind.addressCaption);
    ds::ClientDataSet &h = header_;

    DBE_YUBIN = new ui::ButtonEdit(this);
    DBE_YUBIN->setObjectName(QStringLiteral("DBE_YUBIN"));
    DBE_YUBIN->setToolTip(
        QStringLiteral("住所の郵便番号を入力します。　[F4]キーで住所検索フォームを表示します。"));
    // A postal code is at most as long as the dictionary's ("123-4567"):
    // longer text, typed or pasted, is refused whole and the field says why.
    auto *yubin = new ds::FieldBinding(h, QStringLiteral("YUBIN"), DBE_YUBIN);
    yubin->setLimitLength(false);
    DBE_YUBIN->setValidator(new YubinValidator(DBE_YUBIN));
    connect(DBE_YUBIN, &QLineEdit::inputRejected, this, [this] {
        QToolTip::showText(DBE_YUBIN->mapToGlobal(QPoint(0, DBE_YUBIN->height())), YubinTooLongText, DBE_YUBIN);
    });
    MainHelpers::SetImeMode(DBE_YUBIN, imClose);
    connect(DBE_YUBIN, &ui::ButtonEdit::buttonClicked, this, &TAddressDialog::A_YUBINExecute);

    DBE_AD1 = boundEdit(h, QStringLiteral("ADDRESS1"), QStringLiteral("DBE_AD1"), imOpen, this);
    DBE_AD2 = boundEdit(h, QStringLiteral("ADDRESS2"), QStringLiteral("DBE_AD2"), imOpen, this);
    DBE_AD3 = boundEdit(h, QStringLiteral("ADDRESS3"), QStringLiteral("DBE_AD3"), imOpen, this);
    DBE_AD4 = boundEdit(h, QStringLiteral("ADDRESS4"), QStringLiteral("DBE_AD4"), imClose, this);
    DBE_AD5 = boundEdit(h, QStringLiteral("ADDRESS5"), QStringLiteral("DBE_AD5"), imOpen, this);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("〒"), DBE_YUBIN);
    form->addRow(QStringLiteral("都道府県"), DBE_AD1);
    form->addRow(QStringLiteral("市区町村"), DBE_AD2);
    form->addRow(QStringLiteral("町域"), DBE_AD3);
    form->addRow(QStringLiteral("番地"), DBE_AD4);
    form->addRow(QStringLiteral("ビル名等"), DBE_AD5);
    if (kind.honorific) {
        DBE_KEISYO = new QComboBox(this);
        DBE_KEISYO->setObjectName(QStringLiteral("DBE_KEISYO"));
        DBE_KEISYO->setEditable(true);
        DBE_KEISYO->addItems({QStringLiteral("様"), QStringLiteral("御中")});
        new ds::FieldBinding(h, QStringLiteral("KEISYO"), DBE_KEISYO);
        MainHelpers::SetImeMode(DBE_KEISYO, imOpen);
        form->addRow(QStringLiteral("敬称"), DBE_KEISYO);
    }
    // The dialog writes straight into the header: closing keeps what was
    // typed, by the button, by Escape or by the close box alike.
    B_CLOSE = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    B_CLOSE->setObjectName(QStringLiteral("B_CLOSE"));
    B_CLOSE->setAutoDefault(false);
    connect(B_CLOSE, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_CLOSE);
    form->addRow(buttons);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TAddressDialog::~TAddressDialog() = default;

void TAddressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::Imeset(this, MainHelpers::GetImeMode(focusWidget()));
}

void TAddressDialog::A_YUBINExecute()
{
    if (!ZipSearch)
        return;
    const std::optional<QString> code = ZipSearch(this);
    if (!code)
        return;
    ds::ClientDataSet &h = header_;
    if (!h.Active() || h.IsEmpty())
        return;
    // Text typed into the code field gives way to the chosen one.
    if (auto *b = DBE_YUBIN->findChild<ds::FieldBinding *>())
        b->refresh();
    if (!h.Editing())
        h.Edit();
    // The field's change fills ADDRESS1..3 from the dictionary.
    h.FieldByName(QStringLiteral("YUBIN")).SetAsString(*code);
    DBE_AD4->setFocus();
}

void TAddressDialog::done(int result)
{
    if (!postHeader(header_, this))
        return;
    QDialog::done(result);
}

// ---------------------------------------------------------------- item titles

TItemTitleDialog::TItemTitleDialog(const HeaderDialogKind &kind, ds::ClientDataSet &header, QWidget *owner)
    : QDialog(owner), kind_(kind), header_(header)
{
    setObjectName(kind_.FormName("_str_title"));
    setWindowTitle(QStringLiteral("項目タイトルの編集"));
    auto *form = new QFormLayout(this);
    for (int i = 1; i <= kind_.titleCount; ++i) {
        const QString field = kind_.Field("_KOMOKU%1_STR").arg(i);
        QLineEdit *e = boundEdit(header_, field, QStringLiteral("DBE_") + field, imOpen, this);
        e->setToolTip(QStringLiteral("項目") + fullWidthDigits(i));
        form->addRow(QStringLiteral("項目%1").arg(i), e);
    }
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
    // The titles are written as typed: Escape closes keeping them.
    MainHelpers::CloseOnEscape(this);
}

TItemTitleDialog::~TItemTitleDialog() = default;

QLineEdit *TItemTitleDialog::Edit(int item) const
{
    return findChild<QLineEdit *>(QStringLiteral("DBE_") + kind_.Field("_KOMOKU%1_STR").arg(item));
}

void TItemTitleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
}

void TItemTitleDialog::done(int result)
{
    if (!postHeader(header_, this))
        return;
    QDialog::done(result);
}

}  // namespace window
