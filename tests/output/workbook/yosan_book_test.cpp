// The default execution-budget workbook on the fixed template, read back
// from the written file: the cover with its profit formulas on the fixed
// cells, sheet names from the headings, the line formulas by kind with
// their range starts, the page fill and page breaks, the tree as displayed,
// and books that LibreOffice recalculates and prints.
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "output/workbook/template_book.h"
#include "output/workbook/yosan_book.h"
#include "tests/output/print/budget_fixture.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <pugixml.hpp>

namespace {

// One sheet of a written book as stored: formulas, cached values, breaks.
class StoredSheet {
public:
    StoredSheet(const QString &book, const QString &sheet)
    {
        pugi::xml_document wb, rels;
        wb.load_string(xlsx_books::readEntry(book, "xl/workbook.xml").c_str());
        rels.load_string(xlsx_books::readEntry(book, "xl/_rels/workbook.xml.rels").c_str());
        std::string rid, path;
        for (pugi::xml_node s : wb.child("workbook").child("sheets").children("sheet"))
            if (QString::fromUtf8(s.attribute("name").value()) == sheet)
                rid = s.attribute("r:id").value();
        for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
            if (rid == r.attribute("Id").value())
                path = std::string("xl/") + r.attribute("Target").value();
        found_ = !path.empty();
        if (found_)
            doc_.load_string(xlsx_books::readEntry(book, path).c_str());
    }
    bool found() const { return found_; }
    pugi::xml_node cell(const QString &ref) const
    {
        return doc_.select_node(("//c[@r='" + ref.toStdString() + "']").c_str()).node();
    }
    QString formula(const QString &ref) const { return QString::fromUtf8(cell(ref).child("f").text().get()); }
    double cached(const QString &ref) const { return cell(ref).child("v").text().as_double(); }
    QString text(const QString &ref, const QStringList &shared) const
    {
        const pugi::xml_node c = cell(ref);
        if (QByteArray(c.attribute("t").value()) == "s")
            return shared.value(c.child("v").text().as_int());
        if (QByteArray(c.attribute("t").value()) == "inlineStr")
            return QString::fromUtf8(c.child("is").child("t").text().get());
        return QString::fromUtf8(c.child("v").text().get());
    }
    int lastRow() const
    {
        int last = 0;
        for (pugi::xpath_node r : doc_.select_nodes("//sheetData/row"))
            last = std::max(last, r.node().attribute("r").as_int());
        return last;
    }
    // 1-based rows that begin a page.
    std::vector<int> breaks() const
    {
        std::vector<int> out;
        for (pugi::xpath_node b : doc_.select_nodes("//rowBreaks/brk"))
            out.push_back(b.node().attribute("id").as_int() + 1);
        return out;
    }

private:
    pugi::xml_document doc_;
    bool found_ = false;
};

QStringList sharedStrings(const QString &book)
{
    pugi::xml_document doc;
    doc.load_string(xlsx_books::readEntry(book, "xl/sharedStrings.xml").c_str());
    QStringList out;
    for (pugi::xml_node si : doc.child("sst").children("si")) {
        QString s;
        for (pugi::xpath_node t : si.select_nodes(".//t"))
            s += QString::fromUtf8(t.node().text().get());
        out << s;
    }
    return out;
}

QStringList sheetNames(const QString &book)
{
    xlsx::TXlsx b;
    b.ReadBook(book);
    QStringList names;
    for (int i = 0; i < b.SheetCount(); ++i)
        names << b.SheetName2(i);
    b.CloseBook();
    return names;
}

// Opens `book` in LibreOffice (formulas recalculated on load) and saves it
// as `filter` ("xlsx:Calc MS Excel 2007 XML", "pdf") in `outDir`; the path
// written, empty when the program is missing or failed.
QString throughLibreOffice(const QString &book, const QString &outDir, const QString &filter, const QString &ext)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    QTemporaryDir work;
    QDir(work.path()).mkpath(QStringLiteral("profile/user"));
    QFile xcu(work.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
    if (!xcu.open(QIODevice::WriteOnly))
        return {};
    xcu.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)");
    xcu.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), work.path());
    p.setProcessEnvironment(env);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                          QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                      QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, book});
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        return {};
    const QString out = QDir(outDir).filePath(QFileInfo(book).completeBaseName() + u'.' + ext);
    return QFileInfo::exists(out) ? out : QString();
}

}  // namespace

class YosanBookTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        TMainSettings &s = settings::Current();
        saved = s;
        s.SHEET_NAME_NO = QStringLiteral("True");
        s.SHEET_NAME_KOMOKU = QStringLiteral("True");
        s.SHEET_NAME_KIKAKU = QStringLiteral("False");
        s.LINK_COLOR = 0xFF0000;
        header(QStringLiteral("KEI_HASU = '四捨五入'"));
    }
    void TearDown() override
    {
        settings::Current() = saved;
        BudgetFixture::TearDown();
    }
    // The columns of a line by its 1-based position in the fixture.
    void line(int n, const QString &assignments)
    {
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET %1 WHERE M_SUB_ID = '%2'")
                 .arg(assignments)
                 .arg(80000 + n, 10, 10, QLatin1Char('0')));
    }
    // Writes the loaded budget per heading (or as displayed); the book's path.
    QString write(bool oneSheet, bool asDisplayed = false, const QString &name = QStringLiteral("b.xlsx"))
    {
        settingsRow(oneSheet ? QStringLiteral("DF_KAI_PAGE_FLG = NULL") : QStringLiteral("DF_KAI_PAGE_FLG = '○'"));
        TF_xls_m job;
        job.CALL = QStringLiteral("実行予算書");
        job.OUT_FILE = dir.filePath(name);
        if (asDisplayed)
            job.A_YOSAN2(model, QStringLiteral("2024/03/10"));
        else
            job.A_YOSAN(model, QStringLiteral("2024/03/10"));
        return job.OUT_FILE;
    }

    QTemporaryDir dir;
    TMainSettings saved;
};

