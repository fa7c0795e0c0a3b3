#include "masters/syain_sub.h"

#include "app/common/calendar_dialog.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/custmor_sub.h"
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

TF_syain_sub *F_syain_sub = nullptr;

const QString TF_syain_sub::ImageFilter =
    QStringLiteral("すべてのイメージ (*.gif *.jpg *.jpeg *.bmp *.png *.emf *.wmf);;GIF (*.gif);;JPEG (*.jpg *.jpeg);;"
                   "ビットマップ (*.bmp);;PNG (*.png);;エンハンス メタファイル (*.emf);;メタファイル (*.wmf)");

namespace {

const QString kBusyText = QStringLiteral("すでに社員登録画面が開かれています。");
const QSize kImagePanel{128, 149};

RecordDialogSpec specOf()
{
    RecordDialogSpec s;
    s.formName = QStringLiteral("F_syain_sub");
    s.caption = QStringLiteral("社員登録");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_SYAIN : nullptr; };
    s.keyParam = QStringLiteral("SYAIN_ID");
    s.required = {{QStringLiteral("SYAIN_CD"), QStringLiteral("コードNoを入力して下さい。")},
                  {QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名を入力してください。")}};
    s.failureText = kRegisterConflictText;
    // A new employee's row is begun at once: closing it always asks.
    s.closeQuestion = CloseQuestion::NewOrChanges;
    return s;
}

// Moves the layout items from `from` on out of `box` into `to`.
void moveItems(QBoxLayout *box, int from, QBoxLayout *to)
{
    while (box->count() > from)
        if (QLayoutItem *item = box->takeAt(from))
            to->addItem(item);
}

}  // namespace

QImage SealImage(const QString &path, const QSize &box)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    QImage img = reader.read();
    if (img.isNull())
        return {};
    if (img.width() > box.width() || img.height() > box.height())
        img = img.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString name = QFileInfo(path).fileName();
    const bool transparent = name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".PNG")) ||
                             name.endsWith(QLatin1String(".Png"));
    if (!transparent && img.hasAlphaChannel()) {
        QImage opaque(img.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter p(&opaque);
        p.drawImage(0, 0, img);
        p.end();
        img = opaque;
    }
    return img;
}

