#include "data/modules/dm_db_m.h"

#include "data/routines/reservation.h"
#include "data/routines/routine_sql.h"

#include "platform/dataset/dataset.h"
#include "platform/text/unicode_str_utils.h"
#include "platform/prompt/busy_notice.h"
#include "platform/prompt/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QGuiApplication>
#include <QRegularExpression>

TDM_db_m *DM_db_m = nullptr;

const QString TDM_db_m::DateErrorText = QStringLiteral("入力した値は日付として正しくありません。");
const QString TDM_db_m::ServerLostText =
    QStringLiteral("サーバと接続できません。ネットワーク環境を確認後、再度実行してください。");
const QString TDM_db_m::ReconnectHintText =
    QStringLiteral("\r\n\r\n再接続するには、編集画面の［ファイル］→［サーバ接続確認］を実行してください。\r\n"
                   "（環境設定の「接続が確立されているか実行時にチェックする」をオンにすると、自動で再接続します。）");

QString TDM_db_m::ConnectionLostText() const
{
    return CONNECT_CHK_FLG == QLatin1String("True") ? ServerLostText : ServerLostText + ReconnectHintText;
}

QString TDM_db_m::KnownErrorText(const std::exception &e) const
{
    // A reconnect that failed leaves no attachment at all: the statements
    // then fail as "not connected", which is the same lost line to the user.
    const auto *error = dynamic_cast<const fb::Error *>(&e);
    return error && (error->isConnectionLost() || !SQLC_DB.connected()) ? ConnectionLostText() : QString();
}

QString TDM_db_m::NewRowId(const char *procedure)
{
    try {
        return routine_sql::newId(SQLC_DB, procedure);
    } catch (const fb::Error &e) {
        StopIfLost(e);
        throw;
    }
}

void TDM_db_m::StopIfLost(const fb::Error &e)
{
    if (KnownErrorText(e).isEmpty())
        return;
    MessageBox::warning(ConnectionLostText(), WindowOwner);
    ds::Abort();
}

TDM_db_m::TDM_db_m(QObject *parent) : QObject(parent)
{
    TANKA_CHANGE_FLG = false;
    RITSU_CHANGE_FLG = false;
}

TDM_db_m::~TDM_db_m()
{
    DisconnectDatabases();
    if (DM_db_m == this)
        DM_db_m = nullptr;
}

void TDM_db_m::ConnectDatabases()
{
    SQLC_DB.connect(DB_PARAMS);
    SQLC_ZIP.connect(ZIP_PARAMS);
}

void TDM_db_m::DisconnectDatabases() noexcept
{
    SQLC_DB.disconnect();
    SQLC_ZIP.disconnect();
}

bool TDM_db_m::ReconnectDatabases() noexcept
{
    bool ok = true;
    // The attachment the new documents this workstation still edits were
    // reserved under: the one in use, read before it goes, or, after tries
    // that failed (each leaves no attachment behind), the one kept from the
    // first of them. It is kept until its records are carried over.
    if (recordsUnder_ == 0)
        recordsUnder_ = SQLC_DB.attachmentId();
    try {
        SQLC_DB.disconnect();
        SQLC_DB.connect(DB_PARAMS);
        if (!reserved_rows::CarryOver(SQLC_DB, recordsUnder_)) {
            // The line went again before the records were carried over:
            // the next check reconnects and tries once more.
            SQLC_DB.disconnect();
            ok = false;
        } else {
            recordsUnder_ = 0;
        }
    } catch (const fb::Error &) {
        ok = false;
    }
    try {
        SQLC_ZIP.disconnect();
        SQLC_ZIP.connect(ZIP_PARAMS);
    } catch (const fb::Error &) {
        ok = false;
    }
    return ok;
}

