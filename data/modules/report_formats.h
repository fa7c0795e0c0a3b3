#pragma once
// The report format (T_FORMAT): its four document kinds, the template book a
// document is written into, the marks of a format row and the test whether
// any document still uses a format.

#include <QString>

#include <optional>

namespace ds {
class ClientDataSet;
}
namespace fb {
class Connection;
}

namespace report_formats {

// FORMAT_KUBUN, also the CALL of the pickers and of the print jobs.
inline const QString kEstimate = QStringLiteral("見積書");
inline const QString kInvoice = QStringLiteral("請求書");
inline const QString kOrder = QStringLiteral("注文書");
inline const QString kAcknowledgement = QStringLiteral("注文請書");

// TAX_PRINT of an estimate whose tax is printed on the cover.
inline const QString kTaxPrinted = QStringLiteral("消費税出力");

// The marks of the mark columns ("○" U+25CB, "●" U+25CF).
inline const QString kMark = QStringLiteral("○");
inline const QString kHiddenOnlyMark = QStringLiteral("●");

enum class FormatKind { Estimate, Invoice, Order, Acknowledgement };

// The kind of a FORMAT_KUBUN; none for any other text.
std::optional<FormatKind> KindOf(const QString &formatKubun);
QString KindText(FormatKind kind);

// The template book of a document of `kind` (a FORMAT_KUBUN or a print
// job's CALL) with the format's two paths: an estimate takes XLS_PATH1 when
// its TAX_PRINT is "消費税出力" and XLS_PATH2 for any other value; invoices,
// order forms and acknowledgements always XLS_PATH1.
QString TemplatePath(const QString &kind, const QString &taxPrint, const QString &xlsPath1,
                     const QString &xlsPath2);
// The same from the current row of a format dataset; empty when the dataset
// is closed or empty.
QString TemplatePath(const QString &kind, const QString &taxPrint, const ds::ClientDataSet *format);

// The first kind of document that refers to a format, in the order the
// counts run: estimates (T_MITSUMORI.FORMAT_ID), invoices
// (T_SEIKYU.FORMAT_ID), order forms (T_TYUMON.H_FORMAT_ID), order
// acknowledgements (T_TYUMON.U_FORMAT_ID). The company defaults do not
// count. None when nothing uses it. The id is bound, never spliced; a
// database error propagates.
std::optional<FormatKind> FirstUse(fb::Connection &c, const QString &formatId);
// True when no document refers to the format.
bool FORMAT_NOT_USED_CHK(fb::Connection &c, const QString &formatId);
// The refusal of a deletion for that use: "<kind>で使用されているので削除で
// きません。" (an acknowledgement names "注文書").
QString InUseText(FormatKind use);

// Writes a mark column only when it changes: `mark` when `on` and the column
// holds something else, NULL when not `on` and the column is not NULL. The
// dataset is put into edit first when it is browsing and a write is due.
// True when it wrote.
bool PutMark(ds::ClientDataSet &d, const QString &field, bool on, const QString &mark = kMark);
// A column's mark test: equal to `mark` (anything else counts as not set).
bool HasMark(const ds::ClientDataSet &d, const QString &field, const QString &mark = kMark);

}  // namespace report_formats
