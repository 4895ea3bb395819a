#include "SoftClipper.h"

namespace
{
// GCC and Clang disagree on how other files may call a function that is
// compiled twice, so the twice-compiled loop stays inside this file.
FERNOVALE_VECTORISED void clipInPlace (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = SoftClipper::apply (samples[i]);
}
} // namespace

void SoftClipper::process (float* samples, int numSamples) noexcept
{
    clipInPlace (samples, numSamples);
}
