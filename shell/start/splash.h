#pragma once
// The start-up picture shown while the program connects.

#include <QWidget>

class QLabel;

class TF_splash : public QWidget {
    Q_OBJECT
public:
    explicit TF_splash(QWidget *parent = nullptr);

    // Shows the picture and paints it at once (the event loop is not
    // running yet).
    void MakeSplash();
    static QString GetProductVersion();

    QLabel *L_VERSION = nullptr;
};
