#include "app/maintenance/backup_dialog.h"

#include "platform/ui/file_prompt.h"
#include "app/maintenance/gbak.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/please_wait.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <memory>

const QString TF_backup::DoneText = QStringLiteral("データベースのバックアップが完了しました。");

QString TF_backup::FailedText(const QString &toolMessage)
{
    return QStringLiteral("データベースのバックアップに失敗しました。\r\n\r\n") + toolMessage;
}

namespace {
const QString kKankyoKey = QStringLiteral("\\Kankyo");
const QString kCountValue = QStringLiteral("BackUpCount");
}  // namespace

TF_backup::TF_backup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_backup"));
    setWindowTitle(QStringLiteral("データのバックアップ"));
    A_BACKUP = new QAction(QStringLiteral("データのバックアップを実行する(&E)"), this);
    A_BACKUP->setObjectName(QStringLiteral("A_BACKUP"));
    A_BACKUP->setToolTip(QStringLiteral("データのバックアップを実行します。"));
    A_BACKUP->setEnabled(false);
    connect(A_BACKUP, &QAction::triggered, this, [this] { MANUAL_BACKUP_EXE(); });
    BuildMaintenanceLayout(this, QStringLiteral(" バックアップ "),
                           {QStringLiteral("すべてのデータを別のファイルとして保存します。"),
                            QStringLiteral("バックアップを実行する場合は下のボタンを押してください。")},
                           {QStringLiteral("※他メディアにバックアップする場合は一度ハードディスクに"),
                            QStringLiteral("に保存し、そのファイルをメディアに書き込んでください。")},
                           A_BACKUP);

    // 1. The last automatic slot and the stored tool.
    EXEC_CHECK = false;
    {
        os::Registry reg;
        if (reg.OpenKey(kKankyoKey, false))
            BACKUP_COUNT = reg.ReadInteger(kCountValue).value_or(1);
    }
    GBAKPass = gbak::ReadToolSetting();
    // 2., 3. The default locations when the setting names no file.
    const gbak::BackupToolPlaces places = gbak::BackupToolDefaults();
    if (GBAKPass.isEmpty())
        GBAKPass = places.whenEmpty;
    if (!QFileInfo::exists(GBAKPass))
        GBAKPass = places.whenMissing;
    // 4. Still missing: ask the user.
    if (!QFileInfo::exists(GBAKPass)) {
        const QString chosen = gbak::AskForTool(
            QStringLiteral("データベースをバックアップするためのユーティリティ「gbak.exe」が見つかりません。\r\n"), this);
        if (chosen.isEmpty()) {
            MessageBox::error(QStringLiteral("バックアップできません。\r\n\r\n※") + GBAKPass +
                                  QStringLiteral("が見つかりません。"),
                              this);
            return;
        }
        GBAKPass = chosen;
    }
    // 5.
    A_BACKUP->setEnabled(true);
    EXEC_CHECK = true;
}

TF_backup::~TF_backup() = default;

bool TF_backup::MANUAL_BACKUP_EXE()
{
    if (!EXEC_CHECK || !DM_db_m)
        return false;
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Save;
    req.title = QStringLiteral("バックアップ");
    req.filter = QStringLiteral("バックアップファイル (*.GBK)");
    req.defaultSuffix = QStringLiteral("GBK");
    req.folder = settings::Current().BACKUPPass;
    req.fileName = gbak::DefaultBackupFileName(gbak::ProductVersionText(), QDate::currentDate());
    const QString file = FilePrompt::ask(req, this);
    if (file.isEmpty())
        return false;

    setEnabled(false);
    gbak::RunResult result;
    {
        auto panel = std::make_unique<TF_close>(this);
        panel->Label1->setText(QStringLiteral("データベースバックアップ中．．．"));
        panel->ShowNow();
        gbak::MakePrivate(file);  // a file the user chose to overwrite
        result = gbak::Run(GBAKPass, gbak::BackupArguments(DM_db_m->DB_PARAMS.database, file), DM_db_m->DB_PARAMS);
        gbak::MakePrivate(file);
    }
    repaint();
    if (result.ok())
        MessageBox::information(DoneText, this);
    else
        MessageBox::error(FailedText(result.message()), this);
    setEnabled(true);
    close();
    return result.ok();
}

bool TF_backup::AUTO_BACKUP_EXE()
{
    if (!EXEC_CHECK || !DM_db_m)
        return false;
    TMainSettings &st = settings::Current();
    if (!QFileInfo(st.BACKUPPass).isDir()) {
        const QString fallback = settings::MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/backup");
        if (QFileInfo(fallback).isDir() &&
            MessageBox::confirm(QStringLiteral("※バックアップファイルの保存先フォルダが存在しません。\r\n"
                                               "保存先を初期設定のフォルダに変更します。よろしいですか?\r\n\r\n保存先：\r\n") +
                                    QDir::toNativeSeparators(fallback),
                                MessageBox::Buttons::YesNo, MessageBox::Result::Yes,
                                parentWidget()) == MessageBox::Result::Yes) {
            st.BACKUPPass = fallback;
            os::Registry reg;
            if (reg.OpenKey(QStringLiteral("\\Path"), true))
                reg.WriteString(QStringLiteral("BACKUPPath"), fallback);
            reg.Flush();
        } else {
            MessageBox::error(QStringLiteral("バックアップに失敗しました。\r\n\r\n"
                                             "※バックアップファイルの保存先フォルダが存在しません。\r\n"
                                             "　環境設定を確認してください。"),
                              parentWidget());
            return false;
        }
    }

    const int slot = gbak::NextSlot(BACKUP_COUNT, st.BackUpCountMax);
    const QString file = QDir(st.BACKUPPass).filePath(QStringLiteral("auto%1.gbk").arg(slot));
    gbak::MakePrivate(file);  // the slot's earlier backup, overwritten next
    const std::optional<qint64> pid =
        gbak::StartDetached(GBAKPass, gbak::BackupArguments(DM_db_m->DB_PARAMS.database, file), DM_db_m->DB_PARAMS,
                            gbak::ShowModeOf(st.AutoBackUpDisplay));
    AutoBackupPid = pid.value_or(0);

    // The slot is taken whether or not the tool started.
    os::Registry reg;
    if (reg.OpenKey(kKankyoKey, true))
        reg.WriteInteger(kCountValue, slot);
    reg.Flush();
    BACKUP_COUNT = slot;
    return pid.has_value();
}

void RunAutoBackup(QWidget *mainWindow)
{
    TF_backup backup(mainWindow);
    backup.AUTO_BACKUP_EXE();
}
