// The shared rows of the document windows' action sets: a row named alone
// takes the shared row of its name, a kind's own row stays as written, and
// the order is the kind's.
#include "editors/window/command_table.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

namespace {

using window::ActionSpec;

QString str(const char *s) { return s ? QString::fromUtf8(s) : QStringLiteral("<null>"); }

TEST(SharedActionRowsTest, NamedRowsTakeTheSharedRowAndOwnRowsStayInTheirPlace)
{
    const window::ActionSet set = window::WithSharedRows({
        {"A_PRINT"},
        {"A_CLOSE", "閉じる", "", "自分の書類の編集を終了します。", false, false},
        {"A_SAVE"},
    });
    ASSERT_EQ(set.size(), 3u);
    struct Expect {
        const char *name, *caption, *key;
        bool editKey;
    };
    const Expect expected[] = {
        {"A_PRINT", "印刷", "F11", true},
        {"A_CLOSE", "閉じる", "", false},
        {"A_SAVE", "保存", "Ctrl+S", false},
    };
    for (size_t i = 0; i < set.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(str(set[i].name), str(expected[i].name));
        EXPECT_EQ(str(set[i].caption), str(expected[i].caption));
        EXPECT_EQ(str(set[i].key), str(expected[i].key));
        EXPECT_EQ(set[i].editKey, expected[i].editKey);
        EXPECT_FALSE(set[i].later);
    }
    EXPECT_EQ(str(set[1].hint), QStringLiteral("自分の書類の編集を終了します。"));
}

TEST(SharedActionRowsTest, EverySharedRowIsCompleteAndNamedOnce)
{
    QSet<QString> names;
    for (const ActionSpec &s : window::SharedActions()) {
        SCOPED_TRACE(s.name);
        // A row without a caption, key or hint would be taken for a name to look up.
        ASSERT_NE(s.caption, nullptr);
        ASSERT_NE(s.key, nullptr);
        ASSERT_NE(s.hint, nullptr);
        EXPECT_FALSE(names.contains(str(s.name)));
        names.insert(str(s.name));
        // Only a keyed command gives its key up while a cell is edited.
        if (s.editKey)
            EXPECT_STRNE(s.key, "");
    }
    EXPECT_TRUE(names.contains(QStringLiteral("A_SAVE")));
}

}  // namespace
