// Every kind of document printed as a user prints it: the print job makes
// the preview's PDF through LibreOffice, the program's preview window shows
// it and its 印刷 hands it to a real print service (a private cupsd with a
// PDF printer). What the printer writes is read back: the same pages on the
// same paper, the same text and fonts, and no bigger than twice the PDF.
#include "app/print/ap_m.h"
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "editors/document/document_core.h"
#include "editors/document/seikyu_document.h"
#include "editors/purchasing/tyumon_document.h"
#include "output/print/document_prints.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/print/print_system.h"
#include "platform/ui/message_box.h"
#include "tests/app/print/pdf_fixture.h"
#include "tests/app/print/private_cups.h"
#include "tests/output/print/budget_fixture.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using cups_test::PrivateCups;
using pdf_test::embeddedFonts;
using pdf_test::pageSizes;
using pdf_test::paper;
using pdf_test::pdfText;

// The program's preview window as a print job opens it, where the user
// prints every page once as soon as it shows; the PDF shown is kept at
// `keep` to be compared with what the printer made of it.
class PrintingPreview : public TPrintPreview {
public:
    // `printer` is kept by reference and filled in ShowModal(), so the caller's string must
    // outlive this object; the test reads the name there after the window has gone.
    PrintingPreview(const QString &keep, QString &printer) : keep_(keep), printer_(printer)
    {
        // The window belongs to `w_`. Were it also deleted on close, the close() at the end of
        // ShowModal() would free it and the unique_ptr would free it again.
        w_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void SetTITLE1(const QString &t) override { w_->TITLE1 = t; }
    QString TITLE1() const override { return w_->TITLE1; }
    void SetPAGE1(int p) override { w_->PAGE1 = p; }
    int PAGE1() const override { return w_->PAGE1; }
    bool ShowPdf(const QString &pdf) override
    {
        // QFile::copy() does not overwrite, so the PDF kept from the job before has to go first.
        // If the copy fails the preview is not loaded and the result is false.
        QFile::remove(keep_);
        return QFile::copy(pdf, keep_) && w_->LoadPdf(pdf);
    }
    void ShowModal() override
    {
        // Shown first, then waited on with events running, because the printers are looked up
        // while the window is already open. The wait's result is not checked: after 20 seconds the
        // state of A_PRINT decides what is recorded.
        w_->show();
        QTest::qWaitFor([&] { return !w_->LookingUpPrinters(); }, 20000);
        // An empty name records that 印刷 was not enabled, which the test's comparison with "PDF"
        // then reports.
        printer_ = w_->A_PRINT->isEnabled() ? w_->PrinterName() : QString();
        // The answerer is static and shared by all previews. It must be in place before
        // A_PRINTExecute() asks for pages and copies, and it is cleared afterwards so that it does
        // not answer for a later window.
        TF_preview_vb::PrintoutAnswerer = [](TF_printout &d) {
            d.RB_ALL->setChecked(true);
            d.E_BUSU->setText(QStringLiteral("1"));
            d.B_OKClick();
        };
        w_->A_PRINTExecute();
        // The job is followed in the background once handed over: printed
        // when its follow ends.
        cups_test::WaitForFollowedJobs();
        TF_preview_vb::PrintoutAnswerer = nullptr;
        w_->close();
    }

private:
    std::unique_ptr<TF_preview_vb> w_ = std::make_unique<TF_preview_vb>();
    QString keep_;
    QString &printer_;
};

// Ten digits padded with zeros, as the key columns hold them: id(1) is "0000000001" and id(1001)
// is "0000001001". The literal FORMAT_ID values in the rows below rely on the same form.
QString id(int n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }

// One small document of each kind over the budget's estimate: an estimate
// and an invoice of two headings, an order of 25 lines (its own and its
// acknowledgement's sample template), the budget of that estimate and a
// list of 50 customers.
class CupsDocumentsTest : public BudgetFixture {
protected:
    // One service serves the whole suite. `why` stays empty when it started; otherwise it holds
    // the reason that SetUp() gives for skipping.
    static void SetUpTestSuite()
    {
        cups = std::make_unique<PrivateCups>();
        why = cups->startWithPdfPrinter();
    }
    static void TearDownTestSuite() { cups.reset(); }

    void SetUp() override
    {
        // A skip leaves before the base fixture is set up, yet TearDown() still runs, so it makes
        // the same check on `why`.
        if (!why.isEmpty())
            GTEST_SKIP() << "no print service can run here: " << why.toStdString();
        BudgetFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        os::Registry::SetRootFolder(dir.path());
        // Any message is recorded and answered at once, so none can block the run; the test
        // expects `shown` to be empty after each kind.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        savedPrinter = settings::Current().PR_NAME;
        settings::Current().PR_NAME = QStringLiteral("PDF");
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));

