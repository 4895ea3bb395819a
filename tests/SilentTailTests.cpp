#include "TestSignals.h"
#include "WarpEngineProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using Probe = WarpEngineProbe;

namespace
{
bool isDenormal (float value)
{
    return std::fpclassify (value) == FP_SUBNORMAL;
}

bool hasDenormals (const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (isDenormal (samples[i]))
            return true;
    return false;
}
} // namespace

// Under the flush-to-zero mode that processBlock sets, decaying echoes go
// straight from normal numbers to exact zeros, never through the slow
// denormal range; self-sustaining ones stay normal.
TEST (SilentTail, EchoesEndInExactZerosWithoutPassingThroughDenormals)
{
    const struct
    {
        float feedback;
        bool dies;
    } cases[] = { { 0.0f, true }, { 0.39999998f, true }, { 1.1999999f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.feedback);
        const juce::ScopedNoDenormals noDenormals;

        WarpEngine engine;
        engine.prepare (44100.0, 2);
        const auto& line = Probe::delayLine (engine);
        constexpr auto warp = 0.25f, stretchMs = 10.0f;

        juce::AudioBuffer<float> block (2, 512);
        for (int i = 0; i < 100; ++i)
        {
            test::fillWithNoise (block, 1.0f, i);
            engine.process (block, warp, stretchMs, c.feedback);
        }

        // Four seconds of silence: the echoes of 40 % fall below the smallest
        // normal float within one second, and the line is rewritten in two.
        for (int i = 0; i < 345; ++i)
        {
            block.clear();
            engine.process (block, warp, stretchMs, c.feedback);

            for (int channel = 0; channel < 2; ++channel)
            {
                ASSERT_FALSE (hasDenormals (block.getReadPointer (channel), block.getNumSamples())) << "block " << i;
                ASSERT_FALSE (hasDenormals (line.getReadPointer (channel), line.getNumSamples())) << "block " << i;
            }
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            auto nonZero = 0;
            for (int i = 0; i < line.getNumSamples(); ++i)
                nonZero += test::bitsOf (line.getSample (channel, i)) != 0u ? 1 : 0;

            if (c.dies)
                EXPECT_EQ (nonZero, 0) << "channel " << channel;
            else
                EXPECT_GT (nonZero, line.getNumSamples() / 2) << "channel " << channel;
        }
    }
}
