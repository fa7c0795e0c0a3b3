// The document text file without a window: the number format, the estimate
// written and read back in both encodings, the reading rules (names of
// invoices and older versions, codes, rounding words, parents, broken
// records), bad files that change nothing, an invoice file read into an
// estimate, the order variant, and the import as one undo step.
#include "editors/document/document_text.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/text/comma_text.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_writer.h"
#include "tests/editors/document/open_document_fixture.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

namespace {

using doctext::Variant;

// "A,B" -> "\"A\",\"B\"": a header line as the file holds it.
QString quoted(const QString &commaNames)
{
    // Splits on every comma and knows no quoting, so it suits only name lists whose names hold
    // neither commas nor quotes. The Always mode puts quotes around each name, which lets the
    // result be compared with a header line as a whole string.
    return text::CsvLine(commaNames.split(u','), text::CsvQuoting::Always);
}

// The round trip test compares the second line of an exported estimate with this whole list, so
// the order of the names counts as well as their presence. A column added to the export must be
// added here at the same place, and the separate count of 141 changed with it.
const QString kCoverNames = QStringLiteral(
    "M_ID,INSERT_DATE,UPDATE_DATE,M_FOLDER_ID,KOJI_CD,KEIYAKU_FLG,TANKA_M_FLG,M_NO,CUST_ID,CUST_NAME,M_SAKI,KEISYO,"
    "JYOKYO_FLG,FORMAT_CD,KOJI_NAME,KOJI_BASYO,M_DATE,M_BE_NEBIKI_TEKIYO,M_AF_NEBIKI_TEKIYO,M_SUM_UCHIWAKE,"
    "M_BE_NEBIKI,M_KOJI_KEI,M_ROUMUHI,M_H_FUKURIHI,M_KEI,M_HIKAZEI,M_TAX,M_AF_NEBIKI,M_KEI_KOMI,Y_SUM_UCHIWAKE,"
    "Y_ROUMUHI,Y_H_FUKURIHI,Y_KOJI_KEI,Y_KEI,Y_HIKAZEI,Y_TAX,Y_KEI_KOMI,INI_RIEKI_RITSU,M_TITLE,SYAIN_CD,"
    "M_KOMOKU1_STR,M_KOMOKU2_STR,M_KOMOKU3_STR,M_KOMOKU4_STR,M_KOMOKU5_STR,M_KOMOKU6_STR,M_KOMOKU7_STR,"
    "M_KOMOKU8_STR,M_KOMOKU9_STR,M_KOMOKU10_STR,M_KOMOKU1,M_KOMOKU2,M_KOMOKU3,M_KOMOKU4,M_KOMOKU5,M_KOMOKU6,"
    "M_KOMOKU7,M_KOMOKU8,M_KOMOKU9,M_KOMOKU10,M_BIKOU,TAX_RITSU,TAX_HASU,KEI_HASU,TANKA_KUBUN,TAX_PRINT,YUBIN,"
    "ADDRESS1,ADDRESS2,ADDRESS3,ADDRESS4,ADDRESS5,TEL,FAX,TANKA_HOU,MARUME_KETA,MARUME_HASU,ROUMUHI_HOU,"
    "ROUMUHI_RITSU,KENPO_K_RITSU,KAIGO_K_RITSU,KOSEI_K_RITSU,JIDO_K_RITSU,KOYO_K_RITSU,ROSAI_K_RITSU,KENPO_RITSU,"
    "KAIGO_RITSU,KOSEI_RITSU,JIDO_RITSU,KOYO_RITSU,ROSAI_RITSU,HOKENRYO_RITSU,M_H_FUKURIHI_KENPO,"
    "M_H_FUKURIHI_KAIGO,M_H_FUKURIHI_KOSEI,M_H_FUKURIHI_JIDO,M_H_FUKURIHI_KOYO,M_H_FUKURIHI_ROSAI,"
    "Y_H_FUKURIHI_KENPO,Y_H_FUKURIHI_KAIGO,Y_H_FUKURIHI_KOSEI,Y_H_FUKURIHI_JIDO,Y_H_FUKURIHI_KOYO,"
    "Y_H_FUKURIHI_ROSAI,H_FUKURIHI_CALC_FLG,KENPO_STR,KAIGO_STR,KOSEI_STR,JIDO_STR,KOYO_STR,ROSAI_STR,LOCK_FLG,"
    "ADDRESS,KOJI_KEI_RIEKI,KOJI_KEI_RIEKI_RITSU,KEI_RIEKI,KEI_RIEKI_RITSU,KEI_KOMI_RIEKI,KEI_KOMI_RIEKI_RITSU,"
    "ADDRESS1234,Y_KOMOKU1_STR,Y_KOMOKU2_STR,Y_KOMOKU3_STR,Y_KOMOKU4_STR,Y_KOMOKU5_STR,Y_KOMOKU6_STR,"
    "Y_KOMOKU7_STR,Y_KOMOKU8_STR,Y_KOMOKU9_STR,Y_KOMOKU10_STR,Y_KOMOKU1,Y_KOMOKU2,Y_KOMOKU3,Y_KOMOKU4,Y_KOMOKU5,"
    "Y_KOMOKU6,Y_KOMOKU7,Y_KOMOKU8,Y_KOMOKU9,Y_KOMOKU10,Y_BIKOU");
// Compared as a whole with the fifth line of an exported estimate, so order matters here too. The
// position also decides which error a cut record gives: P_M_LINK_ID is the fourth name and
// NODE_LEVEL the fifth.
const QString kLineNames = QStringLiteral(
    "M_SUB_ID,M_ID,M_LINK_ID,P_M_LINK_ID,NODE_LEVEL,CHILD_COUNT,KUBUN_FLG,KOMOKU_NO,KOMOKU_NAME,SHIYO,TEIKA,M_SU,"
    "TANI,NEBIKI_RITSU,M_TANKA,M_KEI,Y_SU,SHIKIRI_RITSU,Y_TANKA,Y_KEI,TEKIYO,HATTYUSAKI_CD,TAX_FLG,M_PRINT_FLG,"
    "HIDE_CHILD_FLG,TENKI_KUBUN,M_SU_SYOKEI,M_SYOKEI,Y_SYOKEI,KEIHI_RITSU,KEIHI_RIEKI_RITSU,KEIHI_MARUME,"
    "KEIHI_HASU_SYORI,ROUMUHI_FLG,TANKA_MARUME,MEMO,SYUKEI_NAME,RIEKI,RIEKI_RITSU,SYOKEI_RIEKI,SYOKEI_RIEKI_RITSU");

TEST(DocumentTextNumbers, GeneralFormatWithFifteenDigits)
{
    // The pairs sit on both sides of the limits. Fifteen significant digits are kept:
    // 1234567.891234567 has seven digits before the point, so eight decimals remain and the last
    // becomes 7. The choice between fixed and exponent form follows the rounding, so
    // 999999999999999.9 turns into 1E15 and not into sixteen digits. An exponent carries no plus
    // sign and no leading zero.
    const struct {
        double v;
        // Also printed as the failure message, since the number itself would hide the digits in
        // question.
        const char *text;
    } cases[] = {
        {1500, "1500"},
        {0.5, "0.5"},
        {12.345, "12.345"},
        {-3, "-3"},
        {0, "0"},
        {0.1 + 0.2, "0.3"},                    // binary noise beyond 15 digits is rounded away
        {0.00001, "0.00001"},                  // the smallest fixed value
        {0.000015, "0.000015"},
        {0.000001, "1E-6"},
        {-0.000001234, "-1.234E-6"},
        {1.5e20, "1.5E20"},
        {1e15, "1E15"},                        // sixteen digits before the point
        {999999999999999, "999999999999999"},  // fifteen still fixed
        {999999999999999.9, "1E15"},           // rounds up to sixteen digits
        {123456789012345.6, "123456789012346"},
        {1234567.891234567, "1234567.89123457"},
        {-1234.5, "-1234.5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(doctext::NumberText(c.v), QString::fromLatin1(c.text)) << c.text;
}

// A file's lines as text (the BOM dropped), and back.
QStringList fileLines(const QString &path)
{
    // A file that cannot be opened gives an empty list. The tests therefore assert the number of
    // lines before they index into the result.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The encoding is found from the bytes, so the same helper serves UTF8 and ANSI exports. The
    // break that ends the file adds no empty entry: an estimate with five lines gives exactly ten
    // entries. A break inside a quoted value would split a record into two entries here.
    return text::SplitLines(text::DecodeUtf8OrCp932(f.readAll()));
}

QByteArray utf8File(const QStringList &lines)
{
    // The last line gets its CRLF too, as in a written file. An empty string at the end of the
    // list therefore becomes a blank line at the end of the file.
    return QByteArray("\xEF\xBB\xBF") + (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// Name -> value of a header and value line.
QHash<QString, QString> row(const QString &names, const QString &values)
{
    const QStringList n = text::SplitCommaText(names), v = text::SplitCommaText(values);
    QHash<QString, QString> out;
    // Stops at the shorter list. A name whose value is missing is not entered, and value() then
    // gives an empty string for it.
    for (qsizetype i = 0; i < n.size() && i < v.size(); ++i)
        out.insert(n[i], v[i]);
    return out;
}

// The tests go through the document class and a real database: rows are put in with SQL, the
// document exports, imports or undoes, and hf, cf, lineValue, shape and column read the outcome
// back. The fixture opens estimate sid(1) before the test body runs. Message texts collect in
// shown, and answer is the reply a question box receives.
class DocumentTextTest : public OpenDocumentFixture {
protected:
    // Masters; the estimate sid(1) with a three-level tree; a second
    // estimate sid(2) to read files into.
    //   基礎 (掘削 (機械), 型枠), 屋根
    void SetUpLines() override
    {
        // The file carries S01, K-01 and H01 where the tables hold ids. Each code differs from its
        // id, so an id found after an import proves that the code was looked up again.
        exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000011', 'S01', '山田')"));
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000021', 'K-01', '新築')"));
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) "
                            "VALUES ('0000000031', 'H01', '鈴木商店')"));
        // Each value tests something. The three rounding columns hold three different words, so a
        // mix-up between them shows. M_DATE has a time of day that the file drops, KOJI_NAME has a
        // comma and quotes, M_BIKOU has a line break, and T_KEI is a value the file must not
        // carry.
        exec(QStringLiteral(
                 "INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, SYAIN_ID, FORMAT_ID, M_FOLDER_ID, INSERT_DATE, "
                 "UPDATE_DATE, M_DATE, KOJI_NAME, M_BIKOU, TAX_HASU, KEI_HASU, MARUME_HASU, TAX_RITSU, LOCK_FLG, "
                 "H_FUKURIHI_CALC_FLG, INI_RIEKI_RITSU, T_KEI) VALUES ('%1', '0007', '0000000021', '0000000011', "
                 "'0000000001', '0000000005', TIMESTAMP '2024-01-02 03:04:05', TIMESTAMP '2024-02-03 04:05:06', "
                 "TIMESTAMP '2024-05-06 13:14:15', '山田邸, \"離れ\"', '一行目' || ASCII_CHAR(13) || ASCII_CHAR(10) "
                 "|| '二行目', '切捨て', '四捨五入', '切上げ', 10, 'ロック', '1', 12.5, 777)")
                 .arg(sid(1)));
        // The cover fields are kept in a table of their own, so an import has two single-row sets
        // to fill besides the lines.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_Y (M_ID, Y_KOMOKU1, Y_BIKOU) VALUES ('%1', '予算1', '予算の備考')")
                 .arg(sid(1)));
        // The arguments are id, parent id, level, name and amount, and a parent of 0 means a top
        // line. The amounts add up through the tree: 400 and 600 make the 1000 of 基礎, and 1000
        // with 50 gives the estimate 1050. The link of a line is its id plus 1000.
        line(101, 0, 0, QStringLiteral("基礎"), 1000);
        line(102, 101, 1, QStringLiteral("掘削"), 400);
        line(105, 102, 2, QStringLiteral("機械"), 400);
        line(103, 101, 1, QStringLiteral("型枠"), 600);
        line(104, 0, 0, QStringLiteral("屋根"), 50);
        // Quantity times price matches the amount already given to the line: 2.5 × 160 is 400, and
        // 2.5 × 100 is 250 on the budget side. A recalculation during the import therefore leaves
        // the expected numbers as they are.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_SU = 2.5, M_TANKA = 160, HATTYUSAKI_ID = '0000000031', "
                            "TEKIYO = 'A,\"B\"', MEMO = 'メモ' || ASCII_CHAR(13) || ASCII_CHAR(10) || '続き', "
                            "Y_SU = 2.5, Y_TANKA = 100, Y_KEI = 250 WHERE M_SUB_ID = '%1'")
                 .arg(sid(105)));
        // 0.5 × 1200 is the 600 that the line was created with.
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_SU = 0.5, M_TANKA = 1200, TANI = 'm2' WHERE M_SUB_ID = '%1'")
                 .arg(sid(103)));

        // Folder, times, number and T_KEI all differ from those of the first estimate, and
        // LOCK_FLG stays null. After an import the tests can tell from the value alone whether a
        // field came from the file or was kept.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_FOLDER_ID, INSERT_DATE, UPDATE_DATE, KOJI_NAME, "
                            "TAX_HASU, KEI_HASU, T_KEI) VALUES ('%1', '0100', '0000000009', TIMESTAMP '2023-03-03 00:00:00', "
                            "TIMESTAMP '2023-04-04 10:00:00', '別の工事', '切捨て', '切捨て', 5)")
                 .arg(sid(2)));
        // Two old lines that an import has to replace. Their ids 201 and 202 and links 1201 and
        // 1202 must not turn up again on the new lines.
        for (int id : {201, 202})
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('%1', '%2', '%3', "
                                "'0000000000', 0, 0, '旧%4', 1, 10, 10)")
                     .arg(sid(id), sid(2), sid(id + 1000))
                     .arg(id));
    }
    void TearDown() override
    {
        // The test framework runs TearDown even when the set-up stopped early, so there may be no
        // document yet.
        if (d)
            d->Close();
        // Comes after Close, so that the document is closed while everything the base fixture
        // provides is still there.
        OpenDocumentFixture::TearDown();
    }

    void openEstimate(int id)
    {
        // Both documents work on the same data module, so the old one is closed before the next is
        // made. Opening also reads the rows afresh, which is how a test makes an SQL change
        // visible to the document.
        d->Close();
        d = std::make_unique<TMitsumoriDocument>(dm, lookup);
        d->OPEN_M_ID = sid(id);
        // A failing ASSERT leaves only this helper, not the test that called it. The test goes on,
        // with the failure recorded.
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        // Messages from before this point are dropped, so a test that counts them sees only its
        // own.
        shown.clear();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString put(const QString &name, const QByteArray &bytes)
    {
        // WriteOnly empties a file that already exists, so a test can use one name for many cases
        // without bytes of an earlier one remaining. The file is closed, and its bytes written
        // out, when the helper returns.
        QFile f(path(name));
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns
        // nothing.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    // The open estimate written with `encoding`.
    QString exported(const QString &name, const QString &encoding = QStringLiteral("UTF8"))
    {
        // WriteDocumentText hands its error back as text. The tests that care about the question
        // before an ANSI export call CSV_EXPORT_SUB instead.
        QString error;
        EXPECT_TRUE(d->WriteDocumentText(path(name), encoding, &error)) << error.toStdString();
        return path(name);
    }

    // Fetched anew at each use, because openEstimate replaces the document behind d.
    ds::Field &hf(const char *name) { return d->Header().FieldByName(QString::fromLatin1(name)); }
    ds::Field &cf(const char *name) { return d->Cover().FieldByName(QString::fromLatin1(name)); }
    // A field of the line named `name`.
    QVariant lineValue(const QString &name, const char *field)
    {
        // The clone has its own position and filter over the same rows. Looking up on Lines()
        // itself would move the current record of the open document and would miss lines that a
        // filter hides.
        ds::ClientDataSet clone;
        clone.CloneCursor(d->Lines(), true);
        // Finds a line by its name, so the names within one test tree have to be unique for the
        // answer to mean one certain line.
        return clone.Lookup(QStringLiteral("KOMOKU_NAME"), name, QString::fromLatin1(field));
    }
    // The tree as "level:name" in tree order.
    QStringList shape()
    {
        // The walk goes depth first, each line followed by its children, so the flat list
        // describes the whole tree. The levels come from the tree nodes and not from the
        // NODE_LEVEL field.
        QStringList out;
        TMitsumoriTree &t = d->VST();
        for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n))
            out << QStringLiteral("%1:%2").arg(t.Level(n)).arg(t.Data(n).R_KOMOKU_NAME);
        return out;
    }
    // One field of every line, unfiltered, in row order.
    QStringList column(const char *field)
    {
        // Each call walks the rows in the same order, so the results for two fields can be matched
        // by index, as the round trip test does with ids, links and estimate ids.
        ds::ClientDataSet clone;
        clone.CloneCursor(d->Lines(), true);
        QStringList out;
        for (clone.First(); !clone.Eof(); clone.Next())
            out << clone.FieldByName(QString::fromLatin1(field)).AsString();
        return out;
    }
    // Everything a failed import must leave: header and cover values, every
    // line's values, the undo stack.
    QStringList state()
    {
        // The order of the parts matters to the undo test: header, cover, lines, then the undo
        // list, and last one entry with the record count and filter. That test cuts off the tail
        // by its length, so a new part belongs before the undo list.
        QStringList out;
        for (ds::ClientDataSet *set : {&d->Header(), &d->Cover()})
            for (ds::Field *f : set->Fields())
                out << f->FieldName() + u'=' + f->AsString();
        // Read through a clone, so lines hidden by a filter are compared as well and the
        // document's own position does not move.
        ds::ClientDataSet clone;
        clone.CloneCursor(d->Lines(), true);
        for (clone.First(); !clone.Eof(); clone.Next()) {
            QStringList values;
            for (ds::Field *f : clone.Fields())
                values << f->AsString();
            out << values.join(u'|');
        }
        out << d->SL_SV_LIST();
        // Taken from the document's own cursor and not from the clone, since only this shows a
        // filter left on after a failed import.
        out << QString::number(d->Lines().RecordCount()) + d->Lines().Filter();
        return out;
    }

    // The framework builds a new fixture object for each test, so each test starts with an empty
    // directory. It is deleted with its files when the object goes.
    QTemporaryDir dir;
};

