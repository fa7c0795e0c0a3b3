/*
 * Builds the program's main window: its actions, the toolbar pages and menus that show them, and
 * the MDI area that holds the child windows. The constructor loads the settings, places the window
 * and opens the databases, so a failed connection is already recorded in CONNECT_NG_FLG before the
 * window appears. The first show event queues FormActivate, which reads that flag, asks for the
 * password if there is one and opens the chosen list. Internal steps are also QAction objects and
 * are called with trigger(), so BuildActions has to run before anything else uses them. Closing
 * goes through FormCloseQuery, which closes the children, runs the backup if it applies, saves the
 * window bounds and disconnects.
 */
#include "shell/main/f_main.h"

#include "app/common/main_helpers.h"
#include "app/frame/keyhook.h"
#include "shell/main/re_connect_window.h"
#include "shell/main/startup_choices.h"
#include "app/frame/stop_request.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/connection_string.h"
#include "data/routines/reservation.h"
#include "data/schema/schema_upgrade.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/office/office.h"
#include "platform/office/warm_office.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/please_wait.h"
#include "platform/prompt/wait_cursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <exception>

namespace {

// The maker's pages.
const QString kHomePage = QStringLiteral("https://www.tarnwicks.example/");
const QString kUpdatePage = QStringLiteral("https://www.tarnwicks.example/kestrel3/update.htm");

// Handles the waiting events, blocks the thread for ms milliseconds, then handles what arrived
// meanwhile. Painting gets done this way without returning to the event loop, but slots and timers
// can run inside the call too, so callers have to be in a state that allows this.
void pause(int ms)
{
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(ms));
    QCoreApplication::processEvents();
}

}  // namespace

// ---------------------------------------------------------------- creation

TF_main::TF_main(const QStringList &args, QWidget *parent)
    : TMainFrame(args, parent)
{
    setObjectName(QStringLiteral("F_main"));
    setWindowTitle(QStringLiteral("QuillmarkVela3"));
    // Set before FormCreate, so that code called from there already finds this window as the
    // current settings. The destructor takes the pointer back.
    settings::SetCurrent(this);
    FormCreate();
}

TF_main::~TF_main()
{
    settings::SetCurrent(nullptr);
    // Cleared only while this window is still the registered owner, so that an owner set later
    // keeps its registration. ReconnectPrompt captures this and would call into a destroyed window
    // if it stayed.
    if (DM_db_m && DM_db_m->WindowOwner == this) {
        DM_db_m->WindowOwner = nullptr;
        DM_db_m->ReconnectPrompt = nullptr;
    }
}

// The order matters. MdiArea and the actions exist before the menus that use them, the settings
// are loaded before PlaceWindow and ConnectAndOpen read them, and the data module gets its flags
// and its owner before the connection is tried.
void TF_main::FormCreate()
{
    OPEN_FLG = true;
    F_MITSUMORI_SUB_MODAL_FLG = false;
    BDRColor = settings::FromQColor(palette().color(QPalette::Mid));

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(palette().brush(QPalette::Dark));
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    BuildActions();
    BuildMenusAndToolbars();
    // Every window and dialog of the run opens within the screen.
    MainHelpers::InstallWindowPlacement();

    // The folder of the estimate editor's opening snapshots.
    const QString work = settings::CommonAppDataPath() + QStringLiteral("/TARNWICKS/KESTREL6");
    // mkpath is reached only when the folder is missing, so the owner-only permissions are set on
    // a folder just created and an existing folder keeps those it has.
    if (!QDir(work).exists() && QDir().mkpath(work))
        QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);

    {
        // The block ends the registry object's life as soon as the settings are read, before the
        // connection below, which can take long or show messages.
        os::Registry reg;
        settings::LoadMainSettings(reg, *this);
    }
    PlaceWindow();
    DM_keyhook = new TDM_keyhook(this);

    if (DM_db_m) {
        DM_db_m->CONNECT_CHK_FLG = CONNECT_CHK_FLG;
        DM_db_m->TEMPLATE_PATH_CHK_FLG = TEMPLATE_PATH_CHK_FLG;
        DM_db_m->WindowOwner = this;
        // Gives the data module a way to ask the user about reconnecting without knowing the
        // window class. The dialog is modal, and its OK_FLG is the answer returned to the module.
        DM_db_m->ReconnectPrompt = [this] {
            TF_re_connect window(*DM_db_m, this);
            window.exec();
            return window.OK_FLG;
        };
        ConnectAndOpen();
    } else {
        // Without a data module there is nothing to connect, so the start is treated like a failed
        // connection and FormActivate grants the settings action alone.
        CONNECT_NG_FLG = true;
    }

    // Run once at start, so that the ratio fields have the format from the settings before a list
    // is shown.
    A_RIEKI_RITSU_FORMAT_CHANGE->trigger();
    MainHelpers::ApplyHintSwitch(this);
}

// Chooses the start position from three sources: the screen on a first start, the arguments on a
// command-line start, otherwise the stored bounds. FallbackBounds stands in where a source has
// nothing usable.
void TF_main::PlaceWindow()
{
    QRect bounds;
    if (FirstTime == u"True") {
        const QScreen *screen = QGuiApplication::primaryScreen();
        bounds = settings::FirstStartBounds(screen ? screen->availableGeometry()
                                                   : settings::FallbackBounds());
    } else if (IsCommandLineStart()) {
        // The arguments come as top, left, width, height, while QRect takes left first. With 10,
        // 20, 800, 600 the window gets QRect(20, 10, 800, 600). One missing or non-numeric
        // argument discards all four, because toInt then reports false.
        bool ok[4] = {};
        const int top = args_.value(1).toInt(&ok[0]);
        const int left = args_.value(2).toInt(&ok[1]);
        const int width = args_.value(3).toInt(&ok[2]);
        const int height = args_.value(4).toInt(&ok[3]);
        bounds = (ok[0] && ok[1] && ok[2] && ok[3]) ? QRect(left, top, width, height)
                                                     : settings::FallbackBounds();
    } else {
        bounds = StoredBounds.value_or(settings::FallbackBounds());
    }
    move(bounds.topLeft());
    resize(bounds.size());
}

bool TF_main::IsLocalServer(const TMainSettings &s)
{
    return (s.SV_CONNECT == u"IP" && s.SV_IP1 == u"127" && s.SV_IP2 == u"0" && s.SV_IP3 == u"0") ||
           (s.SV_CONNECT == u"NAME" && s.SV_NAME == u"localhost");
}

