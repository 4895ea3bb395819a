// What a host's process calls allocate and free on its audio thread, counted
// across JUCE's client and the plug-in together: AudioThreadMonitor replaces
// the allocator of this whole program, the loaded plug-in's included.

#include "AudioThreadMonitor.h"
#include "HostCallSequence.h"
#include "HostParameterChanges.h"
#include "HostParameterIds.h"
#include "HostSignals.h"
#include "HostedPlugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace Steinberg;

TEST (HostRealtime, ProcessCallsNeitherAllocateNorFree)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());

    // The count reaches into the plug-in: saving state there allocates.
    EXPECT_GT (AudioThreadMonitor::countDuring ([&] { instance.getState(); }).allocations, 0);

    constexpr int32 announced = 512;
    ASSERT_TRUE (host::activate (instance, Vst::SpeakerArr::kStereo, announced, 48000.0));

    const struct { const char* description; size_t numSamples; bool withChanges; } calls[] = {
        { "the announced size", 512, false },
        { "shorter", 100, false },
        { "one sample more than announced", 513, false },
        { "eight times the announced size", 4096, false },
        { "eight times the announced size, with parameter changes", 4096, true },
        { "the announced size, with parameter changes", 512, true },
    };

    for (const auto& call : calls)
    {
        SCOPED_TRACE (call.description);

        host::HostBlock block (host::noise (2, call.numSamples, 0.4f, 13u), 0.25f);
        host::HostParameterChanges changes;
        changes.set (host::stretchId, 0.3);
        changes.set (host::warpId, 0.7);

        tresult result = kInternalError;
        const auto counts = AudioThreadMonitor::countDuring ([&]
        {
            result = block.processWith (instance.processor(), call.withChanges ? &changes : nullptr);
        });

        EXPECT_EQ (result, kResultOk);
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.deallocations, 0);
        std::cout << call.description << ": " << counts.locks << " locks\n";

        for (const auto& channel : block.output())
            EXPECT_NE (channel.back(), 0.25f) << "the call left the end of the block unwritten";
    }

    host::deactivate (instance);

    // The refusal of a call that comes while inactive allocates nothing either.
    host::HostBlock stray (host::noise (2, 4096, 0.4f, 17u), 0.25f);
    tresult result = kInternalError;
    const auto counts = AudioThreadMonitor::countDuring ([&] { result = stray.processWith (instance.processor()); });

    EXPECT_EQ (result, kResultFalse);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.deallocations, 0);
}
