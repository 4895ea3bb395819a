/*
 * Keeps one loaded module and one host application in file-level state, and wraps a plug-in's
 * component and controller the way a host holds them. loadModule has to succeed before factory,
 * classOfCategory or any PluginInstance is used. unloadModule comes after every instance is gone,
 * because instances still call into the module's code. A PluginInstance creates and initialises
 * the component, then the controller, then connects the two; its destructor undoes this in
 * reverse.
 */
#include "HostedPlugin.h"

#include "HostMemoryStream.h"
#include "HostParameterChanges.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "public.sdk/source/vst/utility/stringconvert.h"

#include <gtest/gtest.h>

#include <memory>

namespace host
{
using namespace Steinberg;

namespace
{
VST3::Hosting::Module::Ptr loadedModule;
std::string loadedPath;

// The SDK's host application answers the plug-in's requests for messages and
// attribute lists, which the controller uses to reach the component.
std::unique_ptr<Vst::HostApplication> hostApplication;
} // namespace

bool loadModule (const std::string& bundlePath, std::string& error)
{
    // The host application exists before the factory is given it as context below; each call
    // replaces the previous one.
    hostApplication = std::make_unique<Vst::HostApplication>();
    loadedModule = VST3::Hosting::Module::create (bundlePath, error);

    // On failure error holds the reason and loadedPath keeps its previous value.
    if (loadedModule == nullptr)
        return false;

    loadedPath = bundlePath;
    loadedModule->getFactory().setHostContext (hostContext());
    return true;
}

void unloadModule()
{
    loadedModule.reset();
    hostApplication.reset();
}

const std::string& modulePath()
{
    return loadedPath;
}

const VST3::Hosting::PluginFactory& factory()
{
    // Only valid after a successful loadModule, since loadedModule is dereferenced without a
    // check.
    return loadedModule->getFactory();
}

FUnknown* hostContext()
{
    // The cast picks the IHostApplication base, so the FUnknown pointer handed out is unambiguous;
    // it is null before loadModule.
    return static_cast<Vst::IHostApplication*> (hostApplication.get());
}

std::string toUtf8 (const Vst::TChar* text)
{
    return Vst::StringConvert::convert (text);
}

std::u16string toUtf16 (const std::string& text)
{
    return Vst::StringConvert::convert (text);
}

VST3::Hosting::ClassInfo classOfCategory (const std::string& category)
{
    for (const auto& info : factory().classInfos())
        if (info.category() == category)
            return info;

    // ADD_FAILURE does not stop the test, so the caller goes on with an empty ClassInfo.
    ADD_FAILURE() << "the factory lists no class of category \"" << category << "\"";
    return {};
}

//==============================================================================
PluginInstance::PluginInstance()
{
    componentPart = factory().createInstance<Vst::IComponent> (classOfCategory (kVstAudioEffectClass).ID());

    // A component that fails to initialise is dropped, so the destructor never terminates it and
    // isComplete reports false.
    if (componentPart == nullptr || componentPart->initialize (hostContext()) != kResultOk)
    {
        componentPart = nullptr;
        return;
    }

    // The processor is a second interface of the component object; if it is absent this is null
    // and isComplete reports false.
    processorPart = U::cast<Vst::IAudioProcessor> (componentPart);

    TUID controllerId {};

    // Without a controller class the component stays initialised and is still terminated by the
    // destructor.
    if (componentPart->getControllerClassId (controllerId) != kResultOk)
        return;

    controllerPart = factory().createInstance<Vst::IEditController> (VST3::UID::fromTUID (controllerId));

    if (controllerPart == nullptr || controllerPart->initialize (hostContext()) != kResultOk)
    {
        controllerPart = nullptr;
        return;
    }

    componentConnection = U::cast<Vst::IConnectionPoint> (componentPart);
    controllerConnection = U::cast<Vst::IConnectionPoint> (controllerPart);

    // Both directions must connect. Evaluation stops at the first failure, and then connected
    // stays false and the destructor skips disconnecting.
    connected = componentConnection != nullptr && controllerConnection != nullptr
             && componentConnection->connect (controllerConnection) == kResultOk
             && controllerConnection->connect (componentConnection) == kResultOk;
}

PluginInstance::~PluginInstance()
{
    // Teardown runs in reverse of setup: processing off, disconnect, then controller before
    // component.
    stopProcessing();

    if (connected)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    if (controllerPart != nullptr)
        controllerPart->terminate();

    if (componentPart != nullptr)
        componentPart->terminate();
}

bool PluginInstance::isComplete() const
{
    return componentPart != nullptr && processorPart != nullptr && controllerPart != nullptr && connected;
}

bool PluginInstance::startProcessing (double sampleRate, int32 maxBlockSize, Vst::SpeakerArrangement arrangement)
{
    auto input = arrangement;
    auto output = arrangement;

    // The one arrangement is used for both the single input and the single output bus, for example
    // stereo in and stereo out.
    if (processorPart->setBusArrangements (&input, 1, &output, 1) != kResultTrue)
        return false;

    // Buses start inactive; a host switches on those that ask for it.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        for (int32 index = 0; index < componentPart->getBusCount (Vst::kAudio, direction); ++index)
        {
            Vst::BusInfo info {};

            // Only buses flagged kDefaultActive are switched on; a bus whose info cannot be read
            // is skipped rather than failing the start.
            if (componentPart->getBusInfo (Vst::kAudio, direction, index, info) == kResultOk
                && (info.flags & Vst::BusInfo::kDefaultActive) != 0
                && componentPart->activateBus (Vst::kAudio, direction, index, true) != kResultTrue)
                return false;
        }
    }

