#ifndef READCORE_ENGINE_FOUNDATION_IO_INPUTSTREAM_H
#define READCORE_ENGINE_FOUNDATION_IO_INPUTSTREAM_H

// A readable stream of bytes: a plain file, an archive member, a decoded gzip file, a style sheet without its
// comments. Users follow one order: obtain the stream (from File or FSManager; it is not open yet), open() it,
// read, seek and ask offset() or size() any number of times, close() it, delete it. Deleting an open stream
// closes it, and open() on an open stream restarts it from the beginning.
//
// Offsets and sizes are byte counts of this stream's own (decoded) content, as int: positions beyond
// 2 GiB - 1 cannot be expressed and are reported as 2147483647 (see each implementation).
// Thread-safety: a stream belongs to one thread at a time; nothing is locked. Two streams over the same file
// are independent.
class InputStream
{
public:
    InputStream() = default;
    virtual ~InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Prepares reading from the start. False when the stream cannot be read; it then stays closed.
    [[nodiscard]] virtual bool open() = 0;
    virtual void close() = 0;

    // Copies up to maxSize bytes into `buffer` and returns how many arrived: fewer than asked (0 at the end)
    // means the data ended. With a null buffer the stream skips up to maxSize bytes instead and returns the
    // distance it moved. A skip is no promise that the bytes exist: some streams may move past the end (see
    // each implementation), so a caller never counts a skip as data read. A closed stream returns 0.
    virtual int read(char* buffer, int maxSize) = 0;

    // Moves to `offset` from the start (absoluteOffset true) or from the current offset (false; negative
    // values go back).
    virtual void seek(int offset, bool absoluteOffset) = 0;

    // The current offset in bytes.
    virtual int offset() = 0;

    // The total size in bytes, or 0 when the stream cannot tell.
    virtual int size() = 0;
};

#endif // READCORE_ENGINE_FOUNDATION_IO_INPUTSTREAM_H
