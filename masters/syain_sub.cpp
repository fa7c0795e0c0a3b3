/*
 * Edits one employee on top of the shared party dialog, adding a check box for having left, a
 * birth date with a calendar and a seal image with a preview. Most values live in bound dataset
 * fields, and a change of IMAGE1 reloads the preview through the dataset's signal. The check box
 * is outside the dataset: DataSetOpened reads it from the row and BeforePost writes it back. A
 * typed birth date that cannot be read sets birthRefused_ in the event filter, and ExtraChecks
 * then refuses the save.
 */
#include "masters/syain_sub.h"

#include "app/common/calendar_dialog.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/zip_search.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace masters {

// Non-null means an editor is open; editorOpen in EmployeeKind tests just this.
TF_syain_sub *F_syain_sub = nullptr;

const QString TF_syain_sub::ImageFilter =
    QStringLiteral("すべてのイメージ (*.gif *.jpg *.jpeg *.bmp *.png *.emf *.wmf);;GIF (*.gif);;JPEG (*.jpg *.jpeg);;"
                   "ビットマップ (*.bmp);;PNG (*.png);;エンハンス メタファイル (*.emf);;メタファイル (*.wmf)");

namespace {

const QSize kImagePanel{128, 149};

}  // namespace

// Returns a null image for an empty path, a path that is no file and a file Qt cannot decode, so
// callers need a single isNull test.
QImage SealImage(const QString &path, const QSize &box)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    // Shrinks only, keeping the proportions: for a box of 128 by 149, an image of 400 by 200
    // becomes 128 by 64, while one of 100 by 100 stays as it is.
    if (img.width() > box.width() || img.height() > box.height())
        img = img.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString name = QFileInfo(path).fileName();
    // The file name decides, not the content: these three spellings keep their transparency, and
    // any other image with an alpha channel is painted onto white.
    const bool transparent = name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".PNG")) ||
                             name.endsWith(QLatin1String(".Png"));
    if (!transparent && img.hasAlphaChannel()) {
        QImage opaque(img.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter p(&opaque);
        p.drawImage(0, 0, img);
        // The painter must end before the assignment, because QImage makes a deep copy of an image
        // that is still being painted on.
        p.end();
        img = opaque;
    }
    return img;
}

// One shared description for the dialog, the pick list and the master window. The datasets are
// given as member pointers, so it can be built without the data modules existing.
const PartyKind &EmployeeKind()
{
    static const PartyKind kind{.noun = QStringLiteral("社員"), .prefix = QStringLiteral("SYAIN"),
                                .table = QStringLiteral("T_SYAIN"), .nameCaption = QStringLiteral("氏名"),
                                .busyText = QStringLiteral("すでに社員登録画面が開かれています。"), .windowForm = QStringLiteral("F_syain"),
                                .listForm = QStringLiteral("F_syain_list"), .recordSet = &TDM_db_m::CDS_SYAIN, .windowSet = &TDM_db_m::CDS_Q_SYAIN,
                                .listSet = &TDM_db_list::CDS_SYAIN_LIST, .lookupSet = &TDM_db_lookup::CDS_T_SYAIN,
                                .editorOpen = [] { return F_syain_sub != nullptr; }, .runEditor = RunEmployeeEditor,
                                // A new employee's row is begun at once: closing it always asks.
                                .upperCaseCode = false, .closeQuestion = CloseQuestion::NewOrChanges};
    return kind;
}

