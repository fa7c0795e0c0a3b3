#pragma once
// The one way the program asks and tells the user something: message boxes
// with Japanese button texts and a stated default button. This part has no
// widgets, so the data layer and the document core use it too; the window
// layer installs the presenter that shows the real box (ui::InstallPrompts),
// and tests install an answerer instead of a user.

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
    // The window the box stands over, as show() settled it (set by show()).
    QWidget *parent = nullptr;
};

// Hands the request to the answerer when one is installed, else to the
// presenter. With neither (a program without windows) the text goes to the
// log and the default button is the answer.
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

// The window layer's way of showing a request (a modal box).
using Presenter = std::function<Result(const Request &, QWidget *)>;
void setPresenter(Presenter presenter);

// The window layer's rule for the window a box stands over, given the one
// the caller named (or none): the window that asks, so that a box raised
// in an editor stays over that editor. Without a rule the named one.
using OwnerRule = std::function<QWidget *(QWidget *named)>;
void setOwnerRule(OwnerRule rule);

}  // namespace MessageBox
