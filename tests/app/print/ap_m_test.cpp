#include "app/print/ap_m.h"
#include "app/print/preview_vb.h"

#include "app/settings/main_settings.h"
#include "platform/ui/message_box.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The text is stored in the cell itself, so the book needs no shared string table. It is put into
// the XML as it is and must not contain characters such as & or <.
std::string inl(const char *ref, const char *text)
{
    return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// One sheet "明細" with the variable **KOMOKU in A2.
xlsx_books::Parts listTemplate()
{
    xlsx_books::Parts p = xlsx_books::packageFrame(1, false);
    // The sheet name must equal the PRINT_SHEET that listAction sets, because the page is begun by
    // that name.
    p["xl/workbook.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook ") + xlsx_books::kMain
        + "><sheets><sheet name=\"明細\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    p["xl/worksheets/sheet1.xml"] = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet ") + xlsx_books::kMain
        + "><sheetData><row r=\"2\">" + inl("A2", "**KOMOKU") + "</row></sheetData></worksheet>";
    return p;
}

// Lives in the fixture and not in the preview, as the job destroys its preview before the test can
// look at it. The value -1 for pages means that no page count was ever set.
struct Seen {
    QString title;
    int pages = -1;
    QStringList pdfs;
    int modal = 0;
    int freed = 0;
    int busyShown = 0;  // preview shown or message given under the busy cursor
};

// An override cursor is set for the whole application, so any cursor left on its stack counts as
// busy.
bool busy()
{
    return QGuiApplication::overrideCursor() != nullptr;
}

class FakePreview : public TPrintPreview {
public:
    FakePreview(Seen &seen, bool loads) : seen_(seen), loads_(loads) {}
    ~FakePreview() override { ++seen_.freed; }
    void SetTITLE1(const QString &t) override { seen_.title = t; }
    QString TITLE1() const override { return seen_.title; }
    void SetPAGE1(int p) override { seen_.pages = p; }
    int PAGE1() const override { return seen_.pages; }
    bool ShowPdf(const QString &pdf) override
    {
        // Recorded before the result is decided, so an empty list proves that ShowPdf was never
        // called, not just that loading failed.
        seen_.pdfs << pdf;
        seen_.busyShown += busy() ? 1 : 0;
        // The file has to exist at the time of the call; the job's work folder is removed later,
        // so a test cannot check this afterwards.
        return loads_ && QFile::exists(pdf);
    }
    // Returns at once, as if the user had closed the preview immediately, so the job goes on
    // without an event loop.
    void ShowModal() override
    {
        ++seen_.modal;
        seen_.busyShown += busy() ? 1 : 0;
    }

private:
    Seen &seen_;
    bool loads_;
};

