#pragma once
// What the line editors' output-command tests share, over the editor
// window fixture: the format list answered by the test (its CALLs and
// located ids noted), the save dialog answered and recorded, the written
// files' opening recorded instead of the desktop's, a folder "out" for the
// files, a file standing for a format's template, and the folders the
// outputs remember under a window's registry key.

#include "tests/editors/estimate/editor_fixture.h"

#include "data/modules/pick_lists.h"
#include "editors/window/output_commands.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"

#include <QDir>
#include <QFile>

// The format list: nothing chosen while `answer` is empty.
class FormatPicks : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &r, QWidget *) override
    {
        if (kind != PickKind::Format)
            return std::nullopt;
        calls << r.call;
        located << r.locate;
        if (answer.isEmpty())
            return std::nullopt;
        PickResult p;
        p.value = answer;
        return p;
    }
    void RegisterMaterial(ds::ClientDataSet &, QWidget *) override {}
    QString answer;
    QStringList calls;
    QStringList located;
};

class OutputCommandsFixture : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            prompts << r;
            return promptAnswer;
        });
        window::TOutputCommands::OpenFile = [this](const QString &path) {
            opened << path;
            return true;
        };
        PickLists = &picks;
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("out")));
        outDir = home.filePath(QStringLiteral("out"));
    }
    void TearDown() override
    {
        window::TOutputCommands::OpenFile = nullptr;
        window::TOutputCommands::EditFormat = nullptr;
        window::TOutputCommands::AskEncoding = nullptr;
        window::TOutputCommands::PdfOptions = {};
        PickLists = nullptr;
        FilePrompt::setAnswerer({});
        EditorWindowFixture::TearDown();
    }
    // A file standing for a format's template (the stand-in writers do not
    // open it).
    QString templateFile(const QString &name)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        if (!f.exists() && f.open(QIODevice::WriteOnly))
            f.write("template");
        return path;
    }
    // The value `name` under the window's registry key `key`.
    static QString rememberedFolder(const QString &key, const char *name)
    {
        os::Registry reg;
        return reg.OpenKey(key, false) ? reg.ReadStr(QString::fromLatin1(name), QString()) : QString();
    }

    FormatPicks picks;
    QList<FilePrompt::Request> prompts;
    QString promptAnswer;
    QStringList opened;
    QString outDir;
};
