// List exports: the CSV file (bytes in both encodings, the encoding and save
// dialogs, a file in use, a failure that must leave the old file) and the
// workbook (cells read back, sheet markup, too many columns, the current row).
#include "app/export/encode_dialog.h"
#include "app/export/list_export.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/text/cp932.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "platform/xlsx/xlsx.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <zip.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Checks the CSV and workbook exports of ListExport end to end, against a small dataset kept in
// memory and a temporary folder made for each test. The fixture stands in for the user: message
// boxes and the save dialog are answered by callbacks that record each request, the encoding
// dialog is clicked by a timer, and opened files land in a URL recorder. A test therefore sets its
// answers first, runs the export, and then compares the files, the recorded requests and the state
// of the dataset. The workbook fixture builds on the CSV one and adds a grid; its results are read
// back as cells and as raw sheet markup.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    // SetUp registers this slot by its name as a string, so renaming it here without changing that
    // string breaks the recording at run time, not at compile time.
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

namespace {

const QString kDone = QStringLiteral("書込みが完了しました。");
const QString kFailed = QStringLiteral("書込みに失敗しました。");
// Only the tail of the message: the box is expected to show the full file path directly followed
// by this text.
const QString kInUse = QStringLiteral("は他のアプリケーションで使用されているので書き込めません。");

// A file that cannot be opened yields a marker instead of empty bytes, so a missing file and an
// empty one give different failures.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
    // failed but keeps running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Returns the unpacked bytes of one part of the workbook, which is a zip archive. Problems come
// back as the markers "<no zip>" and "<missing>", so a later search in the text fails with
// something readable.
std::string zipEntry(const QString &path, const char *name)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return "<no zip>";
    std::string data = "<missing>";
    zip_stat_t st;
    if (zip_stat(za, name, 0, &st) == 0) {
        // The size from zip_stat is the unpacked one, so the buffer holds the whole entry and one
        // read is enough.
        data.assign(size_t(st.size), '\0');
        zip_file_t *f = zip_fopen(za, name, 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    zip_close(za);
    return data;
}

// The style index of a cell of a sheet part; -1 when the cell is not written.
int cellStyle(const std::string &sheet, const char *ref)
{
    // The closing quote after the reference keeps "A1" from matching "A10". The capture holds the
    // remaining attributes of the cell tag, where the style index is looked up next.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"([^>]*)>").arg(QLatin1String(ref)));
    const auto m = re.match(QString::fromStdString(sheet));
    if (!m.hasMatch())
        return -1;
    const auto s = QRegularExpression(QStringLiteral("\\bs=\"(\\d+)\"")).match(m.captured(1));
    // A cell written without an s attribute uses format 0, which differs from the -1 of a cell
    // that is not there.
    return s.hasMatch() ? s.captured(1).toInt() : 0;
}

// Whether cell format `xf` of a style part draws hairlines on all four edges.
bool hairBox(const std::string &styles, int xf)
{
    // Takes the -1 of cellStyle, so a cell that was never written counts as having no box.
    if (xf < 0)
        return false;
    const QString st = QString::fromStdString(styles);
    // Only the cellXfs block counts: a style part also has cellStyleXfs with xf records of its
    // own, and mixing them in would shift the indexes.
    const QString xfs = st.section(QStringLiteral("<cellXfs"), 1).section(QStringLiteral("</cellXfs>"), 0, 0);
    QStringList records;
    // Collects opening tags in document order, so the position in the list is the format index. A
    // closing </xf> does not match because of its slash.
    for (const auto &m : QRegularExpression(QStringLiteral("<xf\\b[^>]*>")).globalMatch(xfs))
        records << m.captured(0);
    if (xf >= records.size())
        return false;
    // The format points to its border by position; without a borderId it falls back to border 0.
    const auto id = QRegularExpression(QStringLiteral("borderId=\"(\\d+)\"")).match(records[xf]);
    const int border = id.hasMatch() ? id.captured(1).toInt() : 0;
    const QString list = st.section(QStringLiteral("<borders"), 1).section(QStringLiteral("</borders>"), 0, 0);
    QStringList borders;
    // The first alternative takes a self-closed border, the second one with child elements up to
    // its end tag. Both are needed, since a skipped record would shift the positions that borderId
    // refers to.
    for (const auto &m : QRegularExpression(QStringLiteral("<border\\b(?:[^>]*/>|.*?</border>)")).globalMatch(list))
        borders << m.captured(0);
    if (border >= borders.size())
        return false;
    // The style must be the first attribute of the edge element for this plain text search to find
    // it.
    for (const char *edge : {"left", "right", "top", "bottom"})
        if (!borders[border].contains(QStringLiteral("<%1 style=\"hair\"").arg(QLatin1String(edge))))
            return false;
    return true;
}

// GoogleTest builds a new fixture object for each test, so the recorded boxes, prompts and answers
// start empty every time. Only tmpRoot is shared within a suite.
class ListExportTest : public ::testing::Test {
protected:
    // The derived workbook suite inherits this pair, so it runs once per suite and each suite gets
    // its own temporary root.
    static void SetUpTestSuite()
    {
        // the work folder of the workbooks lies in a folder of this run
        tmpRoot = new QTemporaryDir;
        qputenv("TMPDIR", QFile::encodeName(tmpRoot->path()));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with the workbooks in it; the pointer
        // is cleared because the next suite assigns it again.
        delete tmpRoot;
        tmpRoot = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings go to a subfolder, so they do not show up when a test lists the files lying
        // directly in the test folder.
        os::Registry::SetRootFolder(dir.filePath(QStringLiteral("reg")));
        // Every box is recorded before it is answered. Yes/No questions get yesNoAnswer, the
        // others OK, so no box waits for a user.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes.push_back(r);
            return r.buttons == MessageBox::Buttons::YesNo ? yesNoAnswer : MessageBox::Result::Ok;
        });
        // The path is read when the prompt comes up, so a test can change answerPath up to the
        // export call. An empty path plays a cancelled save dialog.
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            prompts.push_back(r);
            return answerPath;
        });
        // File URLs go to the recorder instead of starting a desktop application.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        answerPath = dir.filePath(QStringLiteral("out.csv"));
        buildDataSet();
    }
    // The handlers are global and hold pointers into this fixture, so they must be removed before
    // the object goes away, or the next export would call into a dead one.
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        MessageBox::setAnswerer({});
        FilePrompt::setAnswerer({});
        delete encodeTimer;
    }

    // The tag decides what the CSV takes: NOTE has tag 0 and is missing from the expected file,
    // while the workbook still holds it. The semicolon in the NAME label stays as it is in the CSV
    // header and is a line break in the workbook title.
    void buildDataSet()
    {
        auto add = [&](const char *name, ds::FieldType t, const QString &label, int tag) -> ds::Field & {
            ds::Field &f = cds.AddDataField(QString::fromLatin1(name), t, t == ds::FieldType::WideString ? 400 : 0);
            f.DisplayLabel = label;
            f.Tag = tag;
            return f;
        };
        add("M_ID", ds::FieldType::Integer, QStringLiteral("ID"), 1);
        add("NAME", ds::FieldType::WideString, QStringLiteral("得意先;名称"), 1);
        add("NOTE", ds::FieldType::WideString, QStringLiteral("備考"), 0);
        // The format shows in the workbook only: 1234.5 becomes "1,235" there, while the CSV keeps
        // "1234.5".
        add("KINGAKU", ds::FieldType::Float, QStringLiteral("金額"), 1).DisplayFormat = QStringLiteral("#,##0");
        add("D_DATE", ds::FieldType::Timestamp, QStringLiteral("日付"), 1);
        add("UPDATE_DATE", ds::FieldType::Timestamp, QStringLiteral("更新日時"), 1);
        // Comes after the fields are defined; the dataset is then open with no rows, the state the
        // empty-list tests start from.
        cds.CreateDataSet();
    }
    // Without an amount, or with dated false, the fields are left unset, so they stay null instead
    // of 0 or a default date. NOTE always gets the same text, so it is easy to spot if it reaches
    // a CSV.
    void addRow(int id, const QString &name, std::optional<double> kingaku, bool dated)
    {
        cds.Append();
        cds.FieldByName(QStringLiteral("M_ID")).SetAsInteger(id);
        cds.FieldByName(QStringLiteral("NAME")).SetAsString(name);
        cds.FieldByName(QStringLiteral("NOTE")).SetAsString(QStringLiteral("secret"));
        if (kingaku)
            cds.FieldByName(QStringLiteral("KINGAKU")).SetAsFloat(*kingaku);
        if (dated) {
            // Both date fields get the same value, yet D_DATE is expected as "2024/03/05" and
            // UPDATE_DATE as "2024/03/05 10:20:30".
            const fb::Timestamp ts = fb::Timestamp::fromParts(2024, 3, 5, 10, 20, 30);
            cds.FieldByName(QStringLiteral("D_DATE")).SetAsTimestamp(ts);
            cds.FieldByName(QStringLiteral("UPDATE_DATE")).SetAsTimestamp(ts);
        }
        cds.Post();
    }
    // Covers a quote and a CR LF inside a value, characters from the CP932 extensions, a row of
    // nulls, a lone LF and a negative fraction.
    void addTrickyRows()
    {
        addRow(1, QStringLiteral("a\"b\r\nc"), 1234.5, true);
        addRow(2, QStringLiteral("髙﨑,①～"), std::nullopt, false);
        addRow(3, QStringLiteral("LF\nonly"), -0.75, true);
    }

    // Answers the next encoding dialog: OK with the given choice, or Cancel.
    void answerEncoding(std::optional<bool> utf8)
    {
        // Must be called before the export, because the modal dialog blocks the caller and only
        // the timer can act inside its event loop. One call answers one dialog; a timer left from
        // an earlier call is replaced.
        delete encodeTimer;
        encodeTimer = new QTimer;
        encodeTimer->setInterval(5);
        QObject::connect(encodeTimer, &QTimer::timeout, [this, utf8] {
            // Ticks before the dialog is up, or while another modal widget is active, find nothing
            // and simply wait for the next one.
            auto *dlg = qobject_cast<TF_encode *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            // Stopped before any click, so a further tick cannot answer a second time.
            encodeTimer->stop();
            // Read before the choice below changes it, so it tells what the dialog opened with.
            shownOnAnsi = dlg->RB_ANSI->isChecked();
            dlgCaption = dlg->windowTitle();
            if (!utf8) {
                dlg->B_CANCEL->click();
                return;
            }
            (*utf8 ? dlg->RB_UTF8 : dlg->RB_ANSI)->setChecked(true);
            dlg->B_OK->click();
        });
        encodeTimer->start();
    }
    // No value means that no choice has been stored yet, as after a first dialog that was
    // cancelled.
    static std::optional<QString> storedEncoding()
    {
        os::Registry reg;
        if (!reg.OpenKey(TF_encode::RegistryKey(), false))
            return std::nullopt;
        return reg.ReadString(QStringLiteral("OUT_ENCODE"));
    }
    // Lets a test compare the whole sequence of messages, so an unexpected extra box fails as
    // well.
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto &b : boxes)
            t << b.text;
        return t;
    }

    static QTemporaryDir *tmpRoot;
    QTemporaryDir dir;
    ds::ClientDataSet cds;
    std::vector<MessageBox::Request> boxes;
    std::vector<FilePrompt::Request> prompts;
    // Both the reply of the save dialog and the path the tests read back.
    QString answerPath;
    UrlRecorder recorder;
    // Owned by the fixture: freed in answerEncoding when replaced and otherwise in TearDown.
    QTimer *encodeTimer = nullptr;
    // No by default, so a question a test did not expect writes no file.
    MessageBox::Result yesNoAnswer = MessageBox::Result::No;
    bool shownOnAnsi = false;
    QString dlgCaption;
};

