/*
 * Fills one TMainSettings from the keys of a settings store and supplies the folders, colour
 * conversions and window bounds that go with it. LoadMainSettings hands the open store to one
 * reader per key, and each reader opens its key, fills its fields and closes it again. Defaults
 * runs the same readers for paths, options and colours with a null store, so both ways share one
 * set of default values. Other code gets the result through Current, which falls back to those
 * defaults until SetCurrent has been called. The two folder overrides and the current pointer are
 * shared by the whole process.
 */
#include "app/settings/main_settings.h"

#include "platform/os/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Copies the connection fields into a separate value, so later changes to these settings do not
// reach a ServerSettings already handed out.
ServerSettings TMainSettings::Server() const
{
    ServerSettings s;
    s.SERVER_FLG = SERVER_FLG;
    s.SV_PROTOCOL = SV_PROTOCOL;
    s.SV_CONNECT = SV_CONNECT;
    s.SV_IP1 = SV_IP1;
    s.SV_IP2 = SV_IP2;
    s.SV_IP3 = SV_IP3;
    s.SV_IP4 = SV_IP4;
    s.SV_NAME = SV_NAME;
    s.FBPort = FBPort;
    s.DB_USER = DB_USER;
    // The names differ on the two sides: the password is held here as FB_PWD, though the store and
    // ServerSettings both call it DB_PASSWORD.
    s.DB_PASSWORD = FB_PWD;
    return s;
}

