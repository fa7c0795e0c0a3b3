// The order editor's outputs with the writers the program connects at
// start-up, on the shipped sample templates: the print job of each
// document through the preview, each workbook read back, and a PDF read
// with pdftotext. Each command is reached as a user reaches it: a click on
// the tool button or the menu bar title, then on the entries that open.

#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/tyumon_output_commands.h"

#include "shell/start/windows.h"
#include "platform/db/fbdb.h"
#include "platform/report/report.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/menu_walker.h"

using tyumon::TTyumonOutputCommands;
using window::TOutputCommands;

namespace {

QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
}

QString orderPdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Stands in for the preview window only: notes the title, the pages and
// the text of the PDF the real job made.
class CountingPreview : public TPrintPreview {
public:
    struct Seen {
        QString title;
        int pages = 0;
        QString text;
    };
    explicit CountingPreview(Seen &seen) : seen_(seen) {}
    void SetTITLE1(const QString &t) override { seen_.title = t; }
    QString TITLE1() const override { return seen_.title; }
    void SetPAGE1(int p) override { seen_.pages = p; }
    int PAGE1() const override { return seen_.pages; }
    bool ShowPdf(const QString &pdf) override
    {
        seen_.text = orderPdfText(pdf);
        return true;
    }
    void ShowModal() override {}

private:
    Seen &seen_;
};

