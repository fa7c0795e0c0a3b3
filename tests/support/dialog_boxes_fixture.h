#pragma once
// For dialogs tested without a database: a settings folder of the test's
// own, and every message box answered OK, its text and icon noted.

#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class DialogBoxesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        os::Registry::SetRootFolder(home.path());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            icons << r.icon;
            return MessageBox::Result::Ok;
        });
    }
    void TearDown() override { MessageBox::setAnswerer(nullptr); }

    QTemporaryDir home;
    QStringList shown;
    QList<MessageBox::Icon> icons;
};