TF_syain_sub::TF_syain_sub(QWidget *owner) : TPartyDialog(EmployeeKind(), owner)
{
    CB_TAISYOKU = new QCheckBox(QStringLiteral("退職(&T)"), this);
    CB_TAISYOKU->setObjectName(QStringLiteral("CB_TAISYOKU"));
    CB_TAISYOKU->setToolTip(QStringLiteral("退職者はチェックします。"));
    AddCodeRow(CB_TAISYOKU);
    AddNameRows();
    DBE_IMAGE1 = ButtonLine("DBE_IMAGE1", QStringLiteral("IMAGE1"),
                            QStringLiteral("帳票に出力する印鑑画像ファイルを選択します。"), imClose);
    AddRow(kSyainImageCaption, DBE_IMAGE1);
    DBE_BIRTH = ButtonLine("DBE_BIRTH", QStringLiteral("BIRTH"), QStringLiteral("生年月日を入力します。"), imClose);
    // Kept so that eventFilter can ask whether typed text is still unwritten.
    birth_ = BindingOf(DBE_BIRTH);
    DBE_BIRTH->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    DBE_BIRTH->setMaxLength(10);
    AddRow(QStringLiteral("生年月日"), DBE_BIRTH);
    // The seal panel right of the rows from the code to the birth date.
    P_IMAGE1 = new QLabel(kSyainImageCaption, this);
    P_IMAGE1->setObjectName(QStringLiteral("P_IMAGE1"));
    P_IMAGE1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_IMAGE1->setAlignment(Qt::AlignCenter);
    P_IMAGE1->setFixedSize(kImagePanel);
    // Row 0, column 2, five rows deep. A row added or removed above the birth date needs this span
    // changed with it.
    Rows()->addWidget(P_IMAGE1, 0, 2, 5, 1, Qt::AlignTop);
    AddContactRows();
    AddMemoRow();

    auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    A_LIST = action("A_LIST", QStringLiteral("リスト"));
    A_LIST->setToolTip(QStringLiteral("選択リストを表示します。"));
    A_LIST->setShortcut(Qt::Key_F4);
    A_LIST->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only once the action belongs to a widget; F4 then acts anywhere in the
    // dialog's window.
    addAction(A_LIST);
    A_BIRTH = action("A_BIRTH", {});
    A_IMAGE_OPEN = action("A_IMAGE_OPEN", QStringLiteral("画像ファイルを選択"));
    connect(A_LIST, &QAction::triggered, this, [this] { A_LISTExecute(); });
    connect(A_BIRTH, &QAction::triggered, this, [this] { A_BIRTHExecute(); });
    connect(A_IMAGE_OPEN, &QAction::triggered, this, [this] { A_IMAGE_OPENExecute(); });
    // The edit buttons trigger the same actions as F4 and the panel's context menu, so each task
    // has one path.
    connect(DBE_BIRTH, &ui::ButtonEdit::buttonClicked, A_BIRTH, &QAction::trigger);
    connect(DBE_IMAGE1, &ui::ButtonEdit::buttonClicked, A_IMAGE_OPEN, &QAction::trigger);
    P_IMAGE1->setContextMenuPolicy(Qt::ActionsContextMenu);
    P_IMAGE1->addAction(A_IMAGE_OPEN);

    // The image follows every change of the path, chosen or typed.
    if (ds::ClientDataSet *d = DataSet())
        connect(d, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
            // Changes of other fields are ignored, so the file is not read and decoded again for
            // them.
            if (f && f->FieldName() == QLatin1String("IMAGE1"))
                A_IMAGE_LOADExecute();
        });
    // Installed after the binding's, so this sees a typed date first.
    DBE_BIRTH->installEventFilter(this);
}

TF_syain_sub::~TF_syain_sub() = default;

// Where the file prompt starts when the record names no existing image.
QString TF_syain_sub::ImageFolder()
{
    return settings::MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/excel");
}

// Judges a typed birth date at the moment it is about to be written. Qt calls the filter installed
// last first, so the text is still pending here. The event is not consumed: it goes on to the base
// class in every case.
bool TF_syain_sub::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBE_BIRTH && birth_) {
        bool leaving = false;
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            // Opening a popup or switching to another window takes the focus only for a while, so
            // neither counts as leaving the field.
            leaving = r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            leaving = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        // Text already written to the field is not judged again, so leaving an untouched date
        // neither sets nor clears the flag.
        if (leaving && birth_->hasPendingText()) {
            // The data module refuses a text that is no date (with its
            // message); the field then keeps the focus.
            const QString text = DBE_BIRTH->text();
            // An empty text is accepted as no date; "abc" is refused. A later readable entry
            // resets the flag.
            birthRefused_ = !text.isEmpty() && !TDM_db_m::STR_TO_DATE(text);
            // The focus change is still under way here, so taking the focus back waits for the
            // event loop. With the edit as context object, the call is dropped if the edit is
            // destroyed first.
            if (birthRefused_)
                QTimer::singleShot(0, DBE_BIRTH, [e = DBE_BIRTH] { e->setFocus(); });
        }
    }
    return TRecordDialog::eventFilter(watched, event);
}

// Brings the state held outside the dataset in line with the opened row: no refused date, the box
// ticked only when the row carries the mark, and the preview loaded without waiting for a change
// of IMAGE1.
void TF_syain_sub::DataSetOpened()
{
    birthRefused_ = false;
    ds::ClientDataSet *d = DataSet();
    CB_TAISYOKU->setChecked(d && d->Active() &&
                            d->FieldByName(QStringLiteral("TAISYOKU")).AsString() == kSyainLeftMark);
    A_IMAGE_LOADExecute();
}

