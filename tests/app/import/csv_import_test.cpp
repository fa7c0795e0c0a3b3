// The CSV import without its window, on a fresh database: the per-target
// table against the schema and the catalogue, the column description, the
// conversions and checks of phase one, and the all-or-nothing store.

#include "app/export/list_export.h"
#include "app/import/csv_import.h"
#include "data/modules/dm_db_m.h"
#include "data/schema/schema_columns.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QElapsedTimer>

using namespace csvimport;

namespace {

Request forCall(const QString &call)
{
    Request r;
    r.CALL = call;
    return r;
}

class CsvImportTest : public DialogFixture {
protected:
    QList<MappingRow> catalogue(const QString &call)
    {
        ds::ClientDataSet &cl = *list.CDS_COLUMN_LIST;
        cl.Close();
        cl.Params()[QStringLiteral("TABLE_NAME")] = call;
        cl.Open(dm.SQLC_DB);
        QList<MappingRow> rows = ReadCatalogue(cl);
        cl.Close();
        return rows;
    }
    // The file mapped by its header's captions and imported; cut values
    // are asked about through askCuts (the question's text kept in `asked`)
    // and answered by goOnAtCuts.
    Result import(const QString &call, const QString &file, Request request = {}, const Progress &progress = {})
    {
        request.CALL = call;
        const text::CsvTable header(file, {});
        Importer importer(request, MapHeader(header.Header(), catalogue(call)));
        return importer.Run(dm.SQLC_DB, file, progress, {}, [this](const doc::CutReport &cuts) {
            asked << CutQuestionText(cuts);
            return goOnAtCuts;
        });
    }
    QStringList asked;
    bool goOnAtCuts = true;
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return !s.fetch() ? QStringLiteral("<none>") : s.isNull(0) ? QStringLiteral("<null>") : s.asString(0);
    }
    int rows(const QString &table) { return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM ") + table); }
    int generator(const char *name)
    {
        return scalar(dm.SQLC_DB, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(name)));
    }
    void exec(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.execute();
    }
};

TEST_F(CsvImportTest, EveryStatementAndCatalogueColumnIsAColumnOfItsTable)
{
    for (const Target &t : Targets()) {
        SCOPED_TRACE(t.call.toStdString());
        const SchemaColumns::Table *table = SchemaColumns::FindTable(t.table);
        ASSERT_NE(table, nullptr);
        QStringList names;
        for (const Param &p : t.params) {
            names << p.name;
            const SchemaColumns::Column *c = table->find(p.name);
            ASSERT_NE(c, nullptr) << p.name.toStdString();
            using F = ds::FieldType;
            const bool fits = p.kind == ParamKind::Text        ? c->type == F::WideString
                              : p.kind == ParamKind::Money     ? c->type == F::Float || c->type == F::Currency
                              : p.kind == ParamKind::Integer   ? c->type == F::Integer || c->type == F::SmallInt
                                                               : c->type == F::Timestamp;
            EXPECT_TRUE(fits) << p.name.toStdString();
        }
        for (const auto &constant : t.constants)
            EXPECT_NE(table->find(constant.first), nullptr) << constant.first.toStdString();
        // Each importable catalogue column is a parameter, no longer than its column.
        const QList<MappingRow> columns = catalogue(t.call);
        EXPECT_FALSE(columns.isEmpty());
        for (const MappingRow &r : columns) {
            EXPECT_TRUE(names.contains(r.colName)) << r.colName.toStdString();
            const SchemaColumns::Column *c = table->find(r.colName);
            if (c && c->chars > 0 && !t.lookupOf(r.colName)) {
                EXPECT_LE(r.importLength, c->chars) << r.colName.toStdString();
            }
        }
        EXPECT_EQ(t.params.first().name, t.idParam);
    }
    // The statement inserts every parameter into its column, then the constants.
    const Target *koji = FindTarget(QStringLiteral("工事"));
    ASSERT_NE(koji, nullptr);
    const QString sql = InsertSql(*koji);
    EXPECT_TRUE(sql.startsWith("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD,")) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(":K_SAKI, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)")) << sql.toStdString();
    EXPECT_EQ(FindTarget(QStringLiteral("見積")), nullptr);
}

