#include "SavedStateReader.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr juce::uint32 blockMagic = 0x21324356; // "VC2!"
constexpr juce::juce_wchar largestCodePoint = 0x10ffff;

// Strict UTF-8 up to the first zero byte. JUCE steps through a sequence by
// its lead byte alone, so a malformed one can step over the terminating zero;
// and juce::CharPointer_UTF8::isValidString does not look at the bytes that
// follow a lead byte.
bool isValidUtf8 (const juce::uint8* text, int numBytes)
{
    for (int i = 0; i < numBytes && text[i] != 0;)
    {
        const auto lead = text[i];
        auto numFollowing = 0;
        juce::uint8 secondLow = 0x80, secondHigh = 0xbf; // excludes overlong forms, surrogates, > U+10FFFF

        if (lead < 0x80)                      numFollowing = 0;
        else if (lead >= 0xc2 && lead <= 0xdf) numFollowing = 1;
        else if (lead == 0xe0)                 { numFollowing = 2; secondLow = 0xa0; }
        else if (lead == 0xed)                 { numFollowing = 2; secondHigh = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) numFollowing = 2;
        else if (lead == 0xf0)                 { numFollowing = 3; secondLow = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) numFollowing = 3;
        else if (lead == 0xf4)                 { numFollowing = 3; secondHigh = 0x8f; }
        else                                   return false;

        if (numFollowing >= numBytes - i)
            return false;

        for (int k = 1; k <= numFollowing; ++k)
        {
            const auto low = k == 1 ? secondLow : juce::uint8 { 0x80 };
            const auto high = k == 1 ? secondHigh : juce::uint8 { 0xbf };

            if (text[i + k] < low || text[i + k] > high)
                return false;
        }

        i += numFollowing + 1;
    }

    return true;
}

// The block's text, cut where getXmlFromBinary would cut it; empty when the
// data is no block or the text is not valid UTF-8.
juce::String textOf (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blockMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    if (! isValidUtf8 (reinterpret_cast<const juce::uint8*> (text), numBytes))
        return {};

    const auto* end = std::find (text, text + numBytes, '\0');
    return juce::String::fromUTF8 (text, static_cast<int> (end - text));
}

bool isSurrogate (juce::juce_wchar c)
{
    return c >= 0xd800 && c <= 0xdfff;
}

// Reads one character reference after "&#" up to its ';'; false unless it
// names a character that the parser can store.
bool skipCharacterReference (juce::String::CharPointerType& p)
{
    const auto hex = *p == 'x' || *p == 'X';
    const auto maxDigits = hex ? 8 : 12; // where the parser stops counting

    if (hex)
        ++p;

    juce::juce_wchar code = 0;
    auto numDigits = 0;

    for (; *p != ';'; ++p)
    {
        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                               : (juce::CharacterFunctions::isDigit (*p) ? static_cast<int> (*p - '0') : -1);

        if (digit < 0 || ++numDigits > maxDigits)
            return false;

        code = juce::jmin (code * (hex ? 16 : 10) + digit, largestCodePoint + 1);
    }

    ++p;
    return numDigits > 0 && code > 0 && code <= largestCodePoint && ! isSurrogate (code);
}

// After an '&', reads the reference that must follow. The parser reads a bare
// '&' or an unknown entity as markup of its own, from a copy without the
// terminating ';', and steps past the end of that copy.
bool skipReference (juce::String::CharPointerType& p)
{
    if (*p == '#')
        return skipCharacterReference (++p);

    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = static_cast<int> (std::strlen (name));

        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
        {
            p += length;
            return true;
        }
    }

    return false;
}

bool isSafeToParse (const juce::String& text)
{
    // The parser expands entities declared there recursively and without limit.
    if (text.contains ("<!DOCTYPE"))
        return false;

    // Besides the declaration at the start, no processing instruction: the
    // parser loops for ever on one that is followed by text.
    const auto body = text.trimStart();
    if ((body.startsWith ("<?") ? body.fromFirstOccurrenceOf ("?>", false, false) : body).contains ("<?"))
        return false;

    auto tags = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '<' && ++tags > SavedStateReader::maxTags)
            return false;

        if (c == '&' && ! skipReference (p))
            return false;
    }

    return true;
}

// XML forbids an attribute twice in one element, but the parser lets it
// through: the parameter state would take the first value and the next save
// would write the last.
bool repeatsAProperty (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    names.sort (false);

    for (int i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1])
            return true;

    for (const auto& child : tree)
        if (repeatsAProperty (child))
            return true;

    return false;
}
} // namespace

juce::ValueTree SavedStateReader::read (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    const auto text = textOf (data, sizeInBytes);

    if (! isSafeToParse (text))
        return {};

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->hasTagName (rootType))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    return repeatsAProperty (tree) ? juce::ValueTree() : tree;
}
