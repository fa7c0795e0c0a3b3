/*
 * Edits one T_FORMAT row in a record dialog that comes in three variants: estimate, invoice and
 * order. Text, number and format fields are bound to the dataset, while check boxes and radio
 * buttons are copied in by A_TO_CONTROLExecute once the row is open and written back by
 * A_TO_DBExecute. Widgets a variant lacks stay null, and methods test those pointers to skip the
 * rules that do not apply. RunFormatEditor picks the variant from the request's kind and returns
 * the FORMAT_ID of a committed row. EditFormatById reads the kind from the database first and
 * refreshes the lookup dataset afterwards.
 */
#include "masters/format_sub.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/report_formats.h"
#include "masters/code_update.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/office/office.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/combo_widgets.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace masters {

// One pointer per variant; runEditor passes the matching one by reference to RunRecordDialog. The
// acknowledgement has none of its own because it shares the order editor.
TF_format_sub_m *F_format_sub_m = nullptr;
TF_format_sub_s *F_format_sub_s = nullptr;
TF_format_sub_t *F_format_sub_t = nullptr;

const QString TF_format_sub::TemplateFilter = QStringLiteral("Excel ブック (*.xlsx)");

namespace rf = report_formats;

namespace {

// Order leaves the switch and takes the final return, so every path returns a caption and the
// compiler can still warn about an enumerator missing from the switch.
QString captionOf(FormatEditorKind kind)
{
    switch (kind) {
    case FormatEditorKind::Estimate:
        return QStringLiteral("書式の登録【見積書】");
    case FormatEditorKind::Invoice:
        return QStringLiteral("書式の登録【請求書】");
    case FormatEditorKind::Order:
        break;
    }
    return QStringLiteral("書式の登録【注文書・注文請書】");
}

QString formNameOf(FormatEditorKind kind)
{
    switch (kind) {
    case FormatEditorKind::Estimate:
        return QStringLiteral("F_format_sub_m");
    case FormatEditorKind::Invoice:
        return QStringLiteral("F_format_sub_s");
    case FormatEditorKind::Order:
        break;
    }
    return QStringLiteral("F_format_sub_t");
}

// Gathers what the base dialog needs to know before it is constructed, so it must be a free
// function that touches no member of the editor.
RecordDialogSpec specOf(FormatEditorKind kind)
{
    RecordDialogSpec s;
    s.formName = formNameOf(kind);
    s.caption = captionOf(kind);
    // Looked up at each call instead of stored, so the spec can be built while DM_db_m is still
    // null and yields null then.
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_FORMAT : nullptr; };
    s.keyParam = QStringLiteral("FORMAT_ID");
    s.required = {{QStringLiteral("FORMAT_CD"), kFormatCodeRequiredText},
                  {QStringLiteral("FORMAT_NAME"), kFormatNameRequiredText}};
    s.checkOrder = CheckOrder::ConnectionFirst;
    s.failureText = kRegisterConflictText;
    // A new format's row is begun at once: closing it always asks.
    s.closeQuestion = CloseQuestion::NewOrChanges;
    return s;
}

// A missing column, a null and an empty string all come back as an empty string, so callers cannot
// tell them apart by this result.
QString text(const ds::ClientDataSet &d, const char *field)
{
    const ds::Field *f = d.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Must run before a field is written. Only a row in Browse state is switched to Edit; a row being
// inserted or already edited keeps its state.
void ensureEdit(ds::ClientDataSet &d)
{
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
}

// A code with `pad` spaces appended, in quotes, to both sections.
QString padded(const QString &base, const QString &negative, int pad)
{
    // The quotes make Excel print the blanks as literal text, which moves the digits away from the
    // right edge of the cell. With base #,### and negative - a pad of 1 gives #,###" ";-#,###" ",
    // and a pad of 0 gives #,###;-#,### without quotes.
    const QString p = pad > 0 ? u'"' + QString(pad, u' ') + u'"' : QString();
    return base + p + u';' + negative + base + p;
}

}  // namespace

// ---------------------------------------------------------------- decoration dialog

TF_format_sub_midashi::TF_format_sub_midashi(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_format_sub_midashi"));
    setWindowTitle(QStringLiteral("見出しの装飾"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("フォント"), this));
    CB_FONT = new ui::FontCombo(this);
    CB_FONT->setObjectName(QStringLiteral("CB_FONT"));
    CB_FONT->setFontName(kDefaultDecorationFont);
    MainHelpers::SetImeMode(CB_FONT, imClose);
    row->addWidget(CB_FONT, 1);
    outer->addLayout(row);
    auto *styles = new QHBoxLayout;
    CB_B = new QCheckBox(QStringLiteral("太字(&B)"), this);
    CB_B->setObjectName(QStringLiteral("CB_B"));
    CB_I = new QCheckBox(QStringLiteral("斜体(&I)"), this);
    CB_I->setObjectName(QStringLiteral("CB_I"));
    CB_U = new QCheckBox(QStringLiteral("下線(&U)"), this);
    CB_U->setObjectName(QStringLiteral("CB_U"));
    styles->addWidget(CB_B);
    styles->addWidget(CB_I);
    styles->addWidget(CB_U);
    styles->addStretch();
    outer->addLayout(styles);
    BB_OK = MainHelpers::DialogButton(this, QStringLiteral("OK"), "BB_OK");
    BB_CANCEL = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "BB_CANCEL");
    // With autoDefault off, Qt does not promote either button to the dialog's default button when
    // it gets the focus.
    BB_OK->setAutoDefault(false);
    BB_CANCEL->setAutoDefault(false);
    outer->addLayout(MainHelpers::ButtonRow({BB_OK, BB_CANCEL}));
    // The result travels in OK_FLG and not in the return value of exec, because decoration() may
    // run the dialog through RunDecoration and reads only this flag.
    connect(BB_OK, &QPushButton::clicked, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(BB_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    MainHelpers::InstallDialogKeys(this);
}

void TF_format_sub_midashi::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared at every show, so closing the window by any way other than OK counts as a cancel,
    // even if an earlier run of the same dialog ended with OK.
    OK_FLG = false;
    MainHelpers::InstallFieldBehaviours(this);
}