TEST_F(CsvImportTest, TheDescriptionTypesEachColumnByItsMapping)
{
    using T = text::CsvColumn::Type;
    struct Case {
        MappingRow row;
        QString name;
        T type;
        int width;
    };
    auto mapped = [](const char *name, const char *kubun, int length, const char *header = "h") {
        MappingRow r;
        r.csvStr = QString::fromUtf8(header);
        r.position = 3;
        r.mapped = true;
        r.colName = QLatin1String(name);
        r.colKubun = QString::fromUtf8(kubun);
        r.importLength = length;
        return r;
    };
    MappingRow unmapped;
    unmapped.position = 3;
    const Case cases[] = {
        {unmapped, "kestrel6_col_4", T::Char, 255},
        {mapped("KOMOKU_NAME", "文字列", 255), "h", T::Char, 255},
        {mapped("KOMOKU_NAME", "文字列", 256), "h", T::LongChar, 256},
        {mapped("B_KUBUN_ID", "文字列", 10, "分類"), "分類", T::Char, 200},
        {mapped("SYAIN_ID", "文字列", 10), "h", T::Char, 100},
        {mapped("M_SU", "数値", 20), "h", T::Double, 0},
        {mapped("BIRTH", "日付", 20), "h", T::Char, 100},
        {mapped("X", "他", 20), "h", T::Guess, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.colName.toStdString());
        const text::CsvColumn col = DescribeColumn(c.row);
        EXPECT_EQ(col.name, c.name);
        EXPECT_EQ(col.type, c.type);
        EXPECT_EQ(col.width, c.width);
    }
}

TEST_F(CsvImportTest, ValuesConvertOrStopTheImportAtTheirRecord)
{
    exec(QStringLiteral("DELETE FROM T_BUZAI"));
    exec(QStringLiteral("DELETE FROM T_FORMAT"));
    const QString long201 = QString(201, QChar(0x6F22));  // 備考 takes 200 characters
    struct Case {
        QString call;
        QString file;
        QString failure;  // empty: stored
        QString check;    // a query whose first value is expected
        QString expected;
    };
    const QString fmtHead = QStringLiteral("コードNo,表紙シートに内訳を印刷,内訳行数（表紙）,内訳行数（内訳）\r\n");
    const Case cases[] = {
        {"部材", "コードNo,見積単価,定価\r\nA1,\"\\1,234\",\r\n", "",
         "SELECT CAST(M_TANKA * 10000 AS BIGINT) || '/' || COALESCE(CAST(TEIKA AS INTEGER), -1) FROM T_BUZAI "
         "WHERE BUZAI_CD = 'A1'",
         "12340000/-1"},
        {"部材", "コードNo,見積単価\r\nA2,1\r\nA3,abc\r\n", "2行　見積単価のデータを読込めません。\r\n\r\nデータ：　abc", "", ""},
        // Prices that each fit but whose profit rate does not: the material
        // could not be shown again, so the file is refused.
        {"部材", "コードNo,見積単価,実行単価\r\nA6,1,1\r\nA7,0.0001,1000000000\r\n",
         "2行　粗利率：金額が扱える範囲を超えています。", "", ""},
        {"部材", "コードNo,見積単価,実行単価\r\nA8,0.01,1000000000\r\n", "",
         "SELECT CAST(Y_TANKA AS BIGINT) FROM T_BUZAI WHERE BUZAI_CD = 'A8'", "1000000000"},
        {"書式", fmtHead + "F1,,30.0,30\r\n", "1行　内訳行数（表紙）のデータを読込めません。\r\n\r\nデータ：　30.0", "", ""},
        {"書式", fmtHead + "F1,,,0\r\n", "1行　内訳行数（内訳）のデータを読込めません。\r\n\r\nデータ：　0", "", ""},
        {"書式", fmtHead + "F1,○,,30\r\n", "1行　内訳行数（表紙）のデータを読込めません。\r\n\r\nデータ：　", "", ""},
        {"書式", fmtHead + "F2, ,,\"1,000\"\r\n", "",
         "SELECT COALESCE(RECORD_SU1, -1) || '/' || RECORD_SU2 FROM T_FORMAT WHERE FORMAT_CD = 'F2'", "-1/1000"},
        {"社員", "コードNo,生年月日\r\nS1,1980/4/1\r\n", "",
         "SELECT EXTRACT(YEAR FROM BIRTH) * 10000 + EXTRACT(MONTH FROM BIRTH) * 100 + EXTRACT(DAY FROM BIRTH) "
         "FROM T_SYAIN WHERE SYAIN_CD = 'S1'",
         "19800401"},
        {"社員", "コードNo,生年月日\r\nS3,2024/04/01 09:05:30\r\n", "",
         "SELECT EXTRACT(YEAR FROM BIRTH) * 10000 + EXTRACT(MONTH FROM BIRTH) * 100 + EXTRACT(HOUR FROM BIRTH) "
         "FROM T_SYAIN WHERE SYAIN_CD = 'S3'",
         "20240409"},
        {"社員", "コードNo,生年月日\r\nS2,01/04/1980\r\n", "1行　生年月日のデータを読込めません。\r\n\r\nデータ：　01/04/1980", "", ""},
        {"社員", "コードNo,氏名\r\n\"  \",山田\r\n", "1行　コードNoのデータを読込めません。\r\n\r\nデータ：　  ", "", ""},
        {"部材", "コードNo,備考\r\nA4," + long201 + "\r\nA5," + long201.left(200) + "\r\n", "",
         "SELECT LIST(CHAR_LENGTH(TEKIYO)) FROM T_BUZAI WHERE BUZAI_CD IN ('A4', 'A5')", "200,200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const Result r = import(c.call, c.file);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(r.outcome, Outcome::Committed) << r.message.toStdString() << r.engineText.toStdString();
            EXPECT_EQ(text(c.check), c.expected);
        } else {
            EXPECT_EQ(r.outcome, Outcome::RecordFault);
            EXPECT_EQ(r.message, c.failure);
        }
    }
}