QTemporaryDir *ListExportTest::tmpRoot = nullptr;

// ---------------------------------------------------------------- CSV

TEST_F(ListExportTest, CsvHoldsTaggedFieldsQuotedInEitherEncoding)
{
    addTrickyRows();
    // In row 1 the quote is doubled and the CR LF is dropped, giving a""bc, while the lone LF in
    // row 3 stays. Nulls are written as empty quoted values, and each line, the last included,
    // ends in CR LF.
    const QString text = QStringLiteral(
        "\"ID\",\"得意先;名称\",\"金額\",\"日付\",\"更新日時\"\r\n"
        "\"1\",\"a\"\"bc\",\"1234.5\",\"2024/03/05\",\"2024/03/05 10:20:30\"\r\n"
        "\"2\",\"髙﨑,①～\",\"\",\"\",\"\"\r\n"
        "\"3\",\"LF\nonly\",\"-0.75\",\"2024/03/05\",\"2024/03/05 10:20:30\"\r\n");
    struct Case {
        bool utf8;
        QByteArray bytes;
        QString stored;
    };
    bool lossless = false;
    // The flag proves that the expected text fits CP932 completely; otherwise the comparison could
    // pass on replaced characters.
    const QByteArray cp932 = text::ToCp932(text, &lossless);
    ASSERT_TRUE(lossless);
    // ANSI runs last on purpose: the check after the loop expects it as the remembered choice.
    const Case cases[] = {{true, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), QStringLiteral("UTF8")},
                          {false, cp932, QStringLiteral("ANSI")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8 ? "UTF8" : "ANSI");
        boxes.clear();
        prompts.clear();
        // Starts in the middle of the list to show that all rows are written, not just those from
        // the current one on.
        cds.SetRecNo(2);
        answerEncoding(c.utf8);
        ListExport::CSV_EXPORT3(nullptr, QStringLiteral("得意先一覧"), &cds);
        EXPECT_EQ(readAll(answerPath), c.bytes);
        EXPECT_EQ(storedEncoding(), c.stored);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].kind, FilePrompt::Kind::Save);
        EXPECT_EQ(prompts[0].title, QStringLiteral("ファイルの保存"));
        EXPECT_EQ(prompts[0].fileName, QStringLiteral("得意先一覧.csv"));
        EXPECT_EQ(prompts[0].folder, MainHelpers::GetMyDocFolderPath());
        EXPECT_EQ(prompts[0].defaultSuffix, QStringLiteral("csv"));
        EXPECT_TRUE(prompts[0].filter.contains(QStringLiteral("*.csv")) && prompts[0].filter.contains(QStringLiteral("*.txt")));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kDone);
        EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Information);
        EXPECT_FALSE(cds.ControlsDisabled());
        EXPECT_EQ(cds.RecNo(), 3);  // left on the last row
    }
    EXPECT_EQ(dlgCaption, QStringLiteral("文字エンコーディング"));
    // the last confirmed choice opens the next dialog; Cancel keeps it
    answerEncoding(std::nullopt);
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("得意先一覧"), &cds);
    EXPECT_TRUE(shownOnAnsi);
    EXPECT_EQ(storedEncoding(), QStringLiteral("ANSI"));
}

