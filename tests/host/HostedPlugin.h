#pragma once

#include "public.sdk/source/vst/hosting/module.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host
{
using Bytes = std::vector<std::uint8_t>;
using Channels = std::vector<std::vector<float>>;

class HostParameterChanges;

// The bundle is loaded once per test process, before the first test.
bool loadModule (const std::string& bundlePath, std::string& error);
void unloadModule();
const std::string& modulePath();

const VST3::Hosting::PluginFactory& factory();
Steinberg::FUnknown* hostContext();

std::string toUtf8 (const Steinberg::Vst::TChar* text);
std::u16string toUtf16 (const std::string& text);

// The class the factory lists under this category; fails the test if there is none.
VST3::Hosting::ClassInfo classOfCategory (const std::string& category);

// One plug-in instance as a host holds it: component and controller created
// from the factory, initialised with the host context and connected.
class PluginInstance
{
public:
    PluginInstance();
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    bool isComplete() const;

    Steinberg::Vst::IComponent& component() const          { return *componentPart; }
    Steinberg::Vst::IAudioProcessor& processor() const     { return *processorPart; }
    Steinberg::Vst::IEditController& controller() const    { return *controllerPart; }

    // Host order: arrangement, bus activation, setupProcessing, setActive, setProcessing.
    bool startProcessing (double sampleRate, Steinberg::int32 maxBlockSize,
                          Steinberg::Vst::SpeakerArrangement arrangement);
    void stopProcessing();

    // One process call with separate input and output buffers; the changes
    // (if any) travel with the block, as a host sends automation.
    Channels process (const Channels& input, HostParameterChanges* changes = nullptr);

    // A process call without audio, as hosts flush parameter changes.
    void flushChanges (HostParameterChanges& changes);

    Bytes getState() const;
    // As a host restores a project: component first, then the controller.
    Steinberg::tresult setState (const Bytes& state) const;

private:
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPart;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPart;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPart;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    bool connected = false, processing = false;
};

// The text a host shows for a parameter at a normalised value.
std::string parameterText (Steinberg::Vst::IEditController& controller,
                           Steinberg::Vst::ParamID id,
                           Steinberg::Vst::ParamValue normalised);
} // namespace host
