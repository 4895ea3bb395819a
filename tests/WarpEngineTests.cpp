/*
 * Checks WarpEngine through its prepare and process calls and reads its private state through
 * WarpEngineProbe. The tests cover construction defaults and the per-rate constants prepare
 * derives, including its fallback for invalid rates and channel counts. They also cover the
 * first-block and glide rules of the delay target, empty and unprepared blocks, and exact echoes
 * when warp and feedback are off. Further tests cover scaling by a power of two, the modulation
 * phases and noise draws, read-position wrapping, mismatched channel counts, bounded feedback and
 * isolation of non-finite input. Tests that need repeatable modulation reseed the generator right
 * after prepare.
 */
#include "TestSignals.h"
#include "WarpEngineProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Probe = WarpEngineProbe;

namespace
{
// One row per rate given to prepare, holding the rate the engine should adopt and the values
// derived from it.
struct PreparationCase
{
    double rate;
    double expectedRate;
    int length;
    float minDelay, maxDelay, wow, flutter, drift;
};

constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

// Each expected length equals 2.05 × expectedRate + 4, for example 44100 → 90409. The minimum and
// maximum delays are 10 ms and 2 s of samples. Rates of zero, below zero or NaN all fall back to
// 44100.
const PreparationCase preparationCases[] = {
    { 44100.0, 44100.0, 90409, 441.0f, 88200.0f, 264.6f, 70.56f, 132.3f },
    { 48000.0, 48000.0, 98404, 480.0f, 96000.0f, 288.0f, 76.8f, 144.0f },
    { 96000.0, 96000.0, 196804, 960.0f, 192000.0f, 576.0f, 153.6f, 288.0f },
    { 192000.0, 192000.0, 393604, 1920.0f, 384000.0f, 1152.0f, 307.2f, 576.0f },
    { 0.0, 44100.0, 90409, 441.0f, 88200.0f, 264.6f, 70.56f, 132.3f },
    { -48000.0, 44100.0, 90409, 441.0f, 88200.0f, 264.6f, 70.56f, 132.3f },
    { nan, 44100.0, 90409, 441.0f, 88200.0f, 264.6f, 70.56f, 132.3f },
};

// One-pole coefficient that covers 1 − 1/e of a step in the given time. At 44100 Hz and 0.06 s
// that is 2646 samples, so 1 − exp(−1/2646). The float arithmetic matters because the engine's
// value is compared exactly.
float smoothingCoeff (double rate, double seconds)
{
    return 1.0f - std::exp (-1.0f / static_cast<float> (rate * seconds));
}

// Zeros everywhere except amplitude at sample 0 of each channel.
juce::AudioBuffer<float> impulseBlock (int numChannels, int numSamples, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    block.clear();
    for (int channel = 0; channel < numChannels; ++channel)
        block.setSample (channel, 0, amplitude);
    return block;
}
} // namespace

// Before prepare the line has no channels, even though the length field already reads 44100.
TEST (WarpEngine, ConstructionDefaults)
{
    const WarpEngine engine;

    EXPECT_EQ (Probe::sampleRate (engine), 44100.0);
    EXPECT_EQ (Probe::delayLineLength (engine), 44100);
    EXPECT_EQ (Probe::numChannels (engine), 2);
    EXPECT_EQ (Probe::writeIndex (engine), 0);
    EXPECT_FALSE (Probe::smoothedDelayInitialised (engine));
    EXPECT_EQ (Probe::minDelaySamples (engine), 441.0f);
    EXPECT_EQ (Probe::maxDelaySamples (engine), 88200.0f);
    EXPECT_EQ (Probe::smoothedDelaySamples (engine), 441.0f);
    EXPECT_EQ (Probe::delaySmoothingCoeff (engine), 0.001f);
    EXPECT_EQ (Probe::noiseSmoothingCoeff (engine), 0.001f);
    EXPECT_EQ (Probe::wowDepthSamples (engine), 0.0f);
    EXPECT_EQ (Probe::delayLine (engine).getNumChannels(), 0);
}

