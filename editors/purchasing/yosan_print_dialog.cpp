/*
 * Edits the one stored row that decides how a budget is printed, and tells the outputs which
 * format results. The dialogs share a single dataset, CDS_YOSAN_PRINT: they reopen it, put the
 * user's choices into it and save through yosan::SavePrintRow, which posts, applies and then
 * refreshes the separate lookup copy that CurrentBudgetFormat reads. The choice dialog only
 * switches between the two formats and opens one of the other dialogs for their details, so it
 * reads the row afresh on OK. In the template dialog the edits and lists are bound to fields,
 * while the check boxes reach the row only through boxesToRow, which has to run before a check, a
 * save or a test for changes.
 */
#include "editors/purchasing/yosan_print_dialog.h"

#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/purchasing/yosan_commands.h"
#include "editors/purchasing/yosan_outputs.h"
#include "masters/format_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/office/office.h"
#include "platform/prompt/message_box.h"
#include "platform/ui/combo_widgets.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <stdexcept>

const QString TF_yosan_print_select::SaveErrorText = QStringLiteral("登録エラーが発生しました。");
const QString TF_yosan_print_sub::MissingTemplateText = QStringLiteral("テンプレートファイルが見つかりません。");
const QString TF_yosan_print_sub::LineCountText = QStringLiteral("1ページの出力数を入力してください。");
const QString TF_yosan_print_sub::MissingFileText = QStringLiteral("ファイルが見つかりません。");
const QString TF_yosan_print_sub::ConflictText =
    QStringLiteral("登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。"
                   "\r\n編集を中止して再度開き直してください。");
const QString TF_yosan_print_sub::CancelQuestion =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString TF_yosan_print_sub::CloseQuestion = QStringLiteral("変更を保存しますか？");

