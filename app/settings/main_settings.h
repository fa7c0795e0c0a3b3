#pragma once
// Every user setting of the program, read once when the main window is
// created and held as public properties of the main window. Switches hold
// the texts "True" and "False"; colours are stored as $00BBGGRR values.

#include "data/modules/connection_string.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace os { class Registry; }

struct TMainSettings {
    // Where the values live.
    QString REGISTRY_BASE_KEY;

    // "\Path"
    QString DBPath;  // read at creation, becomes the connection string
    QString ZIPPath;
    QString BACKUPPass;
    QString GRIDPass;
    QString SV_IP1, SV_IP2, SV_IP3, SV_IP4;
    QString SV_NAME;
    QString SV_CONNECT;
    QString SV_PROTOCOL;
    QString OS_BIT;
    QString FBPort;
    // The database account; never shown in a window or written to a log.
    QString DB_USER;
    QString FB_PWD;

    // "\Kankyo", texts
    QString SERVER_FLG;
    QString FirstTime;
    QString GridSave;
    QString Show_Hint;
    QString AutoBackUp;
    QString AutoRefresh;
    QString EnterKeyCopyFlg;
    QString ExcelPreviewFlg;
    QString SortOrder;
    QString BUZAI_LIST_INI_FLG;
    QString AutoBackUpDisplay;
    QString SU_DECIMAL_FORMAT;
    QString TANKA_DECIMAL_FORMAT;
    QString SU_FORMAT;
    QString TANKA_FORMAT;
    QString PR_NAME;
    QString AUTO_SAVE_FLG;
    QString EXCEL_MODE;
    QString DELETE_KAKUNIN;
    QString SAVE_FILE_NAME;
    QString SHEET_NAME_NO;
    QString SHEET_NAME_KOMOKU;
    QString SHEET_NAME_KIKAKU;
    QString OLD_DATA_IMPORT_DLG;
    QString KOJI_BASYO_TENKI_FLG;
    QString F8_MOVE;
    QString UPKEY_COPY;
    QString RIEKI_RITSU_FORMAT;
    QString KIDO_ACTION;
    QString ZERO_CLEAR;
    QString CSV_ENCODING;
    QString SEARCH_WORD_UCHIWAKE_FLG;
    QString KOJI_JYOKYO_UPDATE_FLG;
    QString SUB_FOLDER_UNION_FLG;
    QString GRID_IME_CNTRL_FLG;
    QString TANKA_TOOL;
    QString CB_AUTO_COMP_FLG;
    QString PRINT_BEFORE_SAVE_FLG;
    QString PRINT_COLOR_MODE;
    QString DF_PRINTER_CHANGE_FLG;
    QString RECALC_FLG;
    QString TEMPLATE_PATH_CHK_FLG;
    QString TANKA_KUBUN_CHECK_FLG;
    QString HOUTEI_TAX_RITSU_CHECK_FLG;
    qint64 LINK_COLOR = 0;  // the workbook writer's colour code
    QString EXCEL_PROGID;
    QString CONNECT_CHK_FLG;
    // "True": the PDF converter (LibreOffice) starts in the background once
    // the main window is up, so that the first preview does not wait for it.
    QString PDF_WARM_START;

    // "\Kankyo", integers
    int AUTO_SAVE_INTERVAL = 0;
    int TitleFromColor = 0;
    int TitleColor = 0;
    int TitleFontColor = 0;
    int ReadOnlyColor = 0;
    int GridColor = 0;
    int EnterColor = 0;
    int InsRecColor = 0;
    int RecSumColor = 0;
    int CheckRecColor = 0;
    int SuColor = 0;
    int SelectGridBorderColor = 0;
    int SelectGridColor = 0;
    int BackUpCountMax = 0;
    int TitleSelectFromColor = 0;
    int TitleSelectColor = 0;
    int TitleSelectFontColor = 0;
    int RiekiUpColor = 0;
    int RiekiDownColor = 0;
    int MOKUHYO_RIEKI_RITSU = 0;
    int WAIT_MS = 0;

