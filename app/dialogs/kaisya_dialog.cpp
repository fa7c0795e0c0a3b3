/*
 * Edits the company's own record: a header of company fields and one tab per document kind, each
 * with its default titles, texts, formats and folders. The widgets are bound to five datasets of
 * DM_db_m, the company record and one dataset each for the prefixes M, S, Y and T, which the
 * constructor needs to exist already. Each showing reloads them and notes the old price mode and
 * tax rate; after that, changes of company fields drive the dependent views through
 * companyFieldChanged. Saving commits typed text, checks, posts, asks about changed price mode or
 * rate and then calls KAISYA_COMMIT, while cancelling drops open edits and posted changes alike.
 * CLOSE_FLG tells closeEvent whether it still has to ask about changes, and OK_FLG tells the
 * caller that a save succeeded.
 */
#include "app/dialogs/kaisya_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/dialogs/welfare_dialogs.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/password_hash.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/field_names.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <functional>

const QString TF_kaisya::SaveErrorText = QStringLiteral("登録エラーが発生しました。");
const QString TF_kaisya::HasuRequiredText = QStringLiteral("端数処理の方法を選択してください。");
const QString TF_kaisya::TankaRequiredText = QStringLiteral("単価が税抜か税込か選択してください。");
const QString TF_kaisya::CancelQuestionText =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
// Shown as placeholder of the empty password field when a password is stored, since the stored
// value itself is not put on screen.
const QString TF_kaisya::PasswordSetText = QStringLiteral("（設定済み）");

namespace {

// Common ending of the two questions save() asks, about a changed price mode and a changed tax
// rate.
const QString kAffects =
    QStringLiteral("\r\n\r\n※新規に作成するデータすべてに影響します。\r\n　意図した変更かご確認ください。");

// Folder list of one document kind: a combo whose rows are the folders in
// tree order, indented by depth, each holding its folder id.
class FolderCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Called with true before the list opens and with false after it has closed. The dialog's
    // destructor empties it, so both callers test it first.
    std::function<void(bool)> onDropDown;

    void showPopup() override
    {
        if (onDropDown)
            onDropDown(true);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (onDropDown)
            onDropDown(false);
    }
};

// The document kind of a prefix: "M" is "見積書".
QString kindName(const QString &prefix)
{
    // A prefix outside the table gives an empty name, which FormatPick takes as "no format field".
    // "U" has a format of its own but no dataset, so it must not be passed to kindDataSet for
    // binding.
    static const QHash<QString, QString> kinds{{QStringLiteral("M"), QStringLiteral("見積書")},
                                               {QStringLiteral("S"), QStringLiteral("請求書")},
                                               {QStringLiteral("Y"), QStringLiteral("実行予算書")},
                                               {QStringLiteral("T"), QStringLiteral("注文書")},
                                               {QStringLiteral("U"), QStringLiteral("注文請書")}};
    return kinds.value(prefix);
}

QString kindDataSet(const QString &prefix)
{
    return QStringLiteral("CDS_KAISYA_") + prefix;
}

void putCaretAtEnd(QWidget *w)
{
    // ui::ButtonEdit fields take the first branch, as they are line edits; a widget of another
    // type is left alone.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        e->setCursorPosition(e->text().size());
    else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        m->moveCursor(QTextCursor::End);
}

void ensureEdit(ds::ClientDataSet &d)
{
    // Only a dataset in Browse state is switched to editing: an edit already under way goes on
    // with its values, and a closed dataset is not touched.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
}