    // Fields in order: process mode, sample size, largest block and sample rate.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };

    if (processorPart->setupProcessing (setup) != kResultTrue)
        return false;

    if (componentPart->setActive (true) != kResultOk)
        return false;

    processing = processorPart->setProcessing (true) == kResultOk;
    return processing;
}

void PluginInstance::stopProcessing()
{
    if (! processing)
        return;

    processorPart->setProcessing (false);
    componentPart->setActive (false);
    processing = false;
}

Channels PluginInstance::process (const Channels& input, HostParameterChanges* changes)
{
    // Copied because the buffers take non-const pointers and the plug-in may write into its
    // inputs; the caller's data stays untouched.
    auto inputCopy = input;
    const auto numChannels = static_cast<int32> (input.size());
    const auto numSamples = input.empty() ? 0 : static_cast<int32> (input.front().size());
    // Output has the input's shape, zero-filled. numSamples is taken from the first channel, so
    // two channels of 512 give 512; empty input gives no channels and no samples.
    Channels output (input.size(), std::vector<float> (static_cast<size_t> (numSamples), 0.0f));

    std::vector<float*> inputPointers, outputPointers;

    for (size_t channel = 0; channel < input.size(); ++channel)
    {
        inputPointers.push_back (inputCopy[channel].data());
        outputPointers.push_back (output[channel].data());
    }

    Vst::AudioBusBuffers inputBus, outputBus;
    inputBus.numChannels = numChannels;
    inputBus.channelBuffers32 = inputPointers.data();
    outputBus.numChannels = numChannels;
    outputBus.channelBuffers32 = outputPointers.data();

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = changes;

    EXPECT_EQ (processorPart->process (data), kResultOk);
    return output;
}

void PluginInstance::flushChanges (HostParameterChanges& changes)
{
    // With no samples and no buses the call carries only the parameter changes.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.inputParameterChanges = &changes;
    EXPECT_EQ (processorPart->process (data), kResultOk);
}

Bytes PluginInstance::getState() const
{
    // owned adopts the new stream's reference, so the stream is released when this function
    // returns.
    const auto stream = owned (new HostMemoryStream());
    EXPECT_EQ (componentPart->getState (stream), kResultOk);
    return stream->content();
}

tresult PluginInstance::setState (const Bytes& state) const
{
    const auto stream = owned (new HostMemoryStream (state));
    const auto result = componentPart->setState (stream);

    // Reading by the component moved the position, so the stream is rewound for the controller to
    // read the same bytes. The controller's result is ignored; only the component's is returned.
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    controllerPart->setComponentState (stream);
    return result;
}

std::string parameterText (Vst::IEditController& controller, Vst::ParamID id, Vst::ParamValue normalised)
{
    // Zero-initialised so the result is empty text if the call fails.
    Vst::String128 text {};
    EXPECT_EQ (controller.getParamStringByValue (id, normalised, text), kResultOk);
    return toUtf8 (text);
}
} // namespace host
