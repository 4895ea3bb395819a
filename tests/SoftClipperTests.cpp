/*
 * Tests SoftClipper::apply against fixed expectations. It checks the two constants bit for bit, a
 * table of inputs from zero to the float limits and infinities, NaN and negative zero, the knee
 * formula just above the threshold, the input where the 0.99 ceiling is first reached, and
 * monotonic, odd and bounded output over a sweep. Every input goes through test::opaque before
 * apply, and the exact cases compare results through test::bitsOf.
 */
#include "TestSignals.h"

#include "processor/SoftClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (SoftClipper, ConstantsHaveTheirExactBitPatterns)
{
    EXPECT_EQ (test::bitsOf (SoftClipper::threshold), 0x3F642907u);
    EXPECT_EQ (test::bitsOf (SoftClipper::kneeWidth), 0x3DCA3CE8u);
    // The two constants must add up in float to exactly 0.99f, the ceiling the curve reaches and
    // that the other tests compare against.
    EXPECT_EQ (test::bitsOf (SoftClipper::threshold + SoftClipper::kneeWidth), test::bitsOf (0.99f));
    EXPECT_EQ (test::bitsOf (0.99f), 0x3F7D70A4u);
}

TEST (SoftClipper, TransferCurve)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const struct { float input; float expected; float tolerance; } cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.5f, 0.0f },
        { 0.891251f, 0.891251f, 0.0f },
        { -0.891251f, -0.891251f, 0.0f },
        { 1.0f, 0.97034f, 1.0e-5f },
        { -1.0f, -0.97034f, 1.0e-5f },
        { 1.2f, 0.98962f, 1.0e-5f },
        { -1.2f, -0.98962f, 1.0e-5f },
        { 1.7f, 0.99f, 0.0f },
        { -1.7f, -0.99f, 0.0f },
        { 10.0f, 0.99f, 0.0f },
        { 3.0e38f, 0.99f, 0.0f },
        { std::numeric_limits<float>::max(), 0.99f, 0.0f },
        { std::numeric_limits<float>::lowest(), -0.99f, 0.0f },
        { infinity, 0.99f, 0.0f },
        { -infinity, -0.99f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto output = SoftClipper::apply (test::opaque (c.input));
        // A zero tolerance means the bit patterns must match exactly, so a result that is only
        // close, or has the wrong sign on zero, fails.
        if (c.tolerance == 0.0f)
            EXPECT_EQ (test::bitsOf (output), test::bitsOf (c.expected));
        else
            EXPECT_NEAR (output, c.expected, c.tolerance);
    }
}

TEST (SoftClipper, NaNStaysNaNAndNegativeZeroKeepsItsSign)
{
    EXPECT_TRUE (std::isnan (SoftClipper::apply (test::opaque (std::numeric_limits<float>::quiet_NaN()))));
    EXPECT_EQ (test::bitsOf (SoftClipper::apply (test::opaque (-0.0f))), 0x80000000u);
}

TEST (SoftClipper, JustAboveTheThresholdFollowsTheFormula)
{
    const auto above = test::opaque (std::nextafter (SoftClipper::threshold, 1.0f));
    // Built with the same float steps as the formula, tanh of the distance past the threshold in
    // knee widths, scaled back and offset, so the result can be compared exactly rather than
    // within a tolerance.
    const auto expected = std::tanh (test::opaque ((above - SoftClipper::threshold) / SoftClipper::kneeWidth))
                          * SoftClipper::kneeWidth + SoftClipper::threshold;
    EXPECT_EQ (SoftClipper::apply (above), expected);
    EXPECT_EQ (SoftClipper::apply (-above), -expected);
}

TEST (SoftClipper, ReachesTheCeilingExactlyFromAbout166)
{
    float firstExact = 0.0f;
    // Steps of 0.001 from 1.5; if no input below 2 reaches 0.99, firstExact stays 0 and the check
    // below fails.
    for (float x = 1.5f; x < 2.0f && firstExact == 0.0f; x += 0.001f)
        if (SoftClipper::apply (test::opaque (x)) == 0.99f)
            firstExact = x;
    EXPECT_NEAR (firstExact, 1.66f, 0.02f);
}

TEST (SoftClipper, MonotonicOddAndNeverAboveTheCeiling)
{
    float previous = 0.0f;
    // Each step also checks odd symmetry, and ASSERT stops at the first failing x instead of
    // reporting thousands of them.
    for (float x = 0.0f; x < 4.0f; x += 0.0005f)
    {
        const auto y = SoftClipper::apply (test::opaque (x));
        ASSERT_GE (y, previous) << x;
        ASSERT_LE (y, 0.99f) << x;
        ASSERT_EQ (SoftClipper::apply (test::opaque (-x)), -y) << x;
        previous = y;
    }
}
