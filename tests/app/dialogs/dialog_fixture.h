#pragma once
// The data modules on a fresh database with the lookup data open, a private
// settings folder, and message boxes answered from a queue (OK when it is
// empty) and recorded.

#include "platform/os/registry.h"
#include "tests/data/dm_fixture.h"

#include <QTemporaryDir>

#include <deque>
#include <vector>

class DialogFixture : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(regDir.isValid());
        os::Registry::SetRootFolder(regDir.path());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            requests.push_back(r);
            if (answers.empty())
                return MessageBox::Result::Ok;
            const MessageBox::Result a = answers.front();
            answers.pop_front();
            return a;
        });
        ASSERT_TRUE(lookup.Master_Open());
    }

    QTemporaryDir regDir;
    std::deque<MessageBox::Result> answers;
    std::vector<MessageBox::Request> requests;
};
