#include "app/start/windows.h"

#include "app/main/f_main.h"
#include "app/maintenance/backup_dialog.h"
#include "app/maintenance/restore_dialog.h"
#include "app/maintenance/zip_update_dialog.h"

namespace start {

void RegisterWindows()
{
    // Maintenance.
    TF_main::RegisterDialog(QStringLiteral("TF_backup"), [](TF_main &owner) {
        TF_backup dlg(&owner);
        dlg.exec();
        return true;
    });
    TF_main::RegisterDialog(QStringLiteral("TF_restore"), [](TF_main &owner) {
        TF_restore dlg(&owner);
        dlg.exec();
        return true;
    });
    TF_main::RegisterDialog(QStringLiteral("A_AUTO_BACKUP"), [](TF_main &owner) {
        RunAutoBackup(&owner);
        return true;
    });
    TF_main::RegisterWindow(QStringLiteral("TF_zip_update"),
                            [](TF_main &owner) -> QWidget * { return new TF_zip_update(&owner); });
}

}  // namespace start
