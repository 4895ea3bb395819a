#include "SoftClipper.h"

FERNOVALE_VECTORISED void SoftClipper::process (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = apply (samples[i]);
}
