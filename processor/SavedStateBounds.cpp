#include "SavedStateBounds.h"

namespace
{
const juce::Identifier idProperty ("id"), valueProperty ("value");

// Room for a number text written by a flush: a double has at most 17
// significant digits, with a sign, a point and an exponent around them.
constexpr int maxNumberTextLength = 32;

// What binding the parameters can add to a restored tree. It changes only
// children whose "id" names a parameter, giving each a "value" number text,
// and appends a child for each parameter that no child names.
struct BindingRoom
{
    int numChildren = 0;
    juce::int64 numTextBytes = 0;
};

BindingRoom roomForBinding (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    const juce::String emptyValue (" value=\"\"");
    BindingRoom room;

    for (const auto* parameter : parameters.processor.getParameters())
    {
        const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (parameter);

        if (withId == nullptr)
            continue;

        const auto id = withId->getParameterID();
        auto isNamed = false;

        for (const auto& child : tree)
        {
            if (child[idProperty].toString() != id)
                continue;

            isNamed = true;
            const auto valueLength = child.hasProperty (valueProperty) ? static_cast<int> (child[valueProperty].toString().getNumBytesAsUTF8())
                                                                       : -emptyValue.length();
            room.numTextBytes += juce::jmax (0, maxNumberTextLength - valueLength);
        }

        if (! isNamed)
        {
            ++room.numChildren;
            room.numTextBytes += ("<PARAM id=\"" + id + "\"/>" + emptyValue).length() + maxNumberTextLength;
        }
    }

    return room;
}

int numElementsOf (const juce::ValueTree& tree)
{
    auto count = 1;

    for (const auto& child : tree)
        count += numElementsOf (child);

    return count;
}
} // namespace

bool SavedStateBounds::leaveRoomForBinding (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    const auto room = roomForBinding (tree, parameters);
    const auto numTextBytes = tree.toXmlString (juce::XmlElement::TextFormat().singleLine()).getNumBytesAsUTF8();

    return numElementsOf (tree) + room.numChildren <= maxElements
        && static_cast<juce::int64> (numTextBytes) + room.numTextBytes <= maxTextBytes;
}
