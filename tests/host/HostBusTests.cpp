/*
 * Checks the bus layout and processing setup that a plug-in instance reports to a host through its
 * component and audio processor. The expected layout is one stereo main audio bus each way and no
 * event buses, with only matching stereo or mono pairs accepted. The processor should take 32-bit
 * samples only, report no latency, and report a tail of two seconds at the set sample rate. Each
 * test builds its own host::PluginInstance and requires isComplete before it uses component() or
 * processor(). Tables of cases run under SCOPED_TRACE, so a failure names its case.
 */
#include "HostedPlugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

using namespace Steinberg;
namespace Arrangements = Vst::SpeakerArr;

TEST (HostBuses, OneStereoMainBusEachWayAndNoEventBuses)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());
    auto& component = instance.component();

    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component.getBusCount (Vst::kEvent, Vst::kOutput), 0);

    // Each name is compared with the UTF-8 form of BusInfo::name, so the input bus must be called
    // exactly "Input".
    const struct { Vst::BusDirection direction; const char* name; } buses[] = {
        { Vst::kInput, "Input" },
        { Vst::kOutput, "Output" },
    };

    for (const auto& bus : buses)
    {
        SCOPED_TRACE (bus.name);

        // Value-initialized, so any field the call leaves unset compares as zero.
        Vst::BusInfo info {};
        ASSERT_EQ (component.getBusInfo (Vst::kAudio, bus.direction, 0, info), kResultOk);
        EXPECT_EQ (info.mediaType, Vst::kAudio);
        EXPECT_EQ (info.direction, bus.direction);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (host::toUtf8 (info.name), bus.name);
        EXPECT_EQ (info.busType, Vst::kMain);
        // The whole flag word is compared, so any flag besides kDefaultActive fails.
        EXPECT_EQ (info.flags, static_cast<uint32> (Vst::BusInfo::kDefaultActive));

        // Starts at 0, which is not kStereo, so an arrangement the call never writes cannot pass.
        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ (instance.processor().getBusArrangement (bus.direction, 0, arrangement), kResultOk);
        EXPECT_EQ (arrangement, Arrangements::kStereo);
    }
}

// Every accepted pair has equal input and output; 5.1 and kEmpty are refused even when both sides
// match. The last case repeats the first, so it shows that the refusals before it left stereo
// still accepted.
TEST (HostBuses, ArrangementsTheHostMayChoose)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    // One instance throughout: a refusal must not change later answers.
    const struct { Vst::SpeakerArrangement input, output; bool accepted; const char* description; } cases[] = {
        { Arrangements::kStereo, Arrangements::kStereo, true, "stereo/stereo" },
        { Arrangements::kMono, Arrangements::kStereo, false, "mono/stereo" },
        { Arrangements::kMono, Arrangements::kMono, true, "mono/mono" },
        { Arrangements::kStereo, Arrangements::kMono, false, "stereo/mono" },
        { Arrangements::k51, Arrangements::k51, false, "5.1/5.1" },
        { Arrangements::kEmpty, Arrangements::kStereo, false, "none/stereo" },
        { Arrangements::kEmpty, Arrangements::kMono, false, "none/mono" },
        { Arrangements::kStereo, Arrangements::kEmpty, false, "stereo/none" },
        { Arrangements::kStereo, Arrangements::kStereo, true, "stereo/stereo again" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        // These are copies because setBusArrangements takes non-const pointers to arrays, here of
        // one bus each way.
        auto input = c.input;
        auto output = c.output;
        const auto result = instance.processor().setBusArrangements (&input, 1, &output, 1);
        // The answer is compared with kResultTrue or kResultFalse, not with kResultOk.
        EXPECT_EQ (result, c.accepted ? kResultTrue : kResultFalse);

        if (c.accepted)
        {
            Vst::SpeakerArrangement inputNow = 0, outputNow = 0;
            instance.processor().getBusArrangement (Vst::kInput, 0, inputNow);
            instance.processor().getBusArrangement (Vst::kOutput, 0, outputNow);
            EXPECT_EQ (inputNow, c.input);
            EXPECT_EQ (outputNow, c.output);

            Vst::BusInfo info {};
            instance.component().getBusInfo (Vst::kAudio, Vst::kOutput, 0, info);
            // The output bus's channel count follows the accepted arrangement: 2 after
            // stereo/stereo and 1 after mono/mono.
            EXPECT_EQ (info.channelCount, Arrangements::getChannelCount (c.output));
        }
    }
}

TEST (HostProcessingSetup, ThirtyTwoBitSamplesOnly)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());
    auto& processor = instance.processor();

    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    // A 64-bit request is refused both when queried and when passed to setupProcessing.
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample64), kResultFalse);

    Vst::ProcessSetup doubles { Vst::kRealtime, Vst::kSample64, 512, 48000.0 };
    EXPECT_EQ (processor.setupProcessing (doubles), kResultFalse);

    Vst::ProcessSetup floats { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    EXPECT_EQ (processor.setupProcessing (floats), kResultTrue);
}

// The tail is two seconds of samples at the set rate: 48000 Hz gives 96000. Before any
// setupProcessing the answer is 88200, two seconds at 44100 Hz. A rate of 0 gives kNoTail.
TEST (HostProcessingSetup, NoLatencyAndTwoSecondsOfTail)
{
    {
        // This block scopes the first instance, so it never sees a setupProcessing call.
        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        EXPECT_EQ (instance.processor().getLatencySamples(), 0u);
        EXPECT_EQ (instance.processor().getTailSamples(), 88200u) << "before setupProcessing";
    }

    const struct { double sampleRate; uint32 tail; } cases[] = {
        { 48000.0, 96000 },
        { 44100.0, 88200 },
        { 96000.0, 192000 },
        { 0.0, Vst::kNoTail },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);

        // A fresh instance per rate keeps one case's setup from affecting the next.
        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, c.sampleRate };
        ASSERT_EQ (instance.processor().setupProcessing (setup), kResultTrue);
        EXPECT_EQ (instance.processor().getTailSamples(), c.tail);
        EXPECT_EQ (instance.processor().getLatencySamples(), 0u);
    }
}