// Depths are checked exactly against rate × 0.006, 0.0016 and 0.003, and only approximately
// against the rounded table figures.
TEST (WarpEngine, PreparationTable)
{
    for (const auto& c : preparationCases)
    {
        SCOPED_TRACE (c.rate);
        WarpEngine engine;
        engine.prepare (c.rate, 2);

        EXPECT_EQ (Probe::sampleRate (engine), c.expectedRate);
        EXPECT_EQ (Probe::delayLineLength (engine), c.length);
        EXPECT_EQ (Probe::minDelaySamples (engine), c.minDelay);
        EXPECT_EQ (Probe::maxDelaySamples (engine), c.maxDelay);
        EXPECT_EQ (Probe::wowDepthSamples (engine), static_cast<float> (c.expectedRate * 0.006));
        EXPECT_EQ (Probe::flutterDepthSamples (engine), static_cast<float> (c.expectedRate * 0.0016));
        EXPECT_EQ (Probe::driftDepthSamples (engine), static_cast<float> (c.expectedRate * 0.003));
        EXPECT_FLOAT_EQ (Probe::wowDepthSamples (engine), c.wow);
        EXPECT_FLOAT_EQ (Probe::flutterDepthSamples (engine), c.flutter);
        EXPECT_FLOAT_EQ (Probe::driftDepthSamples (engine), c.drift);
        EXPECT_EQ (Probe::delaySmoothingCoeff (engine), smoothingCoeff (c.expectedRate, 0.06));
        EXPECT_EQ (Probe::noiseSmoothingCoeff (engine), smoothingCoeff (c.expectedRate, 0.12));

        const auto& line = Probe::delayLine (engine);
        EXPECT_EQ (line.getNumChannels(), 2);
        EXPECT_EQ (line.getNumSamples(), c.length);
        EXPECT_EQ (Probe::writeIndex (engine), 0);
        EXPECT_FALSE (Probe::smoothedDelayInitialised (engine));
        EXPECT_EQ (Probe::smoothedDelaySamples (engine), c.minDelay);
    }
}

// At rate 1 the length formula gives 6, below the 16-sample floor. At 5000 Hz it gives 10254.
// Channel counts of 0 and −3 both become 1.
TEST (WarpEngine, TinyRatesKeepTheMinimumLineLengthAndChannelCountsBelowOneGiveOne)
{
    WarpEngine engine;
    engine.prepare (1.0, 0);
    EXPECT_EQ (Probe::delayLineLength (engine), 16);
    EXPECT_EQ (Probe::numChannels (engine), 1);
    EXPECT_EQ (Probe::delayLine (engine).getNumChannels(), 1);

    engine.prepare (5000.0, -3);
    EXPECT_EQ (Probe::delayLineLength (engine), 10254);
    EXPECT_EQ (Probe::numChannels (engine), 1);
}

TEST (WarpEngine, PreparingAgainKeepsStorageButClearsLineAndRestartsAtTarget)
{
    WarpEngine engine;
    engine.prepare (44100.0, 2);

    auto block = impulseBlock (2, 512);
    engine.process (block, 1.0f, 300.0f, 0.5f);
    // Recorded so the second prepare can be shown to reuse the same allocation.
    const auto* storage = Probe::delayLine (engine).getReadPointer (0);
    const auto noiseBefore = Probe::driftNoise (engine);
    EXPECT_NE (noiseBefore, 0.0f);

    engine.prepare (44100.0, 2);

    const auto& line = Probe::delayLine (engine);
    EXPECT_EQ (line.getReadPointer (0), storage);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < line.getNumSamples(); ++i)
            ASSERT_EQ (line.getSample (channel, i), 0.0f);
    EXPECT_EQ (Probe::writeIndex (engine), 0);
    EXPECT_EQ (Probe::wowPhase (engine), 0.0f);
    EXPECT_EQ (Probe::flutterPhase (engine), 0.0f);
    EXPECT_EQ (Probe::driftNoise (engine), 0.0f);
    EXPECT_FALSE (Probe::smoothedDelayInitialised (engine));

    juce::AudioBuffer<float> next (2, 1);
    next.clear();
    // One sample is enough here, because the first block after prepare sets smoothed to its target
    // before gliding.
    engine.process (next, 0.0f, 1000.0f, 0.0f);
    // Exactly the target: no glide from the old delay or from 10 ms.
    EXPECT_EQ (Probe::smoothedDelaySamples (engine), 44100.0f);
}

