#pragma once
// A template sink that records every write instead of filling a report. The
// template's variables can be limited (a write to any other variable throws
// as the report does), and a write with no page open throws too.

#include "output/print/template_sink.h"
#include "platform/report/report.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace tplprint_test {

struct Write {
    int page;       // 0-based page the write went to
    QString sheet;  // that page's template sheet
    QString op;     // "str", "value", "format", "style", "uline", "font", "indent", "image"
    QString var;
    int dCol;
    int dRow;
    QVariant value;
};

class RecordingSink : public tplprint::TemplateSink {
public:
    // The variables the template holds; unset: every variable.
    std::optional<QSet<QString>> vars;
    QStringList pages;  // the sheet of each page begun
    bool open = false;
    int ended = 0;
    std::vector<Write> writes;

    void BeginPage(const QString &sheet, const QString &pageName) override
    {
        pages << sheet;
        open = true;
        (void)pageName;
    }
    void EndPage() override
    {
        if (!open)
            throw report::ReportError(QStringLiteral("ページが開かれていません"));
        open = false;
        ++ended;
    }
    // The template's variables stand for every sheet's.
    bool SheetHolds(const QString &, const QString &var) const override { return !vars || vars->contains(var); }
    void PutStr(const tplprint::CellRef &c, const QString &t) override { record(c, "str", t); }
    void PutValue(const tplprint::CellRef &c, const QVariant &v) override { record(c, "value", v); }
    void PutFormat(const tplprint::CellRef &c, const QString &f) override { record(c, "format", f); }
    void PutFontStyle(const tplprint::CellRef &c, int s) override { record(c, "style", s); }
    void PutFontULine(const tplprint::CellRef &c, int u) override { record(c, "uline", u); }
    void PutFontName(const tplprint::CellRef &c, const QString &n) override { record(c, "font", n); }
    void PutIndent(const tplprint::CellRef &c, int l) override { record(c, "indent", l); }
    void AddImage(const tplprint::CellRef &c, const QString &file, double x, double y, double w, double h) override
    {
        record(c, "image", QVariantList{file, x, y, w, h});
    }

    // The writes of one kind to one variable, in order.
    std::vector<Write> of(const QString &var, const QString &op = QStringLiteral("str")) const
    {
        std::vector<Write> out;
        for (const Write &w : writes)
            if (w.var == var && w.op == op)
                out.push_back(w);
        return out;
    }
    // The texts written to a variable, in order; with `page`, on that page
    // only.
    QStringList texts(const QString &var, int page = -1) const
    {
        QStringList out;
        for (const Write &w : of(var))
            if (page < 0 || w.page == page)
                out << w.value.toString();
        return out;
    }
    // The value of the last write of `op` to `var` on row `dRow` of `page`;
    // invalid when there is none.
    QVariant at(const QString &var, int page, int dRow, const QString &op = QStringLiteral("value")) const
    {
        QVariant v;
        for (const Write &w : writes)
            if (w.var == var && w.page == page && w.dRow == dRow && w.op == op)
                v = w.value;
        return v;
    }

private:
    void record(const tplprint::CellRef &c, const char *op, const QVariant &v)
    {
        if (!open)
            throw report::ReportError(QStringLiteral("ページが開かれていません"));
        if (vars && !vars->contains(c.var))
            throw report::VariableMissing(c.var);
        writes.push_back({int(pages.size()) - 1, pages.isEmpty() ? QString() : pages.last(), QString::fromLatin1(op),
                          c.var, c.dCol, c.dRow, v});
    }
};

}  // namespace tplprint_test