// A list without rows is no error: the header is written and the normal completion message
// appears.
TEST_F(ListExportTest, EmptyListWritesTheHeaderOnly)
{
    answerEncoding(true);
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("空"), &cds);
    EXPECT_EQ(readAll(answerPath),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"ID\",\"得意先;名称\",\"金額\",\"日付\",\"更新日時\"\r\n").toUtf8());
    EXPECT_EQ(boxTexts(), QStringList{kDone});
}

TEST_F(ListExportTest, CancelledDialogsOrClosedDataSetWriteNothing)
{
    addTrickyRows();
    answerEncoding(std::nullopt);
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("一覧"), &cds);
    // No save prompt was recorded, so the encoding is asked first and cancelling it ends the
    // export.
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(storedEncoding(), std::nullopt);

    answerEncoding(true);
    answerPath.clear();  // the save dialog cancelled
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("一覧"), &cds);
    EXPECT_EQ(prompts.size(), 1u);

    cds.Close();
    // No dialog answer is armed for these two calls, so the export has to return before the
    // encoding dialog; if it opened, nothing would close it.
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("一覧"), &cds);
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("一覧"), nullptr);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(ListExportTest, FileInUseIsRefusedAndKeepsItsContent)
{
    addTrickyRows();
    writeAll(answerPath, "old,content\r\n");
    // This is the name LibreOffice gives the lock file beside an open document. Its presence alone
    // is enough for the export to treat out.csv as in use.
    writeAll(dir.filePath(QStringLiteral(".~lock.out.csv#")), "someone");
    answerEncoding(true);
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("一覧"), &cds);
    EXPECT_EQ(readAll(answerPath), QByteArray("old,content\r\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, answerPath + kInUse);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_FALSE(cds.ControlsDisabled());
}

TEST_F(ListExportTest, FailureWhileCollectingKeepsTheOldFile)
{
    addTrickyRows();
    writeAll(answerPath, "old,content\r\n");
    // Throws on the second row, when the first has already been read, so the failure falls in the
    // middle of collecting.
    cds.FieldByName(QStringLiteral("NAME")).OnGetText = [](ds::Field &f, QString &text, bool) {
        if (f.DataSet().RecNo() == 2)
            throw ds::DataSetError(QStringLiteral("読めません"));
        (void)text;
    };
    answerEncoding(false);
    ListExport::CSV_EXPORT3(nullptr, QStringLiteral("一覧"), &cds);
    EXPECT_EQ(readAll(answerPath), QByteArray("old,content\r\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kFailed);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_FALSE(cds.ControlsDisabled());
    // Hidden files are listed too, so a temporary file left beside the target would fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
}

// An ANSI export of a list with values CP932 lacks: the question names the
// row, the column and the character of each (the first five) and the
// count; "はい" writes the file in UTF-8 with the values whole, "いいえ"
// writes nothing and leaves an older file as it was.
TEST_F(ListExportTest, AnsiExportOfANameOutsideCp932AsksUtf8OrNothing)
{
    // The first and last names hold characters beyond U+FFFF, which take two UTF-16 units each;
    // the question must report them as one code point. Row 2 uses 髙, which CP932 does have, and
    // must not be mentioned.
    addRow(1, QString::fromUtf16(u"𠮷野家工務店"), 100, false);
    addRow(2, QStringLiteral("髙橋建設"), 200, false);
    addRow(3, QString::fromUtf16(u"喫茶😀"), 300, false);
    struct Case {
        MessageBox::Result answer;
        bool oldFile;
    };
    for (const Case &c : {Case{MessageBox::Result::No, false}, Case{MessageBox::Result::No, true},
                          Case{MessageBox::Result::Yes, true}}) {
        SCOPED_TRACE(::testing::Message() << (c.answer == MessageBox::Result::Yes ? "UTF-8" : "cancel")
                                          << (c.oldFile ? " over an old file" : ""));
        // The folder is shared by the three cases, so each starts by removing the file of the one
        // before.
        QFile::remove(answerPath);
        if (c.oldFile)
            writeAll(answerPath, "old,content\r\n");
        boxes.clear();
        yesNoAnswer = c.answer;
        answerEncoding(false);
        ListExport::CSV_EXPORT3(nullptr, QStringLiteral("得意先一覧"), &cds);

        ASSERT_FALSE(boxes.empty());
        const MessageBox::Request &q = boxes[0];
        EXPECT_EQ(q.buttons, MessageBox::Buttons::YesNo);
        EXPECT_EQ(q.defaultButton, MessageBox::Result::No);
        EXPECT_EQ(q.icon, MessageBox::Icon::Warning);
        EXPECT_TRUE(q.text.contains(QStringLiteral("2 件"))) << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(QString::fromUtf16(u"1行目「得意先;名称」　文字「𠮷」(U+20BB7)　𠮷野家工務店")))
            << q.text.toStdString();
        EXPECT_TRUE(q.text.contains(QString::fromUtf16(u"3行目「得意先;名称」　文字「😀」(U+1F600)")))
            << q.text.toStdString();
        EXPECT_FALSE(q.text.contains(QStringLiteral("2行目")));
        EXPECT_FALSE(cds.ControlsDisabled());
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".csv")),
                  c.oldFile || c.answer == MessageBox::Result::Yes ? QStringList{QStringLiteral("out.csv")}
                                                                   : QStringList());
        if (c.answer == MessageBox::Result::No) {
            EXPECT_EQ(boxes.size(), 1u) << boxTexts().join(u'|').toStdString();  // no "done"
            if (c.oldFile) {
                EXPECT_EQ(readAll(answerPath), QByteArray("old,content\r\n"));
            }
            continue;
        }
        // value() gives an empty string when there is no second box, so the check fails instead of
        // reading past the end.
        EXPECT_EQ(boxTexts().value(1), kDone);
        const QByteArray bytes = readAll(answerPath);
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        // A question mark is the usual substitute for a character an encoding lacks, and no source
        // value contains one.
        EXPECT_FALSE(bytes.contains('?'));
        // Skips the three bytes of the UTF-8 mark, which would otherwise stick to the first header
        // name.
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 5);  // header, three rows, the empty rest after the last CR LF
        EXPECT_EQ(lines[1], QString::fromUtf16(u"\"1\",\"𠮷野家工務店\",\"100\",\"\",\"\""));
        EXPECT_EQ(lines[3], QString::fromUtf16(u"\"3\",\"喫茶😀\",\"300\",\"\",\"\""));
    }
    // The choice of this one file is not remembered: the next export offers ANSI again.
    EXPECT_EQ(storedEncoding(), QStringLiteral("ANSI"));
}

