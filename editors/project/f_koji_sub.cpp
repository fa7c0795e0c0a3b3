/*
 * Builds and runs the window that edits one project: header fields, totals, files, pictures and
 * the lists of estimates, invoices, payments and orders. RunProjectEditor creates it, tells
 * `project_` what to open and runs exec(); the first show opens the data. Bindings carry typed
 * text into the project's dataset, whose change signals refresh colours, titles and pictures and
 * start the customer and status questions. Saving and closing commit typed text first, then leave
 * checks and storing to `project_`. Toolbars, menus, field buttons and keys share one table of
 * named actions, `actions_`.
 */
#include "editors/project/f_koji_sub.h"

#include "app/common/calendar_dialog.h"
#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/grid/grid_selection.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/lookup_colours.h"
#include "data/modules/pick_lists.h"
#include "data/rules/project/koji_paths.h"
#include "editors/project/koji_dialogs.h"
#include "editors/project/koji_hub.h"
#include "editors/window/command_table.h"
#include "editors/window/line_grids.h"
#include "masters/zip_search.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/office/office.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/field_names.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"

#include <QTimer>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace project {

// Set by the constructor and cleared by the destructor, so it is valid from the first build steps
// on.
TF_koji_sub *F_koji_sub = nullptr;

namespace {

// The registry key under which readBounds() and writeBounds() keep the window's rectangle and the
// width of the header pane.
const QString kRegKey = QStringLiteral("\\F_koji_sub");
// Both the least width of the header pane and its width when none is stored.
constexpr int kHeaderWidth = 382;

// The settings hold colours as plain integers; their use in this file goes through this
// conversion.
QColor colour(int tcolor) { return settings::ToQColor(tcolor); }

// The caption panel of a field: the title colours of the settings.
QLabel *captionPanel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    const TMainSettings &s = settings::Current();
    l->setAutoFillBackground(true);
    // The colours are written into the style sheet once, so a panel keeps those that were current
    // when it was built. The border is the title colour made darker (factor 130).
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %3; padding: 1px 4px; }")
                         .arg(colour(s.TitleColor).name(), colour(s.TitleFontColor).name(),
                              colour(s.TitleColor).darker(130).name()));
    l->setMinimumWidth(84);
    return l;
}

// One column of a list. A column with `visible` false is still created, only hidden.
struct GridSpec {
    const char *field;
    const char *title;
    int width;
    bool centred;
    bool visible;
};

// Turns the short table form into grid columns, in the order given. A column that is not centred
// gets no alignment flags, and all of them are read-only, since the lists are not edited in place.
QList<grid::GridColumn> columnsOf(std::initializer_list<GridSpec> specs)
{
    QList<grid::GridColumn> cols;
    for (const GridSpec &s : specs) {
        grid::GridColumn c = grid::Column(s.field, QString::fromUtf8(s.title), s.width,
                                          s.centred ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::Alignment());
        c.visible = s.visible;
        c.readOnly = true;
        cols << c;
    }
    return cols;
}

// Draws into a square of about 16 pixels from `topLeft`: the body covers x+3 to x+13 and y+7 to
// y+15, with the shackle above it. Painter state is saved and restored because the grid goes on
// painting with the same painter.
void drawPadlock(QPainter &p, const QPoint &topLeft)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(topLeft.x() + 3, topLeft.y() + 7, 10, 8);
    p.setPen(QPen(QColor(120, 120, 120), 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle. Starting at 0
    // it runs over the top; its lower ends are hidden by the body drawn afterwards.
    p.drawArc(QRectF(topLeft.x() + 5, topLeft.y() + 2, 6, 9), 0, 180 * 16);
    p.setPen(QColor(150, 110, 0));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(body, 1.5, 1.5);
    p.restore();
}

// Decides by the field's type, not its name; a null pointer gives false, so a cell without a field
// can be passed in.
bool isMoney(const ds::Field *f)
{
    return f && (f->DataType() == ds::FieldType::Float || f->DataType() == ds::FieldType::Currency);
}

}  // namespace

// ---------------------------------------------------------------- creation