namespace {

// These texts are stored values as well as labels: the row's fields are compared with them
// exactly, so altering one changes how rows already saved are read.
const QString kMark = QStringLiteral("○");
const QString kKitei = QStringLiteral("既定");
const QString kOriginal = QStringLiteral("オリジナル");
const QString kFromTop = QStringLiteral("先頭から");
const QString kPerHeading = QStringLiteral("階層ごと");
const QString kFormatNoun = QStringLiteral("実行予算書書式");

ds::ClientDataSet *printRow() { return DM_db_m ? DM_db_m->CDS_YOSAN_PRINT : nullptr; }

// Reopens CDS_YOSAN_PRINT on its one row; false when it cannot be read.
bool reopen()
{
    // The dataset is closed first so that Open reads the row from the database again, with
    // whatever another dialog has saved meanwhile. An empty table gives false just like a failed
    // read, because there is no row to edit.
    ds::ClientDataSet *d = printRow();
    if (!d)
        return false;
    try {
        d->Close();
        d->Open(DM_db_m->SQLC_DB);
        d->First();
        return !d->IsEmpty();
    } catch (const std::exception &) {
        return false;
    }
}

QString text(const ds::ClientDataSet &d, const char *f) { return d.FieldByName(QString::fromLatin1(f)).AsString(); }

void putInEdit(ds::ClientDataSet &d)
{
    // Edit is called only from Browse, so several field writes in a row join the edit already
    // under way.
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
}

// A mark field takes "○" or NULL, written only when it changes.
void setMark(ds::ClientDataSet &d, const char *f, bool on)
{
    // Any text other than the mark counts as off. With `on` false and a NULL field both sides are
    // false, so nothing is written and the row stays in Browse; the close and cancel questions
    // rely on an untouched row showing no change.
    ds::Field &field = d.FieldByName(QString::fromLatin1(f));
    if ((field.AsString() == kMark) == on)
        return;
    putInEdit(d);
    if (on)
        field.SetAsString(kMark);
    else
        field.Clear();
}

bool editing(const ds::ClientDataSet &d) { return d.State() != ds::DataSetState::Browse; }

void refreshLookup()
{
    // DM_db_m is used below without a test, which holds because SavePrintRow, the only caller, has
    // tested it.
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    if (!l)
        return;
    // The save has already succeeded by now, so an error here is swallowed and does not turn it
    // into a failure; the lookup copy may then lag behind the row.
    try {
        if (l->Active())
            l->Refresh();
        else
            l->Open(DM_db_m->SQLC_DB);
    } catch (const std::exception &) {
    }
}

// Enter in a dialog whose OK is its default button: OK is pressed from any
// control but a button (which Enter presses itself).
bool enterPressesOk(QKeyEvent *e, QPushButton *ok)
{
    // Enter on the numeric keypad arrives with KeypadModifier, so that one is masked out; with
    // Ctrl, Shift or Alt held the key is left to the other handlers.
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || (e->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (qobject_cast<QPushButton *>(QApplication::focusWidget()))
        return false;
    ok->click();
    return true;
}

// The move an arrow or Enter key makes between the controls: 1 next, -1
// previous, 0 none (Alt+Down, an open drop-down list, Enter on a button).
int arrowMove(QKeyEvent *e)
{
    // While a drop-down list is open, or Alt is held to open one, the keys belong to the combo box
    // and must not move the focus.
    auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
    const bool listOpen = combo && combo->view() && combo->view()->isVisible();
    if ((e->modifiers() & Qt::AltModifier) || listOpen)
        return 0;
    switch (e->key()) {
    case Qt::Key_Down: return 1;
    case Qt::Key_Return:
    case Qt::Key_Enter: return qobject_cast<QPushButton *>(QApplication::focusWidget()) ? 0 : 1;
    case Qt::Key_Up: return -1;
    default: return 0;
    }
}

QString templateFolder()
{
    return MainHelpers::GetMyDocFolderPath() + QStringLiteral("/QuillmarkVela3/excel");
}

}  // namespace

// ============================================================ the format row

BudgetFormat CurrentBudgetFormat()
{
    // Falls back to PerHeading while the lookup copy is not loaded or has no row. DF_OUT counts
    // only under 既定: 既定 with 先頭から gives FromTop, while オリジナル gives Template whatever DF_OUT holds.
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    if (!l || !l->Active() || l->IsEmpty())
        return BudgetFormat::PerHeading;
    if (text(*l, "PRINT_KUBUN") != kKitei)
        return BudgetFormat::Template;
    return text(*l, "DF_OUT") == kFromTop ? BudgetFormat::FromTop : BudgetFormat::PerHeading;
}

QStringList yosan::FixedNumberFormats(const QString &field)
{
    // The list grows in three steps: the base formats, the same with quoted blanks added, and then
    // a red-negative copy of all of those. TANKA_FORMAT has 1 base and 3 runs, so 4 plain entries
    // and 8 in the end; a decimal field has 3 bases and 1 run, so 6 and then 12.
    QStringList bases;  // "positive;negative" pairs
    QList<int> runs;
    if (field == QLatin1String("TANKA_FORMAT") || field == QLatin1String("SU_FORMAT")) {
        bases = {QStringLiteral("#,###;-#,###")};
        runs = field == QLatin1String("TANKA_FORMAT") ? QList<int>{1, 3, 4} : QList<int>{1, 5, 6};
    } else if (field == QLatin1String("TANKA_DECIMAL_FORMAT") || field == QLatin1String("SU_DECIMAL_FORMAT")) {
        const int d = field == QLatin1String("TANKA_DECIMAL_FORMAT") ? 2 : 4;
        for (const QChar c : {u'#', u'?', u'0'}) {
            const QString n = QStringLiteral("#,##0.") + QString(d, c);
            bases << n + QStringLiteral(";-") + n;
        }
        runs = {1};
    } else {
        // An unknown name gives an empty list, and NumberFormats relies on that to stop before the
        // name reaches its SQL text.
        return {};
    }
    QStringList plain = bases;
    for (const int run : runs)
        for (const QString &b : bases) {
            // The blanks are quoted so that they are literal text in the number format, and they
            // go on both halves so that positive and negative figures keep the same right margin.
            // A run of 1 turns #,###;-#,### into #,###" ";-#,###" ".
            const QString blanks = QStringLiteral("\"") + QString(run, u' ') + QStringLiteral("\"");
            plain << b.section(u';', 0, 0) + blanks + u';' + b.section(u';', 1) + blanks;
        }
    // Copied before the loop because `out` grows while `plain` is being walked. #,###;-#,### gains
    // the partner #,###;[赤]-#,###, where [赤] is the colour code for red in Japanese Excel.
    QStringList out = plain;
    for (const QString &p : plain)
        out << p.section(u';', 0, 0) + QStringLiteral(";[赤]") + p.section(u';', 1);
    return out;
}

QStringList yosan::NumberFormats(const QString &field)
{
    QStringList out = FixedNumberFormats(field);
    if (!DM_db_m || out.isEmpty())
        return out;
    // A column name cannot be a query parameter, so it is put into the text itself; the empty-list
    // test above lets only the known names through.
    try {
        // `field` is one of the four names above, never outside text.
        fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT DISTINCT %1 FROM T_FORMAT WHERE %1 IS NOT NULL AND "
                                                         "%1 <> ''")
                                              .arg(field));
        q.open();
        while (q.fetch()) {
            // DISTINCT removes repeats within the table, and the contains test removes values that
            // the fixed entries already offer.
            const QString v = q.value(0).toString();
            if (!v.isEmpty() && !out.contains(v))
                out << v;
        }
    } catch (const std::exception &) {
    }
    // After a failed query the list still holds the fixed entries and any values read before the
    // error, so the combo boxes stay usable.
    return out;
}

