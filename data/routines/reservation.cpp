#include "data/routines/reservation.h"

#include "data/modules/dm_db_m.h"
#include "platform/prompt/message_box.h"

#include <QThread>

std::optional<QString> ReserveWithRetry(const std::function<QString()> &reserve, const QString &failText,
                                        QWidget *owner)
{
    QString id = reserve();
    if (id.isEmpty() || id == TDM_db_m::NO_ID) {
        if (ReserveRetryWait)
            ReserveRetryWait(kReserveRetryMs);
        else
            QThread::msleep(kReserveRetryMs);
        id = reserve();
    }
    if (id.isEmpty() || id == TDM_db_m::NO_ID) {
        MessageBox::error(failText, owner);
        return std::nullopt;
    }
    return id;
}
