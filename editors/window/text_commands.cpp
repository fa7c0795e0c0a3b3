// The export of a document's text file, and the folders the file commands
// remember under the window's key.

#include "app/export/encode_dialog.h"
#include "app/frame/stop_request.h"
#include "app/settings/main_settings.h"
#include "editors/window/line_editor_window.h"
#include "editors/document/open_document.h"
#include "editors/window/output_commands.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace window {

namespace {

const QString kTextFilter = QStringLiteral("テキストファイル (*.txt)");

std::optional<QString> askEncoding(QWidget *owner)
{
    if (TOutputCommands::AskEncoding)
        return TOutputCommands::AskEncoding(owner);
    TF_encode dlg(owner);
    dlg.exec();
    if (!dlg.OK_FLG)
        return std::nullopt;
    return dlg.Encoding();
}

}  // namespace

const QString TOutputCommands::ExportDoneText = QStringLiteral("データのエクスポートが完了しました。");
const QString TOutputCommands::ImportQuestionText =
    QStringLiteral("データをインポートします。よろしいですか？\r\n\r\n※　現在のデータはクリアされます。");

QString RememberedFolder(const QString &key, const QString &name)
{
    os::Registry reg;
    QString folder;
    if (reg.OpenKey(key, false))
        folder = reg.ReadStr(name, QString());
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

void RememberFolder(const QString &key, const QString &name, const QString &file)
{
    os::Registry reg;
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteString(name, QFileInfo(file).absolutePath() + QLatin1Char('/'));
    reg.CloseKey();
    reg.Flush();
}

bool TOutputCommands::A_EXPORTExecute()
{
    if (LockedFor("EXPORT_FLG"))
        return false;
    if (!ExportReady())
        return false;
    doc_.PostAll();
    const RecalcAt at = RecalcFor("EXPORT_FLG");
    if (at == RecalcAt::BeforeChecks || (at == RecalcAt::BySetting && settings::Current().RECALC_FLG == u"True"))
        Recalc();
    if (!TANKA_KUBUN_CHECK() || !TAX_RITSU_CHECK())
        return false;
    if (at == RecalcAt::AfterChecks)
        Recalc();
    const std::optional<QString> encoding = askEncoding(&w_);
    w_.update();
    if (!encoding)
        return false;
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Save;
    r.title = QStringLiteral("ファイルの保存");
    r.filter = kTextFilter;
    r.defaultSuffix = QStringLiteral("txt");
    r.folder = RememberedFolder(QStringLiteral("ExportPath"));
    r.fileName = ProposedTextName();
    const QString path = FilePrompt::ask(r, &w_);
    if (path.isEmpty())
        return false;
    RememberFolder(QStringLiteral("ExportPath"), path);
    bool ok = false;
    {
        WaitCursor wait;
        ok = WriteText(path, *encoding);
    }
    if (ok) {
        MessageBox::information(ExportDoneText, &w_);
        w_.update();
    }
    return ok;
}

std::optional<bool> TOutputCommands::ImportText()
{
    if (!ExportReady() || doc_.LockCheck(true) || !profile_.readText)
        return std::nullopt;
    if (MessageBox::confirm(ImportQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, &w_) !=
        MessageBox::Result::Yes)
        return std::nullopt;
    w_.update();
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Open;
    r.title = QStringLiteral("ファイルを開く");
    r.filter = kTextFilter;
    r.folder = RememberedFolder(QStringLiteral("ImportPath"));
    const QString path = FilePrompt::ask(r, &w_);
    if (path.isEmpty())
        return std::nullopt;
    RememberFolder(QStringLiteral("ImportPath"), path);
    WaitCursor wait;
    return profile_.readText(doc_, path);
}

QString TOutputCommands::WriteRecoveryCopy(const QString &folder)
{
    if (!ExportReady())
        return {};
    doc_.PostAll();
    const QString path = stop::UniqueRecoveryPath(folder, ProposedTextName());
    return WriteText(path, QStringLiteral("UTF8")) ? path : QString();
}

}  // namespace window
