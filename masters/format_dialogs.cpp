#include "masters/format_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/report_formats.h"
#include "platform/ui/message_box.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace masters {

namespace rf = report_formats;

// ---------------------------------------------------------------- paths

QString TemplateFileName(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1);
}

QString TemplateFolderOf(const QString &path)
{
    qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    if (cut < 0)
        return {};
    if (cut == 0)
        return path.left(1);  // the root
    return path.left(cut);
}

QString JoinTemplatePath(const QString &folder, const QString &fileName)
{
    QString f = folder;
    while (f.size() > 1 && (f.endsWith(u'/') || f.endsWith(u'\\')))
        f.chop(1);
    if (f == QLatin1String("/"))
        return f + fileName;
    return f + u'/' + fileName;
}

QString CleanTemplateName(const QString &name)
{
    static const QString refused = QStringLiteral("\\*?;:/\"<>|");
    QString r;
    r.reserve(name.size());
    for (const QChar c : name)
        if (!refused.contains(c))
            r += c;
    return r;
}

// ---------------------------------------------------------------- kind

TF_format_select::TF_format_select(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_format_select"));
    setWindowTitle(QStringLiteral("書式の選択"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("作成する書式を選択してください。"), this));
    auto *row = new QHBoxLayout;
    auto button = [&](QPushButton *&slot, const char *name, const QString &caption, const QString &kind) {
        slot = new QPushButton(caption, this);
        slot->setObjectName(QLatin1String(name));
        slot->setMinimumSize(96, 72);
        slot->setAutoDefault(false);
        connect(slot, &QPushButton::clicked, this, [this, kind] {
            FORMAT_KUBUN = kind;
            accept();
        });
        row->addWidget(slot);
    };
    button(BitBtn1, "BitBtn1", QStringLiteral("見積書(&M)"), rf::kEstimate);
    button(BitBtn3, "BitBtn3", QStringLiteral("請求書(&S)"), rf::kInvoice);
    button(BitBtn2, "BitBtn2", QStringLiteral("注文書(&T)"), rf::kOrder);
    button(BitBtn4, "BitBtn4", QStringLiteral("注文請書(&U)"), rf::kAcknowledgement);
    outer->addLayout(row);
    setFixedSize(sizeHint());
}

void TF_format_select::showEvent(QShowEvent *event)
{
    FORMAT_KUBUN.clear();
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- folder

TF_format_path::TF_format_path(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_format_path"));
    setWindowTitle(QStringLiteral("フォルダパスの一括変更"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("テンプレートファイルが保存されているフォルダのパスを入力します。"), this));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("フォルダ："), this));
    E_PATH = new QLineEdit(this);
    E_PATH->setObjectName(QStringLiteral("E_PATH"));
    E_PATH->setToolTip(QStringLiteral("フォルダのパスを入力します。"));
    row->addWidget(E_PATH, 1);
    outer->addLayout(row);
    auto *buttons = new QHBoxLayout;
    B_DEFAULT = new QPushButton(QStringLiteral("初期値(&I)"), this);
    B_DEFAULT->setObjectName(QStringLiteral("B_DEFAULT"));
    B_DEFAULT->setToolTip(QStringLiteral("インストール直後のフォルダを指定します。"));
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    for (QPushButton *b : {B_DEFAULT, BB_OK, BB_CANCEL})
        b->setAutoDefault(false);
    buttons->addWidget(B_DEFAULT);
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_CANCEL);
    outer->addLayout(buttons);
    connect(B_DEFAULT, &QPushButton::clicked, this, [this] { DefaultExecute(); });
    connect(BB_OK, &QPushButton::clicked, this, [this] { OKExecute(); });
    connect(BB_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    setMinimumWidth(406);
    setFixedHeight(160);
    resize(406, 160);
    MainHelpers::InstallDialogKeys(this);
}

QString TF_format_path::DefaultFolder() { return MainHelpers::GetMyDocFolderPath() + QStringLiteral("/QuillmarkVela3/excel"); }

void TF_format_path::DefaultExecute()
{
    E_PATH->setText(DefaultFolder());
    E_PATH->setFocus();
}

void TF_format_path::OKExecute()
{
    const QString folder = E_PATH->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        MessageBox::warning(kFolderNotFoundText, this);
        E_PATH->setFocus();
        return;
    }
    NEW_PATH = folder;
    OK_FLG = true;
    accept();
}

void TF_format_path::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    MainHelpers::ApplyHintSwitch(this);
}

// ---------------------------------------------------------------- copy names

