/*
 * Searches the lines of earlier estimates and copies a found cell or a whole found row into the
 * current line of the open estimate. Typing, a match-mode click or a title click leads to
 * A_EXEC_SQLExecute, which fills one shared dataset either from an in-memory index or by SQL, and
 * the grid shows it. Transfers pass canTransfer first, then map the result column to a line field
 * and write it. The search fields are kept aligned with the grid columns above which they sit, and
 * the event filter moves the focus between the two.
 */
#include "editors/estimate/komoku_rireki.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/history_index.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

const QString TF_komoku_rireki::ParentText = QStringLiteral("親階層には転記できません。");
const QString TF_komoku_rireki::KeysText =
    QStringLiteral("セルを転記 ［Ctrl+Enter］　　行を転記 ［F5］　　見積書を起動 ［F7］　　閉じる ［ESC］");

namespace {

struct FieldLook {
    const char *hint;
    int maxLength;  // 0: no limit
    Qt::Alignment alignment;
    TImeMode ime;
};
// Per search field, in the order of history::kSearchFields.
const FieldLook kLooks[history::kFieldCount] = {
    {"履歴検索する項目を入力します。", 398, Qt::AlignLeft, imOpen},
    {"履歴検索をする規格・摘要を入力します。", 398, Qt::AlignLeft, imOpen},
    {"履歴検索をする見積数量を入力します。", 0, Qt::AlignRight, imClose},
    {"履歴検索をする実行数量を入力します。", 0, Qt::AlignRight, imClose},
    {"履歴検索をする単位を入力します。", 18, Qt::AlignHCenter, imOpen},
    {"履歴検索をする定価を入力します。", 0, Qt::AlignRight, imClose},
    {"履歴検索をする値引率を入力します。", 0, Qt::AlignRight, imClose},
    {"履歴検索をする仕切率を入力します。", 0, Qt::AlignHCenter, imOpen},
    {"履歴検索をする見積単価を入力します。", 0, Qt::AlignRight, imClose},
    {"履歴検索をする実行単価を入力します。", 0, Qt::AlignRight, imClose},
    {"履歴検索をする備考を入力します。", 198, Qt::AlignLeft, imOpen},
    {"履歴検索をする発注先を入力します。", 198, Qt::AlignLeft, imOpen},
    {"履歴検索をするメモを入力します。", 198, Qt::AlignLeft, imOpen},
};

struct ResultColumn {
    const char *field;
    const char *title;
    int width;
    bool centred;
};
// The first thirteen entries stand in the same order as kLooks, because LayoutSearchFields puts
// search field i over grid column i. Inserting a column among them would shift the fields away
// from what they search.
const ResultColumn kColumns[] = {
    {"KOMOKU_NAME", "項目", 145, false},  {"SHIYO", "規格・摘要", 125, false},
    {"M_SU", "見積;数量", 40, false},     {"Y_SU", "実行;数量", 40, false},
    {"TANI", "単位", 40, true},           {"TEIKA", "定価", 60, false},
    {"NEBIKI_RITSU", "値引;率", 35, false}, {"SHIKIRI_RITSU", "仕切;率", 35, false},
    {"M_TANKA", "見積単価", 60, false},   {"Y_TANKA", "実行単価", 60, false},
    {"TEKIYO", "備考", 100, false},       {"HATTYUSAKI_NAME", "予定発注先", 100, false},
    {"MEMO", "メモ", 100, false},         {"SYUKEI_NAME", "集計分類", 80, false},
    {"ROUMUHI_FLG", "労;務", 20, true},   {"TAX_FLG", "非;税", 20, true},
    {"M_DATE", "見積日", 80, true},       {"M_NO", "見積No", 60, true},
    {"CUST_NAME", "顧客名", 120, false},  {"KOJI_NAME", "工事名", 160, false},
};

// These columns describe the estimate a line was found in, not the line itself. The grid gives
// them their own background, and targetField refuses to transfer them.
bool estimateColumn(const QString &field)
{
    return field == u"M_DATE" || field == u"M_NO" || field == u"KOJI_NAME" || field == u"CUST_NAME";
}

const char kFormName[] = "F_komoku_rireki";

bool startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

}  // namespace

