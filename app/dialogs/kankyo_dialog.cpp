/*
 * Shows the application's settings on eight tabs and writes them back when OK is pressed. The
 * widgets are built in the constructor, filled from settings::Current() at the first show, and
 * copied by Button1Click into that shared object and then into the registry store, but only after
 * its checks have passed. Cancel leaves both as they were, whereas Button4, Button5 and Button6
 * delete or write stored data at once, whatever the dialog's outcome. The printer list comes from
 * a background lookup, so FormShow and printersLooked coordinate through lookingForPrinters_. The
 * kPanels table drives the building, loading, saving and resetting of the colours.
 */
#include "app/dialogs/kankyo_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/connection_string.h"
#include "data/modules/dm_db_m.h"
#include "platform/db/fbdb.h"
#include "app/print/preview_vb.h"
#include "platform/os/registry.h"
#include "platform/print/print_system.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// On/off settings are kept as these strings, not as bools. FormShow compares exactly, so another
// spelling such as "true" or "1" is shown as off and is written back as "False" at the next OK.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

QString flag(const QCheckBox *cb)
{
    return cb->isChecked() ? kTrue : kFalse;
}

// Holds one picker for the whole process, returned by reference so that SetFolderPicker can
// overwrite it. While it is empty, chooseFolder falls back to Qt's own folder dialog.
TF_kankyo::FolderPicker &folderPicker()
{
    static TF_kankyo::FolderPicker picker;
    return picker;
}

// Works like folderPicker(), but its result is optional: no value means that the user cancelled,
// because 0 is a colour in its own right (black).
TF_kankyo::ColorPicker &colorPicker()
{
    static TF_kankyo::ColorPicker picker;
    return picker;
}

// The fifteen colour panels of the colour page, with their reset values.
struct PanelDef {
    // A pointer to member, so one static table can serve any instance of the dialog: loops reach
    // the button with this->*d.panel and its setting with st.*d.prop.
    QPushButton *TF_kankyo::*panel;
    const char *objectName;
    const char16_t *label;
    // The name of the registry value under \Kankyo. Changing it would leave a colour already saved
    // under the old name unread.
    const char16_t *valueName;
    int TMainSettings::*prop;
    // The colour Button3Click restores, with blue in the high byte: 0xB5FDF8 is blue B5, green FD,
    // red F8.
    int reset;
    // A hidden panel takes no place in the grid but is still created, loaded, saved and reset with
    // the others, so its setting passes through an OK unchanged.
    bool hidden;
};

// The order of the rows is the order on the page. Thirteen rows are visible, so the first seven
// fill the left pair of columns and the other six the right pair, beginning with P_C_SU. A new
// colour needs a row here as well as its panel and setting members.
const PanelDef kPanels[] = {
    {&TF_kankyo::P_C_119, "P_C_119", u"グリッド", u"GridColor", &TMainSettings::GridColor, 0xE4FEE0, false},
    {&TF_kankyo::P_C_201, "P_C_201", u"入力欄", u"EnterColor", &TMainSettings::EnterColor, 0xB5FDF8, false},
    {&TF_kankyo::P_C_TITLE, "P_C_TITLE", u"タイトル", u"TitleColor", &TMainSettings::TitleColor, 0x646464,
     false},
    {&TF_kankyo::P_C_TITLE_FONT, "P_C_TITLE_FONT", u"タイトル文字", u"TitleFontColor",
     &TMainSettings::TitleFontColor, settings::clWhite, false},
    {&TF_kankyo::P_C_READONLY, "P_C_READONLY", u"編集不可欄", u"ReadOnlyColor", &TMainSettings::ReadOnlyColor,
     0xDFDFDF, false},
    {&TF_kankyo::P_C_SUM, "P_C_SUM", u"小計・合計行", u"RecSumColor", &TMainSettings::RecSumColor, 0xEEEEEE,
     false},
    {&TF_kankyo::P_INSREC, "P_INSREC", u"親階層行", u"InsRecColor", &TMainSettings::InsRecColor, 0xD8F0FE,
     false},
    {&TF_kankyo::P_C_TITLE_FROM, "P_C_TITLE_FROM", u"タイトル上端", u"TitleFromColor",
     &TMainSettings::TitleFromColor, 0x646464, true},
    {&TF_kankyo::P_C_SU, "P_C_SU", u"数量差異", u"SuColor", &TMainSettings::SuColor, 0xE0E1FC, false},
    {&TF_kankyo::P_C_CHECK, "P_C_CHECK", u"非課税行", u"CheckRecColor", &TMainSettings::CheckRecColor, 0xFEE9F8,
     false},
    {&TF_kankyo::P_C_TITLE_S, "P_C_TITLE_S", u"タイトル（選択）", u"TitleSelectColor",
     &TMainSettings::TitleSelectColor, 0xE8A766, false},
    {&TF_kankyo::P_C_TITLE_S_FONT, "P_C_TITLE_S_FONT", u"タイトル文字（選択）", u"TitleSelectFontColor",
     &TMainSettings::TitleSelectFontColor, settings::clWhite, false},
    {&TF_kankyo::P_C_TITLE_S_FROM, "P_C_TITLE_S_FROM", u"タイトル上端（選択）", u"TitleSelectFromColor",
     &TMainSettings::TitleSelectFromColor, 0xE8A766, true},
    {&TF_kankyo::P_C_RIEKI_UP, "P_C_RIEKI_UP", u"利益率（目標以上）", u"RiekiUpColor",
     &TMainSettings::RiekiUpColor, settings::clGreen, false},
    {&TF_kankyo::P_C_RIEKI_DOWN, "P_C_RIEKI_DOWN", u"利益率（目標未満）", u"RiekiDownColor",
     &TMainSettings::RiekiDownColor, settings::clRed, false},
};

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Selects the item equal to `text`, or none.
void selectText(QComboBox *cb, const QString &text)
{
    // findText gives -1 on a miss, and index -1 leaves a box that cannot be edited blank, so an
    // unknown stored value is not passed off as one of the choices.
    cb->setCurrentIndex(cb->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Accepts surrounding blanks and fails on empty text, on anything that is not a decimal number and
// on numbers outside the int range: " 12 " gives 12, "99999999999" fails. On failure *value keeps
// what the caller put there.
bool isInteger(const QString &text, int *value = nullptr)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

// Custom colours of the shared colour dialog: "ColorA=E0E1FC" lines, each
// value the colour as $BBGGRR hex digits.
void loadCustomColors(const QStringList &lines)
{
    // Bounded by Qt's own number of slots as well as by the sixteen that are stored.
    // lines.value(i) gives an empty string past the end of the list, so a short or empty list
    // fills the remaining slots with white.
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i) {
        const QString line = lines.value(i);
        const int eq = line.indexOf(u'=');
        bool ok = false;
        // For "ColorA=E0E1FC" eq is 6 and the text from position 7 is parsed as hex, giving
        // 0xE0E1FC. Without a "=" eq is -1, so mid(0) takes the whole line.
        const int v = line.mid(eq + 1).toInt(&ok, 16);
        QColorDialog::setCustomColor(i, settings::ToQColor(ok ? v : settings::clWhite));
    }
}

// The inverse of the parsing in loadCustomColors. Padding to six digits keeps leading zeros: the
// value 0xFF, pure red, becomes "0000FF".
QString customColorText(int i)
{
    const int v = settings::FromQColor(QColorDialog::customColor(i));
    return QStringLiteral("%1").arg(v, 6, 16, QChar(u'0')).toUpper();
}

}  // namespace

// Moves a path between the two Program Files folders to suit the chosen OS: with "64bit",
// C:\Program Files\X becomes C:\Program Files (x86)\X, and "32bit" does the reverse. Any other
// osBit returns the path unchanged. Converting twice gives the same result as once, which matters
// because every OK runs the stored paths through here again.
QString KankyoProgramFilesPath(const QString &path, const QString &osBit)
{
    QString out = path;
    for (const QChar sep : {QChar(u'\\'), QChar(u'/')}) {
        // The separators on both sides make this match a whole folder name. Without the closing
        // one, "Program Files" would also match the start of "Program Files (x86)" and the suffix
        // would be added a second time.
        const QString plain = sep + QStringLiteral("Program Files") + sep;
        const QString x86 = sep + QStringLiteral("Program Files (x86)") + sep;
        if (osBit == u"64bit")
            out.replace(plain, x86);
        else if (osBit == u"32bit")
            out.replace(x86, plain);
    }
    return out;
}

// The picker is looked up at each click, so a change also reaches a dialog that is already open.
void TF_kankyo::SetFolderPicker(FolderPicker picker)
{
    folderPicker() = std::move(picker);
}

