#include "app/main/f_main.h"

#include "data/dm_db_m.h"
#include "platform/os/registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>

TF_main *F_main = nullptr;

TF_main::TF_main(const QStringList &args, QWidget *parent)
    : QMainWindow(parent), args_(args)
{
    setObjectName(QStringLiteral("F_main"));
    setWindowTitle(QStringLiteral("QuillmarkVela3"));
    F_main = this;
    settings::SetCurrent(this);
    FormCreate();
}

TF_main::~TF_main()
{
    settings::SetCurrent(nullptr);
    if (F_main == this)
        F_main = nullptr;
}

void TF_main::FormCreate()
{
    OPEN_FLG = true;
    F_MITSUMORI_SUB_MODAL_FLG = false;
    BDRColor = settings::FromQColor(palette().color(QPalette::Mid));

    // The folder of the estimate editor's opening snapshots.
    const QString work = settings::CommonAppDataPath() + QStringLiteral("/TARNWICKS/KESTREL6");
    if (!QDir(work).exists() && QDir().mkpath(work))
        QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);

    {
        os::Registry reg;
        settings::LoadMainSettings(reg, *this);
    }
    if (DM_db_m) {
        DM_db_m->CONNECT_CHK_FLG = CONNECT_CHK_FLG;
        DM_db_m->TEMPLATE_PATH_CHK_FLG = TEMPLATE_PATH_CHK_FLG;
        DM_db_m->WindowOwner = this;
    }
    PlaceWindow();
}

void TF_main::PlaceWindow()
{
    QRect bounds;
    if (FirstTime == u"True") {
        const QScreen *screen = QGuiApplication::primaryScreen();
        bounds = settings::FirstStartBounds(screen ? screen->availableGeometry()
                                                   : settings::FallbackBounds());
    } else if (IsCommandLineStart()) {
        bool ok[4] = {};
        const int top = args_.value(1).toInt(&ok[0]);
        const int left = args_.value(2).toInt(&ok[1]);
        const int width = args_.value(3).toInt(&ok[2]);
        const int height = args_.value(4).toInt(&ok[3]);
        bounds = (ok[0] && ok[1] && ok[2] && ok[3]) ? QRect(left, top, width, height)
                                                     : settings::FallbackBounds();
    } else {
        bounds = StoredBounds.value_or(settings::FallbackBounds());
    }
    move(bounds.topLeft());
    resize(bounds.size());
}

void TF_main::WMUser()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void TF_main::BringToFront()
{
    if (!isVisible() || isMinimized())
        WMUser();
    raise();
    activateWindow();
}

bool TF_main::StartUp()
{
    if (!IsCommandLineStart()) {
        show();
        return true;
    }
    return OpenCommandLineEditor && OpenCommandLineEditor(*this);
}
