/*
 * Records each beginEdit, performEdit and endEdit from the controller as a Call, in order, and
 * answers kResultOk. Begin and end calls carry value 0. numEdits counts only performEdit entries.
 * everyEditInsideAGesture replays a recorded list and tracks open gestures per parameter, stopping
 * at the first call that breaks a gesture.
 */
#include "HostEditRecorder.h"

#include <algorithm>
#include <set>

namespace host
{
using namespace Steinberg;

tresult PLUGIN_API HostEditRecorder::beginEdit (Vst::ParamID id)
{
    recorded.push_back ({ Kind::begin, id, 0.0 });
    return kResultOk;
}

tresult PLUGIN_API HostEditRecorder::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    recorded.push_back ({ Kind::perform, id, value });
    return kResultOk;
}

tresult PLUGIN_API HostEditRecorder::endEdit (Vst::ParamID id)
{
    recorded.push_back ({ Kind::end, id, 0.0 });
    return kResultOk;
}

int HostEditRecorder::numEdits() const
{
    return static_cast<int> (std::count_if (recorded.begin(), recorded.end(),
                                            [] (const Call& c) { return c.kind == Kind::perform; }));
}

::testing::AssertionResult everyEditInsideAGesture (const std::vector<HostEditRecorder::Call>& calls)
{
    // A multiset, so repeated beginEdit of one id needs as many endEdit calls. For example, begin
    // 5, begin 5, end 5 leaves 5 open: a later performEdit 5 passes, but the final check fails.
    std::multiset<Vst::ParamID> open;

    for (size_t i = 0; i < calls.size(); ++i)
    {
        const auto& call = calls[i];

        switch (call.kind)
        {
            case HostEditRecorder::Kind::begin:
                open.insert (call.id);
                break;

            case HostEditRecorder::Kind::perform:
                if (open.count (call.id) == 0)
                    return ::testing::AssertionFailure() << "call " << i << ": performEdit (" << call.id << ", "
                                                         << call.value << ") outside a gesture of its parameter";
                break;

            case HostEditRecorder::Kind::end:
                // Erasing through the iterator removes one entry only; erasing by key would close
                // every open gesture of that id.
                if (const auto found = open.find (call.id); found != open.end())
                    open.erase (found);
                else
                    return ::testing::AssertionFailure() << "call " << i << ": endEdit (" << call.id
                                                         << ") without a beginEdit";
                break;
        }
    }

    // Only the smallest still-open id is named.
    if (! open.empty())
        return ::testing::AssertionFailure() << "gesture of parameter " << *open.begin() << " never ended";

    return ::testing::AssertionSuccess();
}
} // namespace host
