#pragma once
// Open and save file dialogs behind one small facade, so that tests answer
// them instead of a user (as the message boxes do).

#include <QString>

#include <functional>

class QWidget;

namespace FilePrompt {

enum class Kind { Open, Save };

struct Request {
    Kind kind = Kind::Open;
    QString title;
    QString filter;            // Qt filter text, e.g. "CSVファイル (*.csv)"
    QString folder;            // starting folder
    QString fileName;          // proposed (save) or preselected (open) file name
    QString defaultSuffix;     // appended to a typed name without one (save)
};

// The chosen path, or an empty text when cancelled. Open dialogs accept only
// existing files; save dialogs ask before overwriting.
QString ask(const Request &req, QWidget *parent = nullptr);

// Tests install an answerer; every request goes to it instead of a window.
using Answerer = std::function<QString(const Request &)>;
void setAnswerer(Answerer answerer);

}  // namespace FilePrompt
