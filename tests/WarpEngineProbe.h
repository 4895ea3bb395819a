/*
 * Gives the tests static read access to a WarpEngine's running state, so they can check what
 * prepare and process leave behind without changing the engine's interface. Each accessor takes
 * the engine by reference and returns one member. The line accessor also has a non-const overload,
 * and the random accessor returns a mutable reference to the engine's generator. Tests call the
 * random accessor straight after prepare to reseed it, so the drift noise can be repeated.
 */
#pragma once

#include "processor/WarpEngine.h"

// Read access to the engine's running state for the tests.
struct WarpEngineProbe
{
    static double sampleRate (const WarpEngine& e)           { return e.sampleRate; }
    static int delayLineLength (const WarpEngine& e)         { return e.delayLineLength; }
    static int numChannels (const WarpEngine& e)             { return e.numChannels; }
    static int writeIndex (const WarpEngine& e)              { return e.writeIndex; }
    static bool smoothedDelayInitialised (const WarpEngine& e) { return e.smoothedDelayInitialised; }
    static float minDelaySamples (const WarpEngine& e)       { return e.minDelaySamples; }
    static float maxDelaySamples (const WarpEngine& e)       { return e.maxDelaySamples; }
    static float smoothedDelaySamples (const WarpEngine& e)  { return e.smoothedDelaySamples; }
    static float delaySmoothingCoeff (const WarpEngine& e)   { return e.delaySmoothingCoeff; }
    static float noiseSmoothingCoeff (const WarpEngine& e)   { return e.noiseSmoothingCoeff; }
    static float wowDepthSamples (const WarpEngine& e)       { return e.wowDepthSamples; }
    static float flutterDepthSamples (const WarpEngine& e)   { return e.flutterDepthSamples; }
    static float driftDepthSamples (const WarpEngine& e)     { return e.driftDepthSamples; }
    static float wowPhase (const WarpEngine& e)              { return e.wowPhase; }
    static float flutterPhase (const WarpEngine& e)          { return e.flutterPhase; }
    static float driftNoise (const WarpEngine& e)            { return e.driftNoise; }
    // Const overload for inspecting the line; the non-const one below serves callers holding a
    // mutable engine.
    static const juce::AudioBuffer<float>& delayLine (const WarpEngine& e) { return e.delayLine; }
    static juce::AudioBuffer<float>& delayLine (WarpEngine& e) { return e.delayLine; }
    // Returned by mutable reference so a test can call setSeed on the engine's own generator.
    static juce::Random& random (WarpEngine& e)              { return e.random; }
};
