#pragma once
// A folder of the test's own for the settings store and the grid layouts of
// the windows under test. Enter() in SetUp points the registry at it and the
// grid folder into its "grids"; Leave() in TearDown (or its going) puts the
// program's settings back as Enter() found them.

#include "app/settings/main_settings.h"
#include "platform/os/registry.h"

#include <QTemporaryDir>

class TestHome {
public:
    ~TestHome() { Leave(); }

    // False when the folder could not be made.
    bool Enter()
    {
        if (!dir_.isValid())
            return false;
        os::Registry::SetRootFolder(dir_.path());
        kept_ = settings::Current();
        entered_ = true;
        settings::Current().GRIDPass = dir_.filePath(QStringLiteral("grids"));
        return true;
    }
    void Leave()
    {
        if (entered_)
            settings::Current() = kept_;
        entered_ = false;
    }

    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    TMainSettings kept_;
    bool entered_ = false;
};
