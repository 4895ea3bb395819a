/*
 * Checks the processor's three float parameters through the public parameter interface: their
 * order, ranges and defaults, the state tree of a fresh instance, the texts they show and read,
 * and how set values are snapped and clamped. Each test builds its own processor, so nothing
 * carries over between tests, and the helpers look parameters up by identifier and set them in
 * their own units.
 */
#include "DecimalCommaLocale.h"
#include "TestSignals.h"

#include "processor/FernovaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{
// Throws for an unknown identifier, so a misspelt one fails the test with a message instead of
// dereferencing a null pointer.
juce::RangedAudioParameter& parameter (FernovaleAudioProcessor& processor, const char* identifier)
{
    auto* found = processor.parameters.getParameter (identifier);
    if (found == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + identifier);
    return *found;
}

float rawValue (FernovaleAudioProcessor& processor, const char* identifier)
{
    // Loads the atomic raw value, which is in the parameter's own units rather than the normalised
    // 0 to 1 range.
    return processor.parameters.getRawParameterValue (identifier)->load();
}

void setRaw (juce::RangedAudioParameter& p, float value)
{
    // Normalises first; the parameter then clamps the value and snaps it to its interval, so the
    // raw value read back can differ from the one passed in.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}
} // namespace

TEST (Parameters, LayoutOrderNamesRangesAndDefaults)
{
    FernovaleAudioProcessor processor;
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 3);

    const struct { const char* id; const char* name; float start, end, interval, skew, defaultValue; } table[] = {
        { "WARP", "Warp", 0.0f, 100.0f, 0.1f, 1.0f, 25.0f },
        { "STRETCH", "Stretch", 10.0f, 2000.0f, 1.0f, 0.35f, 300.0f },
        { "FEEDBACK", "Feedback", 0.0f, 120.0f, 0.1f, 1.0f, 40.0f },
    };

    for (int index = 0; index < 3; ++index)
    {
        const auto& row = table[index];
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (all[index]);
        ASSERT_NE (p, nullptr);
        // getDefaultValue is called through the base class and returns the normalised default,
        // which the check below maps back to the parameter's units to compare with the table.
        const juce::AudioProcessorParameter& base = *p;
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (128), row.name);
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->range.start, row.start);
        EXPECT_EQ (p->range.end, row.end);
        EXPECT_EQ (p->range.interval, row.interval);
        EXPECT_EQ (p->range.skew, row.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_EQ (p->convertFrom0to1 (base.getDefaultValue()), row.defaultValue);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FALSE (p->isDiscrete());
    }
}

TEST (Parameters, NormalisedDefaults)
{
    FernovaleAudioProcessor processor;
    EXPECT_EQ (parameter (processor, "WARP").getDefaultValue(), 0.25f);
    // Worked example: STRETCH's default of 300 on 10..2000 with skew 0.35 normalises to ((300 -
    // 10) / 1990)^0.35 = 0.1457^0.35 ≈ 0.5096, hence FLOAT_EQ. WARP gives 25 / 100 = 0.25 and
    // FEEDBACK gives 40 / 120 = 1/3, both compared exactly.
    EXPECT_FLOAT_EQ (parameter (processor, "STRETCH").getDefaultValue(), 0.5096133f);
    EXPECT_EQ (parameter (processor, "FEEDBACK").getDefaultValue(), 1.0f / 3.0f);
}

TEST (Parameters, RawValuesOfAFreshInstance)
{
    FernovaleAudioProcessor processor;
    EXPECT_EQ (rawValue (processor, "WARP"), 25.0f);
    EXPECT_EQ (rawValue (processor, "FEEDBACK"), 40.0f);
    // The default taken through the skewed range and back, unsnapped.
    EXPECT_EQ (rawValue (processor, "STRETCH"), std::nextafter (300.0f, 0.0f));

    // An explicit 300 snaps to STRETCH's interval of 1 and lands exactly on 300.
    setRaw (parameter (processor, "STRETCH"), 300.0f);
    EXPECT_EQ (rawValue (processor, "STRETCH"), 300.0f);
}

