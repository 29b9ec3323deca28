#ifndef READCORE_ENGINE_FORMATS_TXT_TXTXHTMLMAKER_H
#define READCORE_ENGINE_FORMATS_TXT_TXTXHTMLMAKER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/formats/txt/ChapterFileWriter.h"

class AppLogger;
struct BookInfo;

// Writes the XHTML chapter file of one chapter of a TXT book, just before a pagination direction parses it, or
// keeps the file when an earlier pass completed it. A chapter file is the template text, the chapter's first
// non-empty line as an h4 heading followed by an empty p paragraph (in place of that line, which shows once),
// every further non-empty line as a p paragraph, and the closing tail. A chapter whose lines are all blank
// (empty, or white space and ideographic spaces only) has no paragraph at all when text follows it (the opening
// before a first title on the book's first line), and one heading holding the book title when the book's text
// ends with it (a book without text).
//
// Text goes into the file as well-formed XML character data whatever the book holds: "&", "<" and ">" become
// entities, characters XML 1.0 forbids (C0 controls other than tab, line feed and carriage return; U+FFFE and
// U+FFFF) are dropped, and bytes that are not UTF-8 become U+FFFD.
//
// The parse reads the chapter from the text the maker hands over (takeChapterText), not from the file; the file
// stays for later openings and for readers of the cache folder. It is written on the maker's own writer thread
// while the chapter is laid out, and waited for (waitChapterFile) before the chapter counts.
//
// One maker per pagination direction. Thread-safety: an object is used by one thread at a time; the two
// directions' makers share the book text, which nobody changes while they run, and never write the same file.
// Destroying a maker waits for the file it is writing.
class TxtXHtmlMaker
{
public:
    // `book`: its title is copied. `textBuffer` (borrowed; must outlive the maker, unchanged): the book's text of
    // `textSize` bytes. `templateText`: the start of every chapter file (copied). `tail`: the closing tail that
    // ends every chapter file, "</body></html>".
    TxtXHtmlMaker(const BookInfo& book, const char* textBuffer, int32_t textSize, const std::string& templateText,
                  const std::string& tail);
    TxtXHtmlMaker(const TxtXHtmlMaker&) = delete;
    TxtXHtmlMaker& operator=(const TxtXHtmlMaker&) = delete;

    // Makes sure the chapter file of the text's byte range [start, end) (limited to the text) exists at `path`:
    // true when a complete file (one that ends with the tail) was there or its writing has started (waitChapterFile
    // tells whether it was written); false when there is no template text (nothing is written then). A chapter that
    // takeChapterText does not hand over is written before this returns (false when it could not be).
    bool loadContentToXHtmlFile(int32_t start, int32_t end, const std::string& path);
    // Waits until the chapter files loadContentToXHtmlFile started are written: true when they were (or none was
    // started since the last call), false when one could not be written (logged; nothing is at its path then).
    [[nodiscard]] bool waitChapterFile();

    // The text of the chapter file of the text's byte range [start, end) (limited to the text), exactly as
    // loadContentToXHtmlFile writes it; null when there is no template text. The text a loadContentToXHtmlFile of
    // the same range made is handed over instead of being made again (its file may still be being written from it;
    // the text stays unchanged).
    // Chapter texts are plain XML (see XmlTextReplay) when the template text and the tail are: null otherwise.
    std::shared_ptr<const std::string> takeChapterText(int32_t start, int32_t end);

    // Appends `text` (UTF-8, possibly malformed) to *out as XML character data (see the class comment).
    static void appendXmlText(std::string_view text, std::string* out);

private:
    // Logs whether the chapter file at `path` was written.
    void logWritten(bool written, const std::string& path);
    // Makes the chapter text of [start, end) in m_content unless it holds it; false without template text. A text
    // handed over before is never changed: a new one is made beside it.
    bool makeChapterText(int32_t start, int32_t end);
    // True when the file at `path` ends with the tail.
    bool isComplete(const std::string& path);

    AppLogger* const m_logger;
    const std::string m_tag;
    const std::string m_bookTitle;
    const char* const m_textBuffer; // borrowed
    const int32_t m_textSize;
    const std::string m_templateText;
    const std::string m_tail;
    const int32_t tailSize;
    const bool m_plainTemplate; // the template text, a paragraph and the tail make a document of plain XML
    // The chapter text made last and not yet taken, and its range; m_hasContent is false when there is none.
    std::shared_ptr<std::string> m_content;
    int32_t m_contentStart = 0;
    int32_t m_contentEnd = 0;
    bool m_hasContent = false;
    std::string m_writtenPath; // the chapter file being written, "" when none
    // Last: destroyed first, so that a file being written is finished while the maker is still whole.
    ChapterFileWriter m_writer;
};

#endif // READCORE_ENGINE_FORMATS_TXT_TXTXHTMLMAKER_H
