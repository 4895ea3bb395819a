#include "StateBlocks.h"
#include "StateRestoreCheck.h"

#include "processor/FernovaleAudioProcessor.h"
#include "processor/SavedStateBounds.h"
#include "processor/SavedStateReader.h"

#include <gtest/gtest.h>

namespace
{
const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
const juce::String openRoot = declaration + "<PARAMS>";
const juce::String warpTo50 = "<PARAM id=\"WARP\" value=\"50.0\"/>";
const juce::String allThreeWithWarpAt50 = "<PARAM id=\"FEEDBACK\" value=\"40.0\"/><PARAM id=\"STRETCH\" value=\"300.0\"/>" + warpTo50;

juce::String params (const juce::String& inside)
{
    return openRoot + inside + "</PARAMS>";
}

// Unbound children, as the writer spells them.
juce::String unboundChildren (int count)
{
    juce::String children;
    for (int i = 0; i < count; ++i)
        children << "<PARAM id=\"X" << i << "\" value=\"1\"/>";
    return children;
}

// Attributes a0, a1, ... as the writer spells them.
juce::String attributes (int count)
{
    juce::String text;
    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"1\"";
    return text;
}

// A block text of exactly the given size that sets "WARP" to 50, filled up
// with a comment.
juce::String textOfSize (int numBytes)
{
    const auto withoutFill = params (warpTo50 + "<!---->").getNumBytesAsUTF8();
    return params (warpTo50 + "<!--" + juce::String::repeatedString ("x", numBytes - static_cast<int> (withoutFill)) + "-->");
}

// A chain of elements below the root whose last one is at the given depth,
// the root being at depth 1.
juce::String chainDownTo (int depth)
{
    const auto numOpen = depth - 2;
    return juce::String::repeatedString ("<a>", numOpen) + "<a/>" + juce::String::repeatedString ("</a>", numOpen);
}

// Raw bytes between two texts, which a juce::String could not carry.
juce::MemoryBlock withBytes (const juce::String& before, std::initializer_list<juce::uint8> bytes, const juce::String& after = {})
{
    juce::MemoryBlock text;
    text.append (before.toRawUTF8(), before.getNumBytesAsUTF8());
    for (auto b : bytes)
        text.append (&b, 1);
    text.append (after.toRawUTF8(), after.getNumBytesAsUTF8());
    return stateblocks::wrap (text);
}

// A processor with "WARP" away from both its default and 50, so that a block
// setting it to 50 shows whether it was taken.
struct EditedProcessor
{
    EditedProcessor()
    {
        auto& warp = *processor.parameters.getParameter ("WARP");
        warp.setValueNotifyingHost (warp.convertTo0to1 (60.0f));
        saveBefore = save();
    }

    float restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        return processor.parameters.getRawParameterValue ("WARP")->load();
    }

    std::string save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9).toStdString();
    }

    FernovaleAudioProcessor processor;
    std::string saveBefore;
};
} // namespace

// The same property the fuzzer checks, over its seeds, so the normal suite
// catches a regression on any of them without a fuzzing run.
TEST (StateRobustness, EverySeedPassesTheRestoreCheck)
{
    const auto seeds = stateblocks::makeSeeds();
    ASSERT_FALSE (seeds.empty());

    for (const auto& seed : seeds)
        EXPECT_EQ (checkStateRestore (seed.data.getData(), static_cast<int> (seed.data.getSize())), juce::String())
            << seed.name;
}

