/*
 * Builds the list window over T_FORMAT by handing the shared master window a spec of callbacks,
 * then adds kind tabs, copying a format together with its template books, and pointing stored
 * template paths at another folder. The callbacks read live state: the list statement takes its
 * filter from the selected tab, and the record dialog takes a new format's kind from NewKind(),
 * which InsertKind overrides for one call. Copying and the folder change clear REPAINT_FLG while
 * they work on the list and set it again afterwards. After a stored change the lookup formats are
 * refreshed too, so that other users of the lookup see the new rows.
 */
#include "masters/format_window.h"

#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/report_formats.h"
#include "masters/format_dialogs.h"
#include "masters/format_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTemporaryFile>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace masters {

// The open list window. The constructor sets it and the destructor clears it; the list statement
// reads it to find the selected tab, so it has to cope with null.
TF_format *F_format = nullptr;

namespace rf = report_formats;

namespace {

// Serves both the formats and the budget print row: passed to FailureText when saving fails, and
// shown as it is when the budget print data cannot be opened.
const QString kConflictText = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。\r\n"
    "編集を中止して再度開き直してください。");
const QString kFolderNotWritableText = QStringLiteral("フォルダに書き込めません。");
const QString kCopyQuestion = QStringLiteral("テンプレートファイル（エクセル）もコピーしますか？");
const QString kOutsideFolderText =
    QStringLiteral("テンプレートファイルのコピーは、コピー元と同じフォルダにのみ作成できます。");
const QString kCopyFailedText = QStringLiteral("テンプレートファイルのコピーに失敗しました。");
const QString kBudgetDoneText = QStringLiteral("実行予算書のパスを更新しました。");
const QString kFolderDialogTitle = QStringLiteral("テンプレートファイルの保存されているフォルダの選択");

// The tabs and the kind each lists.
struct Tab {
    // UTF-8 bytes, so it has to be decoded with fromUtf8; the letter after & is the tab's keyboard
    // mnemonic.
    const char *caption;
    QString kind;
};
// The position here is the tab index that TabKind looks up, so tabs and kinds stay in step only
// through this one array. The first entry's empty kind means no filter.
const Tab kTabs[] = {{"すべて(&A)", QString()},
                     {"見積書(&M)", rf::kEstimate},
                     {"請求書(&S)", rf::kInvoice},
                     {"注文書(&T)", rf::kOrder},
                     {"注文請書(&U)", rf::kAcknowledgement}};

// The exported columns in the order of the CSV, with their headers.
const std::pair<const char *, const char *> kExported[] = {
    {"FORMAT_CD", "コードNo"},
    {"FORMAT_NAME", "書式名"},
    {"FORMAT_KUBUN", "書式分類"},
    {"XLS_PATH1", "xlsxファイル（消費税出力）"},
    {"XLS_PATH2", "xlsxファイル（消費税別途）"},
    {"FUNC_FLG", "セルに数式を埋込む"},
    {"TANKA_FLG", "数量が1の単価を印刷"},
    {"DTL_ON_HYOSHI_FLG", "表紙シートに内訳を印刷"},
    {"Y_FLG", "実行予算のみも印刷"},
    {"HIDE_CHILD_PRINT_FLG", "印刷する階層"},
    {"DTL_NOT_KAIPAGE_FLG", "改ページせず内訳を印刷"},
    {"H_FUKURIHI_DTL_FLG", "法定福利費明細印刷"},
    {"MIDASHI_B_FLG", "見出し装飾（太字）"},
    {"MIDASHI_I_FLG", "見出し装飾（斜体）"},
    {"MIDASHI_U_FLG", "見出し装飾（下線）"},
    {"MIDASHI_FONT", "見出し装飾（フォント）"},
    {"KEI_FLG", "計装飾"},
    {"KEI_B_FLG", "計装飾（太字）"},
    {"KEI_I_FLG", "計装飾（斜体）"},
    {"KEI_U_FLG", "計装飾（下線）"},
    {"KEI_FONT", "計装飾（フォント）"},
    {"RECORD_SU1", "内訳行数（表紙）"},
    {"RECORD_SU2", "内訳行数（内訳）"},
    {"SU_FORMAT", "数量の表示書式（整数）"},
    {"SU_DECIMAL_FORMAT", "数量の表示書式（小数）"},
    {"TANKA_FORMAT", "単価の表示書式（整数）"},
    {"TANKA_DECIMAL_FORMAT", "単価の表示書式（小数）"},
    {"IMAGE1_XOFF", "印鑑画像（左余白）"},
    {"IMAGE1_YOFF", "印鑑画像（上余白）"},
    {"IMAGE1_WIDTH", "印鑑画像（幅）"},
};