// Opens both databases, then checks, upgrades and loads them in that order, and stops at the first
// failure. The failure paths leave CONNECT_NG_FLG true, which FormActivate reads later. DM_db_m
// must not be null; FormCreate tests it before the call.
void TF_main::ConnectAndOpen()
{
    const ServerSettings server = Server();
    try {
        DM_db_m->DB_PARAMS = BuildConnectParams(server, DBPath);
        DM_db_m->ZIP_PARAMS = BuildConnectParams(server, ZIPPath);
        DM_db_m->ConnectDatabases();
    } catch (const fb::Error &e) {
        // The server answered, but the path names no usable database: the
        // path is wrong, not the server.
        const DatabaseFault fault = ClassifyOpenError(e);
        // Any class other than Unreachable means the failure concerns the file, so the message
        // names a path instead of giving advice about the server.
        if (fault != DatabaseFault::Unreachable) {
            // If the main database is already connected, the failure came from the ZIP database,
            // so its path is named. The choice is made while the arguments are evaluated, before
            // ShowDatabaseFault disconnects both and the state is lost.
            ShowDatabaseFault(fault, DM_db_m->SQLC_DB.connected() ? ZIPPath : DBPath, e.text());
            return;
        }
        ShowConnectionFailure(QString::fromUtf8(e.what()));
        return;
    } catch (const std::exception &e) {
        // Failures that are not engine errors carry no codes to classify, so they are reported as
        // connection failures with their own text.
        ShowConnectionFailure(QString::fromUtf8(e.what()));
        return;
    }

    // A database without the program's tables is never upgraded: the user
    // is told, and nothing in it changes.
    try {
        if (!IsProgramDatabase(DM_db_m->SQLC_DB)) {
            ShowDatabaseFault(DatabaseFault::NotOurs, DBPath, {});
            return;
        }
    } catch (const fb::Error &e) {
        // The attachment already succeeded here, so ClassifyAttachedError is used: an error
        // without a known code can no longer mean that the server was unreachable.
        ShowDatabaseFault(ClassifyAttachedError(e), DBPath, e.text());
        return;
    }

    bool upToDate = false;
    try {
        // A missing lookup module gives false by short circuit and ends in the same message as an
        // upgrade that reports failure.
        upToDate = DM_db_lookup && DM_db_lookup->DB_CHECK_AND_UPDATE();
    } catch (const fb::Error &e) {  // the file could not be read or the server was lost: left as it is
        ShowDatabaseFault(ClassifyAttachedError(e), DBPath, e.text());
        return;
    }
    if (upToDate) {
        // New documents left behind by workstations that are gone.
        reserved_rows::RemoveAbandoned(DM_db_m->SQLC_DB);
        reserved_rows::RemoveUnrecorded(DM_db_m->SQLC_DB);
        // Master_Open decides the final state: the connection counts as good only when the master
        // lists are open as well.
        CONNECT_NG_FLG = !DM_db_lookup->Master_Open();
    } else {
        MessageBox::error(QStringLiteral("データベースのアップデートに失敗しました。"), this);
        CONNECT_NG_FLG = true;
    }

    // The repointing needs the master lists open, so it waits for a good connection; after a
    // failed first start the mark is not written here. FirstStartRepoint reports its table
    // failures itself and returns normally, so the mark is written after those too.
    if (FirstTime == u"True" && !CONNECT_NG_FLG) {
        FirstStartRepoint();
        os::Registry reg;
        settings::WriteFirstTimeDone(reg);
    }
}

// Turns the engine's error codes into the kind of fault shown to the user. One error can carry
// several codes, so the order of the tests sets the priority: the I/O error with its system cause
// comes first, then the codes about the file's content. Without a known code the result is
// Unreachable, which ConnectAndOpen treats as a server problem.
TF_main::DatabaseFault TF_main::ClassifyOpenError(const fb::Error &e)
{
    constexpr long kBadDbFormat = 335544323L;  // isc_bad_db_format: "not a valid database"
    constexpr long kBugCheck = 335544333L;     // isc_bug_check: an internal consistency check
    constexpr long kIoError = 335544344L;      // isc_io_error: the file could not be opened or read
    constexpr long kWrongOds = 335544379L;     // isc_wrong_ods: another on-disk structure
    constexpr long kIoOpen = 335544734L;       // isc_io_open_err
    constexpr long kIoRead = 335544736L;       // isc_io_read_err
    // The system's error: its number from the embedded engine (ENOENT or
    // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ENOTDIR, EISDIR), its text
    // from a server (Linux and Windows wordings).
    constexpr long kNoEntry = 2, kNoPath = 3, kNotDir = 20, kIsDir = 21;
    if (e.has(kIoError)) {
        // Number and text are both consulted, since the number may come from one kind of
        // connection and the text from the other. An I/O error with system number 2 becomes
        // Missing even if the open code is present; with number 13 and no matching text, the open
        // code without the read or bug-check code gives Unreadable.
        const long os = e.osError();
        const QString osText = e.osErrorText();
        auto says = [&](const char *words) { return osText.contains(QLatin1String(words), Qt::CaseInsensitive); };
        // Tested before the missing-file cases, so a path that names a folder gets the message
        // about folders.
        if (os == kIsDir || says("Is a directory"))
            return DatabaseFault::Folder;
        if (os == kNoEntry || os == kNoPath || os == kNotDir || says("No such file or directory") ||
            says("Not a directory") || says("cannot find the"))
            return DatabaseFault::Missing;
        // Read past the end ("File size is less than expected") or a bad page.
        if (e.has(kIoRead) || e.has(kBugCheck))
            return DatabaseFault::Damaged;
        // Comes after the read test: an error that carries both the read and the open code is
        // reported as Damaged.
        if (e.has(kIoOpen))
            return DatabaseFault::Unreadable;
        return DatabaseFault::Damaged;
    }
    if (e.has(kBadDbFormat))
        return DatabaseFault::NotADatabase;
    // A healthy database of an older or newer engine: a restore of an older
    // backup over it would lose its data, so it is never called damaged.
    if (e.has(kWrongOds))
        return DatabaseFault::OtherEngineVersion;
    // Reached only without an I/O error, a bad format or a foreign disk structure, which are the
    // more precise causes.
    if (e.has(kBugCheck))
        return DatabaseFault::Damaged;
    return DatabaseFault::Unreachable;
}

// Classifies an error raised after a successful attach. Known file faults keep their class. What
// ClassifyOpenError would call Unreachable is split into a lost connection and, for the rest, a
// damaged file, since the server has already answered.
TF_main::DatabaseFault TF_main::ClassifyAttachedError(const fb::Error &e)
{
    const DatabaseFault fault = ClassifyOpenError(e);
    if (fault != DatabaseFault::Unreachable)
        return fault;
    if (e.isConnectionLost())
        return DatabaseFault::ConnectionLost;
    return DatabaseFault::Damaged;
}

// Shared wording for a file that is no usable database. It is also the closing fallback of
// DatabaseFaultText.
QString TF_main::NotADatabaseText(const QString &path)
{
    return QStringLiteral("次のファイルはQuillmarkVela3のデータベースではないか、壊れています。\r\n\r\n") +
           path +
           QStringLiteral("\r\n\r\n環境設定でデータベースの場所を確認してください。");
}

