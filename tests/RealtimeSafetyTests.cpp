/*
 * Checks first that AudioThreadMonitor counts each kind of heap allocation and lock made on the
 * calling thread, and none made on other threads. It then checks that processBlock does neither
 * while another thread keeps moving all three parameters. That test runs mono and then stereo
 * layouts through thousands of blocks of changing sizes, some of them near the float limit, and
 * sums the counts from each block. It ends with a control run that adds one allocation and one
 * lock, proving that the monitor would have seen them.
 */
#include "AudioThreadMonitor.h"
#include "TestSignals.h"

#include "processor/FernovaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace
{
// Keeps the optimiser from removing an allocation whose result goes unused.
const void* volatile escaped = nullptr;

// An alignment of 64 makes new take the over-aligned allocation path, which the monitor must count
// as well.
struct alignas (64) OverAligned
{
    float values[16];
};

// The block size given to prepareToPlay. Every block size in the test is at most this, and the
// noise and storage buffers are this long.
constexpr int largestBlock = 4096;

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    return layout;
}

// Keeps moving all three parameters through their own setters, as a host's
// automation or the editor's knobs would, until it is destroyed.
class ParameterMover
{
public:
    explicit ParameterMover (FernovaleAudioProcessor& processor)
        : thread ([this, &processor]
                  {
                      // A fixed seed gives the same sequence of parameter values on every run.
                      juce::Random random (5);
                      auto& parameters = processor.parameters;
                      juce::RangedAudioParameter* const moved[] = { parameters.getParameter ("WARP"),
                                                                    parameters.getParameter ("STRETCH"),
                                                                    parameters.getParameter ("FEEDBACK") };

                      while (! stopping.load())
                      {
                          for (auto* parameter : moved)
                              parameter->setValueNotifyingHost (random.nextFloat());
                          // Counts rounds, one per pass over all three parameters, not single
                          // setter calls.
                          ++changes;
                      }
                  })
    {
    }

    // A loaded machine may start the thread late, and the blocks must not
    // all go by before it moves anything.
    bool waitUntilMoving() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (changes.load() == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    ~ParameterMover()
    {
        stopping = true;
        // Joining while the members still exist keeps the thread from touching stopping or changes
        // after they are destroyed.
        thread.join();
    }

    std::atomic<long> changes { 0 };

private:
    std::atomic<bool> stopping { false };
    // Declared last so that changes and stopping are constructed before the thread, which starts
    // in the constructor and reads them at once.
    std::thread thread;
};
} // namespace

TEST (AudioThreadMonitor, CountsEveryKindOfAllocationAndLock)
{
    const struct
    {
        const char* name;
        std::function<void()> action;
        long allocations, deallocations, locks;
    } cases[] = {
        { "new and delete", [] { auto* p = new int (1); escaped = p; delete p; }, 1, 1, 0 },
        { "new[] and delete[]", [] { auto* p = new float[64]; escaped = p; delete[] p; }, 1, 1, 0 },
        { "over-aligned new", [] { auto* p = new OverAligned(); escaped = p; delete p; }, 1, 1, 0 },
        { "nothrow new", [] { auto* p = new (std::nothrow) int (1); escaped = p; delete p; }, 1, 1, 0 },
        { "malloc and free", [] { auto* p = std::malloc (100); escaped = p; std::free (p); }, 1, 1, 0 },
        { "calloc", [] { auto* p = std::calloc (10, 10); escaped = p; std::free (p); }, 1, 1, 0 },
        { "realloc", [] { auto* p = std::realloc (nullptr, 100); escaped = p; std::free (p); }, 1, 1, 0 },
        { "aligned_alloc", [] { auto* p = std::aligned_alloc (64, 128); escaped = p; std::free (p); }, 1, 1, 0 },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 128) == 0) escaped = p; std::free (p); }, 1, 1, 0 },
        { "a juce::String", [] { const juce::String text ("longer than any small-string buffer"); escaped = text.toRawUTF8(); }, 1, 1, 0 },
        { "std::mutex", [] { static std::mutex m; const std::scoped_lock lock (m); }, 0, 0, 1 },
        { "std::mutex::try_lock", [] { static std::mutex m; if (m.try_lock()) m.unlock(); }, 0, 0, 1 },
        { "juce::CriticalSection", [] { static juce::CriticalSection section; const juce::ScopedLock lock (section); }, 0, 0, 1 },
        { "std::shared_mutex, shared", [] { static std::shared_mutex m; const std::shared_lock lock (m); }, 0, 0, 1 },
        { "std::shared_mutex, exclusive", [] { static std::shared_mutex m; const std::unique_lock lock (m); }, 0, 0, 1 },
        { "nothing", [] { escaped = nullptr; }, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.action(); // first use out of the way: function-local statics, lazy lookups

        // Only the second call is measured, so each expectation is the count for one call, with
        // warm-up effects left out.
        const auto counts = AudioThreadMonitor::countDuring (c.action);
        EXPECT_EQ (counts.allocations, c.allocations);
        EXPECT_EQ (counts.deallocations, c.deallocations);
        EXPECT_EQ (counts.locks, c.locks);
    }
}