// Look-alikes CP932 writes as the bytes of another character (¥ as "\",
// 〜 as ～ ...) are asked about like a character it lacks: the question
// shows each and what it would become; "はい" writes UTF-8 and every value
// reads back unchanged, "いいえ" writes nothing and no "done".
TEST_F(ListExportTest, AnsiExportOfLookAlikesAsksAndTheUtf8FileReadsBackUnchanged)
{
    // Each pair holds the character in the data and the one its CP932 bytes read back as.
    const struct {
        const char16_t *lookAlike;
        const char16_t *ansi;
    } cases[] = {
        {u"¥", u"\\"}, {u"〜", u"～"}, {u"−", u"－"}, {u"¢", u"￠"},
        {u"£", u"￡"}, {u"¬", u"￢"}, {u"‖", u"∥"}, {u"—", u"―"},
    };
    for (const auto &c : cases) {
        const QString lookAlike = QString::fromUtf16(c.lookAlike);
        SCOPED_TRACE(lookAlike.toStdString());
        // The dataset is reused for each pair, so it is emptied to make the new value row 1 again.
        while (!cds.IsEmpty())
            cds.Delete();
        addRow(1, QStringLiteral("値") + lookAlike + QStringLiteral("1,000"), 100, false);
        addRow(2, QStringLiteral("髙橋建設"), 200, false);
        for (const MessageBox::Result answer : {MessageBox::Result::No, MessageBox::Result::Yes}) {
            QFile::remove(answerPath);
            boxes.clear();
            yesNoAnswer = answer;
            answerEncoding(false);
            ListExport::CSV_EXPORT3(nullptr, QStringLiteral("得意先一覧"), &cds);
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes[0].buttons, MessageBox::Buttons::YesNo);
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("1 件"))) << boxes[0].text.toStdString();
            // The code is upper-case hex padded to four digits: for ¥ it goes from "a5" to "A5" to
            // "00A5", so the text reads (U+00A5 →「\」).
            EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("1行目「得意先;名称」　文字「%1」(U+%2 →「%3」)")
                                                   .arg(lookAlike,
                                                        QString::number(lookAlike[0].unicode(), 16)
                                                            .toUpper()
                                                            .rightJustified(4, u'0'),
                                                        QString::fromUtf16(c.ansi))))
                << boxes[0].text.toStdString();
            if (answer == MessageBox::Result::No) {
                // The question is the only box, so neither a completion nor a failure message
                // follows a refusal.
                EXPECT_EQ(boxTexts(), QStringList{boxes[0].text});
                EXPECT_FALSE(QFile::exists(answerPath));
                continue;
            }
            EXPECT_EQ(boxTexts().value(1), kDone);
            const QByteArray bytes = readAll(answerPath);
            ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
            const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
            // Header, two rows and the empty rest after the last CR LF.
            ASSERT_EQ(lines.size(), 4);
            EXPECT_EQ(lines[1], QStringLiteral("\"1\",\"値%1\",\"100\",\"\",\"\"").arg(lookAlike + QStringLiteral("1,000")));
        }
    }
}

