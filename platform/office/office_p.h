#pragma once
// What the cold and the warm conversion share.

#include "platform/office/office.h"

#include <QByteArray>
#include <QString>

namespace office::detail {

PdfResult Fail(PdfResult::Status status, const QString &error);
bool WriteFile(const QString &path, const QByteArray &bytes);
// The settings of a private LibreOffice profile folder (formulas recalculated
// on every load, no first-start dialogs).
bool WriteProfileSettings(const QString &profile);
// Copies `from` beside `to` under a temporary name and renames it into place,
// so that `to` is only ever replaced by a complete file.
bool Publish(const QString &from, const QString &to, QString *why);
QString TimedOutText(int timeoutMs);
QString CancelledText();
QString MissingProgramText();

}  // namespace office::detail
