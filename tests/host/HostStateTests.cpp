#include "HostParameterChanges.h"
#include "HostParameterIds.h"
#include "HostedPlugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

using namespace Steinberg;
using host::Bytes;

namespace
{
const std::string xmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";

const std::string freshParams = R"(<PARAMS><PARAM id="FEEDBACK" value="40.0"/>)"
                                R"(<PARAM id="STRETCH" value="299.9999694824219"/>)"
                                R"(<PARAM id="WARP" value="25.0"/></PARAMS>)";

void appendText (Bytes& bytes, const std::string& text)
{
    bytes.insert (bytes.end(), text.begin(), text.end());
}

void appendLittleEndian (Bytes& bytes, std::uint64_t value, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        bytes.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

// The plug-in's block: "VC2!", the text's length, the XML text, a zero byte.
Bytes block (const std::string& xmlText)
{
    Bytes bytes;
    appendText (bytes, "VC2!");
    appendLittleEndian (bytes, xmlText.size(), 4);
    appendText (bytes, xmlText);
    bytes.push_back (0);
    return bytes;
}

// The client's bytes behind the block: a zero separator, a private tree in
// binary form, its size, the identifier.
Bytes trailerAround (const Bytes& privateTree)
{
    Bytes bytes;
    appendLittleEndian (bytes, 0, 8);
    bytes.insert (bytes.end(), privateTree.begin(), privateTree.end());
    appendLittleEndian (bytes, privateTree.size(), 8);
    appendText (bytes, "JUCEPrivateData");
    return bytes;
}

// A private tree in binary form: its type, then the given bytes.
Bytes privateTree (const Bytes& afterType)
{
    Bytes bytes;
    appendText (bytes, std::string ("JUCEPrivateData") + '\0');
    bytes.insert (bytes.end(), afterType.begin(), afterType.end());
    return bytes;
}

// The tree JUCEPrivateData { Bypass: value }, the value in binary form.
Bytes privateTreeWithBypass (const Bytes& value)
{
    Bytes afterType { 0x01, 0x01 };                                       // one property
    appendText (afterType, std::string ("Bypass") + '\0');
    afterType.insert (afterType.end(), value.begin(), value.end());
    afterType.push_back (0x00);                                           // no children
    return privateTree (afterType);
}

// The 60 bytes the client writes; the tree takes 29 of them.
Bytes trailer (bool bypassed)
{
    const std::uint8_t boolMarker = bypassed ? 0x02 : 0x03;
    return trailerAround (privateTreeWithBypass ({ 0x01, 0x01, boolMarker }));   // one byte: bool true / false
}

// Private trees whose counts, as compressed ints, claim far more than the
// bytes that follow. Read without bounds, the first loops for minutes and the
// others allocate gigabytes before they find the data ended. The children
// claim 10^9 rather than 2^31 - 1, which would overflow the growth arithmetic
// of the storage reserved for them and so reserve nothing. The array value
// takes 6 bytes (marker 7, count); the binary one claims 2^31 - 1 (marker 8).
Bytes treeClaimingProperties()          { return privateTree ({ 0x04, 0xff, 0xff, 0xff, 0x7f }); }
Bytes treeClaimingChildren()            { return privateTree ({ 0x00, 0x04, 0x00, 0xca, 0x9a, 0x3b }); }
Bytes treeWithArrayClaimingElements()   { return privateTreeWithBypass ({ 0x01, 0x06, 0x07, 0x04, 0xff, 0xff, 0xff, 0x7f }); }
Bytes treeWithBinaryClaimingBytes()     { return privateTreeWithBypass ({ 0x04, 0xff, 0xff, 0xff, 0x7f, 0x08, 0x01 }); }

// Private trees nested 100,000 levels deep in half a megabyte: a child in
// each child (type "A", no properties, one child), or an array in each array
// element of the Bypass value (marker 7, one element). Read by recursion
// without a bound on the depth, either overflows the stack.
constexpr int deepNesting = 100000;

Bytes deeplyNestedTree()
{
    Bytes afterType { 0x00, 0x01, 0x01 };                                 // no properties, one child

    for (int level = 0; level < deepNesting; ++level)
        afterType.insert (afterType.end(), { 'A', 0x00, 0x00, 0x01, 0x01 });

    afterType.insert (afterType.end(), { 'A', 0x00, 0x00, 0x00 });
    return privateTree (afterType);
}

Bytes deeplyNestedArrays()
{
    Bytes value;

    for (int level = 0; level < deepNesting; ++level)
        value.insert (value.end(), { 0x01, 0x03, 0x07, 0x01, 0x01 });     // 3 bytes, an array of one element

    value.insert (value.end(), { 0x01, 0x01, 0x03 });                     // false
    return privateTreeWithBypass (value);
}

// A private tree whose "Bypass" reads true only if the reader goes on after
// arrays nested one level beyond its limit of 256, taking the bytes inside
// the deepest one as the tree's next property.
Bytes treeHidingBypassInDeepArrays()
{
    Bytes afterType { 0x01, 0x02 };                                       // two properties
    appendText (afterType, std::string ("Deep") + '\0');

    for (int level = 0; level < 256; ++level)
        afterType.insert (afterType.end(), { 0x01, 0x03, 0x07, 0x01, 0x01 }); // an array of one element

    afterType.insert (afterType.end(), { 0x01, 0x03, 0x07 });             // the array one level too deep
    appendText (afterType, std::string ("Bypass") + '\0');
    afterType.insert (afterType.end(), { 0x01, 0x01, 0x02 });             // true
    afterType.push_back (0x00);                                           // no children
    return privateTree (afterType);
}

// A private tree with "Bypass" true and a string property that fills it up
// to the given size.
Bytes privateTreeOfSize (std::size_t numBytes)
{
    Bytes afterType { 0x01, 0x02 };                                       // two properties
    appendText (afterType, std::string ("Bypass") + '\0');
    afterType.insert (afterType.end(), { 0x01, 0x01, 0x02 });             // true
    appendText (afterType, std::string ("Fill") + '\0');

    const auto fillSize = numBytes - privateTree (afterType).size() - 5; // size field, marker, no children
    afterType.push_back (0x02);                                           // a size of two bytes
    appendLittleEndian (afterType, fillSize + 1, 2);
    afterType.push_back (0x05);                                           // string
    afterType.insert (afterType.end(), fillSize, 'x');
    afterType.push_back (0x00);                                           // no children
    return privateTree (afterType);
}

// A private tree with "Bypass" true first, then as many other properties.
Bytes treeWithProperties (int count)
{
    Bytes afterType { 0x04 };                                             // the count in four bytes
    appendLittleEndian (afterType, static_cast<std::uint64_t> (count) + 1, 4);
    appendText (afterType, std::string ("Bypass") + '\0');
    afterType.insert (afterType.end(), { 0x01, 0x01, 0x02 });             // true

    for (int i = 0; i < count; ++i)
    {
        appendText (afterType, "p" + std::to_string (i) + '\0');
        afterType.push_back (0x00);                                       // no value
    }

    afterType.push_back (0x00);                                           // no children
    return privateTree (afterType);
}

std::string repeated (const std::string& text, int count)
{
    std::string result;
    result.reserve (text.size() * static_cast<std::size_t> (count));

    for (int i = 0; i < count; ++i)
        result += text;

    return result;
}

// Blocks of shapes that once made restoring, or every save after it, take
// seconds or hundreds of megabytes; each would set "WARP" to 50.
Bytes blockAround (const std::string& extra)
{
    return block (xmlDeclaration + R"(<PARAMS><PARAM id="WARP" value="50.0"/>)" + extra + "</PARAMS>");
}

Bytes blockWithAttributes (int count)
{
    std::string child = "<X";

    for (int i = 0; i < count; ++i)
        child += " a" + std::to_string (i) + "=\"1\"";

    return blockAround (child + "/>");
}

Bytes blockWithDistinctNames (int count)
{
    std::string children;

    for (int i = 0; i < count; ++i)
        children += "<n" + std::to_string (i) + "/>";

    return blockAround (children);
}

// The end of a trailer alone: a size field and the identifier. A size that
// claims more bytes than the data holds once sent the client reading far
// outside the data.
Bytes trailerEnd (std::uint64_t claimedSize)
{
    Bytes bytes;
    appendLittleEndian (bytes, claimedSize, 8);
    appendText (bytes, "JUCEPrivateData");
    return bytes;
}

// A block of ours without the trailer, with every value away from its default
// so that a reset would show.
Bytes awayFromDefaults()
{
    return block (xmlDeclaration + R"(<PARAMS><PARAM id="WARP" value="12.3"/>)"
                                   R"(<PARAM id="STRETCH" value="1000"/>)"
                                   R"(<PARAM id="FEEDBACK" value="80"/></PARAMS>)");
}

Bytes concatenated (Bytes first, const Bytes& second)
{
    first.insert (first.end(), second.begin(), second.end());
    return first;
}

std::string printable (const Bytes& bytes)
{
    std::string text;

    for (const auto byte : bytes)
        text += (byte >= 0x20 && byte < 0x7f) ? static_cast<char> (byte) : '.';

    return text;
}

struct ParameterTexts
{
    std::string warp, stretch, feedback, bypass;

    bool operator== (const ParameterTexts& other) const
    {
        return warp == other.warp && stretch == other.stretch && feedback == other.feedback && bypass == other.bypass;
    }
};

std::ostream& operator<< (std::ostream& out, const ParameterTexts& texts)
{
    return out << texts.warp << " / " << texts.stretch << " / " << texts.feedback << " / " << texts.bypass;
}

// What the host's generic controls show for the four parameters.
ParameterTexts controllerTexts (const host::PluginInstance& instance)
{
    auto& controller = instance.controller();
    const auto text = [&] (Vst::ParamID id) { return host::parameterText (controller, id, controller.getParamNormalized (id)); };
    return { text (host::warpId), text (host::stretchId), text (host::feedbackId), text (host::bypassId) };
}

void flush (host::PluginInstance& instance, std::initializer_list<std::pair<Vst::ParamID, double>> values)
{
    host::HostParameterChanges changes;

    for (const auto& [id, value] : values)
        changes.set (id, value);

    instance.flushChanges (changes);
}
} // namespace

TEST (HostState, FreshStateIsTheBlockFollowedByTheTrailer)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    const auto expectedBlock = block (xmlDeclaration + freshParams);
    ASSERT_EQ (expectedBlock.size(), 178u);
    ASSERT_EQ (trailer (false).size(), 60u);