bool yosan::SavePrintRow()
{
    ds::ClientDataSet *d = printRow();
    if (!d || !DM_db_m)
        return false;
    // An edit still open has to be posted first, or its field values would not be among the
    // changes that are applied.
    if (editing(*d))
        d->Post();
    // On failure the changes stay pending, and the caller decides their fate: the two smaller
    // dialogs drop them with CancelUpdates, while the template dialog keeps them for another try.
    const bool ok = DM_db_m->RunRoutine(
        1, [d](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*d, c); }, [d] { d->MergeChangeLog(); });
    // The outputs read the lookup copy and not this dataset, so without the refresh they would go
    // on using the previous format.
    if (ok)
        refreshLookup();
    return ok;
}

// ============================================================ choice

TF_yosan_print_select::TF_yosan_print_select(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_yosan_print_select"));
    setWindowTitle(QStringLiteral("書式の選択"));
    setModal(true);
    auto *vl = new QVBoxLayout(this);
    vl->addWidget(new QLabel(QStringLiteral("使用する書式を選択してください。"), this));
    RB_CUSTOM = new QRadioButton(QStringLiteral("テンプレートファイル(&A)"), this);
    RB_KITEI = new QRadioButton(QStringLiteral("固定書式(&B)"), this);
    vl->addWidget(RB_CUSTOM);
    vl->addWidget(RB_KITEI);
    auto *bl = new QHBoxLayout;
    B_SETTING = new QPushButton(QStringLiteral("設定(&S)"), this);
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    B_OK->setDefault(true);
    bl->addWidget(B_SETTING);
    bl->addStretch();
    bl->addWidget(B_OK);
    bl->addWidget(B_CANCEL);
    vl->addLayout(bl);
    connect(B_OK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(B_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    connect(B_SETTING, &QPushButton::clicked, this, [this] { SettingClick(); });
}

void TF_yosan_print_select::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Reset at each showing, so an OK from an earlier showing of the same object is not taken for
    // a new one.
    OK_FLG = false;
    // The preselection comes from the lookup copy, as the editable row is not opened until OK.
    // With no row loaded the fixed format is selected.
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    const bool original = l && l->Active() && !l->IsEmpty() && text(*l, "PRINT_KUBUN") == kOriginal;
    (original ? RB_CUSTOM : RB_KITEI)->setChecked(true);
    (original ? RB_CUSTOM : RB_KITEI)->setFocus();
}

void TF_yosan_print_select::OkClick()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    // Read again here because the settings dialogs work on the same dataset, and the template
    // dialog closes it when it is destroyed.
    bool ok = reopen();
    bool busy = false;
    if (ok) {
        ds::ClientDataSet &d = *printRow();
        const QString kubun = RB_KITEI->isChecked() ? kKitei : kOriginal;
        // An unchanged choice starts no edit, but the save below still runs and so refreshes the
        // lookup copy.
        if (text(d, "PRINT_KUBUN") != kubun) {
            d.Edit();
            d.FieldByName(QStringLiteral("PRINT_KUBUN")).SetAsString(kubun);
        }
        ok = yosan::SavePrintRow();
        // The busy flag has meaning only after a failed save. If the row could not even be opened,
        // `busy` stays false and the general error text is shown.
        busy = !ok && DM_db_m->LastRowBusy;
        if (!ok)
            d.CancelUpdates();
    }
    if (!ok) {
        // The choice stays on the buttons for another try.
        MessageBox::error(busy ? TDM_db_m::RowBusyText(kFormatNoun, QStringLiteral("登録")) : SaveErrorText, this);
        return;
    }
    printRow()->Close();
    OK_FLG = true;
    accept();
}

void TF_yosan_print_select::SettingClick()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    // The button follows the radio button selected at the moment and does not store that choice;
    // PRINT_KUBUN is written only by OK. Settings saved in the inner dialog therefore remain even
    // if this one is then cancelled.
    if (RB_KITEI->isChecked()) {
        TF_yosan_print dlg(this);
        yosan::Exec(dlg);
    } else {
        TF_yosan_print_sub dlg(this);
        yosan::Exec(dlg);
    }
}

void TF_yosan_print_select::keyPressEvent(QKeyEvent *e)
{
    // Tested before arrowMove, which would otherwise take Enter on a radio button as a step to the
    // next control.
    if (enterPressesOk(e, B_OK))
        return;
    if (const int move = arrowMove(e); move != 0)
        focusNextPrevChild(move > 0);
    else
        QDialog::keyPressEvent(e);  // Esc closes
}

// ============================================================ output order

