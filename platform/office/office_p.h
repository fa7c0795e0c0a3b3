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
// A fontconfig file in `folder` that takes the system's configuration and
// maps the font names the documents ask for to the fonts installed here
// ("OCRB" to OCR-B, "ＭＳ Ｐ明朝" to IPA P明朝); its path, empty when it
// cannot be written. The converter runs with FONTCONFIG_FILE set to it.
QString WriteFontConfig(const QString &folder);
// Copies `from` beside `to` under a temporary name and renames it into place,
// so that `to` is only ever replaced by a complete file.
bool Publish(const QString &from, const QString &to, QString *why);
QString TimedOutText(int timeoutMs);
QString CancelledText();
QString MissingProgramText();

}  // namespace office::detail