TF_koji_sub::TF_koji_sub(TDM_db_m &dm, TDM_db_lookup *lookup, QWidget *owner)
    : QDialog(owner), dm_(dm), lookup_(lookup), project_(dm, lookup)
{
    setObjectName(QStringLiteral("F_koji_sub"));
    setWindowTitle(QStringLiteral("工事"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    project_.Owner = this;
    // Handed over before the header is built, hence the test for null.
    project_.FocusCode = [this] {
        if (DBE_KOJI_CD)
            DBE_KOJI_CD->setFocus();
    };
    F_koji_sub = this;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The order of the build steps matters. buildHeader() connects its buttons to actions it looks
    // up by name, so the actions come first. buildCommandBars() attaches popups to the grid, the
    // folder label and the pictures, so the pages and the header must exist by then.
    buildActions();
    buildHeader();
    buildPages();
    Hub = new TKojiHub(*this);
    // The hub's actions join the same table, so the command bars and eventFilter() find them by
    // name. A_LOAD, which Enter in a list triggers, is not among the actions of buildActions(). An
    // equal name would replace the earlier entry.
    for (QAction *a : Hub->Actions())
        actions_.insert(a->objectName(), a);
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter1"));
    auto *scroll = new QScrollArea(Splitter);
    // The scroll area takes ownership of the header here, which until now was a child of the
    // window.
    scroll->setWidget(P_HEADER);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(kHeaderWidth);
    Splitter->addWidget(scroll);
    auto *right = new QWidget(Splitter);
    auto *rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(2, 2, 2, 2);
    rightBox->addWidget(L_K_FOLDER_NAME);
    rightBox->addWidget(Pages, 1);
    Splitter->addWidget(right);
    // When the window grows, the extra width goes to the pages at index 1 and the header pane
    // keeps its own.
    Splitter->setStretchFactor(1, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar->addWidget(new QLabel(this), 1);
    auto *tax = new QLabel(kTaxIncludedText, this);
    tax->setObjectName(QStringLiteral("L_TAX"));
    StatusBar->addPermanentWidget(tax);
    buildCommandBars();
    outer->addWidget(Splitter, 1);
    outer->addWidget(StatusBar);
    // Comes after all the build steps because it binds edits that must already exist.
    bindAll();
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
    // Installed on the application, this filter sees events of other windows too; eventFilter()
    // checks the window before it notes a key.
    qApp->installEventFilter(this);
    readBounds();
    // Called last, so the hook receives a complete window, though one without data: the project
    // opens on the first show.
    if (OnCreated)
        OnCreated(*this);
}

// The application-wide filter goes first, so no event reaches eventFilter() while the parts it
// uses are taken down. The splitter is a child widget and still exists when writeBounds() reads
// its sizes.
TF_koji_sub::~TF_koji_sub()
{
    qApp->removeEventFilter(this);
    // The hub follows the lists, which close with the project below.
    delete Hub;
    Hub = nullptr;
    writeBounds();
    // Cleared only if it still points here, so the end of one window does not wipe out the entry
    // of another.
    if (F_koji_sub == this)
        F_koji_sub = nullptr;
}

// Call it before exec(), because the first show opens the project in the mode set here.
void TF_koji_sub::SetMode(bool isNew)
{
    project_.Mode = isNew ? kModeNew : kModeEdit;
}

void TF_koji_sub::buildActions()
{
    // `name` is the object name and the key in `actions_`, used by the command table and the field
    // buttons. The entries with an empty caption here are run from a button in a field, so their
    // text is not needed.
    struct Spec {
        const char *name;
        const char *caption;
        QKeySequence key;
        std::function<void()> run;
        const char *hint = "";
    };
    const std::vector<Spec> specs = {
        {"A_SAVE", "保存", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { A_SAVEExecute(); }},
        {"A_COMMIT", "登録", {}, [this] { A_COMMITExecute(); }},
        {"A_CLOSE", "閉じる", {}, [this] { A_CLOSEExecute(); }},
        {"A_LIST", "マスタリスト・電卓", QKeySequence(Qt::Key_F4), [this] { A_LISTExecute(); }},
        {"A_MAX_CODENO", "", {}, [this] { A_MAX_CODENOExecute(); }},
        {"A_CUST_LIST", "", {}, [this] { A_CUST_LISTExecute(); }},
        {"A_SYAIN_LIST", "", {}, [this] { A_SYAIN_LISTExecute(); }},
        {"A_JYOKYO_FLG_LIST", "", {}, [this] { A_JYOKYO_FLG_LISTExecute(); }},
        {"A_K_DATE", "", {}, [this] { A_DATEExecute(QStringLiteral("K_DATE")); }},
        {"A_KOKI_S", "", {}, [this] { A_DATEExecute(QStringLiteral("KOKI_S")); }},
        {"A_KOKI_E", "", {}, [this] { A_DATEExecute(QStringLiteral("KOKI_E")); }},
        {"A_DB_CON_CHK", "サーバ接続確認", {}, [this] { A_DB_CON_CHKExecute(); }},
        {"A_CUST_ADDRESS", "住所ほかの編集", {}, [this] { A_CUST_ADDRESSExecute(); },
         "住所、TEL、FAXの編集を行います。"},
        {"A_PROPERTY", "プロパティ", {}, [this] { A_PROPERTYExecute(); }},
        {"A_MANUAL", "マニュアル", {}, [] {
             // The main window is looked up at the moment of the click, and without it the command
             // does nothing.
             if (F_main && F_main->A_MANUAL)
                 F_main->A_MANUAL->trigger();
         }},
        {"A_HOMEPAGE", "ホームページ", {}, [] {
             if (F_main && F_main->A_HOMEPAGE)
                 F_main->A_HOMEPAGE->trigger();
         }},
        {"A_ALL_SELECT", "すべて選択", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { A_ALL_SELECTExecute(); }},
        {"A_FILE_POPUP", "書類", {}, [this] { A_FILE_POPUPExecute(); }, "登録した書類を開きます。"},
        {"A_FILE_FOLDER", "フォルダを開く", {}, [this] { A_FILE_FOLDERExecute(); }},
        {"A_FOLDER_OPEN", "", {}, [this] { A_FOLDER_OPENExecute(); }},
        {"A_FILE_TITLE", "タイトルの変更", {}, [this] { A_FILE_TITLEExecute(); }},
        {"A_SHELLEXECUTE", "ファイルを開く", {}, [this] { A_SHELLEXECUTEExecute(TitleFileNo); }},
    };
    // Creates one action, connects it and files it under its name. The loops below use it too, for
    // the numbered commands.
    auto add = [this](const QString &name, const QString &caption, const QKeySequence &key,
                      const std::function<void()> &run, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        if (!hint.isEmpty())
            a->setToolTip(hint);
        connect(a, &QAction::triggered, this, run);
        // Adding the action to the window makes its shortcut work without a menu entry. A_LIST
        // with F4 depends on this, as it stands in no menu of the table in buildCommandBars().
        addAction(a);
        actions_.insert(name, a);
        return a;
    };
    for (const Spec &s : specs)
        add(QString::fromLatin1(s.name), QString::fromUtf8(s.caption), s.key, s.run, QString::fromUtf8(s.hint));
    // These five start without text; A_FILEExecute() fills in the title and hides the unused ones
    // before a menu opens. The number is captured by value, so each action keeps its own.
    for (int n = 1; n <= 5; ++n)
        add(QStringLiteral("A_SHELLEXECUTE%1").arg(n), QString(), {}, [this, n] { A_SHELLEXECUTEExecute(n); }, {});
    for (int n = 1; n <= 4; ++n) {
        add(QStringLiteral("A_IMAGE%1_OPEN").arg(n), QStringLiteral("画像ファイルを選択"), {},
            [this, n] { A_IMAGE_OPENExecute(n); }, {});
        add(QStringLiteral("A_IMAGE%1_SHELLEXECUTE").arg(n), QStringLiteral("開く"), {},
            [this, n] { A_IMAGE_SHELLEXECUTEExecute(n); }, {});
    }
}

void TF_koji_sub::buildHeader()
{
    P_HEADER = new QWidget(this);
    P_HEADER->setObjectName(QStringLiteral("P_HEADER"));
    auto *g = new QGridLayout(P_HEADER);
    g->setContentsMargins(4, 4, 4, 4);
    g->setHorizontalSpacing(2);
    g->setVerticalSpacing(2);
    // One running row number for the whole header; addRow changes it through its reference, and
    // the code for totals, files and remarks continues from it.
    int row = 0;
    // Makes an edit whose button triggers a named action. The action must exist already. Null
    // leaves the button unconnected, as for the five files, which need their number and are
    // connected separately.
    auto buttonEdit = [this](const char *name, const char *hint, const char *action) {
        auto *e = new ui::ButtonEdit(P_HEADER);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(QString::fromUtf8(hint));
        if (action) {
            QAction *a = actions_.value(QLatin1String(action));
            connect(e, &ui::ButtonEdit::buttonClicked, a, &QAction::trigger);
        }
        return e;
    };
    auto lineEdit = [this](const char *name, const char *hint) {
        auto *e = new QLineEdit(P_HEADER);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(QString::fromUtf8(hint));
        return e;
    };
    // Each caption names its field (its buddy), as a screen reader or a
    // test finds it.
    auto addRow = [&](const QString &caption, QWidget *w, QWidget *extra = nullptr) {
        QLabel *label = captionPanel(caption, P_HEADER);
        ui::NameInputs(label, {w, extra});
        g->addWidget(label, row, 0);
        if (extra) {
            auto *box = new QHBoxLayout;
            box->setSpacing(2);
            box->addWidget(w, 1);
            box->addWidget(extra);
            // The grid has four columns because the totals stand in two pairs of caption and
            // amount. A single field therefore spans columns 1 to 3, and the same holds for the
            // folder, files and remarks.
            g->addLayout(box, row, 1, 1, 3);
        } else {
            g->addWidget(w, row, 1, 1, 3);
        }
        ++row;
    };
    DBE_KOJI_CD = buttonEdit("DBE_KOJI_CD", "この工事のコード番号を入力します。　[F4]キーで自動採番します。",
                             "A_MAX_CODENO");
    DBE_KOJI_CD->setAlignment(Qt::AlignHCenter);
    addRow(QStringLiteral("工事No"), DBE_KOJI_CD);
    DBE_CUST_NAME = buttonEdit("DBE_CUST_NAME", "顧客名を入力します。　[F4]キーでリストを表示します。", "A_CUST_LIST");
    auto *addr = new QToolButton(P_HEADER);
    addr->setObjectName(QStringLiteral("B_CUST_ADDRESS"));
    addr->setText(QStringLiteral("…"));
    addr->setToolTip(QStringLiteral("住所等の編集を行います。"));
    connect(addr, &QToolButton::clicked, actions_.value(QStringLiteral("A_CUST_ADDRESS")), &QAction::trigger);
    addRow(QStringLiteral("顧客名"), DBE_CUST_NAME, addr);
    DBE_KOJI_NAME = lineEdit("DBE_KOJI_NAME", "工事名を入力します。");
    addRow(QStringLiteral("工事名"), DBE_KOJI_NAME);
    DBE_KOJI_BASYO = lineEdit("DBE_KOJI_BASYO", "工事場所を入力します。");
    addRow(QStringLiteral("工事場所"), DBE_KOJI_BASYO);
    DBE_K_SAKI = lineEdit("DBE_K_SAKI", "見積先・請求先を入力します。");
    addRow(QStringLiteral("見積・請求先"), DBE_K_SAKI);
    DBE_TEL = lineEdit("DBE_TEL", "電話番号を入力します。");
    addRow(QStringLiteral("TEL"), DBE_TEL);
    DBE_FAX = lineEdit("DBE_FAX", "FAX番号を入力します。");
    addRow(QStringLiteral("FAX"), DBE_FAX);
    DBE_SYAIN_ID = buttonEdit("DBE_SYAIN_ID", "担当者のコード番号を入力します。　[F4]キーでリストを表示します。",
                              "A_SYAIN_LIST");
    DBE_SYAIN_NAME = lineEdit("DBE_SYAIN_NAME", "");
    // Shows the name that belongs to the code beside it. It takes no focus, so Tab passes over it.
    DBE_SYAIN_NAME->setReadOnly(true);
    DBE_SYAIN_NAME->setFocusPolicy(Qt::NoFocus);
    DBE_SYAIN_ID->setMaximumWidth(90);
    addRow(QStringLiteral("担当者"), DBE_SYAIN_ID, DBE_SYAIN_NAME);
    DBE_JYOKYO_FLG = buttonEdit("DBE_JYOKYO_FLG", "状況を入力します。　[F4]キーでリストを表示します。",
                                "A_JYOKYO_FLG_LIST");
    DBE_JYOKYO_FLG->setAlignment(Qt::AlignHCenter);
    addRow(QStringLiteral("状況"), DBE_JYOKYO_FLG);
    DBE_K_DATE = buttonEdit("DBE_K_DATE", "契約日を入力します。　[F4]キーでカレンダーを表示します。", "A_K_DATE");
    addRow(QStringLiteral("契約日"), DBE_K_DATE);
    DBE_KOKI_S = buttonEdit("DBE_KOKI_S", "着工日を入力します。　[F4]キーでカレンダーを表示します。", "A_KOKI_S");
    addRow(QStringLiteral("着工日"), DBE_KOKI_S);
    DBE_KOKI_E = buttonEdit("DBE_KOKI_E", "完成日を入力します。　[F4]キーでカレンダーを表示します。", "A_KOKI_E");
    addRow(QStringLiteral("完成日"), DBE_KOKI_E);
    for (ui::ButtonEdit *d : {DBE_K_DATE, DBE_KOKI_S, DBE_KOKI_E})
        d->setGlyph(ui::ButtonEdit::Glyph::Calendar);

    // The totals: two columns of captions and amounts.
    static const char *const totals[][2] = {
        {"契約金額", "M_KEI_KOMI"},        {"実行予算", "Y_KEI_KOMI"},        {"請求金額", "S_KEI_KOMI"},
        {"注文金額", "T_KEI_KOMI"},        {"入金額", "N_KEI_KOMI"},          {"予算残高", "Y_ZAN_KOMI"},
        {"未請求金額", "MISEIKYU_KOMI"},   {"未収入金額", "MISYU_KOMI"},      {"実行利益", "Y_RIEKI_KOMI"},
        {"注文利益", "T_RIEKI_KOMI"},      {"実行利益率", "Y_RIEKI_RITSU_KOMI"}, {"注文利益率", "T_RIEKI_RITSU_KOMI"}};
    // Matched to `totals` by position: entry i describes total i. A new total needs a line in both
    // tables, and the loop's 12 and the 6 rows added after it must change with them.
    static const char *const hints[] = {
        "契約にチェックを入れた見積書の見積金額の合計です。", "契約した見積書の実行予算金額の合計です。",
        "請求書の請求金額の合計です。",                     "注文書の注文金額の合計です。",
        "入金額の合計です。",                               "実行予算から注文金額を引いた金額です。",
        "契約金額から請求金額を引いた金額です。",           "請求金額から入金額を引いた金額です。",
        "契約金額から実行予算を引いた金額です。",           "契約金額から注文金額を引いた金額です。",
        "実行利益を契約金額で割った率です。",               "注文利益を契約金額で割った率です。"};
    const QColor readOnly = colour(settings::Current().ReadOnlyColor);
    for (int i = 0; i < 12; ++i) {
        auto *e = new QLineEdit(P_HEADER);
        const QString field = QLatin1String(totals[i][1]);
        // The field name serves three times: in the object name, as the key in TotalEdits, and in
        // bindAll() as the field to bind.
        e->setObjectName(QStringLiteral("DBE_") + field);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        e->setToolTip(QString::fromUtf8(hints[i]));
        QPalette p = e->palette();
        p.setColor(QPalette::Base, readOnly);
        e->setPalette(p);
        TotalEdits.insert(field, e);
        // Fills two columns row by row. For i = 5, 5 / 2 gives the third row and (5 % 2) * 2 gives
        // column 2, so the caption stands in column 2 and the amount in column 3.
        const int r = row + i / 2;
        const int c = (i % 2) * 2;
        QLabel *label = captionPanel(QString::fromUtf8(totals[i][0]), P_HEADER);
        ui::NameInputs(label, {e});
        g->addWidget(label, r, c);
        g->addWidget(e, r, c + 1);
    }
    // Twelve totals, two to a row, have used six rows.
    row += 6;
    {
        QPalette p = DBE_SYAIN_NAME->palette();
        p.setColor(QPalette::Base, readOnly);
        DBE_SYAIN_NAME->setPalette(p);
    }

    DBE_FILE_FOLDER = buttonEdit("DBE_FILE_FOLDER", "この工事用のフォルダを選択します。", "A_FOLDER_OPEN");
    L_FILE_FOLDER = captionPanel(QStringLiteral("フォルダ"), P_HEADER);
    L_FILE_FOLDER->setObjectName(QStringLiteral("L_FILE_FOLDER"));
    L_FILE_FOLDER->installEventFilter(this);
    ui::NameInputs(L_FILE_FOLDER, {DBE_FILE_FOLDER});
    g->addWidget(L_FILE_FOLDER, row, 0);
    g->addWidget(DBE_FILE_FOLDER, row, 1, 1, 3);
    ++row;
    for (int i = 0; i < 5; ++i) {
        // Arrays count from 0, while fields, object names and commands count from 1: DBE_FILE[0]
        // is DBE_FILE1 and calls A_FILE_OPENExecute(1). The temporary text lives until the
        // statement ends, and buttonEdit copies it into the object name.
        DBE_FILE[i] = buttonEdit(QStringLiteral("DBE_FILE%1").arg(i + 1).toLatin1().constData(),
                                 "ファイルを選択します。", nullptr);
        connect(DBE_FILE[i], &ui::ButtonEdit::buttonClicked, this, [this, i] { A_FILE_OPENExecute(i + 1); });
        L_FILE_STR[i] = captionPanel(QString(), P_HEADER);
        L_FILE_STR[i]->setObjectName(QStringLiteral("L_FILE%1_STR").arg(i + 1));
        // Lets eventFilter() catch a press on the title, which notes the file number and opens the
        // title popup on the right button.
        L_FILE_STR[i]->installEventFilter(this);
        L_FILE_STR[i]->setBuddy(DBE_FILE[i]);
        g->addWidget(L_FILE_STR[i], row, 0);
        g->addWidget(DBE_FILE[i], row, 1, 1, 3);
        ++row;
    }
    DBE_BIKOU = new QPlainTextEdit(P_HEADER);
    DBE_BIKOU->setObjectName(QStringLiteral("DBE_BIKOU"));
    DBE_BIKOU->setToolTip(QStringLiteral("備考欄です。"));
    DBE_BIKOU->setMinimumHeight(60);
    QLabel *memo = captionPanel(QStringLiteral("備考"), P_HEADER);
    ui::NameInputs(memo, {DBE_BIKOU});
    g->addWidget(memo, row, 0, Qt::AlignTop);
    g->addWidget(DBE_BIKOU, row, 1, 1, 3);
    // The remarks row takes the spare height; the rows above keep theirs.
    g->setRowStretch(row, 1);
    // The two columns of edits share the spare width equally, while the caption columns do not
    // stretch.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    for (QWidget *w : std::initializer_list<QWidget *>{DBE_KOJI_NAME, DBE_KOJI_BASYO, DBE_CUST_NAME, DBE_K_SAKI,
                                                       DBE_BIKOU})
        MainHelpers::SetImeMode(w, imOpen);
    for (QWidget *w : std::initializer_list<QWidget *>{DBE_KOJI_CD, DBE_TEL, DBE_FAX, DBE_SYAIN_ID, DBE_JYOKYO_FLG,
                                                       DBE_K_DATE, DBE_KOKI_S, DBE_KOKI_E, DBE_FILE_FOLDER})
        MainHelpers::SetImeMode(w, imClose);
}

void TF_koji_sub::buildPages()
{
    L_K_FOLDER_NAME = new QLabel(this);
    L_K_FOLDER_NAME->setObjectName(QStringLiteral("L_K_FOLDER_NAME"));
    L_K_FOLDER_NAME->setStyleSheet(QStringLiteral("QLabel { color: blue; } QLabel:hover { color: red; }"));
    L_K_FOLDER_NAME->setCursor(Qt::PointingHandCursor);
    // A plain label has no click signal; eventFilter() turns the release of the mouse on it into
    // A_PROPERTYExecute().
    L_K_FOLDER_NAME->installEventFilter(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    TS_JYUCHU = new QWidget(Pages);
    TS_JYUCHU->setObjectName(QStringLiteral("TS_JYUCHU"));
    TS_HATTYU = new QWidget(Pages);
    TS_HATTYU->setObjectName(QStringLiteral("TS_HATTYU"));
    TS_IMAGE = new QWidget(Pages);
    TS_IMAGE->setObjectName(QStringLiteral("TS_IMAGE"));
    Pages->addTab(TS_JYUCHU, QStringLiteral("受注(&U)"));
    Pages->addTab(TS_HATTYU, QStringLiteral("発注(&T)"));
    Pages->addTab(TS_IMAGE, QStringLiteral("画像(&P)"));
    buildGrids();

    auto *pics = new QGridLayout(TS_IMAGE);
    for (int i = 0; i < 4; ++i) {
        auto *cell = new QWidget(TS_IMAGE);
        auto *box = new QVBoxLayout(cell);
        box->setContentsMargins(2, 2, 2, 2);
        Image[i] = new QLabel(cell);
        Image[i]->setObjectName(QStringLiteral("Image%1").arg(i + 1));
        Image[i]->setAlignment(Qt::AlignCenter);
        Image[i]->setMinimumSize(60, 60);
        // The size of a loaded picture must not influence the layout. Otherwise a large one would
        // widen its cell, and A_IMAGE_LOADExecute() would then scale to the widened label.
        Image[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        Image[i]->installEventFilter(this);
        DBE_IMAGE[i] = new ui::ButtonEdit(cell);
        DBE_IMAGE[i]->setObjectName(QStringLiteral("DBE_IMAGE%1").arg(i + 1));
        MainHelpers::SetImeMode(DBE_IMAGE[i], imClose);
        connect(DBE_IMAGE[i], &ui::ButtonEdit::buttonClicked, this, [this, i] { A_IMAGE_OPENExecute(i + 1); });
        box->addWidget(Image[i], 1);
        box->addWidget(DBE_IMAGE[i]);
        // Two by two: the fourth picture, i = 3, goes to row 1, column 1.
        pics->addWidget(cell, i / 2, i % 2);
    }
    pics->setRowStretch(0, 1);
    pics->setRowStretch(1, 1);
    pics->setColumnStretch(0, 1);
    pics->setColumnStretch(1, 1);
    // The pictures are loaded again when their page comes to the front. The labels on a page not
    // yet shown may lack their final size, which the scaling uses, and a file may have changed on
    // disk meanwhile.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int) {
        if (Pages->currentWidget() == TS_IMAGE)
            for (int n = 1; n <= 4; ++n)
                A_IMAGE_LOADExecute(n);
    });
}

void TF_koji_sub::buildGrids()
{
    // Makes one list with its caption and puts it at the end of the page's layout. The grid reads
    // directly from the project's dataset of that kind, so a reload in `project_` shows without
    // further code here.
    auto makeGrid = [this](const char *name, ListKind kind, QWidget *page, const QString &caption,
                           const QList<grid::GridColumn> &cols) {
        auto *frame = new QWidget(page);
        auto *box = new QVBoxLayout(frame);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        auto *title = captionPanel(caption, frame);
        box->addWidget(title);
        auto *g = new grid::TMultiTitleJvDBGrid(frame);
        g->setObjectName(QLatin1String(name));
        g->setDataSet(&project_.List(kind));
        g->setColumns(cols);
        g->setReadOnly(true);
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setDefaultRowHeight(19);
        g->SetTitleHeight(20);
        g->OnDrawColumnCell = [this, kind, g](grid::CellDraw &cell) { drawCell(cell, kind, g); };
        connect(g, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this, kind](const QString &field) {
            // A click on a title sorts by changing the dataset's index, so the record order itself
            // changes and not just the view. For the estimates the column is also noted in the
            // project.
            project_.List(kind).SetIndexFieldNames(TitleSortIndex(kind, field));
            if (kind == ListKind::Estimates)
                project_.SEIKYU_GOKEI_INSERT_ORDER_COLUMN = field;
        });
        g->installEventFilter(this);
        box->addWidget(g, 1);
        page->layout()->addWidget(frame);
        return g;
    };
    // A layout created with a widget becomes that widget's layout. It must be there before
    // makeGrid runs, since that calls page->layout() without testing it.
    new QVBoxLayout(TS_JYUCHU);
    new QVBoxLayout(TS_HATTYU);
    DBGrid1 = makeGrid("DBGrid1", ListKind::Estimates, TS_JYUCHU, QStringLiteral("【見積】"),
                       columnsOf({{"LOCK_FLG", "ロック", 33, false, true},
                                  {"JYOKYO_FLG", "状況", 45, true, true},
                                  {"M_DATE", "見積日", 80, true, true},
                                  {"M_NO", "見積No", 60, true, true},
                                  {"KOJI_NAME", "工事名", 189, false, true},
                                  {"KEIYAKU_FLG", "契約", 30, true, true},
                                  {"M_KEI_KOMI", "見積金額", 80, false, true},
                                  {"M_BIKOU", "見積書メモ", 110, false, true},
                                  {"KOJI_BASYO", "工事場所", 120, false, false},
                                  {"SYAIN_NAME", "担当者", 100, false, false}}));
    DBGrid3 = makeGrid("DBGrid3", ListKind::Invoices, TS_JYUCHU, QStringLiteral("【請求】"),
                       columnsOf({{"LOCK_FLG", "ロック", 33, false, true},
                                  {"JYOKYO_FLG", "状況", 45, false, true},
                                  {"S_DATE", "請求日", 80, false, true},
                                  {"S_NO", "請求No", 60, false, true},
                                  {"KOJI_NAME", "工事名", 220, false, true},
                                  {"S_KEI_KOMI", "請求金額", 80, false, true},
                                  {"S_BIKOU", "請求書メモ", 110, false, true},
                                  {"KOJI_BASYO", "工事場所", 120, false, false},
                                  {"SYAIN_NAME", "担当者", 100, false, false}}));
    DBGrid4 = makeGrid("DBGrid4", ListKind::Payments, TS_JYUCHU, QStringLiteral("【入金】"),
                       columnsOf({{"UCHIKIN_FLG", "区分", 79, true, true},
                                  {"NYUKIN_DATE", "入金日", 80, false, true},
                                  {"S_NO", "請求No", 60, false, true},
                                  {"KOJI_NAME", "工事名", 220, false, true},
                                  {"N_KEI_KOMI", "入金額", 80, false, true},
                                  {"BIKOU", "備考", 110, false, true},
                                  {"KOJI_BASYO", "工事場所", 120, false, false}}));
    DBGrid5 = makeGrid("DBGrid5", ListKind::Orders, TS_HATTYU, QStringLiteral("【注文】"),
                       columnsOf({{"LOCK_FLG", "ロック", 33, false, true},
                                  {"JYOKYO_FLG", "状況", 45, false, true},
                                  {"HAKKO_DATE", "注文日", 80, false, true},
                                  {"T_NO", "注文No", 90, false, true},
                                  {"HATTYUSAKI_NAME", "発注先名", 190, false, true},
                                  {"T_KEI_KOMI", "注文金額", 80, false, true},
                                  {"T_BIKOU", "備考", 115, false, true}}));
    // The estimates' selection follows the mouse and the keys.
    connect(DBGrid1, &QAbstractItemView::pressed, this, [this](const QModelIndex &index) {
        // Model rows count from 0 and record numbers from 1, so a press on the top row selects
        // record 1.
        if (index.isValid())
            EstimateClicked(index.row() + 1, QGuiApplication::keyboardModifiers());
    });
    // Both signals are needed: one tells that another record is current, the other that the set as
    // a whole has changed.
    connect(&project_.List(ListKind::Estimates), &ds::ClientDataSet::currentChanged, this,
            [this] { onEstimateMoved(); });
    connect(&project_.List(ListKind::Estimates), &ds::ClientDataSet::dataSetChanged, this,
            [this] { onEstimateMoved(); });
}