namespace settings {

// Red sits in the lowest byte, the reverse of the usual RRGGBB order. 0xE8A766 gives red 0x66
// (102), green 0xA7 (167) and blue 0xE8 (232). The masks drop anything above the third byte, and
// the colour is opaque.
QColor ToQColor(int tcolor)
{
    return QColor(tcolor & 0xFF, (tcolor >> 8) & 0xFF, (tcolor >> 16) & 0xFF);
}

// The inverse of ToQColor: 102, 167, 232 becomes 0x66 | 0xA700 | 0xE80000 = 0xE8A766. Alpha is not
// kept.
int FromQColor(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QString DesignMyDocPath()
{
    return QStringLiteral("/home/design/Documents");
}

// Needs a living QCoreApplication, since Qt derives the folder from the running program.
QString ProgramFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    // Qt normally gives the folder without a final slash; the test avoids doubling it when the
    // program lies in the root folder.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

namespace {

// Holds the folder set by SetPrintFolder. Returning a reference lets the setter assign through the
// call, and the text starts empty, which means no override.
QString &printFolderOverride()
{
    static QString folder;
    return folder;
}

QString &sampleFolderOverride()
{
    static QString folder;
    return folder;
}

// "<name>/" beside the program, or the installed data folder's one.
QString besideProgram(const QString &override, const QString &name)
{
    // An override is taken as given, without checking that it exists; the search below is for an
    // empty one.
    QString folder = override;
    if (folder.isEmpty()) {
        folder = ProgramFolder() + name + u'/';
        if (!QFileInfo(folder).isDir()) {
            // For a program in /usr/bin/ and the name "print", /usr/bin/print/ is tried first,
            // then /usr/share/quillmarkvela3/print. If neither is a folder, the path beside the
            // program is returned, so a caller can still get a folder that does not exist.
            const QString installed =
                QDir(ProgramFolder() + QStringLiteral("../share/quillmarkvela3/") + name).absolutePath();
            if (QFileInfo(installed).isDir())
                folder = installed;
        }
    }
    // absolutePath gives no final slash, and an override may lack one too. Callers append file
    // names directly, so the slash is made sure of here for all the branches.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

}  // namespace

QString PrintFolder()
{
    return besideProgram(printFolderOverride(), QStringLiteral("print"));
}

// Takes effect at the next PrintFolder call, as the folder is worked out afresh each time.
void SetPrintFolder(const QString &folder)
{
    printFolderOverride() = folder;
}

QString SampleTemplateFolder()
{
    return besideProgram(sampleFolderOverride(), QStringLiteral("excel"));
}

void SetSampleTemplateFolder(const QString &folder)
{
    sampleFolderOverride() = folder;
}

// Falls back to the home folder when Qt knows no documents folder, so the backup and grid defaults
// do not begin at the root.
QString MyDocumentsPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    // The size test keeps a lone "/" from being cut down to an empty text.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

// Unlike MyDocumentsPath this has no fallback, so the result is empty when Qt finds no such
// location.
QString CommonAppDataPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

QString DefaultDatabaseFolder(const QString &serverFlg)
{
    // A local connection ("True") also goes through this machine's server
    // (see BuildConnectParams), so both find the files in the server's folder.
    Q_UNUSED(serverFlg);
    return QStringLiteral("/var/lib/quillmarkvela3");
}

QString DefaultDBPath(const QString &serverFlg)
{
    return DefaultDatabaseFolder(serverFlg) + QStringLiteral("/DATA.FDB");
}

QString DefaultZIPPath(const QString &serverFlg)
{
    return DefaultDatabaseFolder(serverFlg) + QStringLiteral("/ZIP/ZIP.FDB");
}

QString DefaultBackupFolder()
{
    return MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/backup");
}

QString DefaultGridFolder()
{
    return MyDocumentsPath() + QStringLiteral("/QuillmarkVela3/grids");
}

// Compares the stored texts with the defaults exactly, so even a default path with an added final
// slash counts as chosen by the user and is left alone.
void CreateDefaultFolders(const TMainSettings &s)
{
    QStringList folders;
    if (s.BACKUPPass == DefaultBackupFolder())
        folders << s.BACKUPPass;
    if (s.GRIDPass == DefaultGridFolder())
        folders << s.GRIDPass;
    // The databases' folder is the server's account's, made by the setup.
    for (const QString &folder : folders) {
        // Folders already there are skipped before the permissions are touched, so their mode
        // stays as it is. A failed mkpath is passed over silently and the next folder is still
        // tried.
        if (QFileInfo::exists(folder) || !QDir().mkpath(folder))
            continue;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
}

namespace {

// One row ties a stored name to a field through a pointer to member, so readKankyo can fill the
// fields in a loop. A new text option needs its field in TMainSettings and a row in the table;
// without the row the field stays empty.
struct StrDefault {
    const char16_t *name;
    QString TMainSettings::*prop;
    const char16_t *def;
};

// "\Kankyo" texts, in the order of the settings table.
const StrDefault kKankyoStrings[] = {
    {u"Server", &TMainSettings::SERVER_FLG, u"False"},
    {u"FirstTime", &TMainSettings::FirstTime, u"True"},
    {u"GridSave", &TMainSettings::GridSave, u"True"},
    {u"ShowHint", &TMainSettings::Show_Hint, u"True"},
    {u"AutoBackUp", &TMainSettings::AutoBackUp, u"True"},
    {u"AutoRefresh", &TMainSettings::AutoRefresh, u"True"},
    {u"EnterKeyCopyFlg", &TMainSettings::EnterKeyCopyFlg, u"False"},
    {u"ExcelPreviewFlg", &TMainSettings::ExcelPreviewFlg, u"True"},
    {u"SortOrder", &TMainSettings::SortOrder, u"コードNo順"},
    {u"BuzaiList", &TMainSettings::BUZAI_LIST_INI_FLG, u"False"},
    {u"AutoBackUpDisplay", &TMainSettings::AutoBackUpDisplay, u"最小化"},
    {u"SU_DECIMAL_FORMAT", &TMainSettings::SU_DECIMAL_FORMAT, u"#,##0.####;-#,##0.####"},
    {u"TANKA_DECIMAL_FORMAT", &TMainSettings::TANKA_DECIMAL_FORMAT, u"#,##0.##;-#,##0.##"},
    {u"SU_FORMAT", &TMainSettings::SU_FORMAT, u"#,###;-#,###"},
    {u"TANKA_FORMAT", &TMainSettings::TANKA_FORMAT, u"#,###;-#,###"},
    {u"PR_NAME", &TMainSettings::PR_NAME, u""},
    {u"AutoSaveFlg", &TMainSettings::AUTO_SAVE_FLG, u"しない"},
    {u"EXCEL_MODE", &TMainSettings::EXCEL_MODE, u"False"},
    {u"DELETE_KAKUNIN", &TMainSettings::DELETE_KAKUNIN, u"True"},
    {u"SAVE_FILE_NAME", &TMainSettings::SAVE_FILE_NAME, u"No"},
    {u"SHEET_NAME_NO", &TMainSettings::SHEET_NAME_NO, u"True"},
    {u"SHEET_NAME_KOMOKU", &TMainSettings::SHEET_NAME_KOMOKU, u"True"},
    {u"SHEET_NAME_KIKAKU", &TMainSettings::SHEET_NAME_KIKAKU, u"False"},
    {u"OLD_DATA_IMPORT_DLG", &TMainSettings::OLD_DATA_IMPORT_DLG, u"True"},
    {u"KOJI_BASYO_TENKI_FLG", &TMainSettings::KOJI_BASYO_TENKI_FLG, u"False"},
    {u"F8_MOVE", &TMainSettings::F8_MOVE, u"False"},
    {u"UPKEY_COPY", &TMainSettings::UPKEY_COPY, u"True"},
    {u"RIEKI_RITSU_FORMAT", &TMainSettings::RIEKI_RITSU_FORMAT, u",0.0"},
    {u"KIDO_ACTION", &TMainSettings::KIDO_ACTION, u""},
    {u"ZERO_CLEAR", &TMainSettings::ZERO_CLEAR, u"False"},
    {u"CSV_ENCODING", &TMainSettings::CSV_ENCODING, u"UTF8"},
    {u"SEARCH_WORD_UCHIWAKE_FLG", &TMainSettings::SEARCH_WORD_UCHIWAKE_FLG, u"True"},
    {u"KOJI_JYOKYO_UPDATE_FLG", &TMainSettings::KOJI_JYOKYO_UPDATE_FLG, u"True"},
    {u"SUB_FOLDER_UNION_FLG", &TMainSettings::SUB_FOLDER_UNION_FLG, u"True"},
    {u"GRID_IME_CNTRL_FLG", &TMainSettings::GRID_IME_CNTRL_FLG, u"True"},
    {u"TANKA_TOOL", &TMainSettings::TANKA_TOOL, u"計算式"},
    {u"CB_AUTO_COMP_FLG", &TMainSettings::CB_AUTO_COMP_FLG, u"True"},
    {u"PRINT_BEFORE_SAVE_FLG", &TMainSettings::PRINT_BEFORE_SAVE_FLG, u"False"},
    {u"PRINT_COLOR_MODE", &TMainSettings::PRINT_COLOR_MODE, u"指定しない"},
    {u"DF_PRINTER_CHANGE_FLG", &TMainSettings::DF_PRINTER_CHANGE_FLG, u"False"},
    {u"RECALC_FLG", &TMainSettings::RECALC_FLG, u"True"},
    {u"TEMPLATE_PATH_CHK_FLG", &TMainSettings::TEMPLATE_PATH_CHK_FLG, u"True"},
    {u"TANKA_KUBUN_CHECK_FLG", &TMainSettings::TANKA_KUBUN_CHECK_FLG, u"True"},
    {u"HOUTEI_TAX_RITSU_CHECK_FLG", &TMainSettings::HOUTEI_TAX_RITSU_CHECK_FLG, u"True"},
    {u"EXCEL_PROGID", &TMainSettings::EXCEL_PROGID, u"Excel.Application"},
    {u"CONNECT_CHK_FLG", &TMainSettings::CONNECT_CHK_FLG, u"False"},
    {u"PDF_WARM_START", &TMainSettings::PDF_WARM_START, u"True"},
};

// The same row for integer options. The type of the field decides which table an option belongs
// in, as the pointer to member must match.
struct IntDefault {
    const char16_t *name;
    int TMainSettings::*prop;
    int def;
};

// The colours are in stored order with blue highest: 0xE4FEE0 is red E0, green FE, blue E4. Plain
// counts and times share the table because they are read the same way.
const IntDefault kKankyoIntegers[] = {
    {u"AUTO_SAVE_INTERVAL", &TMainSettings::AUTO_SAVE_INTERVAL, 10},
    {u"TitleFromColor", &TMainSettings::TitleFromColor, 0x646464},
    {u"TitleColor", &TMainSettings::TitleColor, 0x646464},
    {u"TitleFontColor", &TMainSettings::TitleFontColor, clWhite},
    {u"ReadOnlyColor", &TMainSettings::ReadOnlyColor, 0xDFDFDF},
    {u"GridColor", &TMainSettings::GridColor, 0xE4FEE0},
    {u"EnterColor", &TMainSettings::EnterColor, 0xB5FDF8},
    {u"InsRecColor", &TMainSettings::InsRecColor, 0xD8F0FE},
    {u"RecSumColor", &TMainSettings::RecSumColor, 0xEEEEEE},
    {u"CheckRecColor", &TMainSettings::CheckRecColor, 0xFEE9F8},
    {u"SuColor", &TMainSettings::SuColor, 0xE0E1FC},
    {u"SelectGridBorderColor", &TMainSettings::SelectGridBorderColor, 0xE8A766},
    {u"SelectGridColor", &TMainSettings::SelectGridColor, 0xFFE8D1},
    {u"BackUpCountMax", &TMainSettings::BackUpCountMax, 50},
    {u"TitleSelectFromColor", &TMainSettings::TitleSelectFromColor, 0xE8A766},
    {u"TitleSelectColor", &TMainSettings::TitleSelectColor, 0xE8A766},
    {u"TitleSelectFontColor", &TMainSettings::TitleSelectFontColor, clWhite},
    {u"RiekiUpColor", &TMainSettings::RiekiUpColor, clGreen},
    {u"RiekiDownColor", &TMainSettings::RiekiDownColor, clRed},
    {u"MOKUHYO_RIEKI_RITSU", &TMainSettings::MOKUHYO_RIEKI_RITSU, 20},
    {u"WAIT_MS", &TMainSettings::WAIT_MS, 0},
};

// The position gives the letter of the name: entry 0 is the default of ColorA, entry 15 that of
// ColorP. The size must agree with the loop in readPColor.
const char16_t *const kCustomColorDefaults[16] = {
    u"E0E1FC", u"FDE3E1", u"EEEEEE", u"E1FFE2", u"B5FDF8", u"DFDFDF", u"E4FEE0", u"D8E7FE",
    u"FFFFFF", u"FFFFFF", u"FFFFFF", u"FFFFFF", u"FFFFFF", u"FFFFFF", u"FFFFFF", u"FFFFFF",
};

// Copies a table text, read up to its terminating zero, into the QString that the store's methods
// take.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// Reads one open key, or gives the defaults when there is no store.
struct Reader {
    // Borrowed, not owned. Null means there is no store; the methods test for it so that the
    // readers need not do so at each value.
    os::Registry *reg;
    QString str(const QString &name, const QString &def) const
    {
        return reg ? reg->ReadStr(name, def) : def;
    }
    int integer(const QString &name, int def) const
    {
        return reg ? reg->ReadInt(name, def) : def;
    }
    // Without a store the write is dropped, which is how Defaults can run the write-back code in
    // readPath and change nothing.
    void writeStr(const QString &name, const QString &value) const
    {
        if (reg)
            reg->WriteString(name, value);
    }
    void close() const
    {
        if (reg)
            reg->CloseKey();
    }
};

// Named objects rather than literals, because the loop in readPath takes their addresses.
const QString kDBPath = QStringLiteral("DBPath");
const QString kZIPPath = QStringLiteral("ZIPPath");

void readPath(os::Registry *reg, TMainSettings &st)
{
    // The default database folder depends on whether the server or the
    // embedded engine opens the files.
    QString serverFlg = QStringLiteral("False");
    // The Server option is read here separately because readPath runs before readKankyo has filled
    // SERVER_FLG. The key is closed again before "\Path" is opened on the same store object.
    if (reg && reg->OpenKey(QStringLiteral("\\Kankyo"), false)) {
        serverFlg = reg->ReadStr(QStringLiteral("Server"), serverFlg);
        reg->CloseKey();
    }
    // If the key cannot be opened, the path and server fields keep whatever they held before the
    // call. With a null store the test is passed and the defaults are filled in.
    if (reg && !reg->OpenKey(QStringLiteral("\\Path"), true))
        return;
    const Reader r{reg};
    st.DBPath = r.str(QStringLiteral("DBPath"), QString());
    st.ZIPPath = r.str(QStringLiteral("ZIPPath"), QString());
    // A path stored empty or of blanks only (not one never written, as at a
    // first start) was lost: it is named and the file kept before the
    // default replaces it.
    for (const QString *name : {&kDBPath, &kZIPPath}) {
        // ReadString tells a missing value (no result) from an empty one, which r.str above
        // cannot, since it gives an empty text for both.
        const std::optional<QString> stored = reg ? reg->ReadString(*name) : std::nullopt;
        if (stored && stored->trimmed().isEmpty())
            reg->NoteUnusableValue(*name);
    }
    // Covers both a missing path and a blank one: either becomes
    // "/var/lib/quillmarkvela3/DATA.FDB" and is written back. This must come after the check
    // above, which needs the stored text as it was.
    if (st.DBPath.trimmed().isEmpty()) {
        st.DBPath = DefaultDBPath(serverFlg);
        r.writeStr(QStringLiteral("DBPath"), st.DBPath);
    }
    if (st.ZIPPath.trimmed().isEmpty()) {
        st.ZIPPath = DefaultZIPPath(serverFlg);
        r.writeStr(QStringLiteral("ZIPPath"), st.ZIPPath);
    }
    // From here on a default is used but not written back, so a missing value stays missing in the
    // store. Note that the stored name is BACKUPPath while the field is BACKUPPass.
    st.BACKUPPass = r.str(QStringLiteral("BACKUPPath"), DefaultBackupFolder());
    st.GRIDPass = r.str(QStringLiteral("GRIDPass"), DefaultGridFolder());
    st.SV_IP1 = r.str(QStringLiteral("SV_IP1"), QStringLiteral("127"));
    st.SV_IP2 = r.str(QStringLiteral("SV_IP2"), QStringLiteral("0"));
    st.SV_IP3 = r.str(QStringLiteral("SV_IP3"), QStringLiteral("0"));
    st.SV_IP4 = r.str(QStringLiteral("SV_IP4"), QStringLiteral("1"));
    st.SV_NAME = r.str(QStringLiteral("SV_NAME"), QStringLiteral("localhost"));
    st.SV_CONNECT = r.str(QStringLiteral("SV_CONNECT"), QStringLiteral("IP"));
    st.SV_PROTOCOL = r.str(QStringLiteral("SV_PROTOCOL"), QStringLiteral("TCP"));
    // The default is derived from DBPath, so this has to follow the step that settles DBPath. The
    // default database path does not contain the searched text and gives "32bit".
    st.OS_BIT = r.str(QStringLiteral("OS_BIT"),
                            st.DBPath.contains(QStringLiteral("Program Files (x86)"))
                                ? QStringLiteral("64bit")
                                : QStringLiteral("32bit"));
    st.FBPort = r.str(QStringLiteral("FBPort"), QStringLiteral("53051"));
    st.DB_USER = r.str(QStringLiteral("DB_USER"), QStringLiteral("SYSDBA"));
    st.FB_PWD = r.str(QStringLiteral("DB_PASSWORD"), QStringLiteral("masterkey"));
    r.close();
}

void readKankyo(os::Registry *reg, TMainSettings &st)
{
    // With a store whose key cannot be opened, the fields keep their earlier values; a null store
    // goes on and takes every default.
    if (reg && !reg->OpenKey(QStringLiteral("\\Kankyo"), true))
        return;
    const Reader r{reg};
    for (const StrDefault &d : kKankyoStrings)
        st.*d.prop = r.str(s(d.name), s(d.def));
    // Kept out of the tables because the stored text is turned into a number. The comparison is
    // exact, so a missing value or any text other than "xclBlue" gives the black code.
    st.LINK_COLOR = r.str(QStringLiteral("LINK_COLOR"), QString()) == u"xclBlue"
                        ? kLinkColorBlue
                        : kLinkColorBlack;
    for (const IntDefault &d : kKankyoIntegers)
        st.*d.prop = r.integer(s(d.name), d.def);
    // Read like the others, so that a value of the other type is named and
    // the file kept before the 3 replaces it.
    if (reg && !reg->ReadInteger(QStringLiteral("ScrollSize"))) {
        // The result is dropped on purpose: the call is made for its check of the type, and
        // ScrollSize has no field in TMainSettings. Having caught the missing result here, the
        // next branch can dereference ReadInteger.
        reg->ReadInt(QStringLiteral("ScrollSize"), 3);
        reg->WriteInteger(QStringLiteral("ScrollSize"), 3);
    } else if (reg && *reg->ReadInteger(QStringLiteral("ScrollSize")) < 1) {
        // Lines scrolled at a time: a count of none or below is no value.
        reg->NoteUnusableValue(QStringLiteral("ScrollSize"));
        // A stored 0 or -2 ends up as 3, while 1 and above stay untouched.
        reg->WriteInteger(QStringLiteral("ScrollSize"), 3);
    }
    r.close();
}

void readPColor(os::Registry *reg, TMainSettings &st)
{
    // Emptied first because the loop appends; a second load into the same settings would otherwise
    // leave 32 lines. If the key cannot be opened, the list stays empty.
    st.CustomColors.clear();
    if (reg && !reg->OpenKey(QStringLiteral("\\PColor"), true))
        return;
    const Reader r{reg};
    for (int i = 0; i < 16; ++i) {
        // i = 0 gives "ColorA" and i = 15 gives "ColorP", so the first line by default is
        // "ColorA=E0E1FC".
        const QString name = QStringLiteral("Color") + QChar(u'A' + i);
        st.CustomColors << name + u'=' + r.str(name, s(kCustomColorDefaults[i]));
    }
    r.close();
}

// Takes a reference, not a pointer, as bounds have no default: Defaults skips this step and leaves
// StoredBounds empty.
void readFmain(os::Registry &reg, TMainSettings &st)
{
    // Cleared before the key is opened, so a failure cannot leave the bounds of an earlier load in
    // place.
    st.StoredBounds.reset();
    if (!reg.OpenKey(QStringLiteral("\\Fmain"), true))
        return;
    const auto top = reg.ReadInteger(QStringLiteral("Top"));
    const auto left = reg.ReadInteger(QStringLiteral("Left"));
    const auto width = reg.ReadInteger(QStringLiteral("Width"));
    const auto height = reg.ReadInteger(QStringLiteral("Height"));
    // All four or none: a position without a size would give no usable rectangle. QRect takes left
    // before top, the other way round from the reading order above.
    if (top && left && width && height)
        st.StoredBounds = QRect(*left, *top, *width, *height);
    reg.CloseKey();
}

}  // namespace

void LoadMainSettings(os::Registry &reg, TMainSettings &st)
{
    st.REGISTRY_BASE_KEY = os::Registry::DefaultBaseKey();
    st.design_mydoc_path = DesignMyDocPath();
    readPath(&reg, st);
    readKankyo(&reg, st);
    readPColor(&reg, st);
    readFmain(reg, st);
    // Comes after the last reader, so that the values written back by readPath and readKankyo are
    // included.
    reg.Flush();
}

// Builds a new value at each call. The null store makes the readers take their defaults and skip
// their writes.
TMainSettings Defaults()
{
    TMainSettings st;
    st.REGISTRY_BASE_KEY = os::Registry::DefaultBaseKey();
    st.design_mydoc_path = DesignMyDocPath();
    readPath(nullptr, st);
    readKankyo(nullptr, st);
    readPColor(nullptr, st);
    return st;
}

namespace {
// Not owned. The object must outlive its use here, or SetCurrent(nullptr) must be called before it
// is destroyed.
TMainSettings *g_current = nullptr;
}

void SetCurrent(TMainSettings *current)
{
    g_current = current;
}

TMainSettings &Current()
{
    if (g_current)
        return *g_current;
    // Built once, at the first call made without a current object, and then kept. Changes made
    // through the returned reference therefore last, and a reference taken before SetCurrent still
    // points to these defaults afterwards.
    static TMainSettings defaults = Defaults();
    return defaults;
}

// Changes the store only; a TMainSettings already loaded keeps its FirstTime text.
void WriteFirstTimeDone(os::Registry &reg)
{
    if (reg.OpenKey(QStringLiteral("\\Kankyo"), true)) {
        reg.WriteString(QStringLiteral("FirstTime"), QStringLiteral("False"));
        reg.CloseKey();
    }
    reg.Flush();
}

// The counterpart of readFmain: the same four names must be written here, or the next load finds
// one missing and ignores the rest.
void SaveMainBounds(os::Registry &reg, const QRect &bounds)
{
    if (reg.OpenKey(QStringLiteral("\\Fmain"), true)) {
        reg.WriteInteger(QStringLiteral("Top"), bounds.top());
        reg.WriteInteger(QStringLiteral("Left"), bounds.left());
        // Stores the size, not the right and bottom edges, matching the QRect constructor used for
        // reading.
        reg.WriteInteger(QStringLiteral("Width"), bounds.width());
        reg.WriteInteger(QStringLiteral("Height"), bounds.height());
        reg.CloseKey();
    }
    reg.Flush();
}

// Each side is limited by itself: a work area of 1920 x 1040 gives 1280 x 736, one of 1366 x 700
// gives 1280 x 700. Starting at the area's own corner keeps the window clear of a panel at the
// left or top.
QRect FirstStartBounds(const QRect &workArea)
{
    const int width = workArea.width() > 1279 ? 1280 : workArea.width();
    const int height = workArea.height() > 735 ? 736 : workArea.height();
    return QRect(workArea.left(), workArea.top(), width, height);
}

// Fixed numbers that depend on neither the store nor the screen, so there is a result even when
// both fail to give one.
QRect FallbackBounds()
{
    return QRect(0, 0, 1024, 736);
}

}  // namespace settings
