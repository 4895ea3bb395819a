/*
 * Tests how the processor saves and restores its parameter state as a binary block: an 8-byte
 * header (four magic bytes, then the text length lowest byte first), then the XML text, then a
 * closing zero byte. Helpers in the anonymous namespace save and restore through the
 * AudioProcessor interface, build blocks byte by byte, and read raw values straight from the
 * parameter state. setUp moves parameters and flushes them into the tree, so each test decides
 * what a later save or restore sees. The tests check exact bytes, round trips, a comma locale,
 * listener notifications, rejected input and how a restored tree is rebound to the parameters.
 */
#include "DecimalCommaLocale.h"
#include "ProcessorFixture.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The trailing space is part of the prefix, because the saved text has a space between the
// declaration and the root tag.
const juce::String declaration (R"(<?xml version="1.0" encoding="UTF-8"?> )");

// The whole block as bytes, so a failure shows where it differs.
std::string bytesOf (const juce::MemoryBlock& block)
{
    // Built with an explicit size so embedded zero bytes, such as the header's length bytes and
    // the closing zero, stay in the string.
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

juce::MemoryBlock save (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// A block built byte by byte rather than through the framework, so a test can
// also give it a length field that does not match its text.
juce::MemoryBlock blockOf (const juce::String& text, juce::uint32 lengthField)
{
    juce::MemoryBlock block;
    // The four magic bytes, in the same order a save writes them.
    block.append ("\x56\x43\x32\x21", 4);

    // Writes the length field lowest byte first. For example, 169 = 0xA9 gives A9 00 00 00, the
    // header of the fresh-instance block.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const auto byte = static_cast<char> ((lengthField >> shift) & 0xff);
        block.append (&byte, 1);
    }

    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    // The closing zero that every saved block ends with. It is not counted in the length that the
    // one-argument overload passes.
    block.append ("", 1);
    return block;
}

juce::MemoryBlock blockOf (const juce::String& text)
{
    return blockOf (text, static_cast<juce::uint32> (text.getNumBytesAsUTF8()));
}

juce::String documentOf (const juce::String& rootName, const juce::String& children)
{
    // An empty children string gives a self-closing root, such as <PARAMS/>.
    return declaration + "<" + rootName + (children.isEmpty() ? "/>" : ">" + children + "</" + rootName + ">");
}

juce::String savedText (juce::AudioProcessor& processor)
{
    const auto block = save (processor);
    // A block shorter than header plus closing zero holds no text, so an empty string is returned.
    if (block.getSize() < 9)
        return {};
    // Skips the 8 header bytes and drops the closing zero: a 178-byte block yields 169 bytes of
    // text.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

float rawValue (FernovaleAudioProcessor& processor, const char* identifier)
{
    // Reads the atomic raw value directly. Nothing is flushed into the tree, so this shows what
    // the audio side sees even when the tree lags behind.
    return processor.parameters.getRawParameterValue (identifier)->load();
}

using RawValues = std::vector<std::pair<const char*, float>>;

// Sets raw values as a host would, then flushes them into the tree as the
// host's next save would. The parameter state's own 100 ms timer flushes
// only while the message loop runs, which these tests never do, so what is
// flushed before a restore is decided here and nowhere else.
void setUp (PreparedProcessor& fixture, const RawValues& values)
{
    for (const auto& [identifier, value] : values)
        fixture.set (identifier, value);

    fixture.processor.parameters.copyState();
}

struct NotificationCounter final : juce::AudioProcessorListener
{
    explicit NotificationCounter (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~NotificationCounter() override { processor.removeListener (this); }

    // Counts each parameter-change notification. audioProcessorChanged below is left empty, so
    // only parameter notifications are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    int count = 0;
};

// The largest float below 300, about 299.99996948. The spacing between floats near 300 is 2^-15,
// and this is the Stretch value that a fresh instance saves as 299.9999694824219.
const float freshStretch = std::nextafter (300.0f, 0.0f);
} // namespace

TEST (SavedState, FreshInstanceBlockByteForByte)
{
    FernovaleAudioProcessor processor;
    const auto block = save (processor);

    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS>)"
                             R"(<PARAM id="FEEDBACK" value="40.0"/>)"
                             R"(<PARAM id="STRETCH" value="299.9999694824219"/>)"
                             R"(<PARAM id="WARP" value="25.0"/>)"
                             R"(</PARAMS>)";
    // 169 = 0xA9, so the length field reads A9 00 00 00. The block is 8 + 169 + 1 = 178 bytes.
    const std::string expected = std::string ("VC2!\xA9\0\0\0", 8) + text + std::string (1, '\0');

    // Guards the hand-written length byte: any edit to the expected text must also change 0xA9.
    ASSERT_EQ (text.size(), 169u);
    ASSERT_EQ (expected.size(), 178u);
    EXPECT_EQ (bytesOf (block), expected);

    // Kept next to the test binary so the block can be inspected with xxd.
    juce::File::getCurrentWorkingDirectory().getChildFile ("fresh-instance-state.bin").replaceWithData (block.getData(), block.getSize());
}

TEST (SavedState, StretchOnceMovedIsWrittenAsAWholeNumber)
{
    PreparedProcessor fixture;

    // Setting 300 makes the raw value whole, but the tree's 299.9999694824219
    // lies within the float tolerance of it, so the flush leaves the text alone.
    fixture.set ("STRETCH", 300.0f);
    EXPECT_EQ (rawValue (fixture.processor, "STRETCH"), 300.0f);
    // 178 bytes is the fresh-instance size, so the unsnapped Stretch text is still in the tree.
    EXPECT_EQ (save (fixture.processor).getSize(), 178u);

    fixture.set ("STRETCH", 1000.0f);
    // This save flushes 1000 into the tree. Moving back to 300 then differs from the tree value by
    // more than the tolerance, so the text is rewritten as "300.0".
    save (fixture.processor);
    fixture.set ("STRETCH", 300.0f);
    const auto block = save (fixture.processor);

    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS>)"
                             R"(<PARAM id="FEEDBACK" value="40.0"/>)"
                             R"(<PARAM id="STRETCH" value="300.0"/>)"
                             R"(<PARAM id="WARP" value="25.0"/>)"
                             R"(</PARAMS>)";

    ASSERT_EQ (text.size(), 157u);
    // 157 = 0x9D, and the whole block is 166 bytes.
    EXPECT_EQ (bytesOf (block), std::string ("VC2!\x9D\0\0\0", 8) + text + std::string (1, '\0'));
}

