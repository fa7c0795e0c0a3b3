// The in-place schema upgrade: a current database is left alone, an older
// one is brought to the current schema, failures stop at the failing step.

#include "data/schema/reserved_rows.h"
#include "data/modules/dm_db_lookup.h"
#include "data/schema/schema_upgrade.h"
#include "platform/prompt/busy_notice.h"
#include "tests/data/dm_fixture.h"

#include <optional>
#include <ostream>

#include "tests/support/money_printer.h"
#include "tests/support/qt_printers.h"

namespace {

// Runs the upgrade against a real database and compares the result with the schema it started
// from. A test takes fingerprint() of the current database, damages it through exec() or
// makeOldSchema(), calls DB_CHECK_AND_UPDATE and takes the fingerprint again. Three side effects
// are watched as well: panels() counts the busy notices since set-up, formats() grows when a table
// is altered, and shown holds the messages. The fingerprint has to be taken before the damage, as
// it is the only record of the target.
class SchemaUpgrade : public DmFixture {
protected:
    void SetUp() override
    {
        connect();
        // TDM_db_lookup is created without being given a database, so the global pointer has to
        // name the fixture's module before a test runs the upgrade.
        DM_db_m = &dm;
        // The count runs on across tests, so panels() subtracts the value found here.
        panelsBefore = prompt::BusyNotice::ShowCount();
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global does not point to a module that
        // is being closed.
        DM_db_m = nullptr;
        DmFixture::TearDown();
    }

    void exec(const QString &sql) { dm.SQLC_DB.executeImmediate(sql); }
    int panels() const { return prompt::BusyNotice::ShowCount() - panelsBefore; }

