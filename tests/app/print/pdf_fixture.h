#pragma once
// What the end-to-end print tests share: a preview that keeps the PDF it is
// given, and a PDF read back as text, page sizes and fonts.

#include "app/print/ap_m.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <set>
#include <vector>

namespace pdf_test {

// The text of `pdf` as pdftotext lays it out: page `page` (1-based), or
// every page when `page` is 0.
inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0) {
        const QString n = QString::number(page);
        args << QStringLiteral("-f") << n << QStringLiteral("-l") << n;
    }
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words of each page of a PDF with their boxes, as pdftotext -bbox
// gives them.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
inline std::vector<std::vector<Word>> pageWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<std::vector<Word>> pages;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages.emplace_back();
            continue;
        }
        if (!pages.empty())
            pages.back().push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                                    m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return pages;
}

// What one of poppler's PDF tools writes for `args`.
inline QString pdfTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page sizes as shown (turned by their rotation), in points.
inline std::vector<QSize> pageSizes(const QString &pdf)
{
    const QString info = pdfTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    std::vector<QSize> sizes;
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"));
    static const QRegularExpression rot(QStringLiteral("Page +\\d+ rot: +(\\d+)"));
    auto r = rot.globalMatch(info);
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        QSize s(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()));
        if (r.hasNext() && r.next().captured(1).toInt() % 180 == 90)
            s.transpose();
        sizes.push_back(s);
    }
    return sizes;
}

// The sheet a page is printed on, whichever way the page lies on it.
inline QSize paper(const QSize &page)
{
    return {std::min(page.width(), page.height()), std::max(page.width(), page.height())};
}

// The fonts by name without the subset prefix, those not embedded marked so.
inline std::set<QString> embeddedFonts(const QString &pdf)
{
    std::set<QString> fonts;
    const QStringList lines = pdfTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (cols.size() < 6)
            continue;
        const int emb = int(cols.size()) - 5;  // name type... encoding emb sub uni object ID
        fonts.insert(cols[0].section(QLatin1Char('+'), -1) +
                     (cols[emb] == QStringLiteral("yes") ? QString() : QStringLiteral(" (not embedded)")));
    }
    return fonts;
}

// Stands in for the preview window: copies the PDF to `out` and keeps the
// title and page count it is given.
class KeepingPreview : public TPrintPreview {
public:
    KeepingPreview(const QString &out, QString &title, int &pages) : out_(out), title_(title), pages_(pages) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    bool ShowPdf(const QString &pdf) override
    {
        QFile::remove(out_);
        return QFile::copy(pdf, out_);
    }
    void ShowModal() override {}

private:
    QString out_;
    QString &title_;
    int &pages_;
};

}  // namespace pdf_test
