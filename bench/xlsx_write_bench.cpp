// Workbook writing speed and memory: a 20,000-row x 20-column sheet of
// numbers and texts written through our workbook layer, beside the same sheet
// written with libxlsxwriter (the floor it is compared with). Peak memory of
// each is measured once at start in a forked child (growth of its peak
// resident set over the resident set it started with).
//
// Run: build/bench/xlsx_write_bench

#include "bench/bench_main.h"
#include "platform/xlsx/xlsx.h"

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#ifdef QV_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes one and the same grid with two writers, numbers in even columns and texts in odd ones,
// and reports time and peak memory for each. The cell contents come from a shared Data object
// prepared beforehand, so neither writer pays for formatting texts. main() first builds that
// object, then measures each peak through peakMb(), and last runs the timed benchmarks, which
// merely attach the stored peaks as counters. Keeping this order matters, because a forked child
// starts from whatever memory its parent already holds.
constexpr int kRows = 20000;
constexpr int kCols = 20;

// Holds each text twice, as UTF-8 for libxlsxwriter and as QString for our layer, so that no
// conversion falls into the timed loops. Both vectors have 200,000 entries in row order.
struct Data {
    std::vector<std::string> texts;  // one per (row, odd column)
    std::vector<QString> qtexts;
    QTemporaryDir dir;
    QString templatePath;

    Data()
    {
        for (int r = 0; r < kRows; ++r)
            for (int c = 1; c < kCols; c += 2) {
                // Position follows from the push order: row r, odd column c sits at r * 10 + c /
                // 2, so row 2, column 5 is entry 22. The writers rely on this by counting upwards.
                texts.push_back("品名 " + std::to_string(r % 1500) + "-" + std::to_string(c));
                qtexts.push_back(QString::fromStdString(texts.back()));
            }
        templatePath = dir.filePath(QStringLiteral("blank.xlsx"));
        writeBlankTemplate();
    }
    // Shared by both writers so the figures are identical; row 3, column 2 gives 3 * 1.25 + 2 =
    // 5.75.
    static double number(int r, int c) { return r * 1.25 + c; }

    // Packs a minimal workbook by hand with libzip: content types, the two relationship parts, the
    // workbook and one empty sheet. Our layer opens a template, so it needs a file to start from.
    void writeBlankTemplate()
    {
        // Must outlive zip_close(): libzip neither copies nor frees a buffer added with a last
        // argument of 0, and reads it when the archive is closed.
        static const std::pair<const char*, const char*> parts[] = {
            {"[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "</Types>"},
            {"_rels/.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "</Relationships>"},
            {"xl/workbook.xml",
             "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
             "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/worksheets/sheet1.xml",
             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"}};
        int err = 0;
        zip_t* za = zip_open(templatePath.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (const auto& [name, xml] : parts)
            zip_file_add(za, name, zip_source_buffer(za, xml, std::strlen(xml), 0), 0);
        // The archive is written to disk at this point, not by the calls that add the parts.
        zip_close(za);
    }
};

Data& data()
{
    static Data d;
    return d;
}

void writeOurs(const QString& out)
{
    Data& d = data();
    xlsx::TXlsx book;
    book.OpenBook(out, d.templatePath);
    // Counts through the texts in the order Data pushed them, so the loops must stay row by row
    // with ascending columns.
    size_t t = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 2 == 0)
                book.Pos(c, r).PutDouble(Data::number(r, c));
            else
                book.Pos(c, r).PutStr(d.qtexts[t++]);
        }
    book.CloseBook();
}

#ifdef QV_HAVE_XLSXWRITER
void writeLibxlsxwriter(const QString& out)
{
    Data& d = data();
    lxw_workbook* wb = workbook_new(out.toLocal8Bit().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    size_t t = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            if (c % 2 == 0)
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), Data::number(r, c), nullptr);
            else
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), d.texts[t++].c_str(), nullptr);
        }
    // Writes out the file and frees the workbook together with its sheets, so the bulk of the
    // saving is part of the measured run.
    workbook_close(wb);
}
#endif

// Takes the second field of statm, the resident pages, and converts it to KB: with 4096-byte
// pages, 5000 pages are 20000 KB. A file that can't be read yields 0.
long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident growth in MB of one run in a forked child.
double peakMb(const std::function<void(const QString&)>& write, const QString& out)
{
    // The child sends its result back through this pipe as one raw double. Any failure to deliver
    // it makes the function return -1.
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Taken in the child before writing, so that the texts inherited from the parent are not
        // charged to the writer.
        const long before = rssKb();
        write(out);
        rusage ru{};
        getrusage(RUSAGE_SELF, &ru);
        // Linux reports ru_maxrss in KB, the unit of rssKb(). A start of 51200 and a peak of
        // 153600 give 100 MB. The peak of a process does not fall again, hence a separate child
        // for each writer.
        const double mb = double(ru.ru_maxrss - before) / 1024.0;
        // The leading colons pick the system call, as the parameter named write hides it.
        if (::write(fds[1], &mb, sizeof mb) != sizeof mb)
            _exit(1);
        // Leaves without running destructors of statics; a normal exit would let the child delete
        // the temporary folder that the parent still uses.
        _exit(0);
    }
    // The parent must drop its own write end, or read() would wait forever when the child ends
    // without sending anything.
    close(fds[1]);
    double mb = -1;
    if (read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(fds[0]);
    int status = 0;
    // Reaps the child, so that it has ended before the next measurement or benchmark starts.
    waitpid(pid, &status, 0);
    return mb;
}

// Measured before any benchmark runs, while the heap is still untouched.
double g_peakOurs = -1;
// Stays at -1 unless main() stores a measured value.
double g_peakFloor = -1;

// Common loop of both benchmarks, so the call through std::function costs each the same. The peak
// is the value taken earlier, not one from this loop; cells is 20,000 × 20 = 400,000.
void run(benchmark::State& state, const std::function<void(const QString&)>& write, const char* file,
         double peak)
{
    const QString out = data().dir.filePath(QString::fromLatin1(file));
    state.counters["peak_MB"] = peak;
    for (auto _ : state)
        write(out);
    state.counters["cells"] = double(kRows) * kCols;
}

void BM_Write_QvXlsx(benchmark::State& state)
{
    run(state, writeOurs, "ours.xlsx", g_peakOurs);
}
BENCHMARK(BM_Write_QvXlsx)->Unit(benchmark::kMillisecond);

#ifdef QV_HAVE_XLSXWRITER
void BM_Write_Libxlsxwriter(benchmark::State& state)
{
    run(state, writeLibxlsxwriter, "floor.xlsx", g_peakFloor);
}
BENCHMARK(BM_Write_Libxlsxwriter)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    // Called for its side effect: the texts and the template exist before the first fork, and the
    // children inherit them instead of building them.
    data();
    g_peakOurs = peakMb(writeOurs, data().dir.filePath(QStringLiteral("peak_ours.xlsx")));
#ifdef QV_HAVE_XLSXWRITER
    g_peakFloor = peakMb(writeLibxlsxwriter, data().dir.filePath(QStringLiteral("peak_floor.xlsx")));
#endif
    return RunBenchmarks(argc, argv);
}
