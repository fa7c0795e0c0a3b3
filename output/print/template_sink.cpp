#include "output/print/template_sink.h"

#include "platform/report/report.h"

namespace tplprint {

void ReportSink::BeginPage(const QString &sheet, const QString &pageName)
{
    r_.BeginPage(sheet, pageName);
}

void ReportSink::EndPage()
{
    r_.EndPage();
}

bool ReportSink::SheetHolds(const QString &sheet, const QString &var) const
{
    return r_.SheetHolds(sheet, var);
}

void ReportSink::PutStr(const CellRef &c, const QString &text)
{
    r_.Cell(c.var, c.dCol, c.dRow).PutStr(text);
}

void ReportSink::PutValue(const CellRef &c, const QVariant &value)
{
    r_.Cell(c.var, c.dCol, c.dRow).PutValue(value);
}

void ReportSink::PutFormat(const CellRef &c, const QString &format)
{
    r_.Cell(c.var, c.dCol, c.dRow).Attr().PutFormat(format);
}

void ReportSink::PutFontStyle(const CellRef &c, int style)
{
    r_.Cell(c.var, c.dCol, c.dRow).Attr().PutFontStyle(style);
}

void ReportSink::PutFontULine(const CellRef &c, int underline)
{
    r_.Cell(c.var, c.dCol, c.dRow).Attr().PutFontULine(underline);
}

void ReportSink::PutFontName(const CellRef &c, const QString &name)
{
    r_.Cell(c.var, c.dCol, c.dRow).Attr().PutFontName(name);
}

void ReportSink::PutIndent(const CellRef &c, int level)
{
    r_.Cell(c.var, c.dCol, c.dRow).Attr().PutIndent(level);
}

void ReportSink::AddImage(const CellRef &c, const QString &file, double xMm, double yMm, double widthMm,
                          double heightMm)
{
    r_.Cell(c.var, c.dCol, c.dRow).Picture().AddImage(file, xMm, yMm, widthMm, heightMm);
}

}  // namespace tplprint
