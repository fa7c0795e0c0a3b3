// The import window on the offscreen display as a user meets it: the file
// chosen with F4, the header mapped by caption and by hand (Delete, Enter
// and the picker), the record count, OK with its progress window and its
// "中止", and what stays after a refused file.

#include "app/import/import_window.h"
#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/text/cp932.h"
#include "platform/text/csv_writer.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/progress_window.h"
#include "platform/ui/message_box.h"
#include "app/common/main_helpers.h"
#include "tests/masters/masters_fixture.h"
#include "tests/support/laptop_screen.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

using namespace csvimport;

namespace {

class ImportWindowTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        exec(QStringLiteral("DELETE FROM T_CUSTMOR"));
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        FilePrompt::setAnswerer({});
        MastersFixture::TearDown();
    }
    QString write(const QString &name, const QStringList &lines, text::CsvEncoding encoding)
    {
        const QString path = files.filePath(name);
        EXPECT_TRUE(text::WriteCsvLines(path, lines, encoding));
        return path;
    }
    std::unique_ptr<TF_import> window(const QString &call)
    {
        auto w = std::make_unique<TF_import>(nullptr);
        w->CALL = call;
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    void choose(TF_import &w, const QString &path)
    {
        answer = path;
        w.E_FILE->setFocus();
        QTest::keyClick(w.E_FILE, Qt::Key_F4);
    }
    QStringList captions()
    {
        QStringList r;
        ds::ClientDataSet &m = *dm.CDS_IMPORT_COLUMN;
        const int f = m.FieldByName(QStringLiteral("COL_CAPTION")).Index();
        for (int i = 0; i < m.RecordCount(); ++i)
            r << m.VisibleValue(i, f).toString();
        return r;
    }
    int customers() { return scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR")); }

    QTemporaryDir files;
    QString answer;
    std::vector<FilePrompt::Request> asked;
};

TEST_F(ImportWindowTest, AChosenFileIsMappedByHandAndKeysAndOkImportsIt)
{
    QStringList lines{QStringLiteral("コードNo,顧客名,メモ")};
    for (int i = 1; i <= 1000; ++i)
        lines << QStringLiteral("%1,顧客%1,x").arg(i);
    const QString path = write(QStringLiteral("顧客.csv"), lines, text::CsvEncoding::Cp932);

    auto w = window(QStringLiteral("顧客"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("顧客のインポート"));
    // OK before a file is chosen does nothing and says nothing.
    QTest::mouseClick(w->B_OK, Qt::LeftButton);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(w->isVisible());

    choose(*w, path);
    EXPECT_EQ(w->E_FILE->text(), QDir::toNativeSeparators(path));
    EXPECT_EQ(w->L_REC_COUNT->text(), QStringLiteral("1,000"));
    EXPECT_FALSE(w->UTF8_FLG);
    EXPECT_EQ(captions(), (QStringList{"コードNo", "顧客名", ""}));
    // The working copy lies in a private folder of its own.
    const QFileInfo copy(w->IMPORT_FILE_PATH);
    EXPECT_TRUE(copy.exists());
    EXPECT_NE(copy.absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_EQ(QFileInfo(copy.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Delete unmaps the current header; Enter opens the picker, where Down
    // and Enter choose the second column of the catalogue.
    w->RxDBGrid1->setFocus();
    dm.CDS_IMPORT_COLUMN->SetRecNo(2);
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Delete);
    EXPECT_EQ(captions(), (QStringList{"コードNo", "", ""}));
    QString pickerTitle;
    onModal([&](QWidget *modal) {
        auto *picker = qobject_cast<TF_column_list *>(modal);
        ASSERT_NE(picker, nullptr);
        pickerTitle = picker->windowTitle();
        QTest::keyClick(picker->RxDBGrid1, Qt::Key_Down);
        QTest::keyClick(picker->RxDBGrid1, Qt::Key_Return);
    });
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Return);
    EXPECT_EQ(pickerTitle, QStringLiteral("項目リスト"));
    EXPECT_EQ(captions(), (QStringList{"コードNo", "顧客名", ""}));

    QTest::mouseClick(w->B_OK, Qt::LeftButton);
    EXPECT_TRUE(w->OK_FLG);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(customers(), 1000);
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE CUST_NAME = '顧客7'")), 1);
    const QString workFolder = copy.absolutePath();
    w.reset();
    EXPECT_FALSE(QFileInfo::exists(workFolder));  // removed with the window

    // The next window proposes the same folder and file.
    auto again = window(QStringLiteral("社員"));
    choose(*again, QString());
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().fileName, QStringLiteral("顧客.csv"));
    EXPECT_EQ(QDir(asked.back().folder), QDir(files.path()));
}

// The empty rows a spreadsheet writes (separators alone, blanks, empty
// quotes) are no records: the count shown after the file is chosen is its
// lines, the count after OK the records read, and only the real ones are
// stored.
TEST_F(ImportWindowTest, BlankRowsAreNeitherStoredNorCountedAsRecords)
{
    const QString path = write(QStringLiteral("blank.csv"),
                               {QStringLiteral("コードNo,顧客名"), QStringLiteral("1,a"), QStringLiteral(","),
                                QStringLiteral("  ,  "), QStringLiteral("\"\",\"\""), QStringLiteral("2,b"),
                                QStringLiteral(",,")},
                               text::CsvEncoding::Utf8Bom);
    auto w = window(QStringLiteral("顧客"));
    choose(*w, path);
    EXPECT_EQ(w->L_REC_COUNT->text(), QStringLiteral("6"));
    QTest::mouseClick(w->B_OK, Qt::LeftButton);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_TRUE(w->OK_FLG);
    EXPECT_EQ(w->L_REC_COUNT->text(), QStringLiteral("2"));
    EXPECT_EQ(customers(), 2);
    EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_CUSTMOR WHERE TRIM(COALESCE(CUST_CD, '')) = ''")), 0);
}

TEST_F(ImportWindowTest, AFaultOrAStopKeepsTheWindowTheMappingAndTheTable)
{
    const QString faulty = write(QStringLiteral("f.csv"),
                                 {QStringLiteral("コードNo,顧客名"), QStringLiteral("1,a"), QStringLiteral(",b")},
                                 text::CsvEncoding::Utf8Bom);
    auto w = window(QStringLiteral("顧客"));
    choose(*w, faulty);
    EXPECT_TRUE(w->UTF8_FLG);
    QTest::mouseClick(w->B_OK, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{QStringLiteral("2行　コードNoのデータを読込めません。\r\n\r\nデータ：　")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->OK_FLG);
    EXPECT_EQ(captions(), (QStringList{"コードNo", "顧客名"}));
    EXPECT_EQ(customers(), 0);

    // "中止" on the progress window: nothing stored, the window stays.
    QStringList lines{QStringLiteral("コードNo")};
    for (int i = 0; i < 50; ++i)
        lines << QString::number(i);
    choose(*w, write(QStringLiteral("g.csv"), lines, text::CsvEncoding::Utf8Bom));
    shown.clear();
    auto stop = std::make_shared<std::function<void()>>();
    *stop = [stop] {
        if (F_progress && F_progress->isVisible())
            QTest::mouseClick(F_progress->B_ABORT, Qt::LeftButton);
        else
            QTimer::singleShot(0, *stop);
    };
    QTimer::singleShot(0, *stop);
    QTest::mouseClick(w->B_OK, Qt::LeftButton);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->OK_FLG);
    EXPECT_EQ(customers(), 0);

    // A file in neither encoding is refused before anything changes.
    QFile bad(files.filePath(QStringLiteral("bad.csv")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x81\x20\xFF\xFE,\x82\r\n");
    bad.close();
    choose(*w, bad.fileName());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("文字コード")));
    EXPECT_EQ(captions(), QStringList{"コードNo"});  // the mapping of the file before stays
}

// On a 1366×768 screen the progress window and the question about values
// too long for their columns stand within the screen, even with the main
// window low on it. On another screen the test runs itself again on one
// (the offscreen display configured so) and passes when that run passes.
TEST_F(ImportWindowTest, TheProgressWindowAndTheCutQuestionStandWithinALaptopScreen)
{
    if (!laptop::OnLaptopScreen()) {
        laptop::RunCurrentTestOnLaptop();
        return;
    }
    // Real boxes, placed as the program places its windows.
    MainHelpers::InstallWindowPlacement();
    ui::InstallPrompts();
    MessageBox::setAnswerer({});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow main;
    main.setGeometry(200, 540, 900, 190);  // low on the screen
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    QStringList lines{QStringLiteral("コードNo,顧客名")};
    for (int i = 1; i <= 3; ++i)
        lines << QStringLiteral("%1,%2").arg(i).arg(QString(500, QChar(0x9577)));  // 500 × 長: too long
    const QString path = write(QStringLiteral("long.csv"), lines, text::CsvEncoding::Utf8Bom);
    TF_import w(&main);
    w.CALL = QStringLiteral("顧客");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    choose(w, path);

    QRect progress, box;
    QString question;
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [&, answer] {
        auto *b = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!b || !b->isVisible()) {
            QTimer::singleShot(10, *answer);
            return;
        }
        QCoreApplication::processEvents();
        question = b->text();
        box = b->frameGeometry();
        if (F_progress)
            progress = F_progress->frameGeometry();
        for (QAbstractButton *button : b->buttons())
            if (button->text() == QStringLiteral("はい(&Y)"))
                button->click();
    };
    QTimer::singleShot(0, *answer);
    QTest::mouseClick(w.B_OK, Qt::LeftButton);
    EXPECT_TRUE(question.startsWith(QStringLiteral("文字数が多すぎる値が3件あります。"))) << question.toStdString();
    EXPECT_TRUE(w.OK_FLG);
    ASSERT_TRUE(progress.isValid());
    ASSERT_TRUE(box.isValid());
    auto at = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_TRUE(area.contains(progress)) << at(progress);
    EXPECT_TRUE(area.contains(box)) << at(box);
    // The progress window stands over the middle of the main window, as far
    // as the screen lets it.
    EXPECT_LE(std::abs(progress.center().x() - main.frameGeometry().center().x()), 2) << at(progress);
    EXPECT_GE(progress.bottom(), main.frameGeometry().top()) << at(progress);
}

}  // namespace