QLabel *captionPanel(const QString &text, int &number, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // `number` is the caller's counter and moves on with each panel, so the object names stay
    // distinct. The callers keep apart by range: the header counts from 1, the M tab from 30,
    // format rows from 40, folder rows from 60 and the file rows from 70.
    l->setObjectName(QStringLiteral("LMDSimplePanel%1").arg(number++));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(90);
    PaintCaptionPanel(l);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- pick list

TF_kaisya_pick::TF_kaisya_pick(const QString &caption, std::vector<Row> rows, bool withFilter, QWidget *owner)
    : QDialog(owner), rows_(std::move(rows))
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    if (withFilter) {
        // Created only on request, so fill() has to cope with a missing filter field.
        CB_FILTER = new QLineEdit(this);
        CB_FILTER->setObjectName(QStringLiteral("CB_FILTER"));
        CB_FILTER->setClearButtonEnabled(true);
        connect(CB_FILTER, &QLineEdit::textChanged, this, &TF_kaisya_pick::fill);
        layout->addWidget(CB_FILTER);
    }
    LB_LIST = new QListWidget(this);
    LB_LIST->setObjectName(QStringLiteral("LB_LIST"));
    connect(LB_LIST, &QListWidget::itemDoubleClicked, this, [this] { PickCurrent(); });
    layout->addWidget(LB_LIST);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(ok, &QPushButton::clicked, this, [this] { PickCurrent(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(MainHelpers::ButtonRow({ok, cancel}));
    // Comes last because fill() writes into LB_LIST; from here on the text changes of the filter
    // call it again.
    fill();
}

void TF_kaisya_pick::fill()
{
    // Rebuilds the list from rows_, which stays complete, so shortening the filter brings rows
    // back. A row stays when its text contains the trimmed filter in upper or lower case; an empty
    // filter keeps all rows.
    const QString filter = CB_FILTER ? CB_FILTER->text().trimmed() : QString();
    LB_LIST->clear();
    for (const Row &r : rows_) {
        if (!filter.isEmpty() && !r.text.contains(filter, Qt::CaseInsensitive))
            continue;
        auto *item = new QListWidgetItem(r.text, LB_LIST);
        // Key and text travel with the item because a filtered list's row numbers no longer match
        // the indexes in rows_.
        item->setData(Qt::UserRole, r.key);
        item->setData(Qt::UserRole + 1, r.text);
    }
    // A current row is needed for the default OK button, and so for Enter, to pick something
    // straight after filtering.
    if (LB_LIST->count() > 0)
        LB_LIST->setCurrentRow(0);
}

void TF_kaisya_pick::LocateKey(const QString &key)
{
    // Searches the rows now listed, so a key hidden by the filter is not found; the current row
    // then stays as it is.
    for (int i = 0; i < LB_LIST->count(); ++i)
        if (LB_LIST->item(i)->data(Qt::UserRole).toString() == key) {
            LB_LIST->setCurrentRow(i);
            return;
        }
}

bool TF_kaisya_pick::PickCurrent()
{
    QListWidgetItem *item = LB_LIST->currentItem();
    // With a filter that matches nothing there is no current row, and the dialog stays open.
    if (!item)
        return false;
    SelectedKey = item->data(Qt::UserRole).toString();
    SelectedText = item->data(Qt::UserRole + 1).toString();
    // Callers read SELECT_FLG and the selected key and text after the dialog has closed, so they
    // are set before accept().
    SELECT_FLG = true;
    accept();
    return true;
}

// ---------------------------------------------------------------- creation

bool TF_kaisya::Run(TMainFrame &owner)
{
    // The dialog lives just for this call. OK_FLG rather than the result of exec() is returned: it
    // turns true in save() once the commit went through.
    TF_kaisya dlg(&owner);
    dlg.exec();
    return dlg.OK_FLG;
}

TF_kaisya::TF_kaisya(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_kaisya"));
    setWindowTitle(QStringLiteral("自社情報"));

    // The welfare dialog is created once, as a child working on the same company dataset, and
    // B_H_FUKURIHIClick shows this one instance each time.
    F_kaisya_h_fukurihi = new TF_kaisya_h_fukurihi(*DM_db_m->CDS_KAISYA, this);
    D_DOWN_FLG = false;

    auto *header = new QWidget(this);
    buildHeader(header);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // A page taller than a laptop screen leaves scrolls in its tab.
    auto scrolled = [this](QWidget *page) {
        auto *s = new QScrollArea(this);
        // The scroll area takes ownership of the page, which the build functions create without a
        // parent.
        s->setWidget(page);
        s->setWidgetResizable(true);
        s->setFrameShape(QFrame::NoFrame);
        return s;
    };
    PageControl->addTab(scrolled(buildMitsumoriTab()), QStringLiteral("見積書(&M)"));
    PageControl->addTab(scrolled(buildSeikyuTab()), QStringLiteral("請求書(&S)"));
    PageControl->addTab(scrolled(buildYosanTab()), QStringLiteral("実行予算書(&Y)"));
    PageControl->addTab(scrolled(buildTyumonTab()), QStringLiteral("注文書(&T)"));
    PageControl->addTab(scrolled(buildKojiTab()), QStringLiteral("工事(&K)"));

    const MainHelpers::RecordActions actions = MainHelpers::AddRecordActions(this, true);
    A_COMMIT = actions.A_COMMIT;
    A_CANCEL = actions.A_CANCEL;
    A_LIST = actions.A_LIST;
    connect(A_COMMIT, &QAction::triggered, this, &TF_kaisya::A_COMMITExecute);
    connect(A_CANCEL, &QAction::triggered, this, &TF_kaisya::A_CANCELExecute);
    connect(A_LIST, &QAction::triggered, this, &TF_kaisya::A_LISTExecute);

    B_COMMIT = new QPushButton(QStringLiteral("登録 ［F11］"), this);
    B_COMMIT->setObjectName(QStringLiteral("B_COMMIT"));
    B_CANCEL = new QPushButton(QStringLiteral("中止 ［F12］"), this);
    B_CANCEL->setObjectName(QStringLiteral("B_CANCEL"));
    // Auto-default is off so that a focused button does not take the default role away from
    // B_COMMIT.
    B_COMMIT->setAutoDefault(false);
    B_CANCEL->setAutoDefault(false);
    B_COMMIT->setDefault(true);  // Enter on the last field stores the record
    // The buttons trigger the actions instead of calling the slots, so keyboard and mouse run the
    // same code.
    connect(B_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);
    connect(B_CANCEL, &QPushButton::clicked, A_CANCEL, &QAction::trigger);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(B_COMMIT);
    buttons->addWidget(B_CANCEL);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(PageControl, 1);
    layout->addLayout(buttons);

    // Connected only after the tabs are built: companyFieldChanged reaches L_MARUME, the folder
    // lists and the item rows, and updateMarumeLabel uses the label without testing it.
    connect(DM_db_m->CDS_KAISYA, &ds::ClientDataSet::fieldChanged, this, &TF_kaisya::companyFieldChanged);

    // Has to follow the building of the fields, since it covers the input fields it finds below
    // the window at this moment.
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

// FolderCombo is recognised by dynamic_cast because it declares no Q_OBJECT and so has no type of
// its own for qobject_cast.
TF_kaisya::~TF_kaisya()
{
    // The folder lists are hidden and destroyed after this part of the dialog
    // is gone; hiding a list closes its pop-up, which must no longer write
    // the drop-down flag of this dialog.
    for (QComboBox *c : findChildren<QComboBox *>())
        if (auto *folders = dynamic_cast<FolderCombo *>(c))
            folders->onDropDown = nullptr;
    // The datasets outlive the dialog: no binding may write into them after.
    if (DM_db_m && DM_db_m->CDS_KAISYA)
        disconnect(DM_db_m->CDS_KAISYA, nullptr, this, nullptr);
}

ds::ClientDataSet *TF_kaisya::dataSet(const QString &name) const
{
    // Returns null for a name outside these five. bindEdit and updateTenkiView dereference the
    // result, so a new document kind needs its entry here and in dataSets().
    if (name == u"CDS_KAISYA")
        return DM_db_m->CDS_KAISYA;
    if (name == u"CDS_KAISYA_M")
        return DM_db_m->CDS_KAISYA_M;
    if (name == u"CDS_KAISYA_S")
        return DM_db_m->CDS_KAISYA_S;
    if (name == u"CDS_KAISYA_Y")
        return DM_db_m->CDS_KAISYA_Y;
    if (name == u"CDS_KAISYA_T")
        return DM_db_m->CDS_KAISYA_T;
    return nullptr;
}

std::vector<ds::ClientDataSet *> TF_kaisya::dataSets() const
{
    // The set on which loading, committing typed text, posting, change detection and cancelling
    // work; a dataset left out here would be neither saved nor discarded with the others.
    return {DM_db_m->CDS_KAISYA, DM_db_m->CDS_KAISYA_M, DM_db_m->CDS_KAISYA_S, DM_db_m->CDS_KAISYA_Y,
            DM_db_m->CDS_KAISYA_T};
}

QWidget *TF_kaisya::FieldWidget(const QString &fieldName) const
{
    // Null when no widget was entered for the field. The key is the bare field name without its
    // dataset, which works because the item fields carry their kind's prefix, such as S_KOMOKU1.
    return fieldWidgets_.value(fieldName);
}

// Names the widget after its field, binds it and enters it for FieldWidget. The object name
// matters beyond display: FormatPick cuts off "DBE_" to get the field back, and A_LISTExecute
// looks for "_KOMOKU" in it. The dataset name must be one dataSet() knows.
QWidget *TF_kaisya::bindEdit(const QString &dataSetName, const QString &field, QWidget *w, int imeMode)
{
    const bool memo = qobject_cast<QPlainTextEdit *>(w) != nullptr;
    const bool list = qobject_cast<QComboBox *>(w) != nullptr;
    w->setObjectName((memo ? QStringLiteral("DBM_") : list ? QStringLiteral("DBCB_") : QStringLiteral("DBE_")) + field);
    // The binding is a child of the widget: it goes when the widget goes, and other methods find
    // it with findChild.
    new ds::FieldBinding(*dataSet(dataSetName), field, w);
    MainHelpers::SetImeMode(w, static_cast<TImeMode>(imeMode));
    fieldWidgets_.insert(field, w);
    return w;
}

void TF_kaisya::buildHeader(QWidget *area)
{
    // Counter for the object names of the caption panels; the 14 panels of the header take 1 to
    // 14, clear of the tabs' ranges.
    int panel = 1;
    auto *g = new QGridLayout(area);
    g->setContentsMargins(0, 0, 0, 0);
    const QString K = QStringLiteral("CDS_KAISYA");
    auto edit = [&](const char *field, TImeMode ime) {
        return bindEdit(K, QLatin1String(field), new QLineEdit(area), ime);
    };
    auto list = [&](const char *field, const QStringList &items) {
        auto *cb = new QComboBox(area);
        cb->addItems(items);
        return bindEdit(K, QLatin1String(field), cb, imClose);
    };
    // The rounding names are also the stored values: MarumeText puts the content of KEI_HASU
    // straight into its label, so rewording an entry here would no longer match existing records.
    const QStringList hasu{QStringLiteral("四捨五入"), QStringLiteral("切捨て"), QStringLiteral("切上げ")};

    // `++r` begins a new grid row and a plain `r` stays on it, which is how TEL and FAX come to
    // share one.
    int r = 0;
    g->addWidget(captionPanel(QStringLiteral("会社名"), panel, area), r, 0);
    g->addWidget(edit("KAISYA_NAME", imOpen), r, 1, 1, 3);
    g->addWidget(captionPanel(QStringLiteral("代表者"), panel, area), ++r, 0);
    g->addWidget(edit("DAIHYOSYA", imOpen), r, 1, 1, 3);
    g->addWidget(captionPanel(QStringLiteral("〒"), panel, area), ++r, 0);
    g->addWidget(edit("YUBIN", imClose), r, 1);
    g->addWidget(captionPanel(QStringLiteral("住所"), panel, area), ++r, 0);
    g->addWidget(edit("ADDRESS", imOpen), r, 1, 1, 3);
    g->addWidget(captionPanel(QStringLiteral("TEL"), panel, area), ++r, 0);
    g->addWidget(edit("TEL", imClose), r, 1);
    g->addWidget(captionPanel(QStringLiteral("FAX"), panel, area), r, 2);
    g->addWidget(edit("FAX", imClose), r, 3);
    g->addWidget(captionPanel(QStringLiteral("URL"), panel, area), ++r, 0);
    g->addWidget(edit("URL", imClose), r, 1);
    g->addWidget(captionPanel(QStringLiteral("E-mail"), panel, area), r, 2);
    g->addWidget(edit("MAIL", imClose), r, 3);

    // Right column: rate, password, rounding modes, price mode, remarks.
    r = 0;
    g->addWidget(captionPanel(QStringLiteral("消費税率"), panel, area), r, 4);
    auto *rate = new QHBoxLayout;
    QWidget *taxRate = edit("TAX_RITSU", imClose);
    static_cast<QLineEdit *>(taxRate)->setAlignment(Qt::AlignRight);
    // The binding can be fetched only now, as bindEdit creates it.
    taxRate->findChild<ds::FieldBinding *>()->setCaption(QStringLiteral("消費税率"));
    rate->addWidget(taxRate);
    rate->addWidget(new QLabel(QStringLiteral("％"), area));
    g->addLayout(rate, r, 5);

    g->addWidget(captionPanel(QStringLiteral("パスワード"), panel, area), ++r, 4);
    // Has no field binding on purpose of its content: the stored value is not shown, and what is
    // typed reaches the record only in save(), by way of passwordChange().
    E_L_PASSWORD = new QLineEdit(area);
    E_L_PASSWORD->setObjectName(QStringLiteral("E_L_PASSWORD"));
    E_L_PASSWORD->setEchoMode(QLineEdit::Password);
    E_L_PASSWORD->setToolTip(QStringLiteral("起動パスワードを入力します。"));
    MainHelpers::SetImeMode(E_L_PASSWORD, imClose);
    fieldWidgets_.insert(QStringLiteral("L_PASSWORD"), E_L_PASSWORD);
    CHK_NO_PASSWORD = new QCheckBox(QStringLiteral("パスワードを設定しない"), area);
    CHK_NO_PASSWORD->setObjectName(QStringLiteral("CHK_NO_PASSWORD"));
    // Typing a password sets one; ticking the box removes the stored one.
    connect(E_L_PASSWORD, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited reports typing but not clear(), so emptying the field from code does not come
        // back here. Unticking the box runs the handler below with false, which leaves the typed
        // text alone.
        if (!t.isEmpty() && CHK_NO_PASSWORD->isChecked())
            CHK_NO_PASSWORD->setChecked(false);
    });
    // toggled also fires when code sets the box, which is why showPasswordState blocks its
    // signals.
    connect(CHK_NO_PASSWORD, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            E_L_PASSWORD->clear();
    });
    auto *pw = new QHBoxLayout;
    pw->addWidget(E_L_PASSWORD);
    pw->addWidget(CHK_NO_PASSWORD);
    g->addLayout(pw, r, 5);

    g->addWidget(captionPanel(QStringLiteral("金額端数処理"), panel, area), ++r, 4);
    g->addWidget(list("KEI_HASU", hasu), r, 5);
    g->addWidget(captionPanel(QStringLiteral("税端数処理"), panel, area), ++r, 4);
    g->addWidget(list("TAX_HASU", hasu), r, 5);
    g->addWidget(captionPanel(QStringLiteral("単価"), panel, area), ++r, 4);
    g->addWidget(list("TANKA_KUBUN", {QStringLiteral("税抜"), QStringLiteral("税込")}), r, 5);
    g->addWidget(captionPanel(QStringLiteral("備考"), panel, area), ++r, 4);
    auto *bikou = new QPlainTextEdit(area);
    bikou->setMaximumHeight(48);
    bikou->setTabChangesFocus(true);  // Tab leaves the memo, Enter makes a new line
    g->addWidget(bindEdit(K, QStringLiteral("BIKOU"), bikou, imOpen), r, 5);
}

QWidget *TF_kaisya::formatRow(const QString &caption, const QString &prefix)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // formatKinds_ grows by one entry per format row, so the rows built so far number the panel: M
    // gets 40, S 41 and T 42, and U gets 43.
    int panel = 40 + static_cast<int>(formatKinds_.size());
    QLabel *label = captionPanel(caption, panel, w);
    h->addWidget(label);
    auto *code = new ui::ButtonEdit(w);
    code->setMaximumWidth(110);
    bindEdit(QStringLiteral("CDS_KAISYA"), prefix + QStringLiteral("_FORMAT_ID"), code, imClose);
    connect(code, &ui::ButtonEdit::buttonClicked, this, [this, code] { FormatPick(code); });
    // The key is the object name that bindEdit has just given, so this must come after it. The
    // entry marks the field as a format field for A_LISTExecute and FormatPick.
    formatKinds_.insert(code->objectName(), kindName(prefix));
    auto *name = new QLineEdit(w);
    bindEdit(QStringLiteral("CDS_KAISYA"), prefix + QStringLiteral("_FORMAT_NAME"), name, imClose);
    // Only the code is chosen; the name beside it is display, so it takes neither typing nor the
    // focus.
    name->setReadOnly(true);
    name->setFocusPolicy(Qt::NoFocus);
    // The name shown beside the code stands under the row's caption too.
    ui::NameInputs(label, {code, name});
    h->addWidget(code);
    h->addWidget(name, 1);
    return w;
}

QWidget *TF_kaisya::itemsBox(const QString &prefix, int count, bool withTenki, std::vector<ItemRow> &rows)
{
    // Builds `count` rows of title and text, such as S_KOMOKU3_STR beside S_KOMOKU3, with a
    // carry-over box in the third column when `withTenki` is set, and records widgets and bindings
    // in `rows` for later rebinding.
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    const QString dsName = kindDataSet(prefix);
    for (int i = 1; i <= count; ++i) {
        ItemRow row;
        const QString base = prefix + QStringLiteral("_KOMOKU") + QString::number(i);
        row.title = bindEdit(dsName, base + QStringLiteral("_STR"), new QLineEdit(w), imOpen);
        row.titleBinding = row.title->findChild<ds::FieldBinding *>();
        // The first six items are single lines with a pick button; from the seventh on they are
        // memos without one, and MidashiPick accepts line edits only.
        if (i <= 6) {
            auto *e = new ui::ButtonEdit(w);
            connect(e, &ui::ButtonEdit::buttonClicked, this, [this, e] { MidashiPick(e); });
            row.text = bindEdit(dsName, base, e, imOpen);
        } else {
            auto *m = new QPlainTextEdit(w);
            m->setMaximumHeight(44);
            m->setTabChangesFocus(true);
            row.text = bindEdit(dsName, base, m, imOpen);
        }
        row.textBinding = row.text->findChild<ds::FieldBinding *>();
        // The title typed beside the text is its caption; an item without a
        // title by its kind and number ("見積書の項目3").
        QWidget *text = row.text;
        const QString untitled = QStringLiteral("%1の項目%2").arg(kindName(prefix)).arg(i);
        auto nameOf = [untitled](const QString &t) { return t.simplified().isEmpty() ? untitled : t.simplified(); };
        text->setAccessibleName(untitled);
        connect(static_cast<QLineEdit *>(row.title), &QLineEdit::textChanged, text,
                [text, nameOf](const QString &t) { text->setAccessibleName(nameOf(t)); });
        static_cast<QWidget *>(row.title)->setMaximumWidth(140);
        g->addWidget(row.title, i - 1, 0);
        g->addWidget(row.text, i - 1, 1);
        // Carry-over takes the quotation's item of the same number, and the M tab has eight, so
        // the ninth order item gets no box. updateTenkiView uses the same limit.
        if (withTenki && i <= 8) {
            auto *chk = new QCheckBox(QStringLiteral("転記"), w);
            const QString flag = prefix + QStringLiteral("_TENKI_FLG") + QString::number(i);
            chk->setObjectName(QStringLiteral("CHK_") + flag);
            // Eight boxes say 転記: each is named by its item ("工期の転記").
            chk->setAccessibleName(untitled + QStringLiteral("の転記"));
            connect(static_cast<QLineEdit *>(row.title), &QLineEdit::textChanged, chk,
                    [chk, nameOf](const QString &t) { chk->setAccessibleName(nameOf(t) + QStringLiteral("の転記")); });
            // The flag belongs to the company record, not to the document's own dataset; that is
            // what lets companyFieldChanged see the tick and switch the row.
            new ds::FieldBinding(*DM_db_m->CDS_KAISYA, flag, chk);
            fieldWidgets_.insert(flag, chk);
            g->addWidget(chk, i - 1, 2);
        }
        // Rows are appended in item order, so rows[i - 1] is item i; updateTenkiView depends on
        // it.
        rows.push_back(row);
    }
    return w;
}

QWidget *TF_kaisya::folderRow(const QString &kind)
{
    // The folder list has no field binding, unlike the check box beside it: a choice is written to
    // the record by the handler below, and showFolder brings the record's value back into the
    // list.
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    int panel = 60 + (kind == u"M" ? 0 : kind == u"S" ? 1 : 2);
    h->addWidget(captionPanel(QStringLiteral("初期フォルダ"), panel, w));
    auto *combo = new FolderCombo(w);
    const QString field = kind + QStringLiteral("_FOLDER_ID");
    combo->setObjectName(QStringLiteral("DBLC_") + field);
    // The three folder lists share this one flag, true while a list is dropped down.
    combo->onDropDown = [this](bool on) { D_DOWN_FLG = on; };
    MainHelpers::SetImeMode(combo, imClose);
    fieldWidgets_.insert(field, combo);
    // `activated` comes from a choice by the user, not from code filling the list or setting its
    // index, so fillFolders and showFolder do not write into the record.
    connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
        ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
        if (!k.Active() || index < 0)
            return;
        const QString id = combo->itemData(index).toString();
        // Choosing the folder already stored must not open an edit, or the dialog would ask about
        // changes when closing.
        if (k.FieldByName(field).AsString() == id)
            return;
        ensureEdit(k);
        // Setting the field can run showFolder through companyFieldChanged, which marks NO_ID as
        // an untouched placeholder; the mark for a deliberate choice therefore has to come after
        // it.
        k.FieldByName(field).SetAsString(id);
        stop::MarkUntouchedPlaceholder(*combo, false);  // chosen, even "<すべて>"
    });
    auto *chk = new QCheckBox(QStringLiteral("指定"), w);
    const QString flag = kind + QStringLiteral("_FOLDER_FLG");
    chk->setObjectName(QStringLiteral("CHK_") + flag);
    new ds::FieldBinding(*DM_db_m->CDS_KAISYA, flag, chk);
    fieldWidgets_.insert(flag, chk);
    h->addWidget(combo, 1);
    h->addWidget(chk);
    return w;
}

