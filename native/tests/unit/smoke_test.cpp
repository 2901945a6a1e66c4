/*
 * Checks that Result holds either a value, read by dereference, or err's text.
 */
#include <gtest/gtest.h>

#include "support/result.h"

TEST(Result, CarriesValueOrText) {
    larkspur::Result<int> a = 3;
    larkspur::Result<int> b = larkspur::err("nope");
    EXPECT_TRUE(a.ok());
    EXPECT_EQ(*a, 3);
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "nope");
}