TEST (AudioThreadMonitor, OnlyCountsTheMonitoredThread)
{
    const auto counts = AudioThreadMonitor::countDuring ([]
    {
        std::thread other ([] { static std::mutex m; const std::scoped_lock lock (m); escaped = new int (2); });
        other.join();
    });

    // Starting and joining the thread allocates here; the other thread's lock is not ours.
    EXPECT_EQ (counts.locks, 0);
    // The other thread's int is freed here, outside the measured call.
    delete static_cast<const int*> (escaped);
}

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksWhileParametersMove)
{
    const int blockSizes[] = { 1, largestBlock, 7, 512, 64, 2, 333, 1024, largestBlock - 1, 128, 31, 256, 65, 3 };
    constexpr int blocksPerLayout = 6000;

    for (const auto& channels : { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() })
    {
        SCOPED_TRACE (channels.getDescription());

        FernovaleAudioProcessor processor;
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (channels)));
        processor.prepareToPlay (48000.0, largestBlock);

        const auto numChannels = channels.size();
        juce::AudioBuffer<float> noise (numChannels, largestBlock), storage (numChannels, largestBlock);
        test::fillWithNoise (noise, 1.5f, 11);
        juce::MidiBuffer midi;

        AudioThreadMonitor::Counts total;
        // Declared after the processor so that it is destroyed first, stopping its thread before
        // the processor it moves goes away.
        const ParameterMover mover (processor);
        ASSERT_TRUE (mover.waitUntilMoving());

        for (int block = 0; block < blocksPerLayout; ++block)
        {
            // Every fifth block near the float limit, whose echoes take the engine's slower path.
            const auto size = blockSizes[block % std::size (blockSizes)];
            for (int channel = 0; channel < numChannels; ++channel)
                storage.copyFrom (channel, 0, noise, channel, 0, size);
            if (block % 5 == 4)
                storage.applyGain (0, size, 2.0e38f);

            // The buffer refers to storage's memory for the first size samples. It is built
            // outside the measured call, so only processBlock is counted.
            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), numChannels, size);
            total += AudioThreadMonitor::countDuring ([&] { processor.processBlock (buffer, midi); });

            // Even blocks scaled close to the float limit must come out with a magnitude of at
            // most 0.99.
            ASSERT_LE (buffer.getMagnitude (0, size), 0.99f) << "block " << block;
        }

        EXPECT_EQ (total.allocations, 0);
        EXPECT_EQ (total.deallocations, 0);
        EXPECT_EQ (total.locks, 0);
        // More than 100 rounds must have happened; otherwise the zero counts would say little
        // about processing while parameters change.
        EXPECT_GT (mover.changes.load(), 100) << "the parameters hardly moved while blocks were processed";

        // The same measurement around processBlock sees what is added to it.
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), numChannels, 512);
        std::mutex mutex;
        const auto withExtras = AudioThreadMonitor::countDuring ([&]
        {
            processor.processBlock (buffer, midi);
            escaped = new int (3);
            const std::scoped_lock lock (mutex);
        });
        delete static_cast<const int*> (escaped);

        // Exactly one allocation and one lock means that processBlock itself still adds none, and
        // that the monitor is counting inside this call.
        EXPECT_EQ (withExtras.allocations, 1);
        EXPECT_EQ (withExtras.locks, 1);
    }
}
