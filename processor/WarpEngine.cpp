#include "WarpEngine.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined (__SSE2__)
 #include <xmmintrin.h>
#endif

void WarpEngine::prepare (double newSampleRate, int newNumChannels)
{
    // NaN fails the comparison too.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    delayLineLength = std::max (16, static_cast<int> (std::ceil (sampleRate * 2.05)) + 4);
    numChannels = std::max (1, newNumChannels);

    // AudioBuffer::setSize frees the old storage before it allocates, and a
    // failed allocation would leave it pointing at freed memory. The new line
    // is made first instead: if that throws, the old line stays whole and no
    // longer matches the shape, so the engine counts as unprepared.
    if (delayLine.getNumChannels() != numChannels || delayLine.getNumSamples() != delayLineLength)
        delayLine = juce::AudioBuffer<float> (numChannels, delayLineLength);

    wowDepthSamples = static_cast<float> (sampleRate * 0.006);
    flutterDepthSamples = static_cast<float> (sampleRate * 0.0016);
    driftDepthSamples = static_cast<float> (sampleRate * 0.003);

    delaySmoothingCoeff = 1.0f - std::exp (-1.0f / static_cast<float> (sampleRate * 0.06));
    noiseSmoothingCoeff = 1.0f - std::exp (-1.0f / static_cast<float> (sampleRate * 0.12));

    minDelaySamples = static_cast<float> (sampleRate * 0.01);
    maxDelaySamples = static_cast<float> (sampleRate * 2.0);

    // A line of unchanged shape keeps its storage and its old content.
    delayLine.clear();

    writeIndex = 0;
    driftNoise = 0.0f;
    smoothedDelaySamples = minDelaySamples;
    smoothedDelayInitialised = false;
    wowPhase = 0.0f;
    flutterPhase = 0.0f;
}

bool WarpEngine::isPrepared() const noexcept
{
    // False before the first prepare() and after one whose allocation failed.
    return delayLine.getNumChannels() == numChannels && delayLine.getNumSamples() == delayLineLength;
}

void WarpEngine::process (juce::AudioBuffer<float>& block, float warp, float stretchMs, float feedback) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto channelsToProcess = std::min (block.getNumChannels(), numChannels);

    if (channelsToProcess < 1 || ! isPrepared())
        return;

    const auto requestedDelay = static_cast<float> (static_cast<double> (stretchMs) * 0.001 * sampleRate);
    const auto targetDelay = minDelaySamples > requestedDelay ? minDelaySamples
                                                              : std::min (maxDelaySamples, requestedDelay);

    // The first block after prepare() starts at its target instead of gliding from 10 ms.
    if (! smoothedDelayInitialised)
    {
        smoothedDelaySamples = targetDelay;
        smoothedDelayInitialised = true;
    }

    const auto wowIncrement = static_cast<float> (0.7 / sampleRate);
    const auto flutterIncrement = static_cast<float> (6.3 / sampleRate);
    auto* const* blockChannels = block.getArrayOfWritePointers();
    auto* const* lineChannels = delayLine.getArrayOfWritePointers();

    // Chunks end at the end of the line, so each one writes a contiguous stretch.
    for (int done = 0; done < numSamples;)
    {
        const auto count = std::min ({ numSamples - done, chunkLength, delayLineLength - writeIndex });

        TapPositions taps;
        advanceModulation (taps, count, targetDelay, warp, wowIncrement, flutterIncrement);

        for (int channel = 0; channel < channelsToProcess; ++channel)
            processChannel (taps, count, blockChannels[channel] + done, lineChannels[channel], feedback);

        writeIndex += count;
        if (writeIndex == delayLineLength)
            writeIndex = 0;

        done += count;
    }
}