    // Columns with type and character length, the named indexes and the
    // catalogue rows: what the upgrade is meant to make equal.
    QStringList fingerprint()
    {
        QStringList out;
        // One sorted text per item, for instance T_MITSUMORI.LOCK_FLG:37:4. Column positions are
        // left out because the upgrade can only append. COALESCE is needed since joining a NULL
        // would make the whole text NULL. Names starting with RDB$ are left out, as the server
        // numbers those itself. A trigger whose source holds kTriggerMark gets a suffix, so an
        // older body under the same name still gives a different list.
        fb::Statement q(dm.SQLC_DB, QString::fromUtf8(
            "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) || ':' || F.RDB$FIELD_TYPE || ':' "
            "|| COALESCE(F.RDB$CHARACTER_LENGTH, 0) "
            "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
            "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
            "UNION ALL SELECT 'index ' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
            "WHERE RDB$INDEX_NAME NOT STARTING WITH 'RDB$' AND RDB$INDEX_NAME NOT STARTING WITH 'PK_' "
            "UNION ALL SELECT 'trigger ' || TRIM(RDB$TRIGGER_NAME) || CASE WHEN RDB$TRIGGER_SOURCE "
            "CONTAINING '%1' THEN ' (ends the record at the save)' ELSE '' END "
            "FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "UNION ALL SELECT 'sequence ' || TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
            "UNION ALL SELECT 'column ' || COL_ID || ' ' || COALESCE(COL_NAME, '-') || ' ' || COALESCE(COL_CAPTION, '-') "
            "FROM T_COLUMN ORDER BY 1").arg(reserved_rows::kTriggerMark));
        q.open();
        while (q.fetch())
            out << q.asString(0);
        return out;
    }
    // Grows with every change of a table's format.
    int formats() { return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM RDB$FORMATS")); }

    // COUNT(*) gives a row even for a missing column, so the fetch needs no check. The catalogue
    // stores unquoted names in capitals, and the arguments have to match that.
    bool hasColumn(const QString &table, const QString &column)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                                   "WHERE RDB$RELATION_NAME = :T AND RDB$FIELD_NAME = :C"));
        q.set(QStringLiteral("T"), table);
        q.set(QStringLiteral("C"), column);
        q.open();
        q.fetch();
        return q.asInt(0) == 1;
    }

    // A database as an older release left it: without what the upgrade adds
    // and with the text columns that were widened later still narrow.
    void makeOldSchema()
    {
        // The order matters: Firebird refuses to drop a table or sequence that a trigger still
        // uses, so triggers go before T_RIREKI_KOMOKU, T_RIREKI_STAMP, GEN_RIREKI_STAMP and
        // T_RESERVED_ROW. Of the list indexes only some are dropped, such as T_MITSUMORI_LIST_ASC
        // without its DESC partner, so the upgrade has to check each index and not just each
        // table.
        for (const char *sql : {
                 "ALTER TABLE T_KAISYA DROP M_FOLDER_ID, DROP S_FOLDER_ID, DROP K_FOLDER_ID, DROP M_FOLDER_FLG, "
                 "DROP S_FOLDER_FLG, DROP K_FOLDER_FLG, DROP INI_KEISYO",
                 "ALTER TABLE T_SEIKYU DROP S_KISEIKYU_TEKIYO, DROP S_KISEIKYU, DROP S_KISEIKYU_TAX, DROP S_KEI_TAX, "
                 "DROP LOCK_FLG",
                 "ALTER TABLE T_KOJI DROP LOCK_FLG, DROP K_SAKI, DROP UPDATE_DATE",
                 "ALTER TABLE T_MITSUMORI DROP LOCK_FLG",
                 "ALTER TABLE T_NYUKIN DROP LOCK_FLG",
                 "ALTER TABLE T_TYUMON DROP LOCK_FLG, DROP JYOKYO_FLG",
                 "DROP TABLE T_LOCK",
                 "DROP TABLE T_NO_LOCK",
                 "ALTER TABLE T_MITSUMORI_SUB DROP MEMO, DROP SYUKEI_NAME",
                 "ALTER TABLE T_SEIKYU_SUB DROP MEMO",
                 "DROP TABLE T_SYUKEI_NAME",
                 "DROP TABLE T_SYUKEI_NAME_PRINT",
                 "ALTER TABLE T_BUZAI DROP SYUKEI_NAME",
                 "ALTER TABLE T_CUSTMOR DROP M_SAKI",
                 "DELETE FROM T_COLUMN WHERE COL_ID IN (122, 215, 736)",
                 "DROP INDEX T_MITSUMORI_SUB_M_ID",
                 "DROP INDEX T_SEIKYU_SUB_S_ID",
                 "DROP INDEX T_TYUMON_SUB_T_ID",
                 "DROP INDEX T_MITSUMORI_M_NO_TEXT",
                 "DROP INDEX T_MITSUMORI_M_NO_VALUE",
                 "DROP INDEX T_SEIKYU_S_NO_TEXT",
                 "DROP INDEX T_SEIKYU_S_NO_VALUE",
                 "DROP INDEX T_MITSUMORI_LIST_ASC",
                 "DROP INDEX T_SEIKYU_LIST_DESC",
                 "DROP INDEX T_TYUMON_LIST_ASC",
                 "DROP INDEX T_TYUMON_LIST_DESC",
                 "DROP TRIGGER T_MITSUMORI_SUB_RIREKI",
                 "DROP TABLE T_RIREKI_KOMOKU",
                 "DROP INDEX T_MITSUMORI_SUB_KOMOKU_NAME",
                 "DROP TRIGGER T_MITSUMORI_SUB_STAMP",
                 "DROP TRIGGER T_MITSUMORI_STAMP",
                 "DROP TRIGGER T_HATTYUSAKI_STAMP",
                 "DROP TABLE T_RIREKI_STAMP",
                 "DROP SEQUENCE GEN_RIREKI_STAMP",
                 "DROP TRIGGER T_MITSUMORI_RESERVED",
                 "DROP TRIGGER T_SEIKYU_RESERVED",
                 "DROP TRIGGER T_TYUMON_RESERVED",
                 "DROP TABLE T_RESERVED_ROW",
             })
            exec(QString::fromUtf8(sql));
        const struct {
            const char *table, *column;
            int oldLength;
        } narrow[] = {
            {"T_MITSUMORI_SUB", "KEIHI_HASU_SYORI", 3}, {"T_SEIKYU_SUB", "KEIHI_HASU_SYORI", 3},
            {"T_KEIYAKU", "JYOKYO_FLG", 10},            {"T_TYUMON", "T_NO", 20},
            {"T_KAISYA", "L_PASSWORD", 20},             {"T_COLUMN", "COL_NAME", 20},
            {"T_XLS_COL", "COL_A", 2},
        };
        // Firebird does not shorten a VARCHAR in place, so the column is dropped and added again
        // with its old length. Its contents are lost and it moves to the end of the table, which
        // the fingerprint does not notice.
        for (const auto &n : narrow) {
            exec(QStringLiteral("ALTER TABLE %1 DROP %2").arg(QLatin1String(n.table), QLatin1String(n.column)));
            exec(QStringLiteral("ALTER TABLE %1 ADD %2 VARCHAR(%3)")
                     .arg(QLatin1String(n.table), QLatin1String(n.column))
                     .arg(n.oldLength));
        }
        // Refills the names lost in the loop above, so that row 7 has 'C7' and the widening meets
        // a filled column.
        exec(QStringLiteral("UPDATE T_COLUMN SET COL_NAME = 'C' || COL_ID"));
    }

    int panelsBefore = 0;
};

