// The host's password from the environment: read once, then gone from it.
#include "host/Password.h"

#include <gtest/gtest.h>

namespace {

TEST(HostPassword, PgpasswordIsReadOnceAndLeavesTheEnvironment)
{
    qputenv("PGPASSWORD", "Clave de prueba");
    bool found = false;
    EXPECT_EQ(PasswordFromEnvironment(found), QStringLiteral("Clave de prueba"));
    EXPECT_TRUE(found);
    EXPECT_FALSE(qEnvironmentVariableIsSet("PGPASSWORD"));

    // Unset stays unset; an empty value is a value.
    EXPECT_EQ(PasswordFromEnvironment(found), QString());
    EXPECT_FALSE(found);
    qputenv("PGPASSWORD", "");
    PasswordFromEnvironment(found);
    EXPECT_TRUE(found);
    EXPECT_FALSE(qEnvironmentVariableIsSet("PGPASSWORD"));
}

}  // namespace