TEST (WarpEngine, FirstBlockStartsAtItsTargetThenGlides)
{
    WarpEngine engine;
    engine.prepare (44100.0, 1);

    juce::AudioBuffer<float> block (1, 1);
    block.clear();
    engine.process (block, 0.0f, 300.0f, 0.0f);
    // 300 ms at 44100 Hz is 13230 samples.
    EXPECT_EQ (Probe::smoothedDelaySamples (engine), 13230.0f);

    // A step from 100 ms to 300 ms covers 1 - 1/e of the way in 60 ms.
    engine.prepare (44100.0, 1);
    engine.process (block, 0.0f, 100.0f, 0.0f);
    ASSERT_EQ (Probe::smoothedDelaySamples (engine), 4410.0f);

    // 2646 samples is 60 ms at 44100 Hz, one time constant of the delay glide.
    juce::AudioBuffer<float> glide (1, 2646);
    glide.clear();
    engine.process (glide, 0.0f, 300.0f, 0.0f);
    const auto covered = (Probe::smoothedDelaySamples (engine) - 4410.0f) / (13230.0f - 4410.0f);
    EXPECT_NEAR (covered, 1.0 - std::exp (-1.0), 0.001);
}

TEST (WarpEngine, TargetDelayIsClampedToTenMillisecondsAndTwoSeconds)
{
    // 1 ms is raised to the 441-sample minimum, and 5000 ms is cut to the 88200-sample maximum.
    const struct { float stretchMs; float expected; } cases[] = {
        { 1.0f, 441.0f }, { 10.0f, 441.0f }, { 2000.0f, 88200.0f }, { 5000.0f, 88200.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stretchMs);
        WarpEngine engine;
        engine.prepare (44100.0, 1);
        juce::AudioBuffer<float> block (1, 1);
        block.clear();
        engine.process (block, 0.0f, c.stretchMs, 0.0f);
        EXPECT_EQ (Probe::smoothedDelaySamples (engine), c.expected);
    }
}

TEST (WarpEngine, EmptyBlocks)
{
    WarpEngine engine;
    engine.prepare (44100.0, 2);

    // No channels: nothing changes, not even the first-block state.
    juce::AudioBuffer<float> noChannels (0, 64);
    engine.process (noChannels, 1.0f, 300.0f, 1.0f);
    EXPECT_FALSE (Probe::smoothedDelayInitialised (engine));
    EXPECT_EQ (Probe::writeIndex (engine), 0);

    // Channels but no samples: ends the first-block state at the target.
    juce::AudioBuffer<float> noSamples (2, 0);
    engine.process (noSamples, 1.0f, 300.0f, 1.0f);
    EXPECT_TRUE (Probe::smoothedDelayInitialised (engine));
    EXPECT_EQ (Probe::smoothedDelaySamples (engine), 13230.0f);
    EXPECT_EQ (Probe::writeIndex (engine), 0);

    // The next block glides from that target rather than jumping to its own.
    juce::AudioBuffer<float> block (2, 1);
    block.clear();
    engine.process (block, 0.0f, 1000.0f, 0.0f);
    const auto coeff = Probe::delaySmoothingCoeff (engine);
    // An empty block set smoothed to 13230, so a single sample toward 44100 moves it by exactly
    // one coefficient step.
    EXPECT_EQ (Probe::smoothedDelaySamples (engine), (44100.0f - 13230.0f) * coeff + 13230.0f);
}