TEST (SavedState, SavingReplacesWhateverTheBlockHeld)
{
    FernovaleAudioProcessor processor;
    const auto expected = bytesOf (save (processor));

    // Sizes of 1 byte, one byte short of the 178-byte save, and far larger. Each is filled with
    // 0xEE so any left-over or appended byte shows up in the comparison.
    for (const size_t previousSize : { size_t (1), size_t (177), size_t (4096) })
    {
        juce::MemoryBlock block (previousSize);
        block.fillWith (0xEE);
        processor.getStateInformation (block);
        EXPECT_EQ (bytesOf (block), expected) << "block previously holding " << previousSize << " bytes";
    }
}

TEST (SavedState, RoundTripRestoresEveryRawValueExactly)
{
    PreparedProcessor source;
    // Values that need not be exact in float, so the comparison by bits below catches any loss
    // through the text form.
    setUp (source, { { "WARP", 12.3f }, { "STRETCH", 47.6f }, { "FEEDBACK", 119.9f } });
    const auto block = save (source.processor);

    PreparedProcessor target;
    restore (target.processor, block);

    for (const auto* identifier : { "WARP", "STRETCH", "FEEDBACK" })
        EXPECT_EQ (test::bitsOf (rawValue (target.processor, identifier)), test::bitsOf (rawValue (source.processor, identifier)))
            << identifier;

    // The fresh instance's unsnapped Stretch survives only where nothing moves
    // it; a restore that does move the parameter lands on the step, 300.
    FernovaleAudioProcessor fresh;
    const auto freshBlock = save (fresh);
    // Restoring an instance's own block moves nothing, so the value just below 300 stays in place.
    restore (fresh, freshBlock);
    EXPECT_EQ (test::bitsOf (rawValue (fresh, "STRETCH")), test::bitsOf (freshStretch));
    // The target's Stretch was moved to 47.6, so this restore moves it, and it lands on the step,
    // not on freshStretch.
    restore (target.processor, freshBlock);
    EXPECT_EQ (rawValue (target.processor, "STRETCH"), 300.0f);
}

