/*
 * Binds line edits directly to the fields of an open project row and describes that row to the
 * shared header dialogs. Typed text travels through a FieldBinding into the dataset. PostRow then
 * turns it into a posted row when the title dialog closes.
 */
#include "editors/project/koji_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/message_box.h"

#include <QFormLayout>
#include <QLineEdit>

namespace project {

namespace {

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

// Returns true when nothing is left to post, which includes a closed dataset; false means the text
// or the post was refused and the caller has to stay open.
bool PostRow(ds::ClientDataSet &d, QWidget *owner)
{
    if (!d.Active())
        return true;
    // Typed text goes in before the Editing test, so that what this commit puts into the row is
    // still posted below.
    if (!ds::FieldBinding::CommitPending(d))
        return false;
    if (!d.Editing())
        return true;
    try {
        d.Post();
    } catch (const ds::EAbort &) {
        // EAbort is the silent refusal: no message, just the false result.
        return false;
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), owner);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- shared dialogs

const window::HeaderDialogKind &ProjectDialogKind()
{
    static const window::HeaderDialogKind kind = [] {
        window::HeaderDialogKind k{QStringLiteral("K"), QStringLiteral("koji"), 0};
        k.addressCaption = QStringLiteral("住所等の入力");
        k.honorific = true;
        k.noField = QStringLiteral("KOJI_CD");
        k.idField = QStringLiteral("KOJI_ID");
        k.documentFacts = false;
        return k;
    }();
    return kind;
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

// accept, reject and the window's close button arrive here, so leaving by Escape posts as well,
// and a refused post keeps the dialog open.
void TF_koji_str_title::done(int result)
{
    if (!PostRow(koji_, this))
        return;
    QDialog::done(result);
}

}  // namespace project