bool TF_syain_sub::ExtraChecks()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m)
        return false;
    // A refused birth date is not saved as whatever the field held before.
    if (birthRefused_) {
        // One refusal uses up the flag; leaving the field again with an unreadable pending text
        // sets it anew.
        birthRefused_ = false;
        DBE_BIRTH->setFocus();
        return false;
    }
    // The shared party checks run only once the birth date has passed.
    return TPartyDialog::ExtraChecks();
}

// Turns the check box into the field's value: the mark when ticked, NULL when not. A field that is
// already NULL is left alone.
void TF_syain_sub::BeforePost(ds::ClientDataSet &d)
{
    // The mark is the check box's, which is no change of the row by itself.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    ds::Field &f = d.FieldByName(QStringLiteral("TAISYOKU"));
    if (CB_TAISYOKU->isChecked())
        f.SetAsString(kSyainLeftMark);
    else if (!f.IsNull())
        f.Clear();
}

// F4 offers the list that belongs to the focused edit: the next free code, the postal search, the
// image prompt or the calendar. Elsewhere it does nothing.
void TF_syain_sub::A_LISTExecute()
{
    QWidget *w = focusWidget();
    if (w == DBE_SYAIN_CD)
        A_MAX_CODENO->trigger();
    else if (w == DBE_YUBIN)
        A_YUBIN->trigger();
    else if (w == DBE_IMAGE1)
        A_IMAGE_OPEN->trigger();
    else if (w == DBE_BIRTH)
        A_BIRTH->trigger();
}

void TF_syain_sub::A_BIRTHExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    ds::Field &birth = d->FieldByName(QStringLiteral("BIRTH"));
    TF_calendar cal(this);
    cal.setWindowTitle(QStringLiteral("生年月日"));
    // The calendar opens on the stored date, or on today when there is none.
    cal.CAL_DATE = birth.IsNull() ? QDate::currentDate() : birth.AsTimestamp().toDate();
    cal.exec();
    // Leaving before Edit keeps a cancelled calendar from putting the record into editing.
    if (!cal.OK_FLG || !cal.CAL_DATE.isValid())
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    birth.SetAsTimestamp(fb::Timestamp::fromDate(cal.CAL_DATE));
    // The chosen date replaces whatever was typed, so an earlier refusal no longer holds up the
    // save.
    birthRefused_ = false;
    DBE_BIRTH->setFocus();
    // Puts the caret at the end without selecting the text.
    DBE_BIRTH->end(false);
}

void TF_syain_sub::A_IMAGE_OPENExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    DBE_IMAGE1->setFocus();
    const QFileInfo current(d->FieldByName(QStringLiteral("IMAGE1")).AsString());
    FilePrompt::Request rq;
    rq.kind = FilePrompt::Kind::Open;
    rq.filter = ImageFilter;
    // An existing file opens the prompt in its own folder with its name filled in: for
    // /seals/a.png, folder /seals and name a.png. An empty path or a missing file falls back to
    // ImageFolder.
    if (!current.filePath().isEmpty() && current.isFile()) {
        rq.folder = current.absolutePath();
        rq.fileName = current.fileName();
    } else {
        rq.folder = ImageFolder();
    }
    const QString chosen = FilePrompt::ask(rq, this);
    // A cancelled prompt leaves the record and its state untouched.
    if (chosen.isEmpty())
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    // Setting the field is enough to renew the preview, since the constructor's fieldChanged
    // connection calls A_IMAGE_LOADExecute. The path is stored in absolute form.
    d->FieldByName(QStringLiteral("IMAGE1")).SetText(QFileInfo(chosen).absoluteFilePath());
}

void TF_syain_sub::A_IMAGE_LOADExecute()
{
    ds::ClientDataSet *d = DataSet();
    const QString path = d && d->Active() ? d->FieldByName(QStringLiteral("IMAGE1")).AsString() : QString();
    // The contents rectangle leaves out the sunken frame, so the image is fitted to slightly less
    // than the panel's fixed size.
    const QImage img = SealImage(path, P_IMAGE1->contentsRect().size());
    // A QLabel shows either text or a pixmap and the later call replaces the earlier one, so both
    // branches set the wanted content last. Without a readable image the caption stands in the
    // panel.
    if (img.isNull()) {
        P_IMAGE1->setPixmap(QPixmap());
        P_IMAGE1->setText(kSyainImageCaption);
    } else {
        P_IMAGE1->setText(QString());
        P_IMAGE1->setPixmap(QPixmap::fromImage(img));
    }
}

// Passes on the same global that editorOpen reads, so the shared routine and that test agree on
// whether an editor is open.
std::optional<SavedRow> RunEmployeeEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunPartyEditor(F_syain_sub, EmployeeKind(), owner, id, oldCode);
}

}  // namespace masters