QWidget *TF_kaisya::buildMitsumoriTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" 見積書・初期設定 "), page);
    auto *b = new QVBoxLayout(box);
    // The panels placed directly on this tab take 30 to 32, below the format rows, which start at
    // 40.
    int panel = 30;
    auto *tax = new QHBoxLayout;
    tax->addWidget(captionPanel(QStringLiteral("消費税"), panel, box));
    auto *taxPrint = new QComboBox(box);
    taxPrint->addItems({QStringLiteral("消費税別途"), QStringLiteral("消費税出力")});
    tax->addWidget(bindEdit(QStringLiteral("CDS_KAISYA"), QStringLiteral("M_TAX_PRINT"), taxPrint, imClose));
    tax->addWidget(formatRow(QStringLiteral("見積書書式"), QStringLiteral("M")), 1);
    b->addLayout(tax);
    // No carry-over boxes here, because the quotation's items are the source from which the other
    // kinds carry over.
    b->addWidget(itemsBox(QStringLiteral("M"), 8, false, mItems_));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(folderRow(QStringLiteral("M")), 1);
    bottom->addWidget(captionPanel(QStringLiteral("敬称"), panel, box));
    auto *keisyo = new QComboBox(box);
    // The two entries are suggestions; another form of address can be typed.
    keisyo->setEditable(true);
    keisyo->addItems({QStringLiteral("様"), QStringLiteral("御中")});
    bottom->addWidget(bindEdit(QStringLiteral("CDS_KAISYA"), QStringLiteral("INI_KEISYO"), keisyo, imOpen));
    B_H_FUKURIHI = new QPushButton(QStringLiteral("法定福利費の初期設定(&H)"), box);
    B_H_FUKURIHI->setObjectName(QStringLiteral("B_H_FUKURIHI"));
    B_H_FUKURIHI->setAutoDefault(false);
    connect(B_H_FUKURIHI, &QPushButton::clicked, this, &TF_kaisya::B_H_FUKURIHIClick);
    bottom->addWidget(B_H_FUKURIHI);
    b->addLayout(bottom);
    v->addWidget(box);

    auto *calc = new QGroupBox(QStringLiteral(" 見積単価算出方法 "), page);
    auto *c = new QHBoxLayout(calc);
    c->addWidget(captionPanel(QStringLiteral("計算方法"), panel, calc));
    auto *hou = new QComboBox(calc);
    hou->addItems({QStringLiteral("利益率"), QStringLiteral("上乗せ率")});
    c->addWidget(bindEdit(QStringLiteral("CDS_KAISYA"), QStringLiteral("INI_TANKA_HOU"), hou, imClose));
    auto *rieki = new QLineEdit(calc);
    rieki->setAlignment(Qt::AlignRight);
    c->addWidget(bindEdit(QStringLiteral("CDS_KAISYA"), QStringLiteral("INI_RIEKI_RITSU"), rieki, imClose));
    rieki->findChild<ds::FieldBinding *>()->setCaption(QStringLiteral("見積単価算出方法の率"));
    c->addWidget(new QLabel(QStringLiteral("％"), calc));
    // Stays empty until reload() writes the rounding text through updateMarumeLabel.
    L_MARUME = new QLabel(calc);
    L_MARUME->setObjectName(QStringLiteral("L_MARUME"));
    MainHelpers::MakeLinkLabel(L_MARUME, [this] { L_MARUMEClick(); });
    c->addWidget(L_MARUME);
    c->addStretch();
    v->addWidget(calc);
    v->addStretch();
    return page;
}

