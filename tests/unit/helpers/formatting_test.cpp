/*
 * Checks three number helpers that share no state. realNumber writes a fixed-point text rounded to
 * eight decimals, keeping at least two. readNumber parses a decimal text and returns an empty
 * optional for anything it refuses. numberText writes the shortest decimal form, switching to
 * exponent notation for large and tiny magnitudes and writing NaN and Infinity as words.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/formatting.h"

namespace {

// 0.001953125 is exactly 2^-9, so rounding it to eight decimals is a true tie, and the expected
// 0.00195313 shows that ties go away from zero. A carry can widen the integer part, as when
// 9.999999996 becomes 10.00.
TEST(RealNumber, RoundsToEightDecimalsAndKeepsAtLeastTwo) {
    struct {
        double x;
        const char* text;
    } const cases[] = {
        {5, "5.00"},
        {0.1, "0.10"},
        {2.5, "2.50"},
        {0.00001, "0.00001"},
        {1234, "1234.00"},
        {1.123456789, "1.12345679"},
        {0, "0.00"},
        {-0.0, "0.00"},
        {-0.5, "-0.50"},
        {0.001953125, "0.00195313"},  // an exact tie goes away from zero
        {-0.001953125, "-0.00195313"},
        {0.000000004, "0.00"},
        {-0.000000004, "-0.00"},  // still a negative value
        {0.999999996, "1.00"},    // the carry reaches the integer digits
        {9.999999996, "10.00"},
        {120.50001, "120.50001"},
        {999999999999999868928.0, "999999999999999868928.00"},  // the largest below 1e21
    };
    // -0.0 is written without a sign, yet -0.000000004, which rounds to zero, keeps its minus: the
    // sign follows the input value, not the rounded digits.
    for (const auto& c : cases) {
        EXPECT_EQ(realNumber(c.x), c.text) << c.x;
    }
}

// 1e21 is the smallest magnitude refused; the largest double below it is still written in full
// with all 21 of its integer digits.
TEST(RealNumber, FailsForValuesItCannotWrite) {
    for (const double x :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e21, -1e21}) {
        EXPECT_THROW(realNumber(x), std::domain_error) << x;
    }
}

// Blank text reads as zero. Surrounding white space is skipped, including the non-ASCII bytes
// around the 8. A sign, a bare leading or trailing point, leading zeros and an exponent with or
// without a sign are all accepted.
TEST(ReadNumber, ReadsDecimalTextsLikeAFieldReader) {
    struct {
        const char* text;
        double value;
    } const cases[] = {
        {"", 0},
        {"   ", 0},
        {"1.5", 1.5},
        {" 2 ", 2},
        {"\t3\n", 3},
        {"+4", 4},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"2e+2", 200},
        {"007", 7},
        {"0.1", 0.1},
        {"\xc2\xa0"
         "8\xe3\x80\x80",
         8},
    };
    for (const auto& c : cases) {
        const auto value = readNumber(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
    // A negative zero keeps its sign bit, and exponents beyond the double range give infinity or
    // zero instead of failing.
    EXPECT_TRUE(std::signbit(*readNumber("-0")));
    EXPECT_EQ(*readNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(*readNumber("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(*readNumber("1e-400"), 0.0);
}

// Commas, hex, the words Infinity and NaN, inner blanks, doubled signs, and a sign, point or
// exponent without digits all yield no value.
TEST(ReadNumber, RefusesAnythingElse) {
    for (const char* text : {"abc", "1,5", ".", "-", "1e", "1e+", "1.2.3", "0x10", "Infinity",
                             "NaN", "1 2", "--1", "+-1", "5$", "e5"}) {
        EXPECT_FALSE(readNumber(text).has_value()) << text;
    }
}

// The shortest form is the fewest digits that read back as the same double. 0.1 + 0.2 is not the
// double 0.3, so it needs seventeen significant digits.
TEST(NumberText, WritesTheShortestDecimalForm) {
    struct {
        double x;
        const char* text;
    } const cases[] = {
        {0.6, "0.6"},
        {5, "5"},
        {-0.0, "0"},
        {0.65, "0.65"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-1.2345e25, "-1.2345e+25"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    // Exponent notation starts at 1e21 and below 1e-6, and a positive exponent is written with a
    // plus sign.
    for (const auto& c : cases) {
        EXPECT_EQ(numberText(c.x), c.text);
    }
}

}  // namespace