    const auto state = instance.getState();
    EXPECT_EQ (state.size(), 238u);
    EXPECT_EQ (state, concatenated (expectedBlock, trailer (false))) << printable (state);
}

TEST (HostState, TrailerCarriesTheBypass)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());
    ASSERT_TRUE (instance.startProcessing (48000.0, 512, Vst::SpeakerArr::kStereo));
    const auto freshBlock = block (xmlDeclaration + freshParams);

    flush (instance, { { host::bypassId, 1.0 } });
    EXPECT_EQ (instance.getState(), concatenated (freshBlock, trailer (true)));

    flush (instance, { { host::bypassId, 0.0 } });
    EXPECT_EQ (instance.getState(), concatenated (freshBlock, trailer (false)));
}

TEST (HostState, SavedStateRestoresIntoANewInstance)
{
    Bytes saved;

    {
        host::PluginInstance original;
        ASSERT_TRUE (original.isComplete());
        ASSERT_TRUE (original.startProcessing (48000.0, 512, Vst::SpeakerArr::kStereo));

        flush (original, { { host::warpId, 0.5 }, { host::stretchId, 0.25 }, { host::feedbackId, 1.0 },
                           { host::bypassId, 1.0 } });
        saved = original.getState();
    }

    const auto expectedParams = R"(<PARAMS><PARAM id="FEEDBACK" value="120.0"/>)"
                                R"(<PARAM id="STRETCH" value="48.0"/>)"
                                R"(<PARAM id="WARP" value="50.0"/></PARAMS>)";
    EXPECT_EQ (saved, concatenated (block (xmlDeclaration + expectedParams), trailer (true))) << printable (saved);

    host::PluginInstance restored;
    ASSERT_TRUE (restored.isComplete());
    EXPECT_EQ (restored.setState (saved), kResultOk);

    EXPECT_EQ (controllerTexts (restored), (ParameterTexts { "50.0", "48", "120.0", "On" }));
    EXPECT_EQ (restored.getState(), saved);
}

