/*
 * Checks that fb::splitSqlScript cuts a script into single statements without their terminators.
 */
#include "platform/db/sqlscript.h"

#include <gtest/gtest.h>

TEST(SqlScript, SplitsOnTheCurrentTerminator)
{
    // SET TERM lines and comments yield no statement of their own. While "^" is the terminator,
    // the semicolons in the procedure body do not split it.
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon\n"
        "CREATE TABLE A (X VARCHAR(10));\n"
        "INSERT INTO A VALUES ('a;b');\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = 1; END^\n"
        "SET TERM ; ^\n"
        "/* block; comment */ INSERT INTO A VALUES ('it''s');\n");
    const QStringList s = fb::splitSqlScript(script);
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0], QStringLiteral("CREATE TABLE A (X VARCHAR(10))"));
    EXPECT_EQ(s[1], QStringLiteral("INSERT INTO A VALUES ('a;b')"));
    EXPECT_EQ(s[2], QStringLiteral("CREATE PROCEDURE P RETURNS (R INTEGER) AS BEGIN R = 1; END"));
    EXPECT_EQ(s[3], QStringLiteral("INSERT INTO A VALUES ('it''s')"));
}
