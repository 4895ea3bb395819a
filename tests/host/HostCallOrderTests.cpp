// Process calls that break the order or the sizes a host promised: the
// plug-in must neither touch memory outside the host's buffers nor lose audio
// it can process.

#include "HostCallSequence.h"
#include "HostParameterChanges.h"
#include "HostParameterIds.h"
#include "HostSignals.h"
#include "HostedPlugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Steinberg;
using host::activate;
using host::deactivate;

namespace
{
constexpr double sampleRate = 48000.0;

struct Change
{
    Vst::ParamID id;
    size_t offset;
    Vst::ParamValue value;
};

// Warp 0 keeps the random drift out of the sound, so two instances that get
// the same audio and the same changes at the same samples give the same
// samples however the blocks are cut. Halfway through, the delay glides and
// the feedback steps twice, at offsets inside the block.
std::vector<Change> changesForBlock (size_t block, size_t numBlocks, size_t blockSize)
{
    if (block == 0)
        return { { host::warpId, 0, 0.0 }, { host::feedbackId, 0, 0.5 }, { host::stretchId, 0, 0.25 } };

    if (block == numBlocks / 2)
        return { { host::feedbackId, 1, 0.25 },
                 { host::stretchId, blockSize * 7 / 10, 0.3 },
                 { host::feedbackId, blockSize - 1, 0.4 } };

    return {};
}

// Long enough for the 48 ms echo and its repeats to reach the output.
constexpr size_t signalLength = 8192;

size_t blocksFor (size_t blockSize)
{
    return (signalLength + blockSize - 1) / blockSize;
}

// What a host sends in blocks of hostBlock samples, cut by a well-behaved host
// into pieces of no more than maxBlock samples, each change with its piece.
host::Channels processInPieces (host::PluginInstance& instance, const host::Channels& input,
                                size_t hostBlock, size_t maxBlock)
{
    const auto numBlocks = blocksFor (hostBlock);
    host::Channels output;

    for (size_t block = 0; block < numBlocks; ++block)
    {
        const auto changes = changesForBlock (block, numBlocks, hostBlock);

        for (size_t start = 0; start < hostBlock; start += maxBlock)
        {
            const auto length = std::min (maxBlock, hostBlock - start);
            host::HostParameterChanges pieceChanges;

            for (const auto& change : changes)
            {
                if (change.offset >= start && change.offset < start + length)
                {
                    int32 queueIndex = 0, pointIndex = 0;
                    pieceChanges.addParameterData (change.id, queueIndex)
                        ->addPoint (static_cast<int32> (change.offset - start), change.value, pointIndex);
                }
            }

            host::append (output, instance.process (host::slice (input, block * hostBlock + start, length), &pieceChanges));
        }
    }

    return output;
}

// The same signal from an instance that a host drives by the book.
host::Channels referenceOutput (const host::Channels& input, Vst::SpeakerArrangement arrangement,
                                double rate, int32 maxBlock, size_t hostBlock)
{
    host::PluginInstance instance;
    EXPECT_TRUE (instance.isComplete());
    EXPECT_TRUE (instance.startProcessing (rate, maxBlock, arrangement));
    return processInPieces (instance, input, hostBlock, static_cast<size_t> (maxBlock));
}

// After a stray call, an instance active in stereo at 512 samples sounds like
// a fresh one; it is deactivated at the end.
::testing::AssertionResult soundsLikeAFreshInstance (host::PluginInstance& instance)
{
    const auto input = host::noise (2, blocksFor (512) * 512, 0.4f, 43u);
    const auto output = processInPieces (instance, input, 512, 512);
    deactivate (instance);

    return host::sameSamples (output, referenceOutput (input, Vst::SpeakerArr::kStereo, sampleRate, 512, 512));
}
} // namespace

