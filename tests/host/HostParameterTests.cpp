/*
 * Checks, through the edit controller, what a host sees of the hosted plug-in's parameters: their
 * count, order, IDs, titles, flags and defaults, the texts shown for normalised values, and the
 * values that typed texts parse to. It also checks the single root unit with its one program list.
 * A fixture builds one PluginInstance per test, and textOf formats a value through
 * host::parameterText. Tables drive most tests, and SCOPED_TRACE names the row that fails.
 */
#include "HostParameterIds.h"
#include "HostedPlugin.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using host::bypassId;
using host::feedbackId;
using host::stretchId;
using host::warpId;

namespace
{
class HostParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test touches an
        // incomplete instance.
        ASSERT_TRUE (instance.isComplete());
    }

    std::string textOf (Vst::ParamID id, Vst::ParamValue normalised)
    {
        return host::parameterText (instance.controller(), id, normalised);
    }

    // gtest constructs the fixture anew for each test, so every test starts from a fresh instance
    // at its defaults.
    host::PluginInstance instance;
};
} // namespace

TEST_F (HostParameters, FourParametersInOrder)
{
    // The flags are compared as the int32 of ParameterInfo, so the enum values are cast once here
    // and combined for the bypass row.
    const auto automate = static_cast<int32> (Vst::ParameterInfo::kCanAutomate);
    const auto bypass = static_cast<int32> (Vst::ParameterInfo::kIsBypass);

    // The float literals widen to doubles, so a tolerance of 0.0 demands the exact
    // single-precision value. Only Stretch, given to seven digits, gets a tolerance.
    const struct
    {
        Vst::ParamID id;
        const char* title;
        const char* shortTitle;
        int32 stepCount;
        double defaultValue;
        double tolerance;
        int32 flags;
    } expected[] = {
        { warpId, "Warp", "Warp", 0, 0.25f, 0.0, automate },
        // Printed to seven digits; the value is the single-precision result of the skewed range.
        { stretchId, "Stretch", "Stretch", 0, 0.5096133, 0.5e-7, automate },
        { feedbackId, "Feedback", "Feedback", 0, 0.33333334f, 0.0, automate },
        { bypassId, "Bypass", "Bypass", 1, 0.0, 0.0, automate | bypass },
    };

    auto& controller = instance.controller();
    ASSERT_EQ (controller.getParameterCount(), 4);

    // The row index is the parameter index, so this loop also checks the order Warp, Stretch,
    // Feedback, Bypass.
    for (int32 index = 0; index < 4; ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE (e.title);

        Vst::ParameterInfo info {};
        ASSERT_EQ (controller.getParameterInfo (index, info), kResultOk);
        EXPECT_EQ (info.id, e.id);
        EXPECT_EQ (host::toUtf8 (info.title), e.title);
        EXPECT_EQ (host::toUtf8 (info.shortTitle), e.shortTitle);
        EXPECT_EQ (host::toUtf8 (info.units), "");
        EXPECT_EQ (info.stepCount, e.stepCount);
        EXPECT_NEAR (info.defaultNormalizedValue, e.defaultValue, e.tolerance);
        EXPECT_EQ (info.unitId, Vst::kRootUnitId);
        EXPECT_EQ (info.flags, e.flags);

        // A fresh instance stands at its defaults.
        EXPECT_EQ (controller.getParamNormalized (e.id), info.defaultNormalizedValue);
    }
}

