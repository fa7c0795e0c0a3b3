#include "app/import/import_window.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/text/comma_text.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/progress_window.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace csvimport {

namespace {

const QString kImportKey = QStringLiteral("\\F_import");
const QString kPickerKey = QStringLiteral("\\F_column_list");

ds::ClientDataSet &mappingList() { return *DM_db_m->CDS_IMPORT_COLUMN; }
ds::ClientDataSet &columnList() { return *DM_db_list->CDS_COLUMN_LIST; }

void openColumnList(const QString &table)
{
    ds::ClientDataSet &l = columnList();
    l.Close();
    l.Params()[QStringLiteral("TABLE_NAME")] = table;
    l.Open(DM_db_m->SQLC_DB);
}

// Selected rows of the focused grid in the selection colour with a frame.
void paintRow(grid::CellDraw &c, const QColor &background, bool focused, int lastColumn)
{
    const TMainSettings &s = settings::Current();
    c.background = focused && c.selected ? settings::ToQColor(s.SelectGridColor) : background;
    c.textColor = QApplication::palette().color(QPalette::WindowText);
    c.DrawDefault();
    if (focused && c.selected && c.painter) {
        c.painter->setPen(settings::ToQColor(s.SelectGridBorderColor));
        const QRect r = c.rect.adjusted(0, 0, -1, -1);
        c.painter->drawLine(r.topLeft(), r.topRight());
        c.painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (c.column == 0)
            c.painter->drawLine(r.topLeft(), r.bottomLeft());
        if (c.column == lastColumn)
            c.painter->drawLine(r.topRight(), r.bottomRight());
    }
}

}  // namespace

// ---------------------------------------------------------------- TF_column_list

TF_column_list::TF_column_list(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_column_list"));
    setWindowTitle(QStringLiteral("項目リスト"));
    setMinimumSize(230, 230);
    resize(214, 361);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setToolTip(QStringLiteral("行ダブルクリックで書き込みます。"));
    RxDBGrid1->setDataSet(&columnList());
    RxDBGrid1->setColumns({grid::Column("COL_CAPTION", QStringLiteral("項目"), 120),
                           grid::Column("COL_KUBUN", QStringLiteral("区分"), 80)});
    RxDBGrid1->ApplySettingsColors();
    RxDBGrid1->LoadLayout(objectName());
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) {
        paintRow(c, QApplication::palette().color(QPalette::Base), RxDBGrid1->hasFocus(), 1);
    };
    RxDBGrid1->installEventFilter(this);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    layout->addWidget(RxDBGrid1);
    auto *status = new QLabel(QStringLiteral("行ダブルクリックで書込み"), this);
    status->setAlignment(Qt::AlignCenter);
    layout->addWidget(status);

    os::Registry reg;
    if (reg.OpenKey(kPickerKey, false)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        if (b.top && b.left && b.width && b.height)
            setGeometry(*b.left, *b.top, *b.width, *b.height);
    }
}

TF_column_list::~TF_column_list()
{
    if (settings::Current().GridSave == QLatin1String("True"))
        RxDBGrid1->SaveLayout(objectName());
    RxDBGrid1->setDataSet(nullptr);
    columnList().Close();
    os::Registry reg;
    if (reg.OpenKey(kPickerKey, true))
        reg.WriteBounds(y(), x(), width(), height());
}

void TF_column_list::A_DATA_OPENExecute()
{
    openColumnList(TABLE_NAME);
    RxDBGrid1->setVerticalScrollBarPolicy(columnList().RecordCount() > 1 ? Qt::ScrollBarAsNeeded
                                                                          : Qt::ScrollBarAlwaysOff);
}

void TF_column_list::Choose()
{
    if (!columnList().Active() || columnList().IsEmpty())
        return;
    SELECT_FLG = true;
    accept();
}

void TF_column_list::showEvent(QShowEvent *event)
{
    SELECT_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    A_DATA_OPENExecute();
    QDialog::showEvent(event);
    RxDBGrid1->setFocus();
}