void TF_kankyo::SetColorPicker(ColorPicker picker)
{
    colorPicker() = std::move(picker);
}

// The registry keys under which Button6Click deletes window positions. A window whose key is
// missing from this list keeps its stored position when the user resets them.
const QStringList &TF_kankyo::PositionKeys()
{
    static const QStringList keys = {
        QStringLiteral("F_buzai_list"),        QStringLiteral("F_calendar"),
        QStringLiteral("F_column_list"),       QStringLiteral("F_cust_list"),
        QStringLiteral("F_format_list"),       QStringLiteral("F_h_syozoku_list"),
        QStringLiteral("F_hattyusaki_list"),   QStringLiteral("F_import"),
        QStringLiteral("F_jyokyo_flg_list"),   QStringLiteral("F_komoku_list"),
        QStringLiteral("F_komoku_rireki"),     QStringLiteral("F_midashi_komoku_list"),
        QStringLiteral("F_mitsumori_list"),    QStringLiteral("F_mitsumori_sub"),
        QStringLiteral("F_preview_vb"),        QStringLiteral("F_seikyu_list"),
        QStringLiteral("F_seikyu_sub"),        QStringLiteral("F_shiyo_list"),
        QStringLiteral("F_syain_list"),        QStringLiteral("F_tani_list"),
        QStringLiteral("F_tekiyo_list"),       QStringLiteral("F_tyumon_list"),
        QStringLiteral("F_uchikin_list"),      QStringLiteral("F_yosan_sub"),
        QStringLiteral("F_yosan_syukei"),      QStringLiteral("F_zip"),
        QStringLiteral("F_koji_sub"),          QStringLiteral("F_koji_list"),
        QStringLiteral("F_math"),              QStringLiteral("F_syukei_name_list"),
        QStringLiteral("F_syukei_name_syukei"),
    };
    return keys;
}

int TF_kankyo::PanelColor(const QPushButton *panel)
{
    // The number is kept in a dynamic property beside the style sheet, so saving reads back the
    // exact value and need not parse a colour out of the style text.
    return panel->property("tcolor").toInt();
}

void TF_kankyo::SetPanelColor(QPushButton *panel, int bbggrr)
{
    // Keeps only the 24 colour bits, so a value with a high byte such as 0xFF646464 is shown, and
    // later saved, as 0x646464.
    bbggrr &= 0xFFFFFF;
    panel->setProperty("tcolor", bbggrr);
    // The style sheet needs Qt's red-first order, so the value goes through ToQColor: 0xB5FDF8
    // becomes "#f8fdb5".
    panel->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }")
                             .arg(settings::ToQColor(bbggrr).name()));
}

// Blocks until the dialog closes. The result is OK_FLG, which is set only at the end of a
// successful Button1Click, so Cancel, Esc and closing the window all give false.
bool TF_kankyo::Run(TMainFrame &owner)
{
    TF_kankyo dlg(&owner);
    dlg.exec();
    return dlg.OK_FLG;
}

// Creates the widgets and starts the printer lookup, but loads no stored values; that waits for
// the first showEvent. Until then the fields hold only their initial contents.
TF_kankyo::TF_kankyo(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_kankyo"));
    setWindowTitle(QStringLiteral("環境設定"));
    build();
    MainHelpers::InstallFieldBehaviours(this);
    // Return moves on through the fields; on a check box it confirms.
    MainHelpers::InstallDialogKeys(this, MainHelpers::EnterKey::NextControlChoiceConfirms);
}

TF_kankyo::~TF_kankyo() = default;

// ---------------------------------------------------------------- layout

QPushButton *TF_kankyo::makePanel(const char *name)
{
    auto *p = new QPushButton(this);
    p->setObjectName(QString::fromLatin1(name));
    p->setFixedSize(64, 22);
    // Keeps the colour buttons out of the Tab and Return sequence, and a click on one does not
    // take the focus from the field being edited.
    p->setFocusPolicy(Qt::NoFocus);
    // Gives the property a value from the start, so PanelColor has something to read before
    // FormShow sets the real colour.
    SetPanelColor(p, 0);
    connect(p, &QPushButton::clicked, this, [this, p] { choosePanelColor(p); });
    return p;
}

