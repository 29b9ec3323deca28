#ifndef READCORE_ENGINE_FORMATS_TXT_TXTSERVICE_H
#define READCORE_ENGINE_FORMATS_TXT_TXTSERVICE_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/formats/book/AbstractBookFile.h"
#include "engine/formats/book/AbstractBookStructHandler.h"

class AppLogger;
class BookModel;
class BookParseWorkService;
class ClientService;
class TxtXHtmlMaker;
struct BookInfo;

// The TXT book format. A TXT book is a UTF-8 text file: it is read into memory once, cut into lines, and every
// line that looks like a chapter title starts a chapter. Chapter n becomes block n of the book, paginated like an
// EPUB content file: its XHTML chapter file is made from the text when a pagination direction comes to it, and
// written while the direction parses the chapter from memory. Block 0 is the text before the first title ("Start").
//
// Files in the book's cache folder (all byte offsets are into the book file):
// - the catalogue "<bookName>.d": one line per block, "title;offset;/<bookName>_<n>.html", and a last line
//   "size=<bytes>;mtime=<seconds>" naming the book file it was made from. It is trusted only when it is
//   complete and that line matches the book file; otherwise the book is scanned again, and the scan drops the
//   paragraph cache and the chapter files so that nothing made from the old text is used. Lines are read from
//   the right (the last two fields are offset and file name), so a ";" in a title is kept.
// - the chapter files "<bookName>_<n>.html" (see TxtXHtmlMaker). They link the style sheet "Txt.css", which the
//   reader places beside them; initParseInfo reads it into the book model's style cache.
// Both are written under a temporary name and renamed.
//
// Chapter titles are recognised with the chapter words in EngineSettings at the time of the scan (the word
// that begins an ordinal such as "第", and the measure words such as "章"); isChapterTitle gives the rules.
//
// Used through AbstractBookStructHandler by BookStructService, in its order; the pagination worker calls the
// AbstractBookFile operations from its two threads. Made without a client service it only answers the metadata
// operations (there is nothing to read for a TXT book) and never touches a cache folder.
//
// Thread-safety: init, initParseInfo and initParseComponent run one after another on one thread; readCatalog
// may run beside a parse; makeXHtmlParseForward and makeXHtmlParseBackward run on the two pagination threads at
// once, each with its own chapter maker, reading the text and the block map that nobody changes by then (each maker
// writes its chapter files on a thread of its own, waited for by waitXHtmlFile).
class TxtService : public AbstractBookStructHandler, public AbstractBookFile
{
public:
    // One entry of the chapter catalogue.
    struct Chapter
    {
        std::string title;
        int32_t offset = 0; // where the block's text starts in the book file
        std::string fileName; // "/" + bookName + "_" + block + ".html"
    };

    // `book` and `clientService` (may be null) are borrowed and must outlive the service. `xhtmlTemplateFilePath`:
    // the template file of the chapter files. `errorMessage` (may be null): the owner's error text. `flag` is
    // kept and not used.
    TxtService(BookInfo* book, const std::string& xhtmlTemplateFilePath, ClientService* clientService,
               int32_t platformType, std::string* errorMessage, uint8_t flag);
    // REQUIRES: no parse runs.
    ~TxtService() override;

    // --- AbstractBookStructHandler ---

    // Drops the book's model from the registry. The catalogue and the chapter files stay for later openings.
    void clear() override;
    // Loads the catalogue, or scans the book and writes it; fills the book model's chapter list and contents.
    // False, with *error set and nothing stored, when the book file cannot be read. Without a client service only
    // checks that the book file can be read.
    bool init(std::string* error) override;
    // A TXT book has no metadata: true.
    bool readMetainfo() override { return true; }
    // A TXT book has no cover: "".
    std::string getCoverPath() override { return std::string(); }
    // The contents root of the book model (one child per block).
    Catalog* readCatalog() override;
    // Prepares the book model's per-block entries and reads the chapter style sheet; 0.
    int32_t initParseInfo() override;
    // Reads the book's text when init did not, and makes the chapter makers and the pagination components.
    void initParseComponent() override;
    // Nothing to do (cancelling goes through the book model's cancel flag): 1.
    int32_t cancelReadModel() override { return 1; }
    // Paginates to the block whose chapter file name is `address` (a contents entry's href): a parse result
    // code, or -1 (error text " error : can't find block index") when no block has that name.
    int32_t startParse(std::string fileName, std::string anchor, std::string address) override;
    // Paginates from a position number: a parse result code, or -1 without a client service.
    int32_t readModel(int64_t number) override;

    // --- AbstractBookFile ---

    // Make sure the chapter file of the block exists, or start writing it beside the parse of the block; false when
    // the block is unknown, the book's text could not be read or there is no template text.
    bool makeXHtmlParseForward(int32_t blockIndex) override;
    bool makeXHtmlParseBackward(int32_t blockIndex) override;
    // Waits for the chapter file the direction's maker is writing; false when it could not be written.
    bool waitXHtmlFile(int32_t blockIndex, bool forward) override;
    // The chapter text the direction's maker writes into the block's chapter file; null when the block is
    // unknown, the book's text could not be read or there is no template text.
    std::shared_ptr<const std::string> takeContentDocument(int32_t blockIndex, bool forward) override;

    // --- reading and title detection ---

    // Reads a whole file into *buffer (replacing its content) and its size into *size. False (buffer empty, size
    // 0) when the file cannot be opened or read, or holds 2 GiB or more; an empty file gives true with size 0.
    static bool readFileToBuffer(const std::string& path, std::vector<char>* buffer, int32_t* size);