// ---------------------------------------------------------------- round trip

class DocumentTextRoundTrip : public DocumentTextTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(DocumentTextRoundTrip, AnEstimateComesBackWithNewIdsAndTheSameTree)
{
    // The encoding is given to the export only. The import receives nothing but the path and has
    // to find the encoding from the bytes.
    const QString encoding = QString::fromLatin1(GetParam());
    const QStringList before = shape();
    ASSERT_EQ(before, QStringList({"0:基礎", "1:掘削", "2:機械", "1:型枠", "0:屋根"}));
    const QString file = exported(QStringLiteral("見積No0007.txt"), encoding);

    // The bytes: a BOM for UTF8, CP932 for anything else.
    QFile f(file);
    // Read as raw bytes, because fileLines would hide both the BOM and the encoding.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    if (encoding == u"UTF8") {
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    } else {
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        bool ok = false;
        // Checked in both directions: the bytes decode to the marker without an error, and the
        // encoded marker equals the first bytes of the file.
        EXPECT_TRUE(text::FromCp932(bytes, &ok).startsWith(QStringLiteral("【表紙】\r\n")));
        EXPECT_TRUE(ok);
        EXPECT_TRUE(bytes.startsWith(text::ToCp932(QStringLiteral("【表紙】\r\n"))));
    }
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    const QStringList lines = fileLines(file);
    // Five fixed lines (marker, names, values, marker, names) and one for each of the five
    // estimate lines. The count also proves that no value put a line break into the file.
    ASSERT_EQ(lines.size(), 5 + 5);
    EXPECT_EQ(lines[0], QStringLiteral("【表紙】"));
    EXPECT_EQ(lines[1], quoted(kCoverNames)) << lines[1].toStdString();
    EXPECT_EQ(text::SplitCommaText(lines[1]).size(), 141);
    EXPECT_EQ(lines[3], QStringLiteral("【内訳】"));
    EXPECT_EQ(lines[4], quoted(kLineNames));
    const QHash<QString, QString> cover = row(lines[1], lines[2]);
    EXPECT_EQ(cover.value(QStringLiteral("KOJI_CD")), QStringLiteral("K-01"));
    EXPECT_EQ(cover.value(QStringLiteral("SYAIN_CD")), QStringLiteral("S01"));
    EXPECT_EQ(cover.value(QStringLiteral("FORMAT_CD")), QStringLiteral("001"));
    // The row holds 13:14:15 as well, but only the date is written. That is why the date read back
    // further down stands at midnight.
    EXPECT_EQ(cover.value(QStringLiteral("M_DATE")), QStringLiteral("2024/05/06"));
    EXPECT_EQ(cover.value(QStringLiteral("INI_RIEKI_RITSU")), QStringLiteral("12.5"));
    // A break in a cover value is written as character codes, so the record stays on one line and
    // the break can be restored on reading.
    EXPECT_EQ(cover.value(QStringLiteral("M_BIKOU")), QStringLiteral("一行目#$000D#$000A二行目"));
    // Tested on the raw line, since splitting it would undo the doubling of the quotes.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"山田邸, \"\"離れ\"\"\"")));
    QHash<QString, QString> machine;
    // The record is searched by name, so this part does not depend on the order in which the lines
    // are written.
    for (int i = 5; i < lines.size(); ++i)
        if (row(lines[4], lines[i]).value(QStringLiteral("KOMOKU_NAME")) == u"機械")
            machine = row(lines[4], lines[i]);
    EXPECT_EQ(machine.value(QStringLiteral("HATTYUSAKI_CD")), QStringLiteral("H01"));
    EXPECT_EQ(machine.value(QStringLiteral("M_SU")), QStringLiteral("2.5"));
    EXPECT_EQ(machine.value(QStringLiteral("MEMO")), QStringLiteral("メモ続き"));  // a line value loses its break
    EXPECT_EQ(machine.value(QStringLiteral("TEKIYO")), QStringLiteral("A,\"B\""));

    // Read into the other estimate.
    openEstimate(2);
    // The ids and links of both estimates: the source of the file and the one it is read into. A
    // new line may repeat none of them, or it could not be told from a line that already exists.
    const QSet<QString> oldIds{sid(101), sid(102), sid(103), sid(104), sid(105), sid(201), sid(202)};
    const QSet<QString> oldLinks{sid(1101), sid(1102), sid(1103), sid(1104), sid(1105), sid(1201), sid(1202)};
    ASSERT_TRUE(d->CSV_IMPORT_SUB(file)) << shown.join(u'\n').toStdString();
    // An import without cut values or errors finishes silently.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();

    EXPECT_EQ(shape(), before);
    // The open estimate was number 0100, so the document number does come from the file, unlike
    // the id and the folder.
    EXPECT_EQ(hf("M_NO").AsString(), QStringLiteral("0007"));
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("山田邸, \"離れ\""));
    EXPECT_EQ(hf("M_BIKOU").AsString(), QStringLiteral("一行目\r\n二行目"));
    EXPECT_EQ(hf("M_DATE").AsTimestamp().toDateTime(), QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
    EXPECT_EQ(hf("KOJI_ID").AsString(), QStringLiteral("0000000021"));
    EXPECT_EQ(hf("SYAIN_ID").AsString(), QStringLiteral("0000000011"));
    EXPECT_EQ(hf("FORMAT_ID").AsString(), QStringLiteral("0000000001"));
    EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("切捨て"));
    EXPECT_EQ(hf("KEI_HASU").AsString(), QStringLiteral("四捨五入"));
    EXPECT_EQ(hf("MARUME_HASU").AsString(), QStringLiteral("切上げ"));
    EXPECT_EQ(hf("INI_RIEKI_RITSU").AsFloat(), 12.5);
    EXPECT_EQ(hf("H_FUKURIHI_CALC_FLG").AsString(), QStringLiteral("1"));
    EXPECT_EQ(cf("Y_KOMOKU1").AsString(), QStringLiteral("予算1"));
    EXPECT_EQ(cf("Y_BIKOU").AsString(), QStringLiteral("予算の備考"));
    // The file has an M_ID column too. Taking it over would tie the cover row to the estimate the
    // file came from.
    EXPECT_EQ(cf("M_ID").AsString(), sid(2));
    // Kept from the open estimate: its id, folder, times and lock mark.
    EXPECT_EQ(hf("M_ID").AsString(), sid(2));
    EXPECT_EQ(hf("M_FOLDER_ID").AsString(), QStringLiteral("0000000009"));
    EXPECT_EQ(hf("INSERT_DATE").AsTimestamp().toDateTime(), QDateTime(QDate(2023, 3, 3), QTime(0, 0)));
    EXPECT_EQ(hf("UPDATE_DATE").AsTimestamp().toDateTime(), QDateTime(QDate(2023, 4, 4), QTime(10, 0)));
    // The exported estimate was locked and LOCK_FLG is among the columns of the file, yet the mark
    // must not travel with it. Both the field and the document's own flag are checked.
    EXPECT_TRUE(hf("LOCK_FLG").IsNull());
    EXPECT_FALSE(d->LOCK_FLG);
    // The order totals the database keeps for this estimate are not in the file.
    EXPECT_FALSE(lines[1].contains(QStringLiteral("\"T_KEI\"")));
    // 5 is the value this estimate had before, while the exported one holds 777.
    EXPECT_EQ(hf("T_KEI").AsFloat(), 5);

    // The lines: values back, ids new, links new with the same parents.
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "M_SU").toDouble(), 2.5);
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "M_TANKA").toDouble(), 160);
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "M_KEI").toDouble(), 400);
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "Y_KEI").toDouble(), 250);
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "HATTYUSAKI_ID").toString(), QStringLiteral("0000000031"));
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "TEKIYO").toString(), QStringLiteral("A,\"B\""));
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "MEMO").toString(), QStringLiteral("メモ続き"));
    EXPECT_EQ(lineValue(QStringLiteral("型枠"), "M_SU").toDouble(), 0.5);
    EXPECT_EQ(lineValue(QStringLiteral("型枠"), "TANI").toString(), QStringLiteral("m2"));
    EXPECT_EQ(lineValue(QStringLiteral("基礎"), "M_KEI").toDouble(), 1000);
    // Only the top lines count: 1000 + 50. Adding up all five lines would count the children again
    // and give 2450.
    EXPECT_EQ(hf("M_SUM_UCHIWAKE").AsFloat(), 1050);

    const QStringList ids = column("M_SUB_ID"), links = column("M_LINK_ID"), mIds = column("M_ID");
    ASSERT_EQ(ids.size(), 5);
    // A set drops duplicates, so five entries mean that the five ids differ from each other.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 5);
    EXPECT_EQ(QSet<QString>(links.begin(), links.end()).size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(oldIds.contains(ids[i])) << ids[i].toStdString();
        EXPECT_FALSE(oldLinks.contains(links[i])) << links[i].toStdString();
        // Ids and links are text of ten characters with leading zeros, and a shorter one would not
        // match when compared as text.
        EXPECT_EQ(links[i].size(), 10);
        EXPECT_EQ(mIds[i], sid(2));
    }
    // The links themselves are new, so the parents are checked against the new links of the named
    // lines and not against fixed numbers.
    const QString kiso = lineValue(QStringLiteral("基礎"), "M_LINK_ID").toString();
    EXPECT_EQ(lineValue(QStringLiteral("掘削"), "P_M_LINK_ID").toString(), kiso);
    EXPECT_EQ(lineValue(QStringLiteral("型枠"), "P_M_LINK_ID").toString(), kiso);
    EXPECT_EQ(lineValue(QStringLiteral("機械"), "P_M_LINK_ID").toString(),
              lineValue(QStringLiteral("掘削"), "M_LINK_ID").toString());
    // The import changes only the open document, which then counts as having unsaved changes.
    EXPECT_TRUE(d->DATA_CHANGE_CHECK());
}

