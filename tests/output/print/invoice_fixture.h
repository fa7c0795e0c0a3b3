#pragma once
// An invoice opened in the headless document core over fresh databases,
// its format row positioned on the shipped invoice format, the message boxes
// recorded. Subclasses store the invoice and its lines in SetUpLines()
// (before the document opens) with invoice() and line().

#include "editors/document/seikyu_document.h"
#include "tests/data/dm_fixture.h"

#include "platform/dataset/dataset.h"

#include <map>
#include <memory>

class InvoiceFixture : public ModulesFixture {
protected:
    static QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        SetUpLines();
        d = std::make_unique<TSeikyuDocument>(dm, lookup);
        d->OPEN_S_ID = sid(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        // the header's figures stay as the tests set them
        for (ds::Field *fld : d->Header().Fields())
            fld->OnChange = nullptr;
        ASSERT_TRUE(lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000002")));
        shown.clear();
    }
    void TearDown() override
    {
        d.reset();
        F_seikyu_sub = nullptr;
        ModulesFixture::TearDown();
    }
    virtual void SetUpLines() = 0;

    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    // Invoice sid(1) with the customer 甲 様 and the project name 改修.
    void invoice(const QString &no = QStringLiteral("S-7"))
    {
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_RITSU, TAX_HASU, "
                            "KEI_HASU, FORMAT_ID) VALUES ('%1', '%2', '改修', '甲', '様', 10, '切捨て', '切捨て', "
                            "'0000000002')")
                 .arg(sid(1), no));
    }
    // A line of invoice sid(1) under `parent` (0: the top) with a quantity
    // of 1; its link id is its row id + 1000.
    void line(int id, int parent, int level, const QString &name, int kei)
    {
        exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, S_SU, S_TANKA, S_KEI) VALUES ('%1', '%2', '%3', '%4', %5, 0, "
                            "'%6', 1, %7, %7)")
                 .arg(sid(id), sid(1), sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name)
                 .arg(kei));
    }
    void setFormat(const std::map<QString, QVariant> &values) { testdm::setFields(*lookup.CDS_T_FORMAT, values); }
    void setHeader(const std::map<QString, QVariant> &values) { testdm::setFields(d->Header(), values); }

    std::unique_ptr<TSeikyuDocument> d;
    QStringList shown;
};