// ---------------------------------------------------------------- the editor

TF_format_sub::TF_format_sub(FormatEditorKind kind, QWidget *owner)
    : TRecordDialog(specOf(kind), owner), kind_(kind)
{
    const bool estimate = kind_ == FormatEditorKind::Estimate;
    const bool withLevels = kind_ != FormatEditorKind::Order;

    // These helpers create each widget as a child of the dialog; adding it to the layout of a
    // group box later makes Qt move it under that box. The object names are set here.
    auto buttonEdit = [this](const char *name, const char *field, const QString &hint) {
        auto *e = new ui::ButtonEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        Bind(e, QLatin1String(field));
        return e;
    };
    auto lineEdit = [this](const char *name, const char *field, const QString &hint, int width = 0) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        if (width > 0)
            e->setMaximumWidth(width);
        Bind(e, QLatin1String(field));
        return e;
    };
    auto check = [this](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        // A shortcut works only for an action that belongs to a widget, so without this the F4 key
        // set on A_LIST below would do nothing.
        addAction(a);
        return a;
    };

    // Code and name.
    AddTitlePanel(QStringLiteral("コードNo"));
    DBE_CD = buttonEdit("DBE_CD", "FORMAT_CD", QStringLiteral("コードNoを入力します。　[F4]キーで自動採番します。"));
    // Letters are taken as capitals, typed or committed by the input method.
    connect(DBE_CD, &QLineEdit::textEdited, DBE_CD, [e = DBE_CD](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so the position is kept and put back: b typed
        // between A and C gives AbC with the cursor at 2, and ABC keeps it at 2. setText does not
        // emit textEdited, so this handler is not entered again.
        const int at = e->cursorPosition();
        e->setText(upper);
        e->setCursorPosition(at);
    });
    DBE_CD->setMaximumWidth(140);
    Body()->addWidget(DBE_CD);
    DBE_FORMAT_NAME = AddTextEdit(QStringLiteral("DBE_FORMAT_NAME"), QStringLiteral("FORMAT_NAME"),
                                  QStringLiteral("書式名"), QStringLiteral("書式名を入力します。"));

    // Template books.
    auto *books = new QGroupBox(QStringLiteral(" テンプレートファイル "), this);
    books->setObjectName(QStringLiteral("GB_TEMPLATE"));
    auto *bg = new QGridLayout(books);
    DBE_XLS_PATH1 = buttonEdit("DBE_XLS_PATH1", "XLS_PATH1",
                               QStringLiteral("消費税を表紙に出力するテンプレートファイルを選択します。"));
    // The estimate editor has two edit buttons and gives them the keys A and B; the others have
    // one and use E.
    Button1 = button("Button1", estimate ? QStringLiteral("編集(&A)") : QStringLiteral("編集(&E)"));
    bg->addWidget(new QLabel(QStringLiteral("消費税出力"), books), 0, 0);
    bg->addWidget(DBE_XLS_PATH1, 0, 1);
    bg->addWidget(Button1, 0, 2);
    // For the other kinds DBE_XLS_PATH2, Button2 and A_EDIT2 stay null, and the later code tests
    // them before use.
    if (estimate) {
        DBE_XLS_PATH2 =
            buttonEdit("DBE_XLS_PATH2", "XLS_PATH2", QStringLiteral("消費税別途のテンプレートファイルを選択します。"));
        Button2 = button("Button2", QStringLiteral("編集(&B)"));
        bg->addWidget(new QLabel(QStringLiteral("消費税別途"), books), 1, 0);
        bg->addWidget(DBE_XLS_PATH2, 1, 1);
        bg->addWidget(Button2, 1, 2);
    }
    bg->setColumnStretch(1, 1);
    Body()->addWidget(books);

    // Layout marks, levels and rows per page side by side.
    auto *middle = new QHBoxLayout;
    auto *style = new QGroupBox(QStringLiteral(" 様式 "), this);
    style->setObjectName(QStringLiteral("GB_STYLE"));
    auto *sg = new QGridLayout(style);
    CB_HYOSHI = check("CB_HYOSHI", QStringLiteral("表紙シートにも内訳を印刷する"));
    CB_TANKA = check("CB_TANKA", QStringLiteral("数量が 1 の単価も印刷する"));
    CB_FUNC = check("CB_FUNC", QStringLiteral("セルに数式を埋め込む"));
    CB_KEI = check("CB_KEI", QStringLiteral("計の行を装飾する"));
    B_KEI = button("B_KEI", QStringLiteral("計(&K)"));
    // The order editor gets neither these boxes nor B_MIDASHI; marks() drops the null boxes, so
    // their columns are not written for an order.
    if (kind_ != FormatEditorKind::Order) {
        CB_DTL_NOT_KAIPAGE_FLG = check("CB_DTL_NOT_KAIPAGE_FLG", QStringLiteral("内訳を改ページせず続けて印刷する"));
        B_MIDASHI = button("B_MIDASHI", QStringLiteral("見出し(&T)"));
        CB_H_FUKURIHI_DTL_FLG = check("CB_H_FUKURIHI_DTL_FLG", QStringLiteral("法定福利費の明細を内訳に印刷する"));
    }
    if (estimate)
        CB_NET = check("CB_NET", QStringLiteral("実行予算のみの行も印刷する"));
    // Top to bottom as each kind lists them; a button beside its box.
    std::vector<std::pair<QCheckBox *, QPushButton *>> rows;
    // The lists copy the pointer values, so the boxes and buttons must have been created above
    // before this point.
    switch (kind_) {
    case FormatEditorKind::Estimate:
        rows = {{CB_HYOSHI, nullptr}, {CB_DTL_NOT_KAIPAGE_FLG, B_MIDASHI}, {CB_TANKA, nullptr}, {CB_NET, nullptr},
                {CB_FUNC, nullptr},   {CB_H_FUKURIHI_DTL_FLG, nullptr},    {CB_KEI, B_KEI}};
        break;
    case FormatEditorKind::Invoice:
        rows = {{CB_HYOSHI, nullptr}, {CB_DTL_NOT_KAIPAGE_FLG, B_MIDASHI}, {CB_TANKA, nullptr},
                {CB_FUNC, nullptr},   {CB_H_FUKURIHI_DTL_FLG, nullptr},    {CB_KEI, B_KEI}};
        break;
    case FormatEditorKind::Order:
        rows = {{CB_HYOSHI, nullptr}, {CB_TANKA, nullptr}, {CB_FUNC, nullptr}, {CB_KEI, B_KEI}};
        break;
    }
    // The position in the list is the grid row, and a button goes into column 1 of the same row as
    // its box.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        sg->addWidget(rows[static_cast<size_t>(r)].first, r, 0);
        if (QPushButton *b = rows[static_cast<size_t>(r)].second)
            sg->addWidget(b, r, 1);
    }
    middle->addWidget(style, 1);

    auto *side = new QVBoxLayout;
    // Without levels the three RB_HIDE pointers stay null. RB_HIDE_ALL then tells the load and
    // save methods that there is no level choice, and RB_HIDE_ONLY marks the estimate editor.
    if (withLevels) {
        auto *levels = new QGroupBox(QStringLiteral(" 印刷する階層 "), this);
        levels->setObjectName(QStringLiteral("GB_LEVELS"));
        auto *lv = new QVBoxLayout(levels);
        auto *group = new QButtonGroup(this);
        auto radio = [&](const char *name, const QString &caption) {
            auto *rb = new QRadioButton(caption, levels);
            rb->setObjectName(QLatin1String(name));
            group->addButton(rb);
            lv->addWidget(rb);
            return rb;
        };
        RB_HIDE_ALL = radio("RB_HIDE_ALL", QStringLiteral("すべて"));
        RB_HIDE_NOT = radio("RB_HIDE_NOT", QStringLiteral("隠し階層以外"));
        if (estimate)
            RB_HIDE_ONLY = radio("RB_HIDE_ONLY", QStringLiteral("隠し階層のみ"));
        // Checked before the toggled signals are connected further down, so A_HIDE_OPTIONExecute
        // does not run on a half-built dialog.
        RB_HIDE_NOT->setChecked(true);
        side->addWidget(levels);
    }
    auto *pages = new QGroupBox(QStringLiteral(" 1ページの内訳行数 "), this);
    pages->setObjectName(QStringLiteral("GB_RECORD_SU"));
    auto *pg = new QGridLayout(pages);
    const QString rowsHint = QStringLiteral("１ページの出力数を入力します。");
    DBE_RECORD_SU1 = lineEdit("DBE_RECORD_SU1", "RECORD_SU1", rowsHint, 60);
    DBE_RECORD_SU2 = lineEdit("DBE_RECORD_SU2", "RECORD_SU2", rowsHint, 60);
    for (QLineEdit *e : {DBE_RECORD_SU1, DBE_RECORD_SU2})
        e->setAlignment(Qt::AlignRight);
    pg->addWidget(new QLabel(QStringLiteral("表紙"), pages), 0, 0);
    pg->addWidget(DBE_RECORD_SU1, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("行"), pages), 0, 2);
    pg->addWidget(new QLabel(QStringLiteral("内訳"), pages), 1, 0);
    pg->addWidget(DBE_RECORD_SU2, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("行"), pages), 1, 2);
    side->addWidget(pages);
    side->addStretch();
    middle->addLayout(side);
    Body()->addLayout(middle);

    // Number formats: editable lists in a fixed-pitch font.
    auto *formats = new QGroupBox(QStringLiteral(" セルの表示書式 "), this);
    formats->setObjectName(QStringLiteral("GB_FORMATS"));
    auto *fg = new QGridLayout(formats);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto combo = [&](const char *name, const char *field, const QString &hint) {
        auto *c = new QComboBox(formats);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        // A format typed by hand and confirmed with Enter goes to the bound field but is not added
        // to the drop-down list.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMaxVisibleItems(20);
        c->setFont(fixed);
        c->setToolTip(hint);
        c->setMinimumContentsLength(24);
        Bind(c, QLatin1String(field));
        return c;
    };
    DBCB_SU_FORMAT = combo("DBCB_SU_FORMAT", "SU_FORMAT", QStringLiteral("数量（整数）のセルの表示書式を設定します。"));
    DBCB_SU_DECIMAL_FORMAT = combo("DBCB_SU_DECIMAL_FORMAT", "SU_DECIMAL_FORMAT",
                                   QStringLiteral("数量（小数）のセルの表示書式を設定します。"));
    DBCB_TANKA_FORMAT =
        combo("DBCB_TANKA_FORMAT", "TANKA_FORMAT", QStringLiteral("単価（整数）のセルの表示書式を設定します。"));
    DBCB_TANKA_DECIMAL_FORMAT = combo("DBCB_TANKA_DECIMAL_FORMAT", "TANKA_DECIMAL_FORMAT",
                                      QStringLiteral("単価（小数）のセルの表示書式を設定します。"));
    fg->addWidget(new QLabel(QStringLiteral("数量 （整数）"), formats), 0, 0);
    fg->addWidget(DBCB_SU_FORMAT, 0, 1);
    fg->addWidget(new QLabel(QStringLiteral("（小数）"), formats), 0, 2);
    fg->addWidget(DBCB_SU_DECIMAL_FORMAT, 0, 3);
    fg->addWidget(new QLabel(QStringLiteral("単価 （整数）"), formats), 1, 0);
    fg->addWidget(DBCB_TANKA_FORMAT, 1, 1);
    fg->addWidget(new QLabel(QStringLiteral("（小数）"), formats), 1, 2);
    fg->addWidget(DBCB_TANKA_DECIMAL_FORMAT, 1, 3);
    Body()->addWidget(formats);

    // The employee's seal image.
    auto *seal = new QGroupBox(QStringLiteral(" 社員の印鑑画像 "), this);
    seal->setObjectName(QStringLiteral("GB_IMAGE1"));
    auto *ig = new QHBoxLayout(seal);
    DBEdit1 = lineEdit("DBEdit1", "IMAGE1_XOFF", QStringLiteral("セルの左余白を入力します。"), 70);
    DBEdit2 = lineEdit("DBEdit2", "IMAGE1_YOFF", QStringLiteral("セルの上余白を入力します。"), 70);
    DBEdit3 = lineEdit("DBEdit3", "IMAGE1_WIDTH", QStringLiteral("印鑑画像の印刷サイズ（幅）を入力します。"), 70);
    const std::pair<QString, QLineEdit *> sealFields[] = {
        {QStringLiteral("余白（左）"), DBEdit1}, {QStringLiteral("余白（上）"), DBEdit2}, {QStringLiteral("サイズ（幅）"), DBEdit3}};
    for (const auto &[label, e] : sealFields) {
        e->setAlignment(Qt::AlignRight);
        ig->addWidget(new QLabel(label, seal));
        ig->addWidget(e);
        ig->addWidget(new QLabel(QStringLiteral("mm"), seal));
    }
    ig->addStretch();
    Body()->addWidget(seal);

    // The input method is open only for the name.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            MainHelpers::SetImeMode(w, imClose);
    // Has to follow the loop, which has just closed the input method for this field as well. The
    // loop in turn has to follow the creation of all the fields, since it only finds widgets that
    // exist.
    MainHelpers::SetImeMode(DBE_FORMAT_NAME, imOpen);

    // Actions.
    A_LIST = action("A_LIST", QStringLiteral("リスト"), QStringLiteral("選択リストを表示します。"));
    A_LIST->setShortcut(Qt::Key_F4);
    // The key works from any field of the window; A_LISTExecute then decides by the focused field
    // what it does.
    A_LIST->setShortcutContext(Qt::WindowShortcut);
    A_MAX_CODENO = action("A_MAX_CODENO", QString(), QString());
    A_XLS_PATH = action("A_XLS_PATH", QString(), QString());
    // The action takes its name and caption from the variant: A_EDIT1 beside a second A_EDIT2 in
    // the estimate editor, plain A_EDIT in the others. The member is A_EDIT1 in both cases.
    A_EDIT1 = action(estimate ? "A_EDIT1" : "A_EDIT", Button1->text(),
                     QStringLiteral("エクセルのテンプレートファイルを編集します。"));
    if (estimate)
        A_EDIT2 = action("A_EDIT2", Button2->text(), QStringLiteral("エクセルのテンプレートファイルを編集します。"));
    A_MIDASHI_STYLE = action("A_MIDASHI_STYLE", QStringLiteral("見出し(&T)"), QStringLiteral("見出し行の装飾を設定します。"));
    A_KEI_STYLE = action("A_KEI_STYLE", QStringLiteral("計(&K)"), QStringLiteral("計の行の装飾を設定します。"));
    connect(A_LIST, &QAction::triggered, this, [this] { A_LISTExecute(); });
    connect(A_MAX_CODENO, &QAction::triggered, this, [this] { A_MAX_CODENOExecute(); });
    connect(A_XLS_PATH, &QAction::triggered, this, [this] { A_XLS_PATHExecute(); });
    connect(A_EDIT1, &QAction::triggered, this, [this] { A_EDITExecute(1); });
    if (A_EDIT2)
        connect(A_EDIT2, &QAction::triggered, this, [this] { A_EDITExecute(2); });
    connect(A_MIDASHI_STYLE, &QAction::triggered, this, [this] { A_MIDASHI_STYLEExecute(); });
    connect(A_KEI_STYLE, &QAction::triggered, this, [this] { A_KEI_STYLEExecute(); });

    connect(DBE_CD, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
    // The focus is set first because A_XLS_PATHExecute tells the two path fields apart by the
    // focus alone. Without it a click on the button of the second field could fill the first path.
    connect(DBE_XLS_PATH1, &ui::ButtonEdit::buttonClicked, this, [this] {
        DBE_XLS_PATH1->setFocus();
        A_XLS_PATH->trigger();
    });
    if (DBE_XLS_PATH2)
        connect(DBE_XLS_PATH2, &ui::ButtonEdit::buttonClicked, this, [this] {
            DBE_XLS_PATH2->setFocus();
            A_XLS_PATH->trigger();
        });
    Button1->setToolTip(A_EDIT1->toolTip());
    connect(Button1, &QPushButton::clicked, A_EDIT1, &QAction::trigger);
    if (Button2) {
        Button2->setToolTip(A_EDIT2->toolTip());
        connect(Button2, &QPushButton::clicked, A_EDIT2, &QAction::trigger);
    }
    B_KEI->setToolTip(A_KEI_STYLE->toolTip());
    connect(B_KEI, &QPushButton::clicked, A_KEI_STYLE, &QAction::trigger);
    if (B_MIDASHI) {
        B_MIDASHI->setToolTip(A_MIDASHI_STYLE->toolTip());
        connect(B_MIDASHI, &QPushButton::clicked, A_MIDASHI_STYLE, &QAction::trigger);
    }

    // Enabling rules.
    connect(CB_HYOSHI, &QCheckBox::toggled, this, [this] { A_EDIT_CONTROLExecute(); });
    // RB_HIDE_ONLY exists only in the estimate editor, so the other kinds make no connection here.
    // One change of level toggles two radio buttons, one off and one on; acting on the one going
    // on runs the rule once.
    if (RB_HIDE_ONLY)
        for (QRadioButton *rb : {RB_HIDE_ALL, RB_HIDE_NOT, RB_HIDE_ONLY})
            connect(rb, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    A_HIDE_OPTIONExecute();
            });
    if (CB_DTL_NOT_KAIPAGE_FLG)
        connect(CB_DTL_NOT_KAIPAGE_FLG, &QCheckBox::toggled, B_MIDASHI, &QWidget::setEnabled);
    // toggled is emitted only when the state changes, so these connections cover the user's
    // clicks; applyEnabling sets the state the buttons start with after a row is loaded.
    connect(CB_KEI, &QCheckBox::toggled, B_KEI, &QWidget::setEnabled);
}

