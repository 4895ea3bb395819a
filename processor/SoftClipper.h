#pragma once

#include "FastMath.h"

#include <cmath>

// Bends magnitudes above the threshold smoothly towards the 0.99 ceiling.
struct SoftClipper
{
    static constexpr float threshold = 0.891251f;
    static constexpr float kneeWidth = 0.99f - threshold;

    static float apply (float x) noexcept
    {
        const auto magnitude = std::abs (x);

        // Worked out for every sample, so that loops over samples vectorise.
        // NaN fails the comparison and takes the bent value, which stays NaN.
        const auto bent = FastMath::tanh ((magnitude - threshold) / kneeWidth) * kneeWidth + threshold;
        return FastMath::select (threshold >= magnitude, x, std::copysign (bent, x));
    }

    // apply() on every sample, in place.
    static void process (float* samples, int numSamples) noexcept;
};
