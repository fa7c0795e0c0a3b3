#pragma once
// The reservation of a new document row as every opener runs it: the
// reserving routine (INSERT_T_MITSUMORI, INSERT_T_SEIKYU) is called once
// more after a second when it hands back no id, and a second failure is
// reported in the opener's words.

#include <QString>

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
