/*
 * Checks that ZeroPad3 left-pads a number's decimal text with zeros to three characters, the minus
 * sign counted, so 7 gives "007", -5 gives "0-5", and longer texts stay as they are.
 */
#include "fonts/fonts.h"

#include <gtest/gtest.h>

TEST(ZeroPad3Test, PadsByTheLengthOfTheText) {
    struct Case {
        int32_t n;
        const char* text;
    };
    for (const Case c : {Case{0, "000"},
                         {7, "007"},
                         {42, "042"},
                         {252, "252"},
                         {1000, "1000"},
                         {-5, "0-5"},
                         {-42, "-42"},
                         {-2147483647 - 1, "-2147483648"},
                         {2147483647, "2147483647"}}) {
        EXPECT_EQ(ZeroPad3(c.n), c.text) << c.n;
    }
}
