#include "app/maintenance/restore_dialog.h"

#include "platform/ui/file_prompt.h"
#include "app/maintenance/gbak.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/ui/message_box.h"
#include "platform/ui/please_wait.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

const QString TF_restore::DoneText =
    QStringLiteral("データベースを復元しました。\r\nアプリケーションを再起動してください。");
const QString TF_restore::OthersAttachedText = QStringLiteral("他にデータベース接続者がいるのでリストアできません。");
const QString TF_restore::CountUnknownText =
    QStringLiteral("データベースの接続者数を確認できないのでリストアできません。");

QString TF_restore::FailedText(const QString &toolMessage, bool putBack)
{
    return QStringLiteral("データベースの復元に失敗しました。\r\n") +
           (putBack ? QStringLiteral("データは復元前の状態のままです。")
                    : QStringLiteral("復元前のデータに戻すこともできませんでした。")) +
           QStringLiteral("\r\n\r\n") + toolMessage;
}

TF_restore::TF_restore(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_restore"));
    setWindowTitle(QStringLiteral("データの復元"));
    TemplateFolder = settings::MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/excel");
    A_RESTORE = new QAction(QStringLiteral("データのリストアを実行する(&E)"), this);
    A_RESTORE->setObjectName(QStringLiteral("A_RESTORE"));
    A_RESTORE->setEnabled(false);
    connect(A_RESTORE, &QAction::triggered, this, [this] { A_RESTOREExecute(); });
    BuildMaintenanceLayout(this, QStringLiteral(" リストア（復元） "),
                           {QStringLiteral("すべてのデータを以前にバックアップしたデータに戻します。")},
                           {QStringLiteral("※この処理を実行すると、現在のデータは消去されます。"),
                            QStringLiteral("※他メディアからリストアする場合は一度ハードディスクに"),
                            QStringLiteral("バックアップファイルをコピーし、そのファイルからリストアを"),
                            QStringLiteral("実行してください。")},
                           A_RESTORE);

    // 1., 2. The tool.
    EXEC_CHECK = false;
    GBAKPass = gbak::ReadToolSetting();
    if (GBAKPass.isEmpty())
        GBAKPass = gbak::RestoreToolDefault();
    if (!QFileInfo::exists(GBAKPass)) {
        const QString chosen = gbak::AskForTool(
            QStringLiteral("データベースを復元するためのユーティリティ「gbak.exe」が見つかりません。\r\n"), this);
        if (chosen.isEmpty()) {
            MessageBox::error(QStringLiteral("リストアできません。\r\n\r\n※") + GBAKPass +
                                  QStringLiteral("が見つかりません。"),
                              this);
            return;
        }
        GBAKPass = chosen;
    }
    if (!DM_db_m)
        return;
    // 3. - 5. Our own attachment goes; the count then has to be our check's alone.
    DM_db_m->SQLC_DB.disconnect();
    if (!attachmentsAllowRestore())
        return;
    A_RESTORE->setEnabled(true);
    EXEC_CHECK = true;
}

TF_restore::~TF_restore()
{
    reconnect();
}

void TF_restore::done(int r)
{
    reconnect();
    QDialog::done(r);
}

void TF_restore::reconnect()
{
    if (!DM_db_m || DM_db_m->SQLC_DB.connected())
        return;
    try {
        DM_db_m->SQLC_DB.connect(DM_db_m->DB_PARAMS);
    } catch (const fb::Error &) {
        // The connection check reports a lost database on its next use.
    }
}

bool TF_restore::attachmentsAllowRestore()
{
    const std::optional<int> count = gbak::CountAttachments(DM_db_m->DB_PARAMS);
    if (!count) {
        MessageBox::warning(CountUnknownText, this);
        return false;
    }
    if (*count >= 2) {
        MessageBox::warning(OthersAttachedText, this);
        return false;
    }
    return true;
}