// A host may set a global C++ locale with a decimal comma and digit grouping;
// a save under it must still be readable by every other process.
TEST (SavedState, NumbersKeepTheirPointUnderAnyGlobalLocale)
{
    // Its scope covers both the save and the restore below, so both run under the comma locale.
    const test::DecimalCommaLocale decimalComma;

    PreparedProcessor source;
    setUp (source, { { "STRETCH", 1234.0f }, { "WARP", 25.5f } });
    const auto block = save (source.processor);

    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMS>)"
                             R"(<PARAM id="FEEDBACK" value="40.0"/>)"
                             R"(<PARAM id="STRETCH" value="1234.0"/>)"
                             R"(<PARAM id="WARP" value="25.5"/>)"
                             R"(</PARAMS>)";

    ASSERT_EQ (text.size(), 158u);
    // 158 = 0x9E. Any comma or grouping separator in "1234.0" or "25.5" would change both the text
    // and this length byte.
    EXPECT_EQ (bytesOf (block), std::string ("VC2!\x9E\0\0\0", 8) + text + std::string (1, '\0'));

    PreparedProcessor target;
    restore (target.processor, block);

    for (const auto* identifier : { "WARP", "STRETCH", "FEEDBACK" })
        EXPECT_EQ (test::bitsOf (rawValue (target.processor, identifier)), test::bitsOf (rawValue (source.processor, identifier)))
            << identifier;
}

TEST (SavedState, RestoringTheValuesAlreadyHeldNotifiesNoOne)
{
    // One instance with its fresh, unsnapped Stretch and one with every parameter moved, so that
    // both kinds of value are restored onto themselves.
    PreparedProcessor fresh, changed;
    setUp (changed, { { "WARP", 61.7f }, { "STRETCH", 1234.0f }, { "FEEDBACK", 0.0f } });

    for (auto* fixture : { &fresh, &changed })
    {
        auto& processor = fixture->processor;
        const auto block = save (processor);

        // Registered after the save, so only notifications caused by the restore are counted. It
        // unregisters at the end of each pass.
        const NotificationCounter notifications (processor);
        restore (processor, block);
        EXPECT_EQ (notifications.count, 0);
        // The restore must also leave the tree text unchanged, so the next save matches byte for
        // byte.
        EXPECT_EQ (bytesOf (save (processor)), bytesOf (block));
    }
}