QWidget *TF_kaisya::buildSeikyuTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" 請求書・初期設定 "), page);
    auto *b = new QVBoxLayout(box);
    b->addWidget(formatRow(QStringLiteral("請求書書式"), QStringLiteral("S")));
    b->addWidget(itemsBox(QStringLiteral("S"), 8, true, sItems_));
    auto *no = new QCheckBox(QStringLiteral("見積Noを請求Noに転記する"), box);
    no->setObjectName(QStringLiteral("CHK_S_M_NO_TENKI_FLG"));
    // The field name does not begin with S_TENKI_FLG, so a change here does not make
    // companyFieldChanged switch the item rows.
    new ds::FieldBinding(*DM_db_m->CDS_KAISYA, QStringLiteral("S_M_NO_TENKI_FLG"), no);
    fieldWidgets_.insert(QStringLiteral("S_M_NO_TENKI_FLG"), no);
    b->addWidget(no);
    b->addWidget(folderRow(QStringLiteral("S")));
    v->addWidget(box);
    v->addStretch();
    return page;
}

QWidget *TF_kaisya::buildYosanTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" 実行予算書・初期設定 "), page);
    auto *b = new QVBoxLayout(box);
    // Without carry-over boxes these nine items keep the bindings made here; updateTenkiView
    // handles S and T only.
    b->addWidget(itemsBox(QStringLiteral("Y"), 9, false, yItems_));
    v->addWidget(box);
    v->addStretch();
    return page;
}

