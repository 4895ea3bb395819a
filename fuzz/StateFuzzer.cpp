#include "StateRestoreCheck.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
struct IdleTimer final : juce::Timer
{
    void timerCallback() override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter state starts a timer, which needs JUCE's message manager.
    // JUCE stays up until the process ends: libFuzzer leaves through exit().
    juce::initialiseJuce_GUI();

    // JUCE stops its timer thread when the last timer stops, so without this
    // every processor would start and join a thread: milliseconds per input.
    static IdleTimer idleTimer;
    idleTimer.startTimer (60 * 60 * 1000);
    return 0;
}

// Crashes and sanitizer reports end the run by themselves; a broken property
// is turned into a crash so that libFuzzer keeps the input.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (const auto failure = checkStateRestore (data, static_cast<int> (size)); failure.isNotEmpty())
    {
        std::fprintf (stderr, "Saved-state property broken: %s\n", failure.toRawUTF8());
        std::abort();
    }

    return 0;
}