    // "\PColor": the lines "ColorA=E0E1FC" .. "ColorP=FFFFFF" of the shared
    // colour dialog.
    QStringList CustomColors;

    // "\Fmain": the bounds stored at the last close, when all four read.
    std::optional<QRect> StoredBounds;

    // Not stored.
    int BDRColor = 0;
    QString design_mydoc_path;

    // The server part, as the connections want it.
    ServerSettings Server() const;
};

namespace settings {

// Colours as stored.
constexpr int clWhite = 0xFFFFFF;
constexpr int clGreen = 0x008000;
constexpr int clRed = 0x0000FF;
constexpr int clBlack = 0x000000;

// Workbook colour codes of the formula-cell font.
constexpr qint64 kLinkColorBlue = 0x8000000C;
constexpr qint64 kLinkColorBlack = 0x80000008;

QColor ToQColor(int tcolor);
int FromQColor(const QColor &c);

// The documents folder the shipped database's template paths point into.
QString DesignMyDocPath();

// Folders the defaults are made of.
QString ProgramFolder();    // ends with "/"
// The fixed templates of reports and workbooks, ending with "/": the folder
// "print" beside the program, or for an installed program (which has none)
// "<prefix>/share/quillmarkvela3/print/". SetPrintFolder puts another folder
// in its place; an empty text goes back to the default.
QString PrintFolder();
void SetPrintFolder(const QString &folder);
// The sample templates of the shipped report formats, the same way: the
// folder "excel" beside the program or "<prefix>/share/quillmarkvela3/excel/".
QString SampleTemplateFolder();
void SetSampleTemplateFolder(const QString &folder);
QString MyDocumentsPath();  // no trailing "/"
QString CommonAppDataPath();  // per-user data folder, mode 0700, no trailing "/"

// Where the databases live unless the user chose otherwise: never beside the
// program, so that rebuilding or reinstalling it keeps the firm's data. Through
// the server (`SERVER_FLG` not "True") the folder belongs to the server's
// account, "/var/lib/quillmarkvela3"; the embedded engine opens the files as
// the user, in "<user data folder>/quillmarkvela3". No trailing "/".
QString DefaultDatabaseFolder(const QString &serverFlg);
QString DefaultDBPath(const QString &serverFlg);   // <folder>/DATA.FDB
QString DefaultZIPPath(const QString &serverFlg);  // <folder>/ZIP/ZIP.FDB

// The default backup and grid-layout folders ("<My Documents>/QuillmarkVela3/...").
QString DefaultBackupFolder();
QString DefaultGridFolder();

// Creates the backup and grid-layout folders, and for the embedded engine
// the database folder, when the settings still name their defaults and they
// are missing (mode 0700). A folder the user chose is never created.
void CreateDefaultFolders(const TMainSettings &s);

// Reads "\Path", "\Kankyo", "\PColor" and "\Fmain" with their defaults,
// writing back `DBPath` and `ZIPPath` when empty and "ScrollSize" when it is
// missing, not an integer or below 1. A path stored empty and a ScrollSize
// below 1 are noted as wrong values (os::Registry::WrongTypedValues).
void LoadMainSettings(os::Registry &reg, TMainSettings &s);

// The settings of a store without any value: every default, nothing written.
TMainSettings Defaults();

// The settings of this run: the main window's once it exists, until then
// (and in tests without one) the defaults. Windows read their settings here.
TMainSettings &Current();
void SetCurrent(TMainSettings *current);

// `FirstTime` := "False", once the first start's repointing has run.
void WriteFirstTimeDone(os::Registry &reg);

// "\Fmain": the main window's bounds at close.
void SaveMainBounds(os::Registry &reg, const QRect &bounds);

// The bounds of a first start: the work area's corner, at most 1280 x 736.
QRect FirstStartBounds(const QRect &workArea);

// The bounds when a stored or given bound cannot be read.
QRect FallbackBounds();

}  // namespace settings