QWidget *TF_kaisya::buildTyumonTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" 注文書・初期設定 "), page);
    auto *b = new QVBoxLayout(box);
    b->addWidget(formatRow(QStringLiteral("注文書書式"), QStringLiteral("T")));
    b->addWidget(formatRow(QStringLiteral("注文請書書式"), QStringLiteral("U")));
    // Nine items, of which the first eight can be carried over; the ninth stays bound to the
    // order's own dataset and editable.
    b->addWidget(itemsBox(QStringLiteral("T"), 9, true, tItems_));
    B_HATTYUSAKI_UPDATE = new QPushButton(QStringLiteral("すべての発注先に適用(&A)"), box);
    B_HATTYUSAKI_UPDATE->setObjectName(QStringLiteral("B_HATTYUSAKI_UPDATE"));
    B_HATTYUSAKI_UPDATE->setAutoDefault(false);
    connect(B_HATTYUSAKI_UPDATE, &QPushButton::clicked, this, &TF_kaisya::B_HATTYUSAKI_UPDATEClick);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(B_HATTYUSAKI_UPDATE);
    b->addLayout(h);
    v->addWidget(box);
    v->addStretch();
    return page;
}

QWidget *TF_kaisya::buildKojiTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" 工事・初期設定 "), page);
    auto *g = new QGridLayout(box);
    int panel = 70;
    // The titles are the fields FILE1_STR to FILE5_STR in grid rows 0 to 4, so the folder row goes
    // into row 5 across both columns.
    for (int i = 1; i <= 5; ++i) {
        g->addWidget(captionPanel(QStringLiteral("ファイル%1").arg(i), panel, box), i - 1, 0);
        g->addWidget(bindEdit(QStringLiteral("CDS_KAISYA"), QStringLiteral("FILE%1_STR").arg(i), new QLineEdit(box),
                              imOpen),
                     i - 1, 1);
    }
    g->addWidget(folderRow(QStringLiteral("K")), 5, 0, 1, 2);
    v->addWidget(box);
    v->addStretch();
    return page;
}

// ---------------------------------------------------------------- showing

void TF_kaisya::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when the window is restored
    // after being minimised. Reloading then would close the datasets and lose the edits.
    if (event->spontaneous())
        return;
    // Set before anything is loaded: closing asks about changes again, and no save counts yet.
    CLOSE_FLG = true;
    OK_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    reload();
    if (QWidget *name = FieldWidget(QStringLiteral("KAISYA_NAME")))
        name->setFocus();
}

void TF_kaisya::reload()
{
    try {
        // The folder lookups are refreshed first because fillFolders reads them further down.
        if (DM_db_lookup) {
            for (ds::ClientDataSet *d : {DM_db_lookup->CDS_T_M_FOLDER, DM_db_lookup->CDS_T_S_FOLDER,
                                         DM_db_lookup->CDS_T_K_FOLDER})
                if (d && d->Active())
                    d->Refresh();
        }
        for (ds::ClientDataSet *d : dataSets()) {
            // Closing before opening drops what the dataset still held and reads the record
            // afresh. When one fails to open, those after it in the list are not reached; the
            // steps below check Active() for that reason.
            d->Close();
            d->Open(DM_db_m->SQLC_DB);
        }
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
    }
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    // Starting values against which save() compares to ask about a changed price mode or tax rate;
    // with a closed dataset they are empty and zero.
    OLD_TANKA_KUBUN = k.Active() ? k.FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() : QString();
    OLD_TAX_RITSU = k.Active() ? k.FieldByName(QStringLiteral("TAX_RITSU")).AsMoney() : Money();
    // The views are rebuilt by hand here, after the datasets are open, because they follow the
    // record's values: folder lists and their enabled state, the rounding label, the carried-over
    // items and the password field.
    fillFolders();
    for (const QString &kind : {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("K")})
        updateFolderEnabled(kind);
    updateMarumeLabel();
    updateTenkiView(QStringLiteral("S"));
    updateTenkiView(QStringLiteral("T"));
    showPasswordState();
}

void TF_kaisya::showPasswordState()
{
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    const bool stored = k.Active() && !k.FieldByName(QStringLiteral("L_PASSWORD")).AsString().isEmpty();
    // Ticking the box would otherwise run its toggled handler as if the user had asked to remove
    // the password.
    const QSignalBlocker block(CHK_NO_PASSWORD);
    E_L_PASSWORD->clear();
    E_L_PASSWORD->setPlaceholderText(stored ? PasswordSetText : QString());
    // A ticked box with nothing stored is the plain "no password" state: passwordChange then
    // reports no change, and typing a password unticks it.
    CHK_NO_PASSWORD->setChecked(!stored);
}

void TF_kaisya::fillFolders()
{
    for (const QString &kind : {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("K")}) {
        auto *combo = qobject_cast<QComboBox *>(FieldWidget(kind + QStringLiteral("_FOLDER_ID")));
        if (!combo)
            continue;
        combo->clear();
        ds::ClientDataSet *src = nullptr;
        if (DM_db_lookup)
            src = kind == u"M" ? DM_db_lookup->CDS_T_M_FOLDER
                : kind == u"S" ? DM_db_lookup->CDS_T_S_FOLDER
                               : DM_db_lookup->CDS_T_K_FOLDER;
        // A lookup that is not open leaves the list empty instead of showing the folders of an
        // earlier loading.
        if (!src || !src->Active())
            continue;
        struct Folder {
            QString id, link, parent, name;
        };
        std::vector<Folder> folders;
        const QString idField = kind + QStringLiteral("_FOLDER_ID");
        const QString nameField = kind + QStringLiteral("_FOLDER_NAME");
        for (int r = 0; r < src->VisibleRowCount(); ++r) {
            auto value = [&](const QString &f) {
                // A field the lookup does not have reads as empty text, so a list without parent
                // ids comes out flat.
                const ds::Field *fld = src->FindField(f);
                return fld ? src->VisibleValue(r, fld->Index()).toString() : QString();
            };
            folders.push_back({value(idField), value(QStringLiteral("LINK_ID")), value(QStringLiteral("P_LINK_ID")),
                               value(nameField)});
        }
        // Tree order: each folder under the folder whose link id is its
        // parent link id; a folder whose parent is missing is a root.
        QHash<QString, bool> links;
        // Link ids that exist, used to tell a folder whose parent is listed from one whose parent
        // is missing.
        for (const Folder &f : folders)
            if (!f.link.isEmpty())
                links.insert(f.link, true);
        // Keeps a folder from being listed twice. It also ends the recursion for a folder that is
        // its own parent: taken as a root, it would match again as its own child.
        std::vector<bool> done(folders.size(), false);
        std::function<void(const QString &, int)> walk = [&](const QString &parent, int depth) {
            for (size_t i = 0; i < folders.size(); ++i) {
                if (done[i])
                    continue;
                const Folder &f = folders[i];
                const bool root = f.parent.isEmpty() || !links.contains(f.parent) || f.parent == f.link;
                // The pass with an empty parent takes the roots, the deeper passes take the
                // folders whose parent id is the one being walked.
                if (parent.isEmpty() ? !root : f.parent != parent)
                    continue;
                done[i] = true;
                // Two blanks per level: a folder at depth 2 is indented by four. The id in the
                // item data is what the handler in folderRow stores and showFolder searches for.
                combo->addItem(QString(depth * 2, QLatin1Char(' ')) + f.name, f.id);
                // Walking on with an empty link id would start the pass for roots again and put
                // the remaining roots below this folder.
                if (!f.link.isEmpty())
                    walk(f.link, depth + 1);
            }
        };
        walk(QString(), 0);
        // Clearing the list lost its selection, so the stored folder is selected again at the end.
        showFolder(kind);
    }
}

