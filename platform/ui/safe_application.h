#pragma once
// The program's application object: the last line of defence against an
// exception that leaves an event handler. Such an exception is caught where
// Qt dispatches the event, written to the log with the receiver and the
// event, and shown once as "エラーが発生しました。" with its own text as the
// detail; the program goes on. Nothing is saved or discarded here: open
// documents keep their edits for the user to save.

#include <QApplication>
#include <QString>

#include <functional>

namespace ui {

inline const QString kEventErrorText = QStringLiteral("エラーが発生しました。");

class TSafeApplication : public QApplication {
    Q_OBJECT
public:
    // Also sets the program's style: the desktop's, with Alt alone opening
    // a window's menu bar. Every line edit it shows takes the tabs and line
    // breaks of a paste as spaces (FoldPastedLineBreaks).
    TSafeApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // What is shown for a caught exception: by default the error box
    // (kEventErrorText, `what` as its detail). Tests put their own in; an
    // empty reporter restores the box.
    using Reporter = std::function<void(const QString &context, const QString &what)>;
    static void SetReporter(Reporter reporter);

    // Names a caught exception in the program's own words when it can (the
    // line to the server gone): that text is shown as a warning instead of
    // the error box. Empty: not one it knows. The program sets it once its
    // data modules exist; an empty translator names none.
    using Translator = std::function<QString(const std::exception &)>;
    static void SetTranslator(Translator translator);

    // Logs and shows one caught exception. While its box is open, further
    // exceptions are logged only, so that a failing repaint or timer cannot
    // stack boxes.
    static void Report(const QString &context, const QString &what);
    // Logs and shows one caught exception that `translator` named.
    static void ReportKnown(const QString &context, const QString &what, const QString &text);

    // "<class> \"<object name>\" in <window class> \"<title>\", event <type>".
    static QString EventContext(QObject *receiver, const QEvent *event);

    // How many exceptions were caught in this run.
    static int CaughtCount();
};

}  // namespace ui
