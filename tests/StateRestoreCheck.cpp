/*
 * Implements checkStateRestore. It restores arbitrary data into a fresh processor, requires each
 * of the three parameters to be finite and inside its range, and saves. It then checks the save's
 * framing, restores the save into a second fresh processor and requires the same values again.
 * Each stage returns a description of the first problem it finds, and a later stage runs only when
 * the earlier ones pass.
 */
#include "StateRestoreCheck.h"

#include "processor/FernovaleAudioProcessor.h"

#include <cmath>
#include <limits>

namespace
{
constexpr const char* identifiers[] = { "WARP", "STRETCH", "FEEDBACK" };

struct Values
{
    float raw;     // what the audio path reads
    float snapped; // what the host sees
};

Values valuesOf (FernovaleAudioProcessor& processor, const char* identifier)
{
    // The reference dynamic_cast throws std::bad_cast if the parameter is not an
    // AudioParameterFloat.
    const auto& parameter = dynamic_cast<const juce::AudioParameterFloat&> (*processor.parameters.getParameter (identifier));
    return { processor.parameters.getRawParameterValue (identifier)->load(), parameter.get() };
}

juce::String describe (const char* identifier, const juce::String& problem)
{
    return juce::String (identifier) + ": " + problem;
}

juce::String checkInRange (FernovaleAudioProcessor& processor)
{
    for (const auto* identifier : identifiers)
    {
        const auto range = processor.parameters.getParameterRange (identifier);
        const auto values = valuesOf (processor, identifier);

        // Both views are checked; NaN fails isfinite and so is reported too.
        for (const auto value : { values.raw, values.snapped })
            if (! std::isfinite (value) || value < range.start || value > range.end)
                return describe (identifier, "value " + juce::String (value, 9) + " outside ["
                                                 + juce::String (range.start) + ", " + juce::String (range.end) + "]");
    }

    return {};
}

juce::String checkWellFormed (const juce::MemoryBlock& block)
{
    const auto size = block.getSize();
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    // At least 10 bytes: the 8-byte header, one text byte and the closing zero. The text length,
    // size − 9, must fit the int the processor is handed.
    if (size < 10 || size - 9 > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return "save has " + juce::String (size) + " bytes";

    // Requires the magic, a length field equal to the text length (size − 9), and a zero last
    // byte.
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356
        || juce::ByteOrder::littleEndianInt (bytes + 4) != static_cast<juce::uint32> (size - 9)
        || bytes[size - 1] != 0)
        return "save is not a well-formed block";

    return {};
}
} // namespace

juce::String checkStateRestore (const void* data, int sizeInBytes)
{
    FernovaleAudioProcessor restored;
    restored.setStateInformation (data, sizeInBytes);

    if (const auto problem = checkInRange (restored); problem.isNotEmpty())
        return "after restoring the input, " + problem;

    juce::MemoryBlock save;
    restored.getStateInformation (save);

    if (const auto problem = checkWellFormed (save); problem.isNotEmpty())
        return problem;

    FernovaleAudioProcessor reloaded;
    reloaded.setStateInformation (save.getData(), static_cast<int> (save.getSize()));

    if (const auto problem = checkInRange (reloaded); problem.isNotEmpty())
        return "after restoring the save, " + problem;

    for (const auto* identifier : identifiers)
    {
        const auto before = valuesOf (restored, identifier);
        const auto after = valuesOf (reloaded, identifier);

        // The parameter state leaves a value alone when the restored one is within
        // float tolerance of it, so the raw values may differ by that much.
        if (after.snapped != before.snapped || ! juce::approximatelyEqual (after.raw, before.raw))
            return describe (identifier, "restored " + juce::String (before.raw, 9) + " (" + juce::String (before.snapped, 9)
                                             + "), the save restores " + juce::String (after.raw, 9)
                                             + " (" + juce::String (after.snapped, 9) + ")");
    }

    return {};
}
