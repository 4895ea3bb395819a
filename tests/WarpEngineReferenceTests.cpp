/*
 * Checks that WarpEngine's block processing gives the same result, bit for bit, as
 * ReferenceEngine, which restates the algorithm one sample at a time. For each scenario the engine
 * is prepared and its generator reseeded, and a ReferenceEngine copies the prepared constants from
 * it. Both then process the same noise blocks of irregular sizes. The stretch changes between
 * equal segments, and the input goes silent half-way so the echoes run on alone. Outputs are
 * compared bitwise after every block. At the end the running state and every line slot must match
 * as well.
 */
#include "TestSignals.h"
#include "WarpEngineProbe.h"

#include "processor/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

using Probe = WarpEngineProbe;

namespace
{
// The engine's algorithm one sample at a time, in its plainest form. The
// engine works in chunks and in passes over them; both must agree to the bit.
class ReferenceEngine
{
public:
    // Must be built after prepare, because it copies the rate, line length, channel count, delay
    // bounds, coefficients and depths from the prepared engine. Its line starts zeroed and its
    // smoothed delay starts at the engine's value.
    ReferenceEngine (const WarpEngine& prepared, juce::int64 seed)
        : rate (Probe::sampleRate (prepared)),
          length (Probe::delayLineLength (prepared)),
          line (Probe::numChannels (prepared), std::vector<float> (static_cast<size_t> (length))),
          random (seed),
          smoothed (Probe::smoothedDelaySamples (prepared))
    {
        minDelay = Probe::minDelaySamples (prepared);
        maxDelay = Probe::maxDelaySamples (prepared);
        delayCoeff = Probe::delaySmoothingCoeff (prepared);
        noiseCoeff = Probe::noiseSmoothingCoeff (prepared);
        wowDepth = Probe::wowDepthSamples (prepared);
        flutterDepth = Probe::flutterDepthSamples (prepared);
        driftDepth = Probe::driftDepthSamples (prepared);
    }

