// The SDK in the JUCE tree defines the IDs of the view interfaces nowhere; a
// host that implements some of them has to.
#include "pluginterfaces/gui/iplugview.h"

namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (Linux::IRunLoop)
} // namespace Steinberg
