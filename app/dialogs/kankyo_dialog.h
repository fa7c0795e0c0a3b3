#pragma once
// The environment settings dialog "環境設定": shows the settings of the run
// (the main window's properties), checks them on OK, copies them back into
// the properties and writes the keys "\Path", "\Kankyo" and "\PColor".
// Besides, it offers four tools that act at once: the connection test, the
// server reset, the grid reset and the window position reset.
//
// The database account (user and password) is never shown or written here.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TMainFrame;
struct TMainSettings;

namespace print_system {
struct Printers;
}

namespace ui {
class ButtonEdit;
class SpinEdit;
}  // namespace ui

class TF_kankyo : public QDialog {
    Q_OBJECT

public:
    explicit TF_kankyo(QWidget *parent = nullptr);
    ~TF_kankyo() override;

    // Shows the dialog modally over the main window; its OK_FLG.
    static bool Run(TMainFrame &owner);

    // False while the dialog is shown, True once OK stored the settings.
    bool OK_FLG = false;

    // ---- Pages ----
    QTabWidget *PageControl1 = nullptr;
    QWidget *TS_VIEW = nullptr;    // "表示(&V)"
    QWidget *TS_MOVE = nullptr;    // "動作(&M)"
    QWidget *TS_GRID = nullptr;    // "グリッド(&G)"
    QWidget *TS_AUTO_SAVE = nullptr;  // "自動保存(&J)"
    QWidget *TS_COLOR = nullptr;   // "色(&C)"
    QWidget *TS_FORMAT = nullptr;  // "書式(&P)"
    QWidget *TS_BACKUP = nullptr;  // "バックアップ(&B)"
    QWidget *TS_SERVER = nullptr;  // "サーバ(&S)"

    // ---- "表示(&V)" ----
    QCheckBox *CB_HINT = nullptr;
    QCheckBox *CB_PREVIEW_FLG = nullptr;
    QCheckBox *CB_BUZAI_LIST_INI_FLG = nullptr;
    QCheckBox *CB_SORT = nullptr;
    QCheckBox *CB_DELETE_KAKUNIN = nullptr;
    QComboBox *CB_RIEKI_RITSU_FORMAT = nullptr;
    QComboBox *CB_ACTION = nullptr;
    QCheckBox *CB_SUB_FOLDER_UNION_FLG = nullptr;
    QPushButton *Button6 = nullptr;  // window position reset

    // ---- "動作(&M)" ----
    QCheckBox *CB_ENTER_COPY = nullptr;
    QCheckBox *CB_KOJI_BASYO_TENKI_FLG = nullptr;
    QCheckBox *CB_F8_MOVE = nullptr;
    QCheckBox *CB_UPKEY_COPY = nullptr;
    QComboBox *CB_CSV_ENCODING = nullptr;  // hidden
    QCheckBox *CB_SEARCH_WORD_UCHIWAKE_FLG = nullptr;
    QCheckBox *CB_KOJI_JYOKYO_UPDATE_FLG = nullptr;
    QCheckBox *CB_GRID_IME_CNTRL_FLG = nullptr;
    QComboBox *CB_TANKA_TOOL = nullptr;
    QCheckBox *CB_CB_AUTO_COMP_FLG = nullptr;
    QCheckBox *CB_PRINT_BEFORE_SAVE_FLG = nullptr;
    QCheckBox *CB_RECALC_FLG = nullptr;

    // ---- "グリッド(&G)" ----
    QCheckBox *CB_GRID = nullptr;
    ui::ButtonEdit *E_GRID_PATH = nullptr;
    QPushButton *Button4 = nullptr;  // grid reset

    // ---- "自動保存(&J)" ----
    QComboBox *CB_AUTO_SAVE = nullptr;
    ui::SpinEdit *E_AUTO_SAVE_INTERVAL = nullptr;

    // ---- "色(&C)": panels holding $00BBGGRR colours ----
    QPushButton *P_C_119 = nullptr;
    QPushButton *P_C_201 = nullptr;
    QPushButton *P_C_TITLE = nullptr;
    QPushButton *P_C_TITLE_FONT = nullptr;
    QPushButton *P_C_READONLY = nullptr;
    QPushButton *P_C_SUM = nullptr;
    QPushButton *P_INSREC = nullptr;
    QPushButton *P_C_TITLE_FROM = nullptr;  // hidden
    QPushButton *P_C_SU = nullptr;
    QPushButton *P_C_CHECK = nullptr;
    QPushButton *P_C_TITLE_S = nullptr;
    QPushButton *P_C_TITLE_S_FONT = nullptr;
    QPushButton *P_C_TITLE_S_FROM = nullptr;  // hidden
    QPushButton *P_C_RIEKI_UP = nullptr;
    QPushButton *P_C_RIEKI_DOWN = nullptr;
    QLineEdit *E_RIEKI_RITSU = nullptr;
    QPushButton *Button3 = nullptr;  // colour reset