// ---------------------------------------------------------------- workbook

class WorkbookExportTest : public ListExportTest {
protected:
    void SetUp() override
    {
        // The base comes first because it builds the fields of the dataset the grid is attached
        // to.
        ListExportTest::SetUp();
        grid = std::make_unique<TMultiTitleJvDBGrid>();
        grid->setDataSet(&cds);
    }
    void TearDown() override
    {
        // The grid refers to the dataset, so it goes before the base cleans up.
        grid.reset();
        ListExportTest::TearDown();
    }
    // Shows all six fields in dataset order with NOTE hidden, which lets the tests tell a hidden
    // column from a missing one.
    void standardColumns()
    {
        QList<grid::GridColumn> cols;
        for (const auto &[name, width, visible] :
             std::vector<std::tuple<QString, int, bool>>{{QStringLiteral("M_ID"), 70, true},
                                                         {QStringLiteral("NAME"), 140, true},
                                                         {QStringLiteral("NOTE"), 90, false},
                                                         {QStringLiteral("KINGAKU"), 84, true},
                                                         {QStringLiteral("D_DATE"), 77, true},
                                                         {QStringLiteral("UPDATE_DATE"), 133, true}}) {
            grid::GridColumn c;
            c.fieldName = name;
            c.width = width;
            c.visible = visible;
            cols << c;
        }
        grid->setColumns(cols);
    }
    // Gives the path of the written workbook, or an empty string when the export was refused.
    QString exportBook()
    {
        return ListExport::EXCEL_EXPORT(nullptr, grid.get(), QStringLiteral("【得意先一覧】"),
                                        QStringLiteral("区分　全て　3件"), QStringLiteral("M_ID"));
    }

