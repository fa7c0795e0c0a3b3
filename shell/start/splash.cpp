#include "shell/start/splash.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QVersionNumber>

TF_splash::TF_splash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_splash"));
    setFixedSize(307, 228);

    auto *upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("Panel1"));
    upper->setAutoFillBackground(true);
    QPalette white = upper->palette();
    white.setColor(QPalette::Window, Qt::white);
    upper->setPalette(white);

    auto *picture = new QLabel(QStringLiteral("QuillmarkVela3"), upper);
    QFont big = picture->font();
    big.setPointSize(20);
    big.setBold(true);
    picture->setFont(big);
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("color: #2f5d8a;"));

    auto *versionCaption = new QLabel(QStringLiteral("version."), upper);
    L_VERSION = new QLabel(upper);
    L_VERSION->setObjectName(QStringLiteral("L_VERSION"));
    auto *versionRow = new QHBoxLayout;
    versionRow->addStretch();
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(L_VERSION);
    versionRow->addSpacing(12);

    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->addStretch();
    upperLayout->addWidget(picture);
    upperLayout->addStretch();
    upperLayout->addLayout(versionRow);

    auto *notice = new QLabel(QStringLiteral("工事・見積・請求の業務管理\n起動しています。しばらくお待ちください。"), this);
    notice->setObjectName(QStringLiteral("Panel2"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(upper, 3);
    layout->addWidget(notice, 1);
}

QString TF_splash::GetProductVersion()
{
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    if (v.isNull())
        return QString();
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

void TF_splash::MakeSplash()
{
    L_VERSION->setText(GetProductVersion());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    repaint();
    QCoreApplication::processEvents();
}
