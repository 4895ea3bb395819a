#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Saved-state blocks for the robustness checks: well-formed saves and the
// awkward inputs a host might hand back.
namespace stateblocks
{
// Magic, length field, the text and the closing zero byte, as the plug-in writes them.
juce::MemoryBlock wrap (const juce::String& xmlText);

// The same around raw text bytes, which need not be valid UTF-8.
juce::MemoryBlock wrap (const juce::MemoryBlock& textBytes);

// The same with a length field of the caller's choice.
juce::MemoryBlock wrap (const juce::String& xmlText, juce::uint32 lengthField);

struct NamedBlock
{
    juce::String name;
    juce::MemoryBlock data;
};

// Real saves (fresh and after edits) followed by hand-made edge cases.
std::vector<NamedBlock> makeSeeds();
} // namespace stateblocks