    std::unique_ptr<TMultiTitleJvDBGrid> grid;
};

TEST_F(WorkbookExportTest, CellsHoldTitlesAndValuesAsShownText)
{
    addTrickyRows();
    standardColumns();
    const QString path = exportBook();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(MainHelpers::GetTmpFolderPath())) << path.toStdString();
    // The workbook lies in a temporary folder, so other accounts must not be able to read the
    // list.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("得意先一覧_")));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(path));
    EXPECT_TRUE(boxes.empty()) << boxTexts().join(u'|').toStdString();

    xlsx::TXlsx book;
    book.ReadBook(path);
    // Positions are column, row, counted from 0: row 0 is the heading, row 1 the conditions, row 2
    // the column titles, and the data starts at row 3, which is row 4 in the sheet.
    auto str = [&](int c, int r) { return book.Pos(c, r).GetStr(); };
    EXPECT_EQ(str(0, 0), QStringLiteral("【得意先一覧】"));
    EXPECT_EQ(str(0, 1), QStringLiteral("区分　全て　3件"));
    const QStringList titles = {QStringLiteral("ID"), QStringLiteral("得意先\n名称"), QStringLiteral("備考"),
                                QStringLiteral("金額"), QStringLiteral("日付"), QStringLiteral("更新日時")};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(str(c, 2), titles[c]) << c;
    // Values appear as the grid shows them: 1234.5 as "1,235" and -0.75 as "-1". Unlike in the
    // CSV, the CR LF in a name is kept.
    const QList<QStringList> rows = {
        {"1", "a\"b\r\nc", "secret", "1,235", "2024/03/05", "2024/03/05 10:20:30"},
        {"2", "髙﨑,①～", "secret", "", "", ""},
        {"3", "LF\nonly", "secret", "-1", "2024/03/05", "2024/03/05 10:20:30"},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            EXPECT_EQ(str(c, r + 3), rows[r][c]) << r << "," << c;
            // every value is text, never a number
            const QVariant v = book.Pos(c, r + 3).GetValue();
            EXPECT_TRUE(v.isNull() || v.typeId() == QMetaType::QString) << r << "," << c;
        }
    EXPECT_TRUE(book.Pos(3, 4).GetValue().isNull());  // a null amount: empty, not 0
    book.CloseBook();

    // Borders, column widths and page direction are checked in the raw markup. D5 is the null
    // amount, so an empty cell must still be written to carry its box.
    const std::string sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
    const std::string styles = zipEntry(path, "xl/styles.xml");
    // every cell of titles and data has a hairline box, nothing outside
    for (const char *ref : {"A3", "F3", "A4", "C5", "D5", "F6"})
        EXPECT_TRUE(hairBox(styles, cellStyle(sheet, ref))) << ref;
    // These lie just outside the box: the two heading rows, the row below the three data rows, and
    // the column right of F.
    for (const char *ref : {"A1", "A2", "A7", "G4"})
        EXPECT_FALSE(hairBox(styles, cellStyle(sheet, ref))) << ref;
    EXPECT_NE(sheet.find("orientation=\"landscape\""), std::string::npos) << sheet;
    // The grid width 70 of the first column is expected as 10 in the sheet.
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"10\" customWidth=\"1\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<col min=\"3\" max=\"3\""), std::string::npos);
    const auto hiddenCol = sheet.find("<col min=\"3\" max=\"3\"");
    EXPECT_NE(sheet.find("hidden=\"1\"", hiddenCol), std::string::npos);
    // The first hidden mark after the start of column 3 must come before column 4, so it belongs
    // to column 3 and not to a later one.
    EXPECT_LT(sheet.find("hidden=\"1\"", hiddenCol), sheet.find("<col min=\"4\""));
}

