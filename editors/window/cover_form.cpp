/*
 * Builds a document cover row by row in a form layout, with its inputs bound to the header data
 * set. The row helpers make their widgets on the sheet, bind them and add them in call order;
 * buttons run commands by name through one callback. Labels without a binding, namely address,
 * folder and item titles, are filled by Follow, which therefore has to be called after the rows it
 * serves.
 */
#include "editors/window/cover_form.h"

#include "editors/window/code_field.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/field_names.h"

#include <QComboBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace window {

// Returns the inner sheet, which is what the constructor expects. The page must not have a layout
// yet, as one is installed here.
QWidget *CoverForm::ScrollingSheet(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    // Lets the sheet take the width of the view; otherwise it would stay at its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *sheet = new QWidget(scroll);
    sheet->setObjectName(QStringLiteral("P_OMOTE"));
    scroll->setWidget(sheet);
    outer->addWidget(scroll);
    return sheet;
}

// The form layout is installed on the sheet, which must have none yet. Writable bindings are added
// to the caller's list, so that list has to outlive the calls on this form.
CoverForm::CoverForm(ds::ClientDataSet &h, QWidget *sheet, RunCommand run, QList<QObject *> &bindings)
    : h_(h), sheet_(sheet), run_(std::move(run)), bindings_(bindings), form_(new QFormLayout(sheet))
{
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

std::function<void()> CoverForm::Runner(const char *action) const
{
    // Captures a copy of the callback and no this, so a button still works after the CoverForm is
    // gone. The action name is kept as a pointer and must be a literal. An empty callback makes
    // the click do nothing.
    return [run = run_, action] {
        if (run)
            run(action);
    };
}

ds::FieldBinding *CoverForm::Bind(QWidget *edit, const char *field, const QString &caption, bool readOnly)
{
    // Named by its caption until the row it stands in names it.
    edit->setAccessibleName(caption);
    auto *b = new ds::FieldBinding(h_, QString::fromLatin1(field), edit);
    b->setCaption(caption);
    // Only writable bindings reach the caller's list; a read-only one is left out.
    if (readOnly)
        b->setReadOnly(true);
    else
        bindings_ << b;
    return b;
}

QLineEdit *CoverForm::LineEdit(const char *object, const char *field, const QString &caption, const char *pick,
                               bool readOnly)
{
    QLineEdit *e = nullptr;
    // Three cases: null makes a plain edit, "" a pick button left for the caller to connect, and a
    // name a pick button that runs that command.
    if (pick) {
        auto *b = new ui::ButtonEdit(sheet_);
        if (*pick)
            QObject::connect(b, &ui::ButtonEdit::buttonClicked, sheet_, Runner(pick));
        e = b;
    } else {
        e = new QLineEdit(sheet_);
    }
    e->setObjectName(QString::fromLatin1(object));
    e->setReadOnly(readOnly);
    // Read-only edits are normally skipped by Tab and click; readOnlyTakesFocus keeps them
    // reachable.
    if (readOnly && !readOnlyTakesFocus)
        e->setFocusPolicy(Qt::NoFocus);
    Bind(e, field, caption, readOnly);
    return e;
}

QPlainTextEdit *CoverForm::Memo(const char *object, const char *field, const QString &caption)
{
    auto *m = new QPlainTextEdit(sheet_);
    m->setObjectName(QString::fromLatin1(object));
    // Tab moves to the next input instead of being typed into the text.
    m->setTabChangesFocus(true);
    // Room for four lines: with a line spacing of 16 the height is 4 * 16 + 12 = 76.
    m->setFixedHeight(m->fontMetrics().lineSpacing() * 4 + 12);
    Bind(m, field, caption, false);
    return m;
}

void CoverForm::Row(const QString &caption, std::initializer_list<QWidget *> widgets, const char *labelName)
{
    auto *box = new QWidget(sheet_);
    auto *hl = new QHBoxLayout(box);
    hl->setContentsMargins(0, 0, 0, 0);
    bool grows = false;
    for (QWidget *x : widgets) {
        // A widget grows only if it is no label and has no maximum width, so Narrow must be
        // applied before Row is called.
        const bool stretch = !qobject_cast<QLabel *>(x) && x->maximumWidth() == QWIDGETSIZE_MAX;
        hl->addWidget(x, stretch ? 1 : 0);
        grows = grows || stretch;
    }
    if (!grows)
        hl->addStretch();  // narrow boxes stand at the left
    auto *label = new QLabel(caption, sheet_);
    if (labelName)
        label->setObjectName(QString::fromLatin1(labelName));
    ui::NameInputs(label, widgets);
    form_->addRow(label, box);
}

// Returns the widget so that the call can stand inside a Row list.
QWidget *CoverForm::Narrow(QWidget *w, int width)
{
    w->setMaximumWidth(width);
    return w;
}

// Creates the labels empty; Follow fills them. The two lines share the free width and the button
// keeps its own size.
void CoverForm::AddressRow()
{
    address_ = new QLabel(sheet_);
    address_->setObjectName(QStringLiteral("DBT_ADDRESS1234"));
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address5_ = new QLabel(sheet_);
    address5_->setObjectName(QStringLiteral("DBT_ADDRESS5"));
    auto *button = new QPushButton(QStringLiteral("住所"), sheet_);
    button->setObjectName(QStringLiteral("SB_ADDRESS"));
    button->setToolTip(QStringLiteral("顧客の住所を入力します。"));
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, sheet_, Runner("A_ADDRESS"));
    auto *box = new QWidget(sheet_);
    auto *hl = new QHBoxLayout(box);
    hl->setContentsMargins(0, 0, 0, 0);
    auto *lines = new QWidget(box);
    auto *vl = new QVBoxLayout(lines);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);
    vl->addWidget(address_);
    vl->addWidget(address5_);
    hl->addWidget(lines, 1);
    hl->addWidget(button);
    form_->addRow(QStringLiteral("住所"), box);
}