void TF_koji_sub::buildCommandBars()
{
    // Each line names a place, an action and, for some, a caption and an object name. The lines of
    // one place appear in this order, "-" is a separator and a slash leads into a submenu. One
    // action can stand in several places, so the changes A_FILEExecute() makes to the file actions
    // show both in the menu and in the popup.
    static const window::CommandTable table = {
        {"menu:ファイル", "A_SAVE"},
        {"menu:ファイル", "A_DB_CON_CHK"},
        {"menu:ファイル", "A_CUST_ADDRESS"},
        {"menu:ファイル/書類", "A_FILE_FOLDER"},
        {"menu:ファイル/書類", "-"},
        {"menu:ファイル/書類", "A_FILE_TITLE"},
        {"menu:ファイル/書類", "-"},
        {"menu:ファイル/書類", "A_SHELLEXECUTE1"},
        {"menu:ファイル/書類", "A_SHELLEXECUTE2"},
        {"menu:ファイル/書類", "A_SHELLEXECUTE3"},
        {"menu:ファイル/書類", "A_SHELLEXECUTE4"},
        {"menu:ファイル/書類", "A_SHELLEXECUTE5"},
        {"menu:ファイル", "A_PROPERTY"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_CLOSE"},
        {"menu:ヘルプ", "A_MANUAL"},
        {"menu:ヘルプ", "A_HOMEPAGE"},
        {"toolbar", "A_SAVE", "保存(&S)"},
        {"toolbar", "A_FILE_POPUP", "書類(&E)", "TB_FILE"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", " 閉じる(&C) "},
        {"popup:PM_FILE", "A_FILE_FOLDER"},
        {"popup:PM_FILE", "-"},
        {"popup:PM_FILE", "A_FILE_TITLE"},
        {"popup:PM_FILE", "-"},
        {"popup:PM_FILE", "A_SHELLEXECUTE1"},
        {"popup:PM_FILE", "A_SHELLEXECUTE2"},
        {"popup:PM_FILE", "A_SHELLEXECUTE3"},
        {"popup:PM_FILE", "A_SHELLEXECUTE4"},
        {"popup:PM_FILE", "A_SHELLEXECUTE5"},
        {"popup:PM_TITLE", "A_SHELLEXECUTE"},
        {"popup:PM_FOLDER", "A_FILE_FOLDER"},
        {"popup:PM_MITSUMORI", "A_ALL_SELECT"},
        {"popup:PM_IMAGE1", "A_IMAGE1_OPEN"},
        {"popup:PM_IMAGE1", "A_IMAGE1_SHELLEXECUTE"},
        {"popup:PM_IMAGE2", "A_IMAGE2_OPEN"},
        {"popup:PM_IMAGE2", "A_IMAGE2_SHELLEXECUTE"},
        {"popup:PM_IMAGE3", "A_IMAGE3_OPEN"},
        {"popup:PM_IMAGE3", "A_IMAGE3_SHELLEXECUTE"},
        {"popup:PM_IMAGE4", "A_IMAGE4_OPEN"},
        {"popup:PM_IMAGE4", "A_IMAGE4_SHELLEXECUTE"},
    };
    const window::CommandBars bars =
        window::BuildCommands(*this, table, [this](const QString &name) { return actions_.value(name); });
    MainMenu = bars.menuBar;
    ToolBar1 = bars.toolBar;
    PM_FILE = bars.popups.value(QStringLiteral("PM_FILE"));
    PM_TITLE = bars.popups.value(QStringLiteral("PM_TITLE"));
    PM_FOLDER = bars.popups.value(QStringLiteral("PM_FOLDER"));
    PM_MITSUMORI = bars.popups.value(QStringLiteral("PM_MITSUMORI"));
    // The popup is dereferenced here, so the names PM_IMAGE1 to PM_IMAGE4 must exist in the table
    // above; value() returns null for an unknown name.
    for (int i = 0; i < 4; ++i) {
        PM_IMAGE[i] = bars.popups.value(QStringLiteral("PM_IMAGE%1").arg(i + 1));
        window::AttachPopup(*Image[i], *PM_IMAGE[i]);
    }
    DBGrid1->setPopupMenu(PM_MITSUMORI);
    window::AttachPopup(*L_FILE_FOLDER, *PM_FOLDER, [this] { DBE_FILE_FOLDER->setFocus(); });
    for (QMenu *m : {PM_FILE})
        connect(m, &QMenu::aboutToShow, this, [this] { A_FILEExecute(); });
    // The menu is found by its title, which must match the text in the table. Refreshing when it
    // opens also covers its submenu of documents, which can only open later.
    for (QMenu *m : MainMenu->findChildren<QMenu *>())
        if (m->title() == QStringLiteral("ファイル"))
            connect(m, &QMenu::aboutToShow, this, [this] { A_FILEExecute(); });
    Hub->BuildCommandBars();
    // The cast holds because the constructor gives the window a vertical layout. The splitter and
    // the status bar are added after this function returns, and so come below the toolbar.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->setMenuBar(MainMenu);
    box->insertWidget(0, ToolBar1);
}

void TF_koji_sub::bindAll()
{
    ds::ClientDataSet &k = project_.Koji();
    // The binding is not kept in a variable: it can be found again as a child of its widget, as
    // the next lines and onKojiField() do.
    auto bind = [&k](QWidget *w, const char *field) { new ds::FieldBinding(k, QLatin1String(field), w); };
    bind(DBE_KOJI_CD, "KOJI_CD");
    bind(DBE_CUST_NAME, "CUST_NAME");
    bind(DBE_KOJI_NAME, "KOJI_NAME");
    bind(DBE_KOJI_BASYO, "KOJI_BASYO");
    bind(DBE_K_SAKI, "K_SAKI");
    if (auto *b = DBE_K_SAKI->findChild<ds::FieldBinding *>())
        b->setLimitLength(false);
    bind(DBE_TEL, "TEL");
    bind(DBE_FAX, "FAX");
    bind(DBE_SYAIN_ID, "SYAIN_ID");
    bind(DBE_SYAIN_NAME, "SYAIN_NAME");
    bind(DBE_JYOKYO_FLG, "JYOKYO_FLG");
    bind(DBE_K_DATE, "K_DATE");
    bind(DBE_KOKI_S, "KOKI_S");
    bind(DBE_KOKI_E, "KOKI_E");
    bind(DBE_FILE_FOLDER, "FILE_FOLDER");
    for (int i = 0; i < 5; ++i)
        new ds::FieldBinding(k, QStringLiteral("FILE%1").arg(i + 1), DBE_FILE[i]);
    for (int i = 0; i < 4; ++i)
        (new ds::FieldBinding(k, QStringLiteral("IMAGE%1").arg(i + 1), DBE_IMAGE[i]))
            ->setCaption(QStringLiteral("画像%1").arg(i + 1));  // under its picture, no caption beside it
    bind(DBE_BIKOU, "BIKOU");
    // Goes over the map filled by buildHeader(), so each total is bound to the field that is its
    // key. The totals have a dataset of their own, apart from the project's fields.
    for (auto it = TotalEdits.begin(); it != TotalEdits.end(); ++it)
        new ds::FieldBinding(project_.Totals(), it.key(), it.value());
    // Typing, picking and code all end in the dataset, so this one connection serves them all. A
    // signal without a field is ignored.
    connect(&k, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *f) {
        if (f)
            onKojiField(f->FieldName());
    });
    // Whether a total is negative or a rate is low depends on the figures, so the colours are set
    // again whenever the totals are reloaded.
    connect(&project_.Totals(), &ds::ClientDataSet::dataSetChanged, this,
            [this] { A_EDIT_FONT_COLOR_CHANGEExecute(); });
}

// ---------------------------------------------------------------- settings

void TF_koji_sub::readBounds()
{
    os::Registry reg;
    int pWidth = kHeaderWidth;
    if (reg.OpenKey(kRegKey, true)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        const std::optional<int> p = reg.ReadInteger(QStringLiteral("P_WIDTH"));
        // The stored values count only as a complete set. If one of the five is missing, the
        // defaults are used for all.
        if (b.top && b.left && b.width && b.height && p) {
            setGeometry(*b.left, *b.top, *b.width, *b.height);
            pWidth = *p > 0 ? *p : kHeaderWidth;
        } else {
            const QScreen *screen = QGuiApplication::primaryScreen();
            // Without a known screen 1024 is assumed. A screen 1920 wide gives a window of 1024,
            // one 800 wide gives 800.
            const int available = screen ? screen->availableGeometry().width() : 1024;
            // Within a 768-pixel screen with its panel and the title bar.
            resize(std::min(1024, available), 680);
        }
    }
    // The pages get what the header leaves, but at least 200: width 1024 with a header of 382
    // leaves 642, while width 500 would leave 118 and gets 200.
    Splitter->setSizes({pWidth, std::max(200, width() - pWidth)});
}

// Called by the destructor. If the key cannot be opened, nothing is stored and the window closes
// as usual.
void TF_koji_sub::writeBounds()
{
    os::Registry reg;
    if (!reg.OpenKey(kRegKey, true))
        return;
    const QRect g = geometry();
    reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
    // The first size is the header pane, because it was added to the splitter first.
    const QList<int> sizes = Splitter->sizes();
    reg.WriteInteger(QStringLiteral("P_WIDTH"), sizes.isEmpty() ? kHeaderWidth : sizes.first());
}

void TF_koji_sub::loadLayouts()
{
    struct Grid {
        grid::TMultiTitleJvDBGrid *grid;
        const char *suffix;
        const char *remarks;
    };
    // A layout is stored under the window's object name and the suffix, for example F_koji_sub1
    // for DBGrid1. saveLayouts() must use the same suffixes, or the stored layouts are not found
    // again.
    const Grid grids[] = {
        {DBGrid1, "1", "M_BIKOU"}, {DBGrid3, "3", "S_BIKOU"}, {DBGrid4, "4", "BIKOU"}, {DBGrid5, "5", "T_BIKOU"}};
    for (const Grid &g : grids) {
        if (g.grid->LoadLayout(objectName() + QLatin1String(g.suffix)))
            continue;
        // Without a layout the remarks column gives way so that the columns fit.
        grid::TMultiTitleJvDBGrid *view = g.grid;
        MainHelpers::GRID_COLWIDTH_CONTROL(view, QLatin1String(g.remarks), 1,
                                           [view](int column) { return view->column(column).fieldName; });
    }
}

// Runs when the window closes, while the grids still have the widths the user left.
void TF_koji_sub::saveLayouts()
{
    const std::pair<grid::TMultiTitleJvDBGrid *, const char *> grids[] = {
        {DBGrid1, "1"}, {DBGrid3, "3"}, {DBGrid4, "4"}, {DBGrid5, "5"}};
    for (const auto &[g, suffix] : grids)
        g->SaveLayout(objectName() + QLatin1String(suffix));
}

// ---------------------------------------------------------------- show and close

void TF_koji_sub::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows, as after minimising, must not open the project again over edits that are not
    // saved.
    if (shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    CLOSE_FLG = true;
    project_.COMMIT_FLG = false;
    D_DOWN_FLG = false;
    if (parentWidget()) {
        // With an owner, the stored position gives way to the middle of the owner's window; the
        // stored size stays. An owner centred on (800, 500) and a window of 1000 by 680 give the
        // corner (301, 161).
        move(parentWidget()->window()->geometry().center() - rect().center());
        // Centred on an owner smaller than itself, it is kept on the screen.
        MainHelpers::PlaceWindowOnScreen(this);
    }
    loadLayouts();
    A_DATA_OPENExecute();
    // The focus goes to the project code last, when the data are in the fields.
    DBE_KOJI_CD->setFocus();
}

void TF_koji_sub::A_DATA_OPENExecute()
{
    // While this is set, onKojiField() asks nothing, so values that are merely loaded raise no
    // status question and no customer search.
    opening_ = true;
    try {
        project_.Open();
    } catch (const std::exception &e) {
        // Reset before the message, because the message box handles events while it is open. The
        // rest is skipped, since it relies on open lists.
        opening_ = false;
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return;
    }
    opening_ = false;
    // The documents' amounts with thousands separators, as the totals and
    // the editors show them.
    for (ListKind kind : {ListKind::Estimates, ListKind::Invoices, ListKind::Payments, ListKind::Orders})
        line_grid::ApplyHeaderFormats(project_.List(kind));
    // The selection starts again with the first estimate, or stays empty when there is none.
    // LAST_REC_NO is set along with it, as the starting point for a first click with Shift.
    SL_MITSUMORI_LIST.clear();
    ds::ClientDataSet &m = project_.List(ListKind::Estimates);
    if (!m.IsEmpty()) {
        m.First();
        SL_MITSUMORI_LIST << m.FieldByName(QStringLiteral("M_ID")).AsString();
    }
    LAST_REC_NO = m.RecNo();
    DBGrid1->viewport()->update();
    A_JYOKYO_FLG_FONT_COLORExecute();
    A_EDIT_FONT_COLOR_CHANGEExecute();
    refreshFileTitles();
    for (int n = 1; n <= 4; ++n)
        A_IMAGE_LOADExecute(n);
}

// Text still in an edit reaches the dataset only through its binding. False means that a field
// refused its text, and the save commands then stop.
bool TF_koji_sub::commitTyped()
{
    return ds::FieldBinding::CommitPending(project_.Koji());
}

bool TF_koji_sub::A_SAVEExecute()
{
    // The save shortcut must not store the project while another modal dialog is in front, perhaps
    // in the middle of changing the same record.
    if (!isActiveWindow() && QApplication::activeModalWidget() && QApplication::activeModalWidget() != this)
        return false;
    // Evaluated from the left: if a field refuses its text, Save() is not called at all.
    if (!commitTyped() || !project_.Save())
        return false;
    refreshAfterSave();
    return true;
}

// Saving can change what the totals and lists show, so both are read again. If that fails, the
// error is shown, but the save stands and A_SAVEExecute() still returns true.
void TF_koji_sub::refreshAfterSave()
{
    try {
        project_.OpenTotalsAndLists();
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
    }
    A_EDIT_FONT_COLOR_CHANGEExecute();
    DBGrid1->viewport()->update();
}

// Saves and closes. `closing_` tells closeEvent() not to ask, because everything has just been
// stored.
bool TF_koji_sub::A_COMMITExecute()
{
    if (!commitTyped() || !project_.Save())
        return false;
    CLOSE_FLG = false;
    closing_ = true;
    close();
    return true;
}

void TF_koji_sub::A_CLOSEExecute() { close(); }

// QDialog sends Esc here. Going through close() leads to closeEvent() with its question; the
// inherited version would hide the window without asking.
void TF_koji_sub::reject()
{
    close();
}

void TF_koji_sub::changeEvent(QEvent *event)
{
    // Minimising the editor minimises the whole program.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && F_main && F_main->isVisible())
        F_main->showMinimized();
    QDialog::changeEvent(event);
}

// Answers without changing anything: text still in an edit is only asked for, not committed. A
// closed dataset has no pending text to ask about.
bool TF_koji_sub::HasUnsavedWork() const
{
    const ds::ClientDataSet &k = project_.Koji();
    return CLOSE_FLG && isVisible() && (project_.HasChanges() || (k.Active() && ds::FieldBinding::HasPending(k)));
}

// Decides whether the window may close, asking at most once. Typed text is committed first so that
// HasChanges() sees it.
bool TF_koji_sub::canClose()
{
    commitTyped();
    if (!CLOSE_FLG || !project_.HasChanges())
        return true;
    NoteCloseDeclined(true);
    const MessageBox::Result r =
        MessageBox::confirm(kCloseQuestionText, MessageBox::Buttons::YesNoCancel, MessageBox::Result::Yes, this);
    // The steps run in the order posting, checks, connection, saving, and the first one that fails
    // keeps the window open.
    if (r == MessageBox::Result::Yes) {
        // A save that fails keeps the window with the edits, unsaved.
        if (!project_.PostPending() || !project_.Error_Chk() || !dm_.DB_CONNECT_CHK() || !project_.Save()) {
            NoteCloseDeclined(false);
            return false;
        }
        CLOSE_FLG = false;
        return true;
    }
    // After No the edits are discarded and CLOSE_FLG is cleared; Cancel changes nothing and the
    // window stays.
    if (r == MessageBox::Result::No) {
        project_.Discard();
        CLOSE_FLG = false;
        return true;
    }
    return false;
}

void TF_koji_sub::closeEvent(QCloseEvent *event)
{
    if (!closing_ && !canClose()) {
        event->ignore();
        return;
    }
    // The permission given by A_COMMITExecute() holds for this one close.
    closing_ = false;
    // An unstored new project takes nothing with it.
    project_.Finish();
    saveLayouts();
    event->accept();
    // Ends exec(). The result follows the project's COMMIT_FLG and not the answer just given to
    // the question.
    QDialog::done(project_.COMMIT_FLG ? QDialog::Accepted : QDialog::Rejected);
}

// ---------------------------------------------------------------- keys

bool TF_koji_sub::eventFilter(QObject *watched, QEvent *event)
{
    // The receiver need not be a widget, since the application filter sees other objects too; `w`
    // is then null and the key part is skipped.
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress && w && w->window() == this) {
        auto *k = static_cast<QKeyEvent *>(event);
        // onEstimateMoved() reads these flags to tell a move by plain keys from one with Ctrl or
        // Shift. They are noted here, before the grid receives the key and moves the record.
        ON_KEY_DOWN = true;
        ON_CTRL = k->modifiers() & Qt::ControlModifier;
        ON_SHIFT = k->modifiers() & Qt::ShiftModifier;
        // Swallows Ctrl+Delete anywhere in this window.
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier))
            return true;
    }
    if (watched == L_K_FOLDER_NAME && event->type() == QEvent::MouseButtonRelease) {
        A_PROPERTYExecute();
        return true;
    }
    for (int i = 0; i < 5; ++i)
        if (watched == L_FILE_STR[i] && event->type() == QEvent::MouseButtonPress) {
            // Kept for A_SHELLEXECUTE, the command of the title popup, which carries no number
            // itself. A left press only notes the number and then goes on as usual.
            TitleFileNo = i + 1;
            auto *m = static_cast<QMouseEvent *>(event);
            if (m->button() == Qt::RightButton) {
                DBE_FILE[i]->setFocus();
                PM_TITLE->popup(m->globalPosition().toPoint());
                return true;
            }
        }
    for (int i = 0; i < 4; ++i)
        if (watched == Image[i] && event->type() == QEvent::MouseButtonDblClick) {
            A_IMAGE_SHELLEXECUTEExecute(i + 1);
            return true;
        }
    if (event->type() == QEvent::KeyPress && (watched == DBGrid1 || watched == DBGrid3 || watched == DBGrid4 ||
                                              watched == DBGrid5)) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter in a grid opens a document (the document commands): not here.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // The key is used up even if A_LOAD is absent or disabled; passed on, Enter could
            // press a default button of the dialog.
            if (QAction *load = actions_.value(QStringLiteral("A_LOAD")); load && load->isEnabled())
                load->trigger();
            return true;
        }
        // Compared for equality, so Ctrl+Shift+A does not select all.
        if (watched == DBGrid1 && k->key() == Qt::Key_A && k->modifiers() == Qt::ControlModifier) {
            A_ALL_SELECTExecute();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- fields

QString TF_koji_sub::text(const QString &field) const
{
    // A closed dataset reads as empty text, so the refresh functions can run before the project is
    // open or after opening failed.
    const ds::ClientDataSet &k = project_.Koji();
    return k.Active() ? k.FieldByName(field).AsString() : QString();
}

// The way in which the pickers write a value. It opens the record for editing if needed, clears
// the field for an invalid or null value and does nothing on a closed dataset. The change comes
// back through fieldChanged to onKojiField().
void TF_koji_sub::setField(const QString &field, const QVariant &value)
{
    ds::ClientDataSet &k = project_.Koji();
    if (!k.Active())
        return;
    if (!k.Editing())
        k.Edit();
    ds::Field &f = k.FieldByName(field);
    if (!value.isValid() || value.isNull())
        f.Clear();
    else
        f.SetValue(value);
}

void TF_koji_sub::focusEnd(QLineEdit *edit)
{
    edit->setFocus();
    // Placed after setFocus(), since taking the focus may select the text and the next key would
    // then replace it.
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
}

void TF_koji_sub::onKojiField(const QString &field)
{
    if (field.startsWith(QLatin1String("IMAGE"))) {
        // "IMAGE3" gives 3. A name without a number after the fifth letter gives 0 and is ignored.
        const int n = field.mid(5).toInt();
        if (n >= 1 && n <= 4)
            A_IMAGE_LOADExecute(n);
    } else if (field == QLatin1String("JYOKYO_FLG")) {
        // The colour follows every change of the status, also while opening. The question comes
        // only after opening, when the project says it is due, and a Yes has an effect only if
        // SameStatusUpdate is set.
        A_JYOKYO_FLG_FONT_COLORExecute();
        if (!opening_ && project_.StatusQuestionDueNow() &&
            MessageBox::confirm(kStatusQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) ==
                MessageBox::Result::Yes &&
            project_.SameStatusUpdate)
            project_.SameStatusUpdate(project_);
    } else if (field.startsWith(QLatin1String("FILE")) && field.endsWith(QLatin1String("_STR"))) {
        refreshFileTitles();
    } else if (field == QLatin1String("FILE_FOLDER")) {
        // Their own fields have not changed, so their bindings get no signal and must be told to
        // show their values again.
        for (ui::ButtonEdit *e : DBE_FILE)
            if (auto *b = e->findChild<ds::FieldBinding *>())
                b->refresh();
        for (ui::ButtonEdit *e : DBE_IMAGE)
            if (auto *b = e->findChild<ds::FieldBinding *>())
                b->refresh();
    } else if (field == QLatin1String("CUST_NAME") && !opening_ && !takingCustomer_) {
        // A customer's code typed as the name takes that customer, as the
        // customer list would; any other text stays the name.
        const QString typed = text(QStringLiteral("CUST_NAME"));
        // Taking a customer writes further fields of the same record, so it waits until the
        // current change has been fully handled.
        QTimer::singleShot(0, this, [this, typed] {
            // If the name has changed again in the meantime, this request is out of date and the
            // later change has queued its own.
            if (text(QStringLiteral("CUST_NAME")) != typed)
                return;
            takeCustomer([&]() -> std::optional<QVariantMap> {
                if (!project_.TakeCustomerByCode(typed))
                    return std::nullopt;
                // The project has put the customer's address into the record by now. It is read
                // back into a map with the keys of a picked row, so takeCustomer() can treat both
                // ways alike.
                QVariantMap taken;
                for (int i = 1; i <= 5; ++i)
                    taken.insert(QStringLiteral("ADDRESS%1").arg(i), text(QStringLiteral("ADDRESS%1").arg(i)));
                return taken;
            });
        });
    } else if (field == QLatin1String("K_FOLDER_ID")) {
        // The folder's name is read from the record when the id changes, as the label is not bound
        // to a field.
        L_K_FOLDER_NAME->setText(text(QStringLiteral("K_FOLDER_NAME")));
    }
}

// The titles and the folder name stand in labels without bindings, so this runs after opening and
// after the dialogs that can change them.
void TF_koji_sub::refreshFileTitles()
{
    for (int i = 0; i < 5; ++i) {
        L_FILE_STR[i]->setText(text(QStringLiteral("FILE%1_STR").arg(i + 1)));
        // A file's field is named by its title, an untitled one by its
        // number.
        const QString title = L_FILE_STR[i]->text();
        DBE_FILE[i]->setAccessibleName(title.isEmpty() ? QStringLiteral("ファイル%1").arg(i + 1) : title);
    }
    L_K_FOLDER_NAME->setText(text(QStringLiteral("K_FOLDER_NAME")));
}

void TF_koji_sub::A_JYOKYO_FLG_FONT_COLORExecute()
{
    // The ordinary text colour is the fallback if the status colours cannot be read; a missing
    // colour is no reason to interrupt the user.
    QColor c = palette().color(QPalette::WindowText);
    try {
        c = StatusColour(text(QStringLiteral("JYOKYO_FLG")), lookup_);
    } catch (const std::exception &) {
    }
    QPalette p = DBE_JYOKYO_FLG->palette();
    p.setColor(QPalette::Text, c);
    DBE_JYOKYO_FLG->setPalette(p);
}

void TF_koji_sub::A_EDIT_FONT_COLOR_CHANGEExecute()
{
    ds::ClientDataSet &t = project_.Totals();
    // Without a totals record the edits keep their present colours.
    if (!t.Active() || t.IsEmpty())
        return;
    const TMainSettings &s = settings::Current();
    const QColor normal = QApplication::palette().color(QPalette::Text);
    auto paint = [](QLineEdit *e, const QColor &c) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, c);
        e->setPalette(p);
    };
    // The names given by TotalMoneyFields() and TotalRateFields() must be keys of TotalEdits:
    // value() returns null for an unknown key, and `paint` does not test for it.
    for (const QString &f : TotalMoneyFields())
        paint(TotalEdits.value(f), AmountTone(t.FieldByName(f)) == Tone::Negative ? QColor(Qt::red) : normal);
    // The rates are compared with the target rate of the settings and take one of two colours of
    // the settings, unlike the amounts, which turn red when negative.
    for (const QString &f : TotalRateFields())
        paint(TotalEdits.value(f), RateTone(t.FieldByName(f), s.MOKUHYO_RIEKI_RITSU) == Tone::Low
                                       ? colour(s.RiekiDownColor)
                                       : colour(s.RiekiUpColor));
}

