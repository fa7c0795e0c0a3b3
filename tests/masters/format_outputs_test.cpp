// The estimate editor's print (F11) with the format windows wired as at
// start: an estimate without a format gets the picker, a missing template
// the format editor, and the print goes on with the format as chosen or
// saved; a stand-in preview sees no busy cursor.

#include "app/print/ap_m.h"
#include "editors/estimate/mitsumori_output_commands.h"
#include "masters/format_list.h"
#include "masters/format_sub.h"
#include "masters/master_pick_lists.h"
#include "platform/ui/file_prompt.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/grid/multi_title_grid.h"
#include "platform/ui/edit_widgets.h"

using mitsumori::TMitsumoriOutputCommands;

namespace {

// Records what a print shows, and whether a busy cursor stood over it.
class SeenPreview : public TPrintPreview {
public:
    // Keeps a reference to the test's list, so the list must outlive the preview. The fixture's
    // `seen` member does.
    explicit SeenPreview(QStringList &seen) : seen_(seen) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    // Reports success without opening the PDF, which lets the print go on to ShowModal.
    bool ShowPdf(const QString &) override { return true; }
    void ShowModal() override
    {
        // Returns at once instead of running a modal loop. overrideCursor() is null when no
        // override is set, so a clean print of an estimate gives "preview:見積書:cursor none".
        seen_ << QStringLiteral("preview:%1:cursor %2")
                     .arg(title_)
                     .arg(QGuiApplication::overrideCursor() ? QStringLiteral("busy") : QStringLiteral("none"));
    }

private:
    QStringList &seen_;
    QString title_;
    int pages_ = 0;
};

// Fixture that wires the print command to the real picker and format editor, but replaces the
// preview and the office program. The print itself runs through, and its outcome is read from
// `seen`. As the windows are modal, a test arms onModalOf() before it sends F11.
class FormatOutputsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        oneLineEstimate();
        exec("UPDATE T_MITSUMORI SET M_NO = '7', TAX_RITSU = 10, TANKA_KUBUN = '税抜', TAX_PRINT = '消費税出力'");
        exec("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '足場', M_SU = 1, M_TANKA = 1000, M_KEI = 1000");
        setTemplate(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"));
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        settings::Current().RECALC_FLG = QStringLiteral("False");
        PickLists = &picks;
        // These hooks are static members of the command class. MakePreview captures the fixture,
        // so TearDown has to clear them before the fixture goes.
        TMitsumoriOutputCommands::EditFormat = &masters::EditFormatById;
        TMitsumoriOutputCommands::MakePreview = [this](QWidget *) { return std::make_unique<SeenPreview>(seen); };
        TMitsumoriOutputCommands::PdfOptions.program = fakeOffice();
    }
    void TearDown() override
    {
        TMitsumoriOutputCommands::EditFormat = nullptr;
        TMitsumoriOutputCommands::MakePreview = nullptr;
        TMitsumoriOutputCommands::PdfOptions = {};
        PickLists = nullptr;
        FilePrompt::setAnswerer({});
        settings::SetPrintFolder(QString());
        EditorWindowFixture::TearDown();
    }
    void setTemplate(const QString &path)
    {
        // Changes the existing format 0000000001, clears its second path and rereads the lookup,
        // because the update goes past the dataset.
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P, XLS_PATH2 = NULL "
                                                   "WHERE FORMAT_ID = '0000000001'"));
        q.set(QStringLiteral("P"), path);
        q.execute();
        lookup.CDS_T_FORMAT->Refresh();
    }
    // A stand-in for the office program: the PDF it "converts", of the
    // estimate's two pages (cover and breakdown).
    QString fakeOffice()
    {
        const QString pdf = home.filePath(QStringLiteral("pages.pdf"));
        {
            // The writer starts on page one and newPage() adds the second. The block ends before
            // the file is used, since the PDF is completed when painter and writer are destroyed.
            QPdfWriter w(pdf);
            QPainter p(&w);
            w.newPage();
        }
        const QString path = home.filePath(QStringLiteral("office"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The script walks through its arguments and remembers the one after --outdir: "--outdir
        // /tmp/x in.xlsx" gives out=/tmp/x. The input is ignored and the prepared PDF is copied
        // there as book.pdf.
        f.write("#!/bin/sh\nout=''\nwhile [ $# -gt 0 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n");
        f.write("cp '" + pdf.toUtf8() + "' \"$out/book.pdf\"\n");
        f.close();
        // The file is closed first and then made executable, as the print starts it as a program.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    void showActive(TF_mitsumori_sub &w)
    {
        open(w);
        w.activateWindow();
        // The window must be active before F11 is sent, because f11() looks for the focused
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QCoreApplication::processEvents();
    }
    static void f11(TF_mitsumori_sub &w)
    {
        QWidget *f = QApplication::focusWidget();
        // The key goes to the focused widget, as from a keyboard, or to the window itself when the
        // focus is elsewhere.
        QTest::keyClick(f && w.isAncestorOf(f) ? f : &w, Qt::Key_F11);
    }
    template <class T>
    static void onModalOf(std::function<void(T &)> act)
    {
        // 1000 tries at 10 ms wait about ten seconds for the window.
        auto tries = std::make_shared<int>(1000);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, tries, poll] {
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (w && w->isVisible())
                act(*w);
            else if (--*tries > 0)
                QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(10, *poll);
    }
    QString header(TF_mitsumori_sub &w, const char *field)
    {
        // Reads the open document, not the database, so unsaved changes show as well.
        return w.Document().Header().FieldByName(QString::fromLatin1(field)).AsString();
    }

    masters::TMasterPickLists picks;
    QStringList seen;
};

TEST_F(FormatOutputsTest, WithoutAFormatF11OpensThePickerAndEnterPrints)
{
    exec("UPDATE T_MITSUMORI SET FORMAT_ID = NULL");
    TF_mitsumori_sub w(dm, lookup);
    showActive(w);

    // Esc: nothing chosen, nothing printed, the estimate as it was
    QString call;
    onModalOf<masters::TF_format_list>([&](masters::TF_format_list &l) {
        call = l.CALL;
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Escape);
    });
    f11(w);
    EXPECT_EQ(call, QStringLiteral("見積書"));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(header(w, "FORMAT_ID").isEmpty());
    EXPECT_FALSE(w.Document().DATA_CHANGE_CHECK());

    // Enter on the estimate format: stored in the estimate, and the print goes on
    // the estimate is the window the keys go to again
    QApplication::setActiveWindow(&w);
    onModalOf<masters::TF_format_list>([&](masters::TF_format_list &l) {
        // Makes the wanted format current whatever row the picker opened on.
        l.List()->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000001"));
        l.RxDBGrid1->setFocus();
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Return);
    });
    f11(w);
    EXPECT_EQ(header(w, "FORMAT_ID"), QStringLiteral("0000000001"));
    // A single entry, although F11 was pressed twice: the run ended by Esc added none.
    EXPECT_EQ(seen, QStringList{QStringLiteral("preview:見積書:cursor none")}) << shown.join(u'|').toStdString();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FormatOutputsTest, AMissingTemplateOpensTheFormatEditorAndTheSavedFormatPrints)
{
    // The folder "gone" is not created, so the path cannot exist.
    const QString missing = home.filePath(QStringLiteral("gone/mitsumori.xlsx"));
    setTemplate(missing);
    exec("UPDATE T_MITSUMORI SET FORMAT_ID = '0000000001'");
    FilePrompt::setAnswerer([](const FilePrompt::Request &) { return QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"); });
    TF_mitsumori_sub w(dm, lookup);
    showActive(w);
    QStringList editor;
    onModalOf<masters::TF_format_sub>([&](masters::TF_format_sub &e) {
        editor << e.windowTitle() + u':' + e.P_KUBUN->text() + u':' + e.DBE_XLS_PATH1->text();
        // The button puts the answerer's existing template into the field; F11 below then saves
        // it.
        e.DBE_XLS_PATH1->clickButton();
        // the editor is the window the keys go to
        QApplication::setActiveWindow(&e);
        QTest::keyClick(e.DBE_FORMAT_NAME, Qt::Key_F11);
        // Still open means that F11 did not save. The extra entry makes the comparison below fail,
        // and the cancel lets the blocked print return.
        if (e.isVisible()) {
            editor << QStringLiteral("not saved");
            e.CANCEL_SUB();
        }
    });
    f11(w);
    // ASSERT, because requests[0] would be out of range on an empty list.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].text, QStringLiteral("消費税出力 のテンプレートファイルが見つかりません。\r\n\r\n") + missing);
    EXPECT_EQ(editor, QStringList{QStringLiteral("書式の登録【見積書】:修正:") + missing});
    // the row as saved: the print went on with its template
    EXPECT_EQ(seen, QStringList{QStringLiteral("preview:見積書:cursor none")}) << shown.join(u'|').toStdString();
    // The lookup must hold the new path without a refresh by the test.
    EXPECT_EQ(lookup.CDS_T_FORMAT->Lookup(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000001"),
                                          QStringLiteral("XLS_PATH1"))
                  .toString(),
              QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"));
}

}  // namespace
