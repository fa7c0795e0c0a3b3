#pragma once
// The main data module: both connections, the routine convention (one
// read-committed transaction at a time), the connection check and the text
// checks run on typed input.

#include "data/dataset_names.h"
#include "data/rounding.h"
#include "platform/db/fbdb.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
namespace ds {
class ClientDataSet;
class Field;
}

class TDM_db_m : public QObject {
    Q_OBJECT
public:
    explicit TDM_db_m(QObject *parent = nullptr);
    ~TDM_db_m() override;

    // The datasets of the module (defined by the catalogue).
    QV_DM_M_DATASETS(QV_DECLARE_DATASET_MEMBER)

    // Connections: business database and postal-code database.
    fb::Connection SQLC_DB;
    fb::Connection SQLC_ZIP;
    // Parameters set by the main window before it connects (kept for reconnects).
    fb::ConnectParams DB_PARAMS;
    fb::ConnectParams ZIP_PARAMS;

    void ConnectDatabases();     // business database, then postal codes
    void DisconnectDatabases() noexcept;
    // Disconnects and reconnects both; false when either fails.
    bool ReconnectDatabases() noexcept;

    // Switch of the connection check, copied from the settings ("True"/"False").
    QString CONNECT_CHK_FLG = QStringLiteral("False");
    // Owner of the windows the module shows (the main window when there is one).
    QWidget *WindowOwner = nullptr;

    // Flags through which the editors steer the document rules.
    bool ON_CALC_FLG = false;
    bool CHANGE_POST_FLG = false;
    bool ON_POST_FLG = false;
    bool ON_BEFORE_POST_FLG = false;
    bool ON_HATTYUSAKI_ID_CHANGE_FLG = false;
    bool ON_TYUMON_READ_FLG = false;
    bool ON_PASTE_FLG = false;
    bool TANKA_CHANGE_FLG = false;
    bool RITSU_CHANGE_FLG = false;
    bool MITSUMORI_SV_POINT_WRITE_FLG = false;
    bool SEIKYU_SV_POINT_WRITE_FLG = false;
    bool TYUMON_SV_POINT_WRITE_FLG = false;

    // Line ids after which a printed breakdown page ends.
    QStringList M_KAI_P_ROW_LIST;
    QStringList S_KAI_P_ROW_LIST;

    // The connection check: true when the business database may be used.
    bool DB_CONNECT_CHK();

    // Runs one database routine: the connection check, a refusal while a
    // transaction is open, a transaction under `number`, `work`, commit. Any
    // error rolls everything back and returns false; the error text is kept in
    // LastErrorText for the caller's own message. `afterCommit` runs only when
    // the commit went through.
    bool RunRoutine(int number, const std::function<void(fb::Connection &)> &work,
                    const std::function<void()> &afterCommit = {});
    QString LastErrorText;

    // ---- Identifiers, numbers and reservations ----

    // ---- Document save and delete routines, roll-ups, delete checks, lock ----

    // ---- Project links, folders and status routines ----

    // ---- Master delete and update routines ----

    // Rounding to whole units: "四捨五入" and "切上げ" (the document rules call
    // them through the module).
    static Money Roundoff(Money x) { return ::Roundoff(x); }
    static Money CeilEx(Money x) { return ::CeilEx(x); }

    // Handlers attached to the datasets' fields and posts.
    // Before post: every wide-string data field whose text is not in
    // composed form (NFC) is rewritten; composed texts are not touched.
    void SEIKIKA(ds::ClientDataSet &DataSet);
    // Set-text: stores the typed text cut to the field's width in characters.
    void STR_SIZE_CHK(ds::Field &Sender, const QString &Text);
    // Set-text of date fields: empty clears; a date is stored at 00:00; a
    // wrong date is refused with a message and the field keeps its value.
    void CHK_STRTODATE(ds::Field &Sender, const QString &Text);
    // Change of a postal code: a known code fills ADDRESS1..ADDRESS3.
    void ZIP_SERCH(ds::Field &Sender);

    // Text helpers of typed input.
    static QString UTF8_SEIKIKA(const QString &input);
    // The text cut to the width of a field of `sizeBytes` (four bytes a character).
    static QString STR_SIZE_CUT(const QString &text, int sizeBytes);
    // A typed date, time of day dropped; nullopt when it is no date.
    static std::optional<QDate> STR_TO_DATE(const QString &text);

    // Postal-code dictionary lookup by the exact code text.
    struct ZipAddress {
        QString TODOUHUKEN;
        QString SIKUTYOUSON;
        QString TYOUIKI;
    };
    std::optional<ZipAddress> ZIP_FIND(const QString &zipcode);

    static const QString DateErrorText;
    static const QString ServerLostText;
};

extern TDM_db_m *DM_db_m;