// ---- Sheet names ----

TEST(YosanSheetNames, HeadingNamesBySettingsCleanedAndCut)
{
    TMainSettings &s = settings::Current();
    const TMainSettings saved = s;
    s.SHEET_NAME_NO = QStringLiteral("True");
    s.SHEET_NAME_KOMOKU = QStringLiteral("True");
    s.SHEET_NAME_KIKAKU = QStringLiteral("False");
    const QString forty = QString(39, u'あ') + QStringLiteral("x");
    const QString pair = QStringLiteral("\U00020BB7");  // one character, two UTF-16 units
    const struct {
        QString no, name, spec, expected;
    } cases[] = {
        {QStringLiteral("3"), QStringLiteral("仮設工事"), QStringLiteral("足場"), QStringLiteral("3仮設工事")},
        {QString(), forty, QString(), QString(31, u'あ')},
        {QString(), QString(30, u'あ') + pair + QStringLiteral("いう"), QString(), QString(30, u'あ') + pair},
        {QStringLiteral("1"), QStringLiteral("仮設\t工事\r\n北\n棟"), QString(), QStringLiteral("1仮設工事北\n棟")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tplbook::HeadingSheetName(c.no, c.name, c.spec), c.expected) << c.name.toStdString();
    s.SHEET_NAME_NO = QStringLiteral("False");
    s.SHEET_NAME_KOMOKU = QStringLiteral("False");
    EXPECT_EQ(tplbook::HeadingSheetName(QStringLiteral("3"), QStringLiteral("仮設工事"), QString()), QString());
    s = saved;
}

TEST(YosanSheetNames, TakenRefusedAndEmptyNamesGetTheDefaultName)
{
    xlsx::TXlsx b;
    QTemporaryDir d;
    b.NewBook(d.filePath(QStringLiteral("n.xlsx")));
    b.RenameSheet(0, QStringLiteral("内訳"));
    EXPECT_TRUE(tplbook::AddBlockSheet(b, 0, QStringLiteral("3仮設工事"), false));
    EXPECT_EQ(b.SheetName(), QStringLiteral("3仮設工事"));
    for (const QString &name : {QStringLiteral("3仮設工事"), QStringLiteral("a[b]:c"), QString()}) {
        const int before = b.SheetCount();
        EXPECT_TRUE(tplbook::AddBlockSheet(b, 0, name, false));
        EXPECT_EQ(b.SheetCount(), before + 1);
        EXPECT_EQ(b.SheetNo(), before);
        EXPECT_NE(b.SheetName(), name);
        EXPECT_FALSE(b.SheetName().isEmpty());
    }
    // the continuous list goes on on its sheet
    EXPECT_FALSE(tplbook::AddBlockSheet(b, 0, QStringLiteral("3仮設工事"), true));
    EXPECT_EQ(b.SheetName(), QStringLiteral("3仮設工事"));
    EXPECT_TRUE(tplbook::AddBlockSheet(b, 0, QStringLiteral("A'棟"), false));
    EXPECT_EQ(b.SheetName(), QStringLiteral("A'棟"));
    EXPECT_EQ(xlsx::SheetPrefix(b.SheetName()), QStringLiteral("'A''棟'!"));
    b.Discard();
}

TEST_F(YosanBookTest, HeadingSheetsAreNamedFromTheirHeadings)
{
    std::vector<Line> ls = {{QStringLiteral("仮設工事"), 0}, {QStringLiteral("足場"), 1},
                            {QStringLiteral("仮設工事"), 0}, {QStringLiteral("養生"), 1},
                            {QStringLiteral("A''棟\t外壁"), 0}, {QStringLiteral("塗装"), 1}};
    lines(ls);
    line(1, QStringLiteral("KOMOKU_NO = '3'"));
    line(3, QStringLiteral("KOMOKU_NO = '3'"));
    load();
    const QString book = write(false);
    const QStringList names = sheetNames(book);
    ASSERT_EQ(names.size(), 5) << names.join(u',').toStdString();
    EXPECT_EQ(names[0], QStringLiteral("表紙"));
    EXPECT_EQ(names[1], QStringLiteral("内訳一覧"));
    EXPECT_EQ(names[2], QStringLiteral("3仮設工事"));
    EXPECT_NE(names[3], QStringLiteral("3仮設工事"));  // the same name again: the default name
    EXPECT_EQ(names[4], QStringLiteral("A'棟外壁"));
    EXPECT_FALSE(names.contains(QStringLiteral("内訳")));
    const QStringList shared = sharedStrings(book);
    const StoredSheet heading(book, names[4]);
    EXPECT_EQ(heading.text(QStringLiteral("B4"), shared), QStringLiteral("A'棟\t外壁"));
    EXPECT_EQ(heading.text(QStringLiteral("A4"), shared), QStringLiteral("9999999999"));
    EXPECT_EQ(heading.text(QStringLiteral("B5"), shared), QStringLiteral("塗装"));
}