TF_format_sub::~TF_format_sub() = default;

// A_XLS_PATHExecute opens the file prompt here when the row names no existing book.
QString TF_format_sub::TemplateFolder()
{
    return settings::MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/excel");
}

// Builds every combination of base, minus sign and padding, plain minus before red. TANKA_FORMAT
// gives 2 bases x 2 signs x 4 pads = 16 codes, SU_FORMAT 1 x 2 x 4 = 8, and each decimal field 3
// endings x 2 signs x 2 pads = 12. Any other field name gives an empty list.
QStringList TF_format_sub::NumberFormatPresets(const QString &field)
{
    const QString plain = QStringLiteral("-");
    const QString red = QStringLiteral("[赤]-");
    QStringList r;
    if (field == u"TANKA_FORMAT") {
        for (const QString base : {QStringLiteral("#,###"), QStringLiteral("#,##0")})
            for (const QString &neg : {plain, red})
                for (int pad : {0, 1, 3, 4})
                    r << padded(base, neg, pad);
    } else if (field == u"SU_FORMAT") {
        for (const QString &neg : {plain, red})
            for (int pad : {0, 1, 5, 6})
                r << padded(QStringLiteral("#,###"), neg, pad);
    } else if (field == u"TANKA_DECIMAL_FORMAT" || field == u"SU_DECIMAL_FORMAT") {
        const QStringList decimals = field == u"TANKA_DECIMAL_FORMAT"
                                         ? QStringList{QStringLiteral(".##"), QStringLiteral(".??"), QStringLiteral(".00")}
                                         : QStringList{QStringLiteral(".####"), QStringLiteral(".????"),
                                                       QStringLiteral(".0000")};
        for (const QString &neg : {plain, red})
            for (int pad : {0, 1})
                for (const QString &d : decimals)
                    r << padded(QStringLiteral("#,##0") + d, neg, pad);
    }
    return r;
}