// The arguments are positional, with top before left. The 30 pixel offset keeps the new window
// from covering the old one exactly: a main window at top 100, left 200 gives "130" and "230",
// with width and height unchanged.
QStringList EstimateStartArguments(const QString &M_ID, const QRect &mainBounds, const QString &M_SUB_ID)
{
    return {M_ID,
            QString::number(mainBounds.top() + 30),
            QString::number(mainBounds.left() + 30),
            QString::number(mainBounds.width()),
            QString::number(mainBounds.height()),
            M_SUB_ID};
}

QString TF_komoku_rireki::OverwriteQuestion(const QString &title, const QString &current, const QString &found)
{
    return QStringLiteral("見積書の　") + title + QStringLiteral("　を上書きしてよろしいですか？\r\n\r\n現在の値：　") +
           current + QStringLiteral("\r\n新しい値：　") + found;
}

QString TF_komoku_rireki::RegistryKey()
{
    return QStringLiteral("\\F_komoku_rireki");
}

// The result dataset is taken by reference from the list module, so the dialog works on shared
// data and has to release it again in the destructor.
TF_komoku_rireki::TF_komoku_rireki(TF_mitsumori_sub &editor, TDM_db_list &list)
    : QDialog(&editor), editor_(editor), result_(*list.CDS_RIREKI_LIST)
{
    setObjectName(QString::fromLatin1(kFormName));
    setWindowTitle(QStringLiteral("見積履歴の検索"));
    setMinimumSize(184, 100);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QToolBar(this);
    root->addWidget(bar);

    auto *modes = new QWidget(this);
    auto *modesRow = new QHBoxLayout(modes);
    modesRow->setContentsMargins(4, 2, 4, 2);
    RB_BUBUN = new QRadioButton(QStringLiteral("部分一致(&B)"), modes);
    RB_BUBUN->setObjectName(QStringLiteral("RB_BUBUN"));
    RB_KANZEN = new QRadioButton(QStringLiteral("完全一致(&P)"), modes);
    RB_KANZEN->setObjectName(QStringLiteral("RB_KANZEN"));
    RB_BUBUN->setChecked(true);
    modesRow->addWidget(RB_BUBUN);
    modesRow->addWidget(RB_KANZEN);
    modesRow->addStretch();
    root->addWidget(modes);

    // The search fields sit over the grid's columns (LayoutSearchFields).
    searchPanel_ = new QWidget(this);
    root->addWidget(searchPanel_);
    // One index serves kSearchFields, kLooks and Edits alike, so the three must keep the same
    // order and length.
    for (int i = 0; i < history::kFieldCount; ++i) {
        const history::SearchField &f = history::kSearchFields[static_cast<size_t>(i)];
        const FieldLook &look = kLooks[i];
        auto *e = new QLineEdit(searchPanel_);
        e->setObjectName(QString::fromLatin1(f.edit));
        e->setToolTip(QString::fromUtf8(look.hint));
        if (look.maxLength > 0)
            e->setMaxLength(look.maxLength);
        e->setAlignment(look.alignment | Qt::AlignVCenter);
        MainHelpers::SetImeMode(e, look.ime);
        e->installEventFilter(this);
        Edits[static_cast<size_t>(i)] = e;
    }
    E_KOMOKU_NAME = Edits[0];
    E_SHIYO = Edits[1];
    searchPanel_->setFixedHeight(E_KOMOKU_NAME->sizeHint().height());

    RxDBGrid1 = new TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setToolTip(QStringLiteral("ダブルクリックでセルのデータを見積書に転記します。"));
    RxDBGrid1->setReadOnly(true);
    QList<grid::GridColumn> columns;
    for (const ResultColumn &c : kColumns) {
        grid::GridColumn g;
        g.fieldName = QString::fromLatin1(c.field);
        g.title = QString::fromUtf8(c.title);
        g.width = c.width;
        g.readOnly = true;
        if (c.centred) {
            g.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
            g.titleAlignment = Qt::AlignHCenter;
        }
        columns << g;
    }
    RxDBGrid1->setColumns(columns);
    RxDBGrid1->setDataSet(&result_);
    RxDBGrid1->installEventFilter(this);
    RxDBGrid1->viewport()->installEventFilter(this);
    // Without a result the whole grid takes the button colour. Otherwise the current cell wins
    // over the estimate columns, but only while the grid has the focus, which is also the
    // condition for a transfer. Negative values turn red only in fields of type Float.
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) {
        const TMainSettings &s = settings::Current();
        if (!result_.Active() || result_.IsEmpty()) {
            c.background = palette().color(QPalette::Button);
            return;
        }
        const QString field = c.gridColumn ? c.gridColumn->fieldName : QString();
        if (c.current && RxDBGrid1->hasFocus())
            c.background = settings::ToQColor(s.SelectGridColor);
        else if (estimateColumn(field))
            c.background = settings::ToQColor(s.GridColor);
        else
            c.background = palette().color(QPalette::Base);
        if (c.field && !c.field->IsNull() && (c.field->DataType() == ds::FieldType::Float) &&
            c.field->AsFloat() < 0)
            c.textColor = Qt::red;
    };
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { A_TENKI->trigger(); });
    // A title click does not reorder the rows in place; it stores the field and runs the search
    // again with it as the sort order.
    connect(RxDBGrid1, &TMultiTitleJvDBGrid::titleClicked, this, [this](const QString &field) {
        sortField_ = field;
        A_EXEC_SQLExecute();
    });
    connect(RxDBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { LayoutSearchFields(); });
    root->addWidget(RxDBGrid1, 1);

    auto *status = new QStatusBar(this);
    SB_COUNT = new QLabel(QStringLiteral("0 件"), status);
    SB_COUNT->setObjectName(QStringLiteral("SB_COUNT"));
    status->addWidget(SB_COUNT);
    status->addWidget(new QLabel(KeysText, status), 1);
    root->addWidget(status);

    T_SEARCH = new QTimer(this);
    T_SEARCH->setSingleShot(true);
    T_SEARCH->setInterval(kDelayMs);
    connect(T_SEARCH, &QTimer::timeout, this, &TF_komoku_rireki::A_EXEC_SQLExecute);
    // start() on a running timer restarts it, so a burst of typing leads to a single search,
    // kDelayMs after the last change.
    for (QLineEdit *e : Edits)
        connect(e, &QLineEdit::textChanged, T_SEARCH, qOverload<>(&QTimer::start));
    // Uses clicked rather than toggled: toggled would fire for both buttons when the choice
    // changes and search twice.
    connect(RB_BUBUN, &QRadioButton::clicked, this, &TF_komoku_rireki::A_EXEC_SQLExecute);
    connect(RB_KANZEN, &QRadioButton::clicked, this, &TF_komoku_rireki::A_EXEC_SQLExecute);

    buildActions();
    for (QAction *a : {A_TENKI, A_TENKI_ALL, A_SHELLEXECUTE, A_CLOSE, A_EXEC_SQL})
        bar->addAction(a);
    auto *menu = new QMenu(this);
    menu->addActions({A_TENKI, A_TENKI_ALL, A_SHELLEXECUTE});
    RxDBGrid1->setPopupMenu(menu);

    RxDBGrid1->LoadLayout(QString::fromLatin1(kFormName));
    MainHelpers::InstallFieldBehaviours(this);
    setMatchLook();
    readPosition();
}

