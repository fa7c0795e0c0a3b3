/*
 * Connects the main window to the dialogs and windows it opens by name, so that TF_main needs no
 * direct knowledge of their classes here. Each registration stores a function under a text key,
 * and the dialog itself is built when that function is run. RegisterWindows must therefore run
 * before the first of these names is asked for.
 */
#include "app/start/windows.h"

#include "app/dialogs/kaisya_dialog.h"
#include "app/dialogs/kankyo_dialog.h"
#include "app/dialogs/lock_dialog.h"
#include "app/dialogs/password_dialogs.h"
#include "app/main/f_main.h"
#include "app/maintenance/backup_dialog.h"
#include "app/maintenance/restore_dialog.h"
#include "app/maintenance/zip_update_dialog.h"
#include "lists/window/list_window.h"
#include "masters/master_pick_lists.h"
#include "masters/buzai.h"
#include "masters/customers.h"
#include "masters/hattyusaki.h"
#include "masters/syain.h"

namespace start {

void RegisterWindows()
{
    // The editors' pick lists.
    static masters::TMasterPickLists pickLists;
    // The object is static because the global pointer goes on being used after this function
    // returns.
    PickLists = &pickLists;

    // Settings.
    TF_main::RegisterDialog(QStringLiteral("TF_kankyo"), [](TF_main &m) { return TF_kankyo::Run(m); });
    TF_main::RegisterDialog(QStringLiteral("TF_kaisya"), [](TF_main &m) { return TF_kaisya::Run(m); });
    TF_main::RegisterDialog(QStringLiteral("TF_password"), [](TF_main &m) { return TF_password::Run(m); });
    TF_main::RegisterDialog(QStringLiteral("TF_lock_password"),
                            [](TF_main &m) { return TF_lock_password::Run(m); });
    TF_main::RegisterDialog(QStringLiteral("TF_lock_sub"), [](TF_main &m) { return TF_lock_sub::Run(m); });

    // Maintenance.
    TF_main::RegisterDialog(QStringLiteral("TF_backup"), [](TF_main &owner) {
        // Built on the stack and run modally, so it is gone when the function returns. The result
        // of exec is not passed on: true is returned even after a cancel.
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
    // Masters.
    masters::RegisterCustomerWindow();
    masters::RegisterSupplierWindow();
    masters::RegisterEmployeeWindow();
    masters::RegisterMaterialWindow();
    // Document lists.
    lists::RegisterEstimateListWindow();

    // Made with new, unlike the dialogs above, because the widget is handed back to the caller and
    // must outlive this call.
    TF_main::RegisterWindow(QStringLiteral("TF_zip_update"),
                            [](TF_main &owner) -> QWidget * { return new TF_zip_update(&owner); });
}

}  // namespace start