TEST_F(WorkbookExportTest, EmptyListGetsTitleRowWithBorders)
{
    standardColumns();
    const QString path = exportBook();
    ASSERT_FALSE(path.isEmpty());
    xlsx::TXlsx book;
    book.ReadBook(path);
    EXPECT_EQ(book.Pos(0, 0).GetStr(), QStringLiteral("【得意先一覧】"));
    EXPECT_EQ(book.Pos(5, 2).GetStr(), QStringLiteral("更新日時"));
    EXPECT_TRUE(book.Pos(0, 3).GetValue().isNull());
    book.CloseBook();
    const std::string sheet = zipEntry(path, "xl/worksheets/sheet1.xml");
    const std::string styles = zipEntry(path, "xl/styles.xml");
    EXPECT_TRUE(hairBox(styles, cellStyle(sheet, "A3")));
    EXPECT_TRUE(hairBox(styles, cellStyle(sheet, "F3")));
    // With no data the boxes end at the title row, so the row below has none.
    EXPECT_FALSE(hairBox(styles, cellStyle(sheet, "A4")));
}

TEST_F(WorkbookExportTest, CurrentRowComesBackAndTwoExportsNeverCollide)
{
    // The IDs run down from 99 to 85, so row 10 has ID 90 and a mix-up of row number and ID would
    // be noticed.
    for (int i = 1; i <= 15; ++i)
        addRow(100 - i, QStringLiteral("得意先%1").arg(i), i * 1000.0, i % 2 == 0);
    standardColumns();
    cds.SetRecNo(10);
    const QString first = exportBook();
    // The workbook export returns to the row it started from, while the CSV export ends on the
    // last one.
    EXPECT_EQ(cds.RecNo(), 10);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("M_ID")).AsInteger(), 90);
    EXPECT_FALSE(cds.ControlsDisabled());
    const QString second = exportBook();
    EXPECT_EQ(cds.RecNo(), 10);
    EXPECT_NE(first, second);
    // The second export must leave the first workbook in place, since the user may still have it
    // open.
    EXPECT_TRUE(QFile::exists(first) && QFile::exists(second));
    EXPECT_EQ(recorder.urls.size(), 2);
}

