#ifndef READCORE_ENGINE_FORMATS_PAGINATION_PARSEPARAMETER_H
#define READCORE_ENGINE_FORMATS_PAGINATION_PARSEPARAMETER_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/formats/pagination/BookParser.h"
#include "engine/formats/pagination/BookReader.h"
#include "engine/foundation/xhtml/XHTMLParser.h"

class AbstractBookFile;
class BookModel;
class ClientService;

// What one pagination direction works with: its book parser, book reader and XHTML parser (owned; made once per
// opened book), the settings of the current parse and the direction's outcome. The parse work service owns one
// per direction.
// Thread-safety: filled by the parse's own thread before the direction's thread starts, used by that thread
// alone while it runs, and read by the parse's own thread after it was joined.
struct ParseParameter
{
    ParseParameter() = default;
    ParseParameter(const ParseParameter&) = delete;
    ParseParameter& operator=(const ParseParameter&) = delete;

    bool verbose = false;
    std::string errorMessage; // the direction's failure text
    std::shared_ptr<BookModel> bookModel; // kept alive while the components use it
    // Declared in this order so that each is destroyed before what it borrows.
    std::unique_ptr<BookParser> bookParser;
    std::unique_ptr<BookReader> bookReader;
    std::unique_ptr<XHTMLParser> xhtmlParser;
    ClientService* clientService = nullptr; // borrowed
    AbstractBookFile* abstractBookFile = nullptr; // borrowed; null for EPUB
    bool recordModel = false;
    bool success = true;
    int32_t startBlockIndex = 0;
    int64_t currentNumber = 0; // the target position number
    std::string filePrefix;
    std::string anchor; // the link's anchor; empty for a parse by position
    std::string address; // the link target as the reader gave it ("file#anchor"); empty for a parse by position
};

#endif // READCORE_ENGINE_FORMATS_PAGINATION_PARSEPARAMETER_H