        // The totals agree with the lines added below: 120000 + 380000 = 500000, 10% tax is 50000,
        // together 550000.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_HASU, KEI_HASU, "
                            "TAX_RITSU, TANKA_KUBUN, FORMAT_ID, M_KOJI_KEI, M_KEI, M_TAX, M_KEI_KOMI) VALUES ('%1', "
                            "'M-0420', '外壁塗装工事', '山田工務店', '様', '切捨て', '切捨て', 10, '税抜', "
                            "'0000000001', 500000, 500000, 50000, 550000)")
                 .arg(id(1)));
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_RITSU, TAX_HASU, "
                            "KEI_HASU, FORMAT_ID, TANKA_KUBUN, S_KEI, S_KEI_TAX, S_TAX, S_KEI_KOMI) VALUES ('%1', "
                            "'S-0420', '外壁塗装工事', '山田工務店', '様', 10, '切捨て', '切捨て', '0000000002', "
                            "'税抜', 500000, 50000, 50000, 550000)")
                 .arg(id(1)));
        // Estimate and invoice lines have the same columns but for the prefix, so one loop fills
        // both: "M" gives T_MITSUMORI_SUB with M_SUB_ID, "S" gives T_SEIKYU_SUB with S_SUB_ID.
        for (const char *t : {"M", "S"}) {
            const QString p = QString::fromLatin1(t);
            // `parent` is the `id` of the heading a line hangs from, 0 for a top heading. Each
            // heading carries its only child's amount, so just the two headings add up to the
            // total.
            const struct {
                int id, parent, level;
                const char *name;
                int kei;
            } ls[] = {{1, 0, 0, "足場工事", 120000},
                      {2, 1, 1, "くさび足場", 120000},
                      {3, 0, 0, "塗装工事", 380000},
                      {4, 3, 1, "外壁シリコン塗装", 380000}};
            for (const auto &l : ls)
                exec(QStringLiteral("INSERT INTO T_%1_SUB (%2_SUB_ID, %2_ID, %2_LINK_ID, P_%2_LINK_ID, NODE_LEVEL, "
                                    "CHILD_COUNT, KOMOKU_NAME, %2_SU, %2_TANKA, %2_KEI) VALUES ('%3', '%4', '%5', "
                                    "'%6', %7, 0, '%8', 1, %9, %9)")
                         .arg(p == QLatin1String("M") ? QStringLiteral("MITSUMORI") : QStringLiteral("SEIKYU"), p,
                              id(l.id), id(1), id(l.id + 1000),
                              l.parent ? id(l.parent + 1000) : TDM_db_m::NO_ID)
                         .arg(l.level)
                         .arg(QString::fromUtf8(l.name))
                         .arg(l.kei));
        }
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, KEISYO, TEL, "
                            "FAX) VALUES ('0000070001', 'H1', '丸山設備', '御中', '03-1111-2222', '03-1111-3333')"));
        // One order names both templates, format 3 in H_FORMAT_ID and format 4 in U_FORMAT_ID. Its
        // total is that of the lines below: 25 × 10000 = 250000, plus 25000 tax.
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME, HATTYUSAKI_ID, H_FORMAT_ID, U_FORMAT_ID, "
                            "TANKA_KUBUN, TAX_RITSU, TAX_HASU, KEI_HASU, T_KEI, T_TAX, T_KEI_KOMI) VALUES ('%1', "
                            "'T-0060', '外壁塗装工事', '0000070001', '0000000003', '0000000004', '税抜', 10, "
                            "'切捨て', '切捨て', 250000, 25000, 275000)")
                 .arg(id(1)));
        // Row IDs run from 0000000101 to 0000000125, and each line is 2 × 5000 = 10000. Changing
        // the count or the price means changing the order's totals too.
        for (int i = 1; i <= 25; ++i)
            exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, KOMOKU_NO, KOMOKU_NAME, SU, TANI, T_TANKA, "
                                "T_KEI) VALUES ('%1', '%2', '%3', '明細%3', 2, '式', 5000, 10000)")
                     .arg(id(100 + i), id(1))
                     .arg(i));
        lines(run(QStringLiteral("予算明細"), 20, 0));
        settingsRow(QStringLiteral("PRINT_KUBUN = '既定', DF_OUT = '先頭から', DF_KAI_PAGE_FLG = '○'"));
        // A single block inserts all 50 customers in one statement; i = 7 gives CUST_ID
        // 0000000007, CUST_CD C0007 and the name 顧客7.
        dm.SQLC_DB.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 50) DO BEGIN INSERT INTO T_CUSTMOR "
            "(CUST_ID, CUST_CD, CUST_NAME, KEISYO, YUBIN, ADDRESS1, ADDRESS2) VALUES (LPAD(:i, 10, '0'), "
            "'C' || LPAD(:i, 4, '0'), '顧客' || :i, '様', '100-0005', '東京都', '千代田区'); i = i + 1; END END"));

        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        // The format rows must already exist, as they are only edited here. The paths go to
        // XLS_PATH1, XLS_PATH2 and so on in list order; only the estimate has a second workbook.
        for (const auto &[formatId, paths] :
             {std::pair<QString, QStringList>{id(1), {"mitsumori.xlsx", "mitsumori_betto.xlsx"}},
              {id(2), {"seikyu.xlsx"}},
              {id(3), {"tyumon.xlsx"}},
              {id(4), {"tyumon_uke.xlsx"}}}) {
            ASSERT_TRUE(f.Locate(QStringLiteral("FORMAT_ID"), formatId));
            f.Edit();
            for (int i = 0; i < paths.size(); ++i)
                f.FieldByName(QStringLiteral("XLS_PATH%1").arg(i + 1))
                    .SetAsString(QStringLiteral(QV_SAMPLE_DIR "/") + paths[i]);
            // Both order templates get a RECORD_SU2 of 20, below the order's 25 lines.
            if (formatId == id(3) || formatId == id(4)) {
                f.FieldByName(QStringLiteral("RECORD_SU2")).SetValue(20);
                f.FieldByName(QStringLiteral("DTL_ON_HYOSHI_FLG")).SetValue(QVariant());
            }
            f.Post();
        }
    }
    void TearDown() override
    {
        // Nothing was set up when the test was skipped, so there is nothing to restore.
        if (!why.isEmpty())
            return;
        MessageBox::setAnswerer(nullptr);
        settings::Current().PR_NAME = savedPrinter;
        settings::SetPrintFolder(QString());
        // These globals outlive the fixture, so they are cleared before the next test.
        F_mitsumori_sub = nullptr;
        F_seikyu_sub = nullptr;
        BudgetFixture::TearDown();
    }

    // A print job shown in the printing preview.
    bool job(const QString &call, const std::function<void(TF_ap_m &)> &action, bool afterByCaller = false)
    {
        // The factory makes a fresh preview for each job, but all of them keep their PDF at the
        // same path, so preview() holds the latest job's pages.
        return RunPrintJob(
            nullptr, [this](QWidget *) { return std::make_unique<PrintingPreview>(preview(), printer); }, call,
            action, afterByCaller);
    }
    // The action holds the document by reference, so `d` has to live until job() returns. False
    // means that the document did not open or the job failed.
    bool estimate()
    {
        TMitsumoriDocument d(dm, lookup);
        d.OPEN_M_ID = id(1);
        if (!d.Open())
            return false;
        // Puts the format table on the row whose template path SetUp() filled, before the job
        // starts. order() has no such step, since its row names its formats.
        lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), id(1));
        return job(QStringLiteral("見積書"), [&](TF_ap_m &f) { tplprint::A_MITSUMORI(f, d); }, true);
    }
    bool invoice()
    {
        TSeikyuDocument d(dm, lookup);
        d.OPEN_S_ID = id(1);
        if (!d.Open())
            return false;
        lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), id(2));
        return job(QStringLiteral("請求書"), [&](TF_ap_m &f) { tplprint::A_SEIKYU(f, d); }, true);
    }
    bool order(bool acknowledgement)
    {
        TTyumonDocument d(dm, lookup);
        d.MakeCurrent();
        d.OPEN_T_ID = id(1);
        if (!d.Open())
            return false;
        return job(
            QStringLiteral("注文書"),
            [&](TF_ap_m &f) {
                // Held by the action itself, so the controls of the order's lines are off just
                // while the document is made.
                ds::ControlsOff controls(d.Lines());
                tplprint::A_TYUMON(f, d, acknowledgement);
            },
            true);
    }
    // PrintBudget() takes the preview factory itself, so this does not go through job(), but the
    // same PrintingPreview is used.
    bool budget()
    {
        load();
        return tplprint::PrintBudget(
            nullptr, [this](QWidget *) { return std::make_unique<PrintingPreview>(preview(), printer); }, model,
            QStringLiteral("2024/03/10"));
    }
    bool customerList()
    {
        // Closed and opened again so that the list is read with the customers SetUp() has
        // inserted.
        dm.CDS_Q_CUSTMOR->Close();
        testdm::openDesign(*dm.CDS_Q_CUSTMOR, dm.SQLC_DB);
        return job(QStringLiteral("顧客一覧表"), [](TF_ap_m &f) { f.A_CUSTMOR(); });
    }

    QString preview() const { return dir.filePath(QStringLiteral("preview.pdf")); }
    // The printer writes every job to this one name, which is why the test removes the file before
    // each print.
    QString printed() const { return cups->path(QStringLiteral("out/PDF.pdf")); }

    static inline std::unique_ptr<PrivateCups> cups;
    static inline QString why;
    QTemporaryDir dir;
    QStringList shown;
    QString printer;  // the preview's, when 印刷 could be pressed
    QString savedPrinter;
};