void CoverForm::TitlesButton(const char *action)
{
    auto *titles = new QPushButton(QStringLiteral("項目タイトルの編集"), sheet_);
    titles->setObjectName(QStringLiteral("SpeedButton2"));
    titles->setToolTip(QStringLiteral("各項目のタイトルを編集します。"));
    titles->setFocusPolicy(Qt::NoFocus);
    QObject::connect(titles, &QPushButton::clicked, sheet_, Runner(action));
    // The empty caption keeps the button in the column of the inputs.
    form_->addRow(QString(), titles);
}

QLineEdit *CoverForm::TaxRow()
{
    auto *taxPrint = new QComboBox(sheet_);
    taxPrint->setObjectName(QStringLiteral("DBE_TAX_PRINT"));
    // The two items are suggestions; other text can be typed.
    taxPrint->setEditable(true);
    taxPrint->addItems({QStringLiteral("消費税別途"), QStringLiteral("消費税出力")});
    taxPrint->setMaximumWidth(160);
    Bind(taxPrint, "TAX_PRINT", QStringLiteral("消費税"), false);
    QLineEdit *rate = LineEdit("DBE_TAX_RITSU3", "TAX_RITSU", QStringLiteral("消費税率"));
    // Both inputs have a maximum width by now (160 and 80), so nothing in this row grows and Row
    // pads it at the right.
    Row(QStringLiteral("消費税"), {taxPrint, new QLabel(QStringLiteral("消費税率"), sheet_), Narrow(rate, 80)});
    return rate;
}

QLabel *CoverForm::FolderRow(const char *object)
{
    folder_ = new ClickLabel(Runner("A_MEMO"), sheet_);
    folder_->setObjectName(QString::fromLatin1(object));
    folder_->setToolTip(QStringLiteral("プロパティを表示します。"));
    form_->addRow(QStringLiteral("フォルダ"), folder_);
    return folder_;
}

void CoverForm::Follow(const QString &prefix, int firstTitle, bool now)
{
    ds::ClientDataSet &h = h_;
    // The pointers are copied now. A row made after this call is not followed, because its label
    // is still null here.
    QLabel *address = address_, *address5 = address5_, *folder = folder_;
    QWidget *sheet = sheet_;
    const QString folderId = prefix + QStringLiteral("_FOLDER_ID");
    const QString folderName = prefix + QStringLiteral("_FOLDER_NAME");
    const QString komoku = prefix + QStringLiteral("_KOMOKU");
    auto show = [&h, address, address5, folder, sheet, folderId, folderName, komoku, firstTitle](const QString &field) {
        // An empty field name stands for a change of everything.
        const bool all = field.isEmpty();
        // Any field starting with ADDRESS refreshes both lines, and the second is hidden when
        // empty so that it leaves no gap.
        if (address && (all || field == QLatin1String("YUBIN") || field.startsWith(QLatin1String("ADDRESS")))) {
            address->setText(AddressText(HeaderText(h, QStringLiteral("YUBIN")), HeaderText(h, QStringLiteral("ADDRESS1234"))));
            const QString five = HeaderText(h, QStringLiteral("ADDRESS5"));
            address5->setText(five);
            address5->setVisible(!five.isEmpty());
        }
        // The trigger is the folder's id, while the text shown is its name.
        if (folder && (all || field == folderId))
            folder->setText(HeaderText(h, folderName));
        // One changed title refreshes all of them. With prefix "X" and i = 3, label "L_X_KOMOKU3"
        // takes field "X_KOMOKU3_STR", or "項目3" when that is empty. Labels are searched by name
        // each time, and numbers without one are skipped.
        if (all || field.startsWith(komoku))
            for (int i = firstTitle; i <= 10; ++i)
                if (auto *l = sheet->findChild<QLabel *>(QStringLiteral("L_%1%2").arg(komoku).arg(i))) {
                    const QString title = HeaderText(h, QStringLiteral("%1%2_STR").arg(komoku).arg(i));
                    l->setText(title.isEmpty() ? QStringLiteral("項目%1").arg(i) : title);
                    // The input's accessible name has to change with its visible title.
                    if (l->buddy())
                        l->buddy()->setAccessibleName(l->text());
                }
    };
    // The sheet is the context, so the connections end with it and the captured labels are not
    // used afterwards.
    QObject::connect(&h, &ds::ClientDataSet::fieldChanged, sheet,
                     [show](ds::Field *f) { show(f ? f->FieldName() : QString()); });
    for (auto signal : {&ds::ClientDataSet::dataSetChanged, &ds::ClientDataSet::currentChanged})
        QObject::connect(&h, signal, sheet, [show] { show(QString()); });
    // Without now, the labels stay empty until the data set's next signal.
    if (now)
        show(QString());
}

}  // namespace window
