#pragma once
// What a document printed into a template writes to: pages copied from the
// template's sheets and the cells of their template variables ("**NAME"),
// moved by column and row offsets. The print job's sink is the template
// report (ReportSink); tests record the writes instead.
//
// Every call may throw (report::ReportError, report::VariableMissing for a
// variable the page lacks). The documents run each single cell operation
// through Guarded(): a template shows a value exactly where it holds the
// variable, and the rest of the row is still written.

#include <QString>
#include <QVariant>

namespace report {
class TXlsxReport;
}

namespace tplprint {

// The cell of a template variable moved by the offsets.
struct CellRef {
    QString var;  // with its "**"
    int dCol = 0;
    int dRow = 0;
};

class TemplateSink {
public:
    virtual ~TemplateSink() = default;
    // A new page as a copy of the template sheet `sheet`.
    virtual void BeginPage(const QString &sheet, const QString &pageName) = 0;
    virtual void EndPage() = 0;
    // True when the template sheet `sheet` holds the variable `var`.
    virtual bool SheetHolds(const QString &sheet, const QString &var) const = 0;
    virtual void PutStr(const CellRef &cell, const QString &text) = 0;
    // A typed value (number, date, text); a null value empties the cell.
    virtual void PutValue(const CellRef &cell, const QVariant &value) = 0;
    virtual void PutFormat(const CellRef &cell, const QString &format) = 0;
    virtual void PutFontStyle(const CellRef &cell, int style) = 0;  // 0 regular, 1 bold, 2 italic, 3 both
    virtual void PutFontULine(const CellRef &cell, int underline) = 0;
    virtual void PutFontName(const CellRef &cell, const QString &name) = 0;
    virtual void PutIndent(const CellRef &cell, int level) = 0;
    // An image file at the cell; offsets and size in millimetres.
    virtual void AddImage(const CellRef &cell, const QString &file, double xMm, double yMm, double widthMm,
                          double heightMm) = 0;
};

// The template report of a print job as a sink.
class ReportSink : public TemplateSink {
public:
    explicit ReportSink(report::TXlsxReport &report) : r_(report) {}
    void BeginPage(const QString &sheet, const QString &pageName) override;
    void EndPage() override;
    bool SheetHolds(const QString &sheet, const QString &var) const override;
    void PutStr(const CellRef &cell, const QString &text) override;
    void PutValue(const CellRef &cell, const QVariant &value) override;
    void PutFormat(const CellRef &cell, const QString &format) override;
    void PutFontStyle(const CellRef &cell, int style) override;
    void PutFontULine(const CellRef &cell, int underline) override;
    void PutFontName(const CellRef &cell, const QString &name) override;
    void PutIndent(const CellRef &cell, int level) override;
    void AddImage(const CellRef &cell, const QString &file, double xMm, double yMm, double widthMm,
                  double heightMm) override;

private:
    report::TXlsxReport &r_;
};

// Runs one cell operation and drops its failure.
template <class F>
void Guarded(F &&operation)
{
    try {
        operation();
    } catch (const std::exception &) {
        // the template does not hold the variable, or the cell refused it
    }
}

}  // namespace tplprint