// Each of these crashed or hung the host, read past the end of the text or
// broke the round trip through a save, or is refused for the same reason.
// Each carries a child that would set "WARP" to 50, so an ignored block
// leaves it at 60 and the tree as it was.
TEST (StateRobustness, HostileBlocksAreIgnored)
{
    const struct { const char* name; juce::MemoryBlock block; } cases[] = {
        // Found by the fuzzer: malformed UTF-8 just before the end tag.
        { "malformed UTF-8", withBytes (openRoot + warpTo50, { 0xf4, 0xf4, 0xf4 }, "</PARAMS>") },
        // Found by the fuzzer: a lead byte followed by bytes that do not continue it.
        { "lead bytes without continuation", withBytes (openRoot + warpTo50 + "<PARAM a=\"", { 0xf1, 0xf1, 0xf1, 0xf1 }, "\"/></PARAMS>") },
        { "truncated UTF-8 at the end", withBytes (openRoot + warpTo50, { 0xe2, 0x82 }) },
        { "overlong UTF-8 in a value", withBytes (openRoot + "<PARAM id=\"WARP\" value=\"50.0\" a=\"", { 0xc0, 0xbc }, "\"/></PARAMS>") },
        // Found by the fuzzer: the value read was the first, the value saved the last.
        { "repeated attribute", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" value=\"70.0\"/>")) },
        { "repeated attribute after base64", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" base64:value=\""
                                                                        + juce::MemoryBlock ("70", 2).toBase64Encoding() + "\"/>")) },
        { "recursive entity", stateblocks::wrap ("<!DOCTYPE PARAMS [<!ENTITY a \"&Xa;\">]><PARAMS><PARAM id=\"WARP\" value=\"50&a;\"/></PARAMS>") },
        { "any document type", stateblocks::wrap ("<!DOCTYPE PARAMS><PARAMS>" + warpTo50 + "</PARAMS>") },
        // Found by the fuzzer: the parser never returned.
        { "instruction followed by text", stateblocks::wrap (params ("<?a?>b" + warpTo50)) },
        { "any instruction after the declaration", stateblocks::wrap (params ("<?a?>" + warpTo50)) },
        { "deep nesting", stateblocks::wrap (params (warpTo50 + juce::String::repeatedString ("<a>", 30000))) },
        // The parser takes an element without children one call deeper too.
        { "empty element beyond the depth limit", stateblocks::wrap (params (allThreeWithWarpAt50 + chainDownTo (SavedStateReader::maxDepth + 1))) },
        { "open element beyond the depth limit", stateblocks::wrap (params (allThreeWithWarpAt50 + juce::String::repeatedString ("<a>", SavedStateReader::maxDepth)
                                                                            + juce::String::repeatedString ("</a>", SavedStateReader::maxDepth))) },
        // What ends a comment or CDATA section ends it, and markup opening one
        // inside an attribute value is text there.
        { "instruction between comments", stateblocks::wrap (params ("<!-- a --><?b?><!-- -->" + warpTo50)) },
        { "reference between CDATA sections", stateblocks::wrap (params ("<![CDATA[ a ]]>&#55296;<![CDATA[ ]]>" + warpTo50)) },
        { "comment opened in an attribute value", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" a=\"<!--\" b=\"&#55296;\" c=\"-->\"/>")) },
        { "CDATA section opened in an attribute value", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" a=\"<![CDATA[\" b=\"&#55296;\" c=\"]]>\"/>")) },
        { "instruction inside a tag", stateblocks::wrap (params ("<PARAM <?a?> id=\"WARP\" value=\"50.0\"/>")) },
        { "document type after a comment", stateblocks::wrap (declaration + "<!-- a --><!DOCTYPE PARAMS [<!ENTITY a \"&a;\">]><PARAMS>" + warpTo50 + "</PARAMS>") },
        { "markup in an unknown entity", stateblocks::wrap (params (warpTo50 + "&<a>&#x31;</a>")) },
        { "bare ampersand", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" note=\"a & b\"/>")) },
        { "hex reference at the end", stateblocks::wrap (openRoot + warpTo50 + "&#x3") },
        { "reference without semicolon", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0&#53\"/>")) },
        { "reference to no character", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" a=\"&#0;\"/>")) },
        { "reference beyond Unicode", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" a=\"&#x110000;\"/>")) },
        { "reference to a surrogate", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" a=\"&#55296;\"/>")) },
        { "decimal reference with letters", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\" a=\"&#5a;\"/>")) },
        // Beyond the bounds on elements and attributes; "id" counts, "value" does not.
        { "elements beyond the bound", stateblocks::wrap (params (allThreeWithWarpAt50 + juce::String::repeatedString ("<t/>", SavedStateBounds::maxElements - 3))) },
        { "attributes beyond the bound", stateblocks::wrap (params ("<PARAM id=\"WARP\" value=\"50.0\"" + attributes (SavedStateBounds::maxAttributesPerElement) + "/>")) },
        { "attributes beyond the bound on the root", stateblocks::wrap (openRoot.dropLastCharacters (1) + attributes (SavedStateBounds::maxAttributesPerElement + 1)
                                                                        + ">" + warpTo50 + "</PARAMS>") },
        { "text within the bound whose save is beyond it", stateblocks::wrap (params (warpTo50 + "<PARAM id=\"MIX\" a='"
                                                                                      + juce::String::repeatedString ("\"", SavedStateBounds::maxTextBytes / 4) + "'/>")) },
    };

    for (const auto& c : cases)
    {
        EditedProcessor fixture;
        EXPECT_EQ (fixture.restore (c.block), 60.0f) << c.name;
        EXPECT_EQ (fixture.save(), fixture.saveBefore) << c.name;
    }
}