// Sets no title: markSortTitles fills the titles in later from the fields' display labels.
grid::GridColumn column(const char *field, int width, Qt::Alignment a = {})
{
    grid::GridColumn c;
    c.fieldName = QLatin1String(field);
    c.width = width;
    c.alignment = a;
    return c;
}

// The kind's icon: a small coloured tile with the kind's first character.
const QPixmap &kindIcon(const QString &kind)
{
    // Function statics, so the pixmaps come into being at the first paint, when the application
    // object that QPixmap needs exists. A null pixmap marks a tile not drawn yet; each is drawn
    // once and then reused.
    static QPixmap icons[3];
    // Slot 2 takes whatever is neither an estimate nor an invoice, so order forms and
    // acknowledgements share one icon.
    const int i = kind == rf::kEstimate ? 0 : kind == rf::kInvoice ? 1 : 2;
    if (icons[i].isNull()) {
        static const QColor colours[3] = {QColor(0x2e, 0x7d, 0x32), QColor(0x15, 0x65, 0xc0), QColor(0xe6, 0x51, 0x00)};
        static const QString letters[3] = {QStringLiteral("見"), QStringLiteral("請"), QStringLiteral("注")};
        QPixmap p(16, 16);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[i]);
        // The half-pixel inset keeps the antialiased edge inside the 16 by 16 tile: the rectangle
        // runs from 0.5 to 15.5.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
        QFont f = painter.font();
        f.setPixelSize(11);
        f.setBold(true);
        painter.setFont(f);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters[i]);
        painter.end();
        icons[i] = p;
    }
    return icons[i];
}

