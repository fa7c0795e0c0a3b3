/*
 * Holds the invoice editor's commands as static tables and turns them into the actions, bars and
 * drop-down menus of one window. The tables refer to each other by name: a place row names a
 * command of the action set, and a drop-down row ties a command to a pop-up and a tool button that
 * the place rows also name. The constructor makes the actions first, and Build then lays them out
 * and connects the drop-down commands. A triggered drop-down command goes through DropDownMenu,
 * which finds the button to open under. A name changed in one table must be changed in the others
 * too.
 */
#include "editors/invoice/seikyu_actions.h"

#include "editors/window/command_table.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

namespace seikyu {

// Built once, on the first call, and shared by every later caller, so references to the set stay
// good until the program ends. A row with only a name leaves its caption, key and hint to
// WithSharedRows; a row written out in full carries the invoice's own wording. For example,
// A_EXCEL_TO_PDF brings its own caption and Shift+F9, while A_SAVE brings nothing but its name.
// The last flag is set here for A_CALC_KISEIKYU alone, which marks it as waiting for later work.
const window::ActionSet &ActionSet()
{
    // name, caption, key, hint, key taken while a cell is edited, waits for later work
    static const window::ActionSet set = window::WithSharedRows({
        {"A_SAVE"}, {"A_UNDO"}, {"A_PRINT"}, {"A_EXCEL"},
        {"A_EXCEL_TO_PDF", "PDFファイル", "Shift+F9", "帳票のPDFファイルを作成します。", false, false},
        {"A_EXPORT"}, {"A_ADDRESS"}, {"A_INSERT"}, {"A_APPEND"}, {"A_DELETE"}, {"A_LIST"}, {"A_KEI_POPUP"},
        {"A_BUZAI_LIST"}, {"A_IKKATSU"}, {"A_COPY"}, {"A_UCHIWAKE_PRIOR"}, {"A_UCHIWAKE_NEXT"}, {"A_VST_UP"},
        {"A_VST_DOWN"}, {"A_MOVE_UP"}, {"A_MOVE_DOWN"}, {"A_REC_COPY"}, {"A_REC_CUT"}, {"A_REC_PASTE"},
        {"A_REC_COPY_INSERT"}, {"A_CLEAR"}, {"A_SERCH"}, {"A_KOMOKU_NO"}, {"A_TREE_VISIBLE"},
        {"A_TOTAL_VISIBLE"}, {"A_TEIKA_VISIBLE"}, {"A_IMEMODE"}, {"A_DUMMY"}, {"A_DUMMY2"},

        {"A_AUTO_SAVE"}, {"A_DB_CON_CHK"}, {"A_ALL_RECALC"}, {"A_IMPORT"},
        {"A_KISEIKYU", "既請求金額の入力", "", "既請求金額を入力します。", false, false},
        {"A_NEBIKI_CALC_NUKI", "税抜合計", "", "税抜合計から値引金額を逆算します。", false, false},
        {"A_NEBIKI_CALC", "税込み合計", "", "税込み合計から値引金額を逆算します。", false, false},
        {"A_H_FUKURIHI", "法定福利費の設定", "", "法定福利費計算の設定を行います。", false, false},
        {"A_HASU_SYORI", "計算方法の設定", "", "単価・端数処理方法を設定します。", false, false},
        {"A_LOCK"}, {"A_UNLOCK"}, {"A_MEMO"},
        {"A_CLOSE", "閉じる", "", "請求書の編集を終了します。", false, false},
        {"A_UCHIKIN_LIST", "内金の編集", "", "内金の編集を行います。", false, false},
        {"A_S_STR_TITLE_EDIT", "項目タイトルの編集", "", "各項目のタイトルを編集します。", false, false},
        {"A_SYOKEIHI"}, {"A_SYOKEI"}, {"A_GOKEI"},
        {"A_MITSUMORI_READ", "見積書", "", "見積書から内訳データを読込みます。", false, false},
        {"A_SEIKYU_READ", "請求書", "", "請求書から内訳データを読込みます。", false, false},
        {"A_CLIPBRD_COPY"},
        {"A_CLIPBRD_PASTE", "クリップボードから貼り付け", "", "", false, false},
        {"A_EDIT"}, {"A_BUZAI_APPEND"}, {"A_HYOSHI"}, {"A_UCHIWAKE"}, {"A_VIEW_COLUMN"}, {"A_DEFAULT_COLOR"},
        {"A_PRINT_COLOR"}, {"A_FULLEXPAND"}, {"A_FULLCOLLAPSE"}, {"A_MANUAL"}, {"A_HOMEPAGE"},
        {"A_READ_POPUP", "内訳読込(&R)", "", "他の書類から内訳データを読込みます。", false, false},
        {"A_OUTPUT_DROPDOWN"},

        // On no menu: run by the window, its questions and its fields.
        {"A_COMMIT"}, {"A_CANCEL"}, {"A_PAGE_CHANGE"},
        {"A_S_DATE", "請求日", "", "", false, false},
        {"A_INS_MITSUMORI_READ", "A_INS_MITSUMORI_READ", "", "", false, false},
        {"A_INS_COPY"}, {"A_CALCULATOR"}, {"A_SYOKEIHI_LOAD"}, {"A_TENKI_KUBUN_EDIT"}, {"A_KINGAKU_RECALC"},
        {"A_CALC_KISEIKYU", "既請求金額の集計", "", "", false, true},
        {"A_LOCATE"}, {"A_RE_MAKE_VST"}, {"A_KOMOKU_LIST"}, {"A_SHIYO_LIST"}, {"A_TANI_LIST"},
        {"A_TEKIYO_LIST"}, {"A_MIDASHI_KOMOKU_LIST"}, {"A_KOJI_LIST"}, {"A_SYAIN_LIST"}, {"A_JYOKYO_FLG_LIST"},
        {"A_FORMAT_LIST"},
        // Line settings, bulk edits and the number check (window/line_settings.h).
        {"A_HIKAZEI_EDIT", "A_HIKAZEI_EDIT", "", "", false, false},
        {"A_MATH"}, {"A_ROUMUHI_EDIT_CHANGE"}, {"A_NO_CHECK"}, {"A_TITLE_WRITE"},

        // The header, the look and the enabling of the commands.
        {"A_CUST_LIST"}, {"A_ACTION_CONTROL"}, {"A_EDIT_FONT_COLOR_CHANGE"}, {"A_JYOKYO_FLG_FONT_COLOR"},
        {"A_IMAGE_LOAD"}, {"A_BRING_TO_FRONT"},
        // The grids' picker buttons by line; the move buffers (the lines
        // move inside the document, so this sizes nothing).
        {"A_BUTTONSTYLE_CONTROL"}, {"A_BUF_R_INI"},
    });
    return set;
}

// Searches the one static set rather than a copy, so a pointer into it does not go stale when the
// call returns.
const ActionSpec *FindSpec(const QString &name) { return window::FindSpec(ActionSet(), name); }

// Each row gives a place, a command and, on the tool bar, the button's own caption and sometimes
// its object name. A slash in the place leads into a submenu, and "-" stands for a separator at
// that level: "menu:表示/表示項目" with "-" divides the submenu, "menu:表示" with "-" the menu around it.
// Rows of one place are kept in the order they should appear. One command may stand in several
// places, as A_INSERT does in the edit menu, on the tool bar and in two pop-ups.
const window::CommandTable &CommandPlaces()
{
    static const window::CommandTable rows = {
        {"menu:ファイル", "A_SAVE"},
        {"menu:ファイル", "A_AUTO_SAVE"},
        {"menu:ファイル", "A_DB_CON_CHK"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_ALL_RECALC"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_IMPORT"},
        {"menu:ファイル", "A_EXPORT"},
        {"menu:ファイル", "-"},
        {"menu:ファイル/書出し", "A_EXCEL_TO_PDF"},
        {"menu:ファイル/書出し", "A_EXCEL"},
        {"menu:ファイル", "A_PRINT"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_KISEIKYU"},
        {"menu:ファイル/値引額の調整", "A_NEBIKI_CALC_NUKI"},
        {"menu:ファイル/値引額の調整", "A_NEBIKI_CALC"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_H_FUKURIHI"},
        {"menu:ファイル", "A_HASU_SYORI"},
        {"menu:ファイル", "-"},
        {"menu:ファイル/ロック", "A_LOCK"},
        {"menu:ファイル/ロック", "A_UNLOCK"},
        {"menu:ファイル", "A_MEMO"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_CLOSE"},

        {"menu:編集", "A_UNDO"},
        {"menu:編集", "-"},
        {"menu:編集", "A_ADDRESS"},
        {"menu:編集", "A_UCHIKIN_LIST"},
        {"menu:編集", "A_S_STR_TITLE_EDIT"},
        {"menu:編集", "-"},
        {"menu:編集", "A_INSERT"},
        {"menu:編集", "A_APPEND"},
        {"menu:編集", "A_DELETE"},
        {"menu:編集/計の追加", "A_SYOKEIHI"},
        {"menu:編集/計の追加", "A_SYOKEI"},
        {"menu:編集/計の追加", "A_GOKEI"},
        {"menu:編集", "-"},
        {"menu:編集/内訳読込(&R)", "A_MITSUMORI_READ"},
        {"menu:編集/内訳読込(&R)", "A_SEIKYU_READ"},
        {"menu:編集", "-"},
        {"menu:編集", "A_CLEAR"},
        {"menu:編集", "A_REC_CUT"},
        {"menu:編集", "A_REC_COPY"},
        {"menu:編集", "A_REC_COPY_INSERT"},
        {"menu:編集", "A_REC_PASTE"},
        {"menu:編集", "-"},
        {"menu:編集", "A_CLIPBRD_COPY"},
        {"menu:編集", "A_CLIPBRD_PASTE"},
        {"menu:編集", "-"},
        {"menu:編集", "A_MOVE_UP"},
        {"menu:編集", "A_MOVE_DOWN"},
        {"menu:編集", "-"},
        {"menu:編集", "A_SERCH"},
        {"menu:編集", "-"},
        {"menu:編集", "A_EDIT"},
        {"menu:編集", "-"},
        {"menu:編集", "A_LIST"},
        {"menu:編集", "A_BUZAI_LIST"},
        {"menu:編集", "A_BUZAI_APPEND"},
        {"menu:編集", "-"},
        {"menu:編集/一括設定", "A_KOMOKU_NO"},
        {"menu:編集", "-"},
        {"menu:編集", "A_COPY"},

        {"menu:移動", "A_HYOSHI"},
        {"menu:移動", "A_UCHIWAKE"},
        {"menu:移動", "-"},
        {"menu:移動", "A_VST_UP"},
        {"menu:移動", "A_VST_DOWN"},
        {"menu:移動", "-"},
        {"menu:移動", "A_UCHIWAKE_PRIOR"},
        {"menu:移動", "A_UCHIWAKE_NEXT"},

        {"menu:表示/表示項目", "A_VIEW_COLUMN"},
        {"menu:表示/表示項目", "-"},
        {"menu:表示/表示項目", "A_TEIKA_VISIBLE"},
        {"menu:表示", "-"},
        {"menu:表示", "A_DEFAULT_COLOR"},
        {"menu:表示", "A_PRINT_COLOR"},
        {"menu:表示", "-"},
        {"menu:表示", "A_TREE_VISIBLE"},
        {"menu:表示", "A_TOTAL_VISIBLE"},
        {"menu:表示", "-"},
        {"menu:表示", "A_FULLEXPAND"},
        {"menu:表示", "A_FULLCOLLAPSE"},

        {"menu:ヘルプ", "A_MANUAL"},
        {"menu:ヘルプ", "A_HOMEPAGE"},

        {"toolbar", "A_SAVE", "保存(&S)"},
        {"toolbar", "A_UNDO", "元に戻す(&Z)"},
        {"toolbar", "-"},
        {"toolbar", "A_VST_UP", "上の階層(&U)"},
        {"toolbar", "A_VST_DOWN", "下の階層(&D)"},
        {"toolbar", "-"},
        {"toolbar", "A_INSERT", "挿入 ［F1］"},
        {"toolbar", "A_DELETE", "削除 ［F3］"},
        {"toolbar", "A_KEI_POPUP", "計 ［F5］", "TB_KEI"},
        {"toolbar", "A_READ_POPUP", "内訳読込(&R)", "TB_READ"},
        {"toolbar", "A_BUZAI_LIST", "部材 ［F6］"},
        {"toolbar", "A_IKKATSU", "一括 ［F7］", "TB_IKKATSU"},
        {"toolbar", "-"},
        {"toolbar", "A_OUTPUT_DROPDOWN", "書出し(&E)", "TB_OUTPUT"},
        {"toolbar", "A_PRINT", "印刷 ［F11］"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", "閉じる(&C)"},

        {"popup:PM_KEI", "A_SYOKEIHI"},
        {"popup:PM_KEI", "A_SYOKEI"},
        {"popup:PM_KEI", "A_GOKEI"},
        {"popup:PM_READ", "A_MITSUMORI_READ"},
        {"popup:PM_READ", "A_SEIKYU_READ"},
        {"popup:PM_EXCEL", "A_EXCEL_TO_PDF"},
        {"popup:PM_EXCEL", "A_EXCEL"},
        {"popup:PM_IKKATSU", "A_KOMOKU_NO"},

        {"popup:PM_VST", "A_INSERT"},
        {"popup:PM_VST", "A_APPEND"},
        {"popup:PM_VST", "A_DELETE"},
        {"popup:PM_VST/計の追加", "A_SYOKEIHI"},
        {"popup:PM_VST/計の追加", "A_SYOKEI"},
        {"popup:PM_VST/計の追加", "A_GOKEI"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_CLEAR"},
        {"popup:PM_VST", "A_REC_CUT"},
        {"popup:PM_VST", "A_REC_COPY"},
        {"popup:PM_VST", "A_REC_COPY_INSERT"},
        {"popup:PM_VST", "A_REC_PASTE"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_CLIPBRD_COPY"},
        {"popup:PM_VST", "A_CLIPBRD_PASTE"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_MOVE_UP"},
        {"popup:PM_VST", "A_MOVE_DOWN"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_VST_UP"},
        {"popup:PM_VST", "A_VST_DOWN"},
        {"popup:PM_VST", "A_UCHIWAKE_PRIOR"},
        {"popup:PM_VST", "A_UCHIWAKE_NEXT"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_SERCH"},
        {"popup:PM_VST", "A_EDIT"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_FULLEXPAND"},
        {"popup:PM_VST", "A_FULLCOLLAPSE"},
        {"popup:PM_VST", "A_VIEW_COLUMN"},

        {"popup:PM_GRID", "A_INSERT"},
        {"popup:PM_GRID", "A_APPEND"},
        {"popup:PM_GRID", "A_DELETE"},
        {"popup:PM_GRID/計の追加", "A_SYOKEIHI"},
        {"popup:PM_GRID/計の追加", "A_SYOKEI"},
        {"popup:PM_GRID/計の追加", "A_GOKEI"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_CLEAR"},
        {"popup:PM_GRID", "A_REC_CUT"},
    };
    // The grid pop-up is put together from three parts. The rows above end in the middle of it, at
    // A_REC_CUT, the line-grid rows from the window code carry on from there, and A_EDIT and
    // A_COPY close it. The order of the parts therefore matters, and a new PM_GRID row added above
    // lands before the line-grid rows. This table must come after `rows`, which its initializer
    // reads.
    static const window::CommandTable table =
        window::Joined({rows, window::LineGridPopupRows("popup:PM_GRID"),
                        window::Placed("popup:PM_GRID", {"A_EDIT", "A_COPY"})});
    return table;
}

// The menu name is the place name without its "popup:" prefix, and the button name repeats the
// fourth cell of the tool bar row. The names need not resemble each other: A_OUTPUT_DROPDOWN opens
// PM_EXCEL under TB_OUTPUT. PM_VST and PM_GRID have no row because no tool button opens them.
const std::vector<DropDown> &DropDowns()
{
    static const std::vector<DropDown> d = {
        {"A_KEI_POPUP", "PM_KEI", "TB_KEI"},
        {"A_READ_POPUP", "PM_READ", "TB_READ"},
        {"A_OUTPUT_DROPDOWN", "PM_EXCEL", "TB_OUTPUT"},
        {"A_IKKATSU", "PM_IKKATSU", "TB_IKKATSU"},
    };
    return d;
}

SeikyuCommandSet::SeikyuCommandSet(QWidget &w) : TCommandSet(w, ActionSet(), QStringLiteral("SeikyuCommands"))
{
    // The base constructor has already made the actions by now. These six are switches with an on
    // and off state, the rest are plain commands. A name added here must also be in ActionSet,
    // since the looked-up action is used directly.
    for (const char *name : {"A_AUTO_SAVE", "A_DEFAULT_COLOR", "A_PRINT_COLOR", "A_TREE_VISIBLE",
                             "A_TOTAL_VISIBLE", "A_TEIKA_VISIBLE"})
        actions_.value(QLatin1String(name))->setCheckable(true);
}

void SeikyuCommandSet::Build()
{
    // MainMenu doubles as the mark that the bars exist, so a repeated call changes nothing.
    // Without this return the drop-down commands would be connected a second time and one trigger
    // would open the menu twice.
    if (MainMenu)
        return;
    MainMenu = buildBars(CommandPlaces());
    for (const DropDown &d : DropDowns()) {
        // The lambda keeps its own copy of this name, because it runs long after the loop has
        // ended. With `this` as the context object, the connection ends when the command set is
        // destroyed.
        const QString menu = QString::fromLatin1(d.menu);
        connect(Action(QString::fromLatin1(d.action)), &QAction::triggered, this, [this, menu] {
            // A key reaches a drop-down only while the window is active.
            if (w_.isActiveWindow())
                DropDownMenu(menu);
        });
    }
}

// Finds the button by the menu's name, so a caller needs to know only the menu. "PM_READ", for
// instance, matches the second row and opens under TB_READ. Menu names are unique in the table, so
// at most one menu opens, and a name without a row, such as "PM_GRID", does nothing.
void SeikyuCommandSet::DropDownMenu(const QString &menu)
{
    for (const DropDown &d : DropDowns())
        if (menu == QLatin1String(d.menu))
            dropDown(menu, d.button);
}

}  // namespace seikyu