TF_komoku_rireki::~TF_komoku_rireki()
{
    // The order matters: a pending timer must not start another search, and the grid has to let go
    // of the dataset before it is closed. The dataset itself is not deleted here, since it comes
    // from the list module.
    T_SEARCH->stop();
    RxDBGrid1->setDataSet(nullptr);
    result_.Close();
    writePosition();
}

void TF_komoku_rireki::buildActions()
{
    // Each action made here is also added to the dialog itself, so its shortcuts work from any
    // field in the window and not only through the toolbar or the popup menu.
    auto make = [this](const char *name, const char *caption, const QList<QKeySequence> &keys, const char *hint,
                       void (TF_komoku_rireki::*handler)()) {
        auto *a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        a->setToolTip(QString::fromUtf8(hint));
        addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Qt reports the main Enter key and the keypad one as different keys, hence two shortcuts.
    A_TENKI = make("A_TENKI", "セルを転記", {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
                   "選択しているセルのデータを見積書に貼り付けます。", &TF_komoku_rireki::A_TENKIExecute);
    A_TENKI_ALL = make("A_TENKI_ALL", "行を転記", {QKeySequence(Qt::Key_F5)}, "選択している行を見積書に貼り付けます。",
                       &TF_komoku_rireki::A_TENKI_ALLExecute);
    A_SHELLEXECUTE = make("A_SHELLEXECUTE", "見積書を起動", {QKeySequence(Qt::Key_F7)},
                          "選択している行の見積書を起動します。", &TF_komoku_rireki::A_SHELLEXECUTEExecute);
    // Only F12 is bound here. ESC, named in the status bar, closes the dialog through QDialog's
    // own key handling; both ways go through reject().
    A_CLOSE = make("A_CLOSE", "閉じる", {QKeySequence(Qt::Key_F12)}, "この画面を閉じます。", &QDialog::reject);
    A_EXEC_SQL = make("A_EXEC_SQL", "検索", {}, "入力した条件で検索します。", &TF_komoku_rireki::A_EXEC_SQLExecute);
    A_ID_SETFOCUS = new QAction(this);
    A_ID_SETFOCUS->setObjectName(QStringLiteral("A_ID_SETFOCUS"));
    A_ID_SETFOCUS->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(A_ID_SETFOCUS);
    connect(A_ID_SETFOCUS, &QAction::triggered, this, [this] { E_KOMOKU_NAME->setFocus(); });
}

// ---------------------------------------------------------------- search

void TF_komoku_rireki::setMatchLook()
{
    // Number fields can be used only with an exact match. In partial mode they are greyed out but
    // keep their text, which A_EXEC_SQLExecute still hands over together with the match mode.
    const bool exact = RB_KANZEN->isChecked();
    for (int i = 0; i < history::kFieldCount; ++i) {
        if (!history::kSearchFields[static_cast<size_t>(i)].number)
            continue;
        QLineEdit *e = Edits[static_cast<size_t>(i)];
        e->setEnabled(exact);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(exact ? QPalette::Base : QPalette::Button));
        e->setPalette(p);
    }
}

// Puts the dialog into its "no result" look. A_EXEC_SQLExecute calls this before searching, so
// each way out of a search that brings no rows leaves a grey grid and a zero count rather than old
// rows.
void TF_komoku_rireki::closeResult()
{
    A_EXEC_SQL->setEnabled(true);
    result_.Close();
    QPalette p = RxDBGrid1->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Button));
    RxDBGrid1->setPalette(p);
    SB_COUNT->setText(QStringLiteral("0 件"));
}

