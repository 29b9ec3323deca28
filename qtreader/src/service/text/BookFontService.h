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
// no parse runs; fontFamilyOf runs on any thread (its own table is locked). Needs a QGuiApplication.
// Ownership: one per open book, owned by the book's reading-core facade; the BookInfo is borrowed and must
// outlive it.
class BookFontService
{
public:
    explicit BookFontService(const BookInfo* book);
    BookFontService(const BookFontService&) = delete;
    BookFontService& operator=(const BookFontService&) = delete;

    // For each entry of `fontFaces` (face key, StyleSheetParser::fontFaceKey -> full member path of the font file),
    // in the map's order: skipped when `registeredFonts` already has the key or the file cannot be read; a file
    // registered for this book before (another face or family naming the same file) is not registered again, its
    // key receives the family that file was registered under; a font declaring a family this machine has is not
    // registered (two fonts of one name would leave the choice between them to the font caches of the measuring
    // thread), its key receives that family as the font database spells it; otherwise the file's bytes are
    // registered, and registeredFonts[key] receives the first family name the font declares (UTF-8), or "" when
    // the font database rejects it, which is then not tried again. Both maps belong to the engine.
    void loadFonts(const FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts);

    // Drops this service's buffers of the registered fonts; the fonts stay registered and usable, and files
    // registered before are still not registered again.
    void releaseFonts();

    // The family a CSS font-family text (UTF-8, e.g. "'Body', Georgia, serif") stands for in a run bold and italic
    // as given: the first name of the list (StyleSheetParser::fontFamilyNames) that is available, which is
    // - a face the book embeds, registered under that name (`parseResults`, may be null for none): the family
    //   its font was registered under; of the family's faces the one the run's weight and style ask for, else the
    //   nearest (StyleSheetParser::fontFaceKeysFor), whose family the font database then draws bold or italic;
    // - a generic family: "serif", "sans-serif" or "monospace" (lower-cased), which the font configuration maps;
    // - a family installed on this machine: its name as the font database spells it; a font some book registered
    //   is none, so that a name means the same whichever books were opened before and whenever it is first asked.
    // Empty for an empty text or when no name is available: the reader's own faces stand in. The page layout, the
    // page painting and the engine's text measuring all use it, so that text is measured and painted in one face.
    static QString fontFamilyOf(const std::string& cssFamily, ParseFinishData* parseResults, bool bold, bool italic);

private:
    const BookInfo* const m_book;
    std::vector<QByteArray> fontBuffers; // the bytes of every font registered, shared with the font database
    std::map<std::string, std::string> loadedEntries; // member path registered -> the family it registered
};

#endif // READCORE_QTREADER_SRC_SERVICE_TEXT_BOOKFONTSERVICE_H