TF_syain_sub::TF_syain_sub(QWidget *owner) : TRecordDialog(specOf(), owner)
{
    auto buttonEdit = [this](const char *name, const char *field, const QString &hint, QBoxLayout *into,
                             ds::FieldBinding **binding = nullptr) {
        auto *e = new ui::ButtonEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        into->addWidget(e);
        ds::FieldBinding *b = Bind(e, QLatin1String(field));
        if (binding)
            *binding = b;
        return e;
    };

    // Code, reading and name on the left, the seal panel on their right.
    const int headStart = Body()->count();
    AddTitlePanel(QStringLiteral("コードNo"));
    auto *codeRow = new QHBoxLayout;
    DBE_SYAIN_CD =
        buttonEdit("DBE_SYAIN_CD", "SYAIN_CD",
                   QStringLiteral("この社員のコード番号を入力します。　[F4]キーで自動採番します。"), codeRow);
    CB_TAISYOKU = new QCheckBox(QStringLiteral("退職(&T)"), this);
    CB_TAISYOKU->setObjectName(QStringLiteral("CB_TAISYOKU"));
    CB_TAISYOKU->setToolTip(QStringLiteral("退職者はチェックします。"));
    codeRow->addWidget(CB_TAISYOKU);
    Body()->addLayout(codeRow);
    DBE_SYAIN_NAME_KANA = AddTextEdit(QStringLiteral("DBE_SYAIN_NAME_KANA"), QStringLiteral("SYAIN_NAME_KANA"),
                                      QStringLiteral("ふりがな"), QStringLiteral("氏名のふりがなを入力します。"));
    DBE_SYAIN_NAME = AddTextEdit(QStringLiteral("DBE_SYAIN_NAME"), QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名"),
                                 QStringLiteral("氏名を入力します。"));
    auto *head = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    moveItems(Body(), headStart, left);
    left->addStretch();
    head->addLayout(left, 1);
    P_IMAGE1 = new QLabel(kSyainImageCaption, this);
    P_IMAGE1->setObjectName(QStringLiteral("P_IMAGE1"));
    P_IMAGE1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P_IMAGE1->setAlignment(Qt::AlignCenter);
    P_IMAGE1->setFixedSize(kImagePanel);
    head->addWidget(P_IMAGE1, 0, Qt::AlignTop);
    Body()->addLayout(head);

    AddTitlePanel(kSyainImageCaption);
    DBE_IMAGE1 =
        buttonEdit("DBE_IMAGE1", "IMAGE1", QStringLiteral("帳票に出力する印鑑画像ファイルを選択します。"), Body());
    AddTitlePanel(QStringLiteral("生年月日"));
    DBE_BIRTH = buttonEdit("DBE_BIRTH", "BIRTH", QStringLiteral("生年月日を入力します。"), Body(), &birth_);
    DBE_BIRTH->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    DBE_BIRTH->setMaxLength(10);
    DBE_TEL = AddTextEdit(QStringLiteral("DBE_TEL"), QStringLiteral("TEL"), QStringLiteral("TEL"),
                          QStringLiteral("電話番号を入力します。"));
    DBE_FAX = AddTextEdit(QStringLiteral("DBE_FAX"), QStringLiteral("FAX"), QStringLiteral("FAX"),
                          QStringLiteral("FAX番号を入力します。"));
    DBE_MAIL = AddTextEdit(QStringLiteral("DBE_MAIL"), QStringLiteral("MAIL"), QStringLiteral("E-mail"),
                           QStringLiteral("E-mailアドレスを入力します。"));
    AddTitlePanel(QStringLiteral("〒"));
    DBE_YUBIN =
        buttonEdit("DBE_YUBIN", "YUBIN",
                   QStringLiteral("住所の郵便番号を入力します。　[F4]キーで住所検索フォームを表示します。"), Body());
    DBE_ADDRESS1 = AddTextEdit(QStringLiteral("DBE_ADDRESS1"), QStringLiteral("ADDRESS1"), QStringLiteral("都道府県"),
                               QStringLiteral("住所の都道府県を入力します。"));
    DBE_ADDRESS2 = AddTextEdit(QStringLiteral("DBE_ADDRESS2"), QStringLiteral("ADDRESS2"), QStringLiteral("市区町村"),
                               QStringLiteral("住所の市区町村を入力します。"));
    DBE_ADDRESS3 = AddTextEdit(QStringLiteral("DBE_ADDRESS3"), QStringLiteral("ADDRESS3"), QStringLiteral("町域"),
                               QStringLiteral("住所の町域を入力します。"));
    DBE_ADDRESS4 = AddTextEdit(QStringLiteral("DBE_ADDRESS4"), QStringLiteral("ADDRESS4"), QStringLiteral("番地"),
                               QStringLiteral("住所の番地を入力します。"));
    DBE_ADDRESS5 = AddTextEdit(QStringLiteral("DBE_ADDRESS5"), QStringLiteral("ADDRESS5"), QStringLiteral("ビル名等"),
                               QStringLiteral("住所のビル名等を入力します。"));
    AddTitlePanel(QStringLiteral("備考"));
    DBM_SYAIN_BIKOU = new QPlainTextEdit(this);
    DBM_SYAIN_BIKOU->setObjectName(QStringLiteral("DBM_SYAIN_BIKOU"));
    DBM_SYAIN_BIKOU->setToolTip(QStringLiteral("備考欄です。"));
    DBM_SYAIN_BIKOU->setTabChangesFocus(true);
    DBM_SYAIN_BIKOU->setFixedHeight(60);
    Body()->addWidget(DBM_SYAIN_BIKOU);
    Bind(DBM_SYAIN_BIKOU, QStringLiteral("SYAIN_BIKOU"));

    for (QWidget *e :
         {static_cast<QWidget *>(DBE_SYAIN_CD), static_cast<QWidget *>(DBE_IMAGE1), static_cast<QWidget *>(DBE_BIRTH),
          static_cast<QWidget *>(DBE_TEL), static_cast<QWidget *>(DBE_FAX), static_cast<QWidget *>(DBE_MAIL),
          static_cast<QWidget *>(DBE_YUBIN), static_cast<QWidget *>(DBE_ADDRESS4)})
        MainHelpers::SetImeMode(e, imClose);
    for (QWidget *e : {static_cast<QWidget *>(DBE_SYAIN_NAME_KANA), static_cast<QWidget *>(DBE_SYAIN_NAME),
                       static_cast<QWidget *>(DBE_ADDRESS1), static_cast<QWidget *>(DBE_ADDRESS2),
                       static_cast<QWidget *>(DBE_ADDRESS3), static_cast<QWidget *>(DBE_ADDRESS5),
                       static_cast<QWidget *>(DBM_SYAIN_BIKOU)})
        MainHelpers::SetImeMode(e, imOpen);

    auto action = [this](const char *name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    A_LIST = action("A_LIST", QStringLiteral("リスト"));
    A_LIST->setToolTip(QStringLiteral("選択リストを表示します。"));
    A_LIST->setShortcut(Qt::Key_F4);
    A_LIST->setShortcutContext(Qt::WindowShortcut);
    addAction(A_LIST);
    A_MAX_CODENO = action("A_MAX_CODENO", {});
    A_YUBIN = action("A_YUBIN", QStringLiteral("〒検索"));
    A_BIRTH = action("A_BIRTH", {});
    A_IMAGE_OPEN = action("A_IMAGE_OPEN", QStringLiteral("画像ファイルを選択"));
    connect(A_LIST, &QAction::triggered, this, [this] { A_LISTExecute(); });
    connect(A_MAX_CODENO, &QAction::triggered, this, [this] { A_MAX_CODENOExecute(); });
    connect(A_YUBIN, &QAction::triggered, this, [this] { A_YUBINExecute(); });
    connect(A_BIRTH, &QAction::triggered, this, [this] { A_BIRTHExecute(); });
    connect(A_IMAGE_OPEN, &QAction::triggered, this, [this] { A_IMAGE_OPENExecute(); });
    connect(DBE_SYAIN_CD, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
    connect(DBE_YUBIN, &ui::ButtonEdit::buttonClicked, A_YUBIN, &QAction::trigger);
    connect(DBE_BIRTH, &ui::ButtonEdit::buttonClicked, A_BIRTH, &QAction::trigger);
    connect(DBE_IMAGE1, &ui::ButtonEdit::buttonClicked, A_IMAGE_OPEN, &QAction::trigger);
    P_IMAGE1->setContextMenuPolicy(Qt::ActionsContextMenu);
    P_IMAGE1->addAction(A_IMAGE_OPEN);

    // The image follows every change of the path, chosen or typed.
    if (ds::ClientDataSet *d = DataSet())
        connect(d, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
            if (f && f->FieldName() == QLatin1String("IMAGE1"))
                A_IMAGE_LOADExecute();
        });
    // Installed after the binding's, so this sees a typed date first.
    DBE_BIRTH->installEventFilter(this);
}

TF_syain_sub::~TF_syain_sub() = default;

QString TF_syain_sub::ImageFolder()
{
    return settings::MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/excel");
}

void TF_syain_sub::showEvent(QShowEvent *event)
{
    const bool first = !property("qv_syain_shown").toBool();
    TRecordDialog::showEvent(event);
    if (!first)
        return;
    setProperty("qv_syain_shown", true);
    DBE_SYAIN_CD->setFocus();
}

bool TF_syain_sub::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBE_BIRTH && birth_) {
        bool leaving = false;
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            leaving = r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            leaving = key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (leaving && birth_->hasPendingText()) {
            // The data module refuses a text that is no date (with its
            // message); the field then keeps the focus.
            const QString text = DBE_BIRTH->text();
            birthRefused_ = !text.isEmpty() && !TDM_db_m::STR_TO_DATE(text);
            if (birthRefused_)
                QTimer::singleShot(0, DBE_BIRTH, [e = DBE_BIRTH] { e->setFocus(); });
        }
    }
    return TRecordDialog::eventFilter(watched, event);
}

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
        birthRefused_ = false;
        DBE_BIRTH->setFocus();
        return false;
    }
    const QString code = d->FieldByName(QStringLiteral("SYAIN_CD")).AsString().trimmed();
    if (!CodeIsFree(CodeTable{"T_SYAIN", "SYAIN_CD", ""}, code, OLD_CD, DBE_SYAIN_CD, this))
        return false;
    TrimCodeAndName(*d, QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_NAME"));
    return true;
}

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

