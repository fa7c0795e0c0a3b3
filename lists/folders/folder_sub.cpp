/*
 * Edits one folder record: its name in a text box and its icon in a grid of pictures. The base
 * dialog opens the data set chosen by the table letter and calls DataSetOpened, which fills in a
 * new record's place in the tree and shows the stored icon. The icon grid is not bound to the
 * data, so BeforePost carries the picked cell into IMG just before saving. The root folder is a
 * special case: its name box is locked and focus goes to the icons.
 */
#include "lists/folders/folder_sub.h"

#include "data/modules/dm_db_m.h"
#include "lists/folders/folder_icons.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace lists {

namespace {

// Any letter other than S or K leads to the estimate folders. The base dialog gets this as a
// function, so the data module is looked up when the set is needed and not when the dialog is
// built.
ds::ClientDataSet *folderSet(const QString &letter)
{
    if (!DM_db_m)
        return nullptr;
    if (letter == QLatin1String("S"))
        return DM_db_m->CDS_S_FOLDER;
    if (letter == QLatin1String("K"))
        return DM_db_m->CDS_K_FOLDER;
    return DM_db_m->CDS_M_FOLDER;
}

}  // namespace

TFolderDialog::TFolderDialog(const QString &letter, QWidget *owner)
    : TRecordDialog({.formName = QStringLiteral("F_%1_folder_sub").arg(letter.toLower()),
                     .caption = QStringLiteral("フォルダ"),
                     .dataSet = [letter] { return folderSet(letter); },
                     .keyParam = QStringLiteral("%1_FOLDER_ID").arg(letter),
                     .required = {{QStringLiteral("%1_FOLDER_NAME").arg(letter),
                                   QStringLiteral("フォルダ名を入力してください。")}},
                     .failureText = masters::kRegisterConflictText},
                    owner),
      letter_(letter)
{
    DBE_NAME = AddTextEdit(QStringLiteral("DBE_NAME"), QStringLiteral("%1_FOLDER_NAME").arg(letter),
                           QStringLiteral("フォルダ名"), QStringLiteral("フォルダ名を入力します。"));
    JvImageListViewer1 = new QListWidget(this);
    JvImageListViewer1->setObjectName(QStringLiteral("JvImageListViewer1"));
    JvImageListViewer1->setToolTip(QStringLiteral("アイコンを選択します。"));
    JvImageListViewer1->setViewMode(QListView::IconMode);
    JvImageListViewer1->setMovement(QListView::Static);
    JvImageListViewer1->setResizeMode(QListView::Adjust);
    JvImageListViewer1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvImageListViewer1->setIconSize(QSize(16, 16));
    JvImageListViewer1->setGridSize(QSize(20 + 8, 20 + 8));
    const QList<QIcon> &icons = FolderIcons();
    // Cells are added in index order, so a cell's row number is the IMG value itself; sorting or
    // filtering the grid would store wrong icons.
    for (int i = 0; i < icons.size(); ++i)
        JvImageListViewer1->addItem(new QListWidgetItem(icons[i], QString()));
    Body()->addWidget(JvImageListViewer1, 1);
    resize(294, 200);
}

QString TFolderDialog::FolderId() const
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return {};
    return d->FieldByName(QStringLiteral("%1_FOLDER_ID").arg(letter_)).AsString();
}

void TFolderDialog::DataSetOpened()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    // The opener must have set INS_P_LINK_ID and INS_NODE_LEVEL by now, because they are copied
    // once, here.
    if (IsNew()) {
        d->FieldByName(QStringLiteral("P_LINK_ID")).SetAsString(INS_P_LINK_ID);
        d->FieldByName(QStringLiteral("NODE_LEVEL")).SetAsInteger(INS_NODE_LEVEL);
        d->FieldByName(QStringLiteral("IMG")).SetAsInteger(0);
    }
    // An empty set that is not taking a new record has no row to read, so picture 0 is shown. The
    // next line does the same for a stored number outside the grid.
    const int img = d->IsEmpty() && !IsNew() ? 0 : d->FieldByName(QStringLiteral("IMG")).AsInteger();
    JvImageListViewer1->setCurrentRow(img >= 0 && img < JvImageListViewer1->count() ? img : 0);
    // The root's name is fixed; only its icon may change.
    root_ = FolderId() == kRootFolderId;
    DBE_NAME->setReadOnly(root_);
    DBE_NAME->setFocusPolicy(root_ ? Qt::NoFocus : Qt::StrongFocus);
    if (root_) {
        QPalette pal = DBE_NAME->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Button));
        DBE_NAME->setPalette(pal);
    }
}

void TFolderDialog::showEvent(QShowEvent *event)
{
    TRecordDialog::showEvent(event);
    // The root's name box refuses focus, so the icon grid takes it once the base has finished its
    // own showing.
    if (root_)
        JvImageListViewer1->setFocus();
}

void TFolderDialog::BeforePost(ds::ClientDataSet &d)
{
    // With no cell picked currentRow() is -1, which becomes picture 0.
    const int picked = std::max(0, JvImageListViewer1->currentRow());
    ds::Field &img = d.FieldByName(QStringLiteral("IMG"));
    // An unchanged icon leaves the record alone, so it causes no edit of its own. A null IMG is
    // always filled, even when picture 0 is picked.
    if (!img.IsNull() && img.AsInteger() == picked)
        return;
    // If only the icon was changed, the set may still be browsing, and a field can be set only in
    // an edit or insert state.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    img.SetAsInteger(picked);
}

}  // namespace lists