// What the guards must still let through: everything the writer produces,
// any text JUCE's parser reads safely and markup that it reads as text.
// LargeAndDeepBlocksAreSavedAgain covers size and depth.
TEST (StateRobustness, WellFormedBlocksStillRestore)
{
    const struct { const char* name; juce::String text; } cases[] = {
        { "escapes the writer uses", params (warpTo50 + "<PARAM id=\"MIX\" a=\"&amp;&lt;&gt;&quot;&apos;&#10;&#233;\"/>") },
        { "references in other case and hex", params ("<PARAM id=\"W&#x41;RP\" value=\"&#53;0.0\" a=\"&AMP;&#X1D11E;\"/>") },
        { "multi-byte characters", params (warpTo50 + juce::String::fromUTF8 ("<PARAM id=\"\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e\"/>")) },
        { "comments and text", params ("<!-- note -->" + warpTo50 + "text<![CDATA[<not a tag>]]>") },
        { "ampersand in a comment", params ("<!-- tape & echo -->" + warpTo50) },
        { "markup in a CDATA section", params (warpTo50 + "<![CDATA[a & b <? c]]>") },
        { "instruction, references and document type in a comment",
          params ("<!-- <?a?>b &bogus; &<a>&#x31;</a> <!DOCTYPE a [<!ENTITY b \"&b;\">]> -->" + warpTo50) },
        { "the same in a CDATA section", params ("<![CDATA[<?a?>b &bogus; &<a>&#x31;</a> <!DOCTYPE a> <!--]]>" + warpTo50) },
        { "markup in attribute values", params ("<PARAM id=\"MIX\" a=\"<?a?>b\" b=\"<!DOCTYPE a>\" c='<!--'/>" + warpTo50) },
    };

    for (const auto& c : cases)
    {
        EditedProcessor fixture;
        EXPECT_EQ (fixture.restore (stateblocks::wrap (c.text)), 50.0f) << c.name;
    }
}

// Extra children and levels stay in the tree and are saved again, and the
// save restores to the same state.
TEST (StateRobustness, LargeAndDeepBlocksAreSavedAgain)
{
    const struct { const char* name; juce::String inside; } cases[] = {
        { "many unbound children", unboundChildren (300) },
        { "nesting down to the depth limit", chainDownTo (SavedStateReader::maxDepth) },
        { "attributes up to the bound", "<PARAM id=\"MIX\"" + attributes (SavedStateBounds::maxAttributesPerElement - 1) + " value=\"1\"/>" },
    };

    for (const auto& c : cases)
    {
        const auto block = stateblocks::wrap (params (warpTo50 + c.inside));
        EXPECT_EQ (checkStateRestore (block.getData(), static_cast<int> (block.getSize())), juce::String()) << c.name;

        EditedProcessor restored;
        ASSERT_EQ (restored.restore (block), 50.0f) << c.name;
        const auto save = restored.save();
        EXPECT_NE (save.find (c.inside.toStdString()), std::string::npos) << c.name;

        EditedProcessor reloaded;
        EXPECT_EQ (reloaded.restore (stateblocks::wrap (juce::String (save))), 50.0f) << c.name;
        EXPECT_EQ (reloaded.save(), save) << c.name;
    }
}

// The bound holds for the text up to its zero byte, however long the data and
// its length field are; comments count, as the parser reads them too.
TEST (StateRobustness, TextIsBoundedAtItsZeroByte)
{
    const auto atTheBound = textOfSize (SavedStateBounds::maxTextBytes);
    ASSERT_EQ (atTheBound.getNumBytesAsUTF8(), static_cast<size_t> (SavedStateBounds::maxTextBytes));

    auto followedByAMegabyte = stateblocks::wrap (atTheBound, 0x7fffffffu);
    followedByAMegabyte.append (juce::String::repeatedString ("x", 1 << 20).toRawUTF8(), 1 << 20);

    const struct { const char* name; juce::MemoryBlock block; float warp; } cases[] = {
        { "at the bound", stateblocks::wrap (atTheBound), 50.0f },
        { "one byte beyond", stateblocks::wrap (textOfSize (SavedStateBounds::maxTextBytes + 1)), 60.0f },
        { "at the bound, a megabyte after its zero byte", followedByAMegabyte, 50.0f },
        { "a megabyte", stateblocks::wrap (textOfSize (1 << 20)), 60.0f },
    };

    for (const auto& c : cases)
    {
        EditedProcessor fixture;
        EXPECT_EQ (fixture.restore (c.block), c.warp) << c.name;
    }
}