bool TF_column_list::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RxDBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Choose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- TF_import

TF_import::TF_import(QWidget *owner)
    : QDialog(owner), workDir_(MainHelpers::GetTmpFolderPath() + QStringLiteral("kestrel6_import-XXXXXX"))
{
    setObjectName(QStringLiteral("F_import"));
    if (workDir_.isValid())
        IMPORT_FILE_PATH = QDir(workDir_.path())
                               .filePath(QStringLiteral("kestrel6_import") +
                                         QDateTime::currentDateTime().toString(QStringLiteral("Mdhms")) +
                                         QStringLiteral(".txt"));
    buildWindow();
    os::Registry reg;
    if (reg.OpenKey(kImportKey, false)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        if (b.width && b.height)
            resize(*b.width, *b.height);
    }
}

TF_import::~TF_import()
{
    RxDBGrid1->setDataSet(nullptr);
    mappingList().Close();
    os::Registry reg;
    if (reg.OpenKey(kImportKey, true))
        reg.WriteBounds(y(), x(), width(), height());
    // The working copy goes with its folder (QTemporaryDir).
}

void TF_import::buildWindow()
{
    setMinimumSize(407, 400);
    resize(391, 470);
    auto *layout = new QVBoxLayout(this);

    auto *fileLabel = new QLabel(QStringLiteral("テキストファイル(&F)："), this);
    E_FILE = new ui::ButtonEdit(this);
    E_FILE->setObjectName(QStringLiteral("E_FILE"));
    E_FILE->setToolTip(QStringLiteral("読み込むテキストファイルを選択します。"));
    MainHelpers::SetImeMode(E_FILE, imClose);
    MainHelpers::InstallFieldBehaviour(E_FILE);  // the entry colour while it has the focus
    fileLabel->setBuddy(E_FILE);
    layout->addWidget(fileLabel);
    layout->addWidget(E_FILE);

    auto *gridLabel = new QLabel(QStringLiteral("項目の関連付け(&I)："), this);
    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setToolTip(QStringLiteral("DELキーで関連付けを解除します。右クリックでメニューを表示します。"));
    gridLabel->setBuddy(RxDBGrid1);
    layout->addWidget(gridLabel);
    layout->addWidget(RxDBGrid1, 1);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("データ数："), this));
    L_REC_COUNT = new QLabel(this);
    L_REC_COUNT->setObjectName(QStringLiteral("L_REC_COUNT"));
    countRow->addWidget(L_REC_COUNT, 1);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    B_CANCEL->setObjectName(QStringLiteral("B_CANCEL"));
    B_OK->setAutoDefault(false);
    B_CANCEL->setAutoDefault(false);
    countRow->addWidget(B_OK);
    countRow->addWidget(B_CANCEL);
    layout->addLayout(countRow);

    auto make = [this](QAction *&a, const char *name, const QString &text, const QKeySequence &key,
                       void (TF_import::*run)()) {
        a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    };
    make(A_FILE_OPEN, "A_FILE_OPEN", QStringLiteral("ファイルを開く"), {}, &TF_import::A_FILE_OPENExecute);
    make(A_RE_LIST, "A_RE_LIST", QStringLiteral("関連付け(&R)"), {}, &TF_import::A_RE_LISTExecute);
    make(A_RE_CLEAR, "A_RE_CLEAR", QStringLiteral("解除(&C)"), {}, &TF_import::A_RE_CLEARExecute);
    make(A_COMMIT, "A_COMMIT", QStringLiteral("OK"), {}, &TF_import::A_COMMITExecute);
    make(A_CLOSE, "A_CLOSE", QStringLiteral("キャンセル"), QKeySequence(Qt::Key_F12), &TF_import::A_CLOSEExecute);
    addAction(A_CLOSE);
    connect(E_FILE, &ui::ButtonEdit::buttonClicked, A_FILE_OPEN, &QAction::trigger);
    connect(B_OK, &QPushButton::clicked, A_COMMIT, &QAction::trigger);
    connect(B_CANCEL, &QPushButton::clicked, A_CLOSE, &QAction::trigger);

    PM_GRID = new QMenu(this);
    PM_GRID->setObjectName(QStringLiteral("PM_GRID"));
    PM_GRID->addActions({A_RE_LIST, A_RE_CLEAR});
    RxDBGrid1->setPopupMenu(PM_GRID);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, A_RE_LIST, &QAction::trigger);
    RxDBGrid1->installEventFilter(this);
    E_FILE->installEventFilter(this);

    RxDBGrid1->setDataSet(&mappingList());
    RxDBGrid1->setColumns({grid::Column("CSV_STR", QStringLiteral("テキストファイルの項目"), 180),
                           grid::Column("COL_CAPTION", QStringLiteral("Quillmarkの項目"), 180)});
    RxDBGrid1->ApplySettingsColors();
    RxDBGrid1->LoadLayout(objectName());
    // Unmapped headers stand out in the grid colour.
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) {
        const bool mapped = !c.value(QStringLiteral("COL_ID")).isNull();
        paintRow(c, mapped ? QApplication::palette().color(QPalette::Base)
                           : settings::ToQColor(settings::Current().GridColor),
                 RxDBGrid1->hasFocus(), 1);
    };
}