TEST_F(CsvImportTest, AFaultOrARefusalStoresNothingAndAStopLeavesTheTableAsItWas)
{
    exec(QStringLiteral("DELETE FROM T_CUSTMOR"));
    const int before = generator("GEN_CUST_ID");
    // Record 3 of 5 has an empty code: nothing is written and no id drawn.
    const QString faulty = QStringLiteral("コードNo,顧客名\r\n1,a\r\n2,b\r\n,c\r\n4,d\r\n5,e\r\n");
    Result r = import(QStringLiteral("顧客"), faulty);
    EXPECT_EQ(r.outcome, Outcome::RecordFault);
    EXPECT_EQ(r.row, 3);
    EXPECT_EQ(r.message, QStringLiteral("3行　コードNoのデータを読込めません。\r\n\r\nデータ：　"));
    EXPECT_EQ(rows("T_CUSTMOR"), 0);
    EXPECT_EQ(generator("GEN_CUST_ID"), before);

    // The database refuses record 4: the three before it go too.
    exec(QStringLiteral("ALTER TABLE T_CUSTMOR ADD CONSTRAINT CK_TEST_NAME CHECK (CUST_NAME <> 'NG')"));
    const QString refused = QStringLiteral("コードNo,顧客名\r\n1,a\r\n2,b\r\n3,c\r\n4,NG\r\n5,e\r\n");
    r = import(QStringLiteral("顧客"), refused);
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, QStringLiteral("4行の読込みに失敗しました。"));
    EXPECT_TRUE(r.engineText.contains("CK_TEST_NAME")) << r.engineText.toStdString();
    EXPECT_EQ(rows("T_CUSTMOR"), 0);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());

    // "中止" in either phase leaves the table unchanged.
    const QString good = QStringLiteral("コードNo,顧客名\r\n1,a\r\n2,b\r\n3,c\r\n");
    for (int stopAt : {2, 5}) {  // units 1..3 check, 4..6 store
        r = import(QStringLiteral("顧客"), good, {}, [stopAt](int done, int total) {
            EXPECT_EQ(total, 6);
            return done < stopAt;
        });
        EXPECT_EQ(r.outcome, Outcome::Aborted);
        EXPECT_EQ(rows("T_CUSTMOR"), 0);
    }

    // Twice the same file: twice the rows, each with an id of its own;
    // customers keep their blanks.
    const QString padded = QStringLiteral("コードNo,顧客名\r\n1, 山田 \r\n2,b\r\n");
    ASSERT_EQ(import(QStringLiteral("顧客"), padded).outcome, Outcome::Committed);
    ASSERT_EQ(import(QStringLiteral("顧客"), padded).outcome, Outcome::Committed);
    EXPECT_EQ(rows("T_CUSTMOR"), 4);
    EXPECT_EQ(scalar(dm.SQLC_DB, "SELECT COUNT(DISTINCT CUST_ID) FROM T_CUSTMOR"), 4);
    EXPECT_EQ(text("SELECT FIRST 1 CUST_NAME FROM T_CUSTMOR WHERE CUST_CD = '1'"), QStringLiteral(" 山田 "));

    // A header alone stores nothing.
    r = import(QStringLiteral("顧客"), QStringLiteral("コードNo,顧客名\r\n"));
    EXPECT_EQ(r.outcome, Outcome::NoRecords);
    EXPECT_EQ(rows("T_CUSTMOR"), 4);
}