class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        templatePath = dir.filePath("list.xlsx");
        ASSERT_TRUE(xlsx_books::writeZip(templatePath, listTemplate()));
        // The answerer replaces the real message boxes and captures this fixture, so TearDown must
        // remove it before the fixture is destroyed.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            messages << r.text;
            seen.busyShown += busy() ? 1 : 0;
            return MessageBox::Result::Ok;
        });
    }
    void TearDown() override { MessageBox::setAnswerer({}); }

    // Stands in for the office program: a PDF of `pages` pages, or a failure.
    QString fakeOffice(int pages)
    {
        // Writes the PDF beforehand and returns the path of a script that copies it. With 0 pages
        // the PDF is still made, but the script fails and never uses it.
        const QString pdf = dir.filePath(QStringLiteral("out%1.pdf").arg(pages));
        {
            QPdfWriter w(pdf);
            QPainter p(&w);
            // The painter already starts on a first page, so the loop begins at 1: for 2 pages
            // newPage is called once. The scope then closes painter and writer, in that order,
            // which completes the file.
            for (int i = 1; i < pages; ++i)
                w.newPage();
        }
        const QString path = dir.filePath(QStringLiteral("office%1").arg(pages));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Goes through the arguments one by one and keeps the value that follows --outdir, so the
        // position of that option does not matter.
        f.write("#!/bin/sh\nout=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n");
        // The failing form writes to the error output and ends with code 2, the number the failure
        // test looks for in the message.
        f.write(pages > 0 ? ("cp '" + pdf.toUtf8() + "' \"$out/book.pdf\"\n") : QByteArray("echo kaputt >&2\nexit 2\n"));
        f.close();
        // Without the execute permission the script could not be started as a program.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    PreviewFactory factory(bool loads = true)
    {
        // Each call creates a new preview, but all of them write into the same seen.
        return [this, loads](QWidget *) { return std::make_unique<FakePreview>(seen, loads); };
    }
    // The body of a list action: two pages of the list template, then
    // A_AFTER_SYORI.
    std::function<void(TF_ap_m &)> listAction(const QString &office, QString *pdfSeen = nullptr)
    {
        // Captures by copy, because the returned function runs after the arguments of this call
        // are gone. The pointer pdfSeen is copied as well, so its target must outlive the job.
        return [=, this](TF_ap_m &f) {
            f.PdfOptions.program = office;
            f.Guarded([&] {
                // Replaces the file name set by the preparation, so it has to come after
                // A_PRE_SYORI and before Begin.
                f.XlsReport1.FileName = templatePath;  // the fixed templates are not built here
                f.XlsReport1.Begin();
                for (int page = 0; page < 2; ++page) {
                    f.PRINT_SHEET = "明細";
                    f.XlsReport1.BeginPage(f.PRINT_SHEET, "1");
                    f.Y = 0;
                    // With Y at 0 the row offset 0 * INC_Y is 0, so the text goes into the
                    // variable's own cell, A2.
                    f.XlsReport1.Cell("**KOMOKU", 0, f.Y * f.INC_Y).PutStr("行");
                    try {
                        // The exception is caught for this cell alone: the page is still ended and
                        // the job still succeeds.
                        f.XlsReport1.Cell("**NO_SUCH").PutStr("x");  // a cell the template lacks
                    } catch (const report::VariableMissing &) {
                    }
                    f.XlsReport1.EndPage();
                }
                f.A_AFTER_SYORI();
                // Read after A_AFTER_SYORI, when the preview has been given its file. value(0)
                // gives an empty text if it was given none.
                if (pdfSeen)
                    *pdfSeen = seen.pdfs.value(0);
            });
        };
    }

    QTemporaryDir dir;
    QString templatePath;
    QStringList messages;
    Seen seen;
};

TEST_F(PrintJobTest, JobFillsPagesAndShowsThePdfThenFreesBoth)
{
    TMainSettings s = settings::Current();
    s.PRINT_COLOR_MODE = "白黒";
    // The settings are passed by pointer to a local object, so the call with nullptr below has to
    // come before the test ends.
    settings::SetCurrent(&s);
    QString pdf;
    int restored = 0;
    // the list template is missing in the test build; the job's own begin fails first
    const bool ok = RunPrintJob(nullptr, factory(), "顧客一覧表",
                                [&](TF_ap_m &f) {
                                    try {
                                        // Throws because of the missing template, but by then the
                                        // fields checked below are already set, so the exception
                                        // can be swallowed here.
                                        f.A_PRE_SYORI();
                                    } catch (const report::ReportError &) {
                                    }
                                    EXPECT_EQ(f.RECORD_SU, 42);
                                    EXPECT_EQ(f.XlsReport1.PrinterColor, 1);
                                    EXPECT_TRUE(f.PRINT_FILE.endsWith("print/custmor.xlsx"));
                                    listAction(fakeOffice(2), &pdf)(f);
                                },
                                false, [&] { ++restored; });
    settings::SetCurrent(nullptr);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(seen.title, "顧客一覧表");
    EXPECT_EQ(seen.pages, 2);
    EXPECT_EQ(seen.modal, 1);
    EXPECT_EQ(seen.freed, 1);
    EXPECT_EQ(restored, 1);
    // the busy cursor ended before the preview was shown, and is gone after
    EXPECT_EQ(seen.busyShown, 0);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(pdf.endsWith("report.pdf"));
    // Together with ShowPdf having found the file, this shows that the PDF lived through the
    // preview and was removed by the end of the job.
    EXPECT_FALSE(QFile::exists(pdf));  // the job's work folder went with it
}

