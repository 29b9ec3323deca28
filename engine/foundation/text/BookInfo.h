#ifndef READCORE_ENGINE_FOUNDATION_TEXT_BOOKINFO_H
#define READCORE_ENGINE_FOUNDATION_TEXT_BOOKINFO_H

#include <cstdint>
#include <string>

// The record of one opened book. The reader side makes it; the engine keys its book model registry by modelKey
// (by bookId while modelKey is empty) and copies the record into the book's model, where the package reader fills
// the metadata. Texts are UTF-8.
// A plain value; copies are independent.
struct BookInfo
{
    // Book types.
    static constexpr int32_t kOtherBook = 0;
    static constexpr int32_t kEpubBook = 1;
    static constexpr int32_t kTxtBook = 2;
    static constexpr int32_t kPdfBook = 3;

    std::string coverId; // manifest id of the cover image, from the package metadata
    std::string bookId; // the book's identity (stored marks and positions name it)
    // The key of this opening's model in the registry; empty: bookId. An opening that sets a key of its own
    // (newBookModelKey) keeps its model to itself while the same book is open elsewhere.
    std::string modelKey;
    std::string bookPath; // path of the book file
    std::string reserved1; // left empty by the engine
    std::string reserved2; // left empty by the engine
    std::string bookTitle;
    std::string language; // language code without region
    std::string reserved3; // left empty by the engine
    std::string author;
    std::string publisher;
    int32_t bookType = kEpubBook; // one of the book types above; set from the path's suffix when a book opens
};

#endif // READCORE_ENGINE_FOUNDATION_TEXT_BOOKINFO_H