// A row another workstation holds (here the change stamp a new supplier's
// first save takes) stops the store within its limit with nothing written;
// once the holder is gone the same file goes in.
TEST_F(CsvImportTest, ARowAnotherWorkstationHoldsStopsTheStoreWithinItsLimit)
{
    const QString next = fb::formatId(generator("GEN_HATTYUSAKI_ID") + 1);
    exec(QStringLiteral("INSERT INTO T_RIREKI_STAMP (KIND, ID, STAMP) VALUES ('H', '%1', 0)").arg(next));
    fb::Connection other;
    other.connect(dm.DB_PARAMS);
    other.startTransaction(5);
    other.execute(QStringLiteral("UPDATE T_RIREKI_STAMP SET STAMP = 1 WHERE KIND = 'H' AND ID = '%1'").arg(next));
    const QString file = QStringLiteral("コードNo,発注先名\r\nH1,一\r\nH2,二\r\n");
    Request waitOne;
    waitOne.lockTimeoutSeconds = 1;
    QElapsedTimer clock;
    clock.start();
    Result r = import(QStringLiteral("発注先"), file, waitOne);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(r.outcome, Outcome::Failed) << r.engineText.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("このデータは他のクライアントで保存中です。\r\n"
                                        "しばらくしてから再度インポートしてください。"));
    EXPECT_EQ(rows("T_HATTYUSAKI"), 0);
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());

    other.rollback();
    other.disconnect();
    r = import(QStringLiteral("発注先"), file, waitOne);
    EXPECT_EQ(r.outcome, Outcome::Committed) << r.engineText.toStdString();
    EXPECT_EQ(rows("T_HATTYUSAKI"), 2);
}

TEST_F(CsvImportTest, MappingChecksComeFirst)
{
    Importer none(forCall(QStringLiteral("顧客")), MapHeader({"何か"}, catalogue(QStringLiteral("顧客"))));
    EXPECT_EQ(none.CheckMapping()->message, QStringLiteral("読込む項目の関連付けを行ってください。"));
    Importer noCode(forCall(QStringLiteral("顧客")), MapHeader({"顧客名"}, catalogue(QStringLiteral("顧客"))));
    EXPECT_EQ(noCode.CheckMapping()->message, QStringLiteral("コードNoの関連付けを行ってください。"));
    Importer fine(forCall(QStringLiteral("顧客")), MapHeader({"コードNo"}, catalogue(QStringLiteral("顧客"))));
    EXPECT_FALSE(fine.CheckMapping());
    // Captions match exactly: a trailing blank, a full-width letter or the case keep a header unmapped.
    const QList<MappingRow> rows = MapHeader({"E-mail", "E-mail ", "Ｅ-mail", "e-mail"}, catalogue(QStringLiteral("顧客")));
    EXPECT_TRUE(rows[0].mapped);
    EXPECT_FALSE(rows[1].mapped || rows[2].mapped || rows[3].mapped);
}