TF_yosan_print::TF_yosan_print(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_yosan_print"));
    setWindowTitle(QStringLiteral("出力設定"));
    setModal(true);
    auto *vl = new QVBoxLayout(this);
    RB_LIST = new QRadioButton(QStringLiteral("先頭から順番に出力する(&L)"), this);
    RB_NODE = new QRadioButton(QStringLiteral("階層ごとに出力する(&N)"), this);
    CB_DTL_NOT_KAIPAGE_FLG = new QCheckBox(QStringLiteral("内訳ごとに改ページする(&P)"), this);
    vl->addWidget(RB_LIST);
    vl->addWidget(RB_NODE);
    vl->addWidget(CB_DTL_NOT_KAIPAGE_FLG);
    auto *bl = new QHBoxLayout;
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    B_OK->setDefault(true);
    bl->addStretch();
    bl->addWidget(B_OK);
    bl->addWidget(B_CANCEL);
    vl->addLayout(bl);

    // The row stays open from here until OkClick writes it. If it cannot be read, the dialog shows
    // the per-heading order, the same default as CurrentBudgetFormat.
    const bool open = reopen();
    const bool node = !open || text(*printRow(), "DF_OUT") != kFromTop;
    (node ? RB_NODE : RB_LIST)->setChecked(true);
    CB_DTL_NOT_KAIPAGE_FLG->setEnabled(node);
    CB_DTL_NOT_KAIPAGE_FLG->setChecked(open && text(*printRow(), "DF_KAI_PAGE_FLG") == kMark);
    // Connected after the initial states are set, so loading the row does not trigger these
    // handlers. Choosing the from-the-top order clears the page-break box, and going back enables
    // it again without restoring the tick.
    connect(RB_LIST, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            CB_DTL_NOT_KAIPAGE_FLG->setChecked(false);
            CB_DTL_NOT_KAIPAGE_FLG->setEnabled(false);
        }
    });
    connect(RB_NODE, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            CB_DTL_NOT_KAIPAGE_FLG->setEnabled(true);
    });
    connect(B_OK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(B_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
}

void TF_yosan_print::OkClick()
{
    ds::ClientDataSet *d = printRow();
    // The row is not reopened here: if the constructor could not read it, OK shows the error and
    // the dialog stays open.
    bool ok = d && d->Active() && !d->IsEmpty();
    bool busy = false;
    if (ok) {
        const bool node = RB_NODE->isChecked();
        putInEdit(*d);
        d->FieldByName(QStringLiteral("DF_OUT")).SetAsString(node ? kPerHeading : kFromTop);
        // From the top there are no breakdown pages to break.
        setMark(*d, "DF_KAI_PAGE_FLG", node && CB_DTL_NOT_KAIPAGE_FLG->isChecked());
        // A failed save drops the changes from the row, but the controls keep the user's choice,
        // so pressing OK again writes them anew.
        ok = yosan::SavePrintRow();
        busy = !ok && DM_db_m->LastRowBusy;
        if (!ok)
            d->CancelUpdates();
    }
    if (!ok) {
        MessageBox::error(busy ? TDM_db_m::RowBusyText(QStringLiteral("出力設定"), QStringLiteral("登録"))
                               : TF_yosan_print_select::SaveErrorText,
                          this);
        return;
    }
    OK_FLG = true;
    accept();
}

void TF_yosan_print::keyPressEvent(QKeyEvent *e)
{
    if (enterPressesOk(e, B_OK))
        return;
    if (const int move = arrowMove(e); move != 0)
        focusNextPrevChild(move > 0);
    else
        QDialog::keyPressEvent(e);  // Esc closes
}

// ============================================================ template settings

TF_yosan_print_sub::TF_yosan_print_sub(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_yosan_print_sub"));
    setWindowTitle(QStringLiteral("実行予算書書式の登録"));
    setModal(true);
    // While true, the close box still has to ask about unsaved work. A finished save or a
    // confirmed cancel sets it to false, and closeEvent then lets the dialog go without a
    // question.
    CLOSE_FLG = true;
    COMMIT_FLG = false;
    // When the row cannot be read the controls are still built, only without bindings, and the
    // save command returns without doing anything.
    const bool open = reopen();
    ds::ClientDataSet *d = printRow();

    auto *vl = new QVBoxLayout(this);
    // Names the control after its field and ties it to the row. The bindings sit in the dialog's
    // object tree, where the destructor looks for them.
    auto bind = [&](QWidget *w, const char *field) {
        w->setObjectName(QStringLiteral("E_") + QString::fromLatin1(field));
        if (open)
            new ds::FieldBinding(*d, QString::fromLatin1(field), w);
    };

    auto *lines = new QGroupBox(QStringLiteral(" 1ページの内訳行数 "), this);
    auto *ll = new QHBoxLayout(lines);
    E_RECORD_SU1 = new QLineEdit(lines);
    E_RECORD_SU2 = new QLineEdit(lines);
    bind(E_RECORD_SU1, "RECORD_SU1");
    bind(E_RECORD_SU2, "RECORD_SU2");
    ll->addWidget(new QLabel(QStringLiteral("表紙"), lines));
    ll->addWidget(E_RECORD_SU1);
    ll->addWidget(new QLabel(QStringLiteral("行"), lines));
    ll->addWidget(new QLabel(QStringLiteral("内訳"), lines));
    ll->addWidget(E_RECORD_SU2);
    ll->addWidget(new QLabel(QStringLiteral("行"), lines));
    vl->addWidget(lines);

    auto *formats = new QGroupBox(QStringLiteral(" セルの表示書式 "), this);
    auto *fl = new QGridLayout(formats);
    // Each entry pairs a field with the address of the member that receives its combo box. The
    // captions below are matched by position, so both arrays must keep the same order.
    const std::pair<const char *, QComboBox **> combos[] = {{"SU_FORMAT", &CB_SU_FORMAT},
                                                            {"SU_DECIMAL_FORMAT", &CB_SU_DECIMAL_FORMAT},
                                                            {"TANKA_FORMAT", &CB_TANKA_FORMAT},
                                                            {"TANKA_DECIMAL_FORMAT", &CB_TANKA_DECIMAL_FORMAT}};
    const char *captions[] = {"数量 （整数）", "（小数）", "単価 （整数）", "（小数）"};
    int i = 0;
    for (const auto &[field, combo] : combos) {
        auto *c = new QComboBox(formats);
        c->setEditable(true);
        c->setMaxVisibleItems(20);
        // Filled before binding, because Qt makes the first item current when an empty combo box
        // receives items, and that change should not pass for user input.
        c->addItems(yosan::NumberFormats(QString::fromLatin1(field)));
        bind(c, field);
        // Must follow bind, which has just given the box an E_ name.
        c->setObjectName(QStringLiteral("CB_") + QString::fromLatin1(field));
        *combo = c;
        fl->addWidget(new QLabel(QString::fromUtf8(captions[i]), formats), i, 0);
        fl->addWidget(c, i, 1);
        ++i;
    }
    vl->addWidget(formats);

    auto *tpl = new QGroupBox(QStringLiteral(" テンプレートファイル "), this);
    auto *tl = new QHBoxLayout(tpl);
    E_XLS_PATH = new ui::ButtonEdit(tpl);
    bind(E_XLS_PATH, "XLS_PATH");
    B_EDIT = new QPushButton(QStringLiteral("編集(&E)"), tpl);
    tl->addWidget(E_XLS_PATH, 1);
    tl->addWidget(B_EDIT);
    vl->addWidget(tpl);
    connect(E_XLS_PATH, &ui::ButtonEdit::buttonClicked, this, [this] { BrowseTemplate(); });
    connect(B_EDIT, &QPushButton::clicked, this, [this] { EditTemplate(); });

    auto *seal = new QGroupBox(QStringLiteral(" 社員の印鑑画像 "), this);
    auto *sl = new QHBoxLayout(seal);
    const std::pair<const char *, QLineEdit **> seals[] = {
        {"IMAGE1_XOFF", &E_IMAGE1_XOFF}, {"IMAGE1_YOFF", &E_IMAGE1_YOFF}, {"IMAGE1_WIDTH", &E_IMAGE1_WIDTH}};
    const char *sealCaptions[] = {"余白（左）", "余白（上）", "サイズ（幅）"};
    // The counter starts again from 0 to walk the captions of the seal fields.
    i = 0;
    for (const auto &[field, edit] : seals) {
        *edit = new QLineEdit(seal);
        bind(*edit, field);
        sl->addWidget(new QLabel(QString::fromUtf8(sealCaptions[i++]), seal));
        sl->addWidget(*edit);
        sl->addWidget(new QLabel(QStringLiteral("mm"), seal));
    }
    vl->addWidget(seal);

    auto *style = new QGroupBox(QStringLiteral(" 様式 "), this);
    auto *stl = new QGridLayout(style);
    CB_HYOSHI = new QCheckBox(QStringLiteral("表紙シートにも内訳を印刷する"), style);
    CB_TANKA = new QCheckBox(QStringLiteral("数量が 1 の単価も印刷する"), style);
    CB_FUNC = new QCheckBox(QStringLiteral("セルに数式を埋め込む"), style);
    CB_DTL_NOT_KAIPAGE_FLG = new QCheckBox(QStringLiteral("内訳を改ページせず続けて印刷する"), style);
    B_MIDASHI = new QPushButton(QStringLiteral("見出し(&T)"), style);
    CB_KEI = new QCheckBox(QStringLiteral("計の行を装飾する"), style);
    B_KEI = new QPushButton(QStringLiteral("計(&K)"), style);
    stl->addWidget(CB_HYOSHI, 0, 0);
    stl->addWidget(CB_TANKA, 1, 0);
    stl->addWidget(CB_FUNC, 2, 0);
    stl->addWidget(CB_DTL_NOT_KAIPAGE_FLG, 3, 0);
    stl->addWidget(B_MIDASHI, 3, 1);
    stl->addWidget(CB_KEI, 4, 0);
    stl->addWidget(B_KEI, 4, 1);
    vl->addWidget(style);
    // The check boxes have no bindings: they are loaded once here and go back into the row through
    // boxesToRow.
    if (open) {
        const std::pair<QCheckBox *, const char *> marks[] = {{CB_HYOSHI, "DTL_ON_HYOSHI_FLG"},
                                                              {CB_TANKA, "TANKA_FLG"},
                                                              {CB_FUNC, "FUNC_FLG"},
                                                              {CB_DTL_NOT_KAIPAGE_FLG, "DTL_NOT_KAIPAGE_FLG"},
                                                              {CB_KEI, "KEI_FLG"}};
        for (const auto &[box, field] : marks)
            box->setChecked(text(*d, field) == kMark);
    }
    // Only these three boxes enable or disable other controls; the remaining two stand alone.
    for (QCheckBox *b : {CB_HYOSHI, CB_DTL_NOT_KAIPAGE_FLG, CB_KEI})
        connect(b, &QCheckBox::toggled, this, [this] { followBoxes(); });
    // Called once by hand, since the boxes were set before the signals were connected and an
    // unticked box emits nothing at all.
    followBoxes();
    connect(B_MIDASHI, &QPushButton::clicked, this, [this] { Decoration(false); });
    connect(B_KEI, &QPushButton::clicked, this, [this] { Decoration(true); });

    auto *bl = new QHBoxLayout;
    B_COMMIT = new QPushButton(QStringLiteral("登録 ［F11］"), this);
    B_CANCEL = new QPushButton(QStringLiteral("中止 ［F12］"), this);
    bl->addStretch();
    bl->addWidget(B_COMMIT);
    bl->addWidget(B_CANCEL);
    vl->addLayout(bl);
    connect(B_COMMIT, &QPushButton::clicked, this, [this] { A_COMMITExecute(); });
    connect(B_CANCEL, &QPushButton::clicked, this, [this] { A_CANCELExecute(); });
    // The shortcuts run the same methods as the buttons, whichever control has the focus. The
    // focus may thus still be in a field, so those methods commit pending text themselves.
    auto *f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(f11, &QShortcut::activated, this, [this] { A_COMMITExecute(); });
    auto *f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, [this] { A_CANCELExecute(); });
    MainHelpers::ApplyHintSwitch(this);
    E_XLS_PATH->setFocus();
}

