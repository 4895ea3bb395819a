#include "HostParameterChanges.h"
#include "HostParameterIds.h"
#include "HostSignals.h"
#include "HostedPlugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Steinberg;
using host::append;
using host::bypassId;
using host::feedbackId;
using host::noise;
using host::sameSamples;
using host::slice;
using host::stretchId;
using host::warpId;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr size_t blockSize = 512;

// Stretch at the normalised 0.25 is 48 ms: a whole 2304 samples at 48 kHz.
constexpr Vst::ParamValue stretch48ms = 0.25;
constexpr size_t delaySamples = 2304;

// The input plus one full-level copy delayed by a whole number of samples.
host::Channels withOneEcho (const host::Channels& input, size_t delay)
{
    auto expected = input;

    for (size_t channel = 0; channel < input.size(); ++channel)
        for (size_t i = delay; i < input[channel].size(); ++i)
            expected[channel][i] = input[channel][i - delay] + input[channel][i];

    return expected;
}

host::HostParameterChanges& exactEchoSettings (host::HostParameterChanges& changes)
{
    changes.set (warpId, 0.0);
    changes.set (feedbackId, 0.0);
    changes.set (stretchId, stretch48ms);
    return changes;
}
} // namespace

TEST (HostProcessing, WarpAndFeedbackAtZeroGiveInputPlusOneEcho)
{
    const struct { Vst::SpeakerArrangement arrangement; size_t channels; const char* description; } layouts[] = {
        { Vst::SpeakerArr::kMono, 1, "mono" },
        { Vst::SpeakerArr::kStereo, 2, "stereo" },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.description);

        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        ASSERT_TRUE (instance.startProcessing (sampleRate, blockSize, layout.arrangement));

        // Twelve blocks: long enough for a second echo, which feedback 0 must not produce.
        // Peaks of 0.4 keep input plus echo below the clipper's threshold.
        const auto input = noise (layout.channels, 12 * blockSize, 0.4f, 7u);
        host::Channels output;

        for (size_t start = 0; start < input.front().size(); start += blockSize)
        {
            host::HostParameterChanges changes;
            append (output, instance.process (slice (input, start, blockSize),
                                              start == 0 ? &exactEchoSettings (changes) : nullptr));
        }

        EXPECT_TRUE (sameSamples (output, withOneEcho (input, delaySamples)));
    }
}

TEST (HostProcessing, BypassPassesTheInputUnchanged)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());
    ASSERT_TRUE (instance.startProcessing (sampleRate, blockSize, Vst::SpeakerArr::kStereo));

    // Default settings and peaks far above the clipper's ceiling: any processing would show.
    const auto input = noise (2, 4 * blockSize, 1.5f, 11u);
    host::Channels output;

    for (size_t start = 0; start < input.front().size(); start += blockSize)
    {
        host::HostParameterChanges changes;
        changes.set (bypassId, 1.0);
        append (output, instance.process (slice (input, start, blockSize), start == 0 ? &changes : nullptr));
    }

    EXPECT_TRUE (sameSamples (output, input));

    host::HostParameterChanges bypassOff;
    bypassOff.set (bypassId, 0.0);
    const auto processed = instance.process (slice (input, 0, blockSize), &bypassOff);

    for (const auto& channel : processed)
        for (const auto sample : channel)
            ASSERT_LE (std::abs (sample), 0.99f) << "processing did not resume after bypass";
}

TEST (HostProcessing, BypassFreezesTheDelayLine)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());
    ASSERT_TRUE (instance.startProcessing (sampleRate, blockSize, Vst::SpeakerArr::kStereo));

    // Three blocks processed, four bypassed, six processed: the engine sees only
    // the processed blocks, so the echo runs on as if the bypassed ones never were.
    const struct { size_t blocks; bool bypassed; } stretches[] = { { 3, false }, { 4, true }, { 6, false } };

    const auto input = noise (2, 13 * blockSize, 0.4f, 23u);
    host::Channels processedInput, processedOutput;
    size_t start = 0;
    bool first = true;

    for (const auto& stretch : stretches)
    {
        host::HostParameterChanges changes;

        if (first)
            exactEchoSettings (changes);

        changes.set (bypassId, stretch.bypassed ? 1.0 : 0.0);
        first = false;

        for (size_t block = 0; block < stretch.blocks; ++block, start += blockSize)
        {
            const auto in = slice (input, start, blockSize);
            const auto out = instance.process (in, block == 0 ? &changes : nullptr);

            if (stretch.bypassed)
            {
                EXPECT_TRUE (sameSamples (out, in)) << "bypassed block at sample " << start;
            }
            else
            {
                append (processedInput, in);
                append (processedOutput, out);
            }
        }
    }

    EXPECT_TRUE (sameSamples (processedOutput, withOneEcho (processedInput, delaySamples)));
}

// The host sends NaN for all three parameters, with a block or through the
// controller: first right after its settings, before the first block, then
// again later, and the same finite values once more at block 8. The audio
// keeps the parameters' values throughout, so the exact echo stays exact.
TEST (HostProcessing, NaNFromTheHostNeverReachesTheAudio)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct { const char* route; bool throughController; } routes[] = {
        { "with a block", false },
        { "through the controller", true },
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.route);

        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        ASSERT_TRUE (instance.startProcessing (sampleRate, blockSize, Vst::SpeakerArr::kStereo));

        host::HostParameterChanges settings;
        instance.flushChanges (exactEchoSettings (settings));

        const auto input = noise (2, 12 * blockSize, 0.4f, 31u);
        host::Channels output;

        for (size_t block = 0, start = 0; start < input.front().size(); ++block, start += blockSize)
        {
            host::HostParameterChanges changes;

            if (block == 0 || block == 3)
            {
                for (const auto id : { warpId, stretchId, feedbackId })
                {
                    if (route.throughController)
                        ASSERT_EQ (instance.controller().setParamNormalized (id, nan), kResultOk);
                    else
                        changes.set (id, nan);
                }
            }

            if (block == 8)
                exactEchoSettings (changes);

            append (output, instance.process (slice (input, start, blockSize), &changes));
        }

        EXPECT_TRUE (sameSamples (output, withOneEcho (input, delaySamples)));
    }
}