// An engine that was never prepared has a line with no channels, so process returns at once.
TEST (WarpEngine, UnpreparedEngineLeavesTheBlockUntouched)
{
    WarpEngine engine;
    juce::AudioBuffer<float> block (2, 32);
    test::fillWithNoise (block, 0.5f, 1);
    juce::AudioBuffer<float> original (block);

    engine.process (block, 1.0f, 300.0f, 1.0f);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (block.getSample (channel, i), original.getSample (channel, i));
    EXPECT_FALSE (Probe::smoothedDelayInitialised (engine));
}

TEST (WarpEngine, WithoutWarpOrFeedbackTheOutputIsInputPlusOneExactEcho)
{
    // 10 ms at 44100 Hz and 300 ms at 48000 Hz are whole numbers of samples.
    const struct { double rate; float stretchMs; int delay; } cases[] = {
        { 44100.0, 10.0f, 441 }, { 44100.0, 300.0f, 13230 }, { 48000.0, 300.0f, 14400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.delay);
        WarpEngine engine;
        engine.prepare (c.rate, 2);

        // Three delays plus a few samples, so the echo runs well past several block edges.
        const auto length = c.delay * 3 + 17;
        juce::AudioBuffer<float> input (2, length);
        test::fillWithNoise (input, 0.4f, 7);

        // Several block sizes, so the echo crosses block boundaries.
        juce::AudioBuffer<float> output (input);
        // Block sizes 1, 3, 7, 15 and so on, so edges land at varied offsets. Each view writes
        // straight back into output.
        for (int start = 0, size = 1; start < length; start += size, size = size * 2 + 1)
        {
            const auto count = std::min (size, length - start);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, count);
            engine.process (view, 0.0f, c.stretchMs, 0.0f);
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
            {
                // With a whole-sample delay and warp 0, frac is 0 and the read is exact, so the
                // sum must match to the bit. Before the delay the line still holds zeros.
                const auto echo = i >= c.delay ? input.getSample (channel, i - c.delay) : 0.0f;
                ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i) + echo)
                    << "channel " << channel << " sample " << i;
            }
    }
}

TEST (WarpEngine, WithoutFeedbackTheLineHoldsTheDryInputExactly)
{
    juce::AudioBuffer<float> noise (2, 4096);
    test::fillWithNoise (noise, 0.9f, 3);

    // Repeated, these signs make reads half-way along come out beyond the
    // float range, so the read itself is infinite.
    juce::AudioBuffer<float> loud (2, 4096);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 4096; ++i)
            loud.setSample (channel, i, (i % 4 == 1 || i % 4 == 2) == (channel == 0) ? 3.0e38f : -3.0e38f);

    for (const auto* input : { &noise, &loud })
    {
        SCOPED_TRACE (input == &noise ? "noise" : "loud");
        WarpEngine engine;
        engine.prepare (44100.0, 2);

        // Full warp: the delay wobbles, but nothing of it reaches the line.
        juce::AudioBuffer<float> block (*input);
        // 4096 samples is less than the 90409-sample line, so slots 0 to 4095 hold only this
        // block.
        engine.process (block, 1.0f, 10.0f, 0.0f);

        const auto& line = Probe::delayLine (engine);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (line.getSample (channel, i), input->getSample (channel, i)) << "channel " << channel << " slot " << i;
    }
}

