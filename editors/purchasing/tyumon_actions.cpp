/*
 * Holds the order editor's commands as two static tables, one for the actions themselves and one
 * for where they stand, and works out which line commands are enabled. ActionStates is a plain
 * function of the LineFacts it is given; Apply carries its answer over to the window's actions.
 * Build lays out the bars from the place table and then wires the items that need more than a
 * plain trigger. The tables, Build and DropDownKei are tied together by strings, so a command,
 * menu title or button name has to be spelt the same in each. PageMarkAfter stands apart and works
 * on line numbers alone.
 */
#include "editors/purchasing/tyumon_actions.h"

#include "editors/window/command_table.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

namespace tyumon {

// The table is built on the first call and lives until the program ends, so references to it stay
// valid. Rows with nothing but a name set no caption, key or hint here; the whole list passes
// through window::WithSharedRows before it is stored.
const std::vector<ActionSpec> &ActionSet()
{
    // name, caption, key, hint, key taken while a cell is edited, waits for later work
    static const std::vector<ActionSpec> set = window::WithSharedRows({
        {"A_SAVE"}, {"A_UNDO"}, {"A_INSERT"}, {"A_DELETE"}, {"A_LIST"}, {"A_KEI_POPUP"}, {"A_BUZAI_LIST"},
        {"A_COPY", "複写", "F8", "直前の行の項目を複写します。", true, false},
        {"A_EXCEL"}, {"A_PRINT"}, {"A_REC_COPY"}, {"A_REC_PASTE"}, {"A_REC_COPY_INSERT"}, {"A_MOVE_UP"},
        {"A_MOVE_DOWN"}, {"A_SERCH"},

        {"A_DB_CON_CHK"}, {"A_IMPORT"},
        {"A_EXPORT", "エクスポート", "", "データをエクスポートします。", false, false},
        {"A_PDF_TYUMONSYO", "注文書", "", "", false, false},
        {"A_PDF_UKESYO", "注文請書", "", "", false, false},
        {"A_EXCEL_TYUMONSYO", "注文書", "", "注文書をExcelに書き出します。", false, false},
        {"A_EXCEL_UKESYO", "注文請書", "", "注文請書をExcelに書き出します。", false, false},
        {"A_P_TYUMONSYO", "注文書", "", "注文書を印刷します。", false, false},
        {"A_P_UKESYO", "注文請書", "", "注文請書を印刷します。", false, false},
        {"A_EXCEL_TO_PDF", "PDFファイル", "", "帳票のPDFファイルを作成します。　※エクセルが必要", false, false},
        {"A_HASU_SYORI"}, {"A_LOCK"}, {"A_UNLOCK"},
        {"A_CLOSE", "閉じる", "", "注文書の編集を終了します。", false, false},
        {"A_T_STR_TITLE_EDIT", "項目タイトルの編集", "", "各項目のタイトルを編集します。", false, false},
        {"A_SYOKEI", "小計", "", "選択している行の直後に小計を追加します。", false, false},
        {"A_GOKEI", "合計", "", "選択している行の直後に合計を追加します。", false, false},
        {"A_MITSUMORI_READ", "内訳読込", "", "見積書から内訳データを読込みます。", false, false},
        {"A_CLIPBRD_COPY"}, {"A_CLIPBRD_PASTE"}, {"A_BUZAI_APPEND"}, {"A_MANUAL"}, {"A_HOMEPAGE"},

        // On no menu: run by the window, its questions and its fields.
        {"A_COMMIT"}, {"A_CANCEL"}, {"A_EDIT"}, {"A_CALCULATOR"},
        {"A_HAKKO_DATE", "発注日", "", "", false, false},
        {"A_KOKI_S", "工期", "", "", false, false},
        {"A_KOKI_E", "工期", "", "", false, false},
        {"A_HATTYUSAKI_LIST", "発注先リスト", "", "", false, false},
        {"A_SYAIN_LIST", "社員リスト", "", "", false, false},
        {"A_H_FORMAT_LIST", "書式リスト", "", "", false, false},
        {"A_U_FORMAT_LIST", "書式リスト", "", "", false, false},
        {"A_MIDASHI_KOMOKU_LIST", "項目リスト", "", "", false, false},
        {"A_JYOKYO_FLG_LIST", "状況リスト", "", "", false, false},
    });
    return set;
}

const ActionSpec *FindSpec(const QString &name) { return window::FindSpec(ActionSet(), name); }

// A row gives the place, the command or "-", and optionally a caption and a button name. A "/" in
// the place leads into a submenu. Build finds the submenus "Excelファイル" and "印刷" by these very
// titles, so renaming one here without changing Build would stop its command from running on
// opening.
const window::CommandTable &CommandPlaces()
{
    static const window::CommandTable rows = {
        {"menu:ファイル(&F)", "A_SAVE"},
        {"menu:ファイル(&F)", "A_DB_CON_CHK"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_IMPORT"},
        {"menu:ファイル(&F)", "A_EXPORT"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)/PDFファイル", "A_PDF_TYUMONSYO"},
        {"menu:ファイル(&F)/PDFファイル", "A_PDF_UKESYO"},
        {"menu:ファイル(&F)/Excelファイル", "A_EXCEL_TYUMONSYO"},
        {"menu:ファイル(&F)/Excelファイル", "A_EXCEL_UKESYO"},
        {"menu:ファイル(&F)/印刷", "A_P_TYUMONSYO"},
        {"menu:ファイル(&F)/印刷", "A_P_UKESYO"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_HASU_SYORI"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)/ロック", "A_LOCK"},
        {"menu:ファイル(&F)/ロック", "A_UNLOCK"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_CLOSE"},

        {"menu:編集(&E)", "A_UNDO"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_T_STR_TITLE_EDIT"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_INSERT"},
        {"menu:編集(&E)", "A_DELETE"},
        {"menu:編集(&E)/計の追加", "A_SYOKEI"},
        {"menu:編集(&E)/計の追加", "A_GOKEI"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_MITSUMORI_READ"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_REC_COPY"},
        {"menu:編集(&E)", "A_REC_PASTE"},
        {"menu:編集(&E)", "A_REC_COPY_INSERT"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_CLIPBRD_COPY"},
        {"menu:編集(&E)", "A_CLIPBRD_PASTE"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_MOVE_UP"},
        {"menu:編集(&E)", "A_MOVE_DOWN"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_SERCH"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_LIST"},
        {"menu:編集(&E)", "A_BUZAI_LIST"},
        {"menu:編集(&E)", "A_BUZAI_APPEND"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_COPY"},

        {"menu:ヘルプ(&H)", "A_MANUAL"},
        {"menu:ヘルプ(&H)", "A_HOMEPAGE"},

        {"toolbar", "A_SAVE", "保存(&S)"},
        {"toolbar", "-"},
        {"toolbar", "A_UNDO", "元に戻す(&Z)"},
        {"toolbar", "-"},
        {"toolbar", "A_INSERT", "挿入 ［F1］"},
        {"toolbar", "A_DELETE", "削除 ［F3］"},
        {"toolbar", "A_KEI_POPUP", "計 ［F5］", "TB_KEI"},
        {"toolbar", "-"},
        {"toolbar", "A_MITSUMORI_READ", "内訳読込(&R)"},
        {"toolbar", "-"},
        {"toolbar", "A_EXCEL_TO_PDF", "PDF(&P)", "TB_PDF"},
        {"toolbar", "A_EXCEL", "Excel ［F9］", "TB_EXCEL"},
        {"toolbar", "A_PRINT", "印刷 ［F11］", "TB_PRINT"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", "閉じる(&C)"},

        // The documents of the output buttons' drop-downs.
        {"popup:PM_PRINT", "A_P_TYUMONSYO"},
        {"popup:PM_PRINT", "A_P_UKESYO"},
        {"popup:PM_EXCEL", "A_EXCEL_TYUMONSYO"},
        {"popup:PM_EXCEL", "A_EXCEL_UKESYO"},
        {"popup:PM_PDF", "A_PDF_TYUMONSYO"},
        {"popup:PM_PDF", "A_PDF_UKESYO"},

        {"popup:PM_KEI", "A_SYOKEI"},
        {"popup:PM_KEI", "A_GOKEI"},

        {"popup:PM_GRID", "A_INSERT"},
        {"popup:PM_GRID", "A_DELETE"},
        {"popup:PM_GRID/計の追加", "A_SYOKEI"},
        {"popup:PM_GRID/計の追加", "A_GOKEI"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_MITSUMORI_READ"},
        {"popup:PM_GRID", "-"},
    };
    // The pop-up's own rows end in "-", which sets them off from the shared line grid rows joined
    // on after them; A_COPY comes last.
    static const window::CommandTable table = window::Joined(
        {rows, window::LineGridPopupRows("popup:PM_GRID"), window::Placed("popup:PM_GRID", {"A_COPY"})});
    return table;
}

// Works from the general case to the special one and may name a command twice, so the caller must
// apply the entries in order. For a focused grid without lines, A_DELETE is first listed as on and
// then as off, and ends up off.
std::vector<std::pair<QString, bool>> ActionStates(const LineFacts &facts)
{
    std::vector<std::pair<QString, bool>> out;
    auto set = [&out](std::initializer_list<const char *> names, bool on) {
        for (const char *n : names)
            out.emplace_back(QString::fromLatin1(n), on);
    };
    // Without focus the commands that act on lines go off. A_UNDO, A_MITSUMORI_READ, A_LIST,
    // A_COPY, A_SERCH and A_CALCULATOR are not listed here, so they keep the state they had.
    if (!facts.gridFocused) {
        set({"A_INSERT", "A_DELETE", "A_KEI_POPUP", "A_SYOKEI", "A_GOKEI", "A_BUZAI_LIST", "A_REC_COPY",
             "A_REC_PASTE", "A_REC_COPY_INSERT", "A_MOVE_UP", "A_MOVE_DOWN", "A_BUZAI_APPEND", "A_EDIT",
             "A_CLIPBRD_PASTE"},
            false);
        return out;
    }
    set({"A_INSERT", "A_DELETE", "A_KEI_POPUP", "A_SYOKEI", "A_GOKEI", "A_MITSUMORI_READ", "A_UNDO"}, true);
    // An empty grid still allows A_INSERT and A_MITSUMORI_READ, switched on just above, while
    // commands that need a current line are taken back.
    if (facts.lineCount == 0) {
        set({"A_DELETE", "A_LIST", "A_REC_COPY", "A_REC_PASTE", "A_REC_COPY_INSERT", "A_MOVE_UP", "A_MOVE_DOWN",
             "A_BUZAI_APPEND", "A_EDIT", "A_CLIPBRD_PASTE"},
            false);
        return out;
    }
    // An empty kubun marks an ordinary line. Pasting over a line needs one, but inserting a copy
    // needs only a filled buffer: on a "小計" line with a copy held, A_REC_PASTE is off and
    // A_REC_COPY_INSERT is on.
    const bool ordinary = facts.kubun.isEmpty();
    set({"A_LIST", "A_COPY", "A_BUZAI_LIST", "A_BUZAI_APPEND", "A_REC_COPY"}, ordinary);
    set({"A_REC_PASTE"}, ordinary && facts.copyHeld);
    set({"A_REC_COPY_INSERT"}, facts.copyHeld);
    set({"A_DELETE", "A_CALCULATOR", "A_MOVE_UP", "A_MOVE_DOWN", "A_SERCH", "A_CLIPBRD_PASTE"}, true);
    // Only an ordinary line has settings (neither a subtotal nor a total).
    set({"A_EDIT"}, facts.kubun != QStringLiteral("合計") && facts.kubun != QStringLiteral("小計"));
    return out;
}

bool PageMarkAfter(int lineNo, bool linesOnCover, int recordSu1, int recordSu2)
{
    if (lineNo < 1)
        return false;
    if (!linesOnCover)
        return recordSu2 > 0 && lineNo % recordSu2 == 0;
    // The cover's last line is marked even when recordSu2 is 0.
    if (lineNo == recordSu1)
        return true;
    return recordSu2 > 0 && lineNo > recordSu1 && (lineNo - recordSu1) % recordSu2 == 0;
}


TyumonCommandSet::TyumonCommandSet(QWidget &w) : TCommandSet(w, ActionSet(), QStringLiteral("TyumonCommands")) {}

void TyumonCommandSet::Build()
{
    // A menu bar already in place means the work is done; running on would connect the handlers a
    // second time, and one trigger would then act twice.
    if (MainMenu1)
        return;
    MainMenu1 = buildBars(CommandPlaces());
    if (MainMenu1)
        MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    connect(Action(QStringLiteral("A_KEI_POPUP")), &QAction::triggered, this, [this] {
        // A key reaches a drop-down only while the window is active.
        if (w_.isActiveWindow())
            DropDownKei();
    });
    // Opening "Excelファイル" or "印刷" runs its command first.
    if (MainMenu1)
        for (QAction *top : MainMenu1->actions())
            if (QMenu *file = top->menu())
                for (QAction *item : file->actions())
                    if (QMenu *sub = item->menu()) {
                        // Only submenus directly below a top-level menu are looked at. Other
                        // titles, such as "PDFファイル", leave run null and get no connection.
                        const QString title = sub->title();
                        const char *run = title == QStringLiteral("Excelファイル") ? "A_EXCEL"
                                          : title == QStringLiteral("印刷")       ? "A_PRINT"
                                                                                  : nullptr;
                        // run points to a string literal, so the copy held by the lambda stays
                        // valid long after this loop.
                        if (run)
                            connect(sub, &QMenu::aboutToShow, this, [this, run] {
                                // The action is looked up and tested each time the submenu opens,
                                // so the state last set on it decides, not the one at build time.
                                if (QAction *a = Action(QString::fromLatin1(run)); a && a->isEnabled())
                                    a->trigger();
                            });
                    }
}

// Walks the states in the order given, so the last entry for a command is the one that remains.
// Names without an action on this window are skipped, and `later` overrides an entry that says on.
void TyumonCommandSet::Apply(const LineFacts &facts)
{
    for (const auto &[name, on] : ActionStates(facts)) {
        const ActionSpec *spec = FindSpec(name);
        if (QAction *a = Action(name))
            a->setEnabled(on && !(spec && spec->later));
    }
}

// Takes the shortcut of A_INSERT as the sign for the edit keys as a group: they count as on while
// it has one. A missing action gives false.
bool TyumonCommandSet::EditKeysOn() const
{
    QAction *a = Action(QStringLiteral("A_INSERT"));
    return a && !a->shortcut().isEmpty();
}

// Both names must match CommandPlaces: PM_KEI is the "popup:" place holding A_SYOKEI and A_GOKEI,
// TB_KEI the button name in the tool bar row of A_KEI_POPUP.
void TyumonCommandSet::DropDownKei() { dropDown(QStringLiteral("PM_KEI"), "TB_KEI"); }

}  // namespace tyumon