TEST (SavedState, RejectedInputsChangeNothing)
{
    PreparedProcessor fixture;
    auto& processor = fixture.processor;
    setUp (fixture, { { "WARP", 60.0f } });

    const auto expectIgnored = [&processor] (const juce::MemoryBlock& block, int sizeInBytes)
    {
        // Keeps a handle to the current tree. ValueTree == compares object identity, so the check
        // below fails if the restore swaps in a new tree, even one with equal content.
        const auto treeBefore = processor.parameters.state;
        const auto textBefore = treeBefore.toXmlString();
        const NotificationCounter notifications (processor);

        processor.setStateInformation (block.getData(), sizeInBytes);

        EXPECT_TRUE (processor.parameters.state == treeBefore);
        EXPECT_EQ (processor.parameters.state.toXmlString(), textBefore);
        EXPECT_EQ (rawValue (processor, "WARP"), 60.0f);
        EXPECT_EQ (notifications.count, 0);
    };

    const auto valid = blockOf (documentOf ("PARAMS", R"(<PARAM id="WARP" value="50.0"/>)"));

    // Sizes too short to hold a header plus text (0, 1, 4, 8) and negative sizes, all passed with
    // a valid block behind them.
    for (const auto sizeInBytes : { 0, 1, 4, 8, -1, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE ("size " + std::to_string (sizeInBytes));
        expectIgnored (valid, sizeInBytes);
    }

    const auto withHeader = [&valid] (std::initializer_list<unsigned char> header)
    {
        // A copy of the valid block with only its leading bytes overwritten, so each case differs
        // from the accepted input in the header alone.
        juce::MemoryBlock block (valid);
        std::copy (header.begin(), header.end(), static_cast<unsigned char*> (block.getData()));
        return block;
    };

    const struct { const char* what; juce::MemoryBlock block; } malformed[] = {
        { "the magic number in the other byte order", withHeader ({ 0x21, 0x32, 0x43, 0x56 }) },
        { "a length field of 0", withHeader ({ 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0 }) },
        { "a length field of 0x80000000", withHeader ({ 0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0x80 }) },
        { "a length field of 0xFFFFFFFF", withHeader ({ 0x56, 0x43, 0x32, 0x21, 0xff, 0xff, 0xff, 0xff }) },
        { "an empty text", blockOf ({}, 10) },
        { "text that is not XML", blockOf ("WARP=50") },
        { "XML cut short", blockOf (declaration + R"(<PARAMS><PARAM id="WARP" value="50.0"/>)") },
        { "a root named PARAM", blockOf (documentOf ("PARAM", R"(<PARAM id="WARP" value="50.0"/>)")) },
        { "a root named PARAMSX", blockOf (documentOf ("PARAMSX", R"(<PARAM id="WARP" value="50.0"/>)")) },
    };

    for (const auto& c : malformed)
    {
        SCOPED_TRACE (c.what);
        expectIgnored (c.block, static_cast<int> (c.block.getSize()));
    }

    // The same bytes with a correct header and size are accepted.
    restore (processor, valid);
    EXPECT_EQ (rawValue (processor, "WARP"), 50.0f);
}

TEST (SavedState, RootNameIgnoresCaseAndTheNextSaveKeepsItsSpelling)
{
    const juce::String children = R"(<PARAM id="FEEDBACK" value="40.0"/><PARAM id="STRETCH" value="300.0"/>)"
                                  R"(<PARAM id="WARP" value="50.0"/>)";

    for (const auto* rootName : { "params", "Params" })
    {
        SCOPED_TRACE (rootName);
        PreparedProcessor fixture;
        restore (fixture.processor, blockOf (documentOf (rootName, children)));

        EXPECT_EQ (rawValue (fixture.processor, "WARP"), 50.0f);
        // The restored tree keeps the spelling it was given, so the next save writes the root as
        // "params" or "Params".
        EXPECT_EQ (savedText (fixture.processor), documentOf (rootName, children));

        // Later restores still compare against the name ignoring case.
        restore (fixture.processor, blockOf (documentOf ("PARAMS", R"(<PARAM id="WARP" value="70.0"/>)")));
        EXPECT_EQ (rawValue (fixture.processor, "WARP"), 70.0f);
        // A later restore replaces the tree, so the root takes the newer spelling.
        EXPECT_EQ (fixture.processor.parameters.state.getType().toString(), "PARAMS");
    }
}

TEST (SavedState, LengthFieldLargerThanTheDataOrSmallerThanTheText)
{
    PreparedProcessor source;
    setUp (source, { { "WARP", 60.0f } });
    const auto text = savedText (source.processor);
    // The length of the saved text without its closing zero. The cases below are set around this
    // value.
    const auto length = static_cast<juce::uint32> (text.getNumBytesAsUTF8());

    // A length field at or beyond the text still reads up to the closing zero. Cutting 9 bytes
    // removes exactly "</PARAMS>", and 20 stops inside the declaration. Both cut cases are
    // rejected, so Warp keeps the target's default of 25 instead of 60.
    const struct { juce::uint32 lengthField; float expectedWarp; } cases[] = {
        { length + 1, 60.0f },       // the closing zero included
        { length + 1000, 60.0f },    // more than the data holds: the closing zero ends the text
        { 0x7fffffff, 60.0f },
        { length, 60.0f },
        { length - 9, 25.0f },       // the end tag cut off: the text no longer parses
        { 20, 25.0f },
    };

    for (const auto& c : cases)
    {
        PreparedProcessor target;
        restore (target.processor, blockOf (text, c.lengthField));
        EXPECT_EQ (rawValue (target.processor, "WARP"), c.expectedWarp) << "length field " << c.lengthField;
    }
}

TEST (SavedState, RebindingTheRestoredTree)
{
    // Each case lists raw values set and flushed before the restore, the children placed under a
    // PARAMS root, the raw values expected after it, and the children text the next save must
    // write.
    const struct
    {
        const char* what;
        RawValues before;
        const char* restoredChildren;
        float warp, stretch, feedback;
        const char* savedChildren;
    } cases[] = {
        { "only a WARP child", { { "FEEDBACK", 80.0f }, { "STRETCH", 1000.0f } },
          R"(<PARAM id="WARP" value="50.0"/>)",
          50.0f, 300.0f, 40.0f,
          R"(<PARAM id="WARP" value="50.0"/><PARAM id="FEEDBACK" value="40.0"/><PARAM id="STRETCH" value="300.0"/>)" },
        { "a root without children", { { "FEEDBACK", 80.0f } },
          "",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="FEEDBACK" value="40.0"/><PARAM id="STRETCH"/><PARAM id="WARP"/>)" },
        { "a child without value", { { "WARP", 70.0f } },
          R"(<PARAM id="WARP"/>)",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="WARP" value="25.0"/><PARAM id="FEEDBACK"/><PARAM id="STRETCH"/>)" },
        { "warp in lower case", { { "WARP", 70.0f } },
          R"(<PARAM id="warp" value="50.0"/>)",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="warp" value="50.0"/><PARAM id="FEEDBACK"/><PARAM id="STRETCH"/><PARAM id="WARP" value="25.0"/>)" },
        { "an extra MIX child", {},
          R"(<PARAM id="FEEDBACK" value="40.0"/><PARAM id="MIX" value="75.0" unit="%"/><PARAM id="STRETCH" value="299.9999694824219"/><PARAM id="WARP" value="25.0"/>)",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="FEEDBACK" value="40.0"/><PARAM id="MIX" value="75.0" unit="%"/><PARAM id="STRETCH" value="299.9999694824219"/><PARAM id="WARP" value="25.0"/>)" },
        { "a child of another type", {},
          R"(<KNOB id="STRETCH" value="1000.0"/>)",
          25.0f, 1000.0f, 40.0f,
          R"(<KNOB id="STRETCH" value="1000.0"/><PARAM id="FEEDBACK"/><PARAM id="WARP"/>)" },
        { "two FEEDBACK children", {},
          R"(<PARAM id="FEEDBACK" value="10"/><PARAM id="FEEDBACK" value="20"/>)",
          25.0f, freshStretch, 20.0f,
          R"(<PARAM id="FEEDBACK" value="10"/><PARAM id="FEEDBACK" value="20"/><PARAM id="STRETCH"/><PARAM id="WARP"/>)" },
        { "25.00 where WARP is already 25", {},
          R"(<PARAM id="WARP" value="25.00"/>)",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="WARP" value="25.00"/><PARAM id="FEEDBACK"/><PARAM id="STRETCH"/>)" },
        { "WARP above its range", {},
          R"(<PARAM id="WARP" value="500"/>)",
          100.0f, freshStretch, 40.0f,
          R"(<PARAM id="WARP" value="100.0"/><PARAM id="FEEDBACK"/><PARAM id="STRETCH"/>)" },
        { "WARP between steps", {},
          R"(<PARAM id="WARP" value="12.34"/>)",
          12.3f, freshStretch, 40.0f,
          R"(<PARAM id="WARP" value="12.30000019073486"/><PARAM id="FEEDBACK"/><PARAM id="STRETCH"/>)" },
        { "STRETCH below its range", {},
          R"(<PARAM id="STRETCH" value="5"/>)",
          25.0f, 10.0f, 40.0f,
          R"(<PARAM id="STRETCH" value="10.0"/><PARAM id="FEEDBACK"/><PARAM id="WARP"/>)" },
        { "STRETCH not a number", {},
          R"(<PARAM id="STRETCH" value="abc"/>)",
          25.0f, 10.0f, 40.0f,
          R"(<PARAM id="STRETCH" value="10.0"/><PARAM id="FEEDBACK"/><PARAM id="WARP"/>)" },
        { "FEEDBACK below its range", {},
          R"(<PARAM id="FEEDBACK" value="-3"/>)",
          25.0f, freshStretch, 0.0f,
          R"(<PARAM id="FEEDBACK" value="0.0"/><PARAM id="STRETCH"/><PARAM id="WARP"/>)" },
        // A value reading as NaN is treated as missing: the parameter goes to its default.
        { "WARP nan", { { "WARP", 70.0f } },
          R"(<PARAM id="WARP" value="nan"/>)",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="WARP" value="25.0"/><PARAM id="FEEDBACK"/><PARAM id="STRETCH"/>)" },
        { "STRETCH NaN", { { "STRETCH", 1000.0f } },
          R"(<PARAM id="STRETCH" value="NaN"/>)",
          25.0f, 300.0f, 40.0f,
          R"(<PARAM id="STRETCH" value="300.0"/><PARAM id="FEEDBACK"/><PARAM id="WARP"/>)" },
        { "FEEDBACK nan where it is already at its default", {},
          R"(<PARAM id="FEEDBACK" value="nan"/>)",
          25.0f, freshStretch, 40.0f,
          R"(<PARAM id="FEEDBACK"/><PARAM id="STRETCH"/><PARAM id="WARP"/>)" },
        { "FEEDBACK inf", {},
          R"(<PARAM id="FEEDBACK" value="inf"/>)",
          25.0f, freshStretch, 120.0f,
          R"(<PARAM id="FEEDBACK" value="120.0"/><PARAM id="STRETCH"/><PARAM id="WARP"/>)" },
        { "STRETCH -inf", {},
          R"(<PARAM id="STRETCH" value="-inf"/>)",
          25.0f, 10.0f, 40.0f,
          R"(<PARAM id="STRETCH" value="10.0"/><PARAM id="FEEDBACK"/><PARAM id="WARP"/>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PreparedProcessor fixture;
        setUp (fixture, c.before);

        // Every case is wrapped in a PARAMS root, with the length field matching the text.
        restore (fixture.processor, blockOf (documentOf ("PARAMS", c.restoredChildren)));

        EXPECT_EQ (rawValue (fixture.processor, "WARP"), c.warp);
        EXPECT_EQ (rawValue (fixture.processor, "STRETCH"), c.stretch);
        EXPECT_EQ (rawValue (fixture.processor, "FEEDBACK"), c.feedback);
        // Existing children, including unknown ones like MIX or KNOB and a value text such as
        // "25.00" that moved nothing, are written back exactly as given.
        EXPECT_EQ (savedText (fixture.processor), documentOf ("PARAMS", c.savedChildren));
    }
}

TEST (SavedState, ChildrenWithoutValueRestoreTheirDefaults)
{
    PreparedProcessor first;
    setUp (first, { { "FEEDBACK", 80.0f } });
    // An empty root sets every parameter to its default. The next save then writes FEEDBACK, which
    // moved, with a value, and STRETCH and WARP as bare children.
    restore (first.processor, blockOf (documentOf ("PARAMS", {})));
    const auto block = save (first.processor);

    PreparedProcessor second;
    setUp (second, { { "WARP", 70.0f }, { "STRETCH", 1000.0f }, { "FEEDBACK", 90.0f } });
    restore (second.processor, block);

    EXPECT_EQ (rawValue (second.processor, "WARP"), 25.0f);
    // Stretch was moved from 1000, so a bare child lands it on the step 300, not on freshStretch.
    EXPECT_EQ (rawValue (second.processor, "STRETCH"), 300.0f);
    EXPECT_EQ (rawValue (second.processor, "FEEDBACK"), 40.0f);
}

TEST (SavedState, TheLaterOfTwoChildrenStaysBound)
{
    PreparedProcessor fixture;
    restore (fixture.processor, blockOf (documentOf ("PARAMS", R"(<PARAM id="FEEDBACK" value="10"/><PARAM id="FEEDBACK" value="20"/>)")));
    // Only the second FEEDBACK child is rewritten, so the first keeps its "10".
    fixture.set ("FEEDBACK", 30.0f);

    EXPECT_EQ (savedText (fixture.processor),
               documentOf ("PARAMS", R"(<PARAM id="FEEDBACK" value="10"/><PARAM id="FEEDBACK" value="30.0"/>)"
                                     R"(<PARAM id="STRETCH"/><PARAM id="WARP"/>)"));
}

TEST (SavedState, NotANumberNeverReachesTheAudioPath)
{
    PreparedProcessor fixture;
    setUp (fixture, { { "WARP", 70.0f }, { "STRETCH", 1000.0f }, { "FEEDBACK", 110.0f } });

    // Through a child of another type and through the later of two children
    // for one parameter as well.
    restore (fixture.processor, blockOf (documentOf ("PARAMS", R"(<PARAM id="WARP" value="nan"/><KNOB id="STRETCH" value="NAN"/>)"
                                                               R"(<PARAM id="FEEDBACK" value="90"/><PARAM id="FEEDBACK" value="-nan"/>)")));

    for (const auto* identifier : { "WARP", "STRETCH", "FEEDBACK" })
        EXPECT_FALSE (std::isnan (rawValue (fixture.processor, identifier))) << identifier;

    EXPECT_EQ (rawValue (fixture.processor, "FEEDBACK"), 40.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    // 200 stereo blocks of 512 samples run through the processor with the restored values. The
    // buffer is refilled each time, so only the last block's output is checked below.
    for (int block = 0; block < 200; ++block)
    {
        test::fillWithNoise (buffer, 0.5f, block);
        fixture.process (buffer);
    }

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (channel, i))) << "channel " << channel << " sample " << i;
}
