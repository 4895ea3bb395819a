/*
 * Checks that the processor stays bounded. One test runs it for 2^21 frames at each of five sample
 * rates, with settings, input kind and block size drawn at random. Beside it runs a bare
 * WarpEngine fed the same input and the same parameter values, whose output and delay line, read
 * through WarpEngineProbe, are checked against the saturator's bounds. The second test feeds short
 * bursts of the largest finite floats and requires echoes that are finite and reach the ceiling
 * exactly. randomSegment chooses settings for a stretch of frames, and inputSample produces each
 * frame's input from the current segment.
 */
#include "ProcessorFixture.h"
#include "WarpEngineProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr int numChannels = 2;
// 2,097,152 frames, about 47.6 s at 44100 Hz.
constexpr int framesPerRate = 1 << 21;
// Each block has between 1 and this many frames, so all buffers are created at this size and only
// shrunk or regrown within it.
constexpr int maxBlockSize = 1024;

// randomSegment draws the kind with nextInt (6), so that count must follow any change to this
// list.
enum class InputKind { silence, noise, fullScaleNoise, hotNoise, directCurrent, nyquist };

struct Segment
{
    float warp, stretch, feedback;
    InputKind input;
    float level;
    int frames;
};

// Mostly random settings, with the corners (120 % feedback, full warp, the
// shortest and longest delays) picked often enough to be held for a while.
Segment randomSegment (juce::Random& random)
{
    // nextInt (4) returns the start for 0, the end for 1, and a uniform value otherwise, so each
    // end of the range is held a quarter of the time.
    const auto pick = [&random] (float start, float end)
    {
        switch (random.nextInt (4))
        {
            case 0:  return start;
            case 1:  return end;
            default: return start + random.nextFloat() * (end - start);
        }
    };

    Segment segment;
    segment.warp = pick (0.0f, 100.0f);
    segment.stretch = pick (10.0f, 2000.0f);
    // Half the segments take 120 directly, and pick returns its end a quarter of the remaining
    // time, so 120 % feedback comes up in 5/8 of segments.
    segment.feedback = random.nextBool() ? 120.0f : pick (0.0f, 120.0f);
    segment.input = static_cast<InputKind> (random.nextInt (6));
    // The magnitude is 1 half the time and uniform in [0, 1) otherwise, with a random sign.
    segment.level = (random.nextBool() ? 1.0f : random.nextFloat()) * (random.nextBool() ? 1.0f : -1.0f);
    // Segments last from 256 to 20255 frames and usually span several blocks.
    segment.frames = 256 + random.nextInt (20000);
    return segment;
}

// The noise kinds draw from the same generator that chooses settings and block sizes, so the whole
// run is fixed by the seed.
float inputSample (const Segment& segment, juce::Random& random, int frame)
{
    switch (segment.input)
    {
        case InputKind::silence:        return 0.0f;
        case InputKind::noise:          return (random.nextFloat() * 2.0f - 1.0f) * segment.level;
        case InputKind::fullScaleNoise: return random.nextFloat() * 2.0f - 1.0f;
        // Noise up to 8 times full scale, to push the saturator far past its input range.
        case InputKind::hotNoise:       return (random.nextFloat() * 2.0f - 1.0f) * 8.0f;
        case InputKind::directCurrent:  return segment.level;
        // frame is the absolute frame index, so the sign keeps alternating across block
        // boundaries; an even frame gets -level.
        case InputKind::nyquist:        return (frame & 1) != 0 ? segment.level : -segment.level;
    }

    // Reached only for a value outside the enumerators.
    return 0.0f;
}

class Stability : public ::testing::TestWithParam<double>
{
};
} // namespace

