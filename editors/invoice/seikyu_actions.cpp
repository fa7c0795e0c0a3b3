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

const window::ActionSet &ActionSet()
{
    // name, caption, key, hint, key taken while a cell is edited, waits for later work
    static const window::ActionSet set = {
        {"A_SAVE", "保存", "Ctrl+S", "保存します。", false, false},
        {"A_UNDO", "元に戻す(&U)", "Ctrl+Z", "直前の操作を行単位で元に戻します。", false, false},
        {"A_PRINT", "印刷", "F11", "帳票の印刷プレビューを実行します。", true, false},
        {"A_EXCEL", "Excelファイル", "F9", "帳票のExcelファイルを作成します。", true, false},
        {"A_EXCEL_TO_PDF", "PDFファイル", "Shift+F9", "帳票のPDFファイルを作成します。", false, false},
        {"A_EXPORT", "エクスポート", "Ctrl+E", "データをエクスポートします。", false, false},
        {"A_ADDRESS", "住所(&A)", "Alt+A", "顧客の住所を入力します。", false, false},
        {"A_INSERT", "行の挿入", "F1", "選択している行の直前に行を挿入します。", true, false},
        {"A_APPEND", "行の追加", "Shift+F1", "", false, false},
        {"A_DELETE", "行の削除", "F3", "選択している行を削除します。", true, false},
        {"A_LIST", "マスタリスト・電卓", "F4", "マスタのリストを表示します。", false, false},
        {"A_KEI_POPUP", "計の追加", "F5", "選択している行の直後に計を追加します。", true, false},
        {"A_BUZAI_LIST", "部材リスト", "F6", "部材リストを表示します。", true, false},
        {"A_IKKATSU", "一括設定", "F7", "一括設定します。", true, false},
        {"A_COPY", "複写", "F8", "", true, false},
        {"A_UCHIWAKE_PRIOR", "前の内訳", "Shift+Up", "", false, false},
        {"A_UCHIWAKE_NEXT", "次の内訳", "Shift+Down", "", false, false},
        {"A_VST_UP", "上位の階層", "Shift+Left", "", false, false},
        {"A_VST_DOWN", "下位の階層", "Shift+Right", "", false, false},
        {"A_MOVE_UP", "行を上へ移動", "Ctrl+Shift+Up", "選択している行を上へ移動します。", false, false},
        {"A_MOVE_DOWN", "行を下へ移動", "Ctrl+Shift+Down", "選択している行を下へ移動します。", false, false},
        {"A_REC_COPY", "行のコピー", "Ctrl+Shift+C", "選択している行をコピーします。", false, false},
        {"A_REC_CUT", "行の切り取り", "Ctrl+Shift+X", "", false, false},
        {"A_REC_PASTE", "コピーした行の貼り付け", "Ctrl+Shift+V", "コピーした行を貼り付けます。", false, false},
        {"A_REC_COPY_INSERT", "コピーした行の挿入", "Ctrl+Shift+B", "コピーした行を挿入します。", false, false},
        {"A_CLEAR", "行のクリア", "Ctrl+Shift+D", "", false, false},
        {"A_SERCH", "検索", "Ctrl+F", "内訳を検索します。", false, false},
        {"A_KOMOKU_NO", "No", "Ctrl+N", "Noに連番を振ります。", false, false},
        {"A_TREE_VISIBLE", "ツリー", "Ctrl+Shift+N", "ツリービューの表示・非表示を切り替えます。", false, false},
        {"A_TOTAL_VISIBLE", "値引・合計", "Ctrl+Shift+M", "総合計の表示・非表示を切り替えます。", false, false},
        {"A_TEIKA_VISIBLE", "定価", "Ctrl+Shift+H", "定価の表示を切り替えます。", false, false},
        {"A_IMEMODE", "A_IMEMODE", "Alt+F12", "", false, false},
        {"A_DUMMY", "Ctrl+Tabキャンセラー", "Ctrl+Tab", "", false, false},
        {"A_DUMMY2", "Shift+Ctrl+Tabキャンセラー", "Ctrl+Shift+Tab", "", false, false},

        {"A_AUTO_SAVE", "自動保存", "", "自動保存機能を有効にします。", false, false},
        {"A_DB_CON_CHK", "サーバ接続確認", "", "", false, false},
        {"A_ALL_RECALC", "再集計", "", "合計の再集計を行います。", false, false},
        {"A_IMPORT", "インポート", "", "データをインポートします。", false, false},
        {"A_KISEIKYU", "既請求金額の入力", "", "既請求金額を入力します。", false, false},
        {"A_NEBIKI_CALC_NUKI", "税抜合計", "", "税抜合計から値引金額を逆算します。", false, false},
        {"A_NEBIKI_CALC", "税込み合計", "", "税込み合計から値引金額を逆算します。", false, false},
        {"A_H_FUKURIHI", "法定福利費の設定", "", "法定福利費計算の設定を行います。", false, false},
        {"A_HASU_SYORI", "計算方法の設定", "", "単価・端数処理方法を設定します。", false, false},
        {"A_LOCK", "ロック", "", "", false, false},
        {"A_UNLOCK", "解除", "", "", false, false},
        {"A_MEMO", "プロパティ", "", "プロパティを表示します。", false, false},
        {"A_CLOSE", "閉じる", "", "請求書の編集を終了します。", false, false},
        {"A_UCHIKIN_LIST", "内金の編集", "", "内金の編集を行います。", false, false},
        {"A_S_STR_TITLE_EDIT", "項目タイトルの編集", "", "各項目のタイトルを編集します。", false, false},
        {"A_SYOKEIHI", "諸経費", "", "", false, false},
        {"A_SYOKEI", "小計", "", "選択している行の直後に小計行を追加します。", false, false},
        {"A_GOKEI", "合計", "", "合計を追加します。", false, false},
        {"A_MITSUMORI_READ", "見積書", "", "見積書から内訳データを読込みます。", false, false},
        {"A_SEIKYU_READ", "請求書", "", "請求書から内訳データを読込みます。", false, false},
        {"A_CLIPBRD_COPY", "クリップボードへ行をコピー", "", "", false, false},
        {"A_CLIPBRD_PASTE", "クリップボードから貼り付け", "", "", false, false},
        {"A_EDIT", "行の設定", "", "", false, false},
        {"A_BUZAI_APPEND", "部材マスタへ登録", "", "", false, false},
        {"A_HYOSHI", "表紙(&H)", "", "", false, false},
        {"A_UCHIWAKE", "内訳(&U)", "", "", false, false},
        {"A_VIEW_COLUMN", "表示項目の設定", "", "", false, false},
        {"A_DEFAULT_COLOR", "色 - 標準", "", "", false, false},
        {"A_PRINT_COLOR", "色 - 印刷", "", "", false, false},
        {"A_FULLEXPAND", "ツリーをすべて展開", "", "", false, false},
        {"A_FULLCOLLAPSE", "ツリーを折りたたむ", "", "", false, false},
        {"A_MANUAL", "マニュアル", "", "PDFファイルのマニュアルを表示します。", false, false},
        {"A_HOMEPAGE", "ホームページ", "", "ホームページを表示します。", false, false},
        {"A_READ_POPUP", "内訳読込(&R)", "", "他の書類から内訳データを読込みます。", false, false},
        {"A_OUTPUT_DROPDOWN", "書出し", "", "帳票をファイルに書き出します。", false, false},

        // On no menu: run by the window, its questions and its fields.
        {"A_COMMIT", "登録", "", "", false, false},
        {"A_CANCEL", "中止", "", "", false, false},
        {"A_PAGE_CHANGE", "頁切替(&P)", "", "", false, false},
        {"A_S_DATE", "請求日", "", "", false, false},
        {"A_INS_MITSUMORI_READ", "A_INS_MITSUMORI_READ", "", "", false, false},
        {"A_INS_COPY", "A_INS_COPY", "", "", false, false},
        {"A_CALCULATOR", "電卓", "", "", false, false},
        {"A_SYOKEIHI_LOAD", "諸経費行の修正", "", "", false, false},
        {"A_TENKI_KUBUN_EDIT", "下層金額の転記先を変更", "", "", false, false},
        {"A_KINGAKU_RECALC", "金額の再計算", "", "", false, false},
        {"A_CALC_KISEIKYU", "既請求金額の集計", "", "", false, true},
        {"A_LOCATE", "A_LOCATE", "", "", false, false},
        {"A_RE_MAKE_VST", "A_RE_MAKE_VST", "", "", false, false},
        {"A_KOMOKU_LIST", "A_KOMOKU_LIST", "", "", false, false},
        {"A_SHIYO_LIST", "A_SHIYO_LIST", "", "", false, false},
        {"A_TANI_LIST", "A_TANI_LIST", "", "", false, false},
        {"A_TEKIYO_LIST", "A_TEKIYO_LIST", "", "", false, false},
        {"A_MIDASHI_KOMOKU_LIST", "A_MIDASHI_KOMOKU_LIST", "", "", false, false},
        {"A_KOJI_LIST", "A_KOJI_LIST", "", "", false, false},
        {"A_SYAIN_LIST", "A_SYAIN_LIST", "", "", false, false},
        {"A_JYOKYO_FLG_LIST", "A_JYOKYO_FLG_LIST", "", "", false, false},
        {"A_FORMAT_LIST", "A_FORMAT_LIST", "", "", false, false},
        // Line settings, bulk edits and the number check (window/line_settings.h).
        {"A_HIKAZEI_EDIT", "A_HIKAZEI_EDIT", "", "", false, false},
        {"A_MATH", "A_MATH", "", "", false, false},
        {"A_ROUMUHI_EDIT_CHANGE", "A_ROUMUHI_EDIT_CHANGE", "", "", false, false},
        {"A_NO_CHECK", "A_NO_CHECK", "", "", false, false},
        {"A_TITLE_WRITE", "A_TITLE_WRITE", "", "", false, false},

        // The header, the look and the enabling of the commands.
        {"A_CUST_LIST", "A_CUST_LIST", "", "", false, false},
        {"A_ACTION_CONTROL", "A_ACTION_CONTROL", "", "", false, false},
        {"A_EDIT_FONT_COLOR_CHANGE", "A_EDIT_FONT_COLOR_CHANGE", "", "", false, false},
        {"A_JYOKYO_FLG_FONT_COLOR", "A_JYOKYO_FLG_FONT_COLOR", "", "", false, false},
        {"A_IMAGE_LOAD", "A_IMAGE_LOAD", "", "", false, false},
        {"A_BRING_TO_FRONT", "A_BRING_TO_FRONT", "", "", false, false},
        // The grids' picker buttons by line; the move buffers (the lines
        // move inside the document, so this sizes nothing).
        {"A_BUTTONSTYLE_CONTROL", "A_BUTTONSTYLE_CONTROL", "", "", false, false},
        {"A_BUF_R_INI", "A_BUF_R_INI", "", "", false, false},
    };
    return set;
}

