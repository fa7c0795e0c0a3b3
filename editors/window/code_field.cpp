/*
 * Builds the code and name edits for a header's id field, and the small texts a cover shows. The
 * code edit is bound to the id; the name comes either from a second, read-only binding or from a
 * lookup that reruns on the data set's signals and remembers its last answer. A closed or empty
 * header, an unknown id and a failed query all end as empty text.
 */
#include "editors/window/code_field.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <memory>

namespace window {

CodeField MakeCodeField(ds::ClientDataSet &h, QWidget *parent, const CodeFieldSpec &spec)
{
    CodeField c;
    c.code = new ui::ButtonEdit(parent);
    c.code->setObjectName(QString::fromLatin1(spec.codeObject));
    // The field's text handlers show the code and store the id of a typed one.
    c.binding = new ds::FieldBinding(h, QString::fromLatin1(spec.idField), c.code);
    c.binding->setCaption(spec.caption);

    c.name = new QLineEdit(parent);
    c.name->setObjectName(QString::fromLatin1(spec.nameObject));
    c.name->setReadOnly(true);
    c.name->setFocusPolicy(Qt::NoFocus);
    if (spec.nameField) {
        auto *b = new ds::FieldBinding(h, QString::fromLatin1(spec.nameField), c.name);
        b->setReadOnly(true);
        return c;
    }
    if (!spec.nameOf)
        return c;

    // The name by id, looked up again only when the id changes.
    const QString idField = QString::fromLatin1(spec.idField);
    // Shared, because each connection below gets its own copy of the lambda and all must use one
    // cache. The first id "\n" differs from the empty id, so the first run fills the cache.
    auto last = std::make_shared<std::pair<QString, QString>>(QStringLiteral("\n"), QString());
    QLineEdit *name = c.name;
    auto show = [&h, idField, name, last, nameOf = spec.nameOf] {
        QString id;
        if (h.Active() && !h.IsEmpty())
            if (ds::Field *f = h.FindField(idField))
                id = f->AsString();
        // An empty answer is kept too: ids 12, 12, 15, 12 call nameOf three times.
        if (id != last->first) {
            last->first = id;
            last->second = id.isEmpty() ? QString() : nameOf(id);
        }
        name->setText(last->second);
    };
    // The name edit is the context, so the connections end with it. A null field counts as a
    // change of any field.
    QObject::connect(&h, &ds::ClientDataSet::fieldChanged, name, [show, idField](ds::Field *f) {
        if (!f || f->FieldName() == idField)
            show();
    });
    for (auto signal : {&ds::ClientDataSet::dataSetChanged, &ds::ClientDataSet::currentChanged})
        QObject::connect(&h, signal, name, show);
    show();
    return c;
}

QString ProjectName(fb::Connection &db, const QString &kojiId)
{
    if (kojiId.isEmpty())
        return {};
    try {
        fb::Statement q(db, QStringLiteral("SELECT KOJI_NAME FROM T_KOJI WHERE KOJI_ID = "
                                           "CAST(:KOJI_ID AS VARCHAR(200))"));
        q.set(QStringLiteral("KOJI_ID"), kojiId);
        q.open();
        return q.fetch() ? q.asString(0) : QString();
    } catch (const std::exception &) {
        // The caller cannot tell a failed query from an unknown id.
        return {};
    }
}

QString HeaderText(ds::ClientDataSet &h, const QString &field)
{
    if (!h.Active() || h.IsEmpty())
        return {};
    ds::Field *f = h.FindField(field);
    return f ? f->AsString() : QString();
}

QString AddressText(const QString &yubin, const QString &address1234)
{
    if (yubin.isEmpty())
        return address1234;
    // Avoids a doubled code: "123" with "123 ABC" gives "〒123 ABC", and with "ABC" also "〒123
    // ABC".
    if (address1234.startsWith(yubin))
        return QStringLiteral("〒") + address1234;
    return QStringLiteral("〒") + yubin + (address1234.isEmpty() ? QString() : QStringLiteral(" ") + address1234);
}

ClickLabel::ClickLabel(std::function<void()> onClick, QWidget *parent) : QLabel(parent), onClick_(std::move(onClick))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label cancels the click. onClick_ is called unchecked, so it must not
    // be empty, and it must not delete the label, which is used again below.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onClick_();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace window
