#pragma once

#include "FastMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Modulated delay line with saturating feedback: the delay glides towards the
// Stretch time and is swept by wow, flutter and a low-passed random drift.
class WarpEngine
{
public:
    // The only call that may allocate; must not overlap process().
    void prepare (double newSampleRate, int newNumChannels);

    // Processes the block in place. Arguments must be finite.
    void process (juce::AudioBuffer<float>& block, float warp, float stretchMs, float feedback) noexcept;

private:
    // Blocks are processed in chunks of at most this many samples, each in a
    // few passes that the compiler can vectorise; the scratch arrays live on the stack.
    static constexpr int chunkLength = 64;

    // Where the samples of one chunk read the delay line: the same for every channel.
    struct TapPositions
    {
        int first[chunkLength]; // k - 1, not yet wrapped into the line
        float frac[chunkLength];
        bool insideLine;        // no tap of the chunk needs wrapping
        int shortestReach;      // every sample's taps lie at least this far behind its write position
    };

    bool isPrepared() const noexcept;

    // A tap index at most one line length outside the line, brought into it.
    int wrapIntoLine (int index) const noexcept
    {
        return index < 0 ? index + delayLineLength : (index >= delayLineLength ? index - delayLineLength : index);
    }

    // Moves the glide, the noise and both oscillators on by one chunk and
    // works out where each of its samples reads the line.
    FERNOVALE_VECTORISED void advanceModulation (TapPositions& taps, int count, float targetDelay, float warp,
                                                 float wowIncrement, float flutterIncrement) noexcept;

    // Reads, feeds back and writes one chunk of one channel.
    FERNOVALE_VECTORISED void processChannel (const TapPositions& taps, int count, float* samples, float* line,
                                              float feedback) const noexcept;

    // Reads again, from taps scaled down, the samples of [start, end) whose
    // first reads overflowed, and writes their output and feedback anew.
    void redoOverflowedReads (const TapPositions& taps, int start, int end, float* line, const float* delayed,
                              const float* dry, float* samples, float feedback) const noexcept;

    double sampleRate = 44100.0;
    int delayLineLength = 44100;
    int numChannels = 2;
    int writeIndex = 0;
    bool smoothedDelayInitialised = false;
    float minDelaySamples = 441.0f;
    float maxDelaySamples = 88200.0f;
    float smoothedDelaySamples = 441.0f;
    float delaySmoothingCoeff = 0.001f;
    float wowDepthSamples = 0.0f;
    float flutterDepthSamples = 0.0f;
    float driftDepthSamples = 0.0f;
    float wowPhase = 0.0f;
    float flutterPhase = 0.0f;
    float driftNoise = 0.0f;
    float noiseSmoothingCoeff = 0.001f;
    juce::AudioBuffer<float> delayLine;
    juce::Random random; // the default constructor seeds it randomly

    // Lets the tests read the running state without widening the interface.
    friend struct WarpEngineProbe;
};