void TF_komoku_rireki::A_EXEC_SQLExecute()
{
    // A search started by a button or a title click makes a pending delayed one redundant, so it
    // is cancelled first.
    T_SEARCH->stop();
    TDM_db_m &m = editor_.Document().Module();
    // Leaves before closeResult, so the previous rows stay visible when the connection check
    // fails.
    if (!m.DB_CONNECT_CHK())
        return;
    setMatchLook();
    closeResult();
    history::SearchTexts texts;
    for (int i = 0; i < history::kFieldCount; ++i)
        texts[static_cast<size_t>(i)] = Edits[static_cast<size_t>(i)]->text();
    const history::Match match = RB_KANZEN->isChecked() ? history::Match::Exact : history::Match::Partial;
    // Decided at the first search and then kept for the life of the dialog, so later searches do
    // not repeat the check and all use the same path.
    if (!inMemory_)
        inMemory_ = history::LineIndex::Available(m.SQLC_DB);
    try {
        if (*inMemory_) {
            // Searched in memory, brought up to the database first.
            history::LineIndex &index = history::LineIndex::Of(m.SQLC_DB);
            index.Refresh(m.SQLC_DB);
            const std::optional<std::vector<int>> found = index.Find(texts, match, sortField_);
            // No value means that no search was made, and the grid stays closed. An empty list is
            // different: it goes on to Fill and ends with a count of zero.
            if (!found)
                return;
            index.Fill(result_, *found);
        } else {
            // Asked only on the SQL path, and like inMemory_ only once.
            if (!nameList_)
                nameList_ = history::NameListAvailable(m.SQLC_DB);
            const std::optional<history::Query> q = history::BuildQuery(texts, match, sortField_, *nameList_);
            if (!q)
                return;
            result_.CommandText = q->sql;
            result_.Params() = q->params;
            result_.Open(m.SQLC_DB);
        }
    } catch (const std::exception &e) {
        // The failure may have come halfway through filling, so the dataset is closed before the
        // message appears; the look set by closeResult then still fits.
        result_.Close();
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return;
    }
    // Formats are applied after each search, once the dataset has been filled or opened. A field
    // that the result does not have is passed over.
    for (const char *f : {"M_SU", "Y_SU"})
        if (ds::Field *fd = result_.FindField(QString::fromLatin1(f)))
            fd->DisplayFormat = QStringLiteral(",0.####");
    for (const char *f : {"TEIKA", "M_TANKA", "Y_TANKA"})
        if (ds::Field *fd = result_.FindField(QString::fromLatin1(f)))
            fd->DisplayFormat = QStringLiteral(",0.##");
    for (const char *f : {"M_KEI", "Y_KEI"})
        if (ds::Field *fd = result_.FindField(QString::fromLatin1(f)))
            fd->DisplayFormat = QStringLiteral(",0");
    // Starts on the last row of the result, whatever the sort order. The Up key leaves for the
    // search fields only from the first row, so it walks up through the rows first.
    result_.Last();
    QPalette p = RxDBGrid1->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Base));
    RxDBGrid1->setPalette(p);
    const int n = result_.RecordCount();
    RxDBGrid1->setVerticalScrollBarPolicy(n > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    SB_COUNT->setText(QLocale(QLocale::C).toString(n) + QStringLiteral(" 件"));
    RxDBGrid1->viewport()->update();
}

