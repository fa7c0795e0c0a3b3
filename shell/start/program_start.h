#pragma once
// The program's main block: one ordinary instance at a time, the start-up
// picture, the data modules and the main window in their fixed order.

#include <QStringList>

class QApplication;
namespace os { class SingleInstance; }

namespace start {

// Name of the single-instance lock and channel.
inline constexpr const char *kInstanceName = "KESTREL6Mutex";

// The question of a second ordinary start.
QString SecondStartQuestion();

enum class InstanceDecision {
    StartOwning,         // the first ordinary start: owns the lock
    StartWithoutOwning,  // a command-line start, or a second start wanted
    HandedOver,          // the running instance was asked to come forward
};

// Step 2 of the main block. A start with a non-empty first argument neither
// asks nor takes the lock.
InstanceDecision DecideInstance(os::SingleInstance &instance, const QStringList &args);

// The settings file is checked before anything reads it: a damaged file is
// kept aside under a name that says so, the run starts from the defaults
// and the user is told once. True when the file was damaged.
bool CheckSettingsFile();
QString DamagedSettingsText(const QString &keptAs);

// Values of the wrong kind in a readable settings file ("DBPath": 12345, a
// key that holds no values): each named to the user once, the file copied
// aside before anything is written back, the run on the defaults of those
// values. True when there were any.
bool CheckSettingsValues();
QString WrongSettingsText(const QStringList &names, const QString &keptAs);

// The whole start; returns the exit code of the run.
int RunProgram(QApplication &app);

// "yyyy/MM/dd" for the whole run, whatever the desktop's regional settings.
void FixDateFormat();

}  // namespace start