TEST_F (HostParameters, ValueTexts)
{
    // Warp and Feedback read linearly with one decimal: 0.5 gives 50.0 of 100 and 60.0 of 120.
    // Stretch reads in whole numbers from 10 to 2000 on a skewed range, where 0.5 gives 285 rather
    // than the midpoint 1005.
    const struct { Vst::ParamID id; Vst::ParamValue normalised; const char* text; } cases[] = {
        { warpId, 0.0, "0.0" },        { warpId, 0.5, "50.0" },       { warpId, 1.0, "100.0" },
        { stretchId, 0.0, "10" },      { stretchId, 0.25, "48" },     { stretchId, 0.5, "285" },
        { stretchId, 0.75, "885" },    { stretchId, 1.0, "2000" },
        { feedbackId, 0.0, "0.0" },    { feedbackId, 0.5, "60.0" },   { feedbackId, 1.0, "120.0" },
        { bypassId, 0.0, "Off" },      { bypassId, 1.0, "On" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (textOf (c.id, c.normalised), c.text) << "at " << c.normalised;
    }

    // The host's reset values read back as the parameters' defaults.
    const struct { Vst::ParamID id; const char* text; } defaults[] = {
        { warpId, "25.0" }, { stretchId, "300" }, { feedbackId, "40.0" }, { bypassId, "Off" },
    };

    // Each row's ID is checked before its default text, so order matters here too. For example,
    // Feedback's default of 0.33333334 on its 0 to 120 range reads 40.0.
    for (int32 index = 0; index < 4; ++index)
    {
        Vst::ParameterInfo info {};
        instance.controller().getParameterInfo (index, info);
        EXPECT_EQ (info.id, defaults[index].id);
        EXPECT_EQ (textOf (info.id, info.defaultNormalizedValue), defaults[index].text);
    }
}

TEST_F (HostParameters, TypedTexts)
{
    // A normalised value of -1.0 marks rows where only the read-back text is checked. Input
    // outside the range or unparsable lands at a bound: "-5", "abc" and "nan" give 0.0, and "2500"
    // gives 1.0. "12,5" reads back as 12.0, and "47.6" rounds to 48.
    const struct { Vst::ParamID id; const char* typed; const char* readBack; double normalised; } cases[] = {
        { stretchId, "250", "250", -1.0 },
        { stretchId, "abc", "10", 0.0 },
        { warpId, "abc", "0.0", 0.0 },
        { feedbackId, "-5", "0.0", 0.0 },
        { stretchId, "2500", "2000", 1.0 },
        { warpId, "12,5", "12.0", -1.0 },
        { warpId, "33.34", "33.3", -1.0 },
        { stretchId, "47.6", "48", -1.0 },
        { stretchId, "nan", "10", 0.0 },
        { feedbackId, "NaN", "0.0", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);

        auto typed = host::toUtf16 (c.typed);
        // This starts outside the range 0 to 1, so the exact checks at 0.0 and 1.0 fail if the
        // call leaves the value unwritten.
        Vst::ParamValue normalised = -1.0;
        ASSERT_EQ (instance.controller().getParamValueByString (c.id, typed.data(), normalised), kResultOk);

        EXPECT_EQ (textOf (c.id, normalised), c.readBack);

        if (c.normalised >= 0.0)
        {
            EXPECT_EQ (normalised, c.normalised);
        }
    }
}

TEST_F (HostParameters, OneRootUnitWithOneUnnamedProgram)
{
    // IUnitInfo is asked of both the controller and the component, and both must report the same
    // single unit and program list.
    const auto fromController = U::cast<Vst::IUnitInfo> (&instance.controller());
    const auto fromComponent = U::cast<Vst::IUnitInfo> (&instance.component());
    ASSERT_NE (fromController.get(), nullptr);
    ASSERT_NE (fromComponent.get(), nullptr);

    for (auto* units : { fromController.get(), fromComponent.get() })
    {
        SCOPED_TRACE (units == fromController.get() ? "controller" : "component");

        ASSERT_EQ (units->getUnitCount(), 1);
        Vst::UnitInfo unit {};
        ASSERT_EQ (units->getUnitInfo (0, unit), kResultOk);
        EXPECT_EQ (unit.id, Vst::kRootUnitId);
        EXPECT_EQ (unit.parentUnitId, Vst::kNoParentUnitId);
        EXPECT_EQ (host::toUtf8 (unit.name), "Root Unit");

        ASSERT_EQ (units->getProgramListCount(), 1);
        Vst::ProgramListInfo list {};
        ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
        EXPECT_EQ (host::toUtf8 (list.name), "Factory Presets");
        EXPECT_EQ (list.programCount, 1);
        EXPECT_EQ (unit.programListId, list.id);

        Vst::String128 name {};
        // The call must overwrite the '?' placed here, so an empty result shows that it actually
        // wrote the terminator.
        name[0] = u'?';
        EXPECT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
        EXPECT_EQ (host::toUtf8 (name), "");
    }
}