// Both directions, A_TO_CONTROLExecute and A_TO_DBExecute, walk this one list, so a box added here
// is loaded and saved together. The pairing must stay right, because nothing else links a box to
// its column.
std::vector<std::pair<QCheckBox *, QString>> TF_format_sub::marks() const
{
    std::vector<std::pair<QCheckBox *, QString>> r = {
        {CB_HYOSHI, QStringLiteral("DTL_ON_HYOSHI_FLG")},
        {CB_FUNC, QStringLiteral("FUNC_FLG")},
        {CB_TANKA, QStringLiteral("TANKA_FLG")},
        {CB_NET, QStringLiteral("Y_FLG")},
        {CB_DTL_NOT_KAIPAGE_FLG, QStringLiteral("DTL_NOT_KAIPAGE_FLG")},
        {CB_H_FUKURIHI_DTL_FLG, QStringLiteral("H_FUKURIHI_DTL_FLG")},
        {CB_KEI, QStringLiteral("KEI_FLG")},
    };
    // The boxes this kind does not have leave their columns alone.
    std::erase_if(r, [](const auto &m) { return m.first == nullptr; });
    return r;
}

void TF_format_sub::showEvent(QShowEvent *event)
{
    // The lists are filled at the first show only; a later show of the same dialog object keeps
    // them as they are.
    if (!cbRead_) {
        cbRead_ = true;
        A_CB_READExecute();
    }
    TRecordDialog::showEvent(event);
}