    void process (juce::AudioBuffer<float>& block, float warp, float stretchMs, float feedback)
    {
        // Only channels present in both the block and the line are processed, and extra block
        // channels pass through unchanged. With no such channel the call returns before the
        // first-block state is touched.
        const auto channels = std::min (block.getNumChannels(), static_cast<int> (line.size()));
        if (channels < 1)
            return;

        // The product is formed in double and rounded once to float. For example, 300 ms at 48000
        // Hz gives exactly 14400 samples.
        const auto requested = static_cast<float> (static_cast<double> (stretchMs) * 0.001 * rate);
        // A request below minDelay is raised to it, and anything else is capped at maxDelay. At
        // 44100 Hz, 1 ms becomes 441 samples and 5000 ms becomes 88200.
        const auto target = minDelay > requested ? minDelay : std::min (maxDelay, requested);

        // The first block that has channels starts the glide at its own target instead of at the
        // prepared delay.
        if (! initialised)
        {
            smoothed = target;
            initialised = true;
        }

        // Per-sample phase steps in cycles for 0.7 Hz wow and 6.3 Hz flutter. At 44100 Hz, wow
        // advances about 1.59e-5 per sample.
        const auto wowIncrement = static_cast<float> (0.7 / rate);
        const auto flutterIncrement = static_cast<float> (6.3 / rate);
        // Brings an index that is at most one length out of range back into the line, so −1
        // becomes length−1 and length becomes 0.
        const auto wrap = [this] (int index)
        {
            if (index >= length)
                index -= length;
            if (index < 0)
                index += length;
            return index;
        };

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // One-pole glide toward the target. The operand order fixes the float rounding, which
            // the bitwise comparison depends on.
            smoothed = (target - smoothed) * delayCoeff + smoothed;
            // Exactly one draw per sample, shared by all channels, so the drift sequence does not
            // depend on the channel count.
            const auto r = random.nextFloat();
            // r + r − 1 spreads the draw over [−1, 1), and the one-pole filter turns it into slow
            // drift.
            drift = (((r + r) - 1.0f) - drift) * noiseCoeff + drift;

            constexpr auto twoPi = juce::MathConstants<float>::twoPi;
            // Uses the phases from before this sample's advance. Warp scales the whole sum, so
            // warp 0 leaves only the glided delay.
            const auto modulation = ((FastMath::sin (flutterPhase * twoPi) * flutterDepth
                                      + FastMath::sin (wowPhase * twoPi) * wowDepth)
                                     + drift * driftDepth) * warp;

            wowPhase += wowIncrement;
            // An increment is far below 1, so a single subtraction keeps each phase in [0, 1).
            if (wowPhase >= 1.0f)
                wowPhase -= 1.0f;
            flutterPhase += flutterIncrement;
            if (flutterPhase >= 1.0f)
                flutterPhase -= 1.0f;

            auto delay = modulation + smoothed;
            // Keeps the read point at least 2 samples behind the write index and at least 3 short
            // of a full line. For the 16-sample line this gives 2 to 13.
            delay = delay < 2.0f ? 2.0f : std::min (static_cast<float> (length - 3), delay);

            for (int channel = 0; channel < channels; ++channel)
            {
                auto& taps = line[static_cast<size_t> (channel)];
                const auto x = block.getSample (channel, i);

                // A delay of up to length − 3 can make this negative by at most one length, and
                // one addition lifts it back. Rounding can produce exactly length, which wrap(k)
                // then maps to slot 0.
                auto position = static_cast<float> (writeIndex) - delay;
                while (position < 0.0f)
                    position += static_cast<float> (length);

                // Position is non-negative here, so the cast floors it and frac lies in [0, 1).
                const auto k = static_cast<int> (position);
                const auto frac = position - static_cast<float> (k);
                const auto y0 = taps[static_cast<size_t> (wrap (k - 1))];
                const auto y1 = taps[static_cast<size_t> (wrap (k))];
                const auto y2 = taps[static_cast<size_t> (wrap (k + 1))];
                const auto y3 = taps[static_cast<size_t> (wrap (k + 2))];

                // Four-point cubic (Catmull-Rom) interpolation between t1 and t2. At frac 0 it
                // returns t1 exactly, so whole-sample delays read exact samples.
                const auto interpolate = [frac] (float t0, float t1, float t2, float t3)
                {
                    const auto c1 = (t2 - t0) * 0.5f;
                    const auto c2 = ((t0 - t1 * 2.5f) + (t2 + t2)) - t3 * 0.5f;
                    const auto c3 = (t1 - t2) * 1.5f + (t3 - t0) * 0.5f;
                    return ((c3 * frac + c2) * frac + c1) * frac + t1;
                };

                // Taps near the float limit: the same sums on taps 16 times smaller.
                auto delayed = interpolate (y0, y1, y2, y3);
                // Dividing by 16, a power of two, lets the sums avoid overflow while rounding as
                // they would at normal scale. A read truly beyond the float range still comes out
                // infinite.
                if (! std::isfinite (delayed))
                    delayed = interpolate (y0 / 16.0f, y1 / 16.0f, y2 / 16.0f, y3 / 16.0f) * 16.0f;

                constexpr auto largest = std::numeric_limits<float>::max();
                // The clamp turns an infinite read into ±max, so zero feedback multiplies to 0
                // instead of producing NaN from infinity times zero.
                const auto fedBack = FastMath::tanh (std::clamp (delayed, -largest, largest) * feedback) + x;
                // A non-finite sum is stored as 0, so one bad sample cannot keep circulating round
                // the line.
                taps[static_cast<size_t> (writeIndex)] = std::isfinite (fedBack) ? fedBack : 0.0f;
                // The output is the unsaturated read plus the dry input.
                block.setSample (channel, i, delayed + x);
            }

            // Advanced once per sample after all channels have run, so every channel writes the
            // same slot.
            if (++writeIndex == length)
                writeIndex = 0;
        }
    }

    const std::vector<float>& lineChannel (int channel) const { return line[static_cast<size_t> (channel)]; }

    double rate;
    int length;
    std::vector<std::vector<float>> line;
    juce::Random random;
    // Running state that must equal the engine's after the last block.
    int writeIndex = 0;
    bool initialised = false;
    float smoothed, minDelay = 0, maxDelay = 0, delayCoeff = 0, noiseCoeff = 0;
    float wowDepth = 0, flutterDepth = 0, driftDepth = 0;
    float wowPhase = 0, flutterPhase = 0, drift = 0;
};

// One configuration. The stretches divide totalSamples into equal segments, and amplitude applies
// only to the first half of the input.
struct Scenario
{
    const char* name;
    double rate;
    int engineChannels, blockChannels;
    float warp, feedback;
    std::vector<float> stretches; // one per stretch of blocks, so the delay glides between them
    int totalSamples;
    float amplitude = 0.9f; // of the noise in the first half
};

// Stops at the first differing sample. An ASSERT inside a helper leaves only this function, so the
// caller checks HasFatalFailure.
void expectSameBits (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                     int offset, int count)
{
    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (test::bitsOf (actual.getSample (channel, i)), test::bitsOf (expected.getSample (channel, i)))
                << "channel " << channel << " sample " << offset + i;
}
} // namespace

