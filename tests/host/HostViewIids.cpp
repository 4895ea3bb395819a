// The SDK in the JUCE tree defines the IDs of the view interfaces nowhere; a
// host that implements or asks for some of them has to.
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (Linux::IRunLoop)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
} // namespace Steinberg