// Offers the presets first and then the codes already stored in T_FORMAT that are not among them.
// A database error is swallowed, since the lists are only a help and any code can be typed; values
// fetched before the error stay in the list.
void TF_format_sub::A_CB_READExecute()
{
    const std::pair<QComboBox *, QString> lists[] = {
        {DBCB_SU_FORMAT, QStringLiteral("SU_FORMAT")},
        {DBCB_SU_DECIMAL_FORMAT, QStringLiteral("SU_DECIMAL_FORMAT")},
        {DBCB_TANKA_FORMAT, QStringLiteral("TANKA_FORMAT")},
        {DBCB_TANKA_DECIMAL_FORMAT, QStringLiteral("TANKA_DECIMAL_FORMAT")},
    };
    for (const auto &[box, field] : lists) {
        QStringList items = NumberFormatPresets(field);
        // Without a connection the query is skipped and the boxes still get their presets.
        if (DM_db_m && DM_db_m->SQLC_DB.connected()) {
            try {
                // The column name comes from the fixed list above.
                fb::Statement q(DM_db_m->SQLC_DB,
                                QStringLiteral("SELECT DISTINCT %1 FROM T_FORMAT WHERE %1 IS NOT NULL AND %1 <> '' ")
                                    .arg(field));
                q.open();
                while (q.fetch()) {
                    const QString v = q.asString(0);
                    if (!items.contains(v))
                        items << v;
                }
            } catch (const std::exception &) {
                // the presets alone
            }
        }
        // clear() empties the edit text and addItems() selects the first item, so the shown text
        // is saved and put back. The box's signals are blocked meanwhile, so that listeners do not
        // take these steps for input by the user.
        const QSignalBlocker quiet(box);
        const QString shown = box->currentText();
        box->clear();
        box->addItems(items);
        box->setEditText(shown);
    }
}