// The read is linear in the taps, so without feedback an input scaled by a
// power of two gives the output scaled by it, to the bit. Scaled up to the
// float limit, the taps overflow the ordinary sums of the interpolation,
// while the read itself (at most 1.25 times the largest tap) stays in range.
TEST (WarpEngine, ALoudInputGivesTheQuietOutputScaled)
{
    // 2^127 is an exact power of two. Noise of amplitude 1 scaled by it stays below the float
    // maximum of about 3.4e38.
    constexpr auto scale = 0x1p127f;
    constexpr int length = 16384;

    juce::AudioBuffer<float> quietInput (2, length);
    test::fillWithNoise (quietInput, 1.0f, 8);
    juce::AudioBuffer<float> loudInput (quietInput);
    loudInput.applyGain (scale);

    for (const auto warp : { 0.0f, 1.0f })
        for (const auto stretchMs : { 10.0f, 300.0f })
        {
            SCOPED_TRACE (testing::Message() << "warp " << warp << ", stretch " << stretchMs);
            WarpEngine quietEngine, loudEngine;
            for (auto* engine : { &quietEngine, &loudEngine })
            {
                engine->prepare (44100.0, 2);
                // Both engines get the same seed, so the drift, and with it the delay, is
                // identical in each.
                Probe::random (*engine).setSeed (77);
            }

            juce::AudioBuffer<float> quiet (quietInput), loud (loudInput);
            for (int start = 0; start < length; start += 512)
            {
                juce::AudioBuffer<float> quietBlock (quiet.getArrayOfWritePointers(), 2, start, 512);
                juce::AudioBuffer<float> loudBlock (loud.getArrayOfWritePointers(), 2, start, 512);
                quietEngine.process (quietBlock, warp, stretchMs, 0.0f);
                loudEngine.process (loudBlock, warp, stretchMs, 0.0f);
            }

            // Where the sum of dry and delayed lies past the float limit, so does the scaled quiet one.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (test::bitsOf (loud.getSample (channel, i)), test::bitsOf (quiet.getSample (channel, i) * scale))
                        << "channel " << channel << " sample " << i << ": " << loud.getSample (channel, i);
        }
}

TEST (WarpEngine, WarpZeroKeepsTheGlidedDelayButAdvancesPhasesAndNoise)
{
    WarpEngine engine;
    engine.prepare (44100.0, 1);

    constexpr int numSamples = 1000;
    auto block = impulseBlock (1, numSamples);
    engine.process (block, 0.0f, 10.0f, 0.0f);

    // The impulse comes back exactly 441 samples later: no wobble.
    EXPECT_EQ (block.getSample (0, 441), 0.5f);
    EXPECT_EQ (block.getSample (0, 440), 0.0f);
    EXPECT_EQ (block.getSample (0, 442), 0.0f);

    // 1000 × 0.7/44100 ≈ 0.0159 and 1000 × 6.3/44100 ≈ 0.143. The tolerances allow for summing
    // float increments.
    EXPECT_NEAR (Probe::wowPhase (engine), numSamples * 0.7 / 44100.0, 1.0e-5);
    EXPECT_NEAR (Probe::flutterPhase (engine), numSamples * 6.3 / 44100.0, 1.0e-4);
    EXPECT_NE (Probe::driftNoise (engine), 0.0f);
}

TEST (WarpEngine, OneRandomDrawPerSampleWhateverTheChannelCount)
{
    for (const auto channels : { 1, 2, 5 })
    {
        SCOPED_TRACE (channels);
        WarpEngine engine;
        engine.prepare (44100.0, channels);
        Probe::random (engine).setSeed (42);

        juce::AudioBuffer<float> block (channels, 100);
        block.clear();
        engine.process (block, 0.0f, 300.0f, 0.4f);

        juce::Random reference (42);
        // A fresh generator advanced by one float per sample must reach the engine's point. With a
        // draw per channel, the 2- and 5-channel cases would not.
        for (int i = 0; i < 100; ++i)
            reference.nextFloat();
        EXPECT_EQ (Probe::random (engine).nextInt(), reference.nextInt());
    }
}

