#pragma once
// What the end-to-end print tests share: a preview that keeps the PDF it is
// given, and a PDF read back as text.

#include "app/print/ap_m.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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