// The whole test runs once for each encoding, with a fresh database state each time.
INSTANTIATE_TEST_SUITE_P(Encodings, DocumentTextRoundTrip, ::testing::Values("UTF8", "ANSI"));

// ---------------------------------------------------------------- reading rules

TEST_F(DocumentTextTest, ReadingTranslatesNamesCodesAndWordsAndRejoinsBrokenRecords)
{
    // One file that brings many reading rules together. Names such as TANTO_ID, S_DATE, S_SAKI,
    // NET_SU1 and S_SU stand for estimate columns of other names, and NO_SUCH_COLUMN has to be
    // passed over without an error. The cover has seventeen names and seventeen values, so an
    // added name needs a value at the same place.
    const QStringList file{
        QStringLiteral("【表紙】"),
        quoted(QStringLiteral("M_ID,M_NO,TAX_HASU,KEI_HASU,MARUME_HASU,FORMAT_CD,KOJI_CD,KOJI_NAME,M_BIKOU,TANTO_ID,"
                              "S_DATE,S_SAKI,M_FOLDER_ID,LOCK_FLG,NO_SUCH_COLUMN,Y_KOMOKU1,T_KEI")),
        QStringLiteral("\"9999999999\",\"  \",\"切り捨て\",\"四捨五入\",\"x\",\"002\",\"NONE\",\"a#13#10b\","
                       "\"x#$000D#$000Ay\",\"0000000011\",\"2024/7/8\",\"請求先様\",\"0000000077\",\"ロック\",\"?\",\"\",\"1\""),
        QStringLiteral("【内訳】"),
        quoted(QStringLiteral("M_SUB_ID,M_LINK_ID,P_M_LINK_ID,NODE_LEVEL,KOMOKU_NAME,NET_SU1,HATTYUSAKI_CD,S_SU")),
        // A child before its parent, a parent the file does not hold, an
        // unknown supplier, a record broken inside a quoted value.
        QStringLiteral("\"1\",\"0000000505\",\"0000000506\",\"1\",\"先の子\",\"3\",\"H01\",\"2\""),
        QStringLiteral("\"2\",\"0000000506\",\"0000000000\",\"0\",\"後の親\",\"\",\"ZZZ\",\"\""),
        QStringLiteral("\"3\",\"0000000507\",\"0000000999\",\"1\",\"迷子\",\"\",\"\",\"\""),
        QStringLiteral("\"4\",\"0000000508\",\"0000000506\",\"1\",\"改行"),
        QStringLiteral("あり\",\"\",\"\",\"1.5\""),
        QString(),
    };
    ASSERT_TRUE(d->CSV_IMPORT_SUB(put(QStringLiteral("rules.txt"), utf8File(file))))
        << shown.join(u'\n').toStdString();

    // Cover: an empty value leaves the field; the rest translated.
    EXPECT_EQ(hf("M_NO").AsString(), QStringLiteral("0007"));
    // The file says 9999999999, and its folder 0000000077 is passed over in the same way.
    EXPECT_EQ(hf("M_ID").AsString(), sid(1));
    EXPECT_EQ(hf("M_FOLDER_ID").AsString(), QStringLiteral("0000000005"));
    EXPECT_EQ(hf("LOCK_FLG").AsString(), QStringLiteral("ロック"));  // the open estimate's own mark
    EXPECT_EQ(hf("T_KEI").AsFloat(), 777);                          // its orders' total
    EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("切上げ"));
    EXPECT_EQ(hf("KEI_HASU").AsString(), QStringLiteral("四捨五入"));
    EXPECT_EQ(hf("MARUME_HASU").AsString(), QStringLiteral("切上げ"));
    // The field held 0000000001 before. A code that finds no match clears the id, where an empty
    // value would have left it alone.
    EXPECT_TRUE(hf("FORMAT_ID").IsNull());  // an invoice format is no estimate format
    EXPECT_TRUE(hf("KOJI_ID").IsNull());    // no project with that code
    // The break is accepted in both spellings: #13#10 here and #$000D#$000A in the remark.
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(hf("M_BIKOU").AsString(), QStringLiteral("x\r\ny"));
    EXPECT_EQ(hf("SYAIN_ID").AsString(), QStringLiteral("0000000011"));
    // S_DATE fills the estimate date, and month and day may come without leading zeros.
    EXPECT_EQ(hf("M_DATE").AsTimestamp().toDateTime(), QDateTime(QDate(2024, 7, 8), QTime(0, 0)));
    EXPECT_EQ(hf("M_SAKI").AsString(), QStringLiteral("請求先様"));
    // The estimate had 1 here, and the file has no such column.
    EXPECT_TRUE(hf("H_FUKURIHI_CALC_FLG").IsNull());  // reset unless the file sets it
    EXPECT_EQ(cf("Y_KOMOKU1").AsString(), QStringLiteral("予算1"));

    // Lines.
    EXPECT_EQ(shape(), QStringList({"0:後の親", "1:先の子", "1:改行あり", "0:迷子"}));
    EXPECT_EQ(lineValue(QStringLiteral("先の子"), "Y_SU").toDouble(), 3);
    EXPECT_EQ(lineValue(QStringLiteral("先の子"), "M_SU").toDouble(), 2);
    EXPECT_EQ(lineValue(QStringLiteral("先の子"), "HATTYUSAKI_ID").toString(), QStringLiteral("0000000031"));
    EXPECT_TRUE(lineValue(QStringLiteral("後の親"), "HATTYUSAKI_ID").isNull());
    // The name was broken across two lines of the file. The 1.5 arrives in the eighth column,
    // which shows that the two pieces were joined before the values were assigned.
    EXPECT_EQ(lineValue(QStringLiteral("改行あり"), "M_SU").toDouble(), 1.5);
    // The absent parent 0000000999 and the 0000000000 of 後の親 both end as an empty parent link.
    EXPECT_TRUE(lineValue(QStringLiteral("迷子"), "P_M_LINK_ID").toString().isEmpty());
    EXPECT_TRUE(lineValue(QStringLiteral("後の親"), "P_M_LINK_ID").toString().isEmpty());
    EXPECT_EQ(lineValue(QStringLiteral("先の子"), "P_M_LINK_ID").toString(),
              lineValue(QStringLiteral("後の親"), "M_LINK_ID").toString());
    // The file uses the links 0000000505 to 0000000508. Keeping one of them could join a new line
    // to an unrelated one, so all are replaced.
    for (const QString &link : column("M_LINK_ID"))
        EXPECT_FALSE(link.startsWith(QStringLiteral("00000005"))) << link.toStdString();
}

