#include "editors/window/command_table.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace window {

namespace {

// The two prefixes include their colon and are cut off by length; the tool bar's place has no path
// and is compared whole.
const QLatin1String kMenu("menu:");
const QLatin1String kPopup("popup:");
const QLatin1String kToolBar("toolbar");

// A tool button with a caption of its own stands for the action through a
// stand-in that follows the action's state and runs it.
QAction *standIn(QAction *action, const QString &caption, QObject *parent)
{
    auto *proxy = new QAction(caption, parent);
    proxy->setIconText(caption);  // the button shows the caption with its mnemonic
    proxy->setObjectName(action->objectName() + QStringLiteral("_TB"));
    // Copies the state but not the text, so the button keeps its own caption when the action's
    // changes. It runs once now and again on each change; the proxy is the context, so following
    // ends when the tool bar deletes it.
    auto follow = [proxy, action] {
        proxy->setEnabled(action->isEnabled());
        proxy->setVisible(action->isVisible());
        proxy->setCheckable(action->isCheckable());
        proxy->setChecked(action->isChecked());
        proxy->setToolTip(action->toolTip());
        proxy->setIcon(action->icon());
    };
    follow();
    QObject::connect(action, &QAction::changed, proxy, follow);
    QObject::connect(action, &QAction::toggled, proxy, follow);
    QObject::connect(proxy, &QAction::triggered, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
    return proxy;
}

}  // namespace

// Built at the first call and then unchanged, so pointers FindSpec returns into it stay valid.
// Names and keys are read as Latin-1 but captions and hints as UTF-8, so Japanese text belongs
// only in the latter two. A row without a fifth value keeps its key while a cell is edited.
const ActionSet &SharedActions()
{
    // name, caption, key, hint, key taken while a cell is edited
    static const ActionSet set = {
        // With keys.
        {"A_SAVE", "保存", "Ctrl+S", "保存します。"},
        {"A_UNDO", "元に戻す(&U)", "Ctrl+Z", "直前の操作を行単位で元に戻します。"},
        {"A_PRINT", "印刷", "F11", "帳票の印刷プレビューを実行します。", true},
        {"A_EXCEL", "Excelファイル", "F9", "帳票のExcelファイルを作成します。", true},
        {"A_EXPORT", "エクスポート", "Ctrl+E", "データをエクスポートします。"},
        {"A_ADDRESS", "住所(&A)", "Alt+A", "顧客の住所を入力します。"},
        {"A_INSERT", "行の挿入", "F1", "選択している行の直前に行を挿入します。", true},
        {"A_APPEND", "行の追加", "Shift+F1", ""},
        {"A_DELETE", "行の削除", "F3", "選択している行を削除します。", true},
        {"A_LIST", "マスタリスト・電卓", "F4", "マスタのリストを表示します。"},
        {"A_KEI_POPUP", "計の追加", "F5", "選択している行の直後に計を追加します。", true},
        {"A_BUZAI_LIST", "部材リスト", "F6", "部材リストを表示します。", true},
        {"A_IKKATSU", "一括設定", "F7", "一括設定します。", true},
        {"A_COPY", "複写", "F8", "", true},
        {"A_UCHIWAKE_PRIOR", "前の内訳", "Shift+Up", ""},
        {"A_UCHIWAKE_NEXT", "次の内訳", "Shift+Down", ""},
        {"A_VST_UP", "上位の階層", "Shift+Left", ""},
        {"A_VST_DOWN", "下位の階層", "Shift+Right", ""},
        {"A_MOVE_UP", "行を上へ移動", "Ctrl+Shift+Up", "選択している行を上へ移動します。"},
        {"A_MOVE_DOWN", "行を下へ移動", "Ctrl+Shift+Down", "選択している行を下へ移動します。"},
        {"A_REC_COPY", "行のコピー", "Ctrl+Shift+C", "選択している行をコピーします。"},
        {"A_REC_CUT", "行の切り取り", "Ctrl+Shift+X", ""},
        {"A_REC_PASTE", "コピーした行の貼り付け", "Ctrl+Shift+V", "コピーした行を貼り付けます。"},
        {"A_REC_COPY_INSERT", "コピーした行の挿入", "Ctrl+Shift+B", "コピーした行を挿入します。"},
        {"A_CLEAR", "行のクリア", "Ctrl+Shift+D", ""},
        {"A_SERCH", "検索", "Ctrl+F", "内訳を検索します。"},
        {"A_KOMOKU_NO", "No", "Ctrl+N", "Noに連番を振ります。"},
        {"A_TREE_VISIBLE", "ツリー", "Ctrl+Shift+N", "ツリービューの表示・非表示を切り替えます。"},
        {"A_TOTAL_VISIBLE", "値引・合計", "Ctrl+Shift+M", "総合計の表示・非表示を切り替えます。"},
        {"A_TEIKA_VISIBLE", "定価", "Ctrl+Shift+H", "定価の表示を切り替えます。"},
        {"A_IMEMODE", "A_IMEMODE", "Alt+F12", ""},
        {"A_DUMMY", "Ctrl+Tabキャンセラー", "Ctrl+Tab", ""},
        {"A_DUMMY2", "Shift+Ctrl+Tabキャンセラー", "Ctrl+Shift+Tab", ""},

        // On the menus, the tool bar or the pop-ups without a key.
        {"A_AUTO_SAVE", "自動保存", "", "自動保存機能を有効にします。"},
        {"A_DB_CON_CHK", "サーバ接続確認", "", ""},
        {"A_ALL_RECALC", "再集計", "", "合計の再集計を行います。"},
        {"A_IMPORT", "インポート", "", "データをインポートします。"},
        {"A_LOCK", "ロック", "", ""},
        {"A_UNLOCK", "解除", "", ""},
        {"A_MEMO", "プロパティ", "", "プロパティを表示します。"},
        {"A_SYOKEIHI", "諸経費", "", ""},
        {"A_SYOKEI", "小計", "", "選択している行の直後に小計行を追加します。"},
        {"A_GOKEI", "合計", "", "合計を追加します。"},
        {"A_CLIPBRD_COPY", "クリップボードへ行をコピー", "", ""},
        {"A_EDIT", "行の設定", "", ""},
        {"A_BUZAI_APPEND", "部材マスタへ登録", "", ""},
        {"A_HYOSHI", "表紙(&H)", "", ""},
        {"A_UCHIWAKE", "内訳(&U)", "", ""},
        {"A_VIEW_COLUMN", "表示項目の設定", "", ""},
        {"A_DEFAULT_COLOR", "色 - 標準", "", ""},
        {"A_PRINT_COLOR", "色 - 印刷", "", ""},
        {"A_FULLEXPAND", "ツリーをすべて展開", "", ""},
        {"A_FULLCOLLAPSE", "ツリーを折りたたむ", "", ""},
        {"A_MANUAL", "マニュアル", "", "PDFファイルのマニュアルを表示します。"},
        {"A_HOMEPAGE", "ホームページ", "", "ホームページを表示します。"},
        {"A_OUTPUT_DROPDOWN", "書出し", "", "帳票をファイルに書き出します。"},
        {"A_COMMIT", "登録", "", ""},
        {"A_CANCEL", "中止", "", ""},
        {"A_PAGE_CHANGE", "頁切替(&P)", "", ""},
        {"A_CALCULATOR", "電卓", "", ""},
        {"A_SYOKEIHI_LOAD", "諸経費行の修正", "", ""},
        {"A_TENKI_KUBUN_EDIT", "下層金額の転記先を変更", "", ""},
        {"A_KINGAKU_RECALC", "金額の再計算", "", ""},
        {"A_CLIPBRD_PASTE", "クリップボードから貼り付け", "", "選択している位置にクリップボードからデータを挿入します。"},
        {"A_HASU_SYORI", "計算方法の設定", "", "単価の区分と端数処理方法を設定します。"},

        // On no menu: run by the window, its questions and its fields.
        {"A_INS_COPY", "A_INS_COPY", "", ""},
        {"A_LOCATE", "A_LOCATE", "", ""},
        {"A_RE_MAKE_VST", "A_RE_MAKE_VST", "", ""},
        {"A_KOMOKU_LIST", "A_KOMOKU_LIST", "", ""},
        {"A_SHIYO_LIST", "A_SHIYO_LIST", "", ""},
        {"A_TANI_LIST", "A_TANI_LIST", "", ""},
        {"A_TEKIYO_LIST", "A_TEKIYO_LIST", "", ""},
        {"A_MIDASHI_KOMOKU_LIST", "A_MIDASHI_KOMOKU_LIST", "", ""},
        {"A_KOJI_LIST", "A_KOJI_LIST", "", ""},
        {"A_SYAIN_LIST", "A_SYAIN_LIST", "", ""},
        {"A_JYOKYO_FLG_LIST", "A_JYOKYO_FLG_LIST", "", ""},
        {"A_FORMAT_LIST", "A_FORMAT_LIST", "", ""},
        {"A_MATH", "A_MATH", "", ""},
        {"A_ROUMUHI_EDIT_CHANGE", "A_ROUMUHI_EDIT_CHANGE", "", ""},
        {"A_NO_CHECK", "A_NO_CHECK", "", ""},
        {"A_TITLE_WRITE", "A_TITLE_WRITE", "", ""},
        {"A_CUST_LIST", "A_CUST_LIST", "", ""},
        {"A_ACTION_CONTROL", "A_ACTION_CONTROL", "", ""},
        {"A_EDIT_FONT_COLOR_CHANGE", "A_EDIT_FONT_COLOR_CHANGE", "", ""},
        {"A_JYOKYO_FLG_FONT_COLOR", "A_JYOKYO_FLG_FONT_COLOR", "", ""},
        {"A_IMAGE_LOAD", "A_IMAGE_LOAD", "", ""},
        {"A_BRING_TO_FRONT", "A_BRING_TO_FRONT", "", ""},
        {"A_BUTTONSTYLE_CONTROL", "A_BUTTONSTYLE_CONTROL", "", ""},
        {"A_BUF_R_INI", "A_BUF_R_INI", "", ""},
    };
    return set;
}

ActionSet WithSharedRows(std::initializer_list<ActionSpec> rows)
{
    ActionSet set;
    set.reserve(rows.size());
    for (const ActionSpec &row : rows) {
        // A row with a caption is the kind's own and is taken as it stands; it needs a key and a
        // hint too, at least "", because MakeActions dereferences both.
        if (row.caption) {
            set.push_back(row);
            continue;
        }
        // The whole shared row is copied, so flags set on a row without a caption are not carried
        // over. An unknown name stops a debug build and is dropped otherwise; passing it on would
        // hand MakeActions null texts.
        const ActionSpec *shared = FindSpec(SharedActions(), QString::fromLatin1(row.name));
        Q_ASSERT_X(shared, "WithSharedRows", row.name);
        if (shared)
            set.push_back(*shared);
    }
    return set;
}

// Goes through the table once, so the order of rows is the order on screen, and a menu stands
// where its first row appears.
CommandBars BuildCommands(QWidget &window, const CommandTable &table, const ActionFinder &find)
{
    CommandBars bars;
    // The key keeps the prefix, so a menu and a pop-up with the same path stay apart.
    QHash<QString, QMenu *> menus;  // by full path ("menu:ファイル(&F)/PC")

    // The menu at `path`, made with its parents as needed.
    std::function<QMenu *(const QString &)> menuAt = [&](const QString &path) -> QMenu * {
        if (QMenu *m = menus.value(path))
            return m;
        // Any path that does not start with the menu prefix is cut as a pop-up path, so the caller
        // must have checked the prefix.
        const bool isMenu = path.startsWith(kMenu);
        const QString rest = path.mid(isMenu ? kMenu.size() : kPopup.size());
        const qsizetype slash = rest.lastIndexOf(u'/');
        QMenu *m = nullptr;
        // No slash means a top level: a menu's text is its caption, while a pop-up's is only its
        // name, under which callers find it.
        if (slash < 0) {
            if (isMenu) {
                if (!bars.menuBar) {
                    bars.menuBar = new QMenuBar(&window);
                    bars.menuBar->setObjectName(QStringLiteral("MainMenu"));
                }
                m = bars.menuBar->addMenu(rest);
            } else {
                m = new QMenu(&window);
                m->setObjectName(rest);
                bars.popups.insert(rest, m);
            }
        } else {
            // Cuts the last part off the full path. For "menu:A/B" the rest is "A/B" with its
            // slash at 1, so 8 - (3 - 1) = 6 characters remain, "menu:A"; the submenu is then
            // added as "B". The recursion makes missing parents first.
            QMenu *parent = menuAt(path.left(path.size() - (rest.size() - slash)));
            m = parent->addMenu(rest.mid(slash + 1));
        }
        menus.insert(path, m);
        return m;
    };

    for (const CommandEntry &e : table) {
        const QString where = QString::fromUtf8(e.where);
        const bool separator = qstrcmp(e.action, "-") == 0;
        QAction *action = separator ? nullptr : find(QString::fromLatin1(e.action));
        // Skipped before any bar or menu is made, so a menu whose commands are all unknown does
        // not appear. A separator passes this test and does create its menu.
        if (!separator && !action)
            continue;
        if (where == kToolBar) {
            if (!bars.toolBar) {
                bars.toolBar = new QToolBar(&window);
                bars.toolBar->setObjectName(QStringLiteral("ToolBar1"));
                bars.toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
                bars.toolBar->setMovable(false);
                bars.toolBar->setFloatable(false);
            }
            if (separator) {
                bars.toolBar->addSeparator();
                continue;
            }
            QAction *shown = e.caption ? standIn(action, QString::fromUtf8(e.caption), bars.toolBar) : action;
            bars.toolBar->addAction(shown);
            // The button exists only once the action has been added, hence the order. The name is
            // what TCommandSet::dropDown searches for.
            if (e.object)
                if (QWidget *button = bars.toolBar->widgetForAction(shown))
                    button->setObjectName(QString::fromLatin1(e.object));
            continue;
        }
        // A place of no known kind is ignored; menuAt would take it for a pop-up.
        if (!where.startsWith(kMenu) && !where.startsWith(kPopup))
            continue;
        QMenu *m = menuAt(where);
        if (separator)
            m->addSeparator();
        else
            m->addAction(action);
    }
    return bars;
}

void DropDownUnder(QMenu &menu, QWidget *button)
{
    // The button's lower left corner in screen coordinates. A hidden button, such as one pushed
    // into the tool bar's overflow, has no useful place, so the pointer is used.
    const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                    : QCursor::pos();
    menu.popup(at);
}

void AttachPopup(QWidget &target, QMenu &menu, std::function<void()> before)
{
    // With this policy the widget emits the signal below instead of handling the request itself.
    target.setContextMenuPolicy(Qt::CustomContextMenu);
    auto *area = qobject_cast<QAbstractScrollArea *>(&target);
    // The menu is the context, so the connection ends when either the menu or the target is
    // deleted.
    QObject::connect(&target, &QWidget::customContextMenuRequested, &menu,
                     [&target, &menu, area, before = std::move(before)](const QPoint &pos) {
                         // Runs before the menu opens, so the entries appear with their current
                         // state.
                         if (before)
                             before();
                         // A scroll area reports the place in its viewport.
                         const QWidget *from = area ? area->viewport() : &target;
                         menu.popup(from->mapToGlobal(pos));
                     });
}

// Collects the window's named actions first, then completes or creates one per row. If a name
// occurs twice in the rows, both work on the same action: the first caption stays, and a later
// non-empty hint or key replaces the earlier one.
QHash<QString, QAction *> MakeActions(QWidget &window, const ActionSet &specs)
{
    QHash<QString, QAction *> actions;
    for (QAction *a : window.actions())
        if (!a->objectName().isEmpty())
            actions.insert(a->objectName(), a);
    for (const ActionSpec &spec : specs) {
        const QString name = QString::fromLatin1(spec.name);
        QAction *a = actions.value(name);
        if (!a) {
            a = new QAction(QString::fromUtf8(spec.caption), &window);
            a->setObjectName(name);
            window.addAction(a);
            actions.insert(name, a);
        } else if (a->text().isEmpty()) {
            a->setText(QString::fromUtf8(spec.caption));
        }
        // An empty hint leaves the tool tip as it is, which for a new action is Qt's default made
        // from its text.
        if (*spec.hint)
            a->setToolTip(QString::fromUtf8(spec.hint));
        // An empty key leaves a shortcut the window has already set on the action.
        if (*spec.key) {
            a->setShortcut(QKeySequence(QString::fromLatin1(spec.key)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
    }
    return actions;
}

// Keys are given back from the rows, not from what the action had before, so a shortcut changed at
// run time is lost for these commands. With on false, F3 of A_DELETE is cleared while Ctrl+S of
// A_SAVE stays.
void SetEditKeys(const QHash<QString, QAction *> &actions, const ActionSet &specs, bool on)
{
    for (const ActionSpec &spec : specs)
        if (spec.editKey)
            if (QAction *a = actions.value(QString::fromLatin1(spec.name)))
                a->setShortcut(on ? QKeySequence(QString::fromLatin1(spec.key)) : QKeySequence());
}

// Disables once and does not hold the state: code that enables such an action afterwards brings it
// back.
void DisableLater(const QHash<QString, QAction *> &actions, const ActionSet &specs)
{
    for (const ActionSpec &spec : specs)
        if (spec.later)
            if (QAction *a = actions.value(QString::fromLatin1(spec.name)))
                a->setEnabled(false);
}

// Returns the first match as a pointer into the set, valid only while the set lives and is not
// changed.
const ActionSpec *FindSpec(const ActionSet &specs, const QString &name)
{
    for (const ActionSpec &s : specs)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

CommandBars BuildCommands(QWidget &window, const CommandTable &table, QHash<QString, QAction *> &actions)
{
    // An entry already in the set wins over a window action of the same name.
    for (QAction *a : window.actions())
        if (!a->objectName().isEmpty() && !actions.contains(a->objectName()))
            actions.insert(a->objectName(), a);
    // The lambda selects the overload taking a finder, so this is no recursion. An unknown name
    // yields null and its entry is left out.
    return BuildCommands(window, table, [&actions](const QString &name) { return actions.value(name); });
}

void PlaceBars(QWidget &window, const CommandBars &bars, QWidget *stretch)
{
    // With any other layout, or none, the bars stay children of the window but are not placed.
    auto *box = qobject_cast<QBoxLayout *>(window.layout());
    if (!box)
        return;
    if (bars.menuBar)
        box->setMenuBar(bars.menuBar);
    if (bars.toolBar) {
        // The menu bar is not an item of the box, so index 0 puts the tool bar above all other
        // content.
        box->insertWidget(0, bars.toolBar);
        const QMargins m = box->contentsMargins();
        // Only ever raises the minimum: a bar of 900 with margins of 9 and 9 needs 918, and a
        // window already set to 1000 keeps that.
        window.setMinimumWidth(
            std::max(window.minimumWidth(), bars.toolBar->sizeHint().width() + m.left() + m.right()));
    }
    if (stretch)
        box->setStretchFactor(stretch, 1);
}

// Stores the pointers, not copies of the texts, so pass string literals. Caption and object stay
// null, so each entry shows its action's own text.
CommandTable Placed(const char *where, std::initializer_list<const char *> actions)
{
    CommandTable t;
    t.reserve(actions.size());
    for (const char *a : actions)
        t.push_back({where, a});
    return t;
}

// Copies the rows in order and keeps duplicates, so a command may stand in several places.
CommandTable Joined(std::initializer_list<CommandTable> parts)
{
    CommandTable t;
    for (const CommandTable &p : parts)
        t.insert(t.end(), p.begin(), p.end());
    return t;
}

// The closing separator sets off rows a kind joins after these; Qt by default hides one left at
// the end of a menu.
CommandTable LineGridPopupRows(const char *where)
{
    return Placed(where, {"A_REC_COPY", "A_REC_COPY_INSERT", "A_REC_PASTE", "-", "A_CLIPBRD_COPY", "A_CLIPBRD_PASTE",
                          "-", "A_MOVE_UP", "A_MOVE_DOWN", "-", "A_SERCH", "-", "A_LIST", "A_BUZAI_LIST",
                          "A_BUZAI_APPEND", "-"});
}

// The window is the parent and deletes the set. specs_ is only a reference, so the row set must
// outlive this object, as a static one does.
TCommandSet::TCommandSet(QWidget &w, const ActionSet &specs, const QString &objectName)
    : QObject(&w), w_(w), specs_(specs)
{
    setObjectName(objectName);
    actions_ = MakeActions(w_, specs_);
}

// The qualified name is needed, since the member hides the free function.
void TCommandSet::SetEditKeys(bool on) { window::SetEditKeys(actions_, specs_, on); }

QMenuBar *TCommandSet::buildBars(const CommandTable &table)
{
    // Actions the window made after the set was filled join it.
    const CommandBars bars = BuildCommands(w_, table, actions_);
    ToolBar1 = bars.toolBar;
    Popups = bars.popups;
    PlaceBars(w_, bars, nullptr);
    DisableLater(actions_, specs_);
    return bars.menuBar;
}

void TCommandSet::dropDown(const QString &menu, const char *button)
{
    // Popups is empty until buildBars has run, and an unknown menu does nothing. An unknown button
    // gives null, which opens the menu at the pointer.
    if (QMenu *m = Popups.value(menu))
        DropDownUnder(*m, w_.findChild<QWidget *>(QString::fromLatin1(button)));
}

}  // namespace window
