// The list prints and the address labels of the print form.
#include "app/print/list_prints.h"

#include "data/modules/dm_db_m.h"
#include "app/print/label_sheet.h"
#include "platform/dataset/dataset.h"

#include <QSet>

namespace {

// Decides what writeValue does with a cell when the value is missing. Text and Remark still put an
// empty string, while Date and Amount leave the cell's value untouched, so that no zero or made-up
// date appears in a blank column.
enum class Kind {
    Text,    // PutStr, an empty field an empty text
    Remark,  // text with every CR LF pair removed
    Date,    // a date value, nothing when empty
    Amount,  // a currency value, nothing when empty
    None,    // ruled, no value
};

// One column of a list. Its place in ListPrint::columns is also its column number on the sheet, so
// reordering the entries moves the values under other headings. A null field goes with Kind::None.
struct Column {
    const char *field;
    Kind kind;
};

// What fillPages needs to know of one list. dataSet is a function rather than a pointer because
// the descriptors are built once and kept: the data module is looked up afresh at every print, and
// null comes back while it does not exist.
struct ListPrint {
    const char *sheet;
    ds::ClientDataSet *(*dataSet)();
    std::vector<Column> columns;
};

// Line values for the cell borders: kFrame goes to the outer edges of the table, kRule to the
// lines between cells.
constexpr int kFrame = 0x1000000;
constexpr int kRule = 0x7000000;

// The descriptor is a function-local static, built at the first call, so the reference handed out
// stays valid for later prints. The other four list functions work the same way.
const ListPrint &employees()
{
    static const ListPrint l{"社員",
                             [] { return DM_db_m ? DM_db_m->CDS_Q_SYAIN : nullptr; },
                             {{"SYAIN_CD", Kind::Text},
                              {"SYAIN_NAME", Kind::Text},
                              {"TAISYOKU", Kind::Text},
                              {"TEL", Kind::Text},
                              {"FAX", Kind::Text},
                              {"ADDRESS", Kind::Text},
                              {"SYAIN_BIKOU", Kind::Text}}};
    return l;
}

const ListPrint &customers()
{
    static const ListPrint l{"顧客",
                             [] { return DM_db_m ? DM_db_m->CDS_Q_CUSTMOR : nullptr; },
                             {{"CUST_CD", Kind::Text},
                              {"CUST_NAME", Kind::Text},
                              {"TEL", Kind::Text},
                              {"FAX", Kind::Text},
                              {"ADDRESS", Kind::Text},
                              {"CUST_BIKOU", Kind::Text}}};
    return l;
}

const ListPrint &suppliers()
{
    static const ListPrint l{"発注先",
                             [] { return DM_db_m ? DM_db_m->CDS_Q_HATTYUSAKI : nullptr; },
                             {{"HATTYUSAKI_CD", Kind::Text},
                              {"HATTYUSAKI_NAME", Kind::Text},
                              {"SYOZOKU_NAME", Kind::Text},
                              {"TEL", Kind::Text},
                              {"FAX", Kind::Text},
                              {"ADDRESS", Kind::Text},
                              {"HATTYUSAKI_BIKOU", Kind::Text}}};
    return l;
}

const ListPrint &estimates()
{
    static const ListPrint l{"見積一覧",
                             [] { return DM_db_m ? DM_db_m->CDS_Q_MITSUMORI : nullptr; },
                             {{"JYOKYO_FLG", Kind::Text},
                              {"M_NO", Kind::Text},
                              {"M_DATE", Kind::Date},
                              {"CUST_NAME", Kind::Text},
                              {"M_SAKI", Kind::Text},
                              {"KOJI_NAME", Kind::Text},
                              {"SYAIN_NAME", Kind::Text},
                              {nullptr, Kind::None},
                              {"M_BIKOU", Kind::Remark}}};
    return l;
}

const ListPrint &orders()
{
    // Column 4 is the order's content, which no order query supplies: it is
    // ruled and stays empty while the list has no such field.
    static const ListPrint l{"注文",
                             [] { return DM_db_m ? DM_db_m->CDS_Q_TYUMON : nullptr; },
                             {{"T_NO", Kind::Text},
                              {"HAKKO_DATE", Kind::Date},
                              {"HATTYUSAKI_NAME", Kind::Text},
                              {"KOJI_NAME", Kind::Text},
                              {"TYUMON_NAIYO", Kind::Text},
                              {"SYAIN_NAME", Kind::Text},
                              {"T_KEI_KOMI", Kind::Amount},
                              {"T_BIKOU", Kind::Remark}}};
    return l;
}

// Writes one field into a cell. f is null when the column has no field or the dataset lacks it, so
// each kind that reads f tests it first.
void writeValue(report::XlsCell &cell, const ds::Field *f, Kind kind)
{
    switch (kind) {
    case Kind::None:
        return;
    case Kind::Text:
        cell.PutStr(f ? f->AsString() : QString());
        return;
    case Kind::Remark: {
        // Works on a copy, so the dataset keeps its line breaks. Just the pair is removed:
        // "a\r\nb" becomes "ab", while a lone "\n" stays.
        QString t = f ? f->AsString() : QString();
        cell.PutStr(t.remove(QStringLiteral("\r\n")));
        return;
    }
    case Kind::Date:
        if (f && !f->IsNull())
            cell.PutValue(f->AsTimestamp().toDate());
        return;
    case Kind::Amount:
        if (f && !f->IsNull())
            cell.PutValue(f->AsMoney().toDouble());
        return;
    }
}

void fillPages(TF_ap_m &form, const ListPrint &list)
{
    {
        // Fetched at the time of printing. A missing data module and a closed query end in the
        // same ReportError, before a page is begun.
        ds::ClientDataSet *set = list.dataSet();
        if (!set || !set->Active())
            throw report::ReportError(QStringLiteral("印刷する一覧が開かれていません。"));
        report::TXlsxReport &r = form.XlsReport1;
        const int last = int(list.columns.size()) - 1;
        // fields looked up once: the order list's content column may be absent
        std::vector<const ds::Field *> fields;
        // Runs parallel to list.columns, so that index c means the same column in both. An entry
        // is null for a column without a field name and for a name the dataset does not have.
        for (const Column &c : list.columns)
            fields.push_back(c.field ? set->FindField(QString::fromLatin1(c.field)) : nullptr);
        r.BeginPage(form.PRINT_SHEET, QStringLiteral("1"));
        set->First();
        form.Y = 0;
        while (!set->Eof()) {
            // form.Y is the row on the page, counted from 0, and the test is "greater than", so a
            // page takes RECORD_SU + 1 rows: with RECORD_SU = 29, rows 0 to 29 are filled and the
            // 31st record opens a new page.
            if (form.Y > form.RECORD_SU) {
                r.EndPage();
                r.BeginPage(form.PRINT_SHEET, QStringLiteral("1"));
                form.Y = 0;
            }
            for (int c = 0; c <= last; ++c) {
                // Rows are placed one below form.Y, which leaves row 0 of the position to what
                // stands above the first record.
                report::XlsCell cell = r.Pos(c, form.Y + 1);
                report::XlsAttr a = cell.Attr();
                a.PutLineLeft(c == 0 ? kFrame : kRule, 0x80000000);
                a.PutLineBottom(kRule, 0x80000000);
                if (c == last)
                    a.PutLineRight(kFrame, 0x80000000);
                writeValue(cell, fields[size_t(c)], list.columns[size_t(c)].kind);
            }
            ++form.Y;
            set->Next();
        }
        // After the loop form.Y is one past the last row written, so it steps back to put the
        // closing frame line under that row. With 3 records it goes from 3 to 2 and the line lands
        // at position 3. With no record it becomes -1 and the line lands at position 0.
        --form.Y;
        for (int c = 0; c <= last; ++c)
            r.Pos(c, form.Y + 1).Attr().PutLineBottom(kFrame, 0x80000000);
        r.EndPage();
    }
}

// Prints a list from a form action. The sheet name has to be set before A_PRE_SYORI, and
// A_AFTER_SYORI is reached only when fillPages did not throw.
void printList(TF_ap_m &form, const ListPrint &list)
{
    form.PRINT_SHEET = QString::fromUtf8(list.sheet);
    form.A_PRE_SYORI();
    form.Guarded([&] {
        fillPages(form, list);
        form.A_AFTER_SYORI();
    });
}

// Has no default label, so a compiler that checks enum switches can point out a new ListKind.
// Orders leaves the switch for the final return, which also gives the function a result for a
// value outside the enum.
const ListPrint &listOf(list_prints::ListKind kind)
{
    switch (kind) {
    case list_prints::ListKind::Employees:
        return employees();
    case list_prints::ListKind::Customers:
        return customers();
    case list_prints::ListKind::Suppliers:
        return suppliers();
    case list_prints::ListKind::Estimates:
        return estimates();
    case list_prints::ListKind::Orders:
        break;
    }
    return orders();
}

}  // namespace