// The order matters: a new row is filled first, then the controls are set from the row, then the
// buttons follow the controls. Setting the controls earlier would show the marks of the row before
// its defaults or copied values.
void TF_format_sub::DataSetOpened()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    if (IsNew()) {
        // Copy mode does not use INS_FORMAT_KUBUN here; the kind comes along with the other
        // columns taken from the source row.
        if (INS_COPY_MODE) {
            A_INS_COPYExecute();
        } else {
            ensureEdit(*d);
            d->FieldByName(QStringLiteral("FORMAT_KUBUN")).SetAsString(INS_FORMAT_KUBUN);
            d->FieldByName(QStringLiteral("FUNC_FLG")).SetAsString(rf::kMark);
            // Both counts start at 30, so a new row already meets the test for a positive number
            // of rows in ExtraChecks.
            d->FieldByName(QStringLiteral("RECORD_SU1")).SetAsInteger(30);
            d->FieldByName(QStringLiteral("RECORD_SU2")).SetAsInteger(30);
        }
    }
    A_TO_CONTROLExecute();
    applyEnabling();
}

// Fills the new row from the current row of COPY_DATASET, matching columns by name. With no
// source, a closed one or an empty one it returns and leaves the row as it is.
void TF_format_sub::A_INS_COPYExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !COPY_DATASET || !COPY_DATASET->Active() || COPY_DATASET->IsEmpty())
        return;
    WaitCursor wait;
    ensureEdit(*d);
    for (ds::Field *f : d->Fields()) {
        // The new row must keep its own key and code, so these two are skipped; fields that are
        // not of kind Data are skipped too.
        if (f->Kind() != ds::FieldKind::Data || f->FieldName() == u"FORMAT_ID" || f->FieldName() == u"FORMAT_CD")
            continue;
        if (const ds::Field *from = COPY_DATASET->FindField(f->FieldName()))
            f->SetValue(from->Value());
    }
    // Written after the loop, which has just copied the plain name and would otherwise overwrite
    // the prefix.
    d->FieldByName(QStringLiteral("FORMAT_NAME")).SetAsString(kCopyPrefix + text(*COPY_DATASET, "FORMAT_NAME"));
    // The path comes from the request and replaces the one copied by the loop, even when the
    // request's path is empty.
    d->FieldByName(QStringLiteral("XLS_PATH1")).SetAsString(INS_XLS_PATH1);
    // The invoice and order editors keep the source's second path.
    if (kind_ == FormatEditorKind::Estimate)
        d->FieldByName(QStringLiteral("XLS_PATH2")).SetAsString(INS_XLS_PATH2);
}

void TF_format_sub::A_TO_CONTROLExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    for (const auto &[box, field] : marks())
        box->setChecked(rf::HasMark(*d, field));
    if (RB_HIDE_ALL) {
        // One column holds three states: kMark means all levels, kHiddenOnlyMark only the hidden
        // ones, and anything else, null included, all but the hidden ones. The invoice editor has
        // no third button, so a row with kHiddenOnlyMark shows there as RB_HIDE_NOT.
        const QString level = text(*d, "HIDE_CHILD_PRINT_FLG");
        if (level == rf::kMark)
            RB_HIDE_ALL->setChecked(true);
        else if (RB_HIDE_ONLY && level == rf::kHiddenOnlyMark)
            RB_HIDE_ONLY->setChecked(true);
        else
            RB_HIDE_NOT->setChecked(true);
    }
    // Called outright because setChecked emits no signal when the box already has that state.
    // Without these calls, a row whose marks match what the dialog showed before would leave the
    // enabling rules unapplied.
    A_EDIT_CONTROLExecute();
    A_HIDE_OPTIONExecute();
}

// The boxes and radio buttons are not bound to the dataset, so what the user ticks reaches the row
// only when this runs.
void TF_format_sub::A_TO_DBExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    for (const auto &[box, field] : marks())
        rf::PutMark(*d, field, box->isChecked());
    if (!RB_HIDE_ALL)
        return;  // the order editor leaves the levels as stored
    // The reverse of the reading in A_TO_CONTROLExecute: the two marked states are written with
    // their own mark, and RB_HIDE_NOT is stored as no mark.
    const QString field = QStringLiteral("HIDE_CHILD_PRINT_FLG");
    if (RB_HIDE_ALL->isChecked())
        rf::PutMark(*d, field, true, rf::kMark);
    else if (RB_HIDE_ONLY && RB_HIDE_ONLY->isChecked())
        rf::PutMark(*d, field, true, rf::kHiddenOnlyMark);
    else
        rf::PutMark(*d, field, false);
}

// The cover's row count matters only when details are printed on the cover. ExtraChecks asks for a
// positive count under the same tick, so the user is not stopped by a field that cannot be edited.
void TF_format_sub::A_EDIT_CONTROLExecute() { DBE_RECORD_SU1->setEnabled(CB_HYOSHI->isChecked() && CB_HYOSHI->isEnabled()); }

void TF_format_sub::A_HIDE_OPTIONExecute()
{
    // Only the estimate editor ties the cover box to the level choice.
    if (!RB_HIDE_ONLY)
        return;
    if (RB_HIDE_ONLY->isChecked()) {
        // The tick is not remembered: going back to another level enables the box again but leaves
        // it off.
        CB_HYOSHI->setChecked(false);
        CB_HYOSHI->setEnabled(false);
    } else {
        CB_HYOSHI->setEnabled(true);
    }
    // Enabling a box emits no toggled signal, and neither does unticking one that is already off,
    // so the row count field has to be brought into line here.
    A_EDIT_CONTROLExecute();
}

