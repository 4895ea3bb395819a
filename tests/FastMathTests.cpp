#include "TestSignals.h"

#include "processor/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Floats in the order of their values, so that neighbours differ by one.
std::int64_t orderedBits (float value)
{
    const auto bits = static_cast<std::int64_t> (test::bitsOf (value));
    return bits >= 0x80000000LL ? 0x80000000LL - bits : bits;
}

std::int64_t unitsApart (float a, float b)
{
    return std::abs (orderedBits (a) - orderedBits (b));
}

struct Distance
{
    std::int64_t units = 0;
    float worstInput = 0.0f;
};

// The largest distance between ours and reference over every stride-th
// float from first to last (positive, first <= last), split over threads.
template <typename Ours, typename Reference>
Distance largestDistance (float first, float last, Ours ours, Reference reference, std::uint32_t stride = 1)
{
    const auto begin = test::bitsOf (first), end = test::bitsOf (last);
    const auto numThreads = std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<Distance> results (numThreads);
    std::vector<std::thread> threads;

    for (std::uint32_t t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            auto& result = results[t];
            for (auto bits = static_cast<std::uint64_t> (begin) + t * stride; bits <= end; bits += numThreads * stride)
            {
                const auto x = test::floatFromBits (static_cast<std::uint32_t> (bits));
                const auto units = unitsApart (ours (x), reference (x));
                if (units > result.units)
                    result = { units, x };
            }
        });

    for (auto& thread : threads)
        thread.join();

    return *std::max_element (results.begin(), results.end(),
                              [] (const Distance& a, const Distance& b) { return a.units < b.units; });
}

void report (const char* what, const Distance& distance)
{
    std::cout << what << ": " << distance.units << " ulp at most (reached at "
              << distance.worstInput << ")" << std::endl;
}

float libmSin (float x)           { return std::sin (x); }
float correctlyRoundedSin (float x) { return static_cast<float> (std::sin (static_cast<double> (x))); }
float libmTanh (float x)          { return std::tanh (x); }
float correctlyRoundedTanh (float x) { return static_cast<float> (std::tanh (static_cast<double> (x))); }
float fastSin (float x)           { return FastMath::sin (x); }
float fastTanh (float x)          { return FastMath::tanh (x); }

// Below this, sin x and tanh x round to x itself.
constexpr auto tiny = 0x1p-12f;
} // namespace

// The oscillators feed sin their phase times 2 pi: 0 up to 2 pi.
TEST (FastMath, SineOverTheOscillatorRange)
{
    const auto twoPi = juce::MathConstants<float>::twoPi;

    const auto fromLibm = largestDistance (tiny, twoPi, fastSin, libmSin);
    const auto fromExact = largestDistance (tiny, twoPi, fastSin, correctlyRoundedSin);
    report ("sin, 2^-12 to 2 pi, from libm's sinf", fromLibm);
    report ("sin, 2^-12 to 2 pi, from the correctly rounded result", fromExact);
    EXPECT_LE (fromLibm.units, 2);
    EXPECT_LE (fromExact.units, 1);

    const auto belowTiny = largestDistance (0.0f, tiny, fastSin, [] (float x) { return x; }, 97);
    EXPECT_EQ (belowTiny.units, 0) << belowTiny.worstInput;

    // Near the zeros at pi and 2 pi the result is tiny, and only exact
    // argument reduction keeps it right.
    for (const auto x : { std::nextafter (juce::MathConstants<float>::pi, 0.0f), juce::MathConstants<float>::pi,
                          std::nextafter (juce::MathConstants<float>::pi, 4.0f), twoPi, std::nextafter (twoPi, 0.0f) })
        EXPECT_LE (unitsApart (FastMath::sin (x), correctlyRoundedSin (test::opaque (x))), 1) << x;
}

// The engine feeds tanh the delayed signal times the feedback, the clipper
// its distance above the threshold: any float at all.
TEST (FastMath, TanhOverEveryFloat)
{
    const auto fromLibm = largestDistance (tiny, 10.0f, fastTanh, libmTanh);
    const auto fromExact = largestDistance (tiny, 10.0f, fastTanh, correctlyRoundedTanh);
    report ("tanh, 2^-12 to 10, from libm's tanhf", fromLibm);
    report ("tanh, 2^-12 to 10, from the correctly rounded result", fromExact);
    EXPECT_LE (fromLibm.units, 2);
    EXPECT_LE (fromExact.units, 1);

    // Outside that range every 31st float: x itself below, exactly 1 above.
    const auto belowTiny = largestDistance (std::numeric_limits<float>::denorm_min(), tiny, fastTanh,
                                            [] (float x) { return x; }, 31);
    const auto aboveTen = largestDistance (10.0f, std::numeric_limits<float>::max(), fastTanh,
                                           [] (float) { return 1.0f; }, 31);
    EXPECT_EQ (belowTiny.units, 0) << belowTiny.worstInput;
    EXPECT_EQ (aboveTen.units, 0) << aboveTen.worstInput;
    EXPECT_EQ (libmTanh (test::opaque (10.0f)), 1.0f);

    // Odd to the bit.
    const auto odd = largestDistance (std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                      [] (float x) { return -FastMath::tanh (x); },
                                      [] (float x) { return FastMath::tanh (-x); }, 101);
    EXPECT_EQ (odd.units, 0) << odd.worstInput;
}

TEST (FastMath, TanhSpecialValues)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    EXPECT_EQ (test::bitsOf (FastMath::tanh (test::opaque (0.0f))), 0x00000000u);
    EXPECT_EQ (test::bitsOf (FastMath::tanh (test::opaque (-0.0f))), 0x80000000u);
    EXPECT_EQ (FastMath::tanh (test::opaque (infinity)), 1.0f);
    EXPECT_EQ (FastMath::tanh (test::opaque (-infinity)), -1.0f);
    EXPECT_TRUE (std::isnan (FastMath::tanh (test::opaque (std::numeric_limits<float>::quiet_NaN()))));
    EXPECT_TRUE (std::isnan (FastMath::tanh (test::opaque (-std::numeric_limits<float>::quiet_NaN()))));
}
