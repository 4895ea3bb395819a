#pragma once

#include "HostedPlugin.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <optional>
#include <vector>

namespace host
{
class HostParameterChanges;

// A host's calls for one activation, made one by one so that a test can leave
// one out or add one: bus arrangement and activation, setupProcessing when a
// block size is given, setActive and setProcessing.
bool activate (PluginInstance& instance, Steinberg::Vst::SpeakerArrangement arrangement,
               std::optional<Steinberg::int32> maxBlockSize, double sampleRate);
void deactivate (PluginInstance& instance);

// The buffers of one process call, separate input and output channels, made
// before the call so that the call itself is all that runs in it. The output
// starts at a fill value, which shows whether the plug-in wrote there.
class HostBlock
{
public:
    HostBlock (const Channels& input, float outputFill);

    HostBlock (const HostBlock&) = delete;
    HostBlock& operator= (const HostBlock&) = delete;

    Steinberg::tresult processWith (Steinberg::Vst::IAudioProcessor& processor,
                                    HostParameterChanges* changes = nullptr);

    // A host that states a sample count its buffers do not have.
    void claimNumSamples (Steinberg::int32 numSamples)  { data.numSamples = numSamples; }

    const Channels& input() const   { return inputs; }
    const Channels& output() const  { return outputs; }

private:
    Channels inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    Steinberg::Vst::ProcessData data;
};
} // namespace host
