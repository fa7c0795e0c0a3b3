// The print preview: loading a report, paging, zooming, the page range and
// copies dialog, and printing the chosen pages to a printer.
#include "app/print/preview_vb.h"

#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QScopeGuard>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every page of a test report is filled with a colour of its own, so a
// printed page can be told by its colour.
QColor pageColour(int page)
{
    // Pages 1 to 10 get hues 33 to 330, a step of 33 apart, so no two of them look alike. Page 11
    // would wrap round to hue 3.
    return QColor::fromHsv((page * 33) % 360, 255, 230);
}

// Pages listed in `landscape` are turned.
void makePdf(const QString &path, int pages, const std::vector<int> &landscape = {})
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one drawing unit is one point, so the label's 40, 40 is a point distance
    // from the corner of the drawing area.
    writer.setResolution(72);
    // Sets the orientation for the page that is started next; a page already begun keeps its own.
    // Hence the call before the painter opens page 1 and again before each newPage().
    auto turn = [&](int page) {
        const bool wide = std::find(landscape.begin(), landscape.end(), page) != landscape.end();
        writer.setPageOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);
    };
    turn(1);
    QPainter p(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) {
            turn(page);
            writer.newPage();
        }
        // The fill must cover the middle of the page, where printedPages takes its sample. The
        // label sits near the top left corner, clear of that spot.
        p.fillRect(QRect(0, 0, writer.width(), writer.height()), pageColour(page));
        p.drawText(40, 40, QStringLiteral("PAGE-%1").arg(page));
    }
}

// The test pages a printed PDF holds, in order (0 for a page of no test colour).
std::vector<int> printedPages(const QString &path)
{
    // A file that is missing or does not load gives an empty list, the same as a document without
    // pages. Callers that compare with a list of expected pages therefore fail on it.
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return {};
    std::vector<int> pages;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // Every page is scaled to the same small image, whatever its orientation, so pixel 30, 42
        // is always its centre.
        const QImage img = doc.render(i, QSize(60, 85));
        const QColor c = img.pixelColor(30, 42);
        int found = 0;
        for (int page = 1; page <= 10; ++page) {
            const QColor want = pageColour(page);
            // The three channel differences are added up and may reach 39, which absorbs small
            // shifts from printing and rendering. Neighbouring test colours differ by well over
            // 100 in this sum, so one sample cannot match two pages; white paper matches none and
            // stays 0.
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) < 40)
                found = page;
        }
        pages.push_back(found);
    }
    return pages;
}

// Gives each test a private folder for its files and the registry, and replaces message boxes, the
// page range dialog and the printer by callbacks. These hooks are static, so they outlive a
// preview and have to be cleared after each test.
struct PreviewFixture : ::testing::Test {
    QTemporaryDir dir;
    std::vector<MessageBox::Request> messages;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The registry has to point at the private folder before a preview is built, because the
        // constructor already restores the saved bounds from it.
        os::Registry::SetRootFolder(dir.path());
        // Messages are recorded and answered with OK at once, so no box waits for a user. The
        // callback holds this fixture's address and must not stay installed after the test.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            messages.push_back(r);
            return MessageBox::Result::Ok;
        });
    }
    void TearDown() override
    {
        MessageBox::setAnswerer(nullptr);
        TF_preview_vb::PrintoutAnswerer = nullptr;
        TF_preview_vb::PrinterFactory = nullptr;
        TF_preview_vb::PrinterDialogAnswerer = nullptr;
    }

    QString pdf(int pages)
    {
        // The file is named after its page count and made once per test; a second call with the
        // same count returns the same report.
        const QString path = dir.filePath(QStringLiteral("report%1.pdf").arg(pages));
        if (!QFile::exists(path))
            makePdf(path, pages);
        return path;
    }

    // A preview of `pages` pages, shown as the print job shows it.
    std::unique_ptr<TF_preview_vb> preview(int pages)
    {
        auto p = std::make_unique<TF_preview_vb>();
        // The unique_ptr owns the window. If closing it also deleted it, it would be freed twice.
        p->setAttribute(Qt::WA_DeleteOnClose, false);
        p->TITLE1 = QStringLiteral("見積書");
        EXPECT_TRUE(p->LoadPdf(pdf(pages)));
        p->show();
        // The search for printers may still be running after show(). Tests look at the print
        // action and the printer name, so they wait up to 20 seconds for it to settle.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p->LookingUpPrinters(); }, 20000));
        return p;
    }

    // Printing to a PDF file through the page range dialog, answered with
    // a typed range and copies.
    QString printRange(TF_preview_vb &p, const QString &start, const QString &end, const QString &copies,
                       const QString &name)
    {
        const QString out = dir.filePath(name);
        // The path is captured by value because the factory stays installed after this function
        // returns. The dialog callback below captures the arguments by reference and so is valid
        // only during this call.
        TF_preview_vb::PrinterFactory = [out] {
            auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out);
            return printer;
        };
        TF_preview_vb::PrintoutAnswerer = [&](TF_printout &d) {
            // The typed page numbers count only in this mode; with the other two buttons the
            // dialog works out the range itself.
            d.RB_SHITEI->setChecked(true);
            d.E_START->setText(start);
            d.E_END->setText(end);
            d.E_BUSU->setText(copies);
            d.B_OKClick();
        };
        // Runs the dialog callback and the whole print before it returns, so callers can read the
        // file straight away.
        p.A_PRINTExecute();
        return out;
    }
};

}  // namespace