void TF_kaisya::showFolder(const QString &kind)
{
    auto *combo = qobject_cast<QComboBox *>(FieldWidget(kind + QStringLiteral("_FOLDER_ID")));
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (!combo || !k.Active())
        return;
    const QString id = k.FieldByName(kind + QStringLiteral("_FOLDER_ID")).AsString();
    // An id that is not in the list gives index -1, and the list shows no folder; the record keeps
    // its value.
    combo->setCurrentIndex(combo->findData(id));
    // "<すべて>" (or no folder) as stored is no folder the user chose.
    stop::MarkUntouchedPlaceholder(*combo, id.isEmpty() || id == TDM_db_m::NO_ID);
}

void TF_kaisya::updateFolderEnabled(const QString &kind)
{
    QWidget *combo = FieldWidget(kind + QStringLiteral("_FOLDER_ID"));
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (!combo || !k.Active())
        return;
    // Only the text "1" counts as ticked; an empty flag leaves the list disabled.
    const bool on = k.FieldByName(kind + QStringLiteral("_FOLDER_FLG")).AsString() == u"1";
    combo->setEnabled(on);
    QPalette p = combo->palette();
    // Both colours come from the dialog's palette, as the list's own Base colour may still be the
    // grey set by an earlier call.
    p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    combo->setPalette(p);
}

void TF_kaisya::rebindItem(ItemRow &row, ds::ClientDataSet &d, const QString &prefix, int item, bool readOnly)
{
    const QString base = prefix + QStringLiteral("_KOMOKU") + QString::number(item);
    // `binding` refers to the pointer inside the row, so replacing it here keeps the row up to
    // date for the next switch.
    auto rebind = [&](QWidget *w, ds::FieldBinding *&binding, const QString &field) {
        // A row that already shows the right field in the right mode is left alone;
        // updateTenkiView goes through all rows for one changed flag, and the others should not be
        // rebuilt.
        if (binding && binding->dataSet() == &d && binding->fieldName() == field && binding->isReadOnly() == readOnly)
            return;
        // Text typed into the item is kept before the view switches.
        if (binding && binding->hasPendingText())
            binding->commit();
        // The old binding goes before the new one is made, so the widget never has two;
        // MidashiPick relies on finding a single one with findChild.
        delete binding;
        binding = new ds::FieldBinding(d, field, w);
        binding->setReadOnly(readOnly);
        // The colour depends on the read-only state, which may just have changed.
        MainHelpers::RefreshFieldColor(w);
    };
    rebind(row.title, row.titleBinding, base + QStringLiteral("_STR"));
    rebind(row.text, row.textBinding, base);
}

void TF_kaisya::updateTenkiView(const QString &prefix)
{
    std::vector<ItemRow> &rows = prefix == u"S" ? sItems_ : tItems_;
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    ds::ClientDataSet &own = *dataSet(kindDataSet(prefix));
    if (!k.Active())
        return;
    // Example: with S_TENKI_FLG3 at "1", row 3 shows M_KOMOKU3_STR and M_KOMOKU3 read-only;
    // without it, S_KOMOKU3_STR and S_KOMOKU3 for editing. Switching changes the binding and
    // copies nothing, so the document's own text is back when the box is unticked.
    for (int i = 1; i <= 8 && i <= static_cast<int>(rows.size()); ++i) {
        const bool tenki =
            k.FieldByName(prefix + QStringLiteral("_TENKI_FLG") + QString::number(i)).AsString() == u"1";
        if (tenki)
            rebindItem(rows[static_cast<size_t>(i - 1)], *DM_db_m->CDS_KAISYA_M, QStringLiteral("M"), i, true);
        else
            rebindItem(rows[static_cast<size_t>(i - 1)], own, prefix, i, false);
    }
}

void TF_kaisya::companyFieldChanged(ds::Field *field)
{
    if (!field)
        return;
    // The field's name decides which view follows. The kind is its first letter: "K_FOLDER_FLG"
    // updates the list of "K". KEI_HASU counts among the rounding fields because MarumeText falls
    // back on it.
    const QString &n = field->FieldName();
    if (n.startsWith(u"S_TENKI_FLG"))
        updateTenkiView(QStringLiteral("S"));
    else if (n.startsWith(u"T_TENKI_FLG"))
        updateTenkiView(QStringLiteral("T"));
    else if (n.endsWith(u"_FOLDER_FLG"))
        updateFolderEnabled(n.left(1));
    else if (n.endsWith(u"_FOLDER_ID"))
        showFolder(n.left(1));
    else if (n == u"INI_MARUME_KETA" || n == u"INI_MARUME_HASU" || n == u"KEI_HASU")
        updateMarumeLabel();
}

// ---------------------------------------------------------------- rounding label

QString TF_kaisya::MarumeText() const
{
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (!k.Active())
        return QString();
    const ds::Field &keta = k.FieldByName(QStringLiteral("INI_MARUME_KETA"));
    // A unit never set counts as 1. The parts join to, for example, "1,000円未満四捨五入" for 1000.
    const int unit = keta.IsNull() ? 1 : keta.AsInteger();
    QString mode = k.FieldByName(QStringLiteral("INI_MARUME_HASU")).AsString();
    // The unit price's own rounding mode comes first, then the one for amounts, then 四捨五入.
    // L_MARUMEClick repeats these steps so that its dialog opens on the mode the label shows;
    // change both together.
    if (mode.isEmpty())
        mode = k.FieldByName(QStringLiteral("KEI_HASU")).AsString();
    if (mode.isEmpty())
        mode = QStringLiteral("四捨五入");
    // The English locale gives the comma grouping whatever the system's settings are.
    return QLocale(QLocale::English).toString(unit) + QStringLiteral("円未満") + mode;
}

void TF_kaisya::updateMarumeLabel()
{
    L_MARUME->setText(MarumeText());
}

void TF_kaisya::L_MARUMEClick()
{
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (!k.Active())
        return;
    TF_m_tanka_marume dlg(this);
    dlg.SelectKeta(k.FieldByName(QStringLiteral("INI_MARUME_KETA")).AsInteger());
    QString mode = k.FieldByName(QStringLiteral("INI_MARUME_HASU")).AsString();
    if (mode.isEmpty())
        mode = k.FieldByName(QStringLiteral("KEI_HASU")).AsString();
    if (mode.isEmpty())
        mode = QStringLiteral("四捨五入");
    dlg.CB_TAX_KUBUN->setCurrentText(mode);
    RunModal(dlg);
    // The record goes into editing only after OK, so looking at the dialog and cancelling leaves
    // no change. OK stores the mode shown, even one that came from the fallback; from then on the
    // label no longer follows KEI_HASU.
    if (dlg.OK_FLG) {
        ensureEdit(k);
        k.FieldByName(QStringLiteral("INI_MARUME_KETA")).SetAsInteger(dlg.MARUME_KETA);
        k.FieldByName(QStringLiteral("INI_MARUME_HASU")).SetAsString(dlg.CB_TAX_KUBUN->currentText());
    }
    updateMarumeLabel();
}

// ---------------------------------------------------------------- pickers

