/*
 * Builds the expectation table that a menu-walking test can compare with the invoice editor. A row
 * pairs a caption with a place: a top-level menu, a submenu written after a slash, the tool bar
 * itself, or the drop-down of a tool bar button written after a colon. The same caption may stand
 * at several places, so 小計 has one row under the edit menu and another under the 計 ［F5］ button,
 * and a row is identified by caption and place together.
 */
#pragma once
// Where each command of the invoice editor stands and whether it is offered
// on a freshly opened, unlocked invoice (unset: either).

#include "tests/support/menu_walker.h"

#include <vector>

// Returns a new vector on every call, so a caller may change its copy. It is inline because the
// header may be included by several test sources.
inline std::vector<menuwalk::Expect> placesTable()
{
    using menuwalk::Expect;
    const QString F = QStringLiteral("menu:ファイル");
    const QString E = QStringLiteral("menu:編集");
    const QString M = QStringLiteral("menu:移動");
    const QString V = QStringLiteral("menu:表示");
    const QString H = QStringLiteral("menu:ヘルプ");
    const QString T = QStringLiteral("toolbar");
    // Left without a value, either is an empty optional: the entry must stand at its place, but
    // its enabled state is left open.
    const std::optional<bool> on = true, off = false, either;
    // Captions are written as the window shows them, with mnemonic and key hint. The menu's 保存 and
    // the tool bar's 保存(&S) are therefore different texts and need their own rows.
    return {
        {"保存", F, on},
        {"自動保存", F, on},
        {"サーバ接続確認", F, on},
        {"再集計", F, on},
        {"インポート", F, on},
        {"エクスポート", F, on},
        {"PDFファイル", F + "/書出し", either},  // with a workbook writer
        {"Excelファイル", F + "/書出し", either},
        {"印刷", F, on},
        {"既請求金額の入力", F, on},
        {"税抜合計", F + "/値引額の調整", on},
        {"税込み合計", F + "/値引額の調整", on},
        {"法定福利費の設定", F, on},
        {"計算方法の設定", F, on},
        {"ロック", F + "/ロック", on},
        {"解除", F + "/ロック", on},
        {"プロパティ", F, on},
        {"閉じる", F, on},

        {"元に戻す(&U)", E, on},
        {"住所(&A)", E, on},
        {"内金の編集", E, on},
        {"項目タイトルの編集", E, on},
        {"行の挿入", E, either},
        {"行の追加", E, either},
        {"行の削除", E, either},
        {"諸経費", E + "/計の追加", either},
        {"小計", E + "/計の追加", either},
        {"合計", E + "/計の追加", either},
        {"見積書", E + "/内訳読込(&R)", on},
        {"請求書", E + "/内訳読込(&R)", on},
        {"行のクリア", E, either},
        {"行の切り取り", E, either},
        {"行のコピー", E, either},
        {"コピーした行の挿入", E, either},
        {"コピーした行の貼り付け", E, either},
        {"クリップボードへ行をコピー", E, either},
        {"クリップボードから貼り付け", E, either},
        {"行を上へ移動", E, either},
        {"行を下へ移動", E, either},
        {"検索", E, on},
        {"行の設定", E, either},
        {"マスタリスト・電卓", E, either},
        {"部材リスト", E, either},
        {"部材マスタへ登録", E, either},
        {"No", E + "/一括設定", either},
        {"複写", E, either},

        {"表紙(&H)", M, either},
        {"内訳(&U)", M, either},
        {"上位の階層", M, either},
        {"下位の階層", M, either},
        {"前の内訳", M, either},
        {"次の内訳", M, either},

        {"表示項目の設定", V + "/表示項目", on},
        {"定価", V + "/表示項目", either},
        {"色 - 標準", V, on},
        {"色 - 印刷", V, on},
        {"ツリー", V, either},
        {"値引・合計", V, either},
        {"ツリーをすべて展開", V, either},
        {"ツリーを折りたたむ", V, either},

        {"マニュアル", H, on},
        {"ホームページ", H, on},

        {"保存(&S)", T, on},
        {"元に戻す(&Z)", T, on},
        {"上の階層(&U)", T, either},
        {"下の階層(&D)", T, either},
        {"挿入 ［F1］", T, either},
        {"削除 ［F3］", T, either},
        {"計 ［F5］", T, on},
        {"内訳読込(&R)", T, on},
        {"部材 ［F6］", T, either},
        {"一括 ［F7］", T, on},
        {"書出し(&E)", T, on},
        {"印刷 ［F11］", T, on},
        {"閉じる(&C)", T, on},

        {"諸経費", "toolbar:計 ［F5］", either},
        {"小計", "toolbar:計 ［F5］", either},
        {"合計", "toolbar:計 ［F5］", either},
        {"見積書", "toolbar:内訳読込(&R)", on},
        {"請求書", "toolbar:内訳読込(&R)", on},
        {"PDFファイル", "toolbar:書出し(&E)", either},
        {"Excelファイル", "toolbar:書出し(&E)", either},
        {"No", "toolbar:一括 ［F7］", either},
    };
}

