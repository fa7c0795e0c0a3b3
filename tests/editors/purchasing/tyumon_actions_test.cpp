// The enabling rule of the order editor's line commands, case by case.

#include "editors/purchasing/tyumon_actions.h"
#include "editors/window/command_table.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The final state of each command the rule names.
QMap<QString, bool> statesOf(const tyumon::LineFacts &f)
{
    QMap<QString, bool> out;
    for (const auto &[name, on] : tyumon::ActionStates(f))
        out[name] = on;
    return out;
}

TEST(TyumonActionStates, TableOfGridStates)
{
    using F = tyumon::LineFacts;
    struct Case {
        const char *what;
        F facts;
        QMap<QString, bool> expected;  // commands not listed: unset or either
        QStringList untouched;         // commands the rule must leave alone
    };
    const Case cases[] = {
        {"header has the focus", F{false, 3, {}, true},
         {{"A_INSERT", false}, {"A_DELETE", false}, {"A_REC_PASTE", false}, {"A_EDIT", false},
          {"A_CLIPBRD_PASTE", false}},
         {"A_LIST", "A_UNDO", "A_SERCH", "A_COPY"}},
        {"grid without lines", F{true, 0, {}, true},
         {{"A_INSERT", true}, {"A_UNDO", true}, {"A_DELETE", false}, {"A_LIST", false}, {"A_REC_COPY_INSERT", false},
          {"A_EDIT", false}},
         {"A_COPY", "A_SERCH"}},
        {"ordinary line, buffer empty", F{true, 2, {}, false},
         {{"A_LIST", true}, {"A_COPY", true}, {"A_REC_COPY", true}, {"A_REC_PASTE", false},
          {"A_REC_COPY_INSERT", false}, {"A_DELETE", true}, {"A_EDIT", true}, {"A_SERCH", true}},
         {}},
        {"ordinary line, buffer held", F{true, 2, {}, true},
         {{"A_REC_PASTE", true}, {"A_REC_COPY_INSERT", true}},
         {}},
        {"subtotal line, buffer held", F{true, 2, QStringLiteral("小計"), true},
         {{"A_LIST", false}, {"A_COPY", false}, {"A_BUZAI_LIST", false}, {"A_REC_COPY", false},
          {"A_REC_PASTE", false}, {"A_REC_COPY_INSERT", true}, {"A_DELETE", true}, {"A_MOVE_UP", true},
          {"A_EDIT", false}},
         {}},
        {"total line", F{true, 2, QStringLiteral("合計"), false}, {{"A_EDIT", false}, {"A_CALCULATOR", true}}, {}},
    };
    for (const Case &c : cases) {
        const QMap<QString, bool> got = statesOf(c.facts);
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) {
            ASSERT_TRUE(got.contains(it.key())) << c.what << ": " << it.key().toStdString();
            EXPECT_EQ(got[it.key()], it.value()) << c.what << ": " << it.key().toStdString();
        }
        for (const QString &name : c.untouched)
            EXPECT_FALSE(got.contains(name)) << c.what << ": " << name.toStdString();
    }
}

// Every command in the bars is known to the set, and every key of the set
// belongs to one command.
TEST(TyumonActionStates, EveryPlacedCommandHasASpecAndKeysAreUnique)
{
    for (const window::CommandEntry &e : tyumon::CommandPlaces())
        if (qstrcmp(e.action, "-") != 0) {
            EXPECT_NE(tyumon::FindSpec(QString::fromLatin1(e.action)), nullptr) << e.action;
        }
    QSet<QString> keys;
    for (const tyumon::ActionSpec &s : tyumon::ActionSet()) {
        if (!*s.key)
            continue;
        EXPECT_FALSE(keys.contains(QString::fromLatin1(s.key))) << s.key;
        keys.insert(QString::fromLatin1(s.key));
    }
}

// Page marks fall under the last line of each printed page of the format.
TEST(TyumonPageMarks, ByTheFormatsLinesPerPage)
{
    const struct {
        bool cover;
        int su1, su2;
        QList<int> marks;  // lines 1..80 with a mark
    } cases[] = {
        {true, 10, 30, {10, 40, 70}},
        {false, 10, 30, {30, 60}},
        {true, 10, 0, {10}},
        {false, 10, 0, {}},
    };
    for (const auto &c : cases) {
        QList<int> got;
        for (int line = 1; line <= 80; ++line)
            if (tyumon::PageMarkAfter(line, c.cover, c.su1, c.su2))
                got << line;
        EXPECT_EQ(got, c.marks) << c.cover << " " << c.su1 << "/" << c.su2;
    }
}

}  // namespace