// ---------------------------------------------------------------- bad files

TEST_F(DocumentTextTest, ABadFileChangesNothingAndSaysWhy)
{
    // Each bad file is this good one with a single change, so the refusal can only come from that
    // change. Index i in the list is line i + 1 in the messages.
    const QStringList good = fileLines(exported(QStringLiteral("good.txt")));
    ASSERT_EQ(good.size(), 10);
    auto with = [&good](int at, const QString &lineText) {
        QStringList l = good;
        l[at] = lineText;
        return utf8File(l);
    };
    // Replaces one value by its column name. Index 2 holds the cover values and takes its names
    // from index 1, while the records from index 5 on take theirs from index 4.
    auto withValue = [&good](int at, const QString &name, const QString &value) {
        QStringList values = text::SplitCommaText(good[at]);
        const QStringList names = text::SplitCommaText(good[at < 4 ? 1 : 4]);
        values[names.indexOf(name)] = value;
        QStringList l = good;
        // Written by the same writer as the file, so quotes inside the other values stay correct.
        l[at] = text::CsvLine(values, text::CsvQuoting::Always);
        return utf8File(l);
    };
    QStringList noMarker = good;
    // Removes the 【内訳】 line, so the line names and records follow directly on the cover values.
    noMarker.removeAt(3);
    // The last record cut off inside its fourth value.
    QStringList cut = good;
    cut[9] = text::CsvLine(text::SplitCommaText(good[9]).mid(0, 3), text::CsvQuoting::Always) + QStringLiteral(",\"00");
    // Only the text. The two BOM bytes are put in front in the case itself, and FF FE fits the
    // bytes in memory on a little-endian machine.
    const QString utf16 = good.join(QStringLiteral("\r\n"));

    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"wrong first line", with(0, QStringLiteral("見積書")), doctext::NotReadableText},
        {"an order file", with(0, QStringLiteral("【注文書・表紙】")), doctext::NotReadableText},
        {"a bad number in a line", withValue(6, QStringLiteral("M_SU"), QStringLiteral("abc")),
         doctext::BadValueText(7, QStringLiteral("見積数量"))},
        {"a bad line count", withValue(8, QStringLiteral("NODE_LEVEL"), QStringLiteral("1.5.2")),
         doctext::BadValueText(9, QStringLiteral("階層"))},
        {"a bad number in the cover", withValue(2, QStringLiteral("TAX_RITSU"), QStringLiteral("十")),
         doctext::BadValueText(3, QStringLiteral("消費税率"))},
        {"a bad date in the cover", withValue(2, QStringLiteral("M_DATE"), QStringLiteral("2024/13/45")),
         doctext::BadValueText(3, QStringLiteral("見積日"))},
        {"a truncated record at the end", utf8File(cut), doctext::BadValueText(10, QStringLiteral("階層"))},
        {"a NUL inside a cover name", with(1, QString(good[1]).replace(QStringLiteral("\"M_DATE\""), QStringLiteral("\"M_D\0ATE\""))),
         doctext::BadNameText(2, text::SplitCommaText(good[1]).indexOf(QStringLiteral("M_DATE")) + 1)},
        {"a NUL inside a line name", with(4, QString(good[4]).replace(QStringLiteral("\"M_SU\""), QStringLiteral("\"M_SU\0\""))),
         doctext::BadNameText(5, text::SplitCommaText(good[4]).indexOf(QStringLiteral("M_SU")) + 1)},
        {"a record before the line marker", utf8File(noMarker), doctext::NotReadableText},
        {"UTF-16", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2),
         doctext::NotReadableText},
        {"only the marker", utf8File({QStringLiteral("【表紙】")}), doctext::NotReadableText},
        {"empty", QByteArray(), doctext::NotReadableText},
    };
    // Taken once, before the loop. A small change left by one case would therefore also show in
    // the cases after it.
    const QStringList before = state();
    const QStringList shapeBefore = shape();
    for (const Case &c : cases) {
        shown.clear();
        EXPECT_FALSE(d->CSV_IMPORT_SUB(put(QStringLiteral("bad.txt"), c.bytes))) << c.what;
        EXPECT_EQ(shown, QStringList{c.message}) << c.what << ": " << shown.join(u'\n').toStdString();
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(shape(), shapeBefore) << c.what;
        // Both flags are raised for the time of an import. One left standing after a refusal would
        // make the document behave as if the import were still running.
        EXPECT_FALSE(d->ON_IMPORT_FLG) << c.what;
        EXPECT_FALSE(dm.ON_CALC_FLG) << c.what;
    }

    shown.clear();
    const QString missing = path(QStringLiteral("missing.txt"));
    EXPECT_FALSE(d->CSV_IMPORT_SUB(missing));
    // A file that cannot be opened has its own message with the path, apart from the ones about
    // its content.
    EXPECT_EQ(shown, QStringList{doctext::ReadBusyText(missing)});
    EXPECT_EQ(state(), before);

    // The good file still reads afterwards.
    shown.clear();
    // Proves that thirteen refusals and a missing file left nothing behind that blocks a later
    // import.
    EXPECT_TRUE(d->CSV_IMPORT_SUB(path(QStringLiteral("good.txt")))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(shape(), shapeBefore);
}

