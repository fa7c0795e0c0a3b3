#include "platform/ui/safe_application.h"

#include "platform/dataset/errors.h"

#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QProxyStyle>
#include <QWidget>

#include <exception>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcEvents, "qv.events")

struct NetState {
    TSafeApplication::Reporter reporter;
    TSafeApplication::Translator translator;
    int caught = 0;
    bool showing = false;
};

NetState &net()
{
    static NetState s;
    return s;
}

QString describe(const QObject *o)
{
    if (!o)
        return QStringLiteral("(none)");
    QString d = QString::fromLatin1(o->metaObject()->className());
    if (!o->objectName().isEmpty())
        d += QStringLiteral(" \"%1\"").arg(o->objectName());
    return d;
}

}  // namespace

namespace {

// The desktop's style with the menu bar reached by Alt alone, as on the
// desktop the office knows: Alt pressed and let go opens the menu bar of
// the window (its first menu highlighted), the arrows and access letters go
// on from there.
class AltMenuStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

TSafeApplication::TSafeApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setStyle(new AltMenuStyle);
}

bool TSafeApplication::notify(QObject *receiver, QEvent *event)
{
    // A one-line edit takes pasted tabs and line breaks as spaces.
    if (event->type() == QEvent::Polish)
        if (auto *edit = qobject_cast<QLineEdit *>(receiver))
            FoldPastedLineBreaks(edit);
    try {
        return QApplication::notify(receiver, event);
    } catch (const ds::EAbort &) {
        // A silent stop: whoever stopped the command has told the user why.
    } catch (const std::exception &e) {
        const QString known = net().translator ? net().translator(e) : QString();
        if (known.isEmpty())
            Report(EventContext(receiver, event), QString::fromUtf8(e.what()));
        else
            ReportKnown(EventContext(receiver, event), QString::fromUtf8(e.what()), known);
    } catch (...) {
        Report(EventContext(receiver, event), QStringLiteral("(不明な例外)"));
    }
    return false;
}

void TSafeApplication::SetReporter(Reporter reporter)
{
    net().reporter = std::move(reporter);
}

int TSafeApplication::CaughtCount() { return net().caught; }

QString TSafeApplication::EventContext(QObject *receiver, const QEvent *event)
{
    QString c = describe(receiver);
    if (auto *w = qobject_cast<QWidget *>(receiver)) {
        if (QWidget *top = w->window(); top && top != w)
            c += QStringLiteral(" in ") + describe(top);
        if (!w->window()->windowTitle().isEmpty())
            c += QStringLiteral(" \"%1\"").arg(w->window()->windowTitle());
    }
    if (event) {
        const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        c += QStringLiteral(", event ") + (type ? QString::fromLatin1(type) : QString::number(event->type()));
    }
    return c;
}

void TSafeApplication::SetTranslator(Translator translator)
{
    net().translator = std::move(translator);
}

namespace {

// Counts and logs one caught exception, then `show`s it, unless a box of
// the net is open already: a failing repaint or timer cannot stack boxes.
void reportOnce(const QString &context, const QString &what, bool known, const std::function<void()> &show)
{
    NetState &s = net();
    ++s.caught;
    if (known)
        qCWarning(lcEvents).noquote() << "exception left an event handler:" << context << "--" << what;
    else
        qCCritical(lcEvents).noquote() << "exception left an event handler:" << context << "--" << what;
    if (s.showing)
        return;
    s.showing = true;
    struct Clear {
        ~Clear() { net().showing = false; }
    } clear;
    show();
}

}  // namespace

void TSafeApplication::ReportKnown(const QString &context, const QString &what, const QString &text)
{
    reportOnce(context, what, true, [&text] { MessageBox::warning(text, QApplication::activeWindow()); });
}

void TSafeApplication::Report(const QString &context, const QString &what)
{
    reportOnce(context, what, false, [&] {
        if (net().reporter) {
            net().reporter(context, what);
            return;
        }
        MessageBox::Request r;
        r.icon = MessageBox::Icon::Error;
        r.text = kEventErrorText;
        r.detail = what;
        MessageBox::show(r, QApplication::activeWindow());
    });
}

}  // namespace ui
