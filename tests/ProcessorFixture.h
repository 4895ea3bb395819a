/*
 * Wraps a processor that is already prepared at a given sample rate and block size, with a set
 * helper that takes values in each parameter's own units and a process helper that reuses one
 * empty MIDI buffer.
 */
#pragma once

#include "processor/FernovaleAudioProcessor.h"

// A prepared processor with helpers to set parameters in their own units.
struct PreparedProcessor
{
    explicit PreparedProcessor (double sampleRate = 44100.0, int blockSize = 512)
    {
        processor.prepareToPlay (sampleRate, blockSize);
    }

    juce::RangedAudioParameter& parameter (const char* identifier)
    {
        // The identifier must name an existing parameter.
        return *processor.parameters.getParameter (identifier);
    }

    void set (const char* identifier, float rawValue)
    {
        auto& p = parameter (identifier);
        p.setValueNotifyingHost (p.convertTo0to1 (rawValue));
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        processor.processBlock (buffer, midi);
    }

    FernovaleAudioProcessor processor;
    juce::MidiBuffer midi;
};
