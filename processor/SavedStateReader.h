#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Turns data from the host into the tree that replaces the parameter state's.
// Reads the block as juce::AudioProcessor::getXmlFromBinary does (magic
// "VC2!", length field, UTF-8 text), but refuses text that JUCE's XML parser
// cannot take safely and trees that would not save back to what they restore.
struct SavedStateReader
{
    // An invalid tree when the data is to be ignored: no block, text the
    // parser rejects or must not see, a root whose type differs from the
    // state's other than in case, or a tree whose save would be refused.
    static juce::ValueTree read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters);

    // The parser recurses once per nesting level, and every element, end tag,
    // comment or declaration starts with '<'. A save of ours has six.
    static constexpr int maxTags = 256;
};