// ---------------------------------------------------------------- transfer

bool TF_komoku_rireki::canTransfer() const
{
    // The focus test keeps F5 or Ctrl+Enter from overwriting the estimate while the user is still
    // typing in a search field. This refusal and those for a closed or empty dataset are silent.
    if (!result_.Active() || result_.IsEmpty() || !RxDBGrid1->hasFocus())
        return false;
    TMitsumoriDocument &d = editor_.Document();
    ds::ClientDataSet &lines = d.Lines();
    if (!d.IsOpen() || !lines.Active() || lines.IsEmpty())
        return false;
    // A line with children is a parent and takes no transferred values. This is the one refusal
    // that is explained to the user.
    if (lines.FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger() > 0) {
        MessageBox::warning(ParentText, const_cast<TF_komoku_rireki *>(this));
        return false;
    }
    return true;
}

// An empty result means the column cannot be transferred. The supplier is displayed by name but
// stored by id: "HATTYUSAKI_NAME" gives "HATTYUSAKI_ID", "M_NO" gives an empty string, and "TANI"
// comes back unchanged.
QString TF_komoku_rireki::targetField(const QString &resultField)
{
    if (estimateColumn(resultField))
        return QString();
    if (resultField == u"HATTYUSAKI_NAME")
        return QStringLiteral("HATTYUSAKI_ID");
    return resultField;
}