// Takes the same steps as printList, but without Guarded and A_AFTER_SYORI, so a ReportError from
// fillPages goes straight to the caller.
void list_prints::FillList(TF_ap_m &form, ListKind kind)
{
    const ListPrint &list = listOf(kind);
    form.PRINT_SHEET = QString::fromUtf8(list.sheet);
    form.A_PRE_SYORI();
    fillPages(form, list);
}

void TF_ap_m::A_SYAIN() { printList(*this, employees()); }
void TF_ap_m::A_CUSTMOR() { printList(*this, customers()); }
void TF_ap_m::A_HATTYUSAKI() { printList(*this, suppliers()); }
void TF_ap_m::A_MITSUMORI_ICHIRAN() { printList(*this, estimates()); }
void TF_ap_m::A_TYUMON_ICHIRAN() { printList(*this, orders()); }

// ---------------------------------------------------------------- labels

namespace {

// The sheet values, read before any page (a failure there is the caller's),
// then the pages; `pages` runs the pages with the values.
void withLabels(TF_ap_m &form, bool customer, bool all, const QStringList &selection,
                const std::function<void(const std::function<void()> &fill)> &pages)
{
    ds::ClientDataSet *set = DM_db_m ? (customer ? DM_db_m->CDS_Q_CUSTMOR : DM_db_m->CDS_Q_HATTYUSAKI) : nullptr;
    // The label settings must have a row, since ReadSheet reads the current one. An empty table is
    // refused along with a closed one.
    ds::ClientDataSet *label = DM_db_m ? DM_db_m->CDS_LABEL : nullptr;
    // the sheet values, before any page
    if (!set || !set->Active() || !label || !label->Active() || label->IsEmpty())
        throw report::ReportError(QStringLiteral("ラベル用紙の設定が開かれていません。"));
    const labels::Sheet sheet = labels::ReadSheet(*label);
    if (!labels::KnownPaper(sheet.size))
        throw report::ReportError(labels::UnknownPaperText(sheet.size));
    const labels::Margins margins = labels::PageMargins(sheet);
    const QString idField = customer ? QStringLiteral("CUST_ID") : QStringLiteral("HATTYUSAKI_ID");

    // The function passed on refers to locals of withLabels by reference, so `pages` has to run it
    // before returning and must not keep it for later.
    pages([&] {
        TPrintPreview *preview = form.Preview();
        if (preview)
            preview->SetPAGE1(1);
        report::TXlsxReport &r = form.XlsReport1;
        r.BeginNew();
        if (preview)
            preview->SetTITLE1(QStringLiteral("宛名ラベル"));
        form.PRINT_SHEET = QStringLiteral("Sheet1");
        // Run for every new page, because the margins belong to the page. FrameAt works out its
        // positions from these same whole-millimetre margins, so a page without them would shift
        // its labels.
        auto sheetStart = [&] {
            r.BeginPage(form.PRINT_SHEET, QStringLiteral("1"));
            report::XlsPageSetup setup = r.Setup();
            setup.PutSwitch(0);
            setup.PutPageMode(2, 100, 9);
            setup.PutMargin(margins.left, margins.right, margins.top, margins.bottom, 5, 5);
        };
        // Draws the dataset's current record at column c and row `row`, both from 0. The lines are
        // fitted to the frame before they are added, as AddText receives their final text and
        // size.
        auto draw = [&](int c, int row) {
            const labels::Frame f = labels::FrameAt(sheet, margins, c, row);
            r.Pos(0, 0).Shape().SetFrame(f.x.toDouble(), f.y.toDouble(), f.width.toDouble(), f.height.toDouble(), 21,
                                         1, 100, 1);
            QList<labels::Line> lines = labels::LabelLines(*set, customer, sheet.fontSize);
            labels::FitLines(lines, f);
            for (const labels::Line &line : lines)
                r.Pos(0, 0).Shape().AddText(line.text, line.font, line.points, 0, 0, 0);
        };
        sheetStart();
        if (all) {
            // Ids are compared as text. As a set it drops duplicates, so an id selected twice does
            // not give a second label.
            const QSet<QString> chosen(selection.begin(), selection.end());
            // Null when the dataset has no such field. Nothing then counts as chosen, and the page
            // already begun stays without labels.
            const ds::Field *id = set->FindField(idField);
            int c = 0, row = 0;
            set->First();
            while (!set->Eof()) {
                if (id && chosen.contains(id->AsString())) {
                    // Fills the sheet row by row from the left. The wrap is made when a further
                    // label is due, not after the last one, so a selection that just fills a page
                    // leaves no blank page behind. With 2 columns and 3 rows, the 7th label finds
                    // c = 2, moves to row 3, and so goes to column 0, row 0 of a new page.
                    if (c > sheet.cols - 1) {
                        c = 0;
                        ++row;
                    }
                    if (row > sheet.rows - 1) {
                        r.EndPage();
                        if (preview)
                            preview->SetPAGE1(preview->PAGE1() + 1);
                        sheetStart();
                        c = 0;
                        row = 0;
                    }
                    draw(c, row);
                    ++c;
                }
                set->Next();
            }
        } else {
            // Without `all` the record does not move: every place of a single sheet gets the
            // current one, for example 6 equal labels on 2 columns by 3 rows. The selection is not
            // looked at.
            for (int row = 0; row < sheet.rows; ++row)
                for (int c = 0; c < sheet.cols; ++c)
                    draw(c, row);
        }
        r.EndPage();
    });
}

// Errors in the label settings are thrown before Guarded is entered. Errors while the pages are
// filled arise inside it, and A_AFTER_SYORI is then skipped.
void printLabels(TF_ap_m &form, bool customer, bool all, const QStringList &selection)
{
    withLabels(form, customer, all, selection, [&](const std::function<void()> &fill) {
        form.Guarded([&] {
            fill();
            form.A_AFTER_SYORI();
        });
    });
}

}  // namespace

// Runs the fill directly, so errors from the settings and from the pages both reach the caller.
void list_prints::FillLabels(TF_ap_m &form, bool customer, bool all, const QStringList &selection)
{
    withLabels(form, customer, all, selection, [](const std::function<void()> &fill) { fill(); });
}

void TF_ap_m::A_CUST_LABEL(bool all, const QStringList &selection) { printLabels(*this, true, all, selection); }

void TF_ap_m::A_HATTYUSAKI_LABEL(bool all, const QStringList &selection)
{
    printLabels(*this, false, all, selection);
}