void TF_kaisya::A_LISTExecute()
{
    QWidget *w = focusWidget();
    if (!w)
        return;
    // Acts on the field with the focus: a format code opens the format list, an item text with a
    // pick button the item list. Titles and memos are no ButtonEdit, and for them nothing happens.
    if (formatKinds_.contains(w->objectName()))
        FormatPick(w);
    else if (qobject_cast<ui::ButtonEdit *>(w) && w->objectName().contains(u"_KOMOKU"))
        MidashiPick(w);
}

void TF_kaisya::FormatPick(QWidget *edit)
{
    if (!DM_db_m->DB_CONNECT_CHK())
        return;
    const QString kind = formatKinds_.value(edit->objectName());
    // "DBE_M_FORMAT_ID" becomes "M_FORMAT_ID"; this depends on the four-letter prefix bindEdit
    // gives to line edits.
    const QString field = edit->objectName().mid(4);  // "DBE_" + field
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (kind.isEmpty() || !k.Active() || !PickLists)
        return;
    // The format list of that kind, on the present default.
    PickRequest request;
    request.call = kind;
    request.locate = k.FieldByName(field).AsString();
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Format, request, this);
    update();
    // Closing the list without a choice, or a choice without a value, keeps the present default
    // and opens no edit.
    if (picked && !picked->value.isEmpty()) {
        ensureEdit(k);
        k.FieldByName(field).SetAsString(picked->value);
        putCaretAtEnd(edit);
    }
}

void TF_kaisya::MidashiPick(QWidget *edit)
{
    auto *line = qobject_cast<QLineEdit *>(edit);
    // Looked up at each call because rebindItem replaces the binding whenever carry-over is
    // switched. A carried-over item is read-only and is refused here, so the quotation's text
    // cannot be overwritten from another tab.
    ds::FieldBinding *binding = edit->findChild<ds::FieldBinding *>();
    if (!line || !binding || binding->isReadOnly() || line->isReadOnly())
        return;
    if (!DM_db_m->DB_CONNECT_CHK())
        return;
    const QString field = binding->fieldName();
    ds::ClientDataSet *target = binding->dataSet();
    if (!target || !target->Active())
        return;
    std::vector<TF_kaisya_pick::Row> rows;
    try {
        ds::ClientDataSet *list = DM_db_list ? DM_db_list->CDS_MIDASHI_KOMOKU_LIST : nullptr;
        if (list) {
            // The list is read again for each pick, so entries added meanwhile appear.
            if (list->Active())
                list->Refresh();
            else
                list->Open(DM_db_m->SQLC_DB);
            const int fieldCol = list->FieldByName(QStringLiteral("FIELD_NAME")).Index();
            const int nameCol = list->FieldByName(QStringLiteral("MIDASHI_KOMOKU_NAME")).Index();
            // The list holds suggestions for many fields; only those entered for this field name
            // are offered, with the name serving as key and as text.
            for (int r = 0; r < list->VisibleRowCount(); ++r)
                if (list->VisibleValue(r, fieldCol).toString() == field)
                    rows.push_back({list->VisibleValue(r, nameCol).toString(), list->VisibleValue(r, nameCol).toString()});
        }
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return;
    }
    TF_kaisya_pick pick(QStringLiteral("項目リスト"), std::move(rows), true, this);
    pick.setObjectName(QStringLiteral("F_midashi_komoku_list"));
    // What is already typed becomes the filter, which narrows the list through textChanged; an
    // empty field shows all suggestions.
    pick.CB_FILTER->setText(line->text());
    RunModal(pick);
    if (pick.SELECT_FLG) {
        ensureEdit(*target);
        // The choice goes into the dataset first and refresh() then shows it, replacing whatever
        // was typed in the field.
        target->FieldByName(field).SetText(pick.SelectedText);
        binding->refresh();
        putCaretAtEnd(edit);
        edit->setFocus();
        // A Tab key sent to the field moves on to the next one, as if the user had finished
        // typing; the field needs the focus for that, hence setFocus() before it.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &tab);
    }
}

// ---------------------------------------------------------------- other buttons

void TF_kaisya::B_H_FUKURIHIClick()
{
    RunModal(*F_kaisya_h_fukurihi);
}

void TF_kaisya::B_HATTYUSAKI_UPDATEClick()
{
    if (!DM_db_m->DB_CONNECT_CHK())
        return;
    if (MessageBox::confirm(QStringLiteral("上記の注文書情報をすべての発注先に適用します。よろしいですか？"),
                            MessageBox::Buttons::YesNo, MessageBox::Result::No, this) != MessageBox::Result::Yes)
        return;
    // A refused value has been reported in its field; nothing is applied.
    if (!commitPending())
        return;
    // The company record leaves its edit state before the update runs; when posting fails the
    // suppliers are not touched.
    try {
        ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
        if (k.Editing())
            k.Post();
    } catch (const std::exception &) {
        MessageBox::error(SaveErrorText, this);
        return;
    }
    // On success the supplier lookup is read again if it is open, so other lists show the new
    // values.
    if (DM_db_m->HATTYUSAKI_UPDATE()) {
        if (DM_db_lookup && DM_db_lookup->CDS_T_HATTYUSAKI && DM_db_lookup->CDS_T_HATTYUSAKI->Active())
            DM_db_lookup->CDS_T_HATTYUSAKI->Refresh();
    } else {
        MessageBox::error(DM_db_m->FailureText(SaveErrorText, QStringLiteral("発注先"), QStringLiteral("実行")), this);
    }
}

// ---------------------------------------------------------------- save

QString TF_kaisya::TankaChangedText(const QString &oldKubun, const QString &newKubun)
{
    return QStringLiteral("単価区分が変更されました。このまま登録しますか？\r\n\r\n旧：") + oldKubun +
           QStringLiteral("\r\n新：") + newKubun + kAffects;
}

QString TF_kaisya::TaxChangedText(const QString &oldRate, const QString &newRate)
{
    return QStringLiteral("消費税率が変更されました。このまま登録しますか？\r\n\r\n旧：") + oldRate +
           QStringLiteral("\r\n新：") + newRate + kAffects;
}

bool TF_kaisya::commitPending()
{
    // The call stands before `&& ok`, so each open dataset is tried even after an earlier one was
    // refused, and the result is true only if none was.
    bool ok = true;
    for (ds::ClientDataSet *d : dataSets())
        if (d && d->Active())
            ok = ds::FieldBinding::CommitPending(*d) && ok;
    return ok;
}

bool TF_kaisya::HasChanges() const
{
    for (ds::ClientDataSet *d : dataSets()) {
        if (!d || !d->Active())
            continue;
        // ChangeCount() catches edits already posted but not yet committed, as they remain when
        // save() stops at one of its questions.
        if (d->Editing() || d->ChangeCount() > 0)
            return true;
    }
    // Text typed into a field that has not reached its dataset yet counts as a change too.
    for (const ds::FieldBinding *b : findChildren<ds::FieldBinding *>())
        if (b->hasPendingText())
            return true;
    QVariant pw;
    // passwordChange() is also true when a stored clear password merely awaits hashing. The second
    // condition leaves that out, so the user is not asked about a change never made.
    return passwordChange(pw) && (!E_L_PASSWORD->text().isEmpty() || CHK_NO_PASSWORD->isChecked());
}

bool TF_kaisya::passwordChange(QVariant &newValue) const
{
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (!k.Active())
        return false;
    const QString stored = k.FieldByName(QStringLiteral("L_PASSWORD")).AsString();
    // The ticked box decides before any typed text: the new value is null, and it is a change only
    // when something was stored.
    if (CHK_NO_PASSWORD->isChecked()) {
        newValue = QVariant();
        return !stored.isEmpty();
    }
    const QString typed = E_L_PASSWORD->text();
    if (!typed.isEmpty()) {
        newValue = os::HashPassword(typed);
        return true;
    }
    // A password kept in the clear by an earlier release becomes a hash.
    if (!stored.isEmpty() && !os::IsPasswordHash(stored)) {
        newValue = os::HashPassword(stored);
        return true;
    }
    return false;
}