// ---------------------------------------------------------------- pickers

void TF_koji_sub::A_LISTExecute()
{
    // Acts as a press on the button of the edit that has the focus, so one key serves codes,
    // lists, dates and files. The folder field is left out, and other kinds of widget are ignored.
    QWidget *f = focusWidget();
    auto *edit = qobject_cast<ui::ButtonEdit *>(f);
    if (!edit || edit == DBE_FILE_FOLDER || edit->window() != this)
        return;
    edit->clickButton();
}

void TF_koji_sub::A_MAX_CODENOExecute()
{
    // Without a code nothing is changed and the present one stays.
    const std::optional<QString> code = project_.NextCode();
    if (!code)
        return;
    setField(QStringLiteral("KOJI_CD"), *code);
    focusEnd(DBE_KOJI_CD);
}

void TF_koji_sub::A_CUST_LISTExecute()
{
    if (!dm_.DB_CONNECT_CHK() || !PickLists)
        return;
    PickRequest request;
    request.locate = text(QStringLiteral("CUST_NAME"));
    std::optional<PickResult> picked;
    {
        // The block ends the wait cursor before takeCustomer() can ask its question.
        WaitCursor wait;
        picked = PickLists->Pick(PickKind::Cust, request, this);
    }
    if (!picked)
        return;
    // Text left in the name edit is committed now, so it cannot overwrite the picked name later.
    // The commit may queue a search for that text as a code; once the picked customer has changed
    // the name, the check in onKojiField() drops it.
    commitTyped();
    takeCustomer([&] {
        project_.TakeCustomer(picked->row);
        return picked->row;
    });
    focusEnd(DBE_CUST_NAME);
}

