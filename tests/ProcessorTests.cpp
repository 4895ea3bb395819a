/*
 * Checks the processor's fixed host-facing answers, its factory function, its default buses and
 * the input and output layouts it accepts, then runs one block through an accepted mono layout.
 * The layoutOf helper builds a layout with one input and one output bus, which is the shape that
 * every table row asks isBusesLayoutSupported about.
 */
#include "processor/FernovaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (FernovaleAudioProcessor, FixedAnswers)
{
    FernovaleAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "FERNOVALE");
    EXPECT_EQ (processor.getTailLengthSeconds(), 2.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Program requests are ignored. With a single program, asking for program 3 still leaves 0 as
    // the current one, a rename leaves the name empty, and indices outside that one program also
    // give an empty name.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.getProgramName (5), juce::String());
    EXPECT_EQ (processor.getProgramName (-1), juce::String());
}

TEST (FernovaleAudioProcessor, FactoryMakesAFreshProcessor)
{
    // createPluginFilter hands over a new processor, which the unique_ptr then owns and deletes.
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<FernovaleAudioProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getParameters().size(), 3);
}

TEST (FernovaleAudioProcessor, BusesAfterConstruction)
{
    FernovaleAudioProcessor processor;

    // Asserted because the name and layout checks below dereference bus 0 on each side.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);

    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_TRUE (input->isMain());
    EXPECT_TRUE (output->isMain());
    EXPECT_TRUE (input->isEnabledByDefault());
    EXPECT_TRUE (output->isEnabledByDefault());
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (FernovaleAudioProcessor, BusLayoutTable)
{
    using Set = juce::AudioChannelSet;
    // Only matching mono or stereo pairs are accepted. Mismatched, disabled, surround and
    // discrete-channel sets are all refused.
    const struct { Set input; Set output; bool accepted; const char* description; } cases[] = {
        { Set::mono(), Set::mono(), true, "mono/mono" },
        { Set::stereo(), Set::stereo(), true, "stereo/stereo" },
        { Set::mono(), Set::stereo(), false, "mono/stereo" },
        { Set::stereo(), Set::mono(), false, "stereo/mono" },
        { Set::disabled(), Set::mono(), false, "disabled/mono" },
        { Set::disabled(), Set::stereo(), false, "disabled/stereo" },
        { Set::mono(), Set::disabled(), false, "mono/disabled" },
        { Set::stereo(), Set::disabled(), false, "stereo/disabled" },
        { Set::disabled(), Set::disabled(), false, "disabled/disabled" },
        { Set::create5point1(), Set::create5point1(), false, "5.1/5.1" },
        { Set::discreteChannels (1), Set::discreteChannels (1), false, "one discrete" },
        { Set::discreteChannels (2), Set::discreteChannels (2), false, "two discrete" },
    };

    const FernovaleAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted) << c.description;

    // No output bus at all.
    juce::AudioProcessor::BusesLayout inputOnly;
    inputOnly.inputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (inputOnly));
}

TEST (FernovaleAudioProcessor, MonoLayoutIsAppliedAndProcessed)
{
    FernovaleAudioProcessor processor;
    // Asserted because everything after it relies on the processor having a single input channel.
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);

    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (1, 64);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // A lone 0.5 impulse at the start of an otherwise silent block comes out unchanged at the
    // first sample.
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
}