// A column name with a NUL character inside matches no column: each kind
// of file refuses it, naming the line and the column, rather than leaving
// that column's values out.
TEST(DocumentTextParse, ANulInsideAColumnNameIsRefusedWithItsLineAndColumn)
{
    using V = doctext::Variant;
    // Pairs a kind of file with its first line. Estimates and invoices begin with the same marker,
    // so the variant has to be passed to Parse and cannot be read from that line.
    struct Kind {
        V variant;
        const char *marker;
    };
    const Kind kinds[] = {{V::Estimate, "【表紙】"}, {V::Invoice, "【表紙】"}, {V::Order, "【注文書・表紙】"}};
    auto file = [](const char *marker, const QString &coverNames, const QString &lineNames) {
        return utf8File({QString::fromUtf8(marker), coverNames, QStringLiteral("\"件名\",\"10\""),
                         QStringLiteral("【内訳】"), lineNames, QStringLiteral("\"床\",\"2\",\"1\"")});
    };
    const QString cover = QStringLiteral("\"KOJI_NAME\",\"TAX_RITSU\"");
    const QString lines = QStringLiteral("\"KOMOKU_NAME\",\"SU\",\"NODE_LEVEL\"");
    struct Case {
        const char *what;
        QString cover, lines;
        QString error;  // empty: read
    };
    // BadNameText takes the line and the column, both counted from 1. The NUL sits in the middle
    // of a name, at its start, or makes up the whole name, and the clean case proves that the
    // frame around them is readable for each kind.
    const Case cases[] = {
        {"clean names", cover, lines, {}},
        {"a cover name", QStringLiteral("\"KOJI_NAME\",\"TAX\0_RITSU\""), lines, doctext::BadNameText(2, 2)},
        {"a line name", cover, QStringLiteral("\"KOMOKU_NAME\",\"SU\",\"\0NODE_LEVEL\""), doctext::BadNameText(5, 3)},
        {"a name of NULs", QStringLiteral("\"\0\0\",\"TAX_RITSU\""), lines, doctext::BadNameText(2, 1)},
    };
    for (const Kind &k : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.marker) + " " + c.what);
            doctext::ParsedFile parsed;
            QString error;
            // Parse must succeed exactly when no error is expected, and the next check makes sure
            // that a success leaves the error text empty.
            EXPECT_EQ(doctext::Parse(file(k.marker, c.cover, c.lines), k.variant, parsed, &error), c.error.isEmpty());
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST_F(DocumentTextTest, AnImportFailingAfterTheOldLinesWentPutsThemBack)
{
    // Made from the open estimate itself, so the content is good and the replaced procedure is the
    // only thing that can fail.
    const QString file = exported(QStringLiteral("good.txt"));
    // The line ids fail only once the old lines have been taken out.
    exec(QStringLiteral("ALTER PROCEDURE STR_GET_M_SUB_ID RETURNS (NEW_ID INTEGER) AS BEGIN NEW_ID = 1 / 0; END"));
    // The procedure divides by zero when it is called, so nothing has failed yet and this is the
    // state the import has to restore.
    const QStringList before = state();
    const QStringList shapeBefore = shape();
    shown.clear();
    EXPECT_FALSE(d->CSV_IMPORT_SUB(file));
    ASSERT_EQ(shown.size(), 1);
    // Only the beginning is compared, because the cause follows the fixed text.
    EXPECT_TRUE(shown.first().startsWith(doctext::NotReadableText)) << shown.first().toStdString();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(shape(), shapeBefore);
    // Taking the lines out and putting them back must not count as an edit, or closing would ask
    // to save an estimate that nobody changed.
    EXPECT_FALSE(d->DATA_CHANGE_CHECK());
}

