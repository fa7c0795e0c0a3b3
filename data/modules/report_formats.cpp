/*
 * Translates between format kinds and their texts, picks the template path, looks for documents
 * that use a format, and writes or tests mark columns. KindOf and KindText are inverses for the
 * four kinds. FirstUse supplies the kind that InUseText words as a refusal, and
 * FORMAT_NOT_USED_CHK reduces the same search to yes or no. Nothing is remembered between calls:
 * the answers come from the arguments, the connection or the dataset's current row.
 */
#include "data/modules/report_formats.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

namespace report_formats {

std::optional<FormatKind> KindOf(const QString &formatKubun)
{
    if (formatKubun == kEstimate)
        return FormatKind::Estimate;
    if (formatKubun == kInvoice)
        return FormatKind::Invoice;
    if (formatKubun == kOrder)
        return FormatKind::Order;
    if (formatKubun == kAcknowledgement)
        return FormatKind::Acknowledgement;
    return std::nullopt;
}

QString KindText(FormatKind kind)
{
    switch (kind) {
    case FormatKind::Estimate:
        return kEstimate;
    case FormatKind::Invoice:
        return kInvoice;
    case FormatKind::Order:
        return kOrder;
    case FormatKind::Acknowledgement:
        return kAcknowledgement;
    }
    // Reached only by a value outside the four enumerators.
    return {};
}

QString TemplatePath(const QString &kind, const QString &taxPrint, const QString &xlsPath1, const QString &xlsPath2)
{
    if (kind == kEstimate)
        return taxPrint == kTaxPrinted ? xlsPath1 : xlsPath2;
    // An unknown kind also ends here and gets the first path; taxPrint matters for estimates
    // alone.
    return xlsPath1;
}

QString TemplatePath(const QString &kind, const QString &taxPrint, const ds::ClientDataSet *format)
{
    if (!format || !format->Active() || format->IsEmpty())
        return {};
    // A missing column reads as an empty path instead of raising an error.
    auto text = [format](const char *name) {
        const ds::Field *f = format->FindField(QString::fromLatin1(name));
        return f ? f->AsString() : QString();
    };
    return TemplatePath(kind, taxPrint, text("XLS_PATH1"), text("XLS_PATH2"));
}

std::optional<FormatKind> FirstUse(fb::Connection &c, const QString &formatId)
{
    static const struct {
        const char *sql;
        FormatKind kind;
    } counts[] = {
        {"SELECT COUNT(*) AS SU FROM T_MITSUMORI WHERE FORMAT_ID = :FORMAT_ID", FormatKind::Estimate},
        {"SELECT COUNT(*) AS SU FROM T_SEIKYU WHERE FORMAT_ID = :FORMAT_ID", FormatKind::Invoice},
        {"SELECT COUNT(*) AS SU FROM T_TYUMON WHERE H_FORMAT_ID = :FORMAT_ID", FormatKind::Order},
        {"SELECT COUNT(*) AS SU FROM T_TYUMON WHERE U_FORMAT_ID = :FORMAT_ID", FormatKind::Acknowledgement},
    };
    // Stops at the first count above zero, so a format used by both an invoice and an order
    // reports Invoice and T_TYUMON is not queried.
    for (const auto &count : counts) {
        fb::Statement q(c, QString::fromLatin1(count.sql));
        q.set(QStringLiteral("FORMAT_ID"), formatId);
        q.open();
        const qint64 n = q.fetch() ? q.asInt64(0) : 0;
        q.close();
        if (n > 0)
            return count.kind;
    }
    return std::nullopt;
}

bool FORMAT_NOT_USED_CHK(fb::Connection &c, const QString &formatId) { return !FirstUse(c, formatId); }

QString InUseText(FormatKind use)
{
    // Orders and acknowledgements are both T_TYUMON rows, told apart only by the column that holds
    // the format.
    const QString kind = use == FormatKind::Acknowledgement ? kOrder : KindText(use);
    return kind + QStringLiteral("で使用されているので削除できません。");
}

bool PutMark(ds::ClientDataSet &d, const QString &field, bool on, const QString &mark)
{
    ds::Field &f = d.FieldByName(field);
    // With `on`, a column holding "●" is rewritten to "○", while one already holding "○" is left
    // alone. The IsNull test makes a null column count as different even if `mark` is empty. With
    // `on` false, any non-null value is cleared, whatever mark it is.
    const bool write = on ? f.AsString() != mark || f.IsNull() : !f.IsNull();
    if (!write)
        return false;
    // A row already being edited or inserted keeps its state and pending values. Nothing is posted
    // here, so that remains with the caller.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    if (on)
        f.SetAsString(mark);
    else
        f.Clear();
    return true;
}

bool HasMark(const ds::ClientDataSet &d, const QString &field, const QString &mark)
{
    const ds::Field *f = d.FindField(field);
    return f && !f->IsNull() && f->AsString() == mark;
}

}  // namespace report_formats