// Order T-0077 to 丸山設備: 3 × 41,152 = 123,456, tax 12,345, 135,801 in all.
class TyumonOutputsRealTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        exec("UPDATE T_KAISYA SET KAISYA_NAME = '高橋建設', TAX_RITSU = 10");
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, KEISYO) "
             "VALUES ('0000070001', 'H1', '丸山設備', '御中')");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, T_KEI) VALUES ('0000090001', 'A-12', '見積A', 123456)");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, HATTYUSAKI_ID, TAX_RITSU, TAX_HASU, "
             "KEI_HASU, TANKA_KUBUN, H_FORMAT_ID, U_FORMAT_ID, HAKKO_DATE, T_KEI, T_TAX, T_KEI_KOMI, UPDATE_DATE) "
             "VALUES ('0000060001', '0000090001', 1, 'T-0077', '外壁塗装工事', '0000070001', 10, '切捨て', "
             "'切捨て', '税抜', '0000000003', '0000000004', '2024-05-01', 123456, 12345, 135801, "
             "'2024-05-01 10:00:00')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NO, KOMOKU_NAME, SU, TANI, T_TANKA, T_KEI) "
             "VALUES ('0000061001', '0000060001', '0000090001', '1', '足場', 3, '式', 41152, 123456)");
        // The shipped formats on the shipped samples.
        for (const auto &[id, sample] : {std::pair{"0000000003", "tyumon.xlsx"}, {"0000000004", "tyumon_uke.xlsx"}}) {
            fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P WHERE FORMAT_ID = :ID"));
            q.set(QStringLiteral("P"), QStringLiteral(QV_SAMPLE_DIR "/") + QString::fromLatin1(sample));
            q.set(QStringLiteral("ID"), QString::fromLatin1(id));
            q.execute();
        }
        ASSERT_TRUE(lookup.Master_Open());
        lookup.CDS_T_FORMAT->Refresh();
        settings::Current().RECALC_FLG = QStringLiteral("False");
        settings::Current().PRINT_BEFORE_SAVE_FLG = QStringLiteral("False");
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            prompted << r.fileName;
            return QDir(home.path()).filePath(r.fileName);
        });
        TOutputCommands::OpenFile = [this](const QString &path) {
            opened << path;
            return true;
        };
        start::RegisterDocumentOutputs();
        TTyumonOutputCommands::MakePreview = [this](QWidget *) { return std::make_unique<CountingPreview>(seen); };
    }
    void TearDown() override
    {
        tyumon::SetOrderOutputs({});
        TTyumonOutputCommands::MakePreview = nullptr;
        TOutputCommands::OpenFile = nullptr;
        FilePrompt::setAnswerer({});
        EditorWindowFixture::TearDown();
    }
    void open(TF_tyumon_sub &w)
    {
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QStringLiteral("0000060001");
        w.Apply(r);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Runs `open`, then clicks each caption in turn on the menu showing;
    // true when every one was clicked. The command runs inside the last click.
    static bool clickThrough(const std::function<void()> &openFirst, const QStringList &path)
    {
        struct State {
            int done = 0;
            bool gaveUp = false;
            QMenu *last = nullptr;
            QElapsedTimer clock;
            std::function<void()> step;
        };
        auto st = std::make_shared<State>();
        st->clock.start();
        st->step = [st, path] {
            if (!st->step)  // the click-through is over
                return;
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || menu == st->last || !menu->isVisible()) {
                if (st->clock.elapsed() > 15000) {
                    st->gaveUp = true;
                    if (menu)
                        menu->close();
                    return;
                }
                QTimer::singleShot(5, st->step);
                return;
            }
            for (QAction *a : menu->actions())
                if (a->text() == path[st->done] && a->isEnabled()) {
                    st->last = menu;
                    const QRect where = menu->actionGeometry(a);
                    if (++st->done < path.size())
                        QTimer::singleShot(0, st->step);
                    QTest::mouseClick(menu, Qt::LeftButton, {}, where.center());
                    return;
                }
            st->gaveUp = true;
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        };
        QTimer::singleShot(0, st->step);
        openFirst();
        QElapsedTimer clock;
        clock.start();
        while (st->done < path.size() && !st->gaveUp && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        st->step = nullptr;  // also ends the cycle through the shared state
        return st->done == path.size();
    }
    // The tool button's drop-down, then the document.
    static bool fromToolBar(TF_tyumon_sub &w, const QString &button, const QString &document)
    {
        QToolButton *b = nullptr;
        for (QToolBar *tb : w.findChildren<QToolBar *>())
            for (QAction *a : tb->actions())
                if (auto *tbb = qobject_cast<QToolButton *>(tb->widgetForAction(a)); tbb && tbb->text() == button)
                    b = tbb;
        if (!b)
            return false;
        QApplication::setActiveWindow(&w);
        return clickThrough([b] { QTest::mouseClick(b, Qt::LeftButton); }, {document});
    }
    // "ファイル" on the menu bar, the submenu, then the document.
    static bool fromFileMenu(TF_tyumon_sub &w, const QString &submenu, const QString &document)
    {
        auto *bar = w.findChild<QMenuBar *>();
        if (!bar)
            return false;
        QAction *file = nullptr;
        for (QAction *a : bar->actions())
            if (a->text() == QStringLiteral("ファイル(&F)"))
                file = a;
        if (!file)
            return false;
        QApplication::setActiveWindow(&w);
        const QPoint title = bar->actionGeometry(file).center();
        return clickThrough([bar, title] { QTest::mouseClick(bar, Qt::LeftButton, {}, title); }, {submenu, document});
    }
    // The cells of the book's first sheet, as shown.
    static QStringList coverCells(const QString &book)
    {
        QStringList out;
        xlsx::TXlsx b;
        b.ReadBook(book);
        b.SetSheetNo(0);
        for (int r = 0; r < 80; ++r)
            for (int c = 0; c < 40; ++c)
                if (b.Pos(c, r).Exists())
                    out << b.Pos(c, r).GetValue().toString();
        b.CloseBook();
        return out;
    }

    CountingPreview::Seen seen;
    QStringList prompted;
    QStringList opened;
};

const struct Document {
    const char *caption;  // in the drop-downs and the submenus
    const char *title;    // on the cover
    const char *fileStem;
    const char *addressee;  // the order goes to the supplier, its acknowledgement comes back
} kDocuments[] = {
    {"注文書", "注文書", "注文書（標準） NoT-0077", "丸山設備御中"},
    {"注文請書", "注文請書", "注文請書（標準） NoT-0077", "高橋建設御中"},
};

