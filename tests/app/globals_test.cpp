/*
 * Version parts pack into 16-bit fields: 1·2^48 + 2·2^32 + 3·2^16 + 4 = 281483566841860.
 */
#include "app/globals.h"

#include <gtest/gtest.h>

TEST(Version, ToInt64) {
    EXPECT_EQ(VersionToInt64(QStringLiteral("1.2.3.4")), 281483566841860LL);
}
