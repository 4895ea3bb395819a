#include "HostEditorWindow.h"
#include "HostMemoryStream.h"
#include "HostParameterChanges.h"
#include "HostParameterIds.h"
#include "HostRunLoop.h"
#include "HostRunLoopContext.h"
#include "HostedPlugin.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
// Before main(): the plug-in may open its display as soon as the module loads.
const bool xlibPrepared = host::prepareXlib();

constexpr double sampleRate = 48000.0;
constexpr int32 maxBlockSize = 256;
constexpr int minimumCycles = 3;
constexpr size_t numParameters = 4;
const std::array<Vst::ParamID, numParameters> parameterIds { host::warpId, host::stretchId, host::feedbackId, host::bypassId };

// A few seconds in the normal suite; the stress stage asks for longer.
std::chrono::milliseconds timeBudget()
{
    const auto* seconds = std::getenv ("FERNOVALE_STRESS_SECONDS");
    return std::chrono::milliseconds (static_cast<long> (1000.0 * (seconds != nullptr ? std::atof (seconds) : 2.0)));
}

// The value the host last set on the controller for each parameter, waiting
// to travel to the processor with the next block.
class PendingChanges
{
public:
    void post (size_t index, Vst::ParamValue value)
    {
        values[index] = value;
    }

    void moveInto (host::HostParameterChanges& changes)
    {
        for (size_t index = 0; index < values.size(); ++index)
            if (const auto value = values[index].exchange (none); value != none)
                changes.set (parameterIds[index], value);
    }

private:
    static constexpr Vst::ParamValue none = -1.0;
    std::array<std::atomic<Vst::ParamValue>, numParameters> values { none, none, none, none };
};

// A host thread running one job until told to stop; it stops and joins when
// it goes, however the cycle ends.
class HostThread
{
public:
    template <typename Job>
    explicit HostThread (Job job) : thread ([this, job] { job (stopRequested); }) {}

    ~HostThread()
    {
        stopAndJoin();
    }

    void stopAndJoin()
    {
        stopRequested = true;

        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> stopRequested { false };
    std::thread thread;
};

// Texts a user might type into a host's parameter field.
const std::array<std::u16string, 7> typedTexts { u"", u"abc", u"nan", u"-inf", u"1e40", u"12,5", u"  33.3 %" };

// The host's audio thread: blocks of noise of varying length, each carrying
// the parameter changes that are waiting. Fails on the first bad block.
void processBlocks (host::PluginInstance& instance, PendingChanges& pending, const std::atomic<bool>& stop,
                    std::atomic<int>& blocks, unsigned int seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    std::uniform_int_distribution<size_t> length (1, static_cast<size_t> (maxBlockSize));

    while (! stop)
    {
        host::Channels input (2, std::vector<float> (length (random)));

        for (auto& channel : input)
            for (auto& x : channel)
                x = sample (random);

        host::HostParameterChanges changes;
        pending.moveInto (changes);

        for (const auto& channel : instance.process (input, &changes))
        {
            for (const auto y : channel)
            {
                if (! std::isfinite (y) || std::abs (y) > 0.99f)
                {
                    ADD_FAILURE() << "output sample " << y << " in block " << blocks.load();
                    return;
                }
            }
        }

        ++blocks;
    }
}

// The host's worker thread: sets parameters on the controller, passes them
// on to the processor, and converts values and texts both ways.
void automateAndConvert (Vst::IEditController& controller, PendingChanges& pending, const std::atomic<bool>& stop,
                         std::atomic<int>& conversions, unsigned int seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<Vst::ParamValue> normalised (0.0, 1.0);

    while (! stop)
    {
        for (size_t index = 0; index < parameterIds.size(); ++index)
        {
            const auto id = parameterIds[index];
            const auto value = normalised (random);

            if (controller.setParamNormalized (id, value) != kResultOk)
            {
                ADD_FAILURE() << "setParamNormalized refused parameter " << id;
                return;
            }

            pending.post (index, value);

            // A text the host shows must read back as a value with the same text.
            Vst::String128 text {};
            Vst::ParamValue parsed = -1.0;

            if (controller.getParamStringByValue (id, value, text) != kResultOk
                || controller.getParamValueByString (id, text, parsed) != kResultOk
                || host::parameterText (controller, id, parsed) != host::toUtf8 (text))
            {
                ADD_FAILURE() << "text \"" << host::toUtf8 (text) << "\" of parameter " << id << " at " << value
                              << " reads back as " << parsed << ", \"" << host::parameterText (controller, id, parsed) << "\"";
                return;
            }

            // Whatever a user types, the host gets a normalised value back.
            auto typed = typedTexts[random() % typedTexts.size()];
            Vst::ParamValue fromTyped = -1.0;

            if (controller.getParamValueByString (id, typed.data(), fromTyped) != kResultOk
                || ! (0.0 <= fromTyped && fromTyped <= 1.0))
            {
                ADD_FAILURE() << "typed text \"" << host::toUtf8 (typed.data()) << "\" for parameter " << id
                              << " reads as " << fromTyped;
                return;
            }

            const auto plain = controller.normalizedParamToPlain (id, value);

            if (controller.plainParamToNormalized (id, plain) != value)
            {
                ADD_FAILURE() << "parameter " << id << ": " << value << " to plain " << plain << " and back gives "
                              << controller.plainParamToNormalized (id, plain);
                return;
            }

            if (const auto current = controller.getParamNormalized (id); ! (0.0 <= current && current <= 1.0))
            {
                ADD_FAILURE() << "parameter " << id << " stands at " << current;
                return;
            }

            ++conversions;
        }
    }
}

// Where the plug-in finds the host's run loop.
enum class RunLoopOffer
{
    viewFrameOnly,          // as the SDK's host application: JUCE runs its own message thread until a view is attached
    hostContextAndFrame     // as hosts built on JUCE: the host's UI thread is the message thread throughout
};

class HostStress : public ::testing::TestWithParam<RunLoopOffer>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (xlibPrepared);

