// Reading a mobile estimate workbook back into the open estimate. The book
// is read and every value converted first; only a book that reads through
// changes the estimate, in one step that undo takes back as a whole.

#include "editors/document/mobile_import.h"
#include "platform/text/cut_report.h"
#include "editors/document/mobile_layout.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/document_core.h"
#include "editors/document/document_text.h"
#include "editors/document/text_captions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/message_box.h"
#include "platform/xlsx/xlsx.h"

#include <QHash>
#include <QScopedValueRollback>

#include <cmath>
#include <optional>
#include <vector>

namespace mobileimport {

const QString NoCoverText = QStringLiteral("「表紙」ワークシートが存在しません。");
const QString NoWelfareText = QStringLiteral("「法定福利費」ワークシートが存在しません。法定福利費をクリアします。");
const QString NoLinesText = QStringLiteral("「内訳」ワークシートが存在しません。");
const QString NotReadableText = QStringLiteral("選択したファイルは読み込むことができません。");
const QString EndMark = QString::fromUtf16(mobile::kEndMark);

QString CellCaption(const QString &name)
{
    // The cells the book names apart from the estimate's columns.
    static const QHash<QString, QString> own{{QStringLiteral("M_TEL"), QStringLiteral("TEL")},
                                             {QStringLiteral("M_FAX"), QStringLiteral("FAX")},
                                             {QStringLiteral("MOKUHYO_RIEKI_RITSU"), QStringLiteral("目標利益率")}};
    return own.value(name, doctext::CoverCaption(name));
}

QString CellErrorText(const QString &name) { return CellCaption(name) + QStringLiteral(" エラー。"); }

}  // namespace mobileimport

namespace {

using namespace mobileimport;

// One value for one field.
struct Put {
    ds::Field *field;
    QVariant value;
};

// A named cell the book must have; its absence ends the reading.
struct MissingName {
    QString name;
};

// A value no field can take.
struct BadValue {
    QString text;
};

// The timestamp of a workbook day number (days since 1899-12-30, the time
// as the fraction).
fb::Timestamp fromDayNumber(double day)
{
    constexpr int kDay0 = 15018;  // 1899-12-30 in the engine's day count
    const double whole = std::floor(day);
    fb::Timestamp ts;
    ts.date = int32_t(whole) + kDay0;
    ts.time = uint32_t(std::llround((day - whole) * 864000000.0)) % 864000000u;
    return ts;
}

// The stored form of a cell's value for a field: texts cut to the field's
// width, dates from day numbers, numbers as the field takes them; null for
// an empty cell. Throws when the field cannot take it.
QVariant storedValue(const ds::Field &f, const xlsx::XlsCell &cell, doc::CutReport *cuts = nullptr, int row = 0,
                     const QString &name = {})
{
    const QString text = cell.GetStr();
    if (text.isEmpty())
        return {};
    switch (f.DataType()) {
    case ds::FieldType::WideString: {
        const QString stored = TDM_db_m::STR_SIZE_CUT(text, f.Size());
        if (cuts && stored.size() != text.size())
            cuts->note(row, name);
        return stored;
    }
    case ds::FieldType::Timestamp: {
        const QVariant v = cell.GetValue();
        if (v.typeId() == QMetaType::Double)
            return f.coerce(QVariant::fromValue(fromDayNumber(v.toDouble())));
        return f.coerce(QVariant(text));
    }
    default:
        return f.coerce(cell.GetValue());
    }
}

class BookReader {
public:
    BookReader(TMitsumoriDocument &d, xlsx::TXlsx &book, doc::CutReport &cuts) : d_(d), book_(book), cuts_(cuts) {}

