#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace host
{
// Deterministic noise in [-amplitude, amplitude), different per channel.
Channels noise (size_t numChannels, size_t numSamples, float amplitude, std::uint32_t seed);

Channels slice (const Channels& signal, size_t start, size_t length);
void append (Channels& signal, const Channels& part);

// Sample-exact comparison; reports the first difference only.
::testing::AssertionResult sameSamples (const Channels& actual, const Channels& expected);
} // namespace host