TEST_F(WorkbookExportTest, TooManyColumnsOnlyWarns)
{
    addTrickyRows();
    QList<grid::GridColumn> cols;
    // 257 columns is one more than is accepted. All of them show the same field, as only their
    // number matters.
    for (int i = 0; i < 257; ++i) {
        grid::GridColumn c;
        c.fieldName = QStringLiteral("NAME");
        cols << c;
    }
    grid->setColumns(cols);
    cds.SetRecNo(2);
    // Taken first because earlier tests of the suite may have left workbooks here; the comparison
    // shows that the refused export added none.
    const QStringList before = QDir(MainHelpers::GetTmpFolderPath()).entryList(QDir::Files);
    EXPECT_TRUE(exportBook().isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("表示している列数が多すぎます。"));
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(recorder.urls.isEmpty());
    EXPECT_EQ(QDir(MainHelpers::GetTmpFolderPath()).entryList(QDir::Files), before);
    EXPECT_EQ(cds.RecNo(), 2);

    cols.removeLast();  // 256 columns are taken
    grid->setColumns(cols);
    boxes.clear();
    EXPECT_FALSE(exportBook().isEmpty());
    EXPECT_TRUE(boxes.empty());
}

// The time is passed in, so the names are fixed: 03:04:05 and 6 ms become 030405006. Brackets and
// the nine forbidden characters are dropped, outer spaces and trailing dots are trimmed, and a
// title with nothing left becomes 一覧.
TEST(WorkbookFileName, DropsBracketsAndForbiddenCharacters)
{
    const QDateTime at(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    struct Case {
        const char *title;
        const char *name;
    };
    const Case cases[] = {{"【見積書】", "見積書_20260102_030405006.xlsx"},
                          {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij_20260102_030405006.xlsx"},
                          {"【】", "一覧_20260102_030405006.xlsx"},
                          {" 工事.. ", "工事_20260102_030405006.xlsx"}};
    for (const Case &c : cases)
        EXPECT_EQ(ListExport::WorkbookFileName(QString::fromUtf8(c.title), at), QString::fromUtf8(c.name)) << c.title;
}

}  // namespace

#include "list_export_test.moc"
