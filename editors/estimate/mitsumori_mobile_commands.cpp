/*
 * Takes the estimate out to a mobile workbook and back in. Both commands pass their gates in
 * order: the estimate open with its data sets active, the lock, then the questions and the file
 * prompt; a refusal returns false and runs no later step. Export settles and recalculates the
 * document before it asks for a path, then hands the document and the columns now shown to a
 * workbook job. Import lets the document read the chosen file and, only on success, brings the
 * window's views, captions, locks and actions in line with the new data.
 */
#include "editors/estimate/mitsumori_mobile_commands.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/document_core.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/estimate/mitsumori_grid_modes.h"
#include "editors/window/line_settings.h"
#include "editors/estimate/mitsumori_output_commands.h"
#include "editors/estimate/mitsumori_price_commands.h"
#include "output/workbook/mobile_book.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QRegularExpression>
#include <QScopeGuard>

namespace mitsumori {

namespace {
const QString kFolderName = QStringLiteral("ExcelImportPath");
}

const QString TMitsumoriMobileCommands::ImportQuestionText =
    QStringLiteral("Excelファイルからデータをインポートします。よろしいですか？\r\n\r\n※　現在のデータはクリアされます。");

TMitsumoriMobileCommands::TMitsumoriMobileCommands(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_EXCEL_EXPORT2")))
        connect(a, &QAction::triggered, this, [this] { A_EXCEL_EXPORT2Execute(); });
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_EXCEL_IMPORT2")))
        connect(a, &QAction::triggered, this, [this] { A_EXCEL_IMPORT2Execute(); });
}

QString TMitsumoriMobileCommands::ProposedFileName() const
{
    const ds::ClientDataSet &h = w_.Document().Header();
    // With SAVE_FILE_NAME "No" and an M_NO of "12/3" the result is 見積書_No123.xlsx, since the slash
    // is dropped below; an empty KOJI_NAME gives 見積書_.xlsx.
    QString name = settings::Current().SAVE_FILE_NAME == u"No"
                       ? QStringLiteral("No") + h.FieldByName(QStringLiteral("M_NO")).AsString()
                       : h.FieldByName(QStringLiteral("KOJI_NAME")).AsString();
    // characters no file name may hold are dropped
    name.remove(QRegularExpression(QStringLiteral(R"([\\/:*?"<>|\r\n])")));
    return QStringLiteral("見積書_") + name + QStringLiteral(".xlsx");
}

bool TMitsumoriMobileCommands::A_EXCEL_EXPORT2Execute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || !d.Header().Active() || !d.Lines().Active())
        return false;
    // The lock stops an export only while the EXPORT_FLG setting is on; the import, which
    // overwrites the estimate, is stopped by it regardless of that setting.
    if (d.LockSettingOn("EXPORT_FLG") && d.LockCheck(true))
        return false;
    if (!d.Module().DB_CONNECT_CHK())
        return false;
    // Open edits are posted first so that the recalculation, the two checks and the workbook all
    // see them. The document may therefore have changed even when the export later returns false.
    d.PostAll();
    d.A_ALL_RECALC();
    if (!w_.OutputCommands->TANKA_KUBUN_CHECK() || !w_.OutputCommands->TAX_RITSU_CHECK())
        return false;
    w_.update();
    const QString path =
        FilePrompt::ask(TF_xls_m::SaveDialog1(TF_mitsumori_sub::RememberedFolder(kFolderName), ProposedFileName()), &w_);
    w_.update();
    if (path.isEmpty())
        return false;
    mobile::ShownColumns shown;
    shown.Y = w_.Y_VISIBLE_FLG;
    shown.TEIKA = w_.TEIKA_VISIBLE_FLG;
    shown.HATTYUSAKI = w_.HATTYUSAKI_VISIBLE_FLG;
    shown.SYUKEI_NAME = w_.SYUKEI_NAME_VISIBLE_FLG;
    bool written = false;
    {
        // the lines' views stay still while the book is written
        ds::ControlsOff controls(d.Lines());
        written = xls_job::Run(
            &w_, QStringLiteral("モバイル見積書"), path,
            [&](TF_xls_m &job) { job.A_MOBILE_MITSUMORI2(d, shown); },
            [](TF_xls_m &job) { job.HATTYUSAKI_OUT_FLG = true; });
    }
    if (!written)
        return false;
    // Remembered only after a successful write, so a failed export leaves the earlier folder in
    // place. The import stores its folder as soon as a file is chosen, even if reading it then
    // fails.
    TF_mitsumori_sub::RememberFolder(kFolderName, path);
    if (OpenBook)
        OpenBook(path);
    else
        xls_job::OpenBook(path, &w_);
    return true;
}

bool TMitsumoriMobileCommands::A_EXCEL_IMPORT2Execute()
{
    TMitsumoriDocument &d = w_.Document();
    if (!d.IsOpen() || !d.Header().Active() || !d.Lines().Active() || d.LockCheck(true))
        return false;
    // Any answer but Yes ends the command before the file prompt, with the current lines
    // untouched.
    if (MessageBox::confirm(ImportQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::No, &w_) !=
        MessageBox::Result::Yes)
        return false;
    w_.update();
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Open;
    r.title = QStringLiteral("ファイルを開く");
    r.filter = QStringLiteral("Excel ブック (*.xlsx)");
    r.folder = TF_mitsumori_sub::RememberedFolder(kFolderName);
    const QString path = FilePrompt::ask(r, &w_);
    if (path.isEmpty())
        return false;
    TF_mitsumori_sub::RememberFolder(kFolderName, path);
    bool ok = false;
    {
        // The guard below enables the window at the end of this block, so it is usable again
        // before the refreshes and before the tax-rate warning that has it as parent.
        WaitCursor wait;
        w_.setEnabled(false);
        // The window comes back whatever the import ends in.
        const auto enable = qScopeGuard([this] { w_.setEnabled(true); });
        ok = d.MOBILE_IMPORT_SUB(path);
    }
    if (!ok)
        return false;
    w_.ShowLinesChanged();
    w_.ACTIONS->A_DB_TO_CB();
    w_.GridModes->A_UCHIWAKE_SUMMARY_CHANGE();
    w_.ACTIONS->A_EDIT_FONT_COLOR_CHANGEExecute();
    w_.LineSettings->A_ROUMUHI_EDIT_CHANGEExecute();
    w_.PriceCommands->A_MARUME_CAPTIONExecute();
    w_.OBJECT_LOCK();
    w_.ACTIONS->A_ACTION_CONTROL();
    if (d.TaxRateDiffers()) {
        MessageBox::warning(TF_mitsumori_sub::TaxRateWarningText, &w_);
        w_.update();
    }
    // The imported header may bring another price basis, so the action's state is derived again:
    // 税込 disables it, and any other value, an empty one included, enables it.
    if (QAction *a = w_.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI")))
        a->setEnabled(d.Header().FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() != u"税込");
    return true;
}

}  // namespace mitsumori
