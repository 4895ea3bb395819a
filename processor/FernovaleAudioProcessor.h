/*
 * Declares the plugin's audio processor: a juce::AudioProcessor that keeps its parameters in a
 * value-tree state and owns a WarpEngine for the delay line.
 */
#pragma once

#include "WarpEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class FernovaleAudioProcessor : public juce::AudioProcessor
{
public:
    FernovaleAudioProcessor();
    ~FernovaleAudioProcessor() override = default;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /* Static, so it can be called while the parameters member is still being constructed. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /* Declared before the pointers below, so it is constructed before they are. */
    juce::AudioProcessorValueTreeState parameters;

private:
    /* Null by default; each points at an atomic float that one thread can store while another
       loads it without a lock. */
    std::atomic<float>* warpValue = nullptr;
    std::atomic<float>* stretchValue = nullptr;
    std::atomic<float>* feedbackValue = nullptr;

    /* Counts as unprepared until its prepare() succeeds, and process() leaves the block untouched
       until then. */
    WarpEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FernovaleAudioProcessor)
};