// Lines whose values each fit but whose sum is beyond the range of amounts:
// the import is refused with the range message and the estimate stands as
// before (its lines, header, tree and undo list), nothing left to save.
TEST_F(DocumentTextTest, AnImportWhoseLinesSumBeyondTheRangePutsEverythingBack)
{
    // Each amount is 900000000000000 and passes on its own, but together they make
    // 1800000000000000. The failure therefore comes only when the totals are formed, after the new
    // lines and the changed KOJI_NAME are in place.
    const QStringList file{
        QStringLiteral("【表紙】"), quoted(QStringLiteral("KOJI_NAME")), QStringLiteral("\"変わる\""),
        QStringLiteral("【内訳】"), quoted(QStringLiteral("M_LINK_ID,P_M_LINK_ID,NODE_LEVEL,KOMOKU_NAME,M_SU,M_TANKA,M_KEI")),
        QStringLiteral("\"1\",\"\",\"0\",\"一\",\"1\",\"900000000000000\",\"900000000000000\""),
        QStringLiteral("\"2\",\"\",\"0\",\"二\",\"1\",\"900000000000000\",\"900000000000000\""),
    };
    const QStringList before = state();
    const QStringList shapeBefore = shape();
    shown.clear();
    EXPECT_FALSE(d->CSV_IMPORT_SUB(put(QStringLiteral("wide.txt"), utf8File(file))));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(doctext::NotReadableText)) << shown.first().toStdString();
    // The cause stands at the end, so the user learns that the sum is at fault and not the format
    // of the file.
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("金額が扱える範囲を超えています。"))) << shown.first().toStdString();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(shape(), shapeBefore);
    EXPECT_FALSE(d->DATA_CHANGE_CHECK());
    // The import flag has to fall on this late way out as well as on the early refusals.
    EXPECT_FALSE(d->ON_IMPORT_FLG);
}

// ---------------------------------------------------------------- undo

TEST_F(DocumentTextTest, AnImportIsOneUndoStep)
{
    // Only two cover columns and one line, so the undo has to bring back fields the file overwrote
    // as well as a tree of five lines that it replaced with one.
    const QStringList file{
        QStringLiteral("【表紙】"), quoted(QStringLiteral("M_NO,KOJI_NAME")), QStringLiteral("\"0999\",\"新しい工事\""),
        QStringLiteral("【内訳】"), quoted(QStringLiteral("M_LINK_ID,P_M_LINK_ID,NODE_LEVEL,KOMOKU_NAME,M_KEI")),
        QStringLiteral("\"1\",\"\",\"0\",\"新しい行\",\"7\""),
    };
    const QStringList before = state();
    const QStringList shapeBefore = shape();
    const QString noBefore = hf("M_NO").AsString();
    ASSERT_TRUE(d->CSV_IMPORT_SUB(put(QStringLiteral("one.txt"), utf8File(file))));
    EXPECT_EQ(shape(), QStringList{"0:新しい行"});
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("新しい工事"));

    // The undo asks before it discards an import, and the test box answers with this value.
    answer = MessageBox::Result::Yes;
    // A single call has to restore header, cover and lines together. If the import had left
    // several steps, the comparisons below would meet a state halfway.
    ASSERT_TRUE(d->A_UNDO());
    EXPECT_EQ(shape(), shapeBefore);
    EXPECT_EQ(hf("M_NO").AsString(), noBefore);
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("山田邸, \"離れ\""));
    EXPECT_EQ(cf("Y_KOMOKU1").AsString(), QStringLiteral("予算1"));
    QStringList after = state();
    // The undo stack itself is not part of the comparison.
    after = after.mid(0, after.size() - d->SL_SV_LIST().size() - 1);
    EXPECT_EQ(after, before.mid(0, after.size()));
}

// Values longer than their column are cut to it, and the import says so
// once: the first cut value's line and column and how many were cut.
TEST_F(DocumentTextTest, AnImportThatCutsValuesSaysSoOnce)
{
    // Far longer than the columns it goes into, so the same text serves for the name and for
    // SHIYO.
    const QString longName = QString(1000, QChar(u'長'));
    const QStringList file{
        QStringLiteral("【表紙】"), quoted(QStringLiteral("M_NO,KOJI_NAME")), QStringLiteral("\"0999\",\"工事\""),
        QStringLiteral("【内訳】"), quoted(QStringLiteral("M_LINK_ID,P_M_LINK_ID,NODE_LEVEL,KOMOKU_NAME,SHIYO")),
        QStringLiteral("\"1\",\"\",\"0\",\"短い\",\"\""),
        QStringLiteral("\"2\",\"\",\"0\",\"%1\",\"\"").arg(longName),
        QStringLiteral("\"3\",\"\",\"0\",\"短い\",\"%1\"").arg(longName),
    };
    shown.clear();
    ASSERT_TRUE(d->CSV_IMPORT_SUB(put(QStringLiteral("long.txt"), utf8File(file)))) << shown.join(u'\n').toStdString();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("文字数が多すぎる値を2件、入る長さまで切り詰めました。\r\n\r\n最初の値：7行　項目"));
    // The cut stays: the first 400 characters.
    EXPECT_TRUE(column("KOMOKU_NAME").contains(longName.left(400)));

    // A file that fits says nothing.
    shown.clear();
    // The first six entries make a complete file whose only record has short values.
    const QStringList fits{file[0], file[1], file[2], file[3], file[4], file[5]};
    ASSERT_TRUE(d->CSV_IMPORT_SUB(put(QStringLiteral("short.txt"), utf8File(fits))));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

