#ifndef READCORE_ENGINE_FOUNDATION_IO_FORWARDSEEK_H
#define READCORE_ENGINE_FOUNDATION_IO_FORWARDSEEK_H

class InputStream;

// Seeking for the streams that can only decode forward (zip members, gzip files). `stream` is open and stands at
// `currentOffset` (the bytes it has delivered); the target is `offset` from the start (absoluteOffset true) or
// from `currentOffset`. Forward, the bytes in between are read into nowhere in pieces of 64 KiB, stopping early
// when the data ends. Backward, the stream is reopened (open() restarts it from the beginning) and read forward
// to the target; when the reopen fails nothing more happens, and a target before the start leaves the stream at
// its start.
// Thread-safety: that of the stream.
void seekByReading(InputStream& stream, long long currentOffset, int offset, bool absoluteOffset);

#endif // READCORE_ENGINE_FOUNDATION_IO_FORWARDSEEK_H
