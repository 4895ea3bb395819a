/*
 * Holds parameter changes as a host passes them to processing: one value queue per parameter ID,
 * in the order the IDs were first added, each queue keeping its points in the order they arrived.
 */
#include "HostParameterChanges.h"

namespace host
{
using namespace Steinberg;

int32 PLUGIN_API HostParamValueQueue::getPointCount()
{
    return static_cast<int32> (points.size());
}

tresult PLUGIN_API HostParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;

    sampleOffset = points[static_cast<size_t> (index)].first;
    value = points[static_cast<size_t> (index)].second;
    return kResultTrue;
}

tresult PLUGIN_API HostParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are appended, not sorted by sample offset; index is the new point's position.
    index = getPointCount();
    points.emplace_back (sampleOffset, value);
    return kResultTrue;
}

void HostParameterChanges::set (Vst::ParamID id, Vst::ParamValue normalised)
{
    int32 queueIndex = 0;
    int32 pointIndex = 0;
    // Every point goes at sample offset 0; setting the same ID again adds a second point to its
    // queue rather than replacing the first.
    addParameterData (id, queueIndex)->addPoint (0, normalised, pointIndex);
}

int32 PLUGIN_API HostParameterChanges::getParameterCount()
{
    return static_cast<int32> (queues.size());
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::getParameterData (int32 index)
{
    // An out-of-range index gives null rather than an error.
    if (index < 0 || index >= getParameterCount())
        return nullptr;

    return queues[static_cast<size_t> (index)].get();
}

Vst::IParamValueQueue* PLUGIN_API HostParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A linear search keeps one queue per ID: an ID already present gets its existing queue and
    // index back.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = static_cast<int32> (i);
            return queues[i].get();
        }
    }

    index = getParameterCount();
    queues.push_back (owned (new HostParamValueQueue (id)));
    return queues.back().get();
}
} // namespace host