TF_yosan_print_sub::~TF_yosan_print_sub()
{
    // Done here because the child widgets outlive this body: the base class destroys them later,
    // when the row is already closed. findChildren returns its own list, so deleting while walking
    // it is fine.
    if (ds::ClientDataSet *d = printRow()) {
        // The bindings go first: nothing writes into the closed row.
        for (ds::FieldBinding *b : findChildren<ds::FieldBinding *>())
            delete b;
        d->Close();
    }
}

// Needs DM_db_m and its dataset to exist, as the pointer is not tested. The row may still be
// closed or empty, hence the Active and IsEmpty tests in the callers.
ds::ClientDataSet &TF_yosan_print_sub::row() const { return *printRow(); }

void TF_yosan_print_sub::followBoxes()
{
    // The cover's line count matters only when breakdown lines are printed on the cover, and
    // checks() skips it otherwise. Disabling a control leaves its stored value alone.
    const bool hyoshi = CB_HYOSHI->isChecked();
    E_RECORD_SU1->setEnabled(hyoshi);
    B_MIDASHI->setEnabled(CB_DTL_NOT_KAIPAGE_FLG->isChecked());
    B_KEI->setEnabled(CB_KEI->isChecked());
}

void TF_yosan_print_sub::boxesToRow()
{
    // Since setMark writes only differences, calling this with untouched boxes leaves the row
    // unchanged, and closeEvent can then close without asking.
    ds::ClientDataSet &d = row();
    if (!d.Active() || d.IsEmpty())
        return;
    setMark(d, "DTL_ON_HYOSHI_FLG", CB_HYOSHI->isChecked());
    setMark(d, "TANKA_FLG", CB_TANKA->isChecked());
    setMark(d, "FUNC_FLG", CB_FUNC->isChecked());
    setMark(d, "DTL_NOT_KAIPAGE_FLG", CB_DTL_NOT_KAIPAGE_FLG->isChecked());
    setMark(d, "KEI_FLG", CB_KEI->isChecked());
}

