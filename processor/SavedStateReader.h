#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Turns data from the host into the tree to restore. Reads the block as
// juce::AudioProcessor::getXmlFromBinary does (magic "VC2!", length field,
// UTF-8 text), but refuses text that JUCE's XML parser cannot take safely and
// trees that would not save back to what they restore.
struct SavedStateReader
{
    // An invalid tree when the data is to be ignored: no block, text the
    // parser rejects or must not see, or a root whose type differs from
    // rootType other than in case.
    static juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& rootType);

    // The parser recurses once per nesting level, and every element, end tag,
    // comment or declaration starts with '<'. A state of ours has six.
    static constexpr int maxTags = 256;
};
