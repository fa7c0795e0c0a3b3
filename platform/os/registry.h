#pragma once
// The user's settings: a typed store of keys and values standing in for the
// registry branch of the current user. Each key is a group of named values;
// a value is a string or an integer and keeps its type, so a reader asking
// for an integer can tell that a string was stored and take its default.
//
// Keys are written as registry paths below the base key, "\Path" or
// "\Kankyo"; nested keys use further backslashes. Every process of the user
// shares one file (written atomically, readable by the user only).

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace os {

enum class RegDataType { None, String, Integer };

class Registry {
public:
    // The base key of the program's settings.
    static QString DefaultBaseKey();  // "\Software\TARNWICKS\KESTREL6"

    // Folder that holds the settings files (default: the user's config
    // folder). Tests point it at a private folder.
    static void SetRootFolder(const QString &folder);
    static QString FilePath();

    // Checks the settings file before the first use in a run. A file that
    // cannot be read as settings (cut short, random bytes, another layout)
    // is renamed "<file>.damaged-<yyyyMMdd-hhmmss>" so that the store starts
    // from its defaults without overwriting it. An absent file is a new
    // store; an empty one (no byte, or blanks only: the store itself always
    // writes at least "{}") has lost its values and counts as damaged. A
    // value of the wrong kind does not make the file damaged: that value
    // alone reads as its default.
    struct FileCheck {
        bool damaged = false;
        QString keptAs;  // the new name; empty when the file could not be moved
    };
    static FileCheck CheckFile();

    // Values of the wrong kind met in this run: values of no kind the store
    // holds (a fraction, true/false, a list, null), keys that hold no
    // values, and values read by ReadStr or ReadInt that hold the other
    // type. Each takes its default; the first one found copies the file
    // aside as "<file>.kept-<yyyyMMdd-hhmmss>" (before this run writes
    // anything back), so the user's values are still there to be read.
    // Names in registry form, "\Path\DBPath".
    struct WrongValues {
        QStringList names;
        QString keptAs;  // empty when no copy could be made
    };
    static WrongValues WrongTypedValues();
    static void ForgetWrongTypedValues();  // tests: a fresh run

    Registry();
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // Opens `key` (relative to the base key, with or without the leading
    // backslash). Without `canCreate` a missing key fails. False also when
    // the store cannot be read or written.
    bool OpenKey(const QString &key, bool canCreate);
    void CloseKey();
    bool KeyExists(const QString &key) const;
    bool DeleteKey(const QString &key);
    QString CurrentKey() const { return current_; }

    bool ValueExists(const QString &name) const;
    RegDataType GetDataType(const QString &name) const;
    QStringList GetValueNames() const;
    bool DeleteValue(const QString &name);

    // The stored value when it exists with that type.
    std::optional<QString> ReadString(const QString &name) const;
    std::optional<int> ReadInteger(const QString &name) const;

    // Notes a value of the open key that has the right type but one the
    // program cannot use (an empty database path, a negative count), as a
    // value of the wrong kind is noted: named among WrongTypedValues, the
    // file copied aside the first time. The caller takes the default.
    void NoteUnusableValue(const QString &name) const;

    // The settings' reading rules: a missing value, an empty string or a
    // value of the other type gives `def`.
    QString ReadStr(const QString &name, const QString &def) const;
    int ReadInt(const QString &name, int def) const;

    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    // A window's bounds as the values Top, Left, Width and Height of the
    // open key; each missing value is empty.
    struct Bounds {
        std::optional<int> top, left, width, height;
    };
    Bounds ReadBounds() const;
    void WriteBounds(int top, int left, int width, int height);

    // Writes pending changes to the file now (also done on destruction).
    bool Flush();

private:
    QString group(const QString &key) const;
    QString valueKey(const QString &name) const;
    void noteIfOtherType(const QString &name, RegDataType wanted) const;
    std::unique_ptr<QSettings> settings_;
    QString current_;  // group of the open key, empty when none
    bool open_ = false;
};

}  // namespace os