TEST (HostCallOrder, BlocksLongerThanAnnouncedAreProcessedWhole)
{
    enum class Resetup { none, whileInactive, whileActive };

    const struct
    {
        const char* description;
        Vst::SpeakerArrangement arrangement;
        std::optional<int32> announced; // none: activated without setupProcessing
        Resetup resetup;
        int32 resetupSize;
        size_t hostBlock;
        double referenceRate;
        int32 referenceBlock;
    } cases[] = {
        { "1024 after 512 announced", Vst::SpeakerArr::kStereo, 512, Resetup::none, 0, 1024, sampleRate, 512 },
        { "513 after 512 announced", Vst::SpeakerArr::kStereo, 512, Resetup::none, 0, 513, sampleRate, 512 },
        { "4096 after 256 announced", Vst::SpeakerArr::kStereo, 256, Resetup::none, 0, 4096, sampleRate, 256 },
        { "mono, 1500 after 512 announced", Vst::SpeakerArr::kMono, 512, Resetup::none, 0, 1500, sampleRate, 512 },
        // The client starts from 44100 Hz and 1024 samples.
        { "3000 without setupProcessing", Vst::SpeakerArr::kStereo, std::nullopt, Resetup::none, 0, 3000, 44100.0, 1024 },
        { "1024 after 2048, then 256 announced while inactive", Vst::SpeakerArr::kStereo, 2048, Resetup::whileInactive, 256, 1024, sampleRate, 256 },
        { "1024 after 1024, then 256 announced while active", Vst::SpeakerArr::kStereo, 1024, Resetup::whileActive, 256, 1024, sampleRate, 256 },
        // Nothing can be cut into pieces of 0: the client prepares its own start size instead.
        { "2048 after 0 announced", Vst::SpeakerArr::kStereo, 0, Resetup::none, 0, 2048, sampleRate, 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        const auto numChannels = static_cast<size_t> (Vst::SpeakerArr::getChannelCount (c.arrangement));
        const auto input = host::noise (numChannels, blocksFor (c.hostBlock) * c.hostBlock, 0.4f, 41u);

        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        ASSERT_TRUE (activate (instance, c.arrangement, c.announced, sampleRate));

        if (c.resetup == Resetup::whileInactive)
        {
            deactivate (instance);
            ASSERT_TRUE (activate (instance, c.arrangement, c.resetupSize, sampleRate));
        }
        else if (c.resetup == Resetup::whileActive)
        {
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, c.resetupSize, sampleRate };
            ASSERT_EQ (instance.processor().setupProcessing (setup), kResultTrue);
        }

        const auto output = processInPieces (instance, input, c.hostBlock, c.hostBlock);
        deactivate (instance);

        EXPECT_TRUE (host::sameSamples (output, referenceOutput (input, c.arrangement, c.referenceRate,
                                                                 c.referenceBlock, c.hostBlock)));
    }
}

// A block while the component is inactive, or after its buses changed since
// it was last active, finds nothing prepared for it: the call is refused and
// the outputs are silent, though its parameter changes count, and the next
// activation by the book works as ever.
TEST (HostCallOrder, ProcessWhileInactiveRefusesAndClearsTheOutputs)
{
    const struct
    {
        const char* description;
        std::function<bool (host::PluginInstance&)> bringAbout;
    } cases[] = {
        { "never activated", [] (host::PluginInstance&) { return true; } },
        { "set up, never activated", [] (host::PluginInstance& instance)
          {
              Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, sampleRate };
              return instance.processor().setupProcessing (setup) == kResultTrue;
          } },
        { "deactivated after processing", [] (host::PluginInstance& instance)
          {
              if (! activate (instance, Vst::SpeakerArr::kStereo, 512, sampleRate))
                  return false;

              instance.process (host::noise (2, 512, 0.4f, 3u));
              deactivate (instance);
              return true;
          } },
        { "stereo buses set after mono processing", [] (host::PluginInstance& instance)
          {
              if (! activate (instance, Vst::SpeakerArr::kMono, 512, sampleRate))
                  return false;

              instance.process (host::noise (1, 512, 0.4f, 3u));
              deactivate (instance);

              auto stereoIn = Vst::SpeakerArr::kStereo, stereoOut = Vst::SpeakerArr::kStereo;
              return instance.processor().setBusArrangements (&stereoIn, 1, &stereoOut, 1) == kResultTrue;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);

        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        ASSERT_TRUE (c.bringAbout (instance));

        const auto input = host::noise (2, 512, 1.0f, 5u);
        host::HostBlock block (input, 0.25f);
        host::HostParameterChanges changes;
        changes.set (host::warpId, 0.5);

        EXPECT_EQ (block.processWith (instance.processor(), &changes), kResultFalse);
        EXPECT_TRUE (host::sameSamples (block.input(), input)) << "the input buffers changed";
        EXPECT_TRUE (host::sameSamples (block.output(), host::Channels (2, std::vector<float> (512, 0.0f))));

        const auto state = instance.getState();
        EXPECT_NE (std::string (state.begin(), state.end()).find (R"(<PARAM id="WARP" value="50.0"/>)"), std::string::npos)
            << "the refused call's parameter change was lost";

        ASSERT_TRUE (activate (instance, Vst::SpeakerArr::kStereo, 512, sampleRate));
        EXPECT_TRUE (soundsLikeAFreshInstance (instance));
    }
}

// A sample count below zero fits no buffer: refused, with the host's buffers
// left as they are and the instance processing on as before.
TEST (HostCallOrder, NegativeSampleCountIsRefused)
{
    host::PluginInstance instance;
    ASSERT_TRUE (instance.isComplete());
    ASSERT_TRUE (activate (instance, Vst::SpeakerArr::kStereo, 512, sampleRate));

    const auto input = host::noise (2, 512, 1.0f, 7u);
    host::HostBlock block (input, 0.25f);
    block.claimNumSamples (-1);

    EXPECT_EQ (block.processWith (instance.processor()), kResultFalse);
    EXPECT_TRUE (host::sameSamples (block.input(), input)) << "the input buffers changed";
    EXPECT_TRUE (host::sameSamples (block.output(), host::Channels (2, std::vector<float> (512, 0.25f))))
        << "the output buffers changed";

    EXPECT_TRUE (soundsLikeAFreshInstance (instance));
}
