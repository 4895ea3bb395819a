#pragma once

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <vector>

namespace host
{
// The host's component handler: records the edit calls that the controller
// makes, in order, as a host records automation and undo steps from them.
class HostEditRecorder final : public Steinberg::U::Implements<Steinberg::U::Directly<Steinberg::Vst::IComponentHandler>>
{
public:
    enum class Kind { begin, perform, end };

    struct Call
    {
        Kind kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32) override { return Steinberg::kResultOk; }

    const std::vector<Call>& calls() const noexcept { return recorded; }
    void clear() { recorded.clear(); }

    int numEdits() const;

private:
    std::vector<Call> recorded;
};

// Whether every performEdit lies between a beginEdit and an endEdit of its own
// parameter, and every gesture that began has ended.
::testing::AssertionResult everyEditInsideAGesture (const std::vector<HostEditRecorder::Call>& calls);
} // namespace host