TEST (WarpEngineReference, ChunkedProcessingMatchesTheSampleBySampleAlgorithmToTheBit)
{
    const Scenario scenarios[] = {
        // Past the end of the line, so the writes and the reads wrap.
        { "48 kHz stereo, full warp and feedback", 48000.0, 2, 2, 1.0f, 1.1999999f, { 300.0f, 40.0f, 2000.0f }, 110000 },
        // 10 ms is 20 samples here: reads land on writes of the same chunk.
        { "delays shorter than a chunk", 2000.0, 2, 2, 1.0f, 0.8f, { 10.0f }, 20000 },
        { "mono, gliding", 96000.0, 1, 1, 0.4f, 0.39999998f, { 2000.0f, 10.0f, 700.0f }, 60000 },
        { "more block channels than line channels", 44100.0, 2, 3, 0.25f, 0.5f, { 300.0f }, 5000 },
        // A 16-sample line: every chunk crosses its end.
        { "tiny line", 1.0, 2, 2, 1.0f, 1.1999999f, { 10.0f }, 3000 },
        { "line a little longer than a chunk", 40.0, 1, 1, 1.0f, 1.0f, { 500.0f, 10.0f }, 5000 },
        // Taps near the float limit overflow the ordinary interpolation.
        { "loud, short delays", 2000.0, 2, 2, 1.0f, 1.1999999f, { 10.0f, 300.0f }, 20000, std::numeric_limits<float>::max() },
        { "loud, no feedback, past the end of the line", 48000.0, 2, 2, 1.0f, 0.0f, { 40.0f, 2000.0f }, 110000,
          std::numeric_limits<float>::max() },
    };

    // Irregular sizes, cycled block by block, so chunk boundaries fall at many offsets within the
    // engine's own processing.
    const int blockSizes[] = { 1, 64, 4096, 7, 65, 512, 63, 2, 1000 };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);

        WarpEngine engine;
        engine.prepare (scenario.rate, scenario.engineChannels);
        // The same seed as the reference, so both draw identical drift noise.
        Probe::random (engine).setSeed (1234);
        ReferenceEngine reference (engine, 1234);

        // For example, 110000 samples over three stretches gives 36666 each. The index is capped
        // so the leftover samples keep the last stretch.
        const auto samplesPerStretch = scenario.totalSamples / static_cast<int> (scenario.stretches.size());
        int done = 0;

        for (int block = 0; done < scenario.totalSamples; ++block)
        {
            const auto size = std::min (blockSizes[block % std::size (blockSizes)], scenario.totalSamples - done);
            const auto stretch = scenario.stretches[static_cast<size_t> (std::min (done / samplesPerStretch,
                                                                                   static_cast<int> (scenario.stretches.size()) - 1))];

            juce::AudioBuffer<float> input (scenario.blockChannels, size);
            // Noise seeded by block index for the first half, then zeros, so feedback echoes
            // continue with no input.
            test::fillWithNoise (input, done < scenario.totalSamples / 2 ? scenario.amplitude : 0.0f, block);

            juce::AudioBuffer<float> actual (input), expected (input);
            engine.process (actual, scenario.warp, stretch, scenario.feedback);
            reference.process (expected, scenario.warp, stretch, scenario.feedback);

            expectSameBits (actual, expected, done, size);
            if (HasFatalFailure())
                return;

            done += size;
        }

        // Matching outputs alone could hide a state that drifts apart later, so the final state
        // and line are compared too.
        EXPECT_EQ (Probe::writeIndex (engine), reference.writeIndex);
        EXPECT_EQ (test::bitsOf (Probe::smoothedDelaySamples (engine)), test::bitsOf (reference.smoothed));
        EXPECT_EQ (test::bitsOf (Probe::driftNoise (engine)), test::bitsOf (reference.drift));
        EXPECT_EQ (test::bitsOf (Probe::wowPhase (engine)), test::bitsOf (reference.wowPhase));
        EXPECT_EQ (test::bitsOf (Probe::flutterPhase (engine)), test::bitsOf (reference.flutterPhase));

        const auto& line = Probe::delayLine (engine);
        for (int channel = 0; channel < line.getNumChannels(); ++channel)
            for (int i = 0; i < line.getNumSamples(); ++i)
                ASSERT_EQ (test::bitsOf (line.getSample (channel, i)),
                           test::bitsOf (reference.lineChannel (channel)[static_cast<size_t> (i)]))
                    << "line channel " << channel << " slot " << i;
    }
}
