#include "editors/window/output_steps.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/pick_lists.h"
#include "data/modules/report_formats.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

namespace window {

namespace {

QString text(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

}  // namespace

const QString NoFormatText = QStringLiteral("帳票書式が選ばれていません。");
const QString NoHiddenLevelText = QStringLiteral("隠し階層が存在しません。書式の設定を見直してください");

QString MissingTemplateText(const QString &taxPrint, const QString &path)
{
    if (taxPrint.isEmpty())
        return QStringLiteral("テンプレートファイルが見つかりません。\r\n\r\n") + path;
    return taxPrint + QStringLiteral(" のテンプレートファイルが見つかりません。\r\n\r\n") + path;
}

QString ProposedFileName(const QString &saveFileName, const QString &formatName, const QString &number,
                         const QString &kojiName, const QString &suffix)
{
    QString name = saveFileName == u"No" ? formatName + QStringLiteral(" No") + number
                                         : formatName + u' ' + kojiName;
    // characters no file name may hold are dropped
    name.remove(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\r\n])")));
    return name + suffix;
}

bool ChooseFormat(QWidget &owner, ds::ClientDataSet &h, TDM_db_lookup &lookup, const QString &call)
{
    return ChooseFormat(owner, h, lookup, call, FormatFields{});
}

bool LocateFormat(QWidget &owner, const ds::ClientDataSet &header, TDM_db_lookup &lookup)
{
    return LocateFormat(owner, header, lookup, FormatFields{});
}

bool ChooseFormat(QWidget &owner, ds::ClientDataSet &h, TDM_db_lookup &lookup, const QString &call,
                  const FormatFields &fields)
{
    if (!text(h, fields.name).isEmpty())
        return true;
    if (!PickLists)
        return false;
    PickRequest request;
    request.call = call;
    request.locate = text(h, fields.id);
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Format, request, &owner);
    // the list may have changed the formats
    if (ds::ClientDataSet *format = lookup.CDS_T_FORMAT)
        format->Refresh();
    owner.update();
    if (!picked || picked->value.isEmpty())
        return false;
    if (h.State() != ds::DataSetState::Edit && h.State() != ds::DataSetState::Insert)
        h.Edit();
    h.FieldByName(QString::fromLatin1(fields.id)).SetAsString(picked->value);
    h.Post();
    return true;
}

bool LocateFormat(QWidget &owner, const ds::ClientDataSet &header, TDM_db_lookup &lookup,
                  const FormatFields &fields)
{
    ds::ClientDataSet *format = lookup.CDS_T_FORMAT;
    const QString formatId = text(header, fields.id);
    if (!format || !format->Active() || formatId.isEmpty() || !format->Locate(QStringLiteral("FORMAT_ID"), formatId)) {
        MessageBox::error(NoFormatText, &owner);
        return false;
    }
    return true;
}

bool TemplateExists(QWidget &owner, TDM_db_lookup &lookup, const QString &kind, const QString &taxPrint,
                    const EditFormatFn &editFormat)
{
    ds::ClientDataSet *format = lookup.CDS_T_FORMAT;
    if (!format || !format->Active() || format->IsEmpty())
        return false;
    const QString path = report_formats::TemplatePath(kind, taxPrint, format);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return true;
    MessageBox::error(MissingTemplateText(taxPrint, path), &owner);
    owner.update();
    if (!editFormat)
        return false;
    const QString formatId = text(*format, "FORMAT_ID");
    const bool saved = editFormat(&owner, formatId);
    owner.update();
    if (!saved)
        return false;
    // The format as saved; its template is looked for again, as the
    // output would fail on a template that is still missing.
    format->Refresh();
    if (!format->Locate(QStringLiteral("FORMAT_ID"), formatId))
        return false;
    const QString again = report_formats::TemplatePath(kind, taxPrint, format);
    if (!again.isEmpty() && QFileInfo(again).isFile())
        return true;
    MessageBox::error(MissingTemplateText(taxPrint, again), &owner);
    owner.update();
    return false;
}

bool PrintsHiddenOnly(TDM_db_lookup &lookup)
{
    const ds::ClientDataSet *format = lookup.CDS_T_FORMAT;
    return format && text(*format, "HIDE_CHILD_PRINT_FLG") == QStringLiteral("●");
}

}  // namespace window
