/*
 * Implements an in-memory byte stream for state transfers: a vector of bytes and one position
 * shared by read, write, seek and tell. Writing grows the vector as needed; seeking may move past
 * the end, where reads return nothing and the next write zero-fills the gap.
 */
#include "HostMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace host
{
using namespace Steinberg;

HostMemoryStream::HostMemoryStream (std::vector<std::uint8_t> initialContent)
    : bytes (std::move (initialContent))
{
}

tresult PLUGIN_API HostMemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // A null buffer is accepted only for a request of zero bytes.
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    // Clamped to 0 when seek has left the position past the end. Example: with 10 bytes at
    // position 8, asking for 5 gives count 2 and position 10; a further read gives 0 and still
    // kResultOk.
    const auto available = std::max<int64> (0, static_cast<int64> (bytes.size()) - position);
    const auto count = static_cast<int32> (std::min<int64> (numBytes, available));

    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, static_cast<size_t> (count));

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = count;

    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    // Example: at position 12 of 10 bytes, writing 4 resizes the vector to 16, and bytes 10 and 11
    // become zero.
    const auto end = static_cast<size_t> (position) + static_cast<size_t> (numBytes);

    if (end > bytes.size())
        bytes.resize (end);

    if (numBytes > 0)
        std::memcpy (bytes.data() + position, buffer, static_cast<size_t> (numBytes));

    position += numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    int64 target = pos;

    if (mode == kIBSeekCur)
        target += position;
    else if (mode == kIBSeekEnd)
        target += static_cast<int64> (bytes.size());
    else if (mode != kIBSeekSet)
        return kInvalidArgument;

    // A negative target leaves the position unchanged; a target past the end is allowed.
    if (target < 0)
        return kInvalidArgument;

    position = target;

    if (result != nullptr)
        *result = position;

    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = position;
    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::getStreamSize (int64& size)
{
    size = static_cast<int64> (bytes.size());
    return kResultOk;
}

tresult PLUGIN_API HostMemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // The position is not moved, so shrinking the stream can leave it past the end.
    bytes.resize (static_cast<size_t> (size));
    return kResultOk;
}
} // namespace host
