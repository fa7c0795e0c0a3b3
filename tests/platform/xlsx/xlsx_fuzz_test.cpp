// Fuzzing the workbook reader: damaged books (one XML part mutated, or the
// raw package bytes) are read, filled and written like a template, and what
// the layer writes must read back. Refusing a book with the layer's own error
// is fine; a crash, a sanitizer report or any other exception is not.
// A longer run by hand: QV_FUZZ_SECONDS=600 ctest -L fuzz
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_books.h"
#include "tests/support/fuzz.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using xlsx::TXlsx;
using xlsx::XlsxError;
using namespace xlsx_books;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One operation; the layer refusing it does not stop the ones after it.
void attempt(const std::function<void()>& op)
{
    try {
        op();
    } catch (const XlsxError&) {
    }
}

// What the output code does with a template, in small: variables and names,
// attributes, rows and columns, sheets, a picture, then the write.
void fillAndWrite(const QString& in, const QString& out, const QString& png)
{
    TXlsx book;
    book.OpenBook(out, in);
    const int sheets = book.SheetCount();
    for (int s = 0; s < sheets; ++s) {
        book.SetSheetNo(s);
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 6; ++c) {
                auto cell = book.Pos(c, r);
                (void)cell.GetValue();
                (void)cell.GetStr();
                (void)cell.GetAttrNo();
            }
    }
    book.SetSheetNo(0);
    attempt([&] { book.Cell(QStringLiteral("TOTAL")).PutDouble(12345.5); });
    attempt([&] { (void)book.Cell(QStringLiteral("LOCALNAME")).GetStr(); });
    attempt([&] { book.Cell(QStringLiteral("**KOJI")).PutStr(QStringLiteral("改修工事")); });
    attempt([&] { book.Cell(QStringLiteral("**M_DATE")).PutDate(46000); });
    attempt([&] { book.Cell(QStringLiteral("D6"), 1, 1).PutFunc(QStringLiteral("=SUM(D1:D6)*2"), 3); });
    attempt([&] {
        auto a = book.Pos(1, 1, 3, 4).Attr();
        a.PutFontStyle(1);
        a.PutLineTop(1, 0x80000008);
        a.PutBackColor(0x00FFFF);
        a.PutFormat(QStringLiteral("#,##0;[赤]-#,##0"));
        a.PutPosHorz(22);
    });
    attempt([&] { book.Pos(2, 2).Picture().AddImage(png, 3.0, 2.0, 20.0, QVariant()); });
    attempt([&] { book.RowCopy(2, 13); });
    attempt([&] { book.RowInsert(3, 4); });
    attempt([&] { book.RowDelete(1, 2); });
    attempt([&] { book.ColDelete(1, 1); });
    attempt([&] { book.SetColWidth(2, 20); });
    attempt([&] { book.SetColHidden(4, true); });
    attempt([&] { book.SetAutoFilter(QStringLiteral("A1:C5")); });
    attempt([&] { book.SetLandscape(true); });
    if (sheets > 1) {
        book.SetSheetNo(1);
        attempt([&] { book.RowInsert(0, 2); });
        attempt([&] { book.Cell(QStringLiteral("8")).PutBreak(true); });
    }
    attempt([&] {
        const int copy = book.CopySheet(0, book.SheetCount());
        book.RenameSheet(copy, QStringLiteral("写し"));
        book.SetSheetNo(copy);
        book.RowDelete(0, 1);
        if (book.SheetCount() > 2)
            book.DelSheet(1);
    });
    book.CloseBook();
}