// Paints the kind's icon in place of its text and the template paths as
// their file names, red when the file is missing, blue when unchecked.
void drawFormatCell(grid::CellDraw &c)
{
    if (!c.gridColumn)
        return;
    const QString field = c.gridColumn->fieldName;
    if (field == QLatin1String("FORMAT_KUBUN")) {
        const QString kind = c.value(field).toString();
        // Emptied even when there is no painter, so that the kind's text never shows in this
        // column.
        c.text.clear();
        if (kind.isEmpty() || !c.painter)
            return;
        // With the text emptied this paints just the cell's background; the icon goes on top, and
        // skipDefault keeps a second default drawing from covering it.
        c.DrawDefault();
        const QPixmap &icon = kindIcon(kind);
        // Centres the 16 pixel icon: a cell starting at 0 and 60 wide gives 0 + 30 - 8 = 22, so
        // the icon covers 22 to 37.
        const int x = c.rect.left() + c.rect.width() / 2 - 8;
        c.painter->drawPixmap(x, c.rect.top() + 1, icon);
        c.skipDefault = true;
        return;
    }
    // Each path column has its own flag column; for other columns the pointer stays null and the
    // cell is drawn as usual.
    const char *flag = field == QLatin1String("XLS_PATH1")   ? "EXISTS_FLG1"
                       : field == QLatin1String("XLS_PATH2") ? "EXISTS_FLG2"
                                                             : nullptr;
    if (!flag)
        return;
    // An empty flag gives red and "×" gives blue; any other value leaves the colour the cell came
    // with.
    const QString mark = c.value(QLatin1String(flag)).toString();
    c.text = TemplateFileName(c.value(field).toString());
    if (mark.isEmpty())
        c.textColor = Qt::red;
    else if (mark == QStringLiteral("×"))
        c.textColor = Qt::blue;
    // Without a painter the file name and the colour are still set, and only the drawing is left
    // out.
    if (!c.painter)
        return;
    // The text is taken out while the default drawing lays down the background, or it would appear
    // twice, and is put back at the end so that the cell still carries the file name.
    const QString text = c.text;
    c.text.clear();
    c.DrawDefault();  // the row's background
    // Saved and restored so that this cell's pen and font do not carry over to whatever is drawn
    // next.
    c.painter->save();
    c.painter->setPen(c.textColor);
    c.painter->setFont(c.font);
    c.painter->drawText(c.rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
    c.painter->restore();
    c.text = text;
    c.skipDefault = true;
}

// Collects everything the shared master window needs to know about formats. Most entries are
// callbacks, evaluated when they are called, so they must allow for a data module that is not
// there.
MasterWindowSpec windowSpec()
{
    MasterWindowSpec s;
    s.formName = QStringLiteral("F_format");
    s.caption = QStringLiteral("書式");
    s.title = QStringLiteral("【書式】");
    s.menuTitle = QStringLiteral("書式(&A)");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_FORMAT : nullptr; };
    s.table = QStringLiteral("T_FORMAT");
    s.idField = QStringLiteral("FORMAT_ID");
    s.codeField = QStringLiteral("FORMAT_CD");
    s.searchHead = QStringLiteral("SELECT * FROM T_FORMAT ");
    // F_format is set only in the body of this window's constructor; a statement requested before
    // that lists all kinds. The kind is bound as a parameter rather than written into the SQL.
    s.listStatement = [] {
        SearchStatement st;
        st.sql = QStringLiteral("SELECT * FROM T_FORMAT ");
        const QString kind = F_format ? F_format->TabKind() : QString();
        if (!kind.isEmpty()) {
            st.sql += QStringLiteral("WHERE FORMAT_KUBUN = :FORMAT_KUBUN ");
            st.params.insert(QStringLiteral("FORMAT_KUBUN"), kind);
        }
        return st;
    };
    s.allKeepsKanaRow = true;
    s.columns = {column("FORMAT_KUBUN", 60, Qt::AlignCenter), column("FORMAT_CD", 70, Qt::AlignCenter),
                 column("FORMAT_NAME", 240), column("XLS_PATH1", 220), column("XLS_PATH2", 220)};
    s.labels = {{QStringLiteral("FORMAT_ID"), QStringLiteral("FORMAT_ID"), false},
                {QStringLiteral("BIKOU"), QStringLiteral("備考"), false},
                {QStringLiteral("EXISTS_FLG1"), QStringLiteral("EXISTS_FLG1"), false},
                {QStringLiteral("EXISTS_FLG2"), QStringLiteral("EXISTS_FLG2"), false}};
    // One table gives both the labels and the export order, so a column added to kExported gets
    // its header and its place in the CSV together.
    for (const auto &[field, label] : kExported) {
        s.labels.append({QLatin1String(field), QString::fromUtf8(label), true});
        s.exportOrder << QLatin1String(field);
    }
    s.recordDialog = [](TMasterWindow &w, const QString &id, const QString &code) -> std::optional<QString> {
        // The cast holds because this spec is passed on only by TF_format's own constructor.
        auto &self = static_cast<TF_format &>(w);
        FormatEditRequest rq;
        // An empty id asks for a new format. Its kind comes from a kind-specific insert or the
        // selected tab; on the tab for all kinds neither gives one, so the user is asked, and
        // leaving that dialog without a kind ends the insert with nullopt.
        if (id.isEmpty()) {
            rq.mode = FormatEditRequest::New;
            rq.kind = self.NewKind();
            if (rq.kind.isEmpty()) {
                TF_format_select select(&self);
                select.exec();
                self.update();
                rq.kind = select.FORMAT_KUBUN;
            }
            if (rq.kind.isEmpty())
                return std::nullopt;
        } else {
            rq.mode = FormatEditRequest::Edit;
            rq.formatId = id;
            rq.oldCd = code;
            // Read from the current row and not looked up by id, so the caller must have the list
            // standing on the row it passes.
            rq.kind = self.DataSet()->FieldByName(QStringLiteral("FORMAT_KUBUN")).AsString();
        }
        return RunFormatEditor(&self, rq);
    };
    s.deleteQuestion = QStringLiteral(
        "選択している書式を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。\r\n"
        "　　使用されている書式は削除されません。");
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->FORMAT_DELETE(id); };
    // True blocks the deletion. The routine called reports "not used", hence the negation; a
    // missing data module also counts as in use.
    s.inUse = [](const QString &id) {
        // A format whose use cannot be read is kept.
        try {
            return !DM_db_m || !rf::FORMAT_NOT_USED_CHK(DM_db_m->SQLC_DB, id);
        } catch (const std::exception &) {
            return true;
        }
    };
    s.refreshLookup = [] {
        // Only a lookup that is already open is read again; a closed one stays closed.
        if (ds::ClientDataSet *f = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr; f && f->Active())
            f->Refresh();
    };
    s.importCall = QStringLiteral("書式");
    s.gridHint = QStringLiteral("ダブルクリックで選択している書式を編集します。");
    s.insertHint = QStringLiteral("書式を新規登録します。");
    s.loadHint = QStringLiteral("選択している書式を編集します。");
    s.deleteHint = QStringLiteral("選択してい書式を削除します。");
    s.drawCell = &drawFormatCell;
    return s;
}

}  // namespace

