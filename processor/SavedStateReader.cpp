#include "SavedStateReader.h"

#include "SavedStateBounds.h"

#include <algorithm>
#include <cmath>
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
// data is no block, the text is longer than the bound or not valid UTF-8.
juce::String textOf (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blockMagic)
        return {};

    const auto length = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

    if (length <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);
    const auto* end = std::find (text, text + juce::jmin (numBytes, SavedStateBounds::maxTextBytes + 1), '\0');
    const auto textLength = static_cast<int> (end - text);

    if (textLength > SavedStateBounds::maxTextBytes || ! isValidUtf8 (reinterpret_cast<const juce::uint8*> (text), textLength))
        return {};

    return juce::String::fromUTF8 (text, textLength);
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
    return numDigits > 0 && code > 0 && juce::CharacterFunctions::isNonSurrogateCodePoint (code);
}

// After an '&', reads the reference that must follow. The parser takes the
// name of an unknown entity as markup when it starts with '<', and steps past
// the end of the text after an unfinished hexadecimal reference; either way it
// can read beyond the text.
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

bool startsWith (juce::String::CharPointerType p, const char* prefix)
{
    return p.compareUpTo (juce::CharPointer_ASCII (prefix), static_cast<int> (std::strlen (prefix))) == 0;
}

// Moves past the first occurrence of the terminator, as the parser looks for
// the end of a comment, an instruction, a CDATA section or an end tag.
bool skipPast (juce::String::CharPointerType& p, const char* terminator)
{
    const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

    if (index < 0)
        return false;

    p += index + static_cast<int> (std::strlen (terminator));
    return true;
}

// The parser's test for the characters of a name; beyond its table of the
// first 160 code points it asks the C library.
bool isNameCharacter (juce::juce_wchar c)
{
    if (c >= 160)
        return juce::CharacterFunctions::isLetterOrDigit (c);

    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

void skipName (juce::String::CharPointerType& p)
{
    while (isNameCharacter (*p))
        ++p;
}

// White space and comments, which the parser skips between the parts of the
// prolog and of a tag and before content. It skips instructions there too,
// but one in content followed by text makes it loop for ever, so none is taken.
bool skipGap (juce::String::CharPointerType& p)
{
    for (;;)
    {
        p.incrementToEndOfWhitespace();

        if (! startsWith (p, "<!--"))
            return ! startsWith (p, "<?");

        if (! skipPast (p += 4, "-->"))
            return false;
    }
}

// The rest of a quoted attribute value: everything is text but references.
bool skipQuotedValue (juce::String::CharPointerType& p, juce::juce_wchar quote)
{
    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c == quote)
            return true;

        if (c == 0 || (c == '&' && ! skipReference (p)))
            return false;
    }
}

enum class StartTag { refused, closed, open };

// From the '<' of a start tag to the end of the tag, as the parser reads it;
// refused beyond the bound on attributes.
StartTag readStartTag (juce::String::CharPointerType& p)
{
    ++p;

    // A document type or any other declaration lands here without a name: the
    // parser expands a document type's entities recursively and without limit.
    if (! isNameCharacter (*p) && (! skipGap (p) || ! isNameCharacter (*p)))
        return StartTag::refused;

    skipName (p);

    for (auto numAttributes = 0;;)
    {
        if (! skipGap (p))
            return StartTag::refused;

        if (startsWith (p, "/>"))
        {
            p += 2;
            return StartTag::closed;
        }

        if (*p == '>')
        {
            ++p;
            return StartTag::open;
        }

        if (! isNameCharacter (*p))
            return StartTag::refused;

        const auto name = p;
        skipName (p);

        if (juce::String (name, p) != "value" && ++numAttributes > SavedStateBounds::maxAttributesPerElement)
            return StartTag::refused;

        if (! skipGap (p) || p.getAndAdvance() != '=' || ! skipGap (p))
            return StartTag::refused;

        const auto quote = *p;

        // The parser ends the element without children at an unquoted value
        // and reads on from there as its parent's content.
        if (quote != '"' && quote != '\'')
            return StartTag::closed;

        if (! skipQuotedValue (++p, quote))
            return StartTag::refused;
    }
}

// Follows the parser through the text: the optional declaration, comments and
// the root element, whose end is the last thing the parser reads. Refuses
// whatever the parser would recurse into too deeply or read unsafely: a
// nesting level beyond the limit, a reference the parser cannot resolve, an
// instruction after the declaration, a document type or a section it never
// finds the end of. Inside comments, CDATA sections and attribute values the
// parser takes markup as text, and so does this.
bool isSafeToParse (const juce::String& text)
{
    auto p = text.getCharPointer();
    p.incrementToEndOfWhitespace();

    if (startsWith (p, "<?") && ! skipPast (p += 2, "?>"))
        return false;

    if (! skipGap (p) || *p != '<')
        return false;

    for (auto depth = 1, numElements = 1;; ++depth, ++numElements)
    {
        // p is at the '<' of an element at this depth, which the parser reads
        // one call deeper than its parent.
        if (depth > SavedStateReader::maxDepth || numElements > SavedStateBounds::maxElements)
            return false;

        const auto tag = readStartTag (p);

        if (tag == StartTag::refused)
            return false;

        if (tag == StartTag::closed)
            --depth;

        for (;;)
        {
            if (depth == 0)
                return true;

            const auto c = *p;

            if (c == 0)
                return false;

            if (c == '&')
            {
                if (! skipReference (++p))
                    return false;
            }
            else if (c != '<')
            {
                ++p;
            }
            else if (startsWith (p, "<!--"))
            {
                if (! skipPast (p += 4, "-->"))
                    return false;
            }
            else if (startsWith (p, "<![CDATA["))
            {
                if (! skipPast (p += 9, "]]>"))
                    return false;
            }
            else if (p[1] == '?')
            {
                return false;
            }
            else if (p[1] == '/')
            {
                if (! skipPast (p, ">"))
                    return false;

                --depth;
            }
            else
            {
                break;
            }
        }
    }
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

const juce::Identifier idProperty ("id"), valueProperty ("value");

// A "value" reading as NaN leaves its parameter as it was while the tree
// keeps the text, so the next save would write "nan" again. It is treated as
// missing, so the parameter takes its default as for a child without one.
void dropUnreadableValues (juce::ValueTree& root, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : root)
    {
        if (parameters.getParameter (child[idProperty].toString()) == nullptr || ! child.hasProperty (valueProperty))
            continue;

        if (std::isnan (static_cast<float> (child[valueProperty])))
            child.removeProperty (valueProperty, nullptr);
    }
}
} // namespace

juce::ValueTree SavedStateReader::read (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters)
{
    const auto text = textOf (data, sizeInBytes);

    if (! isSafeToParse (text))
        return {};

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);

    if (repeatsAProperty (tree))
        return {};

    if (! SavedStateBounds::leaveRoomForBinding (tree, parameters))
        return {};

    dropUnreadableValues (tree, parameters);
    return tree;
}
