// The CSV import without its window, on a fresh database: the per-target
// table against the schema and the catalogue, the column description, the
// conversions and checks of phase one, and the all-or-nothing store.

#include "app/import/csv_import.h"
#include "data/schema/schema_columns.h"
#include "platform/dataset/dataset.h"
#include "tests/app/dialogs/dialog_fixture.h"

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
    // The file mapped by its header's captions and imported.
    Result import(const QString &call, const QString &file, Request request = {}, const Progress &progress = {})
    {
        request.CALL = call;
        const text::CsvTable header(file, {});
        Importer importer(request, MapHeader(header.Header(), catalogue(call)));
        return importer.Run(dm.SQLC_DB, file, progress);
    }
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

}  // namespace