// An ANSI export of an estimate with values CP932 lacks (a cover value and
// a line's name) asks first: "いいえ" writes nothing and shows nothing
// more, "はい" writes UTF-8, and the file read into another estimate gives
// the values whole. Without a question to ask the core refuses.
TEST_F(DocumentTextTest, AnAnsiExportWithValuesOutsideCp932AsksUtf8OrNothing)
{
    // Both characters need two UTF-16 units each, so these values also prove that the message
    // names one whole character, such as U+1F600, and not two halves.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = '喫茶😀' WHERE M_ID = '%1'").arg(sid(1)));
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '𠮷野家の屋根' WHERE M_SUB_ID = '%1'").arg(sid(104)));
    openEstimate(1);
    const QString file = path(QStringLiteral("ansi.txt"));

    answer = MessageBox::Result::No;
    EXPECT_FALSE(d->CSV_EXPORT_SUB(file, QStringLiteral("ANSI")));
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();  // the question, no error after it
    // The two values are counted together, one on the cover and one in a line. The entries that
    // follow give the place, the character and the full value.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("2 件"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("表紙「KOJI_NAME」　文字「😀」(U+1F600)　喫茶😀")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("行目「KOMOKU_NAME」　文字「𠮷」(U+20BB7)　𠮷野家の屋根")))
        << shown[0].toStdString();
    // The question comes before the file is created, so a refusal does not leave an empty or
    // partial file.
    EXPECT_FALSE(QFile::exists(file));

    // Calls the writer directly, below the document and its question. There it must return an
    // error, as it has nobody to ask about changing the encoding.
    doctext::Codes codes(dm);
    QString error;
    EXPECT_FALSE(doctext::WriteFile(Variant::Estimate, doctext::SetsOf(dm, Variant::Estimate), codes, file,
                                    QStringLiteral("ANSI"), &error));
    EXPECT_EQ(error, doctext::Cp932RefusedText);
    EXPECT_FALSE(QFile::exists(file));

    answer = MessageBox::Result::Yes;
    shown.clear();
    ASSERT_TRUE(d->CSV_EXPORT_SUB(file, QStringLiteral("ANSI")));
    EXPECT_EQ(shown.size(), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ANSI was asked for, but after the consent the file starts with the UTF-8 BOM, by which the
    // import recognises it.
    EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF"));
    f.close();

    openEstimate(2);
    ASSERT_TRUE(d->CSV_IMPORT_SUB(file)) << shown.join(u'\n').toStdString();
    EXPECT_EQ(hf("KOJI_NAME").AsString(), QStringLiteral("喫茶😀"));
    EXPECT_TRUE(column("KOMOKU_NAME").contains(QStringLiteral("𠮷野家の屋根"))) << column("KOMOKU_NAME").join(u',').toStdString();

    // An estimate CP932 holds is written in CP932 without a question.
    openEstimate(2);
    // 髙 is one of the vendor characters that CP932 has beyond the JIS standard set. It must pass
    // without a question, so the check has to follow CP932 itself.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = '髙橋邸' WHERE M_ID = '%1'").arg(sid(1)));
    exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '屋根' WHERE M_SUB_ID = '%1'").arg(sid(104)));
    openEstimate(1);
    ASSERT_TRUE(d->CSV_EXPORT_SUB(file, QStringLiteral("ANSI")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    // The same path held the UTF-8 file from before, so decoding it as CP932 also proves that the
    // export replaced the content.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    bool ok = false;
    EXPECT_TRUE(text::FromCp932(f.readAll(), &ok).contains(QStringLiteral("髙橋邸")));
    EXPECT_TRUE(ok);
}

// A look-alike in a remark (¥1,000 would come back as \1,000 from an ANSI
// file) is asked about like a character CP932 lacks: "いいえ" writes no
// file, "はい" writes UTF-8 and the remark and line name read back whole.
TEST_F(DocumentTextTest, AnAnsiExportWithLookAlikesAsksAndReadsBackUnchanged)
{
    const QString file = path(QStringLiteral("look-alike.txt"));
    // Each character goes through a complete round of refusal, consent and reading back, since one
    // that slips through would come back changed without any message.
    for (const char16_t *c : {u"¥", u"〜", u"−", u"¢", u"£", u"¬", u"‖", u"—"}) {
        const QString lookAlike = QString::fromUtf16(c);
        SCOPED_TRACE(lookAlike.toStdString());
        const QString remark = QStringLiteral("値引") + lookAlike + QStringLiteral("1,000");
        // The database is changed behind the document, so the estimate has to be opened again
        // before the export can see it.
        exec(QStringLiteral("UPDATE T_MITSUMORI SET M_BIKOU = '%1' WHERE M_ID = '%2'").arg(remark, sid(1)));
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '屋根%1' WHERE M_SUB_ID = '%2'")
                 .arg(lookAlike, sid(104)));
        openEstimate(1);
        // Removes the file of the previous round. Without this the check that a refusal writes
        // nothing would find the old one.
        QFile::remove(file);

        answer = MessageBox::Result::No;
        EXPECT_FALSE(d->CSV_EXPORT_SUB(file, QStringLiteral("ANSI")));
        ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
        // One count for the remark and one for the line name, both holding the same character.
        EXPECT_TRUE(shown[0].contains(QStringLiteral("2 件"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("表紙「M_BIKOU」　文字「%1」").arg(lookAlike)))
            << shown[0].toStdString();
        EXPECT_FALSE(QFile::exists(file));

        answer = MessageBox::Result::Yes;
        ASSERT_TRUE(d->CSV_EXPORT_SUB(file, QStringLiteral("ANSI")));
        openEstimate(2);
        ASSERT_TRUE(d->CSV_IMPORT_SUB(file)) << shown.join(u'\n').toStdString();
        EXPECT_EQ(hf("M_BIKOU").AsString(), remark);
        EXPECT_TRUE(column("KOMOKU_NAME").contains(QStringLiteral("屋根") + lookAlike))
            << column("KOMOKU_NAME").join(u',').toStdString();
    }
}

// ---------------------------------------------------------------- invoices

TEST_F(DocumentTextTest, AnInvoiceFileReadsIntoAnEstimate)
{
    // FORMAT_ID is an invoice format, and the date has a time of day. The columns begin with S_
    // where those of an estimate begin with M_, which is what the import has to translate.
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_DATE, S_SAKI, S_BIKOU, S_BE_NEBIKI, FORMAT_ID, "
                        "TAX_HASU, KEI_HASU, S_KISEIKYU, TAX_RITSU) VALUES ('%1', 'S-1', TIMESTAMP '2024-09-10 "
                        "11:00:00', '請求先', '請求の備考', 100, '0000000002', '四捨五入', '切捨て', 5, 10)")
             .arg(sid(1)));
    // The link is the id plus 2000, and a parent of 0 becomes the id that stands for none. The
    // last argument holds four SQL values in one text, for S_SU, S_TANKA, S_KEI and S_SYOKEI, so
    // NULL can be passed as well.
    auto invoiceLine = [this](int id, int parent, int level, const QString &name, const QString &values) {
        exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, S_SU, S_TANKA, S_KEI, S_SYOKEI) VALUES ('%1', '%2', '%3', "
                            "'%4', %5, 0, '%6', %7)")
                 .arg(sid(id), sid(1), sid(id + 2000), parent ? sid(parent + 2000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name, values));
    };
    invoiceLine(301, 0, 0, QStringLiteral("請求工事"), QStringLiteral("1, 600, 600, NULL"));
    invoiceLine(302, 301, 1, QStringLiteral("請求明細"), QStringLiteral("3, 200, 600, 600"));
    invoiceLine(303, 0, 0, QStringLiteral("請求その他"), QStringLiteral("2, 25, 50, NULL"));
    // The open document handles the estimate only, so the test opens the two invoice sets itself
    // before the writer can read from them.
    dm.CDS_SEIKYU->Params()[QStringLiteral("S_ID")] = sid(1);
    dm.CDS_SEIKYU->Open(dm.SQLC_DB);
    dm.CDS_SEIKYU_SUB->Params()[QStringLiteral("S_ID")] = sid(1);
    dm.CDS_SEIKYU_SUB->Open(dm.SQLC_DB);
    doctext::Codes codes(dm);
    QString error;
    const QString file = path(QStringLiteral("請求No.txt"));
    ASSERT_TRUE(doctext::WriteFile(Variant::Invoice, doctext::SetsOf(dm, Variant::Invoice), codes, file,
                                   QStringLiteral("ANSI"), &error))
        << error.toStdString();
    const QStringList lines = fileLines(file);
    ASSERT_EQ(lines.size(), 5 + 3);
    EXPECT_EQ(text::SplitCommaText(lines[1]).size(), 102) << lines[1].toStdString();
    EXPECT_EQ(text::SplitCommaText(lines[4]).size(), 30);
    // The code is written to the file as it should be. That FORMAT_ID is null after the import is
    // thus a decision of the reading side.
    EXPECT_EQ(row(lines[1], lines[2]).value(QStringLiteral("FORMAT_CD")), QStringLiteral("002"));

    ASSERT_TRUE(d->CSV_IMPORT_SUB(file)) << shown.join(u'\n').toStdString();
    EXPECT_EQ(hf("M_DATE").AsTimestamp().toDateTime(), QDateTime(QDate(2024, 9, 10), QTime(0, 0)));
    EXPECT_EQ(hf("M_SAKI").AsString(), QStringLiteral("請求先"));
    EXPECT_EQ(hf("M_BIKOU").AsString(), QStringLiteral("請求の備考"));
    EXPECT_EQ(hf("M_BE_NEBIKI").AsFloat(), 100);
    EXPECT_EQ(hf("TAX_HASU").AsString(), QStringLiteral("四捨五入"));
    EXPECT_TRUE(hf("FORMAT_ID").IsNull());
    EXPECT_EQ(hf("M_NO").AsString(), QStringLiteral("0007"));  // no estimate number in an invoice
    EXPECT_EQ(shape(), QStringList({"0:請求工事", "1:請求明細", "0:請求その他"}));
    // Quantity, price and amount arrive in the M_ columns: 3 × 200 is 600.
    EXPECT_EQ(lineValue(QStringLiteral("請求明細"), "M_SU").toDouble(), 3);
    EXPECT_EQ(lineValue(QStringLiteral("請求明細"), "M_TANKA").toDouble(), 200);
    EXPECT_EQ(lineValue(QStringLiteral("請求明細"), "M_KEI").toDouble(), 600);
    EXPECT_EQ(lineValue(QStringLiteral("請求その他"), "M_KEI").toDouble(), 50);
    EXPECT_EQ(lineValue(QStringLiteral("請求明細"), "P_M_LINK_ID").toString(),
              lineValue(QStringLiteral("請求工事"), "M_LINK_ID").toString());
    for (const QString &id : column("M_ID"))
        EXPECT_EQ(id, sid(1));
}

