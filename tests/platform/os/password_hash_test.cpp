#include "platform/os/password_hash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, StoresHashesAndAcceptsOnlyTheRightPassword)
{
    const QString hash = os::HashPassword(QStringLiteral(u"ﾊﾟｽ word1"));
    EXPECT_TRUE(os::IsPasswordHash(hash));
    EXPECT_FALSE(hash.contains(QStringLiteral("word1")));
    EXPECT_LE(hash.size(), 128);  // fits the password columns
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral(u"ﾊﾟｽ word1"), hash));
    for (const char16_t *wrong : {u"ﾊﾟｽ Word1", u"パス word1", u"ﾊﾟｽ word1 ", u""})
        EXPECT_FALSE(os::VerifyPassword(QString::fromUtf16(wrong), hash));
    // Salted: the same password gives another hash each time.
    EXPECT_NE(os::HashPassword(QStringLiteral("abc")), os::HashPassword(QStringLiteral("abc")));
    EXPECT_TRUE(os::HashPassword(QString()).isEmpty());
}

TEST(PasswordHash, PlainValuesOfEarlierReleasesStillCompareExactly)
{
    EXPECT_FALSE(os::IsPasswordHash(QStringLiteral("secret")));
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral("secret"), QStringLiteral("secret")));
    EXPECT_FALSE(os::VerifyPassword(QStringLiteral("Secret"), QStringLiteral("secret")));
}