// Binding the parameters adds to a restored tree: a "value" on a child that
// names a parameter, and a child for each parameter that none names. The
// largest block accepted, filled with text, elements or attributes, leaves
// room for both: its save is accepted and saved again unchanged. Each names
// "WARP" without a value, which sets it to 25, and the others not at all.
TEST (StateRobustness, LargestAcceptedBlocksGiveSavesThatRestore)
{
    const struct { const char* name; juce::String (*inside) (int); int beyond; } cases[] = {
        { "text", [] (int n) { return "<PARAM id=\"WARP\"/><PARAM id=\"MIX\" a=\"" + juce::String::repeatedString ("x", n) + "\"/>"; },
          SavedStateBounds::maxTextBytes },
        { "elements", [] (int n) { return "<PARAM id=\"WARP\"/>" + juce::String::repeatedString ("<t/>", n); }, SavedStateBounds::maxElements },
        { "attributes", [] (int n) { return "<PARAM id=\"WARP\"" + attributes (n) + "/>"; }, SavedStateBounds::maxAttributesPerElement },
    };

    for (const auto& c : cases)
    {
        const auto blockWith = [&] (int n) { return stateblocks::wrap (params (c.inside (n))); };

        const auto isAccepted = [&] (int n)
        {
            EditedProcessor fixture;
            return fixture.restore (blockWith (n)) == 25.0f;
        };

        auto accepted = 0, refused = c.beyond;
        ASSERT_TRUE (isAccepted (accepted)) << c.name;
        ASSERT_FALSE (isAccepted (refused)) << c.name;

        while (refused - accepted > 1)
        {
            const auto middle = (accepted + refused) / 2;
            (isAccepted (middle) ? accepted : refused) = middle;
        }

        EditedProcessor restored;
        ASSERT_EQ (restored.restore (blockWith (accepted)), 25.0f) << c.name;
        const auto save = restored.save();

        EditedProcessor reloaded;
        EXPECT_EQ (reloaded.restore (stateblocks::wrap (juce::String (save))), 25.0f) << c.name;
        EXPECT_EQ (reloaded.save(), save) << c.name;
    }
}

// The edges of each UTF-8 form, inside an attribute of an extra child: the
// shortest and longest valid sequences are taken, their neighbours refused.
TEST (StateRobustness, Utf8IsCheckedAtEveryEdge)
{
    const struct { std::initializer_list<juce::uint8> bytes; bool valid; } cases[] = {
        { { 0xc2, 0x80 }, true },             { { 0xc1, 0xbf }, false },             // overlong two bytes
        { { 0xdf, 0xbf }, true },             { { 0xc2, 0x41 }, false },             // no continuation
        { { 0xe0, 0xa0, 0x80 }, true },       { { 0xe0, 0x9f, 0xbf }, false },       // overlong three bytes
        { { 0xed, 0x9f, 0xbf }, true },       { { 0xed, 0xa0, 0x80 }, false },       // surrogate
        { { 0xee, 0x80, 0x80 }, true },       { { 0x80 }, false },                   // lone continuation
        { { 0xf0, 0x90, 0x80, 0x80 }, true }, { { 0xf0, 0x8f, 0xbf, 0xbf }, false }, // overlong four bytes
        { { 0xf4, 0x8f, 0xbf, 0xbf }, true }, { { 0xf4, 0x90, 0x80, 0x80 }, false }, // beyond U+10FFFF
        { { 0xf3, 0xbf, 0xbf, 0xbf }, true }, { { 0xf5, 0x80, 0x80, 0x80 }, false }, // no such lead byte
    };

    for (const auto& c : cases)
    {
        EditedProcessor fixture;
        const auto block = withBytes (openRoot + warpTo50 + "<PARAM id=\"MIX\" a=\"", c.bytes, "\"/></PARAMS>");
        EXPECT_EQ (fixture.restore (block), c.valid ? 50.0f : 60.0f) << juce::String::toHexString (c.bytes.begin(), static_cast<int> (c.bytes.size()));
    }
}

// A value reading as NaN is treated as missing. Long exponents, found by the
// fuzzer, saturate in the number reader: infinity or 0, limited to the range.
TEST (StateRobustness, NaNTakesTheDefaultAndLongExponentsTheRangeEnds)
{
    const struct { const char* text; float warp; } cases[] = {
        { "nan", 25.0f },
        { " -NaN", 25.0f },
        { "1e2147483648", 100.0f },
        { "0e99999999999", 0.0f },   // zero, however large its exponent
        { "5.5E-2147483649", 0.0f },
        { "1e2147483647", 100.0f },
        { "1e-2147483647", 0.0f },
        { "5e+0000000000000000001", 50.0f },
        { "e99999999999", 0.0f },   // no number at all
        { "12345678901234567890e2147483646", 100.0f }, // two integer digits beyond the 18 kept
        { "1234567890123456789e2147483646", 100.0f },
        { "-12345678901234567890e-2147483647", 0.0f },
    };

    for (const auto& c : cases)
    {
        EditedProcessor fixture;
        EXPECT_EQ (fixture.restore (stateblocks::wrap (openRoot + "<PARAM id=\"WARP\" value=\"" + c.text + "\"/></PARAMS>")), c.warp)
            << c.text;
    }
}
