/*
 * Builds a four-step window that leads the user from the download page to a refilled postal-code
 * dictionary. The constructor lays out the steps and connects each button to its method. The
 * address in E_URL is shared by OpenPage and SaveUrl, and the latter keeps it in the registry for
 * the next opening. The path in E_CSV, browsed or typed, is what UpdateExecute works on: it checks
 * the connection and the file, decodes the whole file in memory, then lets zip::RefillZipTable
 * replace the rows while a callback feeds the progress window and passes on an abort.
 */
#include "app/maintenance/zip_update_dialog.h"

#include "platform/ui/file_prompt.h"
#include "platform/ui/progress_window.h"
#include "app/maintenance/zip_refill.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <optional>

const QString TF_zip_update::DefaultUrl = QStringLiteral("https://www.post.japanpost.jp/zipcode/dl/kogaki-zip.html");

namespace {
// The constructor reads and SaveUrl writes through these two names; they must stay the same for
// both, or a saved address is not found again.
const QString kKankyoKey = QStringLiteral("\\Kankyo");
const QString kUrlValue = QStringLiteral("ZIPURL");

// The box is appended to `outer`, so the order of the calls is the order of the steps on screen.
// The caller still has to give the returned box its layout.
QGroupBox *step(QWidget *parent, const QString &title, QVBoxLayout *outer)
{
    auto *g = new QGroupBox(title, parent);
    outer->addWidget(g);
    return g;
}
}  // namespace

// A dialog-type window: the window manager keeps it above the main window
// it belongs to (a plain top-level window falls behind on one click there),
// while it stays without modality.
TF_zip_update::TF_zip_update(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("F_zip_update"));
    // Closing the window also deletes it, so it has to be created with new, and a pointer to it
    // must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("郵便番号辞書更新"));
    setMinimumSize(417, 416);

    auto *outer = new QVBoxLayout(this);

    auto *g1 = step(this, QStringLiteral("①　郵便番号データのダウンロード"), outer);
    auto *l1 = new QGridLayout(g1);
    l1->addWidget(new QLabel(QStringLiteral("日本郵便　郵便番号データダウンロードページ："), g1), 0, 0, 1, 2);
    E_URL = new QLineEdit(g1);
    E_URL->setObjectName(QStringLiteral("E_URL"));
    A_URL_SAVE = new QAction(QStringLiteral("URL保存(&S)"), this);
    A_URL_SAVE->setObjectName(QStringLiteral("A_URL_SAVE"));
    connect(A_URL_SAVE, &QAction::triggered, this, [this] { SaveUrl(); });
    auto *saveButton = new QToolButton(g1);
    // The button takes its caption and its click from the action, so SaveUrl is connected once, on
    // the action.
    saveButton->setDefaultAction(A_URL_SAVE);
    l1->addWidget(E_URL, 1, 0);
    l1->addWidget(saveButton, 1, 1);
    B_OPEN_URL = new QPushButton(QStringLiteral("ダウンロードページを開く(&U)"), g1);
    B_OPEN_URL->setObjectName(QStringLiteral("B_OPEN_URL"));
    connect(B_OPEN_URL, &QPushButton::clicked, this, [this] { OpenPage(); });
    l1->addWidget(B_OPEN_URL, 2, 0, 1, 2);
    auto *note = new QLabel(QStringLiteral("全国一括のCSVデータ（差分ではないもの）をダウンロードして下さい。"), g1);
    note->setStyleSheet(QStringLiteral("color: red;"));
    l1->addWidget(note, 3, 0, 1, 2);

    auto *g2 = step(this, QStringLiteral("②　ダウンロードしたデータの解凍"), outer);
    (new QVBoxLayout(g2))->addWidget(new QLabel(QStringLiteral("解凍ソフトでダウンロードしたデータを解凍してください。"), g2));

    auto *g3 = step(this, QStringLiteral("③　解凍したCSVデータの選択"), outer);
    auto *l3 = new QGridLayout(g3);
    l3->addWidget(new QLabel(QStringLiteral("解凍した郵便番号CSVデータ："), g3), 0, 0, 1, 2);
    E_CSV = new QLineEdit(g3);
    E_CSV->setObjectName(QStringLiteral("E_CSV"));
    B_CSV = new QPushButton(QStringLiteral("..."), g3);
    B_CSV->setObjectName(QStringLiteral("B_CSV"));
    connect(B_CSV, &QPushButton::clicked, this, [this] { BrowseCsv(); });
    l3->addWidget(E_CSV, 1, 0);
    l3->addWidget(B_CSV, 1, 1);

    auto *g4 = step(this, QStringLiteral("④　CSVデータの読み込み"), outer);
    B_UPDATE = new QPushButton(QStringLiteral("郵便番号データの更新を実行する(&E)"), g4);
    B_UPDATE->setObjectName(QStringLiteral("B_UPDATE"));
    connect(B_UPDATE, &QPushButton::clicked, this, [this] { UpdateExecute(); });
    (new QVBoxLayout(g4))->addWidget(B_UPDATE);

    // The stored address, else the default one.
    QString url;
    os::Registry reg;
    // When the key cannot be opened, `url` stays empty and the default address is shown below.
    if (reg.OpenKey(kKankyoKey, false))
        url = reg.ReadStr(kUrlValue, QString());
    // An empty stored text counts as none: clearing the field and saving it brings the default
    // address back at the next opening.
    E_URL->setText(url.isEmpty() ? DefaultUrl : url);
}

TF_zip_update::~TF_zip_update() = default;

