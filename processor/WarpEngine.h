#pragma once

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
    bool isPrepared() const noexcept;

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
    friend struct WarpEngineInspector;
};