// The base is built from the spec first; the body then swaps the kana row for the kind tabs,
// chooses the sort order and adds the format actions. Titles and actions are done here because
// they need the grid, toolbar and menus the base provides.
TF_format::TF_format(QWidget *owner) : TMasterWindow(windowSpec(), owner)
{
    F_format = this;
    setObjectName(QStringLiteral("F_format"));

    // The kind tabs stand where the kana row stands in the other windows.
    TC_KANA->hide();
    PageControl1 = new QTabBar(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDrawBase(false);
    PageControl1->setExpanding(false);
    // A click on a tab leaves the keyboard focus where it was.
    PageControl1->setFocusPolicy(Qt::NoFocus);
    for (const Tab &t : kTabs)
        PageControl1->addTab(QString::fromUtf8(t.caption));
    if (auto *outer = qobject_cast<QVBoxLayout *>(layout()))
        outer->insertWidget(outer->indexOf(P_TITLE) + 1, PageControl1);
    // Connected only after the tabs are added: adding the first tab makes it current and emits
    // currentChanged, which would otherwise start a listing in the middle of construction.
    connect(PageControl1, &QTabBar::currentChanged, this, [this] { A_ALLExecute(); });

    // The list's own order: by kind, then code (or registration).
    ORDER_COLUMN = settings::Current().SortOrder == QStringLiteral("登録順")
                       ? QStringLiteral("FORMAT_KUBUN, FORMAT_ID")
                       : QStringLiteral("FORMAT_KUBUN, FORMAT_CD");
    markSortTitles();
    A_ALL->setText(QStringLiteral("全件表示"));
    A_ALL->setShortcut(QKeySequence());
    buildFormatActions();
}

TF_format::~TF_format()
{
    // Clears the pointer only while it still names this window, so that destroying an older window
    // does not unhook a newer one.
    if (F_format == this)
        F_format = nullptr;
}

// Empty for the first tab, for no current tab (-1) and before the tab bar exists, all of which
// mean every kind. Index 2, for example, gives the invoice kind.
QString TF_format::TabKind() const
{
    const int i = PageControl1 ? PageControl1->currentIndex() : 0;
    return i > 0 && i < int(std::size(kTabs)) ? kTabs[i].kind : QString();
}

// Rebuilds each title from the field's display label, or from the field name when there is no
// dataset, field or label. The kind column gets its ";△" suffix only when the list is not in
// registration order.
void TF_format::markSortTitles()
{
    const bool registration = settings::Current().SortOrder == QStringLiteral("登録順");
    for (int i = 0; i < RxDBGrid1->columnCount(); ++i) {
        const QString field = RxDBGrid1->column(i).fieldName;
        const ds::Field *f = DataSet() ? DataSet()->FindField(field) : nullptr;
        QString title = f && !f->DisplayLabel.isEmpty() ? f->DisplayLabel : field;
        if (!registration && field == QLatin1String("FORMAT_KUBUN"))
            title += QStringLiteral(";△");
        RxDBGrid1->setColumnTitle(i, title);
    }
}

void TF_format::buildFormatActions()
{
    // Fills the member passed by reference and adds the action to the window itself, without which
    // its shortcut would depend on the toolbar or a menu holding it.
    auto make = [this](QAction *&slot, const char *name, const QString &caption, const QString &hint,
                       const QKeySequence &key = {}) {
        slot = new QAction(caption, this);
        slot->setObjectName(QLatin1String(name));
        slot->setToolTip(hint);
        slot->setStatusTip(hint);
        if (!key.isEmpty()) {
            slot->setShortcut(key);
            // The key works only while the focus is in this window or its children, so F4 and F5
            // do not fire from other windows of the main frame.
            slot->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(slot);
        return slot;
    };
    const QString folderHint = QStringLiteral("テンプレートファイルの保存されているフォルダを選択します。");
    make(A_INS_COPY, "A_INS_COPY", QStringLiteral("コピー"),
         QStringLiteral("選択している書式をコピーして新規登録します。"), Qt::Key_F4);
    make(A_CHANGE_PATH, "A_CHANGE_PATH", QStringLiteral("参照"), folderHint, Qt::Key_F5);
    make(A_PATH_SELECT, "A_PATH_SELECT", QStringLiteral("選択"), folderHint);
    make(A_PATH_EDIT, "A_PATH_EDIT", QStringLiteral("入力"),
         QStringLiteral("テンプレートファイルの保存されているフォルダのパスを入力します。"));
    // These three need a current row, so they stay off until RowStates reports rows. The folder
    // action itself stays on; only its two menu entries are switched.
    A_INS_COPY->setEnabled(false);
    A_PATH_SELECT->setEnabled(false);
    A_PATH_EDIT->setEnabled(false);
    // Tool buttons show the icon text and menus the plain text, so the key is spelled out on the
    // toolbar alone.
    A_INS_COPY->setIconText(QStringLiteral("コピー ［F4］"));
    A_CHANGE_PATH->setIconText(QStringLiteral("参照 ［F5］"));
    A_FILE->setIconText(QStringLiteral("ファイル(&F)"));
    A_FILE->setToolTip(QStringLiteral("CSVファイルのインポート・エクスポートを行います。"));
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_PATH_SELECT, &QAction::triggered, this, [this] { A_PATH_SELECTExecute(); });
    connect(A_PATH_EDIT, &QAction::triggered, this, [this] { A_PATH_EDITExecute(); });

    // The names below are matched to these entries by position, so both arrays have to keep the
    // same order.
    const std::pair<QAction *&, QString> kinds[] = {{A_INSERT_M, rf::kEstimate},
                                                    {A_INSERT_S, rf::kInvoice},
                                                    {A_INSERT_T, rf::kOrder},
                                                    {A_INSERT_U, rf::kAcknowledgement}};
    const char *names[] = {"A_INSERT_M", "A_INSERT_S", "A_INSERT_T", "A_INSERT_U"};
    int n = 0;
    for (const auto &[slot, kind] : kinds) {
        make(slot, names[n++], kind, QString());
        // The kind is captured by copy because the array it comes from ends with this method,
        // while the action lives on.
        connect(slot, &QAction::triggered, this, [this, kind] { InsertKind(kind); });
    }

    PM_PATH = new QMenu(this);
    PM_PATH->setObjectName(QStringLiteral("PM_PATH"));
    PM_PATH->addActions({A_PATH_SELECT, A_PATH_EDIT});
    A_CHANGE_PATH->setMenu(PM_PATH);
    // F5 drops the menu down under the toolbar button.
    connect(A_CHANGE_PATH, &QAction::triggered, this, [this] {
        // Drops the menu at the button's lower left corner: for a button 30 high, at (0, 30)
        // within it. If the toolbar has no visible button for the action, the menu opens at the
        // mouse pointer.
        QWidget *button = ToolBar->widgetForAction(A_CHANGE_PATH);
        PM_PATH->popup(button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                     : QCursor::pos());
    });

    // Toolbar: コピー after 削除, 参照 after ファイル.
    auto insertAfter = [this](QAction *after, QAction *a) {
        // Qt can only insert before an action, so the right-hand neighbour is looked up; when the
        // action is last or not found, the new one goes to the end.
        const QList<QAction *> all = ToolBar->actions();
        const qsizetype i = all.indexOf(after);
        if (i >= 0 && i + 1 < all.size())
            ToolBar->insertAction(all.at(i + 1), a);
        else
            ToolBar->addAction(a);
    };
    insertAfter(A_DELETE, A_INS_COPY);
    insertAfter(A_FILE, A_CHANGE_PATH);
    if (auto *b = qobject_cast<QToolButton *>(ToolBar->widgetForAction(A_CHANGE_PATH)))
        b->setPopupMode(QToolButton::InstantPopup);

    // Main menu: コピー after 削除; 参照 in a group before Excel出力;
    // エクスポート before インポート.
    {
        const QList<QAction *> all = MainMenu->actions();
        // An action that is last makes value() return null, and inserting before null appends. If
        // it is not found, the index is -1 and the new action goes in front of the first.
        const qsizetype i = all.indexOf(A_DELETE);
        MainMenu->insertAction(all.value(i + 1), A_INS_COPY);
        // Both insertions go directly before A_EXCEL, so their order matters: the folder action
        // first, then the separator, which ends up between the two.
        MainMenu->insertAction(A_EXCEL, A_CHANGE_PATH);
        MainMenu->insertSeparator(A_EXCEL);
        MainMenu->removeAction(A_IMPORT);
        // The list is read again because taking A_IMPORT out may have shifted the positions.
        const QList<QAction *> now = MainMenu->actions();
        MainMenu->insertAction(now.value(now.indexOf(A_CSV_OUT) + 1), A_IMPORT);
    }
    // The grid's pop-up: コピー after 削除.
    if (QMenu *popup = RxDBGrid1->popupMenu()) {
        const QList<QAction *> all = popup->actions();
        popup->insertAction(all.value(all.indexOf(A_DELETE) + 1), A_INS_COPY);
    }
}

// Switches the actions that work on a row. A_INS_COPY stands for all three in the check, since
// buildFormatActions creates them together.
void TF_format::RowStates(int rows)
{
    if (!A_INS_COPY)
        return;
    A_INS_COPY->setEnabled(rows > 0);
    A_PATH_SELECT->setEnabled(rows > 0);
    A_PATH_EDIT->setEnabled(rows > 0);
}

void TF_format::refreshFormatLookup()
{
    if (Spec().refreshLookup)
        Spec().refreshLookup();
}

void TF_format::InsertKind(const QString &kind)
{
    // The base's insert asks the record dialog, which takes this kind.
    pendingKind_ = kind;
    // The kind must last only for this one insert. It is cleared on an exception too, or the next
    // ordinary insert would silently use it instead of the tab's kind.
    try {
        A_INSERTExecute();
    } catch (...) {
        pendingKind_.clear();
        throw;
    }
    pendingKind_.clear();
}

// A pending kind wins over the tab. The result is empty when neither gives one, which makes the
// record dialog ask for a kind.
QString TF_format::NewKind() const { return pendingKind_.isEmpty() ? TabKind() : pendingKind_; }

// ---------------------------------------------------------------- copy

bool TF_format::CopyTemplateBook(const QString &source, const QString &target, QString *why)
{
    // Every failure leaves through here, so the reason reaches the caller when it passed a place
    // for it. The copy is written to a temporary file and renamed at the end, so a half-written
    // book never stands under the target name.
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // Reports success without copying, so a caller that needs to know whether the file is new must
    // look before the call.
    if (QFileInfo::exists(target))
        return true;  // the user chose to use it as it is
    const QFileInfo src(source);
    if (!src.isFile())
        return fail(QStringLiteral("コピー元のファイルが見つかりません。"));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const QFileInfo dst(target);
    // Created in the target's own folder, so that the final rename stays within one file system.
    QTemporaryFile tmp(dst.absolutePath() + QStringLiteral("/.qv_copy_XXXXXX"));
    if (!tmp.open())
        return fail(tmp.errorString());
    while (!in.atEnd()) {
        // Reads 64 KiB at a time: a book of 150,000 bytes comes in pieces of 65,536, 65,536 and
        // 18,928 bytes.
        const QByteArray chunk = in.read(1 << 16);
        // An empty read is a failure only together with an error state; otherwise the loop
        // condition decides.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString());
        if (tmp.write(chunk) != chunk.size())
            return fail(tmp.errorString());
    }
    // Brings out write errors still held in the buffer, such as a full disk, before the file gets
    // its final name.
    if (!tmp.flush())
        return fail(tmp.errorString());
    // A temporary file starts out private to its owner. The copy takes over the source's
    // permissions, and the owner can read and write it even when the source is read-only.
    tmp.setPermissions(src.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    tmp.close();
    // The temporary file is ours to remove from here on: after a rename it
    // would otherwise take the copy with it.
    const QString tmpName = tmp.fileName();
    tmp.setAutoRemove(false);
    // rename never replaces: a file that appeared meanwhile stays as it is
    if (!QFile::rename(tmpName, target)) {
        // Automatic removal is off by now, so the temporary file has to be deleted by hand.
        QFile::remove(tmpName);
        return fail(QStringLiteral("ファイルを作成できません。"));
    }
    return true;
}

// Settles the paths the copy will name, copying the books first if wanted, then opens the editor
// on the current row as its source. The row itself is stored only by the editor.
void TF_format::A_INS_COPYExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty() || !connectionCheck())
        return;
    selectCurrentAlone();
    RxDBGrid1->viewport()->update();
    const QString kind = d->FieldByName(QStringLiteral("FORMAT_KUBUN")).AsString();
    const QString old1 = d->FieldByName(QStringLiteral("XLS_PATH1")).AsString();
    const QString old2 = d->FieldByName(QStringLiteral("XLS_PATH2")).AsString();
    // Only estimates have a second book to copy; for other kinds the stored second path is passed
    // on unchanged.
    const bool estimate = kind == rf::kEstimate;
    QString path1 = old1, path2 = old2;
    // The books copied for this format: removed again when the format is
    // not stored (中止 in the editor, or the second copy failing), so that
    // no book is left behind that no format names. A copy never replaces a
    // file, so what is removed is only what was made here.
    QStringList made;
    const auto removeMade = [&made] {
        for (const QString &file : made)
            QFile::remove(file);
        made.clear();
    };

    // Answering no keeps both paths, so the new format shares its books with the format it was
    // copied from.
    if (MessageBox::confirm(kCopyQuestion, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) ==
        MessageBox::Result::Yes) {
        // Checked before the name dialog, while no file has been made yet; an estimate needs both
        // of its books.
        if (old1.isEmpty() || (estimate && old2.isEmpty())) {
            MessageBox::warning(kNoSourceTemplateText, this);
            return;
        }
        TF_format_filename names(kind, old1, old2, this);
        names.exec();
        update();
        if (!names.OK_FLG)
            return;
        std::vector<std::pair<QString, QString>> copies{{old1, names.NEW_PATH1}};
        if (estimate)
            copies.emplace_back(old2, names.NEW_PATH2);
        for (const auto &[from, to] : copies) {
            // A copy is made beside its source book, never elsewhere.
            if (TemplateFolderOf(to) != TemplateFolderOf(from) || TemplateFileName(to).isEmpty()) {
                MessageBox::warning(kOutsideFolderText, this);
                return;
            }
            QString why;
            bool ok = false;
            // Has to be read before the copy, since afterwards the file exists in either case.
            const bool existed = QFileInfo::exists(to);  // used as it is: not ours to remove
            {
                // The inner block ends the wait cursor before a message box can open.
                WaitCursor wait;
                ok = CopyTemplateBook(from, to, &why);
            }
            if (!ok) {
                removeMade();
                MessageBox::error(kCopyFailedText + QStringLiteral("\r\n\r\n") + from + QStringLiteral("\r\n→ ") + to +
                                      QStringLiteral("\r\n\r\n") + why,
                                  this);
                return;
            }
            if (!existed)
                made << to;
        }
        // The new paths are taken over only once each needed copy has succeeded.
        path1 = names.NEW_PATH1;
        if (estimate)
            path2 = names.NEW_PATH2;
    }

    FormatEditRequest rq;
    rq.mode = FormatEditRequest::Copy;
    rq.kind = kind;
    rq.copyFrom = d;
    rq.xlsPath1 = path1;
    rq.xlsPath2 = path2;
    REPAINT_FLG = false;
    std::optional<QString> saved;
    {
        WaitCursor wait;
        saved = RunFormatEditor(this, rq);
    }
    update();
    // The result carries the new row's FORMAT_ID, which lets the reloaded list stand on the copy.
    // Without a result the books made here are deleted; ones that already existed are not in the
    // list and stay.
    if (saved) {
        refreshFormatLookup();
        refreshTo(*saved);
    } else {
        removeMade();
    }
    REPAINT_FLG = true;
}

