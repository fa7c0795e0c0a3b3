/*
 * Routes messages to whichever callback is installed. The shortcuts build a Request for show(),
 * which settles the parent window and then tries the answerer, the presenter and the log in that
 * order. The callbacks are process-wide and unlocked; installing one replaces the last, and an
 * empty function removes it.
 */
#include "platform/prompt/message_box.h"

#include <QtDebug>

namespace MessageBox {

namespace {
Answerer &answerer()
{
    static Answerer a;
    return a;
}
Presenter &presenter()
{
    static Presenter p;
    return p;
}
OwnerRule &ownerRule()
{
    static OwnerRule r;
    return r;
}
}  // namespace

void setOwnerRule(OwnerRule r)
{
    ownerRule() = std::move(r);
}

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

void setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

Result show(const Request &given, QWidget *parent)
{
    Request req = given;
    // Settled before either callback runs, so an answerer sees the same window in req.parent as a
    // presenter would.
    req.parent = ownerRule() ? ownerRule()(parent) : parent;
    if (answerer())
        return answerer()(req);
    if (presenter())
        return presenter()(req, req.parent);
    qWarning().noquote() << req.text;
    return req.defaultButton;
}

void error(const QString &text, QWidget *parent)
{
    show({Icon::Error, Buttons::Ok, Result::Ok, text, {}}, parent);
}

void warning(const QString &text, QWidget *parent)
{
    show({Icon::Warning, Buttons::Ok, Result::Ok, text, {}}, parent);
}

void information(const QString &text, QWidget *parent)
{
    show({Icon::Information, Buttons::Ok, Result::Ok, text, {}}, parent);
}

void plain(const QString &text, QWidget *parent)
{
    show({Icon::None, Buttons::Ok, Result::Ok, text, {}}, parent);
}

Result confirm(const QString &text, Buttons buttons, Result defaultButton, QWidget *parent)
{
    return show({Icon::Question, buttons, defaultButton, text, {}}, parent);
}

}  // namespace MessageBox