TEST_F(PrintJobTest, FailuresShowOneMessageAndNoPreview)
{
    struct Case {
        const char *name;
        QString call;
        int officePages;  // 0: the conversion fails
        const char *message;
    };
    const Case cases[] = {
        {"conversion fails", "顧客一覧表", 0, "終了コード 2"},
        {"page count differs", "顧客一覧表", 3, "PDF のページ数 (3) が帳票のページ数 (2)"},
        {"template of the format missing", "見積書", 2, "テンプレートが指定されていません"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Reset for each case, so that counts such as freed and modal are those of one job.
        seen = Seen();
        const QString office = fakeOffice(c.officePages);
        int restored = 0;
        const bool ok = RunPrintJob(
            nullptr, factory(), c.call,
            [&](TF_ap_m &f) {
                if (c.call == "見積書") {
                    // Not wrapped in a try block as in the other cases: here the missing template
                    // is the failure under test and must reach the job.
                    f.A_PRE_SYORI();  // no format row: no template
                    return;
                }
                try {
                    f.A_PRE_SYORI();
                } catch (const report::ReportError &) {
                }
                listAction(office)(f);
            },
            false, [&] { ++restored; });
        EXPECT_FALSE(ok);
        // Stops the test if the count is wrong, since the next line reads the first message.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.message))) << messages[0].toStdString();
        EXPECT_EQ(seen.modal, 0);
        // This holds for the wrong page count too, so 3 against 2 is noticed before the PDF is
        // handed to the preview.
        EXPECT_TRUE(seen.pdfs.isEmpty());
        EXPECT_EQ(seen.freed, 1);
        // The closing callback runs once after a failed job as well as after a good one.
        EXPECT_EQ(restored, 1);
        // the message came without the busy cursor
        EXPECT_EQ(seen.busyShown, 0);
        EXPECT_FALSE(busy());
    }
}

TEST_F(PrintJobTest, PreparationChoosesTemplateAndTitleByCall)
{
    struct Case {
        QString call;
        QString file;  // end of PRINT_FILE, empty: unchanged
        int recordSu;
        int incY;
        QString title;
    };
    const Case cases[] = {
        {"実行予算書", "print/yosan_p.xlsx", 17, 2, "実行予算書"},
        {"発注先別集計表", "print/yosan_syukei_total.xlsx", 52, 1, "発注先別集計表"},
        {"分類別集計表", "print/syukei_name_syukei.xlsx", 34, 1, "分類別集計表"},
        {"実行予算書・オリジナル", "", 0, 1, "実行予算書"},
        {"顧客一覧", "", 0, 1, ""},  // the labels' CALL is none of the table's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        seen = Seen();
        // The form gets a plain pointer to this preview, so the preview is declared first and
        // outlives it.
        FakePreview preview(seen, true);
        TF_ap_m f(&preview);
        f.CALL = c.call;
        // Preparation throws in all five cases, also where no file is chosen, and the values below
        // are those set before the throw. Calls without an entry of their own keep 0 records and a
        // step of 1.
        EXPECT_THROW(f.A_PRE_SYORI(), report::ReportError);
        if (c.file.isEmpty())
            EXPECT_TRUE(f.PRINT_FILE.isEmpty());
        else
            EXPECT_TRUE(f.PRINT_FILE.endsWith(c.file)) << f.PRINT_FILE.toStdString();
        EXPECT_EQ(f.RECORD_SU, c.recordSu);
        EXPECT_EQ(f.INC_Y, c.incY);
        EXPECT_EQ(seen.title, c.title);
    }
}

}  // namespace

TEST_F(PrintJobTest, ThePreviewWindowShowsTheJobsPdfAndGoesWhenClosed)
{
    int shownPages = -1;
    // the job waits in the modal preview: read it and close it
    QTimer poll;
    // RunPrintJob blocks while the preview is open, so the timer does its work from the event loop
    // of the modal window.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null when no modal window is open or when it is of another type; the
        // timer then simply tries again 20 ms later.
        if (auto *w = dynamic_cast<TF_preview_vb *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            shownPages = w->PAGE1;
            w->close();
        }
    });
    poll.start(20);
    const bool ok = RunPrintJob(nullptr, &MakePreviewWindow, "顧客一覧表", listAction(fakeOffice(2)));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    // Stays at -1 if the timer never found the window, so this also proves that the real preview
    // was shown.
    EXPECT_EQ(shownPages, 2);
    EXPECT_EQ(F_preview_vb, nullptr);
}