void TF_zip_update::changeEvent(QEvent *e)
{
    // Minimising this window minimises the whole application.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && mainWindow_) {
        // The flag is taken off this window first, so that it is not left minimised by itself when
        // the main window returns. This raises another WindowStateChange, but with the flag gone
        // the condition above fails and nothing repeats.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        mainWindow_->showMinimized();
    }
    QWidget::changeEvent(e);
}

void TF_zip_update::keyPressEvent(QKeyEvent *e)
{
    // Escape closes the window, as it does a dialog.
    if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        e->accept();
        close();
        // The base handler is skipped, as it would mark the accepted key as ignored again.
        return;
    }
    QWidget::keyPressEvent(e);
}

void TF_zip_update::OpenPage()
{
    // Opens what the field holds now, saved or not; fromUserInput also takes an address typed
    // without its scheme.
    QDesktopServices::openUrl(QUrl::fromUserInput(E_URL->text()));
}

void TF_zip_update::SaveUrl()
{
    os::Registry reg;
    if (reg.OpenKey(kKankyoKey, true))
        reg.WriteString(kUrlValue, E_URL->text());
    reg.Flush();
    MessageBox::information(QStringLiteral("URLを保存しました。"), this);
}

void TF_zip_update::BrowseCsv()
{
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Open;
    req.title = QStringLiteral("ファイルを開く");
    req.filter = QStringLiteral("CSVファイル (*.csv *.CSV)");
    const QString chosen = FilePrompt::ask(req, this);
    // An empty answer means that no file was chosen; a path already in the field then stays.
    if (!chosen.isEmpty())
        E_CSV->setText(chosen);
}

// Works in phases: refusals that change nothing, reading and decoding, the refill under a progress
// window, and the closing message. Just the Done result gives true; a refusal, an abort and a
// failure all give false.
bool TF_zip_update::UpdateExecute()
{
    // 1. - 4.
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return false;
    const QString path = E_CSV->text();
    if (path.isEmpty()) {
        MessageBox::warning(QStringLiteral("読込むCSVファイルを指定してください。"), this);
        return false;
    }
    fb::Connection &zipDb = DM_db_m->SQLC_ZIP;
    // RefillZipTable starts its own transaction and requires a connection without one, so this is
    // refused before the file is read.
    if (zipDb.inTransaction()) {
        MessageBox::error(QStringLiteral("トランザクションエラーが発生しました。"), this);
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        MessageBox::error(QStringLiteral("CSVファイルを読込むことができません。"), this);
        return false;
    }

    // 5. The whole file at once, decoded in one go.
    std::optional<WaitCursor> hourglass(std::in_place);
    // Serves as the range of the progress bar and nothing else. A file of 1000 lines ended by CR
    // LF gives 1001, so the bar stands one short of its end after the last row.
    const int lineCount = zip::GetLineCount(path, 1);
    std::optional<QString> text;
    zip::LineError decodeError;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            hourglass.reset();
            MessageBox::error(path + QStringLiteral("を読み込めません。"), this);
            return false;
        }
        // RefillZipTable gets a view of this text, and the row fields are views too, so `text` has
        // to live unchanged until the refill returns. The file itself is closed at the end of this
        // block.
        text = zip::DecodeZipFile(f.readAll(), &decodeError);
    }

    // 6. - 9.
    setEnabled(false);
    if (mainWindow_)
        mainWindow_->setEnabled(false);
    // The window may be destroyed while events are processed; the QPointer then turns null, which
    // the callback and the cleanup test for.
    QPointer<TF_progress> progress = new TF_progress(this);
    progress->setWindowTitle(QStringLiteral("データ更新中..."));
    progress->show();
    progress->PB_NOW->setRange(0, lineCount);
    // Its parent was disabled just above, so it is enabled explicitly to take the user's input.
    progress->setEnabled(true);
    hourglass.reset();

    // Starting with Failed sends a file that could not be decoded to the error branch below, with
    // T_ZIP untouched.
    zip::RefillResult result = zip::RefillResult::Failed;
    QString failure;
    if (!text) {  // a file in another encoding would fill the dictionary with garbage
        failure = decodeError.message();
    } else {
        // Called after each inserted row. Returning false makes the refill end as Aborted with the
        // old contents kept; a vanished progress window counts as an abort.
        result = zip::RefillZipTable(zipDb, *text, [&progress](int count) {
            if (!progress || progress->ABORT_FLG)
                return false;
            progress->P_COUNT = count;
            progress->PB_NOW->setValue(count);
            // Lets the bar repaint and the user's abort arrive. Either may change the flag or
            // destroy the window, which is why both are tested again afterwards.
            QCoreApplication::processEvents();
            return progress && !progress->ABORT_FLG;
        }, &failure);
    }
    if (progress) {
        progress->close();
        // The pointer is read anew after close(); if closing already destroyed the window it is
        // null and the delete does nothing.
        delete progress.data();
    }

    // 10.
    setEnabled(true);
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    switch (result) {
    case zip::RefillResult::Done:
        MessageBox::information(QStringLiteral("データ読み込みが完了しました。"), this);
        return true;
    case zip::RefillResult::Aborted:
        // An abort is the user's own choice and left the table as it was, so no message follows.
        return false;
    case zip::RefillResult::Failed:
        // The general text is used when the refill gave no cause.
        MessageBox::error(failure.isEmpty() ? QStringLiteral("エラーが発生しました。") : failure, this);
        return false;
    }
    return false;
}
