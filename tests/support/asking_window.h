#pragma once
// An editor stand-in for the stop tests: it holds unsaved work, its close
// asks "変更を保存しますか？" and keeps the window open on "キャンセル", and
// its recovery copy is a small file named after "E-1.txt".

#include "app/frame/stop_request.h"
#include "platform/ui/message_box.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QString>

class AskingWindow : public QDialog, public stop::IRecoverable {
public:
    using QDialog::QDialog;
    bool HasUnsavedWork() const override { return true; }
    QString WriteRecoveryCopy(const QString &folder) override
    {
        const QString path = stop::UniqueRecoveryPath(folder, QStringLiteral("E-1.txt"));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("kept") == 4 ? path : QString();
    }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (MessageBox::confirm(QStringLiteral("変更を保存しますか？"), MessageBox::Buttons::YesNoCancel,
                                MessageBox::Result::Yes, this) == MessageBox::Result::Cancel)
            e->ignore();
    }
};
