#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>

namespace test
{
inline std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

inline float floatFromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// Hides a value from the optimiser: with a constant argument the compiler
// folds maths functions correctly rounded, where the library may differ in
// the last bit from what the plug-in computes at run time.
inline float opaque (float value)
{
    volatile auto hidden = value;
    return hidden;
}

// Deterministic noise in [-amplitude, amplitude), different per channel.
inline void fillWithNoise (juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
}
} // namespace test