// Builds the user's message for a fault: what is wrong, the path on a line of its own, then what
// to do next. The engine's own text is left out here; ShowDatabaseFault passes it separately as
// the detail.
QString TF_main::DatabaseFaultText(DatabaseFault fault, const QString &path)
{
    const QString check = QStringLiteral("\r\n\r\n環境設定でデータベースの場所を確認してください。");
    switch (fault) {
    case DatabaseFault::Missing:
        return QStringLiteral("次のデータベースファイルが見つかりません。\r\n\r\n") + path + check;
    case DatabaseFault::Folder:
        return QStringLiteral("次の場所はデータベースファイルではなくフォルダです。\r\n\r\n") + path +
               QStringLiteral("\r\n\r\n環境設定でデータベースファイルの場所を指定してください。");
    case DatabaseFault::Damaged:
        return QStringLiteral("次のデータベースファイルは壊れているか途中で切れているため、開けません。\r\n\r\n") + path +
               QStringLiteral("\r\n\r\nバックアップから復元するか、環境設定でデータベースの場所を確認してください。");
    case DatabaseFault::Unreadable:
        return QStringLiteral("次のデータベースファイルを開けません。\r\n\r\n") + path +
               QStringLiteral("\r\n\r\nファイルのアクセス権と、環境設定のデータベースの場所を確認してください。");
    case DatabaseFault::NotOurs:
        return NotProgramDatabaseText(path);
    case DatabaseFault::OtherEngineVersion:
        return QStringLiteral("次のデータベースファイルは、別のバージョンのデータベースエンジン（Firebird）で"
                              "作られているため、開けません。\r\n\r\n") +
               path +
               QStringLiteral("\r\n\r\nこのファイルには何も変更を加えていません。\r\n"
                              "作ったバージョンのFirebirdのgbakでバックアップを取り、"
                              "このコンピュータのFirebirdのgbakで復元してから開いてください。");
    case DatabaseFault::ConnectionLost:
        return QStringLiteral("次のデータベースに接続した直後に、サーバとの接続が切れました。\r\n\r\n") + path +
               QStringLiteral("\r\n\r\nこのファイルには何も変更を加えていません。\r\n"
                              "サーバが起動しているか、ネットワークが切断されていないかを確認してから、"
                              "QuillmarkVela3を起動し直してください。");
    // These two kinds leave the switch and get the general text below. ConnectAndOpen sends
    // Unreachable to ShowConnectionFailure instead, so that case is here for completeness of the
    // switch.
    case DatabaseFault::NotADatabase:
    case DatabaseFault::Unreachable:
        break;
    }
    return NotADatabaseText(path);
}

// Common end of the failures that concern a database file. It disconnects before the message
// opens, so no connection is held while the user reads, and sets CONNECT_NG_FLG so that
// FormActivate offers only the settings.
void TF_main::ShowDatabaseFault(DatabaseFault fault, const QString &path, const QString &engineText)
{
    DM_db_m->DisconnectDatabases();
    MessageBox::Request r;
    r.icon = MessageBox::Icon::Error;
    r.text = DatabaseFaultText(fault, path);
    r.detail = engineText;
    MessageBox::show(r, this);
    CONNECT_NG_FLG = true;
}

// Reports that the server could not be used: first the raw error text, then advice that depends on
// whether the configured server is this computer. Like ShowDatabaseFault, it leaves both databases
// disconnected and CONNECT_NG_FLG true.
void TF_main::ShowConnectionFailure(const QString &text)
{
    MessageBox::plain(text, this);
    DM_db_m->DisconnectDatabases();
    if (IsLocalServer(*this)) {
        // The server-check tool of other platforms does not exist here; the
        // user is told how to start the local server instead.
        MessageBox::warning(
            QStringLiteral("データベースと接続できません。\r\n\r\n"
                           "このコンピュータのデータベースサーバ（Firebird）が起動していることを確認してください。\r\n"
                           "起動していない場合は、管理者の権限で次のコマンドを実行してサーバを起動してから、"
                           "QuillmarkVela3を起動し直してください。\r\n\r\n"
                           "　sudo systemctl start firebird3.0"),
            this);
    } else {
        MessageBox::error(
            QStringLiteral("サーバと接続できません。\r\n\r\n以下の点を確認してください。\r\n\r\n"
                           "　①　サーバが起動しているか。\r\n"
                           "　②　ネットワークが物理的に切断されていないか。\r\n"
                           "　③　ファイアウォールでポートの53051番が塞がれていないか。\r\n"
                           "　④　環境設定に正しいサーバ情報が登録されているか。"),
            this);
    }
    CONNECT_NG_FLG = true;
}

// Moves the file paths stored in the format, budget and employee tables from the design folder to
// the user's documents folder, then puts the sample templates where the new paths point.
// ConnectAndOpen calls it only after Master_Open has succeeded, so DM_db_lookup is not null here.
void TF_main::FirstStartRepoint()
{
    const QString from = design_mydoc_path;
    const QString to = settings::MyDocumentsPath();

    // Replaces the design folder in `fields` of every row and applies the
    // changes in one routine; on failure the changes are cancelled.
    auto repoint = [&](ds::ClientDataSet *d, const QStringList &fields, bool firstRowOnly,
                       const QString &failure) {
        // A table that is absent or not open is passed over without a message.
        if (!d || !d->Active())
            return;
        try {
            d->First();
            while (!d->Eof()) {
                bool changed = false;
                for (const QString &name : fields) {
                    ds::Field &f = d->FieldByName(name);
                    if (f.IsNull())
                        continue;
                    QString value = f.AsString();
                    // Null fields and paths without the design folder stay as they are, so a path
                    // the user has set elsewhere is kept. If the design folder were /design and
                    // the target /home/u/Documents, /design/a.xls would become
                    // /home/u/Documents/a.xls.
                    if (!value.contains(from))
                        continue;
                    value.replace(from, to);
                    // Edit is called at the first field that really changes and Post once after
                    // the last, so a row with two changed paths is posted once and an unchanged
                    // row is not put into edit mode.
                    if (!changed)
                        d->Edit();
                    f.SetAsString(value);
                    changed = true;
                }
                if (changed)
                    d->Post();
                if (firstRowOnly)
                    break;
                d->Next();
            }
            // Without changes no routine is started. Otherwise a nonzero result from ApplyUpdates
            // is thrown inside the routine, so that rejected rows make the routine fail instead of
            // passing as success. MergeChangeLog is handed over separately as the step that
            // accepts the changes locally.
            const bool ok = d->ChangeCount() == 0 ||
                            DM_db_m->RunRoutine(1, [d](fb::Connection &c) {
                                if (d->ApplyUpdates(c, 0) != 0)
                                    throw std::runtime_error(d->LastApplyError().toStdString());
                            }, [d] { d->MergeChangeLog(); });
            if (!ok)
                throw std::runtime_error(DM_db_m->LastErrorText.toStdString());
        } catch (const std::exception &) {
            // Drops the local edits, so the open list does not go on showing paths that were not
            // stored. The exception ends here, and the remaining tables still get their turn.
            d->CancelUpdates();
            MessageBox::error(failure, this);
        }
    };

    repoint(DM_db_lookup->CDS_T_FORMAT, {QStringLiteral("XLS_PATH1"), QStringLiteral("XLS_PATH2")},
            false, QStringLiteral("書式マスタの初期設定に失敗しました。"));
    QStringList budgetTemplates;  // the budget print row's template, for the sample copy below
    if (ds::ClientDataSet *y = DM_db_m->CDS_YOSAN_PRINT) {
        try {
            y->Close();
            y->Open(DM_db_m->SQLC_DB);
            // With firstRowOnly the loop stops before Next, so the dataset is still on the first
            // row when its template path is read below.
            repoint(y, {QStringLiteral("XLS_PATH")}, true,
                    QStringLiteral("実行予算書式マスタの初期設定に失敗しました。"));
            if (!y->IsEmpty())
                if (ds::Field *field = y->FindField(QStringLiteral("XLS_PATH")); field && !field->IsNull())
                    budgetTemplates << field->AsString();
        } catch (const std::exception &) {
            MessageBox::error(QStringLiteral("実行予算書式マスタの初期設定に失敗しました。"), this);
        }
        // Placed after the try block so that the table is closed after a failure as well; it was
        // opened only for this step.
        y->Close();
    }
    repoint(DM_db_lookup->CDS_T_SYAIN, {QStringLiteral("IMAGE1")}, false,
            QStringLiteral("社員マスタの初期設定に失敗しました。"));

    // The shipped formats' templates go where their rows now point, from the
    // samples beside the program; a file already there is the user's.
    QStringList paths;
    if (ds::ClientDataSet *f = DM_db_lookup->CDS_T_FORMAT; f && f->Active())
        for (f->First(); !f->Eof(); f->Next())
            for (const char *name : {"XLS_PATH1", "XLS_PATH2"})
                if (ds::Field *field = f->FindField(QString::fromLatin1(name)); field && !field->IsNull())
                    paths << field->AsString();
    // The paths are collected after the repointing, so they name the new places. Null fields were
    // left out on the way.
    paths << budgetTemplates;
    CopyMissingSamples(paths, settings::SampleTemplateFolder(), to);
}