// Both documents printed from the print button's drop-down by the real job
// into their own templates: one page each, the cover with the order's
// supplier, number and total.
TEST_F(TyumonOutputsRealTest, PrintsBothDocumentsFromTheDropDown)
{
    TF_tyumon_sub w(dm, lookup);
    open(w);
    menuwalk::MenuWalker walker(w);
    for (const char *button : {"印刷 ［F11］", "Excel ［F9］", "PDF(&P)"})
        ASSERT_TRUE(walker.WalkDropDown(QString::fromUtf8(button))) << button << " not offered with the real writers";
    for (const Document &d : kDocuments) {
        SCOPED_TRACE(d.caption);
        seen = {};
        shown.clear();
        ASSERT_TRUE(fromToolBar(w, QStringLiteral("印刷 ［F11］"), QString::fromUtf8(d.caption)));
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        EXPECT_EQ(seen.title, QStringLiteral("注文書"));
        EXPECT_EQ(seen.pages, 2) << "the cover and one page of lines";
        const QString text = squeezed(seen.text);
        for (const char *expected : {d.title, d.addressee, "T-0077", "外壁塗装工事", "高橋建設", "足場", "135,801"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << seen.text.toStdString();
    }
    EXPECT_TRUE(prompted.isEmpty()) << "the print asks for no file";
}

// The workbook of each document from the Excel button, named by its format
// and the order number, opened, with the order's total on its cover; the
// PDF of the acknowledgement from "ファイル" read back as text.
TEST_F(TyumonOutputsRealTest, WritesEachWorkbookAndThePdf)
{
    TF_tyumon_sub w(dm, lookup);
    open(w);
    for (const Document &d : kDocuments) {
        SCOPED_TRACE(d.caption);
        prompted.clear();
        opened.clear();
        shown.clear();
        ASSERT_TRUE(fromToolBar(w, QStringLiteral("Excel ［F9］"), QString::fromUtf8(d.caption)));
        const QString book = QDir(home.path()).filePath(QString::fromUtf8(d.fileStem) + QStringLiteral(".xlsx"));
        EXPECT_EQ(shown, QStringList{TOutputCommands::WrittenText(QStringLiteral("Excelファイル"), book)});
        ASSERT_EQ(prompted, QStringList{QFileInfo(book).fileName()});
        EXPECT_EQ(opened, QStringList{book});
        ASSERT_TRUE(QFileInfo(book).isFile());
        const QStringList cells = coverCells(book);
        EXPECT_TRUE(cells.contains(QStringLiteral("135801"))) << cells.join(u'|').toStdString();
        EXPECT_FALSE(cells.filter(QStringLiteral("T-0077")).isEmpty());
        // each document in its own template
        const QString all = squeezed(cells.join(u'|'));
        EXPECT_TRUE(all.contains(QString::fromUtf8(d.title))) << all.toStdString();
        if (d.caption == kDocuments[0].caption) {
            EXPECT_FALSE(all.contains(QStringLiteral("注文請書"))) << all.toStdString();
        }
    }

    prompted.clear();
    opened.clear();
    shown.clear();
    ASSERT_TRUE(fromFileMenu(w, QStringLiteral("PDFファイル"), QStringLiteral("注文請書")));
    const QString pdf = QDir(home.path()).filePath(QString::fromUtf8(kDocuments[1].fileStem) + QStringLiteral(".pdf"));
    EXPECT_EQ(shown, QStringList{TOutputCommands::WrittenText(QStringLiteral("PDFファイル"), pdf)});
    ASSERT_EQ(prompted, QStringList{QFileInfo(pdf).fileName()});
    EXPECT_EQ(opened, QStringList{pdf});
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    EXPECT_EQ(report::PdfPageCount(pdf), 2);
    const QString text = squeezed(orderPdfText(pdf));
    for (const char *expected : {"注文請書", "高橋建設御中", "T-0077", "足場", "135,801"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // On a desktop with no program for PDF files (its opener writes many
    // lines of its own and fails): one sentence that says so and where the
    // file is, the opener's words only behind the details.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nfor i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25; do\n"
                     "  echo \"gio: file://$1: No application is registered as handling this file\" >&2\ndone\nexit 3\n");
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
    TOutputCommands::OpenFile = nullptr;
    requests.clear();
    const bool written = fromFileMenu(w, QStringLiteral("PDFファイル"), QStringLiteral("注文請書"));
    qputenv("PATH", path);
    ASSERT_TRUE(written);
    ASSERT_EQ(requests.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(requests[0].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(requests[0].text, TOutputCommands::NotOpenedText(QStringLiteral("PDFファイル"), pdf));
    EXPECT_EQ(requests[0].text, QStringLiteral("PDFファイルは「") + pdf +
                                    QStringLiteral("」に作成しましたが、このファイルを開くことのできるプログラムが見つかりませんでした。"));
    EXPECT_EQ(requests[0].detail.count(QStringLiteral("No application is registered")), 25) << requests[0].detail.toStdString();
}

}  // namespace
