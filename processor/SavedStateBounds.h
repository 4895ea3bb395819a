#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a restored block may hold, so that neither the restore nor the saves
// after it take long or much memory. The parameter state's own save takes
// under 200 bytes of text, in 4 elements of at most 2 attributes.
struct SavedStateBounds
{
    // Longer text is refused before the parser sees it, and so is a tree
    // whose saves could grow beyond it.
    static constexpr int maxTextBytes = 32 * 1024;

    // Adding a child to a tree, or taking it away, visits the child's
    // elements and their ancestors, so the time to build and release a tree
    // grows with its elements times its depth.
    static constexpr int maxElements = 1024;

    // Copying a tree to XML searches an element's attributes once for each of
    // them, so its time grows with their number squared. "value" is not
    // counted: the parameter state adds it to a child, and a save must stay
    // within the same bound as the block it restores.
    static constexpr int maxAttributesPerElement = 32;

    // Whether a restored tree keeps within maxTextBytes and maxElements with
    // room for what binding the parameters adds to it: then so do the tree
    // that the restore leaves and every later save, and a save of an accepted
    // block is accepted too.
    static bool leaveRoomForBinding (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);
};