TEST (HostState, BlockWithoutTrailerRestores)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    EXPECT_EQ (instance.setState (awayFromDefaults()), kResultOk);
    EXPECT_EQ (controllerTexts (instance), (ParameterTexts { "12.3", "1000", "80.0", "Off" }));
}

TEST (HostState, GarbageAndShortDataAreIgnored)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    const auto validBlock = awayFromDefaults();
    ASSERT_EQ (instance.setState (validBlock), kResultOk);
    const auto stateBefore = instance.getState();
    const auto textsBefore = controllerTexts (instance);
    ASSERT_EQ (textsBefore, (ParameterTexts { "12.3", "1000", "80.0", "Off" }));

    Bytes noise;
    std::uint32_t seed = 5;

    for (int i = 0; i < 300; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        noise.push_back (static_cast<std::uint8_t> (seed >> 24));
    }

    auto swappedMagic = validBlock;
    std::swap (swappedMagic[0], swappedMagic[3]);
    std::swap (swappedMagic[1], swappedMagic[2]);

    auto zeroLength = validBlock;
    std::fill (zeroLength.begin() + 4, zeroLength.begin() + 8, 0);

    auto negativeLength = validBlock;
    negativeLength[7] = 0x80;

    const struct { Bytes data; const char* description; } cases[] = {
        { {}, "no data" },
        { { 'V' }, "one byte" },
        { Bytes (validBlock.begin(), validBlock.begin() + 8), "the header alone" },
        { Bytes (validBlock.begin(), validBlock.begin() + 100), "a block cut inside the text" },
        { swappedMagic, "magic number in the other byte order" },
        { zeroLength, "length field 0" },
        { negativeLength, "length field 0x80000000 and more" },
        { block (xmlDeclaration + R"(<PRESET><PARAM id="WARP" value="50.0"/></PRESET>)"), "another root element" },
        { block ("<PARAMS><PARAM id=\"WARP\""), "unfinished XML" },
        { Bytes (noise.begin(), noise.begin() + 23), "23 bytes of noise" },
        { noise, "300 bytes of noise" },
        { trailerEnd (0x7fffffff), "a trailer claiming 2 GiB in 23 bytes" },
        { trailerEnd (1000), "a trailer claiming 1000 bytes in 23" },
        { concatenated (Bytes (40, 0), trailerEnd (41)), "a trailer one byte longer than the data" },
        { concatenated (validBlock, trailerEnd (~std::uint64_t {})), "a block behind a trailer of the largest size" },
        { concatenated (validBlock, trailerAround (treeClaimingProperties())), "a private tree claiming 2^31 - 1 properties" },
        { concatenated (validBlock, trailerAround (treeClaimingChildren())), "a private tree claiming 10^9 children" },
        { concatenated (validBlock, trailerAround (treeWithArrayClaimingElements())), "an array claiming 2^31 - 1 elements" },
        { concatenated (validBlock, trailerAround (treeWithBinaryClaimingBytes())), "a binary value claiming 2 GiB" },
        { concatenated (validBlock, trailerAround (deeplyNestedTree())), "a private tree nested 100,000 deep" },
        { concatenated (validBlock, trailerAround (deeplyNestedArrays())), "arrays nested 100,000 deep" },
        { concatenated (validBlock, trailerAround (treeHidingBypassInDeepArrays())), "a Bypass inside arrays nested too deep" },
        { concatenated (validBlock, trailerAround (treeWithProperties (200000))), "a private tree with 200,000 properties" },
        { blockWithAttributes (100000), "a child with 100,000 attributes" },
        { blockAround (R"(<X a=")" + repeated ("&amp;", 1000000) + R"("/>)"), "an attribute value of 1,000,000 escapes" },
        { blockAround (repeated ("<t/>", 2500000)), "10 MB of empty elements" },
        { blockWithDistinctNames (1000000), "1,000,000 distinct element names" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto start = std::chrono::steady_clock::now();
        instance.setState (c.data);
        const auto stateAfter = instance.getState();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 1000) << "milliseconds in setState and getState";
        EXPECT_EQ (controllerTexts (instance), textsBefore);
        EXPECT_EQ (stateAfter, stateBefore);
    }
}