TEST_F(CsvImportTest, CategoriesAndMaterialsTakeTheCallersPlaceAndLookedUpNames)
{
    exec(QStringLiteral("DELETE FROM T_BUZAI"));
    Request categories;
    categories.INS_P_B_LINK_ID = QStringLiteral("0000000077");
    categories.INS_NODE_LEVEL = 2;
    ASSERT_EQ(import(QStringLiteral("部材の分類"), QStringLiteral("分類名\r\n試験配管\r\n\r\n"), categories).outcome,
              Outcome::Committed);
    fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT B_KUBUN_ID, B_LINK_ID, B_KUBUN_CD, P_B_LINK_ID, NODE_LEVEL "
                                               "FROM T_B_KUBUN WHERE B_KUBUN_NAME = '試験配管'"));
    s.open();
    ASSERT_TRUE(s.fetch());
    const QString id = s.asString(0);
    EXPECT_EQ(s.asString(1), id);
    EXPECT_EQ(s.asString(2), id);
    EXPECT_EQ(s.asString(3), "0000000077");
    EXPECT_EQ(s.asInt(4), 2);
    EXPECT_FALSE(s.fetch());
    s.close();

    // A category column finds the first category of that name; an unknown
    // name gives NULL; without the column every material takes the caller's.
    lookup.Master_Refresh();
    Request materials;
    materials.INS_B_KUBUN_ID = QStringLiteral("0000000099");
    ASSERT_EQ(import(QStringLiteral("部材"), QStringLiteral("コードNo,分類\r\nM1, 試験配管 \r\nM2,無い分類\r\n"), materials).outcome,
              Outcome::Committed);
    EXPECT_EQ(text("SELECT B_KUBUN_ID FROM T_BUZAI WHERE BUZAI_CD = 'M1'"), id);
    EXPECT_EQ(text("SELECT B_KUBUN_ID FROM T_BUZAI WHERE BUZAI_CD = 'M2'"), "<null>");
    ASSERT_EQ(import(QStringLiteral("部材"), QStringLiteral("コードNo\r\nM3\r\n"), materials).outcome, Outcome::Committed);
    EXPECT_EQ(text("SELECT B_KUBUN_ID FROM T_BUZAI WHERE BUZAI_CD = 'M3'"), "0000000099");
    ASSERT_EQ(import(QStringLiteral("部材"), QStringLiteral("コードNo\r\nM4\r\n")).outcome, Outcome::Committed);
    EXPECT_EQ(text("SELECT B_KUBUN_ID FROM T_BUZAI WHERE BUZAI_CD = 'M4'"), "");  // no caller value: empty, not NULL
}