// Copies a sample for each path that lies under the given folder and has no file yet, and returns
// how many were copied. Samples are looked up by file name alone, so all of them must lie directly
// in sampleFolder; a path without a matching sample is skipped.
int TF_main::CopyMissingSamples(const QStringList &paths, const QString &sampleFolder, const QString &under)
{
    int copied = 0;
    // The closing slash keeps the prefix test at a folder boundary: /home/u/Documents/ does not
    // match /home/u/Documents2/a.xls.
    const QString root = QDir(under).absolutePath() + u'/';
    for (const QString &path : paths) {
        const QFileInfo target(path);
        if (!target.absoluteFilePath().startsWith(root) || target.exists())
            continue;
        const QString sample = QDir(sampleFolder).filePath(target.fileName());
        if (!QFileInfo(sample).isFile())
            continue;
        // The target's folder is created first, because QFile::copy does not create folders. A
        // failure of either step only leaves this file out of the count.
        if (QDir().mkpath(target.absolutePath()) && QFile::copy(sample, target.absoluteFilePath())) {
            // a copy of a read-only installed file is the user's to change
            QFile::setPermissions(target.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ++copied;
        }
    }
    return copied;
}

// ---------------------------------------------------------------- actions

void TF_main::BuildActions()
{
    QStyle *st = style();
    auto icon = [st](QStyle::StandardPixmap p) { return st->standardIcon(p); };

    // The work actions, in the order of the switch.
    makeAction(A_M_KAISYA, "A_M_KAISYA", "自社情報", "自社情報を登録します。", true)
        ->setIcon(icon(QStyle::SP_ComputerIcon));
    makeAction(A_M_SYAIN, "A_M_SYAIN", "社員", "社員を登録します。", true)
        ->setIcon(icon(QStyle::SP_FileDialogContentsView));
    makeAction(A_M_GYOSYA, "A_M_GYOSYA", "業者", "業者を登録します。", true);
    makeAction(A_M_CUSTMOR, "A_M_CUSTMOR", "顧客", "顧客を登録します。", true)
        ->setIcon(icon(QStyle::SP_DirHomeIcon));
    makeAction(A_M_G_SYOZOKU, "A_M_G_SYOZOKU", "発注先区分", "発注先区分を登録します。", true);
    makeAction(A_M_HATTYUSAKI, "A_M_HATTYUSAKI", "発注先", "発注先を登録します。", true)
        ->setIcon(icon(QStyle::SP_DirLinkIcon));
    makeAction(A_M_BUZAI, "A_M_BUZAI", "部材", "部材を登録します。", true)
        ->setIcon(icon(QStyle::SP_FileDialogListView));
    makeAction(A_M_FORMAT, "A_M_FORMAT", "書式", "帳票の書式を登録します。", true)
        ->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    makeAction(A_KOJI, "A_KOJI", "工事", "工事を登録して管理します。", true)
        ->setIcon(icon(QStyle::SP_DirIcon));
    makeAction(A_MITSUMORI, "A_MITSUMORI", "見積", "見積書の一覧を表示します。", true)
        ->setIcon(icon(QStyle::SP_FileIcon));
    makeAction(A_TYUMON, "A_TYUMON", "注文", "注文書の一覧を表示します。", true)
        ->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    makeAction(A_SEIKYU, "A_SEIKYU", "請求", "請求書の一覧を表示します。", true)
        ->setIcon(icon(QStyle::SP_FileLinkIcon));
    makeAction(A_NYUKIN, "A_NYUKIN", "入金", "入金の一覧を表示します。", true)
        ->setIcon(icon(QStyle::SP_DialogApplyButton));
    makeAction(A_KANKYO, "A_KANKYO", "環境設定", "システムの環境を設定します。", true)
        ->setIcon(icon(QStyle::SP_FileDialogInfoView));
    makeAction(A_LOCK, "A_LOCK", "ロック設定", "ロックの設定を行います。", true)
        ->setIcon(icon(QStyle::SP_MessageBoxWarning));
    makeAction(A_BACKUP, "A_BACKUP", "データのバックアップ", "データのバックアップを行います。", true)
        ->setIcon(icon(QStyle::SP_DriveHDIcon));
    makeAction(A_RESTORE, "A_RESTORE", "データの復元", "データの復元を行います。", true)
        ->setIcon(icon(QStyle::SP_BrowserReload));
    makeAction(A_YUBIN_UTIL, "A_YUBIN_UTIL", "郵便番号辞書更新", "郵便番号辞書を更新します。", true)
        ->setIcon(icon(QStyle::SP_ArrowDown));
    makeAction(A_CONVERT, "A_CONVERT", "旧バージョンのデータをインポート",
               "Quillmarkの旧バージョンのデータをインポートします。", true);
    makeAction(A_M_REFRESH, "A_M_REFRESH", "最新データに更新",
               "他のクライアントで更新されたデータを再読込みします。", true);

    makeAction(A_CLOSE, "A_CLOSE", "終了", "アプリケーションを終了します。", false)
        ->setIcon(icon(QStyle::SP_DialogCloseButton));
    makeAction(A_MANUAL, "A_MANUAL", "マニュアル", "マニュアル（PDF）を表示します。", false)
        ->setIcon(icon(QStyle::SP_DialogHelpButton));
    makeAction(A_HOMEPAGE, "A_HOMEPAGE", "ホームページ", QString(), false);
    makeAction(A_HOMEPAGE_UPDATE, "A_HOMEPAGE_UPDATE", "アップデート版のダウンロード", QString(), false);
    makeAction(A_MENU, "A_MENU", "メインメニュー", "メインメニューを表示します。", false)
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12));
    // The action is in no menu or toolbar, so it has to be added to the window itself for
    // Shift+F12 to reach it.
    addAction(A_MENU);  // the shortcut is taken and ignored
    makeAction(A_CHILD_COUNT, "A_CHILD_COUNT", "子フォーム数カウント", QString(), false);
    makeAction(A_ENABLED, "A_ENABLED", "アクション使用可", QString(), false);
    makeAction(A_DISABLED, "A_DISABLED", "アクション使用不可", QString(), false);
    makeAction(A_AUTO_BACKUP, "A_AUTO_BACKUP", "自動バックアップ", QString(), false);
    makeAction(A_OLD_DATA_CHK, "A_OLD_DATA_CHK", QString(), QString(), false);
    makeAction(A_FB_SVC_CHK, "A_FB_SVC_CHK", QString(), QString(), false);
    makeAction(A_RIEKI_RITSU_FORMAT_CHANGE, "A_RIEKI_RITSU_FORMAT_CHANGE", QString(), QString(), false);
    makeAction(A_MITSUMORI_SUB, "A_MITSUMORI_SUB", QString(), QString(), false);

    // Ties each list action to the class name of the child window it opens. The pairs are also
    // kept in childForms_, so a new child window needs its entry here and not just a connection.
    const std::pair<QAction *, const char *> children[] = {
        {A_KOJI, "TF_koji"},       {A_MITSUMORI, "TF_mitsumori"}, {A_SEIKYU, "TF_seikyu"},
        {A_NYUKIN, "TF_nyukin"},   {A_TYUMON, "TF_tyumon"},       {A_M_BUZAI, "TF_buzai"},
        {A_M_FORMAT, "TF_format"}, {A_M_CUSTMOR, "TF_custmor"},   {A_M_HATTYUSAKI, "TF_hattyusaki"},
        {A_M_SYAIN, "TF_syain"},
    };
    for (const auto &[action, form] : children) {
        // Plain copies for the lambda: structured bindings cannot be captured before C++20. They
        // are captured by value because the loop variables are gone when the action fires.
        QAction *a = action;
        const QString name = QString::fromLatin1(form);
        childForms_.insert(a, name);
        connect(a, &QAction::triggered, this, [this, a, name] { OpenChild(a, name); });
    }

    connect(A_M_KAISYA, &QAction::triggered, this, [this] {
        RunDialog(QStringLiteral("TF_kaisya"));
        repaint();
    });
    connect(A_KANKYO, &QAction::triggered, this, &TF_main::A_KANKYOExecute);
    connect(A_LOCK, &QAction::triggered, this, &TF_main::A_LOCKExecute);
    connect(A_BACKUP, &QAction::triggered, this, [this] {
        if (DM_db_m && DM_db_m->DB_CONNECT_CHK())
            RunDialog(QStringLiteral("TF_backup"));
    });
    connect(A_RESTORE, &QAction::triggered, this, [this] {
        if (DM_db_m && DM_db_m->DB_CONNECT_CHK())
            RunDialog(QStringLiteral("TF_restore"));
    });
    connect(A_YUBIN_UTIL, &QAction::triggered, this, &TF_main::A_YUBIN_UTILExecute);
    connect(A_CONVERT, &QAction::triggered, this, [this] {
        // The folder and the program name are joined without a separator, so ProgramFolder has to
        // end with a slash.
        const QString program = settings::ProgramFolder() + QStringLiteral("convert/convert");
        // The converter runs as a detached process and goes on if this program closes. The message
        // covers only a failed start; what the converter does afterwards is not observed.
        if (!QProcess::startDetached(program, {}))
            MessageBox::error(QStringLiteral("「%1」を起動できませんでした。").arg(program), this);
    });
    connect(A_M_REFRESH, &QAction::triggered, this, &TF_main::A_M_REFRESHExecute);
    // Goes through close(), so this command takes the same path through closeEvent and
    // FormCloseQuery as the window's close button.
    connect(A_CLOSE, &QAction::triggered, this, &QWidget::close);
    connect(A_MANUAL, &QAction::triggered, this, &TF_main::A_MANUALExecute);
    connect(A_HOMEPAGE, &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl(kHomePage)); });
    connect(A_HOMEPAGE_UPDATE, &QAction::triggered, this, &TF_main::A_HOMEPAGE_UPDATEExecute);
    connect(A_CHILD_COUNT, &QAction::triggered, this,
            [this] { FIRST_CHILD = MdiArea->subWindowList().isEmpty(); });
    connect(A_ENABLED, &QAction::triggered, this, [this] {
        // Grants all work actions at once. granted_ holds the rights and UpdateWorkActions applies
        // them, so the two always go together; A_DISABLED does the same with an empty set.
        granted_ = QSet<QAction *>(work_.cbegin(), work_.cend());
        UpdateWorkActions();
    });
    connect(A_DISABLED, &QAction::triggered, this, [this] {
        granted_.clear();
        UpdateWorkActions();
    });
    connect(A_AUTO_BACKUP, &QAction::triggered, this, &TF_main::A_AUTO_BACKUPExecute);
    connect(A_OLD_DATA_CHK, &QAction::triggered, this, &TF_main::A_OLD_DATA_CHKExecute);
    connect(A_FB_SVC_CHK, &QAction::triggered, this, [this] {
        MessageBox::information(
            QStringLiteral("データベースサーバ（Firebird）は次のコマンドで起動します。\r\n\r\n"
                           "　sudo systemctl start firebird3.0"),
            this);
    });
    connect(A_RIEKI_RITSU_FORMAT_CHANGE, &QAction::triggered, this,
            &TF_main::A_RIEKI_RITSU_FORMAT_CHANGEExecute);
    connect(A_MITSUMORI_SUB, &QAction::triggered, this, [this] {
        // Quits when no opener is registered or the opener reports failure. The quit is queued
        // because StartUp can trigger this before the event loop runs, when a direct quit() would
        // have no effect.
        if (!OpenCommandLineEditor || !OpenCommandLineEditor(*this))
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

void TF_main::BuildMenusAndToolbars()
{
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSize(9);
    setFont(font);

    // The three toolbar pages above the client area.
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("P_MENU"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    PageControl1 = new QTabWidget(top);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 64px; }"));
    topLayout->addWidget(PageControl1);

    // Makes one tab page from a toolbar, with a separator between neighbouring actions but none
    // before the first. The pages share their QAction objects with the menus, so enabling or
    // disabling an action shows in both places.
    auto page = [this](const QString &name, const QString &caption, const QList<QAction *> &actions) {
        auto *bar = new QToolBar(PageControl1);
        bar->setObjectName(name);
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setIconSize(QSize(24, 24));
        bar->setMovable(false);
        bool first = true;
        for (QAction *a : actions) {
            if (!first)
                bar->addSeparator();
            bar->addAction(a);
            first = false;
        }
        PageControl1->addTab(bar, caption);
    };
    page(QStringLiteral("TS_MENU_VELA"), QStringLiteral("メニュー"),
         {A_KOJI, A_MITSUMORI, A_SEIKYU, A_NYUKIN, A_TYUMON});
    page(QStringLiteral("TS_MASTER_VELA"), QStringLiteral("マスタ"),
         {A_M_BUZAI, A_M_FORMAT, A_M_CUSTMOR, A_M_HATTYUSAKI, A_M_SYAIN, A_M_KAISYA});
    page(QStringLiteral("TabSheet7"), QStringLiteral("保守・環境"),
         {A_KANKYO, A_LOCK, A_BACKUP, A_RESTORE, A_YUBIN_UTIL, A_MANUAL});
    PageControl1->setCurrentIndex(0);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    auto *line = new QFrame(central);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    // The stretch factor gives the MDI area all the height that the toolbar pages and the line
    // leave.
    layout->addWidget(MdiArea, 1);
    setCentralWidget(central);

    // Menu bar.
    QMenu *proc = menuBar()->addMenu(QStringLiteral("処理(&S)"));
    MMI_MENU_VELA = proc->addMenu(QStringLiteral("メニュー"));
    MMI_MENU_VELA->setObjectName(QStringLiteral("MMI_MENU_VELA"));
    MMI_MENU_VELA->addActions({A_KOJI, A_MITSUMORI, A_SEIKYU, A_NYUKIN, A_TYUMON});
    MMI_MASTER_VELA = proc->addMenu(QStringLiteral("マスタ"));
    MMI_MASTER_VELA->setObjectName(QStringLiteral("MMI_MASTER_VELA"));
    MMI_MASTER_VELA->addActions(
        {A_M_BUZAI, A_M_FORMAT, A_M_CUSTMOR, A_M_HATTYUSAKI, A_M_SYAIN, A_M_KAISYA});
    QMenu *care = proc->addMenu(QStringLiteral("保守・環境"));
    care->addActions({A_KANKYO, A_LOCK});
    care->addSeparator();
    care->addActions({A_BACKUP, A_RESTORE});
    care->addSeparator();
    care->addAction(A_CONVERT);
    care->addSeparator();
    care->addAction(A_YUBIN_UTIL);
    care->addSeparator();
    care->addAction(A_M_REFRESH);
    proc->addSeparator();
    proc->addAction(A_CLOSE);

    QMenu *win = menuBar()->addMenu(QStringLiteral("ウインドウ(&W)"));
    win->setObjectName(QStringLiteral("MMI_WINDOW"));
    win->addAction(QStringLiteral("重ねて表示(&C)"), MdiArea, &QMdiArea::cascadeSubWindows);
    // The children one above the other, or side by side, filling the area.
    auto tile = [this](bool vertical) {
        const auto subs = MdiArea->subWindowList();
        // Also protects the division below, where the number of children is the divisor.
        if (subs.isEmpty())
            return;
        const QRect area = MdiArea->viewport()->rect();
        const int n = static_cast<int>(subs.size());
        // Whole-number division can leave a few pixels free at the end: an area 700 high with
        // three children gives steps of 233, at 0, 233 and 466, and one pixel remains.
        const int step = (vertical ? area.height() : area.width()) / n;
        int at = 0;
        for (QMdiSubWindow *s : subs) {
            // Brings a minimized or maximized child back to its normal state first, so that the
            // geometry set next is the one it shows.
            s->showNormal();
            s->setGeometry(vertical ? QRect(0, at, area.width(), step) : QRect(at, 0, step, area.height()));
            at += step;
        }
    };
    win->addAction(QStringLiteral("上下に並べて表示(&H)"), this, [tile] { tile(true); });
    win->addAction(QStringLiteral("左右に並べて表示(&T)"), this, [tile] { tile(false); });
    win->addAction(QStringLiteral("すべてを最小化(&M)"), this, [this] {
        for (QMdiSubWindow *s : MdiArea->subWindowList())
            s->showMinimized();
    });
    win->addAction(QStringLiteral("アイコンの整列(&A)"), MdiArea, &QMdiArea::tileSubWindows);
    // The list of open child windows follows.
    auto *listSeparator = win->addSeparator();
    // Rebuilds the window list each time the menu opens, so titles, the check mark and the
    // captured window pointers belong to the children present at that moment.
    connect(win, &QMenu::aboutToShow, this, [this, win, listSeparator] {
        const auto old = win->actions();
        bool after = false;
        for (QAction *a : old) {
            // The flag is set only after the separator itself has been looked at, so the separator
            // and the fixed entries before it stay. removeAction merely takes the entry out of the
            // menu; deleteLater frees it, otherwise the old entries would pile up with each
            // opening.
            if (after)
                win->removeAction(a), a->deleteLater();
            if (a == listSeparator)
                after = true;
        }
        int n = 1;
        for (QMdiSubWindow *s : MdiArea->subWindowList()) {
            // The number is the access key: the first child gets "&1" before its title. From the
            // tenth on the key is the first digit, so "&10" shares the 1 with the first entry.
            QAction *a = win->addAction(QStringLiteral("&%1 %2").arg(n++).arg(s->windowTitle()));
            a->setCheckable(true);
            a->setChecked(s == MdiArea->activeSubWindow());
            connect(a, &QAction::triggered, MdiArea, [this, s] { MdiArea->setActiveSubWindow(s); });
        }
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addActions({A_MANUAL, A_HOMEPAGE, A_HOMEPAGE_UPDATE});
}

void TF_main::A_KANKYOExecute()
{
    // A false result ends here, so listeners of settingsChanged are told only when the dialog
    // reports success.
    if (!RunDialog(QStringLiteral("TF_kankyo")))
        return;
    emit settingsChanged();
}

void TF_main::A_LOCKExecute()
{
    // The password is asked for when the lock table has a row, its USE_FLG is 1 and an unlock
    // password is stored. RunDialog stands last in the condition, so the prompt appears only if
    // the earlier tests hold, and a false answer keeps the lock settings closed.
    if (DM_db_lookup && DM_db_lookup->CDS_T_LOCK && DM_db_lookup->CDS_T_LOCK->Active() &&
        !DM_db_lookup->CDS_T_LOCK->IsEmpty()) {
        ds::ClientDataSet *lock = DM_db_lookup->CDS_T_LOCK;
        if (lock->FieldByName(QStringLiteral("USE_FLG")).AsInteger() == 1 &&
            !lock->FieldByName(QStringLiteral("UNLOCK_PASSWORD")).AsString().isEmpty() &&
            !RunDialog(QStringLiteral("TF_lock_password")))
            return;
    }
    RunDialog(QStringLiteral("TF_lock_sub"));
}

void TF_main::A_M_REFRESHExecute()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    QString failure;
    {
        // The inner block ends the wait cursor before a message box opens. The error text is
        // carried out of the block for the same reason.
        WaitCursor wait;
        try {
            DM_db_lookup->Master_Refresh();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    MessageBox::information(QStringLiteral("最新のデータに更新しました。"), this);
    if (!failure.isEmpty())
        MessageBox::error(failure, this);
}

void TF_main::A_YUBIN_UTILExecute()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    ShowWindow(QStringLiteral("TF_zip_update"));
}

void TF_main::A_MANUALExecute()
{
    const QString manual = ManualFile();
    // Tested separately from the opening, so the user learns whether the manual is missing or a
    // program to show it.
    if (!QFileInfo(manual).isFile()) {
        MessageBox::warning(QStringLiteral("マニュアルのファイルが見つかりません。\r\n\r\n") + manual, this);
        return;
    }
    if (!office::OpenWithDesktop(manual))
        MessageBox::warning(QStringLiteral("マニュアルを開くプログラムが見つかりません。\r\n"
                                           "PDFを表示するプログラムをインストールしてください。\r\n\r\n") +
                                manual,
                            this);
}

void TF_main::A_HOMEPAGE_UPDATEExecute()
{
    if (MessageBox::confirm(QStringLiteral("QuillmarkVela3を終了してアップデート版を確認します。よろしいですか？"),
                            MessageBox::Buttons::YesNo, MessageBox::Result::Yes,
                            this) != MessageBox::Result::Yes)
        return;
    QUrl url(kUpdatePage);
    QUrlQuery query;
    // Sends the running version with the page request; version 3.1 would give "?ver=3.1". The page
    // is opened before close(), because closing can end the program.
    query.addQueryItem(QStringLiteral("ver"), QCoreApplication::applicationVersion());
    url.setQuery(query);
    QDesktopServices::openUrl(url);
    close();
}

// Sets the ratio format from the settings on the ratio fields of the lists. A null dataset or a
// field that does not exist is skipped, so the same helper serves lists of different shape. A new
// ratio field has to be added here by name, or it keeps its own format.
void TF_main::A_RIEKI_RITSU_FORMAT_CHANGEExecute()
{
    const QString format = RIEKI_RITSU_FORMAT;
    auto fields = [&format](ds::ClientDataSet *d, const QStringList &names,
                            const QStringList &aggregates = {}) {
        if (!d)
            return;
        for (const QString &n : names)
            if (ds::Field *f = d->FindField(n))
                f->DisplayFormat = format;
        for (const QString &n : aggregates) {
            try {
                d->SetAggregateDisplayFormat(n, format);
            } catch (const std::exception &) {
                // a list without that total
            }
        }
    };
    if (DM_db_m) {
        fields(DM_db_m->CDS_MITSUMORI_SUB, {"RIEKI_RITSU", "NEBIKI_RITSU", "SHIKIRI_RITSU"});
        fields(DM_db_m->CDS_SEIKYU_SUB, {"NEBIKI_RITSU"});
        fields(DM_db_m->CDS_MITSUMORI, {"KOJI_KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU", "KEI_KOMI_RIEKI_RITSU"});
        fields(DM_db_m->CDS_Q_MITSUMORI,
               {"Y_RIEKI_RITSU", "Y_RIEKI_RITSU_KOMI", "T_RIEKI_RITSU", "T_RIEKI_RITSU_KOMI"},
               {"SUM_Y_RIEKI_RITSU", "SUM_T_RIEKI_RITSU", "SUM_Y_RIEKI_RITSU_KOMI",
                "SUM_T_RIEKI_RITSU_KOMI"});
        fields(DM_db_m->CDS_YOSAN,
               {"KOJI_KEI_RIEKI_RITSU", "T_KOJI_KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU",
                "KEI_KOMI_RIEKI_RITSU", "T_KEI_RIEKI_RITSU", "T_KEI_KOMI_RIEKI_RITSU"});
        fields(DM_db_m->CDS_Q_KOJI,
               {"Y_RIEKI_RITSU", "Y_RIEKI_RITSU_KOMI", "T_RIEKI_RITSU", "T_RIEKI_RITSU_KOMI"},
               {"SUM_Y_RIEKI_RITSU_KOMI", "SUM_T_RIEKI_RITSU_KOMI"});
        fields(DM_db_m->CDS_KOJI_KEI, {"Y_RIEKI_RITSU_KOMI", "T_RIEKI_RITSU_KOMI"});
        fields(DM_db_m->CDS_BUZAI, {"NEBIKI_RITSU", "SHIKIRI_RITSU", "RIEKI_RITSU"});
        fields(DM_db_m->CDS_Q_BUZAI, {"NEBIKI_RITSU", "SHIKIRI_RITSU", "RIEKI_RITSU"});
    }
    if (DM_db_list)
        fields(DM_db_list->CDS_RIREKI_LIST, {"NEBIKI_RITSU", "SHIKIRI_RITSU"});
}

// FormActivate triggers this right before it reads the flag, so with the value set here the import
// question is not asked.
void TF_main::A_OLD_DATA_CHKExecute()
{
    // The earlier versions were programs of another platform, registered in
    // its machine-wide registry; none can be installed here.
    OLD_DATA_EXIST_FLG = false;
}

// FormCloseQuery triggers this while the database is still connected. Without a connection it does
// nothing, so closing is not held up.
void TF_main::A_AUTO_BACKUPExecute()
{
    if (DM_db_m && DM_db_m->SQLC_DB.connected())
        RunDialog(QStringLiteral("A_AUTO_BACKUP"));
}

// ---------------------------------------------------------------- run

bool TF_main::StartUp()
{
    // A normal start shows the window, and the rest follows from showEvent. A command-line start
    // leaves it hidden here and opens the editor instead. The result then says only whether an
    // opener is registered; an opener that fails ends the program through the quit queued by
    // A_MITSUMORI_SUB.
    if (!IsCommandLineStart()) {
        show();
        return true;
    }
    A_MITSUMORI_SUB->trigger();
    return OpenCommandLineEditor != nullptr;
}

void TF_main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormActivate opens dialogs and pauses, so it is queued to run after the show event has been
    // handled. Once OPEN_FLG is false, showing the window again does not repeat the start.
    if (OPEN_FLG)
        QTimer::singleShot(0, this, &TF_main::FormActivate);
}

void TF_main::FormActivate()
{
    if (!OPEN_FLG)
        return;
    // Cleared before the first dialog or pause: both handle events, and a second queued call
    // arriving then must return at the test above.
    OPEN_FLG = false;
    repaint();
    // The last run was stopped with unsaved work: where it went.
    stop::TellLastRecoveryCopies(this);
    if (CONNECT_NG_FLG) {
        // Only the settings stay usable, so that the server or path can be corrected. The
        // password, the import question and the start-up list are skipped, since they depend on
        // the database.
        granted_ = {A_KANKYO};
        UpdateWorkActions();
        return;
    }
    // Lets the window paint before a password dialog covers it.
    pause(200);

    // Start-up password.
    const bool hasPassword =
        DM_db_lookup && DM_db_lookup->CDS_T_KAISYA && DM_db_lookup->CDS_T_KAISYA->Active() &&
        !DM_db_lookup->CDS_T_KAISYA->IsEmpty() &&
        !DM_db_lookup->CDS_T_KAISYA->FieldByName(QStringLiteral("L_PASSWORD")).AsString().isEmpty();
    // Needs an open company table with a row and a non-empty L_PASSWORD; in any other case the
    // work actions are enabled without a question.
    if (hasPassword) {
        const bool ok = RunDialog(QStringLiteral("TF_password"));
        repaint();
        (ok ? A_ENABLED : A_DISABLED)->trigger();
    } else {
        A_ENABLED->trigger();
    }
    repaint();
    pause(200);

    // Old version.
    if (OLD_DATA_IMPORT_DLG == u"True") {
        A_OLD_DATA_CHK->trigger();
        if (OLD_DATA_EXIST_FLG) {
            TF_old_data_import_chk dlg(this);
            dlg.exec();
            repaint();
            if (dlg.OK_FLG) {
                A_CONVERT->trigger();
                // Once the import has been started, no start-up list opens and the PDF converter
                // is not warmed up.
                return;
            }
        }
    }

    // Start-up window.
    if (KIDO_ACTION.isEmpty()) {
        // Shown only while no start-up choice is stored. KIDO_ACTION is read again below, so a
        // choice that the dialog stores there takes effect in this same run. A value other than
        // the two compared opens nothing.
        TF_kido_select dlg(this);
        dlg.exec();
        repaint();
    }
    // A list whose window is not there yet has its action disabled: the
    // choice then opens nothing, and says nothing.
    if (KIDO_ACTION == u"工事")
        A_KOJI->trigger();
    else if (KIDO_ACTION == u"見積書")
        A_MITSUMORI->trigger();
    activateWindow();
    WarmUpPdfConverter();
}

void TF_main::WarmUpPdfConverter()
{
    // Needs the setting to be "True"; the environment variable with the value 0 overrides it and
    // prevents the start. An unset variable leaves the decision to the setting.
    if (PDF_WARM_START != u"True" || qEnvironmentVariable("QV_PDF_WARM_START") == u"0")
        return;
    // after the events that paint the first window
    QTimer::singleShot(0, this, [] { office::WarmOffice::Instance().Start(); });
}

// Decides whether the window may close and does the closing work itself. With another modal window
// open it returns false and passes the request to that dialog; otherwise it closes the children,
// backs up, saves the bounds and disconnects, and returns true.
bool TF_main::FormCloseQuery()
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this) {
        // The open dialog gets Alt+C: its command with the accelerator C.
        WMUser();
        // Looks for a visible, enabled button with the access key C, such as a caption ending in
        // "(&C)". Clicking it lets the dialog close by its own rules, with its own questions. The
        // main window stays open, so the user has to close it again afterwards.
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
            if (b->isVisible() && b->isEnabled() &&
                QKeySequence::mnemonic(b->text()) == QKeySequence(Qt::ALT | Qt::Key_C)) {
                b->animateClick();
                return false;
            }
        }
        // Dialogs whose close command is not a button are served through their actions, by
        // shortcut or by access key in the text.
        for (QAction *a : modal->findChildren<QAction *>()) {
            if (a->isEnabled() && (a->shortcut() == QKeySequence(Qt::ALT | Qt::Key_C) ||
                                   QKeySequence::mnemonic(a->text()) == QKeySequence(Qt::ALT | Qt::Key_C))) {
                a->trigger();
                return false;
            }
        }
        return false;
    }

    // The list is a copy in order of creation, so closing a child does not disturb the loop, and
    // the reverse walk starts with the newest window.
    const auto subs = MdiArea->subWindowList();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->close();

    TF_close panel(this);
    // Keeps the user from starting work while the databases are being closed. Exceptions derived
    // from std::exception are caught below, so the window is enabled again after those failures
    // too.
    setEnabled(false);
    try {
        panel.ShowNow();
        // The backup needs the setting, the right to A_BACKUP and a working connection. It comes
        // before the disconnect, and trigger() runs its slot directly, so the next step waits
        // until that returns.
        if (AutoBackUp == u"True" && HasRight(A_BACKUP) && DM_db_m &&
            DM_db_m->SQLC_DB.connected() && !CONNECT_NG_FLG) {
            panel.Label1->setText(QStringLiteral("データベースバックアップ中．．．"));
            // repaint() draws at once. An ordinary update would wait for the event loop, which
            // does not run during the blocking work that follows.
            panel.repaint();
            A_AUTO_BACKUP->trigger();
        }
        panel.Label1->setText(QStringLiteral("データベース切断中．．．"));
        panel.repaint();
        {
            os::Registry reg;
            // pos() includes the window frame, just as move() in PlaceWindow does. Taking the
            // position from geometry() instead would shift the window by the frame's size from one
            // run to the next.
            settings::SaveMainBounds(reg, QRect(pos(), size()));
        }
        if (DM_db_m) {
            if (DM_db_m->SQLC_DB.connected()) {
                pause(500);
                DM_db_m->SQLC_DB.disconnect();
            }
            if (DM_db_m->SQLC_ZIP.connected())
                DM_db_m->SQLC_ZIP.disconnect();
        }
    } catch (const std::exception &) {
        // closing goes on whatever failed
    }
    panel.close();
    setEnabled(true);
    return true;
}

void TF_main::closeEvent(QCloseEvent *event)
{
    // After the first accepted close, closing_ lets further close events through at once, so the
    // backup and the disconnect are not run a second time.
    if (closing_ || FormCloseQuery()) {
        closing_ = true;
        event->accept();
    } else {
        event->ignore();
    }
}

void TF_main::WMUser()
{
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
}

void TF_main::BringToFront()
{
    // A hidden or minimized window is restored first, since raise() and activateWindow() alone
    // would not make it visible.
    if (!isVisible() || isMinimized())
        WMUser();
    raise();
    activateWindow();
}
