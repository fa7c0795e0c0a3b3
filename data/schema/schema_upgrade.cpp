// The in-place schema upgrade of the lookup module. No schema version is
// kept: every step probes whether its change is already there and makes the
// change only when the probe fails, so the upgrade runs harmlessly on every
// start. Each change runs in a transaction of its own behind the please-wait
// panel.

#include "data/schema/schema_upgrade.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/schema/list_indexes.h"
#include "data/schema/reserved_rows.h"
#include "data/schema/search_indexes.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/message_box.h"
#include "platform/prompt/busy_notice.h"


#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

InvoiceTaxSplit SplitInclusiveInvoiceTax(Money S_KOJI_KEI, Money S_H_FUKURIHI, Money S_HIKAZEI,
                                         Money TAX_RITSU, const QString &TAX_HASU, Money S_TAX)
{
    const Money base = S_KOJI_KEI + S_H_FUKURIHI - S_HIKAZEI;
    const Money divisor = TAX_RITSU + Money::fromInt(100);
    const Money raw = divisor.isZero() ? Money() : Money::mulDiv(base, TAX_RITSU, divisor);
    Money::Rounding rounding = Money::Rounding::Ceiling;
    if (TAX_HASU == QStringLiteral("四捨五入"))
        rounding = Money::Rounding::HalfAwayFromZero;
    else if (TAX_HASU == QStringLiteral("切捨て"))
        rounding = Money::Rounding::TowardZero;
    const Money own = raw.rounded(rounding, 0);
    return {own, S_TAX - own};
}

