#include "masters/master_code.h"

#include "data/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/custmor_sub.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

namespace masters {

std::optional<QString> ProposeNextCode(QWidget *owner, const QString &table, const QString &idField,
                                       const QString &codeField, const QString &ownId)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    const QString where = QStringLiteral("FROM  %1 WHERE  %2 <> :OWN_ID ").arg(table, idField);
    std::optional<qint64> maxNumber;
    try {
        fb::Statement q(DM_db_m->SQLC_DB,
                        QStringLiteral("SELECT  MAX(CAST(%1 AS INTEGER)) AS MAX_CD ").arg(codeField) + where);
        q.set(QStringLiteral("OWN_ID"), ownId);
        q.open();
        if (q.fetch() && !q.isNull(0))
            maxNumber = q.asInt64(0);
    } catch (const std::exception &) {
        MessageBox::warning(kCustNotNumericText, owner);
        return std::nullopt;
    }
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Question, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, kCustNumberQuestion, {}},
        owner);
    if (r != MessageBox::Result::Yes)
        return std::nullopt;
    QString maxText;
    fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT  MAX(%1) AS MAX_CD ").arg(codeField) + where);
    q.set(QStringLiteral("OWN_ID"), ownId);
    q.open();
    if (q.fetch() && !q.isNull(0))
        maxText = q.asString(0);
    return NextCode(maxNumber, maxText);
}

}  // namespace masters