// Shared by the customer list and a typed code. `take` writes the customer into the project and
// returns the values, or nothing if there is no customer; in that case no question follows.
void TF_koji_sub::takeCustomer(const std::function<std::optional<QVariantMap>()> &take)
{
    // Set only while `take` writes, so the new name is not searched for as a code in its turn.
    takingCustomer_ = true;
    const std::optional<QVariantMap> customer = take();
    takingCustomer_ = false;
    if (!customer)
        return;
    QString address;
    // The parts are joined without a separator: "AB" and "CD" with three empty parts give "ABCD".
    // If all are empty, there is nothing to copy and the question is left out.
    for (int i = 1; i <= 5; ++i)
        address += customer->value(QStringLiteral("ADDRESS%1").arg(i)).toString();
    if (settings::Current().KOJI_BASYO_TENKI_FLG == QStringLiteral("True") && !address.isEmpty() &&
        MessageBox::confirm(kSiteQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) ==
            MessageBox::Result::Yes)
        setField(QStringLiteral("KOJI_BASYO"), address);
}

void TF_koji_sub::A_SYAIN_LISTExecute()
{
    if (!dm_.DB_CONNECT_CHK() || !PickLists)
        return;
    PickRequest request;
    request.locate = text(QStringLiteral("SYAIN_ID"));
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::Syain, request, this);
    if (!picked)
        return;
    // What was typed is committed first and then replaced by the picked code. In the other order
    // the old text could come back over it.
    commitTyped();
    setField(QStringLiteral("SYAIN_ID"), picked->value);
    focusEnd(DBE_SYAIN_ID);
}