void TF_kankyo::build()
{
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // Assigns the member through the reference, so FormShow and Button1Click can use it later. The
    // widget is created as a child of the dialog, and adding it to the layout moves it onto the
    // page.
    auto check = [&](QCheckBox *&cb, const char *name, const QString &text, QBoxLayout *lay) {
        cb = new QCheckBox(text, this);
        named(cb, name);
        lay->addWidget(cb);
    };
    // The items are part of the stored format. FormShow maps many settings to fixed indexes and
    // Button1Click often stores the visible text, so rewording or reordering items means changing
    // both of those and allowing for values already saved.
    auto combo = [&](QComboBox *&cb, const char *name, const QStringList &items, bool editable) {
        cb = new QComboBox(this);
        named(cb, name);
        cb->addItems(items);
        cb->setEditable(editable);
        if (!editable)
            cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return cb;
    };
    // The validator keeps signs, letters and blanks from being typed, but lets through an empty
    // field and numbers too long for an int; isInteger catches those at OK. The line edit owns its
    // validator.
    auto digits = [&](QLineEdit *&e, const char *name, int width) {
        e = new QLineEdit(this);
        named(e, name);
        e->setAlignment(Qt::AlignRight);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setMaximumWidth(width);
        MainHelpers::SetImeMode(e, imClose);
        return e;
    };
    // The buddy is what makes the & letter in the caption move the focus to the field. The
    // returned row has no parent, so the caller must hand it to addLayout, which also moves its
    // widgets onto the page.
    auto labelled = [&](const QString &text, QWidget *field, QWidget *after = nullptr) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
        if (after)
            row->addWidget(after);
        row->addStretch();
        return row;
    };
    // Needs PageControl1 to exist, hence its creation before the first call. addTab takes
    // ownership of the page, which is therefore created without a parent.
    auto page = [&](QWidget *&w, const char *name, const QString &caption) {
        w = new QWidget;
        named(w, name);
        PageControl1->addTab(w, caption);
        return new QVBoxLayout(w);
    };

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Wide enough for all eight tabs, none hidden behind scroll buttons.
    PageControl1->tabBar()->setExpanding(false);
    PageControl1->setMinimumWidth(640);

    // "表示(&V)"
    {
        QVBoxLayout *lay = page(TS_VIEW, "TS_VIEW", QStringLiteral("表示(&V)"));
        check(CB_HINT, "CB_HINT", QStringLiteral("ヒントを表示する(&H)"), lay);
        check(CB_PREVIEW_FLG, "CB_PREVIEW_FLG", QStringLiteral("Excelファイル作成後、印刷プレビューを表示する(&F)"), lay);
        check(CB_BUZAI_LIST_INI_FLG, "CB_BUZAI_LIST_INI_FLG", QStringLiteral("部材リストを表示するたびに初期化する(&L)"), lay);
        check(CB_SORT, "CB_SORT", QStringLiteral("グリッドを登録順にソートする(&O)"), lay);
        check(CB_DELETE_KAKUNIN, "CB_DELETE_KAKUNIN",
              QStringLiteral("内訳の行を削除するときに確認ダイアログを表示する(&D)"), lay);
        // These strings are the setting itself: FormShow looks the stored one up by exact text and
        // OK stores the selected one as it stands.
        combo(CB_RIEKI_RITSU_FORMAT, "CB_RIEKI_RITSU_FORMAT",
              {QStringLiteral(",0"), QStringLiteral(",0.0"), QStringLiteral(",0.00"), QStringLiteral(",0.000"),
               QStringLiteral(",0.0000"), QStringLiteral(",0.#"), QStringLiteral(",0.##"),
               QStringLiteral(",0.###"), QStringLiteral(",0.####")},
              false);
        lay->addLayout(labelled(QStringLiteral("利益率の表示書式"), CB_RIEKI_RITSU_FORMAT));
        combo(CB_ACTION, "CB_ACTION", {QStringLiteral("工事"), QStringLiteral("見積書"), QStringLiteral("なし")},
              false);
        lay->addLayout(labelled(QStringLiteral("起動時の表示画面"), CB_ACTION));
        check(CB_SUB_FOLDER_UNION_FLG, "CB_SUB_FOLDER_UNION_FLG", QStringLiteral("子フォルダのデータも表示する(&A)"), lay);
        lay->addStretch();
        Button6 = new QPushButton(QStringLiteral("フォームの初期化(&T)"), this);
        named(Button6, "Button6");
        auto *row = new QHBoxLayout;
        row->addWidget(Button6);
        row->addStretch();
        lay->addLayout(row);
    }

    // "動作(&M)"
    {
        QVBoxLayout *lay = page(TS_MOVE, "TS_MOVE", QStringLiteral("動作(&M)"));
        check(CB_ENTER_COPY, "CB_ENTER_COPY", QStringLiteral("Enterキーで直前の項目を複写する(&E)"), lay);
        check(CB_KOJI_BASYO_TENKI_FLG, "CB_KOJI_BASYO_TENKI_FLG",
              QStringLiteral("顧客選択時に顧客住所を工事場所に転記する(&A)"), lay);
        check(CB_F8_MOVE, "CB_F8_MOVE", QStringLiteral("複写[F8]でセルを複写後、隣のセルに移動する(&R)"), lay);
        check(CB_UPKEY_COPY, "CB_UPKEY_COPY", QStringLiteral("「↑」キーで離れたセルの項目を複写する(&U)"), lay);
        combo(CB_CSV_ENCODING, "CB_CSV_ENCODING", {QStringLiteral("UTF8"), QStringLiteral("ANSI")}, false);
        auto *encodingLabel = new QLabel(QStringLiteral("エクスポートのエンコーディング"), this);
        // The label and its box are hidden, but the setting is still loaded and written back, so a
        // stored "ANSI" survives an OK.
        encodingLabel->setVisible(false);
        CB_CSV_ENCODING->setVisible(false);
        check(CB_SEARCH_WORD_UCHIWAKE_FLG, "CB_SEARCH_WORD_UCHIWAKE_FLG",
              QStringLiteral("見積書のワード検索に内訳の情報を含める(&W)"), lay);
        check(CB_KOJI_JYOKYO_UPDATE_FLG, "CB_KOJI_JYOKYO_UPDATE_FLG",
              QStringLiteral("工事の状況を更新する時に見積書と請求書の状況も更新する(&K)"), lay);
        check(CB_GRID_IME_CNTRL_FLG, "CB_GRID_IME_CNTRL_FLG",
              QStringLiteral("入力グリッドの日本語入力を自動的に切り替える(&I)"), lay);
        combo(CB_TANKA_TOOL, "CB_TANKA_TOOL", {QStringLiteral("計算式"), QStringLiteral("電卓")}, false);
        lay->addLayout(labelled(QStringLiteral("計算ツール(&T)"), CB_TANKA_TOOL));
        check(CB_CB_AUTO_COMP_FLG, "CB_CB_AUTO_COMP_FLG",
              QStringLiteral("検索ボックスのオートコンプリートを有効にする(&F)"), lay);
        check(CB_PRINT_BEFORE_SAVE_FLG, "CB_PRINT_BEFORE_SAVE_FLG",
              QStringLiteral("印刷する前にデータを保存するか確認する(&D)"), lay);
        check(CB_RECALC_FLG, "CB_RECALC_FLG", QStringLiteral("印刷・書き出し前にデータを再集計する(&F)"), lay);
        lay->addStretch();
    }

    // "グリッド(&G)"
    {
        QVBoxLayout *lay = page(TS_GRID, "TS_GRID", QStringLiteral("グリッド(&G)"));
        check(CB_GRID, "CB_GRID", QStringLiteral("グリッドの状態を保存する(&K)"), lay);
        E_GRID_PATH = new ui::ButtonEdit(this);
        named(E_GRID_PATH, "E_GRID_PATH");
        E_GRID_PATH->setMinimumWidth(320);
        MainHelpers::SetImeMode(E_GRID_PATH, imClose);
        // The path can be typed as well as chosen, so Button1Click tests that the folder exists
        // instead of relying on the picker.
        connect(E_GRID_PATH, &ui::ButtonEdit::buttonClicked, this,
                [this] { chooseFolder(E_GRID_PATH, QStringLiteral("グリッド保存フォルダの選択")); });
        lay->addLayout(labelled(QStringLiteral("保存先(&X)"), E_GRID_PATH));
        lay->addStretch();
        Button4 = new QPushButton(QStringLiteral("グリッドの初期化(&I)"), this);
        named(Button4, "Button4");
        auto *row = new QHBoxLayout;
        row->addWidget(Button4);
        row->addStretch();
        lay->addLayout(row);
    }

    // "自動保存(&J)"
    {
        QVBoxLayout *lay = page(TS_AUTO_SAVE, "TS_AUTO_SAVE", QStringLiteral("自動保存(&J)"));
        combo(CB_AUTO_SAVE, "CB_AUTO_SAVE",
              {QStringLiteral("する"), QStringLiteral("しない"), QStringLiteral("毎回確認")}, false);
        lay->addLayout(labelled(QStringLiteral("見積書・請求書の自動保存(&A)"), CB_AUTO_SAVE));
        E_AUTO_SAVE_INTERVAL = new ui::SpinEdit(this);
        named(E_AUTO_SAVE_INTERVAL, "E_AUTO_SAVE_INTERVAL");
        // The limits are in seconds, from one second to one hour.
        E_AUTO_SAVE_INTERVAL->setRange(1, 3600);
        lay->addLayout(labelled(QStringLiteral("自動保存の間隔(&I)"), E_AUTO_SAVE_INTERVAL,
                                new QLabel(QStringLiteral("秒ごと"), this)));
        lay->addStretch();
    }

    // "色(&C)"
    {
        QVBoxLayout *lay = page(TS_COLOR, "TS_COLOR", QStringLiteral("色(&C)"));
        auto *grid = new QGridLayout;
        int visible = 0;
        for (const PanelDef &d : kPanels) {
            QPushButton *p = makePanel(d.objectName);
            this->*d.panel = p;
            auto *label = new QLabel(s(d.label), this);
            if (d.hidden) {
                // The member has been assigned above even though the panel is not shown, because
                // the loops in FormShow, Button1Click and Button3Click dereference the panel of
                // each row. Leaving the loop body before the counter is raised avoids a gap in the
                // grid.
                p->setVisible(false);
                label->setVisible(false);
                continue;
            }
            // Fills seven rows downwards and then moves on by two columns, one for the label and
            // one for the button: the eighth visible panel (visible = 7) lands in row 0, column 2.
            const int row = visible % 7, col = (visible / 7) * 2;
            grid->addWidget(label, row, col);
            grid->addWidget(p, row, col + 1);
            ++visible;
        }
        // The empty fifth column takes up the spare width, so the two label and button pairs stay
        // together on the left.
        grid->setColumnStretch(4, 1);
        lay->addLayout(grid);
        digits(E_RIEKI_RITSU, "E_RIEKI_RITSU", 60);
        lay->addLayout(labelled(QStringLiteral("目標利益率"), E_RIEKI_RITSU, new QLabel(QStringLiteral("％"), this)));
        lay->addStretch();
        Button3 = new QPushButton(QStringLiteral("色の初期化(&I)"), this);
        named(Button3, "Button3");
        auto *row = new QHBoxLayout;
        row->addWidget(Button3);
        row->addStretch();
        lay->addLayout(row);
    }

    // "書式(&P)"
    {
        QVBoxLayout *lay = page(TS_FORMAT, "TS_FORMAT", QStringLiteral("書式(&P)"));
        auto *print = new QGroupBox(QStringLiteral(" 印刷 "), this);
        auto *pl = new QVBoxLayout(print);
        // The printers are asked of the print service in the background: a
        // service that does not answer holds up no window.
        combo(CB_PRINTER, "CB_PRINTER", {}, false);
        CB_PRINTER->setEnabled(false);
        CB_PRINTER->setToolTip(QStringLiteral("プリンタを確認しています…"));
        // Raised before the lookup starts, so that printersLooked, which lowers it, always has the
        // last word however soon the answer comes.
        lookingForPrinters_ = true;
        print_system::LookLater(this, [this](const print_system::Printers &found) { printersLooked(found); });
        pl->addLayout(labelled(QStringLiteral("使用するプリンタ(&D)"), CB_PRINTER));
        check(CB_EXCEL_MODE, "CB_EXCEL_MODE", QStringLiteral("Excelを利用して印刷する(&E)"), pl);
        combo(CB_COLOR_MODE, "CB_COLOR_MODE",
              {QStringLiteral("指定しない"), QStringLiteral("カラー"), QStringLiteral("白黒")}, false);
        pl->addLayout(labelled(QStringLiteral("カラー(&I)"), CB_COLOR_MODE));
        check(CB_DF_PRINTER_CHANGE_FLG, "CB_DF_PRINTER_CHANGE_FLG",
              QStringLiteral("通常使うプリンタを設定して印刷する(&H)"), pl);
        lay->addWidget(print);

        auto *excel = new QGroupBox(QStringLiteral(" Excel保存 "), this);
        auto *el = new QVBoxLayout(excel);
        auto *names = new QGroupBox(QStringLiteral(" ファイル名 "), this);
        auto *nl = new QHBoxLayout(names);
        nl->addWidget(new QLabel(QStringLiteral("書式名 ＋"), this));
        // The two radio buttons exclude each other because the layout gives both the same parent,
        // the inner group box. Moving one of them elsewhere would end that.
        RB_FILE_NAME_KOJI = new QRadioButton(QStringLiteral("工事名"), this);
        named(RB_FILE_NAME_KOJI, "RB_FILE_NAME_KOJI");
        RB_FILE_NAME_NO = new QRadioButton(QStringLiteral("No"), this);
        named(RB_FILE_NAME_NO, "RB_FILE_NAME_NO");
        nl->addWidget(RB_FILE_NAME_KOJI);
        nl->addWidget(RB_FILE_NAME_NO);
        nl->addStretch();
        el->addWidget(names);
        auto *sheets = new QGroupBox(QStringLiteral(" 内訳のワークシート名 "), this);
        auto *sl = new QHBoxLayout(sheets);
        check(CB_SHEET_NAME_NO, "CB_SHEET_NAME_NO", QStringLiteral("No"), sl);
        check(CB_SHEET_NAME_KOMOKU, "CB_SHEET_NAME_KOMOKU", QStringLiteral("項目"), sl);
        check(CB_SHEET_NAME_KIKAKU, "CB_SHEET_NAME_KIKAKU", QStringLiteral("規格・摘要"), sl);
        sl->addStretch();
        el->addWidget(sheets);
        combo(CB_LINK_COLOR, "CB_LINK_COLOR", {QStringLiteral("青"), QStringLiteral("黒")}, false);
        el->addLayout(labelled(QStringLiteral("計算式の文字色(&F)"), CB_LINK_COLOR));
        check(CB_ZERO_CLEAR, "CB_ZERO_CLEAR", QStringLiteral("0をクリアする(&Z)"), el);
        // Not offered, but its value is still loaded in FormShow and saved at OK.
        CB_ZERO_CLEAR->setVisible(false);
        lay->addWidget(excel);
        lay->addStretch();
        // clicked is sent only for the user's own action, not for setChecked. FormShow therefore
        // has to call CB_EXCEL_MODEClick itself after loading the box.
        connect(CB_EXCEL_MODE, &QCheckBox::clicked, this, [this] { CB_EXCEL_MODEClick(); });
    }

    // "バックアップ(&B)"
    {
        QVBoxLayout *lay = page(TS_BACKUP, "TS_BACKUP", QStringLiteral("バックアップ(&B)"));
        check(CB_BACKUP, "CB_BACKUP", QStringLiteral("システム終了時に自動バックアップを行う(&A)"), lay);
        E_BACKUP_PASS = new ui::ButtonEdit(this);
        named(E_BACKUP_PASS, "E_BACKUP_PASS");
        E_BACKUP_PASS->setMinimumWidth(320);
        MainHelpers::SetImeMode(E_BACKUP_PASS, imClose);
        connect(E_BACKUP_PASS, &ui::ButtonEdit::buttonClicked, this,
                [this] { chooseFolder(E_BACKUP_PASS, QStringLiteral("バックアップフォルダの選択")); });
        lay->addLayout(labelled(QStringLiteral("保存先(&F)"), E_BACKUP_PASS));
        digits(VNE_MAX_SU, "VNE_MAX_SU", 60);
        lay->addLayout(labelled(QStringLiteral("作成数(&R)"), VNE_MAX_SU, new QLabel(QStringLiteral("個"), this)));
        combo(CB_AUTOBACKUPDISPLAY, "CB_AUTOBACKUPDISPLAY",
              {QStringLiteral("表示"), QStringLiteral("最小化"), QStringLiteral("非表示")}, false);
        lay->addLayout(labelled(QStringLiteral("画面(&D)"), CB_AUTOBACKUPDISPLAY));
        lay->addStretch();
    }

    // "サーバ(&S)"
    {
        QVBoxLayout *lay = page(TS_SERVER, "TS_SERVER", QStringLiteral("サーバ(&S)"));
        // Index 0 is the computer name and index 1 the IP address. The checks at OK, the stored
        // SV_CONNECT, the connection test and host() all go by this index.
        combo(CB_CONNECT, "CB_CONNECT", {QStringLiteral("コンピュータ名"), QStringLiteral("IPアドレス")}, false);
        lay->addLayout(labelled(QStringLiteral("指定(&M)"), CB_CONNECT));
        // Editable, so the server name need not be in the list. FormShow uses setEditText for that
        // reason, since selecting by index could not show an unlisted name.
        combo(CB_SV_NAME, "CB_SV_NAME", {QStringLiteral("localhost")}, true);
        CB_SV_NAME->setMinimumWidth(200);
        MainHelpers::SetImeMode(CB_SV_NAME, imClose);
        lay->addLayout(labelled(QStringLiteral("コンピュータ名(&N)"), CB_SV_NAME));
        {
            auto *row = new QHBoxLayout;
            auto *label = new QLabel(QStringLiteral("IPアドレス(&A)"), this);
            row->addWidget(label);
            // Holds the addresses of the members, not their values, because digits() has yet to
            // create the edits and assign the pointers.
            QLineEdit **parts[] = {&VNE_IP1, &VNE_IP2, &VNE_IP3, &VNE_IP4};
            const char *partNames[] = {"VNE_IP1", "VNE_IP2", "VNE_IP3", "VNE_IP4"};
            for (int i = 0; i < 4; ++i) {
                if (i > 0)
                    row->addWidget(new QLabel(QStringLiteral("．"), this));
                row->addWidget(digits(*parts[i], partNames[i], 48));
            }
            // Has to follow the loop: VNE_IP1 is created in its first pass.
            label->setBuddy(VNE_IP1);
            row->addStretch();
            lay->addLayout(row);
        }
        combo(CB_OS, "CB_OS", {QStringLiteral("32bit"), QStringLiteral("64bit")}, false);
        lay->addLayout(labelled(QStringLiteral("OS(&O)"), CB_OS));
        combo(CB_PORT, "CB_PORT", {QStringLiteral("53051")}, true);
        MainHelpers::SetImeMode(CB_PORT, imClose);
        lay->addLayout(labelled(QStringLiteral("ポート(&F)"), CB_PORT));

        // Kept for the settings they carry; not offered.
        combo(CB_SERVER, "CB_SERVER", {QStringLiteral("ローカル接続"), QStringLiteral("ネットワーク接続")}, false);
        // Hidden, but its value still counts: Button5Click chooses the default paths by this
        // index, and OK stores index 0 as "True" in SERVER_FLG.
        CB_SERVER->setVisible(false);
        combo(CB_PROTOCOL, "CB_PROTOCOL", {QStringLiteral("TCP"), QStringLiteral("NamedPipe")}, false);
        CB_PROTOCOL->setVisible(false);

        // Shown by F1.
        combo(CB_EXCEL_PROGID, "CB_EXCEL_PROGID",
              {QStringLiteral("Excel.Application"), QStringLiteral("Excel.Application.12"),
               QStringLiteral("Excel.Application.14"), QStringLiteral("Excel.Application.15"),
               QStringLiteral("Excel.Application.16")},
              true);
        auto *progIdLabel = new QLabel(QStringLiteral("Excel ProgID"), this);
        {
            auto *row = new QHBoxLayout;
            row->addWidget(progIdLabel);
            row->addWidget(CB_EXCEL_PROGID);
            row->addStretch();
            lay->addLayout(row);
        }
        digits(E_MS, "E_MS", 80);
        auto *waitLabel = new QLabel(QStringLiteral("Excel 待機時間"), this);
        auto *msLabel = new QLabel(QStringLiteral("ミリ秒"), this);
        {
            auto *row = new QHBoxLayout;
            row->addWidget(waitLabel);
            row->addWidget(E_MS);
            row->addWidget(msLabel);
            row->addStretch();
            lay->addLayout(row);
        }
        // The labels belong to the list so that they appear together with their fields. refuse()
        // also searches it: E_MS is checked at every OK, even while hidden, and must be revealed
        // when its value is rejected.
        excelFields_ = {progIdLabel, CB_EXCEL_PROGID, waitLabel, E_MS, msLabel};
        for (QWidget *w : excelFields_)
            w->setVisible(false);

        check(CB_CONNECT_CHK_FLG, "CB_CONNECT_CHK_FLG",
              QStringLiteral("接続が確立されているか実行時にチェックする(&X)"), lay);
        lay->addStretch();
        B_TEST = new QPushButton(QStringLiteral("接続テスト(&T)"), this);
        named(B_TEST, "B_TEST");
        Button5 = new QPushButton(QStringLiteral("初期化(&I)"), this);
        named(Button5, "Button5");
        auto *row = new QHBoxLayout;
        row->addWidget(B_TEST);
        row->addWidget(Button5);
        row->addStretch();
        lay->addLayout(row);
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    named(Button1, "Button1");
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    named(Button2, "Button2");
    // The main window closes a modal window with Alt+C.
    Button2->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    // OK is the default button; Return on a focused button presses that one.
    Button1->setDefault(true);

    QHBoxLayout *buttons = MainHelpers::ButtonRow({Button1, Button2});
    auto *main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(B_TEST, &QPushButton::clicked, this, [this] { B_TESTClick(); });
}