// ---------------------------------------------------------------- orders

TEST_F(DocumentTextTest, AnOrderFileReadsBackIntoTheOrderOnly)
{
    // An order has two formats, and they get different ids so that a swap between H_FORMAT_ID and
    // U_FORMAT_ID shows.
    exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HATTYUSAKI_ID, H_FORMAT_ID, U_FORMAT_ID, "
                        "HAKKO_DATE, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, SYAIN_ID) VALUES ('%1', '%2', 'T-1', "
                        "'0000000031', '0000000003', '0000000004', TIMESTAMP '2024-10-11 09:00:00', '注文工事', 10, "
                        "'切捨て', '切捨て', '0000000011')")
             .arg(sid(1), sid(1)));
    // The amounts are 2 × 300.5 = 601 and 10 × 1.25 = 12.5. arg() writes a double with six
    // significant digits, so new values have to fit into that. The last argument fills both places
    // of %8, which gives the two link columns the same value.
    for (const auto &[id, name, su, tanka] : {std::tuple{401, "配管", 2.0, 300.5}, std::tuple{402, "継手", 10.0, 1.25}})
        exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_ID, T_SUB_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI, "
                            "M_LINK_ID, T_LINK_ID) VALUES ('%1', '%2', '%3', '%4', %5, %6, %7, '%8', '%8')")
                 .arg(sid(1), sid(id), sid(1), QString::fromUtf8(name))
                 .arg(su)
                 .arg(tanka)
                 .arg(su * tanka)
                 .arg(sid(id + 1000)));
    // References to the data module's own sets. ReadFile changes these same sets, so the checks
    // after it need no new query.
    ds::ClientDataSet &hdr = *dm.CDS_TYUMON, &sub = *dm.CDS_TYUMON_SUB;
    hdr.Params()[QStringLiteral("T_ID")] = sid(1);
    hdr.Open(dm.SQLC_DB);
    sub.Params()[QStringLiteral("T_ID")] = sid(1);
    sub.Open(dm.SQLC_DB);
    doctext::Codes codes(dm);
    QString error;
    const QString file = path(QStringLiteral("注文No.txt"));
    ASSERT_TRUE(doctext::WriteFile(Variant::Order, doctext::SetsOf(dm, Variant::Order), codes, file,
                                   QStringLiteral("UTF8"), &error))
        << error.toStdString();
    const QStringList lines = fileLines(file);
    ASSERT_EQ(lines.size(), 5 + 2);
    EXPECT_EQ(lines[0], QStringLiteral("【注文書・表紙】"));
    EXPECT_EQ(text::SplitCommaText(lines[1]).size(), 52);
    EXPECT_EQ(lines[4], quoted(QStringLiteral("M_ID,T_ID,T_SUB_ID,KOMOKU_NO,KOMOKU_NAME,SHIYO,SU,TANI,T_TANKA,TEKIYO,"
                                              "T_KEI,T_SYOKEI,M_LINK_ID,KUBUN_FLG,BIKOU,TAX_FLG,T_LINK_ID,P_T_LINK_ID,"
                                              "NODE_LEVEL,CHILD_COUNT")));
    const QHash<QString, QString> cover = row(lines[1], lines[2]);
    // Each of the two formats is written with its own code.
    EXPECT_EQ(cover.value(QStringLiteral("H_FORMAT_CD")), QStringLiteral("003"));
    EXPECT_EQ(cover.value(QStringLiteral("U_FORMAT_CD")), QStringLiteral("004"));
    EXPECT_EQ(cover.value(QStringLiteral("HATTYUSAKI_CD")), QStringLiteral("H01"));
    EXPECT_EQ(cover.value(QStringLiteral("HAKKO_DATE")), QStringLiteral("2024/10/11"));

    // The order changed, then the file read back.
    hdr.Edit();
    hdr.FieldByName(QStringLiteral("T_NO")).SetAsString(QStringLiteral("変更"));
    hdr.FieldByName(QStringLiteral("HATTYUSAKI_ID")).Clear();
    hdr.FieldByName(QStringLiteral("H_FORMAT_ID")).Clear();
    hdr.Post();
    // Orders are read by calling ReadFile directly, so an error comes back in the text and not in
    // a message box.
    ASSERT_TRUE(doctext::ReadFile(Variant::Order, dm, codes, file, &error)) << error.toStdString();
    // The open order keeps its own number, estimate and id.
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("T_NO")).AsString(), QStringLiteral("変更"));
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("T_ID")).AsString(), sid(1));
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString(), QStringLiteral("0000000031"));
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("H_FORMAT_ID")).AsString(), QStringLiteral("0000000003"));
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("U_FORMAT_ID")).AsString(), QStringLiteral("0000000004"));
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("SYAIN_ID")).AsString(), QStringLiteral("0000000011"));
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("HAKKO_DATE")).AsTimestamp().toDateTime(),
              QDateTime(QDate(2024, 10, 11), QTime(0, 0)));
    // Still two: the old lines are replaced, not added to.
    ASSERT_EQ(sub.RecordCount(), 2);
    for (const auto &[name, su, tanka, link] :
         {std::tuple{"配管", 2.0, 300.5, 1401}, std::tuple{"継手", 10.0, 1.25, 1402}}) {
        // The ids of the order lines are given out anew, unlike their links, which must keep
        // pointing at the same estimate lines.
        const QVariant subId = sub.Lookup(QStringLiteral("KOMOKU_NAME"), QString::fromUtf8(name), QStringLiteral("T_SUB_ID"));
        EXPECT_NE(subId.toString(), sid(401)) << name;
        EXPECT_NE(subId.toString(), sid(402)) << name;
        EXPECT_EQ(subId.toString().size(), 10) << name;
        auto value = [&](const char *field) {
            return sub.Lookup(QStringLiteral("KOMOKU_NAME"), QString::fromUtf8(name), QString::fromLatin1(field));
        };
        EXPECT_EQ(value("SU").toDouble(), su) << name;
        EXPECT_EQ(value("T_TANKA").toDouble(), tanka) << name;
        EXPECT_EQ(value("T_KEI").toDouble(), su * tanka) << name;
        EXPECT_EQ(value("T_ID").toString(), sid(1)) << name;
        EXPECT_EQ(value("M_LINK_ID").toString(), sid(link)) << name;  // link columns copied as they are
        EXPECT_EQ(value("T_LINK_ID").toString(), sid(link)) << name;
    }

    // An estimate file is no order file: the order stays as it is.
    const QString estimate = exported(QStringLiteral("見積.txt"));
    // A new mark in the order. If the wrong file changed the header after all, this value would be
    // gone.
    hdr.Edit();
    hdr.FieldByName(QStringLiteral("T_NO")).SetAsString(QStringLiteral("そのまま"));
    hdr.Post();
    // Emptied first, so the text compared below can only come from this call.
    error.clear();
    EXPECT_FALSE(doctext::ReadFile(Variant::Order, dm, codes, estimate, &error));
    EXPECT_EQ(error, doctext::NotOrderText);
    EXPECT_EQ(hdr.FieldByName(QStringLiteral("T_NO")).AsString(), QStringLiteral("そのまま"));
    EXPECT_EQ(sub.RecordCount(), 2);
    // And an order file is no estimate file.
    shown.clear();
    // The other direction goes through the document, which reports with a message box. It gives
    // the general text for unreadable files, while the order side has a text of its own.
    EXPECT_FALSE(d->CSV_IMPORT_SUB(file));
    EXPECT_EQ(shown, QStringList{doctext::NotReadableText});
}

}  // namespace