TEST(PrintRange, TypedRangesAreKeptWithinTheReport)
{
    struct Case {
        int start, end, pages, wantStart, wantEnd;
    };
    const Case cases[] = {
        {2, 7, 10, 2, 7},    // as typed
        {5, 3, 10, 3, 3},    // first after last: the last page only
        {12, 15, 10, 10, 10},  // beyond the report: its last page
        {3, 15, 10, 3, 10},
        {0, 4, 10, 1, 4},    // nothing before page 1
        {-3, -1, 10, 1, 1},
        {1, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        // A reversed range is not swapped: 5-3 of 10 gives 3-3, not 3-5. Both ends are kept within
        // 1 and the page count, so 12-15 of 10 becomes 10-10 and -3 to -1 becomes 1-1.
        const TF_printout::Range r = TF_printout::ClampRange(c.start, c.end, c.pages);
        EXPECT_EQ(r.start, c.wantStart) << c.start << "-" << c.end << " of " << c.pages;
        EXPECT_EQ(r.end, c.wantEnd) << c.start << "-" << c.end << " of " << c.pages;
    }
}

TEST_F(PreviewFixture, PrintoutDialogChecksItsFieldsAndReadsTheRangeMode)
{
    TF_printout d;
    // The dialog takes the report's length and the page in view from its caller; "all" and "this
    // page" are worked out from these two.
    d.PAGE1 = 10;
    d.CURRENT_PAGE = 4;
    EXPECT_FALSE(d.E_START->isEnabled());
    d.RB_SHITEI->setChecked(true);
    EXPECT_TRUE(d.E_START->isEnabled());

    // Each row has one wrong field, so the message names the field that stopped the dialog. Zero
    // copies is refused just like text.
    struct Bad {
        const char *start, *end, *copies, *message;
    };
    const Bad bad[] = {
        {"x", "3", "1", "開始ページが正しくありません。"},
        {"2", "", "1", "終了ページが正しくありません。"},
        {"2", "3", "0", "部数が正しくありません。"},
        {"2", "3", "a", "部数が正しくありません。"},
    };
    for (const Bad &b : bad) {
        messages.clear();
        // Reset for each row, so a flag left from an earlier one cannot decide the result.
        d.PRINT_EXE = false;
        d.E_START->setText(QString::fromLatin1(b.start));
        d.E_END->setText(QString::fromLatin1(b.end));
        d.E_BUSU->setText(QString::fromLatin1(b.copies));
        d.B_OKClick();
        EXPECT_FALSE(d.PRINT_EXE) << b.message;
        // Has to be an ASSERT: the next line reads the first message, which must exist.
        ASSERT_EQ(messages.size(), 1u) << b.message;
        EXPECT_EQ(messages[0].text, QString::fromUtf8(b.message));
    }

    // A reversed range is no input error: 5-3 is accepted without a message and stored as 3-3,
    // already clamped.
    messages.clear();
    d.E_START->setText("5");
    d.E_END->setText("3");
    d.E_BUSU->setText("2");
    d.B_OKClick();
    EXPECT_TRUE(d.PRINT_EXE);
    EXPECT_EQ(d.START_PAGE, 3);
    EXPECT_EQ(d.END_PAGE, 3);
    EXPECT_EQ(d.BUSU, 2);

    // The fields still hold 5 and 3, so getting page 4 shows that they are ignored in this mode.
    d.RB_THIS->setChecked(true);
    EXPECT_FALSE(d.E_END->isEnabled());
    d.B_OKClick();
    EXPECT_EQ(d.START_PAGE, 4);
    EXPECT_EQ(d.END_PAGE, 4);
    d.RB_ALL->setChecked(true);
    d.B_OKClick();
    EXPECT_EQ(d.START_PAGE, 1);
    EXPECT_EQ(d.END_PAGE, 10);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PreviewFixture, NavigationFollowsThePage)
{
    auto p = preview(3);
    EXPECT_EQ(p->PAGE1, 3);
    EXPECT_EQ(p->SB_PAGE->text(), QStringLiteral("1 / 3"));
    EXPECT_EQ(p->SB_TITLE->text(), QStringLiteral("見積書"));

    // page after the step, and whether first/previous and next/last are enabled
    struct Step {
        void (TF_preview_vb::*action)();
        int page;
        bool back, forward;
    };
    // Starting on page 1 of 3, the third step asks for a page after the last and the sixth for one
    // before the first. Both must leave the page and the actions as they were.
    const Step steps[] = {
        {&TF_preview_vb::A_NEXTExecute, 2, true, true},  {&TF_preview_vb::A_NEXTExecute, 3, true, false},
        {&TF_preview_vb::A_NEXTExecute, 3, true, false}, {&TF_preview_vb::A_PREExecute, 2, true, true},
        {&TF_preview_vb::A_FIRSTExecute, 1, false, true}, {&TF_preview_vb::A_PREExecute, 1, false, true},
        {&TF_preview_vb::A_LASTExecute, 3, true, false},
    };
    for (const Step &s : steps) {
        (p.get()->*s.action)();
        EXPECT_EQ(p->CurrentPage(), s.page);
        EXPECT_EQ(p->A_FIRST->isEnabled(), s.back);
        EXPECT_EQ(p->A_PRE->isEnabled(), s.back);
        EXPECT_EQ(p->A_NEXT->isEnabled(), s.forward);
        EXPECT_EQ(p->A_LAST->isEnabled(), s.forward);
        EXPECT_EQ(p->SB_PAGE->text(), QStringLiteral("%1 / 3").arg(s.page));
    }

    // With a single page, first and last coincide, so none of the four actions has anywhere to go.
    auto one = preview(1);
    for (QAction *a : {one->A_FIRST, one->A_PRE, one->A_NEXT, one->A_LAST})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(PreviewFixture, AFileThatCannotBeLoadedLeavesNothingShown)
{
    // A good report is loaded first, so the failed loads have something to clear away.
    auto p = preview(3);
    QFile junk(dir.filePath("junk.pdf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a pdf at all");
    junk.close();

    for (const QString &bad : {junk.fileName(), dir.filePath("missing.pdf")}) {
        messages.clear();
        EXPECT_FALSE(p->LoadPdf(bad));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, MessageBox::Icon::Error);
        // Loading fails for damaged content and for an absent file alike. The old report must be
        // gone, with the page count shown falling back to 1 rather than 0.
        EXPECT_EQ(p->Document()->pageCount(), 0);
        EXPECT_EQ(p->PAGE1, 1);
        EXPECT_FALSE(p->A_NEXT->isEnabled());
    }

    // The job's entry: no window at all for a bad file; a good one is shown
    // modally and the window frees itself on closing.
    F_preview_vb = new TF_preview_vb;
    // The QPointer turns null when the window is destroyed, so the test can follow its life
    // without owning it.
    QPointer<TF_preview_vb> bad = F_preview_vb;
    EXPECT_FALSE(F_preview_vb->ShowPdf(dir.filePath("missing.pdf")));
    EXPECT_FALSE(bad->isVisible());
    delete F_preview_vb;
    EXPECT_EQ(F_preview_vb, nullptr);

    F_preview_vb = new TF_preview_vb;
    QPointer<TF_preview_vb> good = F_preview_vb;
    bool wasVisible = false;
    // Has to be queued before ShowPdf, which does not return until the modal window is closed. The
    // timer fires inside that modal loop and closes the window from there.
    QTimer::singleShot(0, [&] {
        wasVisible = good && good->isVisible();
        if (good)
            good->A_CLOSE->trigger();
    });
    EXPECT_TRUE(F_preview_vb->ShowPdf(pdf(2)));
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(F_preview_vb, nullptr);
    // Deletion on close is deferred to the event loop, which the test does not re-enter.
    // Delivering the pending delete events here frees the window; the global pointer was already
    // null before that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(good.isNull());
}

TEST_F(PreviewFixture, ZoomStepsAreBoundedAndStartFromFullSizeInAFitMode)
{
    // Negative zooms are fit modes: -1 shows the whole page and -2 fits the width. A step from
    // either counts from 100, so -1 with +10 gives 110. Results stay within 10 and 400: 15 with
    // -10 would be 5 and becomes 10.
    struct Case {
        int zoom, step, want;
    };
    const Case cases[] = {
        {-1, 10, 110}, {-2, -10, 90}, {150, 10, 160}, {400, 10, 400}, {15, -10, 10}, {10, -10, 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TF_preview_vb::SteppedZoom(c.zoom, c.step), c.want) << c.zoom << " " << c.step;

    auto p = preview(2);
    // Choosing from the list takes two steps here: setting the index, then calling the handler
    // that applies it.
    p->CB_HI->setCurrentIndex(0);
    p->CB_HICloseUp();
    EXPECT_EQ(p->Zoom(), -2);
    EXPECT_EQ(p->View()->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    p->A_ZOOM_INExecute();
    EXPECT_EQ(p->Zoom(), 110);
    // A stepped zoom replaces the fit mode and leaves the list without a selection; the view
    // receives the percentage divided by 100.
    EXPECT_EQ(p->CB_HI->currentIndex(), -1);
    EXPECT_EQ(p->View()->zoomMode(), QPdfView::ZoomMode::Custom);
    EXPECT_DOUBLE_EQ(p->View()->zoomFactor(), 1.1);
    p->SetZoom(1000);
    EXPECT_EQ(p->Zoom(), 400);
    p->CB_HI->setCurrentIndex(5);
    p->CB_HICloseUp();
    EXPECT_EQ(p->Zoom(), 150);
}

TEST_F(PreviewFixture, BoundsAndZoomChoiceAreKeptForTheNextPreview)
{
    {
        // The inner block destroys the first preview, so its settings are written before the
        // registry is read below.
        auto p = preview(2);
        p->setGeometry(40, 30, 900, 700);
        p->A_ZOOM_OUTExecute();
    }
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(TF_preview_vb::RegistryKey(), false));
    // This is the index in the zoom list, not a zoom value: zooming out left the list without a
    // selection, and that is what gets stored.
    EXPECT_EQ(reg.ReadInteger("PreviewSize"), -1);
    EXPECT_EQ(reg.ReadInteger("Width"), 900);
    reg.CloseKey();

    TF_preview_vb again;
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    // Checked before show(), since the bounds are restored on construction.
    EXPECT_EQ(again.geometry(), QRect(40, 30, 900, 700));
    EXPECT_EQ(again.CB_HI->currentIndex(), -1);
    ASSERT_TRUE(again.LoadPdf(pdf(2)));
    again.show();
    EXPECT_EQ(again.Zoom(), -1);  // the whole page, as the job opens it
}

TEST_F(PreviewFixture, PrintsExactlyTheChosenPagesAndCopies)
{
    auto p = preview(10);

    struct Case {
        const char *start, *end, *copies;
        std::vector<int> pages;
    };
    // Copies come out as whole sets: 8-9 twice gives 8, 9, 8, 9 and not 8, 8, 9, 9.
    const Case cases[] = {
        {"5", "3", "1", {3}},
        {"12", "15", "1", {10}},
        {"0", "2", "1", {1, 2}},
        {"8", "9", "2", {8, 9, 8, 9}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case writes to a file of its own, so pages left by an earlier print cannot pass for
        // this one's.
        const QString out = printRange(*p, QString::fromLatin1(c.start), QString::fromLatin1(c.end),
                                       QString::fromLatin1(c.copies), QStringLiteral("out%1.pdf").arg(++n));
        EXPECT_EQ(printedPages(out), c.pages) << c.start << "-" << c.end << " x" << c.copies;
    }
    EXPECT_TRUE(messages.empty());

    // A cancelled range dialog prints nothing.
    bool asked = false;
    // The factory only notes that it was called. Cancelling must end the command before a printer
    // is even created.
    TF_preview_vb::PrinterFactory = [&] {
        asked = true;
        return std::make_unique<QPrinter>();
    };
    TF_preview_vb::PrintoutAnswerer = [](TF_printout &d) { d.B_CANCEL->click(); };
    p->A_PRINTExecute();
    EXPECT_FALSE(asked);
}

TEST_F(PreviewFixture, APrinterThatRefusesTheJobIsReported)
{
    auto p = preview(3);
    // The folder does not exist, so the printer cannot open its output file and the job fails at
    // the start.
    const QString out = dir.filePath("no-such-folder/out.pdf");
    printRange(*p, "1", "3", "1", QStringLiteral("no-such-folder/out.pdf"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("印刷エラーが発生しました。"));
    EXPECT_FALSE(QFile::exists(out));
    // The window must accept input again after a failed print, or the user could neither retry nor
    // close it.
    EXPECT_TRUE(p->isEnabled());
}

TEST(PrinterChoice, SettingThenSystemDefaultThenNone)
{
    const QStringList installed = {"Office", "Label"};
    // The printer from the settings wins if it is installed, otherwise the system default is
    // taken. With neither, the name is empty, meaning no printer.
    EXPECT_EQ(TF_preview_vb::ChoosePrinterName("Label", installed, "Office"), "Label");
    EXPECT_EQ(TF_preview_vb::ChoosePrinterName("Gone", installed, "Office"), "Office");
    EXPECT_EQ(TF_preview_vb::ChoosePrinterName("", installed, "Office"), "Office");
    EXPECT_EQ(TF_preview_vb::ChoosePrinterName("Gone", {}, ""), "");
}

TEST_F(PreviewFixture, CancelStopsThePrintAfterThePageInHand)
{
    auto p = preview(10);
    // The progress window exists once printing has begun; stop after two pages.
    QTimer::singleShot(0, [] {
        ASSERT_NE(F_progress, nullptr);
        // The progress window is also the context object, so the connection ends with it. Setting
        // the flag asks the print loop to stop; it does not interrupt the page being printed.
        QObject::connect(F_progress->PB_NOW, &QProgressBar::valueChanged, F_progress, [](int done) {
            if (done == 2)
                F_progress->ABORT_FLG = true;
        });
    });
    const QString out = printRange(*p, "1", "10", "1", QStringLiteral("cancelled.pdf"));
    // A cancelled print is the user's choice and not an error, so no message may appear.
    EXPECT_TRUE(messages.empty());
    // An upper bound rather than an exact count, because a cancelled job may leave no readable
    // file at all, which printedPages reports as an empty list.
    EXPECT_LE(printedPages(out).size(), 2u);
    EXPECT_EQ(F_progress, nullptr);
}

TEST_F(PreviewFixture, ColourModeComesFromTheSettings)
{
    TMainSettings &s = settings::Current();
    // The settings are shared by the whole process, so the old mode is kept and put back at the
    // end.
    const QString saved = s.PRINT_COLOR_MODE;
    auto p = preview(3);
    for (const char *mode : {"白黒", "カラー"}) {
        s.PRINT_COLOR_MODE = QString::fromUtf8(mode);
        const QString out = printRange(*p, "2", "2", "1", QStringLiteral("colour-%1.pdf").arg(s.PRINT_COLOR_MODE));
        QPdfDocument doc;
        ASSERT_EQ(doc.load(out), QPdfDocument::Error::None);
        const QColor c = doc.render(0, QSize(60, 85)).pixelColor(30, 42);
        // Page 2 has hue 66, about red 207, green 230 and blue 0, far from grey in colour. A grey
        // print has three nearly equal channels; the margin of 8 allows for rounding.
        const bool grey = std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8;
        EXPECT_EQ(grey, s.PRINT_COLOR_MODE == QStringLiteral("白黒")) << mode << " " << c.name().toStdString();
    }
    s.PRINT_COLOR_MODE = saved;
}

TEST_F(PreviewFixture, PrintingNeedsAPrinterTheSystemKnows)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    // A machine without a print service: no scheduler, no client setup.
    const QStringList schedulers = print_system::SchedulerPaths;
    // The scheduler paths and the environment variable are cleared before the preview is made,
    // because it looks for printers when it is shown.
    print_system::SchedulerPaths.clear();
    const QByteArray server = qgetenv("CUPS_SERVER");
    qunsetenv("CUPS_SERVER");
    // The guard also runs when an ASSERT leaves the test early, so later tests find the print
    // system as it was.
    auto restore = qScopeGuard([&] {
        print_system::SchedulerPaths = schedulers;
        if (!server.isEmpty())
            qputenv("CUPS_SERVER", server);
    });
    auto p = preview(2);
    EXPECT_FALSE(p->A_PRINT->isEnabled());
    EXPECT_TRUE(p->PrinterName().isEmpty());
    // The disabled 印刷 says why: its button's hint and the status bar.
    QToolButton *print = nullptr;
    // The button is found through the action it carries, as the preview offers no direct member
    // for it here.
    for (QToolButton *b : p->findChildren<QToolButton *>())
        if (b->defaultAction() == p->A_PRINT)
            print = b;
    ASSERT_NE(print, nullptr);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_EQ(print->toolTip(), TF_preview_vb::NoPrinterText);
    EXPECT_EQ(p->SB_PRINTER->text(), TF_preview_vb::NoPrinterText);
    EXPECT_TRUE(p->SB_PRINTER->isVisible());
    // A name the system does not know is refused even when the dialog returns it, and printing
    // stays disabled.
    TF_preview_vb::PrinterDialogAnswerer = [] { return QStringLiteral("Nowhere"); };
    p->A_PRINTERExecute();
    EXPECT_FALSE(p->A_PRINT->isEnabled());
    EXPECT_TRUE(p->PrinterName().isEmpty());

    // With a printer at hand the choice is taken.
    TF_preview_vb::PrinterFactory = [] { return std::make_unique<QPrinter>(); };
    p->A_PRINTERExecute();
    EXPECT_TRUE(p->A_PRINT->isEnabled());
    EXPECT_EQ(p->PrinterName(), QStringLiteral("Nowhere"));
    // Taking a printer must also undo the explanation: the hint returns to its normal text and the
    // status bar is emptied.
    EXPECT_EQ(print->toolTip(), u"印刷します。");
    EXPECT_TRUE(p->SB_PRINTER->text().isEmpty());
}

TEST_F(PreviewFixture, EachPageKeepsItsOrientation)
{
    const QString mixed = dir.filePath("mixed.pdf");
    makePdf(mixed, 3, {2});
    // This preview is never shown: loading the report and the installed printer factory are enough
    // to print.
    TF_preview_vb p;
    p.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(p.LoadPdf(mixed));
    const QString out = printRange(p, "1", "3", "1", QStringLiteral("mixed-out.pdf"));
    EXPECT_EQ(printedPages(out), (std::vector<int>{1, 2, 3}));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(out), QPdfDocument::Error::None);
    for (int i = 0; i < 3; ++i) {
        // The index counts from 0, so 1 is the landscape page 2. The pages around it must return
        // to portrait, which shows that the orientation is set page by page and not once for the
        // job.
        const QSizeF size = doc.pagePointSize(i);
        EXPECT_EQ(size.width() > size.height(), i == 1) << "page " << i + 1;
    }
}