// ---------------------------------------------------------------- template folder

void TF_format::A_PATH_EDITExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    TF_format_path dialog(this);
    dialog.exec();
    update();
    // A typed folder gets the same checks as a chosen one, because both go through
    // TEMPLATE_FOLDER_CHANGE.
    if (dialog.OK_FLG)
        TEMPLATE_FOLDER_CHANGE(dialog.NEW_PATH);
}

void TF_format::A_PATH_SELECTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    // The dialog starts in the folder of the current row's first book.
    const QString start = TemplateFolderOf(d->FieldByName(QStringLiteral("XLS_PATH1")).AsString());
    // ChooseFolder, when set, answers in place of the system dialog. An empty result means
    // cancelled and changes nothing.
    const QString chosen = ChooseFolder ? ChooseFolder(this, kFolderDialogTitle, start)
                                        : QFileDialog::getExistingDirectory(this, kFolderDialogTitle, start);
    update();
    if (!chosen.isEmpty())
        TEMPLATE_FOLDER_CHANGE(chosen);
}

// Rewrites paths only; no file is moved, so the books must already lie in the new folder. It goes
// through the rows the list holds at the moment. True means the formats were stored, whatever
// became of the budget path afterwards; false means a check or the saving failed.
bool TF_format::TEMPLATE_FOLDER_CHANGE(const QString &NewFolder)
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !DM_db_m)
        return false;
    const QFileInfo folder(NewFolder);
    if (NewFolder.isEmpty() || !folder.isDir()) {
        MessageBox::warning(kFolderNotFoundText, this);
        return false;
    }
    if (!folder.isWritable()) {
        MessageBox::warning(kFolderNotWritableText + QStringLiteral("\r\n\r\n") + NewFolder, this);
        return false;
    }
    // The path in NewFolder of a stored path's file, when that file exists.
    auto moved = [&](const QString &stored) -> std::optional<QString> {
        // A stored path ending in a.xlsx becomes a.xlsx in NewFolder if that file is there;
        // otherwise the result is empty and the stored path stays. The names "." and ".." are
        // turned away because they would mean a folder.
        const QString name = TemplateFileName(stored);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return std::nullopt;
        const QString path = JoinTemplatePath(NewFolder, name);
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        return path;
    };

    // The loop below runs to the end of the list, so the current row is remembered to return to
    // it.
    const QString keep = currentId();
    int count = 0;
    REPAINT_FLG = false;
    bool stored = false;
    {
        WaitCursor wait;
        ds::ControlsOff frozen(*d);
        d->First();
        while (!d->Eof()) {
            // One edit covers both path columns, so a row is posted once at most, and a row with
            // nothing to change is never put into edit mode.
            bool editing = false;
            for (const char *name : {"XLS_PATH1", "XLS_PATH2"}) {
                ds::Field &f = d->FieldByName(QLatin1String(name));
                const std::optional<QString> path = moved(f.AsString());
                if (!path)
                    continue;
                // Counts paths whose file was found, not rows, and includes those that already
                // point there: an estimate with both books found adds 2 even if only one path is
                // rewritten.
                ++count;
                if (f.AsString() == *path)
                    continue;
                if (!editing)
                    d->Edit();
                editing = true;
                f.SetAsString(*path);
            }
            if (editing)
                d->Post();
            d->Next();
        }
        // With no pending changes there is nothing to send, which counts as stored and skips the
        // database.
        stored = d->ChangeCount() == 0 ||
                 DM_db_m->RunRoutine(
                     1, [d](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*d, c); }, [d] { d->MergeChangeLog(); });
        // Drops the pending edits, so that the list does not go on showing paths the database did
        // not take.
        if (!stored)
            d->CancelUpdates();
    }
    if (!stored) {
        MessageBox::error(DM_db_m->FailureText(kConflictText, QStringLiteral("書式"), QStringLiteral("実行")), this);
        // Reads the stored rows again and returns to the remembered row, since a conflict may mean
        // that others changed them.
        refreshFormatLookup();
        refreshTo(keep);
        REPAINT_FLG = true;
        return false;
    }
    if (!keep.isEmpty())
        d->Locate(QStringLiteral("FORMAT_ID"), keep);
    REPAINT_FLG = true;
    RxDBGrid1->viewport()->update();

    const QString question = QString::number(count) +
                             QStringLiteral(" 件更新しました。\r\n\r\n実行予算書テンプレートファイルのパスも更新してよろしいですか？");
    if (MessageBox::confirm(question, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) ==
        MessageBox::Result::Yes) {
        if (ds::ClientDataSet *y = DM_db_m->CDS_YOSAN_PRINT) {
            // Closed and opened again so that the comparison uses the stored row and not an
            // earlier reading.
            y->Close();
            try {
                y->Open(DM_db_m->SQLC_DB);
            } catch (const std::exception &) {
                MessageBox::error(kConflictText, this);
                refreshFormatLookup();
                // Still true, because the formats were already stored before this step.
                return true;
            }
            bool changed = false;
            // Only the first row is looked at. The path is rewritten under the same rule as the
            // formats: the file must exist in the new folder and the path must differ, otherwise
            // nothing is saved and no message follows.
            if (!y->IsEmpty()) {
                y->First();
                ds::Field &f = y->FieldByName(QStringLiteral("XLS_PATH"));
                if (const std::optional<QString> path = moved(f.AsString()); path && *path != f.AsString()) {
                    y->Edit();
                    f.SetAsString(*path);
                    y->Post();
                    changed = true;
                }
            }
            if (changed) {
                const bool ok = DM_db_m->RunRoutine(
                    1, [y](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*y, c); }, [y] { y->MergeChangeLog(); });
                if (ok) {
                    MessageBox::information(kBudgetDoneText, this);
                } else {
                    // The formats keep their new paths even if this fails; only the budget row's
                    // edit is dropped.
                    y->CancelUpdates();
                    MessageBox::error(
                        DM_db_m->FailureText(kConflictText, QStringLiteral("実行予算書書式"), QStringLiteral("実行")),
                        this);
                }
            }
            y->Close();
        }
    }
    refreshFormatLookup();
    return true;
}

// Makes the window available to the main frame under the name "TF_format"; the frame that asks for
// it is passed in as the owner.
void RegisterFormatWindow()
{
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_format"), [](TMainFrame &m) -> QWidget * {
        return new TF_format(&m);
    });
}

}  // namespace masters