FERNOVALE_VECTORISED void WarpEngine::advanceModulation (TapPositions& taps, int count, float targetDelay,
                                                         float warp, float wowIncrement, float flutterIncrement) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    float glidedDelay[chunkLength], noise[chunkLength], flutterPhases[chunkLength], wowPhases[chunkLength];

    // First pass, sample by sample: the glide, the noise and the phases each
    // build on their value for the sample before, and the random draws come
    // in order. Locals keep the running values in registers across the calls
    // to the generator.
    auto glided = smoothedDelaySamples;
    auto drift = driftNoise;
    auto wow = wowPhase;
    auto flutter = flutterPhase;

    for (int i = 0; i < count; ++i)
    {
        glided = (targetDelay - glided) * delaySmoothingCoeff + glided;
        glidedDelay[i] = glided;

        const auto r = random.nextFloat();
        drift = (((r + r) - 1.0f) - drift) * noiseSmoothingCoeff + drift;
        noise[i] = drift;

        flutterPhases[i] = flutter;
        wowPhases[i] = wow;

        wow += wowIncrement;
        if (wow >= 1.0f)
            wow -= 1.0f;

        flutter += flutterIncrement;
        if (flutter >= 1.0f)
            flutter -= 1.0f;
    }

    smoothedDelaySamples = glided;
    driftNoise = drift;
    wowPhase = wow;
    flutterPhase = flutter;

    // Second pass: the rest depends on nothing but the sample's own values,
    // and is written with selects so that the loop vectorises.
    const auto length = delayLineLength;
    const auto lineLength = static_cast<float> (length);
    const auto longestDelay = static_cast<float> (length - 3);
    auto lowestFirst = length;
    auto highestFirst = 0;
    auto shortestReach = length;

    for (int i = 0; i < count; ++i)
    {
        const auto modulation = ((FastMath::sin (flutterPhases[i] * twoPi) * flutterDepthSamples
                                  + FastMath::sin (wowPhases[i] * twoPi) * wowDepthSamples)
                                 + noise[i] * driftDepthSamples) * warp;

        const auto delay = modulation + glidedDelay[i];
        const auto clampedDelay = FastMath::select (delay < 2.0f, 2.0f,
                                                    FastMath::select (delay < longestDelay, delay, longestDelay));

        // The delay is at most L - 3, so one turn of the line is always enough;
        // the position is never -0, so adding 0 leaves it as it is.
        const auto position = writeIndex + i;
        auto readPosition = static_cast<float> (position) - clampedDelay;
        readPosition += FastMath::select (readPosition < 0.0f, lineLength, 0.0f);

        // 0 <= k <= L: after adding L the position can round up to exactly L.
        const auto k = static_cast<int> (readPosition);
        taps.first[i] = k - 1;
        taps.frac[i] = readPosition - static_cast<float> (k);
        lowestFirst = std::min (lowestFirst, k - 1);
        highestFirst = std::max (highestFirst, k - 1);

        // The taps lie distance - 2 to distance + 1 samples behind the write
        // position; processChannel needs the nearest of them, unless the
        // farthest reaches round the line to just ahead of the write position.
        const auto distance = position - k + (position < k ? length : 0);
        const auto reach = distance + 1 < length ? distance - 2 : 0;
        shortestReach = std::min (shortestReach, reach);
    }

    taps.insideLine = lowestFirst >= 0 && highestFirst + 3 < length;
    taps.shortestReach = shortestReach;
}

namespace
{
// For one sample (float) or four at once (a vector of four floats).
template <typename Value>
Value catmullRom (Value y0, Value y1, Value y2, Value y3, Value frac) noexcept
{
    const auto c1 = (y2 - y0) * 0.5f;
    const auto c2 = ((y0 - y1 * 2.5f) + (y2 + y2)) - y3 * 0.5f;
    const auto c3 = (y1 - y2) * 1.5f + (y3 - y0) * 0.5f;
    return ((c3 * frac + c2) * frac + c1) * frac + y1;
}

// Taps near the float limit overflow the sums above (2.5 times a tap, or the
// difference of two of opposite sign), and the read comes out infinite or NaN
// even where the interpolated value lies in range. The same sums on taps 16
// times smaller stay within the range for any finite taps; scaling back
// overflows only where the value itself lies beyond the float range.
float catmullRomOfLoudTaps (float y0, float y1, float y2, float y3, float frac) noexcept
{
    constexpr auto down = 1.0f / 16.0f;
    return catmullRom (y0 * down, y1 * down, y2 * down, y3 * down, frac) * 16.0f;
}

#if defined (__SSE2__)
// Each sample's four taps lie side by side in the line, so four loads and a
// transpose give the taps of four samples, position by position.
forcedinline void interpolateFour (const float* line, const int* first, const float* frac, float* delayed) noexcept
{
    auto y0 = _mm_loadu_ps (line + first[0]);
    auto y1 = _mm_loadu_ps (line + first[1]);
    auto y2 = _mm_loadu_ps (line + first[2]);
    auto y3 = _mm_loadu_ps (line + first[3]);
    _MM_TRANSPOSE4_PS (y0, y1, y2, y3);
    _mm_storeu_ps (delayed, catmullRom (y0, y1, y2, y3, _mm_loadu_ps (frac)));
}
#endif
} // namespace