void TF_koji_sub::A_JYOKYO_FLG_LISTExecute()
{
    if (!dm_.DB_CONNECT_CHK() || !PickLists)
        return;
    const std::optional<PickResult> picked = PickLists->Pick(PickKind::JyokyoFlg, PickRequest{}, this);
    if (!picked)
        return;
    commitTyped();
    setField(QStringLiteral("JYOKYO_FLG"), picked->value);
    focusEnd(DBE_JYOKYO_FLG);
}

void TF_koji_sub::A_DATEExecute(const QString &field)
{
    // Anything other than K_DATE and KOKI_S is treated as KOKI_E, so a further date field needs a
    // case here and in the title below.
    ui::ButtonEdit *edit = field == QLatin1String("K_DATE")   ? DBE_K_DATE
                           : field == QLatin1String("KOKI_S") ? DBE_KOKI_S
                                                              : DBE_KOKI_E;
    edit->setFocus();
    // A date just typed is committed, so the calendar opens on it; an empty field opens on today.
    commitTyped();
    TF_calendar cal(this);
    cal.setWindowTitle(field == QLatin1String("K_DATE")   ? QStringLiteral("契約日")
                       : field == QLatin1String("KOKI_S") ? QStringLiteral("着工日")
                                                          : QStringLiteral("完成日"));
    const ds::ClientDataSet &k = project_.Koji();
    const ds::Field &f = k.FieldByName(field);
    cal.CAL_DATE = f.IsNull() ? QDate::currentDate() : f.AsTimestamp().toDateTime().date();
    cal.exec();
    if (!cal.OK_FLG)
        return;
    // The calendar yields a date alone, and it is stored with the time 0:00.
    setField(field, QDateTime(cal.CAL_DATE, QTime(0, 0)));
    focusEnd(edit);
}