void TF_syain_sub::A_MAX_CODENOExecute()
{
    ProposeCodeInto(CodeTable{"T_SYAIN", "SYAIN_CD", "SYAIN_ID"}, DBE_SYAIN_CD);
}

void TF_syain_sub::A_YUBINExecute()
{
    FillAddressFromZip(DBE_ADDRESS4);
}

void TF_syain_sub::A_BIRTHExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    ds::Field &birth = d->FieldByName(QStringLiteral("BIRTH"));
    TF_calendar cal(this);
    cal.setWindowTitle(QStringLiteral("生年月日"));
    cal.CAL_DATE = birth.IsNull() ? QDate::currentDate() : birth.AsTimestamp().toDate();
    cal.exec();
    if (!cal.OK_FLG || !cal.CAL_DATE.isValid())
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    birth.SetAsTimestamp(fb::Timestamp::fromDate(cal.CAL_DATE));
    birthRefused_ = false;
    DBE_BIRTH->setFocus();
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
    if (!current.filePath().isEmpty() && current.isFile()) {
        rq.folder = current.absolutePath();
        rq.fileName = current.fileName();
    } else {
        rq.folder = ImageFolder();
    }
    const QString chosen = FilePrompt::ask(rq, this);
    if (chosen.isEmpty())
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    d->FieldByName(QStringLiteral("IMAGE1")).SetText(QFileInfo(chosen).absoluteFilePath());
}

void TF_syain_sub::A_IMAGE_LOADExecute()
{
    ds::ClientDataSet *d = DataSet();
    const QString path = d && d->Active() ? d->FieldByName(QStringLiteral("IMAGE1")).AsString() : QString();
    const QImage img = SealImage(path, P_IMAGE1->contentsRect().size());
    if (img.isNull()) {
        P_IMAGE1->setPixmap(QPixmap());
        P_IMAGE1->setText(kSyainImageCaption);
    } else {
        P_IMAGE1->setText(QString());
        P_IMAGE1->setPixmap(QPixmap::fromImage(img));
    }
}

std::optional<SavedRow> RunEmployeeEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunCodedEditor<TF_syain_sub>(F_syain_sub, owner, kBusyText, id, oldCode, QStringLiteral("SYAIN_ID"), QStringLiteral("SYAIN_CD"));
}

}  // namespace masters
