#ifndef READCORE_ENGINE_FOUNDATION_ZIP_RAWINFLATER_H
#define READCORE_ENGINE_FOUNDATION_ZIP_RAWINFLATER_H

#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

class InputStream;

// Inflates raw deflate data (no zlib or gzip wrapper) read from a source stream, for zip members and gzip
// files. The source is read in pieces of at most 2048 bytes and never beyond the input budget; each piece is
// inflated whole into a 32768-byte output buffer, and what it produced waits until it is asked for. So the
// memory held is bounded by what one piece can inflate to (about 2 MiB), whatever the data claims or how much
// it expands.
//
// When the deflate data ends, the source is moved back over the input that was read but not used, so it stands
// on the first byte after the compressed data, and nothing more is read. Corrupt data: what was inflated before
// the fault is delivered, then the rest of the budget is read through without producing more.
// Thread-safety: one thread at a time. The source is borrowed for each call only.
class RawInflater
{
public:
    static constexpr uint32_t kUnbounded = 0xFFFFFFFFu; // budget: read until the data or the source ends
    static constexpr int kInputSize = 2048;
    static constexpr int kOutputSize = 32768;

    // `inputBudget`: how many compressed bytes may be read from the source at most, or kUnbounded.
    explicit RawInflater(uint32_t inputBudget);
    ~RawInflater();
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    // Starts again as if newly made with `inputBudget`, keeping its buffers and its zlib state's memory.
    void reset(uint32_t inputBudget);
    // Hands the last `count` delivered bytes out again when they are still in the pending bytes (a reader that
    // looked at a document's first bytes and goes back to its start); false, and nothing changed, otherwise.
    bool unread(uint32_t count);

    // Delivers up to maxSize inflated bytes into `destination`, or drops them when `destination` is null, and
    // returns how many: fewer than asked only when the data, the budget or the source has ended (0 at the end).
    // `source` is read from its current offset; it must support relative seeks back over the last piece read.
    int read(InputStream* source, char* destination, int maxSize);

private:
    // Reads one piece of input and inflates it into the pending bytes. False when no input could be read.
    bool fill(InputStream* source);

    z_stream m_stream;
    bool m_initialised = false;
    uint32_t m_budget;
    // Left uninitialised: only bytes read or inflated into them are used. A book opens an inflater per member it
    // reads, and clearing 34 KiB each time cost more than inflating a small member.
    const std::unique_ptr<unsigned char[]> m_input;
    const std::unique_ptr<unsigned char[]> m_output;
    std::vector<char> m_pending; // inflated, not yet delivered: m_pending[m_pendingStart..]
    std::size_t m_pendingStart = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_ZIP_RAWINFLATER_H
