// The estimate editor's export and import of the document text file.

#include "app/export/encode_dialog.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_modes.h"
#include "editors/estimate/mitsumori_output_commands.h"
#include "editors/estimate/mitsumori_recalc_commands.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

namespace {

const QString kTextFilter = QStringLiteral("テキストファイル (*.txt)");

// An empty result means that the user cancelled, which differs from any encoding chosen. An
// installed AskEncoding replaces the dialog entirely.
std::optional<QString> askEncoding(QWidget *owner)
{
    if (TF_mitsumori_sub::AskEncoding)
        return TF_mitsumori_sub::AskEncoding(owner);
    TF_encode dlg(owner);
    dlg.exec();
    if (!dlg.OK_FLG)
        return std::nullopt;
    return dlg.Encoding();
}

}  // namespace

// Falls back to the documents folder both when the key cannot be opened and when nothing is stored
// under the name. The stored folder is not checked for existence.
QString TF_mitsumori_sub::RememberedFolder(const QString &name)
{
    os::Registry reg;
    QString folder;
    if (reg.OpenKey(TF_mitsumori_sub::RegistryKey(), false))
        folder = reg.ReadStr(name, QString());
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

// Stores the folder of the chosen file with a closing slash: "C:/work/a.txt" is kept as
// "C:/work/". If the key cannot be opened, the folder is simply not remembered.
void TF_mitsumori_sub::RememberFolder(const QString &name, const QString &file)
{
    os::Registry reg;
    if (!reg.OpenKey(TF_mitsumori_sub::RegistryKey(), true))
        return;
    reg.WriteString(name, QFileInfo(file).absolutePath() + QLatin1Char('/'));
    reg.CloseKey();
    reg.Flush();
}

bool TF_mitsumori_sub::A_EXPORT()
{
    TMitsumoriDocument &d = doc_;
    // A locked estimate may still be exported unless the EXPORT_FLG lock setting is on.
    if (d.LockSettingOn("EXPORT_FLG") && d.LockCheck(true))
        return false;
    if (!d.IsOpen() || !d.Header().Active() || !d.Cover().Active() || !d.Lines().Active())
        return false;
    // Pending edits are posted before the recalculation, so that the totals and the file include
    // them; the price and tax checks then see the recalculated figures.
    d.PostAll();
    if (settings::Current().RECALC_FLG == u"True")
        d.A_ALL_RECALC();
    if (!OutputCommands->TANKA_KUBUN_CHECK() || !OutputCommands->TAX_RITSU_CHECK())
        return false;
    const std::optional<QString> encoding = askEncoding(this);
    update();
    if (!encoding)
        return false;
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Save;
    r.title = QStringLiteral("ファイルの保存");
    r.filter = kTextFilter;
    r.defaultSuffix = QStringLiteral("txt");
    r.folder = RememberedFolder(QStringLiteral("ExportPath"));
    // The number goes into a file name: characters no file name may hold are dropped.
    QString number = d.Header().FieldByName(QStringLiteral("M_NO")).AsString();
    // For example, the number 12/3 gives the file name 見積No123.txt.
    number.remove(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")));
    r.fileName = QStringLiteral("見積No") + number + QStringLiteral(".txt");
    const QString path = FilePrompt::ask(r, this);
    if (path.isEmpty())
        return false;
    // Remembered before the file is written, so the folder is kept even when the export fails.
    RememberFolder(QStringLiteral("ExportPath"), path);
    bool ok = false;
    {
        WaitCursor wait;
        ok = d.CSV_EXPORT_SUB(path, *encoding);
    }
    if (ok) {
        MessageBox::information(TMitsumoriDocument::ExportDoneText, this);
        update();
    }
    return ok;
}

// Needs an unlocked estimate with all three datasets open, and asks before anything is read. It
// returns true only when the document took the file; a cancelled prompt or a failed import returns
// false before the window is refreshed.
bool TF_mitsumori_sub::A_IMPORT()
{
    TMitsumoriDocument &d = doc_;
    if (!d.IsOpen() || !d.Header().Active() || !d.Cover().Active() || !d.Lines().Active() || d.LockCheck(true))
        return false;
    if (MessageBox::confirm(TMitsumoriDocument::ImportQuestionText, MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return false;
    update();
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Open;
    r.title = QStringLiteral("ファイルを開く");
    r.filter = kTextFilter;
    r.folder = RememberedFolder(QStringLiteral("ImportPath"));
    const QString path = FilePrompt::ask(r, this);
    if (path.isEmpty())
        return false;
    RememberFolder(QStringLiteral("ImportPath"), path);
    bool ok = false;
    {
        WaitCursor wait;
        ok = d.CSV_IMPORT_SUB(path);
    }
    if (!ok)
        return false;
    // The import changes header and lines together, so the whole display is brought up to date:
    // lines, summary view, rounding caption, locks and then the action states.
    ShowLinesChanged();
    GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
    RecalcCommands->A_MARUME_CAPTIONExecute();
    OBJECT_LOCK();
    if (IsCoverShown()) {
        DBE_CUST_NAME->setFocus();
        DBE_CUST_NAME->end(false);
    }
    ACTIONS->A_ACTION_CONTROL();
    // This is a warning only: the imported data stays whatever the user answers.
    if (d.TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        update();
    }
    // Follows the imported price type and matches the command itself, which leaves without a
    // dialog when prices include tax.
    if (QAction *a = ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")))
        a->setEnabled(d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != u"税込");
    return true;
}
