#ifndef READCORE_ENGINE_FOUNDATION_IO_INPUTSTREAMDECORATOR_H
#define READCORE_ENGINE_FOUNDATION_IO_INPUTSTREAMDECORATOR_H

#include <memory>

#include "engine/foundation/io/InputStream.h"

// Keeps a read position of its own over a stream it owns: every read and seek first puts the base stream back
// at this decorator's offset, so another user moving the base stream does not disturb it. The archive readers
// use it over the archive's stream.
// Thread-safety: like every stream, one thread at a time. Owns the base stream and deletes it.
class InputStreamDecorator : public InputStream
{
public:
    explicit InputStreamDecorator(std::unique_ptr<InputStream> base); // base must not be null
    ~InputStreamDecorator() override;

    // Opens the base stream; this decorator's offset becomes the base stream's offset.
    [[nodiscard]] bool open() override;
    void close() override;
    // Seeks the base to this decorator's offset, reads from it, and takes its new offset.
    int read(char* buffer, int maxSize) override;
    // Seeks the base absolutely to `offset`, or to this decorator's offset + `offset`, and takes its offset.
    void seek(int offset, bool absoluteOffset) override;
    int offset() override;
    // The base stream's size.
    int size() override;

private:
    const std::unique_ptr<InputStream> m_base;
    int m_offset = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_INPUTSTREAMDECORATOR_H