void TF_koji_sub::A_DB_CON_CHKExecute()
{
    // The setting is forced to "True" for this one check and then put back, also when the check
    // throws. Success is announced; on failure this function says nothing itself.
    const QString kept = dm_.CONNECT_CHK_FLG;
    dm_.CONNECT_CHK_FLG = QStringLiteral("True");
    bool ok = false;
    try {
        ok = dm_.DB_CONNECT_CHK();
    } catch (...) {
        dm_.CONNECT_CHK_FLG = kept;
        throw;
    }
    dm_.CONNECT_CHK_FLG = kept;
    if (ok)
        MessageBox::information(kConnectedText, this);
}

void TF_koji_sub::A_CUST_ADDRESSExecute()
{
    // The dialog works on the same dataset, so typed text must be in it before the dialog reads
    // it.
    commitTyped();
    window::TAddressDialog dlg(ProjectDialogKind(), project_.Koji(), this);
    dlg.exec();
    update();
}

void TF_koji_sub::A_PROPERTYExecute()
{
    commitTyped();
    // Without the lookup module the dialog gets a null folder list. The folder and its name can
    // change in it, which is why the titles are refreshed afterwards.
    window::TPropertiesDialog dlg(ProjectDialogKind(), project_.Koji(), lookup_ ? lookup_->CDS_T_K_FOLDER : nullptr,
                                  this);
    dlg.exec();
    refreshFileTitles();
    update();
}

// ---------------------------------------------------------------- grids

void TF_koji_sub::drawCell(grid::CellDraw &cell, ListKind kind, grid::TMultiTitleJvDBGrid *g)
{
    const TMainSettings &s = settings::Current();
    // A selection is shown only in the list that has the focus, so of the three lists on the first
    // page at most one looks selected.
    const bool focused = g->hasFocus();
    bool selected = false;
    // The estimates can have several selected rows, kept as ids in SL_MITSUMORI_LIST. The other
    // lists mark just the current record.
    if (kind == ListKind::Estimates)
        selected = focused && SL_MITSUMORI_LIST.contains(cell.value(QStringLiteral("M_ID")).toString());
    else
        selected = focused && cell.current;
    const bool currentRow = g->currentIndex().isValid() && g->currentIndex().row() == cell.row;
    cell.background = selected ? colour(s.SelectGridColor) : QApplication::palette().color(QPalette::Base);
    cell.textColor = QApplication::palette().color(QPalette::Text);
    const QString field = cell.gridColumn ? cell.gridColumn->fieldName : QString();
    // A null amount is left alone; only a real value below zero turns red.
    if (isMoney(cell.field) && !cell.value(field).isNull() && cell.value(field).toDouble() < 0)
        cell.textColor = Qt::red;
    if (field == QLatin1String("JYOKYO_FLG") && kind != ListKind::Payments)
        cell.textColor = StatusColour(cell.value(field).toString(), lookup_);
    QPainter &p = *cell.painter;
    if (field == QLatin1String("KEIYAKU_FLG") || field == QLatin1String("LOCK_FLG")) {
        p.fillRect(cell.rect, cell.background);
        // The two flag columns show a drawing instead of their text, so the grid must not paint
        // the cell again.
        cell.skipDefault = true;
        if (field == QLatin1String("KEIYAKU_FLG") && cell.value(field).toString() == QStringLiteral("契約")) {
            const int c = cell.rect.center().x();
            const int top = cell.rect.top();
            p.save();
            p.setPen(QPen(QColor(0, 0, 128), 2));
            // A tick of two strokes. With c = 100 and top = 50 it runs from (95, 59) down to (98,
            // 62) and up to (105, 55).
            p.drawPolyline(QPolygon({QPoint(c - 5, top + 9), QPoint(c - 2, top + 12), QPoint(c + 5, top + 5)}));
            p.restore();
        }
        // The padlock needs three things: a lock text in the record, the lookup module and its
        // USE_FLG switched on. It is about 16 wide, so it starts 8 left of the middle.
        if (field == QLatin1String("LOCK_FLG") && !cell.value(field).isNull() &&
            !cell.value(field).toString().isEmpty() && lookup_ && lookup_->LockFlagOn("USE_FLG"))
            drawPadlock(p, QPoint(cell.rect.center().x() - 8,
                                  cell.rect.top() + (kind == ListKind::Orders ? 2 : 1)));
    } else {
        cell.DrawDefault();
    }
    // The first column draws the left edge of the list itself.
    if (cell.column == 0) {
        p.save();
        p.setPen(QApplication::palette().color(QPalette::Mid));
        p.drawLine(cell.rect.topLeft(), cell.rect.bottomLeft());
        p.restore();
    }
    // The frame of the current row is made cell by cell: each cell draws its top and bottom line,
    // the first adds the left side and the last the right. It comes after the contents so that
    // they do not cover it.
    if (focused && currentRow) {
        p.save();
        p.setPen(QPen(colour(s.SelectGridBorderColor), 1));
        p.drawLine(cell.rect.left(), cell.rect.top(), cell.rect.right(), cell.rect.top());
        p.drawLine(cell.rect.left(), cell.rect.bottom() - 1, cell.rect.right(), cell.rect.bottom() - 1);
        if (cell.column == 0)
            p.drawLine(cell.rect.left() + 1, cell.rect.top(), cell.rect.left() + 1, cell.rect.bottom());
        if (cell.column == g->model()->columnCount() - 1)
            p.drawLine(cell.rect.right() - 1, cell.rect.top(), cell.rect.right() - 1, cell.rect.bottom());
        p.restore();
    }
}

// `recNo` counts from 1. ClickSelection changes the list of ids according to the modifiers, and
// LAST_REC_NO is the other end of a range made with Shift.
void TF_koji_sub::EstimateClicked(int recNo, Qt::KeyboardModifiers modifiers)
{
    ds::ClientDataSet &m = project_.List(ListKind::Estimates);
    if (!m.Active() || m.IsEmpty())
        return;
    const int idIndex = m.FieldByName(QStringLiteral("M_ID")).Index();
    if ((modifiers & Qt::ShiftModifier) && !(modifiers & Qt::ControlModifier)) {
        A_SV_TOPROWExecute();
        // Selecting a range may move through the records. With the controls off the grid does not
        // follow, and onEstimateMoved() leaves the selection alone. `off` ends with this block,
        // before the position is restored below.
        ds::ControlsOff off(m);
        grid::ClickSelection(SL_MITSUMORI_LIST, m, idIndex, LAST_REC_NO, recNo, modifiers);
    } else {
        grid::ClickSelection(SL_MITSUMORI_LIST, m, idIndex, LAST_REC_NO, recNo, modifiers);
    }
    if ((modifiers & Qt::ShiftModifier) && !(modifiers & Qt::ControlModifier))
        A_LOCATE_TOPROWExecute();
    // Updated after the selection, which needs the old value. A click on record 2 and a Shift
    // click on record 5 pass 2 and 5, and then 5 is kept for the next click.
    LAST_REC_NO = recNo;
    DBGrid1->viewport()->update();
}

void TF_koji_sub::onEstimateMoved()
{
    ds::ClientDataSet &m = project_.List(ListKind::Estimates);
    // A move by plain keys reduces the selection to the record reached. Moves with Ctrl or Shift,
    // and those made while the controls are off, leave it as it is.
    if (ON_KEY_DOWN && !ON_CTRL && !ON_SHIFT && m.Active() && !m.IsEmpty() && !m.ControlsDisabled()) {
        SL_MITSUMORI_LIST = QStringList{m.FieldByName(QStringLiteral("M_ID")).AsString()};
        LAST_REC_NO = m.RecNo();
    }
    DBGrid1->viewport()->update();
}

void TF_koji_sub::A_ALL_SELECTExecute()
{
    ds::ClientDataSet &m = project_.List(ListKind::Estimates);
    if (!m.Active() || m.IsEmpty() || !DBGrid1->hasFocus())
        return;
    // Makes onEstimateMoved() treat record moves in here as made with Ctrl, so that the Locate
    // below cannot reduce the full selection to one row.
    ON_CTRL = true;
    WaitCursor wait;
    const QString current = m.FieldByName(QStringLiteral("M_ID")).AsString();
    A_SV_TOPROWExecute();
    SL_MITSUMORI_LIST.clear();
    {
        ds::ClientDataSet c;
        // The clone has a position of its own, so walking through it to collect the ids does not
        // move the list on the screen.
        c.CloneCursor(m, true);
        for (c.First(); !c.Eof(); c.Next())
            SL_MITSUMORI_LIST << c.FieldByName(QStringLiteral("M_ID")).AsString();
    }
    m.Locate(QStringLiteral("M_ID"), current);
    A_LOCATE_TOPROWExecute();
    ON_CTRL = false;
    DBGrid1->viewport()->update();
}

// Notes the current row and the top row before code that may move the record.
// A_LOCATE_TOPROWExecute() is its counterpart and uses the two values.
void TF_koji_sub::A_SV_TOPROWExecute()
{
    grid::SaveTopRow(*DBGrid1, project_.List(ListKind::Estimates), CurrentRowNo, TopRowRecNo);
}