TEST_F(SchemaUpgrade, CurrentDatabaseIsLeftAloneWithoutPanelOrMessage)
{
    const QStringList before = fingerprint();
    // The fingerprint alone would miss an ALTER that ends in the same shape; the number of stored
    // formats shows it.
    const int formatsBefore = formats();
    const int lockRows = scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_LOCK"));

    TDM_db_lookup lookup;
    EXPECT_TRUE(lookup.DB_CHECK_AND_UPDATE());

    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(formats(), formatsBefore);
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_LOCK")), lockRows);
    EXPECT_EQ(panels(), 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // An open transaction left behind would make a later schema change refuse to run, as
    // ChangeRefusedWhileATransactionIsOpen shows.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
}

// The reserved-row triggers of the earlier releases (the first dropped the
// record on any update of the row, whoever made it; the second on any
// update by the reserving attachment) take the current form.
TEST_F(SchemaUpgrade, ReservedRowTriggersOfTheEarlierFormsAreReplaced)
{
    const QStringList current = fingerprint();
    // The empty condition gives the older body, which deletes on any update; the second one adds
    // the check of the reserving connection.
    for (const char *condition : {"", " AND (DELETING OR R_ATTACHMENT = CURRENT_CONNECTION)"}) {
        SCOPED_TRACE(condition);
        // %2 fills both the table after FOR and the R_TABLE text, and %3 is the key column of that
        // table. The trigger keeps its name, so the upgrade can recognise the old form by its body
        // only.
        for (const reserved_rows::Kind &k : reserved_rows::Kinds())
            dm.SQLC_DB.executeImmediate(
                QStringLiteral("CREATE OR ALTER TRIGGER %1 FOR %2 ACTIVE AFTER UPDATE OR DELETE POSITION 20 AS BEGIN "
                               "DELETE FROM T_RESERVED_ROW WHERE R_TABLE = '%2' AND R_ID = OLD.%3 AND R_ATTACHMENT IS "
                               "NOT NULL%4; END")
                    .arg(k.trigger, k.table, k.key, QLatin1String(condition)));
        // Guards the test itself: if the old body gave the same fingerprint, the equality after
        // the upgrade would prove nothing.
        ASSERT_NE(fingerprint(), current);
        TDM_db_lookup lookup;
        EXPECT_TRUE(lookup.DB_CHECK_AND_UPDATE());
        // Back at the current form, so the second round also starts from a current database.
        EXPECT_EQ(fingerprint(), current);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(SchemaUpgrade, OldDatabaseIsBroughtToTheCurrentSchemaOnce)
{
    const QStringList current = fingerprint();
    makeOldSchema();
    ASSERT_NE(fingerprint(), current);
    // Lines written before: their item names fill the line history's list,
    // each exact text once.
    exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID) VALUES ('0000000001')"));
    int line = 0;
    // The history trigger is gone at this point, so the upgrade itself has to collect these names.
    // Four lines hold three exact texts. SQL comparison ignores trailing blanks, so a plain
    // DISTINCT would merge "ab" and "ab ", while the expected list keeps both.
    for (const char *name : {"ab", "ab ", "ab", "六角ボルト"})
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('%1', '0000000001', '%2')")
                 .arg(fb::formatId(++line), QString::fromUtf8(name)));
    // The bar after each name makes a trailing blank visible in the expected texts.
    auto names = [this] {
        QStringList out;
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT KOMOKU_NAME || '|' FROM T_RIREKI_KOMOKU ORDER BY 1"));
        q.open();
        while (q.fetch())
            out << q.asString(0);
        return out;
    };

    TDM_db_lookup lookup;
    EXPECT_TRUE(lookup.DB_CHECK_AND_UPDATE());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("ab |"), QStringLiteral("ab|"), QStringLiteral("六角ボルト|")}));
    // Inserted after the upgrade and found without another run, so the history trigger is not just
    // present again but works.
    exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('%1', '0000000001', 'cd')")
             .arg(fb::formatId(++line)));
    EXPECT_TRUE(names().contains(QStringLiteral("cd|")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(panels(), 0);

    // Columns, widths, tables, indexes and catalogue rows as on a new
    // database (the catalogue names, lost when the column was narrowed, aside).
    QStringList upgraded = fingerprint();
    QStringList expected = current;
    // Keeps the first two words: "column 122 SYUKEI_NAME 集計分類" becomes "column 122". The ids are
    // still compared, while names and captions are not; the three added rows are checked in full
    // below.
    auto dropCatalogueNames = [](QStringList &list) {
        for (QString &line : list)
            if (line.startsWith(QLatin1String("column ")))
                line = line.section(QLatin1Char(' '), 0, 1);
    };
    dropCatalogueNames(upgraded);
    dropCatalogueNames(expected);
    EXPECT_EQ(upgraded, expected);

    // The added catalogue rows are complete.
    fb::Statement cat(dm.SQLC_DB, QStringLiteral("SELECT COL_ID, COL_NAME, COL_CAPTION, TABLE_NAME, CSV_IMPORT_LENGTH "
                                                 "FROM T_COLUMN WHERE COL_ID IN (122, 215, 736) ORDER BY COL_ID"));
    // makeOldSchema deleted these three rows, so whatever is read here was written by the upgrade.
    // The last figure is the import length; the 200 of K_SAKI equals the width of that column in
    // T_KOJI.
    cat.open();
    QStringList rows;
    while (cat.fetch())
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(cat.asInt(0))
                    .arg(cat.asString(1), cat.asString(2), cat.asString(3))
                    .arg(cat.asInt(4));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("122 SYUKEI_NAME 集計分類 部材 20"),
                                 QStringLiteral("215 M_SAKI 見積・請求先 顧客 200"),
                                 QStringLiteral("736 K_SAKI 見積・請求先 工事 200")}));

    // The lock settings row, and the folders of the company record.
    fb::Statement lock(dm.SQLC_DB, QStringLiteral("SELECT * FROM T_LOCK"));
    // The table was dropped, so both the table and its row are new. SELECT * ties the expected
    // text to the number and order of the columns: a column added to T_LOCK needs a thirteenth
    // value here.
    lock.open();
    ASSERT_TRUE(lock.fetch());
    QStringList values;
    for (int i = 0; i < lock.columnCount(); ++i)
        values << (lock.isNull(i) ? QStringLiteral("NULL") : lock.asString(i));
    EXPECT_EQ(values.join(QLatin1Char(',')), QStringLiteral("1,NULL,0,0,1,0,0,0,0,0,0,0"));
    // No second row: the table has no primary key that would refuse one.
    EXPECT_FALSE(lock.fetch());
    lock.close();
    // Comparing with the count of all rows demands the folder ids on every company record without
    // assuming how many there are.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_KAISYA WHERE M_FOLDER_ID = '0000000000' "
                                                "AND S_FOLDER_ID = '0000000000' AND K_FOLDER_ID = '0000000000'")),
              scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_KAISYA")));

    // A second start finds nothing to do.
    const QStringList after = fingerprint();
    // An equal fingerprint would not reveal that a step ran again with the same outcome, so
    // formats and panels must stand still too.
    const int formatsAfter = formats();
    const int panelsAfter = panels();
    EXPECT_TRUE(lookup.DB_CHECK_AND_UPDATE());
    EXPECT_EQ(fingerprint(), after);
    EXPECT_EQ(formats(), formatsAfter);
    EXPECT_EQ(panels(), panelsAfter);
    // A repeated insert would leave a second settings row, as nothing in the table prevents it.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_LOCK")), 1);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(SchemaUpgrade, InvoiceTaxIsSplitWhenTheColumnsAreAdded)
{
    // An empty optional stands for NULL. tax is the S_TAX stored before the upgrade, and the last
    // two members are the values expected after it.
    struct Invoice {
        const char *id, *kubun;
        std::optional<double> kojiKei, fukurihi, hikazei, kiseikyu;
        const char *hasu;
        double tax;
        std::optional<double> keiTax, kiseikyuTax;  // expected
    };
    // Where the tax is split, the previous billing gets what the own tax leaves over: 1,500 −
    // 1,000 = 500 and 1,200 − 955 = 245. The two parts thus add up to S_TAX, and no yen is lost to
    // rounding.
    const Invoice invoices[] = {
        // tax-inclusive with previous billing: the contained tax of 11,000 at 10 %
        {"0000000001", "税込", 11000, std::nullopt, std::nullopt, 5000, "切捨て", 1500, 1000, 500},
        // welfare cost added, non-taxable part taken off: 10,500 → 954.5454 → 955
        {"0000000002", "税込", 10000, 1000, 500, 2000, "四捨五入", 1200, 955, 245},
        // tax-exclusive, and tax-inclusive without previous billing: S_TAX as it is
        {"0000000003", "税抜", 11000, std::nullopt, std::nullopt, 3000, "切捨て", 800, 800, std::nullopt},
        {"0000000004", "税込", 11000, std::nullopt, std::nullopt, 0, "切捨て", 700, 700, std::nullopt},
    };
    for (const Invoice &inv : invoices) {
        fb::Statement ins(dm.SQLC_DB, QStringLiteral(
            "INSERT INTO T_SEIKYU (S_ID, TANKA_KUBUN, S_KOJI_KEI, S_H_FUKURIHI, S_HIKAZEI, S_KISEIKYU, TAX_RITSU, "
            "TAX_HASU, S_TAX) VALUES (:S_ID, :K, :KEI, :F, :H, :KI, 10, :HASU, :TAX)"));
        ins.set(QStringLiteral("S_ID"), inv.id);
        ins.set(QStringLiteral("K"), QString::fromUtf8(inv.kubun));
        // Writes NULL for an empty optional, so the upgrade's sums meet real NULL amounts and not
        // zeros.
        auto opt = [&](const char *name, std::optional<double> v) {
            v ? ins.set(QString::fromLatin1(name), *v) : ins.setNull(QString::fromLatin1(name));
        };
        opt("KEI", inv.kojiKei);
        opt("F", inv.fukurihi);
        opt("H", inv.hikazei);
        opt("KI", inv.kiseikyu);
        ins.set(QStringLiteral("HASU"), QString::fromUtf8(inv.hasu));
        ins.set(QStringLiteral("TAX"), inv.tax);
        ins.execute();
    }
    // Dropped only after the rows are in, so the upgrade adds the columns to a table that already
    // holds invoices and has to fill them.
    exec(QStringLiteral("ALTER TABLE T_SEIKYU DROP S_KISEIKYU_TAX, DROP S_KEI_TAX"));

    TDM_db_lookup lookup;
    // Only the first two invoices are tax-inclusive and have previous billing, so two of them need
    // an update of their own. With one statement for the columns and one for the copy this makes
    // four panels.
    EXPECT_TRUE(lookup.DB_CHECK_AND_UPDATE());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    // Add the columns, the plain copy, then one update per tax-inclusive invoice.
    EXPECT_EQ(panels(), 4);

    for (const Invoice &inv : invoices) {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT S_KEI_TAX, S_KISEIKYU_TAX FROM T_SEIKYU WHERE S_ID = :S_ID"));
        q.set(QStringLiteral("S_ID"), inv.id);
        q.open();
        ASSERT_TRUE(q.fetch());
        // Keeps NULL apart from 0: invoices 3 and 4 must have no tax on previous billing at all,
        // not a tax of zero.
        auto read = [&](int col) { return q.isNull(col) ? std::nullopt : std::optional<double>(q.asDouble(col)); };
        EXPECT_EQ(read(0), inv.keiTax) << inv.id;
        EXPECT_EQ(read(1), inv.kiseikyuTax) << inv.id;
    }
}