// Sets the buttons from the boxes without waiting for a signal. A button starts enabled, and a box
// that is off and stays off on loading emits nothing that would disable it.
void TF_format_sub::applyEnabling()
{
    if (CB_DTL_NOT_KAIPAGE_FLG)
        B_MIDASHI->setEnabled(CB_DTL_NOT_KAIPAGE_FLG->isChecked());
    B_KEI->setEnabled(CB_KEI->isChecked());
}

bool TF_format_sub::HasChanges()
{
    // A new row is a change from the start.
    return IsNew() || TRecordDialog::HasChanges();
}

// The result is false in every case, so a check can warn, move the focus and fail in a single
// return statement.
bool TF_format_sub::focusField(QWidget *field, const QString &message)
{
    MessageBox::warning(message, this);
    if (field)
        field->setFocus();
    return false;
}

// The first failed check ends the method with its message, in the order first path, second path,
// cover rows, detail rows. Trimming comes before them, so that the file tests see the paths as
// they will be stored.
bool TF_format_sub::ExtraChecks()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return false;
    // Code, name and paths are kept without surrounding blanks.
    for (const char *name : {"FORMAT_CD", "FORMAT_NAME", "XLS_PATH1", "XLS_PATH2"}) {
        ds::Field &f = d->FieldByName(QString::fromLatin1(name));
        if (f.IsNull())
            continue;
        const QString trimmed = f.AsString().trimmed();
        // Only a value that really changes is written, so a row without stray blanks is not put
        // into Edit state by the check itself.
        if (trimmed != f.AsString()) {
            ensureEdit(*d);
            f.SetAsString(trimmed);
        }
    }
    const QString path1 = text(*d, "XLS_PATH1");
    const bool oneBook = kind_ != FormatEditorKind::Estimate;
    // The invoice and order editors want a template book; the estimate
    // editor takes empty paths.
    if ((oneBook || !path1.isEmpty()) && !QFileInfo(path1).isFile())
        return focusField(DBE_XLS_PATH1, kTemplateMissingText);
    // The second path is tested only where the user can see it. A copied invoice or order row may
    // carry one from its source, and a missing file there does not block the save.
    if (DBE_XLS_PATH2) {
        const QString path2 = text(*d, "XLS_PATH2");
        if (!path2.isEmpty() && !QFileInfo(path2).isFile())
            return focusField(DBE_XLS_PATH2, kTemplateMissingText);
    }
    // A null counts as 0, so an emptied field fails the same test as a typed 0 or a negative
    // number.
    auto count = [d](const char *name) {
        const ds::Field &f = d->FieldByName(QString::fromLatin1(name));
        return f.IsNull() ? 0 : f.AsInteger();
    };
    if (CB_HYOSHI->isChecked() && count("RECORD_SU1") <= 0)
        return focusField(DBE_RECORD_SU1, kRowsPerPageText);
    if (count("RECORD_SU2") <= 0)
        return focusField(DBE_RECORD_SU2, kRowsPerPageText);
    return true;
}

void TF_format_sub::A_LISTExecute()
{
    // F4 depends on the field: the code field gets a proposed number, a path field the file
    // prompt, and elsewhere this method does nothing.
    QWidget *w = focusWidget();
    if (w == DBE_CD)
        A_MAX_CODENO->trigger();
    else if (w == DBE_XLS_PATH1 || (DBE_XLS_PATH2 && w == DBE_XLS_PATH2))
        A_XLS_PATH->trigger();
}

void TF_format_sub::A_MAX_CODENOExecute()
{
    ProposeCodeInto(CodeTable{"T_FORMAT", "FORMAT_CD", "FORMAT_ID"}, DBE_CD);
}

void TF_format_sub::A_XLS_PATHExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    // Decided once, before the prompt opens and can take the focus away; any focus other than the
    // second path field means the first path.
    const bool second = DBE_XLS_PATH2 && focusWidget() == DBE_XLS_PATH2;
    const QString field = second ? QStringLiteral("XLS_PATH2") : QStringLiteral("XLS_PATH1");
    // Puts text that is typed but not yet stored into the row, so the prompt starts from the path
    // the user sees and not from the older one.
    ds::FieldBinding::CommitPending(*d);
    const QFileInfo current(text(*d, second ? "XLS_PATH2" : "XLS_PATH1"));
    FilePrompt::Request rq;
    rq.kind = FilePrompt::Kind::Open;
    rq.filter = TemplateFilter;
    rq.defaultSuffix = QStringLiteral("xlsx");
    // An existing book opens the prompt in its own folder with its name filled in; an empty path
    // or a file that is gone falls back to the template folder.
    if (!current.filePath().isEmpty() && current.isFile()) {
        rq.folder = current.absolutePath();
        rq.fileName = current.fileName();
    } else {
        rq.folder = TemplateFolder();
    }
    const QString chosen = FilePrompt::ask(rq, this);
    update();
    if (chosen.isEmpty())
        return;
    // Reached only after a file was chosen, so a cancelled prompt stores no path. The path is
    // stored in absolute form and does not depend on the working directory.
    ensureEdit(*d);
    d->FieldByName(field).SetText(QFileInfo(chosen).absoluteFilePath());
}

void TF_format_sub::A_EDITExecute(int which)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    // Stores a path still being typed first, so the book opened is the one shown in the field.
    ds::FieldBinding::CommitPending(*d);
    const QString path = text(*d, which == 2 ? "XLS_PATH2" : "XLS_PATH1");
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MessageBox::warning(kFileMissingText, this);
        update();
        return;
    }
    // OpenFile, when set, replaces the desktop call and receives the path already checked to be an
    // existing file.
    if (OpenFile)
        OpenFile(path);
    else
        office::OpenWithDesktop(path);
}

