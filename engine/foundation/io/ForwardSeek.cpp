/*
 * Emulates seeking on forward-only streams by skipping bytes with null-buffer reads, reopening
 * first when the target lies behind.
 */
#include "engine/foundation/io/ForwardSeek.h"

#include <algorithm>

#include "engine/foundation/io/InputStream.h"

namespace {

constexpr int kSkipPiece = 65536;

} // namespace

void seekByReading(InputStream& stream, long long currentOffset, int offset, bool absoluteOffset)
{
    long long distance = absoluteOffset ? offset - currentOffset : offset;
    if (distance == 0) {
        return;
    }
    if (distance < 0) {
        if (!stream.open()) {
            return;
        }
        // After the reopen the stream is at 0, so distance becomes the absolute target: at 100,
        // seek(-30, false) reads 70.
        distance += currentOffset;
    }
    while (distance > 0) {
        const int skipped = stream.read(nullptr, static_cast<int>(std::min<long long>(distance, kSkipPiece)));
        if (skipped <= 0) {
            return;
        }
        distance -= skipped;
    }
}