        if (GetParam() == RunLoopOffer::hostContextAndFrame)
            host::factory().setHostContext (context->unknownCast());
    }

    void TearDown() override
    {
        host::factory().setHostContext (host::hostContext());
    }

    // The view as a host shows it: embedded in a window of the host's, the
    // host's loop serving the plug-in's events for a while, then removed.
    void openAndCloseEditor (host::PluginInstance& instance)
    {
        const auto view = owned (instance.controller().createView ("editor"));
        ASSERT_NE (view.get(), nullptr);

        const auto window = owned (new host::HostEditorWindow (*runLoop));
        ASSERT_TRUE (window->isOpen()) << "no X display: run under xvfb-run";

        ASSERT_EQ (view->setFrame (window.get()), kResultTrue);
        ASSERT_EQ (view->attached (window->parent(), kPlatformTypeX11EmbedWindowID), kResultTrue);

        ViewRect size;
        EXPECT_EQ (view->getSize (&size), kResultTrue);
        EXPECT_EQ (size.getWidth(), 480);
        EXPECT_EQ (size.getHeight(), 300);

        runLoop->runFor (20ms);

        EXPECT_EQ (view->removed(), kResultOk);
        EXPECT_EQ (view->setFrame (nullptr), kResultTrue);
    }

    // This thread serves the run loop while another works, for at least this
    // long and until the other has made a few steps.
    void serveRunLoop (std::chrono::milliseconds atLeast, const std::atomic<int>& steps)
    {
        runLoop->runFor (atLeast);

        for (const auto until = std::chrono::steady_clock::now() + 10s;
             steps < 2 && std::chrono::steady_clock::now() < until && ! HasFailure();)
            runLoop->runFor (1ms);

        EXPECT_GE (steps.load(), 2);
    }

    // Saving and restoring on both sides while the audio thread keeps going.
    static void saveAndRestore (host::PluginInstance& instance)
    {
        const auto saved = instance.getState();
        EXPECT_FALSE (saved.empty());
        EXPECT_EQ (instance.setState (saved), kResultOk);

        // The controller keeps no state of its own, but hosts save and restore it all the same.
        const auto controllerState = owned (new host::HostMemoryStream());
        instance.controller().getState (controllerState);
        controllerState->seek (0, IBStream::kIBSeekSet, nullptr);
        instance.controller().setState (controllerState);
    }

    // Once the threads are gone: a state saved away from the defaults comes
    // back on both sides, and saving it again gives the same bytes.
    static void checkStateRestores (host::PluginInstance& instance)
    {
        const struct { Vst::ParamID id; const char* text; } settings[] = {
            { host::warpId, "12.3" }, { host::stretchId, "1000" }, { host::feedbackId, "80.0" },
        };

        auto& controller = instance.controller();
        host::HostParameterChanges away, back;

        for (const auto& setting : settings)
        {
            auto typed = host::toUtf16 (setting.text);
            Vst::ParamValue value = -1.0;
            ASSERT_EQ (controller.getParamValueByString (setting.id, typed.data(), value), kResultOk);
            away.set (setting.id, value);
            back.set (setting.id, 0.0);
        }

        away.set (host::bypassId, 0.0);
        instance.flushChanges (away);
        const auto saved = instance.getState();

        instance.flushChanges (back);
        ASSERT_EQ (instance.setState (saved), kResultOk);

        for (const auto& setting : settings)
            EXPECT_EQ (host::parameterText (controller, setting.id, controller.getParamNormalized (setting.id)), setting.text);

        EXPECT_EQ (instance.getState(), saved);
    }

    const IPtr<host::HostRunLoop> runLoop = owned (new host::HostRunLoop());
    const IPtr<host::HostRunLoopContext> context = owned (new host::HostRunLoopContext (
        *U::cast<Vst::IHostApplication> (host::hostContext()), *runLoop));
};
} // namespace

