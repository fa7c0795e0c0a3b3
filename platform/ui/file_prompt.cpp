/*
 * Passes a file request to the installed answerer if there is one, and otherwise runs a modal
 * dialog set up from the request.
 */
#include "platform/ui/file_prompt.h"

#include <QFileDialog>

namespace FilePrompt {

namespace {
Answerer &answerer()
{
    // Created on first use, so it is ready however early setAnswerer is called; while it is empty,
    // ask opens the dialog.
    static Answerer a;
    return a;
}
}  // namespace

void setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

QString ask(const Request &req, QWidget *parent)
{
    if (answerer())
        return answerer()(req);

    QFileDialog dlg(parent, req.title, req.folder, req.filter);
    if (req.kind == Kind::Open) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::ExistingFile);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // The option is a negative one: false keeps the overwrite question.
        dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (!req.defaultSuffix.isEmpty())
            dlg.setDefaultSuffix(req.defaultSuffix);
    }
    if (!req.fileName.isEmpty())
        dlg.selectFile(req.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

}  // namespace FilePrompt