bool TF_yosan_print_sub::checks()
{
    // Reads the row and not the controls, so pending text and the boxes must have been moved into
    // it first.
    ds::ClientDataSet &d = row();
    // The path is tested and stored without the blanks around it.
    const QString path = text(d, "XLS_PATH").trimmed();
    // isFile also turns down a path that names a folder.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MessageBox::warning(MissingTemplateText, this);
        E_XLS_PATH->setFocus();
        return false;
    }
    // Written back only once the file has been found, so a path typed with a trailing blank is
    // stored without it and an unusable one stays as typed.
    if (path != text(d, "XLS_PATH")) {
        putInEdit(d);
        d.FieldByName(QStringLiteral("XLS_PATH")).SetAsString(path);
    }
    const ds::Field &su1 = d.FieldByName(QStringLiteral("RECORD_SU1"));
    // NULL, 0 and negative counts are refused and 1 is the smallest accepted. The count is
    // required only while the cover box is ticked.
    if (CB_HYOSHI->isChecked() && (su1.IsNull() || su1.AsInteger() < 1)) {
        MessageBox::warning(LineCountText, this);
        E_RECORD_SU1->setFocus();
        return false;
    }
    const ds::Field &su2 = d.FieldByName(QStringLiteral("RECORD_SU2"));
    // The count for the breakdown pages is required whatever the boxes say.
    if (su2.IsNull() || su2.AsInteger() <= 0) {
        MessageBox::warning(LineCountText, this);
        E_RECORD_SU2->setFocus();
        return false;
    }
    return true;
}