TEST(XlsxFuzz, DamagedBooksAreRefusedOrWrittenNeverCrash)
{
    // in memory where the system has such a folder: the run writes a book per input
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                          ? QStringLiteral("/dev/shm/qv-xlsx-fuzz-XXXXXX")
                          : QDir::temp().filePath(QStringLiteral("qv-xlsx-fuzz-XXXXXX")));
    ASSERT_TRUE(dir.isValid());
    // left behind when the run dies, with the input that killed it in in.xlsx
    std::fprintf(stderr, "fuzz: work folder %s\n", qPrintable(dir.path()));
    const QString in = dir.filePath(QStringLiteral("in.xlsx"));
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    const QString png = dir.filePath(QStringLiteral("seal.png"));
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(png));

    // The books mutated part by part: a template as a spreadsheet program
    // saves it (values, shared and rich strings, styles, merges, names,
    // shared and cross-sheet formulas, a page break, a picture), and the
    // same after a pass through the layer.
    Parts base = withDrawing(templateParts());
    {
        // the ranges the layer moves with rows, and the other kinds of cells
        std::string& s1 = base["xl/worksheets/sheet1.xml"];
        auto put = [&](const std::string& before, const std::string& text) { s1.insert(s1.find(before), text); };
        put("</sheetData>", "<row r=\"8\"><c r=\"A8\" t=\"b\"><v>1</v></c><c r=\"B8\" t=\"e\"><v>#DIV/0!</v></c>"
                            "<c r=\"C8\" t=\"str\"><f t=\"array\" ref=\"C8:D8\">A1&amp;\"様\"</f><v>見積書様</v></c></row>");
        put("<mergeCells", "<autoFilter ref=\"A1:D7\"/>");
        put("<pageMargins", "<conditionalFormatting sqref=\"D6:D7 B2\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
                            "operator=\"greaterThan\"><formula>$D$6*2</formula></cfRule></conditionalFormatting>"
                            "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"C4\"><formula1>0</formula1>"
                            "</dataValidation></dataValidations>"
                            "<hyperlinks><hyperlink ref=\"A1\" location=\"'内訳'!A1\"/></hyperlinks>");
    }
    ASSERT_TRUE(writeZip(in, base));
    fillAndWrite(in, out, png);
    const Parts written = readParts(out);
    ASSERT_FALSE(written.empty());
    const std::vector<const Parts*> books = {&base, &written};

    QByteArrayList seeds;
    for (const Parts* p : books) {
        // raw packages, deflated and stored
        ASSERT_TRUE(writeZip(in, *p));
        seeds << fileBytes(in);
        ASSERT_TRUE(writeZip(in, *p, true));
        seeds << fileBytes(in);
    }
    // part seeds: the first byte picks the book and the part, the rest is its text
    std::vector<std::pair<const Parts*, std::string>> partNames;
    for (const Parts* p : books)
        for (const auto& [name, text] : *p)
            if (name.size() > 4 && (name.ends_with(".xml") || name.ends_with(".rels")))
                partNames.emplace_back(p, name);
    ASSERT_LT(partNames.size(), size_t('P'));  // part seeds never start as a package does
    for (size_t i = 0; i < partNames.size(); ++i)
        seeds << QByteArray(1, char(i)) + QByteArray::fromStdString(partNames[i].first->at(partNames[i].second));

    uint64_t refused = 0, rewritten = 0, unreadable = 0;
    qint64 slowest = 0;
    auto target = [&](const QByteArray& input) {
        QElapsedTimer clock;
        clock.start();
        auto timed = qScopeGuard([&] { slowest = std::max(slowest, clock.elapsed()); });
        QFile::remove(out);
        if (input.startsWith("PK")) {
            QFile f(in);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
                return;
        } else {
            const auto& [book, name] = partNames[size_t(input.isEmpty() ? 0 : uchar(input[0])) % partNames.size()];
            Parts p = *book;
            p[name] = input.mid(1).toStdString();
            if (!writeZip(in, p, true))
                return;
        }
        try {
            TXlsx reader;
            reader.ReadBook(in);
            for (int s = 0; s < reader.SheetCount(); ++s) {
                reader.SetSheetNo(s);
                (void)reader.Pos(3, 5).GetValue();
                (void)reader.SheetName();
            }
            reader.CloseBook();
        } catch (const XlsxError&) {
        }
        try {
            fillAndWrite(in, out, png);
        } catch (const XlsxError&) {
            ++refused;
            return;
        }
        // what the layer wrote, it reads
        try {
            TXlsx again;
            again.ReadBook(out);
            (void)again.SheetCount();
            ++rewritten;
        } catch (const XlsxError& e) {
            const QString kept = dir.filePath(QStringLiteral("unreadable-%1.xlsx").arg(++unreadable));
            ADD_FAILURE() << "a written book does not read back: " << e.what() << "\n(from " << qPrintable(kept) << ")";
            QFile::copy(in, kept);
            QFile::copy(out, kept + QStringLiteral(".out.xlsx"));
            dir.setAutoRemove(false);
        }
    };

    // one book by hand: QV_XLSX_REPLAY=<file> runs it alone
    if (const QByteArray replay = qgetenv("QV_XLSX_REPLAY"); !replay.isEmpty()) {
        target(fileBytes(QFile::decodeName(replay)));
        return;
    }

    fuzz::Options options;
    options.seconds = 10;
    options.maxLength = 1 << 18;
    options.dictionary = {
        "XFD1", "XFE1", "ZZZZ1", "A0", "XFD1048576", "XFD1048577", "AAAAAAAAAAAAAA1", "ZZZZZZZ99999999999",
        "$A$1", "a1", "A-1", "1A", "<c r=\"", "<row r=\"", "<row>", "<c>", "t=\"s\"", "t=\"str\"", "t=\"b\"",
        "t=\"e\"", "t=\"inlineStr\"", "<v>", "</v>", "<f>", "</f>", "<f t=\"shared\" si=\"0\"/>",
        "<f t=\"array\" ref=\"", "<mergeCell ref=\"", "<col min=\"", " max=\"", "<brk id=\"", "localSheetId=\"",
        "<definedName name=\"", "<xdr:col>", "<xdr:row>", "fontId=\"", "numFmtId=\"", "s=\"", "{{qv:", "}}",
        "<![CDATA[", "]]>", "<!--", "-->", "&amp;", "&#0;", "_x0000_", "'!", "'表紙'!", "#REF!", ":", "$",
        "Target=\"", "../", "/xl/", "r:id=\"", "<sheet name=\"", "<si><t>", "</t></si>", "\xef\xbc\xa1",
    };
    const uint64_t runs = fuzz::Run(seeds, target, options);
    std::fprintf(stderr, "fuzz: %llu books, %llu refused, %llu written and read back; slowest %lld ms\n",
                 static_cast<unsigned long long>(runs), static_cast<unsigned long long>(refused),
                 static_cast<unsigned long long>(rewritten), static_cast<long long>(slowest));
    EXPECT_GT(rewritten, 0u);
}

}  // namespace