// Serves any line whose four columns share a prefix: P reads and writes P_B_FLG, P_I_FLG, P_U_FLG
// and P_FONT. The values are loaded into a temporary dialog and go back to the row only after OK.
void TF_format_sub::decoration(const QString &prefix, const QString &caption)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    TF_format_sub_midashi dlg(this);
    dlg.setWindowTitle(caption);
    const QString b = prefix + QStringLiteral("_B_FLG");
    const QString i = prefix + QStringLiteral("_I_FLG");
    const QString u = prefix + QStringLiteral("_U_FLG");
    const QString font = prefix + QStringLiteral("_FONT");
    dlg.CB_B->setChecked(rf::HasMark(*d, b));
    dlg.CB_I->setChecked(rf::HasMark(*d, i));
    dlg.CB_U->setChecked(rf::HasMark(*d, u));
    const QString stored = d->FieldByName(font).AsString();
    // With no font stored, the dialog keeps the default it set in its constructor.
    if (!stored.isEmpty())
        dlg.CB_FONT->setFontName(stored);
    if (RunDecoration)
        RunDecoration(dlg);
    else
        dlg.exec();
    update();
    if (!dlg.OK_FLG)
        return;
    ensureEdit(*d);
    // An unticked style is cleared to null instead of being stored as an empty string.
    for (const auto &[field, box] : {std::pair{b, dlg.CB_B}, std::pair{i, dlg.CB_I}, std::pair{u, dlg.CB_U}}) {
        ds::Field &f = d->FieldByName(field);
        if (box->isChecked())
            f.SetAsString(rf::kMark);
        else
            f.Clear();
    }
    // Written on every OK, so confirming a row that had no font stores the font the dialog was
    // showing.
    d->FieldByName(font).SetAsString(dlg.CB_FONT->fontName());
}

// ---------------------------------------------------------------- openers

namespace {

// The first function hands the request to the dialog, the second reads the outcome. The result
// stays empty unless a row was committed, so a cancelled editor also gives nothing.
template <class D>
std::optional<QString> runEditor(D *&global, QWidget *owner, const FormatEditRequest &rq)
{
    std::optional<QString> saved;
    RunRecordDialog<D>(
        global, owner, kFormatEditorBusyText,
        [&](D &d) {
            // New and Copy both work on a new row; only Edit opens an existing one, by
            // OPEN_FORMAT_ID.
            d.SetMode(rq.mode != FormatEditRequest::Edit);
            switch (rq.mode) {
            case FormatEditRequest::Edit:
                d.OPEN_FORMAT_ID = rq.formatId;
                d.OLD_CD = rq.oldCd;
                break;
            case FormatEditRequest::Copy:
                d.INS_COPY_MODE = true;
                // Only the pointer is handed over, so the caller's dataset must stay alive and on
                // the row to copy until the dialog has read it.
                d.COPY_DATASET = rq.copyFrom;
                d.INS_XLS_PATH1 = rq.xlsPath1;
                d.INS_XLS_PATH2 = rq.xlsPath2;
                d.INS_FORMAT_KUBUN = rq.kind;
                break;
            case FormatEditRequest::New:
                d.INS_FORMAT_KUBUN = rq.kind;
                break;
            }
        },
        [&](D &d) {
            ds::ClientDataSet *set = d.DataSet();
            // COMMIT_FLG alone is not enough: the id is read from the current row, so the dataset
            // must still be open and hold one.
            if (d.COMMIT_FLG && set && set->Active() && !set->IsEmpty())
                saved = set->FieldByName(QStringLiteral("FORMAT_ID")).AsString();
        });
    return saved;
}

}  // namespace

// An unknown kind and an editor closed without saving both return nullopt, so the caller cannot
// tell them apart.
std::optional<QString> RunFormatEditor(QWidget *owner, const FormatEditRequest &request)
{
    const std::optional<rf::FormatKind> kind = rf::KindOf(request.kind);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case rf::FormatKind::Estimate:
        return runEditor(F_format_sub_m, owner, request);
    case rf::FormatKind::Invoice:
        return runEditor(F_format_sub_s, owner, request);
    // Both kinds use the same editor; a new row is told apart by the kind text that runEditor puts
    // into INS_FORMAT_KUBUN.
    case rf::FormatKind::Order:
    case rf::FormatKind::Acknowledgement:
        return runEditor(F_format_sub_t, owner, request);
    }
    return std::nullopt;
}

// Returns true only after a save. An empty id, a row that no longer exists and a cancelled editor
// give false and leave the lookup dataset untouched.
bool EditFormatById(QWidget *owner, const QString &formatId)
{
    if (!DM_db_m || formatId.isEmpty())
        return false;
    FormatEditRequest rq;
    rq.mode = FormatEditRequest::Edit;
    rq.formatId = formatId;
    {
        // The inner block ends the query's life before the editor opens, so the statement is not
        // held while the user works.
        fb::Statement q(DM_db_m->SQLC_DB,
                        QStringLiteral("SELECT FORMAT_KUBUN, FORMAT_CD FROM T_FORMAT WHERE FORMAT_ID = :FORMAT_ID"));
        q.set(QStringLiteral("FORMAT_ID"), formatId);
        q.open();
        if (!q.fetch())
            return false;
        rq.kind = q.isNull(0) ? QString() : q.asString(0);
        // The stored code goes to the dialog as OLD_CD, with a null turned into an empty string.
        rq.oldCd = q.isNull(1) ? QString() : q.asString(1);
    }
    if (!RunFormatEditor(owner, rq))
        return false;
    if (ds::ClientDataSet *lookup = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr; lookup && lookup->Active()) {
        // Refresh comes first so that Locate searches the saved data; the edited format is then
        // the current row of the lookup.
        lookup->Refresh();
        lookup->Locate(QStringLiteral("FORMAT_ID"), formatId);
    }
    return true;
}

}  // namespace masters