TEST (WarpEngine, PhasesWrapBelowOne)
{
    WarpEngine engine;
    engine.prepare (44100.0, 1);
    juce::AudioBuffer<float> block (1, 44100);
    block.clear();

    // After three seconds, wow has run 2.1 cycles and flutter 18.9, so both phases must have
    // wrapped.
    for (int second = 0; second < 3; ++second)
    {
        engine.process (block, 1.0f, 300.0f, 0.0f);
        EXPECT_GE (Probe::wowPhase (engine), 0.0f);
        EXPECT_LT (Probe::wowPhase (engine), 1.0f);
        EXPECT_GE (Probe::flutterPhase (engine), 0.0f);
        EXPECT_LT (Probe::flutterPhase (engine), 1.0f);
    }
}

TEST (WarpEngine, ReadPositionRoundingUpToTheLineLengthReadsSlotZero)
{
    // At 500 Hz the line holds 1029 samples and 10 ms is 5 samples. A target
    // one float step above 5 puts the read position a hair below 0 at
    // writeIndex 5, and adding 1029 rounds it to exactly 1029.
    WarpEngine engine;
    engine.prepare (500.0, 1);
    ASSERT_EQ (Probe::delayLineLength (engine), 1029);

    const auto stretchMs = std::nextafter (10.0f, 11.0f);
    ASSERT_EQ (static_cast<float> (static_cast<double> (stretchMs) * 0.001 * 500.0), std::nextafter (5.0f, 6.0f));

    juce::AudioBuffer<float> block (1, 6);
    for (int i = 0; i < 6; ++i)
        block.setSample (0, i, 0.01f * static_cast<float> (i + 1));
    const juce::AudioBuffer<float> input (block);

    engine.process (block, 0.0f, stretchMs, 0.0f);

    // k comes out as 1029, which wrap maps to slot 0, and frac is 0. The read is therefore exactly
    // the sample written at index 0.
    EXPECT_EQ (block.getSample (0, 5), input.getSample (0, 5) + input.getSample (0, 0));
}

TEST (WarpEngine, ChannelCountMismatches)
{
    // More block channels than line channels: the extra ones pass unchanged.
    {
        WarpEngine engine;
        engine.prepare (44100.0, 1);
        juce::AudioBuffer<float> block (3, 600);
        test::fillWithNoise (block, 0.5f, 11);
        const juce::AudioBuffer<float> input (block);

        engine.process (block, 0.5f, 10.0f, 0.5f);

        for (int channel = 1; channel < 3; ++channel)
            for (int i = 0; i < 600; ++i)
                ASSERT_EQ (block.getSample (channel, i), input.getSample (channel, i));
        // Channel 0 is processed, so with an echo from sample 159 onward its last sample differs
        // from the input.
        EXPECT_NE (block.getSample (0, 599), input.getSample (0, 599));
    }

    // Fewer block channels than line channels: the others keep their content.
    {
        WarpEngine engine;
        engine.prepare (44100.0, 2);
        juce::AudioBuffer<float> stereo (2, 200);
        test::fillWithNoise (stereo, 0.5f, 4);
        engine.process (stereo, 0.0f, 300.0f, 0.0f);
        // Snapshot of the whole line after 200 stereo samples, used to show channel 1 is left
        // alone afterwards.
        const juce::AudioBuffer<float> secondChannel (Probe::delayLine (engine));

        juce::AudioBuffer<float> mono (1, 300);
        test::fillWithNoise (mono, 0.5f, 5);
        const auto lastInput = mono.getSample (0, 299);
        // The mono block writes channel 0 only, into slots 200 to 499. With feedback 0, slot 499
        // holds the dry last sample.
        engine.process (mono, 0.0f, 300.0f, 0.0f);

        const auto& line = Probe::delayLine (engine);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (line.getSample (1, i), secondChannel.getSample (1, i));
        EXPECT_EQ (line.getSample (0, 499), lastInput);
        // 200 stereo samples plus 300 mono samples.
        EXPECT_EQ (Probe::writeIndex (engine), 500);
    }
}