// An instance's whole life under a host's threads: created and activated;
// blocks processed with automation on the audio thread throughout; the editor
// opened in a real window and closed; a worker thread setting parameters and
// converting texts while this thread only serves the run loop (the controller
// belongs to one host thread at a time); state saved and restored; processing
// stopped, then terminated and released on the host's UI thread (this one).
// Repeated for the time budget.
TEST_P (HostStress, InstanceLifeUnderHostThreads)
{
    const auto budget = timeBudget();
    const auto start = std::chrono::steady_clock::now();
    int cycles = 0, blocks = 0, conversions = 0;

    while (! HasFailure() && (cycles < minimumCycles || std::chrono::steady_clock::now() - start < budget))
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycles));

        host::PluginInstance instance;
        ASSERT_TRUE (instance.isComplete());
        ASSERT_TRUE (instance.startProcessing (sampleRate, maxBlockSize, Vst::SpeakerArr::kStereo));

        PendingChanges pending;
        std::atomic<int> cycleBlocks { 0 }, cycleConversions { 0 };
        const auto seed = static_cast<unsigned int> (cycles);

        HostThread audio ([&] (const std::atomic<bool>& stop) { processBlocks (instance, pending, stop, cycleBlocks, seed); });

        openAndCloseEditor (instance);

        {
            HostThread worker ([&] (const std::atomic<bool>& stop)
                               { automateAndConvert (instance.controller(), pending, stop, cycleConversions, seed); });
            serveRunLoop (20ms, cycleConversions);
        }

        saveAndRestore (instance);
        serveRunLoop (5ms, cycleBlocks);
        audio.stopAndJoin();

        blocks += cycleBlocks;
        conversions += cycleConversions;

        if (! HasFailure())
            checkStateRestores (instance);

        instance.stopProcessing();
        ++cycles;
    }

    std::cout << "host stress: " << cycles << " cycles, " << blocks << " blocks, " << conversions
              << " conversions, " << runLoop->numCallbacks() << " run-loop callbacks, "
              << host::numXErrors() << " X errors" << std::endl;
    RecordProperty ("cycles", cycles);
    EXPECT_GE (cycles, minimumCycles);
    EXPECT_GT (runLoop->numCallbacks(), 0);
}

INSTANTIATE_TEST_SUITE_P (RunLoops, HostStress,
                          ::testing::Values (RunLoopOffer::viewFrameOnly, RunLoopOffer::hostContextAndFrame),
                          [] (const auto& info)
                          {
                              return info.param == RunLoopOffer::viewFrameOnly ? "ViewFrameOnly" : "HostContextAndFrame";
                          });