TEST(InclusiveInvoiceTax, OwnTaxIsRoundedByTheInvoiceMode)
{
    const Money k10000 = Money::fromInt(10000), k10 = Money::fromInt(10), k1500 = Money::fromInt(1500);
    // The expected values follow base × rate / (100 + rate), here 10,000 × 10 / 110 = 909.09. At a
    // rate of −100 the divisor becomes zero, which is why that case expects 0. For a credit,
    // rounding up means toward the larger number, so −909.09 gives −909 and not −910.
    const struct {
        Money base, ritsu;
        QString hasu;
        int64_t own;
    } cases[] = {
        // 10,000 at 10 % contains 909.0909
        {k10000, k10, QStringLiteral("切捨て"), 909},
        {k10000, k10, QStringLiteral("四捨五入"), 909},
        {k10000, k10, QStringLiteral("切上げ"), 910},
        {k10000, k10, QString(), 910},  // no mode: up
        {k10000, k10, QStringLiteral(""), 910},
        // an exact half (60.5 at 10 % contains 5.5)
        {*Money::parse(QStringLiteral("60.5")), k10, QStringLiteral("四捨五入"), 6},
        {*Money::parse(QStringLiteral("60.5")), k10, QStringLiteral("切捨て"), 5},
        // a credit: toward zero, half away from zero, ceiling
        {-k10000, k10, QStringLiteral("切捨て"), -909},
        {-k10000, k10, QStringLiteral("四捨五入"), -909},
        {-k10000, k10, QStringLiteral("切上げ"), -909},
        // a rate of -100 % has no contained tax
        {k10000, Money::fromInt(-100), QStringLiteral("切上げ"), 0},
    };
    for (const auto &c : cases) {
        // The two empty amounts are the welfare cost and the non-taxable part, so c.base alone is
        // the amount that contains the tax.
        const InvoiceTaxSplit split = SplitInclusiveInvoiceTax(c.base, Money(), Money(), c.ritsu, c.hasu, k1500);
        EXPECT_EQ(split.S_KEI_TAX, Money::fromInt(c.own)) << c.base.toShortString().toStdString() << " "
                                                          << c.hasu.toStdString();
        // The remainder of the 1,500: 591 when the own tax is 909, and 2,409 for the credit with
        // −909.
        EXPECT_EQ(split.S_KISEIKYU_TAX, k1500 - Money::fromInt(c.own));
    }
}