// Receives the answer of the lookup started in build(). The box is enabled again in either case.
// If ReachText returns a message, it becomes the tooltip and the list stays as it is, including
// the stored name that FormShow may have put in.
void TF_kankyo::printersLooked(const print_system::Printers &found)
{
    lookingForPrinters_ = false;
    CB_PRINTER->setEnabled(true);
    const QString service = print_system::ReachText(found.reach);
    CB_PRINTER->setToolTip(service);
    if (!service.isEmpty())
        return;
    // Read before clear(), which would lose it. The selection is then looked up again in the new
    // list; a name that is not among the new choices leaves the box without a selection.
    const QString chosen = CB_PRINTER->currentIndex() < 0 ? QString() : CB_PRINTER->currentText();
    CB_PRINTER->clear();
    CB_PRINTER->addItems(PrinterChoices(found));
    selectText(CB_PRINTER, chosen);
}

// ---------------------------------------------------------------- showing

void TF_kankyo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can come more than once, for instance after the dialog has been hidden. Loading
    // again would overwrite what the user has already entered, so only the first one calls
    // FormShow.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TF_kankyo::FormShow()
{
    const TMainSettings &st = settings::Current();
    MainHelpers::ApplyHintSwitch(this);
    OK_FLG = false;
    // The custom colours live in Qt's shared colour dialog, not in this window. Setting them from
    // the settings at each opening drops changes left there by an earlier visit that ended in
    // Cancel.
    loadCustomColors(st.CustomColors);

    auto setCheck = [](QCheckBox *cb, const QString &value) { cb->setChecked(value == kTrue); };

    // "表示(&V)"
    setCheck(CB_HINT, st.Show_Hint);
    setCheck(CB_PREVIEW_FLG, st.ExcelPreviewFlg);
    setCheck(CB_BUZAI_LIST_INI_FLG, st.BUZAI_LIST_INI_FLG);
    // This check box stands for a word, not for "True" or "False": "登録順" ticks it, anything else
    // clears it, and OK writes "コードNo順" for the cleared state.
    CB_SORT->setChecked(st.SortOrder == u"登録順");
    setCheck(CB_DELETE_KAKUNIN, st.DELETE_KAKUNIN);
    selectText(CB_RIEKI_RITSU_FORMAT, st.RIEKI_RITSU_FORMAT);
    selectText(CB_ACTION, st.KIDO_ACTION);
    setCheck(CB_SUB_FOLDER_UNION_FLG, st.SUB_FOLDER_UNION_FLG);

    // "動作(&M)"
    setCheck(CB_ENTER_COPY, st.EnterKeyCopyFlg);
    setCheck(CB_KOJI_BASYO_TENKI_FLG, st.KOJI_BASYO_TENKI_FLG);
    setCheck(CB_F8_MOVE, st.F8_MOVE);
    setCheck(CB_UPKEY_COPY, st.UPKEY_COPY);
    // Any value other than "UTF8" selects the second item, so OK then stores "ANSI".
    CB_CSV_ENCODING->setCurrentIndex(st.CSV_ENCODING == u"UTF8" ? 0 : 1);
    setCheck(CB_SEARCH_WORD_UCHIWAKE_FLG, st.SEARCH_WORD_UCHIWAKE_FLG);
    setCheck(CB_KOJI_JYOKYO_UPDATE_FLG, st.KOJI_JYOKYO_UPDATE_FLG);
    setCheck(CB_GRID_IME_CNTRL_FLG, st.GRID_IME_CNTRL_FLG);
    CB_TANKA_TOOL->setCurrentIndex(st.TANKA_TOOL == u"計算式" ? 0 : 1);
    setCheck(CB_CB_AUTO_COMP_FLG, st.CB_AUTO_COMP_FLG);
    setCheck(CB_PRINT_BEFORE_SAVE_FLG, st.PRINT_BEFORE_SAVE_FLG);
    setCheck(CB_RECALC_FLG, st.RECALC_FLG);

    // "グリッド(&G)"
    setCheck(CB_GRID, st.GridSave);
    E_GRID_PATH->setText(st.GRIDPass);

    // "自動保存(&J)"
    CB_AUTO_SAVE->setCurrentIndex(st.AUTO_SAVE_FLG == u"する" ? 0 : st.AUTO_SAVE_FLG == u"しない" ? 1 : 2);
    E_AUTO_SAVE_INTERVAL->setValue(st.AUTO_SAVE_INTERVAL);

    // "色(&C)"
    for (const PanelDef &d : kPanels)
        SetPanelColor(this->*d.panel, st.*d.prop);
    E_RIEKI_RITSU->setText(QString::number(st.MOKUHYO_RIEKI_RITSU));

    // "書式(&P)"
    if (lookingForPrinters_ && !st.PR_NAME.isEmpty() && CB_PRINTER->findText(st.PR_NAME) < 0)
        CB_PRINTER->addItem(st.PR_NAME);  // until the list is in
    // While the lookup is still running the box holds the stored name added just above, so an OK
    // pressed before the list arrives keeps the printer. Once the list is in, nothing is added,
    // and a stored printer that is not in it selects nothing.
    selectText(CB_PRINTER, st.PR_NAME);
    setCheck(CB_EXCEL_MODE, st.EXCEL_MODE);
    // Selects "指定しない" first, so that a stored mode not found in the list falls back to it.
    CB_COLOR_MODE->setCurrentIndex(0);
    if (const int at = CB_COLOR_MODE->findText(st.PRINT_COLOR_MODE); at >= 0)
        CB_COLOR_MODE->setCurrentIndex(at);
    setCheck(CB_DF_PRINTER_CHANGE_FLG, st.DF_PRINTER_CHANGE_FLG);
    (st.SAVE_FILE_NAME == u"No" ? RB_FILE_NAME_NO : RB_FILE_NAME_KOJI)->setChecked(true);
    setCheck(CB_SHEET_NAME_NO, st.SHEET_NAME_NO);
    setCheck(CB_SHEET_NAME_KOMOKU, st.SHEET_NAME_KOMOKU);
    setCheck(CB_SHEET_NAME_KIKAKU, st.SHEET_NAME_KIKAKU);
    CB_LINK_COLOR->setCurrentIndex(st.LINK_COLOR == settings::kLinkColorBlue ? 0 : 1);
    setCheck(CB_ZERO_CLEAR, st.ZERO_CLEAR);

    // "バックアップ(&B)"
    setCheck(CB_BACKUP, st.AutoBackUp);
    E_BACKUP_PASS->setText(st.BACKUPPass);
    VNE_MAX_SU->setText(QString::number(st.BackUpCountMax));
    // The last item is the fallback here: a value that is neither "表示" nor "最小化" is shown as
    // "非表示".
    CB_AUTOBACKUPDISPLAY->setCurrentIndex(
        st.AutoBackUpDisplay == u"表示" ? 0 : st.AutoBackUpDisplay == u"最小化" ? 1 : 2);

    // "サーバ(&S)"
    CB_CONNECT->setCurrentIndex(st.SV_CONNECT == u"NAME" ? 0 : 1);
    CB_SV_NAME->setEditText(st.SV_NAME);
    VNE_IP1->setText(st.SV_IP1);
    VNE_IP2->setText(st.SV_IP2);
    VNE_IP3->setText(st.SV_IP3);
    VNE_IP4->setText(st.SV_IP4);
    // Anything but "32bit" counts as 64 bit, also when the setting is empty.
    CB_OS->setCurrentIndex(st.OS_BIT == u"32bit" ? 0 : 1);
    CB_PORT->setEditText(st.FBPort);
    CB_SERVER->setCurrentIndex(st.SERVER_FLG == kTrue ? 0 : 1);
    CB_PROTOCOL->setCurrentIndex(st.SV_PROTOCOL == u"TCP" ? 0 : 1);
    CB_EXCEL_PROGID->setEditText(st.EXCEL_PROGID);
    E_MS->setText(QString::number(st.WAIT_MS));
    setCheck(CB_CONNECT_CHK_FLG, st.CONNECT_CHK_FLG);

    // Has to come after both the Excel box and the two fields it governs have been loaded, because
    // it overrides them: with Excel printing on, a stored colour mode is put back to the first
    // item.
    CB_EXCEL_MODEClick();
}

