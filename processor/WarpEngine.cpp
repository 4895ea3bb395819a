#include "WarpEngine.h"

#include <algorithm>
#include <cmath>

void WarpEngine::prepare (double newSampleRate, int newNumChannels)
{
    // NaN fails the comparison too.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    delayLineLength = std::max (16, static_cast<int> (std::ceil (sampleRate * 2.05)) + 4);
    numChannels = std::max (1, newNumChannels);

    delayLine.setSize (numChannels, delayLineLength);

    wowDepthSamples = static_cast<float> (sampleRate * 0.006);
    flutterDepthSamples = static_cast<float> (sampleRate * 0.0016);
    driftDepthSamples = static_cast<float> (sampleRate * 0.003);

    delaySmoothingCoeff = 1.0f - std::exp (-1.0f / static_cast<float> (sampleRate * 0.06));
    noiseSmoothingCoeff = 1.0f - std::exp (-1.0f / static_cast<float> (sampleRate * 0.12));

    minDelaySamples = static_cast<float> (sampleRate * 0.01);
    maxDelaySamples = static_cast<float> (sampleRate * 2.0);

    // setSize keeps old content when the shape is unchanged.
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
    const auto lineLength = static_cast<float> (delayLineLength);
    const auto longestDelay = static_cast<float> (delayLineLength - 3);
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    auto* const* blockChannels = block.getArrayOfWritePointers();
    auto* const* lineChannels = delayLine.getArrayOfWritePointers();

    const auto wrap = [length = delayLineLength] (int index) noexcept
    {
        if (index >= length)
            index -= length;
        if (index < 0)
            index += length;
        return index;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        smoothedDelaySamples = (targetDelay - smoothedDelaySamples) * delaySmoothingCoeff + smoothedDelaySamples;

        const auto r = random.nextFloat();
        driftNoise = (((r + r) - 1.0f) - driftNoise) * noiseSmoothingCoeff + driftNoise;

        const auto flutterSine = std::sin (flutterPhase * twoPi);
        const auto wowSine = std::sin (wowPhase * twoPi);
        const auto modulation = ((flutterSine * flutterDepthSamples + wowSine * wowDepthSamples)
                                 + driftNoise * driftDepthSamples) * warp;

        wowPhase += wowIncrement;
        if (wowPhase >= 1.0f)
            wowPhase -= 1.0f;

        flutterPhase += flutterIncrement;
        if (flutterPhase >= 1.0f)
            flutterPhase -= 1.0f;

        auto delay = modulation + smoothedDelaySamples;
        delay = delay < 2.0f ? 2.0f : std::min (longestDelay, delay);

        for (int channel = 0; channel < channelsToProcess; ++channel)
        {
            auto* samples = blockChannels[channel];
            auto* line = lineChannels[channel];
            const auto x = samples[i];

            auto readPosition = static_cast<float> (writeIndex) - delay;
            while (readPosition < 0.0f)
                readPosition += lineLength;

            const auto k = static_cast<int> (readPosition);
            const auto frac = readPosition - static_cast<float> (k);

            // k wraps too: after adding L the position can round up to exactly L.
            const auto y0 = line[wrap (k - 1)];
            const auto y1 = line[wrap (k)];
            const auto y2 = line[wrap (k + 1)];
            const auto y3 = line[wrap (k + 2)];

            const auto c1 = (y2 - y0) * 0.5f;
            const auto c2 = ((y0 - y1 * 2.5f) + (y2 + y2)) - y3 * 0.5f;
            const auto c3 = (y1 - y2) * 1.5f + (y3 - y0) * 0.5f;
            const auto delayed = ((c3 * frac + c2) * frac + c1) * frac + y1;

            line[writeIndex] = std::tanh (delayed * feedback) + x;
            samples[i] = delayed + x;
        }

        if (++writeIndex == delayLineLength)
            writeIndex = 0;
    }
}
