#include "StateBlocks.h"

#include "processor/FernovaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
// Long enough for the threads to meet often; the sanitizer stage asks for more.
int runTimeMilliseconds()
{
    const auto* seconds = std::getenv ("FERNOVALE_STRESS_SECONDS");
    return static_cast<int> (1000.0 * (seconds != nullptr ? std::atof (seconds) : 1.0));
}

bool isWithinCeiling (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (const auto y = buffer.getSample (channel, i); ! std::isfinite (y) || std::abs (y) > 0.99f)
                return false;

    return true;
}

// Counts the changes that the parameter state's timer writes into its tree
// on the message thread, the only writer there.
struct TimerFlushCounter final : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++count;
    }

    std::atomic<int> count { 0 };
};

juce::MemoryBlock saveOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

// The threads a host brings together: its audio thread processing blocks
// under the callback lock, a thread automating the parameters inside gestures
// as an editor's attachments do, a thread saving and restoring state, and the
// message thread (this one) running the parameter state's timer. Under
// ThreadSanitizer this shows the plug-in's code free of data races.
TEST (ConcurrencyStress, AudioAutomationStateAndTimerTogether)
{
    constexpr int blockSize = 256;
    FernovaleAudioProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    // Blocks a host might hand back besides the plug-in's own saves.
    const juce::MemoryBlock otherBlocks[] = {
        saveOf (processor),
        stateblocks::wrap ("<params><PARAM id=\"WARP\" value=\"90.0\"/><X id=\"MIX\"/></params>"),
        stateblocks::wrap ("<PARAMS/>"),
        juce::MemoryBlock ("not a block", 11),
    };

    TimerFlushCounter timerFlushes;
    processor.parameters.state.addListener (&timerFlushes);

    std::atomic<bool> stop { false }, outputStayedBounded { true };
    std::atomic<int> blocksProcessed { 0 }, gestures { 0 }, restores { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (1);

        while (! stop)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }

            if (! isWithinCeiling (buffer))
                outputStayedBounded = false;

            ++blocksProcessed;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (2);

        while (! stop)
        {
            for (auto* parameter : processor.getParameters())
            {
                parameter->beginChangeGesture();

                for (int step = 0; step < 4; ++step)
                    parameter->setValueNotifyingHost (random.nextFloat());

                parameter->endChangeGesture();
            }

            ++gestures;
        }
    });

    std::thread state ([&]
    {
        for (int round = 0; ! stop; ++round)
        {
            const auto own = saveOf (processor);
            const auto& block = round % 4 == 0 ? otherBlocks[(round / 4) % std::size (otherBlocks)] : own;
            processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
            ++restores;
        }
    });

    // On a loaded machine a thread can wait long for its turn at a lock, so
    // the run goes on past its time until every thread has had its share, up
    // to a minute.
    const auto started = juce::Time::getMillisecondCounter();
    std::function<void()> stopOnceAllHaveRun = [&]
    {
        const auto allHaveRun = blocksProcessed > 10 && gestures > 10 && restores > 10 && timerFlushes.count > 0;

        if (allHaveRun || juce::Time::getMillisecondCounter() - started > 60000)
            juce::MessageManager::getInstance()->stopDispatchLoop();
        else
            juce::Timer::callAfterDelay (50, stopOnceAllHaveRun);
    };

    juce::Timer::callAfterDelay (runTimeMilliseconds(), stopOnceAllHaveRun);
    juce::MessageManager::getInstance()->runDispatchLoop();

    stop = true;
    audio.join();
    automation.join();
    state.join();
    processor.parameters.state.removeListener (&timerFlushes);

    EXPECT_GT (blocksProcessed.load(), 10);
    EXPECT_GT (gestures.load(), 10);
    EXPECT_GT (restores.load(), 10);
    EXPECT_GT (timerFlushes.count.load(), 0);
    EXPECT_TRUE (outputStayedBounded.load());

    for (const auto* identifier : { "WARP", "STRETCH", "FEEDBACK" })
    {
        const auto range = processor.parameters.getParameterRange (identifier);
        const auto value = processor.parameters.getRawParameterValue (identifier)->load();
        EXPECT_TRUE (std::isfinite (value) && range.start <= value && value <= range.end) << identifier << " " << value;
    }
}