void TF_komoku_rireki::writeField(const QString &field, const QVariant &value)
{
    ds::ClientDataSet &lines = editor_.Document().Lines();
    ds::Field *f = lines.FindField(field);
    if (!f)
        return;
    // Calling Edit only when the line is not yet being changed lets A_TENKI_ALLExecute write many
    // fields within one edit. Nothing is posted here, so the line stays in its edit state
    // afterwards.
    if (lines.State() != ds::DataSetState::Edit && lines.State() != ds::DataSetState::Insert)
        lines.Edit();
    // A null found value empties the target field instead of being skipped.
    if (value.isNull() || !value.isValid())
        f->Clear();
    else
        f->SetValue(value);
}

void TF_komoku_rireki::showInEditor(const QString &field)
{
    // The editor shows the item name and the specification in DBGrid1 and the other fields in
    // DBGrid2.
    const bool left = field == u"KOMOKU_NAME" || field == u"SHIYO";
    TMultiTitleJvDBGrid *to = left ? editor_.DBGrid1 : editor_.DBGrid2;
    TMultiTitleJvDBGrid *other = left ? editor_.DBGrid2 : editor_.DBGrid1;
    if (!to || !other)
        return;
    const int index = to->indexOfField(field);
    // If the grid has no column for the field, the selection stays where it was, but the grid
    // still receives the focus.
    if (index >= 0)
        to->SetSelectedIndex(index);
    // The grid the value goes to becomes the editor's focused grid.
    other->TitleHighlightFlg = false;
    to->TitleHighlightFlg = true;
    to->setFocus();
    other->Invalidate();
    to->Invalidate();
}

void TF_komoku_rireki::A_TENKIExecute()
{
    if (!canTransfer())
        return;
    const int column = RxDBGrid1->SelectedIndex();
    if (column < 0)
        return;
    const grid::GridColumn c = RxDBGrid1->column(column);
    const QString target = targetField(c.fieldName);
    if (target.isEmpty())
        return;
    // Source and target are looked up under the same name, so for the supplier the id is read from
    // the result although the clicked column shows the name. A field absent on either side ends
    // the transfer.
    const ds::Field *source = result_.FindField(target);
    ds::Field *current = editor_.Document().Lines().FindField(target);
    if (!source || !current)
        return;
    // Done before the question, so that the affected cell is already selected in the editor while
    // the user decides. It stays selected after a "No".
    showInEditor(target);
    const QVariant found = source->Value();
    // Asks only if something would really be lost: an empty target is filled at once, and so is
    // one whose value or displayed text already equals the found one. For example, two values of
    // different type that both read "10" raise no question. "No" is the default answer.
    if (!current->IsNull() && current->Value() != found && current->AsString() != source->AsString()) {
        // The supplier is shown by name, not by its id.
        const ds::Field *shown = result_.FindField(c.fieldName);
        if (MessageBox::confirm(OverwriteQuestion(c.title, current->AsString(), shown ? shown->AsString() : source->AsString()),
                                MessageBox::Buttons::YesNo, MessageBox::Result::No,
                                this) != MessageBox::Result::Yes)
            return;
    }
    writeField(target, found);
}

// Unlike the single-cell transfer, this overwrites without asking, and empty found fields clear
// their counterparts in the line. The dialog then closes, which the cell transfer does not do.
void TF_komoku_rireki::A_TENKI_ALLExecute()
{
    if (!canTransfer())
        return;
    for (const grid::GridColumn &c : RxDBGrid1->columns()) {
        const QString target = targetField(c.fieldName);
        if (target.isEmpty())
            continue;
        if (const ds::Field *source = result_.FindField(target))
            writeField(target, source->Value());
    }
    accept();
}

