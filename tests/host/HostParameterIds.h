#pragma once

#include "pluginterfaces/vst/vsttypes.h"

namespace host
{
// The client derives a parameter's ID from its identifier: the 32-bit string
// hash (hash = 31 × hash + character) with bit 31 cleared.
inline Steinberg::Vst::ParamID idFromIdentifier (const char* identifier)
{
    Steinberg::uint32 hash = 0;

    for (auto* c = identifier; *c != 0; ++c)
        hash = 31u * hash + static_cast<unsigned char> (*c);

    return hash & 0x7fffffffu;
}

inline const Steinberg::Vst::ParamID warpId = idFromIdentifier ("WARP");
inline const Steinberg::Vst::ParamID stretchId = idFromIdentifier ("STRETCH");
inline const Steinberg::Vst::ParamID feedbackId = idFromIdentifier ("FEEDBACK");

// The client's own bypass parameter has a fixed ID: "byps" read as a big-endian word.
inline constexpr Steinberg::Vst::ParamID bypassId = 1652125811;
static_assert (bypassId == ('b' << 24 | 'y' << 16 | 'p' << 8 | 's'));
} // namespace host