FERNOVALE_VECTORISED void WarpEngine::processChannel (const TapPositions& taps, int count, float* samples,
                                                      float* line, float feedback) const noexcept
{
    float delayed[chunkLength], dry[chunkLength];
    auto* written = line + writeIndex;

    // A run no longer than the shortest reach reads nothing that the run
    // itself writes, so it can be read first and written after, and neither
    // loop waits on the sample before. Short delays take short runs, down to
    // one sample at a time.
    const auto runLength = juce::jlimit (1, count, taps.shortestReach);

    for (int start = 0; start < count; start += runLength)
    {
        const auto end = std::min (count, start + runLength);

        if (taps.insideLine)
        {
            auto i = start;

           #if defined (__SSE2__)
            for (; i + 4 <= end; i += 4)
                interpolateFour (line, taps.first + i, taps.frac + i, delayed + i);
           #endif

            for (; i < end; ++i)
            {
                const auto* y = line + taps.first[i];
                delayed[i] = catmullRom (y[0], y[1], y[2], y[3], taps.frac[i]);
            }
        }
        else
        {
            for (int i = start; i < end; ++i)
            {
                const auto first = taps.first[i];
                delayed[i] = catmullRom (line[wrapIntoLine (first)], line[wrapIntoLine (first + 1)],
                                         line[wrapIntoLine (first + 2)], line[wrapIntoLine (first + 3)], taps.frac[i]);
            }
        }

        auto overflowed = 0;

        for (int i = start; i < end; ++i)
        {
            const auto x = samples[i];
            const auto fedBack = FastMath::tanh (delayed[i] * feedback) + x;

            // Once in the line, a non-finite sample would spoil every later
            // read that touches it, so silence is stored in its place.
            written[i] = FastMath::select (FastMath::isFinite (fedBack), fedBack, 0.0f);
            samples[i] = delayed[i] + x;
            dry[i] = x;

            // Gathered in an integer, without a branch, so that the loop vectorises.
            overflowed |= FastMath::isFinite (delayed[i]) ? 0 : 1;
        }

        // Only the loudest lines get here, so this may be slow; checking in the
        // loop above and keeping the dry input costs less than a pass of its own.
        if (overflowed != 0)
            redoOverflowedReads (taps, start, end, line, delayed, dry, samples, feedback);
    }
}

void WarpEngine::redoOverflowedReads (const TapPositions& taps, int start, int end, float* line,
                                      const float* delayed, const float* dry, float* samples,
                                      float feedback) const noexcept
{
    auto* written = line + writeIndex;

    for (int i = start; i < end; ++i)
    {
        if (FastMath::isFinite (delayed[i]))
            continue;

        // The run wrote nothing that it reads, so the taps are still those of the first read.
        const auto first = taps.first[i];
        const auto read = catmullRomOfLoudTaps (line[wrapIntoLine (first)], line[wrapIntoLine (first + 1)],
                                                line[wrapIntoLine (first + 2)], line[wrapIntoLine (first + 3)],
                                                taps.frac[i]);

        // A read beyond the float range saturates the feedback like any loud
        // one; held at the largest float, it also gives 0 without feedback.
        constexpr auto largest = std::numeric_limits<float>::max();
        const auto x = dry[i];
        const auto fedBack = FastMath::tanh (std::clamp (read, -largest, largest) * feedback) + x;
        written[i] = FastMath::isFinite (fedBack) ? fedBack : 0.0f;
        samples[i] = read + x;
    }
}