// Starts this same program as a separate process for the estimate of the selected row. It does not
// go through canTransfer, since the open estimate is not changed, so it works without the focus in
// the grid.
void TF_komoku_rireki::A_SHELLEXECUTEExecute()
{
    // Nothing to start without a found line.
    if (!result_.Active() || result_.IsEmpty())
        return;
    // The main window gives the position for the new one; without a main window the editor's own
    // bounds are used.
    QRect bounds;
    if (F_main)
        bounds = QRect(F_main->x(), F_main->y(), F_main->width(), F_main->height());
    else
        bounds = QRect(editor_.x(), editor_.y(), editor_.width(), editor_.height());
    const QStringList args =
        EstimateStartArguments(result_.FieldByName(QStringLiteral("M_ID")).AsString(), bounds,
                               result_.FieldByName(QStringLiteral("M_SUB_ID")).AsString());
    const QString program = QCoreApplication::applicationFilePath();
    (StartDetached ? StartDetached : startDetached)(program, args);
}

// ---------------------------------------------------------------- layout and keys

void TF_komoku_rireki::LayoutSearchFields()
{
    const int shown = std::min(history::kFieldCount, RxDBGrid1->columnCount());
    // The fields are children of searchPanel_, so the grid's origin is converted to the panel's
    // coordinates. Frame and row header are added because the first column begins only after them.
    int x = RxDBGrid1->x() - searchPanel_->x() + RxDBGrid1->frameWidth() +
            (RxDBGrid1->verticalHeader()->isVisible() ? RxDBGrid1->verticalHeader()->width() : 0);
    const int h = searchPanel_->height();
    for (int i = 0; i < history::kFieldCount; ++i) {
        QLineEdit *e = Edits[static_cast<size_t>(i)];
        if (i >= shown) {
            e->hide();
            continue;
        }
        const grid::GridColumn c = RxDBGrid1->column(i);
        // Each field is 2 pixels wider than its column and the next one starts 1 pixel before its
        // end, so neighbouring borders overlap. Widths 145 and 125 give fields of 147 and 127
        // pixels, at x and x + 146, and the third starts at x + 272. A hidden column takes no
        // space.
        const int width = c.visible ? c.width + 2 : 0;
        e->setGeometry(x, 0, width, h);
        e->setVisible(width > 0);
        if (width > 0)
            x += width - 1;
    }
}

// Gives the field to focus when the user leaves the grid upwards. Several columns share one: both
// quantities lead to E_SHIYO, the rates and prices to E_TANI, and columns not named here, such as
// "M_DATE", to E_MEMO.
QLineEdit *TF_komoku_rireki::searchFieldOfColumn(const QString &field) const
{
    // Finds the field by the object name the constructor took from kSearchFields; if a name there
    // changes, this returns null and the focus stays in the grid.
    auto edit = [this](const char *name) { return findChild<QLineEdit *>(QString::fromLatin1(name)); };
    if (field == u"KOMOKU_NAME")
        return E_KOMOKU_NAME;
    if (field == u"SHIYO" || field == u"M_SU" || field == u"Y_SU")
        return E_SHIYO;
    if (field == u"TANI" || field == u"TEIKA" || field == u"NEBIKI_RITSU" || field == u"SHIKIRI_RITSU" ||
        field == u"M_TANKA" || field == u"Y_TANKA")
        return edit("E_TANI");
    if (field == u"TEKIYO")
        return edit("E_TEKIYO");
    if (field == u"HATTYUSAKI_NAME")
        return edit("E_HATTYUSAKI_NAME");
    return edit("E_MEMO");
}

