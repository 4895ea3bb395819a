#include "processor/FernovaleAudioProcessor.h"

// Stand-in until the plug-in's own editor exists.
juce::AudioProcessorEditor* FernovaleAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