    // A named cell into a header field (HYOSHI_CELL_READ): a missing name
    // ends the reading; a value the field cannot take is reported and left.
    void header(const char *field, const char *name = nullptr)
    {
        const QString cellName = QString::fromLatin1(name ? name : field);
        ds::Field *f = d_.Header().FindField(QString::fromLatin1(field));
        const xlsx::XlsCell cell = named(cellName);
        if (!f)
            return;
        try {
            header_.push_back({f, storedValue(*f, cell, &cuts_, 0, CellCaption(cellName))});
        } catch (const std::exception &) {
            d_.Prompts().error(CellErrorText(cellName));
        }
    }
    // A named cell that must hold an amount when it holds anything; one
    // that does not (no number, or beyond the range of amounts) is
    // reported. A missing name is no fault.
    void number(const char *name)
    {
        const QString cellName = QString::fromLatin1(name);
        std::optional<xlsx::XlsCell> cell;
        try {
            cell = book_.Cell(cellName);
        } catch (const std::exception &) {
            return;
        }
        if (cell->GetStr().isEmpty())
            return;
        bool ok = false;
        try {
            const QVariant v = cell->GetValue();
            if (v.typeId() == QMetaType::Double) {
                Money::fromDouble(v.toDouble());  // throws beyond the range
                ok = true;
            } else {
                ok = Money::parse(v.toString()).has_value();
            }
        } catch (const std::exception &) {
        }
        if (!ok)
            d_.Prompts().error(CellErrorText(cellName));
    }
    // A fixed value for a header field.
    void header(const char *field, const QVariant &value)
    {
        if (ds::Field *f = d_.Header().FindField(QString::fromLatin1(field)))
            header_.push_back({f, value});
    }
    // The text of a named cell; `required` names end the reading when missing.
    QString text(const char *name, bool required = true)
    {
        try {
            return book_.Cell(QString::fromLatin1(name)).GetStr();
        } catch (const std::exception &) {
            if (required)
                throw MissingName{QString::fromLatin1(name)};
            return {};
        }
    }
    // The planned value of a header field (the last one planned).
    QString planned(const char *field) const
    {
        for (auto it = header_.rbegin(); it != header_.rend(); ++it)
            if (it->field->FieldName() == QLatin1String(field))
                return it->value.isNull() ? QString() : it->value.toString();
        return {};
    }

    std::vector<Put> header_;

private:
    xlsx::XlsCell named(const QString &name)
    {
        try {
            return book_.Cell(name);
        } catch (const std::exception &) {
            throw MissingName{name};
        }
    }

    TMitsumoriDocument &d_;
    xlsx::TXlsx &book_;
    doc::CutReport &cuts_;
};

using mobile::kEndColumn;
using mobile::kLastScannedRow;
using mobile::ReadAs;
constexpr int kSupplierColumn = mobile::Column("HATTYUSAKI_CD");

// The columns a line takes its fields from, in the order they are stored
// (the supplier comes last, on its own).
std::vector<mobile::LineColumn> readColumns()
{
    std::vector<mobile::LineColumn> out;
    for (const mobile::LineColumn &c : mobile::kLineColumns)
        if (c.read == ReadAs::Text || c.read == ReadAs::Number)
            out.push_back(c);
    return out;
}

}  // namespace

