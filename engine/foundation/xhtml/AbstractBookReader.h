#ifndef READCORE_ENGINE_FOUNDATION_XHTML_ABSTRACTBOOKREADER_H
#define READCORE_ENGINE_FOUNDATION_XHTML_ABSTRACTBOOKREADER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/foundation/css/StyleContainers.h"
#include "engine/foundation/text/ImageSize.h"

class BookModel;
class TextStyle;

// The sink of the XHTML parser and its tag actions: what one pagination direction does with the content of a
// block. The book reader of the formats layer implements it (it writes the text model records and feeds the
// page estimation); tests implement it to record the calls. The XHTML side knows nothing beyond this interface.
//
// Paragraph and text kind numbers are those of the text model's kind records; styles are borrowed for the call
// only. Texts are UTF-8.
// Thread-safety: one sink per pagination direction, called by that direction's thread only (except
// loadBookFonts, see there).
class AbstractBookReader
{
public:
    AbstractBookReader() = default;
    virtual ~AbstractBookReader() = default;
    AbstractBookReader(const AbstractBookReader&) = delete;
    AbstractBookReader& operator=(const AbstractBookReader&) = delete;

    // --- content ---

    // A paragraph of text kind `kind` starts; the paragraph counter goes up. Pending text is dropped unwritten.
    virtual void beginParagraph(int32_t kind) = 0;
    // The paragraph ends; pending text is written first.
    virtual void endParagraph() = 0;
    // The style of the current paragraph.
    virtual void addParagraphStyle(const TextStyle& style) = 0;
    // An inline style; `toParser` also hands it to the page estimation.
    virtual void addStyle(const TextStyle& style, bool toParser) = 0;
    // A text kind starts (pending text is written first) or ends (pending text stays).
    virtual void startTextType(int32_t kind) = 0;
    virtual void endTextType(int32_t kind) = 0;
    // Collects one piece of text; an empty piece is ignored.
    virtual void addData(const std::string& text) = 0;
    // Hands the collected text to the page estimation; the pieces stay pending.
    virtual void passDataToParser() = 0;
    // Writes the pending pieces and forgets them.
    virtual void flushData() = 0;
    // Attribute list of the text kind just started: a marker (true: an attribute follows, false: the list ends),
    // and one attribute.
    virtual void addIsExistAttribute(bool flag) = 0;
    virtual void addAttribute(int32_t key, int32_t value) = 0;
    // An image: the archive's path and the member's path, sized by `style` (width and height) within
    // maxWidth x maxHeight (-1: the reading area). Returns the laid-out size, or none when the image has no size
    // (it then takes no place in the layout).
    virtual std::optional<ImageSize> addImage(const std::string& archivePath, const std::string& memberPath,
                                              const TextStyle& style, int32_t maxWidth, int32_t maxHeight)
        = 0;

    // An anchor ("file#id", recorded in the book model already) stands at this point of the open table row: the
    // sink may move the anchor's page to the one that shows this point of the row once the row is laid out.
    virtual void addRowAnchor(const std::string& key) = 0;

    // --- state the parser reads ---

    // The book being read; never null, the same for the life of the sink, lives at least as long as the sink.
    virtual BookModel* getBookModel() = 0;
    // True for the forward pagination direction (its anchors and images go to the book model's forward maps).
    virtual bool isForward() const = 0;
    // The block being read.
    virtual int32_t getBlockIndex() const = 0;
    // Index of the current paragraph in the block; -1 before its first paragraph.
    virtual int64_t getParagraphCounter() const = 0;
    // The number the next link of the block gets; the hyperlink action takes it and advances it.
    virtual int32_t getLinkCounter() const = 0;
    virtual void setLinkCounter(int32_t counter) = 0;
    // The page the page estimation has reached in the current block (from 0).
    virtual int32_t getPageIndex() const = 0;
    // The reader's default text size in pixels.
    virtual int32_t getTextSize() const = 0;

    // Has the platform load the book's fonts (CSS family -> font path) that `registeredFonts` lacks and record
    // their registered family names there. Called with the book model's font mutex held, which guards both maps.
    virtual void loadBookFonts(FontFaceMap& fontFaces, std::map<std::string, std::string>& registeredFonts) = 0;

    // --- content, the cheaper forms ---

    // The style of the current paragraph, as addParagraphStyle(), for a style its caller keeps: every call with the
    // same `keptStyle` (not 0) gives a style of the same fields, so that what was made of it at the first call may
    // serve again.
    virtual void addKeptParagraphStyle(const TextStyle& style, uint64_t /*keptStyle*/) { addParagraphStyle(style); }
    // One piece of text, as addData(), taken over: what `text` holds afterwards is unspecified (a reader may give
    // back the room of a piece of its own there).
    virtual void takeData(std::string&& text) { addData(text); }
};

#endif // READCORE_ENGINE_FOUNDATION_XHTML_ABSTRACTBOOKREADER_H
