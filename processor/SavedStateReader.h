#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Turns data from the host into the tree that replaces the parameter state's.
// Reads the block as juce::AudioProcessor::getXmlFromBinary does (magic
// "VC2!", length field, UTF-8 text), but refuses text that JUCE's XML parser
// cannot take safely and trees that would not save back to what they restore.
// Before the parser sees the text, it is followed along the parser's own
// paths: markup inside comments, CDATA sections and attribute values is text
// there, as it is to the parser, so only what the parser would read as a
// reference, an instruction or a document type is checked. The text's size,
// its elements, their nesting and their attributes are bounded, so that
// neither the restore nor the saves after it take long or much memory.
struct SavedStateReader
{
    // An invalid tree when the data is to be ignored: no block, text the
    // parser rejects or must not see, a root whose type differs from the
    // state's other than in case, a tree beyond the bounds below, or one
    // whose save would not restore the same values.
    static juce::ValueTree read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters);

    // The parser, juce::ValueTree::fromXml, createXml and the writer each
    // recurse once per nesting level; the root is at depth 1. A save is as
    // deep as the tree it writes, or 2 for a bare root, as the parameter state
    // only appends children to the root: so a save of an accepted block is
    // accepted too.
    static constexpr int maxDepth = 256;
    static_assert (maxDepth >= 2, "a save holds the root and its children");

    // The parameter state's own save takes under 200 bytes of text. Longer
    // text is refused before the parser sees it, and so is a tree whose saves
    // could grow beyond it (a save of an accepted block is accepted too).
    static constexpr int maxTextBytes = 32 * 1024;

    // Adding a child to a tree, or taking it away, visits the child's
    // elements and their ancestors, so the time to build and release a tree
    // grows with its elements times its depth. The parameter state's own
    // tree has 4 elements.
    static constexpr int maxElements = 1024;

    // Copying a tree to XML searches an element's attributes once for each of
    // them, so its time grows with their number squared. "value" is not
    // counted: the parameter state adds it to a child, and a save must stay
    // within the same bound as the block it restores.
    static constexpr int maxAttributesPerElement = 32;
};
