#pragma once
// The reservation of a new document row as every opener runs it: the
// reserving routine (INSERT_T_MITSUMORI, INSERT_T_SEIKYU) is called once
// more after a second when it hands back no id, and a second failure is
// reported in the opener's words.

#include <QString>
#include <QStringList>

#include <cstdint>

#include <functional>
#include <optional>

class QWidget;

inline const QString kMitsumoriReserveFailText = QStringLiteral("見積No取得に失敗しました。再度実行してください。");
inline const QString kSeikyuReserveFailText = QStringLiteral("請求No取得に失敗しました。再度実行してください。");
inline const QString kTyumonReserveFailText = QStringLiteral("注文No取得に失敗しました。再度実行してください。");

// The new id, or nothing after two failures (`failText` has been shown as
// an error over `owner`). `reserve` returns TDM_db_m::NO_ID on failure.
std::optional<QString> ReserveWithRetry(const std::function<QString()> &reserve, const QString &failText,
                                        QWidget *owner);

// The pause between the two attempts (1000 ms); tests replace it.
inline constexpr int kReserveRetryMs = 1000;
inline std::function<void(int ms)> ReserveRetryWait;

// ---- The record of reserved rows (T_RESERVED_ROW) ----

namespace fb {
class Connection;
}

namespace reserved_rows {

// Notes inside the reservation's open transaction on `c` that row `id` of
// `table` was reserved by this attachment, with the number it was given
// (an order: its estimate `owner` and its `sequence` there). A database
// whose record table is not made yet is reserved in without the note.
void Record(fb::Connection &c, const QString &table, const QString &id, const QString &number,
            const QString &owner = {}, int sequence = 0);

// Removes the reserved rows that were never stored and whose reserving
// attachment is no longer among the engine's attachments (its workstation
// was killed or cut off); a row another live attachment reserved stays,
// however old. A user who does not see every attachment (neither SYSDBA,
// the database's owner nor RDB$ADMIN) judges only the rows reserved under
// its own user name. Each row is removed in a transaction of its own; a row
// that cannot be removed now (held, the connection busy) is left for the
// next time. The numbers of the removed rows stay given. The rows removed.
int RemoveAbandoned(fb::Connection &c);
// Removes the reserved rows that no record names (left by a release that
// kept none), never stored, when this attachment sees every attachment
// (SYSDBA, the owner, RDB$ADMIN) and finds no other workstation's: then no
// one can be editing them. Their numbers stay given. The rows removed.
int RemoveUnrecorded(fb::Connection &c);
// After `c` was attached anew (the line to the server was lost and the
// workstation reconnected): the records of attachment `previous` become the
// new attachment's, so the rows this workstation still edits are not taken
// for a gone workstation's. The records carried over (0 when `previous` is
// 0 or the attachment in use); nothing when they could not be carried over
// now (the caller keeps `previous` and tries again at its next reconnect).
std::optional<int> CarryOver(fb::Connection &c, int64_t previous);
// Removes the reserved rows of this attachment that were never stored (the
// program ends without its editors closing). The rows removed.
int RemoveOwn(fb::Connection &c);

// The numbers once given to reserved rows of `table` that were removed so.
QStringList GivenNumbers(fb::Connection &c, const QString &table);
// The greatest sequence once given to a removed reserved order of estimate
// `mId`; 0 when none.
int GivenSequence(fb::Connection &c, const QString &mId);

}  // namespace reserved_rows
