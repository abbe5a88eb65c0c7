/*
 * Checks that a Result holds either a value or an error, and that valueOr falls back on an error.
 */
#include "ToneCore/Result.h"

#include <gtest/gtest.h>

TEST(Result, HoldsValueOrError) {
    tone::Result<int, tone::JsonError> good = 3;
    tone::Result<int, tone::JsonError> bad = tone::Failure{tone::JsonError{"missing key"}};
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 3);
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().description, "missing key");
    EXPECT_EQ(bad.valueOr(7), 7);
}