bool TF_restore::A_RESTOREExecute()
{
    if (!EXEC_CHECK || !DM_db_m)
        return false;
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Open;
    req.title = QStringLiteral("データベースの復元");
    req.filter = QStringLiteral("バックアップファイル（*.GBK) (*.GBK *.gbk)");
    req.folder = settings::Current().BACKUPPass;
    const QString file = FilePrompt::ask(req, this);
    if (file.isEmpty())
        return false;

    setEnabled(false);
    const TMainSettings &st = settings::Current();
    const fb::ConnectParams &db = DM_db_m->DB_PARAMS;
    DM_db_m->SQLC_DB.disconnect();

    bool restored = false;
    bool putBack = true;
    QString toolMessage;
    {
        auto panel = std::make_unique<TF_close>(this);
        panel->Label1->setText(QStringLiteral("データベース復元中．．．"));
        panel->ShowNow();
        // Someone may have attached since the window opened.
        if (!attachmentsAllowRestore()) {
            setEnabled(true);
            close();
            return false;
        }
        // The tool replaces the database before it knows whether the backup
        // is readable: keep the current data to put back on failure.
        QTemporaryDir safety;
        const QString safetyFile = safety.filePath(QStringLiteral("before-restore.gbk"));
        gbak::RunResult r = gbak::Run(GBAKPass, gbak::BackupArguments(db.database, safetyFile), db);
        if (!r.ok()) {
            toolMessage = r.message();
        } else {
            r = gbak::Run(GBAKPass, gbak::RestoreArguments(file, db.database), db);
            restored = r.ok();
            if (!restored) {
                toolMessage = r.message();
                putBack = gbak::Run(GBAKPass, gbak::RestoreArguments(safetyFile, db.database), db).ok();
                if (!putBack) {
                    // Keep the saved data where the user can find it.
                    const QString kept = QDir(st.BACKUPPass).filePath(QStringLiteral("before-restore.gbk"));
                    QFile::remove(kept);
                    if (QFile::copy(safetyFile, kept)) {
                        gbak::MakePrivate(kept);
                        toolMessage += QStringLiteral("\r\n\r\n※復元前のデータ：") + QDir::toNativeSeparators(kept);
                    }
                }
            }
        }
    }
    repaint();

    if (!restored) {
        MessageBox::error(FailedText(toolMessage, putBack), this);
        setEnabled(true);
        close();
        return false;
    }

    // 3. Connect, bring the schema up to date, reopen the lookup data.
    reconnect();
    if (DM_db_lookup) {
        bool upToDate = false;
        try {
            upToDate = DM_db_m->SQLC_DB.connected() && DM_db_lookup->DB_CHECK_AND_UPDATE();
        } catch (const fb::Error &e) {  // a file that cannot be read is left as it is
            MessageBox::error(e.text(), this);
        }
        if (upToDate)
            DM_db_lookup->Master_Open();
        else
            MessageBox::error(QStringLiteral("データベースのアップデートに失敗しました。"), this);
    }
    // 4. Print templates of another installation.
    if (DM_db_m->SQLC_DB.connected())
        templateCheck();
    // 5.
    MessageBox::information(DoneText, this);
    setEnabled(true);
    close();
    return true;
}

namespace {

QString fileNamePart(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// The template in `folder` with the stored file's name, when it exists;
// else the stored path.
QString relocated(const QString &folder, const QString &stored)
{
    if (stored.isEmpty())
        return stored;
    const QString name = fileNamePart(stored);
    const QString candidate = folder + u'/' + name;
    return !name.isEmpty() && QFileInfo(candidate).isFile() ? candidate : stored;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

}  // namespace

void TF_restore::templateCheck()
{
    struct Format {
        QString id, path1, path2;
    };
    std::vector<Format> formats;
    try {
        fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT FORMAT_ID, XLS_PATH1, XLS_PATH2 FROM T_FORMAT"));
        q.open();
        while (q.fetch())
            formats.push_back({q.asString(0), q.asString(1), q.asString(2)});
    } catch (const fb::Error &) {
        return;
    }
    for (const Format &f : formats)
        if (isFile(f.path1) || isFile(f.path2))
            return;

    const QString folder = TemplateFolder;
    if (MessageBox::confirm(QStringLiteral("印刷用テンプレートファイルが見つかりません。\r\n"
                                           "下記のフォルダのテンプレートファイルを使用するように設定を変更します。\r\n\r\n") +
                                QDir::toNativeSeparators(folder) + QStringLiteral("\r\n\r\nよろしいですか？"),
                            MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return;

    const bool formatsOk = DM_db_m->RunRoutine(100, [&](fb::Connection &c) {
        fb::Statement u(c, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :XLS_PATH1, XLS_PATH2 = :XLS_PATH2 "
                                          "WHERE FORMAT_ID = :FORMAT_ID"));
        for (const Format &f : formats) {
            const QString p1 = relocated(folder, f.path1);
            const QString p2 = relocated(folder, f.path2);
            if (p1 == f.path1 && p2 == f.path2)
                continue;
            u.set(QStringLiteral("XLS_PATH1"), p1);
            u.set(QStringLiteral("XLS_PATH2"), p2);
            u.set(QStringLiteral("FORMAT_ID"), f.id);
            u.execute();
        }
    });
    if (!formatsOk)
        MessageBox::error(QStringLiteral("書式マスタの変更に失敗しました。"), this);

    const bool budgetOk = DM_db_m->RunRoutine(100, [&](fb::Connection &c) {
        QStringList paths;
        {
            fb::Statement q(c, QStringLiteral("SELECT XLS_PATH FROM T_YOSAN_PRINT"));
            q.open();
            while (q.fetch())
                paths << q.asString(0);
        }
        fb::Statement u(c, QStringLiteral("UPDATE T_YOSAN_PRINT SET XLS_PATH = :NEW_PATH WHERE XLS_PATH = :OLD_PATH"));
        for (const QString &old : paths) {
            const QString moved = relocated(folder, old);
            if (moved == old)
                continue;
            u.set(QStringLiteral("NEW_PATH"), moved);
            u.set(QStringLiteral("OLD_PATH"), old);
            u.execute();
        }
    });
    if (!budgetOk)
        MessageBox::error(QStringLiteral("実行予算書式マスタの変更に失敗しました。"), this);
}
