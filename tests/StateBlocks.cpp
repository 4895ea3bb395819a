/*
 * Builds saved-state blocks for the robustness checks. wrap places text behind an 8-byte header,
 * made of a magic number and a length field, and ends it with a zero byte, which is the framing
 * checkStateRestore expects of a save. makeSeeds gathers real saves, taken from processors after
 * edits or after restoring unusual text, together with hand-made blocks that vary the markup, the
 * values, the header and the raw bytes. The real saves come from getStateInformation, so they
 * follow whatever the processor currently writes.
 */
#include "StateBlocks.h"

#include "processor/FernovaleAudioProcessor.h"
#include "processor/SavedStateBounds.h"
#include "processor/SavedStateReader.h"

namespace stateblocks
{
namespace
{
// The length field is written as given and need not match numBytes, so a block can claim any
// length. The closing zero follows the text, giving 9 bytes of framing around it.
juce::MemoryBlock wrapBytes (const void* text, size_t numBytes, juce::uint32 lengthField)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (lengthField));
    out.write (text, numBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock saveOf (FernovaleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Each value is set through its normalised form, as a host would set it, before saving.
juce::MemoryBlock saveAfterSetting (float warp, float stretch, float feedback)
{
    FernovaleAudioProcessor processor;

    for (const auto& [identifier, value] : { std::pair { "WARP", warp },
                                             std::pair { "STRETCH", stretch },
                                             std::pair { "FEEDBACK", feedback } })
    {
        auto& parameter = *processor.parameters.getParameter (identifier);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    }

    return saveOf (processor);
}

// Restores the text into a fresh processor and saves, so a seed shows what the processor writes
// after taking that text.
juce::MemoryBlock saveAfterRestoring (const juce::String& xmlText)
{
    FernovaleAudioProcessor processor;
    const auto restored = wrap (xmlText);
    processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
    return saveOf (processor);
}

// rootName lets seeds try root names other than "PARAMS".
juce::String paramsWith (const juce::String& children, const juce::String& rootName = "PARAMS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootName + ">" + children + "</" + rootName + ">";
}

juce::String child (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Levels of "PARAM" elements below the root, each binding "WARP".
juce::String nestedChildren (int numLevels)
{
    const auto startTag = "<PARAM id=\"WARP\" value=\"50\">";
    // All start tags come first, then all end tags, so the deepest element sits numLevels below
    // the root; for 2: <PARAM…><PARAM…></PARAM></PARAM>.
    return juce::String::repeatedString (startTag, numLevels) + juce::String::repeatedString ("</PARAM>", numLevels);
}

// As many attributes besides "value" as an element may have, "id" among them.
juce::String attributesUpToTheBound()
{
    // "id" plus a1 up to a(max − 1) makes exactly maxAttributesPerElement attributes, and the
    // caller's "value" is one more.
    juce::String text (" id=\"MIX\"");
    for (int i = 1; i < SavedStateBounds::maxAttributesPerElement; ++i)
        text << " a" << i << "=\"1\"";
    return text;
}

juce::String allThree (const juce::String& warp, const juce::String& stretch, const juce::String& feedback)
{
    return paramsWith (child ("FEEDBACK", feedback) + child ("STRETCH", stretch) + child ("WARP", warp));
}

// Appends byte by byte, so any value, zero included, is kept.
juce::MemoryBlock bytes (std::initializer_list<juce::uint8> values)
{
    juce::MemoryBlock block;
    for (auto value : values)
        block.append (&value, 1);
    return block;
}
} // namespace

juce::MemoryBlock wrap (const juce::String& xmlText, juce::uint32 lengthField)
{
    return wrapBytes (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8(), lengthField);
}

juce::MemoryBlock wrap (const juce::String& xmlText)
{
    return wrap (xmlText, static_cast<juce::uint32> (xmlText.getNumBytesAsUTF8()));
}

juce::MemoryBlock wrap (const juce::MemoryBlock& textBytes)
{
    // The bytes bypass juce::String, so invalid UTF-8 reaches the block unchanged.
    return wrapBytes (textBytes.getData(), textBytes.getSize(), static_cast<juce::uint32> (textBytes.getSize()));
}

std::vector<NamedBlock> makeSeeds()
{
    // The save of a processor that was handed an empty text.
    const auto fresh = saveAfterRestoring ({});
    // Skips the 8 header bytes and the closing zero, leaving size − 9 bytes of text.
    const auto freshText = juce::String::fromUTF8 (static_cast<const char*> (fresh.getData()) + 8,
                                                   static_cast<int> (fresh.getSize()) - 9);
    const auto textLength = static_cast<juce::uint32> (freshText.getNumBytesAsUTF8());

    auto withoutClosingZero = fresh;
    // Drops only the closing zero; the length field still counts the full text.
    withoutClosingZero.setSize (fresh.getSize() - 1);

    // Cuts the text inside the second child.
    auto zeroInsideText = fresh;
    // Block offset 100 is byte 92 of the text, after the 8-byte header.
    static_cast<char*> (zeroInsideText.getData())[100] = 0;

    auto withTrailingBytes = fresh;
    // 23 bytes are eight zero bytes followed by the 15 characters of the name, placed after the
    // closing zero; the length field is left unchanged.
    withTrailingBytes.append ("\0\0\0\0\0\0\0\0JUCEPrivateData", 23);

    // The length-* seeds keep the full text but set the field to 0, 1, nine short, 1000 long, top
    // bit set and all ones.
    return {
        { "fresh", fresh },
        { "edited-range-starts", saveAfterSetting (0.0f, 10.0f, 0.0f) },
        { "edited-range-ends", saveAfterSetting (100.0f, 2000.0f, 120.0f) },
        { "edited-between-steps", saveAfterSetting (33.34f, 47.6f, 99.96f) },
        { "saved-after-empty-root", saveAfterRestoring (paramsWith ({})) },
        { "saved-after-lower-case-root", saveAfterRestoring (paramsWith (child ("WARP", "50.0"), "params")) },
        { "saved-after-extra-child", saveAfterRestoring (paramsWith (child ("MIX", "0.5") + child ("WARP", "60.0"))) },

        { "attributes-up-to-the-bound", wrap (paramsWith (child ("WARP", "50.0") + "<PARAM" + attributesUpToTheBound() + " value=\"1\"/>")) },
        { "many-unbound-children", wrap (paramsWith (child ("WARP", "50.0") + juce::String::repeatedString (child ("X", "1"), 300))) },
        { "nested-to-the-depth-limit", wrap (paramsWith (nestedChildren (SavedStateReader::maxDepth - 1))) },
        { "nested-beyond-the-depth-limit", wrap (paramsWith (nestedChildren (SavedStateReader::maxDepth))) },
        { "markup-in-comments-and-cdata", wrap (paramsWith ("<!-- tape & echo <?a?>b -->" + child ("WARP", "50")
                                                            + "<![CDATA[a & b <? c <!DOCTYPE d>]]>")) },
        { "markup-in-attribute-values", wrap (paramsWith ("<PARAM id=\"WARP\" value=\"50\" a=\"<?a?>b\" b='<!--' c=\"<![CDATA[\"/>")) },
        { "lower-case-root", wrap (paramsWith (child ("WARP", "50.0"), "params")) },
        { "mixed-case-root", wrap (paramsWith (child ("STRETCH", "1000.0"), "Params")) },
        { "root-named-param", wrap (paramsWith (child ("WARP", "50.0"), "PARAM")) },
        { "root-without-children", wrap (paramsWith ({})) },
        { "extra-child", wrap (paramsWith (child ("MIX", "0.5") + child ("WARP", "60.0"))) },
        { "lower-case-id", wrap (paramsWith (child ("warp", "50.0"))) },
        { "other-child-type", wrap (paramsWith ("<KNOB id=\"STRETCH\" value=\"1000.0\"/>")) },
        { "child-without-value", wrap (paramsWith ("<PARAM id=\"WARP\"/>")) },
        { "child-without-id", wrap (paramsWith ("<PARAM value=\"50.0\"/>")) },
        { "duplicate-children", wrap (paramsWith (child ("FEEDBACK", "10") + child ("FEEDBACK", "20"))) },
        { "nested-and-text", wrap (paramsWith ("<PARAM id=\"WARP\" value=\"5\"><PARAM id=\"WARP\" value=\"9\"/>text</PARAM>")) },
        { "escaped-id", wrap (paramsWith (child ("W&#65;RP", "&#55;5") + child ("MIX&amp;", "&lt;&gt;&quot;"))) },
        { "non-ascii", wrap (paramsWith (child (juce::String::fromUTF8 ("WARP\xc3\xa9"), juce::String::fromUTF8 ("1\xe2\x82\xac")))) },

        { "values-out-of-range", wrap (allThree ("500", "5", "-3")) },
        { "values-between-steps", wrap (allThree ("12.34", "47.6", "0.05")) },
        { "values-not-numbers", wrap (allThree ("abc", "", "12,5")) },
        { "values-nan", wrap (allThree ("nan", "NaN", "-nan")) },
        { "values-infinite", wrap (allThree ("inf", "-inf", "INF")) },
        { "values-beyond-float", wrap (allThree ("1e39", "-1e39", "1e400")) },
        { "values-long-exponents", wrap (allThree ("1e2147483647", "0e99999999999", "1234567890123456789e2147483646")) },
        { "values-tiny", wrap (allThree ("1e-45", "-1e-320", "-0")) },
        { "values-kept-as-written", wrap (allThree ("25.00", "300", "40.000001")) },

        { "empty", {} },
        { "three-bytes", bytes ({ 0x56, 0x43, 0x32 }) },
        { "header-only", bytes ({ 0x56, 0x43, 0x32, 0x21, 0x01, 0x00, 0x00, 0x00 }) },
        { "magic-swapped", bytes ({ 0x21, 0x32, 0x43, 0x56, 0x03, 0x00, 0x00, 0x00, 0x3c, 0x41, 0x2f, 0x3e, 0x00 }) },
        { "length-zero", wrap (freshText, 0) },
        { "length-one", wrap (freshText, 1) },
        { "length-cut", wrap (freshText, textLength - 9) },
        { "length-too-large", wrap (freshText, textLength + 1000) },
        { "length-negative", wrap (freshText, 0x80000000u) },
        { "length-all-ones", wrap (freshText, 0xffffffffu) },
        { "no-closing-zero", withoutClosingZero },
        { "zero-inside-text", zeroInsideText },
        { "trailing-bytes", withTrailingBytes },
        { "document-type", wrap ("<!DOCTYPE PARAMS [<!ENTITY w \"WARP\">]><PARAMS>" + child ("&w;", "50") + "</PARAMS>") },
        { "character-references", wrap (paramsWith (child ("W&#x41;RP", "&#53;0") + child ("MIX", "&#x1D11E;&#10;&AMP;"))) },
        { "overlong-utf8", wrap (juce::MemoryBlock ("<PARAMS><PARAM id=\"WARP\" value=\"5\xc0\xbc\"/></PARAMS>", 47)) },
        { "lead-bytes-without-continuation", wrap (juce::MemoryBlock ("<PARAMS><PARAM id=\"WARP\" value=\"5\xf1\xf1\"/></PARAMS>", 47)) },
        { "instruction-followed-by-text", wrap (paramsWith ("<?a?>b" + child ("WARP", "50"))) },
        { "repeated-attribute", wrap (paramsWith ("<PARAM id=\"WARP\" value=\"50\" value=\"70\"/>")) },
        { "comments-and-instructions", wrap ("<?xml?><!-- a --><PARAMS><!-- b -->" + child ("WARP", "7") + "<?pi x?></PARAMS>") },
    };
}
} // namespace stateblocks