bool TMitsumoriDocument::MOBILE_IMPORT_SUB(const QString &path)
{
    if (!open_ || !Header().Active() || !Lines().Active() || Header().IsEmpty())
        return false;
    PostAll();

    // ---- The book read and checked; nothing changes yet.
    xlsx::TXlsx book;
    try {
        book.ReadBook(path);
    } catch (const std::exception &e) {
        Prompts().error(NotReadableText + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    const int coverSheet = book.SheetNo2(QStringLiteral("表紙"));
    if (coverSheet < 0) {
        Prompts().error(NoCoverText);
        return false;
    }
    // A breakdown whose columns were deleted, moved or inserted would be read
    // one column off: it is refused before anything is read.
    if (const int uchiwake = book.SheetNo2(QString::fromUtf16(mobile::kLinesSheet)); uchiwake >= 0) {
        book.SetSheetNo(uchiwake);
        if (const QString differs = mobile::LayoutDifference(book); !differs.isEmpty()) {
            Prompts().error(differs);
            return false;
        }
    }
    doctext::Codes codes(m_);
    doc::CutReport cuts;
    BookReader r(*this, book, cuts);
    bool withLines = true;
    std::vector<std::vector<Put>> lines;
    std::vector<Put> discounts;
    try {
        book.SetSheetNo(coverSheet);
        ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
        const std::pair<const char *, const char *> defaults[] = {
            {"TANKA_KUBUN", "TANKA_KUBUN"}, {"KEI_HASU", "KEI_HASU"}, {"TAX_HASU", "TAX_HASU"}, {"TAX_PRINT", "M_TAX_PRINT"}};
        for (const auto &[field, companyField] : defaults) {
            r.header(field);
            if (r.planned(field).isEmpty() && kaisya && kaisya->Active() && !kaisya->IsEmpty())
                r.header(field, kaisya->FieldByName(QString::fromLatin1(companyField)).Value());
        }
        for (const char *field : {"TAX_RITSU", "M_NO", "M_TITLE", "M_DATE", "JYOKYO_FLG", "YUBIN", "ADDRESS1",
                                  "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "CUST_NAME", "KEISYO", "M_SAKI"})
            r.header(field);
        r.header("TEL", "M_TEL");
        r.header("FAX", "M_FAX");
        r.header("KOJI_NAME");
        r.header("KOJI_BASYO");
        for (int i = 1; i <= 8; ++i)
            r.header(QStringLiteral("M_KOMOKU%1_STR").arg(i).toLatin1().constData());
        for (int i = 1; i <= 8; ++i)
            r.header(QStringLiteral("M_KOMOKU%1").arg(i).toLatin1().constData());
        for (const char *field : {"M_BIKOU", "TANKA_M_FLG", "KEIYAKU_FLG"})
            r.header(field);
        // The target profit rate is the workstation's setting, not the
        // estimate's: never taken, but one that is no amount is said, as
        // any cover value the estimate could not take.
        r.number("MOKUHYO_RIEKI_RITSU");
        // Codes back into links; a code that names nothing gives none.
        auto link = [&](const char *field, const QString &id) { r.header(field, id.isEmpty() ? QVariant() : QVariant(id)); };
        const QString syain = r.text("SYAIN_CD", false);
        link("SYAIN_ID", syain.isEmpty() ? QString() : codes.SyainId(syain));
        const QString format = r.text("FORMAT_CD", false);
        link("FORMAT_ID", format.isEmpty() ? QString() : codes.FormatIdOfAnyKind(format));
        const QString koji = r.text("KOJI_CD", false);
        link("KOJI_ID", koji.isEmpty() ? QString() : codes.KojiId(koji));

        const int welfare = book.SheetNo2(QStringLiteral("法定福利費"));
        if (welfare < 0) {
            Prompts().warning(NoWelfareText);
            r.header("H_FUKURIHI_CALC_FLG", QVariant());
            r.header("ROUMUHI_HOU", QStringLiteral("入力"));
            r.header("M_ROUMUHI", 0.0);
            r.header("Y_ROUMUHI", 0.0);
        } else {
            book.SetSheetNo(welfare);
            r.header("H_FUKURIHI_CALC_FLG",
                     r.text("H_FUKURIHI_CALC_FLG") == u"計算する" ? QVariant(QStringLiteral("1")) : QVariant());
            r.header("ROUMUHI_HOU");
            r.header("ROUMUHI_RITSU");
            if (r.planned("ROUMUHI_HOU") == u"入力") {
                r.header("M_ROUMUHI");
                r.header("Y_ROUMUHI");
            }
            for (const char *suffix : {"_STR", "_RITSU", "_K_RITSU"})
                for (const char *code : {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"})
                    r.header((QByteArray(code) + suffix).constData());
        }

        const int uchiwake = book.SheetNo2(QString::fromUtf16(mobile::kLinesSheet));
        if (uchiwake < 0) {
            Prompts().error(NoLinesText);
            withLines = false;
        } else {
            book.SetSheetNo(uchiwake);
            const std::vector<mobile::LineColumn> columns = readColumns();
            // The last row with anything a line takes, above the end mark.
            int last = 1;
            for (int row = 1; row <= kLastScannedRow; ++row) {
                if (book.Pos(kEndColumn, row).GetStr() == EndMark)
                    break;
                bool filled = !book.Pos(kSupplierColumn, row).GetStr().isEmpty();
                for (const mobile::LineColumn &c : columns)
                    filled = filled || !book.Pos(c.col, row).GetStr().isEmpty();
                if (filled)
                    last = row;
            }
            ds::ClientDataSet &target = Lines();
            std::vector<ds::Field *> fields;
            for (const mobile::LineColumn &c : columns)
                fields.push_back(target.FindField(QString::fromLatin1(c.field)));
            ds::Field *supplier = target.FindField(QStringLiteral("HATTYUSAKI_ID"));
            lines.reserve(size_t(last));
            for (int row = 1; row <= last; ++row) {
                std::vector<Put> puts;
                for (size_t i = 0; i < columns.size(); ++i) {
                    const mobile::LineColumn &c = columns[i];
                    ds::Field *f = fields[i];
                    if (!f)
                        continue;
                    const xlsx::XlsCell cell = book.Pos(c.col, row);
                    const bool text = c.read == ReadAs::Text;
                    if (!text && cell.GetStr().isEmpty())
                        continue;
                    try {
                        // an empty text cell stores an empty text
                        puts.push_back({f, text && cell.GetStr().isEmpty()
                                               ? QVariant(QString())
                                               : storedValue(*f, cell, &cuts, row + 1, QString::fromUtf16(c.title))});
                    } catch (const std::exception &) {
                        throw BadValue{doctext::BadValueText(row + 1, QString::fromUtf16(c.title))};
                    }
                }
                // The supplier last; an unknown code or a failed lookup gives none.
                const QString code = book.Pos(kSupplierColumn, row).GetStr();
                if (supplier && !code.isEmpty()) {
                    const QString id = codes.HattyusakiId(code).value_or(QString());
                    puts.push_back({supplier, id.isEmpty() ? QVariant() : QVariant(id)});
                }
                lines.push_back(std::move(puts));
            }
            // The discounts: before tax only on a tax-exclusive estimate.
            auto discount = [&](const char *name) {
                const QString cellName = QString::fromLatin1(name);
                std::optional<xlsx::XlsCell> cell;
                try {
                    cell = book.Cell(cellName);
                } catch (const std::exception &) {
                    throw MissingName{cellName};
                }
                if (ds::Field *f = Header().FindField(cellName)) {
                    try {
                        discounts.push_back({f, storedValue(*f, *cell, &cuts, 0, CellCaption(cellName))});
                    } catch (const std::exception &) {
                        Prompts().error(CellErrorText(cellName));
                    }
                }
            };
            if (r.planned("TANKA_KUBUN") == u"税抜") {
                discount("M_BE_NEBIKI");
                discount("M_BE_NEBIKI_TEKIYO");
            }
            discount("M_AF_NEBIKI");
            discount("M_AF_NEBIKI_TEKIYO");
        }
    } catch (const MissingName &missing) {
        Prompts().error(CellErrorText(missing.name));
        return false;
    } catch (const BadValue &bad) {
        Prompts().error(bad.text);
        return false;
    } catch (const std::exception &e) {
        Prompts().error(NotReadableText + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
        return false;
    }

    // ---- The estimate changes, as one undo step.
    A_SV_POINT();
    QScopedValueRollback<bool> importing(ON_IMPORT_FLG, true);
    RecordingOff off(*this);
    ds::ClientDataSet &header = Header();
    ds::ClientDataSet &target = Lines();
    const int headerPoint = header.SavePoint();
    const int linesPoint = target.SavePoint();
    const bool wasFiltered = target.Filtered();
    fb::Connection &db = m_.SQLC_DB;
    const bool ownTransaction = !db.inTransaction();
    try {
        // The line ids come in one transaction rather than one per line.
        if (ownTransaction)
            db.startTransaction();
        header.Edit();
        for (const Put &p : r.header_) {
            // a value the header refuses (or a rule of its field fails on)
            // is reported and left; the rest goes on
            try {
                p.field->SetValue(p.value);
            } catch (const std::exception &) {
                Prompts().error(CellErrorText(p.field->FieldName()));
            }
        }
        header.Post();
        if (withLines) {
            target.SetFiltered(false);
            {
                ds::ClientDataSet clone;
                clone.CloneCursor(target, true);
                while (!clone.IsEmpty()) {
                    clone.Last();
                    clone.Delete();
                }
            }
            tree_.Clear();
            tree_.FocusedNode = tree::NoNode;
            // Each row a new top-level line after the last one, its amounts
            // computed by the line rules as it is typed; the roll-up waits
            // for the end.
            QScopedValueRollback<bool> noRollUp(m_.ON_PASTE_FLG, true);
            QScopedValueRollback<bool> noChangePost(m_.CHANGE_POST_FLG, false);
            for (const std::vector<Put> &puts : lines) {
                target.Append();
                target.Edit();
                for (const Put &p : puts)
                    p.field->SetValue(p.value);
                if (target.Editing())
                    target.Post();
            }
            header.Edit();
            for (const Put &p : discounts)
                p.field->SetValue(p.value);
            header.Post();
        }
        if (ownTransaction)
            db.commit();
        // The totals of the lines read: one beyond the range of amounts
        // puts everything back as well.
        afterImport();
    } catch (const std::exception &e) {
        if (ownTransaction && db.inTransaction())
            db.rollback();
        for (ds::ClientDataSet *d : {&header, &target})
            if (d->Editing())
                d->Cancel();
        header.SetSavePoint(headerPoint);
        target.SetSavePoint(linesPoint);
        target.SetFiltered(wasFiltered);
        A_MAKE_VST();
        Prompts().error(NotReadableText + QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what()));
        return false;
    }
    if (cuts.any())
        Prompts().warning(cuts.Text());
    return true;
}