TEST (WarpEngine, FullFeedbackStaysBoundedAfterTheInputStops)
{
    WarpEngine engine;
    engine.prepare (44100.0, 2);
    // 120 × 0.01 in float rounds to 1.1999999f, the feedback value used across the tests, and this
    // assertion pins its exact bits.
    const auto feedback = 120.0f * 0.01f;
    ASSERT_EQ (test::bitsOf (feedback), 0x3F999999u);

    constexpr float loudest = 1.0f;
    juce::AudioBuffer<float> block (2, 4410);
    test::fillWithNoise (block, loudest, 9);
    engine.process (block, 1.0f, 10.0f, feedback);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_LE (std::abs (block.getSample (channel, i)), 1.25f * (1.0f + loudest) + loudest);

    // Silence: the echoes neither die away nor grow. Once the whole line has
    // been rewritten from silence, it holds only saturator output.
    float largestOutput = 0.0f;
    for (int chunk = 0; chunk < 40; ++chunk)
    {
        block.clear();
        engine.process (block, 1.0f, 10.0f, feedback);
        // The line holds 90409 samples at 44100 Hz. From chunk 21 on (21 × 4410 = 92610), every
        // slot has been rewritten with silent input.
        const auto rewritten = chunk * block.getNumSamples() > Probe::delayLineLength (engine);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto magnitude = block.getMagnitude (channel, 0, block.getNumSamples());
            ASSERT_LE (magnitude, rewritten ? 1.25f : 1.25f * (1.0f + loudest));
            if (rewritten)
                largestOutput = std::max (largestOutput, magnitude);
        }
    }
    // Echoes must still be present this late, so the feedback does not die out.
    EXPECT_GT (largestOutput, 0.1f);

    const auto& line = Probe::delayLine (engine);
    // With silent input, every slot holds only a tanh output, so none exceeds 1.
    EXPECT_LE (line.getMagnitude (0, line.getNumSamples()), 1.0f);
}

// One non-finite input sample: its own output sample carries it, the line
// stores silence in its place, and everything after it stays finite, also
// once the reads have gone round the whole line.
TEST (WarpEngine, ANonFiniteInputSampleDoesNotPoisonTheEcho)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    const float badSamples[] = { std::numeric_limits<float>::quiet_NaN(), infinity, -infinity };
    const float feedbacks[] = { 0.0f, 0.39999998f, 1.1999999f };
    constexpr int badIndex = 100;

    for (const auto bad : badSamples)
        for (const auto feedback : feedbacks)
        {
            SCOPED_TRACE (testing::Message() << "input " << bad << ", feedback " << feedback);
            WarpEngine engine;
            engine.prepare (44100.0, 2);
            const auto lineLength = Probe::delayLineLength (engine);

            // Two line lengths, so the reads pass slot 100 and then go round the whole line again.
            for (int done = 0, block = 0; done < 2 * lineLength; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 4096);
                test::fillWithNoise (buffer, 0.5f, block);
                if (block == 0)
                    buffer.setSample (0, badIndex, bad);

                engine.process (buffer, 1.0f, 10.0f, feedback);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                    {
                        const auto isBadSample = block == 0 && channel == 0 && i == badIndex;
                        ASSERT_EQ (std::isfinite (buffer.getSample (channel, i)), ! isBadSample)
                            << "channel " << channel << " sample " << done + i;
                    }

                if (block == 0)
                {
                    // Writing starts at index 0, so sample 100 lands in slot 100, which must hold
                    // +0.0 exactly.
                    EXPECT_EQ (test::bitsOf (Probe::delayLine (engine).getSample (0, badIndex)), 0u);
                }

                done += buffer.getNumSamples();
            }

            const auto& line = Probe::delayLine (engine);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < lineLength; ++i)
                    ASSERT_TRUE (std::isfinite (line.getSample (channel, i))) << "channel " << channel << " slot " << i;
        }
}