// The colour mode applies only without Excel, and changing the default printer only with it. The
// field that does not apply is reset as well as disabled, so OK saves its neutral value. Ticking
// and unticking the box therefore does not bring back an earlier colour choice.
void TF_kankyo::CB_EXCEL_MODEClick()
{
    if (CB_EXCEL_MODE->isChecked()) {
        CB_COLOR_MODE->setCurrentIndex(0);
        CB_COLOR_MODE->setEnabled(false);
        CB_DF_PRINTER_CHANGE_FLG->setEnabled(true);
    } else {
        CB_COLOR_MODE->setEnabled(true);
        CB_DF_PRINTER_CHANGE_FLG->setChecked(false);
        CB_DF_PRINTER_CHANGE_FLG->setEnabled(false);
    }
}

// There is no way back within the same dialog; the fields stay visible until it is closed.
void TF_kankyo::ShowExcelFields()
{
    for (QWidget *w : excelFields_)
        w->setVisible(true);
}

void TF_kankyo::keyPressEvent(QKeyEvent *event)
{
    // F1 has this effect only on the server page; elsewhere it goes on to QDialog. Accepting the
    // event keeps it from being passed further up.
    if (event->key() == Qt::Key_F1 && PageControl1->currentWidget() == TS_SERVER) {
        ShowExcelFields();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- choices

void TF_kankyo::chooseFolder(QLineEdit *edit, const QString &title)
{
    QString chosen;
    if (folderPicker())
        chosen = folderPicker()(title, edit->text(), this);
    else
        chosen = QFileDialog::getExistingDirectory(this, title, edit->text());
    // An empty result means that the choice was cancelled, and the old text stays. cleanPath
    // removes redundant parts, so "C:/A/../B/" is entered as "C:/B".
    if (!chosen.isEmpty())
        edit->setText(QDir::cleanPath(chosen));
}

void TF_kankyo::choosePanelColor(QPushButton *panel)
{
    const int current = PanelColor(panel);
    // Optional because every int, including 0 for black, can be a chosen colour, so none is free
    // to mean "cancelled". The choice changes only the button; the setting follows at OK.
    std::optional<int> chosen;
    if (colorPicker()) {
        chosen = colorPicker()(current, this);
    } else {
        const QColor c = QColorDialog::getColor(settings::ToQColor(current), this);
        if (c.isValid())
            chosen = settings::FromQColor(c);
    }
    if (chosen)
        SetPanelColor(panel, *chosen);
}

// ---------------------------------------------------------------- OK

bool TF_kankyo::refuse(QWidget *page, QWidget *field, const QString &text)
{
    // The order matters: a widget on another tab counts as not visible and cannot take the focus,
    // so its page comes forward first, then any hidden Excel fields are shown, and only then is
    // the focus set. The message comes last, so the user returns straight to the field. The fixed
    // false lets each check end with "return refuse(...)".
    PageControl1->setCurrentWidget(page);
    if (!field->isVisible() && excelFields_.contains(field))
        ShowExcelFields();
    field->setFocus();
    MessageBox::warning(text, this);
    return false;
}

// Every check runs before the first assignment, so a refused entry leaves the settings and the
// store untouched. The numbers parsed by the checks (rate, backups, waitMs) are kept and saved
// further down without being parsed again.
bool TF_kankyo::Button1Click()
{
    // Checks, in order; the first failure keeps the dialog open.
    int rate = 0;
    // Zero is a valid target rate; only an empty or oversized entry is refused.
    if (!isInteger(E_RIEKI_RITSU->text(), &rate))
        return refuse(TS_COLOR, E_RIEKI_RITSU, QStringLiteral("色を変える利益率の値を入力してください。"));
    // The folder matters only when automatic backup is on. With the box cleared, an empty or
    // missing folder is accepted and stored as typed.
    if (CB_BACKUP->isChecked()) {
        if (E_BACKUP_PASS->text().isEmpty())
            return refuse(TS_BACKUP, E_BACKUP_PASS,
                          QStringLiteral("自動バックアップファイルの保存先フォルダを入力してください。"));
        if (!QFileInfo(E_BACKUP_PASS->text()).isDir())
            return refuse(TS_BACKUP, E_BACKUP_PASS,
                          QStringLiteral("自動バックアップファイルの保存先フォルダが存在しません。"));
    }
    int backups = 0;
    // Unlike the folder, the number of backups is checked even when automatic backup is off, and 0
    // is refused.
    if (!isInteger(VNE_MAX_SU->text(), &backups) || backups == 0)
        return refuse(TS_BACKUP, VNE_MAX_SU, QStringLiteral("自動バックアップファイルの作成数を入力してください。"));
    if (CB_GRID->isChecked()) {
        if (E_GRID_PATH->text().isEmpty())
            return refuse(TS_GRID, E_GRID_PATH, QStringLiteral("グリッドの状態を保存するフォルダを入力してください。"));
        if (!QFileInfo(E_GRID_PATH->text()).isDir())
            return refuse(TS_GRID, E_GRID_PATH, QStringLiteral("グリッドの状態を保存するフォルダが存在しません。"));
    }
    // Only the chosen way of naming the server is checked. The fields of the other way are still
    // stored as they stand, so switching back later finds them again.
    if (CB_CONNECT->currentIndex() == 1) {
        for (QLineEdit *part : {VNE_IP1, VNE_IP2, VNE_IP3, VNE_IP4})
            if (!isInteger(part->text()))
                return refuse(TS_SERVER, part, QStringLiteral("IPアドレスが不正です。"));
    } else if (CB_SV_NAME->currentText().trimmed().isEmpty()) {
        return refuse(TS_SERVER, CB_SV_NAME, QStringLiteral("コンピュータ名を入力してください。"));
    }
    if (CB_PORT->currentText().trimmed().isEmpty())
        return refuse(TS_SERVER, CB_PORT, QStringLiteral("ポート番号を入力してください。"));
    int waitMs = 0;
    if (!isInteger(E_MS->text(), &waitMs))
        return refuse(TS_SERVER, E_MS, QStringLiteral("待機時間を入力してください。"));

    // Into the settings of the run. The server and path values are used
    // when the connections are next built, at the next start.
    TMainSettings &st = settings::Current();
    st.Show_Hint = flag(CB_HINT);
    st.ExcelPreviewFlg = flag(CB_PREVIEW_FLG);
    st.BUZAI_LIST_INI_FLG = flag(CB_BUZAI_LIST_INI_FLG);
    st.SortOrder = CB_SORT->isChecked() ? QStringLiteral("登録順") : QStringLiteral("コードNo順");
    st.DELETE_KAKUNIN = flag(CB_DELETE_KAKUNIN);
    st.RIEKI_RITSU_FORMAT = CB_RIEKI_RITSU_FORMAT->currentText();
    st.KIDO_ACTION = CB_ACTION->currentText();
    st.SUB_FOLDER_UNION_FLG = flag(CB_SUB_FOLDER_UNION_FLG);
    st.EnterKeyCopyFlg = flag(CB_ENTER_COPY);
    st.KOJI_BASYO_TENKI_FLG = flag(CB_KOJI_BASYO_TENKI_FLG);
    st.F8_MOVE = flag(CB_F8_MOVE);
    st.UPKEY_COPY = flag(CB_UPKEY_COPY);
    st.CSV_ENCODING = CB_CSV_ENCODING->currentText();
    st.SEARCH_WORD_UCHIWAKE_FLG = flag(CB_SEARCH_WORD_UCHIWAKE_FLG);
    st.KOJI_JYOKYO_UPDATE_FLG = flag(CB_KOJI_JYOKYO_UPDATE_FLG);
    st.GRID_IME_CNTRL_FLG = flag(CB_GRID_IME_CNTRL_FLG);
    st.TANKA_TOOL = CB_TANKA_TOOL->currentText();
    st.CB_AUTO_COMP_FLG = flag(CB_CB_AUTO_COMP_FLG);
    st.PRINT_BEFORE_SAVE_FLG = flag(CB_PRINT_BEFORE_SAVE_FLG);
    st.RECALC_FLG = flag(CB_RECALC_FLG);
    st.GridSave = flag(CB_GRID);
    st.GRIDPass = E_GRID_PATH->text();
    st.AUTO_SAVE_FLG = CB_AUTO_SAVE->currentText();
    st.AUTO_SAVE_INTERVAL = E_AUTO_SAVE_INTERVAL->value();
    for (const PanelDef &d : kPanels)
        st.*d.prop = PanelColor(this->*d.panel);
    st.MOKUHYO_RIEKI_RITSU = rate;
    // With no printer selected, an empty name is stored.
    st.PR_NAME = CB_PRINTER->currentIndex() < 0 ? QString() : CB_PRINTER->currentText();
    st.EXCEL_MODE = flag(CB_EXCEL_MODE);
    st.PRINT_COLOR_MODE = CB_COLOR_MODE->currentText();
    st.DF_PRINTER_CHANGE_FLG = flag(CB_DF_PRINTER_CHANGE_FLG);
    // FormShow tests only for "No", so "NAME" or any other value selects the button for the
    // construction name.
    st.SAVE_FILE_NAME = RB_FILE_NAME_NO->isChecked() ? QStringLiteral("No") : QStringLiteral("NAME");
    st.SHEET_NAME_NO = flag(CB_SHEET_NAME_NO);
    st.SHEET_NAME_KOMOKU = flag(CB_SHEET_NAME_KOMOKU);
    st.SHEET_NAME_KIKAKU = flag(CB_SHEET_NAME_KIKAKU);
    // Kept in a variable because the choice is written in two forms: as a colour constant in the
    // running settings, and as the word "xclBlue" or "xclBlack" in the store.
    const bool blue = CB_LINK_COLOR->currentIndex() == 0;
    st.LINK_COLOR = blue ? settings::kLinkColorBlue : settings::kLinkColorBlack;
    st.ZERO_CLEAR = flag(CB_ZERO_CLEAR);
    st.AutoBackUp = flag(CB_BACKUP);
    st.BACKUPPass = E_BACKUP_PASS->text();
    st.BackUpCountMax = backups;
    st.AutoBackUpDisplay = CB_AUTOBACKUPDISPLAY->currentText();
    st.SV_CONNECT = CB_CONNECT->currentIndex() == 0 ? QStringLiteral("NAME") : QStringLiteral("IP");
    st.SV_NAME = CB_SV_NAME->currentText();
    st.SV_IP1 = VNE_IP1->text();
    st.SV_IP2 = VNE_IP2->text();
    st.SV_IP3 = VNE_IP3->text();
    st.SV_IP4 = VNE_IP4->text();
    st.OS_BIT = CB_OS->currentText();
    st.FBPort = CB_PORT->currentText();
    st.SERVER_FLG = CB_SERVER->currentIndex() == 0 ? kTrue : kFalse;
    st.SV_PROTOCOL = CB_PROTOCOL->currentText();
    st.EXCEL_PROGID = CB_EXCEL_PROGID->currentText();
    st.WAIT_MS = waitMs;
    st.CONNECT_CHK_FLG = flag(CB_CONNECT_CHK_FLG);

    // Comes after all the assignments, so that whatever the triggered action does already finds
    // the new values. The test allows the dialog to run without a main window.
    if (F_main) {
        MainHelpers::ApplyHintSwitch(F_main);
        F_main->A_RIEKI_RITSU_FORMAT_CHANGE->trigger();
    }
    // The data module has a CONNECT_CHK_FLG of its own, so changing the settings alone would not
    // reach it during this run.
    if (DM_db_m)
        DM_db_m->CONNECT_CHK_FLG = st.CONNECT_CHK_FLG;

    // Into the store. A key that cannot be opened is skipped.
    os::Registry reg;
    if (reg.OpenKey(QStringLiteral("\\Path"), true)) {
        reg.WriteString(QStringLiteral("SV_PROTOCOL"), st.SV_PROTOCOL);
        reg.WriteString(QStringLiteral("SV_CONNECT"), st.SV_CONNECT);
        reg.WriteString(QStringLiteral("OS_BIT"), st.OS_BIT);
        for (const QString &name : {QStringLiteral("DBPath"), QStringLiteral("ZIPPath")}) {
            const auto path = reg.ReadString(name);
            if (path)
                reg.WriteString(name, KankyoProgramFilesPath(*path, st.OS_BIT));
        }
        reg.WriteString(QStringLiteral("SV_NAME"), st.SV_NAME);
        reg.WriteString(QStringLiteral("SV_IP1"), st.SV_IP1);
        reg.WriteString(QStringLiteral("SV_IP2"), st.SV_IP2);
        reg.WriteString(QStringLiteral("SV_IP3"), st.SV_IP3);
        reg.WriteString(QStringLiteral("SV_IP4"), st.SV_IP4);
        // The value is named BACKUPPath although the member is BACKUPPass; for the grid folder
        // both are spelled GRIDPass.
        reg.WriteString(QStringLiteral("BACKUPPath"), st.BACKUPPass);
        reg.WriteString(QStringLiteral("FBPort"), st.FBPort);
        reg.WriteString(QStringLiteral("GRIDPass"), st.GRIDPass);
        reg.CloseKey();
    }
    if (reg.OpenKey(QStringLiteral("\\Kankyo"), true)) {
        auto str = [&reg](const char *name, const QString &value) {
            reg.WriteString(QString::fromLatin1(name), value);
        };
        auto num = [&reg](const char *name, int value) { reg.WriteInteger(QString::fromLatin1(name), value); };
        // The literals are the names in the store and do not always match the members, as with
        // Server for SERVER_FLG, ShowHint for Show_Hint or BuzaiList for BUZAI_LIST_INI_FLG.
        // Renaming one to match its member would leave the saved value behind.
        str("Server", st.SERVER_FLG);
        str("AutoBackUp", st.AutoBackUp);
        num("BackUpCountMax", st.BackUpCountMax);
        str("AutoBackUpDisplay", st.AutoBackUpDisplay);
        str("ShowHint", st.Show_Hint);
        str("EnterKeyCopyFlg", st.EnterKeyCopyFlg);
        str("ExcelPreviewFlg", st.ExcelPreviewFlg);
        str("BuzaiList", st.BUZAI_LIST_INI_FLG);
        str("KOJI_BASYO_TENKI_FLG", st.KOJI_BASYO_TENKI_FLG);
        str("F8_MOVE", st.F8_MOVE);
        str("UPKEY_COPY", st.UPKEY_COPY);
        str("RIEKI_RITSU_FORMAT", st.RIEKI_RITSU_FORMAT);
        // Each colour goes under the name given in its kPanels row, hidden ones included, so a new
        // row is saved without a further line here.
        for (const PanelDef &d : kPanels)
            reg.WriteInteger(s(d.valueName), st.*d.prop);
        num("MOKUHYO_RIEKI_RITSU", st.MOKUHYO_RIEKI_RITSU);
        str("LINK_COLOR", blue ? QStringLiteral("xclBlue") : QStringLiteral("xclBlack"));
        str("GridSave", st.GridSave);
        str("AutoSaveFlg", st.AUTO_SAVE_FLG);
        num("AUTO_SAVE_INTERVAL", st.AUTO_SAVE_INTERVAL);
        str("SortOrder", st.SortOrder);
        str("PR_NAME", st.PR_NAME);
        str("EXCEL_MODE", st.EXCEL_MODE);
        str("ZERO_CLEAR", st.ZERO_CLEAR);
        str("DELETE_KAKUNIN", st.DELETE_KAKUNIN);
        str("SAVE_FILE_NAME", st.SAVE_FILE_NAME);
        str("SHEET_NAME_NO", st.SHEET_NAME_NO);
        str("SHEET_NAME_KOMOKU", st.SHEET_NAME_KOMOKU);
        str("SHEET_NAME_KIKAKU", st.SHEET_NAME_KIKAKU);
        str("EXCEL_PROGID", st.EXCEL_PROGID);
        str("CONNECT_CHK_FLG", st.CONNECT_CHK_FLG);
        str("KIDO_ACTION", st.KIDO_ACTION);
        str("CSV_ENCODING", st.CSV_ENCODING);
        str("SEARCH_WORD_UCHIWAKE_FLG", st.SEARCH_WORD_UCHIWAKE_FLG);
        str("KOJI_JYOKYO_UPDATE_FLG", st.KOJI_JYOKYO_UPDATE_FLG);
        str("SUB_FOLDER_UNION_FLG", st.SUB_FOLDER_UNION_FLG);
        str("GRID_IME_CNTRL_FLG", st.GRID_IME_CNTRL_FLG);
        str("TANKA_TOOL", st.TANKA_TOOL);
        str("CB_AUTO_COMP_FLG", st.CB_AUTO_COMP_FLG);
        num("WAIT_MS", st.WAIT_MS);
        str("PRINT_BEFORE_SAVE_FLG", st.PRINT_BEFORE_SAVE_FLG);
        str("PRINT_COLOR_MODE", st.PRINT_COLOR_MODE);
        str("DF_PRINTER_CHANGE_FLG", st.DF_PRINTER_CHANGE_FLG);
        str("RECALC_FLG", st.RECALC_FLG);
        reg.CloseKey();
    }
    // Builds sixteen lines from "ColorA" to "ColorP" out of Qt's shared custom colours, in the
    // form loadCustomColors reads at the next opening. They are saved even when the user never
    // opened the colour dialog.
    QStringList custom;
    for (int i = 0; i < 16; ++i)
        custom << QStringLiteral("Color") + QChar(u'A' + i) + u'=' + customColorText(i);
    st.CustomColors = custom;
    if (reg.OpenKey(QStringLiteral("\\PColor"), true)) {
        for (const QString &line : custom) {
            // The store holds name and value apart: "ColorA=E0E1FC" is split at position 6 into
            // the value name "ColorA" and the text "E0E1FC".
            const int eq = line.indexOf(u'=');
            reg.WriteString(line.left(eq), line.mid(eq + 1));
        }
        reg.CloseKey();
    }
    reg.Flush();

    OK_FLG = true;
    accept();
    return true;
}

// ---------------------------------------------------------------- tools

QString TF_kankyo::host() const
{
    // Joins the parts exactly as typed, from the fields and not from the settings. B_TESTClick
    // uses it to name the server in its success message.
    if (CB_CONNECT->currentIndex() == 1)
        return VNE_IP1->text() + u'.' + VNE_IP2->text() + u'.' + VNE_IP3->text() + u'.' + VNE_IP4->text();
    return CB_SV_NAME->currentText();
}

// Tries the connection with the entries on the page and stores none of them, so the user can test
// before pressing OK.
void TF_kankyo::B_TESTClick()
{
    const TMainSettings &st = settings::Current();
    // The run's path is only the fallback. The stored one is preferred because an earlier OK or
    // Button5Click may have changed it in the store without touching st.DBPath.
    QString path = st.DBPath;
    {
        // The inner block ends the use of the registry before the connection attempt, which can
        // take a while.
        os::Registry reg;
        if (reg.OpenKey(QStringLiteral("\\Path"), true)) {
            path = reg.ReadStr(QStringLiteral("DBPath"), path);
            reg.CloseKey();
        }
    }
    // Applies the same conversion as OK does, with the OS currently selected, so the test opens
    // the path that would be stored after an OK.
    path = KankyoProgramFilesPath(path, CB_OS->currentText());

    // The entries as typed, always over TCP whatever the local/network and
    // protocol choices say; the account is the run's.
    ServerSettings server;
    server.SERVER_FLG = kFalse;
    server.SV_PROTOCOL = QStringLiteral("TCP");
    server.SV_CONNECT = CB_CONNECT->currentIndex() == 0 ? QStringLiteral("NAME") : QStringLiteral("IP");
    server.SV_IP1 = VNE_IP1->text();
    server.SV_IP2 = VNE_IP2->text();
    server.SV_IP3 = VNE_IP3->text();
    server.SV_IP4 = VNE_IP4->text();
    server.SV_NAME = CB_SV_NAME->currentText();
    server.FBPort = CB_PORT->currentText().trimmed();
    // Without a user name in the settings, the default that ServerSettings brings along stays in
    // place.
    server.DB_USER = st.DB_USER.isEmpty() ? server.DB_USER : st.DB_USER;
    server.DB_PASSWORD = st.FB_PWD;

    fb::Connection SQLC_DB;
    QString failure;
    {
        // The block restores the normal cursor before a message is shown. For the same reason the
        // handlers only note the text, and the message box comes after the block.
        WaitCursor wait;
        try {
            SQLC_DB.connect(BuildConnectParams(server, path));
        } catch (const fb::Error &e) {
            failure = e.text();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        // Reached after success and after a caught error alike, so no test connection stays open
        // while the message waits for the user.
        SQLC_DB.disconnect();
    }
    // Any occurrence of the password in the text is masked before it is shown. An empty password
    // is left out, because replacing an empty string would put the mask between all the
    // characters.
    if (!failure.isEmpty()) {
        // The driver's text names the host and the file, never the account.
        if (!server.DB_PASSWORD.isEmpty())
            failure.replace(server.DB_PASSWORD, QStringLiteral("****"));
        MessageBox::error(failure, this);
        return;
    }
    MessageBox::information(QStringLiteral("サーバ：") + host() + QStringLiteral("\r\n\r\n接続に成功しました。"), this);
}

// Changes only the buttons, hidden ones included; the settings follow at OK, and Cancel still
// undoes the reset. The target profit rate on the same page is not touched.
void TF_kankyo::Button3Click()
{
    for (const PanelDef &d : kPanels)
        SetPanelColor(this->*d.panel, d.reset);
}

// Deletes files at once, so a later Cancel does not bring them back. It works in the folder from
// the settings, not in one just typed into E_GRID_PATH and not yet confirmed with OK.
void TF_kankyo::Button4Click()
{
    if (MessageBox::confirm(QStringLiteral("グリッドの設定を初期化してよろしいですか？"), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return;
    WaitCursor wait;
    // Only the layout files: the folder may hold the user's other files.
    const QString folder = settings::Current().GRIDPass;
    // An empty path would make QDir stand for the current directory, and the layout files lying
    // there would be deleted.
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    // Looks only in the folder itself, not below it, and includes hidden files but no symbolic
    // links.
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.grd")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    // The name filter ignores case by default, while the suffix test does not: "a.GRD" is listed
    // but kept, "a.grd" is removed.
    for (const QFileInfo &f : files)
        if (f.suffix() == u"grd")
            QFile::remove(f.absoluteFilePath());
}

// Has two kinds of effect: the default database and ZIP paths are written to the store
// immediately, while the fields on the page are only filled in and need an OK to be saved.
void TF_kankyo::Button5Click()
{
    if (MessageBox::confirm(QStringLiteral("サーバの設定を初期化してよろしいですか？"), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return;
    const QString serverFlg = CB_SERVER->currentIndex() == 0 ? kTrue : kFalse;
    const QString dbPath = settings::DefaultDBPath(serverFlg);
    {
        os::Registry reg;
        if (reg.OpenKey(QStringLiteral("\\Path"), true)) {
            reg.WriteString(QStringLiteral("DBPath"), dbPath);
            reg.WriteString(QStringLiteral("ZIPPath"), settings::DefaultZIPPath(serverFlg));
            reg.CloseKey();
        }
        reg.Flush();
    }
    // The protocol, the Excel fields and the connection check are not part of the reset and keep
    // their entries.
    CB_CONNECT->setCurrentIndex(0);
    CB_SV_NAME->setEditText(QStringLiteral("localhost"));
    VNE_IP1->setText(QStringLiteral("127"));
    VNE_IP2->setText(QStringLiteral("0"));
    VNE_IP3->setText(QStringLiteral("0"));
    VNE_IP4->setText(QStringLiteral("1"));
    // Derives the OS from the default path just stored: one containing "Program Files (x86)"
    // selects "64bit". KankyoProgramFilesPath then finds nothing to replace in it, so a following
    // test or OK leaves the path as it is.
    CB_OS->setCurrentIndex(dbPath.contains(QStringLiteral("Program Files (x86)")) ? 1 : 0);
    CB_PORT->setEditText(QStringLiteral("53051"));
}

// Takes effect at once, independently of OK and Cancel.
void TF_kankyo::Button6Click()
{
    if (MessageBox::confirm(QStringLiteral("フォームの位置を初期化してよろしいですか？"), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, this) != MessageBox::Result::Yes)
        return;
    os::Registry reg;
    for (const QString &key : PositionKeys()) {
        // A key that cannot be opened is passed over and the rest are still reset.
        if (!reg.OpenKey(u'\\' + key, true))
            continue;
        // Only the position goes; other values stored under the same key stay.
        reg.DeleteValue(QStringLiteral("Top"));
        reg.DeleteValue(QStringLiteral("Left"));
        reg.CloseKey();
    }
    reg.Flush();
}