bool TF_yosan_print_sub::save()
{
    // The changes stay pending in the row after a failure, so the user can press save again
    // without retyping.
    if (!yosan::SavePrintRow()) {
        MessageBox::error(DM_db_m->FailureText(ConflictText, kFormatNoun, QStringLiteral("登録")), this);
        return false;
    }
    COMMIT_FLG = true;
    CLOSE_FLG = false;
    return true;
}

bool TF_yosan_print_sub::A_COMMITExecute()
{
    ds::ClientDataSet &d = row();
    if (!d.Active() || d.IsEmpty())
        return false;
    // Text that its field refuses stops the save before anything else is touched.
    if (!ds::FieldBinding::CommitPending(d))
        return false;
    boxesToRow();
    // Must come before checks(), which moves the focus on to the field at fault.
    B_COMMIT->setFocus();
    if (!checks() || !save())
        return false;
    // save() has already cleared CLOSE_FLG, so a close event arriving now is accepted without a
    // question.
    accept();
    return true;
}

void TF_yosan_print_sub::A_CANCELExecute()
{
    ds::ClientDataSet &d = row();
    if (d.Active() && !d.IsEmpty()) {
        // The result is ignored on purpose: refused text would be discarded by the cancel anyway.
        ds::FieldBinding::CommitPending(d);
        boxesToRow();
        // Posted so that ChangeCount includes the edit under way. If the user then declines, the
        // posted changes remain pending and can still be saved.
        if (editing(d))
            d.Post();
        if (d.ChangeCount() > 0 &&
            MessageBox::confirm(CancelQuestion, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) !=
                MessageBox::Result::Yes)
            return;
        d.CancelUpdates();
    }
    COMMIT_FLG = false;
    CLOSE_FLG = false;
    reject();
}

bool TF_yosan_print_sub::HasUnsavedWork() const
{
    // Only looks and changes nothing, so typed text is detected with HasPending and not committed.
    // It is false once a save or a cancel has cleared CLOSE_FLG.
    const ds::ClientDataSet &d = row();
    return CLOSE_FLG && isVisible() && d.Active() && !d.IsEmpty() &&
           (editing(d) || d.ChangeCount() > 0 || ds::FieldBinding::HasPending(d));
}

