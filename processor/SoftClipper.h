#pragma once

#include <cmath>

// Bends magnitudes above the threshold smoothly towards the 0.99 ceiling.
struct SoftClipper
{
    static constexpr float threshold = 0.891251f;
    static constexpr float kneeWidth = 0.99f - threshold;

    static float apply (float x) noexcept
    {
        const auto magnitude = std::abs (x);

        if (threshold >= magnitude)
            return x;

        // NaN falls through to here and stays NaN.
        const auto bent = std::tanh ((magnitude - threshold) / kneeWidth) * kneeWidth + threshold;
        return x < 0.0f ? -bent : bent;
    }
};
