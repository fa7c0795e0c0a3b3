#include "editors/estimate/mitsumori_actions.h"

#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/lookup_colours.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"
#include "editors/window/seal_image.h"
#include "editors/window/command_table.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QStackedWidget>
#include <QCheckBox>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

namespace mitsumori {

const QString CopyInsertCaption = QStringLiteral("コピーした行の挿入");
const QString CutInsertCaption = QStringLiteral("切り取った行の挿入");
const QString TMitsumoriActions::ImageErrorText = QStringLiteral("画像を読み込めませんでした。");

// ---------------------------------------------------------------- action set

const std::vector<ActionSpec> &ActionSet()
{
    // Commands with keys first (the eight marked true lose theirs while a
    // cell is edited), then the others; a caption equal to the name is a
    // command no menu shows.
    static const std::vector<ActionSpec> set = window::WithSharedRows({
        {"A_INSERT"}, {"A_APPEND"}, {"A_DELETE"}, {"A_LIST"}, {"A_KEI_POPUP"}, {"A_BUZAI_LIST"}, {"A_IKKATSU"},
        {"A_COPY"}, {"A_EXCEL"},
        {"A_EXCEL_TO_PDF", "PDFファイル", "Shift+F9", "帳票のPDFファイルを作成します。　※エクセルが必要", false},
        {"A_PRINT"},
        {"A_MAKE_VST", "A_MAKE_VST", "Ctrl+F1", "", false},
        {"A_SAVE"}, {"A_EXPORT"}, {"A_SERCH"},
        {"A_RIREKI_LIST", "履歴の検索", "Ctrl+H", "他の見積書からデータを検索します。", false},
        {"A_KOMOKU_NO"},
        {"A_SU_CHANGE", "数量", "Ctrl+Q", "数量を一括設定します。", false},
        {"A_M_TANKA_RECALC_NEW", "見積単価の再計算", "Ctrl+R", "現在選択している行の見積単価を再計算します。", false},
        {"A_TANKA_CHANGE", "単価", "Ctrl+T", "利益率を指定して単価、NET単価を一括設定します。", false},
        {"A_UNDO"}, {"A_VST_UP"}, {"A_VST_DOWN"}, {"A_UCHIWAKE_PRIOR"}, {"A_UCHIWAKE_NEXT"}, {"A_MOVE_UP"},
        {"A_MOVE_DOWN"}, {"A_REC_COPY_INSERT"}, {"A_REC_COPY"}, {"A_CLEAR"}, {"A_TEIKA_VISIBLE"},
        {"A_INPUT_ORDER_Y_M", "入力順 - 実行/見積", "Ctrl+Shift+I", "", false},
        {"A_Y_VISIBLE", "実行金額", "Ctrl+Shift+J", "実行金額の表示を切り替えます。", false},
        {"A_HATTYUSAKI_VISIBLE", "予定発注先", "Ctrl+Shift+K", "予定発注先の表示を切り替えます。", false},
        {"A_SYUKEI_NAME_VISIBLE", "集計分類", "Ctrl+Shift+L", "", false},
        {"A_TOTAL_VISIBLE"}, {"A_TREE_VISIBLE"},
        {"A_INPUT_ORDER_M_Y", "入力順 - 見積/実行", "Ctrl+Shift+U", "", false},
        {"A_REC_PASTE"}, {"A_REC_CUT"}, {"A_ADDRESS"}, {"A_IMEMODE"}, {"A_DUMMY"}, {"A_DUMMY2"},

        {"A_COMMIT"}, {"A_CANCEL"}, {"A_PAGE_CHANGE"}, {"A_HYOSHI"}, {"A_UCHIWAKE"},
        {"A_DATA_OPEN", "A_DATA_OPEN", "", "", false},
        {"A_SYOKEI"},
        {"A_M_DATE", "A_M_DATE", "", "", false},
        {"A_TANI_LIST"}, {"A_BUF_R_INI"},
        {"A_COPY_SUB", "A_COPY_SUB", "", "", false},
        {"A_INS_COPY"}, {"A_FULLEXPAND"}, {"A_FULLCOLLAPSE"},
        {"A_INS_MEISAI", "A_INS_MEISAI", "", "", false},
        {"A_CUST_LIST"},
        {"A_GRID_WIDTH_CONTROL", "A_GRID_WIDTH_CONTROL", "", "", false},
        {"A_KOMOKU_LIST"}, {"A_SHIYO_LIST"}, {"A_GOKEI"},
        {"A_SETTEI", "A_SETTEI", "", "", false},
        {"A_IMPORT"}, {"A_MEMO"}, {"A_BUTTONSTYLE_CONTROL"},
        {"A_SV_POINT", "A_SV_POINT", "", "", false},
        {"A_BUZAI_APPEND"}, {"A_SYOKEIHI"}, {"A_TEKIYO_LIST"},
        {"A_GRID_MODE", "A_GRID_MODE", "", "", false},
        {"A_GRID_SAVE", "A_GRID_SAVE", "", "", false},
        {"A_CLOSE", "閉じる", "", "見積書の編集を終了します。", false},
        {"A_GRID_IME_MODE", "A_GRID_IME_MODE", "", "", false},
        {"A_SYOKEIHI_LOAD"}, {"A_TENKI_KUBUN_EDIT"}, {"A_DEFAULT_COLOR"}, {"A_PRINT_COLOR"},
        {"A_MITSUMORI_READ", "見積書から内訳を読込み", "", "見積書から内訳データを読込みます。", false},
        {"A_REC_COPY_FROM_LIST", "A_REC_COPY_FROM_LIST", "", "", false},
        {"A_REC_COPY_INSERT_FROM_LIST", "A_REC_COPY_INSERT_FROM_LIST", "", "", false},
        {"A_MANUAL"}, {"A_HOMEPAGE"}, {"A_ACTION_CONTROL"}, {"A_CALCULATOR"}, {"A_EDIT"}, {"A_SYAIN_LIST"},
        {"A_TITLE_WRITE"},
        {"A_HATTYUSAKI_LIST", "A_HATTYUSAKI_LIST", "", "", false},
        {"A_YOSAN", "A_YOSAN", "", "", false},
        {"A_LOCATE"}, {"A_JYOKYO_FLG_LIST"}, {"A_AUTO_SAVE"}, {"A_CLIPBRD_COPY"}, {"A_CLIPBRD_PASTE"},
        {"A_VIEW_COLUMN"}, {"A_FORMAT_LIST"}, {"A_HASU_SYORI"}, {"A_KOJI_LIST"},
        {"A_M_STR_TITLE_EDIT", "項目タイトルの編集", "", "各項目のタイトルを編集します。", false},
        {"A_UCHIWAKE_SUMMARY_CHANGE", "A_UCHIWAKE_SUMMARY_CHANGE", "", "", false},
        {"A_HIKAZEI_EDIT", "非課税の設定", "", "", false},
        {"A_HYOSHI_POSTION", "A_HYOSHI_POSTION", "", "", false},
        {"A_IMAGE_LOAD"},
        {"A_SV_TOPROW", "A_SV_TOPROW", "", "", false},
        {"A_LOCATE_TOPROW", "A_LOCATE_TOPROW", "", "", false},
        {"A_EDIT_FONT_COLOR_CHANGE"},
        {"A_EXCEL_IMPORT2", "インポート（Excel)", "", "", false},
        {"A_EXCEL_EXPORT2", "エクスポート（Excel)", "", "", false},
        {"A_M_TANKA_MARUME", "見積単価の丸め設定", "", "丸め処理を設定します。", false},
        {"A_MARUME_CAPTION", "A_MARUME_CAPTION", "", "", false},
        {"A_M_TANKA_RECALC", "見積単価の再計算（既定）", "", "現在選択している行の見積単価を再計算します。", false},
        {"A_H_FUKURIHI", "法定福利費の設定", "", "", false},
        {"A_ROUMUHI_EDIT_CHANGE"}, {"A_NO_CHECK"},
        {"A_ADDRESS_VIEW", "A_ADDRESS_VIEW", "", "", false},
        {"A_OUTPUT_DROPDOWN"}, {"A_DB_CON_CHK"},
        {"A_BE_NEBIKI_CALC", "税込み合計", "", "税込み合計から値引金額を逆算します。", false},
        {"A_MIDASHI_KOMOKU_LIST"},
        {"A_DB_TO_CB", "A_DB_TO_CB", "", "", false},
        {"A_MAKE_KINOU", "A_MAKE_KINOU", "", "", false},
        {"A_LOCK"}, {"A_UNLOCK"},
        {"A_BE_NEBIKI_CALC_NUKI", "税抜合計", "", "税抜合計から値引金額を逆算します。", false},
        {"A_ALL_RECALC"}, {"A_JYOKYO_FLG_FONT_COLOR"}, {"A_KINGAKU_RECALC"},
        {"A_RE_OPEN", "起動時のデータに戻す", "", "起動時のデータに戻します。", false},
        {"A_MATH"},
        {"A_SYUKEI_NAME_LIST", "A_SYUKEI_NAME_LIST", "", "", false},
        {"A_RE_MAKE_VST"}, {"A_BRING_TO_FRONT"},
        {"A_IMEMODE_TRIGGER", "A_IMEMODE_TRIGGER", "", "", false},
    });
    return set;
}

const std::vector<const ActionSpec *> &EditKeyActions()
{
    static const std::vector<const ActionSpec *> keys = [] {
        std::vector<const ActionSpec *> v;
        for (const ActionSpec &a : ActionSet())
            if (a.editKey)
                v.push_back(&a);
        return v;
    }();
    return keys;
}

// ---------------------------------------------------------------- where the commands stand

const window::CommandTable &CommandPlaces()
{
    // The menu bar, the tool bar (buttons with their own captions; the three
    // drop-downs open under the buttons named here) and the pop-up menus of
    // the line tree and the line grids, with the drop-downs' menus.
    static const window::CommandTable table = {
        {"menu:ファイル(&F)", "A_SAVE"},
        {"menu:ファイル(&F)", "A_RE_OPEN"},
        {"menu:ファイル(&F)", "A_AUTO_SAVE"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_PRINT"},
        {"menu:ファイル(&F)/書出し", "A_EXCEL_TO_PDF"},
        {"menu:ファイル(&F)/書出し", "A_EXCEL"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)/PC", "A_EXPORT"},
        {"menu:ファイル(&F)/PC", "A_IMPORT"},
        {"menu:ファイル(&F)/モバイル", "A_EXCEL_EXPORT2"},
        {"menu:ファイル(&F)/モバイル", "A_EXCEL_IMPORT2"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_HASU_SYORI"},
        {"menu:ファイル(&F)", "A_H_FUKURIHI"},
        {"menu:ファイル(&F)", "A_MEMO"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_LOCK"},
        {"menu:ファイル(&F)", "A_UNLOCK"},
        {"menu:ファイル(&F)", "A_DB_CON_CHK"},
        {"menu:ファイル(&F)", "-"},
        {"menu:ファイル(&F)", "A_CANCEL"},
        {"menu:ファイル(&F)", "A_CLOSE"},

        {"menu:編集(&E)", "A_UNDO"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_INSERT"},
        {"menu:編集(&E)", "A_APPEND"},
        {"menu:編集(&E)", "A_DELETE"},
        {"menu:編集(&E)", "A_CLEAR"},
        {"menu:編集(&E)/計の追加", "A_SYOKEIHI"},
        {"menu:編集(&E)/計の追加", "A_SYOKEI"},
        {"menu:編集(&E)/計の追加", "A_GOKEI"},
        {"menu:編集(&E)", "A_COPY"},
        {"menu:編集(&E)", "A_MOVE_UP"},
        {"menu:編集(&E)", "A_MOVE_DOWN"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_REC_CUT"},
        {"menu:編集(&E)", "A_REC_COPY"},
        {"menu:編集(&E)", "A_REC_PASTE"},
        {"menu:編集(&E)", "A_REC_COPY_INSERT"},
        {"menu:編集(&E)", "A_CLIPBRD_COPY"},
        {"menu:編集(&E)", "A_CLIPBRD_PASTE"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_LIST"},
        {"menu:編集(&E)", "A_BUZAI_LIST"},
        {"menu:編集(&E)", "A_BUZAI_APPEND"},
        {"menu:編集(&E)", "A_RIREKI_LIST"},
        {"menu:編集(&E)", "A_MITSUMORI_READ"},
        {"menu:編集(&E)", "A_SERCH"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)/一括設定", "A_KOMOKU_NO"},
        {"menu:編集(&E)/一括設定", "A_SU_CHANGE"},
        {"menu:編集(&E)/一括設定", "A_TANKA_CHANGE"},
        {"menu:編集(&E)", "A_M_TANKA_RECALC"},
        {"menu:編集(&E)", "A_M_TANKA_MARUME"},
        {"menu:編集(&E)", "A_ALL_RECALC"},
        {"menu:編集(&E)/値引額の調整", "A_BE_NEBIKI_CALC"},
        {"menu:編集(&E)/値引額の調整", "A_BE_NEBIKI_CALC_NUKI"},
        {"menu:編集(&E)", "-"},
        {"menu:編集(&E)", "A_EDIT"},
        {"menu:編集(&E)", "A_HIKAZEI_EDIT"},
        {"menu:編集(&E)", "A_M_STR_TITLE_EDIT"},
        {"menu:編集(&E)", "A_ADDRESS"},

        {"menu:表示(&V)", "A_HYOSHI"},
        {"menu:表示(&V)", "A_UCHIWAKE"},
        {"menu:表示(&V)", "-"},
        {"menu:表示(&V)", "A_VST_UP"},
        {"menu:表示(&V)", "A_VST_DOWN"},
        {"menu:表示(&V)", "A_UCHIWAKE_PRIOR"},
        {"menu:表示(&V)", "A_UCHIWAKE_NEXT"},
        {"menu:表示(&V)", "-"},
        {"menu:表示(&V)/表示項目", "A_VIEW_COLUMN"},
        {"menu:表示(&V)/表示項目", "-"},
        {"menu:表示(&V)/表示項目", "A_TEIKA_VISIBLE"},
        {"menu:表示(&V)/表示項目", "A_Y_VISIBLE"},
        {"menu:表示(&V)/表示項目", "A_HATTYUSAKI_VISIBLE"},
        {"menu:表示(&V)/表示項目", "A_SYUKEI_NAME_VISIBLE"},
        {"menu:表示(&V)/表示項目", "-"},
        {"menu:表示(&V)/表示項目", "A_INPUT_ORDER_M_Y"},
        {"menu:表示(&V)/表示項目", "A_INPUT_ORDER_Y_M"},
        {"menu:表示(&V)", "A_TREE_VISIBLE"},
        {"menu:表示(&V)", "A_TOTAL_VISIBLE"},
        {"menu:表示(&V)", "A_FULLEXPAND"},
        {"menu:表示(&V)", "A_FULLCOLLAPSE"},
        {"menu:表示(&V)", "-"},
        {"menu:表示(&V)", "A_DEFAULT_COLOR"},
        {"menu:表示(&V)", "A_PRINT_COLOR"},

        {"menu:ヘルプ(&H)", "A_MANUAL"},
        {"menu:ヘルプ(&H)", "A_HOMEPAGE"},

        {"toolbar", "A_CLOSE", "閉じる"},
        {"toolbar", "A_SAVE", "保存"},
        {"toolbar", "-"},
        {"toolbar", "A_PAGE_CHANGE", "表紙・内訳"},
        {"toolbar", "-"},
        {"toolbar", "A_KEI_POPUP", "計 ［F5］", "TB_KEI"},
        {"toolbar", "A_BUZAI_LIST", "部材 ［F6］"},
        {"toolbar", "A_IKKATSU", "一括 ［F7］", "TB_IKKATSU"},
        {"toolbar", "A_COPY", "複写 ［F8］"},
        {"toolbar", "-"},
        {"toolbar", "A_MITSUMORI_READ", "内訳読込(&R)"},
        {"toolbar", "-"},
        {"toolbar", "A_PRINT", "印刷 ［F11］"},
        {"toolbar", "A_OUTPUT_DROPDOWN", "書出し(&E)", "TB_OUTPUT"},

        {"popup:PM_EXCEL", "A_EXCEL_TO_PDF"},
        {"popup:PM_EXCEL", "A_EXCEL"},
        {"popup:PM_IKKATSU", "A_KOMOKU_NO"},
        {"popup:PM_IKKATSU", "A_SU_CHANGE"},
        {"popup:PM_IKKATSU", "A_TANKA_CHANGE"},
        {"popup:PM_KEI", "A_SYOKEIHI"},
        {"popup:PM_KEI", "A_SYOKEI"},
        {"popup:PM_KEI", "A_GOKEI"},

        {"popup:PM_VST", "A_INSERT"},
        {"popup:PM_VST", "A_APPEND"},
        {"popup:PM_VST", "A_DELETE"},
        {"popup:PM_VST/計の追加", "A_SYOKEIHI"},
        {"popup:PM_VST/計の追加", "A_SYOKEI"},
        {"popup:PM_VST/計の追加", "A_GOKEI"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_REC_CUT"},
        {"popup:PM_VST", "A_REC_COPY"},
        {"popup:PM_VST", "A_REC_PASTE"},
        {"popup:PM_VST", "A_REC_COPY_INSERT"},
        {"popup:PM_VST", "A_CLIPBRD_COPY"},
        {"popup:PM_VST", "A_CLIPBRD_PASTE"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_MOVE_UP"},
        {"popup:PM_VST", "A_MOVE_DOWN"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_EDIT"},
        {"popup:PM_VST", "A_SERCH"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_FULLEXPAND"},
        {"popup:PM_VST", "A_FULLCOLLAPSE"},
        {"popup:PM_VST", "A_VIEW_COLUMN"},

        {"popup:PM_GRID", "A_INSERT"},
        {"popup:PM_GRID", "A_APPEND"},
        {"popup:PM_GRID", "A_DELETE"},
        {"popup:PM_GRID", "A_CLEAR"},
        {"popup:PM_GRID", "A_COPY"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_REC_CUT"},
        {"popup:PM_GRID", "A_REC_COPY"},
        {"popup:PM_GRID", "A_REC_PASTE"},
        {"popup:PM_GRID", "A_REC_COPY_INSERT"},
        {"popup:PM_GRID", "A_CLIPBRD_COPY"},
        {"popup:PM_GRID", "A_CLIPBRD_PASTE"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_MOVE_UP"},
        {"popup:PM_GRID", "A_MOVE_DOWN"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_LIST"},
        {"popup:PM_GRID", "A_BUZAI_LIST"},
        {"popup:PM_GRID", "A_BUZAI_APPEND"},
        {"popup:PM_GRID", "A_RIREKI_LIST"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_M_TANKA_RECALC_NEW"},
        {"popup:PM_GRID", "A_EDIT"},
        {"popup:PM_GRID", "A_HIKAZEI_EDIT"},
    };
    return table;
}

// ---------------------------------------------------------------- enabling rules

namespace {

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");

}  // namespace

const window::ActionRules &EstimateRules()
{
    static const window::ActionRules table = [] {
        using namespace window;
        ActionRules t;
        auto rows = [&t](std::initializer_list<const char *> names, const ActionState &cover,
                         const ActionState &without, const ActionState &line) {
            for (const char *n : names)
                t.push_back({QString::fromLatin1(n), cover, without, line});
        };
        // An expense line offers the picker and the copy in the supplier column.
        auto supplierCell = [](const ActionContext &c) {
            return c.expense && c.grid2Field == QLatin1String("HATTYUSAKI_ID");
        };
        rows({"A_LIST"}, Keep(), Off(), [supplierCell](const ActionContext &c) {
            return std::optional<bool>(c.kubun.isEmpty() || supplierCell(c) ||
                                       ((c.kubun == kSyokei || c.kubun == kGokei) &&
                                        c.grid2Field == QLatin1String("TEKIYO")));
        });
        rows({"A_COPY"}, Off(), Keep(), [supplierCell](const ActionContext &c) {
            return std::optional<bool>(c.kubun.isEmpty() || supplierCell(c));
        });
        rows({"A_TANKA_CHANGE", "A_SU_CHANGE"}, Off(), Off(), On());
        rows({"A_RIREKI_LIST"}, Off(), Off(),
             [](const ActionContext &c) { return std::optional<bool>(c.kubun.isEmpty()); });
        rows({"A_M_TANKA_MARUME", "A_M_TANKA_RECALC", "A_M_TANKA_RECALC_NEW"}, Off(), Keep(), On());
        return t;
    }();
    return table;
}

ActionDecision DecideActions(const ActionContext &c)
{
    return window::DecideActions(c, {&window::LineEditorRules(), &EstimateRules()});
}

// ---------------------------------------------------------------- appearance rules

QString CaptionText(const QString &M_NO, const QString &KOJI_NAME)
{
    const QString t = M_NO + QStringLiteral("　") + KOJI_NAME;
    if (t == QStringLiteral("　"))
        return QStringLiteral("見積書");
    return QStringLiteral("見積書 - [ ") + t + QStringLiteral(" ]");
}

QColor AmountColor(double value)
{
    return value < 0 ? settings::ToQColor(settings::clRed) : QApplication::palette().color(QPalette::WindowText);
}

QColor ProfitRateColor(double rate, double target, const QColor &down, const QColor &up)
{
    return rate < target ? down : up;
}

const QStringList &AmountColorFields()
{
    static const QStringList fields = {
        QStringLiteral("M_BE_NEBIKI"),  QStringLiteral("M_KOJI_KEI"),     QStringLiteral("Y_KOJI_KEI"),
        QStringLiteral("M_ROUMUHI"),    QStringLiteral("Y_ROUMUHI"),      QStringLiteral("M_H_FUKURIHI"),
        QStringLiteral("Y_H_FUKURIHI"), QStringLiteral("M_KEI"),          QStringLiteral("Y_KEI"),
        QStringLiteral("M_HIKAZEI"),    QStringLiteral("Y_HIKAZEI"),      QStringLiteral("M_TAX"),
        QStringLiteral("Y_TAX"),        QStringLiteral("M_AF_NEBIKI"),    QStringLiteral("M_KEI_KOMI"),
        QStringLiteral("Y_KEI_KOMI"),   QStringLiteral("KOJI_KEI_RIEKI"), QStringLiteral("KEI_RIEKI"),
        QStringLiteral("KEI_KOMI_RIEKI")};
    return fields;
}

const QStringList &ProfitRateFields()
{
    static const QStringList fields = {QStringLiteral("KOJI_KEI_RIEKI_RITSU"), QStringLiteral("KEI_RIEKI_RITSU"),
                                       QStringLiteral("KEI_KOMI_RIEKI_RITSU")};
    return fields;
}

// ---------------------------------------------------------------- the window's side

TMitsumoriActions::TMitsumoriActions(TF_mitsumori_sub &w) : QObject(&w), w_(w)
{
    setObjectName(QStringLiteral("MitsumoriActions"));
    makeActions();
    buildCoverMarks();

    auto on = [this](const char *name, void (TMitsumoriActions::*handler)()) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, handler);
    };
    on("A_DEFAULT_COLOR", &TMitsumoriActions::A_DEFAULT_COLORExecute);
    on("A_PRINT_COLOR", &TMitsumoriActions::A_PRINT_COLORExecute);
    on("A_EDIT_FONT_COLOR_CHANGE", &TMitsumoriActions::A_EDIT_FONT_COLOR_CHANGEExecute);
    on("A_JYOKYO_FLG_FONT_COLOR", &TMitsumoriActions::A_JYOKYO_FLG_FONT_COLORExecute);
    on("A_IMAGE_LOAD", &TMitsumoriActions::A_IMAGE_LOADExecute);
    on("A_BRING_TO_FRONT", &TMitsumoriActions::A_BRING_TO_FRONTExecute);
    on("A_OUTPUT_DROPDOWN", &TMitsumoriActions::A_OUTPUT_DROPDOWNExecute);
    on("A_IKKATSU", &TMitsumoriActions::A_IKKATSUExecute);
    on("A_KEI_POPUP", &TMitsumoriActions::A_KEI_POPUPExecute);
    on("A_MANUAL", &TMitsumoriActions::A_MANUALExecute);
    on("A_HOMEPAGE", &TMitsumoriActions::A_HOMEPAGEExecute);
    on("A_DB_TO_CB", &TMitsumoriActions::A_DB_TO_CB);
    on("A_ACTION_CONTROL", &TMitsumoriActions::A_ACTION_CONTROL);
    // A_DUMMY and A_DUMMY2 only hold their keys.
    for (const char *name : {"A_DEFAULT_COLOR", "A_PRINT_COLOR"})
        Action(QString::fromLatin1(name))->setCheckable(true);
    Action(QStringLiteral("A_DEFAULT_COLOR"))->setChecked(w_.COLOR_MODE == QStringLiteral("標準"));
    Action(QStringLiteral("A_PRINT_COLOR"))->setChecked(w_.COLOR_MODE != QStringLiteral("標準"));


    w_.Document().OnActionControl = [this] { A_ACTION_CONTROL(); };
    connect(w_.A_TREE_VISIBLE, &QAction::toggled, this, [this] { A_ACTION_CONTROL(); });
    connect(&w_.Document().Header(), &ds::ClientDataSet::fieldChanged, this,
            [this](ds::Field *f) { onHeaderField(f ? f->FieldName() : QString()); });
}

QAction *TMitsumoriActions::Action(const QString &name) const { return actions_.value(name); }

void TMitsumoriActions::BuildCommandBars()
{
    if (MainMenu)
        return;
    // Actions made by the command helpers after the set was read join it.
    const window::CommandBars bars = window::BuildCommands(w_, CommandPlaces(), actions_);
    MainMenu = bars.menuBar;
    ToolBar1 = bars.toolBar;
    PM_EXCEL = bars.popups.value(QStringLiteral("PM_EXCEL"));
    PM_IKKATSU = bars.popups.value(QStringLiteral("PM_IKKATSU"));
    PM_KEI = bars.popups.value(QStringLiteral("PM_KEI"));
    PM_VST = bars.popups.value(QStringLiteral("PM_VST"));
    PM_GRID = bars.popups.value(QStringLiteral("PM_GRID"));
    // The pages take the window's height, not the captions above them.
    window::PlaceBars(w_, bars, w_.Pages);
    // The pop-ups offer what the rules allow at the moment they open.
    auto rules = [this] { A_ACTION_CONTROL(); };
    window::AttachPopup(*w_.VST, *PM_VST, rules);
    for (auto *g : {w_.DBGrid1, w_.DBGrid2})
        g->setPopupMenu(PM_GRID);
    connect(PM_GRID, &QMenu::aboutToShow, this, rules);
}

void TMitsumoriActions::makeActions()
{
    // The window's own actions keep their captions and handlers; the rest
    // of the set is made here, each with its key on the whole window.
    actions_ = window::MakeActions(w_, ActionSet());
}

void TMitsumoriActions::SetEditKeys(bool on) { window::SetEditKeys(actions_, ActionSet(), on); }

ActionContext TMitsumoriActions::Context() const
{
    ActionContext c;
    c.treeShown = w_.A_TREE_VISIBLE->isChecked();
    c.coverShown = w_.IsCoverShown();
    c.gridEditing = w_.DBGrid1->IsEditing() || w_.DBGrid2->IsEditing();
    c.editKeysOff = Action(QStringLiteral("A_INSERT"))->shortcut().isEmpty();
    TMitsumoriDocument &doc = w_.Document();
    TMitsumoriTree &t = doc.VST();
    const PVirtualNode n = t.FocusedNode;
    c.hasFocusedNode = n != tree::NoNode && t.IsValid(n);
    if (c.hasFocusedNode) {
        const TMitsumoriTreeData &data = t.Data(n);
        c.kubun = data.R_KUBUN_FLG;
        c.expense = !data.R_KEIHI_RITSU.isZero();
        c.hasChildren = t.HasChildren(n);
        c.belowTop = t.Level(n) > 0;
    }
    // The current row speaks for the line being edited.
    ds::ClientDataSet &lines = doc.Lines();
    if (lines.Active() && !lines.IsEmpty()) {
        c.kubun = lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString();
        c.expense = lines.FieldByName(QStringLiteral("KEIHI_RITSU")).AsFloat() != 0;
    }
    c.grid2Field = w_.DBGrid2->SelectedFieldName();
    c.cutPending = w_.Document().CUT_FLG;
    c.copyCount = static_cast<int>(w_.Document().SL_COPY_LIST.size());
    const QWidget *focus = QApplication::focusWidget();
    auto within = [focus](const QWidget *v) { return focus && v && (focus == v || v->isAncestorOf(focus)); };
    c.focusInLines = within(w_.DBGrid1) || within(w_.DBGrid2) || within(w_.VST);
    return c;
}

void TMitsumoriActions::A_ACTION_CONTROL()
{
    const ActionDecision d = DecideActions(Context());
    if (d.restoreEditKeys)
        SetEditKeys(true);
    for (auto it = d.enabled.cbegin(); it != d.enabled.cend(); ++it)
        if (QAction *a = Action(it.key()))
            a->setEnabled(it.value());
    if (!d.copyInsertCaption.isEmpty())
        Action(QStringLiteral("A_REC_COPY_INSERT"))->setText(d.copyInsertCaption);
}

// ---------------------------------------------------------------- cover marks and lock

void TMitsumoriActions::buildCoverMarks()
{
    QWidget *sheet = w_.findChild<QWidget *>(QStringLiteral("P_OMOTE"));
    auto *form = sheet ? qobject_cast<QFormLayout *>(sheet->layout()) : nullptr;
    QWidget *parent = sheet ? sheet : &w_;
    CB_KEIYAKU_FLG = new QCheckBox(QStringLiteral("契約"), parent);
    CB_KEIYAKU_FLG->setObjectName(QStringLiteral("CB_KEIYAKU_FLG"));
    CB_TANKA_M_FLG = new QCheckBox(QStringLiteral("単価見積"), parent);
    CB_TANKA_M_FLG->setObjectName(QStringLiteral("CB_TANKA_M_FLG"));
    Image1 = new QLabel(parent);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("担当者の印鑑画像"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFixedSize(64, 64);
    if (form) {
        form->addRow(QString(), CB_KEIYAKU_FLG);
        form->addRow(QString(), CB_TANKA_M_FLG);
        form->addRow(QString(), Image1);
    }
    connect(CB_KEIYAKU_FLG, &QCheckBox::clicked, this, &TMitsumoriActions::CB_KEIYAKU_FLGClick);
    connect(CB_TANKA_M_FLG, &QCheckBox::clicked, this, &TMitsumoriActions::CB_TANKA_M_FLGClick);
}

void TMitsumoriActions::LockCover(bool locked)
{
    CB_TANKA_M_FLG->setEnabled(!locked);
    CB_KEIYAKU_FLG->setEnabled(!locked);
    if (auto *overlay = w_.findChild<QWidget *>(QStringLiteral("CB_BOOL_C")))
        overlay->setEnabled(!locked);
}

void TMitsumoriActions::onGridCell(const QModelIndex &current, const QModelIndex &previous)
{
    if (current.column() != previous.column())
        A_ACTION_CONTROL();
}

void TMitsumoriActions::Loaded()
{
    // Entering another column of a grid changes what is offered.
    for (auto *g : {w_.DBGrid1, w_.DBGrid2})
        if (g->selectionModel())
            connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, &TMitsumoriActions::onGridCell,
                    Qt::UniqueConnection);
    A_DB_TO_CB();
    A_EDIT_FONT_COLOR_CHANGEExecute();
    A_JYOKYO_FLG_FONT_COLORExecute();
    A_IMAGE_LOADExecute();
}

void TMitsumoriActions::onHeaderField(const QString &field)
{
    if (field == QLatin1String("KEIYAKU_FLG") || field == QLatin1String("TANKA_M_FLG"))
        A_DB_TO_CB();
    else if (field == QLatin1String("JYOKYO_FLG"))
        A_JYOKYO_FLG_FONT_COLORExecute();
    else if (field == QLatin1String("SYAIN_ID"))
        A_IMAGE_LOADExecute();
    else if (field == QLatin1String("M_KEI_KOMI") || field == QLatin1String("Y_KEI_KOMI"))
        A_EDIT_FONT_COLOR_CHANGEExecute();
}

void TMitsumoriActions::A_DB_TO_CB()
{
    ds::ClientDataSet &h = w_.Document().Header();
    if (!h.Active() || h.IsEmpty())
        return;
    marking_ = true;
    CB_KEIYAKU_FLG->setChecked(h.FieldByName(QStringLiteral("KEIYAKU_FLG")).AsString() == QStringLiteral("契約"));
    CB_TANKA_M_FLG->setChecked(h.FieldByName(QStringLiteral("TANKA_M_FLG")).AsString() ==
                               QStringLiteral("単価見積"));
    marking_ = false;
}

namespace {

// Writes the mark of a check box into the header and posts it; the header's
// own refusal (its error) puts the box back.
void writeMark(TF_mitsumori_sub &w, QCheckBox *box, const char *field, const QString &mark,
               TMitsumoriActions &owner)
{
    ds::ClientDataSet &h = w.Document().Header();
    if (!h.Active() || h.IsEmpty())
        return;
    try {
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        ds::Field &f = h.FieldByName(QString::fromLatin1(field));
        if (box->isChecked())
            f.SetAsString(mark);
        else
            f.Clear();
        h.Post();
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), &w);
        owner.A_DB_TO_CB();
    }
}

}  // namespace

void TMitsumoriActions::CB_KEIYAKU_FLGClick()
{
    if (!marking_)
        writeMark(w_, CB_KEIYAKU_FLG, "KEIYAKU_FLG", QStringLiteral("契約"), *this);
}

void TMitsumoriActions::CB_TANKA_M_FLGClick()
{
    if (marking_)
        return;
    try {
        w_.Document().SetUnitPriceMode(CB_TANKA_M_FLG->isChecked());
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), &w_);
    }
    // The box shows what the header holds (a refusal puts it back).
    A_DB_TO_CB();
}

// ---------------------------------------------------------------- colours and caption

void TMitsumoriActions::A_DEFAULT_COLORExecute()
{
    w_.COLOR_MODE = QStringLiteral("標準");
    for (auto *g : {w_.DBGrid1, w_.DBGrid2})
        if (g->isVisible())
            g->viewport()->update();
    Action(QStringLiteral("A_DEFAULT_COLOR"))->setChecked(true);
    Action(QStringLiteral("A_PRINT_COLOR"))->setChecked(false);
}

void TMitsumoriActions::A_PRINT_COLORExecute()
{
    w_.COLOR_MODE = QStringLiteral("印刷");
    for (auto *g : {w_.DBGrid1, w_.DBGrid2})
        if (g->isVisible())
            g->viewport()->update();
    Action(QStringLiteral("A_PRINT_COLOR"))->setChecked(true);
    Action(QStringLiteral("A_DEFAULT_COLOR"))->setChecked(false);
}

void TMitsumoriActions::setFieldColor(const QString &field, const QColor &color)
{
    // The edits that show a header field are named after it (DBE_<field>),
    // a second showing of the same value with a digit after the name.
    const QString name = QStringLiteral("DBE_") + field;
    for (QWidget *e : w_.findChildren<QWidget *>()) {
        const QString n = e->objectName();
        if (n != name && !(n.startsWith(name) && n.size() == name.size() + 1 && n.back().isDigit()))
            continue;
        QPalette p = e->palette();
        p.setColor(QPalette::Text, color);
        p.setColor(QPalette::WindowText, color);
        e->setPalette(p);
    }
}

void TMitsumoriActions::A_EDIT_FONT_COLOR_CHANGEExecute()
{
    ds::ClientDataSet &h = w_.Document().Header();
    if (!h.Active() || h.IsEmpty())
        return;
    for (const QString &field : AmountColorFields())
        if (ds::Field *f = h.FindField(field))
            setFieldColor(field, AmountColor(f->AsFloat()));
    const TMainSettings &s = settings::Current();
    for (const QString &field : ProfitRateFields())
        if (ds::Field *f = h.FindField(field))
            setFieldColor(field, ProfitRateColor(f->AsFloat(), s.MOKUHYO_RIEKI_RITSU, settings::ToQColor(s.RiekiDownColor),
                                                 settings::ToQColor(s.RiekiUpColor)));
}

void TMitsumoriActions::A_JYOKYO_FLG_FONT_COLORExecute()
{
    ds::ClientDataSet &h = w_.Document().Header();
    QString flag;
    if (h.Active() && !h.IsEmpty())
        if (ds::Field *f = h.FindField(QStringLiteral("JYOKYO_FLG")))
            flag = f->AsString();
    setFieldColor(QStringLiteral("JYOKYO_FLG"), StatusColour(flag, &w_.Lookup()));
}

void TMitsumoriActions::A_IMAGE_LOADExecute()
{
    window::LoadSealImage(*Image1, w_.Document().Header(), &w_, ImageErrorText);
}

void TMitsumoriActions::A_BRING_TO_FRONTExecute()
{
    for (const char *name : {"DBE_JYOKYO_FLG", "DBE_CUST_NAME", "DBE_KEISYO", "DBE_KOJI_NAME", "DBM_M_KOMOKU7",
                             "DBE_M_KOMOKU5", "DBE_M_KOMOKU4", "DBE_M_KOMOKU3", "DBE_M_KOMOKU2", "DBE_M_KOMOKU1"})
        if (auto *c = w_.findChild<QWidget *>(QString::fromLatin1(name)))
            c->raise();
}

// ---------------------------------------------------------------- drop-downs and help

void TMitsumoriActions::dropDown(QMenu *menu, const char *buttonName)
{
    if (menu)
        window::DropDownUnder(*menu, w_.findChild<QWidget *>(QString::fromLatin1(buttonName)));
}

void TMitsumoriActions::A_OUTPUT_DROPDOWNExecute() { dropDown(PM_EXCEL, "TB_OUTPUT"); }

void TMitsumoriActions::A_IKKATSUExecute()
{
    if (w_.isActiveWindow())
        dropDown(PM_IKKATSU, "TB_IKKATSU");
}

void TMitsumoriActions::A_KEI_POPUPExecute()
{
    if (w_.isActiveWindow())
        dropDown(PM_KEI, "TB_KEI");
}

void TMitsumoriActions::A_MANUALExecute()
{
    if (F_main && F_main->A_MANUAL)
        F_main->A_MANUAL->trigger();
}

void TMitsumoriActions::A_HOMEPAGEExecute()
{
    if (F_main && F_main->A_HOMEPAGE)
        F_main->A_HOMEPAGE->trigger();
}

}  // namespace mitsumori
