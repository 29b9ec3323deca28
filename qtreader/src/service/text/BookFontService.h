#ifndef READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKFONTSERVICE_H
#define READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKFONTSERVICE_H

#include <map>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "engine/foundation/css/StyleContainers.h"

class ParseFinishData;
struct BookInfo;

// Registers the fonts a book embeds (its @font-face files) with the application's font database, so that text
// styled in their CSS family names is measured and painted in them, and tells which family a CSS font-family
// text stands for.
//
// A registered font stays registered for the rest of the process: the font database holds its own reference to
// the font's bytes, so releasing this service's buffers never pulls the data from under a font still in use.
//
// Thread-safety: loadFonts runs on whichever engine thread loads the book's fonts, with the book model's font
// mutex held by the engine around the call (which serialises it); releaseFonts runs on the interface thread once
// no parse runs. The service holds no lock of its own. Needs a QGuiApplication.
// Ownership: one per open book, owned by the book's reading-core facade; the BookInfo is borrowed and must
// outlive it.
class BookFontService
{
public:
    explicit BookFontService(const BookInfo* book);
    BookFontService(const BookFontService&) = delete;
    BookFontService& operator=(const BookFontService&) = delete;

    // For each entry of `fontFaces` (CSS family as written, quotes included -> full member path of the font
    // file), in the map's order: skipped when `registeredFonts` already has the family or the file was registered
    // for this book before, or when the file cannot be read; otherwise the file's bytes are registered, and
    // registeredFonts[family] receives the first family name the font declares (UTF-8), or "" when the font
    // database rejects it, which is then not tried again. Both maps belong to the engine.
    void loadFonts(const FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts);

    // Drops this service's buffers of the registered fonts; the fonts stay registered and usable, and files
    // registered before are still not registered again.
    void releaseFonts();

    // The family a CSS font-family text (UTF-8, e.g. "'Body', serif") stands for: its first name, split at ","
    // and not trimmed, is looked up among the book's registered fonts (`parseResults`, may be null for none);
    // the family registered for it, or else that name itself. Empty for an empty text. The page layout and the
    // engine's text measuring both use it, so that both measure in the same font.
    static QString fontFamilyOf(const std::string& cssFamily, ParseFinishData* parseResults);

private:
    const BookInfo* const m_book;
    std::vector<QByteArray> fontBuffers; // the bytes of every font registered, shared with the font database
    std::map<std::string, std::string> loadedEntries; // member paths registered, each mapped to itself
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKFONTSERVICE_H