void TF_import::showEvent(QShowEvent *event)
{
    setWindowTitle(CALL + QStringLiteral("のインポート"));
    MainHelpers::ApplyHintSwitch(this);
    OK_FLG = false;
    REC_COUNT = 0;
    L_REC_COUNT->clear();
    QDialog::showEvent(event);
    E_FILE->setFocus();
}

bool TF_import::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *k = static_cast<QKeyEvent *>(event);
    if (watched == RxDBGrid1) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            A_RE_LIST->trigger();
            return true;
        }
        if (k->key() == Qt::Key_Delete && !(k->modifiers() & Qt::ControlModifier)) {
            A_RE_CLEAR->trigger();
            return true;
        }
        if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert)
            return true;  // no row is deleted or inserted
    } else if (watched == E_FILE) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down) {
            focusNextChild();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_import::A_FILE_OPENExecute()
{
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Open;
    req.title = QStringLiteral("開く");
    req.filter = QStringLiteral("テキストファイル (*.csv *.txt);;すべてのファイル (*)");
    {
        os::Registry reg;
        if (reg.OpenKey(kImportKey, false)) {
            req.fileName = reg.ReadStr(QStringLiteral("FileName"), QString());
            req.folder = reg.ReadStr(QStringLiteral("InitialDir"), QString());
        }
    }
    if (req.folder.isEmpty())
        req.folder = MainHelpers::GetMyDocFolderPath();
    const QString path = FilePrompt::ask(req, this);
    if (path.isEmpty())
        return;
    repaint();
    // The file is judged before anything changes: unreadable, or neither
    // UTF-8 nor CP932, it leaves the window as it was.
    QString error;
    std::optional<SourceText> source = ReadSource(path, &error);
    if (!source) {
        MessageBox::error(error, this);
        return;
    }
    if (text::SplitCsvRecords(source->text).isEmpty()) {
        MessageBox::error(path + QStringLiteral("\r\n\r\n項目名の行がありません。"), this);
        return;
    }
    QFile::remove(IMPORT_FILE_PATH);
    if (IMPORT_FILE_PATH.isEmpty() || !QFile::copy(path, IMPORT_FILE_PATH)) {
        MessageBox::error(path + QStringLiteral("\r\n\r\n作業用のコピーを作れません。"), this);
        return;
    }
    QFile::setPermissions(IMPORT_FILE_PATH, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    E_FILE->setText(QDir::toNativeSeparators(path));
    chosenFile_ = path;
    UTF8_FLG = source->utf8;
    if (A_CSV_CHKExecute())
        A_AUTO_MATTINGExecute();
}

bool TF_import::A_CSV_CHKExecute()
{
    L_REC_COUNT->clear();
    if (!QFileInfo::exists(IMPORT_FILE_PATH))
        return false;
    WaitCursor hourglass;
    QString error;
    const std::optional<SourceText> source = ReadSource(IMPORT_FILE_PATH, &error, UTF8_FLG);
    if (!source) {
        MessageBox::error(error, this);
        return false;
    }
    const QList<QStringList> records = text::SplitCsvRecords(source->text);
    if (records.isEmpty())
        return false;
    ds::ClientDataSet &m = mappingList();
    {
        ds::ControlsOff off(m);
        m.Close();
        m.Open(DM_db_m->SQLC_DB);
        const QStringList &header = records.first();
        for (qsizetype i = 0; i < header.size(); ++i) {
            m.Append();
            m.FieldByName(QStringLiteral("TMP_ID")).SetAsInteger(static_cast<int>(i));
            m.FieldByName(QStringLiteral("CSV_STR")).SetAsString(header[i]);
            m.Post();
        }
        m.First();
    }
    REC_COUNT = static_cast<int>(text::SplitLines(source->text).size()) - 1;
    A_DISP_REC_COUNTExecute();
    RxDBGrid1->viewport()->update();
    return true;
}

void TF_import::setRowMapping(const MappingRow *c)
{
    ds::ClientDataSet &m = mappingList();
    m.Edit();
    if (c) {
        m.FieldByName(QStringLiteral("COL_ID")).SetAsInteger(c->colId);
        m.FieldByName(QStringLiteral("COL_NAME")).SetAsString(c->colName);
        m.FieldByName(QStringLiteral("COL_CAPTION")).SetAsString(c->colCaption);
        m.FieldByName(QStringLiteral("COL_KUBUN")).SetAsString(c->colKubun);
        m.FieldByName(QStringLiteral("CSV_IMPORT_LENGTH")).SetAsInteger(c->importLength);
    } else {
        for (const char *f : {"COL_ID", "COL_NAME", "COL_CAPTION", "COL_KUBUN", "CSV_IMPORT_LENGTH"})
            m.FieldByName(QLatin1String(f)).Clear();
    }
    m.Post();
}

void TF_import::A_AUTO_MATTINGExecute()
{
    ds::ClientDataSet &m = mappingList();
    if (!DM_db_m->DB_CONNECT_CHK() || !m.Active() || m.IsEmpty())
        return;
    QList<MappingRow> catalogue;
    try {
        openColumnList(CALL);
        catalogue = ReadCatalogue(columnList());
    } catch (...) {
        columnList().Close();
        throw;
    }
    columnList().Close();
    {
        ds::ControlsOff off(m);
        for (m.First(); !m.Eof(); m.Next()) {
            const int c = FindCaption(catalogue, m.FieldByName(QStringLiteral("CSV_STR")).AsString());
            if (c >= 0)
                setRowMapping(&catalogue[c]);
        }
        m.First();
    }
    RxDBGrid1->viewport()->update();
}

void TF_import::A_RE_LISTExecute()
{
    ds::ClientDataSet &m = mappingList();
    if (!DM_db_m->DB_CONNECT_CHK() || !m.Active() || m.IsEmpty())
        return;
    TF_column_list picker(this);
    picker.TABLE_NAME = CALL;
    picker.exec();
    repaint();
    if (picker.SELECT_FLG) {
        const QList<MappingRow> chosen = ReadCatalogue(columnList());
        const int row = columnList().RecNo() - 1;
        if (row >= 0 && row < chosen.size())
            setRowMapping(&chosen[row]);
    }
    RxDBGrid1->viewport()->update();
}

void TF_import::A_RE_CLEARExecute()
{
    ds::ClientDataSet &m = mappingList();
    if (!m.Active() || m.IsEmpty())
        return;
    setRowMapping(nullptr);
    RxDBGrid1->viewport()->update();
}

void TF_import::A_DISP_REC_COUNTExecute()
{
    L_REC_COUNT->setText(QLocale(QLocale::English).toString(REC_COUNT));
}

void TF_import::A_COMMITExecute()
{
    if (importing_ || !DM_db_m->DB_CONNECT_CHK())
        return;
    ds::ClientDataSet &m = mappingList();
    if (!m.Active() || m.IsEmpty() || !QFileInfo::exists(IMPORT_FILE_PATH))
        return;
    Request request{CALL, INS_B_KUBUN_ID, INS_P_B_LINK_ID, INS_NODE_LEVEL, INS_K_FOLDER_ID,
                    DM_db_m->SAVE_LOCK_TIMEOUT};
    Importer importer(request, ReadMapping(m));
    if (!importer.target())
        return;
    if (const std::optional<Result> refused = importer.CheckMapping()) {
        MessageBox::warning(refused->message, this);
        m.First();
        repaint();
        RxDBGrid1->setFocus();
        return;
    }
    QString error;
    const std::optional<SourceText> source = ReadSource(IMPORT_FILE_PATH, &error, UTF8_FLG);
    if (!source) {
        MessageBox::error(error, this);
        return;
    }

    importing_ = true;
    setEnabled(false);
    QPointer<TF_progress> progress = new TF_progress(this);
    progress->setWindowTitle(QStringLiteral("インポート中"));
    // Over the middle of the main window, and within the screen.
    progress->CentreOnMainWindow();
    progress->show();
    MainHelpers::PlaceWindowOnScreen(progress);
    progress->setEnabled(true);
    QCoreApplication::processEvents();
    const Result r = importer.Run(
        DM_db_m->SQLC_DB, source->text,
        [&progress](int done, int total) {
            if (!progress || progress->ABORT_FLG)
                return false;
            progress->PB_NOW->setMaximum(total);
            progress->P_COUNT = done;
            progress->PB_NOW->setValue(done);
            QCoreApplication::processEvents();
            return progress && !progress->ABORT_FLG;
        },
        [this](int count) {
            REC_COUNT = count;
            A_DISP_REC_COUNTExecute();
        },
        [this, &progress](const doc::CutReport &cuts) {
            QWidget *parent = progress ? static_cast<QWidget *>(progress.data()) : this;
            return MessageBox::confirm(CutQuestionText(cuts), MessageBox::Buttons::YesNo, MessageBox::Result::No,
                                       parent) == MessageBox::Result::Yes;
        });
    if (progress) {
        progress->close();
        delete progress.data();
    }
    setEnabled(true);
    importing_ = false;

    switch (r.outcome) {
    case Outcome::Committed: {
        OK_FLG = true;
        os::Registry reg;
        if (reg.OpenKey(kImportKey, true)) {
            const QFileInfo chosen(chosenFile_);
            reg.WriteString(QStringLiteral("FileName"), chosen.fileName());
            reg.WriteString(QStringLiteral("InitialDir"), chosen.absolutePath() + QLatin1Char('/'));
        }
        accept();
        return;
    }
    case Outcome::Refused:
        MessageBox::error(r.engineText, this);
        MessageBox::error(r.message, this);
        break;
    case Outcome::Failed: {
        MessageBox::Request box;
        box.icon = MessageBox::Icon::Error;
        box.text = r.message;
        box.detail = r.engineText;
        MessageBox::show(box, this);
        break;
    }
    case Outcome::RecordFault:
        MessageBox::error(r.message, this);
        break;
    case Outcome::NoRecords:
        MessageBox::information(r.message, this);
        break;
    default:
        break;
    }
    RxDBGrid1->viewport()->update();
}

void TF_import::A_CLOSEExecute()
{
    if (importing_)
        return;
    OK_FLG = false;
    reject();
}

// ---------------------------------------------------------------- opener

bool RunImport(QWidget *owner, const Request &request)
{
    TF_import window(owner);
    window.CALL = request.CALL;
    window.INS_B_KUBUN_ID = request.INS_B_KUBUN_ID;
    window.INS_P_B_LINK_ID = request.INS_P_B_LINK_ID;
    window.INS_NODE_LEVEL = request.INS_NODE_LEVEL;
    window.INS_K_FOLDER_ID = request.INS_K_FOLDER_ID;
    window.exec();
    return window.OK_FLG;
}

}  // namespace csvimport