TEST (Parameters, TreeOfAFreshInstance)
{
    FernovaleAudioProcessor processor;
    const auto& tree = processor.parameters.state;

    EXPECT_EQ (tree.getType().toString(), "PARAMS");
    EXPECT_EQ (tree.getNumProperties(), 0);
    ASSERT_EQ (tree.getNumChildren(), 3);

    // The children come in FEEDBACK, STRETCH, WARP order, not the layout order of the parameters,
    // and each one holds only an id and a value property.
    const struct { const char* id; float value; } children[] = {
        { "FEEDBACK", 40.0f }, { "STRETCH", std::nextafter (300.0f, 0.0f) }, { "WARP", 25.0f },
    };
    for (int i = 0; i < 3; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        ASSERT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
        EXPECT_EQ (child["id"].toString(), children[i].id);
        // The stored value is read as a double and narrowed to float, so it can match the float
        // raw values exactly, including STRETCH's unsnapped default.
        EXPECT_EQ (static_cast<float> (static_cast<double> (child["value"])), children[i].value);
    }
}

TEST (Parameters, ValueTexts)
{
    FernovaleAudioProcessor processor;
    // Worked STRETCH texts: 0.5 maps to 10 + 1990 × 0.5^(1/0.35) ≈ 10 + 1990 × 0.138 ≈ 284.6,
    // shown as "285", and 0.25 gives about 47.9, shown as "48". In this table WARP and FEEDBACK
    // show one decimal and STRETCH shows none.
    const struct { const char* id; float normalised; const char* text; } cases[] = {
        { "WARP", 0.25f, "25.0" }, { "WARP", 0.0f, "0.0" }, { "WARP", 1.0f, "100.0" }, { "WARP", 0.5f, "50.0" },
        { "STRETCH", 0.0f, "10" }, { "STRETCH", 1.0f, "2000" }, { "STRETCH", 0.5f, "285" },
        { "STRETCH", 0.25f, "48" }, { "STRETCH", 0.75f, "885" },
        { "FEEDBACK", 0.0f, "0.0" }, { "FEEDBACK", 1.0f, "120.0" }, { "FEEDBACK", 0.5f, "60.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (processor, c.id).getText (c.normalised, 128), c.text) << c.id << " " << c.normalised;

    for (const auto* id : { "WARP", "STRETCH", "FEEDBACK" })
    {
        auto& p = parameter (processor, id);
        // STRETCH's normalised default shows as "300" even though the raw value of a fresh
        // instance lies just below 300.
        EXPECT_EQ (p.getText (p.getDefaultValue(), 128), juce::String (id) == "STRETCH" ? "300" : (juce::String (id) == "WARP" ? "25.0" : "40.0"));
    }

    // A cut text.
    auto& feedback = parameter (processor, "FEEDBACK");
    // A maximum length of 2 cuts "40.0" down to "40".
    EXPECT_EQ (feedback.getText (feedback.getValue(), 2), "40");
}

TEST (Parameters, ValueTextsKeepTheirPointUnderAnyGlobalLocale)
{
    FernovaleAudioProcessor processor;
    // The locale object is held for the whole test. The stream check just below proves that a
    // comma-decimal locale is really in effect before the value texts are checked for a point.
    const test::DecimalCommaLocale decimalComma;

    std::ostringstream streamed;
    streamed << 1234.5;
    ASSERT_EQ (streamed.str(), "1.234,5");

    const struct { const char* id; float raw; const char* text; } cases[] = {
        { "WARP", 25.5f, "25.5" }, { "WARP", 100.0f, "100.0" },
        { "STRETCH", 1234.0f, "1234" }, { "STRETCH", 2000.0f, "2000" },
        { "FEEDBACK", 40.0f, "40.0" }, { "FEEDBACK", 119.9f, "119.9" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // The text comes from the normalised value after setting, so it has already gone through
        // snapping, as with 119.9 on FEEDBACK.
        setRaw (p, c.raw);
        EXPECT_EQ (p.getText (p.getValue(), 128).toStdString(), std::string (c.text)) << c.id;
    }
}

TEST (Parameters, SnappingAndClamping)
{
    FernovaleAudioProcessor processor;
    // Worked cases: WARP 33.34 snaps to 33.3 on its 0.1 interval, and STRETCH 47.6 snaps to 48 on
    // its interval of 1. Values outside the range land on the nearest end, as 5 on STRETCH gives
    // 10.
    const struct { const char* id; float set; float expected; } cases[] = {
        { "WARP", 33.34f, 33.3f }, { "WARP", 150.0f, 100.0f }, { "WARP", -4.0f, 0.0f },
        { "STRETCH", 47.6f, 48.0f }, { "STRETCH", 5.0f, 10.0f }, { "STRETCH", 2500.0f, 2000.0f },
        { "FEEDBACK", 119.96f, 120.0f }, { "FEEDBACK", 12.34f, 12.3f },
    };

    for (const auto& c : cases)
    {
        setRaw (parameter (processor, c.id), c.set);
        EXPECT_FLOAT_EQ (rawValue (processor, c.id), c.expected) << c.id << " " << c.set;
    }

    // A host value outside [0, 1] is clamped first.
    auto& warp = parameter (processor, "WARP");
    warp.setValueNotifyingHost (1.7f);
    EXPECT_EQ (rawValue (processor, "WARP"), 100.0f);
    warp.setValueNotifyingHost (-0.3f);
    EXPECT_EQ (rawValue (processor, "WARP"), 0.0f);

    // Infinities too; NaN is no value and leaves the parameter as it is.
    warp.setValueNotifyingHost (std::numeric_limits<float>::infinity());
    EXPECT_EQ (rawValue (processor, "WARP"), 100.0f);
    warp.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (rawValue (processor, "WARP"), 100.0f);
    // The normalised value confirms that NaN left the parameter at its top, not only its raw
    // value.
    EXPECT_EQ (warp.getValue(), 1.0f);
    warp.setValueNotifyingHost (-std::numeric_limits<float>::infinity());
    EXPECT_EQ (rawValue (processor, "WARP"), 0.0f);
}

TEST (Parameters, TypedTextReading)
{
    FernovaleAudioProcessor processor;
    // Reading stops at the first character that cannot continue a number, so "12,5" reads as 12
    // and "  33.34 %" as 33.34, which then snaps to 33.3. Text without a number lands on the
    // range's start, and every result is clamped into the range.
    const struct { const char* id; const char* text; float expected; } cases[] = {
        { "STRETCH", "250", 250.0f },
        { "STRETCH", "abc", 10.0f },
        { "WARP", "abc", 0.0f },
        { "FEEDBACK", "-5", 0.0f },
        { "STRETCH", "2500", 2000.0f },
        { "WARP", "12,5", 12.0f },
        { "WARP", "  33.34 %", 33.3f },
        { "FEEDBACK", "1e1", 10.0f },
        // Not-a-number is text without a number; infinity lies beyond the range.
        { "WARP", "nan", 0.0f },
        { "STRETCH", "NaN", 10.0f },
        { "FEEDBACK", "-nan", 0.0f },
        { "WARP", " NAN %", 0.0f },
        { "WARP", "inf", 100.0f },
        { "STRETCH", "-inf", 10.0f },
        // Exponents beyond any double reach the range's end or start.
        { "FEEDBACK", "1e4294967297", 120.0f },
        { "FEEDBACK", "5e-4294967296", 0.0f },
        { "STRETCH", "12345678901234567890e2147483646", 2000.0f },
        { "WARP", "-3e99999999999 %", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // getValueForText returns a normalised value, so convertFrom0to1 brings it back to the
        // parameter's units for the comparison.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (c.text)), c.expected) << c.id << " '" << c.text << "'";
    }
}

TEST (Parameters, HostChangesReachTheRawValues)
{
    FernovaleAudioProcessor processor;
    const auto* warpRaw = processor.parameters.getRawParameterValue ("WARP");

    parameter (processor, "WARP").setValueNotifyingHost (0.5f);
    EXPECT_EQ (warpRaw->load(), 50.0f);
    // The raw value pointer is the same object before and after the change, so a pointer fetched
    // once still sees later host changes.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("WARP"), warpRaw);
}