// Each kind is printed through its helper, then the PDF kept by the preview is compared page by
// page with the file the printer wrote.
TEST_F(CupsDocumentsTest, EachKindPrintsThePagesThePreviewShows)
{
    struct Kind {
        const char *title;  // the job's name in the queue
        std::function<bool()> print;
        QSize cover, rest;  // the templates' paper as shown, in points
    };
    // The documents' covers upright and their breakdowns turned, on one paper.
    const QSize a4(595, 842), a4Turned(842, 595);
    // The two 注文書 entries differ only in the acknowledgement flag; the running number in the trace
    // tells them apart.
    const Kind kinds[] = {
        {"見積書", [this] { return estimate(); }, a4, a4Turned},
        {"請求書", [this] { return invoice(); }, a4, a4Turned},
        {"注文書", [this] { return order(false); }, a4, a4Turned},
        {"注文書", [this] { return order(true); }, a4, a4Turned},
        {"実行予算書", [this] { return budget(); }, a4Turned, a4Turned},
        {"顧客一覧表", [this] { return customerList(); }, a4Turned, a4Turned},
    };
    int n = 0;
    for (const Kind &k : kinds) {
        SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(k.title)).arg(++n).toStdString());
        // Without this, the file of the kind before would pass the existence check even if nothing
        // was printed.
        QFile::remove(printed());
        shown.clear();
        printer.clear();
        ASSERT_TRUE(k.print()) << shown.join('\n').toStdString();
        EXPECT_EQ(shown, QStringList());
        EXPECT_EQ(printer, QStringLiteral("PDF"));
        ASSERT_TRUE(QFile::exists(printed())) << cups->log().toStdString();

        const std::vector<QSize> pages = pageSizes(preview());
        const std::vector<QSize> out = pageSizes(printed());
        // At least two pages are needed for both `cover` and `rest` to be checked.
        ASSERT_GE(pages.size(), 2u);
        // Fatal, because the loop indexes `out` by the preview's page count.
        ASSERT_EQ(out.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(pages[i], i == 0 ? k.cover : k.rest);
            // The shown page must have the exact size, but the printed one is compared through
            // paper(), since a printer may turn a landscape page onto an upright sheet.
            EXPECT_EQ(paper(out[i]), paper(pages[i]));
            // simplified() evens out white space, so only the words and their order count. The
            // check for empty text keeps two blank pages from passing as equal. pdfText() counts
            // pages from 1.
            const QString text = pdfText(preview(), int(i) + 1).simplified();
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(pdfText(printed(), int(i) + 1).simplified(), text);
        }
        const std::set<QString> fonts = embeddedFonts(preview());
        // Two empty sets would compare equal, so the preview must embed a font at all.
        EXPECT_FALSE(fonts.empty());
        EXPECT_EQ(embeddedFonts(printed()), fonts);
        // The vector pages, not pictures of them.
        EXPECT_LE(QFileInfo(printed()).size(), 2 * QFileInfo(preview()).size());
        // The job is named by the report's title and asks for its paper.
        const QString logged = cups->pageLog().trimmed().section(QLatin1Char('\n'), -1);
        // `logged` is the last line of the page log, the newest job's; trimming first keeps the
        // final newline from yielding an empty last section.
        EXPECT_TRUE(logged.contains(QString::fromUtf8(k.title))) << logged.toStdString();
        // The cover stands for the whole job. A turned cover of 842 × 595 gives the same name as
        // an upright one, iso_a4_210x297mm.
        EXPECT_TRUE(logged.contains(print_system::MediaFor(QSizeF(k.cover)))) << logged.toStdString();
    }
}

}  // namespace
