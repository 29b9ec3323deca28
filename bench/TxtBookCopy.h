#ifndef READCORE_BENCH_TXTBOOKCOPY_H
#define READCORE_BENCH_TXTBOOKCOPY_H

#include <string>

// A TXT book as the shelf stores it before the reader ever opens it: a file in UTF-8 without byte-order mark. A
// book that is UTF-8 already is used where it lies; any other (a byte-order mark, UTF-16, or the local multi-byte
// encoding, read as GB18030) is decoded and written to `folder` under its own file name, line by line, each line
// trimmed of white space at both ends and ended by a line feed (a UTF-8 book with a byte-order mark is copied
// without the mark): the shelf's own judgement of the encoding and its own conversion, as when a book is added.
// Thread-safety: an object is used by one thread.
class TxtBookCopy
{
public:
    TxtBookCopy() = default;
    TxtBookCopy(const TxtBookCopy&) = delete;
    TxtBookCopy& operator=(const TxtBookCopy&) = delete;

    // Prepares `path` in `folder` (which exists). False, with *error set, when the book cannot be read or the copy
    // cannot be written.
    bool prepare(const std::string& path, const std::string& folder, std::string* error);

    // The file the engine reads: the book itself or its UTF-8 copy.
    const std::string& path() const { return m_path; }
    // "UTF-8", "UTF-8 with byte-order mark", "UTF-16LE", "UTF-16BE" or "GB18030".
    const std::string& encoding() const { return m_encoding; }
    // Whether the engine reads a converted copy rather than the book.
    bool converted() const { return m_converted; }
    // Milliseconds the conversion took (0 when nothing was converted). The shelf pays it once, when the book is
    // added, not at any opening.
    double conversionMs() const { return m_conversionMs; }

private:
    std::string m_path;
    std::string m_encoding;
    bool m_converted = false;
    double m_conversionMs = 0;
};

#endif // READCORE_BENCH_TXTBOOKCOPY_H