// Hostile files: what is stored and what the user is told. Cut values are
// listed before anything is stored and stored only when the user goes on;
// a code the cut makes equal to another is a fault of its record; an
// enclosure that swallows later records stops the import at its start;
// empty lines are skipped wherever they stand, and rows keep the numbers a
// spreadsheet shows.
TEST_F(CsvImportTest, HostileFilesSayWhatIsCutCollidesOrIsSwallowed)
{
    exec(QStringLiteral("DELETE FROM T_CUSTMOR"));
    exec(QStringLiteral("DELETE FROM T_BUZAI"));
    exec(QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('9000000001', 'D003000000', 'stored')"));
    const QString long401 = QString(401, QChar(0x6F22));  // 顧客名 takes 400 characters
    const QString head = QStringLiteral("コードNo,顧客名\r\n");
    struct Case {
        const char *what;
        QString call;
        QString file;
        bool goOn;          // the answer to the list of cut values
        Outcome outcome;
        QString message;    // the fault's message, or what the question holds
        QString check;      // a query over what is stored
        QString expected;
    };
    const Case cases[] = {
        {"cut and stored", "顧客", head + "P012345678X," + long401 + "\r\nP2,ok\r\n", true, Outcome::Committed,
         "文字数が多すぎる値が2件あります。読込むと、入る長さまで切り詰めて登録します。\r\n\r\n"
         "1行　コードNo：「P012345678」\r\n1行　顧客名：「" + long401.left(30) + "…」\r\n\r\nこのまま読込みますか？",
         "SELECT LIST(X, ' ') FROM (SELECT CUST_CD || '/' || CHAR_LENGTH(CUST_NAME) AS X FROM T_CUSTMOR "
         "WHERE CUST_CD STARTING 'P' ORDER BY CUST_CD)",
         "P012345678/400 P2/2"},
        {"cut and stopped", "顧客", head + "Q012345678X,a\r\n", false, Outcome::CutsDeclined, "1行　コードNo：「Q012345678」",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'Q'", "0"},
        {"two codes one after the cut", "顧客", head + "C0020000001,a\r\nC0020000002,b\r\n", true, Outcome::RecordFault,
         "1行　コードNoのデータを読込めません。\r\n\r\nデータ：　C0020000001\r\n\r\n"
         "入る長さまで切り詰めると「C002000000」となり、2行のコードと重なります。",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'C'", "0"},
        {"a cut code equal to a stored one", "顧客", head + "D1,a\r\nD0030000009,b\r\n", true, Outcome::RecordFault,
         "2行　コードNoのデータを読込めません。\r\n\r\nデータ：　D0030000009\r\n\r\n"
         "入る長さまで切り詰めると「D003000000」となり、登録済みのコードと重なります。",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'D'", "1"},
        {"a cut code equal to a whole one", "部材", "コードNo,項目\r\nE004000000,a\r\nE0040000001,b\r\n", true,
         Outcome::RecordFault,
         "2行　コードNoのデータを読込めません。\r\n\r\nデータ：　E0040000001\r\n\r\n"
         "入る長さまで切り詰めると「E004000000」となり、1行のコードと重なります。",
         "SELECT COUNT(*) FROM T_BUZAI", "0"},
        {"the same long code twice", "顧客", head + "F0050000001,a\r\nF0050000001,b\r\n", true, Outcome::Committed,
         "1行　コードNo：「F005000000」\r\n2行　コードNo：「F005000000」",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD = 'F005000000'", "2"},
        {"an open quote to the end", "顧客", head + "P006,\"six\r\nP007,seven\r\nP008,eight\r\n", true,
         Outcome::RecordFault,
         "1行　顧客名のデータを読込めません。\r\n\r\n引用符（\"）で始まる値が改行をまたいでファイルの終わりまで続いています。"
         "\r\n引用符が閉じているか確認してください。",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'P00'", "0"},
        {"an open quote closed by a later one", "顧客", head + "G1,a\r\nG2,\"two\r\nG3,\"three\"\r\n", true,
         Outcome::RecordFault,
         "2行　顧客名のデータを読込めません。\r\n\r\n引用符（\"）で始まる値が改行をまたいで後の行まで続いています。"
         "\r\n引用符が閉じているか確認してください。",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'G'", "0"},
        {"empty lines in materials", "部材", "コードNo,項目\r\n\r\nM1,a\r\n\r\n\r\nM2,b\r\n\r\n", true, Outcome::Committed, "",
         "SELECT LIST(BUZAI_CD, ' ') FROM (SELECT BUZAI_CD FROM T_BUZAI ORDER BY BUZAI_CD)", "M1 M2"},
        {"empty lines in customers", "顧客", head + "H1,a\r\n\r\nH2,b\r\n", true, Outcome::Committed, "",
         "SELECT LIST(CUST_CD, ' ') FROM (SELECT CUST_CD FROM T_CUSTMOR WHERE CUST_CD STARTING 'H' ORDER BY 1)", "H1 H2"},
        {"rows counted as a spreadsheet shows them", "顧客", head + "I1,a\r\n\r\n\r\nI2,b\r\n,c\r\n", true,
         Outcome::RecordFault, "5行　コードNoのデータを読込めません。\r\n\r\nデータ：　",
         "SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'I'", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        goOnAtCuts = c.goOn;
        const Result r = import(c.call, c.file);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString() << r.engineText.toStdString();
        if (c.outcome == Outcome::RecordFault) {
            EXPECT_EQ(r.message, c.message);
            EXPECT_TRUE(asked.isEmpty());  // a fault comes before the question
        } else if (!c.message.isEmpty()) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_TRUE(asked[0].contains(c.message)) << asked[0].toStdString();
        } else {
            EXPECT_TRUE(asked.isEmpty());
        }
        EXPECT_EQ(text(c.check), c.expected);
        EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    }

    // More cut values than the question lists: the first five, then the
    // number of the rest.
    {
        asked.clear();
        goOnAtCuts = true;
        QString file = head;
        for (int i = 1; i <= 7; ++i)
            file += QStringLiteral("L%1,").arg(i) + long401 + QStringLiteral("\r\n");
        ASSERT_EQ(import(QStringLiteral("顧客"), file).outcome, Outcome::Committed);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("文字数が多すぎる値が7件あります。"))) << asked[0].toStdString();
        for (int i = 1; i <= 5; ++i)
            EXPECT_TRUE(asked[0].contains(QStringLiteral("%1行　顧客名：「").arg(i))) << i;
        EXPECT_FALSE(asked[0].contains(QStringLiteral("6行")));
        EXPECT_TRUE(asked[0].contains(QStringLiteral("\r\nほか2件\r\n"))) << asked[0].toStdString();
        EXPECT_EQ(text("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'L' AND CHAR_LENGTH(CUST_NAME) = 400"),
                  "7");
    }

    // Blanks around a value are the target's to trim: a value that fits
    // once trimmed is no cut, is not asked about and is stored whole, the
    // code too (and so meets no other code in the cut-code check).
    {
        asked.clear();
        exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME) VALUES ('9000000002', 'N012345', 'x')"));
        const QString pad(12, u' ');
        const Result r = import(QStringLiteral("部材"), QStringLiteral("コードNo,項目\r\n") + pad + QStringLiteral("N012345678") +
                                                            pad + u',' + pad + QStringLiteral("合板") + pad +
                                                            QStringLiteral("\r\n"));
        EXPECT_EQ(r.outcome, Outcome::Committed) << r.message.toStdString() << r.engineText.toStdString();
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
        EXPECT_EQ(text("SELECT LIST(BUZAI_CD || '/' || KOMOKU_NAME, ' ') FROM T_BUZAI "
                       "WHERE BUZAI_CD STARTING 'N0' AND BUZAI_ID <> '9000000002'"),
                  "N012345678/合板");
    }

    // Without a question of its own the import asks through the message
    // box, No its default: nothing is stored unless the user says so.
    requests.clear();
    answers = {MessageBox::Result::No};
    const QString file = head + "J012345678X,a\r\n";
    Importer importer(forCall(QStringLiteral("顧客")), MapHeader({"コードNo", "顧客名"}, catalogue(QStringLiteral("顧客"))));
    EXPECT_EQ(importer.Run(dm.SQLC_DB, file).outcome, Outcome::CutsDeclined);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(requests[0].defaultButton, MessageBox::Result::No);
    EXPECT_TRUE(requests[0].text.contains(QStringLiteral("1行　コードNo：「J012345678」")));
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_CD STARTING 'J'"), "0");
}

// Blank rows (blanks, separators alone, empty enclosures: a spreadsheet's
// empty row) are skipped like empty lines by every target: only the real
// rows are stored and counted, and a fault after them names the row a
// spreadsheet shows.
TEST_F(CsvImportTest, BlankRowsAreSkippedByEveryTarget)
{
    const QString blanks = QStringLiteral("   \r\n,,,\r\n\"\",\"\"\r\n\t, \u3000 \r\n,\r\n");
    struct Case {
        const char *call;
        const char *table;
        const char *code;  // the column the first field fills
        const char *head;
        const char *rest;  // a row's fields after the first
    };
    const Case cases[] = {
        {"部材", "T_BUZAI", "BUZAI_CD", "コードNo,項目", ",a"},
        {"部材の分類", "T_B_KUBUN", "B_KUBUN_NAME", "分類名,x", ",a"},
        {"書式", "T_FORMAT", "FORMAT_CD", "コードNo,x,内訳行数（内訳）", ",a,30"},
        {"顧客", "T_CUSTMOR", "CUST_CD", "コードNo,顧客名", ",a"},
        {"社員", "T_SYAIN", "SYAIN_CD", "コードNo,x", ",a"},
        {"発注先", "T_HATTYUSAKI", "HATTYUSAKI_CD", "コードNo,x", ",a"},
        {"工事", "T_KOJI", "KOJI_CD", "工事No,工事名", ",a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        const QString table = QString::fromUtf8(c.table);
        const QString code = QString::fromUtf8(c.code);
        const int before = rows(table);
        const QString head = QString::fromUtf8(c.head) + QStringLiteral("\r\n");
        const QString rest = QString::fromUtf8(c.rest) + QStringLiteral("\r\n");
        Result r = import(QString::fromUtf8(c.call), head + blanks + "BL1" + rest + blanks + "BL2" + rest + blanks);
        EXPECT_EQ(r.outcome, Outcome::Committed) << r.message.toStdString() << r.engineText.toStdString();
        EXPECT_EQ(r.records, 2);
        EXPECT_EQ(rows(table), before + 2);
        EXPECT_EQ(text(QStringLiteral("SELECT LIST(%1, ' ') FROM (SELECT %1 FROM %2 WHERE %1 STARTING 'BL' ORDER BY 1)")
                           .arg(code, table)),
                  QStringLiteral("BL1 BL2"));

        // nothing but blank rows: nothing to read
        r = import(QString::fromUtf8(c.call), head + blanks);
        EXPECT_EQ(r.outcome, Outcome::NoRecords);
        EXPECT_EQ(rows(table), before + 2);

        // a row with a value is no blank row, and its number counts the blank ones
        if (FindTarget(QString::fromUtf8(c.call))->codeParam == code) {
            r = import(QString::fromUtf8(c.call), head + "BL3" + rest + blanks + " " + rest);
            EXPECT_EQ(r.outcome, Outcome::RecordFault);
            EXPECT_EQ(r.row, 7);
            EXPECT_EQ(rows(table), before + 2);
        }
    }
}

// A customer list exported for the spreadsheet (texts that would run as a
// formula get an apostrophe) is read back by the import unchanged.
TEST_F(CsvImportTest, AnExportedListComesBackUnchanged)
{
    exec(QStringLiteral("DELETE FROM T_CUSTMOR"));
    const QStringList names = {QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), QStringLiteral("+81-3"),
                               QStringLiteral("-1"), QStringLiteral("@SUM(A1)"), QStringLiteral("'=already"),
                               QStringLiteral("''+two"), QStringLiteral("it's"), QStringLiteral("平文")};
    for (int i = 0; i < names.size(); ++i) {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES (:I, :C, :N)"));
        s.set(QStringLiteral("I"), QStringLiteral("90000000%1").arg(i, 2, 10, QLatin1Char('0')));
        s.set(QStringLiteral("C"), QStringLiteral("R%1").arg(i));
        s.set(QStringLiteral("N"), names[i]);
        s.execute();
    }
    ds::ClientDataSet &list = *dm.CDS_Q_CUSTMOR;
    list.Close();
    list.Open(dm.SQLC_DB);
    // Marked for the export as the customer window marks them.
    const std::pair<const char *, const char *> exported[] = {{"CUST_CD", "コードNo"}, {"CUST_NAME", "顧客名"}};
    for (const auto &[field, label] : exported) {
        ds::Field &f = list.FieldByName(QLatin1String(field));
        f.DisplayLabel = QString::fromUtf8(label);
        f.Tag = 1;
    }
    const QStringList lines = ListExport::CsvLines(list);
    for (const auto &e : exported)
        list.FieldByName(QLatin1String(e.first)).Tag = 0;
    list.Close();
    const QString file = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // In the file no text starts as a formula.
    const text::CsvTable written(file, {});
    const int nameColumn = static_cast<int>(written.Header().indexOf(QStringLiteral("顧客名")));
    ASSERT_GE(nameColumn, 0);
    for (int row = 0; row < written.RecordCount(); ++row) {
        const QString cell = written.RawValue(row, nameColumn);
        EXPECT_FALSE(QStringLiteral("=+-@").contains(cell.front())) << cell.toStdString();
    }
    EXPECT_TRUE(file.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"")));

    exec(QStringLiteral("DELETE FROM T_CUSTMOR"));
    ASSERT_EQ(import(QStringLiteral("顧客"), file).outcome, Outcome::Committed);
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT CUST_NAME FROM T_CUSTMOR ORDER BY CUST_CD"));
    q.open();
    QStringList back;
    while (q.fetch())
        back << q.asString(0);
    EXPECT_EQ(back, names);
}

}  // namespace
