#pragma once
// Collects the failures QAbstractItemModelTester reports as warnings, while
// an instance lives, so a test can expect none.

#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TesterFailures {
    static QStringList &list()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
    TesterFailures()
    {
        list().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type != QtDebugMsg && type != QtInfoMsg && msg.contains(QLatin1String("FAIL")))
                list() << msg;
        });
    }
    ~TesterFailures() { qInstallMessageHandler(previous); }
};
