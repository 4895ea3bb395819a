/*
 * Times the audio path with Google Benchmark: the whole processBlock at three parameter settings,
 * on loud noise and on silence after noise, then the warp engine alone, the soft clipper alone and
 * JUCE's chorus as a yardstick. Every timed block starts from the same cached noise, copied in
 * because each stage works in place. main registers each benchmark with a "min" statistic and runs
 * them through SummaryReporter. SummaryReporter keeps the fastest time per block under each name
 * and prints a table and ratios after the last run. The ratio lines look benchmarks up by their
 * registered names, so a rename must be made in both places.
 */
#include "processor/FernovaleAudioProcessor.h"
#include "processor/SoftClipper.h"
#include "processor/WarpEngine.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

// Long enough for the default echoes to die away completely.
constexpr int tailBlocks = static_cast<int> (40.0 * sampleRate / blockSize);
// 3 s of noise is 144,000 / 512 = 281.25, cut to 281 blocks; tailBlocks comes to 1,920,000 / 512 =
// 3750.
constexpr int primingBlocks = static_cast<int> (3.0 * sampleRate / blockSize);

struct Settings
{
    float warp, stretch, feedback;
};

// In the parameters' own units: warp and feedback in percent, stretch in milliseconds; the
// processor scales warp and feedback by 0.01 itself.
constexpr Settings defaults { 25.0f, 300.0f, 40.0f };
constexpr Settings noFeedback { 25.0f, 300.0f, 0.0f };
// Warp and feedback at the top of their ranges, 100 and 120.
constexpr Settings extreme { 100.0f, 300.0f, 120.0f };

// Every benchmark starts each block from this full-scale noise.
const juce::AudioBuffer<float>& loudInput()
{
    // Built once, on first call, with a fixed seed, so every run and every benchmark sees the same
    // samples, each in [-1, 1).
    static const auto input = []
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::Random random (2024);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
        return buffer;
    }();
    return input;
}