    static int PanelColor(const QPushButton *panel);
    static void SetPanelColor(QPushButton *panel, int bbggrr);

    // ---- "書式(&P)" ----
    QComboBox *CB_PRINTER = nullptr;
    QCheckBox *CB_EXCEL_MODE = nullptr;
    QComboBox *CB_COLOR_MODE = nullptr;
    QCheckBox *CB_DF_PRINTER_CHANGE_FLG = nullptr;
    QRadioButton *RB_FILE_NAME_KOJI = nullptr;
    QRadioButton *RB_FILE_NAME_NO = nullptr;
    QCheckBox *CB_SHEET_NAME_NO = nullptr;
    QCheckBox *CB_SHEET_NAME_KOMOKU = nullptr;
    QCheckBox *CB_SHEET_NAME_KIKAKU = nullptr;
    QComboBox *CB_LINK_COLOR = nullptr;
    QCheckBox *CB_ZERO_CLEAR = nullptr;  // hidden

    // ---- "バックアップ(&B)" ----
    QCheckBox *CB_BACKUP = nullptr;
    ui::ButtonEdit *E_BACKUP_PASS = nullptr;
    QLineEdit *VNE_MAX_SU = nullptr;
    QComboBox *CB_AUTOBACKUPDISPLAY = nullptr;

    // ---- "サーバ(&S)" ----
    QComboBox *CB_CONNECT = nullptr;
    QComboBox *CB_SV_NAME = nullptr;
    QLineEdit *VNE_IP1 = nullptr;
    QLineEdit *VNE_IP2 = nullptr;
    QLineEdit *VNE_IP3 = nullptr;
    QLineEdit *VNE_IP4 = nullptr;
    QComboBox *CB_OS = nullptr;
    QComboBox *CB_PORT = nullptr;
    QComboBox *CB_SERVER = nullptr;       // hidden
    QComboBox *CB_PROTOCOL = nullptr;     // hidden
    QComboBox *CB_EXCEL_PROGID = nullptr;  // hidden until F1
    QLineEdit *E_MS = nullptr;            // hidden until F1
    QCheckBox *CB_CONNECT_CHK_FLG = nullptr;
    QPushButton *B_TEST = nullptr;   // connection test
    QPushButton *Button5 = nullptr;  // server reset

    QPushButton *Button1 = nullptr;  // "OK"
    QPushButton *Button2 = nullptr;  // "キャンセル"

    // Fills every control from the settings of the run (done once when the
    // dialog is first shown).
    void FormShow();
    // OK: checks, stores, closes. False when a check refused.
    bool Button1Click();
    void B_TESTClick();
    void Button3Click();  // colour reset
    void Button4Click();  // grid reset
    void Button5Click();  // server reset
    void Button6Click();  // window position reset
    void CB_EXCEL_MODEClick();
    // F1 on the server page: the Excel program id and wait time.
    void ShowExcelFields();

    // The folder and colour choices; tests answer them instead of a user.
    using FolderPicker = std::function<QString(const QString &title, const QString &start, QWidget *parent)>;
    static void SetFolderPicker(FolderPicker picker);
    using ColorPicker = std::function<std::optional<int>(int current, QWidget *parent)>;
    static void SetColorPicker(ColorPicker picker);

    // The window keys whose "Top" and "Left" the position reset deletes.
    static const QStringList &PositionKeys();
    // The printer list is being asked of the print service (the window
    // shows at once; the list fills when the answer is in).
    bool LookingForPrinters() const { return lookingForPrinters_; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void chooseFolder(QLineEdit *edit, const QString &title);
    void choosePanelColor(QPushButton *panel);
    bool refuse(QWidget *page, QWidget *field, const QString &text);
    QString host() const;
    QPushButton *makePanel(const char *name);
    // Fills the printer list once the print service answered; the chosen
    // printer stays when the service cannot be asked.
    void printersLooked(const print_system::Printers &found);

    bool shown_ = false;
    bool lookingForPrinters_ = false;
    QList<QWidget *> excelFields_;  // shown by F1
};

// `path` with "\Program Files\" turned into "\Program Files (x86)\" for
// "64bit" and back for "32bit" (either separator); any other word width
// leaves it alone.
QString KankyoProgramFilesPath(const QString &path, const QString &osBit);