bool TDM_db_m::DB_CONNECT_CHK()
{
    if (CONNECT_CHK_FLG != QLatin1String("True"))
        return true;
    if (SQLC_DB.connected() && !SQLC_DB.inTransaction()) {
        // A cheap read on the business database; it fails when the server has gone.
        try {
            fb::Statement ping(SQLC_DB, QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
            ping.open();
            ping.fetch();
            return true;
        } catch (const fb::Error &) {
        }
    } else if (SQLC_DB.connected() && SQLC_DB.ping()) {
        return true;  // inside a routine: the attachment answers
    }
    bool ok;
    if (ReconnectPrompt) {
        ok = ReconnectPrompt();
    } else {
        prompt::BusyNotice notice(QStringLiteral("データベース再接続中．．．"), WindowOwner);
        ok = ReconnectDatabases();
    }
    if (!ok) {
        MessageBox::warning(ServerLostText, WindowOwner);
        return false;
    }
    return true;
}

bool TDM_db_m::RunRoutine(int number, const std::function<void(fb::Connection &)> &work,
                          const std::function<void()> &afterCommit, int lockTimeoutSeconds)
{
    LastErrorText.clear();
    LastRowBusy = false;
    if (!DB_CONNECT_CHK())
        return false;
    if (SQLC_DB.inTransaction())
        return false;
    try {
        SQLC_DB.startTransaction(number, lockTimeoutSeconds < 0 ? SAVE_LOCK_TIMEOUT : lockTimeoutSeconds);
        work(SQLC_DB);
        SQLC_DB.commit();
    } catch (const std::exception &e) {  // database and dataset errors carry their text
        const QString stepText = LastErrorText;
        LastErrorText = QString::fromUtf8(e.what());
        if (dynamic_cast<const routine_sql::StepFailed *>(&e) && !stepText.isEmpty())
            LastErrorText = stepText;
        if (const QString known = KnownErrorText(e); !known.isEmpty())
            LastErrorText = known;
        NoteRowBusy(e);
        SQLC_DB.rollback();
        return false;
    }
    if (afterCommit)
        afterCommit();
    return true;
}

void TDM_db_m::NoteRowBusy(const std::exception &e)
{
    if (const auto *error = dynamic_cast<const fb::Error *>(&e); error && error->isLockConflict())
        LastRowBusy = true;
    else if (dynamic_cast<const RowBusyError *>(&e))
        LastRowBusy = true;
}

void TDM_db_m::ApplyOrThrow(ds::ClientDataSet &d, fb::Connection &c)
{
    if (!d.Active() || d.ApplyUpdates(c, 0) == 0)
        return;
    if (d.LastApplyRowBusy())
        throw RowBusyError(d.LastApplyError().toStdString());
    throw std::runtime_error(d.LastApplyError().toStdString());
}

QString TDM_db_m::RowBusyText(const QString &what, const QString &action)
{
    return QStringLiteral("この%1は他のクライアントで保存中です。\r\nしばらくしてから再度%2してください。").arg(what, action);
}

QString TDM_db_m::FailureText(const QString &fallback, const QString &what, const QString &action) const
{
    if (LastRowBusy)
        return RowBusyText(what, action);
    // A total the amounts cannot hold is said as such, naming the total.
    return routine_sql::IsRangeRefusal(LastErrorText) ? LastErrorText : fallback;
}

QString TDM_db_m::UTF8_SEIKIKA(const QString &input)
{
    QString out;
    if (UnicodeStrUtils::NormalizeText(input, out, 1))
        return out;
    return input;
}

QString TDM_db_m::STR_SIZE_CUT(const QString &text, int sizeBytes)
{
    return UnicodeStrUtils::CutToChars(text, sizeBytes / 4);
}

std::optional<QDate> TDM_db_m::STR_TO_DATE(const QString &text)
{
    // Forms accepted: y/m/d, y-m-d, y.m.d, m/d (this year), each optionally
    // followed by a time of day, which is dropped.
    static const QRegularExpression full(
        QStringLiteral(R"(^\s*(\d{1,4})([/\-.])(\d{1,2})\2(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?\s*$)"));
    static const QRegularExpression monthDay(QStringLiteral(R"(^\s*(\d{1,2})/(\d{1,2})\s*$)"));
    int y = 0, m = 0, d = 0;
    QRegularExpressionMatch mt = full.match(text);
    if (mt.hasMatch()) {
        y = mt.captured(1).toInt();
        if (mt.captured(1).size() <= 2)
            y += y < 50 ? 2000 : 1900;
        m = mt.captured(3).toInt();
        d = mt.captured(4).toInt();
        if (mt.capturedLength(5)) {
            int hh = mt.captured(5).toInt(), mm = mt.captured(6).toInt();
            int ss = mt.capturedLength(7) ? mt.captured(7).toInt() : 0;
            if (hh > 23 || mm > 59 || ss > 59)
                return std::nullopt;
        }
    } else if ((mt = monthDay.match(text)).hasMatch()) {
        y = QDate::currentDate().year();
        m = mt.captured(1).toInt();
        d = mt.captured(2).toInt();
    } else {
        return std::nullopt;
    }
    QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<TDM_db_m::ZipAddress> TDM_db_m::ZIP_FIND(const QString &zipcode)
{
    // The parameter is widened so that a typed text longer than the column
    // simply finds nothing.
    fb::Statement q(SQLC_ZIP, QStringLiteral("SELECT * FROM T_ZIP WHERE ZIPCODE = CAST(:ZIPCODE AS VARCHAR(200))"));
    q.set(QStringLiteral("ZIPCODE"), zipcode);
    q.open();
    if (!q.fetch())
        return std::nullopt;
    ZipAddress a{q.asString(QStringLiteral("TODOUHUKEN")), q.asString(QStringLiteral("SIKUTYOUSON")),
                 q.asString(QStringLiteral("TYOUIKI"))};
    q.close();
    return a;
}

void TDM_db_m::SEIKIKA(ds::ClientDataSet &DataSet)
{
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        ds::Field &f = DataSet.FieldAt(i);
        if (f.Kind() != ds::FieldKind::Data || f.DataType() != ds::FieldType::WideString)
            continue;
        const QString text = f.AsString();
        const QString normalized = UTF8_SEIKIKA(text);
        if (normalized != text)
            f.SetAsString(normalized);
    }
}

void TDM_db_m::STR_SIZE_CHK(ds::Field &Sender, const QString &Text)
{
    Sender.SetAsString(STR_SIZE_CUT(Text, Sender.Size()));
}

void TDM_db_m::CHK_STRTODATE(ds::Field &Sender, const QString &Text)
{
    if (Text.isEmpty()) {
        Sender.Clear();
        return;
    }
    const std::optional<QDate> date = STR_TO_DATE(Text);
    if (!date) {
        MessageBox::error(DateErrorText, WindowOwner);
        ds::Abort();
    }
    Sender.SetAsTimestamp(fb::Timestamp::fromDate(*date));
}

void TDM_db_m::ZIP_SERCH(ds::Field &Sender)
{
    WaitCursor wait;
    DB_CONNECT_CHK();  // its result is not needed: a failed lookup changes nothing
    const std::optional<ZipAddress> a = ZIP_FIND(Sender.AsString());
    if (!a)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    d.FieldByName(QStringLiteral("ADDRESS1")).SetAsString(a->TODOUHUKEN);
    d.FieldByName(QStringLiteral("ADDRESS2")).SetAsString(a->SIKUTYOUSON);
    d.FieldByName(QStringLiteral("ADDRESS3")).SetAsString(a->TYOUIKI);
}