void TF_koji_sub::A_LOCATE_TOPROWExecute()
{
    // A failure costs no more than the scroll position, so it is passed over.
    try {
        grid::LocateTopRow(*DBGrid1, project_.List(ListKind::Estimates), CurrentRowNo, TopRowRecNo);
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- files and pictures

void TF_koji_sub::A_FILEExecute()
{
    // Edits are posted first, so the menu shows titles and paths as they stand now.
    project_.PostPending();
    for (int n = 1; n <= 5; ++n) {
        QAction *a = actions_.value(QStringLiteral("A_SHELLEXECUTE%1").arg(n));
        // A file with no path has its command hidden and disabled, even if it has a title.
        const bool has = !text(QStringLiteral("FILE%1").arg(n)).isEmpty();
        a->setText(text(QStringLiteral("FILE%1_STR").arg(n)));
        a->setVisible(has);
        a->setEnabled(has);
    }
}

void TF_koji_sub::A_FILE_POPUPExecute()
{
    // The commands are brought up to date before the menu is placed under the toolbar button,
    // which is found by the name given in the command table.
    A_FILEExecute();
    QWidget *button = ToolBar1 ? ToolBar1->findChild<QWidget *>(QStringLiteral("TB_FILE")) : nullptr;
    window::DropDownUnder(*PM_FILE, button);
}

namespace {

// Opens a stored path (either separator) with the desktop's program.
void openPath(const QString &stored)
{
    office::OpenWithDesktop(koji_paths::Local(stored));
}

}  // namespace

void TF_koji_sub::A_SHELLEXECUTEExecute(int n)
{
    // `n` is 1 to 5, from the numbered commands or from TitleFileNo. An empty path does nothing.
    const QString path = text(QStringLiteral("FILE%1").arg(n));
    if (!path.isEmpty())
        openPath(path);
}

void TF_koji_sub::A_FILE_FOLDERExecute()
{
    const QString folder = text(QStringLiteral("FILE_FOLDER"));
    if (!folder.isEmpty())
        openPath(folder);
}

void TF_koji_sub::A_FOLDER_OPENExecute()
{
    commitTyped();
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("書類フォルダの選択"),
                                                             koji_paths::Local(text(QStringLiteral("FILE_FOLDER"))));
    // Cancelling returns an empty text and keeps the present folder. The chosen one is stored with
    // the separators of the system; koji_paths::Local converts when it is read.
    if (!chosen.isEmpty())
        setField(QStringLiteral("FILE_FOLDER"), QDir::toNativeSeparators(chosen));
}

void TF_koji_sub::A_FILE_OPENExecute(int n)
{
    commitTyped();
    const QString current = koji_paths::Local(text(QStringLiteral("FILE%1").arg(n)));
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Open;
    req.filter = QStringLiteral("すべてのファイル (*)");
    // The prompt starts where the present file is, if it still exists, and otherwise in the
    // project's folder. The file name is offered in both cases.
    if (!current.isEmpty() && QFileInfo::exists(current))
        req.folder = QFileInfo(current).absolutePath();
    else
        req.folder = koji_paths::Local(text(QStringLiteral("FILE_FOLDER")));
    req.fileName = current.isEmpty() ? QString() : QFileInfo(current).fileName();
    const QString chosen = FilePrompt::ask(req, this);
    if (chosen.isEmpty())
        return;
    // The prompt may return a name that is no file, such as a folder; the field then keeps its
    // value.
    if (!QFileInfo(chosen).isFile()) {
        MessageBox::error(kFileMissingText, this);
        return;
    }
    setField(QStringLiteral("FILE%1").arg(n), chosen);
}

void TF_koji_sub::A_FILE_TITLEExecute()
{
    commitTyped();
    TF_koji_str_title dlg(project_.Koji(), this);
    dlg.exec();
    refreshFileTitles();
}

void TF_koji_sub::A_IMAGE_OPENExecute(int n)
{
    // The page must be in front before the edit can take the focus. Changing to it also reloads
    // the pictures through currentChanged.
    Pages->setCurrentWidget(TS_IMAGE);
    DBE_IMAGE[n - 1]->setFocus();
    commitTyped();
    const QString current = koji_paths::Local(text(QStringLiteral("IMAGE%1").arg(n)));
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Open;
    req.filter = QStringLiteral("すべてのイメージ (*.gif *.jpg *.jpeg *.bmp *.png *.emf *.wmf);;"
                                "GIF (*.gif);;JPEG (*.jpg *.jpeg);;ビットマップ (*.bmp);;PNG (*.png);;"
                                "エンハンス メタファイル (*.emf);;メタファイル (*.wmf)");
    // The present picture decides the starting folder if it exists, then the project's folder;
    // failing both, a folder below the user's documents is used.
    if (!current.isEmpty() && QFileInfo(current).isFile()) {
        req.folder = QFileInfo(current).absolutePath();
        req.fileName = QFileInfo(current).fileName();
    } else {
        const QString folder = koji_paths::Local(text(QStringLiteral("FILE_FOLDER")));
        req.folder = QDir(folder).exists() && !folder.isEmpty()
                         ? folder
                         : MainHelpers::GetMyDocFolderPath() + QStringLiteral("/QuillmarkVela3/excel");
    }
    const QString chosen = FilePrompt::ask(req, this);
    if (chosen.isEmpty())
        return;
    setField(QStringLiteral("IMAGE%1").arg(n), chosen);
}

QImage TF_koji_sub::LoadPicture(const QString &stored, QString *why)
{
    const QString path = koji_paths::Local(stored);
    // An empty path or a missing file gives a null image and leaves `why` untouched, so the caller
    // must not expect a reason for each null image.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("emf") || suffix == QLatin1String("wmf")) {
        // Metafiles are drawn by the office program as PNG.
        const QString program = office::FindOfficeProgram();
        if (program.isEmpty())
            return {};
        // The folder and the converted file are removed at the end of this block. The image is
        // read into memory before that, so nothing refers to the file afterwards.
        QTemporaryDir out;
        QProcess p;
        p.start(program, {QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("png"),
                          QStringLiteral("--outdir"), out.path(), path});
        // The window waits here for up to 30 seconds. After that the program is stopped, and the
        // second wait makes sure it has ended before the process object goes.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        // Only the last suffix is replaced: "a.b.emf" becomes "a.b.png".
        const QString png = out.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".png"));
        return QImage(png);
    }
    QImageReader reader(path);
    QImage img = reader.read();
    if (img.isNull() && why)
        *why = reader.errorString();
    return img;
}

void TF_koji_sub::A_IMAGE_LOADExecute(int n)
{
    QLabel *label = Image[n - 1];
    const QString stored = text(QStringLiteral("IMAGE%1").arg(n));
    const QString path = koji_paths::Local(stored);
    // No path or no file simply empties the picture; that is an ordinary state and raises no
    // message.
    if (stored.isEmpty() || !QFileInfo(path).isFile()) {
        images_[n - 1] = QPixmap();
        label->clear();
        return;
    }
    QString why;
    QImage img = LoadPicture(stored, &why);
    if (img.isNull()) {
        images_[n - 1] = QPixmap();
        label->clear();
        const QString suffix = QFileInfo(path).suffix().toLower();
        // Metafiles fail silently, for instance when no office program is installed; other formats
        // report the reader's reason.
        if (suffix != QLatin1String("emf") && suffix != QLatin1String("wmf"))
            MessageBox::error(QStringLiteral("画像を読み込めません。\r\n") + stored + QStringLiteral("\r\n") + why,
                              this);
        return;
    }
    // Drawn transparent only for ".png", ".PNG" and ".Png".
    const QString ext = QFileInfo(path).suffix();
    const bool transparent =
        ext == QLatin1String("png") || ext == QLatin1String("PNG") || ext == QLatin1String("Png");
    // Other pictures with transparency are laid on white. The comparison is exact, so a file
    // ending in ".pNG" is treated this way too.
    if (!transparent && img.hasAlphaChannel()) {
        QImage opaque(img.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter p(&opaque);
        p.drawImage(0, 0, img);
        // The painter must let go of the image before it is assigned and used further.
        p.end();
        img = opaque;
    }
    images_[n - 1] = QPixmap::fromImage(img);
    // A label not yet laid out has no useful size, so 200 by 150 is used until the page is shown
    // and the picture loads again.
    const QSize room = label->size().isValid() && label->width() > 10 ? label->size() : QSize(200, 150);
    const QPixmap &pm = images_[n - 1];
    // Only pictures larger than the label are scaled, keeping their proportions: 1000 by 400 in
    // 200 by 150 becomes 200 by 80. Smaller ones keep their size.
    label->setPixmap(pm.width() > room.width() || pm.height() > room.height()
                         ? pm.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         : pm);
}

void TF_koji_sub::A_IMAGE_SHELLEXECUTEExecute(int n)
{
    const QString path = koji_paths::Local(text(QStringLiteral("IMAGE%1").arg(n)));
    // A missing file is ignored without a message, just as its picture is left empty.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        office::OpenWithDesktop(path);
}

// ---------------------------------------------------------------- openers

bool RunProjectEditor(QWidget *owner, const ProjectOpen &open)
{
    if (!DM_db_m)
        return false;
    auto *w = new TF_koji_sub(*DM_db_m, DM_db_lookup, owner);
    TKojiProject &p = w->Project();
    // An empty id is replaced by kNoId, so the project is always given an explicit value.
    p.OPEN_KOJI_ID = open.request.OPEN_KOJI_ID.isEmpty() ? kNoId : open.request.OPEN_KOJI_ID;
    p.OLD_CD = open.request.OLD_CD;
    p.INS_M_ID = open.request.INS_M_ID;
    if (!open.folderId.isEmpty())
        p.INS_K_FOLDER_ID = open.folderId;
    // The source id and the copy mode are set together; without a source both keep their defaults.
    if (!open.copyFromKojiId.isEmpty()) {
        p.INS_COPY_MODE = true;
        p.INS_COPY_KOJI_ID = open.copyFromKojiId;
    }
    // The mode and all the values above must be in place before exec(), because the first show
    // opens the project with them.
    w->SetMode(open.request.isNew);
    w->exec();
    const bool saved = w->COMMIT_FLG();
    // Read before the editor goes: its destruction closes the project's dataset.
    if (open.request.savedKojiId) {
        // Emptied first, so the caller does not keep an old id if there is none to read. It is
        // filled from the open record whatever `saved` says, and an error while reading leaves it
        // empty.
        open.request.savedKojiId->clear();
        ds::ClientDataSet &k = p.Koji();
        try {
            if (k.Active() && !k.IsEmpty())
                if (const ds::Field *f = k.FindField(QStringLiteral("KOJI_ID")); f && !f->IsNull())
                    *open.request.savedKojiId = f->AsString();
        } catch (const std::exception &) {
        }
    }
    // `p` refers into the window, so nothing may use it from here on.
    delete w;
    F_koji_sub = nullptr;
    return saved;
}

// Connects the editor with code that does not call it directly: the address dialog gets its
// postcode search, and the estimate lists get the function that opens a project.
void RegisterProjectEditor()
{
    window::TAddressDialog::ZipSearch = [](QWidget *owner) -> std::optional<QString> {
        if (const std::optional<masters::ZipChoice> chosen = masters::RunZipSearch(owner))
            return chosen->ZIPCODE;
        // A search closed without a choice returns no postcode, which differs from an empty one.
        return std::nullopt;
    };
    lists::EstimateOpeners().project = [](QWidget *owner, const lists::ProjectOpenRequest &r) {
        // A request without a folder passes an empty id, and RunProjectEditor then leaves the
        // project's folder setting alone. An empty copy id likewise means no copy.
        RunProjectEditor(owner, ProjectOpen{r, r.INS_K_FOLDER_ID.value_or(QString()), r.INS_COPY_KOJI_ID});
    };
}

}  // namespace project