// The client reads a private tree of up to 4096 bytes, far more than its own
// 29; a larger one reads as missing, so "Bypass" is off, and the block before
// it restores as ever.
TEST (HostState, PrivateTreeIsReadUpToItsSizeBound)
{
    const struct { std::size_t treeSize; const char* bypass; } cases[] = {
        { 4096, "On" },
        { 4097, "Off" },
    };

    for (const auto& c : cases)
    {
        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());

        const auto tree = privateTreeOfSize (c.treeSize);
        ASSERT_EQ (tree.size(), c.treeSize);

        EXPECT_EQ (instance.setState (concatenated (awayFromDefaults(), trailerAround (tree))), kResultOk);
        EXPECT_EQ (controllerTexts (instance), (ParameterTexts { "12.3", "1000", "80.0", c.bypass })) << c.treeSize;
    }
}

// A host's NaN leaves every parameter, the bypass too, as it was, whether it
// comes with a block or through the controller: the host's controls show the
// values from before, the next save is the save from before, and a project
// reopened from it shows them again.
TEST (HostState, NaNFromTheHostChangesNeitherWhatIsShownNorWhatIsSaved)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const ParameterTexts before { "12.3", "1000", "80.0", "On" };

    for (const auto throughController : { false, true })
    {
        SCOPED_TRACE (throughController ? "through the controller" : "with a block");

        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        ASSERT_TRUE (instance.startProcessing (48000.0, 512, Vst::SpeakerArr::kStereo));
        ASSERT_EQ (instance.setState (concatenated (awayFromDefaults(), trailer (true))), kResultOk);
        ASSERT_EQ (controllerTexts (instance), before);
        const auto saved = instance.getState();

        host::HostParameterChanges changes;

        for (const auto id : { host::warpId, host::stretchId, host::feedbackId, host::bypassId })
        {
            if (throughController)
                ASSERT_EQ (instance.controller().setParamNormalized (id, nan), kResultOk);
            else
                changes.set (id, nan);
        }

        instance.flushChanges (changes);

        EXPECT_EQ (controllerTexts (instance), before);
        const auto savedAfter = instance.getState();
        EXPECT_EQ (savedAfter, saved) << printable (savedAfter);

        host::PluginInstance reopened;
        ASSERT_TRUE (reopened.isComplete());
        ASSERT_EQ (reopened.setState (savedAfter), kResultOk);
        EXPECT_EQ (controllerTexts (reopened), before);
    }
}
