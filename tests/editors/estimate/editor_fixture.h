#pragma once
// The estimate editor's window tests: fresh databases and data modules, the
// settings store in a private folder (the auto-save question answered and
// the column settings offered), the
// run's settings put back afterwards, and the message boxes answered from a
// list and recorded.

#include "app/settings/main_settings.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QAction>
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "tests/data/dm_fixture.h"

#include <QTemporaryDir>

class EditorWindowFixture : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        os::Registry::SetRootFolder(home.path());
        {
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), true));
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
            reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
        }
        kept = settings::Current();
        settings::Current().AUTO_SAVE_FLG = QStringLiteral("しない");
        ASSERT_TRUE(lookup.Master_Open());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            requests << r;
            return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
        });
        TF_mitsumori_sub::AskEncoding = [this](QWidget *) { return encodingAnswer; };
    }
    void TearDown() override
    {
        TF_mitsumori_sub::AskEncoding = nullptr;
        F_mitsumori_sub = nullptr;
        settings::Current() = kept;
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    // Shows the editor on estimate 0000090001.
    static void open(TF_mitsumori_sub &w)
    {
        w.SetOpenId(QStringLiteral("0000090001"));
        w.show();
    }
    // Focuses a line and shows its page on the breakdown.
    static void focus(TF_mitsumori_sub &w, const char *id)
    {
        TMitsumoriDocument &d = w.Document();
        d.FocusLine(d.LocateNode(QString::fromLatin1(id)));
        if (w.IsCoverShown())
            w.A_PAGE_CHANGEExecute();
        w.showFocus();
    }
    static void trigger(TF_mitsumori_sub &w, const char *name)
    {
        QAction *a = w.ACTIONS->Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
    // A field of the current line.
    static QVariant lineValue(TF_mitsumori_sub &w, const char *field)
    {
        return w.Document().Lines().FieldByName(QString::fromLatin1(field)).Value();
    }
    // An amount of the line `id`, wherever the lines' cursor stands.
    static Money money(TF_mitsumori_sub &w, const char *id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(w.Document().Lines(), true);
        EXPECT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QString::fromLatin1(id)));
        return c.FieldByName(QString::fromLatin1(field)).AsMoney();
    }
    static Money header(TF_mitsumori_sub &w, const char *field)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(field)).AsMoney();
    }
    // Estimate 0000090001 ("元") with one top line 0000090101.
    void oneLineEstimate()
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES "
                                          "('0000090001', '元', '切捨て', '切捨て')"));
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                          "NODE_LEVEL) VALUES ('0000090101', '0000090001', '0000091101', "
                                          "'0000000000', 0)"));
    }

    QList<MessageBox::Result> answers;  // then defaultAnswer
    MessageBox::Result defaultAnswer = MessageBox::Result::Ok;
    // The export's encoding question: nothing = cancelled.
    std::optional<QString> encodingAnswer = QStringLiteral("UTF8");
    QList<MessageBox::Request> requests;
    QTemporaryDir home;
    TMainSettings kept;
};
