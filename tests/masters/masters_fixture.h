#pragma once
// The data modules on a fresh database, a private settings folder, message
// boxes answered from a queue and recorded, and helpers to type into a
// window and to act on a modal window once it shows.

#include "tests/app/dialogs/dialog_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

class MastersFixture : public DialogFixture {
protected:
    // Types `text` into `edit` in place of what it holds, as a user would.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else {
            // Committed through the input method, as Japanese text arrives.
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(edit, &commit);
        }
    }
    // Runs `act` on the next modal window once it is shown.
    static void onModal(std::function<void(QWidget *)> act)
    {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, poll] {
            if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible())
                act(w);
            else
                QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(10, *poll);
    }
    void exec(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.execute();
    }
    double real(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return !s.fetch() || s.isNull(0) ? -1 : s.asDouble(0);  // -1: no row or NULL
    }
};
