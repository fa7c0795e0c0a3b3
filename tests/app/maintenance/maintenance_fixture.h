#pragma once
// Shared pieces of the backup, restore and postal-code tests: a private
// settings store, recorded message boxes and scripted file dialogs.

#include "platform/ui/file_prompt.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct Prompts {
    QStringList shown;                 // texts of the message boxes, in order
    QList<FilePrompt::Request> asked;  // file dialogs, in order
    QStringList files;                 // answers of the file dialogs, in order ("" cancels)
    MessageBox::Result answer = MessageBox::Result::Yes;  // answer of Yes/No questions

    void install()
    {
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return r.buttons == MessageBox::Buttons::Ok ? MessageBox::Result::Ok : answer;
        });
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked << r;
            return files.isEmpty() ? QString() : files.takeFirst();
        });
    }
    static void uninstall()
    {
        MessageBox::setAnswerer({});
        FilePrompt::setAnswerer({});
    }
};

// Settings go to a private folder, never to the user's real store.
class PrivateSettings {
public:
    PrivateSettings() { os::Registry::SetRootFolder(dir.path()); }
    void write(const QString &key, const QString &name, const QString &value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(name, value);
    }
    void writeInt(const QString &key, const QString &name, int value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteInteger(name, value);
    }
    std::optional<int> readInt(const QString &key, const QString &name)
    {
        os::Registry reg;
        if (!reg.OpenKey(key, false))
            return std::nullopt;
        return reg.ReadInteger(name);
    }
    QTemporaryDir dir;
};
