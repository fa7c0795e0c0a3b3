#pragma once
// A header field that holds a master's id, shown as a user knows it: the
// master's code in an edit with a pick button, typed codes stored as ids
// (both through the field's text handlers), and the master's name beside
// it, read-only, from a lookup field of the header or found by the id.

#include <QLabel>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;
namespace ds {
class ClientDataSet;
class FieldBinding;
}
namespace fb {
class Connection;
}
namespace ui {
class ButtonEdit;
}

namespace window {

struct CodeFieldSpec {
    const char *codeObject;  // the code edit ("DBE_SYAIN_ID")
    const char *idField;     // the id field of the header ("SYAIN_ID")
    QString caption;         // the field's name for messages ("担当者")
    const char *nameObject;  // the name beside it ("DBE_SYAIN_NAME")
    // Where the name comes from: a lookup field of the header, or, when
    // there is none, a search by id (asked again only when the id changes).
    const char *nameField = nullptr;
    std::function<QString(const QString &id)> nameOf;
};

struct CodeField {
    ui::ButtonEdit *code = nullptr;
    QLineEdit *name = nullptr;
    ds::FieldBinding *binding = nullptr;  // the code edit's binding
};

// Makes the pair on `parent` over the header `h`.
CodeField MakeCodeField(ds::ClientDataSet &h, QWidget *parent, const CodeFieldSpec &spec);

// The name of a project by its id ("" for none or an unknown id).
QString ProjectName(fb::Connection &db, const QString &kojiId);

// A header value as text; "" when the header is closed or empty or has no
// such field.
QString HeaderText(ds::ClientDataSet &h, const QString &field);

// The address line of a cover: the joined address, led by the postal code
// when there is one.
QString AddressText(const QString &yubin, const QString &address1234);

// A label that runs a command when clicked (a cover's folder name).
class ClickLabel : public QLabel {
public:
    ClickLabel(std::function<void()> onClick, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> onClick_;
};

}  // namespace window
