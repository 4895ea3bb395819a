#include "FailingAllocator.h"
#include "ProcessorFixture.h"
#include "TestSignals.h"
#include "WarpEngineProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>

using Probe = WarpEngineProbe;

namespace
{
// A stereo line at 96 kHz takes about 1.5 MB, one at 44.1 kHz about 0.7 MB,
// and nothing else that preparation allocates comes near either.
constexpr std::size_t largeAllocation = 1 << 20;

juce::AudioBuffer<float> noiseBlock (int numChannels, int numSamples, float amplitude)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    test::fillWithNoise (block, amplitude, 7);
    return block;
}

bool equal (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (test::bitsOf (a.getSample (channel, i)) != test::bitsOf (b.getSample (channel, i)))
                return false;

    return true;
}

// At Warp 0, Feedback 0 and Stretch 10 ms a freshly prepared engine answers
// an impulse with itself and one echo 10 ms later, and nothing else.
void expectFreshEcho (const std::function<void (juce::AudioBuffer<float>&)>& process, double rate)
{
    const auto echoAt = static_cast<int> (rate * 0.01);
    juce::AudioBuffer<float> block (2, echoAt + 64);
    block.clear();
    block.setSample (0, 0, 0.5f);
    block.setSample (1, 0, -0.25f);

    process (block);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto expected = (i == 0 || i == echoAt) ? (channel == 0 ? 0.5f : -0.25f) : 0.0f;
            ASSERT_EQ (block.getSample (channel, i), expected) << "channel " << channel << " sample " << i;
        }
}

struct AfterFailure
{
    const char* name;
    double nextRate; // 0: destroyed without another preparation
};

const AfterFailure afterFailureCases[] = {
    { "destroyed at once", 0.0 },
    { "prepared again at the shape it had before", 44100.0 },
    { "prepared again at another shape", 48000.0 },
};
} // namespace

// The engine grows its line from 44.1 to 96 kHz and the allocation fails: the
// exception leaves prepare(), the engine does nothing until it is prepared
// again, and neither that nor its destruction touches freed memory.
TEST (FailedPreparation, LeavesTheEngineUnpreparedWithNothingDangling)
{
    for (const auto& c : afterFailureCases)
    {
        SCOPED_TRACE (c.name);
        WarpEngine engine;
        engine.prepare (44100.0, 2);

        auto loud = noiseBlock (2, 4096, 0.8f);
        engine.process (loud, 0.5f, 20.0f, 0.9f);

        FailingAllocator::failNextAllocationOfAtLeast (largeAllocation);
        EXPECT_THROW (engine.prepare (96000.0, 2), std::bad_alloc);
        ASSERT_TRUE (FailingAllocator::hasFailed());

        const auto input = noiseBlock (2, 512, 0.5f);
        auto block = input;
        engine.process (block, 0.5f, 300.0f, 0.4f);
        EXPECT_TRUE (equal (block, input)) << "an unprepared engine changed the block";

        if (c.nextRate > 0.0)
        {
            engine.prepare (c.nextRate, 2);

            const auto& line = Probe::delayLine (engine);
            ASSERT_EQ (line.getNumChannels(), 2);
            ASSERT_EQ (line.getNumSamples(), Probe::delayLineLength (engine));

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < line.getNumSamples(); ++i)
                    ASSERT_EQ (line.getSample (channel, i), 0.0f) << "channel " << channel << " slot " << i;

            expectFreshEcho ([&] (auto& b) { engine.process (b, 0.0f, 10.0f, 0.0f); }, c.nextRate);
        }
    }
}

// The same through the processor: std::bad_alloc leaves prepareToPlay, the
// block that follows only goes through the clipper, and the instance plays
// again once the host prepares it again.
TEST (FailedPreparation, LeavesTheProcessorSafeToUse)
{
    for (const auto& c : afterFailureCases)
    {
        SCOPED_TRACE (c.name);
        PreparedProcessor fixture (44100.0);
        fixture.set ("WARP", 0.0f);
        fixture.set ("STRETCH", 10.0f);
        fixture.set ("FEEDBACK", 0.0f);

        auto loud = noiseBlock (2, 4096, 0.8f);
        fixture.process (loud);

        FailingAllocator::failNextAllocationOfAtLeast (largeAllocation);
        EXPECT_THROW (fixture.processor.prepareToPlay (96000.0, 512), std::bad_alloc);
        ASSERT_TRUE (FailingAllocator::hasFailed());

        // Below the clipper's threshold, so the block must come back as it went in.
        const auto input = noiseBlock (2, 512, 0.5f);
        auto block = input;
        fixture.process (block);
        EXPECT_TRUE (equal (block, input)) << "processing after a failed preparation changed the block";

        if (c.nextRate > 0.0)
        {
            fixture.processor.prepareToPlay (c.nextRate, 512);
            expectFreshEcho ([&] (auto& b) { fixture.process (b); }, c.nextRate);
        }
    }
}
