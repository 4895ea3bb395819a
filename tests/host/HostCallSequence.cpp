/*
 * Implements the host's activation helpers and the buffers of one process call. activate sets the
 * same arrangement on input and output, activates both audio buses, calls setupProcessing when a
 * block size is given, then setActive and setProcessing. It returns false at the first call that
 * fails and skips the rest. HostBlock points a ProcessData at its own channel copies once, so
 * processWith only attaches the changes and calls process.
 */
#include "HostCallSequence.h"

#include "HostParameterChanges.h"

namespace host
{
using namespace Steinberg;

bool activate (PluginInstance& instance, Vst::SpeakerArrangement arrangement,
               std::optional<int32> maxBlockSize, double sampleRate)
{
    auto input = arrangement;
    auto output = arrangement;

    if (instance.processor().setBusArrangements (&input, 1, &output, 1) != kResultTrue)
        return false;

    // Only bus index 0 is activated in each direction.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
        if (instance.component().activateBus (Vst::kAudio, direction, 0, true) != kResultTrue)
            return false;

    if (maxBlockSize.has_value())
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, *maxBlockSize, sampleRate };

        if (instance.processor().setupProcessing (setup) != kResultTrue)
            return false;
    }

    return instance.component().setActive (true) == kResultOk
        && instance.processor().setProcessing (true) == kResultOk;
}

void deactivate (PluginInstance& instance)
{
    // Processing stops before the component is deactivated, the reverse of activate's order; both
    // results are ignored.
    instance.processor().setProcessing (false);
    instance.component().setActive (false);
}

// There is one output channel per input channel, each as long as the first input channel and
// filled with outputFill. Empty input gives no channels and numSamples 0.
HostBlock::HostBlock (const Channels& input, float outputFill)
    : inputs (input),
      outputs (input.size(), std::vector<float> (input.empty() ? 0 : input.front().size(), outputFill))
{
    // The pointers go into the member vectors, whose buffers stay put because HostBlock cannot be
    // copied or assigned.
    for (size_t channel = 0; channel < inputs.size(); ++channel)
    {
        inputPointers.push_back (inputs[channel].data());
        outputPointers.push_back (outputs[channel].data());
    }

    inputBus.numChannels = static_cast<int32> (inputs.size());
    inputBus.channelBuffers32 = inputPointers.data();
    outputBus.numChannels = static_cast<int32> (outputs.size());
    outputBus.channelBuffers32 = outputPointers.data();

    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = input.empty() ? 0 : static_cast<int32> (input.front().size());
    // There is exactly one bus each way, matching the single-bus arrangements that activate sets.
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
}

tresult HostBlock::processWith (Vst::IAudioProcessor& processor, HostParameterChanges* changes)
{
    // Assigned on every call, so a null argument clears the changes from an earlier call instead
    // of sending them again.
    data.inputParameterChanges = changes;
    return processor.process (data);
}
} // namespace host