    // Reads the UTF-8 character at *position of `line` into *character and moves *position by the character's
    // length as its lead byte tells (below 0xC0 one byte, up to 0xDF two, up to 0xEF three, else four), even
    // past the end of the line; the character is cut at the end of the line ("" at or beyond it). Returns the
    // new position.
    static int32_t nextCharacter(int32_t* position, std::string* character, const std::string& line);

    // Takes the chapter words from the engine settings in force and fills the separator and measure-word sets.
    void initChapterWords();
    // One of the 22 numerals "一" .. "十", "百", "千", "0" .. "9".
    static bool isNumeral(const std::string& character);
    // ".", "、" or " ".
    bool isSeparator(const std::string& character) const;
    // A configured measure word, or " ".
    bool isMeasureWord(const std::string& character) const;
    // Whether `line` (trimmed of ASCII white space) is a chapter title; *titleStart receives the byte offset
    // where the title text begins (after a leading run of one repeated character). Lines over 60 bytes never
    // are. With c0 the first character after that run and c1..c9 the nine after it, the line is a title when c0
    // is the first word, a numeral or a measure word, and one of these holds:
    // - c0 is the first word and one of c2..c9 is a measure word ("第二十三章", "第一个人 走了");
    // - k numerals from c0 (k up to 9) are followed by a separator, and for k up to 6 not three more numerals
    //   ("1. Introduction", "12、开端", but not "3.1415926");
    // - one to five numerals are followed by a configured measure word ("一章", "12节");
    // - the first word and a configured measure word both occur after the line's first byte ("卷一 第三章").
    // REQUIRES: initChapterWords() ran.
    bool isChapterTitle(const std::string& line, int32_t* titleStart) const;

    // --- catalogue and chapter files ---

    // "/" + bookName + "_" + block + ".html".
    std::string makeXHtmlFileName(int32_t block) const;
    // The catalogue file: bookCachePath + "/" + bookName + ".d"; "" without a client service.
    const std::string& getCatalogFileNamePath() const { return catalogFileNamePath; }
    // The book's cache folder without a trailing "/"; the chapter file names follow it directly.
    const std::string& getBookCachePath() const { return bookCachePath; }
    // The template text every chapter file starts with (process-wide, read once from the first book's template
    // file; "" until a template file could be read).
    static std::string templateText();

private:
    // The title scan over textBuffer: the chapters and the catalogue text (ending with the book line).
    std::vector<Chapter> parseMakeCatalogInfo(std::string* indexText);
    // Reads and checks the catalogue file; false (*chapters empty) when it is missing, incomplete, malformed or
    // made from another book file.
    bool loadCatalog(const std::string& path, std::vector<Chapter>* chapters);
    // Writes the catalogue file; false (logged) when it cannot be written.
    bool makeCatalogResultFile(const std::string& path, const std::string& indexText);
    // Parses the chapter style sheet "Txt.css" of the cache folder into the book model's style cache.
    void loadChapterStyleSheet(BookModel& model);
    // Fills the book model's chapter lists and contents.
    void applyCatalog(BookModel& model, const std::vector<Chapter>& chapters);
    // One contents entry for block `block`.
    void addCatalog(BookModel& model, const std::string& title, const std::string& fileName, int32_t block);
    // Reads the template file into the process-wide template text unless it is there already.
    void initTemplate();
    // Removes the paragraph cache and the chapter files of `chapters`, which a new scan makes stale.
    void dropStaleCaches(const std::vector<Chapter>& chapters);
    // The last line of the catalogue for the book file's current size and modification time.
    std::string bookLine() const;
    // Reads the book file into textBuffer; false when it cannot be read or no longer has the size init saw.
    bool readText();
    bool makeXHtml(int32_t blockIndex, TxtXHtmlMaker* maker, bool forward);
    // The byte range of the block's text and its chapter file name; false when the block is unknown (logged for
    // the forward direction).
    bool blockRange(int32_t blockIndex, bool forward, int32_t* start, int32_t* end, std::string* fileName);
    // Logs the chapter map's size, the address and the first twelve chapters.
    void logChapterMap(BookModel& model, const std::string& address);

    [[maybe_unused]] const uint8_t flag; // handed over by the book services; nothing reads it
    AppLogger* const m_logger;
    const std::string m_tag;
    std::unique_ptr<BookParseWorkService> m_parseWorkService;
    std::unique_ptr<TxtXHtmlMaker> forwardMaker;
    std::unique_ptr<TxtXHtmlMaker> backwardMaker;
    ClientService* const clientService; // borrowed; may be null
    std::string* const m_errorMessage; // the owner's; may be null
    const std::string xhtmlTemplateFilePath;
    BookInfo* const m_book; // borrowed
    std::string bookName;
    std::string catalogFileNamePath;
    std::string xHtmlFileNamePath;
    std::string bookCachePath;
    std::vector<char> textBuffer; // the whole book file, once read
    int32_t fileSize = 0;
    bool m_textRead = false; // textBuffer holds the book file
    // The book file as init found it: size (low 32 bits) and modification time (seconds).
    uint32_t m_bookSize = 0;
    uint32_t m_bookModified = 0;
    // Chapter words of the scan.
    std::string m_firstWord;
    std::vector<std::string> m_measureWords;
    std::set<std::string> m_separatorSet;
    std::set<std::string> m_measureWordSet;
};

#endif // READCORE_ENGINE_FORMATS_TXT_TXTSERVICE_H