TF_format_filename::TF_format_filename(const QString &kind, const QString &xlsPath1, const QString &xlsPath2,
                                       QWidget *owner)
    : QDialog(owner), estimate_(kind == rf::kEstimate), path1_(xlsPath1), path2_(xlsPath2)
{
    setObjectName(QStringLiteral("F_format_filename"));
    setWindowTitle(QStringLiteral("テンプレートファイルのコピー"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("新しいファイルの名前を指定します。"), this));

    auto edit = [this](QLineEdit *&slot, const char *name, bool old) {
        slot = new QLineEdit(this);
        slot->setObjectName(QLatin1String(name));
        if (old) {
            slot->setReadOnly(true);
            slot->setFrame(false);
            slot->setFocusPolicy(Qt::NoFocus);
        } else {
            // file names are typed without the input method
            slot->setAttribute(Qt::WA_InputMethodEnabled, false);
            connect(slot, &QLineEdit::textChanged, this, [this, slot] { filter(slot); });
        }
        return slot;
    };
    auto *table = new QHBoxLayout;
    auto *left = new QGridLayout;
    left->addWidget(new QLabel(QString(), this), 0, 0);
    left->addWidget(new QLabel(QStringLiteral("コピー元"), this), 1, 0);
    left->addWidget(new QLabel(QStringLiteral("新しいファイル"), this), 2, 0);
    left->addWidget(new QLabel(QStringLiteral("消費税出力"), this), 0, 1);
    left->addWidget(edit(E_OLD, "E_OLD", true), 1, 1, 1, 2);
    left->addWidget(edit(E_NEW, "E_NEW", false), 2, 1);
    left->addWidget(new QLabel(QStringLiteral(".xlsx"), this), 2, 2);
    table->addLayout(left);
    P_B = new QWidget(this);
    P_B->setObjectName(QStringLiteral("P_B"));
    auto *right = new QGridLayout(P_B);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("消費税別途"), P_B), 0, 0);
    right->addWidget(edit(E_OLD_B, "E_OLD_B", true), 1, 0, 1, 2);
    E_OLD_B->setParent(P_B);
    right->addWidget(edit(E_NEW_B, "E_NEW_B", false), 2, 0);
    E_NEW_B->setParent(P_B);
    right->addWidget(new QLabel(QStringLiteral(".xlsx"), P_B), 2, 1);
    table->addWidget(P_B);
    outer->addLayout(table);

    auto *buttons = new QHBoxLayout;
    BB_OK = new QPushButton(QStringLiteral("OK"), this);
    BB_OK->setObjectName(QStringLiteral("BB_OK"));
    BB_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    BB_CANCEL->setObjectName(QStringLiteral("BB_CANCEL"));
    // Enter in a name presses OK; on a focused button, that button.
    BB_OK->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(BB_OK);
    buttons->addWidget(BB_CANCEL);
    outer->addLayout(buttons);
    connect(BB_OK, &QPushButton::clicked, this, [this] { OKExecute(); });
    connect(BB_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });

    // What the dialog shows from the start.
    auto stem = [](const QString &file) {
        const qsizetype dot = file.lastIndexOf(u'.');
        return dot > 0 ? file.left(dot) : file;
    };
    const QString old1 = TemplateFileName(path1_);
    E_OLD->setText(old1);
    E_NEW->setText(stem(old1) + kCopySuffix);
    if (estimate_) {
        const QString old2 = TemplateFileName(path2_);
        E_OLD_B->setText(old2);
        E_NEW_B->setText(stem(old2) + kCopySuffix);
    } else {
        P_B->hide();
        setFixedWidth(400);
    }
    MainHelpers::InstallDialogKeys(this, MainHelpers::EnterKey::DefaultButton);
}

void TF_format_filename::filter(QLineEdit *edit)
{
    if (ON_CHANGE_FLG)
        return;
    const QString text = edit->text();
    const QString clean = CleanTemplateName(text);
    if (clean == text)
        return;
    ON_CHANGE_FLG = true;
    const int caret = edit->cursorPosition();
    edit->setText(clean);
    edit->setCursorPosition(std::max(0, caret - 1));
    ON_CHANGE_FLG = false;
}

bool TF_format_filename::target(const QString &source, QLineEdit *edit, QString &path)
{
    const QString name = edit->text();
    if (name.isEmpty()) {
        MessageBox::warning(kFileNameRequiredText, this);
        edit->setFocus();
        return false;
    }
    const QString folder = TemplateFolderOf(source);
    if (folder.isEmpty()) {
        MessageBox::warning(kNoSourceTemplateText, this);
        edit->setFocus();
        return false;
    }
    path = JoinTemplatePath(folder, name + QStringLiteral(".xlsx"));
    if (QFileInfo::exists(path) &&
        MessageBox::confirm(name + QStringLiteral(".xlsxは既に存在します。そのまま使用しますか？"),
                            MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) != MessageBox::Result::Yes) {
        edit->setFocus();
        return false;
    }
    return true;
}

void TF_format_filename::OKExecute()
{
    NEW_PATH1.clear();
    NEW_PATH2.clear();
    QString p1, p2;
    if (!target(path1_, E_NEW, p1))
        return;
    if (estimate_ && !target(path2_, E_NEW_B, p2))
        return;
    NEW_PATH1 = p1;
    NEW_PATH2 = p2;
    OK_FLG = true;
    accept();
}

}  // namespace masters