namespace {

const int kUpgradeTransaction = 4;

// An error that no probe may take for "absent" and no change may report as
// its own failure: the file cannot be read, or the line to the server is
// gone. It travels on to the start, which says what happened.
bool stopsTheCheck(const fb::Error &e)
{
    return e.isUnreadableFile() || e.isConnectionLost();
}

QWidget *windowOwner()
{
    return DM_db_m ? DM_db_m->WindowOwner : nullptr;
}

void showStepError(const QString &number)
{
    MessageBox::error(QStringLiteral("更新エラー (%1)").arg(number), windowOwner());
}

// One change statement in its own transaction behind the please-wait panel;
// `bind` fills the statement's parameters when it has any.
bool runChange(const QString &sql, const std::function<void(fb::Statement &)> &bind = {})
{
    fb::Connection &db = DM_db_m->SQLC_DB;
    if (db.inTransaction())
        return false;

    prompt::BusyNotice panel(QStringLiteral("データベース更新中．．．"), windowOwner());

    QString errorText;
    try {
        db.startTransaction(kUpgradeTransaction);
        {
            fb::Statement q(db);
            q.prepare(sql);
            q.clearParams();
            if (bind)
                bind(q);
            q.execute();
        }
        db.commit();
        panel.close();
        return true;
    } catch (const fb::Error &e) {
        if (e.isConnectionLost()) {
            db.rollback();
            throw;
        }
        errorText = e.text();
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
    }
    MessageBox::error(sql, windowOwner());
    MessageBox::error(errorText, windowOwner());
    db.rollback();
    panel.close();
    return false;
}

// The COUNT(*) AS SU of a catalogue probe; an error counts as "absent", so
// the insert is attempted and reports the trouble.
int countProbe(const QString &sql)
{
    try {
        fb::Statement q(DM_db_m->SQLC_DB);
        q.prepare(sql);
        q.clearParams();
        q.open();
        const int su = q.fetch() ? q.asInt(QStringLiteral("SU")) : 0;
        q.close();
        return su;
    } catch (const fb::Error &e) {
        if (stopsTheCheck(e))
            throw;
        return 0;
    } catch (const std::exception &) {
        return 0;
    }
}

// Declared character length of a column; nullopt when the column does not
// exist, -1 when the probe itself failed.
std::optional<int> declaredLength(const QString &table, const QString &column)
{
    try {
        fb::Statement q(DM_db_m->SQLC_DB);
        q.prepare(QStringLiteral(
            "SELECT COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH) AS LEN "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME = :TABLE_NAME AND RF.RDB$FIELD_NAME = :FIELD_NAME"));
        q.set(QStringLiteral("TABLE_NAME"), table);
        q.set(QStringLiteral("FIELD_NAME"), column);
        q.open();
        std::optional<int> len;
        if (q.fetch())
            len = q.isNull(0) ? 0 : q.asInt(0);
        q.close();
        return len;
    } catch (const fb::Error &e) {
        if (stopsTheCheck(e))
            throw;
        return -1;
    } catch (const std::exception &) {
        return -1;
    }
}

// What the catalogue already holds, read in one statement before the steps:
// every column of the user's tables with its declared length, the indexes
// and the triggers. A probe that the snapshot answers "there" is not sent
// (each one a statement prepared and opened on the server, some forty of
// them on every start); whatever it does not hold, or a snapshot that could
// not be read, is probed as before, so a step runs exactly when it did.
class CatalogueSnapshot {
public:
    void read(fb::Connection &db)
    {
        try {
            fb::Statement q(db, QStringLiteral(
                "SELECT 'C', TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), "
                "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH, 0) "
                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0 "
                "UNION ALL SELECT 'I', TRIM(RDB$INDEX_NAME), '', 0 FROM RDB$INDICES "
                "UNION ALL SELECT 'T', TRIM(RDB$TRIGGER_NAME), '', "
                "CASE WHEN RDB$TRIGGER_SOURCE CONTAINING '%1' THEN 1 ELSE 0 END FROM RDB$TRIGGERS")
                                   .arg(reserved_rows::kTriggerMark));
            q.open();
            while (q.fetch()) {
                const QString kind = q.asString(0);
                if (kind == u"C") {
                    const QString table = q.asString(1);
                    columns_.insert(table + u'.' + q.asString(2), q.asInt(3));
                    tables_.insert(table);
                } else if (kind == u"I") {
                    indexes_.insert(q.asString(1));
                } else {
                    triggers_.insert(q.asString(1));
                    if (q.asInt(3) == 1)
                        markedTriggers_.insert(q.asString(1));
                }
            }
            q.close();
        } catch (const fb::Error &e) {
            if (stopsTheCheck(e))
                throw;
            clear();
        } catch (const std::exception &) {
            clear();
        }
    }
    // True when `sql`, a probe "SELECT <column> FROM <table>" or
    // "SELECT * FROM <table>", would open.
    bool opens(const QString &sql) const
    {
        static const QRegularExpression probe(QStringLiteral("^SELECT (\\*|[A-Z0-9_]+) FROM ([A-Z0-9_]+)$"));
        const QRegularExpressionMatch m = probe.match(sql);
        if (!m.hasMatch())
            return false;
        const QString column = m.captured(1), table = m.captured(2);
        return column == u"*" ? tables_.contains(table) : columns_.contains(table + u'.' + column);
    }
    // True when the column is there and at least `length` long.
    bool holds(const QString &table, const QString &column, int length) const
    {
        const auto it = columns_.constFind(table + u'.' + column);
        return it != columns_.cend() && *it >= length;
    }
    bool hasIndex(const QString &name) const { return indexes_.contains(name); }
    bool hasTrigger(const QString &name) const { return triggers_.contains(name); }
    // True when the trigger is there in the form that names the reserving
    // attachment (reserved_rows::kTriggerMark).
    bool hasMarkedTrigger(const QString &name) const { return markedTriggers_.contains(name); }

private:
    void clear()
    {
        columns_.clear();
        tables_.clear();
        indexes_.clear();
        triggers_.clear();
        markedTriggers_.clear();
    }
    QHash<QString, int> columns_;
    QSet<QString> tables_, indexes_, triggers_, markedTriggers_;
};

// Text columns that later releases made wider; databases made before that
// are widened in place.
struct Widening {
    const char *table;
    const char *column;
    int length;
};
const Widening kWidenings[] = {
    {"T_MITSUMORI_SUB", "KEIHI_HASU_SYORI", 4},
    {"T_SEIKYU_SUB", "KEIHI_HASU_SYORI", 4},
    {"T_KEIYAKU", "JYOKYO_FLG", 20},
    {"T_TYUMON", "T_NO", 50},
    {"T_KAISYA", "L_PASSWORD", 128},
    {"T_LOCK", "UNLOCK_PASSWORD", 128},
    {"T_COLUMN", "COL_NAME", 31},
    {"T_XLS_COL", "COL_A", 4},
};
const int kFirstWideningNumber = 27;

// An older invoice's values read for the recomputation of its tax split.
struct InclusiveInvoice {
    QString S_ID;
    Money S_KOJI_KEI, S_H_FUKURIHI, S_HIKAZEI, TAX_RITSU, S_TAX;
    QString TAX_HASU;
};

Money moneyOf(const fb::Statement &q, const char *name)
{
    const int col = q.columnIndex(QString::fromLatin1(name));
    if (col < 0 || q.isNull(col))
        return Money();
    return Money::fromDouble(q.asDouble(col));
}

// Older tax-inclusive invoices with previous billing: S_KEI_TAX becomes the
// tax contained in the invoice's own amount and S_KISEIKYU_TAX the rest of
// S_TAX. Each invoice is updated in its own transaction; the first failure
// ends the step (the invoices before it stay updated).
bool splitInclusiveInvoices()
{
    std::vector<InclusiveInvoice> invoices;
    try {
        fb::Statement q(DM_db_m->SQLC_DB);
        q.prepare(QStringLiteral("SELECT * FROM T_SEIKYU WHERE  S_KISEIKYU IS NOT NULL AND  S_KISEIKYU <> 0 AND  "
                                 "TANKA_KUBUN = '税込' "));
        q.clearParams();
        q.open();
        while (q.fetch()) {
            InclusiveInvoice inv;
            inv.S_ID = q.asString(QStringLiteral("S_ID"));
            inv.S_KOJI_KEI = moneyOf(q, "S_KOJI_KEI");
            inv.S_H_FUKURIHI = moneyOf(q, "S_H_FUKURIHI");
            inv.S_HIKAZEI = moneyOf(q, "S_HIKAZEI");
            inv.TAX_RITSU = moneyOf(q, "TAX_RITSU");
            inv.S_TAX = moneyOf(q, "S_TAX");
            inv.TAX_HASU = q.asString(QStringLiteral("TAX_HASU"));
            invoices.push_back(inv);
        }
        q.close();
    } catch (const std::exception &e) {
        const auto *dbError = dynamic_cast<const fb::Error *>(&e);
        if (dbError && dbError->isConnectionLost())
            throw;
        MessageBox::error(dbError ? dbError->text() : QString::fromUtf8(e.what()), windowOwner());
        showStepError(QStringLiteral("15"));
        return false;
    }

    const QString sql = QStringLiteral(
        "UPDATE T_SEIKYU SET S_KEI_TAX = :S_KEI_TAX, S_KISEIKYU_TAX = :S_KISEIKYU_TAX WHERE S_ID = :S_ID");
    for (const InclusiveInvoice &inv : invoices) {
        InvoiceTaxSplit split;
        try {
            split = SplitInclusiveInvoiceTax(inv.S_KOJI_KEI, inv.S_H_FUKURIHI, inv.S_HIKAZEI, inv.TAX_RITSU,
                                             inv.TAX_HASU, inv.S_TAX);
        } catch (const std::exception &e) {
            MessageBox::error(QString::fromUtf8(e.what()), windowOwner());
            showStepError(QStringLiteral("15"));
            return false;
        }
        const bool ok = runChange(sql, [&](fb::Statement &q) {
            q.set(QStringLiteral("S_KEI_TAX"), split.S_KEI_TAX.toDouble());
            q.set(QStringLiteral("S_KISEIKYU_TAX"), split.S_KISEIKYU_TAX.toDouble());
            q.set(QStringLiteral("S_ID"), inv.S_ID);
        });
        if (!ok) {
            showStepError(QStringLiteral("15"));
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsProgramDatabase(fb::Connection &db)
{
    fb::Statement q(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'T_KAISYA'"));
    q.open();
    const bool found = q.fetch() && q.asInt(0) > 0;
    q.close();
    return found;
}

QString NotProgramDatabaseText(const QString &path)
{
    return QStringLiteral("次のデータベースはQuillmarkVela3のデータベースではありません。\r\n\r\n") + path +
           QStringLiteral("\r\n\r\nこのデータベースには何も変更を加えていません。\r\n"
                          "環境設定でデータベースの場所を確認してください。");
}

bool TDM_db_lookup::SQL_OPEN_CHK(const QString &sql)
{
    try {
        fb::Statement q(DM_db_m->SQLC_DB);
        q.prepare(sql);
        q.clearParams();
        q.open();
        q.close();
        return true;
    } catch (const fb::Error &e) {
        if (stopsTheCheck(e))
            throw;  // not "absent": nothing may be changed in a damaged file
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

bool TDM_db_lookup::SQL_EXEC_CHK(const QString &sql)
{
    try {
        fb::Statement q(DM_db_m->SQLC_DB);
        q.prepare(sql);
        q.clearParams();
        q.execute();
        return true;
    } catch (const fb::Error &e) {
        if (stopsTheCheck(e))
            throw;
        return false;
    } catch (const std::exception &) {
        return false;
    }
}

bool TDM_db_lookup::SQL_UPDATE_EXEC(const QString &sql)
{
    return runChange(sql);
}

bool TDM_db_lookup::DB_CHECK_AND_UPDATE()
{
    // A change of a numbered step: on failure the step's message follows the
    // boxes of the change itself.
    auto change = [this](const char *number, const QString &sql) {
        if (SQL_UPDATE_EXEC(sql))
            return true;
        showStepError(QString::fromLatin1(number));
        return false;
    };

    // Only the program's own database is upgraded; another one is left
    // exactly as it is.
    try {
        if (!IsProgramDatabase(DM_db_m->SQLC_DB)) {
            MessageBox::error(NotProgramDatabaseText(DM_db_m->DB_PARAMS.database), windowOwner());
            return false;
        }
    } catch (const fb::Error &e) {
        if (stopsTheCheck(e))
            throw;
        MessageBox::error(e.text(), windowOwner());
        return false;
    }

    CatalogueSnapshot catalogue;
    catalogue.read(DM_db_m->SQLC_DB);
    auto opens = [&](const QString &sql) { return catalogue.opens(sql) || SQL_OPEN_CHK(sql); };
    // A named index is probed by refreshing its statistics: sent only for
    // one the snapshot lacks (the line indexes below are refreshed always).
    auto indexThere = [&](const QString &name) {
        return catalogue.hasIndex(name) || SQL_EXEC_CHK(QStringLiteral("SET STATISTICS INDEX ") + name);
    };

    // Folders of the company record.
    if (!opens(QStringLiteral("SELECT M_FOLDER_ID FROM T_KAISYA"))) {
        if (!change("1", QStringLiteral("ALTER TABLE T_KAISYA ADD M_FOLDER_ID VARCHAR(10),ADD S_FOLDER_ID VARCHAR(10),"
                                        "ADD K_FOLDER_ID VARCHAR(10),ADD M_FOLDER_FLG VARCHAR(2),ADD S_FOLDER_FLG "
                                        "VARCHAR(2),ADD K_FOLDER_FLG VARCHAR(2)")))
            return false;
        if (!change("2", QStringLiteral("UPDATE T_KAISYA SET M_FOLDER_ID = '0000000000', S_FOLDER_ID = '0000000000', "
                                        "K_FOLDER_ID = '0000000000' ")))
            return false;
    }
    // Previous billing on invoices.
    if (!opens(QStringLiteral("SELECT S_KISEIKYU_TEKIYO FROM T_SEIKYU"))) {
        if (!change("3", QStringLiteral("ALTER TABLE T_SEIKYU ADD S_KISEIKYU_TEKIYO VARCHAR(200), ADD S_KISEIKYU DOUBLE "
                                        "PRECISION, ALTER S_KISEIKYU_TEKIYO POSITION 25, ALTER S_KISEIKYU POSITION 35;")))
            return false;
    }
    // Document locks.
    if (!opens(QStringLiteral("SELECT LOCK_FLG FROM T_KOJI"))) {
        if (!change("4", QStringLiteral("ALTER TABLE T_KOJI ADD LOCK_FLG VARCHAR(4);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT LOCK_FLG FROM T_MITSUMORI"))) {
        if (!change("5", QStringLiteral("ALTER TABLE T_MITSUMORI ADD LOCK_FLG VARCHAR(4);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT LOCK_FLG FROM T_SEIKYU"))) {
        if (!change("6", QStringLiteral("ALTER TABLE T_SEIKYU ADD LOCK_FLG VARCHAR(4);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT LOCK_FLG FROM T_NYUKIN"))) {
        if (!change("7", QStringLiteral("ALTER TABLE T_NYUKIN ADD LOCK_FLG VARCHAR(4);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT LOCK_FLG FROM T_TYUMON"))) {
        if (!change("8", QStringLiteral("ALTER TABLE T_TYUMON ADD LOCK_FLG VARCHAR(4);")))
            return false;
    }
    // Lock settings; the unlock password column holds a salted hash.
    if (!opens(QStringLiteral("SELECT * FROM T_LOCK"))) {
        if (!change("9", QStringLiteral("CREATE TABLE T_LOCK ( USE_FLG SMALLINT, UNLOCK_PASSWORD VARCHAR(128), COPY_FLG "
                                        "SMALLINT, LOAD_FLG SMALLINT, DELETE_FLG SMALLINT,PRINT_FLG SMALLINT, EXCEL_FLG "
                                        "SMALLINT, PDF_FLG SMALLINT, FOLDER_FLG SMALLINT, EXPORT_FLG SMALLINT, "
                                        "UCHIWAKE_READ_FLG SMALLINT, JYOKYO_FLG SMALLINT );")))
            return false;
        if (!change("10", QStringLiteral("INSERT INTO \"T_LOCK\" (\"USE_FLG\", \"UNLOCK_PASSWORD\", \"COPY_FLG\", "
                                         "\"LOAD_FLG\", \"DELETE_FLG\", \"PRINT_FLG\", \"EXCEL_FLG\", \"PDF_FLG\", "
                                         "\"FOLDER_FLG\", \"EXPORT_FLG\", \"UCHIWAKE_READ_FLG\", \"JYOKYO_FLG\") VALUES "
                                         "(1, NULL, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0);")))
            return false;
    }
    // Line memos.
    if (!opens(QStringLiteral("SELECT MEMO FROM T_MITSUMORI_SUB"))) {
        if (!change("11", QStringLiteral("ALTER TABLE T_MITSUMORI_SUB ADD MEMO VARCHAR(200);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT MEMO FROM T_SEIKYU_SUB"))) {
        if (!change("12", QStringLiteral("ALTER TABLE T_SEIKYU_SUB ADD MEMO VARCHAR(200);")))
            return false;
    }
    // Invoice tax split into own tax and previous-billing tax.
    if (!opens(QStringLiteral("SELECT S_KISEIKYU_TAX FROM T_SEIKYU"))) {
        if (!change("13", QStringLiteral("ALTER TABLE T_SEIKYU ADD S_KISEIKYU_TAX DOUBLE PRECISION, ADD S_KEI_TAX DOUBLE "
                                         "PRECISION, ALTER S_KISEIKYU_TAX POSITION 36, ALTER S_KEI_TAX POSITION 33, "
                                         "ALTER S_TAX POSITION 37;")))
            return false;
        if (!change("14", QStringLiteral("UPDATE T_SEIKYU SET  S_KEI_TAX = S_TAX WHERE  S_KISEIKYU IS NULL OR  "
                                         "S_KISEIKYU = 0 OR  TANKA_KUBUN = '税抜' ")))
            return false;
        if (!splitInclusiveInvoices())
            return false;
    }
    // Summary classes of materials.
    if (!opens(QStringLiteral("SELECT SYUKEI_NAME FROM T_MITSUMORI_SUB"))) {
        if (!change("16", QStringLiteral("ALTER TABLE T_MITSUMORI_SUB ADD SYUKEI_NAME VARCHAR(20);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT * FROM T_SYUKEI_NAME"))) {
        if (!change("17", QStringLiteral("CREATE TABLE T_SYUKEI_NAME ( SYUKEI_NAME VARCHAR(20), FONT_COLOR INTEGER, "
                                         "SORT_ID DOUBLE PRECISION, PRIMARY KEY (SYUKEI_NAME) );")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT SYUKEI_NAME FROM T_BUZAI"))) {
        if (!change("18", QStringLiteral("ALTER TABLE T_BUZAI ADD SYUKEI_NAME VARCHAR(20);")))
            return false;
    }
    if (countProbe(QStringLiteral("SELECT COUNT(*) AS SU FROM T_COLUMN WHERE COL_ID = 122")) == 0) {
        if (!change("19", QStringLiteral("INSERT INTO \"T_COLUMN\" (\"COL_ID\", \"COL_NAME\", \"COL_CAPTION\", "
                                         "\"COL_KUBUN\", \"IN_FLG\", \"OUT_FLG\", \"TABLE_NAME\", \"CSV_IMPORT_LENGTH\", "
                                         "\"ZENKAI\") VALUES (122, 'SYUKEI_NAME', '集計分類', '文字列', '●', '●', "
                                         "'部材', 20, NULL);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT * FROM T_SYUKEI_NAME_PRINT"))) {
        if (!change("20", QStringLiteral("CREATE TABLE T_SYUKEI_NAME_PRINT ( PRINT_KUBUN VARCHAR(20), DF_OUT VARCHAR(8), "
                                         "DF_KAI_PAGE_FLG VARCHAR(2) );")))
            return false;
    }
    // Order status.
    if (!opens(QStringLiteral("SELECT JYOKYO_FLG FROM T_TYUMON"))) {
        if (!change("21", QStringLiteral("ALTER TABLE T_TYUMON ADD JYOKYO_FLG VARCHAR(20);")))
            return false;
    }
    // Addressee of estimates and invoices on customers and projects.
    if (!opens(QStringLiteral("SELECT M_SAKI FROM T_CUSTMOR"))) {
        if (!change("22", QStringLiteral("ALTER TABLE T_CUSTMOR ADD M_SAKI VARCHAR(200);")))
            return false;
    }
    if (countProbe(QStringLiteral("SELECT COUNT(*) AS SU FROM T_COLUMN WHERE COL_ID = 215")) == 0) {
        if (!change("23", QStringLiteral("INSERT INTO \"T_COLUMN\" (\"COL_ID\", \"COL_NAME\", \"COL_CAPTION\", "
                                         "\"COL_KUBUN\", \"IN_FLG\", \"OUT_FLG\", \"TABLE_NAME\", \"CSV_IMPORT_LENGTH\", "
                                         "\"ZENKAI\") VALUES (215, 'M_SAKI', '見積・請求先', '文字列', '●', '●', "
                                         "'顧客', 200, NULL);")))
            return false;
    }
    if (!opens(QStringLiteral("SELECT K_SAKI FROM T_KOJI"))) {
        if (!change("24", QStringLiteral("ALTER TABLE T_KOJI ADD K_SAKI VARCHAR(200);")))
            return false;
    }
    if (countProbe(QStringLiteral("SELECT COUNT(*) AS SU FROM T_COLUMN WHERE COL_ID = 736")) == 0) {
        if (!change("25", QStringLiteral("INSERT INTO \"T_COLUMN\" (\"COL_ID\", \"COL_NAME\", \"COL_CAPTION\", "
                                         "\"COL_KUBUN\", \"IN_FLG\", \"OUT_FLG\", \"TABLE_NAME\", \"CSV_IMPORT_LENGTH\", "
                                         "\"ZENKAI\") VALUES (736, 'K_SAKI', '見積・請求先', '文字列', '●', '●', "
                                         "'工事', 200, NULL);")))
            return false;
    }
    // Default honorific of the company record.
    if (!opens(QStringLiteral("SELECT INI_KEISYO FROM T_KAISYA"))) {
        if (!change("26", QStringLiteral("ALTER TABLE T_KAISYA ADD INI_KEISYO VARCHAR(20);")))
            return false;
    }
    // Text columns made wider since older releases.
    int number = kFirstWideningNumber;
    for (const Widening &w : kWidenings) {
        const QString table = QString::fromLatin1(w.table);
        const QString column = QString::fromLatin1(w.column);
        if (catalogue.holds(table, column, w.length)) {
            ++number;
            continue;
        }
        const std::optional<int> length = declaredLength(table, column);
        if (length && *length < w.length) {
            const QString sql =
                QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)").arg(table, column).arg(w.length);
            if (!change(QByteArray::number(number).constData(), sql))
                return false;
        }
        ++number;
    }
    // Number locks, which serialise the reservations of document numbers.
    if (!opens(QStringLiteral("SELECT * FROM T_NO_LOCK"))) {
        if (!change("35", QStringLiteral("CREATE TABLE T_NO_LOCK ( NO_KIND VARCHAR(31) NOT NULL, LOCK_COUNT INTEGER, "
                                         "CONSTRAINT PK_T_NO_LOCK PRIMARY KEY (NO_KIND) );")))
            return false;
    }
    // Update time of projects, for the check against overwriting a newer save.
    if (!opens(QStringLiteral("SELECT UPDATE_DATE FROM T_KOJI"))) {
        if (!change("36", QStringLiteral("ALTER TABLE T_KOJI ADD UPDATE_DATE TIMESTAMP;")))
            return false;
    }
    // Indexes of the document lines; a failure here does not stop the start.
    if (!SQL_EXEC_CHK(QStringLiteral("SET STATISTICS INDEX T_MITSUMORI_SUB_M_ID"))) {
        if (!SQL_UPDATE_EXEC(QStringLiteral("CREATE INDEX \"T_MITSUMORI_SUB_M_ID\" ON \"T_MITSUMORI_SUB\"(\"M_ID\");")))
            showStepError(QStringLiteral("5-1"));
    }
    if (!SQL_EXEC_CHK(QStringLiteral("SET STATISTICS INDEX T_SEIKYU_SUB_S_ID"))) {
        if (!SQL_UPDATE_EXEC(QStringLiteral("CREATE INDEX \"T_SEIKYU_SUB_S_ID\" ON \"T_SEIKYU_SUB\"(\"S_ID\");")))
            showStepError(QStringLiteral("5-2"));
    }
    if (!SQL_EXEC_CHK(QStringLiteral("SET STATISTICS INDEX T_TYUMON_SUB_T_ID"))) {
        if (!SQL_UPDATE_EXEC(QStringLiteral("CREATE INDEX \"T_TYUMON_SUB_T_ID\" ON \"T_TYUMON_SUB\"(\"T_ID\");")))
            showStepError(QStringLiteral("5-3"));
    }
    // The line history's list of item names: the trigger first, so no line
    // written while the list is filled is missed (a name twice is harmless).
    if (!opens(QStringLiteral("SELECT * FROM T_RIREKI_KOMOKU"))) {
        if (!change("37", rireki_names::kTableSql))
            return false;
        if (!change("38", rireki_names::kTriggerSql))
            return false;
        if (!change("39", rireki_names::kFillSql))
            return false;
    }
    // The change stamps of the line history's index, each object probed.
    if (!opens(QStringLiteral("SELECT GEN_ID(GEN_RIREKI_STAMP, 0) FROM RDB$DATABASE"))) {
        if (!change("40", rireki_stamps::kSequenceSql))
            return false;
    }
    if (!opens(QStringLiteral("SELECT * FROM T_RIREKI_STAMP"))) {
        if (!change("41", rireki_stamps::kTableSql))
            return false;
    }
    int stampStep = 42;
    for (const rireki_stamps::Trigger &t : rireki_stamps::Triggers()) {
        if (!catalogue.hasTrigger(t.name) &&
            countProbe(QStringLiteral("SELECT COUNT(*) AS SU FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1'")
                           .arg(t.name)) == 0 &&
            !change(QByteArray::number(stampStep).constData(), t.sql))
            return false;
        ++stampStep;
    }
    // The record of reserved rows and what drops it when a document is stored.
    if (!opens(QStringLiteral("SELECT * FROM T_RESERVED_ROW"))) {
        if (!change("45", reserved_rows::kTableSql))
            return false;
    }
    // Made, or brought to the form that drops the record only at the row's
    // save or deletion (earlier forms dropped it at any update).
    int reservedStep = 46;
    for (const reserved_rows::Kind &k : reserved_rows::Kinds()) {
        if (!catalogue.hasMarkedTrigger(k.trigger) &&
            countProbe(QStringLiteral("SELECT COUNT(*) AS SU FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '%1' "
                                      "AND RDB$TRIGGER_SOURCE CONTAINING '%2'")
                           .arg(k.trigger, reserved_rows::kTriggerMark)) == 0 &&
            !change(QByteArray::number(reservedStep).constData(), reserved_rows::TriggerSql(k)))
            return false;
        ++reservedStep;
    }
    // Indexes of the next document number; as the line indexes, a failure
    // does not stop the start (the number is then found the slow way).
    int indexStep = 4;
    for (const number_index::NumberIndex &ix : number_index::Indexes()) {
        if (!indexThere(ix.name)) {
            if (!SQL_UPDATE_EXEC(ix.sql))
                showStepError(QStringLiteral("5-%1").arg(indexStep));
        }
        ++indexStep;
    }
    for (const auto &[name, sql] : {std::pair{"T_RIREKI_KOMOKU_NAME", rireki_names::kNameIndexSql},
                                    std::pair{"T_MITSUMORI_SUB_KOMOKU_NAME", rireki_names::kLineIndexSql}}) {
        if (!indexThere(QLatin1String(name))) {
            if (!SQL_UPDATE_EXEC(sql))
                showStepError(QStringLiteral("5-%1").arg(indexStep));
        }
        ++indexStep;
    }
    for (const list_index::ListIndex &ix : list_index::Indexes()) {
        if (!indexThere(ix.name)) {
            if (!SQL_UPDATE_EXEC(ix.sql))
                showStepError(QStringLiteral("5-%1").arg(indexStep));
        }
        ++indexStep;
    }
    return true;
}
