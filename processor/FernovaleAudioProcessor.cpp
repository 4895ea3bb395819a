/*
 * Implements the audio processor: three float parameters live in an AudioProcessorValueTreeState,
 * and processBlock reads them through cached atomic pointers. It scales them, passes the buffer to
 * the warp engine, then soft-clips it channel by channel. prepareToPlay sizes the engine for the
 * larger channel count. State is saved as the parameter tree in JUCE's binary XML form and
 * restored only when SavedStateReader returns a valid tree. The accepted layouts are mono or
 * stereo, with input matching output.
 */
#include "FernovaleAudioProcessor.h"

#include "SavedStateReader.h"
#include "SoftClipper.h"

#include <cmath>

namespace
{
// JUCE's default text reading, except that text its number reader takes as
// not-a-number ("nan") reads as 0, like any text without a number.
float valueFromText (const juce::String& text)
{
    // For example "nan" reads as NaN and becomes 0, while "12.5" stays 12.5.
    const auto value = text.getFloatValue();
    return std::isnan (value) ? 0.0f : value;
}
} // namespace

FernovaleAudioProcessor::FernovaleAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMS"), createParameterLayout())
{
    // Looked up once here, so processBlock reads atomics without a search by name; each identifier
    // must match one in createParameterLayout.
    warpValue = parameters.getRawParameterValue ("WARP");
    stretchValue = parameters.getRawParameterValue ("STRETCH");
    feedbackValue = parameters.getRawParameterValue ("FEEDBACK");
}

juce::AudioProcessorValueTreeState::ParameterLayout FernovaleAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto addParameter = [&layout] (const char* identifier, const char* name,
                                         juce::NormalisableRange<float> range, float defaultValue)
    {
        // Every parameter uses version hint 1 and the text reader above.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { identifier, 1 },
                                                                 name,
                                                                 range,
                                                                 defaultValue,
                                                                 juce::AudioParameterFloatAttributes()
                                                                     .withValueFromStringFunction (valueFromText)));
    };

    addParameter ("WARP", "Warp", { 0.0f, 100.0f, 0.1f, 1.0f }, 25.0f);
    // Ranges are start, end, step and skew; stretch's skew of 0.35, below 1, gives the short times
    // more of the knob's travel.
    addParameter ("STRETCH", "Stretch", { 10.0f, 2000.0f, 1.0f, 0.35f }, 300.0f);
    addParameter ("FEEDBACK", "Feedback", { 0.0f, 120.0f, 0.1f, 1.0f }, 40.0f);

    return layout;
}

const juce::String FernovaleAudioProcessor::getName() const
{
    return "FERNOVALE";
}

void FernovaleAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The block size is not used; sizing for the larger channel count gives every buffer channel
    // its own engine state.
    engine.prepare (sampleRate, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
}

void FernovaleAudioProcessor::releaseResources()
{
}

void FernovaleAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // Output channels beyond the inputs are zeroed before the engine reads the buffer; with the
    // matching layouts accepted below, the loop runs zero times.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // A multiplication, not a division by 100: the two differ in the last bit.
    const auto warp = warpValue->load() * 0.01f;
    const auto stretchMs = stretchValue->load();
    // Feedback reaches 1.2 at the top of its 0 to 120 range.
    const auto feedback = feedbackValue->load() * 0.01f;

    engine.process (buffer, warp, stretchMs, feedback);

    // Clipping comes after the engine, on every channel the buffer holds.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        SoftClipper::process (buffer.getWritePointer (channel), numSamples);
}

double FernovaleAudioProcessor::getTailLengthSeconds() const
{
    return 2.0;
}

bool FernovaleAudioProcessor::acceptsMidi() const
{
    return false;
}

bool FernovaleAudioProcessor::producesMidi() const
{
    return false;
}

bool FernovaleAudioProcessor::hasEditor() const
{
    return true;
}

int FernovaleAudioProcessor::getNumPrograms()
{
    return 1;
}

int FernovaleAudioProcessor::getCurrentProgram()
{
    return 0;
}

void FernovaleAudioProcessor::setCurrentProgram (int)
{
}

const juce::String FernovaleAudioProcessor::getProgramName (int)
{
    return {};
}

void FernovaleAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void FernovaleAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    // If the tree cannot be turned into XML, destData is left unchanged.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void FernovaleAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // An invalid result from the reader leaves the current parameter state untouched.
    if (const auto restored = SavedStateReader::read (data, sizeInBytes, parameters); restored.isValid())
        parameters.replaceState (restored);
}

bool FernovaleAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    // For example mono in with stereo out is rejected, as is any output other than mono or stereo.
    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper takes ownership of the returned processor.
    return new FernovaleAudioProcessor();
}