const ActionSpec *FindSpec(const QString &name) { return window::FindSpec(ActionSet(), name); }

const window::CommandTable &CommandPlaces()
{
    static const window::CommandTable table = {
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
        {"popup:PM_GRID", "A_REC_COPY"},
        {"popup:PM_GRID", "A_REC_COPY_INSERT"},
        {"popup:PM_GRID", "A_REC_PASTE"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_CLIPBRD_COPY"},
        {"popup:PM_GRID", "A_CLIPBRD_PASTE"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_MOVE_UP"},
        {"popup:PM_GRID", "A_MOVE_DOWN"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_SERCH"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_LIST"},
        {"popup:PM_GRID", "A_BUZAI_LIST"},
        {"popup:PM_GRID", "A_BUZAI_APPEND"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_EDIT"},
        {"popup:PM_GRID", "A_COPY"},
    };
    return table;
}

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

SeikyuCommandSet::SeikyuCommandSet(QWidget &w) : QObject(&w), w_(w)
{
    setObjectName(QStringLiteral("SeikyuCommands"));
    actions_ = window::MakeActions(w_, ActionSet());
    for (const char *name : {"A_AUTO_SAVE", "A_DEFAULT_COLOR", "A_PRINT_COLOR", "A_TREE_VISIBLE",
                             "A_TOTAL_VISIBLE", "A_TEIKA_VISIBLE"})
        actions_.value(QLatin1String(name))->setCheckable(true);
}

void SeikyuCommandSet::Build()
{
    if (MainMenu)
        return;
    // Actions the window made after the set joined it too.
    for (QAction *a : w_.actions())
        if (!a->objectName().isEmpty() && !actions_.contains(a->objectName()))
            actions_.insert(a->objectName(), a);
    const window::CommandBars bars =
        window::BuildCommands(w_, CommandPlaces(), [this](const QString &name) { return Action(name); });
    MainMenu = bars.menuBar;
    ToolBar1 = bars.toolBar;
    Popups = bars.popups;
    window::PlaceBars(w_, bars, nullptr);
    for (const DropDown &d : DropDowns()) {
        const QString menu = QString::fromLatin1(d.menu);
        connect(Action(QString::fromLatin1(d.action)), &QAction::triggered, this, [this, menu] {
            // A key reaches a drop-down only while the window is active.
            if (w_.isActiveWindow())
                DropDownMenu(menu);
        });
    }
    window::DisableLater(actions_, ActionSet());
}

void SeikyuCommandSet::SetEditKeys(bool on) { window::SetEditKeys(actions_, ActionSet(), on); }

void SeikyuCommandSet::DropDownMenu(const QString &menu)
{
    QMenu *m = Popups.value(menu);
    if (!m)
        return;
    for (const DropDown &d : DropDowns())
        if (menu == QLatin1String(d.menu))
            window::DropDownUnder(*m, w_.findChild<QWidget *>(QString::fromLatin1(d.button)));
}

}  // namespace seikyu
