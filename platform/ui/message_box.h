#pragma once
// The one way the program shows message boxes: Japanese button texts, a stated
// default button, and a hook through which tests answer instead of a user.

#include <QString>

#include <functional>

class QWidget;

namespace MessageBox {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Result { Ok, Cancel, Yes, No };

struct Request {
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Result defaultButton = Result::Ok;
    QString text;
    QString caption;
    QString detail;  // shown behind the box's "詳細" button (an engine's own text)
};

// Shows the box modally (or hands it to the installed answerer).
Result show(const Request &req, QWidget *parent = nullptr);

// Shortcuts used everywhere.
void error(const QString &text, QWidget *parent = nullptr);
void warning(const QString &text, QWidget *parent = nullptr);
void information(const QString &text, QWidget *parent = nullptr);
void plain(const QString &text, QWidget *parent = nullptr);
Result confirm(const QString &text, Buttons buttons, Result defaultButton, QWidget *parent = nullptr);

// Tests install an answerer; every request is passed to it instead of a window.
using Answerer = std::function<Result(const Request &)>;
void setAnswerer(Answerer answerer);

}  // namespace MessageBox
