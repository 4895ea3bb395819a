/*
 * Builds and compares multichannel test signals: noise makes reproducible input, slice and append
 * cut it into blocks and join them back, and sameSamples compares results exactly.
 */
#include "HostSignals.h"

namespace host
{
Channels noise (size_t numChannels, size_t numSamples, float amplitude, std::uint32_t seed)
{
    Channels channels (numChannels, std::vector<float> (numSamples));

    for (auto& channel : channels)
    {
        for (auto& sample : channel)
        {
            // The seed carries over between channels, so each channel continues the sequence and
            // differs from the others.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits over 2^24 lie in [0, 1), which maps to [-1, 1) before scaling. The
            // largest value, 16777215, gives just under amplitude.
            sample = (static_cast<float> (seed >> 8) / 16777216.0f * 2.0f - 1.0f) * amplitude;
        }
    }

    return channels;
}

Channels slice (const Channels& signal, size_t start, size_t length)
{
    Channels part;

    // start + length must fit inside every channel.
    for (const auto& channel : signal)
        part.emplace_back (channel.begin() + static_cast<std::ptrdiff_t> (start),
                           channel.begin() + static_cast<std::ptrdiff_t> (start + length));

    return part;
}

void append (Channels& signal, const Channels& part)
{
    // The first append into an empty signal gives it the part's channel count.
    signal.resize (part.size());

    for (size_t channel = 0; channel < part.size(); ++channel)
        signal[channel].insert (signal[channel].end(), part[channel].begin(), part[channel].end());
}

::testing::AssertionResult sameSamples (const Channels& actual, const Channels& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " channels instead of " << expected.size();

    for (size_t channel = 0; channel < expected.size(); ++channel)
    {
        if (actual[channel].size() != expected[channel].size())
            return ::testing::AssertionFailure() << "channel " << channel << " has " << actual[channel].size()
                                                 << " samples instead of " << expected[channel].size();

        for (size_t i = 0; i < expected[channel].size(); ++i)
            if (! (actual[channel][i] == expected[channel][i]))
                return ::testing::AssertionFailure() << "channel " << channel << ", sample " << i << ": "
                                                     << actual[channel][i] << " instead of " << expected[channel][i];
    }

    return ::testing::AssertionSuccess();
}
} // namespace host