TEST_F(SchemaUpgrade, FailingStepStopsWithItsMessagesAndKeepsEarlierSteps)
{
    // Without the folder columns the upgrade has to add them in its first step and fill them with
    // an UPDATE of T_KAISYA in its second.
    exec(QStringLiteral("ALTER TABLE T_KAISYA DROP M_FOLDER_ID, DROP S_FOLDER_ID, DROP K_FOLDER_ID, "
                        "DROP M_FOLDER_FLG, DROP S_FOLDER_FLG, DROP K_FOLDER_FLG"));
    exec(QStringLiteral("ALTER TABLE T_KOJI DROP LOCK_FLG"));  // a later step
    exec(QStringLiteral("CREATE EXCEPTION E_KAISYA_FROZEN 'company record frozen'"));
    // Fires on updates of rows only, so adding the columns still succeeds and the UPDATE that
    // fills them is the step that fails. It needs a row in T_KAISYA to fire at all.
    exec(QStringLiteral("CREATE TRIGGER T_KAISYA_FROZEN FOR T_KAISYA BEFORE UPDATE AS "
                        "BEGIN EXCEPTION E_KAISYA_FROZEN; END"));

    TDM_db_lookup lookup;
    EXPECT_FALSE(lookup.DB_CHECK_AND_UPDATE());

    // In order: the failed statement, the database's own error, and the closing text with the step
    // number. ASSERT is needed because the lines below index into the list.
    ASSERT_EQ(shown.size(), 3) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QLatin1String("UPDATE T_KAISYA SET M_FOLDER_ID = '0000000000'")));
    EXPECT_TRUE(shown[1].contains(QLatin1String("company record frozen"))) << shown[1].toStdString();
    EXPECT_EQ(shown[2], QStringLiteral("更新エラー (2)"));
    EXPECT_EQ(panels(), 2);
    // The failed step must also end its own transaction, or the connection would stay blocked for
    // further changes.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());

    EXPECT_TRUE(hasColumn(QStringLiteral("T_KAISYA"), QStringLiteral("K_FOLDER_FLG")));  // step 1 stays
    // The column exists, yet holds nothing: the effect of the failed UPDATE is gone while the step
    // before it stays.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_KAISYA WHERE M_FOLDER_ID IS NOT NULL")), 0);
    EXPECT_FALSE(hasColumn(QStringLiteral("T_KOJI"), QStringLiteral("LOCK_FLG")));  // later steps not run
}