bool TF_komoku_rireki::eventFilter(QObject *watched, QEvent *event)
{
    if (!RxDBGrid1)  // still being built
        return QDialog::eventFilter(watched, event);
    if (watched == RxDBGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The zero timer delays the layout until the grid has handled the release itself, so the
        // fields follow the final column widths. Returning false lets the event go on to the grid.
        QTimer::singleShot(0, this, &TF_komoku_rireki::LayoutSearchFields);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Keypad keys carry KeypadModifier even when nothing else is held, so they count as plain too.
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (watched == RxDBGrid1) {
        // From the first row, or with no result, Up goes to the search field belonging to the
        // selected column. The key is consumed even if there is no such field.
        if (key->key() == Qt::Key_Up && plain && (!result_.Active() || result_.RecNo() <= 1)) {
            if (QLineEdit *e = searchFieldOfColumn(RxDBGrid1->SelectedFieldName()))
                e->setFocus();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && plain) {
            // Enter steps one column to the right and stops at the end: with twenty columns, index
            // 19 gives 20, which is out of range, and the selection stays.
            const int next = RxDBGrid1->SelectedIndex() + 1;
            if (next < RxDBGrid1->columnCount())
                RxDBGrid1->SetSelectedIndex(next);
            return true;
        }
        // Consumed so that these keys never reach the grid's own handling; the found rows are only
        // for reading.
        if ((key->key() == Qt::Key_Insert && plain) ||
            (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier))
            return true;
        return false;
    }
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (!e || !plain)
        return QDialog::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Down:
        RxDBGrid1->setFocus();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Qt's focus chain skips disabled widgets, so in partial mode Enter jumps over the number
        // fields.
        focusNextChild();
        return true;
    case Qt::Key_Left:
        // Left and Right change the field only when it is empty; with text in it they keep moving
        // the cursor.
        if (e->text().isEmpty()) {
            focusPreviousChild();
            return true;
        }
        break;
    case Qt::Key_Right:
        if (e->text().isEmpty()) {
            focusNextChild();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- lifecycle

void TF_komoku_rireki::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive several show events, for example after being hidden. The set-up and the
    // first search below run only for the first one.
    if (shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    // Column widths are adjusted only while no saved layout exists, as this would otherwise
    // override the widths the user left behind.
    if (!QFile::exists(TMultiTitleJvDBGrid::LayoutFilePath(QString::fromLatin1(kFormName))))
        MainHelpers::GRID_COLWIDTH_CONTROL(RxDBGrid1, QStringLiteral("TEKIYO"), 0, [this](int column) {
            const QList<grid::GridColumn> cols = RxDBGrid1->columns();
            return column >= 0 && column < cols.size() ? cols[column].fieldName : QString();
        });
    A_EXEC_SQLExecute();
    // Must follow the search, since the focus depends on its outcome: with rows found, the
    // transfer keys work at once because canTransfer wants the focus in the grid. Otherwise the
    // cursor goes to the end of the item name, without selecting it.
    if (result_.Active() && !result_.IsEmpty()) {
        RxDBGrid1->setFocus();
    } else {
        E_KOMOKU_NAME->setFocus();
        E_KOMOKU_NAME->end(false);
    }
    LayoutSearchFields();
    MainHelpers::FORM_POSITION_CHK(this);
}

// Both accept() and reject() end here, so the column layout is saved however the dialog is closed.
// The window position is written separately, in the destructor.
void TF_komoku_rireki::done(int result)
{
    // Written only when the settings say so (GridSave); errors are ignored.
    RxDBGrid1->SaveLayout(QString::fromLatin1(kFormName));
    QDialog::done(result);
}

void TF_komoku_rireki::readPosition()
{
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), false)) {
        const auto [t, l, w, h] = reg.ReadBounds();
        // Stored bounds count only if all four values could be read. They are raised to the
        // minimum size, so a stored 150 x 80 opens as 184 x 100. In any other case the dialog
        // opens at 900 x 420, centred on the editor.
        if (t && l && w && h) {
            setGeometry(*l, *t, std::max(184, *w), std::max(100, *h));
            return;
        }
    }
    resize(900, 420);
    const QRect owner = editor_.geometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
}

void TF_komoku_rireki::writePosition() const
{
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    const QRect g = geometry();
    // The order top, left, width, height has to match the one readPosition unpacks.
    reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
}