bool TF_kaisya::requiredCheck()
{
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    struct Need {
        const char *field;
        const QString &text;
    };
    // Checks in this order and stops at the first empty field, with the focus put there. save()
    // calls it after commitPending(), so choices just made are already in the record.
    for (const Need &n : {Need{"KEI_HASU", HasuRequiredText}, Need{"TAX_HASU", HasuRequiredText},
                          Need{"TANKA_KUBUN", TankaRequiredText}}) {
        if (k.FieldByName(QLatin1String(n.field)).AsString().isEmpty()) {
            MessageBox::warning(n.text, this);
            if (QWidget *w = FieldWidget(QLatin1String(n.field)))
                w->setFocus();
            return false;
        }
    }
    return true;
}

bool TF_kaisya::askConfirm(const QString &text)
{
    // "No" is the preset answer, so pressing Enter by habit confirms nothing.
    return MessageBox::show({MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, text, {}},
                            this) == MessageBox::Result::Yes;
}

TF_kaisya::SaveResult TF_kaisya::save()
{
    // Refused means stopped before the password or the commit was tried, Failed that one of these
    // went wrong. In both cases CLOSE_FLG stays as it was and the callers keep the dialog open.
    if (!DM_db_m->DB_CONNECT_CHK())
        return SaveResult::Refused;
    ds::ClientDataSet &k = *DM_db_m->CDS_KAISYA;
    if (!k.Active())
        return SaveResult::Refused;
    // Takes the focus out of the field being edited when saving starts from the keyboard;
    // commitPending() then moves remaining text into the datasets.
    B_COMMIT->setFocus();
    if (!commitPending())
        return SaveResult::Refused;
    if (!requiredCheck())
        return SaveResult::Refused;
    // All open edits are posted before the questions below. Answering one with No leaves them as
    // posted changes, so HasChanges() still reports them and they can be corrected or cancelled.
    try {
        for (ds::ClientDataSet *d : dataSets())
            if (d->Editing())
                d->Post();
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return SaveResult::Refused;
    }

    const QString newKubun = k.FieldByName(QStringLiteral("TANKA_KUBUN")).AsString();
    // Compared with the value noted by reload(), so changing the mode and setting it back raises
    // no question.
    if (newKubun != OLD_TANKA_KUBUN) {
        if (QWidget *w = FieldWidget(QStringLiteral("TANKA_KUBUN")))
            w->setFocus();
        if (!askConfirm(TankaChangedText(OLD_TANKA_KUBUN, newKubun)))
            return SaveResult::Refused;
    }
    const Money newRate = k.FieldByName(QStringLiteral("TAX_RITSU")).AsMoney();
    if (newRate != OLD_TAX_RITSU) {
        if (QWidget *w = FieldWidget(QStringLiteral("TAX_RITSU")))
            w->setFocus();
        if (!askConfirm(TaxChangedText(OLD_TAX_RITSU.toShortString(), newRate.toShortString())))
            return SaveResult::Refused;
    }

    // Handled after both questions, so that a refused save does not put a new password into the
    // record.
    QVariant password;
    if (passwordChange(password)) {
        try {
            // The company record was posted above, so it needs a new edit for this one field.
            k.Edit();
            k.FieldByName(QStringLiteral("L_PASSWORD")).SetValue(password);
            k.Post();
        } catch (const std::exception &) {
            MessageBox::error(SaveErrorText, this);
            return SaveResult::Failed;
        }
    }

    if (!DM_db_m->KAISYA_COMMIT()) {
        // The dialog stays open with what was typed.
        MessageBox::error(DM_db_m->FailureText(SaveErrorText, QStringLiteral("会社情報"), QStringLiteral("登録")),
                          this);
        return SaveResult::Failed;
    }
    if (DM_db_lookup) {
        // Other windows read the lookup copies, so those that are open are refreshed. Each has its
        // own try: the data is already stored, and a failing refresh is reported without stopping
        // the others or turning the save into a failure.
        for (ds::ClientDataSet *d : {DM_db_lookup->CDS_T_KAISYA, DM_db_lookup->CDS_T_KAISYA_M,
                                     DM_db_lookup->CDS_T_KAISYA_S, DM_db_lookup->CDS_T_KAISYA_Y,
                                     DM_db_lookup->CDS_T_KAISYA_T})
            try {
                if (d && d->Active())
                    d->Refresh();
            } catch (const std::exception &e) {
                MessageBox::error(QString::fromUtf8(e.what()), this);
            }
    }
    // Empties the typed password, which is stored now and would otherwise count as a change again.
    showPasswordState();
    // Set before the caller closes the window, so closeEvent does not ask about a record just
    // saved.
    CLOSE_FLG = false;
    OK_FLG = true;
    return SaveResult::Saved;
}

void TF_kaisya::A_COMMITExecute()
{
    if (save() == SaveResult::Saved)
        close();
}

void TF_kaisya::cancelAll()
{
    for (ds::ClientDataSet *d : dataSets()) {
        if (!d || !d->Active())
            continue;
        // The open edit has to be cancelled first; CancelUpdates() then takes back the changes
        // already posted but not committed.
        if (d->Editing())
            d->Cancel();
        d->CancelUpdates();
    }
    // Makes the widgets show the restored values and drops text that was typed but never reached a
    // dataset.
    for (ds::FieldBinding *b : findChildren<ds::FieldBinding *>())
        b->refresh();
    showPasswordState();
}

void TF_kaisya::A_CANCELExecute()
{
    // The question was asked here, so CLOSE_FLG goes off below and closeEvent does not ask a
    // second time.
    if (HasChanges()) {
        if (!askConfirm(CancelQuestionText))
            return;
    }
    cancelAll();
    CLOSE_FLG = false;
    close();
}

// ---------------------------------------------------------------- closing

void TF_kaisya::reject()
{
    // Esc arrives here and is sent through close(), so it gets the same question as the window's
    // close button. QDialog::closeEvent itself calls reject() on a visible dialog; closing_ lets
    // that call through, as close() would otherwise start over.
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

void TF_kaisya::closeEvent(QCloseEvent *event)
{
    // CLOSE_FLG is off after a save or a confirmed cancel, and the window then closes without a
    // question.
    if (CLOSE_FLG && HasChanges()) {
        NoteCloseDeclined(true);
        const MessageBox::Result answer =
            MessageBox::confirm(QStringLiteral("変更を保存しますか？"), MessageBox::Buttons::YesNoCancel,
                                MessageBox::Result::Cancel, this);
        if (answer == MessageBox::Result::Cancel) {
            event->ignore();
            return;
        }
        if (answer == MessageBox::Result::No) {
            cancelAll();
        } else if (save() != SaveResult::Saved) {
            // Open with the edits, unsaved: a save that failed (the row held
            // elsewhere) has shown its error, and what was typed is not
            // thrown away with the window.
            NoteCloseDeclined(false);
            event->ignore();
            return;
        }
    }
    CLOSE_FLG = false;
    // Whatever was not saved goes with the window.
    cancelAll();
    // Follows cancelAll(), which skips closed datasets and would have nothing left to undo here.
    DM_db_m->CDS_KAISYA->Close();
    closing_ = true;
    QDialog::closeEvent(event);
    closing_ = false;
    // QDialog::closeEvent has just set the result to Rejected through reject(); after a successful
    // save it is corrected, so that exec() reports acceptance.
    if (OK_FLG)
        setResult(QDialog::Accepted);
}
