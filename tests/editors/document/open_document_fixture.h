#pragma once
// An estimate opened in the headless document core over fresh databases,
// with the message boxes answered by `answer` and recorded. Subclasses store
// their lines in SetUpLines() (before the document opens) with line().

#include "editors/document/document_core.h"
#include "tests/data/dm_fixture.h"

#include <memory>

// A ten-digit id; a line's link id is its row id + 1000.
inline QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

class OpenDocumentFixture : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(lookup.Master_Open());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return answer;
        });
        SetUpLines();
        d = std::make_unique<TMitsumoriDocument>(dm, lookup);
        d->OPEN_M_ID = sid(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        shown.clear();
    }
    void TearDown() override
    {
        d.reset();
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
    }
    virtual void SetUpLines() = 0;
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    // A line of estimate sid(1) under `parent` (0: the top) with a quantity of 1.
    void line(int id, int parent, int level, const QString &name, int kei)
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('%1', '%2', '%3', '%4', %5, 0, "
                            "'%6', 1, %7, %7)")
                 .arg(sid(id), sid(1), sid(id + 1000), parent ? sid(parent + 1000) : TDM_db_m::NO_ID)
                 .arg(level)
                 .arg(name)
                 .arg(kei));
    }

    std::unique_ptr<TMitsumoriDocument> d;
    MessageBox::Result answer = MessageBox::Result::Ok;
};
