#pragma once
// The small dialogs of the project editor, each bound straight to the open
// project row: "住所等の入力" (postal code, address, honorific) and
// "プロパティ" (number, id and folder) are the shared header dialogs over the
// project; "タイトルの編集" (the titles of the five attached files) is its own.
// None saves: what is typed is stored with the project.

#include "editors/window/header_dialogs.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;

namespace ds {
class ClientDataSet;
}

namespace project {

// The project as the shared header dialogs see it: "住所等の入力" with the
// honorific row, and "プロパティ" with the project's number, id and folder.
const window::HeaderDialogKind &ProjectDialogKind();

// "タイトルの編集".
class TF_koji_str_title : public QDialog {
    Q_OBJECT
public:
    explicit TF_koji_str_title(ds::ClientDataSet &koji, QWidget *owner = nullptr);
    ~TF_koji_str_title() override;

    QLineEdit *DBE_FILE_STR[5] = {};

    void done(int result) override;

private:
    ds::ClientDataSet &koji_;
};

// Posts a pending edit of the row (typed text first); false when refused.
bool PostRow(ds::ClientDataSet &d, QWidget *owner);

}  // namespace project
