// Byte strings and number texts.
#include "support.h"

#include <cmath>
#include <cstdlib>

namespace {

class StringsTest : public ScreenTest {};

struct FloatCase {
    double value;
    const char* text;
};

TEST(StrFloat, FormsOfTheTitleAndSwatch) {
    const FloatCase cases[] = {{179, " 179"},
                               {21.5, " 21.5"},
                               {0.5, " .5"},
                               {-2.5, "-2.5"},
                               {-0.5, "-.5"},
                               {35, " 35"},
                               {0, " 0"},
                               {-0.0, " 0"},
                               {0.1, " .1"},
                               {1.0 / 3, " .3333333333333333"},
                               {123456789012345.0, " 123456789012345"},
                               {0.001, " .001"},
                               {-1000000, "-1000000"},
                               {1e20, " 1E+20"},
                               {1.5e-9, " 1.5E-09"},
                               {2.25e16, " 2.25E+16"}};
    for (const FloatCase& c : cases) EXPECT_EQ(StrFloat(c.value), c.text) << c.value;
}

TEST(StrFloat, ShortestTextReadsBackTheSameDouble) {
    Lcg random{99};
    for (int i = 0; i < 2000; ++i) {
        // Numerator and divisor vary together, giving fractions of many magnitudes and both signs.
        const double x = (static_cast<double>(random.Next()) - 2147483648.0) / (1 + random.Next() % 100000);
        const std::string text = StrFloat(x);
        // StrFloat's form is not strtod's: the leading blank is dropped and a zero restored before
        // a bare point, so " .5" and "-.5" read as "0.5" and "-0.5".
        std::string plain = text[0] == ' ' ? text.substr(1) : text;
        if (plain[0] == '.') plain = "0" + plain;
        if (plain.rfind("-.", 0) == 0) plain = "-0" + plain.substr(1);
        // The text must carry enough digits to give back the exact same double.
        ASSERT_EQ(std::strtod(plain.c_str(), nullptr), x) << text;
        // No value in this range may fall into exponent form.
        ASSERT_EQ(text.find('E'), std::string::npos) << text;
    }
}

TEST(Str, LeadingBlankUnlessNegative) {
    EXPECT_EQ(Str(7), " 7");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-42), "-42");
    // The most negative int32 prints in full.
    EXPECT_EQ(Str(INT32_MIN), "-2147483648");
    EXPECT_EQ(LTrim(Str(12)), "12");
}

TEST(RoundHalfEven, HalvesGoToEven) {
    const std::pair<double, int64_t> cases[] = {
        {0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0},   {-1.5, -2},
        {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.75, -8}, {1e15 + 0.5, 1000000000000000},
        {3, 3}};
    // 1e15 + 0.5 is exactly representable, so this is a true half and goes to the even 1e15.
    for (auto [x, n] : cases) EXPECT_EQ(RoundHalfEven(x), n) << x;
    // NaN gives 0 rather than failing.
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

TEST(Bytes, LeastSignificantFirst) {
    EXPECT_EQ(Int16Bytes(0x1234), "\x34\x12");
    EXPECT_EQ(Int16Bytes(-1), "\xff\xff");
    EXPECT_EQ(Int32Bytes(0x0A0B0C0Du), "\x0d\x0c\x0b\x0a");
    // Built with an explicit length because the expected bytes hold zeros.
    EXPECT_EQ(Int32Bytes(54), std::string("\x36\0\0\0", 4));
}

TEST(Slices, LeftRightAndTrimAndCase) {
    EXPECT_EQ(Left("photo.bmp", 2), "ph");
    EXPECT_EQ(Left("ab", 5), "ab");
    // A negative count gives an empty string, as a count past the end gives the whole string.
    EXPECT_EQ(Left("ab", -1), "");
    EXPECT_EQ(Right("photo.bmp", 4), ".bmp");
    EXPECT_EQ(Right("ab", 9), "ab");
    EXPECT_EQ(Right("ab", 0), "");
    EXPECT_EQ(LTrim("   x  "), "x  ");
    // Only spaces are trimmed; a leading tab keeps the whole string.
    EXPECT_EQ(LTrim("\t x"), "\t x");
    EXPECT_EQ(LTrim("   "), "");
    // Only ASCII letters change case; the bytes 0xE4 and 0xC4 pass through.
    EXPECT_EQ(UCase("-hAt.png\xe4"), "-HAT.PNG\xe4");
    EXPECT_EQ(LCase("PHOTO.Bmp\xc4"), "photo.bmp\xc4");
}

TEST_F(StringsTest, MidAndMidAssign) {
    EXPECT_EQ(Mid("123456", 2, 3), "234");
    // Positions count from 1 and the length is cut at the end of the string; a start past the end
    // gives "".
    EXPECT_EQ(Mid("123", 3, 5), "3");
    EXPECT_EQ(Mid("123", 4, 1), "");
    EXPECT_EQ(Mid("123", 2, 0), "");
    std::string text = "BM....ZNTA";
    MidAssign(text, 3, "1234");
    EXPECT_EQ(text, "BM1234ZNTA");
    MidAssign(text, 9, "xyz");  // length never changes
    // Position 9 leaves room for two bytes, so "z" is dropped.
    EXPECT_EQ(text, "BM1234ZNxy");
    EXPECT_TRUE(reports.empty());
}

TEST_F(StringsTest, ChrAscStringOf) {
    EXPECT_EQ(Chr(0), std::string(1, '\0'));
    EXPECT_EQ(Chr(255), "\xff");
    EXPECT_EQ(Asc("\xb1x"), 177);
    EXPECT_EQ(StringOf(3, 177), "\xb1\xb1\xb1");
    // Negative and zero counts give "" without raising an error.
    EXPECT_EQ(StringOf(-2, 65), "");
    EXPECT_EQ(StringOf(0, 65), "");
    EXPECT_TRUE(reports.empty());
}

}  // namespace
