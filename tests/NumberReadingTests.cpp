#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// JUCE's number reader, through which typed text and saved values pass.

namespace
{
constexpr auto infinity = std::numeric_limits<double>::infinity();

// Forty nines: 22 integer digits beyond the 18 significant ones the reader keeps.
const juce::String fortyNines = juce::String::repeatedString ("9", 40);
} // namespace

TEST (NumberReading, ExponentsBeyondAnyDoubleSaturate)
{
    const struct { juce::String text; double expected; } cases[] = {
        { "1e4294967297", infinity },          // 2^32 + 1: read in 32 bits, once 1e1
        { "5e-4294967296", 0.0 },              // 2^32: once 5e0
        { "-1e2147483648", -infinity },
        { "-1e-2147483648", -0.0 },
        { "1e99999999999999999999", infinity },
        { "2.5E-99999999999999999999", 0.0 },
        { "1e2147483647", infinity },
        // The integer digits beyond those kept add to the exponent.
        { fortyNines + "e2147483647", infinity },
        { fortyNines + "e-2147483647", 0.0 },
        { "1" + juce::String::repeatedString ("0", 1100), infinity },
        { "-1" + juce::String::repeatedString ("0", 1100) + ".5", -infinity },
        // Zero is zero, whatever its exponent.
        { "0e400", 0.0 },
        { "-0.000e99999999999", -0.0 },
        { "000e-4294967296", 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto value = c.text.getDoubleValue();
        EXPECT_EQ (value, c.expected) << c.text.substring (0, 40);
        EXPECT_EQ (std::signbit (value), std::signbit (c.expected)) << c.text.substring (0, 40);
    }
}

// Each text reads as the nearest double, as the compiler reads the literal.
TEST (NumberReading, OrdinaryTextsReadExactly)
{
    const struct { const char* text; double expected; } cases[] = {
        { "0.1", 0.1 },
        { "25.0", 25.0 },
        { "299.9999694824219", 299.9999694824219 },
        { "-2.25E-7", -2.25e-7 },
        { "  +7e+2 ms", 700.0 },
        { ".5e1", 5.0 },
        { "00012,5", 12.0 },
        { "1e", 1.0 },
        { "3e-", 3.0 },
        { "123456789012345678", 123456789012345678.0 },
        { "1234567890123456789012", 1234567890123456789012.0 },
        { "1.7976931348623157e308", 1.7976931348623157e308 },
        { "2.2250738585072014E-308", 2.2250738585072014e-308 },
        { "1e309", infinity },
        { "1e-400", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (juce::String (c.text).getDoubleValue(), c.expected) << c.text;
}
