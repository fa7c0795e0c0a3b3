#pragma once
// A print preview that shows nothing: it notes each preview asked for as
// "title:pages", and takes a PDF only when the file was written.

#include "app/print/ap_m.h"

#include <QFile>
#include <QString>
#include <QStringList>

class CountingPreview : public TPrintPreview {
public:
    explicit CountingPreview(QStringList &titles) : titles_(titles) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    bool ShowPdf(const QString &pdf) override { return QFile::exists(pdf); }
    void ShowModal() override { titles_ << QStringLiteral("%1:%2").arg(title_).arg(pages_); }

private:
    QStringList &titles_;
    QString title_;
    int pages_ = 0;
};