// Runs the processor and, beside it, a bare engine fed the same input, whose
// delay line and unclipped output can be checked against the bounds that the
// saturator gives: a written sample stays within 1 + |its input|, and a read
// within 1.25 (the largest sum of the interpolation weights) times the largest
// line sample.
TEST_P (Stability, RandomSettingsAndInputStayBounded)
{
    const auto sampleRate = GetParam();
    // Seeding from the sample rate gives each instantiation its own reproducible sequence.
    juce::Random random (static_cast<juce::int64> (sampleRate));

    PreparedProcessor fixture (sampleRate, maxBlockSize);
    WarpEngine engine;
    engine.prepare (sampleRate, numChannels);
    const auto& line = WarpEngineProbe::delayLine (engine);

    juce::AudioBuffer<float> block (numChannels, maxBlockSize), engineBlock (numChannels, maxBlockSize), input (numChannels, maxBlockSize);
    auto& state = fixture.processor.parameters;
    // A running maximum over the whole run, because the delay line can still hold samples from
    // earlier, louder segments.
    auto largestInput = 0.0f;
    // frame == 0 forces a draw before this placeholder is read.
    Segment segment {};

    for (int frame = 0, segmentFrame = 0; frame < framesPerRate;)
    {
        if (frame == 0 || segmentFrame >= segment.frames)
        {
            segment = randomSegment (random);
            segmentFrame = 0;
            fixture.set ("WARP", segment.warp);
            fixture.set ("STRETCH", segment.stretch);
            fixture.set ("FEEDBACK", segment.feedback);
        }

        const auto numFrames = 1 + random.nextInt (maxBlockSize);
        // avoidReallocating keeps the original storage when a block shrinks and regrows.
        for (auto* buffer : { &block, &engineBlock, &input })
            buffer->setSize (numChannels, numFrames, false, false, true);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
            {
                const auto x = inputSample (segment, random, frame + i);
                input.setSample (channel, i, x);
                largestInput = std::max (largestInput, std::abs (x));
            }

        // The processor and the engine each process a copy of the same input.
        block.makeCopyOf (input, true);
        engineBlock.makeCopyOf (input, true);

        // Read before processing: the check below reads the line sample written for frame i at
        // (firstWrite + i) wrapped by the line length.
        const auto firstWrite = WarpEngineProbe::writeIndex (engine);
        fixture.process (block);
        // Warp and feedback are percentages in the parameter state and go to the engine as
        // fractions, so 120 % feedback becomes 1.2.
        engine.process (engineBlock,
                        state.getRawParameterValue ("WARP")->load() * 0.01f,
                        state.getRawParameterValue ("STRETCH")->load(),
                        state.getRawParameterValue ("FEEDBACK")->load() * 0.01f);

        // The 1e-5 relative slack absorbs float rounding. With hot noise seen (largestInput 8),
        // the bound is 1.25 × 9 × 1.00001 ≈ 11.2501.
        const auto readBound = 1.25f * (1.0f + largestInput) * 1.00001f;

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
            {
                const auto x = std::abs (input.getSample (channel, i));
                const auto out = block.getSample (channel, i);
                const auto unclipped = engineBlock.getSample (channel, i);
                const auto written = line.getSample (channel, (firstWrite + i) % line.getNumSamples());

                // The processed output must never exceed the 0.99 ceiling.
                ASSERT_TRUE (std::isfinite (out) && std::abs (out) <= 0.99f) << out << " at frame " << frame + i;
                ASSERT_TRUE (std::isfinite (unclipped) && std::abs (unclipped) <= readBound + x) << unclipped << " at frame " << frame + i;
                // Each written line sample is bounded by 1 plus the magnitude of the input that
                // produced it.
                ASSERT_TRUE (std::isfinite (written) && std::abs (written) <= 1.0f + x) << written << " at frame " << frame + i;
            }

        frame += numFrames;
        segmentFrame += numFrames;
    }

    // After the run, every sample left anywhere in the line must respect the run's bound.
    for (int channel = 0; channel < numChannels; ++channel)
        EXPECT_LE (line.getMagnitude (channel, 0, line.getNumSamples()), 1.0f + largestInput);
}

INSTANTIATE_TEST_SUITE_P (SampleRates, Stability, ::testing::Values (22050.0, 44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)) + "Hz"; });

// Finite input, however loud: the echo of samples near the float limit,
// neighbours of opposite sign above all, must neither overflow into NaN nor
// fall silent. It comes back at the ceiling, and nothing passes it.
TEST (LoudInput, EchoesOfTheLargestFloatsStayFiniteAndReachTheCeiling)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    constexpr double sampleRate = 44100.0;
    constexpr int burstLength = 300;
    constexpr int blockSize = 512;

    // Each pattern repeats through the burst's 300 samples.
    const struct { const char* name; std::vector<float> pattern; } bursts[] = {
        { "3e38", { 3.0e38f } },
        { "largest", { largest } },
        { "lowest", { -largest } },
        { "alternating signs", { largest, -largest } },
        // Read half-way between the middle two, the weights' signs match these.
        { "pairs of signs", { -largest, largest, largest, -largest } },
        { "mixed with quiet samples", { 3.0e38f, 0.25f, -largest, largest, -0.5f } },
    };

    for (const auto& burst : bursts)
        for (const auto warp : { 0.0f, 100.0f })
            for (const auto stretch : { 10.0f, 2000.0f })
                for (const auto feedback : { 0.0f, 120.0f })
                {
                    SCOPED_TRACE (testing::Message() << burst.name << ", warp " << warp << ", stretch "
                                                     << stretch << ", feedback " << feedback);
                    PreparedProcessor fixture (sampleRate, blockSize);
                    fixture.set ("WARP", warp);
                    fixture.set ("STRETCH", stretch);
                    fixture.set ("FEEDBACK", feedback);

                    // Past the longest modulated delay after the burst, so its echo is heard in silence.
                    const auto totalLength = static_cast<int> (stretch * 0.001f * sampleRate) + burstLength + 2000;
                    auto loudestEcho = 0.0f;

                    for (int done = 0; done < totalLength; done += blockSize)
                    {
                        // A freshly cleared block each time, so once the burst is over the input
                        // is silence.
                        juce::AudioBuffer<float> block (2, blockSize);
                        block.clear();
                        const auto& pattern = burst.pattern;
                        for (int i = 0; i < blockSize && done + i < burstLength; ++i)
                        {
                            const auto x = pattern[static_cast<size_t> (done + i) % pattern.size()];
                            block.setSample (0, i, x);
                            // The second channel gets the negated pattern.
                            block.setSample (1, i, -x);
                        }

                        fixture.process (block);

                        for (int channel = 0; channel < 2; ++channel)
                            for (int i = 0; i < blockSize; ++i)
                            {
                                const auto y = block.getSample (channel, i);
                                ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 0.99f)
                                    << y << " on channel " << channel << " at sample " << done + i;
                                // Only samples after the burst count as echo.
                                if (done + i >= burstLength)
                                    loudestEcho = std::max (loudestEcho, std::abs (y));
                            }
                    }

                    // Exact equality: the echo must come back at the ceiling and never be NaN,
                    // lower or silent, with or without feedback.
                    EXPECT_EQ (loudestEcho, 0.99f);
                }
}