TEST_F(SchemaUpgrade, ChangeRefusedWhileATransactionIsOpen)
{
    TDM_db_lookup lookup;
    // Opened by the test itself, as a caller with unfinished work would have it. The rollback
    // follows before hasColumn() queries the catalogue.
    dm.SQLC_DB.startTransaction(3);
    EXPECT_FALSE(lookup.SQL_UPDATE_EXEC(QStringLiteral("ALTER TABLE T_KOJI ADD X_TEST VARCHAR(4)")));
    dm.SQLC_DB.rollback();
    // The refusal comes back as the return value alone, unlike a failing statement, which produces
    // messages and counts a panel.
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(panels(), 0);
    EXPECT_FALSE(hasColumn(QStringLiteral("T_KOJI"), QStringLiteral("X_TEST")));
}

TEST_F(SchemaUpgrade, ExistingCatalogueRowIsNotChanged)
{
    // Row 122 exists with values of the user's own and row 215 is missing, so the upgrade has to
    // decide by COL_ID whether to insert.
    exec(QStringLiteral("UPDATE T_COLUMN SET COL_CAPTION = '独自分類', CSV_IMPORT_LENGTH = 10 WHERE COL_ID = 122"));
    exec(QStringLiteral("DELETE FROM T_COLUMN WHERE COL_ID = 215"));

    TDM_db_lookup lookup;
    EXPECT_TRUE(lookup.DB_CHECK_AND_UPDATE());
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_COLUMN WHERE COL_ID = 122 "
                                                "AND COL_CAPTION = '独自分類' AND CSV_IMPORT_LENGTH = 10")),
              1);
    // Counted by id alone, so a standard row inserted beside the edited one would be noticed.
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_COLUMN WHERE COL_ID = 122")), 1);
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_COLUMN WHERE COL_ID = 215")), 1);
    // Row 215 is the only thing missing, hence a single panel.
    EXPECT_EQ(panels(), 1);
}

}  // namespace