// Sets each parameter through its normalised value, as a host would, and only then prepares the
// processor; each identifier must be one the processor's layout declares, since the looked-up
// parameter is dereferenced.
std::unique_ptr<FernovaleAudioProcessor> makeProcessor (Settings settings)
{
    auto processor = std::make_unique<FernovaleAudioProcessor>();
    const auto set = [&] (const char* identifier, float value)
    {
        auto& parameter = *processor->parameters.getParameter (identifier);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    };
    set ("WARP", settings.warp);
    set ("STRETCH", settings.stretch);
    set ("FEEDBACK", settings.feedback);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void processBlockWithSignal (benchmark::State& state, Settings settings)
{
    auto processor = makeProcessor (settings);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // The copy comes first because processBlock overwrites the buffer; without it each block
        // would process the previous block's output.
        buffer.makeCopyOf (loudInput(), true);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Times blocks of silence while the echoes of earlier noise still ring: 281 blocks of noise fill
// the processor's state, then each timed block is zeroed before processing.
void processBlockOnSilentTail (benchmark::State& state, Settings settings)
{
    auto processor = makeProcessor (settings);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    const auto prime = [&]
    {
        for (int block = 0; block < primingBlocks; ++block)
        {
            buffer.makeCopyOf (loudInput(), true);
            processor->processBlock (buffer, midi);
        }
    };

    prime();
    int blocksSinceSignal = 0;

    for (auto _ : state)
    {
        // Every 3750 iterations the noise is fed again with the timer paused, so no timed block
        // lies more than 40 s after signal and the priming cost stays out of the result.
        if (++blocksSinceSignal == tailBlocks)
        {
            state.PauseTiming();
            prime();
            blocksSinceSignal = 0;
            state.ResumeTiming();
        }

        buffer.clear();
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void warpEngineAlone (benchmark::State& state)
{
    WarpEngine engine;
    engine.prepare (sampleRate, numChannels);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (loudInput(), true);
        // The same 0.01 scaling processBlock applies, without the soft clipper or the parameter
        // reads.
        engine.process (buffer, defaults.warp * 0.01f, defaults.stretch, defaults.feedback * 0.01f);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void softClipperAlone (benchmark::State& state)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (loudInput(), true);
        for (int channel = 0; channel < numChannels; ++channel)
            SoftClipper::process (buffer.getWritePointer (channel), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Full depth and fully wet, the reference for the summary's first two ratios; its registered name
// must stay equal to SummaryReporter::chorusName.
void juceChorus (benchmark::State& state)
{
    juce::dsp::Chorus<float> chorus;
    chorus.prepare ({ sampleRate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (numChannels) });
    chorus.setDepth (1.0f);
    chorus.setMix (1.0f);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (loudInput(), true);
        juce::dsp::AudioBlock<float> block (buffer);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

// Passes every run on to the console and keeps, for the summary, the fastest
// time per block of each benchmark over its repetitions: on a busy machine the
// fastest run is the one least disturbed by other work.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Pre-filling in registration order fixes the order of the summary table; 0.0 marks a name not
    // yet measured, such as one filtered out on the command line.
    explicit SummaryReporter (std::vector<std::string> benchmarkNames)
    {
        for (auto& name : benchmarkNames)
            secondsPerBlock.emplace_back (std::move (name), 0.0);
    }

    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            // Each repetition arrives as an iteration run; of the aggregates, only the "min"
            // statistic registered in main is taken.
            const auto usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "min";

            if (usable && run.iterations > 0)
            {
                auto& seconds = find (run.run_name.function_name);
                // For example 0.02 s accumulated over 1000 iterations gives 20 µs per block; the
                // smaller of this and any earlier value is kept.
                const auto measured = run.real_accumulated_time / static_cast<double> (run.iterations);
                seconds = seconds > 0.0 ? std::min (seconds, measured) : measured;
            }
        }

        ConsoleReporter::ReportRuns (runs);
    }

    void printSummary()
    {
        std::printf ("\n%-46s %14s %18s\n", "stereo, 48 kHz, blocks of 512 samples", "ns/sample/ch", "real-time factor");

        // Unmeasured names are left out. The real-time factor is block duration over processing
        // time: 512 / 48000 s is about 10.67 ms, so a block taking 10.67 µs prints 1000.
        for (const auto& [name, seconds] : secondsPerBlock)
            if (seconds > 0.0)
                std::printf ("%-46s %14.2f %18.0f\n", name.c_str(), nsPerSampleAndChannel (name),
                             blockSize / sampleRate / seconds);

        std::printf ("\n");
        // Each ratio is printed only when both benchmarks were measured; above 1 means the first
        // costs more per sample.
        printRatio ("FERNOVALE / Chorus, defaults", "processBlock/defaults", chorusName);
        printRatio ("FERNOVALE / Chorus, Warp 100 % Feedback 120 %", "processBlock/warp100_feedback120", chorusName);
        printRatio ("silent tail / signal, Feedback 0", "processBlock/silentTail_feedback0", "processBlock/feedback0");
        printRatio ("silent tail / signal, defaults", "processBlock/silentTail_defaults", "processBlock/defaults");
        printRatio ("silent tail / signal, Warp 100 % Feedback 120 %", "processBlock/silentTail_warp100_feedback120",
                    "processBlock/warp100_feedback120");
    }

    static constexpr auto chorusName = "juce::dsp::Chorus/depth1_mix1";

private:
    // Linear search by name; an unknown name is appended with 0.0 so later lookups find it. The
    // reference points into the vector, so callers use it before anything else is added.
    double& find (const std::string& name)
    {
        const auto found = std::find_if (secondsPerBlock.begin(), secondsPerBlock.end(),
                                         [&] (const auto& entry) { return entry.first == name; });
        if (found != secondsPerBlock.end())
            return found->second;

        return secondsPerBlock.emplace_back (name, 0.0).second;
    }

    double nsPerSampleAndChannel (const std::string& name)
    {
        // For example 20 µs per block is 20,000 ns / (512 × 2) ≈ 19.53 ns.
        return find (name) * 1.0e9 / (blockSize * numChannels);
    }

    void printRatio (const char* label, const std::string& numerator, const std::string& denominator)
    {
        const auto bottom = nsPerSampleAndChannel (denominator);
        const auto top = nsPerSampleAndChannel (numerator);

        if (bottom > 0.0 && top > 0.0)
            std::printf ("%-60s %6.2f\n", label, top / bottom);
    }

    std::vector<std::pair<std::string, double>> secondsPerBlock;
};

// The statistic handed to ComputeStatistics: the smallest of the repetitions' values.
double fastest (const std::vector<double>& values)
{
    return *std::min_element (values.begin(), values.end());
}
} // namespace

// Registers each benchmark under its table name, lets the library parse its own flags and exits
// with status 1 on any it does not know, then prints the summary once every run has been reported.
int main (int argc, char** argv)
{
    // The parameter state needs JUCE's message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const std::vector<std::pair<std::string, std::function<void (benchmark::State&)>>> benchmarks {
        { "processBlock/defaults", [] (auto& state) { processBlockWithSignal (state, defaults); } },
        { "processBlock/feedback0", [] (auto& state) { processBlockWithSignal (state, noFeedback); } },
        { "processBlock/warp100_feedback120", [] (auto& state) { processBlockWithSignal (state, extreme); } },
        { "processBlock/silentTail_feedback0", [] (auto& state) { processBlockOnSilentTail (state, noFeedback); } },
        { "processBlock/silentTail_defaults", [] (auto& state) { processBlockOnSilentTail (state, defaults); } },
        { "processBlock/silentTail_warp100_feedback120", [] (auto& state) { processBlockOnSilentTail (state, extreme); } },
        { "WarpEngine::process/defaults", warpEngineAlone },
        { "SoftClipper::process", softClipperAlone },
        { SummaryReporter::chorusName, juceChorus },
    };

    std::vector<std::string> names;
    for (const auto& [name, function] : benchmarks)
    {
        benchmark::RegisterBenchmark (name.c_str(), function)->ComputeStatistics ("min", fastest);
        names.push_back (name);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter (std::move (names));
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