void TF_yosan_print_sub::closeEvent(QCloseEvent *e)
{
    ds::ClientDataSet &d = row();
    // A finished save or cancel, or a row that never opened, leaves nothing to ask about.
    if (!CLOSE_FLG || !d.Active() || d.IsEmpty()) {
        e->accept();
        return;
    }
    // Text a field refused is unsaved input as well: the close asks, and its
    // はい saves nothing while the field holds it. The check boxes count as
    // the save takes them.
    const bool refused = !ds::FieldBinding::CommitPending(d);
    boxesToRow();
    if (!refused && !editing(d) && d.ChangeCount() == 0) {
        e->accept();
        return;
    }
    // Set before the question and taken back only when はい could not save; choosing to cancel the
    // close leaves it at true.
    NoteCloseDeclined(true);
    switch (MessageBox::confirm(CloseQuestion, MessageBox::Buttons::YesNoCancel, MessageBox::Result::Yes, this)) {
    case MessageBox::Result::No:
        // Unlike A_CANCELExecute, this path has not posted, so the open edit is cancelled first
        // and the changes already posted are dropped after it.
        if (editing(d))
            d.Cancel();
        d.CancelUpdates();
        e->accept();
        return;
    case MessageBox::Result::Yes:
        // A save that fails keeps the dialog open with the edits, unsaved.
        if (!refused && checks() && save()) {
            e->accept();
            return;
        }
        // Reached when a field refused its text, a check failed or the save failed. With refused
        // text neither checks() nor save() is run.
        NoteCloseDeclined(false);
        e->ignore();
        return;
    default: e->ignore(); return;
    }
}

void TF_yosan_print_sub::BrowseTemplate()
{
    const QString current = text(row(), "XLS_PATH").trimmed();
    FilePrompt::Request r;
    r.kind = FilePrompt::Kind::Open;
    r.filter = QStringLiteral("Excel ブック (*.xlsx)");
    r.defaultSuffix = QStringLiteral("xlsx");
    // The prompt starts at the current template while that file exists, otherwise in the default
    // template folder.
    if (!current.isEmpty() && QFileInfo(current).isFile()) {
        r.folder = QFileInfo(current).absolutePath();
        r.fileName = QFileInfo(current).fileName();
    } else {
        r.folder = templateFolder();
    }
    const QString chosen = FilePrompt::ask(r, this);
    if (chosen.isEmpty())
        return;
    // The chosen path goes into the row as a pending change and is stored only when the dialog is
    // saved. On Windows C:/a/b.xlsx becomes C:\a\b.xlsx.
    putInEdit(row());
    row().FieldByName(QStringLiteral("XLS_PATH")).SetAsString(QDir::toNativeSeparators(chosen));
}

void TF_yosan_print_sub::EditTemplate()
{
    const QString path = text(row(), "XLS_PATH").trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        MessageBox::warning(MissingFileText, this);
        return;
    }
    // The OpenFile hook takes precedence when it is set; otherwise the desktop's handler for the
    // file type opens the template.
    if (yosan::TYosanCommands::OpenFile)
        yosan::TYosanCommands::OpenFile(path, this);
    else
        office::OpenWithDesktopHandler(path);
}

void TF_yosan_print_sub::Decoration(bool totals)
{
    ds::ClientDataSet &d = row();
    // Heading and total lines have the same set of decoration fields under different prefixes, so
    // one dialog serves both and `totals` picks the columns.
    const char *b = totals ? "KEI_B_FLG" : "MIDASHI_B_FLG";
    const char *i = totals ? "KEI_I_FLG" : "MIDASHI_I_FLG";
    const char *u = totals ? "KEI_U_FLG" : "MIDASHI_U_FLG";
    const char *font = totals ? "KEI_FONT" : "MIDASHI_FONT";
    masters::TF_format_sub_midashi dlg(this);
    if (totals)
        dlg.setWindowTitle(QStringLiteral("計の装飾"));
    dlg.CB_B->setChecked(text(d, b) == kMark);
    dlg.CB_I->setChecked(text(d, i) == kMark);
    dlg.CB_U->setChecked(text(d, u) == kMark);
    // An empty font field leaves the dialog's own initial font in place.
    if (!text(d, font).isEmpty())
        dlg.CB_FONT->setCurrentText(text(d, font));
    yosan::Exec(dlg);
    if (!dlg.OK_FLG)
        return;
    // The result is only pending in the row, so it is saved with 登録 and dropped with 中止 like the
    // other settings.
    setMark(d, b, dlg.CB_B->isChecked());
    setMark(d, i, dlg.CB_I->isChecked());
    setMark(d, u, dlg.CB_U->isChecked());
    // The font is written without comparing, so an OK here puts the row into edit even when
    // nothing differs, and a later close will ask.
    putInEdit(d);
    d.FieldByName(QString::fromLatin1(font)).SetAsString(dlg.CB_FONT->currentText());
}

void TF_yosan_print_sub::keyPressEvent(QKeyEvent *e)
{
    // QDialog would reject on Esc, which would bypass the question about unsaved changes.
    if (e->key() == Qt::Key_Escape)
        return;  // closes only through its buttons or the close box
    // There is no Enter-for-OK here as in the other two dialogs: Enter moves to the next control,
    // except on a button.
    if (const int move = arrowMove(e); move != 0)
        focusNextPrevChild(move > 0);
    else
        QDialog::keyPressEvent(e);
}
