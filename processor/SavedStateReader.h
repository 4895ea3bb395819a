#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Turns data from the host into the tree that replaces the parameter state's.
// Reads the block as juce::AudioProcessor::getXmlFromBinary does (magic
// "VC2!", length field, UTF-8 text), but refuses text that JUCE's XML parser
// cannot take safely and trees that would not save back to what they restore.
// Before the parser sees the text, it is followed along the parser's own
// paths: markup inside comments, CDATA sections and attribute values is text
// there, as it is to the parser, so only what the parser would read as a
// reference, an instruction or a document type is checked, along with the
// nesting depth and SavedStateBounds.
struct SavedStateReader
{
    // An invalid tree when the data is to be ignored: no block, text the
    // parser rejects or must not see, a root whose type differs from the
    // state's other than in case, a tree beyond SavedStateBounds, or one
    // whose save would not restore the same values.
    static juce::ValueTree read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters);

    // The parser, juce::ValueTree::fromXml, createXml and the writer each
    // recurse once per nesting level; the root is at depth 1. A save is as
    // deep as the tree it writes, or 2 for a bare root, as the parameter state
    // only appends children to the root: so a save of an accepted block is
    // accepted too.
    static constexpr int maxDepth = 256;
    static_assert (maxDepth >= 2, "a save holds the root and its children");
};
